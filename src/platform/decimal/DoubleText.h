// Doubles as text that a machine reads (sent, stored, drawn into an image, read back), always with '.'.
//
// The C library's printf and strtod follow the process's locale, which the toolkit sets from the environment at
// start: under es_ES.UTF-8 "%g" of 5.5 writes "5,5" and strtod("12.5") reads 12. These write and read as the
// C locale does, whatever the process's locale, and never touch it. Text the rep reads keeps its own formatter.
//
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One printf floating-point directive: %[flags][width][.precision]conversion.
struct FloatDirective {
    char conversion = 'g';  // f F e E g G a A
    int precision = -1;     // -1: the directive's default (6; for a/A the exact value's digits)
    int width = 0;          // at least this many characters
    bool minus = false;     // left-justified
    bool zero = false;      // padded with zeros after the sign (not for inf/nan, nor with minus)
    bool plus = false;      // '+' before a positive value
    bool space = false;     // ' ' before a positive value (plus wins)
    bool hash = false;      // always a decimal point; for g/G the trailing zeros kept
};

// What snprintf writes for the directive in the C locale ("%.16g", "%20.10f", "%#.3e" ...). An unknown
// conversion is taken as 'g'. The precision is capped at 4096 and the width at 4096.
std::string formatDoubleC(double value, const FloatDirective& directive);
// The plain directive "%.<precision><conversion>" ("%g" when precision is -1).
std::string formatDoubleC(double value, char conversion, int precision = -1);

// What strtod reads from the start of text in the C locale: leading white space (space, \t \n \v \f \r), a sign,
// then decimal digits with at most one '.' and an optional exponent ("12.5", ".5", "5.", "1e3", "-0.001"), or
// hexadecimal ones after "0x" with an optional 'p' exponent, or "inf", "infinity", "nan", "nan(chars)" in any
// case. consumed counts the characters read, 0 when no number starts the text (value 0). Out of range: an
// overflow gives +-infinity and an underflow +-0, each with rangeError set; a subnormal reads as itself.
struct DoubleRead {
    double value = 0.0;
    std::size_t consumed = 0;
    bool rangeError = false;
};
DoubleRead readDoubleC(std::string_view text);

// strtod(text, nullptr) in the C locale: the number that starts the text, 0 if none.
inline double readDoubleValueC(std::string_view text) {
    return readDoubleC(text).value;
}

}  // namespace platform
