/*
 * Turns a request into one blocking libcurl transfer and returns the collected answer or a
 * described failure. sendSynchronousRequest builds the header list, sets the options on a handle
 * of its own and runs the transfer, during which two callbacks fill a Collector on its stack.
 * Cookies are read from the store before the transfer and written back once it has succeeded. A
 * failed transfer goes through fail, which translates the libcurl code, and a refused certificate
 * is then described more closely. The flag for libcurl's initialisation is the only state kept
 * here between calls.
 */
#include "platform/url/UrlLoading.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cctype>
#include <memory>
#include <mutex>

#include "platform/url/CookieStore.h"
#include "platform/url/ResponseHeaderReader.h"

namespace platform {

namespace {

// Concurrent first callers wait in call_once until the initialisation has finished, so no thread
// meets libcurl half set up.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The size check keeps b[i] in range. tolower is undefined for negative values, hence the unsigned
// char casts for bytes above 127.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

struct Collector {
    UrlResponse response;
};

// libcurl delivers the body in pieces without a terminating zero, so each is appended by its
// length. Returning anything but the full byte count would make libcurl abort the transfer with a
// write error.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* collector = static_cast<Collector*>(user);
    collector->response.body.append(data, size * count);
    return size * count;
}

// Called once per header line of every response received, interim ones (100 Continue) included.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* collector = static_cast<Collector*>(user);
    readResponseHeaderLine(std::string_view(data, size * count), collector->response);
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Overwrites every field, so nothing of an earlier call survives in a reused UrlError. Code 0
// reports success. Because certificateProblem is cleared here, the certificate description has to
// come after this call.
void fail(UrlError* error, int code, std::string message) {
    if (error) {
        error->code = code;
        error->message = std::move(message);
        error->loadingCode = urlLoadingCodeForCurlResult(code);
        error->certificateProblem.clear();
    }
}

// A refused server certificate: the verification's own reason and the URL-loading code that names it. A chain that
// verified but was made for another host is refused by libcurl's host check, which leaves no reason of the
// verification's ("unspecified") but says so in its message.
void describeRefusedCertificate(CURL* handle, UrlError& error) {
    long verify = X509_V_OK;
    if (curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verify) != CURLE_OK)
        verify = X509_V_OK;
    // OK means here that the chain itself raised no objection, or that no result could be read;
    // the reason then has to come from the message that fail has stored.
    if (verify == X509_V_OK || verify == X509_V_ERR_UNSPECIFIED) {
        std::string reason = error.message;
        // Matches only at the start of the text: "SSL: no alternative name" becomes "no
        // alternative name". The remainder may be empty, hence the fixed text below.
        for (std::string_view prefix : {"SSL certificate problem: ", "SSL: "}) {
            if (reason.rfind(prefix, 0) == 0)
                reason.erase(0, prefix.size());
        }
        error.certificateProblem = reason.empty() ? std::string("the certificate was not accepted") : reason;
        // loadingCode stays as fail set it, serverCertificateUntrusted; the default case below
        // leaves it so too.
        return;
    }
    error.certificateProblem = X509_verify_cert_error_string(verify);
    switch (verify) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            error.loadingCode = UrlLoadingCode::serverCertificateHasBadDate;
            break;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            error.loadingCode = UrlLoadingCode::serverCertificateNotYetValid;
            break;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            error.loadingCode = UrlLoadingCode::serverCertificateHasUnknownRoot;
            break;
        default:
            break;
    }
}

}  // namespace

CookieStore* UrlRequest::defaultCookieStore() {
    return &CookieStore::shared();
}

// Several libcurl codes share one loading code; UrlError::code keeps the finer cause. Codes not
// listed, such as the out of memory and bad argument that sendSynchronousRequest reports itself,
// become unknown (-1).
int urlLoadingCodeForCurlResult(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OK:
            return 0;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return UrlLoadingCode::unsupportedUrl;
        case CURLE_URL_MALFORMAT:
            return UrlLoadingCode::badUrl;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return UrlLoadingCode::dnsLookupFailed;
        case CURLE_COULDNT_CONNECT:
            return UrlLoadingCode::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return UrlLoadingCode::timedOut;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return UrlLoadingCode::networkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
            return UrlLoadingCode::badServerResponse;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return UrlLoadingCode::secureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return UrlLoadingCode::serverCertificateUntrusted;
        case CURLE_SSL_CERTPROBLEM:
            return UrlLoadingCode::clientCertificateRejected;
        case CURLE_ABORTED_BY_CALLBACK:
            return UrlLoadingCode::cancelled;
        default:
            return UrlLoadingCode::unknown;
    }
}

// A header present with an empty value gives an empty string, not nullopt. Repeated headers such
// as Set-Cookie have to be read from the headers list itself.
std::optional<std::string> UrlResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

std::optional<UrlResponse> sendSynchronousRequest(const UrlRequest& request, UrlError* error) {
    initialiseCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        fail(error, CURLE_FAILED_INIT, "cannot create a URL loading handle");
        return std::nullopt;
    }
    CURL* h = handle.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Collector collector;

    // Header lines must not smuggle further lines in.
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    // One bad header refuses the whole request before anything is sent. A colon is refused in the
    // name but allowed in the value.
    for (const auto& [name, value] : request.headers) {
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            fail(error, CURLE_BAD_FUNCTION_ARGUMENT, "invalid header " + name);
            return std::nullopt;
        }
        // libcurl reads "Name:" without a value as an order to drop that header; the form "Name;"
        // is its way to send one with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
        if (!extended) {
            fail(error, CURLE_OUT_OF_MEMORY, "out of memory");
            return std::nullopt;
        }
        // curl_slist_append returns the head of the list, which is the pointer already held once
        // the list has an entry. reset alone would free that list and keep a dangling pointer, so
        // ownership is released first.
        headerList.release();
        headerList.reset(extended);
    }
    // The store's cookies give way to a Cookie header set by the caller, in whatever case it is
    // written. A cookie text with a line break is left out and the request goes on without it.
    if (request.cookies) {
        const std::string cookie = request.cookies->cookieHeaderFor(request.url);
        bool given = false;
        for (const auto& header : request.headers)
            given = given || equalsIgnoringCase(header.first, "Cookie");
        if (!cookie.empty() && !given && cookie.find_first_of("\r\n") == std::string::npos) {
            curl_slist* withCookie = curl_slist_append(headerList.get(), ("Cookie: " + cookie).c_str());
            if (withCookie) {
                headerList.release();
                headerList.reset(withCookie);
            }
        }
    }
    // Send the body at once instead of waiting for a 100 Continue that many servers never send.
    curl_slist* extended = curl_slist_append(headerList.get(), "Expect:");
    if (extended) {
        headerList.release();
        headerList.reset(extended);
    }

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collector);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &collector);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, request.verifyTls ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, request.verifyTls ? 2L : 0L);
    if (!request.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
    // libcurl takes whole milliseconds: 2.5 seconds become 2500. For 0 or less the option isn't
    // set, and libcurl's default has no limit on the whole transfer.
    if (request.timeoutSeconds > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000.0));

    if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        // CURLOPT_POST makes libcurl send a body; another method such as PUT goes the same way and
        // only has its name replaced below.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl does not copy this buffer, so request.body must stay unchanged until the
        // transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (request.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        // The buffer starts out zeroed, so an empty first byte means that libcurl left no details
        // and the generic text for the code is used.
        fail(error, result, errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result)));
        if (error && result == CURLE_PEER_FAILED_VERIFICATION)
            describeRefusedCertificate(h, *error);
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    collector.response.status = static_cast<int>(status);
    // Runs for any HTTP status, so an error page can set cookies too. Each Set-Cookie line is its
    // own entry in headers and is stored separately, in arrival order.
    if (request.cookies) {
        for (const auto& [name, value] : collector.response.headers) {
            if (equalsIgnoringCase(name, "Set-Cookie"))
                request.cookies->setCookieFromHeader(request.url, value);
        }
    }
    fail(error, 0, {});
    // A member isn't moved out implicitly on return; without std::move the whole body would be
    // copied.
    return std::move(collector.response);
}

std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference) {
    initialiseCurlOnce();
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return std::nullopt;
    std::string baseText(base), referenceText(reference);
    if (curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // Setting a relative URL on a handle that holds an absolute one resolves it against that one.
    if (curl_url_set(url.get(), CURLUPART_URL, referenceText.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
        return std::nullopt;
    // libcurl allocated the text, so it is copied and then given back with curl_free, not free or
    // delete.
    std::string out(text);
    curl_free(text);
    return out;
}

// A fixed table, independent of the phrase the server sent. Codes outside it, such as 418, give
// "unknown".
std::string reasonPhraseForStatusCode(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non-Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 305:
            return "Use Proxy";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "unknown";
    }
}

}  // namespace platform
