// Server trust against real TLS servers on 127.0.0.1: the imported anchors vouch for a CA-signed server without a
// question; a self-signed server is put to the user only where overrides are allowed; the answer is recorded per
// host and certificate fingerprint; a no reports 7201 and declines, and the transport then refuses every exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "FrontEndFixture.h"
#include "SharedTestPki.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "objectlayer/mbs/frontend/ChallengeHttpDelegate.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "platform/net/Certificate.h"
#include "platform/net/TcpSocket.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {
namespace {

// Answers every certificate question with the set answer, on the main thread, and counts the questions.
class CertificateAnswerer final : public CertificateChallengeListenerDelegate {
  public:
    explicit CertificateAnswerer(bool yes) : yes_(yes) {}
    void onCertificateChallenge(const std::optional<std::u16string>& host) override {
        ++asked;
        lastHost = host.value_or(u"");
        MessagingClientFrontEnd::getInstance()->certificateChallengeResult(yes_.load());
    }
    std::atomic<bool> yes_;
    std::atomic<int> asked{0};
    std::u16string lastHost;
};

class HttpsErrors final : public HTTPSErrorListenerDelegate {
  public:
    void onHTTPSError(int32_t code, const std::u16string& message) override {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<int32_t> codes;
    std::vector<std::u16string> messages;
};

class ServerTrustTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        pki_ = &sharedTestPki();
        answerer_ = std::make_shared<CertificateAnswerer>(true);
        frontEnd_->setCertChallengeListenerDelegate(answerer_);
        errors_ = std::make_shared<HttpsErrors>();
        frontEnd_->addHTTPSErrorListener(errors_);
    }
    void TearDown() override {
        setHttpCommDelegate(nullptr);
        FrontEndTest::TearDown();
    }
    std::unique_ptr<testsupport::HttpTestServer> tlsServer(const std::string& cert, const std::string& key) {
        tls_ = {cert, key, ""};
        return std::make_unique<testsupport::HttpTestServer>(
            [](const testsupport::HttpRequest&) { return testsupport::HttpReply{}; }, &tls_);
    }
    // What the transport sees: the system store refuses the server; its certificate as it was refused.
    HttpServerTrustInfo refusal(uint16_t port) {
        platform::TcpSocket socket;
        EXPECT_TRUE(socket.connect("127.0.0.1", port));
        EXPECT_FALSE(socket.startTls(platform::TlsSettings{}));
        return {"127.0.0.1", port, socket.lastError().description, socket.refusedCertificate()};
    }
    // judge() on a transport thread while the test's thread runs the main queue.
    HttpTrustDecision judgeAsTransport(ServerTrustPolicy& handler, const HttpServerTrustInfo& info) {
        auto decision = std::async(std::launch::async, [&] { return handler.judge(info); });
        EXPECT_TRUE(pumpUntil([&] { return decision.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return decision.get();
    }
    std::shared_ptr<platform::Certificate> caCertificate() {
        const auto& der = pki_->caCertDer;
        return platform::Certificate::fromDer(reinterpret_cast<const uint8_t*>(der.data()), der.size());
    }

    const testsupport::TestPki* pki_ = nullptr;
    testsupport::ServerTls tls_;
    std::shared_ptr<CertificateAnswerer> answerer_;
    std::shared_ptr<HttpsErrors> errors_;
};

TEST_F(ServerTrustTest, ImportedAnchorsComeBeforeTheUserAndOverridesNeedTheSetting) {
    auto server = tlsServer(pki_->serverCertFile, pki_->serverKeyFile);
    const HttpServerTrustInfo info = refusal(server->port());
    ASSERT_NE(info.refused, nullptr);

    ServerTrustSettings allow;
    allow.allowUserOverride = true;
    auto imported =
        std::make_shared<ServerTrustPolicy>(allow, [&] { return ServerTrustPolicy::Certificates{caCertificate()}; });
    const HttpTrustDecision byAnchors = judgeAsTransport(*imported, info);
    EXPECT_EQ(byAnchors.answer, HttpTrustAnswer::trust);
    ASSERT_EQ(byAnchors.anchors.size(), 1u);
    EXPECT_EQ(answerer_->asked.load(), 0);  // vouched for without asking

    // No anchors and no override setting: refused for this exchange, nobody is asked, nothing is recorded.
    auto strict =
        std::make_shared<ServerTrustPolicy>(ServerTrustSettings{}, [] { return ServerTrustPolicy::Certificates{}; });
    EXPECT_EQ(judgeAsTransport(*strict, info).answer, HttpTrustAnswer::noAnswer);
    EXPECT_EQ(answerer_->asked.load(), 0);
}

TEST_F(ServerTrustTest, TheUsersAnswerIsRecordedPerHostAndFingerprint) {
    auto selfSigned = tlsServer(pki_->otherCertFile, pki_->otherKeyFile);
    const HttpServerTrustInfo first = refusal(selfSigned->port());
    ServerTrustSettings allow;
    allow.allowUserOverride = true;
    auto handler = std::make_shared<ServerTrustPolicy>(allow, [] { return ServerTrustPolicy::Certificates{}; });

    const HttpTrustDecision yes = judgeAsTransport(*handler, first);
    EXPECT_EQ(yes.answer, HttpTrustAnswer::trust);
    ASSERT_EQ(yes.anchors.size(), 1u);
    EXPECT_EQ(yes.anchors[0]->der(), first.refused->der());  // exactly that certificate, nothing wider
    EXPECT_EQ(answerer_->asked.load(), 1);
    EXPECT_EQ(answerer_->lastHost, u"127.0.0.1");
    const std::string print = ServerTrustPolicy::fingerprint(first.refused.get());
    EXPECT_EQ(print.size(), 64u);
    EXPECT_EQ(handler->recordedAnswer("127.0.0.1", print), std::optional<bool>(true));

    // The same certificate again: decided by the record.
    EXPECT_EQ(judgeAsTransport(*handler, first).answer, HttpTrustAnswer::trust);
    EXPECT_EQ(answerer_->asked.load(), 1);

    // Another certificate on the same host is asked about afresh; a no declines and tells the application.
    selfSigned.reset();
    auto otherKey = tlsServer(pki_->serverCertFile, pki_->serverKeyFile);
    const HttpServerTrustInfo second = refusal(otherKey->port());
    answerer_->yes_ = false;
    EXPECT_EQ(judgeAsTransport(*handler, second).answer, HttpTrustAnswer::decline);
    EXPECT_EQ(answerer_->asked.load(), 2);
    EXPECT_EQ(handler->recordedAnswer("127.0.0.1", ServerTrustPolicy::fingerprint(second.refused.get())),
              std::optional<bool>(false));
    ASSERT_TRUE(pumpUntil([&] { return !errors_->codes.empty(); }));
    EXPECT_EQ(errors_->codes[0], kServerCertificateNotAccepted);
    EXPECT_EQ(errors_->messages[0], u"Untrusted Server Certificate is not accepted by user");
}

TEST_F(ServerTrustTest, TheTransportUsesTheDecisionAndOneRefusalBlocksEveryManager) {
    auto selfSigned = tlsServer(pki_->otherCertFile, pki_->otherKeyFile);
    ServerTrustSettings allow;
    allow.allowUserOverride = true;
    auto handler = std::make_shared<ServerTrustPolicy>(allow, [] { return ServerTrustPolicy::Certificates{}; });
    setHttpCommDelegate(std::make_shared<ChallengeHttpDelegate>(handler));

    const auto exchange = [&](uint16_t port) {
        return std::async(std::launch::async, [port] {
            HttpCommMgr manager("localhost", port, kHttpProtocolHttps);  // the self-signed certificate names localhost
            return manager.sendRequest("/tm", nullptr);
        });
    };
    {
        const HttpServerTrustInfo info = refusal(selfSigned->port());
        platform::TcpSocket probe;
        platform::TlsSettings pinned;
        pinned.anchors = {info.refused};
        ASSERT_TRUE(probe.connect("127.0.0.1", selfSigned->port()));
        EXPECT_TRUE(probe.startTls(pinned)) << probe.lastError().description;
    }
    auto accepted = exchange(selfSigned->port());
    ASSERT_TRUE(pumpUntil([&] { return accepted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(accepted.get(), kHttpCodeOk);
    EXPECT_TRUE(pumpUntil([&] { return !selfSigned->requests().empty(); }));

    answerer_->yes_ = false;
    auto otherKey = tlsServer(pki_->serverCertFile, pki_->serverKeyFile);
    auto refused = exchange(otherKey->port());
    ASSERT_TRUE(pumpUntil([&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_NE(refused.get(), kHttpCodeOk);
    // Blocked now, also towards the server the user accepted.
    auto blocked = exchange(selfSigned->port());
    ASSERT_TRUE(pumpUntil([&] { return blocked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(blocked.get(), kHttpCodeFailure);
    EXPECT_EQ(answerer_->asked.load(), 2);
}

}  // namespace
}  // namespace objectlayer
