#include "engine/core/CVBase64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(unsigned char c) {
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

long cvBase64Encode(char* out, const uint8_t* data, size_t length, size_t lineLength) {
    if (lineLength % 4 != 0) {
        return -1;
    }
    long written = 0;
    size_t column = 0;
    auto put = [&](char c) {
        out[written++] = c;
        if (lineLength && ++column == lineLength) {
            out[written++] = '\r';
            out[written++] = '\n';
            column = 0;
        }
    };
    for (size_t i = 0; i < length; i += 3) {
        uint32_t triple = static_cast<uint32_t>(data[i]) << 16;
        size_t n = length - i < 3 ? length - i : 3;
        if (n > 1)
            triple |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (n > 2)
            triple |= data[i + 2];
        put(kAlphabet[(triple >> 18) & 0x3F]);
        put(kAlphabet[(triple >> 12) & 0x3F]);
        put(n > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=');
        put(n > 2 ? kAlphabet[triple & 0x3F] : '=');
    }
    return written;
}

long cvBase64Decode(uint8_t* out, const char* text, size_t length) {
    long written = 0;
    char group[4];
    size_t filled = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            continue;
        }
        group[filled++] = c;
        if (filled < 4) {
            continue;
        }
        filled = 0;
        int v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = group[k] == '=' ? -2 : sextet(static_cast<unsigned char>(group[k]));
            if (v[k] == -1) {
                return -1;
            }
        }
        if (v[0] == -2 || v[1] == -2 || (v[2] == -2 && v[3] != -2)) {
            return -1;
        }
        uint32_t triple = static_cast<uint32_t>(v[0]) << 18 | static_cast<uint32_t>(v[1]) << 12;
        out[written++] = static_cast<uint8_t>(triple >> 16);
        if (v[2] == -2) {
            continue;  // "==": one byte
        }
        triple |= static_cast<uint32_t>(v[2]) << 6;
        out[written++] = static_cast<uint8_t>(triple >> 8);
        if (v[3] == -2) {
            continue;  // "=": two bytes
        }
        triple |= static_cast<uint32_t>(v[3]);
        out[written++] = static_cast<uint8_t>(triple);
    }
    return filled == 0 ? written : -1;
}
