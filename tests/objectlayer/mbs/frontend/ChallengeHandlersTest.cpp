// The challenge-handler registry and its handlers: the registrations of the system, the handler's life cycle and
// what resolve() sends; user authentication against a loopback HTTP server that asks for Basic credentials (the
// proposed user, the credential on the next exchange, no persistence, a cancelled log-in); client certificates
// against a TLS server that requires one (asked inside the handshake, a 403 after a supplied identity, none
// given); the server-trust settings read from the defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>

#include "FrontEndFixture.h"
#include "SharedTestPki.h"
#include "messaging/client/transport/HttpAuth.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "objectlayer/mbs/frontend/ChallengeHttpDelegate.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "objectlayer/mbs/frontend/ZYRAuthenticationChallengeHandlers.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/Certificate.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;

// ---- registry and life cycle ---------------------------------------------------------------------------------

TEST(ChallengeHandlerRegistryTest, TheSystemsKindsServeTheirMethodsAndTheRegistryKeepsOneEntryPerKind) {
    // The comparisons below are with whole one-element vectors, so a second call that appended its
    // kinds again would fail them.
    ChallengeHandler::registerAllHandlers();
    ChallengeHandler::registerAllHandlers();  // once per process
    const std::vector<std::string> auth{"AuthenticationChallengeHandler"};
    EXPECT_EQ(ChallengeHandler::handlerClassesForMethod(kAuthenticationMethodDefault), auth);
    EXPECT_EQ(ChallengeHandler::handlerClassesForMethod(kAuthenticationMethodHTTPDigest), auth);
    EXPECT_EQ(ChallengeHandler::handlerClassesForMethod(kAuthenticationMethodNTLM), auth);
    EXPECT_EQ(ChallengeHandler::handlerClassesForMethod(kAuthenticationMethodServerTrust),
              std::vector<std::string>{"ServerTrustChallengeHandler"});
    EXPECT_EQ(ChallengeHandler::handlerClassesForMethod(kAuthenticationMethodClientCertificate),
              std::vector<std::string>{"ClientIdentityChallengeHandler"});

    for (const char* method : {kAuthenticationMethodDefault, kAuthenticationMethodHTTPDigest, kAuthenticationMethodNTLM,
                               kAuthenticationMethodServerTrust, kAuthenticationMethodClientCertificate}) {
        ProtectionSpace space;
        space.authenticationMethod = method;
        EXPECT_TRUE(ChallengeHandler::supportsProtectionSpace(space)) << method;
    }
    // No kind is registered for this method. The space is then unsupported, and further down
    // handlerForChallenge gives null for it, not some general handler.
    ProtectionSpace negotiate;
    negotiate.authenticationMethod = "NSURLAuthenticationMethodNegotiate";
    EXPECT_FALSE(ChallengeHandler::supportsProtectionSpace(negotiate));

    // Each method makes a handler of its kind.
    auto challengeFor = [](const char* method) {
        auto challenge = std::make_shared<AuthenticationChallenge>();
        challenge->protectionSpace.authenticationMethod = method;
        return challenge;
    };
    // The casts test the concrete type of the handler: a null result or a handler of another kind
    // both give an empty pointer and fail.
    EXPECT_TRUE(std::dynamic_pointer_cast<AuthenticationChallengeHandler>(
        ChallengeHandler::handlerForChallenge(challengeFor(kAuthenticationMethodHTTPDigest))));
    EXPECT_TRUE(std::dynamic_pointer_cast<ServerTrustChallengeHandler>(
        ChallengeHandler::handlerForChallenge(challengeFor(kAuthenticationMethodServerTrust))));
    EXPECT_TRUE(std::dynamic_pointer_cast<ClientIdentityChallengeHandler>(
        ChallengeHandler::handlerForChallenge(challengeFor(kAuthenticationMethodClientCertificate))));
    EXPECT_EQ(ChallengeHandler::handlerForChallenge(challengeFor("NSURLAuthenticationMethodNegotiate")), nullptr);

    // The same kind twice keeps one entry; the last kind's removal removes the method.
    const std::string method = "TestMethodOfTheRegistry";
    // The registry is shared by the whole process, so this kind gets a method name of its own and
    // is deregistered below; otherwise later tests would still find it.
    const ChallengeHandler::Kind kind{"TestKind", [](const std::shared_ptr<AuthenticationChallenge>& c) {
                                          return std::make_shared<ChallengeHandler>(c);
                                      }};
    ChallengeHandler::registerHandlerClass(kind, method);
    ChallengeHandler::registerHandlerClass(kind, method);
    EXPECT_EQ(ChallengeHandler::handlerClassesForMethod(method), std::vector<std::string>{"TestKind"});
    ProtectionSpace space;
    space.authenticationMethod = method;
    EXPECT_TRUE(ChallengeHandler::supportsProtectionSpace(space));
    ChallengeHandler::deregisterHandlerClass("TestKind", method);
    EXPECT_TRUE(ChallengeHandler::handlerClassesForMethod(method).empty());
    EXPECT_FALSE(ChallengeHandler::supportsProtectionSpace(space));

    // The message store's hooks leave nothing behind, however often they run.
    FinalizeServerTrustStatements();
    FinalizeAuthChallengeStatements();
    FinalizeServerTrustStatements();
}

// Notes every answer in call order, so a test can tell one answer from two or from none, and keeps
// the credential that was used last.
class RecordingSender final : public AuthenticationChallengeSender {
  public:
    void useCredential(const std::shared_ptr<URLCredential>& credential, const AuthenticationChallenge&) override {
        calls.push_back("use");
        used = credential;
    }
    void continueWithoutCredential(const AuthenticationChallenge&) override { calls.push_back("without"); }
    void cancel(const AuthenticationChallenge&) override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
    std::shared_ptr<URLCredential> used;
};

TEST(ChallengeHandlerLifecycleTest, ResolveSendsTheKeptCredentialTheMarkerOrNothing) {
    // Pairs the credential given to stopWithCredential() with the sender calls that resolve() must
    // then make.
    struct Case {
        std::shared_ptr<URLCredential> credential;
        std::vector<std::string> sent;
    };
    const auto user = URLCredential::withUser(u"rep", u"pw", CredentialPersistence::forSession);
    const std::vector<Case> cases{
        {user, {"use"}},
        {ChallengeHandler::noCredential(), {"without"}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        auto sender = std::make_shared<RecordingSender>();
        auto challenge = std::make_shared<AuthenticationChallenge>();
        challenge->sender = sender;
        ChallengeHandler handler(challenge);
        EXPECT_FALSE(handler.isRunning());
        handler.stopWithCredential(user);  // not running: nothing is kept
        EXPECT_EQ(handler.credential(), nullptr);
        handler.start();
        EXPECT_TRUE(handler.isRunning());
        handler.stopWithCredential(c.credential);
        EXPECT_FALSE(handler.isRunning());
        EXPECT_EQ(handler.credential(), c.credential);
        // The kept credential decides the call: a real login is used, the noCredential() marker
        // continues without one, and null sends nothing at all, so the sender hears no answer. The
        // whole list is compared, so an extra call fails too.
        handler.resolve();
        EXPECT_EQ(sender->calls, c.sent);
        // The comparison is by pointer: the sender must receive the very object that was kept. In
        // the other two cases the field is never set.
        if (c.credential == user) {
            EXPECT_EQ(sender->used, user);
        }
    }
    // One marker for the process: empty user and password.
    EXPECT_EQ(ChallengeHandler::noCredential(), ChallengeHandler::noCredential());
    EXPECT_EQ(ChallengeHandler::noCredential()->user(), u"");
    EXPECT_EQ(ChallengeHandler::noCredential()->password(), u"");
}

// ---- the settings of the server-trust rules ------------------------------------------------------------------

TEST(ServerTrustSettingsTest, TheDefaultsGiveTheSettingsAndTheSafeValuesStandWhereTheyGiveNone) {
    testsupport::TempDir dir("trust-settings");
    struct Case {
        // An empty optional means that the key is not written at all, which is a different case
        // from writing false or 0.
        std::optional<bool> overrideValue;
        std::optional<int64_t> timeoutValue;
        bool allow;
        std::chrono::milliseconds wait;
    };
    // Only a positive timeout is taken: 5 gives 5 seconds, while 0, -3 and a missing key all give
    // 120. The two settings are independent, so the row with -3 still allows the override.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, false, std::chrono::seconds(120)},
        {true, 5, true, std::chrono::seconds(5)},
        {false, 0, false, std::chrono::seconds(120)},
        {true, -3, true, std::chrono::seconds(120)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own file (defaults1.json, defaults2.json and so on), so a key written
        // for one row cannot fill in for a missing key in the next.
        platform::UserDefaults defaults(dir.path() / ("defaults" + std::to_string(++n) + ".json"));
        if (c.overrideValue)
            defaults.setBool(*c.overrideValue, ServerTrustSettings::kUserOverrideKey);
        if (c.timeoutValue)
            defaults.setInteger(*c.timeoutValue, ServerTrustSettings::kAnswerTimeoutKey);
        const ServerTrustSettings settings = ServerTrustSettings::fromDefaults(defaults);
        EXPECT_EQ(settings.allowUserOverride, c.allow) << n;
        EXPECT_EQ(settings.answerWait, c.wait) << n;
    }
}

// ---- end to end ----------------------------------------------------------------------------------------------

// Answers every HTTP authentication question as set, on the main thread, and keeps what it was asked.
class LoginAnswerer final : public HTTPAuthChallengeListenerDelegate {
  public:
    void onHTTPAuthChallenge(const std::optional<std::u16string>& host, const std::optional<std::u16string>& user,
                             const std::optional<std::u16string>& realm) override {
        ++asked;
        // An absent value is kept as "(none)" so that it differs from an empty one. The tests rely
        // on this: with no remembered user the proposal is expected to be empty text, not absent.
        hosts.push_back(host.value_or(u"(none)"));
        proposed.push_back(user.value_or(u"(none)"));
        realms.push_back(realm.value_or(u"(none)"));
        // The answer is given before this callback returns, so the front end has to accept a
        // result while it is still notifying its delegate.
        MessagingClientFrontEnd::getInstance()->httpAuthChallengeResult(supply.load(), user_, password_);
    }
    std::atomic<bool> supply{true};
    std::u16string user_ = u"rep";
    std::u16string password_ = u"Secr3t-Passw0rd";
    std::atomic<int> asked{0};
    // These lists have no lock: they are filled on the main thread, which is also the thread of
    // the test, so they can be read once exchange() has returned.
    std::vector<std::u16string> hosts, proposed, realms;
};

// Answers each certificate question from inside the callback with whatever identity is set at that
// moment.
class IdentityAnswerer final : public HTTPSClientCertificateChallengeListenerDelegate {
  public:
    void onClientCertificateChallenge() override {
        ++asked;
        MessagingClientFrontEnd::getInstance()->httpsClientCertificateChallengeResult(identity);
    }
    // Null is a valid answer and means that the application gives no identity.
    std::shared_ptr<platform::ClientIdentity> identity;
    std::atomic<int> asked{0};
};

// Collects the reported errors under a lock. Code and message are added together, so the same
// index in both lists belongs to one report.
class HttpsErrorRecorder final : public HTTPSErrorListenerDelegate {
  public:
    void onHTTPSError(int32_t code, const std::u16string& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
        messages.push_back(message);
    }
    // Returns a copy, so a polling test can inspect the codes without holding the lock while
    // further reports come in.
    std::vector<int32_t> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
    std::mutex mutex;
    std::vector<int32_t> codes;
    std::vector<std::u16string> messages;
};

// Connects the transport to the front end with recording listeners on the application's side, so
// that a real exchange against a loopback server runs the whole path from the server's challenge
// to the answer. Much of what it sets is process-wide and has to be undone after each test.
class ChallengeHandlersTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Cleared before the test as well as after it: a login left over from an earlier test
        // would be sent at once, and the question the test waits for would never come.
        resetState();
        // The policy has default settings and a certificate source that is empty, so it adds no
        // trust of its own to these tests.
        policy_ = std::make_shared<ServerTrustPolicy>(ServerTrustSettings{},
                                                      [] { return ServerTrustPolicy::Certificates{}; });
        setHttpCommDelegate(std::make_shared<ChallengeHttpDelegate>(policy_));
        login_ = std::make_shared<LoginAnswerer>();
        frontEnd_->setHttpAuthChallengeListenerDelegate(login_);
        identity_ = std::make_shared<IdentityAnswerer>();
        frontEnd_->setHttpsClientCertificateChallengeListenerDelegate(identity_);
        errors_ = std::make_shared<HttpsErrorRecorder>();
        frontEnd_->addHTTPSErrorListener(errors_);
    }
    void TearDown() override {
        // The delegate and the TLS settings belong to the process, not to the fixture, so both are
        // reset before the base class tears down.
        setHttpCommDelegate(nullptr);
        HttpCommMgr::setTlsSettings({});
        resetState();
        // One test sets this key. Left in place, it would stop later tests from remembering a
        // login.
        platform::UserDefaults::standard().removeObjectForKey(kHttpCredentialPersistenceNoneKey);
        FrontEndTest::TearDown();
    }
    static void resetState() {
        HttpCommMgr::resetProcessState();
        // Two separate stores hold logins: this one feeds the transport, which sends the
        // credential with the next exchange, and URLCredentialStorage below supplies the user that
        // is proposed when the question is asked again. Some tests empty only the first to force a
        // new question.
        HttpCredentialStore::shared().RemoveAll();
        URLCredentialStorage::shared().removeAll();
        ClientIdentityChallengeHandler::resetCertificateSupplied();
    }
    // One exchange on a transport thread while this thread runs the main queue: the receive side's code.
    int32_t exchange(uint16_t port, int protocol = kHttpProtocolHttp) {
        // The exchange needs its own thread because the listeners answer on the main thread. Run
        // here, it would wait for an answer that this thread could no longer deliver.
        auto done = std::async(std::launch::async, [port, protocol] {
            HttpCommMgr manager("127.0.0.1", port, protocol);
            // A failed send must not look like a success: if the read code is still kHttpCodeOk,
            // kHttpCodeFailure is returned in its place.
            if (manager.sendRequest("/tm", nullptr) != kHttpCodeOk)
                return manager.readCode() != kHttpCodeOk ? manager.readCode() : kHttpCodeFailure;
            (void)manager.select();
            return manager.readCode();
        });
        // The zero wait only polls the future, so the main queue keeps running between checks. If
        // pumpUntil gives up, the expectation fails, but get() still waits for the worker to end.
        EXPECT_TRUE(pumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return done.get();
    }
    // Host, port, realm and method together form the key of a remembered login, so they must equal
    // what the challenge of loginServer() carries, including the realm "mbs".
    ProtectionSpace basicSpace(uint16_t port) const {
        ProtectionSpace space;
        space.host = "127.0.0.1";
        space.port = port;
        space.realm = "mbs";
        space.authenticationMethod = kAuthenticationMethodDefault;
        return space;
    }
    // A server that wants Basic "rep" with the answerer's password.
    std::unique_ptr<testsupport::HttpTestServer> loginServer() {
        const std::string expected = testsupport::basicCredentials("rep", "Secr3t-Passw0rd");
        // The expected header is captured by value because the handler lives on in the server
        // after this function has returned.
        return std::make_unique<testsupport::HttpTestServer>([expected](const HttpRequest& r) {
            // Only the exact credentials get the default reply, which exchange() reports as
            // kHttpCodeOk. A missing or different header gets a 401 that names the realm.
            if (r.header("Authorization") == expected)
                return HttpReply{};
            HttpReply reply;
            reply.status = 401;
            reply.reason = "Unauthorized";
            reply.add("WWW-Authenticate", "Basic realm=\"mbs\"");
            return reply;
        });
    }

    std::shared_ptr<ServerTrustPolicy> policy_;
    std::shared_ptr<LoginAnswerer> login_;
    std::shared_ptr<IdentityAnswerer> identity_;
    std::shared_ptr<HttpsErrorRecorder> errors_;
};

TEST_F(ChallengeHandlersTest, TheSuppliedLoginAnswersTheNextExchangeAndIsProposedAgainWithoutItsPassword) {
    auto server = loginServer();
    EXPECT_EQ(exchange(server->port()), kHttpCodeAbandoned);  // this exchange is given up for the next one
    ASSERT_EQ(login_->asked.load(), 1);
    EXPECT_EQ(login_->hosts[0], u"127.0.0.1");
    EXPECT_EQ(login_->proposed[0], u"");  // nothing remembered yet
    EXPECT_EQ(login_->realms[0], u"mbs");

    // The login supplied during the first exchange goes out with this one unasked, so the question
    // count below stays at 1.
    EXPECT_EQ(exchange(server->port()), kHttpCodeOk);
    const auto requests = server->requests();
    // Exactly two requests prove that the first exchange did not retry by itself and that the
    // second did not start with an attempt without credentials.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].has("Authorization"));
    EXPECT_EQ(requests[1].header("Authorization"), testsupport::basicCredentials("rep", "Secr3t-Passw0rd"));
    EXPECT_EQ(login_->asked.load(), 1);

    // Besides the transport's copy, the login is remembered under its protection space; the next
    // question takes its proposed user from there.
    const auto remembered = URLCredentialStorage::shared().defaultCredential(basicSpace(server->port()));
    ASSERT_NE(remembered, nullptr);
    EXPECT_EQ(remembered->user(), u"rep");

    // Asked again (the transport forgot its credential): the remembered user is proposed.
    HttpCredentialStore::shared().RemoveAll();
    EXPECT_EQ(exchange(server->port()), kHttpCodeAbandoned);
    ASSERT_EQ(login_->asked.load(), 2);
    // Only the user comes back: the listener is given host, user and realm, and has no parameter
    // for a password.
    EXPECT_EQ(login_->proposed[1], u"rep");
    // The log may tell that credentials were supplied and for which realm, but the password must
    // not appear in it.
    EXPECT_EQ(logText().find("Secr3t-Passw0rd"), std::string::npos);
    EXPECT_NE(logText().find("onHTTPAuthChallengeResult, credentials supplied = 1, realm = mbs"), std::string::npos);
}

TEST_F(ChallengeHandlersTest, WithoutPersistenceTheLoginServesTheChallengeButIsNotRemembered) {
    // Has to be set before the first challenge, since it decides whether the supplied login is
    // remembered at all.
    platform::UserDefaults::standard().setBool(true, kHttpCredentialPersistenceNoneKey);
    auto server = loginServer();
    EXPECT_EQ(exchange(server->port()), kHttpCodeAbandoned);
    EXPECT_EQ(exchange(server->port()), kHttpCodeOk);
    // The exchange before this succeeded, so the transport did have the login; only the remembered
    // copy is missing.
    EXPECT_EQ(URLCredentialStorage::shared().defaultCredential(basicSpace(server->port())), nullptr);

    HttpCredentialStore::shared().RemoveAll();
    EXPECT_EQ(exchange(server->port()), kHttpCodeAbandoned);
    ASSERT_EQ(login_->asked.load(), 2);
    // With the same steps but without this setting, the second question proposes "rep".
    EXPECT_EQ(login_->proposed[1], u"");
}

TEST_F(ChallengeHandlersTest, ACancelledLogInFailsTheExchangeAndReplacesTheRememberedLogin) {
    auto server = loginServer();
    // Leaves "rep" remembered. Emptying the transport's store next makes the server ask again,
    // with that user as the proposal.
    EXPECT_EQ(exchange(server->port()), kHttpCodeAbandoned);
    HttpCredentialStore::shared().RemoveAll();

    login_->supply = false;
    // A cancelled log-in ends in kHttpCodeFailure and not in kHttpCodeAbandoned, because there is
    // no login for a following exchange to use.
    EXPECT_EQ(exchange(server->port()), kHttpCodeFailure);
    EXPECT_EQ(login_->proposed[1], u"rep");
    // Cancelling does not delete the entry but overwrites it with an empty login, so the lookup
    // still returns a credential, with empty user and password.
    const auto remembered = URLCredentialStorage::shared().defaultCredential(basicSpace(server->port()));
    ASSERT_NE(remembered, nullptr);
    EXPECT_EQ(remembered->user(), u"");
    EXPECT_EQ(remembered->password(), u"");

    // Nothing was handed to the transport: the next exchange goes out without credentials and is asked about.
    EXPECT_EQ(exchange(server->port()), kHttpCodeFailure);
    // The empty login that replaced "rep" is now what gets proposed.
    EXPECT_EQ(login_->proposed[2], u"");
    // This covers all three exchanges: the login supplied in the first was removed from the
    // transport's store before any request could carry it.
    for (const HttpRequest& r : server->requests())
        EXPECT_FALSE(r.has("Authorization"));
}

// Adds TLS to the fixture: the transport trusts the test CA, the listener holds a client identity
// loaded from PKCS#12, and server() starts servers that ask for a client certificate.
class ClientIdentityTest : public ChallengeHandlersTest {
  protected:
    void SetUp() override {
        ChallengeHandlersTest::SetUp();
        pki_ = &sharedTestPki();
        const auto& der = pki_->caCertDer;
        platform::TlsSettings tls;
        // The test CA becomes a trust anchor, so that the outcome of these tests depends on the
        // client identity and not on whether the server's certificate is accepted.
        tls.anchors = {platform::Certificate::fromDer(reinterpret_cast<const uint8_t*>(der.data()), der.size())};
        HttpCommMgr::setTlsSettings(tls);
        platform::NetError error;
        identity_->identity = platform::ClientIdentity::fromPkcs12(
            std::vector<uint8_t>(pki_->clientP12.begin(), pki_->clientP12.end()), pki_->clientP12Password, error);
        // Stops here if the import failed, because a null identity would otherwise act like an
        // application that gives none and fail the tests in a misleading way.
        ASSERT_NE(identity_->identity, nullptr);
        tls_ = {pki_->serverCertFile, pki_->serverKeyFile, pki_->caCertFile};
    }
    // The TLS files are passed by pointer. tls_ is a member of the fixture and so outlives the
    // servers, which are locals of the test bodies.
    std::unique_ptr<testsupport::HttpTestServer> server(int status) {
        return std::make_unique<testsupport::HttpTestServer>(
            [status](const HttpRequest&) {
                HttpReply reply;
                reply.status = status;
                reply.reason = status == 200 ? "OK" : "Forbidden";
                return reply;
            },
            &tls_);
    }

    const testsupport::TestPki* pki_ = nullptr;
    testsupport::ServerTls tls_;
};

TEST_F(ClientIdentityTest, TheServersRequestIsAnsweredWithTheIdentityTheApplicationGives) {
    auto accepting = server(200);
    // Unlike a login, which needs a second exchange, the identity is asked for inside the
    // handshake, so the same exchange goes on to succeed.
    EXPECT_EQ(exchange(accepting->port(), kHttpProtocolHttps), kHttpCodeOk);
    EXPECT_EQ(identity_->asked.load(), 1);
    const auto requests = accepting->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The name is read on the server's side, which proves that the certificate arrived and was not
    // merely handed to the front end.
    EXPECT_EQ(requests[0].clientCommonName, "KolvaEt Test Client");
    EXPECT_FALSE(ClientIdentityChallengeHandler::isCertificateSupplied());  // the response cleared it

    // Every handshake asks again; an answered exchange in between makes that no error.
    EXPECT_EQ(exchange(accepting->port(), kHttpProtocolHttps), kHttpCodeOk);
    EXPECT_EQ(identity_->asked.load(), 2);
    (void)platform::MainQueue::runUntilIdle();
    // The main queue is drained first; without that the list could be empty only because a report
    // was still waiting in the queue.
    EXPECT_TRUE(errors_->snapshot().empty());
}

TEST_F(ClientIdentityTest, AForbiddenAnswerAfterASuppliedIdentityIsReportedAsAnInvalidCertificate) {
    auto forbidding = server(403);
    EXPECT_EQ(exchange(forbidding->port(), kHttpProtocolHttps), kHttpCodeFailure);
    // The report may arrive after the exchange has returned, so the queue is run until it is
    // there. The assertion also protects the access to element 0 below.
    ASSERT_TRUE(pumpUntil([&] { return !errors_->snapshot().empty(); }));
    EXPECT_EQ(errors_->snapshot()[0], kClientCertificateInvalid);
    EXPECT_EQ(errors_->messages[0], kClientCertificateInvalidText);
    // The refusal clears the mark as well, so the next exchange does not start with a certificate
    // counted as already supplied.
    EXPECT_FALSE(ClientIdentityChallengeHandler::isCertificateSupplied());
}

TEST_F(ClientIdentityTest, WithoutAnIdentityTheHandshakeSendsNoneAndNothingIsRemembered) {
    // The listener is still asked once but answers with null, so the handshake continues without a
    // certificate and the server, which requires one, refuses it.
    identity_->identity = nullptr;
    auto accepting = server(200);
    EXPECT_NE(exchange(accepting->port(), kHttpProtocolHttps), kHttpCodeOk);
    EXPECT_EQ(identity_->asked.load(), 1);
    // The refusal happens at the TLS level: no HTTP request ever reaches the handler that would
    // have answered 200.
    EXPECT_TRUE(accepting->requests().empty());
    EXPECT_FALSE(ClientIdentityChallengeHandler::isCertificateSupplied());
    ProtectionSpace space;
    space.host = "127.0.0.1";
    space.port = accepting->port();
    space.authenticationMethod = kAuthenticationMethodClientCertificate;
    // The lookup uses the client-certificate method for this host and port, so an answer without
    // an identity must leave no entry there.
    EXPECT_TRUE(URLCredentialStorage::shared().credentials(space).empty());
}

}  // namespace
}  // namespace objectlayer
