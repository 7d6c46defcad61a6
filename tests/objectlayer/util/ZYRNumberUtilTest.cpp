/*
 * Fixes the results of number conversion, arithmetic and comparison at the edges: values out of
 * range, NaN, infinities, trailing text, absent operands and division by zero. Floating values and
 * text stop at the limits of the integer they are first read as, while narrowing one integer to a
 * smaller one keeps its low bits; a byte goes through both steps. An absent operand makes an
 * arithmetic result absent and a comparison false. The nullable forms do not always follow their
 * plain counterparts, so both are listed.
 */
#include "objectlayer/util/ZYRNumberUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDecimalBox.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using platform::Decimal;
using platform::NumberBox;
using N = ZYRNumberUtil;

// NaN is unequal even to itself, so results are checked with isnan or isNaN and not with
// EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ZYRNumberUtilTest, TextFormsOfFloatingPointHaveTenExactDecimals) {
    struct Case {
        double in;
        std::u16string out;
    };
    // There is no exponent form, even for 1e20. The digits are those of the stored binary value:
    // 123456789.123 has no exact double, and the difference shows in the ten decimals.
    const Case cases[] = {
        {0.0, u"0.0000000000"},
        {1.5, u"1.5000000000"},
        {-0.25, u"-0.2500000000"},
        {123456789.123, u"123456789.1229999959"},
        {1e20, u"100000000000000000000.0000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZYRStringUtil::toString_double(c.in), c.out);
    // The float nearest to 0.1 is about 0.10000000149, which rounds to this at ten decimals.
    EXPECT_EQ(ZYRStringUtil::toString_float(0.1f), u"0.1000000015");
    EXPECT_EQ(ZYRStringUtil::toString_nullableLong(platform::box(int64_t{5000000000})), u"5000000000");
    EXPECT_EQ(ZYRStringUtil::toString_nullableDouble(nullptr), u"null");
}

TEST(ZYRNumberUtilTest, IntegerTargetsCutSaturateAndNeverHitUndefinedCasts) {
    // Only the low bits stay: 300 - 256 = 44, -129 + 256 = 127 and 70000 - 65536 = 4464. The
    // argument of getInt is 2^32 + 5, whose low 32 bits are 5.
    EXPECT_EQ(N::getByte(300), 44);
    EXPECT_EQ(N::getByte(-129), 127);
    EXPECT_EQ(N::getShort(70000), 4464);
    EXPECT_EQ(N::getInt(int64_t{1} << 32 | 5), 5);

    struct DoubleCase {
        double in;
        int32_t asInt;
        int64_t asLong;
        int8_t asByte;
    };
    // Fractions are cut toward zero and NaN becomes 0. A byte is taken from the saturated int:
    // 1e12 gives 2147483647, whose low 8 bits are all ones, so -1; -1e12 gives the smallest int,
    // whose low 8 bits are 0. The range has to be tested before casting, since C++ leaves a cast
    // of a double that does not fit undefined.
    const DoubleCase cases[] = {
        {3.9, 3, 3, 3},
        {-3.9, -3, -3, -3},
        {1e12, 2147483647, 1000000000000, -1},
        {-1e12, -2147483647 - 1, -1000000000000, 0},
        {kNaN, 0, 0, 0},
        {kInf, 2147483647, std::numeric_limits<int64_t>::max(), -1},
        {-kInf, -2147483647 - 1, std::numeric_limits<int64_t>::min(), 0},
        {1e300, 2147483647, std::numeric_limits<int64_t>::max(), -1},
        {2147483647.9, 2147483647, 2147483647, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(N::getInt_d(c.in), c.asInt) << c.in;
        EXPECT_EQ(N::getLong_d(c.in), c.asLong) << c.in;
        EXPECT_EQ(N::getByte_d(c.in), c.asByte) << c.in;
        // From a double the nullable form saturates like the plain one; from text, in the next
        // test, it does not.
        EXPECT_EQ(N::getNullableInt_d(c.in)->int32Value(), c.asInt) << c.in;
    }
    // A double too large for a float becomes infinity with its sign, not the largest float.
    EXPECT_EQ(N::getFloat_d(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(N::getFloat_d(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(N::getFloat_d(kNaN)));
}

TEST(ZYRNumberUtilTest, TextReadsAsTheTablesSay) {
    struct Case {
        std::u16string text;
        int32_t asInt;
        int64_t asLong;
        int8_t asByte;
        int32_t nullableInt;   // getNullableInt_s: 64-bit read, low 32 bits
        int32_t nullableByte;  // getNullableByte_s: the int value, uncut
    };
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "abc" is 0. For 99999999999 the nullable int keeps the low 32 bits: 99999999999 - 23 *
    // 4294967296 = 1215752191. Twenty nines first stop at the largest 64-bit value, whose low 32
    // bits are all ones, hence -1.
    const Case cases[] = {
        {u" 42abc", 42, 42, 42, 42, 42},
        {u"abc", 0, 0, 0, 0, 0},
        {u"300", 300, 300, 44, 300, 300},
        {u"-7", -7, -7, -7, -7, -7},
        {u"99999999999", 2147483647, 99999999999, -1, 1215752191, 2147483647},
        {u"99999999999999999999", 2147483647, std::numeric_limits<int64_t>::max(), -1, -1, 2147483647},
        {u"", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.text));
        EXPECT_EQ(N::getInt_s(c.text), c.asInt);
        EXPECT_EQ(N::getLong_s(c.text), c.asLong);
        EXPECT_EQ(N::getByte_s(c.text), c.asByte);
        EXPECT_EQ(N::getNullableInt_s(c.text)->int32Value(), c.nullableInt);
        EXPECT_EQ(N::getNullableByte_s(c.text)->int32Value(), c.nullableByte);
    }
    // Absent text is 0 in the plain form but stays absent in the nullable one.
    EXPECT_EQ(N::getInt_s(std::nullopt), 0);
    EXPECT_EQ(N::getNullableInt_s(std::nullopt), nullptr);
    EXPECT_DOUBLE_EQ(N::getDouble_s(u" 2.5e3x"), 2500.0);
    EXPECT_EQ(N::getDouble_s(u"x"), 0.0);
}

TEST(ZYRNumberUtilTest, DecimalReadsKeepTheFraction) {
    EXPECT_EQ(N::getInteger_s(u""), std::nullopt);
    EXPECT_EQ(N::getInteger_s(std::nullopt), std::nullopt);
    EXPECT_EQ(N::getNullableDecimal_s(u""), std::nullopt);
    EXPECT_EQ(*N::getDecimal_s(u"1.50"), Decimal::fromString("1.5"));
    // Unlike the integer reads, a decimal does not accept trailing text: the result is present but
    // NaN, not 12.
    EXPECT_TRUE(N::getDecimal_s(u"12abc")->isNaN());
    // Despite the name, the fraction is kept and the result is a Decimal; the boxed 0.25 below
    // comes through whole as well.
    EXPECT_EQ(N::getInteger_d(2.5), Decimal::fromString("2.5"));
    // The double is written with ten decimals first: its exact binary value shows.
    EXPECT_EQ(N::getInteger_d(123456789.123), Decimal::fromString("123456789.1229999959"));
    EXPECT_TRUE(N::getInteger_d(kNaN).isNaN());
    EXPECT_EQ(N::getInteger(-42), Decimal(int64_t{-42}));
    EXPECT_EQ(*N::getInteger_n(platform::box(7)), Decimal(int64_t{7}));
    EXPECT_EQ(*N::getInteger_n(ZYRDecimalBox::box(Decimal::fromString("0.25"))), Decimal::fromString("0.25"));
    EXPECT_EQ(N::getInteger_n(nullptr), std::nullopt);
}

TEST(ZYRNumberUtilTest, NullableFormsKeepTheirBoxKinds) {
    // The value is cut to 8 bits but held in a 32-bit box. The form that takes a box does not cut,
    // so 300 stays 300 two lines down.
    EXPECT_EQ(N::getNullableByte(300)->kind(), NumberBox::Kind::Int32);
    EXPECT_EQ(N::getNullableByte(300)->int32Value(), 44);
    EXPECT_EQ(N::getNullableByte_n(platform::box(300))->int32Value(), 300);
    EXPECT_EQ(N::getNullableLong(1)->kind(), NumberBox::Kind::Int64);
    EXPECT_EQ(N::getNullableFloat_d(0.1)->kind(), NumberBox::Kind::Float);
    EXPECT_EQ(N::getNullableDouble_n(platform::box(2))->kind(), NumberBox::Kind::Double);
    EXPECT_EQ(N::getNullableDouble_n(nullptr), nullptr);
    EXPECT_EQ(N::getInt_n(platform::box(u"12")), 12);  // a text box reads as its text
}

TEST(ZYRNumberUtilTest, IntegerArithmeticWrapsAndDivisionIsDefinedEverywhere) {
    // Boxes 64-bit operands, so that the checks can reach the limits where results wrap.
    const auto b = [](int64_t v) { return platform::box(v); };
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    // The quotient is cut toward zero, so -3.5 gives -3 and not -4.
    EXPECT_EQ(N::divide(b(-7), b(2))->int64Value(), -3);
    // Signed overflow is undefined in C++, so the wrapped results here cannot be left to plain
    // signed arithmetic. Doubling the largest value gives 2^64 - 2, which wraps to -2.
    EXPECT_EQ(N::add(b(kMax), b(1))->int64Value(), kMin);
    EXPECT_EQ(N::subtract(b(kMin), b(1))->int64Value(), kMax);
    EXPECT_EQ(N::multiply(b(kMax), b(2))->int64Value(), -2);
    // The true quotient 2^63 does not fit, and a plain division would be undefined; the result
    // wraps back to the smallest value.
    EXPECT_EQ(N::divide(b(kMin), b(-1))->int64Value(), kMin);
    // Division by zero has three outcomes: null for integers, infinity or NaN for doubles, and an
    // exception for decimals.
    EXPECT_EQ(N::divide(b(5), b(0)), nullptr);
    EXPECT_EQ(N::add(b(1), nullptr), nullptr);

    EXPECT_EQ(N::add_d(platform::box(1.5), platform::box(1.25))->doubleValue(), 2.75);
    EXPECT_EQ(N::divide_d(platform::box(1.0), platform::box(0.0))->doubleValue(), kInf);
    EXPECT_EQ(N::divide_d(platform::box(-1.0), platform::box(0.0))->doubleValue(), -kInf);
    EXPECT_TRUE(std::isnan(N::divide_d(platform::box(0.0), platform::box(0.0))->doubleValue()));

    // Exact in decimal; with doubles the sum would be slightly more than 0.3.
    EXPECT_EQ(*N::add_m(Decimal::fromString("0.1"), Decimal::fromString("0.2")), Decimal::fromString("0.3"));
    EXPECT_EQ(N::divide_m(std::nullopt, Decimal(int64_t{1})), std::nullopt);
    try {
        N::divide_m(Decimal(int64_t{1}), Decimal());
        // Reached only when the division returns normally, which would be the error.
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), u"DecimalNumberDivideByZeroException");
    }
}

TEST(ZYRNumberUtilTest, ComparisonsAreFalseWithAnAbsentOperand) {
    // The operands are boxed from different C++ types on purpose, since comparison goes by value:
    // int 1 equals double 1.0, and a decimal 2 equals a 64-bit 2.
    const platform::ObjectPtr one = platform::box(1);
    const platform::ObjectPtr oneDouble = platform::box(1.0);
    const platform::ObjectPtr two = platform::box(int64_t{2});
    const platform::ObjectPtr nan = platform::box(kNaN);
    EXPECT_TRUE(N::equal(one, oneDouble));
    EXPECT_FALSE(N::notEqual(one, oneDouble));
    EXPECT_TRUE(N::lessThan(one, two));
    EXPECT_TRUE(N::lessEqual(one, oneDouble));
    EXPECT_TRUE(N::greaterThan(two, one));
    EXPECT_FALSE(N::greaterEqual(one, two));
    EXPECT_FALSE(N::equal(one, nullptr));
    // notEqual is false here as well, so a false result from it does not mean that the operands
    // are equal.
    EXPECT_FALSE(N::notEqual(one, nullptr));
    EXPECT_FALSE(N::lessThan(nullptr, one));
    EXPECT_FALSE(N::equal_d(nan, nan));
    EXPECT_FALSE(N::lessThan(nan, one));
    EXPECT_TRUE(N::equal(ZYRDecimalBox::box(Decimal(int64_t{2})), two));
    EXPECT_TRUE(N::lessThan_m(Decimal::fromString("1.5"), Decimal(int64_t{2})));
    // Two absent operands do not count as equal either.
    EXPECT_FALSE(N::equal_m(std::nullopt, std::nullopt));
}

TEST(ZYRBooleanUtilTest, ReadsAndBoxes) {
    EXPECT_TRUE(ZYRBooleanUtil::getBoolean(platform::box(1)));
    // Only 1 of these numbers reads as true; the test is not for any nonzero value.
    EXPECT_FALSE(ZYRBooleanUtil::getBoolean(platform::box(2)));
    EXPECT_FALSE(ZYRBooleanUtil::getBoolean(nullptr));
    EXPECT_TRUE(ZYRBooleanUtil::getBoolean_s(u"TRUE"));
    EXPECT_FALSE(ZYRBooleanUtil::getBoolean_s(u"yes"));
    EXPECT_FALSE(ZYRBooleanUtil::getBoolean_s(std::nullopt));
    // The text "NULL" gives a null box, a third outcome that the plain read cannot express.
    EXPECT_EQ(ZYRBooleanUtil::getNullableBoolean_s(u"NULL"), nullptr);
    EXPECT_TRUE(ZYRBooleanUtil::getNullableBoolean_s(u"True")->boolValue());
    EXPECT_EQ(ZYRBooleanUtil::getNullableBoolean(true)->int32Value(), 1);
    EXPECT_FALSE(ZYRBooleanUtil::equal(platform::box(1), nullptr));
    EXPECT_FALSE(ZYRBooleanUtil::notEqual(platform::box(1), nullptr));
    // A boxed true and a boxed 1 are equal, which matches the number 1 that getNullableBoolean
    // yields for true.
    EXPECT_TRUE(ZYRBooleanUtil::equal(platform::box(true), platform::box(1)));
}

}  // namespace
}  // namespace objectlayer
