// BackendSession: how the shell reaches the back end over HTTP(S): the shared URL session (one background thread
// per request, completions on that thread), the back end's base address and the rules every back-end address
// follows.
//
// The real session sends through platform::sendSynchronousRequest with the process-wide cookie store, so the
// single-sign-on login, the requests issued after it and the web views share one session. It trusts the CA file
// named by the setting "backend_ca_file" (the demo back end's own CA) besides the system's store; certificate
// checks are never turned off.
//
// Addresses: https by default. The setting "backend_https_port" adds a port to the configured server name (the
// demo back end listens on a free port). Plain http is accepted only for loopback hosts, or when the setting
// "backend_allow_http" is "1" / "YES" / "true".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/url/UrlLoading.h"

namespace app {

namespace backend_settings {
inline constexpr char16_t kCaFile[] = u"backend_ca_file";
inline constexpr char16_t kHttpsPort[] = u"backend_https_port";
inline constexpr char16_t kAllowHttp[] = u"backend_allow_http";
}  // namespace backend_settings

// What a request received: a response (any status), or a transport failure with its URL-loading code.
struct HttpResult {
    std::optional<platform::UrlResponse> response;
    platform::UrlError error;  // loadingCode 0 when there is a response

    int status() const { return response ? response->status : 0; }
    bool hasError() const { return error.loadingCode != 0; }
};

class UrlSession {
  public:
    using Completion = std::function<void(HttpResult)>;
    virtual ~UrlSession() = default;
    // Sends the request and returns at once; `completion` runs once, on a background thread of the session.
    virtual void send(platform::UrlRequest request, Completion completion) = 0;
};

// The session of the installed AppContext, or the process's real shared session.
UrlSession& sharedUrlSession();
// The real shared session (libcurl, shared cookie store, the back end's CA).
UrlSession& realUrlSession();
// The long time-out session (450 s), made once for the process.
UrlSession& longTimeoutUrlSession();

// Waits until no request of the real sessions is in flight, at most `limit`; true when none is. The application
// calls it before it ends, so that no request thread is still inside the TLS library when the process goes.
bool waitForUrlRequests(double limitSeconds);

// Counts as a request in flight for waitForUrlRequests while it lives: work that will send a request from another
// thread holds one from the moment it is queued until its request has been sent, so an application that ends in
// between waits for it too.
class PendingUrlRequest {
  public:
    PendingUrlRequest();
    ~PendingUrlRequest();
    PendingUrlRequest(const PendingUrlRequest&) = delete;
    PendingUrlRequest& operator=(const PendingUrlRequest&) = delete;
};

// "https://" + the configured server name in lower case [+ ":" + backend_https_port]; empty without a server name.
std::string backendBaseUrl();
// Whether the URL may be loaded: https, or http to a loopback host or with plain http allowed by the setting.
bool isAllowedBackendUrl(const std::string& url);
// The CA file of the setting "backend_ca_file", empty when unset.
std::string backendCaFile();

}  // namespace app
