#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/values/CVNumericMath.h"
#include "engine/values/ValueTestSupport.h"

namespace {

constexpr int kP = 30;

CVNumeric Num(const char* text) {
    CVNumeric n;
    cvNumericParse(text, std::strlen(text), &n, kP / 2 + 1);
    return n;
}

std::string Text(const CVNumeric& n, int scale = 0, size_t size = 100) {
    char buffer[200];
    size_t length = cvNumericToText(n, buffer, size, scale);
    return std::string(buffer, length);
}

using ValuesNumericTest = ValueTest;

TEST_F(ValuesNumericTest, ArithmeticIsExactAndTruncatesQuotients) {
    CVNumeric r;
    cvNumericAdd(&r, Num("0.1"), Num("0.2"), kP);
    EXPECT_EQ(cvNumericCompare(r, Num("0.3")), 0);
    EXPECT_EQ(Text(r), ".3");

    cvNumericDivide(&r, Num("1"), Num("3"), kP);
    ASSERT_EQ(r.length, 16);  // 30 digits keep 16 digit bytes, truncated not rounded
    for (int i = 0; i < r.length; ++i) {
        EXPECT_EQ(r.digits[i], 33);
    }
    cvNumericDivide(&r, Num("2"), Num("3"), kP);
    EXPECT_EQ(r.digits[0], 66);

    cvNumericMultiply(&r, Num("1e64"), Num("1e64"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    EXPECT_TRUE(cvNumericIsZero(Num("1e-130")));

    cvNumericSubtract(&r, Num("1.5"), Num("4.25"), kP);
    EXPECT_EQ(Text(r, 2), "-2.75");
    cvNumericMultiply(&r, Num("-12.5"), Num("0.04"), kP);
    EXPECT_EQ(Text(r), "-.5");
    cvNumericDivide(&r, Num("123456789012345678"), Num("987654321"), kP);
    EXPECT_EQ(Text(r, 8), "124999998.87343749");
    cvNumericDivide(&r, Num("5"), Num("0"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    cvNumericAdd(&r, r, Num("1"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));  // the invalid value propagates
}

TEST_F(ValuesNumericTest, CompareOrdersSignsMagnitudesAndZero) {
    EXPECT_LT(cvNumericCompare(Num("-2"), Num("-1.5")), 0);
    EXPECT_GT(cvNumericCompare(Num("10"), Num("9.999")), 0);
    EXPECT_LT(cvNumericCompare(Num("1.2"), Num("1.25")), 0);
    EXPECT_GT(cvNumericCompare(Num("0"), Num("-0.001")), 0);
    EXPECT_EQ(cvNumericCompare(Num("0"), Num("0.0")), 0);
}

TEST_F(ValuesNumericTest, RoundingAndTruncationToDeclaredShapes) {
    struct Case {
        const char* value;
        int precision, scale;
        bool round;
        const char* expected;  // null: invalid
    } cases[] = {
        {"2.5", 5, 0, true, "3"},          {"-2.5", 5, 0, true, "-3"},     {"2.45", 5, 1, true, "2.5"},
        {"9.99", 3, 1, true, "10.0"},      {"99.96", 3, 1, true, nullptr}, {"123.456", 5, 2, false, "123.45"},
        {"123.456", 4, 2, false, nullptr}, {"0.004", 5, 2, true, "0.00"},  {"-0.005", 5, 2, true, "-.01"},
    };
    for (const Case& c : cases) {
        CVNumeric n = Num(c.value);
        if (c.round) {
            cvNumericRound(&n, c.precision, c.scale, kP);
        } else {
            cvNumericTruncate(&n, c.precision, c.scale, kP);
        }
        if (c.expected == nullptr) {
            EXPECT_TRUE(cvNumericIsInvalid(n)) << c.value;
        } else {
            EXPECT_EQ(Text(n, c.scale), c.expected) << c.value;
        }
    }
}

TEST_F(ValuesNumericTest, TextToNumericAcceptsNumbersAndRejectsTheRest) {
    CVNumeric n;
    EXPECT_EQ(cvTextToNumeric(10, 2, &n, "  -1.5E+2  ", 11), 0);
    EXPECT_EQ(Text(n), "-150");
    EXPECT_EQ(cvTextToNumeric(5, 2, &n, "1.5e2", 5), 0);
    EXPECT_EQ(cvTextToNumeric(10, 0, &n, "", 0), 0);
    EXPECT_TRUE(cvNumericIsZero(n));
    EXPECT_EQ(Code(), 0);

    EXPECT_EQ(cvTextToNumeric(10, 2, &n, "1e", 2), 1);  // "e" without exponent digits ends the number
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"1e", "numeric"}));
    for (const char* bad : {"123456", "12a", "-", "1.2.3"}) {
        Clear();
        EXPECT_EQ(cvTextToNumeric(5, 2, &n, bad, std::strlen(bad)), 1) << bad;
        EXPECT_EQ(Code(), kCVErrNotConvertible) << bad;
    }
}

TEST_F(ValuesNumericTest, TextFormsFixedAndExponent) {
    EXPECT_EQ(Text(Num("1234.5"), 2, 10), "1234.50");
    EXPECT_EQ(Text(Num("-0.5"), 1), "-.5");
    EXPECT_EQ(Text(Num("0.05"), 2), ".05");
    EXPECT_EQ(Text(Num("0"), 2), "0.00");
    EXPECT_EQ(Text(Num("1e25"), 0, 12), "1E25");
    EXPECT_EQ(Text(Num("12345678901234.5678"), 4, 16), "12345678901234.5");  // fewer fraction digits fit
    EXPECT_EQ(Text(Num("123456789"), 0, 5), "");                             // no room even for the exponent form
    CVNumeric invalid;
    cvNumericSetInvalid(&invalid);
    EXPECT_EQ(Text(invalid), "?");
    char text[24];
    EXPECT_EQ(std::string(text, cvInt64ToText(INT64_MIN, text)), "-9223372036854775808");
    EXPECT_EQ(std::string(text, cvUint64ToText(UINT64_MAX, text)), "18446744073709551615");
}

TEST_F(ValuesNumericTest, PackedDecimalBothWays) {
    CVNumeric n;
    const uint8_t positive[] = {0x12, 0x3C}, negative[] = {0x12, 0x3D}, bad[] = {0x12, 0x3A};
    ASSERT_TRUE(cvNumericFromPacked(positive, 3, 1, &n, 16));
    EXPECT_EQ(Text(n, 1), "12.3");
    ASSERT_TRUE(cvNumericFromPacked(negative, 3, 1, &n, 16));
    EXPECT_EQ(Text(n, 1), "-12.3");
    EXPECT_FALSE(cvNumericFromPacked(bad, 3, 1, &n, 16));
    EXPECT_TRUE(cvNumericIsInvalid(n));

    uint8_t out[4];
    ASSERT_TRUE(cvNumericToPacked(Num("-12.34"), out, 6, 2));  // 4 bytes: 0 01 23 4D
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[2], 0x23);
    EXPECT_EQ(out[3], 0x4D);
    EXPECT_FALSE(cvNumericToPacked(Num("12345"), out, 6, 2));
}

TEST_F(ValuesNumericTest, IntegersInAndOut) {
    CVNumeric n;
    cvNumericFromInt64(INT64_MIN, &n, kP);
    EXPECT_EQ(cvNumericToInt64(n), INT64_MIN);
    EXPECT_TRUE(cvNumericFitsInt64(n));
    cvNumericFromUint64(UINT64_MAX, &n, kP);
    EXPECT_TRUE(cvNumericFitsUint64(n));
    EXPECT_FALSE(cvNumericFitsInt64(n));
    EXPECT_EQ(cvNumericToUint64(n), UINT64_MAX);
    cvNumericFromInt(-2147483647 - 1, &n, kP);
    EXPECT_TRUE(cvNumericFitsInt32(n));
    EXPECT_EQ(cvNumericToInt32(n), INT32_MIN);
    EXPECT_FALSE(cvNumericFitsUint32(n));
    EXPECT_FALSE(cvNumericFitsInt32(Num("2.5")));  // a fraction never fits 32 bits
    EXPECT_TRUE(cvNumericFitsInt64(Num("2.5")));
    EXPECT_EQ(cvNumericToInt32(Num("-2.9")), -2);
}

TEST_F(ValuesNumericTest, PowersLogarithmsAndExponentials) {
    CVNumeric r;
    cvNumericPower(&r, Num("0"), Num("0"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    cvNumericPower(&r, Num("2"), Num("-2"), kP);
    EXPECT_EQ(Text(r), ".25");
    cvNumericPower(&r, Num("-8"), Num("0.5"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    cvNumericPower(&r, Num("3"), Num("40"), kP);
    EXPECT_EQ(Text(r), "12157665459056928801");
    cvNumericLog10(&r, Num("1000"), kP);
    EXPECT_EQ(Text(r), "3");
    cvNumericLog10(&r, Num("0.01"), kP);
    EXPECT_EQ(Text(r), "-2");
    cvNumericLog10(&r, Num("-1"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));

    cvNumericLog10(&r, Num("2"), kP);
    cvNumericRound(&r, 30, 20, kP);
    EXPECT_EQ(Text(r, 20), ".30102999566398119521");
    cvNumericExp10(&r, Num("0.5"), kP);
    cvNumericRound(&r, 30, 20, kP);
    EXPECT_EQ(Text(r, 20), "3.16227766016837933200");
    cvNumericPower(&r, Num("2"), Num("0.5"), kP);
    cvNumericRound(&r, 30, 20, kP);
    EXPECT_EQ(Text(r, 20), "1.41421356237309504880");
    cvNumericExp10(&r, Num("-3"), kP);
    EXPECT_EQ(Text(r, 3), ".001");
    cvNumericExp10(&r, Num("300"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
}

}  // namespace
