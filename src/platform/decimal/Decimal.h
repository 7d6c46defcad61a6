// Decimal: a base-10 floating-point number of up to 38 significant digits.
//
// A finite value is (-1)^negative × mantissa × 10^exponent with 0 <= mantissa < 10^38. The mantissa is an
// `unsigned __int128`: 38 decimal digits fit (10^38 < 2^128), products and quotients need only a 256-bit
// intermediate, and the type stays a small trivially copyable value without a bignum library. Values are kept in a
// canonical form (no trailing zeros in the mantissa, zero is +0 with exponent 0), so equal numbers have equal
// members and 1.50 prints as "1.5".
//
// Range: |x| < 10^128 and a resolution of 10^-128 (the exponent of the canonical form lies in [-128, 127]).
// Results are rounded to 38 significant digits, half away from zero ("1.5" -> "2", "-2.5" -> "-3"), and digits
// below 10^-128 are rounded off the same way (so 1e-200 becomes 0).
//
// Not-a-number: a distinct value made by `notANumber()`, by reading text that is not a number (fromString) and by
// every failed operation. Any operation with a NaN operand gives NaN. NaN compares unordered with everything,
// itself included (== is false, != is true), like an IEEE NaN.
//
// Errors: the arithmetic never throws and never crashes. Division by zero and results beyond the range give NaN and
// report DecimalStatus::DivideByZero or DecimalStatus::Overflow through the optional status out-parameter of the
// named operations (add, subtract, multiply, divide); the operators give the same values without the status.
// Callers that must raise an error on division by zero (the object layer's number utilities) check the status.
//
// Thread safety: a plain value; distinct objects may be used from any threads, one object read from many.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

enum class DecimalStatus {
    Ok,            // the result is the rounded exact value (or NaN from a NaN operand)
    DivideByZero,  // a finite number divided by zero; the result is NaN
    Overflow,      // the rounded result is 10^128 or more in magnitude; the result is NaN
};

class Decimal {
  public:
    static constexpr int kMaxDigits = 38;
    static constexpr int kMinExponent = -128;
    static constexpr int kMaxExponent = 127;

    // Zero.
    constexpr Decimal() = default;
    // Any integer converts exactly (64 bits need at most 20 digits). Doubles do not convert implicitly: 0.1 as a
    // double is not 0.1, so the conversion is spelled out with fromDouble().
    template <std::integral T>
    requires(!std::same_as<T, bool>)
        Decimal(T value)  // NOLINT(google-explicit-constructor): integers convert naturally
        : Decimal(std::is_signed_v<T> ? fromInt64(static_cast<int64_t>(value))
                                      : fromUint64(static_cast<uint64_t>(value))) {}
    Decimal(double) = delete;
    Decimal(float) = delete;
    static Decimal fromInt64(int64_t value);
    static Decimal fromUint64(uint64_t value);

    // mantissa × 10^exponent, with the sign given; rounded to 38 digits; NaN when beyond the range.
    static Decimal fromParts(bool negative, unsigned __int128 mantissa, int64_t exponent);

    // The shortest decimal text that reads back as the same double, as a Decimal (0.1 gives exactly 0.1).
    // NaN, infinities and magnitudes of 10^128 or more give NaN.
    static Decimal fromDouble(double value);

    static Decimal notANumber();
    static Decimal zero() { return Decimal(); }
    static Decimal one() { return Decimal(int64_t{1}); }

    // Reads the whole text as a number: optional "+" or "-", decimal digits with at most one "." (at least one digit
    // in all: "5.", ".5" and "-0.25" read, "." does not), then optionally "e" or "E", an optional sign and at least
    // one digit. "NaN" (any case) reads as not-a-number. Nothing else is allowed: no white space, no second sign,
    // no trailing text. More than 38 digits are rounded; magnitudes that round to 10^128 or more are not read.
    // Returns nullopt for text that is not read.
    static std::optional<Decimal> parse(std::string_view text);
    static std::optional<Decimal> parse(std::u16string_view text);
    // As parse, but text that is not read gives NaN.
    static Decimal fromString(std::string_view text);
    static Decimal fromString(std::u16string_view text);

    // Plain text without exponent notation: "-0.000123", "12300", "1.5", "0"; "NaN" for not-a-number.
    // Reads back with parse() to the same value.
    std::string toString() const;
    std::u16string toU16String() const;

    // The nearest double (correctly rounded from the decimal value); NaN for NaN.
    double toDouble() const;
    // Truncated toward zero; beyond the int64 range the nearest bound; NaN gives 0.
    int64_t toInt64() const;

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && mantissa_ == 0; }
    bool isNegative() const { return negative_; }  // false for zero and NaN
    // Members of the canonical form (both 0 for zero and NaN).
    unsigned __int128 mantissa() const { return mantissa_; }
    int exponent() const { return exponent_; }

    // Arithmetic rounded to 38 digits. `status` (optional) receives the outcome; see the header comment.
    static Decimal add(const Decimal& a, const Decimal& b, DecimalStatus* status = nullptr);
    static Decimal subtract(const Decimal& a, const Decimal& b, DecimalStatus* status = nullptr);
    static Decimal multiply(const Decimal& a, const Decimal& b, DecimalStatus* status = nullptr);
    static Decimal divide(const Decimal& a, const Decimal& b, DecimalStatus* status = nullptr);

    Decimal operator+(const Decimal& other) const { return add(*this, other); }
    Decimal operator-(const Decimal& other) const { return subtract(*this, other); }
    Decimal operator*(const Decimal& other) const { return multiply(*this, other); }
    Decimal operator/(const Decimal& other) const { return divide(*this, other); }
    Decimal operator-() const;
    Decimal abs() const;

    // Numeric comparison: 1.0 == 1; unordered when either side is NaN.
    std::partial_ordering compare(const Decimal& other) const;
    std::partial_ordering operator<=>(const Decimal& other) const { return compare(other); }
    bool operator==(const Decimal& other) const { return compare(other) == std::partial_ordering::equivalent; }

    // Equal numbers give equal hashes (NaNs all hash alike).
    std::size_t hash() const;

  private:
    unsigned __int128 mantissa_ = 0;
    int exponent_ = 0;
    bool negative_ = false;
    bool nan_ = false;
};

}  // namespace platform

template <>
struct std::hash<platform::Decimal> {
    std::size_t operator()(const platform::Decimal& value) const { return value.hash(); }
};
