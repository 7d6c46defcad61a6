/*
 * Carries a two-way byte stream over HTTP requests sent through the lower stream. Written bytes
 * gather in request_ and leave as POSTs; Read takes the body of an answer and sends a GET when
 * none is waiting. Request drives each exchange: Attempt sends it and reads the answer's head,
 * then Request deals with authentication and broken connections, and FinishAnswer opens or
 * discards the body. While pending_ is set an answer is still being read, so writes wait in
 * heldAside_ until AfterBody sends them. Open must come first, since it checks the parameters and
 * makes the session id that the requests carry.
 */
#include "engine/stream/CVHttpStream.h"

#include <algorithm>
#include <cstring>

#include "engine/stream/CVStreamRegistry.h"
#include "platform/crypto/Uuid.h"

namespace {

constexpr size_t kInputChunk = 4096;
// Bounds the memory a peer can make StartBody use when responses are buffered: 64 * 2^20 =
// 67108864 bytes.
constexpr size_t kMaxBufferedBody = 64u << 20;

// The numbers must agree with the values of Kind, which BuildHead casts to int. Kinds other than 0
// and 2 go out as POST.
const char* MethodName(int kind) {
    switch (kind) {
        case 0:
            return "GET";
        case 2:
            return "CONNECT";
        default:
            return "POST";
    }
}

}  // namespace

std::unique_ptr<CVStream> cvNewHttpStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner) {
    return std::make_unique<CVHttpStream>(std::move(lower), error, allocator, owner);
}

CVHttpStream::CVHttpStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                           void* owner)
    : CVStream(std::move(lower), error, allocator, owner) {}

CVHttpStream::~CVHttpStream() = default;

bool CVHttpStream::Open(CVStreamParams& params) {
    if (Failed())
        return false;
    LogHook("_log_http", "http");
    bool ok = GetBoolParameter(params, "_using_https", https_) && GetBoolParameter(params, "persistent", persistent_);
    if (!ok)
        return false;
    if (auto version = params.Get("version")) {
        if (*version == "1.1")
            http11_ = true;
        else if (*version == "1.0")
            http11_ = false;
        else
            return error_->SetWithText(kCVStreamErrHttpVersion, *version), false;
    }
    viaProxy_ = params.Has("proxy_host") || params.Has("proxy_port");
    GetTextParameter(params, "host", host_);
    // Set from weakest to strongest: "port" overrides "_default_port", which overrides 80.
    port_ = "80";
    GetTextParameter(params, "_default_port", port_);
    GetTextParameter(params, "port", port_);
    if (auto id = params.Get("_client_id_")) {
        clientId_ = *id;
    } else {
        clientId_ = platform::crypto::randomUuidString().value_or("");
        // Marks the id as made here, so that Close clears it; an id given as a parameter is kept.
        ownsClientId_ = true;
    }
    if (auto suffix = params.Get("url_suffix")) {
        urlSuffix_ = *suffix;
        hasUrlSuffix_ = !suffix->empty();
    }
    GetTextParameter(params, "_user_agent", userAgent_);
    customHeaders_ = params.GetAll("custom_header");
    for (const auto& cookie : params.GetAll("set_cookie"))
        if (!cvHttpParseCookies(cookie, cookies_))
            return error_->SetWithText(kCVStreamErrCookie, cookie), false;

    // A user and a password must come together. With neither, configured stays false and Request
    // fails on the first 401 or 407 instead of sending empty credentials.
    auto credentials = [&](const char* userName, const char* passwordName, CVHttpAuthState& state) {
        auto user = params.Get(userName);
        auto password = params.Get(passwordName);
        if (user && !password)
            return error_->Set(kCVStreamErrUserNoPassword), false;
        if (password && !user)
            return error_->Set(kCVStreamErrPasswordNoUser), false;
        if (user) {
            state.user = *user;
            state.password = *password;
            state.configured = true;
        }
        return true;
    };
    if (!credentials("http_userid", "http_password", server_) ||
        !credentials("http_proxy_userid", "http_proxy_password", proxy_))
        return false;

    int64_t size = static_cast<int64_t>(bufferSize_);
    if (!GetIntParameter(params, "buffer_size", size))
        return false;
    // A size of zero must be refused: Write would take 0 bytes per round and make no progress. The
    // upper limit is 2^26 = 67108864 bytes.
    if (size <= 0 || size > (1 << 26))
        return error_->SetWithText(kCVStreamErrRange, "buffer_size"), false;
    bufferSize_ = static_cast<size_t>(size);
    int64_t maxLine = static_cast<int64_t>(maxLine_);
    if (!GetIntParameter(params, "_http_max_line", maxLine))
        return false;
    // A status line alone needs at least 12 characters, so a much smaller limit would make
    // ReadLine refuse every answer.
    if (maxLine < 16)
        return error_->SetWithText(kCVStreamErrRange, "_http_max_line"), false;
    maxLine_ = static_cast<size_t>(maxLine);
    ok = GetBoolParameter(params, "http_buffer_responses", bufferResponses_) &&
         GetBoolParameter(params, "_http_enable_resumption", resumption_) &&
         GetBoolParameter(params, "allow_plain_basic_auth", allowPlainBasic_) &&
         GetBoolParameter(params, "allow_plain_proxy_basic_auth", allowPlainProxyBasic_);
    if (!ok)
        return false;
    authSuffix_ = params.Get("_auth_url_suffix");
    authContent_ = params.Get("_auth_content");
    // Connect looks at authSuffix_ to decide whether to send an authentication request, so content
    // given without a suffix borrows the normal one.
    if (authContent_ && !authSuffix_)
        authSuffix_ = urlSuffix_;

    // Nothing that ends up in a header line may carry a line break or another control character.
    for (const std::string* text : {&host_, &port_, &clientId_, &urlSuffix_, &userAgent_, &server_.user, &proxy_.user})
        if (cvHttpHasControl(*text))
            return error_->Set(kCVStreamErrControlChar), false;
    for (const auto& line : customHeaders_)
        if (cvHttpHasControl(line, true))
            return error_->Set(kCVStreamErrControlChar), false;
    if (authSuffix_ && cvHttpHasControl(*authSuffix_))
        return error_->Set(kCVStreamErrControlChar), false;

    if (!CVStream::Open(params))
        return false;
    // Each Open starts a new session under an id made here. Until the server names the session in
    // qz-session-id, BuildHead sends the id as a proposal, in qz-session-id-from-client.
    auto uuid = platform::crypto::randomUuidString();
    if (!uuid)
        return error_->SetWithNumber(kCVStreamErrInternal, 4011), false;
    sessionId_ = *uuid;
    sessionConfirmed_ = false;
    request_.reserve(bufferSize_);
    return true;
}

void CVHttpStream::Close() {
    request_.clear();
    heldAside_.clear();
    in_.clear();
    buffered_.clear();
    cookies_.clear();
    relayCookies_.clear();
    sessionId_.clear();
    if (ownsClientId_)
        clientId_.clear();
    CVStream::Close();
}

// Reading, writing and platform errors count as a broken connection that may be retried; a
// malformed header or a refused status does not. It looks at the stored error, so call it before
// error_->Clear().
bool CVHttpStream::Resumable() const {
    const uint16_t code = error_->Code();
    return code == kCVStreamErrRead || code == kCVStreamErrWrite || code == kCVStreamErrPlatform;
}

// Bytes read ahead belong to the old connection and must go with it, or the next head would be
// parsed from stale input. pending_ and bodyLeft_ are left alone; callers that abandon a body
// reset pending_ themselves.
void CVHttpStream::DropConnection() {
    if (lower_)
        lower_->Disconnect();
    connected_ = false;
    in_.clear();
    inPos_ = 0;
    requestsOnConnection_ = 0;
}

bool CVHttpStream::Connect() {
    if (Failed())
        return false;
    if (!EnsureConnected())
        return false;
    // The authentication request runs before any data. kAuthRequest makes Path use its own suffix,
    // lets StatusAccepted take a 3xx and makes FinishAnswer throw the body away.
    if (authSuffix_) {
        if (authContent_)
            return Request(Kind::post, reinterpret_cast<const uint8_t*>(authContent_->data()), authContent_->size(),
                           kAuthRequest);
        return Request(Kind::get, nullptr, 0, kAuthRequest);
    }
    return true;
}

bool CVHttpStream::EnsureConnected() {
    if (connected_)
        return true;
    // HTTPS through a proxy needs a CONNECT first. Plain HTTP through a proxy uses an ordinary
    // connection, and BuildHead puts the full URL in the request line.
    if (viaProxy_ && https_)
        return OpenTunnel();
    if (!lower_->Connect())
        return false;
    connected_ = true;
    requestsOnConnection_ = 0;
    in_.clear();
    inPos_ = 0;
    return true;
}

// Makes up to three attempts, each on a new connection. The error is cleared before a retry and
// not after the last one, so the caller sees why the final attempt failed.
bool CVHttpStream::OpenTunnel() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            error_->Clear();
        DropConnection();
        // The option is 0 for the exchange with the proxy and becomes 1 once the proxy has
        // accepted, before any request for the server is sent.
        lower_->SetOption(kCVSlotSocket, kCVOptTlsOff, 0, nullptr);
        if (lower_->Connect()) {
            connected_ = true;
            if (Request(Kind::connect, nullptr, 0, 0)) {
                lower_->SetOption(kCVSlotSocket, kCVOptTlsOff, 1, nullptr);
                // The CONNECT does not count as a request on the tunnel. Otherwise the first real
                // request would look like the second, and Request would take its failure for a
                // dropped idle connection.
                requestsOnConnection_ = 0;
                return true;
            }
        }
    }
    DropConnection();
    return false;
}

// An empty suffix gives "/", and "data" gives "/data"; a suffix that starts with a slash is used
// unchanged.
std::string CVHttpStream::Path(unsigned flags) const {
    const std::string& suffix = (flags & kAuthRequest) != 0 && authSuffix_ ? *authSuffix_ : urlSuffix_;
    if (suffix.empty())
        return "/";
    return suffix[0] == '/' ? suffix : "/" + suffix;
}

// Collects the lines first and joins them at the end, so that one check covers them all. Request
// numbers and the authentication state must be up to date before the call, as they are written
// into the head.
bool CVHttpStream::BuildHead(Kind kind, size_t length, unsigned flags, std::string& head) {
    const char* method = MethodName(static_cast<int>(kind));
    const bool connect = kind == Kind::connect;
    const bool post = kind == Kind::post || kind == Kind::endSession;
    std::vector<std::string> lines;
    std::string line = std::string(method) + " ";
    if (viaProxy_ && !connect)
        line += "http://" + host_ + ":" + port_;
    if (connect)
        line += host_ + ":" + port_;
    else
        line += Path(flags);
    line += http11_ ? " HTTP/1.1" : " HTTP/1.0";
    lines.push_back(line);
    if (post && length > 0) {
        lines.push_back("Content-Type: application/octet-stream");
        lines.push_back("Content-Length: " + std::to_string(length));
    }
    if (kind == Kind::endSession)
        lines.push_back("qz-eos: y");
    if (http11_)
        lines.push_back("Host: " + host_ + ":" + port_);
    if (!connect) {
        lines.push_back("qz-client-id: " + clientId_);
        lines.push_back((sessionConfirmed_ ? "qz-session-id: " : "qz-session-id-from-client: ") + sessionId_);
    }
    // Attempt raises the number for each try, repeats included, and ProcessHeader compares it with
    // the qz-response-no of the answer.
    lines.push_back("qz-request-no: " + std::to_string(requestNo_));
    const std::string uri = Path(flags);
    // Credentials are sent after a 401 has made Request set sendAuthorization. Basic ones on a
    // connection without HTTPS also need allow_plain_basic_auth.
    if (!connect && server_.sendAuthorization) {
        if (!server_.digest && !https_ && !allowPlainBasic_)
            return error_->SetWithText(kCVStreamErrServerAuthFailed, "Basic credentials over plain HTTP"), false;
        // Kept because the digest in Authentication-Info is checked against the URI of the request
        // it answers.
        lastUri_ = uri;
        lines.push_back("Authorization: " + cvHttpAuthorization(server_, method, uri));
    }
    // Inside an HTTPS tunnel requests reach the server itself, so the proxy's credentials go on
    // the CONNECT and are left off everything after it.
    if (proxy_.sendAuthorization && (connect || !https_)) {
        if (!proxy_.digest && !allowPlainProxyBasic_)
            return error_->SetWithText(kCVStreamErrProxyAuthFailed, "Basic credentials over plain HTTP"), false;
        lines.push_back("Proxy-Authorization: " + cvHttpAuthorization(proxy_, method, uri));
    }
    if (!connect) {
        if (!cookies_.empty())
            lines.push_back("Cookie: " + cvHttpFormatCookies(cookies_, "; "));
        if (!relayCookies_.empty())
            lines.push_back("QVT-RS-Cookie: " + cvHttpFormatCookies(relayCookies_, "; "));
        // HTTP/1.1 keeps connections open by default, so it has a header for closing, while
        // HTTP/1.0 must ask for Keep-Alive.
        if (!persistent_) {
            if (http11_)
                lines.push_back("Connection: close");
            if (http11_ && viaProxy_)
                lines.push_back("Proxy-Connection: close");
            lines.push_back("qz-connection: close");
        } else if (!http11_) {
            lines.push_back("Connection: Keep-Alive");
            if (viaProxy_)
                lines.push_back("Proxy-Connection: Keep-Alive");
            lines.push_back("qz-connection: Keep-Alive");
        }
        if ((flags & kResendProbe) != 0)
            lines.push_back("qz-request-post-bytes:");
        // Tells the server how many answer bytes have arrived, so it can go on from there. A probe
        // for the last POST of a message carries it too, because ResumePost may take the probe's
        // answer as the answer to the message.
        if (kind == Kind::get || ((flags & kResendProbe) != 0 && (flags & kEndsMessage) != 0))
            lines.push_back("qz-GET-bytes: " + std::to_string(responseBytes_));
        lines.push_back("User-Agent: " + userAgent_);
        for (const auto& custom : customHeaders_)
            lines.push_back(custom);
    } else {
        lines.push_back("User-Agent: " + userAgent_);
    }
    if (kind == Kind::post && (flags & kEndsMessage) != 0 && (flags & kResendProbe) == 0)
        lines.push_back("qz-flushed-post:");
    head.clear();
    for (const auto& l : lines) {
        // Checks the finished lines, since values such as relay cookies and the session id can
        // change after the checks in Open.
        if (cvHttpHasControl(l, true))
            return error_->Set(kCVStreamErrControlChar), false;
        head += l;
        head += "\r\n";
    }
    head += "\r\n";
    return true;
}

// One try: connect if needed, send head and body, read the answer's head. Status and body are left
// to the caller, which must finish or drop the body before the next try on this connection.
bool CVHttpStream::Attempt(Kind kind, const uint8_t* body, size_t length, unsigned flags) {
    if (Failed())
        return false;
    ++requestNo_;
    // Connects directly instead of through EnsureConnected, which would call OpenTunnel again and
    // recurse. This happens when a 407 closed the connection in the middle of the CONNECT
    // exchange.
    if (kind == Kind::connect) {
        if (!connected_) {
            lower_->SetOption(kCVSlotSocket, kCVOptTlsOff, 0, nullptr);
            if (!lower_->Connect())
                return false;
            connected_ = true;
        }
    } else if (!EnsureConnected()) {
        return false;
    }
    std::string head;
    if (!BuildHead(kind, length, flags, head))
        return false;
    // Counted before writing, so that a failed write on a reused connection already shows 2 and
    // qualifies for the retry in Request.
    ++requestsOnConnection_;
    if (lower_->WriteFully(head.data(), head.size()) < 0)
        return false;
    if (length > 0 && lower_->WriteFully(body, length) < 0)
        return false;
    // Ends the request in the lower layer before the answer is awaited; a layer that still held
    // bytes back would leave both sides waiting.
    if (!lower_->EndRequest(1))
        return false;
    return ReadHead(kind, flags);
}

// Starts again at the front when everything has been consumed, otherwise appends. A read of 0
// bytes means the peer closed, which is recorded as a read error and so counts as resumable. True
// guarantees at least one new byte at inPos_.
bool CVHttpStream::FillInput() {
    if (inPos_ >= in_.size()) {
        in_.clear();
        inPos_ = 0;
    }
    const size_t at = in_.size();
    in_.resize(at + kInputChunk);
    ptrdiff_t r = lower_->Read(in_.data() + at, kInputChunk);
    if (r <= 0) {
        in_.resize(at);
        if (r == 0)
            error_->SetWithNumber(kCVStreamErrRead, static_cast<int64_t>(kInputChunk));
        return false;
    }
    in_.resize(at + static_cast<size_t>(r));
    return true;
}

// Lines must end in CR LF; a lone LF, a tab or another control character fails. The input may run
// past the head into the body, and ReadBodyBytes takes those bytes from in_ first.
bool CVHttpStream::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        while (inPos_ < in_.size()) {
            const uint8_t c = in_[inPos_++];
            if (c == '\r') {
                // The CR can be the last byte received so far, so the LF may need another read.
                if (inPos_ >= in_.size() && !FillInput())
                    return false;
                if (in_[inPos_] != '\n')
                    return error_->Set(kCVStreamErrControlChar), false;
                ++inPos_;
                return true;
            }
            if (c < 32)
                return error_->Set(kCVStreamErrControlChar), false;
            // Tested before the character is added, so a line holds at most maxLine_ characters.
            if (line.size() >= maxLine_)
                return error_->SetWithText(kCVStreamErrHttpHeader, "line too long: " + line.substr(0, 40)), false;
            line += static_cast<char>(c);
        }
        if (!FillInput())
            return false;
    }
}

// Stores what one header line says in the fields that ReadHead resets for each answer, or in the
// session, cookie and authentication state that outlasts it. Names it does not know are skipped.
bool CVHttpStream::ProcessHeader(const std::string& line, unsigned flags) {
    std::string_view name, value;
    if (!cvHttpSplitHeader(line, name, value))
        return error_->SetWithText(kCVStreamErrHttpHeader, line), false;
    if (cvNamesEqual(name, "Content-Length")) {
        if (!cvHttpParseDecimal(value, contentLength_))
            return error_->SetWithText(kCVStreamErrHttpHeader, line), false;
    } else if (cvNamesEqual(name, "Transfer-Encoding")) {
        chunked_ = cvNamesEqual(value, "chunked");
    } else if (cvNamesEqual(name, "qz-session-id")) {
        // A different id is taken over. Once the server has confirmed an id, a later change leaves
        // resumption as it is.
        if (value != sessionId_) {
            sessionId_.assign(value);
            // The server does not know the id we made: it cannot resume what we started under it.
            if (!sessionConfirmed_)
                resumption_ = false;
        }
        sessionConfirmed_ = true;
    } else if (cvNamesEqual(name, "Set-Cookie") || cvNamesEqual(name, "Set-Cookie2")) {
        if (!cvHttpParseCookies(value, cookies_))
            return error_->SetWithText(kCVStreamErrCookie, value), false;
    } else if (cvNamesEqual(name, "QVT-RS-Set-Cookie")) {
        if (!cvHttpParseCookies(value, relayCookies_))
            return error_->SetWithText(kCVStreamErrCookie, value), false;
    } else if (cvNamesEqual(name, "WWW-Authenticate") || cvNamesEqual(name, "Proxy-Authenticate")) {
        CVHttpAuthState& state = cvNamesEqual(name, "WWW-Authenticate") ? server_ : proxy_;
        if (value.size() >= 6 && cvNamesEqual(value.substr(0, 6), "Digest")) {
            // Both are read before the call because cvHttpReadDigestChallenge resets the state. A
            // new nonce after credentials were sent may mean that the old one expired, so Request
            // may try again; the same nonce means that the credentials were refused.
            const std::string previous = state.nonce;
            const bool sent = state.sendAuthorization;
            if (!cvHttpReadDigestChallenge(state, value, *error_))
                return false;
            if (sent && state.nonce != previous)
                state.infoReceived = true;
        }
    } else if (cvNamesEqual(name, "Authentication-Info")) {
        if (server_.digest && !cvHttpCheckAuthInfo(server_, value, lastUri_, *error_))
            return false;
    } else if (cvNamesEqual(name, "Proxy-Authentication-Info")) {
        if (proxy_.digest && !cvHttpCheckAuthInfo(proxy_, value, lastUri_, *error_))
            return false;
    } else if (cvNamesEqual(name, "Connection") || cvNamesEqual(name, "Proxy-Connection")) {
        if (cvNamesEqual(value, "close"))
            closeAfter_ = true;
    } else if (cvNamesEqual(name, "qz-response-no")) {
        uint64_t number = 0;
        // A different number means that requests and answers are out of step, and the body could
        // belong to another request.
        if (!cvHttpParseDecimal(value, number) || number != requestNo_)
            return error_->SetWithNumber(kCVStreamErrInternal, 5000), false;
    } else if (cvNamesEqual(name, "qz-POST-bytes") && (flags & kResendProbe) != 0) {
        uint64_t held = 0;
        // The count may not fall below one reported earlier in the same resumption, since
        // ResumePost uses it as an offset into the body.
        if (!cvHttpParseDecimal(value, held) || held < postHeld_)
            return error_->SetWithText(kCVStreamErrHttpHeader, line), false;
        postHeld_ = held;
        havePostBytes_ = true;
    }
    return true;
}

bool CVHttpStream::ReadHead(Kind, unsigned flags) {
    // The peer decides how many lines a head has (interim answers included): bound them as the lines themselves.
    size_t lines = 0;
    constexpr size_t kMaxHeadLines = 1000;
    for (;;) {
        // Reset for each head, so that a length or a close from an interim 1xx answer does not
        // carry over to the final one.
        contentLength_ = 0;
        chunked_ = false;
        closeAfter_ = false;
        havePostBytes_ = false;
        std::string line;
        if (!ReadLine(line))
            return false;
        if (!cvHttpParseStatusLine(line, status_))
            return error_->SetWithText(kCVStreamErrHttpHeader, line.substr(0, 80)), false;
        for (;;) {
            // The empty line that ends a head counts as well, so an endless run of 1xx answers
            // without headers also reaches the limit.
            if (++lines > kMaxHeadLines)
                return error_->SetWithText(kCVStreamErrHttpHeader, "too many header lines"), false;
            if (!ReadLine(line))
                return false;
            if (line.empty())
                break;
            if (!ProcessHeader(line, flags))
                return false;
        }
        if (status_[0] != '1')
            return true;  // 1xx answers are skipped
    }
}

// Request handles 401 and 407 before it calls this; for ResumePost they end here as errors.
bool CVHttpStream::StatusAccepted(unsigned flags) {
    const char c = status_[0];
    if (c == '2' || (c == '3' && (flags & kAuthRequest) != 0))
        return true;
    return error_->SetWithText(kCVStreamErrHttpStatus, status_), false;
}

// Repeats one exchange until it is answered or cannot be saved. Lost connections and challenges
// have separate limits, so one does not use up the tries of the other.
bool CVHttpStream::Request(Kind kind, const uint8_t* body, size_t length, unsigned flags) {
    bool infoResent = false, proxyInfoResent = false;
    bool persistenceRetried = false;
    int resumeAttempts = 0;
    for (;;) {
        if (!Attempt(kind, body, length, flags)) {
            // A failed CONNECT goes straight back to OpenTunnel, which has its own attempts.
            if (kind == Kind::connect || !Resumable())
                return false;
            // Needs at least two requests on the connection: a new one that fails at once was not
            // an idle one. persistent_ stays false afterwards, so later requests use a connection
            // each.
            if (persistent_ && requestsOnConnection_ >= 2 && !persistenceRetried) {
                // The server may have dropped an idle persistent connection: try once more on a new one.
                persistenceRetried = true;
                persistent_ = false;
                error_->Clear();
                DropConnection();
                continue;
            }
            if (!resumption_ || resumeAttempts >= 3)
                return false;
            ++resumeAttempts;
            error_->Clear();
            DropConnection();
            // Part of the body may have arrived, so ResumePost first asks how much. A request
            // without a body can simply be repeated.
            if (kind != Kind::get && length > 0)
                return ResumePost(body, length, flags, resumeAttempts);
            continue;
        }
        if (status_ == "401" || status_ == "407") {
            const bool proxy = status_ == "407";
            CVHttpAuthState& state = proxy ? proxy_ : server_;
            bool& resent = proxy ? proxyInfoResent : infoResent;
            if (!state.configured)
                return error_->Set(proxy ? kCVStreamErrProxyAuthNoUser : kCVStreamErrServerAuthNoUser), false;
            // The first challenge turns the credentials on. After that one more try is granted if
            // a new nonce arrived, and any further refusal is final.
            if (!state.sendAuthorization) {
                state.sendAuthorization = true;
            } else if (state.infoReceived && !resent) {
                resent = true;
            } else {
                return error_->Set(proxy ? kCVStreamErrProxyAuthFailed : kCVStreamErrServerAuthFailed), false;
            }
            state.infoReceived = false;
            if (persistent_ && !closeAfter_) {
                // The rest of the answer must be read off a kept connection, or the next head
                // would be parsed from the middle of this body.
                if (!DiscardBody())
                    return false;
            } else {
                DropConnection();
            }
            continue;
        }
        if (!StatusAccepted(flags))
            return false;
        return FinishAnswer(kind, flags);
    }
}

// Sends an empty probe, learns from qz-POST-bytes how much the server holds and posts the rest.
// With a length of 8192 and 4096 held, the last 4096 bytes go out. attempts continues the count
// from Request, so both share the limit of three.
bool CVHttpStream::ResumePost(const uint8_t* body, size_t length, unsigned flags, int attempts) {
    postHeld_ = 0;
    for (;;) {
        bool ok = Attempt(Kind::post, nullptr, 0, flags | kResendProbe);
        if (ok) {
            if (!StatusAccepted(flags))
                return false;
            // Without the count there is no telling where to go on, and guessing could lose or
            // double data.
            if (!havePostBytes_)
                return error_->SetWithNumber(kCVStreamErrWrite, static_cast<int64_t>(length)), false;
            if (postHeld_ >= length)
                return FinishAnswer(Kind::post, flags);  // the server has it all
            if (persistent_ && !closeAfter_) {
                if (!DiscardBody())
                    return false;
            } else {
                DropConnection();
            }
            ok = Attempt(Kind::post, body + postHeld_, length - static_cast<size_t>(postHeld_), flags);
            if (ok) {
                if (!StatusAccepted(flags))
                    return false;
                return FinishAnswer(Kind::post, flags);
            }
        }
        if (!Resumable() || attempts >= 3)
            return false;
        ++attempts;
        error_->Clear();
        DropConnection();
    }
}

// A body is meant for the reader if it answers a GET or the POST that ends a message. Other bodies
// are thrown away, and StartBody is not called for them.
bool CVHttpStream::FinishAnswer(Kind kind, unsigned flags) {
    if (kind == Kind::connect)
        return true;
    const bool answer =
        (flags & kAuthRequest) == 0 && (kind == Kind::get || (kind == Kind::post && (flags & kEndsMessage) != 0));
    if (!answer) {
        if (persistent_ && !closeAfter_)
            return DiscardBody();
        DropConnection();
        return true;
    }
    return StartBody(true);
}

// The body state machine: bodyLeft_ bytes remain in the current piece (the whole body, or the current chunk).
bool CVHttpStream::NextChunk() {
    std::string line;
    if (!ReadLine(line))
        return false;
    uint64_t size = 0;
    if (!cvHttpParseChunkSize(line, size))
        return error_->SetWithText(kCVStreamErrHttpHeader, line), false;
    bodyLeft_ = size;
    // Size 0 marks the last chunk. Its trailer lines are read up to the empty line, so that the
    // connection stands at the next answer; bodyLeft_ of 0 then means the end of the body.
    if (size == 0) {
        do {
            if (!ReadLine(line))
                return false;  // trailers
        } while (!line.empty());
    }
    return true;
}

// Needs bodyLeft_ above 0 and returns at least one byte, or -1 with the error set. It may return
// fewer than n, so callers loop.
ptrdiff_t CVHttpStream::ReadBodyBytes(void* buffer, size_t n) {
    n = static_cast<size_t>(std::min<uint64_t>(n, bodyLeft_));
    ptrdiff_t got;
    if (inPos_ >= in_.size() && n < kInputChunk && bodyLeft_ > n) {
        // Small reads (a protocol reading field by field) are served from a read-ahead that stays within
        // the body or the current chunk, so no byte of what follows is taken.
        in_.resize(static_cast<size_t>(std::min<uint64_t>(kInputChunk, bodyLeft_)));
        inPos_ = 0;
        const ptrdiff_t r = lower_->Read(in_.data(), in_.size());
        in_.resize(r > 0 ? static_cast<size_t>(r) : 0);
        if (r == 0)
            error_->SetWithNumber(kCVStreamErrRead, static_cast<int64_t>(n));
        if (r <= 0)
            return -1;
    }
    if (inPos_ < in_.size()) {
        got = static_cast<ptrdiff_t>(std::min(n, in_.size() - inPos_));
        std::memcpy(buffer, in_.data() + inPos_, static_cast<size_t>(got));
        inPos_ += static_cast<size_t>(got);
    } else {
        got = lower_->Read(buffer, n);
        if (got == 0)
            error_->SetWithNumber(kCVStreamErrRead, static_cast<int64_t>(n));
        if (got <= 0)
            return -1;
    }
    bodyLeft_ -= static_cast<uint64_t>(got);
    // Moves on to the next chunk within the same call: after the last byte of a 5-byte chunk it
    // reads the line end and the next size. So bodyLeft_ of 0 after a good return means the whole
    // body is done. If this step fails the copied bytes are not counted, and a resumed answer
    // brings them again.
    if (bodyLeft_ == 0 && chunked_) {
        std::string crlf;
        if (!ReadLine(crlf))
            return -1;
        if (!crlf.empty())
            return error_->SetWithText(kCVStreamErrHttpHeader, crlf), -1;
        if (!NextChunk())
            return -1;
    }
    return got;
}

// Leaves responseBytes_ alone, because these bytes do not reach the reader. Without chunks or a
// Content-Length the body counts as empty.
bool CVHttpStream::DiscardBody() {
    if (chunked_) {
        if (!NextChunk())
            return false;
    } else {
        bodyLeft_ = contentLength_;
    }
    uint8_t scratch[4096];
    while (bodyLeft_ > 0)
        if (ReadBodyBytes(scratch, sizeof(scratch)) < 0)
            return false;
    return true;
}

bool CVHttpStream::StartBody(bool) {
    if (chunked_) {
        if (!NextChunk())
            return false;
    } else {
        bodyLeft_ = contentLength_;
    }
    pending_ = bodyLeft_ > 0;
    // Reads the whole body now and counts it in responseBytes_ here, where unbuffered bodies are
    // counted as Read hands them out.
    if (pending_ && bufferResponses_) {
        buffered_.clear();
        bufferedPos_ = 0;
        uint8_t scratch[4096];
        while (bodyLeft_ > 0) {
            ptrdiff_t got = ReadBodyBytes(scratch, sizeof(scratch));
            if (got < 0)
                return false;
            if (buffered_.size() + static_cast<size_t>(got) > kMaxBufferedBody)
                return error_->SetWithText(kCVStreamErrHttpHeader, "response body too large"), false;
            buffered_.insert(buffered_.end(), scratch, scratch + got);
            responseBytes_ += static_cast<uint64_t>(got);
        }
    }
    // An empty body is finished at once, so held bytes and a deferred keep-alive still get their
    // turn.
    if (!pending_)
        return AfterBody();
    return true;
}

// The order matters: pending_ is cleared first because sending the held bytes can start a new
// answer that sets it again, and a connection due to close is dropped before that request goes
// out.
bool CVHttpStream::AfterBody() {
    pending_ = false;
    if (!persistent_ || closeAfter_)
        DropConnection();
    if (!SendHeldAside())
        return false;
    if (keepAliveDeferred_) {
        // Cleared before the call, since the keep-alive's own request can lead back into
        // AfterBody.
        keepAliveDeferred_ = false;
        return DoKeepAlive();
    }
    return true;
}

// heldEnd_ is -1 for no held end, 0 for a plain flush and 1 for the end of a message. With 1 a
// POST is sent even without data, because it carries the end itself. Both fields are emptied
// before Request, which can lead back here.
bool CVHttpStream::SendHeldAside() {
    if (heldAside_.empty() && heldEnd_ != 1) {
        heldEnd_ = -1;
        return true;
    }
    std::vector<uint8_t> data;
    data.swap(heldAside_);
    const bool ends = heldEnd_ == 1;
    heldEnd_ = -1;
    return Request(Kind::post, data.data(), data.size(), ends ? unsigned{kEndsMessage} : 0u);
}

bool CVHttpStream::PostBuffer(bool endsMessage) {
    std::vector<uint8_t> body;
    // Emptied before sending, so that code reached from Request finds no bytes in request_ that
    // are already on their way.
    body.swap(request_);
    request_.reserve(bufferSize_);
    return Request(Kind::post, body.data(), body.size(), endsMessage ? unsigned{kEndsMessage} : 0u);
}

ptrdiff_t CVHttpStream::Write(const void* data, size_t n) {
    if (Failed())
        return -1;
    CVReentryGuard guard(insideIo_, error_);
    if (!guard.entered())
        return -1;
    const auto* p = static_cast<const uint8_t*>(data);
    if (pending_) {
        heldAside_.insert(heldAside_.end(), p, p + n);
        return static_cast<ptrdiff_t>(n);
    }
    size_t done = 0;
    // With a buffer of 4096 and request_ empty, a write of 10000 bytes sends two POSTs of 4096 and
    // leaves 1808 for the next write or EndRequest.
    while (done < n) {
        size_t take = std::min(n - done, bufferSize_ - request_.size());
        request_.insert(request_.end(), p + done, p + done + take);
        done += take;
        if (request_.size() >= bufferSize_ && !PostBuffer(false))
            return -1;
        if (pending_ && done < n) {  // only after a POST whose answer is pending; keep the rest aside
            heldAside_.insert(heldAside_.end(), p + done, p + n);
            done = n;
        }
    }
    return static_cast<ptrdiff_t>(n);
}

bool CVHttpStream::EndRequest(int flag) {
    if (Failed())
        return false;
    if (pending_) {
        // The end of a message outranks a plain flush, so a later 0 does not replace a held 1.
        if (flag == 1)
            heldEnd_ = 1;
        else if (heldEnd_ < 0)
            heldEnd_ = 0;
        return true;
    }
    if (request_.empty() && flag != 1)
        return true;
    CVReentryGuard guard(insideIo_, error_);
    if (!guard.entered())
        return false;
    return PostBuffer(flag == 1);
}

ptrdiff_t CVHttpStream::Read(void* buffer, size_t n) {
    if (Failed())
        return -1;
    CVReentryGuard guard(insideIo_, error_);
    if (!guard.entered())
        return -1;
    // Returned early because ReadBodyBytes would take a read of 0 bytes for a closed connection.
    if (n == 0)
        return 0;
    int resumes = 0;
    for (;;) {
        if (pending_) {
            if (bufferResponses_) {
                size_t take = std::min(n, buffered_.size() - bufferedPos_);
                std::memcpy(buffer, buffered_.data() + bufferedPos_, take);
                bufferedPos_ += take;
                // The last buffered bytes also finish the answer, which sends what was written
                // meanwhile before Read returns.
                if (bufferedPos_ >= buffered_.size()) {
                    buffered_.clear();
                    bufferedPos_ = 0;
                    if (!AfterBody())
                        return -1;
                }
                return static_cast<ptrdiff_t>(take);
            }
            ptrdiff_t got = ReadBodyBytes(buffer, n);
            if (got < 0) {
                if (!Resumable() || !resumption_ || resumes >= 3)
                    return -1;
                // The answer broke off: ask again; qz-GET-bytes tells the server how far we got.
                ++resumes;
                error_->Clear();
                DropConnection();
                // The broken body is given up here; the GET sets pending_ again if its answer has
                // one.
                pending_ = false;
                if (!Request(Kind::get, nullptr, 0, 0))
                    return -1;
                continue;
            }
            responseBytes_ += static_cast<uint64_t>(got);
            if (bodyLeft_ == 0 && !AfterBody())
                return -1;
            return got;
        }
        // Held bytes go before a new GET. If their POST brings an answer, the loop serves it and
        // no GET is needed.
        if (!SendHeldAside())
            return -1;
        if (pending_)
            continue;
        if (!Request(Kind::get, nullptr, 0, 0))
            return -1;
        // A GET answered without a body is followed by another; between them the synchronisation may cancel, as
        // it may while the socket waits, so a server that keeps answering nothing cannot hold it for ever.
        if (!pending_ && allocator_ != nullptr && allocator_->wait != nullptr &&
            allocator_->wait(allocator_->waitArgument) == 0)
            return error_->Set(kCVStreamErrCancelled), -1;
    }
}

int CVHttpStream::KeepAlive() {
    if (Failed())
        return -1;
    // Called from within a running Read or Write, it must not start a request in the middle of
    // another. The wish is noted, AfterBody carries it out, and 0 reports the delay.
    if (insideIo_) {
        keepAliveDeferred_ = true;
        return 0;
    }
    CVReentryGuard guard(insideIo_, error_);
    return DoKeepAlive() ? 1 : -1;
}

// Uses waiting request bytes as the sign of life if there are any. Otherwise it breaks off an open
// answer and asks again with a GET, or sends an empty POST when nothing is open.
bool CVHttpStream::DoKeepAlive() {
    if (!request_.empty())
        return PostBuffer(false);
    if (pending_) {
        pending_ = false;
        if (persistent_ && !closeAfter_ && !bufferResponses_) {
            uint8_t scratch[4096];
            // The drained bytes are not added to responseBytes_, so the GET below still reports
            // just what the reader has received.
            while (bodyLeft_ > 0)
                if (ReadBodyBytes(scratch, sizeof(scratch)) < 0)
                    return false;
        } else if (!bufferResponses_) {
            DropConnection();
        }
        buffered_.clear();
        bufferedPos_ = 0;
        return Request(Kind::get, nullptr, 0, 0);
    }
    return Request(Kind::post, nullptr, 0, 0);
}

bool CVHttpStream::Disconnect() {
    if (!Failed() && connected_) {
        // The result is not needed here: a failure stays in the error state, which the following
        // tests and the return value look at.
        SendHeldAside();
        if (pending_ && !Failed()) {
            pending_ = false;
            if (persistent_ && !closeAfter_ && !bufferResponses_) {
                uint8_t scratch[4096];
                while (bodyLeft_ > 0 && ReadBodyBytes(scratch, sizeof(scratch)) >= 0) {
                }
            } else {
                DropConnection();
            }
        }
        // The closing request needs a kept connection that is still open and a URL suffix;
        // otherwise the session ends without notice.
        if (!Failed() && persistent_ && hasUrlSuffix_ && connected_)
            Request(Kind::endSession, nullptr, 0, 0);
    }
    connected_ = false;
    in_.clear();
    inPos_ = 0;
    // The lower stream is disconnected first, even after an error, and Failed() then decides the
    // result.
    return lower_->Disconnect() && !Failed();
}

bool CVHttpStream::SetOption(int layer, int option, int64_t value, const void* extra) {
    if (Failed())
        return false;
    // The text must end in a zero byte. It updates the list kept here, and the option is still
    // passed on to the lower stream.
    if (option == kCVOptRelayCookies && extra != nullptr) {
        const char* text = static_cast<const char*>(extra);
        if (!cvHttpParseCookies(text, relayCookies_))
            return error_->SetWithText(kCVStreamErrCookie, text), false;
    }
    return lower_->SetOption(layer, option, value, extra);
}

int64_t CVHttpStream::GetOption(int layer, int option) {
    if (option == kCVGetOwnKeepAlive)
        return 1;
    return lower_->GetOption(layer, option);
}

std::optional<std::string> CVHttpStream::GetTextOption(int layer, int option) {
    // Joined with commas because cvHttpParseCookies starts a new cookie after each comma; after a
    // semicolon the rest would be read as attributes.
    if (option == kCVGetRelayCookies)
        return cvHttpFormatCookies(relayCookies_, ",");
    return lower_->GetTextOption(layer, option);
}
