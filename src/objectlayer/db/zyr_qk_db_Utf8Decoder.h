// One character of UTF-8 from a byte source, as the large-string stream reads its column: exactly the well-formed
// sequences are accepted (no overlong form, nothing above U+10FFFF, not U+FFFE or U+FFFF); the three-byte forms of
// U+D800..U+DFFF pass, as stored text may hold them. The byte 0xFF, which never occurs in UTF-8, marks the end.
//
// Threads: no state.
#pragma once

#include <cstdint>
#include <string>

namespace objectlayer::utf8_decoder {

inline constexpr uint8_t kEndMarker = 0xFF;

// The sequence length for a lead byte and the bits it carries; 0 for a byte that cannot lead.
inline int32_t sequenceLength(uint8_t lead, uint32_t* bits) {
    if (lead < 0x80) {
        *bits = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        *bits = lead & 0x1Fu;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        *bits = lead & 0x0Fu;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        *bits = lead & 0x07u;
        return 4;
    }
    return 0;
}

// The next character's code, taking its bytes one by one from next(); -1 when they are not well-formed (a refused
// byte is the last one taken).
template <typename NextByte>
int32_t decode(NextByte&& next) {
    // The smallest code of each sequence length: anything below is an overlong form.
    static constexpr uint32_t kMinimumCode[] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t code = 0;
    const int32_t count = sequenceLength(static_cast<uint8_t>(next()), &code);
    if (count == 0)
        return -1;
    for (int32_t i = 1; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(next());
        if ((byte & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (byte & 0x3Fu);
    }
    if (code < kMinimumCode[count] || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF)
        return -1;
    return static_cast<int32_t>(code);
}

// Appends a decoded code as UTF-16: one unit, or the surrogate pair of a code above U+FFFF.
inline void appendUtf16(std::u16string& text, int32_t code) {
    if (code > 0xFFFF) {
        const uint32_t v = static_cast<uint32_t>(code) - 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        text.push_back(static_cast<char16_t>(code));
    }
}

}  // namespace objectlayer::utf8_decoder
