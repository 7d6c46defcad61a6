#pragma once
// A TCP server on 127.0.0.1 with an ephemeral port, optionally speaking TLS, that runs a handler per connection on a
// thread of its own. The thread of an ended connection is joined while the server goes on accepting, so a server
// that runs for long holds the threads of its open connections only. stop() (or the destructor) closes the listener
// and every open connection and joins the threads. A handler that throws a std::exception ends its connection
// (closed), not the process; a connection that gets no thread (the system has none to give) is closed at once.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ServerTls {
    std::string certFile;
    std::string keyFile;
    // When set, clients must present a certificate signed by this CA.
    std::string clientCaFile;
};

class ServerConnection {
  public:
    ServerConnection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~ServerConnection();

    // Reads up to n bytes (after what readLine buffered): count, 0 at end, -1 on error.
    ptrdiff_t readSome(void* buffer, size_t n);
    bool readExact(void* buffer, size_t n);
    // Reads a line ending in LF (CR LF removed). False at end of data or past maxLength.
    bool readLine(std::string& line, size_t maxLength = 65536);
    bool writeAll(const void* data, size_t n);
    bool writeAll(const std::string& text) { return writeAll(text.data(), text.size()); }
    // Closes the connection abruptly (no TLS close alert): the peer sees a broken connection.
    void abort();
    int fd() const { return fd_; }
    // Client certificate's common name when one was presented over TLS.
    std::string peerCommonName() const;

  private:
    ptrdiff_t rawRead(void* buffer, size_t n);
    int fd_;
    SSL* ssl_;
    std::string pending_;
};

class LoopbackServer {
  public:
    using Handler = std::function<void(ServerConnection&)>;

    // A connection from which nothing comes for this long is closed, as a real server closes its idle ones: its
    // handler's read fails. The process's setting, taken by each connection as it is accepted (the servers' programs
    // set it from their --idle-timeout).
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{std::chrono::minutes(5)};
    static void setIdleTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds idleTimeout();

    // Starts listening at once on port (0: any free port); throws std::runtime_error on failure.
    explicit LoopbackServer(Handler handler, const ServerTls* tls = nullptr, uint16_t port = 0);
    ~LoopbackServer();

    uint16_t port() const { return port_; }
    void stop();
    // Connections accepted so far, and those of them whose handling has ended (closed, their thread about to
    // return).
    int accepted() const { return accepted_.load(); }
    int finished() const { return finished_.load(); }

  private:
    void acceptLoop();
    // Joins the threads of the connections that have ended.
    void joinEnded();

    Handler handler_;
    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> finished_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<std::thread::id> ended_;  // workers that are done and wait to be joined
    std::vector<int> openFds_;
};

// A port on 127.0.0.1 on which nothing listens, for as long as the object lives: the port is bound without a
// listener, so a connection to it is refused and no other server (of this process or another) can take it meanwhile.
// Throws std::runtime_error when no port can be had.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace testsupport
