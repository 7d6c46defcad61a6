/*
 * Reads one header line at a time into a UrlResponse, appending names and values in order,
 * duplicates included.
 */
#include "platform/url/ResponseHeaderReader.h"

namespace platform {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

void readResponseHeaderLine(std::string_view line, UrlResponse& response) {
    // A status line starts a new response, so what an earlier one left is dropped. "HTTP/1.1 404
    // Not Found" gives the reason "Not Found"; without a second space it stays empty.
    if (line.starts_with("HTTP/")) {
        response.headers.clear();
        response.reason.clear();
        size_t first = line.find(' ');
        if (first != std::string_view::npos) {
            size_t second = line.find(' ', first + 1);
            if (second != std::string_view::npos)
                response.reason = std::string(trim(line.substr(second + 1)));
        }
        return;
    }
    // The first colon splits, so a value may contain more.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string_view name = trim(line.substr(0, colon));
    if (name.empty())
        return;
    response.headers.emplace_back(std::string(name), std::string(trim(line.substr(colon + 1))));
}

}  // namespace platform
