// Malformed request heads sent to each loopback HTTP server: each is answered 400 (413 past the body bound) or the
// connection closed, and the server then serves a valid request on a new connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/httpserver/HttpTestServer.h"
#include "support/msgserver/MsgServer.h"
#include "support/syncserver/SyncTestServer.h"

namespace testsupport {
namespace {

// Sends `request` on a new connection and reads until the server closes it or 10 s pass: what was answered,
// and whether the connection ended (closed or reset) within that time.
struct Exchange {
    std::string answer;
    bool ended = false;
};

// With `waitForClose` the loop ends on a close, a reset or a read limit, so `ended` tells whether
// the server hung up. Without it the call returns once the blank line that ends the answer's head
// is in, so a server that keeps the connection open costs no wait.
Exchange exchange(uint16_t port, const std::string& request, bool waitForClose) {
    Exchange out;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A failed connect gives an empty answer with `ended` false, which fails the caller's checks
    // instead of passing as a refusal.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return out;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (;;) {
        const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close; an error such as ECONNRESET is a reset, and both count as
        // ended. EAGAIN or EWOULDBLOCK is how SO_RCVTIMEO reports its limit, which starts anew
        // with each recv.
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            out.ended = true;
            break;
        }
        if (r < 0)
            break;  // timed out with the connection still open
        out.answer.append(buffer, static_cast<size_t>(r));
        if (!waitForClose && out.answer.find("\r\n\r\n") != std::string::npos)
            break;
    }
    ::close(fd);
    return out;
}

// `framing` is whole header lines, each with its CR LF; the last CR LF added here is the blank
// line that ends the head. A body is appended by the caller, as in post("Content-Length: 2\r\n") +
// "ab".
std::string post(const std::string& framing) {
    return "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + framing + "\r\n";
}

struct Head {
    const char* name;
    std::string request;
    const char* status;  // the answer's status line, or null when the server may close without one
};

std::vector<Head> malformedHeads() {
    const char* bad = "HTTP/1.1 400 ";
    const char* tooLarge = "HTTP/1.1 413 ";
    std::string manyHeaders;
    // The `<=` makes one line more than kHttpMaxHeaderLines, so the bound is passed whether or not
    // the Host line counts.
    for (size_t i = 0; i <= kHttpMaxHeaderLines; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    // Text that is no size expects 400; a number that is merely too large expects 413, even past
    // 64 bits. 2^63 is one more than a signed 64-bit integer holds, and the 17-digit chunk size is
    // 2^64, which would wrap to 0. In "2\r\nabcd" the chunk is "ab", and "cd" stands where its CR
    // LF must be. The oversized entries send no body, so the server has to refuse on the size
    // alone.
    return {
        {"Content-Length -1", post("Content-Length: -1\r\n"), bad},
        {"Content-Length abc", post("Content-Length: abc\r\n"), bad},
        {"Content-Length zz", post("Content-Length: zz\r\n"), bad},
        {"Content-Length empty", post("Content-Length:\r\n"), bad},
        {"Content-Length 2^63", post("Content-Length: 9223372036854775808\r\n"), tooLarge},
        {"Content-Length 2^64-1", post("Content-Length: 18446744073709551615\r\n"), tooLarge},
        {"Content-Length past 2^64", post("Content-Length: 184467440737095516150\r\n"), tooLarge},
        {"Content-Length 99999999999", post("Content-Length: 99999999999\r\n"), tooLarge},
        {"Content-Length 2147483648", post("Content-Length: 2147483648\r\n"), tooLarge},
        {"two Content-Lengths", post("Content-Length: 1\r\nContent-Length: 2\r\n") + "ab", bad},
        {"chunk ffffffffffffffff", post("Transfer-Encoding: chunked\r\n") + "ffffffffffffffff\r\n", tooLarge},
        {"chunk of 17 digits", post("Transfer-Encoding: chunked\r\n") + "10000000000000000\r\n", tooLarge},
        {"chunk zz", post("Transfer-Encoding: chunked\r\n") + "zz\r\n", bad},
        {"chunk -1", post("Transfer-Encoding: chunked\r\n") + "-1\r\n", bad},
        {"chunk without size", post("Transfer-Encoding: chunked\r\n") + "\r\n", bad},
        {"chunks past the bound", post("Transfer-Encoding: chunked\r\n") + "3fffffff\r\n", tooLarge},
        {"chunk not ended by CR LF", post("Transfer-Encoding: chunked\r\n") + "2\r\nabcd\r\n", bad},
        {"too many header lines", post(manyHeaders), bad},
    };
}

// Uses two connections per head, so a server that refuses well but then stops serving fails at the
// head that caused it. `validStatus` is compared as a prefix: "HTTP/1.1 " accepts any status.
void expectRefusedThenServing(uint16_t port, const std::vector<Head>& heads, const std::string& valid,
                              const std::string& validStatus) {
    for (const Head& head : heads) {
        // Names the head in each failure message, as the checks are the same for all of them.
        SCOPED_TRACE(head.name);
        const Exchange refused = exchange(port, head.request, true);
        EXPECT_TRUE(refused.ended) << "the connection stays open: " << refused.answer;
        if (head.status != nullptr) {
            EXPECT_EQ(refused.answer.substr(0, std::string(head.status).size()), head.status) << refused.answer;
        }
        const Exchange served = exchange(port, valid, false);
        EXPECT_EQ(served.answer.substr(0, validStatus.size()), validStatus) << "not served after it";
    }
}

TEST(MalformedHeadTest, HttpTestServerAnswersAndKeepsServing) {
    HttpTestServer server([](const HttpRequest& r) {
        HttpReply reply;
        reply.body = "got " + std::to_string(r.body.size());
        return reply;
    });
    expectRefusedThenServing(server.port(), malformedHeads(), post("Content-Length: 2\r\n") + "ab", "HTTP/1.1 200 ");
    // The valid framings still read their bodies whole.
    EXPECT_NE(exchange(server.port(), post("Transfer-Encoding: chunked\r\n") + "2;x=y\r\nab\r\n1\r\nc\r\n0\r\n\r\n",
                       false)
                  .answer.find("got 3"),
              std::string::npos);
    // A repeated Content-Length with the same value is accepted, and so is a blank after the
    // number; the pair 1 and 2 above is refused.
    EXPECT_NE(exchange(server.port(), post("Content-Length: 3 \r\nContent-Length: 3\r\n") + "abc", false)
                  .answer.find("got 3"),
              std::string::npos);
}

TEST(MalformedHeadTest, MessagingServerAnswersAndKeepsServing) {
    MsgServer server([](const RmiRequest&) { return RmiResponse{}; });
    server.setVersionText("1");
    // What counts here is that an HTTP answer comes at all, so the prefix leaves the status open.
    expectRefusedThenServing(server.port(), malformedHeads(), "GET /tm://getversion HTTP/1.1\r\nHost: x\r\n\r\n",
                             "HTTP/1.1 ");
}

TEST(MalformedHeadTest, SyncServerAnswersAndKeepsServing) {
    SyncTestServer server(SyncTestServer::Transport::http, {});
    // An empty body makes this request complete with its head; again any status shows that the
    // server still answers.
    expectRefusedThenServing(server.port(), malformedHeads(), "POST /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                             "HTTP/1.1 ");
}

}  // namespace
}  // namespace testsupport
