#include "platform/decimal/DoubleText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr int kMaxPrecision = 4096;
constexpr int kMaxWidth = 4096;
// The longest text to_chars writes here: a fixed double below 1e309 with the largest precision.
constexpr std::size_t kBufferSize = 320 + kMaxPrecision + 16;

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    const char l = asciiLower(c);
    return isDecimalDigit(c) || (l >= 'a' && l <= 'f');
}
bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// to_chars of a finite value that is not negative; precision -1 asks for the shortest text that reads back.
std::string chars(double value, std::chars_format format, int precision) {
    char buffer[kBufferSize];
    const std::to_chars_result result =
        precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, format)
                      : std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

// The exponent of to_chars' scientific text ("d.ddde+XX").
int exponentOf(std::string_view scientific) {
    std::size_t at = scientific.find('e') + 1;
    if (at < scientific.size() && scientific[at] == '+') {
        ++at;
    }
    int exponent = 0;
    std::from_chars(scientific.data() + at, scientific.data() + scientific.size(), exponent);
    return exponent;
}

// %g as C defines it: P significant digits (6 by default, 1 for 0), in the style of %e when the exponent X of
// that rounding is below -4 or at least P, else %f with P - 1 - X decimals; without '#' the trailing zeros go.
std::string general(double value, int precision, bool hash) {
    const int p = precision < 0 ? 6 : std::max(precision, 1);
    std::string scientific = chars(value, std::chars_format::scientific, p - 1);
    const int x = exponentOf(scientific);
    std::string text = x >= -4 && x < p ? chars(value, std::chars_format::fixed, p - 1 - x) : std::move(scientific);
    const std::size_t exponent = std::min(text.find('e'), text.size());
    const std::size_t point = text.find('.');
    if (hash) {
        if (point == std::string::npos) {
            text.insert(exponent, 1, '.');
        }
    } else if (point != std::string::npos && point < exponent) {
        std::size_t end = exponent;
        while (end > point + 1 && text[end - 1] == '0') {
            --end;
        }
        if (end == point + 1) {
            end = point;
        }
        text.erase(end, exponent - end);
    }
    return text;
}

// Whether a number that from_chars found out of range is too large (else too small): the two are hundreds of
// orders of magnitude apart, so the place of the first significant digit and the exponent tell them apart.
bool overflows(std::string_view number, bool hex) {
    const auto digit = [hex](char c) { return hex ? isHexDigit(c) : isDecimalDigit(c); };
    std::size_t i = 0;
    long integerDigits = 0;
    long zerosAfterPoint = 0;
    bool significant = false;
    for (; i < number.size() && digit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        integerDigits += significant ? 1 : 0;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && digit(number[i]); ++i) {
            if (!significant) {
                significant = number[i] != '0';
                zerosAfterPoint += significant ? 0 : 1;
            }
        }
    }
    long exponent = 0;
    if (i < number.size() && asciiLower(number[i]) == (hex ? 'p' : 'e')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            negative = number[i] == '-';
            ++i;
        }
        for (; i < number.size() && isDecimalDigit(number[i]); ++i) {
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000L);
        }
        exponent = negative ? -exponent : exponent;
    }
    const long digitWidth = hex ? 4 : 1;  // a hexadecimal digit is four binary places
    const long magnitude =
        integerDigits > 0 ? integerDigits * digitWidth + exponent : exponent - zerosAfterPoint * digitWidth;
    return magnitude > 0;
}

}  // namespace

std::string formatDoubleC(double value, const FloatDirective& directive) {
    char kind = asciiLower(directive.conversion);
    if (kind != 'f' && kind != 'e' && kind != 'g' && kind != 'a') {
        kind = 'g';
    }
    const bool upper = directive.conversion == asciiUpper(kind);
    const int precision = std::min(directive.precision, kMaxPrecision);
    const bool finite = std::isfinite(value);
    const double magnitude = std::fabs(value);
    std::string body;
    std::string prefix;
    if (!finite) {
        body = std::isnan(value) ? "nan" : "inf";
    } else if (kind == 'f') {
        body = chars(magnitude, std::chars_format::fixed, precision < 0 ? 6 : precision);
    } else if (kind == 'e') {
        body = chars(magnitude, std::chars_format::scientific, precision < 0 ? 6 : precision);
    } else if (kind == 'a') {
        body = chars(magnitude, std::chars_format::hex, precision);
        prefix = "0x";
    } else {
        body = general(magnitude, precision, directive.hash);
    }
    if (finite && directive.hash && kind != 'g' && body.find('.') == std::string::npos) {
        body.insert(std::min(body.find(kind == 'a' ? 'p' : 'e'), body.size()), 1, '.');
    }
    if (upper) {
        std::transform(body.begin(), body.end(), body.begin(), asciiUpper);
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), asciiUpper);
    }
    const char* sign = std::signbit(value) ? "-" : directive.plus ? "+" : directive.space ? " " : "";
    std::string head = sign + prefix;
    const std::size_t width = static_cast<std::size_t>(std::clamp(directive.width, 0, kMaxWidth));
    const std::size_t length = head.size() + body.size();
    if (length >= width) {
        return head + body;
    }
    const std::size_t fill = width - length;
    if (directive.minus) {
        return head + body + std::string(fill, ' ');
    }
    if (directive.zero && finite) {
        return head + std::string(fill, '0') + body;
    }
    return std::string(fill, ' ') + head + body;
}

std::string formatDoubleC(double value, char conversion, int precision) {
    FloatDirective directive;
    directive.conversion = conversion;
    directive.precision = precision;
    return formatDoubleC(value, directive);
}

DoubleRead readDoubleC(std::string_view text) {
    DoubleRead read;
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars would take a '-' of its own: a second sign is no number, as for strtod.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        return read;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // "0x" counts only before a hexadecimal digit or a point and one (from_chars' hex form would also take
    // "inf" there); otherwise strtod reads the "0" alone.
    const bool hex = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
                     (isHexDigit(first[2]) || (first[2] == '.' && last - first > 3 && isHexDigit(first[3])));
    const char* digits = hex ? first + 2 : first;
    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(digits, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        return read;
    }
    read.consumed = static_cast<std::size_t>(result.ptr - text.data());
    if (result.ec == std::errc::result_out_of_range) {
        read.rangeError = true;
        value = overflows(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    read.value = negative ? -value : value;
    return read;
}

}  // namespace platform
