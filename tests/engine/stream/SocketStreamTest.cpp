/*
 * Runs the socket layer against servers on the loopback interface, checking timeouts, ports,
 * refused connections, cancellation, certificate trust and client identities. Opening a stack
 * parses parameters and loads certificates, while network failures appear at Connect and
 * certificate refusals at the first read. The streams in a test share the fixture's error record
 * and allocator, so an error code must be checked before the next open clears it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/stream/CVSocketStream.h"
#include "engine/stream/CVStreamRegistry.h"
#include "support/httpserver/LoopbackServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

using testsupport::ClosedPort;
using testsupport::LoopbackServer;
using testsupport::ServerConnection;

namespace {

// Registry, error and allocator are members so that they outlive the streams a test body opens
// with pointers to them. The allocator is filled in before the error record is initialised with
// it.
struct SocketStreams : ::testing::Test {
    CVStreamRegistry registry;
    CVStreamError error;
    CVStreamAllocator allocator;
    SocketStreams() {
        cvEnableHttpStream(&registry);
        cvDefaultAllocatorInit(&allocator);
        error.Init(&allocator);
    }
    std::unique_ptr<CVSyncStream> open(const char* type, CVStreamParams& params) {
        // The error record keeps its first error, so a code left by an earlier stream would hide
        // the next one.
        error.Clear();
        return cvSyncStreamOpen(&registry, type, &error, params, &allocator);
    }
    // The cast is unchecked and holds only where the socket is the top layer, as in a plain
    // "tcpip" or "tls" stack. Under "http" the socket is one step down, at Lower().
    CVSocketStream* socket(CVSyncStream& s) { return static_cast<CVSocketStream*>(s.top.get()); }
};

std::string readSome(CVStream& s, size_t n) {
    std::string out(n, '\0');
    ptrdiff_t r = s.ReadFully(out.data(), n);
    // A failed read becomes an empty string, so callers expecting "" must also check the error
    // code to learn why.
    out.resize(r < 0 ? 0 : static_cast<size_t>(r));
    return out;
}

}  // namespace

TEST_F(SocketStreams, TimeoutsAndDefaultPort) {
    struct Case {
        const char* timeout;
        int expected;
    };
    // Both 0 and 601 end up as 600, so zero selects the ceiling and not an immediate timeout. 30
    // is kept, and leaving the parameter out gives 240.
    for (const Case& c : {Case{"0", 600}, Case{"601", 600}, Case{"30", 30}, Case{nullptr, 240}}) {
        CVStreamParams params;
        if (c.timeout != nullptr)
            params.Add("timeout", c.timeout);
        auto s = open("tcpip", params);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(socket(*s)->Timeout(), c.expected);
        EXPECT_EQ(socket(*s)->Port(), 2439);
        EXPECT_EQ(socket(*s)->Host(), "localhost");
    }
    // Through a proxy the proxy's address is used.
    CVStreamParams proxied{{"host", "server.test"}, {"proxy_host", "127.0.0.1"}};
    auto s = open("http", proxied);
    ASSERT_NE(s, nullptr);
    auto* bottom = static_cast<CVSocketStream*>(s->top->Lower());
    EXPECT_EQ(bottom->Host(), "127.0.0.1");
    // No proxy port was given, so 8080 applies and not the default port of the http type.
    EXPECT_EQ(bottom->Port(), 8080);
}

TEST_F(SocketStreams, DataPeerCloseAndRefusal) {
    // The handler sends its answer only after four bytes and then returns, which leaves the
    // client's next read facing a closed connection.
    LoopbackServer server([](ServerConnection& c) {
        char b[4];
        if (c.readExact(b, 4))
            c.writeAll(std::string("pong"));
    });
    CVStreamParams params{{"host", "127.0.0.1"}, {"port", std::to_string(server.port())}};
    auto s = open("tcpip", params);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->top->Connect());
    ASSERT_EQ(s->top->WriteFully("ping", 4), 4);
    EXPECT_EQ(readSome(*s->top, 4), "pong");
    // Options are addressed by layer slot, and 11 is the socket's. The value is positive because
    // data has just moved.
    EXPECT_GT(s->top->GetOption(11, kCVGetLastActivity), 0);
    char c;
    // A peer that closes is reported as a failure with code 8, not as a read of zero bytes.
    EXPECT_EQ(s->top->Read(&c, 1), -1);
    EXPECT_EQ(error.Code(), 8);
    EXPECT_EQ(error.Parameters()[0], "1");
    s->top->Disconnect();

    const ClosedPort closed;
    CVStreamParams refused{{"host", "127.0.0.1"}, {"port", std::to_string(closed.port())}};
    s = open("tcpip", refused);
    ASSERT_NE(s, nullptr);
    // Opening succeeds even though nothing listens on the port. Connect is where the refusal
    // shows, with the operating system's errno kept beside code 63.
    EXPECT_FALSE(s->top->Connect());
    EXPECT_EQ(error.Code(), 63);
    EXPECT_EQ(error.SystemCode(), static_cast<uint32_t>(ECONNREFUSED));

    // The .invalid domain is reserved and never resolves, so the failure comes from name lookup,
    // before a port matters.
    CVStreamParams unknown{{"host", "no-such-host.invalid"}};
    s = open("tcpip", unknown);
    EXPECT_FALSE(s->top->Connect());
    EXPECT_EQ(error.Code(), 57);
    EXPECT_EQ(error.Parameters()[0], "no-such-host.invalid");
}

TEST_F(SocketStreams, SilentServerTimesOutAndWaitCallbackCancels) {
    // Declared before the server so that it is destroyed after it, since the handler holds a
    // reference to it.
    std::atomic<bool> release{false};
    LoopbackServer server([&](ServerConnection&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    CVStreamParams params{{"host", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"timeout", "1"}};
    auto s = open("tcpip", params);
    ASSERT_TRUE(s->top->Connect());
    char c;
    EXPECT_EQ(s->top->Read(&c, 1), -1);
    EXPECT_EQ(error.Code(), 201);

    // Static storage lets the callback below use the counter without capturing anything. The
    // explicit reset matters when the test is repeated in one process.
    static std::atomic<int> waits{0};
    waits = 0;
    // The first call returns 1 and the read goes on waiting. The second returns 0, which cancels
    // it with 218, hence a count of exactly two.
    allocator.wait = [](void*) { return ++waits < 2 ? 1 : 0; };
    CVStreamParams again{{"host", "127.0.0.1"}, {"port", std::to_string(server.port())}};
    s = open("tcpip", again);
    ASSERT_TRUE(s->top->Connect());
    EXPECT_EQ(s->top->Read(&c, 1), -1);
    EXPECT_EQ(error.Code(), 218);
    EXPECT_EQ(waits.load(), 2);
    // Left installed, the callback would return 0 on its third call and end the next read before
    // the other thread could cancel it.
    allocator.wait = nullptr;

    // Cancel from another thread, through the layers above the socket.
    s = open("http", again);
    ASSERT_TRUE(s->top->Connect());
    std::thread canceller([&] {
        // The pause gives the main thread time to block in Read, so that the cancel hits a read in
        // progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cvSyncStreamCancel(s.get());
    });
    EXPECT_EQ(s->top->Read(&c, 1), -1);
    EXPECT_EQ(error.Code(), 218);
    canceller.join();
    // The handlers loop until this is set.
    release = true;
}

class TlsStreams : public SocketStreams {
  protected:
    // Must stay ahead of pki, whose initialiser uses this directory's path.
    testsupport::TempDir dir{"stream-tls"};
    testsupport::TestPki pki{dir.path().string()};

    // Connects a "tls" stack with the extra parameters and reads what the server says.
    std::string exchange(uint16_t port, CVStreamParams params, const char* host = "localhost") {
        // The parameters are taken by value, so host, port and defaults added on opening do not
        // reach the caller's set.
        params.Add("host", host);
        params.Add("port", std::to_string(port));
        auto s = open("tls", params);
        if (!s)
            return "<open failed>";
        if (!s->top->Connect())
            return "<connect failed>";
        // Certificate failures surface here, so the tests expect "" for them and not "<connect
        // failed>". Five bytes fit both "hello" and the shortened common name a server sends back.
        std::string got = readSome(*s->top, 5);
        s->top->Disconnect();
        return got;
    }
};

TEST_F(TlsStreams, TrustAndNames) {
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, ""};
    LoopbackServer good([](ServerConnection& c) { c.writeAll(std::string("hello")); }, &tls);
    EXPECT_EQ(exchange(good.port(), {{"trusted_certificates", pki.caCertFile}}), "hello");
    EXPECT_EQ(exchange(good.port(), {{"trusted_certificates", pki.caCertDerFile}}), "hello");
    // Subject mode compares the certificate's common name, ignoring case.
    EXPECT_EQ(exchange(good.port(), {{"trusted_certificates", pki.caCertFile}, {"certificate_name", "LOCALHOST"}}),
              "hello");
    // The host still matches the certificate here. An explicit name replaces that check, so
    // "other" alone makes it fail.
    EXPECT_EQ(exchange(good.port(), {{"trusted_certificates", pki.caCertFile}, {"certificate_name", "other"}}), "");
    EXPECT_EQ(error.Code(), 24);
    // Without our CA the chain is not trusted.
    EXPECT_EQ(exchange(good.port(), {}), "");
    EXPECT_EQ(error.Code(), 24);

    testsupport::ServerTls wrong{pki.wrongNameCertFile, pki.wrongNameKeyFile, ""};
    LoopbackServer misnamed([](ServerConnection& c) { c.writeAll(std::string("hello")); }, &wrong);
    EXPECT_EQ(exchange(misnamed.port(), {{"trusted_certificates", pki.caCertFile}}), "");
    EXPECT_EQ(error.Code(), 24);
    // The "@@" prefix supplies a host name to check in place of the one connected to, so a
    // certificate that fails for localhost passes.
    EXPECT_EQ(
        exchange(misnamed.port(), {{"trusted_certificates", pki.caCertFile}, {"certificate_name", "@@elsewhere.test"}}),
        "hello");
    EXPECT_EQ(exchange(misnamed.port(), {{"trusted_certificates", pki.caCertFile}, {"certificate_name", "@@__any__"}}),
              "hello");
}

TEST_F(TlsStreams, AnchorsIdentitiesAndTheirErrors) {
    CVStreamParams two{{"trusted_certificates", pki.bothCertsFile}};
    auto s = open("tls", two);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(socket(*s)->AnchorCount(), 2u);

    // The PEM markers are intact but the body is no certificate, so opening fails with 48, not
    // with the 41 of a missing file.
    testsupport::writeFile(dir.file("bad.pem"), "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    CVStreamParams bad{{"trusted_certificates", dir.file("bad.pem")}};
    EXPECT_EQ(open("tls", bad), nullptr);
    EXPECT_EQ(error.Code(), 48);

    CVStreamParams wrongPassword{{"identity", pki.clientP12File}, {"identity_password", "nope"}};
    EXPECT_EQ(open("tls", wrongPassword), nullptr);
    EXPECT_EQ(error.Code(), 287);
    // A readable file that is not PKCS#12 gives 35, distinct from the wrong password's 287.
    CVStreamParams notP12{{"identity", pki.caCertFile}};
    EXPECT_EQ(open("tls", notP12), nullptr);
    EXPECT_EQ(error.Code(), 35);
    CVStreamParams missing{{"identity", dir.file("none.p12")}};
    EXPECT_EQ(open("tls", missing), nullptr);
    EXPECT_EQ(error.Code(), 41);

    // A server that asks for a client certificate gets the identity; credentials from the database ride beside
    // the text, and an address written into the text is not honoured.
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, pki.caCertFile};
    // Echoing the client's common name proves which identity was presented, not merely that the
    // handshake succeeded.
    LoopbackServer server([](ServerConnection& c) { c.writeAll(c.peerCommonName().substr(0, 5)); }, &tls);
    EXPECT_EQ(exchange(server.port(), {{"trusted_certificates", pki.caCertFile},
                                       {"identity", pki.clientP12File},
                                       {"identity_password", pki.clientP12Password}}),
              "Kolva");
    CVStreamCredentials credentials;
    credentials.trustedCertificates.assign(pki.caCertPem.begin(), pki.caCertPem.end());
    credentials.identity.assign(pki.clientP12.begin(), pki.clientP12.end());
    credentials.identityPassword = pki.clientP12Password;
    CVStreamParams fromDb{{"_identity_ptr", "0x1234"}, {"_identity_size", "99"}};
    // Only a pointer is stored, so the credentials must outlive these parameters and the copy
    // exchange makes. Both the trust anchor and the identity come from here, as the text names no
    // files.
    fromDb.credentials = &credentials;
    EXPECT_EQ(exchange(server.port(), fromDb), "Kolva");
}
