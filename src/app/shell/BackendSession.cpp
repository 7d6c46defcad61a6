/*
 * Requests go out on background threads, one per send, and a process-wide counter tracks them so
 * that shutdown can wait until it reaches zero. Both real sessions share that counter and differ
 * in their time-out; callers normally take whichever session the AppContext supplies. The CA file,
 * port and plain-http permission are read from the settings on each use, so a change applies to
 * the next call without a restart.
 */
#include "app/shell/BackendSession.h"

#include <openssl/crypto.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/XoSettingController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/url/CookieStore.h"

namespace app {

namespace {

// An entry stored as an empty string counts as unset, so callers test only for nullopt.
std::optional<std::u16string> setting(std::u16string_view key) {
    auto value = SettingsStore().value(key);
    if (value && !value->empty())
        return value;
    return std::nullopt;
}

bool settingIsTrue(std::u16string_view key) {
    const auto value = setting(key);
    if (!value)
        return false;
    const std::u16string v = platform::toLower(*value);
    return v == u"1" || v == u"yes" || v == u"true";
}

std::atomic<int> inFlight{0};

class CurlSession : public UrlSession {
  public:
    explicit CurlSession(double timeout) : timeout_(timeout) {}
    void send(platform::UrlRequest request, Completion completion) override {
        // A positive session time-out replaces the caller's own value; 0 leaves the request as it
        // came.
        if (timeout_ > 0)
            request.timeoutSeconds = timeout_;
        if (request.caFile.empty())
            request.caFile = backendCaFile();
        // Counted on the calling thread, before the work is queued; counting inside the lambda
        // would let a waiter see zero while the thread is still starting.
        ++inFlight;
        platform::performInBackground(
            [request = std::move(request), completion = std::move(completion)]() mutable {
                HttpResult result;
                result.response = platform::sendSynchronousRequest(request, &result.error);
                // A response of any status, even 500, clears the error, so hasError() means that
                // no response arrived.
                if (result.response)
                    result.error = {};
                completion(std::move(result));
                // The TLS library's state of this thread goes now, not at some point of the thread's exit after
                // the application may have ended.
                OPENSSL_thread_stop();
                // Comes after the completion: a follow-up request sent from there is already
                // counted, and the total never touches zero between the two.
                --inFlight;
            },
            "url-session");
    }

  private:
    double timeout_;
};

bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

bool waitForUrlRequests(double limitSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (inFlight.load() > 0) {
        // The count is tested before the clock, so a limit of 0 still returns true when nothing is
        // in flight.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Must outlive the call to send(): the count then goes 1, 2, 1, 0 with no gap at the handover.
PendingUrlRequest::PendingUrlRequest() {
    ++inFlight;
}

PendingUrlRequest::~PendingUrlRequest() {
    --inFlight;
}

UrlSession& realUrlSession() {
    static CurlSession* session = new CurlSession(0);  // lives for the process: requests may still run at exit
    return *session;
}

UrlSession& longTimeoutUrlSession() {
    static CurlSession* session = new CurlSession(450);  // made once, even when two threads ask at once
    return *session;
}

UrlSession& sharedUrlSession() {
    if (UrlSession* session = AppContext::current().urlSession)
        return *session;
    return realUrlSession();
}

std::string backendCaFile() {
    const auto value = setting(backend_settings::kCaFile);
    return value ? platform::u8(*value) : std::string();
}

std::string backendBaseUrl() {
    const auto server = XoSettingController::upperCaseServerName();
    if (!server || server->empty())
        return {};
    std::string base = "https://" + platform::u8(platform::toLower(*server));
    // An invalid port is dropped silently and the address keeps the scheme's default; HOST1 with
    // port 8443 yields host1:8443 after the scheme, without a trailing slash.
    if (const auto port = setting(backend_settings::kHttpsPort); port && SettingsStore::isValidPort(*port))
        base += ":" + platform::u8(*port);
    return base;
}

bool isAllowedBackendUrl(const std::string& url) {
    const auto parts = platform::parseUrl(url);
    if (!parts)
        return false;
    if (parts->scheme == "https")
        return true;
    if (parts->scheme != "http")
        return false;
    return isLoopbackHost(parts->host) || settingIsTrue(backend_settings::kAllowHttp);
}

}  // namespace app
