#include "platform/dispatch/StallWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class StallWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainQueue::runUntilIdle();
        StallWatch::start([this](const StallWatch::Stall& s) { stalls.push_back(s); });
    }
    void TearDown() override {
        StallWatch::stop();
        MainQueue::runUntilIdle();
    }

    // Runs the main queue until a beat after the work has come (at least a few beats).
    static void runBeats() { MainQueue::runFor(StallWatch::kBeat * 10); }

    std::vector<StallWatch::Stall> stalls;
};

TEST_F(StallWatchTest, ANamedTaskThatBlocksTheMainThreadIsReportedWithItsName) {
    MainQueue::async([] { std::this_thread::sleep_for(300ms); }, "planning results");
    runBeats();
    ASSERT_FALSE(stalls.empty());
    const auto& stall = stalls.front();
    // Measured between beats: at least the block less one beat.
    EXPECT_GE(stall.length.count(), 0.3 - StallWatch::kBeat.count());
    EXPECT_NE(stall.what.find("planning results"), std::string::npos) << stall.what;
    const auto longest = StallWatch::takeLongest();
    ASSERT_TRUE(longest);
    EXPECT_NE(longest->what.find("planning results"), std::string::npos);
    EXPECT_FALSE(StallWatch::takeLongest());  // taken
}

TEST_F(StallWatchTest, TheNestedWorkThatTookTheTimeIsNamedInsideItsCaller) {
    MainQueue::async([] {
        const StallWatch::Scope outer("drain");
        std::this_thread::sleep_for(1ms);
        const StallWatch::Scope inner("list layout");
        std::this_thread::sleep_for(300ms);
    });
    runBeats();
    ASSERT_FALSE(stalls.empty());
    EXPECT_NE(stalls.front().what.find("drain ("), std::string::npos) << stalls.front().what;
    EXPECT_GT(stalls.front().what.find("list layout"), stalls.front().what.find("drain")) << stalls.front().what;
}

// A beat inside a long piece of work (a wait that turns the loop) ends the stretch; what the work does after it
// is a new stretch, which the old work's earlier time must not name.
TEST_F(StallWatchTest, WorkThatSpansABeatNamesOnlyTheStretchItTook) {
    MainQueue::async([] {
        const StallWatch::Scope outer("first drain");
        std::this_thread::sleep_for(300ms);
        MainQueue::runFor(StallWatch::kBeat * 5);  // the beats come in here
        // Runs once this work is over.
        MainQueue::async([] { std::this_thread::sleep_for(300ms); }, "second task");
    });
    for (int i = 0; i < 50 && stalls.size() < 2; ++i)
        runBeats();
    ASSERT_GE(stalls.size(), 2u);
    EXPECT_NE(stalls.front().what.find("first drain"), std::string::npos) << stalls.front().what;
    bool secondSeen = false;
    for (const auto& s : stalls) {
        if (s.what.find("second task") == std::string::npos)
            continue;
        secondSeen = true;
        EXPECT_EQ(s.what.find("first drain"), std::string::npos) << s.what;
    }
    EXPECT_TRUE(secondSeen);
}

TEST_F(StallWatchTest, TheNotedInputNamesAStallThatNoWorkNamed) {
    MainQueue::async([] {
        StallWatch::note(StallWatch::NoteKind::delivered, "a timer");
        StallWatch::note(StallWatch::NoteKind::input, "the click on \"Mis Clientes\"");
        EXPECT_FALSE(StallWatch::wantsNote(StallWatch::NoteKind::input));  // the first input names the stretch
        std::this_thread::sleep_for(300ms);
    });
    runBeats();
    ASSERT_FALSE(stalls.empty());
    EXPECT_NE(stalls.front().what.find("the click on \"Mis Clientes\""), std::string::npos) << stalls.front().what;
    EXPECT_EQ(stalls.front().what.find("a timer"), std::string::npos) << stalls.front().what;
}

TEST_F(StallWatchTest, ShortTasksAreNotStalls) {
    // 1 ms is a hundredth of the threshold: only a machine that stalls by itself reports a gap, and then the
    // gap's work is not these tasks, which are too short to name any.
    for (int i = 0; i < 20; ++i)
        MainQueue::async([] { std::this_thread::sleep_for(1ms); }, "short task");
    runBeats();
    for (const auto& s : stalls)
        EXPECT_EQ(s.what.find("short task"), std::string::npos) << s.what;
}

TEST_F(StallWatchTest, NothingIsWatchedOnceStopped) {
    StallWatch::stop();
    EXPECT_FALSE(StallWatch::watching());
    EXPECT_FALSE(StallWatch::wantsNote(StallWatch::NoteKind::input));
    MainQueue::async([] { std::this_thread::sleep_for(300ms); }, "after stop");
    runBeats();
    EXPECT_TRUE(stalls.empty());
    EXPECT_FALSE(StallWatch::takeLongest());
}

}  // namespace
}  // namespace platform
