/*
 * Runs TcpSocket against loopback servers whose handlers play the peer, first in plain text and
 * then over TLS. Calls follow one order: connect, then startTls where wanted, then read and write;
 * after a failure lastError tells the reason. A handler that returns ends its connection, which is
 * what lets readAll finish. The TLS tests share a fixture that creates certificates and keys and
 * hands out settings trusting the test CA. Certificate lists, RSA keys and the reachability check
 * are covered at the end.
 */
#include "platform/net/TcpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/net/Reachability.h"
#include "platform/net/RsaPublicKey.h"
#include "support/httpserver/LoopbackServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

using platform::NetStatus;
using platform::TcpSocket;
using testsupport::ClosedPort;
using testsupport::LoopbackServer;
using testsupport::ServerConnection;

namespace {

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Stops at the peer's close (0) and on an error (negative) alike, so a caller that must tell them
// apart checks lastError afterwards.
std::string readAll(TcpSocket& s) {
    std::string out;
    char buffer[256];
    for (;;) {
        ptrdiff_t r = s.read(buffer, sizeof(buffer));
        if (r <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(r));
    }
}

}  // namespace

// The reply carries no newline, as readLine hands over the line without it. The peer's close then
// ends readAll and must not be recorded as an error.
TEST(TcpSocket, EchoesAndSeesPeerClose) {
    LoopbackServer server([](ServerConnection& c) {
        std::string line;
        if (c.readLine(line))
            c.writeAll("echo:" + line);
    });
    TcpSocket s;
    ASSERT_TRUE(s.connect("127.0.0.1", server.port()));
    ASSERT_EQ(s.write("hi\n", 3), 3);
    EXPECT_EQ(readAll(s), "echo:hi");
    EXPECT_FALSE(s.lastError().failed());
}

TEST(TcpSocket, RefusedConnectionCarriesErrno) {
    TcpSocket s;
    // The temporary ClosedPort lives until the end of the full expression, so it still exists
    // while connect runs.
    EXPECT_FALSE(s.connect("127.0.0.1", ClosedPort().port()));
    EXPECT_EQ(s.lastError().status, NetStatus::refused);
    EXPECT_EQ(s.lastError().code, ECONNREFUSED);
}

TEST(TcpSocket, UnknownHostIsHostNotFound) {
    TcpSocket s;
    // The .invalid top-level domain is reserved and never resolves, so the test needs no
    // particular network.
    EXPECT_FALSE(s.connect("no-such-host.invalid", 80));
    EXPECT_EQ(s.lastError().status, NetStatus::hostNotFound);
}

TEST(TcpSocket, SilentServerTimesOutAndHookRunsEverySecond) {
    // Declared before the server because the handler reads it by reference; it must outlive the
    // handler's loop.
    std::atomic<bool> release{false};
    LoopbackServer server([&](ServerConnection&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    TcpSocket s;
    s.setTimeout(2);
    int hookCalls = 0;
    s.setWaitHook([&] {
        ++hookCalls;
        // True lets the wait go on, so it is the timeout that ends the read.
        return true;
    });
    ASSERT_TRUE(s.connect("127.0.0.1", server.port()));
    char c;
    EXPECT_EQ(s.read(&c, 1), -1);
    EXPECT_EQ(s.lastError().status, NetStatus::timedOut);
    // Only a lower bound, as the exact number of calls depends on timing.
    EXPECT_GE(hookCalls, 1);
    // Without this the handler would loop forever.
    release = true;
}

// Two ways to stop a blocked read, both reported as cancelled rather than timedOut: a wait hook
// that returns false, and cancel called from another thread. The first socket has its own scope,
// so its hook plays no part in the second half.
TEST(TcpSocket, WaitHookAndCancelStopAWait) {
    std::atomic<bool> release{false};
    LoopbackServer server([&](ServerConnection&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    {
        TcpSocket s;
        s.setWaitHook([] { return false; });
        ASSERT_TRUE(s.connect("127.0.0.1", server.port()));
        char c;
        EXPECT_EQ(s.read(&c, 1), -1);
        EXPECT_EQ(s.lastError().status, NetStatus::cancelled);
    }
    TcpSocket s;
    ASSERT_TRUE(s.connect("127.0.0.1", server.port()));
    std::thread canceller([&] {
        // Gives the main thread time to block in read. Should the cancel come first after all, the
        // read still fails the same way, since a cancel lasts until it is reset.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        s.cancel();
    });
    char c;
    EXPECT_EQ(s.read(&c, 1), -1);
    EXPECT_EQ(s.lastError().status, NetStatus::cancelled);
    canceller.join();
    // The cancel stays until reset, also for operations that would not wait.
    EXPECT_EQ(s.write("x", 1), -1);
    EXPECT_FALSE(s.connect("127.0.0.1", server.port()));
    EXPECT_EQ(s.lastError().status, NetStatus::cancelled);
    // After the reset the same socket object can connect again.
    s.resetCancel();
    EXPECT_TRUE(s.connect("127.0.0.1", server.port()));
    release = true;
}

// Member order matters: pki is built from the path of dir, so dir must be constructed first, and
// it is destroyed last.
class TlsSocketTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir{"net-tls"};
    testsupport::TestPki pki{dir.path().string()};

    // Returns fresh settings on each call, so a test can change its copy freely. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    platform::TlsSettings trustingCa() {
        platform::TlsSettings settings;
        EXPECT_TRUE(platform::Certificate::parseList(bytes(pki.caCertPem), settings.anchors));
        return settings;
    }
};

// One server certificate has to satisfy both the host name and the IP address, since the name
// check goes by what was given to connect.
TEST_F(TlsSocketTest, VerifiedChainAndHostCarryData) {
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, ""};
    LoopbackServer server([](ServerConnection& c) { c.writeAll("secret"); }, &tls);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        TcpSocket s;
        ASSERT_TRUE(s.connect(host, server.port()));
        ASSERT_TRUE(s.startTls(trustingCa())) << s.lastError().description;
        EXPECT_EQ(readAll(s), "secret");
        ASSERT_NE(s.peerCertificate(), nullptr);
        EXPECT_EQ(s.peerCertificate()->subjectSummary(), "localhost");
    }
}

// Both servers fail for different reasons: the first on its chain, the second only on its name.
// The socket is reused throughout; each connect after a failed or finished TLS session starts a
// new one.
TEST_F(TlsSocketTest, UntrustedChainAndWrongNameAreRefused) {
    testsupport::ServerTls selfSigned{pki.otherCertFile, pki.otherKeyFile, ""};
    LoopbackServer untrusted([](ServerConnection& c) { c.writeAll("x"); }, &selfSigned);
    TcpSocket s;
    ASSERT_TRUE(s.connect("localhost", untrusted.port()));
    EXPECT_FALSE(s.startTls(trustingCa()));
    EXPECT_EQ(s.lastError().status, platform::NetStatus::certificateUntrusted);

    testsupport::ServerTls wrong{pki.wrongNameCertFile, pki.wrongNameKeyFile, ""};
    LoopbackServer misnamed([](ServerConnection& c) { c.writeAll("x"); }, &wrong);
    ASSERT_TRUE(s.connect("localhost", misnamed.port()));
    EXPECT_FALSE(s.startTls(trustingCa()));
    EXPECT_EQ(s.lastError().status, platform::NetStatus::nameMismatch);

    // Only an explicit choice turns the name check off; the chain is still checked.
    auto settings = trustingCa();
    settings.nameCheck = platform::TlsSettings::NameCheck::none;
    ASSERT_TRUE(s.connect("localhost", misnamed.port()));
    EXPECT_TRUE(s.startTls(settings)) << s.lastError().description;
    // The given peerName replaces the host passed to connect as the name to look for, so
    // "localhost" no longer matters.
    settings.nameCheck = platform::TlsSettings::NameCheck::explicitName;
    settings.peerName = "elsewhere.test";
    ASSERT_TRUE(s.connect("localhost", misnamed.port()));
    EXPECT_TRUE(s.startTls(settings)) << s.lastError().description;
}

// A wrong password and data that is not PKCS#12 must give different errors, so that a user can be
// asked for the password again only in the first case.
TEST_F(TlsSocketTest, ClientIdentityFromPkcs12) {
    platform::NetError error;
    EXPECT_EQ(platform::ClientIdentity::fromPkcs12(bytes(pki.clientP12), "wrong", error), nullptr);
    EXPECT_EQ(error.status, NetStatus::identityPassword);
    EXPECT_EQ(platform::ClientIdentity::fromPkcs12(bytes("not p12"), "x", error), nullptr);
    EXPECT_EQ(error.status, NetStatus::identityInvalid);
    auto identity = platform::ClientIdentity::fromPkcs12(bytes(pki.clientP12), pki.clientP12Password, error);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->chain().size(), 1u);

    // Passing the CA file here makes the server require a client certificate; the common name it
    // echoes proves which one was presented.
    testsupport::ServerTls tls{pki.serverCertFile, pki.serverKeyFile, pki.caCertFile};
    LoopbackServer server([](ServerConnection& c) { c.writeAll("cn=" + c.peerCommonName()); }, &tls);
    TcpSocket s;
    auto settings = trustingCa();
    settings.identity = identity;
    ASSERT_TRUE(s.connect("localhost", server.port()));
    ASSERT_TRUE(s.startTls(settings)) << s.lastError().description;
    EXPECT_EQ(readAll(s), "cn=KolvaEt Test Client");

    // Without an identity the server drops the connection.
    ASSERT_TRUE(s.connect("localhost", server.port()));
    settings.identity = nullptr;
    // Both outcomes are accepted: in TLS 1.3 the client can finish its handshake before the server
    // rejects the missing certificate, and the refusal then shows only at the first read.
    if (s.startTls(settings)) {
        char c;
        EXPECT_LE(s.read(&c, 1), 0);
    }
}

// The callback supplies the identity lazily. The counter reaches 1 with the server that requires a
// certificate and stays at 1 with the one that does not, although the same settings are used for
// both.
TEST_F(TlsSocketTest, TheRequestedIdentityIsAskedForOnlyWhenTheServerWantsOne) {
    platform::NetError error;
    auto identity = platform::ClientIdentity::fromPkcs12(bytes(pki.clientP12), pki.clientP12Password, error);
    ASSERT_NE(identity, nullptr);
    int asked = 0;
    auto settings = trustingCa();
    settings.identityRequested = [&] {
        ++asked;
        return identity;
    };

    testsupport::ServerTls requiring{pki.serverCertFile, pki.serverKeyFile, pki.caCertFile};
    LoopbackServer server([](ServerConnection& c) { c.writeAll("cn=" + c.peerCommonName()); }, &requiring);
    TcpSocket s;
    ASSERT_TRUE(s.connect("localhost", server.port()));
    ASSERT_TRUE(s.startTls(settings)) << s.lastError().description;
    EXPECT_EQ(readAll(s), "cn=KolvaEt Test Client");
    EXPECT_EQ(asked, 1);

    testsupport::ServerTls plain{pki.serverCertFile, pki.serverKeyFile, ""};
    LoopbackServer anonymous([](ServerConnection& c) { c.writeAll("hello"); }, &plain);
    ASSERT_TRUE(s.connect("localhost", anonymous.port()));
    ASSERT_TRUE(s.startTls(settings)) << s.lastError().description;
    EXPECT_EQ(readAll(s), "hello");
    EXPECT_EQ(asked, 1);
}

TEST_F(TlsSocketTest, CertificateListsAndRsaKey) {
    std::vector<std::shared_ptr<platform::Certificate>> list;
    // Leading whitespace and several PEM blocks in a row are accepted; the same function also
    // takes a single DER certificate below.
    EXPECT_TRUE(platform::Certificate::parseList(bytes("\r\n " + pki.caCertPem + pki.otherCertPem), list));
    EXPECT_EQ(list.size(), 2u);
    // Cleared between calls so that each size counts the certificates of one call only.
    list.clear();
    EXPECT_TRUE(platform::Certificate::parseList(bytes(pki.caCertDer), list));
    EXPECT_EQ(list.size(), 1u);
    list.clear();
    EXPECT_FALSE(platform::Certificate::parseList(bytes("garbage"), list));
    // PEM markers alone are not enough: what they enclose must parse as a certificate.
    EXPECT_FALSE(platform::Certificate::parseList(
        bytes("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"), list));

    ASSERT_TRUE(platform::Certificate::parseList(bytes(pki.serverCertPem), list));
    auto key = platform::RsaPublicKey::fromCertificate(*list.back());
    ASSERT_NE(key, nullptr);
    // 256 bytes correspond to a 2048-bit key; the cipher text has this size even for a 32-byte
    // secret.
    EXPECT_EQ(key->blockSize(), 256u);
    std::vector<uint8_t> out;
    std::vector<uint8_t> secret(32, 7);
    EXPECT_TRUE(key->encrypt(secret.data(), secret.size(), out));
    EXPECT_EQ(out.size(), 256u);
    // PKCS#1 v1.5 padding takes at least 11 bytes, so 256 - 11 = 245 is the longest input and 246
    // is one too many.
    std::vector<uint8_t> tooLong(246, 1);
    EXPECT_FALSE(key->encrypt(tooLong.data(), tooLong.size(), out));
}

TEST(Reachability, ConnectsOnlyWhereSomeoneListens) {
    // The handler does nothing: an accepted connection is enough, no data has to flow.
    LoopbackServer server([](ServerConnection&) {});
    EXPECT_TRUE(platform::canConnect("127.0.0.1", server.port(), 2));
    EXPECT_FALSE(platform::canConnect("127.0.0.1", ClosedPort().port(), 2));
    (void)platform::hasNetworkInterface();  // machine-dependent; must simply answer
}
