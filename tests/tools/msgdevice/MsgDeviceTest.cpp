// msgdevice and msgserver as a person runs them, as processes on loopback: what msgdevice answers to a start that
// cannot go on (one sentence, status 1) or to --help and --version, and one device's session: it registers, the
// server lists it, a push and a server request reach it, the server's request for its logs makes it upload them
// (kept under the server's data/uploads/), and its home, kept, brings it back as the same device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPaths.h"
#include "support/httpserver/LoopbackServer.h"
#include "support/httpserver/TempDir.h"

// Starts the real server and device programs as child processes and drives them through their
// standard input, while reader threads collect their output. A test starts the server first and
// takes its port from the line it prints, then starts devices against that port. Commands go in
// with send(), and waitFor() blocks until the expected line appears, which is what orders the
// steps between the processes. finish() ends a program by closing its input, and only after it is
// the collected output sure to be complete.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only a hung program reaches it.
constexpr auto kLimit = 120s;

// A program with its standard input from the test and its standard output and error read line by line.
class Program {
  public:
    // A failed ASSERT leaves a test with its programs still running. The kill ends such a program,
    // and finish() then reaps it and joins the readers; destroying a thread that is still joinable
    // would terminate the test process.
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)finish();
        }
    }
    bool start(const std::vector<std::string>& args) {
        int in[2];
        int out[2];
        int err[2];
        // Close-on-exec keeps these descriptors out of programs started later. If a second program
        // inherited the write end of the first one's input, closing it here would not end that
        // input, and finish() would hang. The dup2 copies made for the child do not carry the
        // flag, so its three standard streams stay open.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        // The pointers refer to the strings in args, which outlive the spawn call; the list has to
        // end with a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        // The child's ends are closed here too: while this process held out[1] or err[1], the
        // readers would never see end of file and finish() would wait for them without end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        if (rc != 0) {
            // Without a process id the destructor neither kills nor waits. No reader has been
            // started yet, so the read ends are closed here.
            pid_ = -1;
            ::close(out[0]);
            ::close(err[0]);
            return false;
        }
        // One thread for each stream, so the program cannot block on a full pipe while the test
        // waits for the other stream. The descriptor is captured by value because the arrays end
        // with this call.
        readers_.emplace_back([this, fd = out[0]] { readLines(fd, out_); });
        readers_.emplace_back([this, fd = err[0]] { readLines(fd, err_); });
        return true;
    }
    // The first standard output line from `*from` on that contains `text`; `*from` moves past it.
    std::optional<std::string> waitFor(const std::string& text, size_t* from = nullptr) {
        std::unique_lock<std::mutex> lock(mutex_);
        size_t start = from != nullptr ? *from : 0;
        std::optional<std::string> found;
        // The predicate keeps its place in start between wake-ups, so each line is examined once.
        // Lines that arrived before the call are found without waiting. On a timeout the result is
        // empty and *from is unchanged.
        changed_.wait_for(lock, kLimit, [&] {
            for (; start < out_.size(); ++start)
                if (out_[start].find(text) != std::string::npos) {
                    found = out_[start];
                    return true;
                }
            return false;
        });
        // A match at index 3 sets *from to 4, so the next wait with the same cursor cannot match
        // that line again.
        if (found && from != nullptr)
            *from = start + 1;
        return found;
    }
    // A failed ASSERT here returns only from send(); the test goes on and fails at its next wait.
    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Ends standard input and waits for the exit status (-1 when the program did not exit by itself).
    int finish() {
        // End of input is the signal to stop, so it has to come before waitpid().
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
        int status = 0;
        // The id is cleared before the wait, so the destructor does not later signal a process
        // that has been reaped. A second call finds -1 and returns -1.
        const pid_t pid = pid_;
        pid_ = -1;
        const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
        // The readers run until end of file, so once they are joined out() and err() hold every
        // complete line.
        for (std::thread& t : readers_)
            if (t.joinable())
                t.join();
        return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Returns a copy, since a reader may append to the vector as soon as the lock is released.
    std::vector<std::string> out() {
        std::lock_guard<std::mutex> lock(mutex_);
        return out_;
    }
    std::vector<std::string> err() {
        std::lock_guard<std::mutex> lock(mutex_);
        return err_;
    }
    std::string transcript() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& l : out_)
            all += "out: " + l + "\n";
        for (const auto& l : err_)
            all += "err: " + l + "\n";
        return all;
    }

  private:
    void readLines(int fd, std::vector<std::string>& lines) {
        // Holds the start of a line whose end has not been read: "ab\ncd" followed by "ef\n" gives
        // "ab" and "cdef". Text after the last newline is not stored.
        std::string pending;
        char buffer[1024];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                // Locked for each line and not around read(), which may block for as long as the
                // program is silent.
                std::lock_guard<std::mutex> lock(mutex_);
                lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                changed_.notify_all();
            }
        }
        ::close(fd);
    }

    // Above 0 only while there is a child that has not been waited for.
    pid_t pid_ = -1;
    int input_ = -1;
    std::vector<std::thread> readers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> out_;  // guarded by mutex_
    std::vector<std::string> err_;  // guarded by mutex_
};

class MsgDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(data_);
        // The tests register "rep" with the activation code ACT-7, while "other" is there to be
        // refused for a wrong password.
        testsupport::writeFile((dir_.path() / "accounts").string(), "rep - ACT-7\nother pw\n");
        testsupport::writeFile((data_ / "settings").string(), "7=corp.example\n");
        // A device counts as registered once it has got both security files.
        testsupport::writeFile((data_ / "e2eeKey").string(), "-----BEGIN PUBLIC KEY-----DEVICE");
        testsupport::writeFile((data_ / "trustedCertificates").string(), "-----BEGIN CERTIFICATE-----device");
    }
    // Starts msgserver on a free port; its port, or 0.
    int startServer(Program& server) {
        if (!server.start({testpaths::msgServerProgram, "--accounts", (dir_.path() / "accounts").string(), "--key",
                           (dir_.path() / "server.pem").string(), "--data", data_.string()}))
            return 0;
        const auto listening = server.waitFor("listening on 127.0.0.1:");
        return listening ? std::stoi(listening->substr(listening->find("127.0.0.1:") + 10)) : 0;
    }
    std::vector<std::string> device(int port, const fs::path& home, std::vector<std::string> credentials) {
        std::vector<std::string> args{testpaths::msgDeviceProgram, "--server", "127.0.0.1:" + std::to_string(port),
                                      "--home", home.string()};
        args.insert(args.end(), credentials.begin(), credentials.end());
        return args;
    }

    testsupport::TempDir dir_{"msgdevice"};
    // Initialised from dir_, so it must be declared after it.
    fs::path data_ = dir_.path() / "data";
};

TEST_F(MsgDeviceTest, AStartThatCannotGoOnSaysWhyInOneSentence) {
    Program server;
    const int port = startServer(server);
    ASSERT_NE(port, 0) << server.transcript();
    // A home whose keychain is not one: the vault's secret cannot be had, and nothing is made over it.
    const fs::path damaged = dir_.path() / "damaged";
    fs::create_directories(damaged / "Library");
    testsupport::writeFile((damaged / "Library" / "keychain.kc").string(), "not a keychain");
    // Stays in scope until the cases have run, as the case of the unreachable server uses its
    // port.
    const testsupport::ClosedPort closedPort;
    const int closed = closedPort.port();

    struct Case {
        std::vector<std::string> args;
        int status;
        bool onError;       // the line is on standard error (else on standard output)
        // Only the beginning is compared, because some messages go on with a detail that is not
        // fixed here.
        std::string first;  // how the first line begins
    };
    // Each case that names a home below this one has its own number, so no case meets what another
    // left behind.
    const fs::path home = dir_.path() / "home";
    const Case cases[] = {
        {{testpaths::msgDeviceProgram, "--help"},
         0,
         false,
         "usage: msgdevice --server HOST:PORT --user USER [--password P | --activation-code C] --home DIR"},
        {{testpaths::msgDeviceProgram, "--version"}, 0, false, "msgdevice "},
        {device(port, home / "1", {"--user", "other", "--password", "wrong"}), 1, true,
         "msgdevice: the server refused the registration of user \"other\": "},
        {device(port, home / "2", {"--user", "nobody", "--activation-code", "ACT-7"}), 1, true,
         "msgdevice: the server refused the registration of user \"nobody\": it does not know the user"},
        {device(port, home / "4", {"--user", "rep", "--activation-code", "ACT-8"}), 1, true,
         "msgdevice: the server refused the registration of user \"rep\": the activation code is not the one it "
         "holds for the user"},
        {device(port, home / "5", {"--user", "rep"}), 1, true,
         "msgdevice: the home " + (home / "5").string() + " has not registered yet: give --password or "
         "--activation-code to register user \"rep\""},
        {device(closed, home / "3", {"--user", "rep", "--activation-code", "ACT-7"}), 1, true,
         "msgdevice: the server 127.0.0.1:" + std::to_string(closed) + " cannot be reached: "},
        {device(port, damaged, {"--user", "rep", "--activation-code", "ACT-7"}), 1, true,
         "msgdevice: the home " + damaged.string() + " is damaged: "},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const auto& a : c.args)
            command += a + " ";
        SCOPED_TRACE(command);
        Program program;
        ASSERT_TRUE(program.start(c.args));
        // finish() comes before the output is read, so the line count below is final.
        EXPECT_EQ(program.finish(), c.status) << program.transcript();
        const auto lines = c.onError ? program.err() : program.out();
        ASSERT_FALSE(lines.empty()) << program.transcript();
        EXPECT_TRUE(lines.front().starts_with(c.first)) << program.transcript();
        // Only the refusals are held to one line and an empty standard output; the usage text may
        // run over several lines.
        if (c.onError) {
            EXPECT_EQ(lines.size(), 1u) << "one sentence\n" << program.transcript();
            EXPECT_TRUE(program.out().empty()) << program.transcript();
        }
    }
    // The server has outlived every refused start and still ends normally when its input closes.
    EXPECT_EQ(server.finish(), 0) << server.transcript();
}

TEST_F(MsgDeviceTest, ADeviceRegistersIsListedGetsAPushAndARequestUploadsItsLogsAndComesBack) {
    Program server;
    const int port = startServer(server);
    ASSERT_NE(port, 0) << server.transcript();
    const fs::path home = dir_.path() / "device";

    Program device;
    // The local variable hides the fixture's method of the same name, hence this->.
    ASSERT_TRUE(device.start(this->device(port, home, {"--user", "rep", "--activation-code", "ACT-7"})));
    // Cursor into the device's output, shared by the waits below, so each has to be met by a later
    // line than the one before.
    size_t seen = 0;
    const auto registered = device.waitFor("registered as device ", &seen);
    ASSERT_TRUE(registered) << device.transcript() << server.transcript();
    const std::string id = registered->substr(registered->rfind(' ') + 1);
    ASSERT_FALSE(id.empty());
    // The settings exchange brought the domain name of the server's settings, told before the registration that
    // it completes.
    const auto before = device.out();
    EXPECT_NE(std::find(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(seen - 1),
                        "settings received: 7 (DomainName)"),
              before.begin() + static_cast<std::ptrdiff_t>(seen - 1))
        << device.transcript();

    // The same kind of cursor for the server's output; it is carried on to the second device
    // process below.
    size_t told = 0;
    server.send("devices");
    ASSERT_TRUE(server.waitFor(id + " user=rep", &told)) << server.transcript();

    server.send("push " + id + " KOLVA:1.0 tcn {\"a\":1}");
    EXPECT_TRUE(device.waitFor("message on channel KOLVA:1.0: method tcn, content {\"a\":1}", &seen))
        << device.transcript();

    // "name=x" reaches the device as an input and "out?" as an output, as the line it prints
    // shows.
    server.send("request " + id + " MsgDevice Ping name=x out?");
    EXPECT_TRUE(
        device.waitFor("server request MsgDevice.Ping (inputs: name; outputs: out) answered with success", &seen))
        << device.transcript();
    // The device's own line only shows that it answered; this one shows that the answer got back
    // to the server.
    const auto results = server.waitFor("(MsgDevice.Ping):", &told);
    ASSERT_TRUE(results) << server.transcript();
    EXPECT_EQ(results->find("EC="), std::string::npos) << "a success, not an error: " << *results;

    server.send("logs " + id);
    const auto asked = device.waitFor("log upload asked for by the server, sending:", &seen);
    ASSERT_TRUE(asked) << device.transcript();
    EXPECT_NE(asked->find("qdcaLog.txt"), std::string::npos) << "the messaging log: " << *asked;
    // The server's line has to be seen before its folder is listed, since the device announces the
    // upload before sending it.
    ASSERT_TRUE(server.waitFor("log upload from device " + id, &told)) << server.transcript();
    bool kept = false;
    // One non-empty file whose name begins with the device's id and a hyphen is enough; other
    // files do not matter.
    for (const auto& entry : fs::directory_iterator(data_ / "uploads"))
        kept = kept || (entry.path().filename().string().starts_with(id + "-") && fs::file_size(entry.path()) > 0);
    EXPECT_TRUE(kept) << server.transcript();

    // Ending the device first makes the last line and the empty error output below final.
    EXPECT_EQ(device.finish(), 0) << device.transcript();
    EXPECT_EQ(device.out().back(), "msgdevice stopped");
    EXPECT_TRUE(device.err().empty()) << device.transcript();

    // The kept home: the same device, without a credential, whose object answers the server again.
    Program again;
    // Without a credential an unused home is refused, as the other test shows, so this start
    // succeeds only through what the first run kept.
    ASSERT_TRUE(again.start({testpaths::msgDeviceProgram, "--server", "127.0.0.1:" + std::to_string(port), "--user",
                             "rep", "--home", home.string()}));
    ASSERT_TRUE(again.waitFor("reconnected as device " + id)) << again.transcript();
    server.send("request " + id + " MsgDevice Again");
    EXPECT_TRUE(again.waitFor("server request MsgDevice.Again (inputs: none; outputs: none) answered with success"))
        << again.transcript();
    const auto answered = server.waitFor("(MsgDevice.Again):", &told);
    ASSERT_TRUE(answered) << server.transcript();
    EXPECT_EQ(answered->find("EC="), std::string::npos) << "a success, not an error: " << *answered;
    EXPECT_EQ(again.finish(), 0) << again.transcript();

    // A new home is a new device.
    Program other;
    ASSERT_TRUE(other.start(
        this->device(port, dir_.path() / "other", {"--user", "rep", "--activation-code", "ACT-7", "--for", "0"})));
    // The program has already ended when its output is searched; the lines stay stored, so
    // waitFor() still finds the registration.
    EXPECT_EQ(other.finish(), 0) << other.transcript();
    const auto second = other.waitFor("registered as device ");
    ASSERT_TRUE(second) << other.transcript();
    // User and activation code are the same as before, so the differing id shows that a device is
    // tied to its home and not to its user.
    EXPECT_NE(second->substr(second->rfind(' ') + 1), id);

    EXPECT_EQ(server.finish(), 0) << server.transcript();
}

}  // namespace
