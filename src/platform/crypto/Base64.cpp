/*
 * Converts between bytes and Base64 text by way of a 24-bit group: three bytes on one side, four
 * 6-bit digits on the other. Encoding pads the last group and inserts line ends as it goes.
 * Decoding gathers four counted characters at a time, remembering their offsets so that an error
 * can point at the exact one.
 */
#include "platform/crypto/Base64.h"

namespace platform::crypto {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

}  // namespace

int base64Value(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

char base64Digit(uint32_t value) {
    return kAlphabet[value & 63];
}

std::string base64Encode(std::span<const uint8_t> bytes, size_t lineLength, std::string_view lineEnd) {
    std::string out;
    // Rounds up to whole groups: 5 bytes give (5 + 2) / 3 * 4 = 8 characters, 0 bytes give 0.
    const size_t characters = (bytes.size() + 2) / 3 * 4;
    out.reserve(characters + (lineLength != 0 ? characters / lineLength * lineEnd.size() : 0));
    size_t column = 0;
    auto put = [&](char c) {
        out += c;
        if (lineLength != 0 && ++column == lineLength) {
            out += lineEnd;
            column = 0;
        }
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (n > 1)
            group |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2)
            group |= bytes[i + 2];
        // base64Digit masks to 6 bits, so the higher bits left by each shift drop out. Bytes 4D 61
        // make group 0x4D6100, digits 19, 22 and 4, then a pad: "TWE=".
        put(base64Digit(group >> 18));
        put(base64Digit(group >> 12));
        put(n > 1 ? base64Digit(group >> 6) : kPad);
        put(n > 2 ? base64Digit(group) : kPad);
    }
    return out;
}

Base64Decoded base64Decode(std::string_view text, const Base64Rules& rules) {
    Base64Decoded result;
    auto fail = [&result](size_t at) {
        // Bytes decoded before the error are dropped, so a failed result never carries partial
        // output.
        result.bytes.clear();
        result.errorAt = at;
        return result;
    };
    size_t at[4] = {};  // offsets of the group's characters
    size_t filled = 0;
    bool padded = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Tested before the padding rule, so a trailing line break may still follow "==" when
        // padding ends the text.
        if (rules.skipped.find(text[i]) != std::string_view::npos)
            continue;
        if (padded && rules.paddingEndsText)
            return fail(i);
        // Skipped characters can split a group, so its four offsets need not be adjacent.
        at[filled++] = i;
        if (filled < 4)
            continue;
        filled = 0;
        const char c2 = text[at[2]], c3 = text[at[3]];
        const int v0 = base64Value(static_cast<unsigned char>(text[at[0]]));
        if (v0 < 0)
            return fail(at[0]);
        const int v1 = base64Value(static_cast<unsigned char>(text[at[1]]));
        if (v1 < 0)
            return fail(at[1]);
        uint32_t group = static_cast<uint32_t>(v0) << 18 | static_cast<uint32_t>(v1) << 12;
        if (c2 == kPad) {
            if (c3 != kPad)
                return fail(at[3]);
            // One byte uses only the top 4 bits of the second digit's... lower bits must be zero:
            // "QQ==" gives 0x410000 and passes, "QR==" gives 0x411000 and fails at the R.
            if (rules.canonical && (group & 0xFFFF) != 0)
                return fail(at[1]);
            result.bytes.push_back(static_cast<uint8_t>(group >> 16));
            padded = true;
            continue;
        }
        const int v2 = base64Value(static_cast<unsigned char>(c2));
        if (v2 < 0)
            return fail(at[2]);
        group |= static_cast<uint32_t>(v2) << 6;
        if (c3 == kPad) {
            // The third digit's low 2 bits land in this mask: "TWE=" passes, "TWF=" leaves 0x40
            // and fails.
            if (rules.canonical && (group & 0xFF) != 0)
                return fail(at[2]);
            result.bytes.push_back(static_cast<uint8_t>(group >> 16));
            result.bytes.push_back(static_cast<uint8_t>(group >> 8));
            padded = true;
            continue;
        }
        const int v3 = base64Value(static_cast<unsigned char>(c3));
        if (v3 < 0)
            return fail(at[3]);
        group |= static_cast<uint32_t>(v3);
        result.bytes.push_back(static_cast<uint8_t>(group >> 16));
        result.bytes.push_back(static_cast<uint8_t>(group >> 8));
        result.bytes.push_back(static_cast<uint8_t>(group));
    }
    // One to three characters are left over; unpadded text is therefore refused.
    if (filled != 0)
        return fail(text.size());
    result.ok = true;
    return result;
}

}  // namespace platform::crypto
