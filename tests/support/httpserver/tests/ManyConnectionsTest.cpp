// A loopback HTTP server that serves connection after connection for a long run (the demo back end runs for
// hours): every request is answered, and what the server holds stays bounded however many came before.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/LoopbackServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace testsupport {
namespace {

// The number of mappings of this process: a thread's stack and its guard page each take one while it is held.
size_t mappings() {
    std::ifstream maps("/proc/self/maps");
    size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

// Whether `answer` holds a whole answer: its head, and the body its Content-Length gives (every answer here has one).
bool whole(const std::string& answer) {
    const size_t head = answer.find("\r\n\r\n");
    const size_t length = answer.find("\r\nContent-Length: ");
    return head != std::string::npos && length != std::string::npos && length < head &&
           answer.size() >= head + 4 + std::stoul(answer.substr(length + 18));
}

// Sends the request on a new connection and reads its answer (the server may keep the connection open after it).
std::string ask(uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    timeval timeout{60, 0};  // only a hung server takes that long
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t r; !whole(answer) && (r = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<size_t>(r));
    }
    ::close(fd);
    return answer;
}

std::string numbered(int i) {
    const std::string body = std::to_string(i);
    return "POST /n HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(ManyConnectionsTest, EachOfThousandsOfConnectionsIsAnsweredAndNoneIsHeldAfterwards) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply;
        reply.body = "n=" + r.body;
        reply.close = true;
        return reply;
    });
    constexpr int kWarmUp = 50;
    constexpr int kConnections = 3000;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_EQ(ask(server.port(), numbered(i)).rfind("HTTP/1.1 200 ", 0), 0u);
    const size_t before = mappings();
    int answered = 0;
    for (int i = kWarmUp; i < kWarmUp + kConnections; ++i) {
        const std::string answer = ask(server.port(), numbered(i));
        if (answer.rfind("HTTP/1.1 200 ", 0) == 0 && answer.find("\r\n\r\nn=" + std::to_string(i)) != std::string::npos)
            ++answered;
        else
            ADD_FAILURE() << "connection " << i << " answered: " << answer;
    }
    EXPECT_EQ(answered, kConnections);
    // A connection that has ended holds nothing: the growth is far below one mapping a connection.
    EXPECT_LT(mappings(), before + kConnections / 10);
    // The record keeps the latest requests only, up to its bound.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), kHttpRecordedRequests);
    EXPECT_EQ(requests.back().body, std::to_string(kWarmUp + kConnections - 1));
    EXPECT_EQ(requests.back().connectionIndex, kWarmUp + kConnections);
    EXPECT_EQ(server.connections(), kWarmUp + kConnections);
}

// A connection kept open after its answer and left silent is closed by the server once its idle time-out has
// passed (set short here; the servers' default is minutes), and the server goes on answering new ones.
TEST(ManyConnectionsTest, AnIdleConnectionIsClosedAfterTheIdleTimeout) {
    const auto before = LoopbackServer::idleTimeout();
    LoopbackServer::setIdleTimeout(std::chrono::milliseconds(200));
    HttpTestServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.body = "kept open";
        return reply;
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    timeval timeout{120, 0};  // only a server that never closes takes that long
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = numbered(1);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    ssize_t r = 0;
    while (!whole(answer) && (r = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(r));
    EXPECT_TRUE(whole(answer)) << answer;
    // Then nothing more is sent: the next read ends with the server's close, not with the client's own limit.
    r = ::recv(fd, buffer, sizeof buffer, 0);
    EXPECT_EQ(r, 0) << (r < 0 ? std::strerror(errno) : "more bytes");
    ::close(fd);
    EXPECT_EQ(ask(server.port(), numbered(2)).rfind("HTTP/1.1 200 ", 0), 0u);
    LoopbackServer::setIdleTimeout(before);
}

// The open file descriptors of this process.
size_t openFiles() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// A TLS server asked for a port that is taken does not start, and keeps nothing of the attempt (its socket, its
// context with the certificate): the demo back end tries one port after another until one is free. (A context
// that stayed would fail the sanitized build's leak check at the program's end.)
TEST(ManyConnectionsTest, AServerThatCannotListenHoldsNothing) {
    TempDir folder("taken-port");
    const TestPki pki(folder.path().string(), 2048, TestPki::Parts::caAndServer);
    const ServerTls tls{pki.serverCertFile, pki.serverKeyFile, ""};
    const ClosedPort taken;
    const size_t before = openFiles();
    for (int i = 0; i < 20; ++i)
        EXPECT_THROW(LoopbackServer([](ServerConnection&) {}, &tls, taken.port()), std::runtime_error);
    EXPECT_EQ(openFiles(), before);
    LoopbackServer elsewhere([](ServerConnection&) {}, &tls);
    EXPECT_NE(elsewhere.port(), taken.port());
}

// The de-duplication service of one demo back end, called again and again as a device would over a long run, with
// bodies it refuses (not JSON: a string that is not UTF-8) between the ones it takes.
TEST(ManyConnectionsTest, DemoBackendAnswersEveryDeduplicationOfALongRun) {
    TempDir folder("demo-long-run");
    auto options = demobackend::demoTestOptions(folder.path() / "backend");
    demobackend::DemoBackend backend(options);
    auto deduplicate = [](const std::string& body) {
        return "POST /kolvaetweb/proxy/ActionServletPdv?action=deduplicar HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const std::string taken = deduplicate(R"({"pdvs":["0000100001","0000100002"]})");
    const std::string refused = deduplicate(std::string("{\"pd/tiles/4\x85_\x80`__\xb9z\x80\"pdv\0/\xadm\"]}", 32));
    const size_t before = mappings();
    constexpr int kRequests = 2000;
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        const bool good = i % 2 == 0;
        const std::string answer = ask(backend.httpPort(), good ? taken : refused);
        if (answer.rfind(good ? "HTTP/1.1 200 " : "HTTP/1.1 400 ", 0) == 0 &&
            (!good || answer.find("\"maestro\":\"0000100001\"") != std::string::npos))
            ++answered;
        else
            ADD_FAILURE() << "request " << i << " answered: " << answer;
    }
    EXPECT_EQ(answered, kRequests);
    EXPECT_LT(mappings(), before + kRequests / 10);
}

}  // namespace
}  // namespace testsupport
