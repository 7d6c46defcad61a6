// The device client's root object: its status events and their texts, the connection states it hands up, its
// life cycle without a running engine, the version check and the data-folder wipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "../client/ClientFixture.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/device/FrontEndCallbacks.h"

namespace {

struct Forwarded {
    I32 status;
    I32 type;
    I32 code;
    std::string text;
};

class ClientAppTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "127.0.0.1"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, "9"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "user"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "ACT-1"), CFGERR_VELKO_SUCCESS);
        SetConnectionStateReceiver([this](I32 status, I32 type, I32 code, const TCHAR* text) {
            std::lock_guard<std::mutex> lock(mutex_);
            forwarded_.push_back({status, type, code, text != nullptr ? text : "<null>"});
        });
    }
    void TearDown() override {
        (void)GetClientApp()->Uninitialize();
        SetConnectionStateReceiver({});
        ClientTest::TearDown();
    }
    std::vector<Forwarded> forwarded() {
        std::lock_guard<std::mutex> lock(mutex_);
        return forwarded_;
    }
    bool logHas(const std::string& line) const { return logText().find(line) != std::string::npos; }

    std::mutex mutex_;
    std::vector<Forwarded> forwarded_;
};

TEST_F(ClientAppTest, StatusEventsAreLoggedWithTheirTextsRetryDelaysAndItemKinds) {
    struct Case {
        ETUINT32 event;
        ApplogApp app;
        ETUINT32 delay;
        const char* text;
    };
    const Case cases[] = {
        {257, APPLOG_APP_SETTINGS, 0, "Status Event: Received Settings Item"},
        {11, APPLOG_APP_NONE, 30, "Status Event: Waiting to Connect - Retry in: 30"},
        {259, APPLOG_APP_AMP, 0, "Status Event: Update FailedAMP Item"},
        {3, APPLOG_APP_NONE, 99, "Status Event: Connected\n"},
        {5, APPLOG_APP_NONE, 0, "Status Event: Unknown"},
        {17, APPLOG_APP_NONE, 0, "Status Event: Unknown"},
        {20, APPLOG_APP_NONE, 7, "Status Event: Disabled: Roaming - Retry in: 7"},
    };
    for (const Case& c : cases) {
        GetClientApp()->LogClientEvent(c.event, c.app, c.delay);
        EXPECT_TRUE(logHas(std::string("App Log - ") + c.text)) << c.text << "\n" << logText();
    }
    // An item kind on a plain event is a programming error, and the text still names the item.
    const uint64_t failures = assertionFailureCount();
    GetClientApp()->LogClientEvent(8, APPLOG_APP_FILE, 0);
    EXPECT_EQ(assertionFailureCount(), failures + 1);
    EXPECT_TRUE(logHas("App Log - Status Event: DisconnectedFile Item"));
}

TEST_F(ClientAppTest, ConnectionStatusesOneToSevenBecomeTheirEventsAndGoUpWithConnectionTypeOne) {
    ASSERT_TRUE(GetClientApp()->Initialize());
    CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient();
    ASSERT_NE(client, nullptr);
    struct Case {
        qd::eConnectionStatus status;
        const char* line;
        ETUINT32 engineStatus;
    };
    const Case cases[] = {
        {qd::Connected, "Status Event: Connected\n", 1},
        {qd::Disconnected, "Status Event: Disconnected\n", 2},
        {qd::DeviceInFlightMode, "Status Event: Flight Mode - Retry in: 45", 2},
        {qd::DeviceOutOfNetworkCoverage, "Status Event: Out of Network - Retry in: 45", 2},
        {qd::WaitingToConnect, "Status Event: Waiting to Connect - Retry in: 45", 2},
        {qd::DeviceRoaming, "Status Event: Disabled: Roaming - Retry in: 45", 2},
        {qd::DeviceLowStorage, "Status Event: Disabled: Low Storage - Retry in: 45", 2},
    };
    for (const Case& c : cases) {
        client->SetConnectStatus(c.status, 45, 0, nullptr);
        EXPECT_TRUE(logHas(c.line)) << c.line;
        EXPECT_EQ(GetClientApp()->GetAppLog().EngineStatus(), c.engineStatus) << c.line;
    }
    client->SetConnectStatus(qd::WaitingToConnect, 5, 17, "no route");
    const auto sent = forwarded();
    ASSERT_EQ(sent.size(), 8u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(sent[i].status, static_cast<I32>(cases[i].status));
        EXPECT_EQ(sent[i].type, kConnectionTypeAlwaysOn);
        EXPECT_EQ(sent[i].code, 0);
    }
    EXPECT_EQ(sent[7].code, 17);
    EXPECT_EQ(sent[7].text, "no route");

    // A status the layer never reports: an assertion, no event and nothing sent up.
    const uint64_t failures = assertionFailureCount();
    client->SetConnectStatus(qd::DeviceWaitForNotification, 0, 0, nullptr);
    EXPECT_EQ(assertionFailureCount(), failures + 1);
    EXPECT_EQ(forwarded().size(), 8u);
}

TEST_F(ClientAppTest, InitializeAndUninitializeAreIdempotent) {
    EXPECT_TRUE(GetClientApp()->Uninitialize());
    EXPECT_FALSE(logHas("Engine Shutdown"));
    ASSERT_TRUE(GetClientApp()->Initialize());
    CVelkoQdcaClient* first = GetClientApp()->GetQdcaClient();
    EXPECT_TRUE(GetClientApp()->Initialize());
    EXPECT_EQ(GetClientApp()->GetQdcaClient(), first);
    EXPECT_EQ(qd::CqdcaClient::InstanceCount(), 1);
    EXPECT_NE(GetClientApp()->GetConnection(), nullptr);
    EXPECT_TRUE(GetClientApp()->Uninitialize());
    EXPECT_EQ(GetClientApp()->GetQdcaClient(), nullptr);
    EXPECT_EQ(GetClientApp()->GetConnection(), nullptr);
    EXPECT_EQ(qd::CqdcaClient::InstanceCount(), 0);
    EXPECT_TRUE(logHas("App Log - Status Event: Engine Shutdown"));
    EXPECT_TRUE(logHas("WLEngine version: 2.3.5.7810"));
}

TEST_F(ClientAppTest, ANewClientVersionIsAnyVersionButTheEnginesOwn) {
    EXPECT_TRUE(GetClientApp()->IsNewClientVersion());
    for (const auto& [stored, isNew] : std::vector<std::pair<const char*, bool>>{
             {"2.3.5.7810", false}, {"2.3.5.7811", true}, {"2.3.5.7810 ", true}, {"", true}}) {
        ASSERT_EQ(config().WriteProperty(PROP_CLIENT_WL_VERSION, stored), CFGERR_VELKO_SUCCESS);
        EXPECT_EQ(GetClientApp()->IsNewClientVersion(), isNew) << '"' << stored << '"';
    }
}

TEST_F(ClientAppTest, TheWipeRemovesOnlyTheMarkedFilesAndTheQueueFolder) {
    ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    const std::filesystem::path data = std::filesystem::path(documents.GetString()) / "WLData";
    std::filesystem::create_directories(data / "QdcaQ" / "inner");
    const std::vector<std::string> wiped = {"QDCAReq1", "QDCAResp22", "qddo.bin", "wlset"};
    const std::vector<std::string> kept = {"keep.txt", "xQDCAReq", "WLSET", "qdcaLog.txt.bak"};
    for (const auto& name : wiped)
        std::ofstream(data / name) << "x";
    for (const auto& name : kept)
        std::ofstream(data / name) << "x";
    std::ofstream(data / "QdcaQ" / "inner" / "q") << "x";

    CheckForWipe();  // nothing is marked
    for (const auto& name : wiped)
        EXPECT_TRUE(std::filesystem::exists(data / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(data / "QdcaQ"));

    MarkDirectoryForWipe();
    ASSERT_NE(DoesNeedDirectoryWipe(), 0);
    CheckForWipe();
    for (const auto& name : wiped)
        EXPECT_FALSE(std::filesystem::exists(data / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(std::filesystem::exists(data / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(data / "QdcaQ"));
    EXPECT_EQ(DoesNeedDirectoryWipe(), 0);
}

TEST_F(ClientAppTest, OnlyMailChangesReachTheChangeEventCallback) {
    static std::vector<std::vector<long long>> calls;
    calls.clear();
    EXPECT_EQ(NotifyPimChange(4, 9, 77), 0);  // an empty slot: nothing
    SetChangeEventCallback([](UI32 a, UI32 b, I32 c, I32 d, I32 e) { calls.push_back({a, b, c, d, e}); });
    EXPECT_EQ(NotifyPimChange(3, 9, 77), 0);
    EXPECT_EQ(NotifyPimChange(4, 9, 77), 0);
    SetChangeEventCallback(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<long long>{2, 77, -1, -1, 9}));
}

TEST_F(ClientAppTest, TheCloseOfAnEngineStopKeepsTheStoreOpenOnceWhenTheFlagIsClear) {
    ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
    SetMessagingCloseFlag(GetClientApp(), false);
    CloseMessageStoreUnlessKeptOpen();
    {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_NE(MsgDb(), nullptr);
    }
    EXPECT_TRUE(GetMessagingCloseFlag(GetClientApp()));
    CloseMessageStoreUnlessKeptOpen();
    csLock lock(&DbCriticalSection(), "test");
    EXPECT_EQ(MsgDb(), nullptr);
}

}  // namespace
