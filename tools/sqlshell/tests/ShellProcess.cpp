/*
 * Starts a program as a child in two ways. runProgram gives it a file as input, waits for its end
 * and then reads back the files that caught its output; PtyProcess keeps it on a pseudo-terminal,
 * where type sends keys, expect reads until a text appears and wait collects the exit status. Both
 * set the environment in the child after the fork, so the test process keeps its own unchanged.
 */
#include "ShellProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Builds the null-terminated array that execv needs, with the program itself as element 0. The
// pointers borrow the strings' memory, so program and args must outlive the result.
std::vector<char*> argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> v;
    v.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::filesystem::path freshFolder(const std::string& name) {
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    // The process id keeps test processes that run side by side apart: "run" in process 4711
    // becomes sqlshell-run-4711. Within one process the same name gives the same folder, emptied
    // again.
    std::filesystem::path dir = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path()) /
                                ("sqlshell-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

ShellRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    const std::vector<std::string>& environment) {
    std::filesystem::path dir = freshFolder("run");
    std::filesystem::path in = dir / "in", out = dir / "out", err = dir / "err";
    // The temporary stream is closed at the end of this statement, so the whole input is on disk
    // before the child opens it.
    std::ofstream(in, std::ios::binary) << input;
    ShellRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
            e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        for (const auto& kv : environment)
            putenv(const_cast<char*>(kv.c_str()));
        auto v = argv(program, args);
        execv(program.c_str(), v.data());
        // Reached only if execv failed. _exit skips the exit handlers and stream buffers that the
        // child copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    std::filesystem::remove_all(dir);
    return run;
}

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        for (const auto& kv : environment)
            putenv(const_cast<char*>(kv.c_str()));
        auto v = argv(program, args);
        execv(program.c_str(), v.data());
        _exit(127);
    }
}

PtyProcess::~PtyProcess() {
    // wait sets pid_ to -1 once the child is collected; without this test kill(-1) would signal
    // every process the user may reach.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0)
        close(fd_);
}

void PtyProcess::type(const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
        // The terminal may take only part of the keys, so the loop goes on from the first byte not
        // yet written.
        ssize_t n = write(fd_, keys.data() + done, keys.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

bool PtyProcess::expect(const std::string& text, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (size_t at = seen_.find(text); at != std::string::npos) {
            // Drops the match and what came before it, so the next expect sees later output only:
            // after "ab> cd" and expect("> "), "cd" is left.
            seen_.erase(0, at + text.size());
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        // The child's side is closed or the read failed: no more text can come, so the wait ends
        // before the deadline.
        if (n <= 0)
            return false;
        seen_.append(buffer, static_cast<size_t>(n));
        all_.append(buffer, static_cast<size_t>(n));
    }
}

void PtyProcess::interrupt() {
    // Byte 3 is what a terminal sends for Ctrl-C; it goes through the terminal as a key, not
    // through kill.
    type("\x03");
}

int PtyProcess::wait(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Keep the terminal drained so that the child never blocks on a full buffer.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buffer[4096];
            // A closed terminal polls as ready at once; the pause keeps the loop from spinning
            // until the child can be collected.
            if (read(fd_, buffer, sizeof buffer) <= 0)
                usleep(20000);
        }
    }
    return -1;
}
