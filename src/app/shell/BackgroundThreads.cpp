/*
 * Runs each body on a thread of its own, paired with a shared flag the thread raises when the body
 * returns. Starting, counting and stopping all read those flags, while a process-wide counter
 * tracks the same bodies over every owner.
 */
#include "app/shell/BackgroundThreads.h"

#include <utility>

namespace app {

namespace {

std::atomic<int> gRunning{0};  // bodies started and not returned, over every owner

}  // namespace

BackgroundThreads::~BackgroundThreads() {
    for (auto& w : workers_)
        if (w.thread.joinable())
            w.thread.join();
}

void BackgroundThreads::start(std::function<void()> body) {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            // The flag is already up, so this waits only for the thread's last few steps.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    gRunning.fetch_add(1);
    std::thread thread([body = std::move(body), finished] {
        body();
        finished->store(true);
        gRunning.fetch_sub(1);
    });
    workers_.push_back({std::move(thread), std::move(finished)});
}

int BackgroundThreads::running() const {
    int n = 0;
    for (const auto& w : workers_)
        n += w.finished->load() ? 0 : 1;
    return n;
}

int BackgroundThreads::runningInProcess() {
    return gRunning.load();
}

void BackgroundThreads::stopAndJoin(const std::function<void(bool)>& allowSynchronizations) {
    // Taken before the joins, because afterwards the count is 0 and synchronisations would stay
    // disallowed.
    const bool busy = running() > 0;
    if (busy)
        allowSynchronizations(false);
    for (auto& w : workers_)
        if (w.thread.joinable())
            w.thread.join();
    workers_.clear();
    if (busy)
        allowSynchronizations(true);
}

}  // namespace app
