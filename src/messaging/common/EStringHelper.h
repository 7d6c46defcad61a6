// The standard string functions for the messaging layer's 8-bit character (TCHAR, UTF-8) and for wide text, in
// one place: the string template and the layer's C-style code call only these. Classification and case mapping
// are those of the POSIX locale whatever the process's locale is. Wide text is UTF-32 (wchar_t is 32 bits here);
// its conversion to 8-bit text writes UTF-8.
//
// Pure functions over the caller's buffers: any thread. Destinations are sized by the caller (the bounded forms
// take the size).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "messaging/common/MessagingTypes.h"

static_assert(sizeof(wchar_t) == 4, "wide text is taken to be UTF-32");

// What EStrwcstombs returns for text that has no UTF-8 form (a surrogate or a value beyond U+10FFFF).
inline constexpr size_t kUnconvertible = static_cast<size_t>(-1);

class EStringHelper {
  public:
    EStringHelper() = delete;

    // Length; 0 for a null pointer.
    static size_t EStrlen(const char* text);
    static size_t EStrlen(const wchar_t* text);
    static char* EStrcpy(char* destination, const char* source);
    static wchar_t* EStrcpy(wchar_t* destination, const wchar_t* source);
    // At most n characters; the rest of the n is zero-filled (no terminator when source is n or longer).
    static char* EStrncpy(char* destination, const char* source, size_t n);
    static char* EStrcat(char* destination, const char* source);
    // Negative, 0 or positive, byte by byte as unsigned values; the case-insensitive form maps A-Z to a-z.
    static int EStrcmp(const char* a, const char* b);
    static int EStricmp(const char* a, const char* b);
    static const char* EStrstr(const char* text, const char* what);
    static const char* EStrchr(const char* text, int c);
    // Case-maps the text in place, byte by byte; returns it.
    static char* EStrupr(char* text);
    static char* EStrlwr(char* text);
    static bool EStrisspace(int c);
    // vsnprintf: the length the whole text needs (without terminator), negative on a format error.
    static int EStrvsprintf(char* buffer, size_t size, const char* format, va_list args);
    // sscanf with one pointer argument (of its real type): the number of items converted, EOF at the end of input.
    template <typename P>
    static int EStrsscanf(const char* text, const char* format, P* out) {
        return std::sscanf(text, format, out);
    }
    // The UTF-8 form of `source` into at most `size` bytes of `destination` (never a partial character), without
    // terminator; the number of bytes written. With a null destination: the bytes the whole text needs. Stops
    // with kUnconvertible at a character without UTF-8 form. The code page is not used: text is UTF-8 here.
    static size_t EStrwcstombs(char* destination, const wchar_t* source, size_t size, ETUINT32 codePage);
};

// The traditional short names, forwarding to the helper.
inline size_t _tcslen(const TCHAR* text) {
    return EStringHelper::EStrlen(text);
}
inline TCHAR* _tcscpy(TCHAR* destination, const TCHAR* source) {
    return EStringHelper::EStrcpy(destination, source);
}
inline TCHAR* _tcsncpy(TCHAR* destination, const TCHAR* source, size_t n) {
    return EStringHelper::EStrncpy(destination, source, n);
}
inline TCHAR* _tcscat(TCHAR* destination, const TCHAR* source) {
    return EStringHelper::EStrcat(destination, source);
}
inline int _tcscmp(const TCHAR* a, const TCHAR* b) {
    return EStringHelper::EStrcmp(a, b);
}
inline int _tcsicmp(const TCHAR* a, const TCHAR* b) {
    return EStringHelper::EStricmp(a, b);
}
inline const TCHAR* _tcsstr(const TCHAR* text, const TCHAR* what) {
    return EStringHelper::EStrstr(text, what);
}
inline const TCHAR* _tcschr(const TCHAR* text, int c) {
    return EStringHelper::EStrchr(text, c);
}
