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
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/defaults/UserDefaults.h"

namespace objectlayer {

// Reads the raw bytes without newline translation. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string fileText(const std::u16string& path) {
    std::ifstream in(platform::u8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The handlers append under the mutex, so reports may come from any thread. registrations() copies
// under the same lock; reading a field directly needs a moment when no report can arrive.
class RecordingCallback final : public ZYRApplicationCallback {
  public:
    void onRegistrationStatusChanged(int32_t status, int32_t code, const std::optional<std::u16string>& m) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The three registration lists grow together, so one index describes one report. A missing
        // message is stored as u"" to keep them the same length.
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
        // Changes of several reports are joined into one list, so its size counts changed
        // settings, not calls.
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

class ApplicationTest : public FrontEndTest {
  protected:
    // The order matters: the base fixture starts the server whose port is needed here, and the
    // properties factory must be in place before getInstance(), or the application would not use
    // this test's properties.
    void SetUp() override {
        FrontEndTest::SetUp();
        platform::UserDefaults::resetStandard();
        properties->setServerName(u"127.0.0.1");
        properties->setPortNumber(server_->port());
        setLogin(u"user", std::nullopt);
        // The factory holds its own reference to the properties until TearDown replaces it.
        ZYRApplicationImpl::setConnectionPropertiesFactory([p = properties] { return p; });
        app = ZYRApplicationImpl::getInstance();
        app->setApplicationCallback(callback);
        // The application fills the properties it reads from the application object.
        ASSERT_EQ(app->connectionProperties(), properties);
        app->setApplicationIdentifier(std::u16string(kTestAppId));
    }
    void TearDown() override {
        // An exception from stopping must not skip the steps below, which clear process-wide
        // state.
        try {
            app->stopConnection(0);
        } catch (const std::exception&) {
        }
        ZYROCHandler::deleteSecFile();
        app.reset();
        // Without this the next test would get this application object, still tied to the old
        // properties.
        ZYRApplicationImpl::forgetInstanceForTesting();
        ZYRApplicationImpl::setConnectionPropertiesFactory({});
        ZYROCHandler::forgetForTesting();
        ZYRQueueConnectionImpl::forgetAllForTesting();
        FrontEndTest::TearDown();
        platform::UserDefaults::resetStandard();
    }

    std::shared_ptr<ZYRConnectionProperties> properties = ZYRConnectionProperties::getInstance();

    // The login in effect: credentials of `user` and `password`.

    void setLogin(std::optional<std::u16string> user, std::optional<std::u16string> password) {

        // Replaces the credentials object as a whole, so a login set without a password keeps
        // nothing of an earlier one.
        properties->setLoginCredentials(std::make_shared<ZYRLoginCredentials>(std::move(user), std::move(password)));

    }
    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    std::shared_ptr<ZYRApplicationImpl> app;
};

}  // namespace objectlayer
