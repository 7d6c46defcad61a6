// The listener adapters of the application object: connection states as connection statuses, pushed
// configuration changes into the application settings (and the registration they complete), the HTTP
// authentication challenge answered once per credentials, the client certificate challenge answered with the
// configured login certificate, and push notifications handed to the callback.
#include <gtest/gtest.h>

#include "FrontEndFixture.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/frontend/MessagingClientListenerAdapters.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/net/Certificate.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {
namespace {

// Each test calls one listener adapter directly and then looks at what reached the outside. The
// adapters are built without arguments, so they find their target through ZYRApplication::install,
// which the fixture calls with a recording application. Status, settings and push results are read
// from that application and its callback. Challenge answers instead travel through the front end
// to a delegate that the test registers before the first challenge. Several tests depend on the
// order of their calls, because an adapter's result can follow from the status, credentials or
// settings left by the call before.
class Callback final : public ZYRApplicationCallback {
  public:
    void onConnectionStatusChanged(int32_t status, int32_t code, const std::optional<std::u16string>&) override {
        connection.emplace_back(status, code);
    }
    void onRegistrationStatusChanged(int32_t status, int32_t, const std::optional<std::u16string>&) override {
        registration.push_back(status);
    }
    void onApplicationSettingsChanged(const std::vector<std::u16string>& changes) override {
        settingsChanges.insert(settingsChanges.end(), changes.begin(), changes.end());
    }
    // The answer 1 differs from the 0 that the adapter gives without a callback, so a test can
    // tell who produced the result.
    int32_t onPushNotification(const std::shared_ptr<platform::DictionaryBox>& notification) override {
        pushes.push_back(notification);
        return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> connection;
    std::vector<int32_t> registration;
    std::vector<std::u16string> settingsChanges;
    std::vector<std::shared_ptr<platform::DictionaryBox>> pushes;
};

// A plain in-memory application: setters write the public fields below and the tests read or
// preset those fields directly, for example to start from a registered state.
class Application final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return settings; }
    std::shared_ptr<ZYRConnectionProperties> connectionProperties() const override { return properties; }
    // Clearing callbackSet hides the callback from the adapters but keeps the object, so a test
    // can still inspect what it recorded earlier.
    std::shared_ptr<ZYRApplicationCallback> applicationCallback() const override {
        return callbackSet ? callback : nullptr;
    }
    int32_t registrationStatus() const override { return registration; }
    void setRegistrationStatus(int32_t s) override { registration = s; }
    int32_t connectionStatus() const override { return connection; }
    void setConnectionStatus(int32_t s) override { connection = s; }
    void setLastErrorCode(int32_t c) override { lastErrorCode = c; }
    void setLastErrorMessage(const std::optional<std::u16string>& m) override { lastErrorMessage = m; }
    void setHasInvalidCredential(bool v) override { invalidCredential = v; }

    // The settings and the properties are the objects that getInstance() hands out, not fresh ones
    // per Application, so a test's writes land in shared objects.
    std::shared_ptr<ZYRApplicationSettingsStore> settings = ZYRApplicationSettingsStore::getInstance();
    std::shared_ptr<ZYRConnectionProperties> properties = ZYRConnectionProperties::getInstance();
    std::shared_ptr<Callback> callback = std::make_shared<Callback>();
    bool callbackSet = true;
    int32_t registration = kRegistrationNotRegistered;
    int32_t connection = kConnectionDisconnected;
    int32_t lastErrorCode = 0;
    std::optional<std::u16string> lastErrorMessage;
    bool invalidCredential = false;
};

class AdapterTest : public FrontEndTest {
  protected:
    // The base fixture comes up first and the application is installed on top of it; TearDown
    // undoes this in reverse.
    void SetUp() override {
        FrontEndTest::SetUp();
        ZYRApplication::install(app);
    }
    // Some tests have already installed nullptr by now, so removing the application a second time
    // has to work.
    void TearDown() override {
        ZYRApplication::install(nullptr);
        FrontEndTest::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so the application's fields and the
    // callback's records start empty every time.
    std::shared_ptr<Application> app = std::make_shared<Application>();
};

// One listener and one application run through all the rows, so each row starts from the status
// the previous one left. The stored status and the reported one are checked separately because
// they can differ: after a failure (101), a disconnection without an error reports 105 but leaves
// 101 stored.
TEST_F(AdapterTest, ConnectionStatesBecomeStatusesWithFailedConnectionsKept) {
    struct Step {
        const char* what;
        int32_t state;
        int32_t error;
        int32_t stored;    // the application's status afterwards
        int32_t reported;  // what the callback got
    };
    // The order of the rows matters. The last row needs the 101 from the row before it, and the
    // second 558 row shows that a connection made while not registered (103) does not stop a later
    // error from counting as a failure.
    const Step steps[] = {
        {"disconnected without an error", 2, 0, 105, 105},
        {"a cancelled exchange", 2, 6600, 105, 105},
        {"an error before the first connection: failed", 2, 558, 101, 101},
        {"in flight mode", 3, 0, 14861, 14861},
        {"waiting", 5, 0, 102, 102},
        {"roaming: the state number", 6, 0, 6, 6},
        {"low storage", 7, 0, 303, 303},
        {"an unknown state: its number", 9, 0, 9, 9},
        {"connected, not registered", 1, 0, 103, 103},
        {"an error again: failed", 2, 558, 101, 101},
        {"disconnected: a failure stays", 2, 0, 101, 105},
    };
    MessageClientConnListener listener;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        listener.onConnectionStateChanged(s.state, 1, s.error, u"why");
        EXPECT_EQ(app->connection, s.stored);
        // This has to be an ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(app->callback->connection.empty());
        // The callback receives the error code unchanged even where the status ignores it: the
        // cancelled exchange gives the pair 105 and 6600.
        EXPECT_EQ(app->callback->connection.back(), std::make_pair(s.reported, s.error));
    }
    // The last row carried error 0, so an error-free disconnection does not overwrite the last
    // error of 558.
    EXPECT_EQ(app->lastErrorCode, 558);
    EXPECT_EQ(app->lastErrorMessage, u"why");
    // Once a registered device has connected, a disconnection with an error is a plain disconnection.
    app->registration = kRegistrationRegistered;
    app->connection = kConnectionConnected;
    listener.onConnectionStateChanged(1, 1, 0, u"");
    EXPECT_TRUE(listener.started());
    // State 2 with error 558 gave 101 twice in the table; with the device registered and connected
    // the same call gives 105.
    listener.onConnectionStateChanged(2, 1, 558, u"");
    EXPECT_EQ(app->connection, 105);
}

// The adapter turns numeric property ids into named settings: 1302 becomes ServerTraceLevel, 8
// SyncServerHost, 2302 Custom3 and 7 DomainName. Some pushes also have an effect beyond the
// settings, such as the trace level or the network protocol.
TEST_F(AdapterTest, PushedSettingsFillTheApplicationSettingsAndCompleteTheRegistration) {
    MessageClientConfigListener listener;
    // Starting from 0 proves that the level read below comes from the push. The pushed text 4 ends
    // up as trace level 2, so the value is mapped and not copied.
    ZYRCFSCTrace::setTraceLevel(0);
    listener.onConfigurationChange(1302, std::make_shared<platform::StringBox>(u"4"));
    EXPECT_EQ(app->settings->getStringFromSettings(u"ServerTraceLevel"), u"4");
    EXPECT_EQ(ZYRCFSCTrace::getInstance().getTraceLevel(), 2);
    listener.onConfigurationChange(20, std::make_shared<platform::StringBox>(u"1"));
    EXPECT_EQ(app->properties->networkProtocol(), u"http");  // a text is not a number
    // The same property as the text push before, now as a boxed number; only this form switches
    // the protocol to https.
    listener.onConfigurationChange(20, platform::NumberBox::fromBool(true));
    EXPECT_EQ(app->properties->networkProtocol(), u"https");
    listener.onConfigurationChange(8, std::make_shared<platform::StringBox>(u"sync.example"));
    EXPECT_EQ(app->settings->getStringFromSettings(u"SyncServerHost"), u"sync.example");
    listener.onConfigurationChange(2302, std::make_shared<platform::StringBox>(u"c3"));
    EXPECT_EQ(app->settings->getStringFromSettings(u"Custom3"), u"c3");
    const auto number = platform::NumberBox::fromInt32(5);
    listener.onConfigurationChange(7, number);
    // Comparing shared pointers compares addresses, so an equal copy of the number would fail
    // here.
    EXPECT_EQ(app->settings->item(u"DomainName"), number);  // the value object itself

    // The registration needs the security files' two arrivals and the end of the exchange besides the domain.
    listener.onConfigurationChange(20000, std::make_shared<platform::StringBox>(u"1"));
    // The domain name, property 20000 and the key are now in place, and the status must still be
    // unregistered; the certificates' arrival below is what completes it.
    app->settings->onConfigurationChange(ZYRApplicationSettingsStore::kE2eeKeyArrived);
    EXPECT_EQ(app->registration, kRegistrationNotRegistered);
    app->settings->onConfigurationChange(ZYRApplicationSettingsStore::kCertificatesArrived);
    EXPECT_EQ(app->registration, kRegistrationRegistered);
    // Comparing the whole vector also proves that the callback heard of the registration exactly
    // once, with no earlier notice for the partial states.
    EXPECT_EQ(app->callback->registration, std::vector<int32_t>{203});
    const auto& changes = app->callback->settingsChanges;
    ASSERT_GE(changes.size(), 2u);
    // The first push is announced as Default with its value, although the setting is stored under
    // ServerTraceLevel.
    EXPECT_EQ(changes[0], u"Default - 4");
    EXPECT_EQ(changes[3], u"SyncServerHost - sync.example");
}

// Four challenges go through one listener, and each outcome depends on what was offered before:
// nothing configured is refused, pw1 is supplied, pw1 again is refused, pw2 is supplied.
TEST_F(AdapterTest, TheHttpCredentialsAreOfferedOnceAndRefusedWhenAskedAgain) {
    struct Answer final : HTTPAuthChallengeResultListenerDelegate {
        void onHTTPAuthChallengeResult(bool supplied, const std::optional<std::u16string>& user,
                                       const std::optional<std::u16string>& password) override {
            answers.push_back({supplied, user, password});
        }
        struct Entry {
            bool supplied;
            std::optional<std::u16string> user, password;
        };
        std::vector<Entry> answers;
    };
    auto answer = std::make_shared<Answer>();
    frontEnd_->setHttpAuthChallengeResultListenerDelegate(answer);
    MessageClientHTTPAuthChallengeListener listener;
    listener.onHTTPAuthChallenge(u"h", u"asked", std::nullopt);  // nothing configured: refused
    app->properties->setHttpCredentials(std::make_shared<ZYRLoginCredentials>(u"ana", u"pw1"));
    listener.onHTTPAuthChallenge(u"h", u"asked", std::nullopt);
    listener.onHTTPAuthChallenge(u"h", u"asked", std::nullopt);  // the same again: refused
    // Only the password changes, which is enough for the credentials to count as new and be
    // offered again.
    app->properties->setHttpCredentials(std::make_shared<ZYRLoginCredentials>(u"ana", u"pw2"));
    listener.onHTTPAuthChallenge(u"h", u"asked", std::nullopt);
    ASSERT_EQ(answer->answers.size(), 4u);
    EXPECT_FALSE(answer->answers[0].supplied);
    // A refusal still names a user, here the one passed in with the challenge, since no
    // credentials were configured.
    EXPECT_EQ(answer->answers[0].user, u"asked");
    EXPECT_TRUE(answer->answers[1].supplied);
    EXPECT_EQ(answer->answers[1].password, u"pw1");
    EXPECT_FALSE(answer->answers[2].supplied);
    EXPECT_EQ(answer->answers[2].password, std::nullopt);
    EXPECT_TRUE(answer->answers[3].supplied);
    EXPECT_EQ(answer->answers[3].password, u"pw2");
    // The flag is still set after the fourth challenge was answered with new credentials, so
    // supplying them does not clear it.
    EXPECT_TRUE(app->invalidCredential);
}

// Every challenge must produce an answer: without a certificate or an application the delegate is
// called with a null identity, not left waiting. That is why three challenges give three entries.
TEST_F(AdapterTest, AClientCertificateChallengeIsAnsweredWithTheLoginCertificatesIdentity) {
    struct Answer final : HTTPSClientCertificateChallengeResultListenerDelegate {
        void onClientCertificateChallengeResult(const std::shared_ptr<platform::ClientIdentity>& identity) override {
            identities.push_back(identity);
        }
        std::vector<std::shared_ptr<platform::ClientIdentity>> identities;
    };
    auto answer = std::make_shared<Answer>();
    frontEnd_->setHttpsClientCertificateChallengeResultListenerDelegate(answer);
    MCHTTPSClientCertificateChallengeListener listener;
    listener.onClientCertificateChallenge();  // no login certificate: no identity

    // Declared before the PKI that uses its path, so the folder is destroyed after it.
    testsupport::TempDir folder("adapter-pki");
    testsupport::TestPki pki(folder.path().string(), 1024);
    auto certificate = ZYRLoginCertificate::fromPkcs12(std::vector<uint8_t>(pki.clientP12.begin(), pki.clientP12.end()),
                                                       platform::u16(pki.clientP12Password));
    // Without this check a certificate with no identity would let the comparison below pass as
    // null against null.
    ASSERT_TRUE(certificate->getIdentityKey());
    app->properties->setLoginCertificate(certificate);
    listener.onClientCertificateChallenge();
    // The certificate stays in the connection properties, so the null answer that follows is due
    // to the missing application alone. The delegate belongs to the front end and still hears it.
    ZYRApplication::install(nullptr);
    listener.onClientCertificateChallenge();  // no application: no identity
    ASSERT_EQ(answer->identities.size(), 3u);
    EXPECT_EQ(answer->identities[0], nullptr);
    EXPECT_EQ(answer->identities[1], certificate->getIdentityKey());
    EXPECT_EQ(answer->identities[2], nullptr);
}

TEST_F(AdapterTest, APushNotificationGoesToTheCallbackWhoseAnswerIsReturned) {
    MessageClientPushNotificationListener listener;
    // The initializer list is spelled out because make_shared cannot deduce a type from a bare
    // braced list.
    auto notification = std::make_shared<platform::DictionaryBox>(std::initializer_list<platform::DictionaryBox::Entry>{
        {u"alert", std::make_shared<platform::StringBox>(u"hola")}});
    EXPECT_EQ(listener.onPushNotification(notification), 1);
    ASSERT_EQ(app->callback->pushes.size(), 1u);
    EXPECT_EQ(app->callback->pushes[0], notification);
    app->callbackSet = false;
    EXPECT_EQ(listener.onPushNotification(notification), 0);
    ZYRApplication::install(nullptr);
    EXPECT_EQ(listener.onPushNotification(notification), 0);
    // Still one entry: neither the call without a callback nor the one without an application
    // reached the recorder, and both returned 0.
    EXPECT_EQ(app->callback->pushes.size(), 1u);
}

}  // namespace
}  // namespace objectlayer
