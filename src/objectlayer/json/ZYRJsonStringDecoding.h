// Decoding of the raw text between a JSON string's quotes, shared by the reader and the streaming parser.
//
// \" \\ \/ \b \f \n \r \t and \uXXXX (one UTF-16 code unit, so a lone surrogate is kept) are decoded; a backslash
// that ends the text stays as it is. Throws ZYRJsonException (code 0): "invalid string escape character",
// "invalid unicode escape sequence" (fewer than four digits left), "invalid hexadecimal digit: X" and
// "invalid string character" for a raw code unit below U+0020 and, when rejectC1 is set (the reader), for
// U+007F..U+009F too.
//
// Threads: pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace objectlayer::json_decoding {

// 0..15, or throws "invalid hexadecimal digit: " + the character.
int32_t hexDigit(char16_t c);
// Appends the decoding of raw to out; on failure out holds an undefined prefix.
void decodeStringInto(std::u16string_view raw, std::u16string& out, bool rejectC1);

inline bool isStringControl(char16_t c, bool rejectC1) {
    return c < 0x20 || (rejectC1 && c >= 0x7f && c <= 0x9f);
}

}  // namespace objectlayer::json_decoding
