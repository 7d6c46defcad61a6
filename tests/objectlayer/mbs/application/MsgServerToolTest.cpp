// The msgserver program as a person runs it, with the application object as its device: registration with an
// activation code of the accounts file to status 203, a message pushed to a package channel from standard input,
// log uploads kept in the data folder (the trace files, and the logs "logs DEVICE" has the device send through its
// package message channel), and a restart with the same key and port that the device reconnects to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationFixture.h"
#include "messaging/client/provisioning/LogUploader.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "support/TestPaths.h"

extern char** environ;

namespace objectlayer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program with its standard input from the test and its standard output and error read line by line.
class ToolProcess {
  public:
    ~ToolProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)finish();
        }
    }
    bool start(const std::vector<std::string>& args) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        if (rc != 0) {
            pid_ = -1;
            ::close(out[0]);
            return false;
        }
        reader_ = std::thread([this, fd = out[0]] {
            std::string pending;
            char buffer[1024];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                pending.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    lines_.push_back(pending.substr(0, end));
                    pending.erase(0, end + 1);
                    changed_.notify_all();
                }
            }
            ::close(fd);
        });
        return true;
    }
    // The first line from `from` on that contains `text`; its index is where the next search may start.
    std::optional<std::string> waitFor(const std::string& text, size_t* from = nullptr,
                                       std::chrono::milliseconds limit = 30s) {
        std::unique_lock<std::mutex> lock(mutex_);
        size_t start = from != nullptr ? *from : 0;
        std::optional<std::string> found;
        changed_.wait_for(lock, limit, [&] {
            for (; start < lines_.size(); ++start)
                if (lines_[start].find(text) != std::string::npos) {
                    found = lines_[start];
                    return true;
                }
            return false;
        });
        if (found && from != nullptr)
            *from = start + 1;
        return found;
    }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Ends standard input and waits for the exit status (-1 when it did not exit normally).
    int finish() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        if (reader_.joinable())
            reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& l : lines_)
            all += l + "\n";
        return all;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

class Inbox final : public ZYRMessageListener {
  public:
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        headers.push_back(message->headers()->toString());
    }
    bool saw(const std::u16string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& h : headers)
            if (h.find(part) != std::u16string::npos)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::u16string> headers;
};

uint16_t listeningPort(const std::string& line) {
    const size_t colon = line.find("127.0.0.1:");
    return colon == std::string::npos ? 0 : static_cast<uint16_t>(std::stoi(line.substr(colon + 10)));
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class MsgServerToolTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        data_ = home_ / "msgserver-data";
        fs::create_directories(data_);
        writeFile(data_ / "settings", "# pushed by the settings exchange\n7=corp.example\n");
        writeFile(data_ / "e2eeKey", kKey);
        writeFile(data_ / "trustedCertificates", kCertificates);
        writeFile(home_ / "accounts", "user - ACT-7\nother pw\n");
    }
    // The device's connection settings: the program's port, the user, and the activation code (none: "").
    void pointAt(uint16_t port, const std::u16string& user, const std::u16string& activationCode) {
        properties->setPortNumber(port);
        properties->setActivationCode(activationCode);
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(port).c_str()), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, platform::u8(user).c_str()), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteProperty(PROP_ACTIVATION_CODE, platform::u8(activationCode).c_str()),
                  CFGERR_VELKO_SUCCESS);
    }
    std::vector<std::string> args(uint16_t port) const {
        return {testpaths::msgServerProgram,
                "--accounts",
                (home_ / "accounts").string(),
                "--key",
                (home_ / "server.pem").string(),
                "--data",
                data_.string(),
                "--port",
                std::to_string(port)};
    }

    static constexpr const char* kKey = "-----BEGIN PUBLIC KEY-----TOOL";
    static constexpr const char* kCertificates = "-----BEGIN CERTIFICATE-----tool-----END-----";
    fs::path data_;
};

}  // namespace

TEST_F(MsgServerToolTest, ADeviceRegistersGetsAPushUploadsItsLogsAndReconnectsAfterARestart) {
    ToolProcess tool;
    ASSERT_TRUE(tool.start(args(0)));
    const auto listening = tool.waitFor("listening on");
    ASSERT_TRUE(listening) << tool.output();
    const uint16_t port = listeningPort(*listening);
    ASSERT_NE(port, 0);
    pointAt(port, u"user", u"ACT-7");
    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_ENABLED, "1"), CFGERR_VELKO_SUCCESS);

    const auto channel = ZYRQueueConnectionImpl::getInstance(nullptr, u"KOLVA:1.0");
    const auto inbox = std::make_shared<Inbox>();
    channel->setListener(inbox);
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << tool.output() << logText();
    }
    EXPECT_EQ(app->registrationStatus(), kRegistrationRegistered) << tool.output();
    EXPECT_EQ(callback->registrations().back(), kRegistrationRegistered);
    EXPECT_EQ(app->applicationDomainName(), u"corp.example");
    const auto key = ZYROCHandler::getSyncE2EEEncryptionKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(fileText(*key), kKey);
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << tool.output();
    EXPECT_TRUE(tool.waitFor("settings exchange with device")) << tool.output();

    // The channel speaks first (the server learns its client id); then a message is pushed to it by hand.
    auto outgoing = ZYRJsonMessage::getInstance();
    outgoing->headers()->setString(u"method", u"hello");
    outgoing->headers()->setString(u"upa", u"never-printed");
    channel->send(outgoing);
    const std::string device = platform::u8(frontEnd_->getDeviceID());
    const auto hello = tool.waitFor("\"method\":\"hello\"");
    ASSERT_TRUE(hello) << tool.output();
    EXPECT_NE(hello->find("message from device " + device), std::string::npos);
    EXPECT_NE(hello->find("\"upa\":\"***\""), std::string::npos);
    tool.send("devices");
    ASSERT_TRUE(tool.waitFor(device + " user=user")) << tool.output();
    tool.send("push " + device + " KOLVA:1.0 priceUpdate {\"price\":3}");
    ASSERT_TRUE(pumpUntil([&] { return inbox->saw(u"\"method\":\"priceUpdate\""); })) << tool.output();

    // A log upload is kept in the data folder.
    frontEnd_->sendLogsToServer();
    ASSERT_TRUE(tool.waitFor("log upload from device " + device)) << tool.output();
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(data_ / "uploads"))
        kept = kept || entry.path().filename().string().ends_with("qdcaLog.txt");
    EXPECT_TRUE(kept);

    // A command that cannot be run is said why, and the exit status tells of it.
    tool.send("push nobody KOLVA:1.0 x");
    ASSERT_TRUE(tool.waitFor("no device \"nobody\"")) << tool.output();
    EXPECT_EQ(tool.output().find("never-printed"), std::string::npos);
    // The device stops first: a server that went away first would turn its connection to failed, which the stop
    // then reports, depending on which of the two the device saw first.
    app->stopConnection(10);
    EXPECT_EQ(tool.finish(), 1) << tool.output();

    // The same key and port again: the device, which pinned that key, connects as before.
    std::vector<uint8_t> keyBefore;
    {
        std::ifstream in(home_ / "server.pem", std::ios::binary);
        keyBefore.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(keyBefore.empty());
    EXPECT_EQ(fs::status(home_ / "server.pem").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    ToolProcess again;
    ASSERT_TRUE(again.start(args(port)));
    ASSERT_TRUE(again.waitFor("listening on 127.0.0.1:" + std::to_string(port))) << again.output();
    app->startConnection(10);
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << again.output();
    EXPECT_EQ(app->registrationStatus(), kRegistrationRegistered);
    again.send("devices");
    EXPECT_TRUE(again.waitFor(device + " user=user")) << again.output();
    EXPECT_EQ(again.output().find("refused"), std::string::npos) << again.output();
    EXPECT_EQ(again.finish(), 0) << again.output();
    std::ifstream in(home_ / "server.pem", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), keyBefore);
}

// "logs DEVICE" asks the device for its logs; it sends each file through its package message channel, and the
// server keeps every one under the data folder's "uploads/", named by device, upload number and file name.
TEST_F(MsgServerToolTest, TheLogsADeviceSendsThroughItsMessageChannelAreKept) {
    ToolProcess tool;
    ASSERT_TRUE(tool.start(args(0)));
    const auto listening = tool.waitFor("listening on");
    ASSERT_TRUE(listening) << tool.output();
    pointAt(listeningPort(*listening), u"user", u"ACT-7");
    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_ENABLED, "1"), CFGERR_VELKO_SUCCESS);

    ECString caches;
    ASSERT_EQ(GetCachesDirectory(caches), RETCODE_Success);
    struct Log {
        std::string onDevice;  // where the device keeps it
        std::string keptAs;    // how the kept file's name ends
        std::string content;
    };
    const Log logs[] = {
        {std::string(caches.GetString()) + "/KOLVA:1.0Message_log.txt", "-KOLVA_1.0Message_log.txt",
         "[10:00:00.000][SQL TRACE][DEBUG] SELECT 1\n"},
        {std::string(caches.GetString()) + "/KOLVA:1.0_log.txt", "-KOLVA_1.0_log.txt",
         "[10:00:01.000][SQL TRACE][DEBUG] SELECT 2\n"},
    };
    for (const Log& log : logs)
        writeFile(log.onDevice, log.content);
    const auto channel = ZYRQueueConnectionImpl::getInstance(nullptr, u"KOLVA:1.0");
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << tool.output() << logText();
    }
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << tool.output();
    const std::string device = platform::u8(frontEnd_->getDeviceID());

    tool.send("logs " + device);
    ASSERT_TRUE(tool.waitFor("asked device " + device + " for its logs")) << tool.output();
    const auto keptFile = [&](const std::string& ending) -> std::optional<fs::path> {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(data_ / "uploads", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(device + "-") && name.ends_with(ending))
                return entry.path();
        }
        return std::nullopt;
    };
    for (const Log& log : logs) {
        SCOPED_TRACE(log.keptAs);
        ASSERT_TRUE(tool.waitFor(log.keptAs)) << tool.output();
        const auto kept = keptFile(log.keptAs);
        ASSERT_TRUE(kept) << tool.output();
        EXPECT_EQ(fileText(platform::u16(kept->string())), log.content);
    }
    EXPECT_EQ(tool.output().find("ZyrMessageChannel.Execute"), std::string::npos) << tool.output();
    app->stopConnection(10);
    EXPECT_EQ(tool.finish(), 0) << tool.output();
}

// A device whose home lost what the first registration brought (wiped after a kill during its first start)
// registers again with its password: the server's next settings exchange with it sends the security files again,
// not just once per device.
TEST_F(MsgServerToolTest, ARegistrationAgainGetsTheSecurityFilesAgain) {
    ToolProcess tool;
    ASSERT_TRUE(tool.start(args(0)));
    const auto listening = tool.waitFor("listening on");
    ASSERT_TRUE(listening) << tool.output();
    pointAt(listeningPort(*listening), u"other", u"");
    setLogin(u"other", u"pw");
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << tool.output() << logText();
    }
    ASSERT_EQ(app->registrationStatus(), kRegistrationRegistered) << tool.output();
    const auto key = ZYROCHandler::getSyncE2EEEncryptionKey();
    ASSERT_TRUE(key);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(*key) && fileText(*key) == kKey; })) << tool.output();
    size_t from = 0;
    ASSERT_TRUE(tool.waitFor("registered with the password of user \"other\"", &from)) << tool.output();

    // The wipe: the security files go, the device keeps its id and registers again. Only the server's side is
    // looked at here: what it sends the device once the new registration is answered.
    app->stopConnection(10);
    fs::remove(*key);
    try {
        app->registerApplication(5);
    } catch (const std::exception&) {
    }
    ASSERT_TRUE(tool.waitFor("registered with the password of user \"other\"", &from)) << tool.output();
    const auto exchange = tool.waitFor("settings exchange with device", &from);
    ASSERT_TRUE(exchange) << tool.output();
    EXPECT_NE(exchange->find("and 2 security files sent"), std::string::npos) << *exchange;
    app->stopConnection(10);
}

TEST_F(MsgServerToolTest, APasswordRegistrationIsCheckedAndBadStartsExitWithAReason) {
    ToolProcess tool;
    ASSERT_TRUE(tool.start(args(0)));
    const auto listening = tool.waitFor("listening on");
    ASSERT_TRUE(listening) << tool.output();
    pointAt(listeningPort(*listening), u"other", u"");
    setLogin(u"other", u"wrong");
    EXPECT_THROW(app->registerApplication(10), ZYRApplicationRuntimeException);
    EXPECT_EQ(app->registrationStatus(), kRegistrationFailed);
    EXPECT_TRUE(tool.waitFor("refused the registration of device")) << tool.output();

    // The right password: the server issues an activation code, keeps it in the data folder, and the device
    // goes on to 203 with it.
    setLogin(u"other", u"pw");
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << tool.output() << logText();
    }
    EXPECT_EQ(app->registrationStatus(), kRegistrationRegistered) << tool.output();
    EXPECT_TRUE(app->registrationAuto());
    EXPECT_TRUE(tool.waitFor("registered with the password of user \"other\"")) << tool.output();
    EXPECT_EQ(tool.finish(), 0) << tool.output();
    std::ifstream issued(data_ / "devices");
    std::string device, user, code;
    issued >> device >> user >> code;
    EXPECT_EQ(device, platform::u8(frontEnd_->getDeviceID()));
    EXPECT_EQ(user, "other");
    EXPECT_EQ(code.size(), 10u);
    EXPECT_EQ(fs::status(data_ / "devices").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"no accounts", {testpaths::msgServerProgram}, 2, "--accounts FILE is needed"},
        {"missing accounts file", {testpaths::msgServerProgram, "--accounts", "/no/such/file"}, 1, "cannot be read"},
        {"bad port", {testpaths::msgServerProgram, "--port", "70000"}, 2, "is not a number from 0 to 65535"},
        {"missing data folder",
         {testpaths::msgServerProgram, "--accounts", (home_ / "accounts").string(), "--data", "/no/such/dir"},
         1,
         "does not exist"},
        {"version", {testpaths::msgServerProgram, "--version"}, 0, "msgserver "},
        {"help", {testpaths::msgServerProgram, "--help"}, 0, "usage: msgserver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolProcess bad;
        ASSERT_TRUE(bad.start(c.args));
        EXPECT_TRUE(bad.waitFor(c.says, nullptr, 10s)) << bad.output();
        EXPECT_EQ(bad.finish(), c.status) << bad.output();
    }
}

}  // namespace objectlayer
