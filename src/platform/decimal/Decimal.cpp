/*
 * Implements decimal arithmetic on 128-bit mantissas with 256-bit intermediates. Parsing,
 * addition, multiplication and division each build a wide magnitude and a power of ten, then pass
 * them to roundToDecimal, which rounds, strips zeros and checks the range before fromParts stores
 * the members. fromParts in turn sends input that is not yet canonical to roundToDecimal; what
 * comes back is canonical, so the two do not call each other endlessly. Comparison, hashing and
 * printing rely on that canonical form. Doubles are converted by way of text in both directions.
 */
#include "platform/decimal/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/decimal/Uint256.h"

namespace platform {

using decimal_detail::u128;
using decimal_detail::Uint256;

namespace {

// Digits kept while reading text: two more than the precision, so the rounding digit is exact and the digits dropped
// beyond it cannot change a half-away-from-zero decision.
constexpr int kParseDigits = Decimal::kMaxDigits + 2;
// Exponents in text are clamped here; anything beyond already over- or underflows.
constexpr int64_t kExponentClamp = 1'000'000'000;

// Builds 10^0 to 10^38, the powers that fit 128 bits. The last multiplication wraps past 2^128,
// which is defined for an unsigned type, and its value is not stored.
constexpr std::array<u128, 39> makePowersOfTen() {
    std::array<u128, 39> powers{};
    u128 value = 1;
    for (auto& power : powers) {
        power = value;
        value *= 10;
    }
    return powers;
}
constexpr std::array<u128, 39> kPow10 = makePowersOfTen();

// Zero counts as one digit. The bound of 39 is the longest 128-bit value and also keeps the table
// index in range: 99 passes 10 but not 100, giving 2.
int digitCount(u128 value) {
    int digits = 1;
    while (digits < 39 && value >= kPow10[digits]) {
        ++digits;
    }
    return digits;
}

int digitCount(const Uint256& value) {
    if (value.fitsU128()) {
        return digitCount(value.lo);
    }
    Uint256 rest = value;
    int digits = 0;
    while (!rest.isZero()) {
        rest.divideSmall(10);
        ++digits;
    }
    return digits;
}

void setStatus(DecimalStatus* status, DecimalStatus value) {
    if (status != nullptr) {
        *status = value;
    }
}

std::string mantissaDigits(u128 value) {
    // The largest 128-bit value has 39 digits, so 40 characters are enough. Digits are written
    // from the end backwards, and the do-while yields "0" for zero.
    char buffer[40];
    char* end = buffer + sizeof buffer;
    char* cursor = end;
    do {
        *--cursor = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(cursor, end);
}

// `lowerCase` must already be in lower case, since `text` alone is folded. The four-iterator
// std::equal also compares the lengths.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
    return std::equal(text.begin(), text.end(), lowerCase.begin(), lowerCase.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b; });
}

}  // namespace

// Every result goes through here: rounds (negative, m × 10^exp) to 38 digits and to the 10^-128 position, half away
// from zero, strips trailing zeros and checks the upper bound.
static Decimal roundToDecimal(bool negative, Uint256 mantissa, int64_t exponent, DecimalStatus* status) {
    setStatus(status, DecimalStatus::Ok);
    if (mantissa.isZero()) {
        return Decimal();
    }
    const int digits = digitCount(mantissa);
    // The larger of two needs: digits beyond 38, and positions below 10^-128. For 15 × 10^-129
    // these are -36 and 1, so one digit goes; the removed 5 rounds the 1 up and the result is 2 ×
    // 10^-128.
    const int64_t remove = std::max<int64_t>(digits - Decimal::kMaxDigits, Decimal::kMinExponent - exponent);
    if (remove > 0) {
        // Dividing digits+1 times leaves 0 with a rounding digit of 0, which is all that more removals would do.
        const int64_t divisions = std::min<int64_t>(remove, digits + 1);
        uint64_t lastRemoved = 0;
        for (int64_t i = 0; i < divisions; ++i) {
            lastRemoved = mantissa.divideSmall(10);
        }
        exponent += remove;
        // The highest removed digit alone decides: 5 or more means at least half, whatever stood
        // below it. The mantissa is a magnitude, so adding one moves away from zero for either
        // sign.
        if (lastRemoved >= 5) {
            mantissa = mantissa + Uint256(1);
        }
        // Everything was rounded away, as with 4 × 10^-129. The result is plain zero without a
        // sign, and the status stays Ok.
        if (mantissa.isZero()) {
            return Decimal();
        }
    }
    // The mantissa must be non-zero here; zero divides by 10 without remainder forever and the
    // loop would not end.
    for (;;) {
        Uint256 quotient = mantissa;
        if (quotient.divideSmall(10) != 0) {
            break;
        }
        mantissa = quotient;
        ++exponent;
    }
    // After rounding the mantissa is at most 10^38 (then 1 once its zeros are stripped), so it fits 128 bits.
    const int finalDigits = digitCount(mantissa.lo);
    // exponent + digits - 1 is the power of ten of the leading digit. 25 × 10^127 gives 128 and
    // overflows, although its exponent alone is in range.
    if (!mantissa.fitsU128() || exponent + finalDigits - 1 > Decimal::kMaxExponent) {
        setStatus(status, DecimalStatus::Overflow);
        return Decimal::notANumber();
    }
    return Decimal::fromParts(negative, mantissa.lo, exponent);
}

Decimal Decimal::fromInt64(int64_t value) {
    const bool negative = value < 0;
    // Negating INT64_MIN as a signed value would overflow; the unsigned subtraction gives its
    // magnitude 2^63.
    const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return fromParts(negative, magnitude, 0);
}

Decimal Decimal::fromUint64(uint64_t value) {
    return fromParts(false, value, 0);
}

Decimal Decimal::fromParts(bool negative, unsigned __int128 mantissa, int64_t exponent) {
    // Anything not canonical takes the rounding path. No status is passed on, so a caller sees
    // overflow as NaN alone.
    if (mantissa >= kPow10[kMaxDigits] || exponent < kMinExponent || exponent > kMaxExponent ||
        (mantissa != 0 && mantissa % 10 == 0)) {
        return roundToDecimal(negative, Uint256(mantissa), exponent, nullptr);
    }
    Decimal result;
    if (mantissa == 0) {
        return result;
    }
    // The exponent may be in range while the number is not: 5 × 10^127 is kept, 12 × 10^127 is
    // NaN.
    if (exponent + digitCount(mantissa) - 1 > kMaxExponent) {
        return notANumber();
    }
    result.mantissa_ = mantissa;
    result.exponent_ = static_cast<int>(exponent);
    result.negative_ = negative;
    return result;
}

Decimal Decimal::notANumber() {
    // Mantissa, exponent and sign keep their zero defaults, which the accessors promise for NaN.
    Decimal result;
    result.nan_ = true;
    return result;
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value)) {
        return notANumber();
    }
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back exactly,
    // possibly with an exponent such as "1e+22", which parse accepts.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) {
        return notANumber();
    }
    return fromString(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    if (equalsIgnoringAsciiCase(text, "nan")) {
        return notANumber();
    }
    size_t i = 0;
    const size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    Uint256 mantissa;
    int kept = 0;
    int64_t exponent = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            // Leading zeros use up none of the kept digits but still count as places after the
            // point: "0.05" lowers the exponent once for the zero and once for the 5, giving 5 ×
            // 10^-2.
            if (kept == 0 && c == '0') {
                exponent -= seenPoint ? 1 : 0;
            } else if (kept < kParseDigits) {
                mantissa = mantissa.times(10) + Uint256(static_cast<u128>(c - '0'));
                ++kept;
                exponent -= seenPoint ? 1 : 0;
            } else {
                // A digit past the kept ones is dropped. Before the point it still makes the
                // number ten times larger, so the exponent rises; after the point it changes
                // nothing.
                exponent += seenPoint ? 0 : 1;
            }
            // Keeps the running exponent in range for absurdly long texts; the value is long out of range then.
            exponent = std::clamp(exponent, -kExponentClamp, kExponentClamp);
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            // Stops at an exponent letter or at a character that does not belong, a second point
            // included; the check after the loop tells them apart.
            break;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    if (i < n) {
        if (text[i] != 'e' && text[i] != 'E') {
            return std::nullopt;
        }
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // An exponent letter needs a digit after it, so "1e" and "1e+" are not read.
        if (i == n) {
            return std::nullopt;
        }
        int64_t written = 0;
        for (; i < n; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            // Clamping at each digit keeps the next multiplication by 10 far inside 64 bits,
            // however many exponent digits follow.
            written = std::min(written * 10 + (c - '0'), kExponentClamp);
        }
        exponent += negativeExponent ? -written : written;
    }
    DecimalStatus status;
    Decimal result = roundToDecimal(negative, mantissa, exponent, &status);
    // Too large a magnitude is refused here, whereas one too small has already become zero with
    // status Ok.
    if (status != DecimalStatus::Ok) {
        return std::nullopt;
    }
    return result;
}

std::optional<Decimal> Decimal::parse(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t unit : text) {
        // Must come before the narrowing cast: U+0131 would otherwise lose its high byte and read
        // as the digit '1'.
        if (unit > 0x7F) {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(unit));
    }
    return parse(std::string_view(ascii));
}

Decimal Decimal::fromString(std::string_view text) {
    return parse(text).value_or(notANumber());
}
Decimal Decimal::fromString(std::u16string_view text) {
    return parse(text).value_or(notANumber());
}

std::string Decimal::toString() const {
    if (nan_) {
        return "NaN";
    }
    if (mantissa_ == 0) {
        return "0";
    }
    std::string digits = mantissaDigits(mantissa_);
    std::string out = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        out += digits;
        out.append(static_cast<size_t>(exponent_), '0');
        return out;
    }
    // The number of digits left of the point. 15 × 10^-1 gives 1 and prints "1.5"; 123 × 10^-6
    // gives -3, so three zeros follow "0." and it prints "0.000123".
    const int pointPosition = static_cast<int>(digits.size()) + exponent_;
    if (pointPosition > 0) {
        out.append(digits, 0, static_cast<size_t>(pointPosition));
        out += '.';
        out.append(digits, static_cast<size_t>(pointPosition));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-pointPosition), '0');
        out += digits;
    }
    return out;
}

std::u16string Decimal::toU16String() const {
    const std::string ascii = toString();
    return std::u16string(ascii.begin(), ascii.end());
}

double Decimal::toDouble() const {
    if (nan_) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // from_chars rounds correctly and ignores the process locale.
    const std::string text = (negative_ ? "-" : "") + mantissaDigits(mantissa_) + "e" + std::to_string(exponent_);
    double value = 0;
    // The error result needs no check: the text is well formed, and magnitudes from 10^-128 up to
    // 10^128 lie well within the range of a double.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int64_t Decimal::toInt64() const {
    if (nan_ || mantissa_ == 0) {
        return 0;
    }
    u128 magnitude = 0;
    // The negative range reaches one further than the positive: 2^63 against 2^63 - 1.
    const u128 limit = negative_ ? u128{1} << 63 : (u128{1} << 63) - 1;
    if (exponent_ >= 0) {
        // More than 20 integer digits means at least 10^20, beyond either limit. Passing this test
        // also bounds exponent_ to 19, a valid table index.
        if (digitCount(mantissa_) + exponent_ > 20) {
            magnitude = limit;
        } else {
            // At most 20 digits: below 2^67, no overflow.
            magnitude = mantissa_ * kPow10[exponent_];
        }
    } else if (-exponent_ <= kMaxDigits) {
        // With more than 38 decimal places a mantissa below 10^38 is less than 1 in value, so the
        // magnitude stays 0 and the table is not read past its end.
        magnitude = mantissa_ / kPow10[-exponent_];
    }
    magnitude = std::min(magnitude, limit);
    // Negating in 128 unsigned bits and then narrowing yields INT64_MIN for 2^63 without signed
    // overflow.
    return negative_ ? static_cast<int64_t>(u128{0} - magnitude) : static_cast<int64_t>(magnitude);
}

Decimal Decimal::operator-() const {
    Decimal result = *this;
    // Zero keeps its positive sign, as the canonical form requires.
    if (!nan_ && mantissa_ != 0) {
        result.negative_ = !negative_;
    }
    return result;
}

Decimal Decimal::abs() const {
    Decimal result = *this;
    result.negative_ = false;
    return result;
}

Decimal Decimal::add(const Decimal& a, const Decimal& b, DecimalStatus* status) {
    setStatus(status, DecimalStatus::Ok);
    if (a.nan_ || b.nan_) {
        return notANumber();
    }
    // These early returns are needed for more than speed. Zero has exponent 0, so beside 10^-128
    // it would be picked as `big` and the other operand would be cut away entirely.
    if (a.mantissa_ == 0) {
        return b;
    }
    if (b.mantissa_ == 0) {
        return a;
    }
    // `big` has the larger exponent. Up to 39 digits of difference the operands align exactly in 256 bits
    // (10^38 × 10^39 < 2^256). Beyond that |small| < |big| / 100 and `small` is cut to whole units of the
    // aligned scale: the result keeps at least 39 digits, so one rounding digit is exact; a cut-off fraction is
    // carried as a borrow when subtracting so that the value used is the floor of the exact magnitude, which rounds
    // half away from zero to the same result as the exact one.
    const Decimal& big = a.exponent_ >= b.exponent_ ? a : b;
    const Decimal& small = a.exponent_ >= b.exponent_ ? b : a;
    const int64_t difference = int64_t{big.exponent_} - small.exponent_;
    const int64_t scale = std::min<int64_t>(difference, 39);
    const int64_t shift = difference - scale;
    // The table ends at 10^38, so a scale of 39 takes the extra multiplication by 10 below.
    Uint256 bigAligned = Uint256::multiply(big.mantissa_, kPow10[std::min<int64_t>(scale, kMaxDigits)]);
    if (scale > kMaxDigits) {
        bigAligned = bigAligned.times(10);
    }
    Uint256 smallAligned(small.mantissa_);
    bool cutFraction = false;
    if (shift > 0) {
        // A mantissa below 10^38 holds no whole unit after such a shift, and kPow10 has no entry
        // for it. What remains is a non-zero fraction.
        if (shift > kMaxDigits) {
            smallAligned = Uint256();
            cutFraction = true;
        } else {
            smallAligned = Uint256(small.mantissa_ / kPow10[shift]);
            cutFraction = small.mantissa_ % kPow10[shift] != 0;
        }
    }
    const int64_t exponent = big.exponent_ - scale;
    if (big.negative_ == small.negative_) {
        return roundToDecimal(big.negative_, bigAligned + smallAligned, exponent, status);
    }
    // Happens only with shift 0, because a cut operand faces a bigAligned of at least 10^39; no
    // borrow is due here. For 1 - 2.5 the aligned values are 10 and 25, so the result is 15 ×
    // 10^-1 with the sign of `small`.
    if (bigAligned < smallAligned) {
        return roundToDecimal(small.negative_, smallAligned - bigAligned, exponent, status);
    }
    Uint256 magnitude = bigAligned - smallAligned;
    // For 1 - 10^-50 the scale is 39 and `small` is cut to 0. The borrow makes 10^39 - 1,
    // thirty-nine nines, which rounds back to 1.
    if (cutFraction) {
        magnitude = magnitude - Uint256(1);
    }
    return roundToDecimal(big.negative_, magnitude, exponent, status);
}

Decimal Decimal::subtract(const Decimal& a, const Decimal& b, DecimalStatus* status) {
    return add(a, -b, status);
}

Decimal Decimal::multiply(const Decimal& a, const Decimal& b, DecimalStatus* status) {
    setStatus(status, DecimalStatus::Ok);
    if (a.nan_ || b.nan_) {
        return notANumber();
    }
    // The product of two 38-digit mantissas is below 10^76 and fits 256 bits exactly, so the
    // result is rounded just once.
    return roundToDecimal(a.negative_ != b.negative_, Uint256::multiply(a.mantissa_, b.mantissa_),
                          int64_t{a.exponent_} + b.exponent_, status);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, DecimalStatus* status) {
    setStatus(status, DecimalStatus::Ok);
    if (a.nan_ || b.nan_) {
        return notANumber();
    }
    // Tested before the zero dividend, so 0 / 0 reports DivideByZero and is not taken for 0.
    if (b.mantissa_ == 0) {
        setStatus(status, DecimalStatus::DivideByZero);
        return notANumber();
    }
    if (a.mantissa_ == 0) {
        return Decimal();
    }
    // Long division to at least 39 quotient digits (the 39th is the rounding digit; the floor rounds like the exact
    // quotient). The remainder stays below the divisor (< 10^38), so ten times it fits 256 bits.
    const int steps = kMaxDigits + 1 + digitCount(b.mantissa_) - digitCount(a.mantissa_);
    // The integer part comes first and each step below appends one decimal digit. For 1 / 3 it is
    // 0, then 39 steps append 39 threes, and rounding leaves 38 of them at exponent -38.
    Uint256 quotient(a.mantissa_ / b.mantissa_);
    Uint256 remainder(a.mantissa_ % b.mantissa_);
    const Uint256 divisor(b.mantissa_);
    for (int i = 0; i < steps; ++i) {
        remainder = remainder.times(10);
        uint64_t digit = 0;
        // The remainder was below the divisor before it was multiplied by 10, so this subtracts at
        // most nine times and `digit` is a single decimal digit.
        while (remainder >= divisor) {
            remainder = remainder - divisor;
            ++digit;
        }
        quotient = quotient.times(10) + Uint256(static_cast<u128>(digit));
    }
    return roundToDecimal(a.negative_ != b.negative_, quotient, int64_t{a.exponent_} - b.exponent_ - steps, status);
}

std::partial_ordering Decimal::compare(const Decimal& other) const {
    if (nan_ || other.nan_) {
        return std::partial_ordering::unordered;
    }
    const int signThis = mantissa_ == 0 ? 0 : (negative_ ? -1 : 1);
    const int signOther = other.mantissa_ == 0 ? 0 : (other.negative_ ? -1 : 1);
    // Settles different signs and two zeros; the magnitude comparison below needs non-zero values,
    // as zero has no leading digit.
    if (signThis != signOther || signThis == 0) {
        return signThis <=> signOther;
    }
    // Same sign, both non-zero: compare magnitudes by the position of the leading digit, then digit by digit.
    const int digitsThis = digitCount(mantissa_);
    const int digitsOther = digitCount(other.mantissa_);
    std::strong_ordering magnitude = (exponent_ + digitsThis) <=> (other.exponent_ + digitsOther);
    if (magnitude == 0) {
        const int width = std::max(digitsThis, digitsOther);
        // Pads the shorter mantissa with zeros to equal width: 1.5 against 1 compares 15 with 10.
        // The width is at most 38, so neither product overflows.
        magnitude = (mantissa_ * kPow10[width - digitsThis]) <=> (other.mantissa_ * kPow10[width - digitsOther]);
    }
    // Between negative numbers the larger magnitude is the smaller number, so the order is
    // reversed.
    return signThis > 0 ? std::partial_ordering(magnitude) : std::partial_ordering(0 <=> magnitude);
}

std::size_t Decimal::hash() const {
    if (nan_) {
        return 0x9e3779b97f4a7c15ULL;
    }
    // Hashing the raw members agrees with == only because equal numbers are stored identically.
    // The mantissa goes in as two 64-bit halves.
    std::size_t seed = std::hash<uint64_t>()(static_cast<uint64_t>(mantissa_));
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<uint64_t>()(static_cast<uint64_t>(mantissa_ >> 64)));
    mix(std::hash<int>()(exponent_));
    mix(negative_ ? 1 : 0);
    return seed;
}

}  // namespace platform
