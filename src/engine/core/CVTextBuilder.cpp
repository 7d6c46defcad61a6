/*
 * Text is built in a fixed buffer by passing each append down to Append, which clips to the space
 * left and keeps a NUL after the last byte while total goes on counting what was asked for.
 * Numbers become digits in a local array first, and formats are split into literal runs and
 * directives, so both end in the same bounded copy. Init sets the cursor and counters that the
 * appends share; before it runs, appends only count.
 */
#include "engine/core/CVTextBuilder.h"

#include <cstring>

namespace {
constexpr char kDigits[] = "0123456789abcdef";
}

void CVTextBuilder::Init(char* buffer, size_t capacity) {
    start = cursor = buffer;
    remaining = buffer ? capacity : 0;
    total = 0;
    if (remaining != 0) {
        *cursor = '\0';
    }
}

void CVTextBuilder::Append(const char* bytes, size_t n) {
    total += n;
    if (remaining == 0) {
        return;
    }
    // One byte stays reserved for the NUL: with remaining 5 and n 9, take is 4 and remaining drops
    // to 1, after which nothing more is copied.
    size_t take = n < remaining - 1 ? n : remaining - 1;
    if (take != 0) {
        std::memcpy(cursor, bytes, take);
        cursor += take;
        remaining -= take;
    }
    *cursor = '\0';
}

void CVTextBuilder::AppendText(const char* text) {
    if (text) {
        Append(text, std::strlen(text));
    }
}

void CVTextBuilder::AppendChar(char c) {
    Append(&c, 1);
}

void CVTextBuilder::AppendUintBase(uint64_t value, unsigned base) {
    if (base < 2 || base > 16) {
        base = 10;
    }
    // 64 digits hold a 64-bit value in base 2, the smallest base let through.
    char digits[64];
    size_t n = 0;
    // The body runs once even for 0, which gives "0"; digits fill from the end because the lowest
    // comes out first.
    do {
        digits[sizeof digits - 1 - n++] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    Append(digits + sizeof digits - n, n);
}

void CVTextBuilder::AppendInt(int64_t value) {
    if (value < 0) {
        AppendChar('-');
        // Negating as unsigned also works for the smallest int64_t, whose magnitude int64_t cannot
        // hold.
        AppendUint(0 - static_cast<uint64_t>(value));
    } else {
        AppendUint(static_cast<uint64_t>(value));
    }
}

void CVTextBuilder::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CVTextBuilder::AppendFormatV(const char* format, va_list args) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            const char* run = p;
            // Stops on the run's last character, so that the loop's own ++p lands on the "%" or
            // the NUL.
            while (p[1] && p[1] != '%') {
                ++p;
            }
            Append(run, static_cast<size_t>(p - run + 1));
            continue;
        }
        ++p;
        switch (*p) {
            case '%':
                AppendChar('%');
                break;
            case 'd':
                AppendInt(va_arg(args, int));
                break;
            case 'u':
                AppendUint(va_arg(args, unsigned));
                break;
            case 'x':
                AppendUintBase(va_arg(args, unsigned), 16);
                break;
            case 's': {
                const char* text = va_arg(args, const char*);
                AppendText(text ? text : "<NULL>");
                break;
            }
            // A "%" at the very end returns here, before ++p could step past the NUL.
            case '\0':
                return;
            default:
                break;  // unknown directive: dropped with its "%"
        }
    }
}

char* cvUintToText(uint32_t value, char* buffer, unsigned base) {
    CVTextBuilder builder;
    builder.Init(buffer, 65);
    builder.AppendUintBase(value, base);
    return buffer;
}

char* cvIntToText(int32_t value, char* buffer, unsigned base) {
    CVTextBuilder builder;
    builder.Init(buffer, 65);
    if (base == 10) {
        builder.AppendInt(value);
    } else {
        // The 32-bit cast prevents sign extension to 64 bits: -1 in base 16 gives "ffffffff".
        builder.AppendUintBase(static_cast<uint32_t>(value), base);
    }
    return buffer;
}

char* cvStrCopy(char* destination, const char* source) {
    while ((*destination = *source++) != '\0') {
        ++destination;
    }
    return destination;
}

char* cvStrCopyN(char* destination, const char* source, size_t n) {
    while (n > 1 && *source) {
        *destination++ = *source++;
        --n;
    }
    *destination = '\0';
    return destination;
}

const char* cvStrRChr(const char* text, char c) {
    const char* found = nullptr;
    // The NUL itself is not compared, so searching for it gives null.
    for (; *text; ++text) {
        if (*text == c) {
            found = text;
        }
    }
    return found;
}

unsigned cvHexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}
