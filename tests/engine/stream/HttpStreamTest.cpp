/*
 * Runs the HTTP stream layer against scripted servers, proxies and a real nginx, and checks both
 * the requests on the wire and the error codes the caller sees. The usual path is open, which
 * builds the stack from parameters, then Connect, send for a POST that ends a request, and readN
 * for the answer. When the POST's reply has no body, reading sends a GET for it. The handlers
 * choose their reply by target or header, and server.requests() keeps what arrived for comparison.
 * Stream and test share one error object, which is cleared before a new open so that old codes do
 * not linger.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include <zlib.h>

#include "engine/stream/CVHttpAuth.h"
#include "engine/stream/CVHttpStream.h"
#include "engine/stream/CVStreamRegistry.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/NginxServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpTestServer;

namespace {

struct HttpStreams : ::testing::Test {
    CVStreamRegistry registry;
    CVStreamError error;
    HttpStreams() {
        // A layer must be registered before a stack that needs it is opened; the zlib layer serves
        // the test that sets the compression parameter.
        cvEnableHttpStream(&registry);
        cvEnableZlibStream(&registry);
        error.Init(&registry.allocator);
    }
    // Takes params by value, so the added host, port and client id do not reach the caller's copy.
    // Returns null when the parameters are refused, with the reason in error.
    std::unique_ptr<CVSyncStream> open(uint16_t port, CVStreamParams params, const char* type = "http") {
        error.Clear();
        params.Add("host", "127.0.0.1");
        params.Add("port", std::to_string(port));
        params.Add("_client_id_", "client-1");
        return cvSyncStreamOpen(&registry, type, &error, params, &registry.allocator);
    }
    // The cast is unchecked: it holds only for a stack whose top layer is the HTTP one, not for a
    // stack with another layer above it.
    static CVHttpStream* http(CVSyncStream& s) { return static_cast<CVHttpStream*>(s.top.get()); }
};

// Echoes the request number as the server must.
HttpReply answer(const HttpRequest& r, std::string body = "") {
    HttpReply reply;
    reply.body = std::move(body);
    // A request without a number gets a reply without one.
    if (auto n = r.header("qz-request-no"))
        reply.add("qz-response-no", *n);
    return reply;
}

// Returns what arrived: fewer than n bytes if the data ends early, none on an error. The two can
// look alike, so a test that expects a failure checks error as well.
std::string readN(CVStream& s, size_t n) {
    std::string out(n, '\0');
    ptrdiff_t r = s.ReadFully(out.data(), n);
    out.resize(r < 0 ? 0 : static_cast<size_t>(r));
    return out;
}

// EndRequest runs only after a complete write. Its argument 1 marks the POST as the end of the
// request, which the server sees as qz-flushed-post. A false result may come from either call.
bool send(CVStream& s, const std::string& text) {
    return s.WriteFully(text.data(), text.size()) == static_cast<ptrdiff_t>(text.size()) && s.EndRequest(1);
}

}  // namespace

TEST_F(HttpStreams, ExactRequestHeaders) {
    HttpTestServer server([](const HttpRequest& r) {
        // The POST gets an empty body on purpose: the client then has to fetch the eight bytes
        // with a GET, which puts a second request on record.
        HttpReply reply = answer(r, r.method == "GET" ? "from-get" : "");
        if (r.method == "POST")
            reply.add("Set-Cookie", "sid=\"a;b\"; Path=/; expires=Wed, 09 Jun 2021 10:18:14 GMT");
        return reply;
    });
    auto s = open(server.port(), {{"url_suffix", "sync/v1"}, {"custom_header", "X-Trace: 7"}});
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "hello"));
    EXPECT_EQ(readN(*s->top, 8), "from-get");
    // Disconnect sends a request of its own, the third one, which carries qz-eos.
    s->top->Disconnect();

    const std::string port = std::to_string(server.port());
    // The client makes the id itself, so the test reads it back and puts it into the expected
    // lines.
    const std::string session = http(*s)->SessionId();
    ASSERT_EQ(session.size(), 36u);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target + " " + requests[0].version, "POST /sync/v1 HTTP/1.1");
    // Comparing the whole list fixes the order of the headers and rules out extra ones, besides
    // checking the values.
    EXPECT_EQ(requests[0].headerLines,
              (std::vector<std::string>{"Content-Type: application/octet-stream", "Content-Length: 5",
                                        "Host: 127.0.0.1:" + port, "qz-client-id: client-1",
                                        "qz-session-id-from-client: " + session, "qz-request-no: 1",
                                        "User-Agent: Corvalden/16.0.0.2087", "X-Trace: 7", "qz-flushed-post:"}));
    EXPECT_EQ(requests[0].body, "hello");
    EXPECT_EQ(requests[1].method + " " + requests[1].target, "GET /sync/v1");
    // The cookie from the POST's reply comes back with its quotes, since the semicolon inside them
    // belongs to the value; Path and expires are not sent. The GET has no content headers, but
    // says how many bytes of the answer are already there: 0.
    EXPECT_EQ(
        requests[1].headerLines,
        (std::vector<std::string>{"Host: 127.0.0.1:" + port, "qz-client-id: client-1",
                                  "qz-session-id-from-client: " + session, "qz-request-no: 2", "Cookie: sid=\"a;b\"",
                                  "qz-GET-bytes: 0", "User-Agent: Corvalden/16.0.0.2087", "X-Trace: 7"}));
    EXPECT_EQ(requests[2].header("qz-eos").value_or(""), "y");
    EXPECT_EQ(requests[2].header("qz-request-no").value_or(""), "3");
    EXPECT_EQ(server.connections(), 1);  // one persistent connection
}

TEST_F(HttpStreams, PathsVersionsAndPersistence) {
    HttpTestServer server([](const HttpRequest& r) { return answer(r, "x"); });
    // With HTTP/1.0 and persistence off, the request has no Host header and announces in
    // qz-connection that the connection is to be closed.
    auto s = open(server.port(), {{"persistent", "0"}, {"version", "1.0"}});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 1), "x");
    s->top->Disconnect();
    auto r = server.requests();
    // Only the first request matters here; Disconnect may add another.
    ASSERT_GE(r.size(), 1u);
    EXPECT_EQ(r[0].target, "/");
    EXPECT_EQ(r[0].version, "HTTP/1.0");
    EXPECT_FALSE(r[0].has("Host"));
    EXPECT_EQ(r[0].header("qz-connection").value_or(""), "close");

    // Persistence is left unset here. HTTP/1.0 closes after a reply unless the client asks for
    // more, so Keep-Alive has to be written out.
    s = open(server.port(), {{"version", "1.0"}});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "b"));
    r = server.requests();
    // The server's record runs on across both streams, so the last entry belongs to this send.
    EXPECT_EQ(r.back().header("Connection").value_or(""), "Keep-Alive");
    EXPECT_EQ(r.back().header("qz-connection").value_or(""), "Keep-Alive");

    // An unsupported version is refused by open itself, before Connect is reached.
    EXPECT_EQ(open(server.port(), {{"version", "2"}}), nullptr);
    EXPECT_EQ(error.Code(), 54);
}

TEST_F(HttpStreams, ResponseNumberAndStatusErrors) {
    HttpTestServer server([](const HttpRequest& r) {
        // Starts from a bare reply and not from answer(), so the wrong number below is not
        // accompanied by the right one.
        HttpReply reply;
        if (r.target == "/wrong-number")
            reply.add("qz-response-no", "99");
        if (r.target == "/missing") {
            reply.status = 404;
            reply.reason = "Not Found";
        }
        if (r.target == "/long")
            reply.add("X-Long", std::string(200, 'z'));
        // With rawHead the body stands for the whole response, status line included, which allows
        // malformed headers to be sent.
        if (r.target == "/badheader")
            reply.rawHead = true, reply.body = "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n";
        if (r.target == "/endless") {
            reply.rawHead = true;
            reply.body = "HTTP/1.1 200 OK\r\n";
            // Each line stays far below the 64-byte limit set further down ("X-Filler: 1099" has
            // 14 characters), so it is their number that is refused and not their length.
            for (int i = 0; i < 1100; ++i)
                reply.body += "X-Filler: " + std::to_string(i) + "\r\n";
            reply.body += "\r\n";
        }
        if (r.target == "/badchunk")
            reply.rawHead = true, reply.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x\r\n";
        return reply;
    });
    struct Case {
        const char* path;
        uint16_t code;
        const char* parameter;
    };
    // A null parameter means that the case checks the code alone. For a malformed header or chunk
    // size, the error hands back the offending line itself.
    for (const Case& c : {Case{"wrong-number", 220, "5000"}, Case{"missing", 86, "404"}, Case{"long", 216, nullptr},
                          Case{"badheader", 216, "no colon here"}, Case{"badchunk", 216, "5;x"},
                          Case{"endless", 216, "too many header lines"}}) {
        SCOPED_TRACE(c.path);
        // The limit of 64 is what makes the header with 200 characters too long.
        auto s = open(server.port(), {{"url_suffix", c.path}, {"_http_max_line", "64"}});
        ASSERT_TRUE(s->top->Connect());
        // The failure may come while sending or while reading, so both are joined here and the
        // code below tells the cases apart.
        EXPECT_FALSE(send(*s->top, "a") && readN(*s->top, 1).size() == 1);
        EXPECT_EQ(error.Code(), c.code);
        if (c.parameter != nullptr) {
            ASSERT_EQ(error.Parameters().size(), 1u);
            EXPECT_EQ(error.Parameters()[0], c.parameter);
        }
    }
}

TEST_F(HttpStreams, ChunkedAnswersAndBufferedResponses) {
    const std::string payload = "0123456789abcdefghijklmnopqrstuvwxyz";
    HttpTestServer server([&](const HttpRequest& r) {
        HttpReply reply = answer(r, payload);
        // 36 bytes in chunks of 7 make five full chunks and one of a single byte, so the reader
        // has to join chunks and cope with a short last one.
        reply.chunkSize = 7;
        return reply;
    });
    // The caller must get the same bytes whether or not responses are buffered.
    for (const char* buffered : {"0", "1"}) {
        auto s = open(server.port(), {{"http_buffer_responses", buffered}});
        ASSERT_TRUE(s->top->Connect());
        ASSERT_TRUE(send(*s->top, "q"));
        EXPECT_EQ(readN(*s->top, payload.size()), payload);
    }
}

TEST_F(HttpStreams, CookiesAndControlCharacters) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply = answer(r);
        if (r.target == "/bad-cookie")
            reply.add("Set-Cookie", "=novalue");
        reply.add("QVT-RS-Set-Cookie", "rs1=one, rs2=two");
        return reply;
    });
    // One set_cookie gives one cookie: b=2 after the semicolon is not sent, as the header checked
    // below shows. The parameter may be repeated, and a value with a space goes out in quotes.
    auto s = open(server.port(), {{"set_cookie", "a=1; b=2"}, {"set_cookie", "c=x y"}});
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    // Relay cookies are kept apart from ordinary ones: they are listed with commas here and go
    // back in QVT-RS-Cookie, joined by semicolons.
    EXPECT_EQ(s->top->GetTextOption(2, kCVGetRelayCookies).value_or(""), "rs1=one,rs2=two");
    // Nothing is read between the two sends, so the second request on record is this POST and not
    // a GET.
    ASSERT_TRUE(send(*s->top, "b"));
    auto r = server.requests();
    EXPECT_EQ(r[0].header("Cookie").value_or(""), "a=1; c=\"x y\"");
    EXPECT_EQ(r[1].header("QVT-RS-Cookie").value_or(""), "rs1=one; rs2=two");

    // Here the request does go out; the cookie without a name is refused when the reply is taken
    // in, and that makes send fail.
    s = open(server.port(), {{"url_suffix", "bad-cookie"}});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "a"));
    EXPECT_EQ(error.Code(), 88);

    // Counted before the refused settings. A line break inside a value would end its header and
    // let the rest pass as a header of its own, so such values have to fail at open or SetOption.
    const size_t sent = server.requests().size();
    EXPECT_EQ(open(server.port(), {{"set_cookie", "a=1\r\nX-Injected: 1"}}), nullptr);
    EXPECT_EQ(error.Code(), 88);
    EXPECT_EQ(open(server.port(), {{"custom_header", "X-A: 1\r\nX-Injected: 1"}}), nullptr);
    EXPECT_EQ(error.Code(), 219);
    s = open(server.port(), {});
    // Connect sends no request of its own here, so the count taken above still holds at the end.
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(s->top->SetOption(2, kCVOptRelayCookies, 0, "a=1\nb=2"));
    EXPECT_EQ(error.Code(), 88);
    EXPECT_EQ(server.requests().size(), sent);  // nothing was sent
}

TEST_F(HttpStreams, SessionIdAdoptionSwitchesResumptionOff) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply = answer(r);
        reply.add("qz-session-id", "server-session");
        return reply;
    });
    auto s = open(server.port(), {});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    // After the first reply the server's id replaces the client's own. From then on it travels as
    // qz-session-id, and the header for a client-made id is gone.
    EXPECT_EQ(http(*s)->SessionId(), "server-session");
    EXPECT_FALSE(http(*s)->ResumptionEnabled());
    ASSERT_TRUE(send(*s->top, "b"));
    EXPECT_EQ(server.requests()[1].header("qz-session-id").value_or(""), "server-session");
    EXPECT_FALSE(server.requests()[1].has("qz-session-id-from-client"));
}

TEST_F(HttpStreams, BasicAuthentication) {
    // The password may contain a colon: Basic separates user and password at the first one.
    const std::string expected = testsupport::basicCredentials("user", "pa:ss");
    HttpTestServer server([&](const HttpRequest& r) {
        // The target /always refuses even the right credentials, to show that the client gives up
        // and does not go on repeating the request.
        if (r.header("Authorization").value_or("") != expected || r.target == "/always") {
            HttpReply reply;
            reply.status = 401;
            reply.reason = "Unauthorized";
            reply.add("WWW-Authenticate", "Basic realm=\"sync\"");
            reply.body = "denied";
            return reply;
        }
        return answer(r, "ok");
    });
    auto s = open(server.port(), {});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "a"));
    // A challenge gives 209 when there are no credentials at all, and 211 when there are some that
    // may not be sent or are not accepted.
    EXPECT_EQ(error.Code(), 209);

    // Over plain HTTP, Basic credentials need an explicit permission.
    s = open(server.port(), {{"http_userid", "user"}, {"http_password", "pa:ss"}});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "a"));
    EXPECT_EQ(error.Code(), 211);
    // Covers the requests of both streams so far: the refusal must come before the password
    // leaves, not after.
    for (const auto& r : server.requests())
        EXPECT_FALSE(r.has("Authorization"));

    s = open(server.port(), {{"http_userid", "user"}, {"http_password", "pa:ss"}, {"allow_plain_basic_auth", "1"}});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 2), "ok");

    s = open(server.port(), {{"http_userid", "user"},
                             {"http_password", "pa:ss"},
                             {"allow_plain_basic_auth", "1"},
                             {"url_suffix", "always"}});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "a"));
    EXPECT_EQ(error.Code(), 211);

    // Half a pair is refused at open: a user without a password gives 214, a proxy password
    // without a user 213.
    EXPECT_EQ(open(server.port(), {{"http_userid", "user"}}), nullptr);
    EXPECT_EQ(error.Code(), 214);
    EXPECT_EQ(open(server.port(), {{"http_proxy_password", "pw"}}), nullptr);
    EXPECT_EQ(error.Code(), 213);
}

TEST(HttpDigest, Rfc2617Vectors) {
    // RFC 2617, section 3.5.
    const std::string ha1 = cvHttpDigestHa1("Mufasa", "testrealm@host.com", "Circle Of Life", false, "", "");
    EXPECT_EQ(cvHttpDigestResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                                   "/dir/index.html"),
              "6629fae49393a05397450978507c4ef1");
    // 19 bytes leave one over after groups of three and need two padding characters; the two bytes
    // below need one.
    EXPECT_EQ(cvBase64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(cvBase64("ab"), "YWI=");

    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    CVHttpAuthState state;
    state.user = "Mufasa";
    state.password = "Circle Of Life";
    // The challenge offers two qop values. The header below shows that auth is taken; auth-int
    // would bring the body into the digest.
    ASSERT_TRUE(cvHttpReadDigestChallenge(
        state,
        "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
        "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
        error));
    EXPECT_EQ(state.clientNonce.size(), 32u);
    const std::string first = state.clientNonce;
    const std::string header = cvHttpAuthorization(state, "GET", "/dir/index.html");
    // The client nonce is random, so the expected response has to be computed with it. The
    // function used is the one that the RFC's example has just checked.
    const std::string response =
        cvHttpDigestResponse(ha1, state.nonce, "00000001", first, "auth", "GET", "/dir/index.html");
    // The challenge names no algorithm, so the default MD5 is used and written out. The count
    // begins at 00000001 for a new nonce.
    EXPECT_EQ(header,
              "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=\"auth\", algorithm=\"MD5\", "
              "uri=\"/dir/index.html\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", nc=00000001, cnonce=\"" +
                  first + "\", response=\"" + response + "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    // The same state takes a second challenge, as it must when a server changes its nonce. A
    // missing realm is accepted here, whereas a missing nonce is refused below.
    ASSERT_TRUE(cvHttpReadDigestChallenge(state, "Digest nonce=\"n2\", algorithm=MD5-sess", error));
    EXPECT_NE(state.clientNonce, first);  // fresh random nonce per challenge

    EXPECT_FALSE(cvHttpReadDigestChallenge(state, "Digest realm=\"r\"", error));
    EXPECT_EQ(error.Code(), 216);
    error.Clear();
    // An algorithm that is not supported has its own code and is reported by name, apart from the
    // 216 of a malformed challenge.
    EXPECT_FALSE(cvHttpReadDigestChallenge(state, "Digest nonce=\"n\", algorithm=SHA-256", error));
    EXPECT_EQ(error.Code(), 215);
    EXPECT_EQ(error.Parameters()[0], "SHA-256");
}

TEST_F(HttpStreams, DigestAuthenticationWithAuthenticationInfo) {
    std::mutex mutex;
    // The test changes this while the server is running, so both sides take the mutex.
    bool forgeRspauth = false;
    HttpTestServer server([&](const HttpRequest& r) {
        auto auth = r.header("Authorization");
        if (!auth) {
            HttpReply reply;
            reply.status = 401;
            reply.reason = "Unauthorized";
            // Both schemes are offered, with Basic first; the client has to pass over it and take
            // Digest.
            reply.add("WWW-Authenticate", "Basic realm=\"x\"");
            reply.add("WWW-Authenticate", "Digest realm=\"sync@test\", qop=\"auth\", nonce=\"abc123\", opaque=\"op\"");
            return reply;
        }
        auto p = testsupport::parseAuthParams(*auth);
        auto get = [&](const char* n) { return testsupport::authParam(p, n); };
        // Recomputed from the nonce, count and client nonce in the header, so the responses agree
        // only if both ends used the same password, method and URI.
        const std::string expected = testsupport::digestResponse(
            "user", "sync@test", "secret", "MD5", get("nonce"), get("nc"), get("cnonce"), "auth", r.method, get("uri"));
        if (get("response") != expected || get("uri") != "/s") {
            HttpReply reply;
            reply.status = 403;
            return reply;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // With rspauth the server shows that it knows the password too. RFC 2617 leaves the method
        // out of this digest, hence the empty argument; with the method in it, the value would
        // equal the client's own response.
        const std::string rspauth =
            forgeRspauth ? std::string(32, '0')
                         : testsupport::digestResponse("user", "sync@test", "secret", "MD5", get("nonce"), get("nc"),
                                                       get("cnonce"), "auth", "", get("uri"));
        HttpReply reply = answer(r, "in");
        reply.add("Authentication-Info",
                  "qop=auth, rspauth=\"" + rspauth + "\", cnonce=\"" + get("cnonce") + "\", nc=" + get("nc"));
        return reply;
    });
    auto s = open(server.port(), {{"http_userid", "user"}, {"http_password", "secret"}, {"url_suffix", "s"}});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 2), "in");
    ASSERT_TRUE(send(*s->top, "b"));  // the nonce count goes on
    EXPECT_EQ(readN(*s->top, 2), "in");
    auto r = server.requests();
    // The last request is the second POST, because its reply already held the body and no GET was
    // needed. It reuses the nonce with a higher count and needs no new challenge.
    EXPECT_NE(r.back().header("Authorization").value_or("").find("nc=00000002"), std::string::npos);
    {
        std::lock_guard<std::mutex> lock(mutex);
        forgeRspauth = true;
    }
    // The credentials are still accepted and the reply is otherwise complete, so 217 comes from
    // the rspauth alone.
    EXPECT_FALSE(send(*s->top, "c"));
    EXPECT_EQ(error.Code(), 217);
}

TEST_F(HttpStreams, ResumesBrokenGetAndPost) {
    const std::string payload(3000, 'r');
    std::mutex mutex;
    std::map<std::string, int> seen;
    std::string postBody;
    HttpTestServer server([&](const HttpRequest& r) {
        std::lock_guard<std::mutex> lock(mutex);
        HttpReply reply = answer(r);
        if (r.method == "GET") {
            // The client says how many bytes it already has, and the reply goes on from there.
            size_t from = std::stoul(r.header("qz-GET-bytes").value_or("0"));
            reply.body = payload.substr(from);
            // The counter goes up with each GET, so just the first one since the map was last
            // cleared breaks off.
            if (seen["get"]++ == 0)
                reply.breakAfter = 1000;  // the first answer breaks off
            return reply;
        }
        // The client asks how much of its POST has arrived. The answer 4 lets it go on with
        // "456789"; sending everything again would leave "01230123456789" in postBody.
        if (r.has("qz-request-post-bytes")) {
            reply.add("qz-POST-bytes", std::to_string(postBody.size()));
            return reply;
        }
        if (seen["post"]++ == 0) {
            postBody = r.body.substr(0, 4);  // the server kept 4 bytes, then the connection broke
            reply.breakBeforeReply = true;
            return reply;
        }
        postBody += r.body;
        return reply;
    });
    auto s = open(server.port(), {});
    ASSERT_TRUE(s->top->Connect());
    // Succeeds although the first connection broke: the question to the server and the rest of the
    // POST happen inside this call.
    ASSERT_TRUE(send(*s->top, "0123456789"));
    EXPECT_EQ(postBody, "0123456789");
    EXPECT_EQ(readN(*s->top, payload.size()), payload);
    auto requests = server.requests();
    std::vector<std::string> gets;
    for (const auto& r : requests)
        if (r.method == "GET")
            gets.push_back(r.header("qz-GET-bytes").value_or("?"));
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0], "0");
    // How much arrived before the break is left open, so the test asks for no exact offset.
    EXPECT_NE(gets[1], "0");

    // Without resumption a broken answer is an error.
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With the counters gone, the server breaks the next first POST again.
        seen.clear();
    }
    s = open(server.port(), {{"_http_enable_resumption", "0"}});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "xy"));
    EXPECT_EQ(error.Code(), 8);
}

TEST_F(HttpStreams, HttpsThroughConnectProxy) {
    testsupport::TempDir dir("http-proxy");
    testsupport::TestPki pki(dir.path().string());
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, ""};
    HttpTestServer origin([](const HttpRequest& r) { return answer(r, "secure"); }, &tls);
    const uint16_t originPort = origin.port();
    HttpTestServer proxy([&](const HttpRequest& r) {
        HttpReply reply;
        if (r.method != "CONNECT") {
            reply.status = 400;
            return reply;
        }
        if (r.header("Proxy-Authorization").value_or("") != testsupport::basicCredentials("pu", "pp")) {
            reply.status = 407;
            reply.reason = "Proxy Authentication Required";
            reply.add("Proxy-Authenticate", "Basic realm=\"proxy\"");
            // The proxy closes after its challenge, so the client has to connect to it anew for
            // the CONNECT with credentials.
            reply.close = true;
            return reply;
        }
        reply.reason = "Connection established";
        // From here on the proxy passes bytes to the origin, and the client's TLS handshake runs
        // through it end to end.
        reply.tunnelPort = originPort;
        return reply;
    });
    CVStreamParams params{{"proxy_host", "127.0.0.1"},
                          {"proxy_port", std::to_string(proxy.port())},
                          {"trusted_certificates", pki.caCertFile},
                          {"http_proxy_userid", "pu"},
                          {"http_proxy_password", "pp"},
                          {"allow_plain_proxy_basic_auth", "1"}};
    params.Add("host", "localhost");
    params.Add("port", std::to_string(originPort));
    error.Clear();
    auto s = cvSyncStreamOpen(&registry, "https", &error, params, &registry.allocator);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->top->Connect()) << error.Code();
    ASSERT_TRUE(send(*s->top, "hi"));
    EXPECT_EQ(readN(*s->top, 6), "secure");
    auto connects = proxy.requests();
    // The first CONNECT met the challenge; the second carried the credentials and is the one
    // examined.
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(connects[1].target, "localhost:" + std::to_string(originPort));
    EXPECT_EQ(connects[1].headerLines[0], "Host: localhost:" + std::to_string(originPort));
    // The proxy can read the CONNECT, so the headers of the synchronisation session stay out of it
    // and travel inside the tunnel.
    EXPECT_FALSE(connects[1].has("qz-client-id"));
    EXPECT_EQ(origin.requests()[0].body, "hi");
    EXPECT_FALSE(origin.requests()[0].has("Proxy-Authorization"));  // never inside the tunnel
}

TEST_F(HttpStreams, NginxOverTlsWithClientCertificate) {
    // A missing nginx fails the test and does not skip it, so a machine without it cannot pass
    // unnoticed.
    if (testsupport::NginxServer::binary().empty())
        FAIL() << "nginx is not installed; scripts/setup.sh installs it";
    testsupport::TempDir dir("nginx");
    testsupport::TestPki pki(dir.path().string());
    testsupport::NginxOptions options{pki.serverCertFile, pki.serverKeyFile, pki.caCertFile, "nginx-ok"};
    testsupport::NginxServer nginx(dir.path().string(), options);
    // Returns the eight bytes of the reply or a marker for failure; error keeps the reason until
    // the next run clears it.
    auto run = [&](CVStreamParams params, const char* host) {
        params.Add("host", host);
        params.Add("port", std::to_string(nginx.port()));
        params.Add("url_suffix", "sync");
        error.Clear();
        auto s = cvSyncStreamOpen(&registry, "https", &error, params, &registry.allocator);
        // The chain stops at the first step that fails; the null check has to come first because
        // the others use the stack.
        if (!s || !s->top->Connect() || !send(*s->top, "payload"))
            return std::string("<failed>");
        std::string got = readN(*s->top, 8);
        s->top->Disconnect();
        return got;
    };
    EXPECT_EQ(run({{"trusted_certificates", pki.caCertFile},
                   {"identity", pki.clientP12File},
                   {"identity_password", pki.clientP12Password}},
                  "localhost"),
              "nginx-ok");
    // Without the client certificate nginx answers 400.
    EXPECT_EQ(run({{"trusted_certificates", pki.caCertFile}}, "localhost"), "<failed>");
    // Here the TLS connection stands and the refusal arrives as an HTTP status. The two cases
    // further down fail in the check of the server's certificate and give 24.
    EXPECT_EQ(error.Code(), 86);
    EXPECT_EQ(error.Parameters()[0], "400");
    // The name is checked: a name the certificate does not carry is refused.
    EXPECT_EQ(run({{"trusted_certificates", pki.caCertFile},
                   {"identity", pki.clientP12File},
                   {"identity_password", pki.clientP12Password},
                   {"certificate_name", "@@elsewhere.test"}},
                  "localhost"),
              "<failed>");
    EXPECT_EQ(error.Code(), 24);
    // A chain nginx's certificate does not lead to is not trusted.
    EXPECT_EQ(run({{"trusted_certificates", pki.otherCertFile}}, "localhost"), "<failed>");
    EXPECT_EQ(error.Code(), 24);
}

TEST_F(HttpStreams, DroppedPersistentConnectionIsRetriedWithoutPersistence) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply = answer(r, "k");
        reply.dropAfterReply = true;  // the server forgets the connection without a word
        return reply;
    });
    auto s = open(server.port(), {});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "1"));
    EXPECT_EQ(readN(*s->top, 1), "k");
    // The client still takes the connection for open. It has to notice the loss during this call
    // and send the request again on a new connection.
    ASSERT_TRUE(send(*s->top, "2"));
    EXPECT_EQ(readN(*s->top, 1), "k");
    auto r = server.requests();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.back().body, "2");
    EXPECT_EQ(r.back().header("Connection").value_or(""), "close");
}

TEST_F(HttpStreams, KeepAliveAuthRequestAndInterimAnswers) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply = answer(r);
        if (r.target == "/login") {
            reply.status = 302;
            reply.reason = "Found";
            reply.add("Location", "/elsewhere");
        }
        if (r.target == "/interim") {
            reply.rawHead = true;
            // An interim head comes before the final response on the same connection; the client
            // has to skip the first and take status and body from the second.
            reply.body = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        }
        return reply;
    });
    // These parameters put a POST to /login, with its own content, ahead of the ordinary requests.
    // Its 302 counts as success, since Connect returns true.
    auto s = open(server.port(), {{"_auth_url_suffix", "login"}, {"_auth_content", "user=u"}});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_EQ(s->top->GetOption(2, kCVGetOwnKeepAlive), 1);
    EXPECT_EQ(s->top->KeepAlive(), 1);  // nothing buffered: an empty POST
    // Write alone just buffers. The three bytes leave with the next KeepAlive, but without
    // qz-flushed-post, so the server cannot take the request for finished.
    ASSERT_EQ(s->top->Write("abc", 3), 3);
    EXPECT_EQ(s->top->KeepAlive(), 1);  // buffered bytes go out
    auto r = server.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].method + " " + r[0].target + " " + r[0].body, "POST /login user=u");
    // An empty keep-alive POST leaves the length header out altogether, instead of sending 0.
    EXPECT_FALSE(r[1].has("Content-Length"));
    EXPECT_EQ(r[2].body, "abc");
    EXPECT_FALSE(r[2].has("qz-flushed-post"));

    // A redirect answers only the authentication request.
    s = open(server.port(), {{"url_suffix", "login"}});
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "a"));
    EXPECT_EQ(error.Code(), 86);
    EXPECT_EQ(error.Parameters()[0], "302");

    s = open(server.port(), {{"url_suffix", "interim"}});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 2), "ok");
}

TEST_F(HttpStreams, PlainProxyGetsAbsoluteTargetsAndNoPlainBasic) {
    HttpTestServer proxy([](const HttpRequest& r) {
        if (!r.has("Proxy-Authorization")) {
            HttpReply reply;
            reply.status = 407;
            reply.add("Proxy-Authenticate", "Basic realm=\"p\"");
            return reply;
        }
        return answer(r, "p");
    });
    // The host name need not resolve: the client connects to the proxy and names its target in the
    // request line.
    CVStreamParams params{{"proxy_host", "127.0.0.1"},  {"proxy_port", std::to_string(proxy.port())},
                          {"host", "sync.test"},        {"port", "8000"},
                          {"url_suffix", "x"},          {"http_proxy_userid", "pu"},
                          {"http_proxy_password", "pp"}};
    error.Clear();
    auto s = cvSyncStreamOpen(&registry, "http", &error, params, &registry.allocator);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->top->Connect());
    EXPECT_FALSE(send(*s->top, "a"));
    EXPECT_EQ(error.Code(), 212);
    auto r = proxy.requests();
    // A single request shows that the client stopped at the challenge and did not send the
    // password in the clear.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].target, "http://sync.test:8000/x");
    // Host names the target, not the proxy the client is connected to.
    EXPECT_EQ(r[0].header("Host").value_or(""), "sync.test:8000");

    // A copy that differs in the permission alone, so the permission is what turns 212 into
    // success.
    CVStreamParams allowed(params);
    allowed.Add("allow_plain_proxy_basic_auth", "1");
    error.Clear();
    s = cvSyncStreamOpen(&registry, "http", &error, allowed, &registry.allocator);
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 1), "p");
    EXPECT_EQ(proxy.requests().back().header("Proxy-Authorization").value_or(""),
              testsupport::basicCredentials("pu", "pp"));
}

TEST_F(HttpStreams, CompressionOverHttp) {
    // The server inflates what arrives after the negotiation record and answers with deflated data.
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply = answer(r);
        // A GET, or a POST too short for the 19 bytes of the negotiation record, gets an empty
        // reply, and nothing is inflated.
        if (r.method != "POST" || r.body.size() < 19)
            return reply;
        z_stream in{};
        // Window bits of 12 mean a window of 4096 bytes and a stream with zlib's own header; the
        // deflater below uses the same value.
        inflateInit2(&in, 12);
        std::string plain(4096, '\0');
        in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(r.body.data() + 19));
        in.avail_in = static_cast<uInt>(r.body.size() - 19);
        in.next_out = reinterpret_cast<Bytef*>(plain.data());
        in.avail_out = static_cast<uInt>(plain.size());
        // Yields whatever the input so far contains; the deflate stream need not have ended.
        inflate(&in, Z_SYNC_FLUSH);
        // avail_out is the space left over, so 4096 less that is the size of the text: 7 bytes for
        // "records".
        plain.resize(plain.size() - in.avail_out);
        inflateEnd(&in);
        z_stream out{};
        deflateInit2(&out, 6, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY);
        const std::string answerText = "echo:" + plain;
        // Very short input can grow when deflated, so 64 bytes more than the text leave room for
        // the header and the flush marker.
        std::string packed(answerText.size() + 64, '\0');
        out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(answerText.data()));
        out.avail_in = static_cast<uInt>(answerText.size());
        out.next_out = reinterpret_cast<Bytef*>(packed.data());
        out.avail_out = static_cast<uInt>(packed.size());
        // A full flush writes out all pending data up to a byte boundary, so the client can
        // inflate the whole reply although the stream is not finished.
        deflate(&out, Z_FULL_FLUSH);
        packed.resize(packed.size() - out.avail_out);
        deflateEnd(&out);
        // The length is given because the bytes include zeros, and a plain C string would end at
        // the first of them.
        reply.body = std::string("\x05\x00\x64\x00\x03\x02\x00", 7) + packed;
        return reply;
    });
    auto s = open(server.port(), {{"compression", "zlib"}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slots, (std::vector<int>{11, 2, 6}));
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "records"));
    EXPECT_EQ(readN(*s->top, 12), "echo:records");
}

TEST_F(HttpStreams, DigestFreshNonceIsRetriedOnceAndProxyDigest) {
    // The server rejects the first nonce as stale and accepts credentials made with the second.
    std::mutex mutex;
    // Counts over both streams to this server, so n1 is handed out once and the second stream
    // meets n2 from the start.
    int challenges = 0;
    HttpTestServer server([&](const HttpRequest& r) {
        std::lock_guard<std::mutex> lock(mutex);
        auto auth = r.header("Authorization");
        auto p = testsupport::parseAuthParams(auth.value_or(""));
        // The first stream takes three steps: no credentials bring n1, credentials made with n1
        // bring n2, and those made with n2 pass.
        if (!auth || testsupport::authParam(p, "nonce") != "n2" || r.target == "/never") {
            HttpReply reply;
            reply.status = 401;
            const std::string nonce = challenges++ == 0 ? "n1" : "n2";
            reply.add("WWW-Authenticate",
                      "Digest realm=\"r\", nonce=\"" + nonce + "\", algorithm=MD5-sess, qop=\"auth\"");
            return reply;
        }
        auto get = [&](const char* n) { return testsupport::authParam(p, n); };
        // MD5-sess works the nonce and the client nonce into the password hash. The client writes
        // the name as MD5-Sess whatever the challenge's spelling, and the check expects exactly
        // that.
        if (get("response") != testsupport::digestResponse("u", "r", "pw", "MD5-sess", "n2", get("nc"), get("cnonce"),
                                                           "auth", r.method, get("uri")) ||
            get("algorithm") != "MD5-Sess") {
            HttpReply reply;
            reply.status = 403;
            return reply;
        }
        return answer(r, "fine");
    });
    auto s = open(server.port(), {{"http_userid", "u"}, {"http_password", "pw"}});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 4), "fine");

    s = open(server.port(), {{"http_userid", "u"}, {"http_password", "pw"}, {"url_suffix", "never"}});
    ASSERT_TRUE(s->top->Connect());
    // The target /never repeats n2 even after a response made with it, so there is nothing new to
    // try and the client has to give up.
    EXPECT_FALSE(send(*s->top, "a"));
    EXPECT_EQ(error.Code(), 211);

    // Digest towards a proxy needs no permission: the password does not travel.
    HttpTestServer proxy([](const HttpRequest& r) {
        auto auth = r.header("Proxy-Authorization");
        if (!auth) {
            HttpReply reply;
            reply.status = 407;
            reply.add("Proxy-Authenticate", "Digest realm=\"proxy\", nonce=\"pn\"");
            return reply;
        }
        auto p = testsupport::parseAuthParams(*auth);
        auto get = [&](const char* n) { return testsupport::authParam(p, n); };
        HttpReply reply = answer(r, "via");
        // This challenge has no qop, so the response takes the older form without count and client
        // nonce; hence the empty arguments.
        if (get("response") !=
            testsupport::digestResponse("pu", "proxy", "pp", "MD5", "pn", "", "", "", r.method, get("uri")))
            reply.status = 403;
        return reply;
    });
    CVStreamParams params{{"proxy_host", "127.0.0.1"}, {"proxy_port", std::to_string(proxy.port())},
                          {"http_proxy_userid", "pu"}, {"http_proxy_password", "pp"},
                          {"host", "sync.test"},       {"url_suffix", "x"}};
    error.Clear();
    s = cvSyncStreamOpen(&registry, "http", &error, params, &registry.allocator);
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 3), "via");
}

namespace {
// The callback is a plain function and cannot capture anything, so its counters live outside the
// test, which resets them by hand between its two parts.
std::atomic<int> waitsAsked{0};
std::atomic<int> waitsAllowed{0};
// Returns 1 (go on) for the first waitsAllowed calls and 0 (stop) afterwards: with 3 allowed, the
// fourth call is the first to say stop.
int countedWait(void*) {
    return ++waitsAsked <= waitsAllowed.load() ? 1 : 0;
}
}  // namespace

// A GET answered without a body is followed by another GET; between them the synchronisation's wait callback is
// asked, so that a server which keeps answering nothing can be left (stream error 218, cancelled).
TEST_F(HttpStreams, EmptyGetAnswersAreAskedAgainUntilTheWaitCallbackCancels) {
    std::atomic<int> gets{0};
    std::atomic<int> emptyGets{2};
    HttpTestServer server([&](const HttpRequest& r) {
        if (r.method != "GET")
            return answer(r);  // the flushed POST is answered without a body
        // With emptyGets at 2, the first two GETs come back empty and the third brings the data.
        return answer(r, ++gets > emptyGets.load() ? "late" : "");
    });
    registry.allocator.wait = countedWait;
    waitsAllowed = 1000;
    auto s = open(server.port(), {});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "a"));
    EXPECT_EQ(readN(*s->top, 4), "late");
    EXPECT_EQ(gets.load(), 3);
    EXPECT_GE(waitsAsked.load(), 2) << "after each empty answer (and by the socket when a second passes idle)";

    gets = 0;
    // Far more than the test can reach, so the server keeps giving nothing and the callback has to
    // end the loop.
    emptyGets = 1 << 30;
    waitsAsked = 0;
    waitsAllowed = 3;
    s = open(server.port(), {});
    ASSERT_TRUE(s->top->Connect());
    ASSERT_TRUE(send(*s->top, "b"));
    // An empty string could also mean the end of the data; the code checked next shows that it was
    // the cancel.
    EXPECT_EQ(readN(*s->top, 1), "");
    EXPECT_EQ(error.Code(), kCVStreamErrCancelled);
    // Three waits granted lead to a fourth GET at most, after which the callback refuses. Fewer
    // are fine, since the socket may use up some of the waits.
    EXPECT_LE(gets.load(), 4) << "no GET after the callback said stop";
    registry.allocator.wait = nullptr;
}
