// The settings exchange: change sets pushed by the server ("PropChange") against a real property store, the
// protection of the security level, what is sent back, and the requests as the loopback server receives them.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "DeviceServerFixture.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SettingsExchange.h"
#include "support/msgserver/DeviceRequests.h"

namespace {

struct Row {
    int id;
    const char* folder;
    const char* value;
    int displayMode;
};

// Year, month and day in full; the date-time type counts from 1900 and from month 0.
CqdDateTime at(int year, int month, int day, int hour = 0) {
    CqdDateTime value;
    EXPECT_TRUE(value.Set(static_cast<I16>(year - 1900), static_cast<I8>(month - 1), static_cast<I8>(day),
                          static_cast<I8>(hour), 0, 0));
    return value;
}

class SettingsExchangeTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        SetSettingsExchangeAllowsSecurityDowngrade(false);
        connection_ = std::make_unique<qd::CqdConnection>();
        requester_ = std::make_unique<CQdSettingsExchange>(connection_.get(), nullptr);
        handler_ =
            std::make_unique<CQdcaSettingsExchange>(kSettingsExchangeObjectName, requester_.get(), GetClientApp());
        SetEngineRestartReceiver([this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++restarts_;
        });
        TMSetDebugLogSink([this](UI32, const char* line) {
            std::lock_guard<std::mutex> lock(mutex_);
            debugLines_ += line;
            debugLines_ += '\n';
        });
    }
    void TearDown() override {
        TMSetDebugLogSink({});
        SetEngineRestartReceiver({});
        SetSettingsExchangeAllowsSecurityDowngrade(false);
        handler_.reset();
        requester_.reset();
        connection_.reset();
        GetClientApp()->setMessagingCloseFlag(true);
        ClientTest::TearDown();
    }

    // Runs one "PropChange" with the rows, stamped `modTime`; the thread's last error code afterwards.
    I32 propChange(const CqdDateTime* modTime, const std::vector<Row>& rows, bool withChangeSet = true) {
        qd::CqdRecordset changeSet;
        (void)changeSet.AddField("PropId", qd::QDFieldType::Int32, 0);
        (void)changeSet.AddField("Subfolder", qd::QDFieldType::Text, 0);
        (void)changeSet.AddField("NewValue", qd::QDFieldType::Text, 0);
        (void)changeSet.AddField("DisplayMode", qd::QDFieldType::Int32, 0);
        EXPECT_EQ(changeSet.CreateTempTable(), 0);
        EXPECT_EQ(changeSet.Open(), 0);
        for (const Row& row : rows) {
            EXPECT_EQ(changeSet.AddNew(), 0);
            (void)changeSet.SetLong("PropId", row.id);
            (void)changeSet.SetString("Subfolder", row.folder);
            (void)changeSet.SetString("NewValue", row.value);
            (void)changeSet.SetLong("DisplayMode", row.displayMode);
            EXPECT_EQ(changeSet.Update(), 0);
        }
        qd::CqdParamList params;
        if (modTime != nullptr) {
            qd::CqdParam* p = params.AddNew();
            p->setName("ModTime");
            (void)p->SetDateTime(*modTime);
        }
        if (withChangeSet) {
            qd::CqdParam* p = params.AddNew();
            p->setName("ChangeSet");
            (void)p->SetRecordset(&changeSet, false);
        }
        FreeLastErr();
        handler_->Run("propchange", params);
        return GetLastErr()->ErrorCode();
    }
    int restarts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return restarts_;
    }
    std::string debugLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return debugLines_;
    }
    size_t modifiedCount() {
        std::queue<MODIFIED_PROPERTY> queue;
        (void)config().LoadModifiedProperties(queue);
        return queue.size();
    }
    int announcedCount(int id) {
        int n = 0;
        for (const auto& [announcedId, value] : announced())
            n += announcedId == id && value == "1" ? 1 : 0;
        return n;
    }

    // A connection without a QDCA client: SendClientSettings can only fail its request (the list is then cleared).
    std::unique_ptr<qd::CqdConnection> connection_;
    std::unique_ptr<CQdSettingsExchange> requester_;
    std::unique_ptr<CQdcaSettingsExchange> handler_;
    std::mutex mutex_;
    int restarts_ = 0;
    std::string debugLines_;
};

TEST_F(SettingsExchangeTest, AChangeSetIsStoredReportedAsCompleteAndRestartsTheEngine) {
    const CqdDateTime modTime = at(2026, 3, 4, 10);
    EXPECT_EQ(propChange(&modTime,
                         {{1305, "", "", 0}, {1302, "", "3", 1}, {401, "Work/Projects", "1", 0}, {302, "", "14", 0}}),
              0);
    EXPECT_EQ(stored(1302), "3");
    EXPECT_EQ(config().GetDisplayMode(1302), 1);
    EXPECT_EQ(stored(401, "Work/Projects"), "1");
    EXPECT_EQ(stored(302), "14");
    EXPECT_EQ(stored(1305), "<none>") << "an empty URL prefix is skipped";
    EXPECT_EQ(stored(11006), "") << "storing PastDays empties LastFilterTime";
    EXPECT_EQ(stored(PROP_CLIENT_TIMESTAMP), "20260304T100000");
    EXPECT_EQ(announcedCount(PROP_SETTINGS_EXCHANGE_COMPLETE), 1);
    EXPECT_EQ(restarts(), 1);
    EXPECT_FALSE(GetClientApp()->messagingCloseFlag());
    GetClientApp()->setMessagingCloseFlag(true);

    // The same values again with only a display mode changed: stored and reported, but no restart.
    EXPECT_EQ(propChange(&modTime, {{1302, "", "3", 0}}), 0);
    EXPECT_EQ(config().GetDisplayMode(1302), 0);
    EXPECT_EQ(announcedCount(PROP_SETTINGS_EXCHANGE_COMPLETE), 2);
    EXPECT_EQ(restarts(), 1);

    // "SettingsComplete" reports 20001; another method does nothing.
    qd::CqdParamList none;
    handler_->Run("SETTINGSCOMPLETE", none);
    handler_->Run("Unknown", none);
    EXPECT_EQ(announcedCount(PROP_SETTINGS_COMPLETE), 1);
}

TEST_F(SettingsExchangeTest, AnOlderOrIncompleteChangeSetChangesNothing) {
    const CqdDateTime newer = at(2026, 5, 1);
    ASSERT_EQ(propChange(&newer, {{1302, "", "2", 0}}), 0);
    ASSERT_EQ(config().WriteUserProperty(1300, "120"), CFGERR_VELKO_SUCCESS);  // a device-side change to send
    ASSERT_EQ(modifiedCount(), 1u);
    clearAnnounced();

    const CqdDateTime older = at(2026, 4, 30);
    EXPECT_EQ(propChange(&older, {{1302, "", "5", 0}}), 0);
    EXPECT_EQ(propChange(nullptr, {{1302, "", "5", 0}}), qd::kErrParamNotFound);
    EXPECT_EQ(propChange(&newer, {}, false), qd::kErrParamNotFound);
    EXPECT_EQ(stored(1302), "2");
    EXPECT_EQ(stored(PROP_CLIENT_TIMESTAMP), "20260501T000000");
    EXPECT_EQ(announcedCount(PROP_SETTINGS_EXCHANGE_COMPLETE), 0);
    EXPECT_EQ(modifiedCount(), 1u) << "nothing was sent";
    EXPECT_EQ(restarts(), 1);
}

TEST_F(SettingsExchangeTest, LoweringTheSecurityLevelToZeroNeedsTheLocalSetting) {
    const CqdDateTime modTime = at(2026, 6, 1);
    ASSERT_EQ(propChange(&modTime, {{1400, "", "2", 0}}), 0);
    ASSERT_EQ(stored(1400), "2");

    // Refused: the level stays, the other rows are applied.
    EXPECT_EQ(propChange(&modTime, {{1400, "", "0", 0}, {1302, "", "4", 0}}), 0);
    EXPECT_EQ(stored(1400), "2");
    EXPECT_EQ(stored(1302), "4");
    EXPECT_NE(logText().find("refused to lower SecurityManagerLevel from 2 to 0"), std::string::npos);

    SetSettingsExchangeAllowsSecurityDowngrade(true);
    EXPECT_EQ(propChange(&modTime, {{1400, "", "0", 0}}), 0);
    EXPECT_EQ(stored(1400), "0");
    // Raising it again is always accepted.
    SetSettingsExchangeAllowsSecurityDowngrade(false);
    EXPECT_EQ(propChange(&modTime, {{1400, "", "1", 0}}), 0);
    EXPECT_EQ(stored(1400), "1");
}

TEST_F(SettingsExchangeTest, SendingNeedsAClientTimestampAndLogsNoSecret) {
    const std::string secret = "Pw-7f3c9-SECRET";
    ASSERT_EQ(config().WriteUserProperty(1705, secret.c_str()), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(1300, "90"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(modifiedCount(), 2u);

    // First start: no timestamp, nothing sent, the list kept; the request carries 1 January 2001.
    EXPECT_FALSE(requester_->SendClientSettings());
    EXPECT_EQ(modifiedCount(), 2u);
    EXPECT_EQ(requester_->GetClientTimestamp(), at(2001, 1, 1));

    config().SetClientTimestamp("20260102T030405");
    CqdDateTime expected;
    ASSERT_TRUE(expected.Set(126, 0, 2, 3, 4, 5));
    EXPECT_EQ(requester_->GetClientTimestamp(), expected);
    EXPECT_TRUE(requester_->SendClientSettings());
    EXPECT_EQ(modifiedCount(), 0u) << "cleared even though the request failed";

    const std::string lines = debugLines();
    EXPECT_NE(lines.find("Sending Prop Id: 1300, Subfolder: , Value: 90"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Sending Prop Id: 1705, Subfolder: , Value: <hidden>"), std::string::npos) << lines;
    EXPECT_EQ(lines.find(secret), std::string::npos);

    // A secret pushed by the server is stored but shows in no log line either.
    const CqdDateTime modTime = at(2026, 2, 1);
    EXPECT_EQ(propChange(&modTime, {{1804, "", secret.c_str(), 0}}), 0);
    EXPECT_EQ(stored(1804), secret);
    EXPECT_EQ(debugLines().find(secret), std::string::npos);
    EXPECT_EQ(logText().find(secret), std::string::npos);
}

// The device client against the loopback server: its start asks for the settings, a pushed change set is applied
// and announced as complete, and the properties changed on the device go back in "SetServerPropGroup".
class SettingsExchangeServerTest : public DeviceServerTest {};

TEST_F(SettingsExchangeServerTest, StartAsksForSettingsAndAPushedChangeSetCompletesTheExchange) {
    testsupport::MsgServer server([](const testsupport::RmiRequest&) { return testsupport::RmiResponse{}; });
    server.setPollHold(std::chrono::milliseconds(300));
    std::atomic<int> restarts{0};
    SetEngineRestartReceiver([&] { ++restarts; });
    ASSERT_NO_FATAL_FAILURE(configureClient(server, "ACT-1"));
    config().ClearModifiedProperties();

    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(eventually([&] { return server.firstCallOf("GetDeviceSettings").has_value(); })) << logText();
    const auto ask = *server.firstCallOf("GetDeviceSettings");
    EXPECT_EQ(ask.objectName, kSettingsExchangeServerObject);
    ASSERT_NE(testsupport::findParam(ask.params, "sDeviceName"), nullptr);
    EXPECT_EQ(testsupport::findParam(ask.params, "sDeviceName")->text.rfind(testDeviceId(), 0), 0u);
    ASSERT_NE(testsupport::findParam(ask.params, "dtDeviceTimestamp"), nullptr);
    EXPECT_EQ(testsupport::findParam(ask.params, "dtDeviceTimestamp")->bytes,
              (std::vector<uint8_t>{0, 101, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(server.firstCallOf("SetServerPropGroup").has_value()) << "no client timestamp yet";

    ASSERT_EQ(config().WriteUserProperty(1300, "75"), CFGERR_VELKO_SUCCESS);
    clearAnnounced();
    const int64_t change = server.queueServerRequest(testsupport::propChangeRequest(
        testsupport::rmiDateTime("", 2026, 3, 4, 10, 0, 0), {{7, "", "corp.example", 0}, {1302, "", "3", 1}}));
    const int64_t complete = server.queueServerRequest(testsupport::settingsCompleteRequest());
    ASSERT_TRUE(server.waitForResults(2, std::chrono::seconds(120))) << logText();
    EXPECT_EQ(server.resultArrivals(change), 1);
    EXPECT_EQ(server.resultArrivals(complete), 1);
    EXPECT_EQ(stored(7), "corp.example");
    EXPECT_EQ(stored(1302), "3");
    EXPECT_EQ(stored(PROP_CLIENT_TIMESTAMP), "20260304T100000");

    // Domain name first, 20000 after the last row, 20001 for "SettingsComplete".
    std::vector<int> order;
    for (const auto& [id, value] : announced())
        if (id == 7 || id == PROP_SETTINGS_EXCHANGE_COMPLETE || id == PROP_SETTINGS_COMPLETE)
            order.push_back(id);
    EXPECT_EQ(order, (std::vector<int>{7, PROP_SETTINGS_EXCHANGE_COMPLETE, PROP_SETTINGS_COMPLETE}));
    EXPECT_EQ(restarts.load(), 1);

    // The device's own change went back with the change set's stamp.
    ASSERT_TRUE(eventually([&] { return server.firstCallOf("SetServerPropGroup").has_value(); })) << logText();
    const auto sent = *server.firstCallOf("SetServerPropGroup");
    const testsupport::RmiParam* rows = testsupport::findParam(sent.params, "rsChangeSet");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->fields.size(), 3u);
    EXPECT_EQ(rows->fields[0].name, "PropId");
    // The start recorded the device model and the client version; the test added 1300.
    std::map<int64_t, std::string> values;
    for (const auto& record : rows->records)
        values[record.at(0).integer] = record.at(2).text;
    EXPECT_EQ(values.at(1300), "75");
    EXPECT_EQ(values.at(PROP_CLIENT_WL_VERSION), kWLEngineVersion);
    EXPECT_TRUE(values.count(PROP_DEVICE_MODEL));
    ASSERT_NE(testsupport::findParam(sent.params, "dtDeviceTimestamp"), nullptr);
    EXPECT_EQ(testsupport::findParam(sent.params, "dtDeviceTimestamp")->bytes,
              (std::vector<uint8_t>{0, 126, 2, 4, 10, 0, 0}));
}

}  // namespace
