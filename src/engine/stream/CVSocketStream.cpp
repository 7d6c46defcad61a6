/*
 * Opens a TCP connection to the server or a proxy and moves bytes over it, running the TLS
 * handshake only when the first byte is about to pass. Open turns the parameters into an address,
 * a timeout, a name check, trust anchors and a client identity; Connect and VerifyServer later use
 * these stored values, so Open has to come first. The TLS state links the calls: SetOption arms
 * it, the next Read or Write runs VerifyServer, and Disconnect arms it again for the next
 * connection. Socket failures are translated by ReportNetError into the error object the layer was
 * given.
 */
#include "engine/stream/CVSocketStream.h"

#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/stream/CVStreamRegistry.h"

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return cvNamesEqual(a, b);
}

// The range is tested on the 64-bit value before the cast, so nothing is narrowed by accident. 240
// stays 240, while 0, -5 and 601 all become 600.
int normaliseTimeout(int64_t seconds) {
    return seconds >= 1 && seconds <= 600 ? static_cast<int>(seconds) : 600;
}

}  // namespace

// The lower stream is ignored because this layer talks to the socket itself.
std::unique_ptr<CVStream> cvNewSocketStream(std::unique_ptr<CVStream>, CVStreamError* error,
                                            const CVStreamAllocator* allocator, void* owner) {
    return std::make_unique<CVSocketStream>(error, allocator, owner);
}

CVSocketStream::CVSocketStream(CVStreamError* error, const CVStreamAllocator* allocator, void* owner)
    : CVStream(nullptr, error, allocator, owner) {
    // The hook reads allocator_ each time it is called. Without an allocator or wait callback it
    // answers true; otherwise any non-zero answer from the callback counts as true.
    socket_.setWaitHook([this] {
        if (allocator_ == nullptr || allocator_->wait == nullptr)
            return true;
        return allocator_->wait(allocator_->waitArgument) != 0;
    });
}

CVSocketStream::~CVSocketStream() = default;

bool CVSocketStream::LoadFile(const std::string& name, std::vector<uint8_t>& out) {
    // Binary mode keeps DER and PKCS#12 bytes unchanged on platforms that translate line ends.
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        error_->SetWithText(kCVStreamErrFileRead, name);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool CVSocketStream::Open(CVStreamParams& params) {
    if (Failed())
        return false;
    LogHook("_log_tcpip", "iphone");
    bool ok = true;
    // Naming either proxy parameter is enough. With only "proxy_port" given, the proxy host is
    // "localhost".
    const bool viaProxy = params.Has("proxy_host") || params.Has("proxy_port");
    std::string host = "localhost";
    ok &= GetTextParameter(params, "host", host);
    // Kept before the proxy's name can replace host: the socket connects to host_, but the default
    // TLS name check uses serverHost_.
    serverHost_ = host;
    int64_t port = 2439;
    // Each read overwrites port only if its parameter is present, so the later name wins:
    // "_default_port" 2440 with "port" 2500 gives 2500, and without "port" it gives 2440.
    ok &= GetIntParameter(params, "_default_port", port);
    ok &= GetIntParameter(params, "port", port);
    if (viaProxy) {
        host = "localhost";
        ok &= GetTextParameter(params, "proxy_host", host);
        // port still holds the server's port here, so a proxy named without any proxy port is
        // contacted on the server's port number.
        ok &= GetIntParameter(params, "_default_proxy_port", port);
        ok &= GetIntParameter(params, "proxy_port", port);
    }
    if (!ok)
        return false;
    // Checked while still 64 bits wide; after the cast to uint16_t, 65537 would pass as port 1.
    if (port < 0 || port > 65535) {
        error_->SetWithNumber(kCVStreamErrPortRange, port);
        return false;
    }
    host_ = host;
    port_ = static_cast<uint16_t>(port);
    int64_t timeout = 240;
    if (!GetIntParameter(params, "timeout", timeout))
        return false;
    timeout_ = normaliseTimeout(timeout);

    std::string name = "@@__connect__";
    GetTextParameter(params, "certificate_name", name);
    // The two fixed words also begin with "@@", so they must be tested before the general prefix.
    // "@@db1" then selects platformName with peer name "db1", and plain "db1" selects subject.
    if (name == "@@__any__") {
        nameMode_ = NameMode::any;
    } else if (name == "@@__connect__") {
        nameMode_ = NameMode::connect;
    } else if (name.rfind("@@", 0) == 0) {
        nameMode_ = NameMode::platformName;
        peerName_ = name.substr(2);
    } else {
        nameMode_ = NameMode::subject;
        peerName_ = name;
    }

    const CVStreamCredentials* credentials = params.credentials;
    std::vector<uint8_t> trusted;
    // A file named in the parameters takes precedence over the credentials; the two lists are not
    // merged.
    if (auto file = params.Get("trusted_certificates")) {
        if (!LoadFile(*file, trusted))
            return false;
    } else if (credentials != nullptr) {
        trusted = credentials->trustedCertificates;
    }
    anchors_.clear();
    // A list that fails to parse is cleared, so no partly filled set of anchors stays behind.
    if (!trusted.empty() && !platform::Certificate::parseList(trusted, anchors_)) {
        anchors_.clear();
        error_->Set(kCVStreamErrCertificateData);
        return false;
    }

    std::string password;
    GetTextParameter(params, "identity_password", password);
    std::vector<uint8_t> identityData;
    // Dropped first so that an identity from an earlier Open is not carried into this one.
    identity_.reset();
    if (auto file = params.Get("identity")) {
        if (!LoadFile(*file, identityData))
            return false;
    } else if (credentials != nullptr) {
        // A ready identity makes the PKCS#12 import below unnecessary. It is considered only when
        // no "identity" file is named.
        if (credentials->readyIdentity)
            identity_ = credentials->readyIdentity;
        identityData = credentials->identity;
        if (!credentials->identityPassword.empty())
            password = credentials->identityPassword;
    }
    // Having neither a ready identity nor identity data is no error; identity_ then stays null.
    if (!identity_ && !identityData.empty()) {
        platform::NetError importError;
        identity_ = platform::ClientIdentity::fromPkcs12(identityData, password, importError);
        if (!identity_) {
            error_->Set(importError.status == platform::NetStatus::identityPassword ? kCVStreamErrIdentityPassword
                                                                                    : kCVStreamErrIdentityImport,
                        static_cast<uint32_t>(importError.code));
            return false;
        }
    }
    // Internal names once carried addresses inside the text; they are not honoured.
    for (const char* internal : {"_trusted_certs_ptr", "_trusted_certs_size", "_identity_ptr", "_identity_size",
                                 "_internal_identity_password"})
        params.Get(internal);
    return true;
}

void CVSocketStream::Close() {
    anchors_.clear();
    identity_.reset();
    peerName_.clear();
}

// The reading flag picks between the read and write variants of an error, and n is the byte count
// the caller had asked for. Connect and VerifyServer report as writes with n 0.
void CVSocketStream::ReportNetError(const platform::NetError& e, bool reading, size_t n) {
    using platform::NetStatus;
    switch (e.status) {
        case NetStatus::ok:
        case NetStatus::closed:
            error_->SetWithNumber(reading ? kCVStreamErrRead : kCVStreamErrWrite, static_cast<int64_t>(n));
            break;
        case NetStatus::timedOut:
            error_->Set(reading ? kCVStreamErrReadTimeout : kCVStreamErrWriteTimeout);
            break;
        case NetStatus::cancelled:
            error_->Set(kCVStreamErrCancelled);
            break;
        case NetStatus::refused:
            error_->Set(kCVStreamErrRefused, static_cast<uint32_t>(e.code));
            break;
        case NetStatus::hostNotFound:
            error_->SetWithText(kCVStreamErrHostNotFound, host_);
            break;
        case NetStatus::certificateUntrusted:
        case NetStatus::nameMismatch:
            error_->Set(kCVStreamErrNotTrusted, static_cast<uint32_t>(e.code));
            break;
        case NetStatus::identityPassword:
            error_->Set(kCVStreamErrIdentityPassword, static_cast<uint32_t>(e.code));
            break;
        case NetStatus::identityInvalid:
            error_->Set(kCVStreamErrIdentityImport, static_cast<uint32_t>(e.code));
            break;
        case NetStatus::certificateInvalid:
            error_->Set(kCVStreamErrCertificateData, static_cast<uint32_t>(e.code));
            break;
        case NetStatus::tlsFailed:
        case NetStatus::systemError:
            // Only the first 200 characters of the platform's description are passed on; a shorter
            // text is kept whole.
            error_->SetWithText(kCVStreamErrPlatform, e.description.substr(0, 200), static_cast<uint32_t>(e.code));
            break;
    }
}

bool CVSocketStream::Connect() {
    if (Failed())
        return false;
    // Set before connecting so the limit is already in force for the connection attempt.
    socket_.setTimeout(timeout_);
    if (!socket_.connect(host_, port_)) {
        // A connection that could not be made is a failed write in waiting terms.
        ReportNetError(socket_.lastError(), false, 0);
        return false;
    }
    return true;
}

// Runs the handshake on the connected socket. The state becomes verified only at the very end, so
// after a failure it remains on and application data is not passed as if the check had succeeded.
bool CVSocketStream::VerifyServer() {
    platform::TlsSettings settings;
    settings.anchors = anchors_;
    settings.identity = identity_;
    switch (nameMode_) {
        case NameMode::connect:
            settings.nameCheck = platform::TlsSettings::NameCheck::explicitName;
            settings.peerName = serverHost_;
            break;
        case NameMode::platformName:
            settings.nameCheck = platform::TlsSettings::NameCheck::explicitName;
            settings.peerName = peerName_;
            break;
        // Subject mode asks the platform for no name check because its own comparison follows the
        // handshake, once the certificate can be read.
        case NameMode::any:
        case NameMode::subject:
            settings.nameCheck = platform::TlsSettings::NameCheck::none;
            break;
    }
    if (!socket_.startTls(settings)) {
        ReportNetError(socket_.lastError(), false, 0);
        return false;
    }
    if (nameMode_ == NameMode::subject) {
        auto leaf = socket_.peerCertificate();
        if (!leaf || !equalsIgnoringCase(leaf->subjectSummary(), peerName_)) {
            // The handshake has already succeeded here, so the connection must be closed
            // explicitly when the name differs or no certificate is available.
            socket_.close();
            error_->Set(kCVStreamErrNotTrusted);
            return false;
        }
    }
    tls_ = TlsState::verified;
    return true;
}

ptrdiff_t CVSocketStream::Read(void* buffer, size_t n) {
    if (Failed())
        return -1;
    // Only the state on triggers the handshake; off goes straight to the socket and verified skips
    // a second handshake. Write does the same, so whichever comes first performs it.
    if (tls_ == TlsState::on && !VerifyServer())
        return -1;
    ptrdiff_t r = socket_.read(buffer, n);
    if (r > 0)
        return r;
    // A result of 0 is reported as an error too, so callers of this layer get a positive count or
    // -1, never 0. The socket's last error is consulted only for negative results.
    ReportNetError(r == 0 ? platform::NetError{} : socket_.lastError(), true, n);
    return -1;
}

ptrdiff_t CVSocketStream::Write(const void* data, size_t n) {
    if (Failed())
        return -1;
    if (tls_ == TlsState::on && !VerifyServer())
        return -1;
    ptrdiff_t w = socket_.write(data, n);
    if (w > 0)
        return w;
    ReportNetError(w == 0 ? platform::NetError{} : socket_.lastError(), false, n);
    return -1;
}

// Write hands bytes straight to the socket, so there is nothing held here to flush.
bool CVSocketStream::EndRequest(int) {
    return !Failed();
}

bool CVSocketStream::SetOption(int, int option, int64_t value, const void*) {
    if (option == kCVOptTimeout) {
        // Both the stored value and the live socket are updated: the socket for waits from now on,
        // the field for the next Connect.
        timeout_ = normaliseTimeout(value);
        socket_.setTimeout(timeout_);
    } else if (option == kCVOptTlsOff || option == kCVOptTlsOn) {
        // The value decides, whichever of the two option codes is used. A non-zero value changes
        // only the state off, so repeating it on a verified connection does not cause another
        // handshake.
        if (value == 0)
            tls_ = TlsState::off;
        else if (tls_ == TlsState::off)
            tls_ = TlsState::on;
    }
    return !Failed();
}

int64_t CVSocketStream::GetOption(int, int option) {
    if (option != kCVGetLastActivity)
        return 0;
    // Whole seconds since the epoch of the socket's activity clock; fractions are cut off.
    return std::chrono::duration_cast<std::chrono::seconds>(socket_.lastActivity().time_since_epoch()).count();
}

bool CVSocketStream::Disconnect() {
    socket_.close();
    // Verification belongs to one connection. Going back to on makes the first transfer after a
    // reconnect run the handshake and checks again.
    if (tls_ == TlsState::verified)
        tls_ = TlsState::on;
    return !Failed();
}
