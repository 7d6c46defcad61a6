/*
 * Checks that exitProcess hands its status to the innermost installed handler, and that it really
 * ends the process when the handler returns.
 */
#include "platform/process/ProcessExit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Thrown by the handlers to leave exitProcess without ending the test process.
struct ExitCalled {
    int status = 0;
};

TEST(ProcessExit, InstalledHandlerSeesTheStatusAndIsRestored) {
    {
        // Adding 100 tells the handlers apart: status 1 arrives as 101 only through this one.
        ScopedProcessExitHandler outer([](int status) { throw ExitCalled{status + 100}; });
        {
            ScopedProcessExitHandler inner([](int status) { throw ExitCalled{status}; });
            try {
                exitProcess(3);
                FAIL() << "exitProcess returned";
            } catch (const ExitCalled& exit) {
                EXPECT_EQ(exit.status, 3);
            }
        }
        try {
            exitProcess(1);
        } catch (const ExitCalled& exit) {
            EXPECT_EQ(exit.status, 101) << "the outer handler is back";
        }
    }
    // Without a handler (and with one that returns) the process really ends, with the status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The real exit needs a forked child, as it would end the test run.
        ScopedProcessExitHandler returning([](int) {});
        exitProcess(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace platform
