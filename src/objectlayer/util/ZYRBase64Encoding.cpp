/*
 * Converts between bytes and Base64 text through the platform's codec and reports malformed text
 * as ZYRBase64EncodingException. The codec works on narrow strings, so text is widened after
 * encoding and narrowed before decoding. Narrowing maps each UTF-16 unit to one char, which keeps
 * the codec's error position valid in the original text.
 */
#include "objectlayer/util/ZYRBase64Encoding.h"

#include "platform/crypto/Base64.h"

namespace objectlayer {

namespace {

[[noreturn]] void throwUnexpected(const char16_t* prefix, char16_t c) {
    std::u16string message = prefix;
    message += u" unexpected character '";
    message += c;
    message += u"'";
    throw ZYRBase64EncodingException::withMessage(std::move(message));
}

}  // namespace

std::optional<std::u16string> ZYRBase64Encoding::encode(const std::optional<std::vector<uint8_t>>& data) {
    if (!data)
        return std::nullopt;
    return encode(*data);
}

std::u16string ZYRBase64Encoding::encode(const std::vector<uint8_t>& data) {
    const std::string text = platform::crypto::base64Encode(data);
    // Base64 text is pure ASCII, so widening char by char is exact.
    return std::u16string(text.begin(), text.end());
}

std::vector<uint8_t> ZYRBase64Encoding::decode(const std::optional<std::u16string>& optionalText) {
    if (!optionalText)
        return {};
    const std::u16string& text = *optionalText;
    if (text.size() % 4 != 0) {
        throw ZYRBase64EncodingException::withMessage(u"text length not multiple of 4 bytes");
    }
    // Every code unit outside ASCII is outside the alphabet: it reads as one that no rule accepts.
    std::string narrow(text.size(), '\0');
    // Plain truncation would turn U+0141 into 0x41, the letter "A", and accept it.
    for (std::size_t i = 0; i < text.size(); ++i)
        narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '\x80';
    platform::crypto::Base64Decoded decoded = platform::crypto::base64Decode(narrow);
    if (!decoded.ok) {
        const std::size_t at = decoded.errorAt;
        // A character after "=" in a group's third place is the group's own error; any other is the
        // character's.
        throwUnexpected(at % 4 == 3 && text[at - 1] == u'=' ? u"decode:" : u"getCharAsInt:", text[at]);
    }
    // A member of a local object is not moved implicitly on return; without std::move the bytes
    // would be copied.
    return std::move(decoded.bytes);
}

int32_t ZYRBase64Encoding::getCharAsInt(char16_t c) {
    const int value = platform::crypto::base64Value(c);
    if (value < 0)
        throwUnexpected(u"getCharAsInt:", c);
    return value;
}

char16_t ZYRBase64Encoding::getIntAsChar(int32_t value) {
    // The unsigned cast keeps the low bits of a negative value: -1 selects digit 63, "/".
    return static_cast<char16_t>(platform::crypto::base64Digit(static_cast<uint32_t>(value)));
}

}  // namespace objectlayer
