// Set-Cookie values as a server sends them. The input's first line is the URL the answer came from, each further
// line one Set-Cookie value. Whatever the values, the store keeps only cookies that the answering host may set,
// with a name and value that cannot break the Cookie header they go back in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/CookieStore.h"

namespace {

bool hostMaySet(const std::string& host, const platform::Cookie& cookie) {
    if (host == cookie.domain)
        return true;
    return !cookie.hostOnly && !cookie.domain.empty() && host.size() > cookie.domain.size() &&
           host.ends_with(cookie.domain) && host[host.size() - cookie.domain.size() - 1] == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t end = text.find('\n');
    const std::string url(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    platform::CookieStore store;
    while (!text.empty()) {
        const size_t line = text.find('\n');
        store.setCookieFromHeader(url, text.substr(0, line));
        text = line == std::string_view::npos ? std::string_view() : text.substr(line + 1);
    }
    const auto parts = platform::parseUrl(url);
    for (const platform::Cookie& cookie : store.cookies()) {
        if (!parts || cookie.name.empty() || cookie.name.find_first_of(" \t\r\n;=") != std::string::npos ||
            cookie.value.find_first_of("\r\n;") != std::string::npos || !hostMaySet(parts->host, cookie) ||
            cookie.path.empty() || cookie.path.front() != '/')
            std::abort();
    }
    const std::string header = store.cookieHeaderFor(url);
    if (header.find_first_of("\r\n") != std::string::npos)
        std::abort();
    return 0;
}
