#include "messaging/common/CqdString.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace qd {

bool CqdString::ToBool() const {
    const std::string& text = value();
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string word;
    for (size_t i = begin; i < end; ++i)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return word == "true" || word == "1" || word == "t";
}

I32 CqdString::ToInt() const {
    const std::string& text = value();
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<I32>::max()} + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;  // saturate rather than overflow
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<I32>::max())
        result = std::numeric_limits<I32>::max();
    return static_cast<I32>(result);
}

}  // namespace qd
