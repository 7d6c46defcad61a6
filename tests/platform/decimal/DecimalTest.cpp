/*
 * Tests a decimal number type that keeps 38 significant digits and whose non-zero magnitudes run
 * from 1e-128 to just under 1e128. A typical check turns text into a value through dec(), applies
 * an operation and compares toString() with the expected digits, so the arithmetic and conversion
 * tests lean on the reading and writing covered first. The arithmetic tests also pass a status
 * pointer to the static functions, because a NaN result alone does not tell overflow from division
 * by zero.
 */
#include "platform/decimal/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace platform {
namespace {

// Unreadable text is reported with EXPECT, not ASSERT, because an ASSERT macro cannot be used in a
// function that returns a value. The NaN fallback lets the test run on and fail its own comparison
// too.
Decimal dec(std::string_view text) {
    std::optional<Decimal> value = Decimal::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Decimal::notANumber());
}

std::string repeat(char c, size_t count) {
    return std::string(count, c);
}

TEST(DecimalParse, TableOfTexts) {
    struct Case {
        const char* text;
        const char* plain;  // nullptr: not read
    };
    // Texts are read whole or not at all: a stray space, a second sign or a bare exponent refuses
    // them. A zero may carry an exponent of any length and stays 0, while 1e128 is refused for its
    // size.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+12", "12"},
        {"12300", "12300"},
        {"1.50", "1.5"},
        {"-0.25", "-0.25"},
        {"5.", "5"},
        {".5", "0.5"},
        {"000123.4500", "123.45"},
        {"1.23e-4", "0.000123"},
        {"1.23E+4", "12300"},
        {"123e-2", "1.23"},
        {"-7e0", "-7"},
        {"0e99999999999999999999", "0"},
        {"nan", "NaN"},
        {"NaN", "NaN"},
        {"", nullptr},
        {"-", nullptr},
        {"+", nullptr},
        {".", nullptr},
        {"1e", nullptr},
        {"1e+", nullptr},
        {"e5", nullptr},
        {"--1", nullptr},
        {"+-1", nullptr},
        {"1.2.3", nullptr},
        {" 1", nullptr},
        {"1 ", nullptr},
        {"1x", nullptr},
        {"0x10", nullptr},
        {"1e5.5", nullptr},
        {"inf", nullptr},
        {"1e128", nullptr},
        {"-1e128", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<Decimal> value = Decimal::parse(c.text);
        if (c.plain == nullptr) {
            EXPECT_FALSE(value.has_value()) << '"' << c.text << '"';
            // fromString() folds a failed read into NaN, so its result cannot tell bad text from
            // the text "nan". With parse(), "nan" gives a value that is NaN and bad text gives no
            // value.
            EXPECT_TRUE(Decimal::fromString(c.text).isNaN()) << c.text;
        } else {
            ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
            EXPECT_EQ(value->toString(), c.plain) << c.text;
        }
    }
}

TEST(DecimalParse, RoundsTo38DigitsAndToTheSmallestExponent) {
    const std::string nines38 = repeat('9', 38);
    // The dropped digits 49 are judged together as less than half. Rounding digit by digit would
    // turn 49 into 5 and then wrongly raise the last kept digit.
    EXPECT_EQ(dec("1" + repeat('2', 37) + "49").toString(), "1" + repeat('2', 37) + "00");
    // A lone dropped 5 is an exact half and rounds away from zero, so the last 2 becomes 3.
    // Rounding to even would have left the 2.
    EXPECT_EQ(dec("1" + repeat('2', 37) + "5").toString(), "1" + repeat('2', 36) + "3" + "0");
    // The carry runs through all 38 nines and gives 10^38, which has 39 digits. The coefficient
    // must be shortened again and the exponent raised, giving 10^39 in size.
    EXPECT_EQ(dec("-" + nines38 + "5").toString(), "-1" + repeat('0', 39));
    // Digits far beyond the 40th cannot change the rounding digit.
    EXPECT_EQ(dec("0." + repeat('3', 200)).toString(), "0." + repeat('3', 38));
    // The upper limit is on the value, not on the written exponent: 9.9e127 is 99 followed by 126
    // zeros and fits, while 1e128 does not.
    EXPECT_EQ(dec("9.9e127").toString(), "99" + repeat('0', 126));
    EXPECT_EQ(dec("1e-128").toString(), "0." + repeat('0', 127) + "1");
    // 5e-129 is half of the smallest step 1e-128 and rounds up to it; 4e-129 on the next line is
    // below half and becomes zero.
    EXPECT_EQ(dec("5e-129").toString(), "0." + repeat('0', 127) + "1");
    EXPECT_EQ(dec("4e-129").toString(), "0");
    // This exponent does not fit in 32 bits. It has to end as zero and must not wrap round to some
    // ordinary exponent.
    EXPECT_EQ(dec("1e-99999999999").toString(), "0");
}

TEST(DecimalParse, Utf16TextReadsLikeAscii) {
    EXPECT_EQ(Decimal::parse(u"-1.25e2")->toString(), "-125");
    // U+00B2 is a superscript two. It is a digit to some character tables, but not one of the
    // ASCII digits a number may hold.
    EXPECT_FALSE(Decimal::parse(u"1\u00B2").has_value());
    EXPECT_EQ(Decimal::fromString(u"2.50").toU16String(), u"2.5");
}

TEST(DecimalArithmetic, ExactDecimalSums) {
    // The same sum in binary doubles gives 0.30000000000000004, which is not equal to 0.3.
    EXPECT_EQ(dec("0.1") + dec("0.2"), dec("0.3"));
    EXPECT_EQ((dec("0.1") + dec("0.2")).toString(), "0.3");
    EXPECT_EQ((dec("1") - dec("0.9")).toString(), "0.1");
    EXPECT_EQ((dec("1.5") - dec("1.5")).toString(), "0");
    EXPECT_EQ((dec("-2.5") + dec("1")).toString(), "-1.5");
    // The operands are ten powers of ten apart. Brought to the exponent -5 they are 1 and 10^10,
    // and the sum 10000000001 still fits in 38 digits.
    EXPECT_EQ((dec("1e-5") + dec("1e5")).toString(), "100000.00001");
}

TEST(DecimalArithmetic, TableOfOperations) {
    struct Case {
        std::string a;
        char op;
        std::string b;
        std::string result;
    };
    const std::string nines38 = repeat('9', 38);
    // The text has 37 significant digits, so dec() reads it without rounding and the tail 1e-35
    // reaches the subtraction intact.
    const std::string tiny = "50." + repeat('0', 34) + "1";  // 50 + 1e-35
    const Case cases[] = {
        {"1", '/', "3", "0.33333333333333333333333333333333333333"},
        {"2", '/', "3", "0.66666666666666666666666666666666666667"},
        {"-2", '/', "3", "-0.66666666666666666666666666666666666667"},
        {"1", '/', "8", "0.125"},
        {"10", '/', "4", "2.5"},
        {"1e-100", '/', "1e20", "0." + std::string(119, '0') + "1"},
        {"7", '*', "-6", "-42"},
        {"0.001", '*', "0.001", "0.000001"},
        {"12.5", '*', "0", "0"},
        // (10^38 - 1)^2 = 10^76 - 2*10^38 + 1: the 38 leading digits, the rest cut.
        {nines38, '*', nines38, repeat('9', 37) + "8" + repeat('0', 38)},
        // (3e37 + 1) × 5 has 39 digits, the last a 5 that rounds away from zero.
        {("3" + repeat('0', 36) + "1"), '*', "5", "15" + repeat('0', 35) + "10"},
        {nines38, '+', "1", "1" + repeat('0', 38)},
        {nines38, '+', "0.5", "1" + repeat('0', 38)},
        {nines38, '+', "0.49", nines38},
        // Far apart: the small operand only rounds.
        {"1e50", '-', "1e-50", "1" + repeat('0', 50)},
        {"1e50", '+', "1e-50", "1" + repeat('0', 50)},
        // 10^40 - 50 would round up to 10^40; the cut-off 1e-35 below it must make it round down.
        {"1e40", '-', tiny, nines38 + "00"},
        {"1e40", '-', "50", "1" + repeat('0', 40)},
        {"-1e40", '+', tiny, "-" + nines38 + "00"},
    };
    for (const Case& c : cases) {
        const Decimal a = dec(c.a);
        const Decimal b = dec(c.b);
        // Starts with a value that no row expects, so an operation that forgets to write Ok on
        // success fails the check below.
        DecimalStatus status = DecimalStatus::Overflow;
        Decimal result;
        switch (c.op) {
            case '+':
                result = Decimal::add(a, b, &status);
                break;
            case '-':
                result = Decimal::subtract(a, b, &status);
                break;
            case '*':
                result = Decimal::multiply(a, b, &status);
                break;
            default:
                result = Decimal::divide(a, b, &status);
                break;
        }
        EXPECT_EQ(status, DecimalStatus::Ok) << c.a << ' ' << c.op << ' ' << c.b;
        EXPECT_EQ(result.toString(), c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(DecimalArithmetic, DivisionByZeroAndOverflowGiveNaNWithAStatus) {
    DecimalStatus status = DecimalStatus::Ok;
    EXPECT_TRUE(Decimal::divide(dec("1"), Decimal(), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::DivideByZero);
    // Zero divided by zero counts as a division by zero as well; it has no status of its own.
    EXPECT_TRUE(Decimal::divide(Decimal(), Decimal(), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::DivideByZero);
    EXPECT_TRUE((dec("5") / dec("0")).isNaN());

    // The product is 1e128, the first power of ten that is too large. The sum below reaches the
    // same value: 9.9e127 + 0.1e127.
    EXPECT_TRUE(Decimal::multiply(dec("1e127"), dec("10"), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::Overflow);
    EXPECT_TRUE(Decimal::add(dec("9.9e127"), dec("1e126"), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::Overflow);
    EXPECT_TRUE(Decimal::divide(dec("1e100"), dec("1e-100"), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::Overflow);

    // Underflow rounds to zero without an error.
    EXPECT_TRUE(Decimal::multiply(dec("1e-100"), dec("1e-100"), &status).isZero());
    // The status still held Overflow from the division above, so Ok here proves that success
    // overwrites the old value.
    EXPECT_EQ(status, DecimalStatus::Ok);

    // A NaN operand propagates without a status.
    EXPECT_TRUE(Decimal::add(Decimal::notANumber(), dec("1"), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::Ok);
    // The NaN operand is considered before the zero divisor; otherwise the status would be
    // DivideByZero.
    EXPECT_TRUE(Decimal::divide(Decimal::notANumber(), Decimal(), &status).isNaN());
    EXPECT_EQ(status, DecimalStatus::Ok);
}

TEST(DecimalCompare, NumericOrderAndNaN) {
    EXPECT_EQ(dec("1.0"), dec("1"));
    EXPECT_EQ(dec("-0"), dec("0"));
    // Equal values must have equal hashes, or a hash table would miss one spelling of a key stored
    // under the other.
    EXPECT_EQ(dec("1.50").hash(), dec("1.5").hash());
    EXPECT_LT(dec("-1"), dec("0.5"));
    EXPECT_LT(dec("-100"), dec("-99.99"));
    EXPECT_LT(dec("0.1"), dec("0.11"));
    EXPECT_GT(dec("100"), dec("99.99"));
    // The larger value has the smaller coefficient, 1 against 99999999999, so comparing
    // coefficients without aligning the exponents would get this wrong.
    EXPECT_GT(dec("1e10"), dec("9999999999.9"));
    EXPECT_LT(dec("0"), dec("1e-128"));

    const Decimal nan = Decimal::notANumber();
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < dec("1"));
    EXPECT_FALSE(nan > dec("1"));
    // Writing <= as the negation of > would give true here, because each ordering comparison with
    // NaN is false.
    EXPECT_FALSE(dec("1") <= nan);
    EXPECT_EQ(nan <=> dec("1"), std::partial_ordering::unordered);
    EXPECT_EQ(nan.toString(), "NaN");
    EXPECT_EQ(nan.toInt64(), 0);
    EXPECT_TRUE(std::isnan(nan.toDouble()));
}

TEST(DecimalConvert, DoublesAndIntegers) {
    // The double nearest to 0.1 is really 0.1000000000000000055 and more digits. The conversion
    // gives the short decimal, not that exact binary value.
    EXPECT_EQ(Decimal::fromDouble(0.1).toString(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(-2.5).toString(), "-2.5");
    EXPECT_EQ(Decimal::fromDouble(1e20).toString(), "1" + repeat('0', 20));
    EXPECT_TRUE(Decimal::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
    EXPECT_TRUE(Decimal::fromDouble(std::nan("")).isNaN());
    EXPECT_TRUE(Decimal::fromDouble(1e300).isNaN());
    EXPECT_EQ(dec("0.3").toDouble(), 0.3);
    EXPECT_EQ(dec("-1.25e-5").toDouble(), -1.25e-5);
    EXPECT_EQ(dec("1e127").toDouble(), 1e127);

    const int64_t min = std::numeric_limits<int64_t>::min();
    const int64_t max = std::numeric_limits<int64_t>::max();
    // The magnitude of the smallest int64 is one more than the largest int64, so it cannot be had
    // by negating within the type.
    EXPECT_EQ(Decimal(min).toString(), "-9223372036854775808");
    EXPECT_EQ(Decimal(min).toInt64(), min);
    EXPECT_EQ(Decimal(max).toInt64(), max);
    EXPECT_EQ(Decimal::fromUint64(18446744073709551615ULL).toString(), "18446744073709551615");
    // Fractions are cut toward zero; rounding down would give -3. Values outside the int64 range
    // stop at its nearest end, as the lines below show.
    EXPECT_EQ(dec("-2.9").toInt64(), -2);
    EXPECT_EQ(dec("0.999").toInt64(), 0);
    EXPECT_EQ(dec("1e30").toInt64(), max);
    EXPECT_EQ(dec("-1e30").toInt64(), min);
    EXPECT_EQ(dec("9223372036854775808").toInt64(), max);
    EXPECT_EQ(dec("12e3").toInt64(), 12000);

    // Integers of every width convert implicitly; doubles must go through fromDouble.
    static_assert(!std::is_convertible_v<double, Decimal>);
    // bool needs its own check because the language counts it as an integral type, so a
    // constructor for all integers would take it.
    static_assert(!std::is_convertible_v<bool, Decimal>);
    EXPECT_EQ(Decimal(-3).toString(), "-3");
    EXPECT_EQ(Decimal(uint64_t{18446744073709551615ULL}).toString(), "18446744073709551615");
    EXPECT_EQ(Decimal(static_cast<int16_t>(-300)) + 1, dec("-299"));
    EXPECT_TRUE(dec("2.0") == 2);
}

TEST(DecimalConvert, FromPartsRoundsAndCanonicalises) {
    EXPECT_EQ(Decimal::fromParts(true, 1500, -3).toString(), "-1.5");
    // 1500e-3 is stored as 15e-1: trailing zeros leave the coefficient and raise the exponent from
    // -3 to -1.
    EXPECT_EQ(Decimal::fromParts(true, 1500, -3).exponent(), -1);
    // 2^128 - 1 has 39 digits and ends in 1455. Dropping the last 5 rounds 145 up to 146, and the
    // lost place returns as one zero.
    EXPECT_EQ(Decimal::fromParts(false, ~static_cast<unsigned __int128>(0), 0).toString(),
              "34028236692093846346337460743176821146" + repeat('0', 1));
    EXPECT_TRUE(Decimal::fromParts(false, 1, 128).isNaN());
    // The given exponent is not the limit either: 1000e124 equals 1e127 and fits, while 1e128
    // above becomes NaN.
    EXPECT_EQ(Decimal::fromParts(false, 1000, 124).toString(), "1" + repeat('0', 127));
}

}  // namespace
}  // namespace platform
