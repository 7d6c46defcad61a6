// ZYREngine: the messaging engine thread, on which the device client is started, kept alive and cleaned up; and
// the services around it (the message store's existence and reset, the assertion switch, the engine version).
// MCLEngineRestarter and mclRequestEngineRestart restart the engine, on a thread of their own when the request
// comes from one of the QDCA client's queue threads (which the engine stop joins).
//
// Engine thread:
//   BRNFNstartEngine: opens the message store, applies the trace settings, starts the thread and returns 0 (or
//   -100 / -1 when the store cannot be opened; then no thread starts). While the engine counts as running (until
//   the next stop, also when the device client failed to start in the thread) a start does nothing and answers 0.
//   The thread: StartClientEngine; when it answered 0, loops every 10 ms (passing wake-ups on) until told to end;
//   then CleanupClientEngine.
//   waitForStartToSettle: lets the suspend and the resume act on the client the thread starts, not beside it.
//   BRNFNstopEngine: tells the thread to end and waits for it, turning the calling thread's run loop (the main
//   queue on the main thread) in 0.1-second slices; then runs the wipe check and closes the message store.
//
// Threads: start and stop are called under the front end's instance lock; the flags are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace objectlayer {

class ZYREngine {
  public:
    static constexpr int32_t kStoreKeyMissing = -100;
    static constexpr int32_t kStoreOpenFailed = -1;
    static constexpr const char16_t* kVersion = u"2.3.5.7810";

    static ZYREngine& getZYREngine();

    [[nodiscard]] int32_t BRNFNstartEngine();
    int32_t BRNFNstopEngine();
    // Returns once a start in progress has reached its end (the device client started, or failed to), turning
    // the calling thread's run loop meanwhile; at once when no engine thread is starting.
    void waitForStartToSettle();

    bool keepThreadRunning() const { return keepThreadRunning_.load(); }
    void setKeepThreadRunning(bool value) { keepThreadRunning_.store(value); }
    bool waitForStartFlag() const { return waitForStartFlag_.load(); }
    void setWaitForStartFlag(bool value) { waitForStartFlag_.store(value); }
    bool isItDeadYet() const { return isItDeadYet_.load(); }
    void setIsItDeadYet(bool value) { isItDeadYet_.store(value); }
    bool theDeviceWokeUp() const { return theDeviceWokeUp_.load(); }
    void setTheDeviceWokeUp(bool value) { theDeviceWokeUp_.store(value); }
    bool engineRunning() const { return engineRunning_.load(); }

    // "qd_messaging.sql" in the Documents folder, else in the Caches folder.
    static bool isMessagingDBExist();
    // Wipes the message store (keeping the datastores and the process), deletes the messaging data vault when it
    // exists (a failure is ignored) and resets the key vault that holds the store's key.
    static void resetMessagingState();
    static void setAssertionState(bool state);
    static std::u16string getVersion() { return kVersion; }

    ZYREngine(const ZYREngine&) = delete;
    ZYREngine& operator=(const ZYREngine&) = delete;

  private:
    ZYREngine() = default;
    void myThreadMethod();

    std::atomic<bool> keepThreadRunning_{true};
    std::atomic<bool> waitForStartFlag_{true};
    std::atomic<bool> isItDeadYet_{true};
    std::atomic<bool> theDeviceWokeUp_{false};
    std::atomic<bool> engineRunning_{false};
    std::mutex threadMutex_;
    std::thread thread_;  // guarded by threadMutex_; joined by the stop (or by the next start once it ended)
};

// Runs one engine restart (mclRestartEngine) on a new thread. The threads are kept and joined by
// joinEngineRestarters().
class MCLEngineRestarter {
  public:
    // Starts the thread and returns at once.
    static void restartEngine();
    // Waits for every restart thread started so far. Not on a restart thread.
    static void joinEngineRestarters();
    // Runs mclRestartEngine; a MessagingClientException is logged and goes no further.
    static void threadSafeRestart();
};

// The restart the device client and restartClient ask for: on a QDCA queue thread through MCLEngineRestarter,
// else at once on the calling thread.
void mclRequestEngineRestartNow();

}  // namespace objectlayer
