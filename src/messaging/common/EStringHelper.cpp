/*
 * Forwards the plain string calls to the C library and does by hand what must not follow the
 * process's locale: the ASCII case work and the conversion of wide text to UTF-8. The conversion
 * takes one wide character at a time, has its bytes made by encodeUtf8, and then stores or merely
 * counts them. No state is kept between calls. The forwarding calls pass their pointers straight
 * on, so they need valid ones; the length functions, the case mappings and the conversion source
 * accept null.
 */
#include "messaging/common/EStringHelper.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "messaging/common/TextUtil.h"

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// The UTF-8 bytes of one code point into out (room for 4); 0 when it has no UTF-8 form.
size_t encodeUtf8(char32_t c, unsigned char* out) {
    // Zero can stand for a refusal because even the code point 0 takes one byte.
    if (c > kLastCodePoint || (c >= kFirstSurrogate && c <= kLastSurrogate))
        return 0;
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    // For example 0x20AC: 0x20AC >> 12 is 2, giving E2; the middle six bits are 2, giving 82; the
    // low six are 0x2C, giving AC.
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

size_t EStringHelper::EStrlen(const char* text) {
    return text ? std::strlen(text) : 0;
}

size_t EStringHelper::EStrlen(const wchar_t* text) {
    return text ? std::wcslen(text) : 0;
}

char* EStringHelper::EStrcpy(char* destination, const char* source) {
    return std::strcpy(destination, source);
}

wchar_t* EStringHelper::EStrcpy(wchar_t* destination, const wchar_t* source) {
    return std::wcscpy(destination, source);
}

char* EStringHelper::EStrncpy(char* destination, const char* source, size_t n) {
    return std::strncpy(destination, source, n);
}

char* EStringHelper::EStrcat(char* destination, const char* source) {
    return std::strcat(destination, source);
}

int EStringHelper::EStrcmp(const char* a, const char* b) {
    return std::strcmp(a, b);
}

int EStringHelper::EStricmp(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        // Both sides are folded to lower case, which also fixes the order of the signs between the
        // cases: '_' (0x5F) sorts below 'A', compared here as 0x61.
        int cx = asciiToLower(*x), cy = asciiToLower(*y);
        // Equal bytes that are zero mean both texts end here; a shorter text meets its zero first
        // and comes out lower.
        if (cx != cy || cx == 0)
            return cx - cy;
    }
}

const char* EStringHelper::EStrstr(const char* text, const char* what) {
    return std::strstr(text, what);
}

const char* EStringHelper::EStrchr(const char* text, int c) {
    return std::strchr(text, c);
}

char* EStringHelper::EStrupr(char* text) {
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(asciiToUpper(static_cast<unsigned char>(*p)));
    return text;
}

char* EStringHelper::EStrlwr(char* text) {
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(asciiToLower(static_cast<unsigned char>(*p)));
    return text;
}

bool EStringHelper::EStrisspace(int c) {
    return asciiIsSpace(c);
}

int EStringHelper::EStrvsprintf(char* buffer, size_t size, const char* format, va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}

size_t EStringHelper::EStrwcstombs(char* destination, const wchar_t* source, size_t size, ETUINT32 /*codePage*/) {
    size_t written = 0;
    for (const wchar_t* p = source; p && *p; ++p) {
        unsigned char bytes[4] = {};
        size_t n = encodeUtf8(static_cast<char32_t>(*p), bytes);
        if (n == 0)
            return kUnconvertible;
        // Without a destination the size is ignored and only the count grows, so a caller can
        // measure first and then convert into a buffer of that size.
        if (destination != nullptr) {
            if (written + n > size)
                break;  // no partial character
            std::memcpy(destination + written, bytes, n);
        }
        written += n;
    }
    return written;
}
