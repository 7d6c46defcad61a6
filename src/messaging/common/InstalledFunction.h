// InstalledFunction: a slot for a process-wide hook (a handler, a sink, a receiver) that any thread may replace
// while others call it. Callers take a shared snapshot under the mutex and call it outside, so a hook may replace
// itself and a replaced hook finishes the calls already under way.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

template <typename F>
class InstalledFunction {
  public:
    // An empty function empties the slot.
    void set(F function) {
        auto next = function ? std::make_shared<const F>(std::move(function)) : nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        current_.swap(next);
    }
    // The installed function, or nullptr.
    std::shared_ptr<const F> get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<const F> current_;  // guarded by mutex_
};
