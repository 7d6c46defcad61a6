// Parses an HTTP answer from arbitrary bytes, fed in pieces whose size byte 0 picks, then hands its Set-Cookie and
// WWW-Authenticate values to the cookie store and the challenge reader. Any input must end in a state, never a
// crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messaging/client/transport/HttpAuth.h"
#include "messaging/client/transport/HttpCookieStore.h"
#include "messaging/client/transport/HttpResponseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const size_t piece = 1 + data[0];
    HttpResponseParser parser((data[0] & 0x80) != 0);
    size_t body = 0;
    auto sink = [&](const uint8_t*, size_t n) { body += n; };
    size_t pos = 1;
    while (pos < size && !parser.done() && !parser.failed()) {
        const size_t n = size - pos < piece ? size - pos : piece;
        const size_t used = parser.Feed(data + pos, n, sink);
        if (used > n)
            std::abort();
        pos += used;
        if (used < n)
            break;
    }
    if (!parser.done() && !parser.failed())
        parser.FeedEnd();
    if (body > size)
        std::abort();  // body bytes come only from the input
    if (parser.headers().size() > HttpResponseParser::kMaxHeaders)
        std::abort();
    HttpCookieStore store;
    for (const auto& value : parser.headerValues("Set-Cookie"))
        store.SetFromHeader(value, "host.example.com", "/a/b");
    (void)store.CookieHeader("host.example.com", "/a/b/c", true);
    for (const auto& value : parser.headerValues("WWW-Authenticate")) {
        std::string scheme;
        HttpAuthParams params;
        (void)HttpParseChallenge(value, &scheme, &params);
    }
    return 0;
}
