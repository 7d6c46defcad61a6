/*
 * Runs one HTTP exchange at a time over a socket of its own. sendRequest resets the exchange,
 * connects, shakes hands for HTTPS, and writes the head and the chunked body. The answer is then
 * pulled by the caller: select and readResponse call pump, which reads a piece, feeds the parser,
 * lets handleHead judge the status and fills the response buffer. Failures meet in two atomic
 * codes, one for sending and one for reading; once the read code is not OK, pump reads nothing
 * more. Headers, homing cookie, TLS settings and the declined flags are shared by all channels
 * under one mutex.
 */
#include "messaging/client/transport/HttpCommMgr.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <thread>

#include "messaging/client/transport/HttpAuth.h"
#include "messaging/client/transport/HttpCommDelegate.h"
#include "messaging/client/transport/HttpCookieStore.h"
#include "messaging/common/MessagingLog.h"
#include "platform/dispatch/Mutex.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kReadPiece = 16384;  // bytes taken from the socket at a time

// Process-wide state of every channel.
struct SharedState {
    platform::Mutex mutex;
    HttpValueTable headers KOLVAET_GUARDED_BY(mutex);
    HttpValueTable pendingCookies KOLVAET_GUARDED_BY(mutex);
    std::string homingCookie KOLVAET_GUARDED_BY(mutex);
    bool serverCertificateDeclined KOLVAET_GUARDED_BY(mutex) = false;
    bool clientIdentityDeclined KOLVAET_GUARDED_BY(mutex) = false;
    platform::TlsSettings tls KOLVAET_GUARDED_BY(mutex);
};

SharedState& shared() {
    static SharedState state;
    return state;
}

// The delegate has a mutex of its own, apart from the one for the shared state.
platform::Mutex& delegateMutex() {
    static platform::Mutex m;
    return m;
}

std::shared_ptr<HttpCommDelegate>& delegateSlot() {
    static std::shared_ptr<HttpCommDelegate> slot;
    return slot;
}

void qdLog(const std::string& text, CqdCALog::eQDCALogLevel level) {
    if (CqdCALog* log = CqdCALog::global())
        log->Write(text.c_str(), level);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Lines that fail this test are left out by buildHead. A CR or LF in a value would start a header
// line of its own, and a colon or blank in a name would change where the name ends.
bool validHeader(std::string_view name, std::string_view value) {
    if (name.empty() || HttpHasControl(name) || HttpHasControl(value))
        return false;
    return name.find_first_of(" :\t") == std::string_view::npos;
}

const char* reasonText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 500:
            return "internal server error";
        case 502:
            return "bad gateway";
        case 503:
            return "service unavailable";
        default:
            // Codes without an entry get a general text: 302 gives "redirected", 504 gives "server
            // error".
            return status >= 300 && status < 400 ? "redirected" : "server error";
    }
}

}  // namespace

void setHttpCommDelegate(std::shared_ptr<HttpCommDelegate> delegate) {
    platform::MutexLock lock(delegateMutex());
    delegateSlot() = std::move(delegate);
}

std::shared_ptr<HttpCommDelegate> httpCommDelegate() {
    platform::MutexLock lock(delegateMutex());
    // A default delegate is made on demand, so callers need no null check. They get a shared
    // pointer, which keeps the delegate alive through a callback even if another thread installs a
    // new one.
    if (!delegateSlot())
        delegateSlot() = std::make_shared<HttpCommDelegate>();
    return delegateSlot();
}

namespace {
std::atomic<int> g_requestTimeoutSeconds{HttpCommMgr::kRequestTimeoutSeconds};
}  // namespace

int HttpCommMgr::requestTimeoutSeconds() {
    return g_requestTimeoutSeconds.load();
}

void HttpCommMgr::setRequestTimeoutForTesting(int seconds) {
    g_requestTimeoutSeconds.store(seconds > 0 ? seconds : kRequestTimeoutSeconds);
}

HttpCommMgr::HttpCommMgr(std::string host, int port, int protocol)
    : host_(std::move(host)), port_(port), protocol_(protocol) {
    socket_.setSlice(kSlice);
    // The socket takes the limit as it is at construction, while pump reads the current one each
    // time.
    socket_.setTimeout(requestTimeoutSeconds());
}

HttpCommMgr::~HttpCommMgr() {
    socket_.close();
}

void HttpCommMgr::setHttpHeaders(const HttpValueTable* headers, const HttpValueTable* cookies) {
    SharedState& s = shared();
    platform::MutexLock lock(s.mutex);
    // Headers are replaced as a whole, and null clears them. Cookies are merged by name into those
    // still waiting, and null leaves these alone.
    s.headers = headers != nullptr ? *headers : HttpValueTable{};
    if (cookies != nullptr)
        for (const auto& [name, values] : *cookies)
            s.pendingCookies[name] = values;
}

void HttpCommMgr::ResetRSHomingCookie() {
    SharedState& s = shared();
    platform::MutexLock lock(s.mutex);
    s.homingCookie.clear();
}

std::string HttpCommMgr::homingCookie() {
    SharedState& s = shared();
    platform::MutexLock lock(s.mutex);
    return s.homingCookie;
}

void HttpCommMgr::setTlsSettings(platform::TlsSettings settings) {
    SharedState& s = shared();
    platform::MutexLock lock(s.mutex);
    s.tls = std::move(settings);
}

void HttpCommMgr::resetProcessState() {
    SharedState& s = shared();
    platform::MutexLock lock(s.mutex);
    s.serverCertificateDeclined = false;
    s.clientIdentityDeclined = false;
    s.homingCookie.clear();
    s.headers.clear();
    s.pendingCookies.clear();
}

// The first code of an exchange wins, so the delegate hears of at most one interruption until
// resetExchange clears the mark.
void HttpCommMgr::report(int code) {
    if (errorCodeReported_ != 0)
        return;
    errorCodeReported_ = code;
    httpCommDelegate()->interrupted(code);
}

// Clears what belongs to one exchange. The relay cookie stays, as it belongs to the channel, and
// so do the time-out and the additional headers. The cancel marks are cleared as well, so a cancel
// made before this point does not affect the new exchange. The last response code reads 200 until
// a head arrives.
void HttpCommMgr::resetExchange() {
    sendCompleted_ = false;
    responseReceived_ = false;
    headHandled_ = false;
    discardBody_ = false;
    cancelledRequest_.store(false);
    socket_.resetCancel();
    sendCode_.store(kHttpCodeOk);
    readCode_.store(kHttpCodeOk);
    errorCodeReported_ = 0;
    lastHttpResponseCode_ = 200;
    bytesSent_ = 0;
    bytesReceived_ = 0;
    responseBuffer_.removeAllData();
    parser_ = std::make_unique<HttpResponseParser>();
    lastProgress_ = Clock::now();
}

// May run on another thread while the exchange is in progress, so it touches just the atomics and
// the socket's own cancel. The codes are set before the socket is woken, so the woken thread
// already finds the failure. Closing the socket is left to the thread that runs the exchange.
void HttpCommMgr::cancel() {
    readCode_.store(kHttpCodeFailure);
    sendCode_.store(kHttpCodeFailure);
    cancelledRequest_.store(true);
    socket_.cancel();
}

// Closes and logs, no more; the caller sets the codes.
void HttpCommMgr::stop(const char* why) {
    qdLog(std::string("HttpCommMgr: stopSendWithStatus: ") + why, CqdCALog::eLevel1);
    socket_.close();
}

I32 HttpCommMgr::failureCode(const platform::NetError& error) const {
    // Tested first because a cancelled socket operation also leaves an error, which must not be
    // taken for an unreachable server or a time-out.
    if (cancelledRequest_.load())
        return kHttpCodeFailure;
    switch (error.status) {
        case platform::NetStatus::hostNotFound:
        case platform::NetStatus::refused:
        case platform::NetStatus::systemError:
            return kHttpCodeNoServer;
        case platform::NetStatus::timedOut:
            return kHttpCodeTimedOut;
        default:
            return kHttpCodeFailure;
    }
}

bool HttpCommMgr::writeAll(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // A write may take part of the data, so the loop goes on from where it stopped. bytesSent_
        // therefore counts the head and the chunk framing too, not just the body.
        const ptrdiff_t n = socket_.write(p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        bytesSent_ += static_cast<uint64_t>(n);
    }
    lastProgress_ = Clock::now();
    return true;
}

std::string HttpCommMgr::buildHead(const std::string& method, const std::string& path) {
    std::string head = method + " " + path + " HTTP/1.1\r\n";
    head += "Host: " + host_ + ":" + std::to_string(port_) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    // The length of the body is not known in advance because it is pulled from a read function,
    // hence chunked encoding.
    if (method == "POST")
        head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n";
    auto add = [&head](std::string_view name, std::string_view value) {
        if (validHeader(name, value)) {
            head.append(name);
            head += ": ";
            head.append(value);
            head += "\r\n";
        }
    };
    // "reset" is sent until an answer has given this channel a relay cookie.
    add("Qvt-Rs-Cookie", relayServerCookie_.empty() ? "reset" : relayServerCookie_);
    HttpValueTable pending;
    {
        SharedState& s = shared();
        platform::MutexLock lock(s.mutex);
        if (!s.homingCookie.empty())
            add("Qvt-Rs-Homing-Cookie", s.homingCookie);
        for (const auto& [name, values] : s.headers)
            for (const auto& value : values)
                add(name, value);
        // Takes the waiting cookies out in one step, so they are handed over once, by whichever
        // channel sends next. They are stored below, after the lock is released, under this
        // channel's host.
        pending.swap(s.pendingCookies);
    }
    // The session's own lines: "Name: value" joined by CR LF; the value is everything after the first colon.
    std::string_view rest(additionalHeaders_);
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        std::string_view lineText = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const size_t colon = lineText.find(':');
        // A line without a colon is skipped, and the lines after it are still read.
        if (colon == std::string_view::npos)
            continue;
        add(trim(lineText.substr(0, colon)), trim(lineText.substr(colon + 1)));
    }
    HttpCookieStore& cookies = HttpCookieStore::shared();
    // Must come before CookieHeader, so that cookies just handed over can already go with this
    // request.
    for (const auto& [name, values] : pending)
        for (const auto& value : values)
            cookies.Put(name, value, host_);
    const std::string cookieHeader = cookies.CookieHeader(host_, path, protocol_ == kHttpProtocolHttps);
    if (!cookieHeader.empty())
        add("Cookie", cookieHeader);
    const std::string hostPort = host_ + ":" + std::to_string(port_);
    // A Digest response covers method and path, so both must be exactly those of the request line.
    // Each call also uses up a nonce count, so it is made once per head.
    if (auto authorization = HttpCredentialStore::shared().Authorization(hostPort, method, path))
        add("Authorization", *authorization);
    head += "\r\n";
    return head;
}

I32 HttpCommMgr::connectAndSend(const std::string& path, TMReadFunctionPtr& readFunc) {
    if (!socket_.connect(host_, static_cast<uint16_t>(port_)))
        return failureCode(socket_.lastError());
    if (protocol_ == kHttpProtocolHttps) {
        platform::TlsSettings tls;
        {
            SharedState& s = shared();
            platform::MutexLock lock(s.mutex);
            // Copied so that the mutex is not held during the handshake, which can take long and
            // can call the delegate.
            tls = s.tls;
        }
        if (!tls.identity) {
            // Asked only when the server requests a certificate; the delegate lives as long as the handshake.
            auto delegate = httpCommDelegate();
            // Captures copies and a shared pointer, so it depends neither on this object nor on
            // the delegate staying installed.
            tls.identityRequested = [delegate, host = host_, port = port_] {
                HttpChallengeInfo info;
                info.host = host;
                info.port = port;
                return delegate->clientIdentity(info);
            };
        }
        if (!socket_.startTls(tls)) {
            const platform::NetError error = socket_.lastError();
            // These two failures are put to the delegate; an invalid client identity is reported
            // without a question, and other errors become plain send codes.
            if (error.status == platform::NetStatus::certificateUntrusted ||
                error.status == platform::NetStatus::nameMismatch) {
                auto delegate = httpCommDelegate();
                const HttpTrustDecision decision =
                    delegate->judgeServerTrust({host_, port_, error.description, socket_.refusedCertificate()});
                bool trusted = false;
                // An answer of trust without anchors counts as not trusted, since there would be
                // nothing to verify against.
                if (decision.answer == HttpTrustAnswer::trust && !decision.anchors.empty()) {
                    // One more handshake against the anchors the delegate vouches for; the name check stays.
                    platform::TlsSettings again = tls;
                    again.anchors = decision.anchors;
                    // The failed handshake has spent the connection, so a new one is opened first.
                    trusted = socket_.connect(host_, static_cast<uint16_t>(port_)) && socket_.startTls(again);
                }
                if (!trusted) {
                    delegate->httpsError(kHttpsServerUntrusted, error.description);
                    if (decision.answer == HttpTrustAnswer::decline) {
                        SharedState& s = shared();
                        platform::MutexLock lock(s.mutex);
                        // From here on sendRequest refuses on every channel of the process until
                        // resetProcessState clears the flag.
                        s.serverCertificateDeclined = true;
                        // Set before returning because sendRequest overwrites the read code only
                        // while it is still OK.
                        readCode_.store(kHttpCodeAbandoned);
                    }
                    return kHttpCodeFailure;
                }
            } else if (error.status == platform::NetStatus::identityInvalid) {
                httpCommDelegate()->httpsError(kHttpsClientCertificateInvalid, error.description);
                return kHttpCodeFailure;
            } else {
                return failureCode(error);
            }
        }
    }
    const std::string method = readFunc ? "POST" : "GET";
    const std::string head = buildHead(method, path);
    if (!writeAll(head.data(), head.size()))
        return failureCode(socket_.lastError());
    if (!readFunc)
        return kHttpCodeOk;
    std::unique_ptr<UI8[]> buffer;
    try {
        buffer = std::make_unique<UI8[]>(kBodyBufferSize);
    } catch (const std::bad_alloc&) {
    }
    if (!buffer) {
        stop("HttpCommMgr: Could not alloc buffer for stream");
        return kHttpCodeNoMemory;
    }
    for (;;) {
        if (cancelledRequest_.load())
            return kHttpCodeFailure;
        const I32 n = readFunc->Read(buffer.get(), static_cast<I32>(kBodyBufferSize));
        // A negative count is the source's failure. One above the buffer size cannot be true, and
        // sending it would read past the buffer.
        if (n < 0 || n > static_cast<I32>(kBodyBufferSize)) {
            stop("HttpCommMgr: read function failure");
            return kHttpCodeFailure;
        }
        char size[24];
        // Each piece becomes one chunk with its size in hex: 26 bytes give "1a", CR LF, the data,
        // CR LF. A count of 0 writes the closing chunk and ends the loop, so a source must not
        // return 0 before its end.
        const int len = std::snprintf(size, sizeof(size), n == 0 ? "0\r\n\r\n" : "%x\r\n", static_cast<unsigned>(n));
        if (!writeAll(size, static_cast<size_t>(len)))
            return failureCode(socket_.lastError());
        if (n == 0)
            break;
        if (!writeAll(buffer.get(), static_cast<size_t>(n)) || !writeAll("\r\n", 2))
            return failureCode(socket_.lastError());
    }
    qdLog("HttpCommMgr: Stream send successfully completed", CqdCALog::eLevel1);
    return kHttpCodeOk;
}

I32 HttpCommMgr::sendRequest(const std::string& rawPath, TMReadFunctionPtr readFunc) {
    {
        SharedState& s = shared();
        platform::MutexLock lock(s.mutex);
        // Refused before resetExchange and beginRequest, so the delegate hears nothing and the
        // codes of the previous exchange stay as they were.
        if (s.serverCertificateDeclined || s.clientIdentityDeclined)
            return kHttpCodeFailure;
    }
    resetExchange();
    std::string path = rawPath;
    // The stored path starts with a slash in every case, an empty one becoming "/".
    if (path.empty() || path[0] != '/')
        path.insert(path.begin(), '/');
    requestPath_ = path;
    qdLog("HttpCommMgr: sendRequest " + std::string(protocol_ == kHttpProtocolHttps ? "https" : "http") + "://" +
              host_ + ":" + std::to_string(port_) + path,
          CqdCALog::eLevel1);
    httpCommDelegate()->beginRequest();
    I32 code = kHttpCodeFailure;
    if (path.find_first_of(" \t") != std::string::npos || HttpHasControl(path))
        code = kHttpCodeFailure;  // a path that would rewrite the request line
    else
        code = connectAndSend(path, readFunc);
    readFunc.reset();  // the owner's source is released once the send phase is over
    sendCompleted_ = true;
    if (code != kHttpCodeOk) {
        sendCode_.store(code);
        // An earlier read code is kept: a declined certificate has already set "abandoned", and a
        // cancel has set the failure.
        if (readCode_.load() == kHttpCodeOk)
            readCode_.store(code);
        socket_.close();
        report(kHttpAccountSendFailed);
        return code;
    }
    // The whole request went out: the server may act on it. A cancel that came after the last byte is the
    // answer's to report (the read side is failed), never a failed send.
    sendCode_.store(kHttpCodeOk);
    return kHttpCodeOk;
}

// Runs once per exchange, as soon as the head is complete. 200 and 204 return with the read code
// untouched and the body goes on; any other status closes the connection and ends the exchange
// with a failure or "abandoned".
void HttpCommMgr::handleHead() {
    headHandled_ = true;
    const int status = parser_->status();
    lastHttpResponseCode_ = status;
    qdLog("HttpCommMgr: Conn did receive response, response status = " + std::to_string(status), CqdCALog::eLevel1);
    httpCommDelegate()->responseReceived(status);
    if (auto relay = parser_->header("Qvt-Rs-Set-Cookie")) {
        relayServerCookie_ = *relay;
        SharedState& s = shared();
        platform::MutexLock lock(s.mutex);
        // The first relay cookie that any channel receives becomes the homing cookie of the
        // process. Later ones do not replace it; it has to be cleared first.
        if (s.homingCookie.empty())
            s.homingCookie = *relay;
    }
    for (const auto& value : parser_->headerValues("Set-Cookie"))
        HttpCookieStore::shared().SetFromHeader(value, host_, requestPath_);
    if (status == 200 || status == 204)
        return;
    auto delegate = httpCommDelegate();
    discardBody_ = true;
    bool errorCalled = false;
    if (status == 401) {
        for (const auto& challenge : parser_->headerValues("WWW-Authenticate")) {
            std::string scheme;
            HttpAuthParams params;
            // Malformed challenges and other schemes are passed over. The first usable Basic or
            // Digest challenge is put to the delegate and ends the loop whatever the answer, so
            // the user is asked at most once per response.
            if (!HttpParseChallenge(challenge, &scheme, &params))
                continue;
            if (strcasecmp(scheme.c_str(), "Basic") != 0 && strcasecmp(scheme.c_str(), "Digest") != 0)
                continue;
            HttpChallengeInfo info;
            info.host = host_;
            info.port = port_;
            info.scheme = scheme;
            if (const std::string* realm = HttpAuthParam(params, "realm"))
                info.realm = *realm;
            delegate->httpError(status, reasonText(status), parser_->headers());
            // The error was reported before the question, so the general report below must not
            // repeat it.
            errorCalled = true;
            auto credential = delegate->challenge(info);
            if (credential &&
                HttpCredentialStore::shared().Accept(host_ + ":" + std::to_string(port_), challenge, *credential)) {
                // This exchange is given up; the next one carries the credential.
                readCode_.store(kHttpCodeAbandoned);
                delegate->networkStatusChanged(1);
                report(kHttpAccountHttpError);
                stop("challenge answered");
                return;
            }
            break;
        }
    }
    // After a 400 the homing cookie is dropped, so the next answer with a relay cookie can set a
    // new one.
    if (status == 400)
        ResetRSHomingCookie();
    stop(("HTTP error " + std::to_string(status)).c_str());
    readCode_.store(kHttpCodeFailure);
    if (suppressHttpErrorCallback_ && status == 404)
        qdLog("HttpCommMgr: http error callback suppressed, response status = 404", CqdCALog::eLevel1);
    else if (!errorCalled)
        delegate->httpError(status, reasonText(status), parser_->headers());
    report(kHttpAccountHttpError);
}

// One step of receiving: waits at most `wait`, reads at most one piece and returns. Results are
// left in the read code, responseReceived_ and the buffer, which the callers check between steps;
// that is how they notice a cancel or a deadline.
void HttpCommMgr::pump(std::chrono::milliseconds wait) {
    if (responseReceived_ || readCode_.load() != kHttpCodeOk || !socket_.isConnected()) {
        // A closed socket with neither a complete answer nor an error means that nothing more can
        // come, so it is made a failure; otherwise the read loop would spin.
        if (!responseReceived_ && readCode_.load() == kHttpCodeOk && !socket_.isConnected())
            readCode_.store(kHttpCodeFailure);
        return;
    }
    const int ready = socket_.waitReadable(wait);
    if (ready < 0) {
        readCode_.store(cancelledRequest_.load() ? kHttpCodeFailure : failureCode(socket_.lastError()));
        return;
    }
    if (ready == 0) {
        // Measured from the last data sent or received, not from the start. With a limit of 60
        // seconds, an answer that brings a piece every 50 seconds never times out here.
        if (Clock::now() - lastProgress_ > std::chrono::seconds(requestTimeoutSeconds())) {
            readCode_.store(kHttpCodeTimedOut);
            stop("request timed out");
        }
        return;
    }
    uint8_t piece[kReadPiece];
    const ptrdiff_t n = socket_.read(piece, sizeof(piece));
    if (n < 0) {
        readCode_.store(failureCode(socket_.lastError()));
        socket_.close();
        return;
    }
    lastProgress_ = Clock::now();
    auto sink = [this](const uint8_t* data, size_t size) {
        bytesReceived_ += size;
        if (!discardBody_)
            responseBuffer_.appendData(std::vector<uint8_t>(data, data + size));
    };
    if (n == 0) {
        // The server closed the connection. Whether that completes the body or cuts it short is
        // for the parser to decide; done() and failed() are checked below.
        parser_->FeedEnd();
    } else {
        size_t used = 0;
        while (used < static_cast<size_t>(n) && !parser_->done() && !parser_->failed()) {
            used += parser_->Feed(piece + used, static_cast<size_t>(n) - used, sink);
            // Checked after each feed, so an error status stops the loop before the rest of the
            // piece is parsed.
            if (parser_->headComplete() && !headHandled_) {
                handleHead();
                if (readCode_.load() != kHttpCodeOk)
                    return;
            }
        }
    }
    // Covers a head that becomes complete through FeedEnd, which the loop above does not see.
    if (parser_->headComplete() && !headHandled_) {
        handleHead();
        if (readCode_.load() != kHttpCodeOk)
            return;
    }
    if (parser_->failed()) {
        qdLog("HttpCommMgr: bad answer: " + parser_->error(), CqdCALog::eLevel1);
        readCode_.store(kHttpCodeFailure);
        report(kHttpAccountHttpError);
        socket_.close();
        return;
    }
    if (parser_->done()) {
        // Must be set when the socket is closed, or the next pump would take the closed socket for
        // a failure. Data still in the buffer stays readable.
        responseReceived_ = true;
        socket_.close();
        httpCommDelegate()->endRequest(bytesSent_, bytesReceived_);
    }
}

I32 HttpCommMgr::select() {
    if (!parser_)
        return -1;  // no exchange yet
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_);
    // With a time-out of 0 this is a poll: one short step, then the loop below ends at its first
    // check.
    if (timeout_ == 0)
        pump(kShortSlice);
    size_t available = 0;
    for (;;) {
        available = responseBuffer_.length();
        // The buffer is checked before each step, so data that is already there is reported
        // without waiting.
        if (responseReceived_ || readCode_.load() != kHttpCodeOk || available >= 1 || timeout_ == 0 ||
            Clock::now() >= deadline)
            break;
        pump(kSlice);
    }
    // cancel() leaves the socket open, so it is closed here, on the exchange's own thread.
    if (cancelledRequest_.load())
        stop("End Select");
    const I32 code = readCode_.load();
    // An error takes precedence over buffered bytes, which are then not announced.
    if (code != kHttpCodeOk) {
        qdLog("HttpCommMgr: select returning error", CqdCALog::eLevel1);
        return code == kHttpCodeTimedOut ? kHttpSelectTimeout : -1;
    }
    if (available == 0 && !responseReceived_ && timeout_ != 0 && Clock::now() >= deadline) {
        qdLog("HttpCommMgr: select returning timeout", CqdCALog::eLevel1);
        return kHttpSelectTimeout;
    }
    // 0 means either a finished answer with nothing left or a poll that found no data yet;
    // readResponse tells the two apart.
    return static_cast<I32>(std::min<size_t>(available, static_cast<size_t>(INT32_MAX)));
}

I32 HttpCommMgr::readResponse(UI8* destination, I32 length, I32* numBytes) {
    if (numBytes != nullptr)
        *numBytes = 0;
    if (!parser_ || destination == nullptr || length < 0)
        return TLERR_Fail;
    I32 count = 0;
    // The select time-out plays no part here; a silent server is ended by the idle limit in pump.
    // With a length of 0 the loop is skipped and the result is 0, even at the end of the body.
    while (readCode_.load() == kHttpCodeOk && count < length) {
        count += static_cast<I32>(responseBuffer_.readData(destination + count, static_cast<size_t>(length - count)));
        if (numBytes != nullptr)
            *numBytes = count;
        // Tested after each copy, so the end is reported together with the last bytes: with 40
        // bytes left and room for 100, the call returns -3 and a count of 40. The same happens
        // when the last bytes fill the destination exactly.
        if (!responseBuffer_.isDataAvailable() && responseReceived_) {
            qdLog("HttpCommMgr: readResponse completed", CqdCALog::eLevel1);
            return kHttpEndOfBody;
        }
        if (count < length)
            pump(kSlice);
    }
    if (cancelledRequest_.load())
        stop("End ReadResponse");
    // On an error *numBytes still tells how many bytes were copied before it.
    const I32 code = readCode_.load();
    if (code == kHttpCodeOk)
        return 0;
    if (code == kHttpCodeTimedOut)
        return kHttpReadTimeout;
    return TLERR_Fail;
}

void HttpCommMgr::getStatus(HttpCommStatusBlock* status) const {
    if (status == nullptr)
        return;
    // Taken from the read code alone, which failed sends set as well. An exchange still in
    // progress therefore shows as OK.
    const I32 code = readCode_.load();
    status->status = code != kHttpCodeOk ? kHttpStatusFailed : kHttpStatusOk;
    status->timedOut = code == kHttpCodeTimedOut;
}
