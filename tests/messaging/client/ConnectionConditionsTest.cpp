// Connection conditions (retry delays, low storage with an injected free-space source, network-status changes)
// and the messaging layer's events.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "messaging/client/ConnectionConditions.h"
#include "messaging/client/CqdEvent.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "platform/files/FreeSpace.h"

namespace {

class SetFreeSpace final : public platform::FreeSpaceSource {
  public:
    std::error_code freeBytes(const std::filesystem::path&, std::uint64_t& out) override {
        if (fail)
            return std::error_code(EIO, std::generic_category());
        out = bytes.load();
        return {};
    }
    std::atomic<std::uint64_t> bytes{1ull << 30};
    std::atomic<bool> fail{false};
};

struct ConditionLog {
    std::mutex mutex;
    std::vector<I32> seen;
    static void record(I32 condition, void* context) {
        auto* self = static_cast<ConditionLog*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->seen.push_back(condition);
    }
    std::vector<I32> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
};

}  // namespace

class ConnectionConditionsTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        qd::CqdConnectionConditions::ResetLowStorageStateForTesting();
    }
    void TearDown() override {
        qd::CqdConnectionConditions::ResetLowStorageStateForTesting();
        ClientTest::TearDown();
    }
    SetFreeSpace space_;
    platform::ScopedFreeSpaceSource scoped_{space_};
};

TEST_F(ConnectionConditionsTest, RetryDelays) {
    ConditionLog log;
    qd::CqdConnectionConditions conditions(&ConditionLog::record, &log);
    std::vector<I32> reported;
    for (int i = 0; i < 4; ++i) {
        conditions.OnConnectFailed();
        reported.push_back(conditions.GetRetryConnectionDelay());
    }
    EXPECT_EQ(reported, (std::vector<I32>{0, 0, 10, 10}));  // the fourth stored 20, cut back to 10

    conditions.ResetRetryConnectionDelay();
    EXPECT_EQ(conditions.GetRetryConnectionDelay(), 0);
    std::vector<I32> stored;
    for (int i = 0; i < 12; ++i) {
        conditions.OnConnectFailed();
        stored.push_back(conditions.StoredRetryDelay());
    }
    EXPECT_EQ(stored, (std::vector<I32>{0, 0, 10, 20, 40, 80, 160, 320, 640, 1280, 1800, 1800}));
    conditions.ResetRetryConnectionDelay();
    conditions.OnConnectFailed();
    EXPECT_EQ(conditions.GetRetryConnectionDelay(), 0);
}

TEST_F(ConnectionConditionsTest, LowStorageThresholds) {
    ConditionLog log;
    {
        qd::CqdConnectionConditions conditions(&ConditionLog::record, &log);
        space_.bytes = 4194303;
        GetLastErr()->Clear();
        EXPECT_EQ(conditions.GetRetryConnectionDelay(), qd::kLowStorageDelay);
        EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kErrLowStorage);
        EXPECT_TRUE(conditions.CheckerRunning());
        EXPECT_EQ(log.get(), (std::vector<I32>{qd::CC_CANNOT_CONNECT}));

        space_.bytes = 4194500;  // above the threshold, below the release point
        EXPECT_TRUE(conditions.IsLowStorage());
        EXPECT_FALSE(conditions.CanConnect());
        EXPECT_EQ(log.get().size(), 1u);

        space_.bytes = 4194560;
        EXPECT_FALSE(conditions.IsLowStorage());
        EXPECT_EQ(log.get(), (std::vector<I32>{qd::CC_CANNOT_CONNECT, qd::CC_READY_TO_CONNECT}));
        EXPECT_FALSE(qd::CqdConnectionConditions::LowStorageState());

        // Large free space is compared as the cut value; a failing query is not taken as low.
        space_.bytes = 1ull << 40;
        EXPECT_TRUE(conditions.CanConnect());
        space_.fail = true;
        EXPECT_TRUE(conditions.CanConnect());
        space_.fail = false;

        // Low again: a new checker runs and ends with the object.
        space_.bytes = 0;
        EXPECT_TRUE(conditions.IsLowStorage());
        EXPECT_TRUE(conditions.CheckerRunning());
    }
    EXPECT_TRUE(qd::CqdConnectionConditions::LowStorageState());  // process-wide, outlives the object
}

TEST_F(ConnectionConditionsTest, NetworkStatusAndTheCallbackSlot) {
    ConditionLog first;
    ConditionLog second;
    auto a = std::make_unique<qd::CqdConnectionConditions>(&ConditionLog::record, &first);
    qd::CqdConnectionConditions::OnChangeConnectionStatus(2);
    EXPECT_EQ(first.get(), (std::vector<I32>{2}));
    EXPECT_NE(logText().find("OnChangeConnectionStatus, status = 2--no network"), std::string::npos);
    auto b = std::make_unique<qd::CqdConnectionConditions>(&ConditionLog::record, &second);
    qd::CqdConnectionConditions::OnChangeConnectionStatus(3);
    EXPECT_EQ(second.get(), (std::vector<I32>{3}));
    EXPECT_EQ(first.get().size(), 1u);
    a.reset();  // clears the slot for both
    qd::CqdConnectionConditions::OnChangeConnectionStatus(1);
    EXPECT_EQ(second.get().size(), 1u);
    EXPECT_NE(logText().find("OnChangeConnectionStatus, status = 1--network available"), std::string::npos);
}

TEST(CqdEventTest, ManualAndAutoReset) {
    qd::CqdEvent manual(true, true);
    EXPECT_EQ(manual.Wait(0), qd::CqdEvent::eSignalled);
    EXPECT_EQ(manual.Wait(), qd::CqdEvent::eSignalled);  // stays signalled
    manual.Reset();
    EXPECT_EQ(manual.Wait(0), qd::CqdEvent::eTimedOut);
    EXPECT_EQ(manual.Wait(-5), qd::CqdEvent::eTimedOut);  // a past deadline

    qd::CqdEvent pulse(false, false);
    pulse.Set();  // nobody waits: lost
    EXPECT_EQ(pulse.Wait(50), qd::CqdEvent::eTimedOut);
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = pulse.Wait() == qd::CqdEvent::eSignalled; });
    while (!woke) {
        pulse.Set();
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_TRUE(woke);

    std::atomic<int> failures{0};
    setAssertionHandler([&](const AssertionFailure&) { ++failures; });
    pulse.Reset();  // not for auto-reset events
    setAssertionHandler({});
    EXPECT_EQ(failures, 1);
}
