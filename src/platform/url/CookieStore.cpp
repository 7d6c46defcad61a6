/*
 * Keeps cookies in memory, fills them from Set-Cookie values and builds the Cookie header for a
 * URL. setCookieFromHeader() parses and checks a value, then hands it to setCookie(), which
 * stores, replaces or deletes and tells the observers. cookieHeaderFor() filters the same list by
 * expiry, scheme, host and path. One mutex guards cookies and observers; since it is not
 * recursive, notify() must be called after it has been released.
 */
#include "platform/url/CookieStore.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace platform {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char may hold.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips spaces and tabs only, so a CR or LF stays in place for the check in
// setCookieFromHeader(). The result points into the caller's text.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool domainMatches(const std::string& host, const Cookie& cookie) {
    if (host == cookie.domain)
        return true;
    if (cookie.hostOnly)
        return false;
    return host.size() > cookie.domain.size() && host.ends_with(cookie.domain) &&
           host[host.size() - cookie.domain.size() - 1] == '.';
}

// A prefix counts only at a segment border: "/app" covers "/app" and "/app/x" but not "/apple".
// After the two checks the request path is the longer one, so the index is within it.
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath)
        return true;
    if (!requestPath.starts_with(cookiePath))
        return false;
    return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// Cuts at the last slash: "/a/b/c" gives "/a/b", and "/a" gives "/".
std::string defaultPath(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return "/";
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

struct UrlHandleDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// An absent part and a failed read both give an empty string. curl allocates the text, so it is
// copied and then released with curl_free().
std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text)
        return {};
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

std::optional<UrlParts> parseUrl(std::string_view url) {
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle)
        return std::nullopt;
    // curl needs a terminated string, which a string_view does not promise.
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = lowerAscii(part(handle.get(), CURLUPART_SCHEME));
    parts.host = lowerAscii(part(handle.get(), CURLUPART_HOST));
    parts.path = part(handle.get(), CURLUPART_PATH);
    parts.query = part(handle.get(), CURLUPART_QUERY);
    const std::string port = part(handle.get(), CURLUPART_PORT);
    // The port part is empty unless the URL names one; parts.port then keeps its -1.
    if (!port.empty())
        parts.port = std::stoi(port);
    // An IPv6 host loses its brackets: "[::1]" becomes "::1".
    if (parts.host.size() > 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    if (parts.path.empty())
        parts.path = "/";
    return parts;
}

CookieStore& CookieStore::shared() {
    static CookieStore* store = new CookieStore();  // never destroyed: requests may run while the process ends
    return *store;
}

void CookieStore::setCookieFromHeader(std::string_view url, std::string_view value) {
    const auto parts = parseUrl(url);
    if (!parts || parts->host.empty())
        return;
    Cookie cookie;
    std::string_view rest = value;
    const size_t semi = rest.find(';');
    const std::string_view pair = trimBlanks(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // Splits at the first "=", so a value may hold more of them: "sid=a=b" has the name "sid" and
    // the value "a=b".
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos)
        return;
    cookie.name = std::string(trimBlanks(pair.substr(0, eq)));
    cookie.value = std::string(trimBlanks(pair.substr(eq + 1)));
    // The pair is later written into a request header, where a line break would end the line.
    if (cookie.name.empty() || cookie.name.find_first_of(" \t\r\n") != std::string::npos ||
        cookie.value.find_first_of("\r\n") != std::string::npos)
        return;
    // Defaults that the Domain and Path attributes below may replace. When an attribute is
    // repeated, the last usable one wins.
    cookie.domain = parts->host;
    cookie.path = defaultPath(parts->path);
    std::optional<std::int64_t> maxAge;
    std::optional<std::int64_t> expires;
    while (!rest.empty()) {
        const size_t next = rest.find(';');
        const std::string_view attribute = trimBlanks(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const size_t aeq = attribute.find('=');
        const std::string key = lowerAscii(trimBlanks(attribute.substr(0, aeq)));
        const std::string val(aeq == std::string_view::npos ? std::string_view() : trimBlanks(attribute.substr(aeq + 1)));
        if (key == "domain" && !val.empty()) {
            std::string domain = lowerAscii(val);
            if (domain.front() == '.')
                domain.erase(0, 1);
            if (domain.empty())
                continue;  // "Domain=." names no domain: the cookie stays its host's
            cookie.domain = domain;
            cookie.hostOnly = false;
        } else if (key == "path" && !val.empty() && val.front() == '/') {
            cookie.path = val;
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        } else if (key == "max-age" && !val.empty()) {
            const size_t sign = val.front() == '-' ? 1 : 0;
            const bool digits = val.size() > sign && std::all_of(val.begin() + static_cast<std::ptrdiff_t>(sign),
                                                                 val.end(), [](unsigned char c) { return std::isdigit(c); });
            // At most 11 characters are taken, which fits 64 bits and leaves room for adding the
            // current time.
            if (digits && val.size() < 12)  // a lone "-" is no number
                maxAge = std::stoll(val);
        } else if (key == "expires" && !val.empty()) {
            const time_t when = curl_getdate(val.c_str(), nullptr);
            if (when != -1)
                expires = static_cast<std::int64_t>(when);
        }
    }
    // Checked after the loop, when the last Domain attribute has settled the domain.
    if (!cookie.hostOnly && !domainMatches(parts->host, cookie))
        return;  // a host may not set cookies for a domain it is not part of
    // "Max-Age=0" gives the current second, which setCookie() already counts as expired, so it
    // deletes the cookie.
    if (maxAge)
        cookie.expiresAt = nowSeconds() + *maxAge;
    else if (expires)
        cookie.expiresAt = *expires;
    setCookie(std::move(cookie));
}

// Name, domain and path identify a cookie; hostOnly is not part of the match. An expired cookie
// acts as a delete order, and when nothing matches it, nothing changes and no observer is called.
void CookieStore::setCookie(Cookie cookie) {
    const bool expired = cookie.expiresAt && *cookie.expiresAt <= nowSeconds();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
            return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
        });
        if (it != cookies_.end()) {
            // A replacement keeps the first cookie's place (its creation order, which ranks equal paths).
            if (expired)
                cookies_.erase(it);
            else
                *it = cookie;
            changed = true;
        } else if (!expired) {
            cookies_.push_back(cookie);
            changed = true;
        }
    }
    if (changed)
        notify(cookie, expired);
}

std::string CookieStore::cookieHeaderFor(std::string_view url) const {
    const auto parts = parseUrl(url);
    if (!parts)
        return {};
    const std::int64_t now = nowSeconds();
    // Held to the end, because matching points into cookies_. Expired cookies are passed over
    // here, not erased.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<const Cookie*> matching;
    for (const Cookie& c : cookies_) {
        if (c.expiresAt && *c.expiresAt <= now)
            continue;
        if (c.secure && parts->scheme != "https")
            continue;
        if (domainMatches(parts->host, c) && pathMatches(parts->path, c.path))
            matching.push_back(&c);
    }
    // Longer paths first, as browsers send them.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
    std::string header;
    for (const Cookie* c : matching) {
        if (!header.empty())
            header += "; ";
        header += c->name + "=" + c->value;
    }
    return header;
}

std::vector<Cookie> CookieStore::cookies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cookies_;
}

void CookieStore::clear() {
    std::vector<Cookie> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out under the lock, so that each removal can be reported after its release.
        removed.swap(cookies_);
    }
    for (const Cookie& c : removed)
        notify(c, true);
}

std::uint64_t CookieStore::addObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back({nextId_, std::move(observer)});
    // Ids start at 1 and are not reused, so 0 can stand for "not registered".
    return nextId_++;
}

void CookieStore::removeObserver(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
}

void CookieStore::notify(const Cookie& cookie, bool removed) const {
    // Works on a copy, so an observer may call the store, or add and remove observers, without a
    // deadlock or a disturbed loop.
    std::vector<Observer> observers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : observers_)
            observers.push_back(e.observer);
    }
    for (const Observer& o : observers)
        o(cookie, removed);
}

}  // namespace platform
