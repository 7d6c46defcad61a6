// A device registers with the demo back end's messaging server using the demo account's activation code, reaches
// the connected state (103) and holds the settings the exchange pushed: the synchronisation server's host, port and
// protocol, and the custom values (2: the prompt interval, 3: the data-model version).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ApplicationFixture.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace objectlayer {
namespace {

namespace fs = std::filesystem;

class BackendMessaging : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        folder_ = fs::temp_directory_path() / ("demo-messaging-" + std::to_string(::getpid()));
        backend_ = std::make_unique<demobackend::DemoBackend>(options());
    }
    // The demo data set on a fixed day, the back end's files in folder_.
    demobackend::BackendOptions options() const { return demobackend::demoTestOptions(folder_); }
    void TearDown() override {
        ApplicationTest::TearDown();
        backend_.reset();
        fs::remove_all(folder_);
    }
    std::unique_ptr<demobackend::DemoBackend> backend_;
    fs::path folder_;
};

TEST_F(BackendMessaging, ADeviceRegistersConnectsAndReceivesThePushedSettings) {
    const uint16_t port = backend_->messagingPort();
    properties->setPortNumber(port);
    properties->setActivationCode(u"4711");
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(port).c_str()), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "JGARCIA"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteProperty(PROP_ACTIVATION_CODE, "4711"), CFGERR_VELKO_SUCCESS);
    setLogin(u"JGARCIA", std::nullopt);
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << logText();
    }
    EXPECT_EQ(app->registrationStatus(), kRegistrationRegistered);
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << logText();
    EXPECT_EQ(kConnectionConnected, 103);

    const auto settings = std::dynamic_pointer_cast<ZYRApplicationSettingsStore>(app->applicationSettings());
    ASSERT_TRUE(settings);
    ASSERT_TRUE(pumpUntil([&] { return settings->getStringFromSettings(u"Custom3").has_value(); })) << logText();
    EXPECT_EQ(settings->getStringFromSettings(u"Custom2"), u"600");
    EXPECT_EQ(settings->getStringFromSettings(u"Custom3"), u"1.0");
    EXPECT_TRUE(settings->getStringFromSettings(u"Custom1").has_value());
    EXPECT_TRUE(settings->getStringFromSettings(u"Custom4").has_value());
    EXPECT_EQ(settings->getStringFromSettings(u"SyncServerHost"), u"127.0.0.1");
    EXPECT_EQ(settings->getStringFromSettings(u"SyncServerPort"), platform::u16(std::to_string(backend_->syncPort())));
    EXPECT_EQ(settings->getStringFromSettings(u"SyncServerProtocol"), u"http");
    const auto certificates = ZYROCHandler::getSyncTrustedCertificates();
    ASSERT_TRUE(certificates);
    EXPECT_NE(fileText(*certificates).find("BEGIN CERTIFICATE"), std::string::npos) << "the demo CA";
    EXPECT_TRUE(ZYROCHandler::getSyncE2EEEncryptionKey());
}

// The back end started again on its folder and state (as the run command does on one home, with new keys each
// start) hands out request ids that its earlier run did not: the device keeps the results of the requests it
// answered until the server moves on to a new id, and answers an id it still holds results for with those, unrun.
// Counting from 1 again, the new settings exchange was taken as answered and the device kept the earlier key.
TEST_F(BackendMessaging, ABackEndStartedAgainHandsOutNewRequestIdsAndTheDeviceTakesItsNewKey) {
    backend_.reset();
    // The ids of the results each run of the back end was told of (the log outlives both runs).
    struct Answered {
        std::mutex mutex;
        std::vector<std::vector<long>> ids;  // by run
        size_t count(size_t run) {
            std::lock_guard<std::mutex> lock(mutex);
            return ids[run].size();
        }
    };
    const auto answered = std::make_shared<Answered>();
    const auto optionsOfRun = [&](size_t run) {
        demobackend::BackendOptions o = options();
        o.stateFile = folder_ / "state.json";
        o.log = [answered, run](const std::string& line) {
            const std::string prefix = "results of request ";
            if (line.rfind(prefix, 0) != 0)
                return;
            std::lock_guard<std::mutex> lock(answered->mutex);
            answered->ids[run].push_back(std::stol(line.substr(prefix.size())));
        };
        return o;
    };
    answered->ids.resize(2);
    const auto serverKey = [&] { return fileText(platform::u16((folder_ / "messaging" / "e2eeKey").string())); };
    const auto deviceKey = [] {
        const auto key = ZYROCHandler::getSyncE2EEEncryptionKey();
        return key ? fileText(*key) : std::string();
    };

    backend_ = std::make_unique<demobackend::DemoBackend>(optionsOfRun(0));
    const uint16_t port = backend_->messagingPort();
    properties->setPortNumber(port);
    properties->setActivationCode(u"4711");
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(port).c_str()), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "JGARCIA"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteProperty(PROP_ACTIVATION_CODE, "4711"), CFGERR_VELKO_SUCCESS);
    setLogin(u"JGARCIA", std::nullopt);
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << logText();
    }
    const std::string firstKey = serverKey();
    ASSERT_TRUE(pumpUntil([&] { return deviceKey() == firstKey && answered->count(0) >= 4; })) << logText();
    app->stopConnection(30);

    backend_.reset();
    backend_ = std::make_unique<demobackend::DemoBackend>(optionsOfRun(1));
    ASSERT_EQ(backend_->messagingPort(), port) << "the state keeps the port";
    const std::string secondKey = serverKey();
    ASSERT_NE(secondKey, firstKey);
    app->startConnection(30);
    EXPECT_TRUE(pumpUntil([&] { return deviceKey() == secondKey && answered->count(1) >= 1; })) << logText();
    backend_.reset();
    std::lock_guard<std::mutex> lock(answered->mutex);
    const std::vector<long>& before = answered->ids[0];
    const std::vector<long>& after = answered->ids[1];
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty()) << "the second run's settings exchange was answered";
    EXPECT_GT(*std::min_element(after.begin(), after.end()), *std::max_element(before.begin(), before.end()));
}

// A registration the back end refuses ends with the messaging code that says what to mend: an unknown user 563 (not
// authenticated), a wrong activation code 580 (invalid or expired), each with its name (never 551 without one); a
// registration with a wrong password is answered with the server's authentication failure (14814).
TEST_F(BackendMessaging, ARefusedRegistrationSaysWhetherTheUserOrTheActivationCodeWasRefused) {
    struct Case {
        const char* what;
        const char* user;
        const char* code;
        const char* password;  // for a registration without a code
        int32_t expected;
        const char16_t* message;
    };
    const Case cases[] = {
        {"an unknown user", "NADIE", "4711", nullptr, 563, u"ZYRApplicationError_REGISTRATION_BAD_CREDENTIALS"},
        {"a wrong activation code", "JGARCIA", "9999", nullptr, 580,
         u"ZYRApplicationError_REGISTRATION_INVALID_ACTIVATION_CODE"},
        {"a wrong password", "JGARCIA", "", "otra", 14814, u"Invalid user name or password."},
    };
    const uint16_t port = backend_->messagingPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        properties->setPortNumber(port);
        properties->setActivationCode(platform::u16(c.code));
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(port).c_str()), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, c.user), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteProperty(PROP_ACTIVATION_CODE, c.code), CFGERR_VELKO_SUCCESS);
        if (c.password != nullptr)
            setLogin(platform::u16(c.user), platform::u16(c.password));
        else
            setLogin(platform::u16(c.user), std::nullopt);
        EXPECT_THROW(app->registerApplication(30), ZYRApplicationRuntimeException);
        EXPECT_EQ(app->registrationStatus(), kRegistrationFailed);
        ASSERT_FALSE(callback->registrationCodes.empty());
        EXPECT_EQ(callback->registrationCodes.back(), c.expected) << logText();
        EXPECT_EQ(callback->registrationMessages.back(), c.message);
    }
}

}  // namespace
}  // namespace objectlayer
