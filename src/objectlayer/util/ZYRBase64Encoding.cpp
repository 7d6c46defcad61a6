#include "objectlayer/util/ZYRBase64Encoding.h"

namespace objectlayer {

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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
    std::u16string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest == 2) {
        const uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += u'=';
    } else if (rest == 1) {
        const uint32_t n = uint32_t{data[i]} << 4;
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
        out += u"==";
    }
    return out;
}

std::vector<uint8_t> ZYRBase64Encoding::decode(const std::optional<std::u16string>& optionalText) {
    if (!optionalText)
        return {};
    const std::u16string& text = *optionalText;
    if (text.size() % 4 != 0) {
        throw ZYRBase64EncodingException::withMessage(u"text length not multiple of 4 bytes");
    }
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const char16_t c0 = text[i], c1 = text[i + 1], c2 = text[i + 2], c3 = text[i + 3];
        const uint32_t head =
            (static_cast<uint32_t>(getCharAsInt(c0)) << 18) | (static_cast<uint32_t>(getCharAsInt(c1)) << 12);
        if (c2 == u'=') {
            if (c3 != u'=')
                throwUnexpected(u"decode:", c3);
            out.push_back(static_cast<uint8_t>(head >> 16));
        } else if (c3 == u'=') {
            const uint32_t x = (head | (static_cast<uint32_t>(getCharAsInt(c2)) << 6)) >> 8;
            out.push_back(static_cast<uint8_t>(x >> 8));
            out.push_back(static_cast<uint8_t>(x & 0xff));
        } else {
            const uint32_t n =
                head | (static_cast<uint32_t>(getCharAsInt(c2)) << 6) | static_cast<uint32_t>(getCharAsInt(c3));
            out.push_back(static_cast<uint8_t>(n >> 16));
            out.push_back(static_cast<uint8_t>((n >> 8) & 0xff));
            out.push_back(static_cast<uint8_t>(n & 0xff));
        }
    }
    return out;
}

int32_t ZYRBase64Encoding::getCharAsInt(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    throwUnexpected(u"getCharAsInt:", c);
}

char16_t ZYRBase64Encoding::getIntAsChar(int32_t value) {
    return kAlphabet[value & 63];
}

}  // namespace objectlayer
