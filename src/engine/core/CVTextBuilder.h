// Bounded text building over a caller's buffer, and small text and number helpers of the engine.
//
// CVTextBuilder never overflows its buffer: text that does not fit is cut silently, the buffer always
// holds a NUL-terminated text (when its capacity is not 0), and `total` says how large the buffer should
// have been (the length of everything asked for, without the NUL). Needs no lock; works on caller memory.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct CVTextBuilder {
    char* start = nullptr;
    char* cursor = nullptr;
    size_t remaining = 0;  // bytes left including the one kept for the NUL
    size_t total = 0;      // bytes asked for so far

    // Points the builder at buffer (capacity bytes, may be 0 with a null buffer) and writes an empty text.
    void Init(char* buffer, size_t capacity);
    // Appends n bytes: adds n to total, copies what fits before the final NUL.
    void Append(const char* bytes, size_t n);
    // Appends a NUL-terminated text (a null pointer appends nothing).
    void AppendText(const char* text);
    void AppendChar(char c);
    void AppendUint(uint64_t value) { AppendUintBase(value, 10); }
    // Digits "0123456789abcdef"; base 2..16.
    void AppendUintBase(uint64_t value, unsigned base);
    // Decimal with a leading "-" when negative.
    void AppendInt(int64_t value);
    // printf-like with the directives "%%", "%d" (int), "%s" (const char*, null gives "<NULL>"), "%u"
    // (unsigned), "%x" (unsigned, lower-case hexadecimal); any other character after "%" is dropped with it.
    void AppendFormat(const char* format, ...);
    void AppendFormatV(const char* format, va_list args);

    // Bytes actually held in the buffer (without the NUL).
    size_t Written() const { return static_cast<size_t>(cursor - start); }
};

// Writes value in base 2..16 (digits "0123456789abcdef") into buffer, NUL-terminated; returns buffer.
// The buffer needs 65 bytes for base 2. cvIntToText writes a "-" only in base 10; in other bases a negative
// value is written as the digits of its unsigned 32-bit form.
char* cvUintToText(uint32_t value, char* buffer, unsigned base);
char* cvIntToText(int32_t value, char* buffer, unsigned base);

// Copies source with its NUL; returns the address of the copy's NUL.
char* cvStrCopy(char* destination, const char* source);
// Copies at most n - 1 characters and terminates (n must be at least 1); returns the address of the NUL.
char* cvStrCopyN(char* destination, const char* source, size_t n);
// Last occurrence of c in text, or null.
const char* cvStrRChr(const char* text, char c);
// 0-15 for 0-9, a-f, A-F; 0 for anything else.
unsigned cvHexDigitValue(char c);
