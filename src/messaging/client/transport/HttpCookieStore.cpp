/*
 * Parses cookies that answers set, keeps them in memory and builds the cookie text for later
 * requests. SetFromHeader reads one header value and Put takes a ready name and value; both hand a
 * finished HttpCookie to store, which replaces, removes or appends. CookieHeader drops expired
 * entries, then joins the cookies whose host, path and secure flag fit the request. The list is
 * shared between threads: the mutex is taken by the methods that touch it, while parsing runs
 * before the lock.
 */
#include "messaging/client/transport/HttpCookieStore.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "messaging/client/transport/HttpResponseParser.h"

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A colon marks an IPv6 address; otherwise the host must consist of digits and dots alone.
bool isIpLiteral(const std::string& host) {
    const auto digitOrDot = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; };
    return !host.empty() && (host.find(':') != std::string::npos || std::all_of(host.begin(), host.end(), digitOrDot));
}

// The default path of RFC 6265: the request path up to its last "/" (at least "/").
std::string defaultPath(const std::string& requestPath) {
    const std::string path = requestPath.substr(0, requestPath.find('?'));
    if (path.empty() || path[0] != '/')
        return "/";
    const size_t last = path.rfind('/');
    // "/shop/cart?id=1" gives "/shop"; "/cart" has its only slash at 0 and gives "/".
    return last == 0 ? "/" : path.substr(0, last);
}

// The index of an English day or month name, whole or in its first three letters, in any case; -1 if none.
int nameIndex(std::string_view word, const char* const* names, int count) {
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return (x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x) == (y >= 'A' && y <= 'Z' ? y + ('a' - 'A') : y);
               });
    };
    for (int i = 0; i < count; ++i) {
        const std::string_view name(names[i]);
        // Only the full name or exactly three letters count: "Sep" and "September" give 8, "Sept"
        // gives -1. An empty word matches nothing.
        if (same(word, name) || same(word, name.substr(0, 3)))
            return i;
    }
    return -1;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-1994 08:49:37 GMT" (names whole or in three letters). The
// names are English whatever the process's locale: strptime's %a and %b read the locale's own ("dom", "nov").
std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // The lambdas below share this cursor: each starts where the previous one stopped, so the
    // order of the calls is the date grammar.
    size_t i = 0;
    const auto spaces = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    const auto word = [&] {
        const size_t from = i;
        while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z')))
            ++i;
        return text.substr(from, i - from);
    };
    // Skips blanks, then reads at most maxDigits digits. Returns false when there is none, so a
    // missing field is not taken for 0.
    const auto number = [&](size_t maxDigits, int& out) {
        spaces();
        size_t digits = 0;
        out = 0;
        while (i < text.size() && digits < maxDigits && text[i] >= '0' && text[i] <= '9') {
            out = out * 10 + (text[i++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    const auto expect = [&](char c) {
        spaces();
        if (i >= text.size() || text[i] != c)
            return false;
        ++i;
        return true;
    };
    spaces();
    if (nameIndex(word(), kDays, 7) < 0 || !expect(','))
        return std::nullopt;
    std::tm tm{};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!number(2, day))
        return std::nullopt;
    spaces();
    // A dash after the day selects the dashed form, and then a second dash is required before the
    // year.
    const bool dashes = i < text.size() && text[i] == '-';
    if (dashes)
        ++i;
    spaces();
    const int month = nameIndex(word(), kMonths, 12);
    if (month < 0 || (dashes && !expect('-')) || !number(4, year) || !number(2, hour) || !expect(':') ||
        !number(2, minute) || !expect(':') || !number(2, second))
        return std::nullopt;
    // Seconds up to 61 leave room for leap seconds; timegm carries the excess into the next
    // minute.
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61)
        return std::nullopt;
    tm.tm_mday = day;
    tm.tm_mon = month;
    tm.tm_year = year - 1900;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    const time_t t = timegm(&tm);
    if (t == static_cast<time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace

HttpCookieStore& HttpCookieStore::shared() {
    static HttpCookieStore store;
    return store;
}

bool HttpCookieStore::DomainMatches(const std::string& host, const std::string& domain) {
    const std::string h = lower(host);
    const std::string d = lower(domain);
    if (d.empty())
        return false;
    // Equality comes first so that an address can still match itself.
    if (h == d)
        return true;
    // A suffix only counts at a dot boundary, and never for an address.
    return !isIpLiteral(h) && h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
           h[h.size() - d.size() - 1] == '.';
}

// Cookie path "/shop" covers "/shop" and "/shop/cart" but not "/shopping"; the query is ignored
// and case counts.
bool HttpCookieStore::PathMatches(const std::string& requestPath, const std::string& cookiePath) {
    const std::string path = requestPath.substr(0, requestPath.find('?'));
    if (cookiePath.empty() || path == cookiePath)
        return true;
    if (path.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return cookiePath.back() == '/' || (path.size() > cookiePath.size() && path[cookiePath.size()] == '/');
}

// False means that nothing was stored or removed. True means the cookie reached store, which may
// only have deleted an older one.
bool HttpCookieStore::SetFromHeader(std::string_view value, const std::string& host, const std::string& requestPath) {
    if (value.size() > kMaxCookieBytes || HttpHasControl(value))
        return false;
    HttpCookie cookie;
    size_t semi = value.find(';');
    const std::string_view pair = HttpTrimBlanks(value.substr(0, semi));
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return false;
    cookie.name = std::string(HttpTrimBlanks(pair.substr(0, eq)));
    std::string_view v = HttpTrimBlanks(pair.substr(eq + 1));
    // The length check keeps a single quote character from counting as both the opening and the
    // closing one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    cookie.value = std::string(v);
    // The request's host and directory are the defaults; Domain and Path attributes below may
    // replace them.
    cookie.domain = lower(host);
    cookie.path = defaultPath(requestPath);
    // Kept apart from cookie.expires so that Max-Age wins over Expires whichever comes first.
    std::optional<int64_t> maxAge;
    while (semi != std::string_view::npos) {
        const size_t start = semi + 1;
        semi = value.find(';', start);
        const std::string_view attr =
            HttpTrimBlanks(value.substr(start, semi == std::string_view::npos ? semi : semi - start));
        const size_t aeq = attr.find('=');
        const std::string key = lower(HttpTrimBlanks(attr.substr(0, aeq)));
        const std::string_view aval =
            aeq == std::string_view::npos ? std::string_view() : HttpTrimBlanks(attr.substr(aeq + 1));
        if (key == "domain" && !aval.empty()) {
            std::string d = lower(aval);
            // A leading dot is dropped, so ".corp.test" and "corp.test" are stored alike. A lone
            // "." becomes empty, which DomainMatches refuses.
            if (d.front() == '.')
                d.erase(0, 1);
            if (!DomainMatches(host, d))
                return false;  // a host may not set cookies for a domain it is not in
            cookie.domain = d;
            cookie.hostOnly = isIpLiteral(d);  // an address never stands for a domain
        } else if (key == "path" && !aval.empty() && aval.front() == '/') {
            cookie.path = std::string(aval);
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "max-age" && !aval.empty()) {
            int64_t n = 0;
            bool negative = aval.front() == '-';
            std::string_view digits = negative ? aval.substr(1) : aval;
            // A malformed Max-Age is skipped without rejecting the cookie. semi has already moved
            // on, so continue goes to the next attribute.
            if (digits.empty() || digits.size() > 12 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            for (char c : digits)
                n = n * 10 + (c - '0');
            maxAge = negative ? -n : n;
        } else if (key == "expires") {
            if (auto when = parseHttpDate(aval))
                cookie.expires = when;
        }
    }
    const auto now = std::chrono::system_clock::now();
    // Zero or a negative age gives a time one second ago, which makes store delete the matching
    // cookie: this is how a server removes one.
    if (maxAge)
        cookie.expires = *maxAge <= 0 ? now - std::chrono::seconds(1) : now + std::chrono::seconds(*maxAge);
    store(std::move(cookie));
    return true;
}

void HttpCookieStore::Put(const std::string& name, const std::string& value, const std::string& host) {
    // "=" or ";" in a name would change where the pair splits once it is written into the header.
    if (name.empty() || HttpHasControl(name) || HttpHasControl(value) || name.find_first_of("=;") != std::string::npos)
        return;
    HttpCookie cookie;
    cookie.name = name;
    cookie.value = value;
    // Lower case is required here, since CookieHeader compares a host-only domain with the lowered
    // host directly.
    cookie.domain = lower(host);
    store(std::move(cookie));
}

// Takes the lock itself, so callers must not hold it. Name, domain and path together identify a
// cookie.
void HttpCookieStore::store(HttpCookie cookie) {
    platform::MutexLock lock(mutex_);
    // The old entry goes first: an expired replacement then acts as a deletion, and a live one
    // doesn't count twice towards kMaxCookies.
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const HttpCookie& c) {
                                      return c.name == cookie.name && c.domain == cookie.domain &&
                                             c.path == cookie.path;
                                  }),
                   cookies_.end());
    if (cookie.expires && *cookie.expires <= std::chrono::system_clock::now())
        return;  // an expiry in the past only removes
    // New entries go to the back, so the front is the one stored longest ago; storing a cookie
    // again moves it to the back.
    if (cookies_.size() >= kMaxCookies)
        cookies_.erase(cookies_.begin());
    cookies_.push_back(std::move(cookie));
}

// Returns "a=1; b=2" in storage order, or an empty string when no cookie fits.
std::string HttpCookieStore::CookieHeader(const std::string& host, const std::string& path, bool secure) {
    platform::MutexLock lock(mutex_);
    const auto now = std::chrono::system_clock::now();
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const HttpCookie& c) { return c.expires && *c.expires <= now; }),
                   cookies_.end());
    std::string out;
    for (const auto& c : cookies_) {
        // A host-only cookie needs the exact host; the others also go to subdomains.
        const bool hostOk = c.hostOnly ? lower(host) == c.domain : DomainMatches(host, c.domain);
        if (!hostOk || !PathMatches(path, c.path) || (c.secure && !secure))
            continue;
        if (!out.empty())
            out += "; ";
        out += c.name + "=" + c.value;
    }
    return out;
}

// The copy is made under the lock, so the caller can walk it freely. It may still hold expired
// cookies, which are purged in CookieHeader.
std::vector<HttpCookie> HttpCookieStore::Cookies() {
    platform::MutexLock lock(mutex_);
    return cookies_;
}

void HttpCookieStore::RemoveAll() {
    platform::MutexLock lock(mutex_);
    cookies_.clear();
}
