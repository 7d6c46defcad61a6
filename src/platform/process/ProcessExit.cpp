/*
 * Keeps one process-wide exit handler behind a mutex; exitProcess() copies it out, runs it and
 * falls through to std::exit() if it returns.
 */
#include "platform/process/ProcessExit.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct ExitState {
    std::mutex mutex;
    ProcessExitHandler handler;
};

ExitState& exitState() {
    static ExitState state;
    return state;
}

}  // namespace

void exitProcess(int status) {
    ProcessExitHandler handler;
    {
        std::lock_guard<std::mutex> lock(exitState().mutex);
        handler = exitState().handler;
    }
    // Not called under the lock: the handler may throw, or install another handler.
    if (handler)
        handler(status);
    std::exit(status);
}

ScopedProcessExitHandler::ScopedProcessExitHandler(ProcessExitHandler handler) {
    std::lock_guard<std::mutex> lock(exitState().mutex);
    // The displaced handler is kept here, so nested installations form a stack and must end in
    // reverse order, or an ended scope's handler would be put back.
    previous_ = std::exchange(exitState().handler, std::move(handler));
}

ScopedProcessExitHandler::~ScopedProcessExitHandler() {
    std::lock_guard<std::mutex> lock(exitState().mutex);
    exitState().handler = std::move(previous_);
}

}  // namespace platform
