#include "messaging/common/Base64.h"

#include <string>
#include <vector>

#include "messaging/common/TextUtil.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineLength = 72;  // characters per line of encoded text

int decodeChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

ETINT32 Base64Encode(const ECArray<unsigned char>& input, ECArray<unsigned char>& output) {
    const unsigned char* in = input.GetRawBufferPtr();
    ETINT32 n = input.GetLength();
    std::string text;
    int column = 0;
    auto put = [&](char c) {
        text.push_back(c);
        if (++column == kLineLength) {
            text.push_back('\n');
            column = 0;
        }
    };
    for (ETINT32 i = 0; i < n; i += 3) {
        uint32_t group = uint32_t{in[i]} << 16;
        if (i + 1 < n)
            group |= uint32_t{in[i + 1]} << 8;
        if (i + 2 < n)
            group |= in[i + 2];
        put(kAlphabet[(group >> 18) & 63]);
        put(kAlphabet[(group >> 12) & 63]);
        put(i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=');
        put(i + 2 < n ? kAlphabet[group & 63] : '=');
    }
    if (column != 0)
        text.push_back('\n');
    return output.InsertAt(output.GetLength(), reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<ETINT32>(text.size()));
}

ETINT32 Base64Decode(const ECArray<unsigned char>& input, ECArray<unsigned char>& output) {
    const unsigned char* in = input.GetRawBufferPtr();
    std::vector<unsigned char> out;
    uint32_t group = 0;
    int have = 0, padding = 0;
    for (ETINT32 i = 0; i < input.GetLength(); ++i) {
        unsigned char c = in[i];
        if (asciiIsSpace(c))
            continue;
        if (c == '=') {
            if (have < 2)
                return ERR_Failure;
            ++padding;
            group <<= 6;
            if (++have == 4) {
                out.push_back(static_cast<unsigned char>(group >> 16));
                if (padding == 1)
                    out.push_back(static_cast<unsigned char>(group >> 8));
                have = 0;
                group = 0;
            }
            continue;
        }
        int value = decodeChar(c);
        if (value < 0 || padding > 0)
            return ERR_Failure;  // unknown character, or data after the padding
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++have == 4) {
            out.push_back(static_cast<unsigned char>(group >> 16));
            out.push_back(static_cast<unsigned char>(group >> 8));
            out.push_back(static_cast<unsigned char>(group));
            have = 0;
            group = 0;
        }
    }
    if (have != 0)
        return ERR_Failure;
    return output.InsertAt(output.GetLength(), out.data(), static_cast<ETINT32>(out.size()));
}
