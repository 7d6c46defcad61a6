/*
 * Turns byte buffers into hexadecimal text and back, and handles buffers that may be absent.
 * Reading is lenient: malformed digits give smaller or zero bytes instead of an error, so a caller
 * that needs strict input must check it beforehand.
 */
#include "objectlayer/util/ZYRBinaryUtil.h"

#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Exception.h"

namespace objectlayer {

namespace {

int hexValue(char16_t c) {
    // For example U+0141 is cut to 0x41, the letter A, and so reads as 10.
    const char16_t low = c & 0xff;  // only the low byte of each code unit counts
    if (low >= u'0' && low <= u'9')
        return low - u'0';
    if (low >= u'a' && low <= u'f')
        return low - u'a' + 10;
    if (low >= u'A' && low <= u'F')
        return low - u'A' + 10;
    return -1;
}

}  // namespace

ZYRBinaryUtil::Binary ZYRBinaryUtil::getBinary(const std::optional<Binary>& value) {
    if (!value)
        platform::throwNullArgument();
    return *value;
}

bool ZYRBinaryUtil::equal(const std::optional<Binary>& a, const std::optional<Binary>& b) {
    // Here at least one side is absent, so the result is true only when both are.
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

std::optional<std::u16string> ZYRBinaryUtil::toStringBase16(const std::optional<Binary>& value) {
    if (!value)
        return std::nullopt;
    return toStringBase16(*value);
}

std::u16string ZYRBinaryUtil::toStringBase16(const Binary& value) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    out.reserve(value.size() * 2);
    for (uint8_t b : value) {
        // High half first: 0xAF gives index 10, "a", then index 15, "f".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<ZYRBinaryUtil::Binary> ZYRBinaryUtil::fromStringBase16(
    const std::optional<std::u16string>& optionalText) {
    if (!optionalText)
        return std::nullopt;
    const std::u16string& text = *optionalText;
    // Rounding down keeps index 2 * i + 1 inside the text: five characters give two bytes, and the
    // fifth is not read.
    Binary out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // As a scanf "%2x" read: leading hexadecimal digits only.
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        // A bad first digit makes the whole byte 0, even when the second is valid: "z5" gives 0.
        if (hi < 0) {
            out[i] = 0;
        } else if (lo < 0) {
            // A lone leading digit is the value itself, not the high half: "7z" gives 7, not 0x70.
            out[i] = static_cast<uint8_t>(hi);
        } else {
            // For example "1f" gives 1 * 16 + 15 = 31.
            out[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
    }
    return out;
}

ZYRBinaryUtil::Binary ZYRBinaryUtil::fromBytes(const ZYRArrayList& list) {
    const int32_t n = list.size();
    Binary out(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) {
        // The cast keeps the low 8 bits: 300 becomes 44 and -1 becomes 255.
        out[static_cast<std::size_t>(i)] = static_cast<uint8_t>(ZYRNumberUtil::getInt_n(list.objectAtIndex(i)));
    }
    return out;
}

std::u16string ZYRBinaryUtil::toStringBase64(const std::optional<Binary>&) {
    platform::throwInvalidArgument(u"ZYRBinaryUtil toStringBase64: unrecognized operation");
}

ZYRBinaryUtil::Binary ZYRBinaryUtil::fromStringBase64(const std::optional<std::u16string>&) {
    platform::throwInvalidArgument(u"ZYRBinaryUtil fromStringBase64: unrecognized operation");
}

}  // namespace objectlayer
