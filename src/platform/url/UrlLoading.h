// UrlLoading: the platform's URL loading for the application's own web requests, a small synchronous API over
// libcurl.
//
//     platform::UrlRequest request{.method = "POST", .url = "https://host/path"};
//     request.headers.emplace_back("Content-Type", "text/xml");
//     request.body = xml;
//     platform::UrlError error;
//     if (auto response = platform::sendSynchronousRequest(request, &error))
//         use(response->status, response->body);
//
// Only http and https URLs are followed; TLS certificates and host names are verified unless the request turns
// verification off. Redirects are not followed. Every HTTP answer, whatever its status, is a response; only a
// transport failure (no connection, time-out, TLS failure, a malformed URL) gives nullopt and an error.
//
// Threads: any thread may send requests at the same time; each call uses its own handle and blocks the calling
// thread until the answer is complete or the time-out has run out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class CookieStore;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct UrlRequest {
    std::string method = "GET";
    std::string url;
    // Sent in this order. A header named like one libcurl adds itself (Content-Length, Content-Type, Host)
    // replaces libcurl's.
    HttpHeaders headers;
    // Sent for any method other than GET and HEAD (also when empty, as a zero-length body).
    std::string body;
    // The whole exchange, connection included; 0 waits without limit.
    double timeoutSeconds = 60.0;
    // Certificate chain and host name checks for https.
    bool verifyTls = true;
    // PEM file of further trusted certificate authorities (empty: the system's store only).
    std::string caFile;
    // The cookies sent with the request and filled from its "Set-Cookie" answers (nullptr: none).
    CookieStore* cookies = defaultCookieStore();

    static CookieStore* defaultCookieStore();
};

struct UrlResponse {
    int status = 0;
    // The status line's reason phrase as the server sent it (may be empty).
    std::string reason;
    // The final response's headers in arrival order, names as sent.
    HttpHeaders headers;
    std::string body;

    // The value of the first header of that name (case ignored), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
};

struct UrlError {
    int code = 0;  // libcurl's result code; 0 when there was no failure
    std::string message;
    // The failure in the URL-loading error codes the application reasons about (UrlLoadingCode); 0 without one.
    int loadingCode = 0;
    // Why the server's certificate was refused, in the TLS library's words ("unable to get local issuer
    // certificate", "certificate has expired", the host name it was not made for); empty for other failures.
    std::string certificateProblem;
};

// The URL-loading error codes (negative, as the device platform numbers them) that transport failures map to.
namespace UrlLoadingCode {
inline constexpr int unknown = -1;
inline constexpr int cancelled = -999;
inline constexpr int badUrl = -1000;
inline constexpr int timedOut = -1001;
inline constexpr int unsupportedUrl = -1002;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnectToHost = -1004;
inline constexpr int networkConnectionLost = -1005;
inline constexpr int dnsLookupFailed = -1006;
inline constexpr int notConnectedToInternet = -1009;
inline constexpr int badServerResponse = -1011;
inline constexpr int userAuthenticationRequired = -1013;
inline constexpr int secureConnectionFailed = -1200;
inline constexpr int serverCertificateHasBadDate = -1201;
inline constexpr int serverCertificateUntrusted = -1202;
inline constexpr int serverCertificateHasUnknownRoot = -1203;
inline constexpr int serverCertificateNotYetValid = -1204;
inline constexpr int clientCertificateRejected = -1205;
inline constexpr int clientCertificateRequired = -1206;
// Whether the code is one of the certificate and secure-connection failures (-1200 to -1206).
inline constexpr bool isCertificateFailure(int code) { return code <= -1200 && code >= -1206; }
}  // namespace UrlLoadingCode

// The URL-loading code of a libcurl result (0 for success).
int urlLoadingCodeForCurlResult(int curlCode);

// Sends the request and waits for the complete answer. On a transport failure returns nullopt and, when given,
// fills *error. Never throws, except std::bad_alloc.
std::optional<UrlResponse> sendSynchronousRequest(const UrlRequest& request, UrlError* error = nullptr);

// The URL that `reference` (absolute, or a path such as "/a/b.jsp") denotes relative to `base` (RFC 3986), or
// nullopt when either cannot be parsed.
std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference);

// The standard English reason phrase of an HTTP status code ("OK", "Not Found" ...); "unknown" for other codes.
std::string reasonPhraseForStatusCode(int status);

}  // namespace platform
