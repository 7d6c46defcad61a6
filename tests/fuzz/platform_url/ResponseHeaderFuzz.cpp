// Feeds an answer head, split at its line feeds, to the header reader, and checks what it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url/ResponseHeaderReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view head(reinterpret_cast<const char*>(data), size);
    platform::UrlResponse response;
    size_t start = 0;
    while (start < head.size()) {
        size_t end = head.find('\n', start);
        size_t length = end == std::string_view::npos ? head.size() - start : end + 1 - start;
        platform::readResponseHeaderLine(head.substr(start, length), response);
        start += length;
    }
    for (const auto& [name, value] : response.headers) {
        // Names are never empty and neither part keeps its line break.
        if (name.empty() || name.find('\n') != std::string::npos || value.find('\n') != std::string::npos)
            std::abort();
        (void)response.header(name);
    }
    return 0;
}
