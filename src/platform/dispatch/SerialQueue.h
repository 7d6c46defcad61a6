#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A labelled serial queue: one worker thread of its own runs the tasks one at a time, in FIFO order.
//
// Destruction stops the worker. With Shutdown::Drain (the default) every task queued before the worker
// stops runs first, including tasks queued by those tasks; with Shutdown::Discard the task running at that moment
// finishes and the rest are dropped. The destructor waits for the worker, except when the last owner lets go of
// the queue inside one of its own tasks: the worker then finishes on its own after the task returns.
//
// async() and sync() may be called from any thread. An exception that escapes an async task ends the process, as
// an uncaught exception on a thread does; sync() rethrows its task's exception to the caller instead.
class SerialQueue {
  public:
    enum class Shutdown { Drain, Discard };
    using Task = std::function<void()>;

    explicit SerialQueue(std::string label, Shutdown shutdown = Shutdown::Drain);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    ~SerialQueue();

    const std::string& label() const;

    // Queues the task and returns at once.
    void async(Task task);
    // Queues the task and waits until it has run. Called from one of this queue's own tasks it runs the task
    // inline (a plain serial queue would deadlock there).
    void sync(Task task);

    // Whether the caller is running on this queue's worker.
    bool isCurrent() const;
    // The label of the serial queue whose task is running on the calling thread, if any.
    static std::optional<std::string> currentLabel();

    struct State;  // shared with the worker thread

  private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
