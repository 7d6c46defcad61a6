// The HTTP carrier's cookie store, shared by every channel of the process: cookies that answers set, sent back
// to the hosts and paths they belong to. Domains match by the standard rules: a host-only cookie goes to its own
// host only; a domain cookie to that domain and its subdomains at a dot boundary ("example.com" serves
// "a.example.com", never "badexample.com"); an answer may set a domain cookie only for a domain its host lies in.
// Any thread may call; one lock guards the store.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/Mutex.h"

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, no leading dot
    bool hostOnly = true;
    std::string path = "/";
    bool secure = false;
    std::optional<std::chrono::system_clock::time_point> expires;
};

class HttpCookieStore {
  public:
    static constexpr size_t kMaxCookies = 300;  // the oldest go first beyond this
    static constexpr size_t kMaxCookieBytes = 4096;

    static HttpCookieStore& shared();

    // Applies one Set-Cookie value from an answer of host for requestPath. Malformed or foreign-domain cookies are
    // ignored; an expiry in the past removes the cookie. Returns whether a cookie was stored or removed.
    bool SetFromHeader(std::string_view value, const std::string& host, const std::string& requestPath);
    // Puts a host-only cookie with path "/" (the application's cookies for all requests).
    void Put(const std::string& name, const std::string& value, const std::string& host);
    // "a=1; b=2" of the cookies for that request, or "" (expired ones are dropped on the way).
    std::string CookieHeader(const std::string& host, const std::string& path, bool secure);
    std::vector<HttpCookie> Cookies();
    void RemoveAll();

    static bool DomainMatches(const std::string& host, const std::string& domain);
    static bool PathMatches(const std::string& requestPath, const std::string& cookiePath);

  private:
    void store(HttpCookie cookie);
    platform::Mutex mutex_;
    std::vector<HttpCookie> cookies_ KOLVAET_GUARDED_BY(mutex_);  // in the order they were set
};
