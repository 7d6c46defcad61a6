/*
 * Carries acknowledged values from child to parent as raw int32_t through a pipe, then turns the
 * child's wait status into a ChildEnd.
 */
#include "support/faultfile/ForkedChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

ChildEnd runForkedChild(const std::function<int(const AckFn& ack)>& work) {
    ChildEnd end;
    int fds[2];
    if (pipe(fds) != 0) {
        return end;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return end;
    }
    if (pid == 0) {
        close(fds[0]);
        const int writeFd = fds[1];
        const AckFn ack = [writeFd](int32_t value) {
            if (write(writeFd, &value, sizeof value) != sizeof value) {
                _exit(4);
            }
        };
        _exit(work(ack));
    }
    // The parent must drop its own write end, or read would never see the end of the pipe. Reading
    // to that end before waitpid also keeps a child with many values from blocking on a full pipe.
    close(fds[1]);
    int32_t value = 0;
    while (read(fds[0], &value, sizeof value) == sizeof value) {
        end.lastAck = value;
        ++end.acks;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        end.exited = true;
        end.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}
