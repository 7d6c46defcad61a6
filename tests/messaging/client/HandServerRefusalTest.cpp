// The messaging server that msgserver and the demo back end run, as a device meets it: each refusal of a user or
// credential comes back as its own messaging code (so that the device can say what to mend), and a device that
// keeps another server's key is told so and logs, like the server, which key it expected and which it got.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "HandServer.h"
#include "RmiFixture.h"
#include "messaging/client/ClientConfigHelpers.h"

namespace {

namespace fs = std::filesystem;

// The server's output, both sinks, as lines.
struct Output {
    std::mutex mutex;
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::vector<std::string> linesOf(bool errors) {
        std::lock_guard<std::mutex> lock(mutex);
        return errors ? err : out;
    }
    bool has(bool errors, const std::string& piece) {
        for (const auto& line : linesOf(errors))
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }
};

class HandServerRefusalTest : public RmiTest {
  protected:
    void SetUp() override {
        RmiTest::SetUp();
        folder_ = fs::temp_directory_path() / ("hand-refusal-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "accounts") << "JGARCIA demo-clave 4711\n";
    }
    void TearDown() override {
        servers_.clear();
        fs::remove_all(folder_);
        RmiTest::TearDown();
    }
    msgserver::HandServer& start(const std::string& keyFile = {}, const std::string& dataDir = {}) {
        msgserver::HandOptions options;
        options.accountsFile = (folder_ / "accounts").string();
        options.keyFile = keyFile;
        options.dataDir = dataDir;
        std::string why;
        auto server = msgserver::HandServer::start(
            options,
            [this](const std::string& line) {
                std::lock_guard<std::mutex> lock(output_.mutex);
                output_.out.push_back(line);
            },
            [this](const std::string& line) {
                std::lock_guard<std::mutex> lock(output_.mutex);
                output_.err.push_back(line);
            },
            &why);
        EXPECT_TRUE(server) << why;
        servers_.push_back(std::move(server));
        return *servers_.back();
    }
    // One call on a new connection with these credentials: the messaging code it ends with (0: answered).
    static I32 callAs(uint16_t port, const char* user, const char* activationCode, const char* password) {
        qd::CqdConnection conn("127.0.0.1", port, "0", "name", activationCode, user, password, false, false, false);
        GetLastErr()->Clear();
        if (const I32 connected = conn.Connect(); connected != 0)
            return connected;
        qd::CqdObject call(&conn);
        GetLastErr()->Clear();
        call.ExecuteLimited(nullptr, "Store", "Put");
        return GetLastErr()->ErrorCode();
    }

    fs::path folder_;
    Output output_;
    std::vector<std::unique_ptr<msgserver::HandServer>> servers_;
};

TEST_F(HandServerRefusalTest, EachRefusalComesBackAsItsOwnCode) {
    const uint16_t port = start().port();
    struct Case {
        const char* what;
        const char* user;
        const char* activationCode;
        const char* password;
        I32 expected;
        const char* serverSays;  // on its error output; null: nothing refused
    };
    // 563: not authenticated (a user or password the server does not take); 580: invalid or expired user name or
    // activation code.
    const Case cases[] = {
        {"the account's activation code", "JGARCIA", "4711", "", 0, nullptr},
        {"an unknown user with a code", "NADIE", "4711", "", 563, "unknown user \"NADIE\""},
        {"an unknown user with a password", "NADIE", "", "demo-clave", 563, "unknown user \"NADIE\""},
        // This server checks passwords only where a registration carries one in the clear: a password login is
        // refused as a credential it does not take.
        {"a password login", "JGARCIA", "", "demo-clave", 563, "an encrypted password"},
        {"a wrong activation code", "JGARCIA", "9999", "", 580, "wrong activation code for user \"JGARCIA\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t refusalsBefore = output_.linesOf(true).size();
        EXPECT_EQ(callAs(port, c.user, c.activationCode, c.password), c.expected);
        const auto refusals = output_.linesOf(true);
        if (c.serverSays == nullptr) {
            EXPECT_EQ(refusals.size(), refusalsBefore);
        } else {
            ASSERT_GT(refusals.size(), refusalsBefore);
            EXPECT_NE(refusals.back().find(c.serverSays), std::string::npos) << refusals.back();
        }
    }
    // No server at all: a device that knows the server's keys connects without an exchange, and its request cannot
    // be sent (516).
    servers_.clear();
    EXPECT_EQ(callAs(port, "JGARCIA", "4711", ""), 516);
}

TEST_F(HandServerRefusalTest, ADeviceThatPinnedAnotherServersKeyIsToldAndBothSidesSayWhichKey) {
    const std::string firstKeyFile = (folder_ / "first.key").string();
    const std::string secondKeyFile = (folder_ / "second.key").string();
    const uint16_t first = start(firstKeyFile).port();
    const uint16_t second = start(secondKeyFile).port();
    std::string why;
    const auto firstKey = testsupport::TmServerKey::loadOrCreate(firstKeyFile, 1024, &why);
    const auto secondKey = testsupport::TmServerKey::loadOrCreate(secondKeyFile, 1024, &why);
    ASSERT_TRUE(firstKey && secondKey) << why;
    const std::string expected = testsupport::MsgServer::keyFingerprint(*firstKey);
    const std::string offered = testsupport::MsgServer::keyFingerprint(*secondKey);
    ASSERT_NE(expected, offered);

    // The device pins the first server's key.
    ASSERT_EQ(callAs(first, "JGARCIA", "4711", ""), 0);
    const std::string device =
        qd::CqdConnection("127.0.0.1", first, "0", "name", "4711", "JGARCIA", "", false, false, false).GetDeviceId();
    EXPECT_TRUE(output_.has(false, "key exchange: sent the server key " + expected));

    // The second server cannot open what the device seals for the first one's key: it says so, and its answer makes
    // the device drop the key it keeps (565).
    EXPECT_EQ(callAs(second, "JGARCIA", "4711", ""), qd::kRmiErrOldKey);
    EXPECT_TRUE(output_.has(true, "refused a request of device " + device + ": it was sealed for another server key"))
        << logText();
    EXPECT_TRUE(output_.has(true, offered));
    EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), "");

    // The key exchange that follows offers the second key, which the device refuses against the one it pinned.
    EXPECT_EQ(callAs(second, "JGARCIA", "4711", ""), kConnErrKeyVerification);
    EXPECT_TRUE(output_.has(false, "key exchange: sent the server key " + offered));
    const std::string log = logText();
    EXPECT_NE(log.find("the server sent the key " + offered + "; this device expects the key " + expected),
              std::string::npos)
        << log;
    // Fingerprints only: no key text reaches either log.
    const std::string keyText = testsupport::tmKeyText(firstKey->publicDer());
    EXPECT_EQ(log.find(keyText.substr(0, 40)), std::string::npos);
    for (bool errors : {false, true})
        for (const auto& line : output_.linesOf(errors))
            EXPECT_EQ(line.find(keyText.substr(0, 40)), std::string::npos) << line;
}

// The data folder keeps the first request id that no run has handed out (a block ahead of the last one taken), so
// that a server started again never hands a device an id it answered before. A file that holds no such number is
// said to be wrong in a sentence, and the run counts from an id above any that a run kept (the seconds since 2020).
// A damaged data folder is refused at the start, with a sentence that names the file: a server that went on would
// refuse its devices later without a word on why (their codes lost, their security files never all sent).
TEST_F(HandServerRefusalTest, ADamagedDataFolderIsRefusedNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* file;    // in the data folder
        const char* reason;  // in the sentence, after the file's path
    };
    const Case cases[] = {
        {"settings is a folder", [](const fs::path& d) { fs::create_directories(d / "settings"); }, "settings",
         " cannot be read"},
        {"a damaged line of the issued codes",
         [](const fs::path& d) { std::ofstream(d / "devices") << "dev-1 JGARCIA 123456\ndev-2 JGAR\n"; }, "devices",
         " is not \"DEVICE USER ACTIVATION-CODE\""},
        {"uploads is a file", [](const fs::path& d) { std::ofstream(d / "uploads") << "x"; }, "uploads",
         " is not a folder"},
        {"one security file without the other", [](const fs::path& d) { std::ofstream(d / "e2eeKey") << "key"; },
         "e2eeKey", " is there without "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = folder_ / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        c.damage(data);
        msgserver::HandOptions options;
        options.accountsFile = (folder_ / "accounts").string();
        options.dataDir = data.string();
        std::string why;
        const auto server = msgserver::HandServer::start(options, [](const std::string&) {}, [](const std::string&) {}, &why);
        EXPECT_FALSE(server);
        EXPECT_NE(why.find((data / c.file).string() + c.reason), std::string::npos) << why;
    }
    // The same folder whole starts.
    const fs::path data = folder_ / "data";
    fs::remove_all(data);
    fs::create_directories(data / "uploads");
    std::ofstream(data / "devices") << "dev-1 JGARCIA 123456\n";
    std::ofstream(data / "e2eeKey") << "key";
    std::ofstream(data / "trustedCertificates") << "certificates";
    start({}, data.string());
}

TEST_F(HandServerRefusalTest, TheRequestIdsKeptInTheDataFolderAreReadAndADamagedFileIsSaidAndPassedOver) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        bool complaint;
        long long reservedAtLeast;
    };
    const Case cases[] = {
        {"no file", nullptr, false, 1001},
        {"a kept id", "1200\n", false, 2200},
        {"not a number", "doce", true, 200000000},
        {"empty", "", true, 200000000},
        {"zero", "0", true, 200000000},
        {"beyond 32 bits", "99999999999", true, 200000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = folder_ / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        if (c.content != nullptr)
            std::ofstream(data / "request-ids") << c.content;
        {
            std::lock_guard<std::mutex> lock(output_.mutex);
            output_.err.clear();
        }
        start({}, data.string());
        EXPECT_EQ(output_.has(true, "the request ids kept in " + (data / "request-ids").string() + " are not a number"),
                  c.complaint);
        std::ifstream in(data / "request-ids");
        long long reserved = 0;
        in >> reserved;
        EXPECT_GE(reserved, c.reservedAtLeast);
        if (!c.complaint) {
            EXPECT_EQ(reserved, c.reservedAtLeast);
        }
        servers_.clear();
    }
}

}  // namespace
