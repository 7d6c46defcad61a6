// Ending the process on purpose (a fatal misuse, a server's order to wipe and quit) goes through exitProcess(), so
// that a test can install a handler and watch the path run instead of losing its own process.
//
// The handler must not return: it ends the process itself or throws (a test's exception, caught by the test). If it
// returns anyway, the process ends with the status as without a handler. Any thread may call exitProcess();
// installing a handler is for tests, while nothing else ends the process.
#pragma once

#include <functional>

namespace platform {

using ProcessExitHandler = std::function<void(int status)>;

// Runs the installed handler, else std::exit(status) (static destructors and atexit handlers run).
[[noreturn]] void exitProcess(int status);

// Installs `handler` for its lifetime, then restores the previous one.
class ScopedProcessExitHandler {
  public:
    explicit ScopedProcessExitHandler(ProcessExitHandler handler);
    ~ScopedProcessExitHandler();
    ScopedProcessExitHandler(const ScopedProcessExitHandler&) = delete;
    ScopedProcessExitHandler& operator=(const ScopedProcessExitHandler&) = delete;

  private:
    ProcessExitHandler previous_;
};

}  // namespace platform
