// The database manager's synchronisation call against the loopback server: the engine record it fills, the
// authentication parameter chunks, the progress the listener sees, and the exception each outcome becomes.
#include <gtest/gtest.h>

#include <algorithm>

#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/db/sync/zyr_qk_db_SyncObserver.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace objectlayer::synctest {
namespace {

using Manager = zyr_qk_db_DatabaseManagerImpl;

// A JSON object whose text is exactly `bytes` bytes long.
std::shared_ptr<ZYRJsonObject> jsonOfSize(size_t bytes) {
    auto json = ZYRJsonObject::getInstance();
    // `bytes` must be at least 8: the subtraction is unsigned and would wrap round to a huge
    // length. For 100 bytes the value is 92 letters.
    json->setString(u"k", std::u16string(bytes - 8, u'a'));  // {"k":""} is 8 bytes
    return json;
}

// Authentication parameters travel as Base64 cut into pieces of 4000 characters, with "x" in the
// slots left over. The cases sit on the borders: exactly one full piece, one group of four
// characters more, and all slots full.
TEST(SyncAuthParms, ChunksOfTheBase64Text) {
    struct Case {
        size_t base64Length;
        size_t textChunks;
        size_t lastChunk;
    } const cases[] = {{12, 1, 12}, {4000, 1, 4000}, {4004, 2, 4}, {64000, 16, 4000}};
    for (const Case& c : cases) {
        // Four Base64 characters carry three bytes, so a length divisible by four needs no
        // padding: 4004 characters come from 3003 bytes and make pieces of 4000 and 4.
        const auto json = jsonOfSize(c.base64Length / 4 * 3);
        const auto parms = Manager::encodeAuthParms(json->toString());
        ASSERT_EQ(parms.size(), Manager::kMaxAuthParms) << c.base64Length;
        // Counting "x" finds only unused slots, as the shortest real piece here has four
        // characters.
        const auto x = std::count(parms.begin(), parms.end(), "x");
        EXPECT_EQ(static_cast<size_t>(x), Manager::kMaxAuthParms - c.textChunks) << c.base64Length;
        EXPECT_EQ(parms[c.textChunks - 1].size(), c.lastChunk) << c.base64Length;
        std::string joined;
        for (size_t i = 0; i < c.textChunks; ++i)
            joined += parms[i];
        // Joined in slot order, the pieces must decode to the full number of bytes; a lost or
        // doubled piece would show here.
        EXPECT_EQ(ZYRBase64Encoding::decode(platform::u16(joined)).size(), c.base64Length / 4 * 3);
    }
    const auto none = Manager::encodeAuthParms(std::nullopt);
    EXPECT_EQ(std::count(none.begin(), none.end(), "x"), 16);
    // One byte past 48000 starts another group of four characters, 64004 in all, which no longer
    // fits 16 pieces of 4000.
    const auto tooLong = expectThrow<ZYRPersistenceException>([] { Manager::encodeAuthParms(jsonOfSize(48001)->toString()); });
    EXPECT_EQ(tooLong.errorCode(), Manager::kErrAuthParmsTooLong);
}

TEST(SyncObserverStates, EngineStatesInTheListenersNumbering) {
    // The index is the engine's state. States 0 to 9 move up by one, 10 becomes 15, 11 to 14 keep
    // their number, and from 15 on the answer is 16, as the largest 32-bit value below also shows.
    const int32_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 11, 12, 13, 14, 16, 16};
    for (uint32_t state = 0; state < std::size(expected); ++state)
        EXPECT_EQ(zyr_qk_db_SyncObserver::statusStateFor(state), expected[state]) << state;
    EXPECT_EQ(zyr_qk_db_SyncObserver::statusStateFor(0xFFFFFFFFu), 16);
}

class SyncCallTest : public PackageSyncTest {};

TEST_F(SyncCallTest, DownloadsTheGroupAndReportsProgressByEntity) {
    SyncPlan plan;
    plan.download["default"]["test_1_0_customer"] = {upsert(customerRow(1, "Ann")), upsert(customerRow(2, "Bob"))};
    server_.setPlan(plan);
    auto listener = std::make_shared<RecordingListener>();
    auto map = std::make_shared<platform::DictionaryBox>();
    // Maps the table name to the name the listener is to see, which is why the check below looks
    // for Customer and not for the table.
    map->set(u"test_1_0_customer", platform::box(u"Customer"));
    auto p = params();
    p->setAuthenticationParams(jsonOfSize(100));
    ASSERT_NO_THROW(sync(p, listener, map));

    EXPECT_EQ(column(u"select name from test_1_0_customer order by id"), (std::vector<std::u16string>{u"Ann", u"Bob"}));
    ASSERT_FALSE(listener->states.empty());
    EXPECT_EQ(listener->states.front(), ZYRSyncStatusInfo::SYNC_STATE_STARTING);
    EXPECT_EQ(listener->states.back(), ZYRSyncStatusInfo::SYNC_STATE_DONE);
    // A successful run must not pass through the rollback state, even though it ends in the done
    // state.
    EXPECT_EQ(std::count(listener->states.begin(), listener->states.end(), ZYRSyncStatusInfo::SYNC_STATE_ROLLING_BACK_DOWNLOAD), 0);
    EXPECT_NE(std::find(listener->states.begin(), listener->states.end(), ZYRSyncStatusInfo::SYNC_STATE_COMMITTING_DOWNLOAD),
              listener->states.end());
    EXPECT_NE(std::find(listener->entities.begin(), listener->entities.end(), u"Customer"), listener->entities.end());
    EXPECT_EQ(listener->last->receivedInserts(), 2);
    EXPECT_GT(listener->last->receivedBytes(), 0);
    EXPECT_EQ(zyr_qk_db_SyncObserver::totalReceivedBytes(), static_cast<uint32_t>(listener->last->receivedBytes()));

    EXPECT_EQ(server_.lastUser(), "alice@TESTDOMAIN");
    EXPECT_EQ(server_.lastPassword(), "s3cret");
    const auto parms = server_.lastAuthParms();
    ASSERT_EQ(parms.size(), 16u);
    // 100 bytes make 136 Base64 characters, so the first slot holds the whole text and the second
    // is already filler.
    EXPECT_EQ(ZYRBase64Encoding::decode(platform::u16(parms[0])).size(), 100u);
    EXPECT_EQ(parms[1], "x");
}

TEST_F(SyncCallTest, AuthenticationParametersAtTheLimitPassAndBeyondItNothingIsSent) {
    auto p = params();
    p->setAuthenticationParams(jsonOfSize(48000));  // 64,000 Base64 characters
    ASSERT_NO_THROW(sync(p));
    const auto parms = server_.lastAuthParms();
    ASSERT_EQ(parms.size(), 16u);
    EXPECT_EQ(std::count(parms.begin(), parms.end(), std::string("x")), 0);
    // Remembered so that the refusal below can be shown to come before a session with the server
    // is opened.
    const int sessions = server_.sessions();

    p->setAuthenticationParams(jsonOfSize(48001));  // 64,004 characters
    const auto e = expectThrow<ZYRPersistenceException>([&] { sync(p); });
    EXPECT_EQ(e.errorCode(), 1002);
    EXPECT_EQ(server_.sessions(), sessions);
}

TEST_F(SyncCallTest, AListenerStopsTheRunAsACancel) {
    server_.setPlan(SyncPlan{});
    auto listener = std::make_shared<RecordingListener>();
    // The listener asks for the stop while the run is still connecting; the caller sees this as an
    // exception with code 3216, not as a quiet return.
    listener->stopAtState = ZYRSyncStatusInfo::SYNC_STATE_CONNECTING;
    const auto e = expectThrow<ZYRSynchronizeException>([&] { sync(params(), listener, std::make_shared<platform::DictionaryBox>()); });
    EXPECT_EQ(e.errorCode(), 3216);
    EXPECT_EQ(e.reason().value_or(u""), u"sync has been canceled by the client application");

    // Switched off at the manager, without a listener.
    db_->manager()->disableSync();
    // The switch at the manager gives the same code as the listener's stop. It is turned on again
    // before the check, and the last call shows that the refusal leaves nothing behind.
    const auto off = expectThrow<ZYRSynchronizeException>([&] { sync(params()); });
    db_->manager()->enableSync();
    EXPECT_EQ(off.errorCode(), 3216);
    ASSERT_NO_THROW(sync(params()));
}

// Stands in for the application and is its own callback, recording the communication errors it is
// told about.
class RecordingApplication final : public ZYRApplication, public ZYRApplicationCallback {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return nullptr; }
    std::shared_ptr<ZYRApplicationCallback> applicationCallback() const override { return callback.lock(); }
    void onHttpCommunicationError(int32_t code, const std::u16string& message,
                                  const std::shared_ptr<platform::DictionaryBox>&) override {
        notices.emplace_back(code, message);
    }
    // Weak because the object points to itself: a strong pointer would keep it alive for ever.
    // Until it is set, applicationCallback() returns null.
    std::weak_ptr<ZYRApplicationCallback> callback;
    std::vector<std::pair<int32_t, std::u16string>> notices;
};

TEST_F(SyncCallTest, ServerFailuresBecomeTheirCodes) {
    struct Case {
        const char* name;
        SyncPlan plan;
        int32_t code;
        std::u16string messageStart;
        int32_t engineCode = 0;  // the engine's code the exception carries (0: not looked at)
    };
    SyncPlan login;
    login.authStatus = 4;
    login.authValue = 3006;
    SyncPlan rejected;
    rejected.reject = true;
    SyncPlan dropped;
    dropped.dropBeforeAnswer = true;
    // Only the start of the message is compared, since more text may follow it. The dropped
    // connection also has its engine code checked, because 3218 alone does not tell which engine
    // error lay behind it.
    const Case cases[] = {
        {"login refused", login, 3217, u"loginFail,"},
        {"upload refused", rejected, 23308, u"sync failed: upload failed at server"},
        {"connection dropped", dropped, 3218, u"Sync failed: -1305", -1305},
    };
    auto application = std::make_shared<RecordingApplication>();
    application->callback = application;
    // install hands back the application that was there before. The loop checks with EXPECT, which
    // does not leave the test, so a wrong code still lets the earlier application be put back.
    const auto before = ZYRApplication::install(application);
    for (const Case& c : cases) {
        server_.setPlan(c.plan);
        const auto e = expectThrow<ZYRSynchronizeException>([&] { sync(params()); });
        EXPECT_EQ(e.errorCode(), c.code) << c.name << ": " << platform::u8(e.reason().value_or(u""));
        EXPECT_TRUE(e.reason().value_or(u"").starts_with(c.messageStart))
            << c.name << ": " << platform::u8(e.reason().value_or(u""));
        if (c.engineCode != 0)
            EXPECT_EQ(engineCodeOf(e), c.engineCode) << c.name;
    }
    ZYRApplication::install(before);
    // Three failures but one notice: a refused login or upload is an answer from the server, and
    // only the dropped connection counts as a communication error.
    ASSERT_EQ(application->notices.size(), 1u);
    EXPECT_TRUE(application->notices[0].second.starts_with(u"Tessaro synchronization communication error"));
}

// The message still names engine error -1305, as for the dropped connection above, but the code is
// 50001 and not 3218, so a caller can tell that a partial download was kept.
TEST_F(SyncCallTest, AFailureThatKeepsAPartialDownloadIs50001) {
    SyncPlan plan;
    for (int64_t id = 1; id <= 200; ++id)
        plan.download["default"]["test_1_0_customer"].push_back(upsert(customerRow(id, "customer " + std::to_string(id))));
    // Small fragments spread the 200 rows over many more than five, so the break falls inside the
    // download.
    plan.fragmentPayload = 64;
    plan.dropAtFragment = 5;
    plan.restartToken = "token-1";  // the server lets the client keep what it received
    server_.setPlan(plan);
    auto p = params();
    p->setIsKeepPartialDownload(true);
    const auto e = expectThrow<ZYRSynchronizeException>([&] { sync(p); });
    EXPECT_EQ(e.errorCode(), 50001) << platform::u8(e.reason().value_or(u""));
    EXPECT_TRUE(e.reason().value_or(u"").starts_with(u"Sync failed: -1305")) << platform::u8(e.reason().value_or(u""));
}

// A message from the server makes the manager run a second synchronisation, for the system group
// alone, before the failure reaches the caller as 3218.
TEST_F(SyncCallTest, AServerMessageSynchronisesTheSystemGroupOnceMore) {
    SyncPlan plan;
    plan.errorRecord = std::make_pair(int32_t{-10001}, std::string("server says no"));
    server_.setPlan(plan);
    auto p = params();
    // Set so that its removal for the second run can be seen; without a value here the check below
    // would prove nothing.
    p->setTableOrder(u"TableOrder=test_1_0_customer");
    auto auth = ZYRJsonObject::getInstance();
    auth->setString(u"publications", u"default");
    p->setAuthenticationParams(auth);
    const int sessions = server_.sessions();
    const auto e = expectThrow<ZYRSynchronizeException>([&] { sync(p); });
    EXPECT_EQ(e.errorCode(), 3218) << platform::u8(e.reason().value_or(u""));
    EXPECT_EQ(server_.sessions(), sessions + 2);
    // The second run changes the caller's own objects, both the parameters and the JSON object
    // given to them. Whoever uses them again must set the groups and the table order anew.
    EXPECT_EQ(p->publications().value_or(u""), u"system");
    EXPECT_FALSE(p->tableOrder().has_value());
    EXPECT_EQ(auth->getString(u"publications"), u"system");
}

}  // namespace
}  // namespace objectlayer::synctest
