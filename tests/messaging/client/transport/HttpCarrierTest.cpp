// The HTTP carrier against our own HTTP server on 127.0.0.1: chunked bodies, relay-server headers, statuses,
// cookies, challenges, cancelling from another thread, TLS trust, and the answer parser's refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "messaging/client/transport/ChannelAdapter.h"
#include "messaging/client/transport/ChunkedBuffer.h"
#include "messaging/client/transport/HttpAuth.h"
#include "messaging/client/transport/HttpCommDelegate.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/client/transport/HttpCookieStore.h"
#include "messaging/client/transport/HttpResponseParser.h"
#include "platform/net/Certificate.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"
#include "support/SpanishLocale.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpTestServer;

class TextSource final : public TMReadFunction {
  public:
    explicit TextSource(std::string text, size_t step = 5000) : text_(std::move(text)), step_(step) {}
    I32 Read(UI8* buffer, I32 size) override {
        if (buffer == nullptr)
            return size == -1 ? 0 : -1;
        const size_t n = std::min({static_cast<size_t>(size), step_, text_.size() - pos_});
        std::memcpy(buffer, text_.data() + pos_, n);
        pos_ += n;
        return static_cast<I32>(n);
    }

  private:
    std::string text_;
    size_t step_;
    size_t pos_ = 0;
};

class FailingSource final : public TMReadFunction {
  public:
    I32 Read(UI8*, I32) override { return -9; }
};

struct RecordingDelegate : HttpCommDelegate {
    std::mutex mutex;
    std::vector<int> errors;
    std::vector<int> httpsErrors;
    std::vector<int> interruptions;
    std::vector<HttpChallengeInfo> challenges;
    std::optional<HttpCredential> answer;
    int networkStatus = 0;
    HttpTrustAnswer trust = HttpTrustAnswer::noAnswer;
    HttpTrustAnswer serverTrust(const std::string&, const std::string&) override { return trust; }
    void httpError(int status, const std::string&, const HttpHeaderList&) override {
        std::lock_guard<std::mutex> l(mutex);
        errors.push_back(status);
    }
    void httpsError(int code, const std::string&) override { httpsErrors.push_back(code); }
    std::optional<HttpCredential> challenge(const HttpChallengeInfo& info) override {
        challenges.push_back(info);
        return answer;
    }
    void networkStatusChanged(int status) override { networkStatus = status; }
    void interrupted(int code) override { interruptions.push_back(code); }
};

class HttpCarrierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HttpCommMgr::resetProcessState();
        HttpCookieStore::shared().RemoveAll();
        HttpCredentialStore::shared().RemoveAll();
        delegate = std::make_shared<RecordingDelegate>();
        setHttpCommDelegate(delegate);
    }
    void TearDown() override {
        setHttpCommDelegate(nullptr);
        HttpCommMgr::resetProcessState();
        HttpCommMgr::setTlsSettings({});
        HttpCookieStore::shared().RemoveAll();
        HttpCredentialStore::shared().RemoveAll();
    }
    std::unique_ptr<HttpCommMgr> channel(uint16_t port, I32 protocol = kHttpProtocolHttp) {
        HttpTransportParams params;
        params.protocol = protocol;
        std::unique_ptr<HttpCommMgr> out;
        EXPECT_EQ(CMACreate(params, "127.0.0.1", port, &out), 0);
        return out;
    }
    // Sends, then reads the whole answer: its bytes, and the last read result (-3 once complete).
    static std::string exchange(HttpCommMgr& c, const std::string& path, TMReadFunctionPtr body, I32* sendResult,
                                I32* lastRead) {
        *sendResult = CMASendRequest(&c, path.c_str(), std::move(body));
        std::string got;
        *lastRead = 0;
        if (*sendResult != 0)
            return got;
        for (;;) {
            UI8 buffer[7];
            I32 n = 0;
            *lastRead = CMARead(&c, buffer, sizeof(buffer), &n);
            got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
            if (*lastRead != 0)
                return got;
        }
    }
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(HttpCarrierTest, PostsChunkedBodiesAndCarriesRelayCookies) {
    std::atomic<int> replyKind{0};
    HttpTestServer server([&](const HttpRequest&) {
        HttpReply reply;
        reply.body = "answer bytes";
        if (replyKind == 0)
            reply.add("Qvt-Rs-Set-Cookie", "RS1");
        if (replyKind == 2)
            reply.status = 400, reply.reason = "Bad Request";
        return reply;
    });
    const std::string body(70000, 'b');  // more than one 32 KiB pull
    auto a = channel(server.port());
    httpCommSetHeaders(a.get(), "X-Passport: p1\r\nX-Conn: a:b:c\r\nno colon line");
    I32 sent = 0, last = 0;
    EXPECT_EQ(exchange(*a, "/tm", std::make_unique<TextSource>(body), &sent, &last), "answer bytes");
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(last, kHttpEndOfBody);
    EXPECT_EQ(a->relayServerCookie(), "RS1");

    replyKind = 1;
    auto b = channel(server.port());
    exchange(*b, "/tm", std::make_unique<TextSource>("x"), &sent, &last);  // a new manager: homing cookie only
    exchange(*a, "tm", nullptr, &sent, &last);                             // the first again, as GET
    replyKind = 2;
    exchange(*a, "/tm", std::make_unique<TextSource>("y"), &sent, &last);  // 400 forgets the homing cookie
    EXPECT_EQ(last, TLERR_Fail);
    replyKind = 1;
    exchange(*b, "/tm", std::make_unique<TextSource>("z"), &sent, &last);

    const auto r = server.requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].method, "POST");
    EXPECT_TRUE(r[0].chunkedBody);
    EXPECT_EQ(r[0].body, body);
    EXPECT_EQ(r[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r[0].header("Qvt-Rs-Cookie"), "reset");
    EXPECT_FALSE(r[0].has("Qvt-Rs-Homing-Cookie"));
    EXPECT_EQ(r[0].header("X-Passport"), "p1");
    EXPECT_EQ(r[0].header("X-Conn"), "a:b:c");
    EXPECT_EQ(r[1].header("Qvt-Rs-Cookie"), "reset");
    EXPECT_EQ(r[1].header("Qvt-Rs-Homing-Cookie"), "RS1");
    EXPECT_EQ(r[2].method, "GET");
    EXPECT_EQ(r[2].target, "/tm");
    EXPECT_EQ(r[2].body, "");
    EXPECT_EQ(r[2].header("Qvt-Rs-Cookie"), "RS1");
    EXPECT_EQ(r[3].header("Qvt-Rs-Homing-Cookie"), "RS1");
    EXPECT_FALSE(r[4].has("Qvt-Rs-Homing-Cookie"));
}

TEST_F(HttpCarrierTest, StatusesDecideSuccessAndNoRedirectIsFollowed) {
    struct Case {
        int status;
        bool suppress;
        bool success;
        bool callback;
    };
    const Case cases[] = {
        {200, false, true, false}, {204, false, true, false}, {302, false, false, true},
        {301, false, false, true}, {404, true, false, false}, {404, false, false, true},
        {500, true, false, true},
    };
    for (const auto& c : cases) {
        HttpTestServer server([&](const HttpRequest&) {
            HttpReply reply;
            reply.status = c.status;
            reply.reason = "X";
            if (c.status != 204)
                reply.body = "body";
            if (c.status / 100 == 3)
                reply.add("Location", "http://127.0.0.1:1/elsewhere");
            return reply;
        });
        delegate->errors.clear();
        auto ch = channel(server.port());
        httpCommSuppressErrorCallback(ch.get(), c.suppress);
        I32 sent = 0, last = 0;
        const std::string got = exchange(*ch, "/tm", std::make_unique<TextSource>("q"), &sent, &last);
        EXPECT_EQ(sent, 0) << c.status;
        EXPECT_EQ(last, c.success ? kHttpEndOfBody : TLERR_Fail) << c.status;
        if (!c.success) {
            EXPECT_EQ(got, "") << "an error body is not delivered";
        }
        EXPECT_EQ(httpCommLastResponseCode(ch.get()), c.status);
        EXPECT_EQ(delegate->errors.size(), c.callback ? 1u : 0u) << c.status;
        HttpCommStatusBlock status;
        httpCommStatus(ch.get(), &status);
        EXPECT_EQ(status.status, c.success ? kHttpStatusOk : kHttpStatusFailed);
        EXPECT_FALSE(status.timedOut);
        EXPECT_EQ(server.requests().size(), 1u) << "redirects are never followed";
    }
    EXPECT_EQ(httpCommLastResponseCode(nullptr), 0);
}

TEST_F(HttpCarrierTest, FailuresOfTheSendSide) {
    // Nothing listens on this port once the server is gone.
    uint16_t port = 0;
    {
        HttpTestServer gone([](const HttpRequest&) { return HttpReply{}; });
        port = gone.port();
    }
    auto ch = channel(port);
    EXPECT_EQ(CMASendRequest(ch.get(), "/tm", std::make_unique<TextSource>("x")), eTLStatus_NoServer);

    HttpTestServer server([](const HttpRequest&) { return HttpReply{}; });
    auto ok = channel(server.port());
    EXPECT_EQ(CMASendRequest(ok.get(), "/tm", std::make_unique<FailingSource>()), -kHttpCodeFailure);
    EXPECT_EQ(CMASendRequest(ok.get(), "/t m", nullptr), -kHttpCodeFailure) << "no blank in a request line";
    EXPECT_EQ(CMASendRequest(nullptr, "/tm", nullptr), -kHttpCodeFailure);
    EXPECT_EQ(httpCommSelect(nullptr), -1);
    auto fresh = channel(server.port());
    I32 n = 0;
    UI8 b[4];
    EXPECT_EQ(httpCommSelect(fresh.get()), -1) << "no exchange yet";
    EXPECT_EQ(httpCommRead(fresh.get(), b, 4, &n), TLERR_Fail);
}

TEST_F(HttpCarrierTest, CookiesGoBackToTheirHostAndPath) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply;
        if (r.target == "/app/login") {
            reply.add("Set-Cookie", "sid=abc; Path=/app");
            reply.add("Set-Cookie", "wide=1; Domain=example.com");  // not ours to set
            reply.add("Set-Cookie", "gone=1; Max-Age=0");
        }
        return reply;
    });
    HttpValueTable appCookies = {{"app", {"v1"}}};
    HttpCommMgr::setHttpHeaders(nullptr, &appCookies);
    auto ch = channel(server.port());
    I32 sent = 0, last = 0;
    exchange(*ch, "/app/login", std::make_unique<TextSource>("x"), &sent, &last);
    exchange(*ch, "/app/tm", std::make_unique<TextSource>("x"), &sent, &last);
    exchange(*ch, "/other", std::make_unique<TextSource>("x"), &sent, &last);
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].header("Cookie"), "app=v1");
    EXPECT_EQ(r[1].header("Cookie"), "app=v1; sid=abc");
    EXPECT_EQ(r[2].header("Cookie"), "app=v1");
}

TEST(HttpCookieStoreRules, DomainsMatchAtADotBoundary) {
    struct Case {
        const char* host;
        const char* domain;
        bool match;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},      {"a.example.com", "example.com", true},
        {"badexample.com", "example.com", false},  {"example.com", "a.example.com", false},
        {"A.Example.COM", "example.com", true},    {"1.2.3.4", "2.3.4", false},
        {"xexample.com", "example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpCookieStore::DomainMatches(c.host, c.domain), c.match) << c.host << " / " << c.domain;

    HttpCookieStore store;
    EXPECT_TRUE(store.SetFromHeader("d=1; Domain=.example.com; Path=/", "www.example.com", "/x"));
    EXPECT_FALSE(store.SetFromHeader("e=1; Domain=other.com", "www.example.com", "/x"));
    EXPECT_TRUE(store.SetFromHeader("h=2", "www.example.com", "/dir/page"));
    EXPECT_TRUE(store.SetFromHeader("s=3; Secure", "www.example.com", "/"));
    EXPECT_EQ(store.CookieHeader("api.example.com", "/", false), "d=1");
    EXPECT_EQ(store.CookieHeader("badexample.com", "/", true), "");
    EXPECT_EQ(store.CookieHeader("www.example.com", "/dir/x", false), "d=1; h=2");
    EXPECT_EQ(store.CookieHeader("www.example.com", "/dirt", false), "d=1");
    EXPECT_EQ(store.CookieHeader("www.example.com", "/", true), "d=1; s=3");
    EXPECT_FALSE(store.SetFromHeader("novalue", "www.example.com", "/"));
    EXPECT_FALSE(store.SetFromHeader("x=1\r\nInjected: y", "www.example.com", "/"));
}

// An Expires date is English whatever the C library's locale (a rep's desktop runs es_ES.UTF-8): a date in the past
// removes the cookie, one in the future keeps it until then, in both of the forms servers send.
TEST(HttpCookieStoreRules, ExpiresDatesReadTheSameUnderTheSpanishLocale) {
    testsupport::SpanishLocale spanish;
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    struct Case {
        const char* expires;
        bool kept;
        int64_t at;  // seconds since 1970, when kept
    };
    const Case cases[] = {
        {"Thu, 01 Jan 1970 00:00:00 GMT", false, 0},
        {"Sun, 06 Nov 1994 08:49:37 GMT", false, 0},
        {"Fri, 31 Dec 2100 23:59:59 GMT", true, 4133980799},
        {"Friday, 31-Dec-2100 23:59:59 GMT", true, 4133980799},
        {"fri, 31 dec 2100 23:59:59 GMT", true, 4133980799},
    };
    for (const auto& c : cases) {
        HttpCookieStore store;
        ASSERT_TRUE(store.SetFromHeader("sid=old", "www.example.com", "/"));
        store.SetFromHeader(std::string("sid=new; Expires=") + c.expires, "www.example.com", "/");
        const auto cookies = store.Cookies();
        ASSERT_EQ(cookies.size(), c.kept ? 1u : 0u) << c.expires;
        if (c.kept) {
            ASSERT_TRUE(cookies[0].expires) << c.expires;
            EXPECT_EQ(std::chrono::system_clock::to_time_t(*cookies[0].expires), c.at) << c.expires;
        }
    }
}

TEST_F(HttpCarrierTest, BasicAndDigestChallengesAbandonTheExchangeAndArmTheNext) {
    for (const std::string scheme : {"Basic", "Digest"}) {
        HttpCredentialStore::shared().RemoveAll();
        std::string failure;
        std::mutex m;
        HttpTestServer server([&](const HttpRequest& r) {
            HttpReply reply;
            auto auth = r.header("Authorization");
            if (!auth) {
                reply.status = 401;
                reply.reason = "Unauthorized";
                reply.add("WWW-Authenticate", scheme == "Basic"
                                                  ? "Basic realm=\"msg\""
                                                  : "Digest realm=\"msg\", nonce=\"n0nce\", qop=\"auth\", opaque=\"op\"");
                return reply;
            }
            bool good = false;
            if (scheme == "Basic") {
                good = *auth == testsupport::basicCredentials("user", "pw");
            } else {
                auto p = testsupport::parseAuthParams(*auth);
                const std::string expected = testsupport::digestResponse(
                    "user", "msg", "pw", "MD5", "n0nce", testsupport::authParam(p, "nc"),
                    testsupport::authParam(p, "cnonce"), "auth", r.method, r.target);
                good = testsupport::authParam(p, "response") == expected && testsupport::authParam(p, "uri") == r.target &&
                       testsupport::authParam(p, "opaque") == "op";
            }
            if (!good) {
                std::lock_guard<std::mutex> l(m);
                failure = *auth;
                reply.status = 403;
            }
            reply.body = "welcome";
            return reply;
        });
        delegate->answer = HttpCredential{"user", "pw"};
        delegate->challenges.clear();
        auto ch = channel(server.port());
        ASSERT_EQ(CMASendRequest(ch.get(), "/tm", std::make_unique<TextSource>("x")), 0);
        EXPECT_EQ(httpCommSelect(ch.get()), -1);
        EXPECT_EQ(ch->readCode(), kHttpCodeAbandoned) << scheme;
        EXPECT_EQ(delegate->networkStatus, 1);
        ASSERT_EQ(delegate->challenges.size(), 1u);
        EXPECT_EQ(delegate->challenges[0].scheme, scheme);
        EXPECT_EQ(delegate->challenges[0].realm, "msg");
        I32 sent = 0, last = 0;
        EXPECT_EQ(exchange(*ch, "/tm?a=1", std::make_unique<TextSource>("x"), &sent, &last), "welcome") << failure;
        EXPECT_EQ(last, kHttpEndOfBody);
    }
    // Without an answer the challenge is an HTTP error like any other.
    HttpCredentialStore::shared().RemoveAll();
    delegate->answer.reset();
    HttpTestServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.status = 401;
        reply.add("WWW-Authenticate", "Basic realm=\"x\"");
        return reply;
    });
    auto ch = channel(server.port());
    ASSERT_EQ(CMASendRequest(ch.get(), "/tm", std::make_unique<TextSource>("x")), 0);
    EXPECT_EQ(httpCommSelect(ch.get()), -1);
    EXPECT_EQ(ch->readCode(), kHttpCodeFailure);
}

TEST_F(HttpCarrierTest, CancelFromAnotherThreadEndsTheWaitAtOnce) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    HttpTestServer server([&](const HttpRequest&) {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return release; });
        return HttpReply{};
    });
    auto ch = channel(server.port());
    httpCommSetTimeout(ch.get(), 3600);  // only the cancel can end this wait
    ASSERT_EQ(CMASendRequest(ch.get(), "/tm", std::make_unique<TextSource>("x")), 0);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CMACancelRequest(ch.get());
    });
    EXPECT_EQ(CMASelect(ch.get()), -1);
    canceller.join();
    HttpCommStatusBlock status;
    CMAGetStatus(ch.get(), &status);
    EXPECT_EQ(status.status, kHttpStatusFailed);
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
}

TEST_F(HttpCarrierTest, SelectWaitsForItsTimeoutOrLooksOnce) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    HttpTestServer server([&](const HttpRequest&) {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return release; });
        HttpReply reply;
        reply.body = "late";
        return reply;
    });
    auto ch = channel(server.port());
    ASSERT_EQ(CMASendRequest(ch.get(), "/tm", std::make_unique<TextSource>("x")), 0);
    httpCommSetTimeout(ch.get(), 0);
    EXPECT_EQ(CMASelect(ch.get()), 0) << "no waiting: nothing there yet";
    httpCommSetTimeout(ch.get(), 1);
    EXPECT_EQ(CMASelect(ch.get()), kHttpSelectTimeout);
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    httpCommSetTimeout(ch.get(), 60);
    EXPECT_GT(CMASelect(ch.get()), 0) << "the answer still arrives after a select time-out";
    UI8 buffer[16];
    I32 n = 0;
    EXPECT_EQ(CMARead(ch.get(), buffer, sizeof(buffer), &n), kHttpEndOfBody);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(n)), "late");
}

TEST_F(HttpCarrierTest, TlsChecksTheCertificateAndTheName) {
    testsupport::TempDir dir("transport-tls");
    testsupport::TestPki pki(dir.path().string());
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, ""};
    HttpTestServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.body = "over tls";
        return reply;
    }, &tls);
    // Without our test CA among the anchors the server is not trusted.
    auto untrusted = channel(server.port(), kHttpProtocolHttps);
    EXPECT_EQ(CMASendRequest(untrusted.get(), "/tm", std::make_unique<TextSource>("x")), -kHttpCodeFailure);
    EXPECT_EQ(delegate->httpsErrors, std::vector<int>{kHttpsServerUntrusted});

    platform::TlsSettings settings;
    const std::vector<uint8_t> pem(pki.caCertPem.begin(), pki.caCertPem.end());
    ASSERT_TRUE(platform::Certificate::parseList(pem, settings.anchors));
    HttpCommMgr::setTlsSettings(settings);
    auto trusted = channel(server.port(), kHttpProtocolHttps);
    I32 sent = 0, last = 0;
    EXPECT_EQ(exchange(*trusted, "/tm", std::make_unique<TextSource>("x"), &sent, &last), "over tls");
    EXPECT_EQ(last, kHttpEndOfBody);

    testsupport::ServerTls wrong{pki.wrongNameCertFile, pki.wrongNameKeyFile, ""};
    HttpTestServer wrongName([](const HttpRequest&) { return HttpReply{}; }, &wrong);
    auto misnamed = channel(wrongName.port(), kHttpProtocolHttps);
    EXPECT_EQ(CMASendRequest(misnamed.get(), "/tm", std::make_unique<TextSource>("x")), -kHttpCodeFailure);

    // Once the user declines a certificate, no channel of the process sends again.
    delegate->trust = HttpTrustAnswer::decline;
    EXPECT_EQ(CMASendRequest(misnamed.get(), "/tm", std::make_unique<TextSource>("x")), -kHttpCodeFailure);
    const size_t before = server.requests().size();
    auto later = channel(server.port(), kHttpProtocolHttps);
    EXPECT_EQ(CMASendRequest(later.get(), "/tm", std::make_unique<TextSource>("x")), -kHttpCodeFailure);
    EXPECT_EQ(server.requests().size(), before);
}

TEST(HttpResponseParserTable, AcceptsAndRefusesAnswers) {
    struct Case {
        const char* name;
        std::string wire;
        bool ok;
        std::string body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", true, "abc"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1;x=y\r\nc\r\n0\r\nT: 1\r\n\r\n", true,
         "abc"},
        {"interim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", true, ""},
        {"bare LF", "HTTP/1.0 200 OK\nContent-Length: 1\n\nz", true, "z"},
        {"both framings", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", false, ""},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false, ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, ""},
        {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n", false, ""},
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, ""},
        {"chunk without CRLF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\naX\r\n", false, ""},
        {"status", "HTTP/1.1 20 OK\r\n\r\n", false, ""},
        {"not http", "SSH-2.0-x\r\n\r\n", false, ""},
        {"folded", "HTTP/1.1 200 OK\r\nA: b\r\n  c\r\n\r\n", false, ""},
        {"long line", "HTTP/1.1 200 OK\r\nA: " + std::string(9000, 'a') + "\r\n\r\n", false, ""},
        {"truncated", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", false, ""},
    };
    for (const auto& c : cases) {
        HttpResponseParser parser;
        std::string body;
        parser.Feed(reinterpret_cast<const uint8_t*>(c.wire.data()), c.wire.size(),
                    [&](const uint8_t* d, size_t n) { body.append(reinterpret_cast<const char*>(d), n); });
        if (!parser.done())
            parser.FeedEnd();
        EXPECT_EQ(parser.done(), c.ok) << c.name << ": " << parser.error();
        if (c.ok) {
            EXPECT_EQ(body, c.body) << c.name;
        }
    }
    std::string many = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 200; ++i)
        many += "H" + std::to_string(i) + ": v\r\n";
    many += "\r\n";
    HttpResponseParser parser;
    parser.Feed(reinterpret_cast<const uint8_t*>(many.data()), many.size(), nullptr);
    EXPECT_TRUE(parser.failed()) << "header count is bounded";
}

TEST(ChunkedBufferReads, TakePiecesInOrder) {
    ChunkedBuffer b;
    uint8_t out[16] = {};
    EXPECT_EQ(b.readData(out, 4), 0u);
    b.appendData({1, 2, 3});
    b.appendData({4, 5});
    b.appendData({6, 7, 8, 9});
    EXPECT_EQ(b.readData(out, 2), 2u);
    EXPECT_EQ(b.length(), 7u) << "only the unread rest of the first piece counts";
    EXPECT_EQ(b.readData(out, 1), 1u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(b.readData(out, 5), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{4, 5, 6, 7, 8}));
    EXPECT_TRUE(b.isDataAvailable());
    EXPECT_EQ(b.readData(out, 5), 1u);
    EXPECT_FALSE(b.isDataAvailable());
}

}  // namespace
