/*
 * Carries bytes over a non-blocking TCP socket, plain or under TLS. connect() opens the socket,
 * startTls() may then put a session on it, and read() and write() go through tlsIo() while that
 * session exists. An operation that would block calls waitFor(), which polls until the socket is
 * ready or until a cancel, a time-out or the wait hook ends the wait; the operation is then tried
 * again. Failures leave their reason in error_. close() ends session and descriptor together, and
 * also runs after a failed handshake, so a new attempt begins with connect().
 */
#include "platform/net/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/CertificateImpl.h"

namespace platform {

// The state of one TLS session. The callbacks reach it through the SSL's app data as a raw
// pointer, so it must stay at one address for as long as `ssl` lives; tls_ holds it on the heap.
struct TcpSocket::Tls {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    std::shared_ptr<Certificate> peer;
    std::shared_ptr<Certificate> refusedLeaf;  // the leaf of a chain that did not verify, kept by the callback
    std::function<std::shared_ptr<ClientIdentity>()> identityRequested;  // see TlsSettings
    ~Tls() {
        // SSL_free also releases the BIO made by newSocketBio(). That BIO does not own the
        // descriptor, which close() closes separately.
        if (ssl != nullptr)
            SSL_free(ssl);
        if (ctx != nullptr)
            SSL_CTX_free(ctx);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

std::string openSslText(unsigned long err) {
    char buffer[256];
    ERR_error_string_n(err, buffer, sizeof(buffer));
    return buffer;
}

// A socket BIO that never raises SIGPIPE: a peer that went away must be an error, not the end of the process.
int bioWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t r = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    // The retry flag makes SSL_get_error report WANT_WRITE instead of a failure, which sends
    // tlsIo() and startTls() into waitFor(). An interrupted call is handled the same way.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(r);
}

int bioRead(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t r = ::recv(fd, data, static_cast<size_t>(length), 0);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(r);
}

// The handshake flushes its output and takes 0 as a failure, so flush must return 1; nothing is
// buffered here, since bioWrite sends directly. Other commands, the end-of-file query among them,
// get 0.
long bioCtrl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// A BIO that is not marked as initialised refuses reads and writes.
int bioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO* newSocketBio(int fd) {
    // The method table is built once, on first use, and shared by the sockets of the process; a
    // local static makes that safe between threads.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "nosigpipe socket");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    BIO* bio = BIO_new(method);
    // The descriptor itself is stored in the data pointer, not the address of a variable, so
    // nothing has to be kept alive or freed for it.
    if (bio != nullptr)
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    return bio;
}

bool isIpAddress(const std::string& host) {
    in6_addr a6;
    in_addr a4;
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

}  // namespace

TcpSocket::TcpSocket() = default;

TcpSocket::~TcpSocket() {
    close();
}

bool TcpSocket::tlsActive() const {
    return tls_ && tls_->ssl != nullptr;
}

std::shared_ptr<Certificate> TcpSocket::peerCertificate() const {
    return tls_ ? tls_->peer : nullptr;
}

// Returns false so that a bool method can end with it. Methods that return a count must return -1
// themselves, because false would become 0, which read() uses for the end of the data.
bool TcpSocket::fail(NetStatus status, int code, std::string description) {
    error_ = {status, code, std::move(description)};
    return false;
}

// EPIPE and ECONNRESET both mean that the peer has gone, so callers see one status, closed, for
// either.
bool TcpSocket::failErrno(int err) {
    switch (err) {
        case ECONNREFUSED:
            return fail(NetStatus::refused, err, std::strerror(err));
        case EPIPE:
        case ECONNRESET:
            return fail(NetStatus::closed, err, std::strerror(err));
        default:
            return fail(NetStatus::systemError, err, std::strerror(err));
    }
}

// Waits for one direction of fd_. The time limit runs from the start of this wait, so a long
// transfer may take longer than the time-out as long as each single wait ends in time.
bool TcpSocket::waitFor(Direction direction) {
    const auto start = Clock::now();
    auto lastHook = start;
    const auto limit = std::chrono::seconds(timeoutSeconds_);
    for (;;) {
        if (cancelled_.load())
            return fail(NetStatus::cancelled, 0, "cancelled");
        pollfd p{fd_, static_cast<short>(direction == Direction::readable ? POLLIN : POLLOUT), 0};
        // The wait is cut into slices so that a cancel from another thread is noticed after one
        // slice at the latest, not only when the peer sends something.
        int r = ::poll(&p, 1, static_cast<int>(slice_.count()));
        if (r > 0)
            return true;  // errors and hang-ups show up in the following call
        // After EINTR the loop falls through to the time check, so repeated signals cannot extend
        // the wait without end.
        if (r < 0 && errno != EINTR)
            return failErrno(errno);
        const auto now = Clock::now();
        if (now - start > limit)
            return fail(NetStatus::timedOut, 0, "timed out");
        // The hook is called no more than once a second, however short the slices are. When it
        // returns false the status is cancelled, but cancelled_ itself is not set here.
        if (now - lastHook >= std::chrono::seconds(1)) {
            lastHook = now;
            if (waitHook_ && !waitHook_())
                return fail(NetStatus::cancelled, 0, "cancelled");
        }
    }
}

bool TcpSocket::connect(const std::string& host, uint16_t port) {
    close();
    error_ = {};
    // connect() does not clear an earlier cancel, so a cancelled socket refuses to connect.
    if (cancelled_.load())
        return fail(NetStatus::cancelled, 0, "cancelled");
    // Kept for startTls(), which uses it as the default name to send and to check.
    host_ = host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0)
        return fail(NetStatus::hostNotFound, rc, gai_strerror(rc));
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, ::freeaddrinfo);
    // Addresses are tried in the resolver's order until one connects. Each failure overwrites
    // error_, so when none works the caller sees the reason of the last attempt.
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            failErrno(errno);
            continue;
        }
        // Set before the connection stands, because waitFor() polls fd_. Each failing path resets
        // it to -1 so that close() does not close the number again.
        fd_ = fd;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                failErrno(errno);
                ::close(fd);
                fd_ = -1;
                continue;
            }
            if (!waitFor(Direction::writable)) {
                ::close(fd);
                fd_ = -1;
                // A cancel or a time-out ends the whole attempt; trying the next address would
                // start another full wait.
                if (error_.status == NetStatus::cancelled || error_.status == NetStatus::timedOut)
                    return false;
                continue;
            }
            // Writable only means that the attempt has finished. SO_ERROR tells how: 0 for a
            // connection, otherwise an errno value such as ECONNREFUSED.
            int soError = 0;
            socklen_t len = sizeof(soError);
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                failErrno(soError);
                ::close(fd);
                fd_ = -1;
                continue;
            }
        }
        // Small writes leave at once instead of waiting for earlier data to be acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // An earlier address may have failed and left its error behind.
        error_ = {};
        lastActivity_ = Clock::now();
        return true;
    }
    return false;
}

namespace {

// Keeps the server's leaf certificate when its chain does not verify; the decision itself stays OpenSSL's.
int keepRefusedLeaf(int preverifyOk, X509_STORE_CTX* context) {
    if (preverifyOk != 1) {
        auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* tls = ssl != nullptr ? static_cast<TcpSocket::Tls*>(SSL_get_app_data(ssl)) : nullptr;
        X509* leaf = X509_STORE_CTX_get0_cert(context);
        // Verification can report several errors for one chain; the first call keeps the leaf and
        // later ones skip it. The pointer is borrowed from the context, so a reference is added
        // before the Certificate takes ownership.
        if (tls != nullptr && leaf != nullptr && !tls->refusedLeaf && X509_up_ref(leaf) == 1) {
            auto impl = std::make_unique<Certificate::Impl>();
            impl->x509.reset(leaf);
            tls->refusedLeaf = std::make_shared<Certificate>(std::move(impl));
        }
    }
    return preverifyOk;
}

// The server asked for a client certificate: the identity the caller's hook gives, with its chain, or none.
int provideRequestedIdentity(SSL* ssl, X509** x509, EVP_PKEY** pkey) {
    auto* tls = static_cast<TcpSocket::Tls*>(SSL_get_app_data(ssl));
    if (tls == nullptr || !tls->identityRequested)
        return 0;
    const std::shared_ptr<ClientIdentity> identity = tls->identityRequested();
    if (!identity || !identity->impl().certificate || !identity->impl().key)
        return 0;
    const auto& id = identity->impl();
    X509* certificate = id.certificate->impl().x509.get();
    EVP_PKEY* key = id.key.get();
    // OpenSSL frees both objects later while `identity` keeps its own references, so each needs
    // one more. If the second cannot be had, the first is given back.
    if (X509_up_ref(certificate) != 1)
        return 0;
    if (EVP_PKEY_up_ref(key) != 1) {
        X509_free(certificate);
        return 0;
    }
    for (const auto& c : id.chain)
        SSL_add1_chain_cert(ssl, c->impl().x509.get());
    *x509 = certificate;  // OpenSSL takes these references
    *pkey = key;
    return 1;
}

}  // namespace

bool TcpSocket::startTls(const TlsSettings& settings) {
    if (fd_ < 0)
        return fail(NetStatus::systemError, ENOTCONN, "not connected");
    // A leaf refused in an earlier handshake must not be taken for the result of this one.
    refused_.reset();
    tls_ = std::make_unique<Tls>();
    Tls& t = *tls_;
    // SSL_new copies its settings from the context, so the protocol level, verification and
    // identity are set up before it is called.
    t.ctx = SSL_CTX_new(TLS_client_method());
    if (t.ctx == nullptr)
        return fail(NetStatus::tlsFailed, static_cast<int>(ERR_get_error()), "no TLS context");
    // Older protocol levels are not offered at all.
    SSL_CTX_set_min_proto_version(t.ctx, TLS1_2_VERSION);
    // Given anchors replace the system's trust store rather than add to it: with one anchor
    // listed, a chain that ends at a public authority does not verify.
    if (settings.anchors.empty()) {
        SSL_CTX_set_default_verify_paths(t.ctx);
    } else {
        X509_STORE* store = SSL_CTX_get_cert_store(t.ctx);
        for (const auto& anchor : settings.anchors)
            X509_STORE_add_cert(store, anchor->impl().x509.get());
    }
    SSL_CTX_set_verify(t.ctx, SSL_VERIFY_PEER, &keepRefusedLeaf);
    // A fixed identity takes precedence; the hook is installed only when there is none.
    if (settings.identity) {
        const auto& id = settings.identity->impl();
        if (SSL_CTX_use_certificate(t.ctx, id.certificate->impl().x509.get()) != 1 ||
            SSL_CTX_use_PrivateKey(t.ctx, id.key.get()) != 1) {
            auto err = ERR_get_error();
            // close() drops the TCP connection too, so after this failure the caller has to
            // connect again.
            close();
            return fail(NetStatus::identityInvalid, static_cast<int>(err), openSslText(err));
        }
        for (const auto& c : id.chain)
            SSL_CTX_add1_chain_cert(t.ctx, c->impl().x509.get());
    } else if (settings.identityRequested) {
        t.identityRequested = settings.identityRequested;
        SSL_CTX_set_client_cert_cb(t.ctx, &provideRequestedIdentity);
    }
    t.ssl = SSL_new(t.ctx);
    // Must be set before SSL_connect, since both callbacks look up the Tls object through it.
    SSL_set_app_data(t.ssl, &t);
    BIO* bio = newSocketBio(fd_);
    // The same BIO serves both directions; SSL_set_bio then takes over a single reference, the one
    // newSocketBio() returned.
    SSL_set_bio(t.ssl, bio, bio);
    // With NameCheck::none the connected host is still sent to the server, so it can choose its
    // certificate; only the comparison is left out.
    const std::string& name = settings.nameCheck == TlsSettings::NameCheck::explicitName ? settings.peerName : host_;
    // The server name extension carries host names, not IP addresses.
    if (!name.empty() && !isIpAddress(name))
        SSL_set_tlsext_host_name(t.ssl, name.c_str());
    if (settings.nameCheck != TlsSettings::NameCheck::none) {
        X509_VERIFY_PARAM* param = SSL_get0_param(t.ssl);
        if (isIpAddress(name)) {
            X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
        } else {
            // A wildcard must fill a whole label: "*" can stand for "www", but "w*" matches
            // nothing.
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            SSL_set1_host(t.ssl, name.c_str());
        }
    }
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
        // call could turn a plain wait into a failure.
        ERR_clear_error();
        int r = SSL_connect(t.ssl);
        if (r == 1)
            break;
        int e = SSL_get_error(t.ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(e == SSL_ERROR_WANT_READ ? Direction::readable : Direction::writable)) {
                NetError keep = error_;
                close();
                error_ = keep;
                return false;
            }
            continue;
        }
        // Result and error are read before close(), which frees the SSL they come from.
        long verify = SSL_get_verify_result(t.ssl);
        unsigned long err = ERR_get_error();
        // The leaf moves to the socket because close() destroys the Tls object that kept it.
        if (verify != X509_V_OK)
            refused_ = t.refusedLeaf;
        close();
        if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH)
            return fail(NetStatus::nameMismatch, static_cast<int>(verify), X509_verify_cert_error_string(verify));
        if (verify != X509_V_OK)
            return fail(NetStatus::certificateUntrusted, static_cast<int>(verify),
                        X509_verify_cert_error_string(verify));
        if (e == SSL_ERROR_SYSCALL && err == 0)
            return fail(NetStatus::closed, errno, "connection closed in handshake");
        return fail(NetStatus::tlsFailed, static_cast<int>(err), openSslText(err));
    }
    // The returned reference is ours and passes to the Certificate, so a caller may keep the
    // certificate after the session has ended.
    if (X509* peer = SSL_get1_peer_certificate(t.ssl)) {
        auto impl = std::make_unique<Certificate::Impl>();
        impl->x509.reset(peer);
        t.peer = std::make_shared<Certificate>(std::move(impl));
    }
    lastActivity_ = Clock::now();
    return true;
}

// Returns the bytes moved, 0 when reading meets the end of the data, or -1 with error_ set. A
// write must be repeated with the same buffer and length after a wait, which the loop does.
ptrdiff_t TcpSocket::tlsIo(bool reading, void* buffer, size_t n) {
    SSL* ssl = tls_->ssl;
    for (;;) {
        ERR_clear_error();
        size_t done = 0;
        int r = reading ? SSL_read_ex(ssl, buffer, n, &done) : SSL_write_ex(ssl, buffer, n, &done);
        if (r == 1) {
            lastActivity_ = Clock::now();
            return static_cast<ptrdiff_t>(done);
        }
        int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            // The direction comes from OpenSSL, not from `reading`: a write may first need to
            // receive a protocol message, and waiting for the wrong direction could last until the
            // time-out.
            if (!waitFor(e == SSL_ERROR_WANT_READ ? Direction::readable : Direction::writable))
                return -1;
            continue;
        }
        // The peer sent its close alert. That is a normal end for a reader but a failure for a
        // writer.
        if (e == SSL_ERROR_ZERO_RETURN) {
            if (reading)
                return 0;
            fail(NetStatus::closed, 0, "connection closed");
            return -1;
        }
        unsigned long err = ERR_get_error();
        if (e == SSL_ERROR_SYSCALL && err == 0) {
            // The peer went away without a close alert.
            if (reading && (errno == 0 || errno == ECONNRESET))
                return 0;
            // Without an errno value EPIPE stands in, so that failErrno() reports closed instead
            // of a system error.
            failErrno(errno == 0 ? EPIPE : errno);
            return -1;
        }
        fail(NetStatus::tlsFailed, static_cast<int>(err), openSslText(err));
        return -1;
    }
}

ptrdiff_t TcpSocket::read(void* buffer, size_t n) {
    // A cancel must win even while data keeps arriving and no wait is needed.
    if (cancelled_.load()) {
        fail(NetStatus::cancelled, 0, "cancelled");
        return -1;
    }
    if (fd_ < 0) {
        fail(NetStatus::closed, 0, "not connected");
        return -1;
    }
    if (tlsActive())
        return tlsIo(true, buffer, n);
    for (;;) {
        ssize_t r = ::recv(fd_, buffer, n, 0);
        if (r >= 0) {
            if (r > 0)
                lastActivity_ = Clock::now();
            return r;
        }
        if (errno == EINTR)
            continue;
        // A reset counts as the end of the data, as it does in tlsIo().
        if (errno == ECONNRESET)
            return 0;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failErrno(errno);
            return -1;
        }
        if (!waitFor(Direction::readable))
            return -1;
    }
}

// Returns 1 when something can be read, 0 when the limit passes quietly and -1 on failure. Unlike
// waitFor() it polls once, without the hook, and running out of time is not an error.
int TcpSocket::waitReadable(std::chrono::milliseconds limit) {
    if (cancelled_.load()) {
        fail(NetStatus::cancelled, 0, "cancelled");
        return -1;
    }
    if (fd_ < 0) {
        fail(NetStatus::closed, 0, "not connected");
        return -1;
    }
    // OpenSSL may have decrypted more than the last read took. Those bytes are no longer in the
    // socket, so poll would not report them.
    if (tlsActive() && SSL_pending(tls_->ssl) > 0)
        return 1;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(limit.count()));
    if (r < 0 && errno != EINTR) {
        failErrno(errno);
        return -1;
    }
    return r > 0 ? 1 : 0;
}

ptrdiff_t TcpSocket::write(const void* data, size_t n) {
    if (cancelled_.load()) {
        fail(NetStatus::cancelled, 0, "cancelled");
        return -1;
    }
    if (fd_ < 0) {
        fail(NetStatus::closed, 0, "not connected");
        return -1;
    }
    // tlsIo() shares one pointer type for both directions; when `reading` is false it only reads
    // from the buffer.
    if (tlsActive())
        return tlsIo(false, const_cast<void*>(data), n);
    for (;;) {
        ssize_t r = ::send(fd_, data, n, MSG_NOSIGNAL);
        if (r >= 0) {
            lastActivity_ = Clock::now();
            // The kernel may take only part of the data: of 100000 bytes perhaps 60000. The caller
            // has to send the rest.
            return r;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failErrno(errno);
            return -1;
        }
        if (!waitFor(Direction::writable))
            return -1;
    }
}

// May be called repeatedly: the second time fd_ is -1 and tls_ is empty. error_ and refused_ stay
// readable afterwards, but peerCertificate() returns null because it reads from tls_.
void TcpSocket::close() {
    if (tls_ && tls_->ssl != nullptr && fd_ >= 0)
        SSL_shutdown(tls_->ssl);  // best effort, never waits
    // The session goes before the descriptor, since the close alert above is still sent through
    // it.
    tls_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
