// Base64 with the standard alphabet and "=" padding (RFC 4648), the one implementation of the system: its
// callers differ only in where line breaks go and how strictly they read text, so both are parameters here.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

// The value (0-63) of a character of the alphabet; -1 for any other character, the padding "=" included.
int base64Value(char32_t c);
// The alphabet's character for the low 6 bits of value.
char base64Digit(uint32_t value);

// The encoding of bytes, padded to a multiple of four characters. With lineLength (a multiple of 4; 0: one
// line), lineEnd follows every lineLength characters, after the last ones too when they fill the line.
std::string base64Encode(std::span<const uint8_t> bytes, size_t lineLength = 0, std::string_view lineEnd = {});

// How strictly a text is read. By default every character counts, a group may end in "==" (one byte) or "="
// (two bytes) anywhere in the text, and the bits that padding drops are ignored.
struct Base64Rules {
    std::string_view skipped;      // characters passed over wherever they stand (line breaks, blanks)
    bool paddingEndsText = false;  // after a padded group only skipped characters may follow
    bool canonical = false;        // the bits that padding drops must be zero
};

// The bytes of a text, or where it stops being Base64: errorAt is the offset of the first character that
// cannot stand where it is (outside the alphabet, "=" in a group's first two places, a character after "=" in
// the third, anything after the padding where it ends the text, a non-zero dropped bit on the last character
// before the padding), or text.size() for an incomplete last group.
struct Base64Decoded {
    bool ok = false;
    std::vector<uint8_t> bytes;
    size_t errorAt = 0;
};
Base64Decoded base64Decode(std::string_view text, const Base64Rules& rules = {});

}  // namespace platform::crypto
