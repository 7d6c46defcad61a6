// Registration against the loopback messaging server, with an activation code (the device only pings the server)
// and without one ("AddDeviceRegistration" with the password), carried on to 203 by the server's settings
// exchange and its two security files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "ApplicationFixture.h"
#include "messaging/client/transport/HttpCommDelegate.h"
#include "messaging/common/Paths.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/frontend/ChallengeHttpDelegate.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "objectlayer/mbs/frontend/ZYRDeviceLogRequests.h"
#include "objectlayer/mbs/frontend/ZYRE2ETraceUploadHandler.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/keychain/KeychainSecret.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testsupport::RmiRequest;
using testsupport::RmiResponse;

std::vector<uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class Headers final : public ZYRMessageListener {
  public:
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(message->headers()->toString());
    }
    bool saw(const std::u16string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& h : seen)
            if (h.find(part) != std::u16string::npos)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::u16string> seen;
};

class RegistrationEndToEndTest : public ApplicationTest {
  protected:
    // The settings exchange with the domain name, its end, and both security files in chunks.
    void queueServerSideOfRegistration() {
        server_->queueServerRequest(testsupport::propChangeRequest(testsupport::rmiDateTime("", 2026, 3, 4, 10, 0, 0),
                                                                   {{7, "", "corp.example", 0}}));
        server_->queueServerRequest(testsupport::settingsCompleteRequest());
        for (auto& request : testsupport::putSecFileRequests("e2eeKey", bytes(kKey), 10))
            server_->queueServerRequest(std::move(request));
        for (auto& request : testsupport::putSecFileRequests("trustedCertificates", bytes(kCertificates), 16))
            server_->queueServerRequest(std::move(request));
    }
    void expectRegisteredWithBothFiles() {
        EXPECT_EQ(app->registrationStatus(), kRegistrationRegistered);
        const auto statuses = callback->registrations();
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses.front(), kRegistrationRegistering);
        EXPECT_EQ(statuses.back(), kRegistrationRegistered);
        const auto key = ZYROCHandler::getSyncE2EEEncryptionKey();
        const auto certificates = ZYROCHandler::getSyncTrustedCertificates();
        ASSERT_TRUE(key && certificates);
        EXPECT_TRUE(key->ends_with(u"/kolvaet_e2eeKey.key"));
        EXPECT_TRUE(certificates->ends_with(u"/kolvaet_trustedCertificates.crt"));
        EXPECT_EQ(fileText(*key), kKey);
        EXPECT_EQ(fileText(*certificates), kCertificates);
        auto settings = std::dynamic_pointer_cast<ZYRApplicationSettingsStore>(app->applicationSettings());
        EXPECT_EQ(settings->getStringFromSettings(u"SyncE2EEEncryptionKey"), *key);
        EXPECT_EQ(app->applicationDomainName(), u"corp.example");
    }

    static constexpr const char* kKey = "-----BEGIN PUBLIC KEY-----AAAA";
    static constexpr const char* kCertificates = "-----BEGIN CERTIFICATE-----0123456789abcdef-----END-----";
};

TEST_F(RegistrationEndToEndTest, WithAnActivationCodeTheDevicePingsAndTheServerCompletesTheRegistration) {
    properties->setActivationCode(u"ACT-1");
    const auto channel = ZYRQueueConnectionImpl::getInstance(nullptr, u"KOLVA:1.0");
    const auto local = std::make_shared<Headers>();
    channel->setListener(local);
    queueServerSideOfRegistration();
    app->registerApplication(30);
    expectRegisteredWithBothFiles();
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; }));
    // The package channels heard of the events as local messages.
    EXPECT_TRUE(local->saw(uR"("method":"connectionStateChanged","connstatus":"Connected")"));
    EXPECT_TRUE(local->saw(uR"("propname":"DomainName","propvalue":"corp.example")"));

    // A package's message leaves through the queue with its client id; the body of a message without content is
    // "{}".
    auto outgoing = ZYRJsonMessage::getInstance();
    outgoing->headers()->setString(u"method", u"replay");
    outgoing->headers()->setString(u"upa", u"secret");
    channel->send(outgoing);
    ASSERT_TRUE(pumpUntil([&] { return server_->callsOf("MessageFromClient").size() >= 2; })) << logText();
    const RmiRequest sent = server_->callsOf("MessageFromClient").back();
    ASSERT_GE(sent.params.size(), 2u);
    EXPECT_NE(sent.params[0].text.find("\"cid\":" + std::to_string(channel->cidcachedvalue())), std::string::npos);
    EXPECT_EQ(std::string(sent.params[1].bytes.begin(), sent.params[1].bytes.end()), "{}");
    EXPECT_FALSE(app->registrationAuto());
    EXPECT_TRUE(server_->callsOf("AddDeviceRegistration").empty());
    const auto pings = server_->callsOf("MessageFromClient");
    ASSERT_FALSE(pings.empty()) << logText();
    EXPECT_EQ(pings[0].objectName, "quelm:ZYRBridge.dll:ZYRBridge");
    ASSERT_GE(pings[0].params.size(), 2u);
    EXPECT_EQ(pings[0].params[0].name, "Header");
    EXPECT_EQ(pings[0].params[0].text, R"({"method":"pingMessagingServer"})");
    EXPECT_EQ(std::string(pings[0].params[1].bytes.begin(), pings[0].params[1].bytes.end()), "{}");
    // The preferences mirror the properties; no password and no activation code is ever written there (the
    // code, a registration credential, is in the keychain).
    auto& prefs = platform::UserDefaults::standard();
    EXPECT_FALSE(prefs.stringForKey(u"activationcode_preference").has_value());
    auto keychain = platform::Keychain::standard();
    EXPECT_EQ(platform::readSecretText(keychain, ZYRApplicationImpl::kActivationCodeService,
                                       ZYRApplicationImpl::kActivationCodeAccount),
              u"ACT-1");
    EXPECT_EQ(prefs.stringForKey(u"serverport_preference"), platform::u16(std::to_string(server_->port())));

    // Unregistering removes the registration, the security files and the settings.
    answerCalls([](const RmiRequest&) { return RmiResponse{}; });
    app->unregisterApplication(30);
    EXPECT_EQ(app->registrationStatus(), kRegistrationNotRegistered);
    EXPECT_FALSE(ZYROCHandler::getSyncE2EEEncryptionKey());
    EXPECT_EQ(server_->callsOf("DeleteDeviceRegistration").size(), 1u);
}

TEST_F(RegistrationEndToEndTest, WithoutAnActivationCodeTheDeviceRegistersItselfWithItsPassword) {
    configure(false);
    setLogin(u"user", u"s3cret");
    answerCalls([](const RmiRequest& call) {
        return call.methodName == "AddDeviceRegistration" ? registrationAnswer("ACT-42", 0, "") : RmiResponse{};
    });
    queueServerSideOfRegistration();
    app->registerApplication(30);
    expectRegisteredWithBothFiles();
    EXPECT_TRUE(app->registrationAuto());
    const auto calls = server_->callsOf("AddDeviceRegistration");
    ASSERT_EQ(calls.size(), 1u) << logText();
    bool passwordSent = false;
    for (const auto& p : calls[0].params)
        passwordSent = passwordSent || (p.name == "sZYRPassword" && p.text == "s3cret");
    EXPECT_TRUE(passwordSent);
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey(u"activationcode_preference"));
}

TEST_F(RegistrationEndToEndTest, ARefusedRegistrationEndsIn201WithTheErrorsName) {
    configure(false);
    setLogin(u"user", u"wrong");
    answerCalls([](const RmiRequest&) { return registrationAnswer(std::nullopt, 563, ""); });
    try {
        app->registerApplication(10);
        FAIL() << "registered";
    } catch (const ZYRApplicationRuntimeException& e) {
        EXPECT_EQ(e.errorCode(), 3103);
    }
    EXPECT_EQ(app->registrationStatus(), kRegistrationFailed);
    EXPECT_EQ(app->lastErrorCode(), 3103);
    ASSERT_FALSE(callback->registrationCodes.empty());
    EXPECT_EQ(callback->registration.back(), kRegistrationFailed);
    EXPECT_NE(callback->registrationCodes.back(), 0);
}

TEST_F(RegistrationEndToEndTest, AMetadataContainerIsDownloadedOverTheMessageChannelIntoTheStream) {
    answerCalls([](const RmiRequest& call) {
        RmiResponse r;
        if (call.methodName == "Execute")
            r.params.push_back(testsupport::rmiBinary("baData", bytes("CONTAINER-BYTES")));
        return r;
    });
    std::u16string error;
    std::ostringstream out;
    properties->setLoginCredentials(nullptr);
    EXPECT_FALSE(ZYROCHandler::downloadMetadataContainer(u"mdc1", &out, error));
    EXPECT_EQ(error, u"user name not set");
    EXPECT_FALSE(ZYROCHandler::downloadMetadataContainer(u"mdc1", nullptr, error));
    EXPECT_EQ(error, u"Null stream parameter error");
    EXPECT_TRUE(server_->callsOf("Execute").empty());

    setLogin(u"rep", u"pw");
    ASSERT_TRUE(ZYROCHandler::downloadMetadataContainer(u"mdc1", &out, error)) << platform::u8(error) << logText();
    EXPECT_EQ(out.str(), "CONTAINER-BYTES");
    const auto calls = server_->callsOf("Execute");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].objectName, "quelm:ZYRBridge.dll:ZyrMessageChannel");
    ASSERT_EQ(calls[0].params.size(), 4u);
    EXPECT_EQ(calls[0].params[0].text, "MetadataContainer");
    EXPECT_EQ(calls[0].params[1].text, "cmVwOnB3");  // Base64 of "rep:pw"
    EXPECT_EQ(std::string(calls[0].params[2].bytes.begin(), calls[0].params[2].bytes.end()), R"({"mdc":"mdc1"})");
}

TEST_F(RegistrationEndToEndTest, ArgumentAndStateErrorsComeBeforeAnyChange) {
    auto codeOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const ZYRBaseException& e) {
            return e.errorCode();
        }
        return 0;
    };
    EXPECT_EQ(codeOf([&] { app->registerApplication(-1); }), 21999);
    EXPECT_TRUE(callback->registrations().empty());
    EXPECT_EQ(codeOf([&] { app->startConnection(0); }), 14810);  // not registered
    EXPECT_EQ(codeOf([&] { app->setApplicationIdentifier(std::u16string(kTestAppId)); }), 3102);
    properties->setActivationCode(std::nullopt);
    setLogin(u"user", std::nullopt);
    EXPECT_EQ(codeOf([&] { app->registerApplication(5); }), 14830);  // neither a code nor a password
}

TEST_F(RegistrationEndToEndTest, TheServersDeviceLogRequestReachesAPackageChannelsLogOnceTheClientRuns) {
    // Before registration the log upload is refused with 14875 and nothing reaches the server.
    try {
        app->sendLogsToServer();
        ADD_FAILURE() << "sendLogsToServer went through unregistered";
    } catch (const ZYRApplicationRuntimeException& e) {
        EXPECT_EQ(e.errorCode(), kAppErrNotRegistered);
    }

    ECString caches;
    ASSERT_EQ(GetCachesDirectory(caches), RETCODE_Success);
    std::ofstream(std::string(caches.GetString()) + "/KOLVA:1.0Message_log.txt", std::ios::binary)
        << "[10:00:00.000][SQL TRACE][DEBUG] SELECT 1\n";
    const auto channel = ZYRQueueConnectionImpl::getInstance(nullptr, u"KOLVA:1.0");
    properties->setActivationCode(u"ACT-1");
    queueServerSideOfRegistration();
    app->registerApplication(30);
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << logText();

    // Starting the client put the server-trust rules on the transport and the end-to-end trace upload in place.
    EXPECT_TRUE(std::dynamic_pointer_cast<ChallengeHttpDelegate>(httpCommDelegate()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRE2ETraceUploadHandler>(ZYRBTXUploadHandler::install(nullptr)));
    ZYRE2ETraceUploadHandler::installUploadHandler();

    server_->queueServerRequest(testsupport::ServerRequest{kGetDeviceLogsObject, "Invoke", {}});
    const auto packageLogSent = [&] {
        for (const RmiRequest& r : server_->callsOf(kZyrMessageChannelMethod))
            if (r.params.size() == 4 && r.params[0].text == "ClientLogs") {
                const std::string headers(r.params[2].bytes.begin(), r.params[2].bytes.end());
                if (headers.find("\"packageName\":\"KOLVA:1.0\"") != std::string::npos &&
                    headers.find("KOLVA:1.0Message_log.txt") != std::string::npos)
                    return std::string(r.params[3].bytes.begin(), r.params[3].bytes.end()).find("SELECT 1") !=
                           std::string::npos;
            }
        return false;
    };
    EXPECT_TRUE(pumpUntil(packageLogSent)) << logText();
}

// The application's end stops the connection while a registration waits for a server that never completes it:
// the wait ends at once with the registration error, instead of running out its time-out, and no messaging
// engine thread is left running (a running one in the process's static engine aborts the program at exit).
TEST_F(RegistrationEndToEndTest, AStopEndsARegistrationThatWaitsForTheServer) {
    properties->setActivationCode(u"ACT-1");  // the server is reached but sends no settings exchange
    std::atomic<int32_t> code{-1};
    std::atomic<bool> ended{false};
    std::thread registration([&] {
        try {
            app->registerApplication(240);
            code = 0;
        } catch (const ZYRBaseException& e) {
            code = e.errorCode();
        }
        ended = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return !server_->callsOf("MessageFromClient").empty(); })) << logText();
    EXPECT_FALSE(ended.load());
    app->stopConnection(0);
    const bool endedInTime = pumpUntil([&] { return ended.load(); }, std::chrono::milliseconds(60000));
    registration.join();
    ASSERT_TRUE(endedInTime);
    EXPECT_EQ(code.load(), 3103);
    EXPECT_NE(app->registrationStatus(), kRegistrationRegistered);
    // The registration's wait may end before the engine thread has: wait for the thread's end itself.
    EXPECT_TRUE(pumpUntil([] {
        return ZYREngine::getZYREngine().isItDeadYet() && !ZYREngine::getZYREngine().engineRunning();
    })) << logText();
}

// A stop without waiting ends the messaging engine thread whatever the connection's state: connected, retrying
// a server that went away, and after the connection was already stopped; none leaves the connection
// disconnecting, and a waiting stop of a client already stopped has nothing to wait for.
TEST_F(RegistrationEndToEndTest, AStopEndsTheEngineThreadInEveryConnectionState) {
    properties->setActivationCode(u"ACT-1");
    queueServerSideOfRegistration();
    app->registerApplication(30);
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << logText();
    const auto engineEnded = [] {
        return ZYREngine::getZYREngine().isItDeadYet() && !ZYREngine::getZYREngine().engineRunning();
    };
    EXPECT_FALSE(engineEnded());

    app->stopConnection(0);  // connected
    EXPECT_TRUE(engineEnded());
    EXPECT_EQ(app->connectionStatus(), kConnectionDisconnected);

    server_->stop();  // retrying: the client keeps trying a server that is gone
    app->startConnection(0);
    ASSERT_FALSE(engineEnded());
    app->stopConnection(0);
    EXPECT_TRUE(engineEnded());
    // The client's report of an attempt that failed before the stop may arrive during it.
    EXPECT_NE(app->connectionStatus(), kConnectionDisconnecting);

    app->stopConnection(0);  // nothing running any more
    EXPECT_TRUE(engineEnded());
    EXPECT_EQ(app->connectionStatus(), kConnectionDisconnected);
    EXPECT_NO_THROW(app->stopConnection(5));
    EXPECT_EQ(app->connectionStatus(), kConnectionDisconnected);
}

}  // namespace
}  // namespace objectlayer
