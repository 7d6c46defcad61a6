// CookieStore: the process-wide cookie jar that every request of the platform's URL loading reads and fills, so
// that a session that one request set up (a single-sign-on login) carries over to the next request and to the web
// views, which mirror it.
//
// Rules (RFC 6265, the parts servers use): a cookie without Domain belongs to its host only; with Domain to that
// domain and its sub-domains, and only when the setting host is inside it. Path defaults to the directory of the
// request's path. Secure cookies go over https only. Max-Age wins over Expires; a time in the past deletes the
// cookie; without either the cookie lives for the process. Ports are not part of the match.
//
// Threads: every member may be called from any thread. Observers run on the thread that changed the store, without
// the store's lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, without a leading dot
    bool hostOnly = true;
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    std::optional<std::int64_t> expiresAt;  // seconds since 1970; nullopt: a session cookie
};

class CookieStore {
  public:
    using Observer = std::function<void(const Cookie& cookie, bool removed)>;

    // The store every request uses unless it names another.
    static CookieStore& shared();

    // Takes the "Set-Cookie" value received from `url` (one cookie per call). Malformed values, and cookies for a
    // domain the URL's host does not belong to, are ignored.
    void setCookieFromHeader(std::string_view url, std::string_view setCookieValue);
    void setCookie(Cookie cookie);
    // The value of the "Cookie" header for a request to `url`, empty when no cookie applies.
    std::string cookieHeaderFor(std::string_view url) const;
    std::vector<Cookie> cookies() const;
    void clear();

    // Called for every cookie stored or removed afterwards. Returns an id for removeObserver.
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t id);

  private:
    struct Entry {
        std::uint64_t id;
        Observer observer;
    };
    void notify(const Cookie& cookie, bool removed) const;

    mutable std::mutex mutex_;
    std::vector<Cookie> cookies_;
    std::vector<Entry> observers_;
    std::uint64_t nextId_ = 1;
};

// The scheme, host (lower case) and path of a URL; nullopt when it cannot be parsed.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string path;
    std::string query;
    int port = -1;  // -1: the scheme's default
};
std::optional<UrlParts> parseUrl(std::string_view url);

}  // namespace platform
