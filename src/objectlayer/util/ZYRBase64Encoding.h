// ZYRBase64Encoding: the object layer's Base64 codec (RFC 4648 section 4 alphabet and padding, no line breaks),
// and ZYRBase64EncodingException, which reports malformed Base64 text.
//
// decode() is strict: the text's length must be a multiple of 4 and every character must belong to the alphabet;
// "=" is accepted only as padding in the last one or two places of a group. A padded group may stand anywhere,
// also before further groups, whose bytes simply follow.
//
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

class ZYRBase64EncodingException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRBase64EncodingException, ZYRBaseException, base64EncodingException, std::nullopt)

    // Code 0, reason = the text, no arguments, no cause.
    static ZYRBase64EncodingException withMessage(std::optional<std::u16string> message) {
        return ZYRBase64EncodingException(0, std::move(message));
    }
    // Code 0, the empty reason.
    static ZYRBase64EncodingException getInstance() { return ZYRBase64EncodingException(); }
};

class ZYRBase64Encoding {
  public:
    // The Base64 text of the bytes; nullopt gives nullopt, no bytes the empty text.
    static std::optional<std::u16string> encode(const std::optional<std::vector<uint8_t>>& data);
    static std::u16string encode(const std::vector<uint8_t>& data);

    // The bytes of the text; nullopt and the empty text give no bytes.
    // Throws ZYRBase64EncodingException (code 0) with one of the messages
    //   "text length not multiple of 4 bytes"
    //   "decode: unexpected character 'c'"          (a character after "=" in the third place)
    //   "getCharAsInt: unexpected character 'c'"    (a character outside the alphabet, "=" in the first two places)
    // where c is the offending UTF-16 code unit itself.
    static std::vector<uint8_t> decode(const std::optional<std::u16string>& text);

    // The 6-bit value of an alphabet character; throws the getCharAsInt message for any other character.
    static int32_t getCharAsInt(char16_t c);
    // The alphabet character of the low 6 bits of the value.
    static char16_t getIntAsChar(int32_t value);
    // The byte read as 0..255.
    static int32_t unsignedByte(int8_t value) { return static_cast<uint8_t>(value); }
};

}  // namespace objectlayer
