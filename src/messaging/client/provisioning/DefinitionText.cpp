#include "messaging/client/provisioning/DefinitionText.h"

#include <string_view>

#include "platform/text/Utf.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string fromUtf16(const uint8_t* p, size_t size, bool bigEndian) {
    std::u16string units;
    units.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(bigEndian ? static_cast<char16_t>(p[i] << 8 | p[i + 1])
                                  : static_cast<char16_t>(p[i + 1] << 8 | p[i]));
    return platform::u8(units);
}

std::string fromUtf32(const uint8_t* p, size_t size, bool bigEndian) {
    std::string out;
    for (size_t i = 0; i + 3 < size; i += 4) {
        const char32_t c = bigEndian
                               ? (char32_t{p[i]} << 24 | char32_t{p[i + 1]} << 16 | char32_t{p[i + 2]} << 8 | p[i + 3])
                               : (char32_t{p[i + 3]} << 24 | char32_t{p[i + 2]} << 16 | char32_t{p[i + 1]} << 8 | p[i]);
        appendUtf8(out, c);
    }
    return out;
}

bool startsWith(const uint8_t* p, size_t size, std::string_view mark) {
    return size >= mark.size() && std::string_view(reinterpret_cast<const char*>(p), mark.size()) == mark;
}

}  // namespace

std::string DefinitionTextFromBytes(const uint8_t* bytes, size_t size) {
    using namespace std::string_view_literals;
    if (bytes == nullptr || size == 0)
        return {};
    if (startsWith(bytes, size, "\xEF\xBB\xBF"sv))
        return platform::u8(platform::u16(std::string_view(reinterpret_cast<const char*>(bytes) + 3, size - 3)));
    if (startsWith(bytes, size, "\xFE\xFF"sv))
        return fromUtf16(bytes + 2, size - 2, true);
    if (startsWith(bytes, size, "\xFF\xFE\x00\x00"sv))
        return fromUtf32(bytes + 4, size - 4, false);
    if (startsWith(bytes, size, "\xFF\xFE"sv))
        return fromUtf16(bytes + 2, size - 2, false);
    if (startsWith(bytes, size, "\x00\x00\xFE\xFF"sv))
        return fromUtf32(bytes + 4, size - 4, true);
    return platform::u8(platform::u16(std::string_view(reinterpret_cast<const char*>(bytes), size)));
}
