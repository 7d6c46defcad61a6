/*
 * Turns numbers into text and text into numbers within fixed buffers, with a few 64-bit helpers
 * beside them. The string formatters and CVFormatBuffer report the length that was asked for, so a
 * caller detects cut text by comparing it with the capacity. Doubles take two stages:
 * cvDoubleTextDigits scales the value to eighteen decimal digits, picks a notation and rounds to
 * the room available, then cvDoubleToText lays those digits out. cvTextToInteger gathers an
 * unsigned magnitude first and applies the sign and range of the target type at the end.
 */
#include "engine/core/CVNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/CVErrorPost.h"

size_t cvFormat(char* buffer, const char* text, size_t capacity) {
    size_t length = std::strlen(text);
    if (capacity == 0) {
        return length;
    }
    // With capacity 4, "hello" is stored as "hel" and 5 is returned.
    size_t n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return length;
}

size_t cvFormatAppend(char* buffer, const char* text, size_t capacity) {
    size_t used = capacity ? strnlen(buffer, capacity) : 0;
    // Reached for capacity 0 or when no terminator stands within capacity; nothing is written
    // then.
    if (used >= capacity) {
        return used + std::strlen(text);
    }
    return used + cvFormat(buffer + used, text, capacity - used);
}

void CVFormatBuffer::Init(char* target, size_t size) {
    buffer = target;
    capacity = size;
    length = 0;
    if (capacity) {
        buffer[0] = '\0';
    }
}

void CVFormatBuffer::AppendBytes(const char* bytes, size_t n) {
    // length can lie past capacity once text was cut, so the test adds to length instead of
    // subtracting from capacity, which would wrap. Capacity 8 holding "hello" takes "wo" of
    // "world" and length becomes 10; later appends just count.
    if (length + 1 < capacity) {
        size_t room = capacity - 1 - length;
        size_t take = n < room ? n : room;
        std::memcpy(buffer + length, bytes, take);
        buffer[length + take] = '\0';
    }
    length += n;
}

void CVFormatBuffer::AppendText(const char* text) {
    AppendBytes(text, std::strlen(text));
}
void CVFormatBuffer::AppendChar(char c) {
    AppendBytes(&c, 1);
}

void CVFormatBuffer::AppendPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A null target with room 0 makes vsnprintf count without writing, so length stays right after
    // the buffer is full.
    char* at = length < capacity ? buffer + length : nullptr;
    size_t room = length < capacity ? capacity - length : 0;
    int n = std::vsnprintf(at, room, format, args);
    va_end(args);
    if (n > 0) {
        length += static_cast<size_t>(n);
    }
}

bool cvCompareAndSwap(std::atomic<uint32_t>* word, uint32_t* expected, uint32_t desired) {
    // The strong form does not fail spuriously, so false means that the word held another value.
    return word->compare_exchange_strong(*expected, desired, std::memory_order_seq_cst);
}

int cvCompareInt64(int64_t a, int64_t b) {
    // Compared instead of subtracted, since the difference of two 64-bit values can overflow.
    return a < b ? -1 : a > b ? 1 : 0;
}
int cvCompareUint64(uint64_t a, uint64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

void cvDivModUint64(uint64_t a, uint64_t b, uint64_t* quotient, uint64_t* remainder) {
    *quotient = a / b;
    *remainder = a % b;
}

namespace {

const char* integerTypeName(int type) {
    switch (type) {
        case kCVTypeInteger:
            return "integer";
        case kCVTypeBigint:
            return "bigint";
        case kCVTypeUnsignedInt:
            return "unsigned int";
        default:
            return "unsigned bigint";
    }
}

}  // namespace

int cvTextToInteger(const char* text, size_t length, uint64_t* value, int targetType) {
    *value = 0;
    const bool isSigned = targetType == kCVTypeInteger || targetType == kCVTypeBigint;
    uint64_t magnitude = 0;
    bool negative = false;
    bool sign = false;
    bool digits = false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= 9 && c <= 13)) {
            continue;
        }
        // A "-" for an unsigned target, or a second or late sign, falls through to the digit test
        // and is refused there.
        if ((c == '+' || (c == '-' && isSigned)) && !sign && !digits) {
            sign = true;
            negative = c == '-';
            continue;
        }
        // Checks that magnitude * 10 + digit still fits before computing it: after
        // 1844674407370955161 a 5 is accepted and a 6 is refused.
        if (c < '0' || c > '9' || magnitude > (UINT64_MAX - (c - '0')) / 10) {
            cvSetErrorCounted2(kCVErrNotConvertible, text, static_cast<int>(length), integerTypeName(targetType), -1);
            return 1;
        }
        magnitude = magnitude * 10 + (c - '0');
        digits = true;
    }
    uint64_t limit;
    switch (targetType) {
        case kCVTypeInteger:
            // Two's complement reaches one further below zero: "-2147483648" passes, "2147483648"
            // does not.
            limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
            break;
        case kCVTypeBigint:
            limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
            break;
        case kCVTypeUnsignedInt:
            limit = 0xFFFFFFFFull;
            break;
        default:
            limit = UINT64_MAX;
            break;
    }
    if (magnitude > limit) {
        cvSetErrorCounted(kCVErrOutOfRange, text, static_cast<int>(length));
        return 1;
    }
    *value = negative ? 0 - magnitude : magnitude;
    return 0;
}

namespace {

// Rounds the first n of count digits half up on digit n. Returns the new digit count (trailing zeros
// dropped); a carry out of the first digit leaves the single digit 1 and raises *exponent.
size_t roundDigits(char* d, size_t count, size_t n, int* exponent) {
    if (n >= count) {
        return count;
    }
    bool carry = d[n] >= '5';
    size_t len = n;
    // Rounding "1996" to three digits turns both nines into 0 and the 1 into 2; the zeros are
    // dropped below, leaving "2".
    for (size_t i = n; carry && i-- > 0;) {
        if (d[i] == '9') {
            d[i] = '0';
        } else {
            ++d[i];
            carry = false;
        }
    }
    // No kept digit could absorb the carry: 0.999 at two digits becomes 0.1 x 10^1.
    if (carry) {
        d[0] = '1';
        len = 1;
        ++*exponent;
    }
    while (len > 1 && d[len - 1] == '0') {
        --len;
    }
    return len;
}

// The "%d" form of value, written by hand: a double's text is made per bound value, and the system's
// formatting costs more than the conversion around it.
size_t decimalText(int value, char* out) {
    char reversed[12];
    size_t n = 0;
    // Through int64 so that the lowest int negates safely.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    // Runs at least once so that 0 yields "0".
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t pos = 0;
    if (value < 0) {
        out[pos++] = '-';
    }
    while (n > 0) {
        out[pos++] = reversed[--n];
    }
    return pos;
}

size_t decimalLength(int value) {
    char text[16];
    return decimalText(value, text);
}

// The "%09llu" form of a value below 10^9.
void nineDigits(uint64_t value, char* out) {
    constexpr int kWidth = 9;
    for (int i = kWidth; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

bool cvDoubleTextDigits(double value, size_t size, CVDoubleDigits* shown) {
    *shown = CVDoubleDigits{};
    if (size == 0 || std::isinf(value) || std::isnan(value)) {
        return false;
    }
    // Zero, negative zero included, succeeds with count 0, which cvDoubleToText writes as "0".
    if (value == 0) {
        return true;
    }
    if (value < 0) {
        if (size == 1) {
            return false;
        }
        shown->negative = true;
        --size;
        value = -value;
    }
    // Through the loops the original value equals value x 10^(e - 9), while value is brought to at
    // least 1e8 and below 1e9. 1234.5 becomes 123450000 with e = 4, read as 0.12345 x 10^4.
    int e = 9;
    while (value < 1) {
        value *= 1e9;
        e -= 9;
    }
    while (value > 1e17) {
        value /= 1e9;
        e += 9;
    }
    while (value >= 1e9) {
        value /= 10;
        e += 1;
    }
    while (value < 1e8) {
        value *= 10;
        e -= 1;
    }
    uint64_t hi = static_cast<uint64_t>(value);
    // The fraction left after hi gives the next nine digits, rounded half up. That may reach 10^9,
    // in which case the carry goes into hi and, if hi overflows too, into e.
    uint64_t lo = static_cast<uint64_t>((value - static_cast<double>(hi)) * 1e9 + 0.5);
    if (lo >= 1000000000u) {
        lo = 0;
        if (++hi >= 1000000000u) {
            hi = 100000000u;
            ++e;
        }
    }
    // Both halves are below 10^9 here: nine digits each, as "%09llu%09llu" gives them.
    char digits[20] = {};
    nineDigits(hi, digits);
    nineDigits(lo, digits + 9);
    size_t count = 18;
    while (count > 1 && digits[count - 1] == '0') {
        --count;
    }
    // Signed, because the room computed below can fall under zero.
    const long sz = static_cast<long>(size);
    // Digits each notation can show.
    size_t fixed;
    if (e > sz) {
        fixed = 0;
    } else if (e >= 0 && e < sz) {
        // One character is kept for the point. When e == sz the whole digits fill the room exactly
        // and no point is written.
        fixed = std::min<size_t>(count, size - 1);
    } else if (e == sz) {
        fixed = std::min<size_t>(count, static_cast<size_t>(e));
    } else {
        // Below 0.1 the point and -e zeros come first: size 10 with e = -2 leaves 7 digits.
        long room = sz + e - 1;
        fixed = std::min<size_t>(count, room > 0 ? static_cast<size_t>(room) : 0);
    }
    size_t exponentShown;
    {
        long room = sz - 2 - (e - 1 < 0 ? 1 : 0) - static_cast<long>(decimalLength(std::abs(e - 1)));
        if (room <= 0) {
            exponentShown = 0;
        } else if (count < static_cast<size_t>(room)) {
            exponentShown = count;
        } else {
            size_t r = static_cast<size_t>(room);
            // Digits that rounding would turn into trailing zeros do not count as shown: "1299976"
            // cut to 5 rounds to "13000", so 2 count.
            char zero = digits[r] >= '5' ? '9' : '0';
            while (r > 0 && digits[r - 1] == zero) {
                --r;
            }
            exponentShown = r;
        }
    }
    if (fixed >= exponentShown) {
        if (fixed == 0) {
            return false;
        }
        std::memcpy(shown->digits, digits, sizeof digits);
        int exponent = e;
        // Rounds the copy in shown; the local digits stay untouched for the exponent form below.
        size_t n = roundDigits(shown->digits, count, fixed, &exponent);
        size_t needed = exponent < 0 ? 1 + static_cast<size_t>(-exponent) + n
                                     : std::max<size_t>(static_cast<size_t>(exponent), n) +
                                           (n > static_cast<size_t>(exponent) ? 1 : 0);
        // A carry can lengthen the text past the room; the exponent form is tried instead of overflowing.
        if (needed <= size) {
            shown->count = n;
            shown->exponent = exponent;
            return true;
        }
    }
    // Exponent notation.
    std::memcpy(shown->digits, digits, sizeof digits);
    int exponent = e;
    size_t n = count;
    // A carry can lengthen the exponent, as from 9 to 10, so the room is worked out again after
    // each rounding.
    for (;;) {
        long positions = sz - static_cast<long>(decimalLength(exponent - 1) + 1) - 1;
        if (positions < 2) {
            return false;
        }
        if (n <= static_cast<size_t>(positions)) {
            break;
        }
        n = roundDigits(shown->digits, n, static_cast<size_t>(positions), &exponent);
    }
    shown->count = n;
    shown->exponent = exponent;
    shown->exponentForm = true;
    return true;
}

size_t cvDoubleToText(double value, char* out, size_t size) {
    CVDoubleDigits shown;
    if (!cvDoubleTextDigits(value, size, &shown)) {
        return 0;
    }
    if (shown.count == 0) {
        out[0] = '0';
        return 1;
    }
    size_t pos = 0;
    if (shown.negative) {
        out[pos++] = '-';
    }
    const char* d = shown.digits;
    const size_t n = shown.count;
    const int exponent = shown.exponent;
    if (shown.exponentForm) {
        out[pos++] = d[0];
        out[pos++] = '.';
        std::memcpy(out + pos, d + 1, n - 1);
        pos += n - 1;
        out[pos++] = 'E';
        char text[16];
        // One digit stands before the point, so 0.25 x 10^-6 is written as 2.5E-7.
        const size_t length = decimalText(exponent - 1, text);
        std::memcpy(out + pos, text, length);
        return pos + length;
    }
    if (exponent < 0) {
        out[pos++] = '.';
        for (int i = 0; i < -exponent; ++i) {
            out[pos++] = '0';
        }
        std::memcpy(out + pos, d, n);
        return pos + n;
    }
    size_t whole = static_cast<size_t>(exponent);
    for (size_t i = 0; i < whole; ++i) {
        // Places past the stored digits are zeros: the digit 1 with exponent 3 gives "100".
        out[pos++] = i < n ? d[i] : '0';
    }
    if (n > whole) {
        out[pos++] = '.';
        std::memcpy(out + pos, d + whole, n - whole);
        pos += n - whole;
    }
    return pos;
}
