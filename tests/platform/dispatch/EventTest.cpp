#include "platform/dispatch/Event.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

struct InitialCase {
    EventReset reset;
    bool initiallySignalled;
    std::vector<bool> waits;  // results of successive zero-time waits
};

TEST(Event, InitialStateAndZeroTimeWaits) {
    const InitialCase cases[] = {
        {EventReset::Manual, false, {false, false}},
        {EventReset::Manual, true, {true, true, true}},  // stays signalled
        {EventReset::Auto, false, {false}},
        {EventReset::Auto, true, {true, false}},  // the first wait takes the signal
        {EventReset::AutoPulse, true, {false}},   // a pulse event has no lasting state
    };
    for (const auto& c : cases) {
        Event event(c.reset, c.initiallySignalled);
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            EXPECT_EQ(event.waitFor(0s), c.waits[i]) << static_cast<int>(c.reset) << " wait " << i;
        }
        event.reset();
        EXPECT_FALSE(event.waitFor(0s));
        EXPECT_EQ(event.waiting(), 0);
    }
}

TEST(Event, TimedWaitTimesOut) {
    Event event(EventReset::Auto);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.waitFor(50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_FALSE(event.waitFor(-1s));  // a negative time-out only tests
}

TEST(Event, AutoKeepsAnUnheardSetButPulseLosesIt) {
    Event kept(EventReset::Auto);
    kept.set();
    kept.set();  // not counted
    EXPECT_TRUE(kept.isSignalled());
    EXPECT_TRUE(kept.waitFor(1s));
    EXPECT_FALSE(kept.waitFor(0s));

    Event pulse(EventReset::AutoPulse);
    pulse.set();
    EXPECT_FALSE(pulse.waitFor(20ms));
}

// Starts `count` threads blocked in wait(), each counting its release.
class Waiters {
  public:
    Waiters(Event& event, int count) : event_(event) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                event_.wait();
                ++released_;
            });
        }
        while (event_.waiting() < count)
            std::this_thread::yield();
    }
    ~Waiters() {
        for (auto& thread : threads_)
            thread.join();
    }
    void awaitReleased(int count) {
        while (released_.load() < count)
            std::this_thread::yield();
    }
    int released() const { return released_.load(); }

  private:
    Event& event_;
    std::vector<std::thread> threads_;
    std::atomic<int> released_{0};
};

TEST(Event, ManualSetReleasesEveryWaiter) {
    Event event(EventReset::Manual);
    Waiters waiters(event, 3);
    event.set();
    event.reset();  // at once: the three were waiting when set() came, so they go all the same
    waiters.awaitReleased(3);
    EXPECT_FALSE(event.isSignalled());
}

TEST(Event, AutoSetReleasesOneWaiterAtATime) {
    for (EventReset reset : {EventReset::Auto, EventReset::AutoPulse}) {
        Event event(reset);
        Waiters waiters(event, 3);
        for (int round = 1; round <= 3; ++round) {
            event.set();
            waiters.awaitReleased(round);
            // The released thread left the wait before it counted itself: the others still wait.
            EXPECT_EQ(event.waiting(), 3 - round);
            EXPECT_EQ(waiters.released(), round);
        }
        EXPECT_FALSE(event.isSignalled());
    }
}

}  // namespace
}  // namespace platform
