// Locale-independent number readers over UTF-16 text.
//
// Integers: white space at the start is skipped (see isWhiteSpaceOrLineEnd), then an optional '+' or '-' and the
// ASCII decimal digits that follow, up to the first other code unit. A value beyond the range gives the nearest
// bound (saturation). Text that does not begin with a number gives 0 and valid == false.
// Doubles: the same start, then digits with '.' as decimal point (always '.', whatever the process locale) and an
// optional exponent ("e" or "E", optional sign, digits). "inf", "nan" and hexadecimal forms are not read. Overflow
// gives +-infinity, underflow +-0 (strtod semantics), with `rangeError` set.
//
// All functions are pure and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

template <typename T>
struct NumberParse {
    T value{};                 // the number read, 0 when none
    std::size_t consumed = 0;  // code units used, leading white space included; 0 when no number
    bool valid = false;        // a number was found at the start
    bool rangeError = false;   // the number was beyond the type's range and was saturated
};

NumberParse<int32_t> parseInt32(std::u16string_view text);
NumberParse<int64_t> parseInt64(std::u16string_view text);
NumberParse<double> parseDouble(std::u16string_view text);

// Short forms: just the value (0 when no number).
int32_t readInt32(std::u16string_view text);
int64_t readInt64(std::u16string_view text);
double readDouble(std::u16string_view text);

}  // namespace platform
