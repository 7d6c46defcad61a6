/*
 * Runs a loopback listener whose accept thread starts one worker thread per connection, and wraps
 * each accepted socket in a ServerConnection that hides whether bytes go through TLS or straight
 * to the socket. The worker does the TLS handshake, calls the handler and closes the socket.
 * mutex_ guards workers_, ended_ and openFds_, through which a worker reports its end, the accept
 * thread joins it, and stop() wakes and joins whatever is left. ClosedPort stands apart and only
 * keeps a port bound without listening.
 */
#include "support/httpserver/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace testsupport {

// Sends the TLS close alert and frees the session, but leaves the descriptor to the worker in
// acceptLoop(), which closes it. After abort() ssl_ is null, so no alert goes out.
ServerConnection::~ServerConnection() {
    if (ssl_ != nullptr) {
        if (fd_ >= 0)
            SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
}

ptrdiff_t ServerConnection::rawRead(void* buffer, size_t n) {
    if (ssl_ != nullptr) {
        size_t done = 0;
        if (SSL_read_ex(ssl_, buffer, n, &done) == 1)
            return static_cast<ptrdiff_t>(done);
        // A TLS close alert counts as an orderly end (0), anything else as an error (-1). The
        // thread's OpenSSL error queue is emptied because a leftover entry could make a later
        // SSL_get_error misjudge another call.
        int e = SSL_get_error(ssl_, 0);
        ERR_clear_error();
        return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    // Only an interrupted call is repeated. When the receive timeout set in acceptLoop() runs out,
    // recv fails with another errno and the handler sees a failed read.
    for (;;) {
        ssize_t r = ::recv(fd_, buffer, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

ptrdiff_t ServerConnection::readSome(void* buffer, size_t n) {
    // Bytes that readLine() took beyond its line come first, without touching the socket: with 10
    // bytes buffered and n = 100 this returns 10 at once.
    if (!pending_.empty()) {
        size_t take = std::min(n, pending_.size());
        std::copy_n(pending_.data(), take, static_cast<char*>(buffer));
        pending_.erase(0, take);
        return static_cast<ptrdiff_t>(take);
    }
    return rawRead(buffer, n);
}

bool ServerConnection::readExact(void* buffer, size_t n) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        ptrdiff_t r = readSome(p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool ServerConnection::readLine(std::string& line, size_t maxLength) {
    // Reads in blocks and keeps what follows the LF in pending_ for the next read. The length is
    // tested only while no LF is buffered, so with the default limit pending_ can reach 65536 +
    // 4096 = 69632 bytes before the call gives up.
    for (;;) {
        size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            line = pending_.substr(0, lf);
            pending_.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (pending_.size() > maxLength)
            return false;
        char buffer[4096];
        ptrdiff_t r = rawRead(buffer, sizeof(buffer));
        if (r <= 0)
            return false;
        pending_.append(buffer, static_cast<size_t>(r));
    }
}

// Loops because send may take only part of the data. n = 0 succeeds without touching the
// connection.
bool ServerConnection::writeAll(const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ptrdiff_t w;
        if (ssl_ != nullptr) {
            size_t done = 0;
            w = SSL_write_ex(ssl_, p, n, &done) == 1 ? static_cast<ptrdiff_t>(done) : -1;
            ERR_clear_error();
        } else {
            w = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR)
                continue;
        }
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void ServerConnection::abort() {
    if (fd_ >= 0) {
        linger l{1, 0};  // reset rather than an orderly close
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        ::shutdown(fd_, SHUT_RDWR);
    }
    // Freeing the session without SSL_shutdown keeps the close alert from being sent, and the null
    // keeps the destructor from freeing it again.
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
}

std::string ServerConnection::peerCommonName() const {
    if (ssl_ == nullptr)
        return {};
    // The get1 call returns a reference of our own, hence the X509_free. cn starts zeroed, so a
    // certificate without a common name gives an empty string.
    X509* peer = SSL_get1_peer_certificate(ssl_);
    if (peer == nullptr)
        return {};
    char cn[256] = {0};
    X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, cn, sizeof(cn));
    X509_free(peer);
    return cn;
}

LoopbackServer::LoopbackServer(Handler handler, const ServerTls* tls, uint16_t port) : handler_(std::move(handler)) {
    // The server's TLS writes go through write(2); a client that hangs up must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    // What the constructor made goes again when it throws (a port that is taken, say, which a caller may try
    // again with another): the destructor does not run then.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(nullptr, &SSL_CTX_free);
    if (tls != nullptr) {
        ctx.reset(SSL_CTX_new(TLS_server_method()));
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), tls->certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx.get(), tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("server certificate not usable");
        // The CA list tells the client which issuers are accepted. SSL_VERIFY_PEER alone would let
        // a client without a certificate through; the second flag makes its handshake fail.
        if (!tls->clientCaFile.empty()) {
            SSL_CTX_load_verify_locations(ctx.get(), tls->clientCaFile.c_str(), nullptr);
            SSL_CTX_set_client_CA_list(ctx.get(), SSL_load_client_CA_file(tls->clientCaFile.c_str()));
            SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    // A fixed port given by a person may still be in TIME_WAIT from the previous run.
    int reuse = 1;
    socklen_t len = sizeof(addr);
    // getsockname comes last and overwrites addr with the bound address, which is how port 0 turns
    // into the real port read below.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    listenFd_ = fd;
    port_ = ntohs(addr.sin_port);
    ctx_ = ctx.release();
    // The thread starts last because acceptLoop() uses listenFd_ and ctx_ from its first
    // connection on.
    try {
        acceptThread_ = std::thread([this] { acceptLoop(); });
    } catch (...) {
        ::close(listenFd_);
        SSL_CTX_free(ctx_);
        throw;
    }
}

namespace {
// One value for all servers of the process, atomic because accept threads read it while another
// thread may set it.
std::atomic<int64_t>& idleMilliseconds() {
    static std::atomic<int64_t> value{LoopbackServer::kDefaultIdleTimeout.count()};
    return value;
}
}  // namespace

void LoopbackServer::setIdleTimeout(std::chrono::milliseconds timeout) {
    idleMilliseconds() = timeout.count();
}

std::chrono::milliseconds LoopbackServer::idleTimeout() {
    return std::chrono::milliseconds(idleMilliseconds().load());
}

LoopbackServer::~LoopbackServer() {
    stop();
    if (ctx_ != nullptr)
        SSL_CTX_free(ctx_);
}

void LoopbackServer::joinEnded() {
    std::vector<std::thread> ended;
    {
        // The threads are moved out under the lock but joined after it, so that other workers can
        // take mutex_ meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::thread::id id : ended_) {
            const auto worker =
                std::find_if(workers_.begin(), workers_.end(), [id](const std::thread& t) { return t.get_id() == id; });
            if (worker != workers_.end()) {
                ended.push_back(std::move(*worker));
                workers_.erase(worker);
            }
        }
        ended_.clear();
    }
    // Each has only its return left to do.
    for (auto& t : ended)
        t.join();
}

void LoopbackServer::acceptLoop() {
    while (!stopping_.load()) {
        joinEnded();
        // The 50 ms limit bounds how long stop() waits for this thread on a quiet server, and how
        // long an ended worker stays unjoined there.
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // Zero or less leaves reads without a limit. 1500 ms becomes 1 s and 500 * 1000 = 500000
        // us.
        if (const int64_t idle = idleMilliseconds().load(); idle > 0) {
            timeval limit{};
            limit.tv_sec = static_cast<time_t>(idle / 1000);
            limit.tv_usec = static_cast<suseconds_t>(idle % 1000 * 1000);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        }
        accepted_++;
        // Held until the descriptor and the thread are both listed. A worker needs the same mutex
        // to report its end, so even a connection that ends at once cannot put its id in ended_
        // before its thread is in workers_.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_.load()) {
            ::close(fd);
            break;
        }
        openFds_.push_back(fd);
        try {
            workers_.emplace_back([this, fd] {
                SSL* ssl = nullptr;
                bool ok = true;
                if (ctx_ != nullptr) {
                    // The handshake runs on the worker, so a slow client does not hold up
                    // accepting.
                    ssl = SSL_new(ctx_);
                    SSL_set_fd(ssl, fd);
                    ok = SSL_accept(ssl) == 1;
                    ERR_clear_error();
                }
                {
                    // The inner scope ends the connection object, and with it the TLS session,
                    // while fd is still open. A failed handshake passes through here too, to free
                    // ssl.
                    ServerConnection connection(fd, ssl);
                    // A handler that throws on what a peer sent (a number it cannot convert, a size it cannot
                    // allocate) loses that connection only: the server goes on serving the others.
                    if (ok) {
                        try {
                            handler_(connection);
                        } catch (const std::exception&) {
                        }
                    }
                }
                // Unlisting and closing happen under one lock: otherwise stop() could shut down a
                // descriptor number that already belongs to something else.
                std::lock_guard<std::mutex> guard(mutex_);
                openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
                ::close(fd);
                ended_.push_back(std::this_thread::get_id());
                finished_++;
            });
        } catch (const std::system_error&) {
            // No thread to serve it: the peer sees its connection closed, and the server goes on.
            openFds_.pop_back();
            ::close(fd);
        }
    }
}

void LoopbackServer::stop() {
    // A second call, such as the destructor's after an explicit stop(), returns here. The accept
    // thread is joined first, so no worker is added later and nobody polls listenFd_ when it is
    // closed. A handler must not call this, since it would wait for its own thread.
    if (stopping_.exchange(true))
        return;
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listenFd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);  // wakes handlers blocked in reads
        // Taken out so that the joins run without mutex_, which each worker still needs to finish.
        workers.swap(workers_);
        ended_.clear();
    }
    for (auto& t : workers)
        t.join();
}

ClosedPort::ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // No SO_REUSEADDR: a server that asks for this port while it is held is told it is in use.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved first because close may overwrite errno. The descriptor is closed here because the
        // destructor does not run when the constructor throws.
        const int error = errno;
        if (fd_ >= 0)
            ::close(fd_);
        throw std::system_error(error, std::generic_category(), "cannot hold a closed loopback port");
    }
    port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
    ::close(fd_);
}

}  // namespace testsupport
