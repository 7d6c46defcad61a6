// ZYRNumberUtil: conversions between the numeric attribute types (byte, short, int, long, integer, decimal, float,
// double and their nullable forms) and from texts, with arithmetic and comparisons on boxed numbers.
//
// Naming: get<Target>[_d|_n|_s] where no suffix reads a signed 64-bit integer, _d a double, _n a boxed number and
// _s a text; getNullable<Target>... returns the boxed (nullable) form. Boxed numbers are platform::NumberBox (and
// ZYRDecimalBox for integer and decimal); a _n source may also be a StringBox, read as its text. Integer and decimal
// values are platform::Decimal; absent is nullptr (boxes) or nullopt (decimals, texts).
//
// Defined results where a C cast would be undefined:
//   double -> 32-bit: truncation toward zero, saturating at the int range, NaN gives 0 (byte and short then keep
//   the low 8 or 16 bits of that int); double -> long: the same at the 64-bit range; double -> float: values beyond
//   the float range give +-infinity.
//   Integer texts saturate at the range of the read ("99999999999" gives 2147483647 as an int), except
//   getNullableInt_s, which reads 64 bits and keeps the low 32 (1215752191).
//   divide (64-bit) by zero gives nullptr; INT64_MIN / -1 wraps to INT64_MIN like every other overflow.
//   divide_d follows IEEE (x / 0 is +-infinity, 0 / 0 NaN). divide_m by zero throws platform::Exception named
//   "DecimalNumberDivideByZeroException".
//
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRNumberUtil {
  public:
    using Box = std::shared_ptr<platform::NumberBox>;
    using OptionalText = std::optional<std::u16string>;
    using OptionalDecimal = std::optional<platform::Decimal>;
    using ObjectPtr = platform::ObjectPtr;

    // Byte: low 8 bits (signed) of the 64-bit value, of the double truncated to int, of the box's or text's int.
    static int8_t getByte(int64_t value);
    static int8_t getByte_d(double value);
    static int8_t getByte_n(const ObjectPtr& value);
    static int8_t getByte_s(const OptionalText& value);
    // Short: the same with 16 bits.
    static int16_t getShort(int64_t value);
    static int16_t getShort_d(double value);
    static int16_t getShort_n(const ObjectPtr& value);
    static int16_t getShort_s(const OptionalText& value);
    // Int: low 32 bits; the double truncated with saturation; the box's int value; the text read as 32 bits.
    static int32_t getInt(int64_t value);
    static int32_t getInt_d(double value);
    static int32_t getInt_n(const ObjectPtr& value);
    static int32_t getInt_s(const OptionalText& value);
    // Long.
    static int64_t getLong(int64_t value) { return value; }
    static int64_t getLong_d(double value);
    static int64_t getLong_n(const ObjectPtr& value);
    static int64_t getLong_s(const OptionalText& value);
    // Integer and decimal (the two behave alike; an integer keeps any fraction it is given). The double is written
    // with "%20.10f" and read back, so the fraction stays to ten decimals. _n reads the box's own decimal text; _s
    // reads the whole text as a decimal: absent or empty gives nullopt, text that is not a number gives NaN.
    static platform::Decimal getInteger(int64_t value);
    static platform::Decimal getInteger_d(double value);
    static OptionalDecimal getInteger_n(const ObjectPtr& value);
    static OptionalDecimal getInteger_s(const OptionalText& value);
    static platform::Decimal getDecimal(int64_t value) { return getInteger(value); }
    static platform::Decimal getDecimal_d(double value) { return getInteger_d(value); }
    static OptionalDecimal getDecimal_n(const ObjectPtr& value) { return getInteger_n(value); }
    static OptionalDecimal getDecimal_s(const OptionalText& value) { return getInteger_s(value); }
    // Float and double.
    static float getFloat(int64_t value);
    static float getFloat_d(double value);
    static float getFloat_n(const ObjectPtr& value);
    static float getFloat_s(const OptionalText& value);
    static double getDouble(int64_t value) { return static_cast<double>(value); }
    static double getDouble_d(double value) { return value; }
    static double getDouble_n(const ObjectPtr& value);
    static double getDouble_s(const OptionalText& value);

    // Nullable forms: a box of the same value as the plain form (Int32 boxes for byte, short and int, Int64 for
    // long, Float and Double for float and double); _n and _s give nullptr for an absent source. The _n and _s byte
    // and short forms box the source's int value uncut.
    static Box getNullableByte(int64_t value);
    static Box getNullableByte_d(double value);
    static Box getNullableByte_n(const ObjectPtr& value);
    static Box getNullableByte_s(const OptionalText& value);
    static Box getNullableShort(int64_t value);
    static Box getNullableShort_d(double value);
    static Box getNullableShort_n(const ObjectPtr& value);
    static Box getNullableShort_s(const OptionalText& value);
    static Box getNullableInt(int64_t value);
    static Box getNullableInt_d(double value);
    static Box getNullableInt_n(const ObjectPtr& value);
    // The text read as 64 bits, keeping the low 32.
    static Box getNullableInt_s(const OptionalText& value);
    static Box getNullableLong(int64_t value);
    static Box getNullableLong_d(double value);
    static Box getNullableLong_n(const ObjectPtr& value);
    static Box getNullableLong_s(const OptionalText& value);
    static OptionalDecimal getNullableInteger(int64_t value) { return getInteger(value); }
    static OptionalDecimal getNullableInteger_d(double value) { return getInteger_d(value); }
    static OptionalDecimal getNullableInteger_n(const ObjectPtr& value) { return getInteger_n(value); }
    // nullopt for an absent or empty text.
    static OptionalDecimal getNullableInteger_s(const OptionalText& value) { return getInteger_s(value); }
    static OptionalDecimal getNullableDecimal(int64_t value) { return getInteger(value); }
    static OptionalDecimal getNullableDecimal_d(double value) { return getInteger_d(value); }
    static OptionalDecimal getNullableDecimal_n(const ObjectPtr& value) { return getInteger_n(value); }
    static OptionalDecimal getNullableDecimal_s(const OptionalText& value) { return getInteger_s(value); }
    static Box getNullableFloat(int64_t value);
    static Box getNullableFloat_d(double value);
    static Box getNullableFloat_n(const ObjectPtr& value);
    static Box getNullableFloat_s(const OptionalText& value);
    static Box getNullableDouble(int64_t value);
    static Box getNullableDouble_d(double value);
    static Box getNullableDouble_n(const ObjectPtr& value);
    static Box getNullableDouble_s(const OptionalText& value);

    // Arithmetic; nullptr (nullopt) when either operand is absent.
    // 64-bit two's complement, wrapping; division truncates toward zero; division by zero gives nullptr.
    static Box add(const ObjectPtr& a, const ObjectPtr& b);
    static Box subtract(const ObjectPtr& a, const ObjectPtr& b);
    static Box multiply(const ObjectPtr& a, const ObjectPtr& b);
    static Box divide(const ObjectPtr& a, const ObjectPtr& b);
    // Doubles, IEEE.
    static Box add_d(const ObjectPtr& a, const ObjectPtr& b);
    static Box subtract_d(const ObjectPtr& a, const ObjectPtr& b);
    static Box multiply_d(const ObjectPtr& a, const ObjectPtr& b);
    static Box divide_d(const ObjectPtr& a, const ObjectPtr& b);
    // Decimals; divide_m by zero throws "DecimalNumberDivideByZeroException".
    static OptionalDecimal add_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static OptionalDecimal subtract_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static OptionalDecimal multiply_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static OptionalDecimal divide_m(const OptionalDecimal& a, const OptionalDecimal& b);

    // Comparisons; false when either operand is absent. equal is numeric equality across kinds (platform number
    // equality: two NaN boxes are equal); the order comparisons are false for NaN.
    static bool equal(const ObjectPtr& a, const ObjectPtr& b);
    static bool notEqual(const ObjectPtr& a, const ObjectPtr& b);
    static bool lessThan(const ObjectPtr& a, const ObjectPtr& b);
    static bool lessEqual(const ObjectPtr& a, const ObjectPtr& b);
    static bool greaterThan(const ObjectPtr& a, const ObjectPtr& b);
    static bool greaterEqual(const ObjectPtr& a, const ObjectPtr& b);
    // The double values equal (NaN equals nothing).
    static bool equal_d(const ObjectPtr& a, const ObjectPtr& b);
    static bool notEqual_d(const ObjectPtr& a, const ObjectPtr& b) { return notEqual(a, b); }
    static bool lessThan_d(const ObjectPtr& a, const ObjectPtr& b) { return lessThan(a, b); }
    static bool lessEqual_d(const ObjectPtr& a, const ObjectPtr& b) { return lessEqual(a, b); }
    static bool greaterThan_d(const ObjectPtr& a, const ObjectPtr& b) { return greaterThan(a, b); }
    static bool greaterEqual_d(const ObjectPtr& a, const ObjectPtr& b) { return greaterEqual(a, b); }
    static bool equal_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static bool notEqual_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static bool lessThan_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static bool lessEqual_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static bool greaterThan_m(const OptionalDecimal& a, const OptionalDecimal& b);
    static bool greaterEqual_m(const OptionalDecimal& a, const OptionalDecimal& b);
};

}  // namespace objectlayer
