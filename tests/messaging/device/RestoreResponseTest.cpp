// The restore response: whatever it carries, the data folder is marked for a wipe and the engine restarts; a
// response of another method is logged as a client error first. The do-nothing handler leaves no trace.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../client/ClientFixture.h"
#include "messaging/common/Assert.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/RestoreResponse.h"
#include "messaging/pim/store/MessageStore.h"

namespace {

class RestoreResponseTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
        SetEngineRestartReceiver([this] { ++restarts_; });
        MLogSetSink([this](const char* line) {
            std::lock_guard<std::mutex> lock(mutex_);
            mlog_.emplace_back(line);
        });
    }
    void TearDown() override {
        MLogSetSink({});
        SetEngineRestartReceiver({});
        ClientTest::TearDown();
    }
    std::vector<std::string> mlog() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mlog_;
    }

    std::atomic<int> restarts_{0};
    std::mutex mutex_;
    std::vector<std::string> mlog_;  // under mutex_
};

TEST_F(RestoreResponseTest, EveryRestoreResponseMarksTheWipeAndRestarts) {
    struct Case {
        const char* method;
        bool withError;
        bool loggedAsError;
    };
    const Case cases[] = {{"Restore", false, false},
                          {"rESTORE", true, false},
                          {"GetClientComponents", true, true},
                          {nullptr, false, true}};
    CQdcaRestore handler(kRestoreResponseName, GetClientApp());
    EXPECT_STREQ(handler.getName().c_str(), "RestoreResponse");
    int expectedRestarts = 0;
    for (const Case& c : cases) {
        MarkDirectoryWiped();
        ASSERT_EQ(DoesNeedDirectoryWipe(), 0);
        CqdError error;
        handler.Response(7, c.withError ? &error : nullptr, c.method, nullptr);
        EXPECT_NE(DoesNeedDirectoryWipe(), 0) << (c.method ? c.method : "<null>");
        EXPECT_EQ(restarts_.load(), ++expectedRestarts);
    }
    EXPECT_NE(logText().find("App Log - GetClientComponents"), std::string::npos) << logText();
    std::vector<std::string> ours;
    for (const std::string& line : mlog())
        if (line == "GOT RESTORE RESPONSE" || line == "Marked WLDATA for wipe")
            ours.push_back(line);
    ASSERT_EQ(ours.size(), 8u);
    EXPECT_EQ(ours[0], "GOT RESTORE RESPONSE");
    EXPECT_EQ(ours[1], "Marked WLDATA for wipe");
}

TEST_F(RestoreResponseTest, TheDummyHandlerLeavesNoTrace) {
    MarkDirectoryWiped();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mlog_.clear();
    }
    CDummyAsyncResponse dummy("RSyncEngine.SyncEngine");
    const uint64_t failures = assertionFailureCount();
    dummy.Response(1, nullptr, "ClientRecordsSoftDeleted", nullptr);
    EXPECT_EQ(DoesNeedDirectoryWipe(), 0);
    EXPECT_EQ(restarts_.load(), 0);
    EXPECT_TRUE(mlog().empty());
    EXPECT_EQ(assertionFailureCount(), failures);
}

}  // namespace
