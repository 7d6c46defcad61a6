/*
 * Turns the start of a UTF-16 text into an integer or a double. Both parsers skip white space,
 * take one optional sign and return the default, invalid result when no digit follows. Integers
 * are accumulated digit by digit with an overflow test; doubles are copied into an ASCII buffer,
 * which std::from_chars converts. The read functions call the parsers and keep only the value. No
 * state is shared between calls.
 */
#include "platform/text/NumberParse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/text/TextOps.h"

namespace platform {
namespace {

std::size_t skipSpace(std::u16string_view t) {
    std::size_t i = 0;
    while (i < t.size() && isWhiteSpaceOrLineEnd(t[i]))
        ++i;
    return i;
}

template <typename T>
NumberParse<T> parseInteger(std::u16string_view text) {
    NumberParse<T> r;
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= text.size() || !isAsciiDigit(text[i]))
        return r;
    // Accumulate as a negative number: its range is one larger.
    constexpr T kMin = std::numeric_limits<T>::min();
    T acc = 0;
    bool overflow = false;
    // Digits after an overflow are still stepped over, so consumed covers the whole run.
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        T d = static_cast<T>(text[i] - u'0');
        if (!overflow) {
            // Tests before multiplying, since signed overflow is undefined. For int32_t and digit
            // 8 the limit is (-2147483648 + 8) / 10 = -214748364, so an accumulated -214748364 may
            // still take the 8; for digit 9 the limit is -214748363 and the same value overflows.
            if (acc < (kMin + d) / 10) {
                overflow = true;
            } else {
                acc = static_cast<T>(acc * 10 - d);
            }
        }
    }
    r.valid = true;
    r.consumed = i;
    if (overflow) {
        r.rangeError = true;
        r.value = negative ? kMin : std::numeric_limits<T>::max();
    } else if (negative) {
        r.value = acc;
    } else if (acc == kMin) {
        // "2147483648" as int32_t ends here: it fits as a negative, but negating it would
        // overflow.
        r.rangeError = true;
        r.value = std::numeric_limits<T>::max();
    } else {
        r.value = static_cast<T>(-acc);
    }
    return r;
}

}  // namespace

NumberParse<int32_t> parseInt32(std::u16string_view text) {
    return parseInteger<int32_t>(text);
}
NumberParse<int64_t> parseInt64(std::u16string_view text) {
    return parseInteger<int64_t>(text);
}

NumberParse<double> parseDouble(std::u16string_view text) {
    NumberParse<double> r;
    std::size_t i = skipSpace(text);
    const std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string ascii;  // the number without its sign, for from_chars
    std::size_t digits = 0;
    long leadingIntDigits = 0;  // significant digits before the point, for the overflow/underflow guess
    long leadingZerosAfterPoint = 0;
    bool seenNonZero = false;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i, ++digits) {
        ascii.push_back(static_cast<char>(text[i]));
        if (text[i] != u'0')
            seenNonZero = true;
        if (seenNonZero)
            ++leadingIntDigits;
    }
    if (i < text.size() && text[i] == u'.') {
        std::size_t j = i + 1;
        std::string frac;
        for (; j < text.size() && isAsciiDigit(text[j]); ++j) {
            frac.push_back(static_cast<char>(text[j]));
            if (!seenNonZero) {
                if (text[j] == u'0') {
                    ++leadingZerosAfterPoint;
                } else {
                    seenNonZero = true;
                }
            }
        }
        // Accepts "5." and ".5" but not a lone ".", which leaves digits at 0 and the result
        // invalid.
        if (digits + frac.size() > 0) {
            ascii.push_back('.');
            ascii += frac;
            digits += frac.size();
            i = j;
        }
    }
    if (digits == 0)
        return r;
    long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            expNegative = text[j] == u'-';
            ++j;
        }
        // The exponent counts only when it has a digit: "12e+" gives 12 with two code units
        // consumed.
        if (j < text.size() && isAsciiDigit(text[j])) {
            std::string e = "e";
            if (expNegative)
                e.push_back('-');
            for (; j < text.size() && isAsciiDigit(text[j]); ++j) {
                e.push_back(static_cast<char>(text[j]));
                // Stops growing at six digits so that long cannot overflow; the buffer still
                // receives every digit.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - u'0');
            }
            if (expNegative)
                exponent = -exponent;
            ascii += e;
            i = j;
        }
    }
    (void)start;
    r.valid = true;
    r.consumed = i;
    double value = 0.0;
    auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        r.rangeError = true;
        // Decimal magnitude of the first significant digit decides between overflow and underflow.
        long magnitude = leadingIntDigits > 0 ? leadingIntDigits + exponent : exponent - leadingZerosAfterPoint;
        // from_chars leaves value unchanged here, so the result is chosen by size: "1e400" has
        // magnitude 1 + 400 = 401 and gives infinity, "0.001e-400" has -400 - 2 = -402 and gives
        // 0.
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    // The sign is applied last, so "-0" and negative underflow give -0.0.
    r.value = negative ? -value : value;
    return r;
}

// A result of 0 may also mean that no number was found, and a bound may mean saturation;
// parseInt32 tells these apart.
int32_t readInt32(std::u16string_view text) {
    return parseInt32(text).value;
}
int64_t readInt64(std::u16string_view text) {
    return parseInt64(text).value;
}
double readDouble(std::u16string_view text) {
    return parseDouble(text).value;
}

}  // namespace platform
