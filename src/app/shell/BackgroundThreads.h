// BackgroundThreads: the threads of one owner's background work (the point of sale's on-demand downloads and
// extended searches, the finance screens' requests). Each runs its body once; the owner joins the ended ones as
// it starts new ones, and all of them when it goes, stopping the synchronisations they may still be waiting in so
// that the join is short.
//
// Threads: the owner's thread only (the bodies run on their own threads and never touch this object).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace app {

class BackgroundThreads {
  public:
    BackgroundThreads() = default;
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;
    // Joins what is left (without stopping anything: stopAndJoin is the owner's way out).
    ~BackgroundThreads();

    // Joins the threads that have ended, then runs `body` on a new thread.
    void start(std::function<void()> body);
    // Threads whose body has not returned.
    int running() const;
    // The same over every owner of the process (a test's wait for the screens' background work to end).
    static int runningInProcess();
    // Joins every thread. While some still run, `allowSynchronizations(false)` comes first, so that a
    // synchronisation in progress stops at its next wait, and `allowSynchronizations(true)` after the join.
    void stopAndJoin(const std::function<void(bool)>& allowSynchronizations);

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers_;
};

}  // namespace app
