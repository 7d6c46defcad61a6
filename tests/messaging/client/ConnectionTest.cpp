// The messaging connection against a loopback messaging server on 127.0.0.1: the URL-prefix candidate walk, the
// server key trust rules, the connection-id pool, the request headers and the argument checks of Init.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <memory>
#include <mutex>
#include <optional>

#include "ClientFixture.h"
#include "messaging/client/transport/TMPacket.h"
#include "messaging/common/LastError.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"
#include "support/msgserver/TmWireCodec.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;

const std::string kRelay1 = "/qvt_relay_server/client/rs_client.dll/42/";
const std::string kRelay2 = "/cli/qvrelayserver/42/";

// Keys are costly to make: one pair of each for the whole program.
const testsupport::TmServerKey& serverKey() {
    static testsupport::TmServerKey key(1024);
    return key;
}
const testsupport::TmServerKey& otherServerKey() {
    static testsupport::TmServerKey key(1024);
    return key;
}
const testsupport::TmServerKey& authKey() {
    static testsupport::TmServerKey key(1024);
    return key;
}

std::string keyText(const testsupport::TmServerKey& key) {
    return testsupport::tmKeyText(key.publicDer());
}

HttpReply status(int code) {
    HttpReply r;
    r.status = code;
    r.reason = "Refused";
    return r;
}

HttpReply keyReply(const testsupport::TmServerKey* key) {
    testsupport::TmResponse r;
    r.type = kTMTypePublicKeyResponse;
    if (key != nullptr)
        r.headerKey = key->publicDer();
    r.bodyKey = authKey().publicDer();
    r.source = "tm://";
    r.target = "tm://";
    const testsupport::Bytes wire = testsupport::tmEncodeResponse(r);
    HttpReply reply;
    reply.body.assign(wire.begin(), wire.end());
    reply.add("Content-Type", "application/octet-stream");
    return reply;
}

// The server: each request is answered by the test's route, by path.
class MsgServer {
  public:
    using Route = std::function<HttpReply(const HttpRequest&)>;
    explicit MsgServer(Route route) : route_(std::move(route)), http_([this](const HttpRequest& r) { return route_(r); }) {}
    uint16_t port() const { return http_.port(); }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const HttpRequest& r : http_.requests())
            out.push_back(r.target);
        return out;
    }
    std::vector<HttpRequest> requests() const { return http_.requests(); }

  private:
    Route route_;
    testsupport::HttpTestServer http_;
};

class ConnectionTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The loopback server speaks plain HTTP.
        ASSERT_EQ(config().WriteUserProperty(PROP_USE_HTTPS, "0"), CFGERR_VELKO_SUCCESS);
    }
    std::unique_ptr<qd::CqdConnection> connection(const MsgServer& server, const char* company = "42") {
        return std::make_unique<qd::CqdConnection>("127.0.0.1", server.port(), company, "name", "", "user", "pw",
                                                   false, false, false);
    }
};

}  // namespace

TEST(UrlPrefixTest, Normalisation) {
    struct Case {
        const char* prefix;
        const char* company;
        const char* expected;
    };
    const Case cases[] = {
        {"/relay/tm", "", "/relay/"},
        {"/tm/x", "", ""},
        {"/tm", "42", ""},
        {"/relay", "42", "/relay/%cid%/"},
        {"/relay", "", "/relay/"},
        {"/relay/", "42", "/relay/"},
        {"/relay/42", "42", "/relay/42/"},
        {"/relay/%cid%", "42", "/relay/%cid%/"},
        {"", "42", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeUrlPrefix(c.prefix, c.company), c.expected) << c.prefix << " / " << c.company;
}

TEST_F(ConnectionTest, InitChecksItsArguments) {
    struct Case {
        const char* server;
        UI16 port;
        size_t passwordLength;
        I32 expected;
    };
    const Case cases[] = {
        {"h", 1, 256, kConnErrPasswordTooLong},
        {"h", 1, 255, 0},
        {"", 0, 3, kConnErrInvalidServer},  // the server is checked before the port
        {"h", 0, 3, kConnErrInvalidPort},
        {nullptr, 5, 3, kConnErrInvalidServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passwordLength);
        const std::string password(c.passwordLength, 'p');
        qd::CqdConnection conn;
        conn.Init(c.server, c.port, "42", "", "user", password.c_str(), false, false, false);
        EXPECT_EQ(GetLastErr()->ErrorCode(), c.expected);
        if (c.expected == 0) {
            EXPECT_STREQ(conn.GetServerName(), "h");
            EXPECT_EQ(conn.GetPassword(), password);
            EXPECT_EQ(std::string(conn.GetDeviceId()), testDeviceId());
            EXPECT_EQ(conn.GetDeviceType(), 7u);
        }
    }
}

TEST_F(ConnectionTest, CandidateWalkSkipsNotFoundAndSavesTheWorkingPrefix) {
    MsgServer server([](const HttpRequest& r) {
        if (r.target == kRelay1 + "tm")
            return keyReply(&serverKey());
        return status(404);
    });
    auto conn = connection(server);
    ASSERT_EQ(conn->Connect(), 0) << GetLastErr()->ErrorCode();
    EXPECT_TRUE(conn->IsConnected());
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/tm", kRelay1 + "tm"}));
    EXPECT_EQ(stored(PROP_URL_PREFIX), kRelay1);
    EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), keyText(serverKey()));
    EXPECT_EQ(stored(PROP_SERVER_AUTH_KEY), keyText(authKey()));
    EXPECT_EQ(stored(PROP_SERVER_VERIFICATION_KEY), keyText(serverKey()));  // pinned on first use
    conn->Disconnect();
    EXPECT_FALSE(conn->IsConnected());

    // The next connect goes straight to the saved prefix, and with the keys known it needs no exchange.
    ASSERT_EQ(conn->Connect(), 0);
    EXPECT_EQ(server.paths().size(), 2u);
}

TEST_F(ConnectionTest, EveryCandidateNotFoundFails) {
    MsgServer server([](const HttpRequest&) { return status(404); });
    auto conn = connection(server);
    EXPECT_NE(conn->Connect(), 0);
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/tm", kRelay1 + "tm", kRelay2 + "tm", "/tm"}));
    EXPECT_EQ(stored(PROP_URL_PREFIX), "<none>");
}

TEST_F(ConnectionTest, CompanyZeroTriesOnlyTheLastCandidate) {
    MsgServer server([](const HttpRequest&) { return keyReply(&serverKey()); });
    auto conn = connection(server, "0");
    ASSERT_EQ(conn->Connect(), 0);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/tm"}));
    EXPECT_EQ(stored(PROP_URL_PREFIX), "/");
}

TEST_F(ConnectionTest, ConfiguredPrefixIsCompletedAndSavedBeforeTheFirstAttempt) {
    ASSERT_EQ(config().WriteUserProperty(PROP_URL_PREFIX, "/relay"), CFGERR_VELKO_SUCCESS);
    std::string savedAtRequest;
    MsgServer server([&](const HttpRequest&) {
        savedAtRequest = stored(PROP_URL_PREFIX);
        return keyReply(&serverKey());
    });
    auto conn = connection(server);
    ASSERT_EQ(conn->Connect(), 0);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/relay/42/tm"}));
    EXPECT_EQ(savedAtRequest, "/relay/42/");
}

TEST_F(ConnectionTest, UnauthorizedIsRetriedOnceAndRememberedForTheNextConnect) {
    MsgServer server([](const HttpRequest& r) {
        if (r.target == "/tm")
            return status(404);
        return status(401);
    });
    auto conn = connection(server);
    const I32 code = conn->Connect();
    EXPECT_NE(code, 0);
    EXPECT_EQ(GetLastErr()->ErrorCode(), code);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/tm", kRelay1 + "tm", kRelay1 + "tm"}));
    EXPECT_EQ(LastUnauthorizedCandidateForTesting(), 1);
    conn->Disconnect();

    auto next = connection(server);
    EXPECT_NE(next->Connect(), 0);
    EXPECT_EQ(server.paths().size(), 5u);
    EXPECT_EQ(server.paths()[3], kRelay1 + "tm");  // straight to the candidate that answered 401
}

TEST_F(ConnectionTest, ServerKeyTrustRules) {
    struct Case {
        const char* what;
        std::optional<std::string> pinned;  // stored verification key
        const char* trustFirstUse;          // property 10006, null: not stored
        const testsupport::TmServerKey* sent;
        I32 expected;
        bool keysStored;
    };
    const Case cases[] = {
        {"none pinned: the first key is pinned", std::nullopt, nullptr, &serverKey(), 0, true},
        {"empty pinned counts as none", std::string(), nullptr, &serverKey(), 0, true},
        {"the same key", keyText(serverKey()), nullptr, &serverKey(), 0, true},
        {"a different key", keyText(otherServerKey()), nullptr, &serverKey(), kConnErrKeyVerification, false},
        {"no first-use trust", std::nullopt, "0", &serverKey(), kConnErrKeyVerification, false},
        {"an empty key", std::nullopt, nullptr, nullptr, MapTLStatusToError(kTLStatusOldPublicKey), false},
    };
    MsgServer server([&](const HttpRequest&) { return keyReply(&serverKey()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(config().DeleteConfig());
        ASSERT_EQ(config().WriteUserProperty(PROP_USE_HTTPS, "0"), CFGERR_VELKO_SUCCESS);
        if (c.pinned) {
            ASSERT_EQ(SetServerVerificationKeyProperty(c.pinned->c_str(), nullptr), 0);
        }
        if (c.trustFirstUse) {
            ASSERT_EQ(config().WriteUserProperty(PROP_TRUST_SERVER_KEY_ON_FIRST_USE, c.trustFirstUse),
                      CFGERR_VELKO_SUCCESS);
        }
        const testsupport::TmServerKey* sent = c.sent;
        MsgServer keyed([sent](const HttpRequest&) { return keyReply(sent); });
        auto conn = connection(keyed, "0");
        EXPECT_EQ(conn->Connect(), c.expected);
        EXPECT_EQ(conn->IsConnected(), c.expected == 0);
        if (c.keysStored) {
            EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), keyText(serverKey()));
            EXPECT_EQ(stored(PROP_SERVER_VERIFICATION_KEY), keyText(serverKey()));
        } else {
            EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), "<none>");
            EXPECT_EQ(stored(PROP_SERVER_AUTH_KEY), "<none>");
            EXPECT_EQ(stored(PROP_SERVER_VERIFICATION_KEY), c.pinned ? *c.pinned : "<none>");
            EXPECT_EQ(stored(PROP_URL_PREFIX), "<none>");
            // Nothing can be sent under a refused key.
            const size_t before = keyed.paths().size();
            EXPECT_NE(conn->SendRequest("tm", "tm://a", "tm://b", nullptr, nullptr), 0);
            EXPECT_EQ(keyed.paths().size(), before);
        }
    }
}

TEST_F(ConnectionTest, StoredKeysThatDisagreeWithThePinnedKeyAreFetchedAgain) {
    MsgServer server([](const HttpRequest&) { return keyReply(&serverKey()); });
    ASSERT_EQ(SetServerVerificationKeyProperty(keyText(serverKey()).c_str(), nullptr), 0);
    ASSERT_EQ(SetServerPublicKeyProperty(keyText(otherServerKey()).c_str(), nullptr), 0);
    ASSERT_EQ(SetServerAuthKeyProperty(keyText(otherServerKey()).c_str(), nullptr), 0);
    auto conn = connection(server, "0");
    ASSERT_EQ(conn->Connect(), 0);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/tm"}));  // the exchange ran
    EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), keyText(serverKey()));
    EXPECT_EQ(stored(PROP_SERVER_AUTH_KEY), keyText(authKey()));

    // Keys that agree are used as they are: no exchange.
    conn->Disconnect();
    ASSERT_EQ(conn->Connect(), 0);
    EXPECT_EQ(server.paths().size(), 1u);
}

TEST_F(ConnectionTest, ConnectionIdPool) {
    MsgServer server([](const HttpRequest&) { return keyReply(&serverKey()); });
    auto first = connection(server, "0");
    auto second = connection(server, "0");
    ASSERT_EQ(first->Connect(), 0);
    ASSERT_EQ(second->Connect(), 0);
    EXPECT_EQ(first->ConnectionId(), "1");
    EXPECT_EQ(second->ConnectionId(), "2");
    first->Disconnect();
    EXPECT_EQ(first->ConnectionId(), "");

    auto named = connection(server, "0");
    named->SetConnectionName("S2D");
    named->SetConnectionName(nullptr);  // ignored
    ASSERT_EQ(named->Connect(), 0);
    EXPECT_EQ(named->ConnectionId(), "S2D");
    EXPECT_STREQ(named->GetConnectionName(), "S2D");

    auto third = connection(server, "0");
    ASSERT_EQ(third->Connect(), 0);
    EXPECT_EQ(third->ConnectionId(), "1");
    // Reconnecting keeps the id it holds.
    ASSERT_EQ(third->Connect(), 0);
    EXPECT_EQ(third->ConnectionId(), "1");
    auto fourth = connection(server, "0");
    ASSERT_EQ(fourth->Connect(), 0);
    EXPECT_EQ(fourth->ConnectionId(), "3");
}

TEST_F(ConnectionTest, HttpsIsTheDefaultAndTheCertificateIsChecked) {
    EXPECT_TRUE(config().DeleteConfig());  // UseHTTPS not stored
    testsupport::TempDir dir("conn-tls");
    testsupport::TestPki pki(dir.path().string());
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, ""};
    testsupport::HttpTestServer server([](const HttpRequest&) { return keyReply(&serverKey()); }, &tls);
    auto conn = std::make_unique<qd::CqdConnection>("127.0.0.1", server.port(), "0", "name", "", "user", "pw",
                                                    false, false, false);
    // A server whose certificate does not chain to a trusted root is never sent a request.
    EXPECT_NE(conn->Connect(), 0);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), "<none>");
    conn->Disconnect();

    HttpCommMgr::resetProcessState();
    platform::TlsSettings settings;
    const std::vector<uint8_t> pem(pki.caCertPem.begin(), pki.caCertPem.end());
    ASSERT_TRUE(platform::Certificate::parseList(pem, settings.anchors));
    HttpCommMgr::setTlsSettings(settings);
    const I32 rc = conn->Connect();
    HttpCommMgr::setTlsSettings({});
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/tm");
    EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), keyText(serverKey()));
}

namespace {

class BytesSource final : public TMReadFunction {
  public:
    explicit BytesSource(std::string data) : data_(std::move(data)) {}
    I32 Read(UI8* buffer, I32 size) override {
        if (buffer == nullptr)
            return size == kTMReleaseSize ? 0 : -1;
        const size_t n = std::min(static_cast<size_t>(size), data_.size() - pos_);
        std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<I32>(n);
    }

  private:
    std::string data_;
    size_t pos_ = 0;
};

// Answers the key request, then decodes each request with the server's key and echoes its payload back.
class EchoServer {
  public:
    EchoServer()
        : http_([this](const HttpRequest& r) {
              std::lock_guard<std::mutex> lock(mutex_);
              const testsupport::Bytes wire(r.body.begin(), r.body.end());
              std::string why;
              auto m = testsupport::tmDecodeRequest(wire, &serverKey(), {}, &why);
              if (!m) {
                  ADD_FAILURE() << "server could not decode: " << why;
                  return status(500);
              }
              if (m->type == kTMTypePublicKeyRequest)
                  return keyReply(&serverKey());
              seen_.push_back(*m);
              testsupport::TmResponse answer;
              answer.type = kTMTypeRequest;
              answer.encrypted = m->encrypted;
              answer.responseKey = m->bodyKey;
              answer.payload = m->payload;
              const testsupport::Bytes out = testsupport::tmEncodeResponse(answer);
              HttpReply reply;
              reply.body.assign(out.begin(), out.end());
              reply.add("Content-Type", "application/octet-stream");
              return reply;
          }) {}
    uint16_t port() const { return http_.port(); }
    std::vector<HttpRequest> requests() const { return http_.requests(); }
    std::vector<testsupport::TmMessage> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::vector<testsupport::TmMessage> seen_;
    testsupport::HttpTestServer http_;
};

// Sends one request and reads the answer to its end: the bytes, and the code of the read that ended it.
constexpr size_t kReadPiece = 7;  // several reads per answer
constexpr int kMaxPolls = 3000;
std::string roundTrip(qd::CqdConnection& conn, const std::string& body, qd::CqdRequestOptions* options,
                      I32* lastCode) {
    *lastCode = conn.SendRequest("tm", "qd://", "qd://rmi", std::make_unique<BytesSource>(body), options);
    if (*lastCode != 0)
        return {};
    // The wait is a poll: 0 while the answer has not arrived.
    I32 waited = 0;
    for (int polls = 0; waited == 0 && polls < kMaxPolls; ++polls) {
        waited = TLWaitForResponse(conn.Session());
        if (waited == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waited <= 0) {
        *lastCode = -1;
        return {};
    }
    std::string out;
    for (;;) {
        char buffer[kReadPiece];
        UI32 n = 0;
        *lastCode = conn.ReadResponse(buffer, sizeof(buffer), &n);
        if (*lastCode != 0)
            return out;
        out.append(buffer, n);
    }
}

}  // namespace

TEST_F(ConnectionTest, RequestsCarryTheHeadersAndTheConfiguredCoding) {
    EchoServer server;
    auto conn = std::make_unique<qd::CqdConnection>("127.0.0.1", server.port(), "0", "name", "", "user", "pw",
                                                    false, false, false);
    ASSERT_EQ(conn->Connect(), 0);
    qd::CqdRequestOptions options;
    options.setQorPassport("PASSPORT-1");
    I32 last = 0;
    EXPECT_EQ(roundTrip(*conn, "hello messaging", &options, &last), "hello messaging");
    // The end of the answer is a failed read: the connection is then disconnected.
    EXPECT_EQ(last, kConnErrSendRequest);
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_EQ(conn->Session(), nullptr);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].header("qor-passport"), "PASSPORT-1");
    EXPECT_EQ(server.requests()[1].header("X-ZYR-APPCID"), testDeviceId());
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_TRUE(server.seen()[0].encrypted);
    EXPECT_NE(server.seen()[0].compression, 0);

    // Without a passport only the device line goes; compression and encryption follow properties 1307 and 1308.
    ASSERT_EQ(config().WriteUserProperty(PROP_COMPRESSION_ENABLED, "0"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_ENCRYPTION_ENABLED, "0"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(conn->Connect(), 0);
    EXPECT_EQ(roundTrip(*conn, "plain and longer", nullptr, &last), "plain and longer");
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_FALSE(server.requests()[2].has("qor-passport"));
    EXPECT_EQ(server.requests()[2].header("X-ZYR-APPCID"), testDeviceId());
    ASSERT_EQ(server.seen().size(), 2u);
    EXPECT_FALSE(server.seen()[1].encrypted);
    EXPECT_EQ(server.seen()[1].compression, 0);
}

TEST_F(ConnectionTest, SendWithoutSessionAndStopFromAnotherThread) {
    qd::CqdConnection conn("127.0.0.1", 1, "0", "name", "", "user", "pw", false, false, false);
    EXPECT_EQ(conn.SendRequest("tm", "a", "b", nullptr, nullptr), kConnErrSessionInit);
    EXPECT_EQ(GetLastErr()->ErrorCode(), kConnErrSessionInit);
    EXPECT_EQ(conn.CancelRequest(), 0);
    std::thread other([&] { conn.StopOutstandingRequest(); });
    other.join();
    EXPECT_TRUE(conn.UserCancelled());
    // Nothing listens on port 1: the server cannot be reached, and Connect clears the cancel flag.
    EXPECT_EQ(conn.Connect(), kConnErrNoServer);
    EXPECT_FALSE(conn.UserCancelled());
}
