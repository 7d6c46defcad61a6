// Application-object tests: the front-end fixture (a fresh home, a loopback messaging server, the front end with
// the test's application id) plus the application object with connection properties that point at the server
// and a callback that records every report.
#pragma once

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/application/ZYROCHandler.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/mbs/frontend/FrontEndFixture.h"
#include "platform/defaults/UserDefaults.h"

namespace objectlayer {

inline std::string fileText(const std::u16string& path) {
    std::ifstream in(platform::u8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordingCallback final : public ZYRApplicationCallback {
  public:
    void onRegistrationStatusChanged(int32_t status, int32_t code, const std::optional<std::u16string>& m) override {
        std::lock_guard<std::mutex> lock(mutex);
        registration.push_back(status);
        registrationCodes.push_back(code);
        registrationMessages.push_back(m.value_or(u""));
    }
    void onConnectionStatusChanged(int32_t status, int32_t, const std::optional<std::u16string>&) override {
        std::lock_guard<std::mutex> lock(mutex);
        connection.push_back(status);
    }
    void onApplicationSettingsChanged(const std::vector<std::u16string>& changes) override {
        std::lock_guard<std::mutex> lock(mutex);
        settings.insert(settings.end(), changes.begin(), changes.end());
    }
    std::vector<int32_t> registrations() {
        std::lock_guard<std::mutex> lock(mutex);
        return registration;
    }
    std::mutex mutex;
    std::vector<int32_t> registration;
    std::vector<int32_t> registrationCodes;
    std::vector<std::u16string> registrationMessages;
    std::vector<int32_t> connection;
    std::vector<std::u16string> settings;
};

// The connection properties the application fills (the real class is built beside this one).
class TestProperties final : public ZYRConnectionProperties {
  public:
    std::shared_ptr<ZYRLoginCredentials> loginCredentials() const override { return credentials; }
    std::shared_ptr<ZYRLoginCertificate> loginCertificate() const override { return nullptr; }
    void setNetworkProtocol(const std::u16string& p) override { protocol = p; }
    std::optional<std::u16string> networkProtocol() const override { return protocol; }
    std::optional<std::u16string> serverName() const override { return server; }
    void setServerName(const std::optional<std::u16string>& v) override { server = v; }
    int32_t portNumber() const override { return port; }
    void setPortNumber(int32_t v) override { port = v; }
    std::optional<std::u16string> farmId() const override { return farm; }
    void setFarmId(const std::optional<std::u16string>& v) override { farm = v; }
    std::optional<std::u16string> urlSuffix() const override { return suffix; }
    void setUrlSuffix(const std::optional<std::u16string>& v) override { suffix = v; }
    std::optional<std::u16string> activationCode() const override { return code; }
    void setActivationCode(const std::optional<std::u16string>& v) override { code = v; }
    std::optional<std::u16string> getUserName() const override { return user; }
    std::optional<std::u16string> getPassword() const override { return password; }
    void setUsername(const std::optional<std::u16string>& v) override { user = v; }

    std::optional<std::u16string> protocol = u"http";
    std::optional<std::u16string> server;
    int32_t port = 0;
    std::optional<std::u16string> farm = u"0";
    std::optional<std::u16string> suffix;
    std::optional<std::u16string> code;
    std::optional<std::u16string> user = u"user";
    std::optional<std::u16string> password;
    std::shared_ptr<ZYRLoginCredentials> credentials;
};

class ApplicationTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        platform::UserDefaults::resetStandard();
        properties->server = u"127.0.0.1";
        properties->port = server_->port();
        ZYRApplicationImpl::setConnectionPropertiesFactory([p = properties] { return p; });
        app = ZYRApplicationImpl::getInstance();
        app->setApplicationCallback(callback);
        // The application fills the properties it reads from the application object.
        ASSERT_EQ(app->connectionProperties(), properties);
        app->setApplicationIdentifier(std::u16string(kTestAppId));
    }
    void TearDown() override {
        try {
            app->stopConnection(0);
        } catch (const std::exception&) {
        }
        ZYROCHandler::deleteSecFile();
        app.reset();
        ZYRApplicationImpl::forgetInstanceForTesting();
        ZYRApplicationImpl::setConnectionPropertiesFactory({});
        ZYROCHandler::forgetForTesting();
        ZYRQueueConnectionImpl::forgetAllForTesting();
        FrontEndTest::TearDown();
        platform::UserDefaults::resetStandard();
    }

    std::shared_ptr<TestProperties> properties = std::make_shared<TestProperties>();
    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    std::shared_ptr<ZYRApplicationImpl> app;
};

}  // namespace objectlayer
