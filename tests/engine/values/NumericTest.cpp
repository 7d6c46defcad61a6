/*
 * Checks decimal arithmetic: parsing and printing, the basic operations, rounding, powers and
 * logarithms, packed decimal, and the way to and from integers. Operands are parsed from text and
 * results mostly printed back, so expectations read as plain digits. A number holds two decimal
 * digits per byte, and a working precision p keeps p / 2 + 1 such bytes, which is where results
 * are cut. An operation without a representable result yields an invalid value that later
 * arithmetic passes on, while the conversion from text to a declared shape also reports an error
 * code through the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/values/CVNumericMath.h"
#include "engine/values/ValueTestSupport.h"

namespace {

// Thirty digits give 30 / 2 + 1 = 16 digit bytes, room for up to 32 decimal digits.
constexpr int kP = 30;

// Callers must pass a well-formed number, as the outcome of the parse is not looked at. The
// operand gets the same 16 digit bytes that the arithmetic keeps.
CVNumeric Num(const char* text) {
    CVNumeric n;
    cvNumericParse(text, std::strlen(text), &n, kP / 2 + 1);
    return n;
}

// size is the limit the converter is told, not the real buffer, and must stay within 200. Scale 0
// still shows the decimals a value has, such as .3, while a larger scale fills up with zeros:
// 1234.5 at scale 2 is 1234.50.
std::string Text(const CVNumeric& n, int scale = 0, size_t size = 100) {
    char buffer[200];
    size_t length = cvNumericToText(n, buffer, size, scale);
    return std::string(buffer, length);
}

using ValuesNumericTest = ValueTest;

TEST_F(ValuesNumericTest, ArithmeticIsExactAndTruncatesQuotients) {
    CVNumeric r;
    // Tenths are exact in decimal digits, so the sum equals 0.3, which binary doubles would miss.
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

    // The product 1e128 is too large and turns invalid, whereas the too small 1e-130 turns into
    // zero: the two ends of the range behave differently.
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
    // r is operand and result at once, so the invalid mark must be read before the result is
    // written.
    cvNumericAdd(&r, r, Num("1"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));  // the invalid value propagates
}

TEST_F(ValuesNumericTest, CompareOrdersSignsMagnitudesAndZero) {
    // Between negative numbers the larger magnitude is the smaller value. The checks look at the
    // sign of the result, not at its size.
    EXPECT_LT(cvNumericCompare(Num("-2"), Num("-1.5")), 0);
    EXPECT_GT(cvNumericCompare(Num("10"), Num("9.999")), 0);
    EXPECT_LT(cvNumericCompare(Num("1.2"), Num("1.25")), 0);
    EXPECT_GT(cvNumericCompare(Num("0"), Num("-0.001")), 0);
    EXPECT_EQ(cvNumericCompare(Num("0"), Num("0.0")), 0);
}

TEST_F(ValuesNumericTest, RoundingAndTruncationToDeclaredShapes) {
    struct Case {
        const char* value;
        // Precision counts all digits and scale those after the point, so 3 and 1 leave two before
        // it. 9.99 rounds to 10.0 and still fits; 99.96 rounds to 100.0, needs four digits and
        // becomes invalid.
        int precision, scale;
        // Rounding takes a half away from zero, 2.5 to 3 and -2.5 to -3. Truncating just drops
        // digits, 123.456 to 123.45, but turns invalid as well when the whole part is too wide, as
        // 123 is for precision 4 and scale 2.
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
            // A zero keeps its digit before the point, 0.00, while other values below one lose it:
            // -0.005 rounds to -.01.
            EXPECT_EQ(Text(n, c.scale), c.expected) << c.value;
        }
    }
}

TEST_F(ValuesNumericTest, TextToNumericAcceptsNumbersAndRejectsTheRest) {
    CVNumeric n;
    // The return is 0 for success and 1 for failure. Blanks on both sides are skipped, and -1.5
    // times 10 squared is -150.
    EXPECT_EQ(cvTextToNumeric(10, 2, &n, "  -1.5E+2  ", 11), 0);
    EXPECT_EQ(Text(n), "-150");
    // Precision 5 and scale 2 leave three digits before the point, just enough for 150.
    EXPECT_EQ(cvTextToNumeric(5, 2, &n, "1.5e2", 5), 0);
    // An empty text counts as zero and raises no error.
    EXPECT_EQ(cvTextToNumeric(10, 0, &n, "", 0), 0);
    EXPECT_TRUE(cvNumericIsZero(n));
    EXPECT_EQ(Code(), 0);

    EXPECT_EQ(cvTextToNumeric(10, 2, &n, "1e", 2), 1);  // "e" without exponent digits ends the number
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"1e", "numeric"}));
    // 123456 is a proper number, but its six whole digits exceed the three that fit; the other
    // texts are malformed.
    for (const char* bad : {"123456", "12a", "-", "1.2.3"}) {
        // Without this, the error left by the previous text could satisfy the check for the
        // current one.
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
    // Written out, the value takes 26 digits and the limit is 12, so the exponent form is used.
    EXPECT_EQ(Text(Num("1e25"), 0, 12), "1E25");
    // Fourteen digits, the point and one decimal make exactly 16 characters; the decimals that do
    // not fit are cut.
    EXPECT_EQ(Text(Num("12345678901234.5678"), 4, 16), "12345678901234.5");  // fewer fraction digits fit
    EXPECT_EQ(Text(Num("123456789"), 0, 5), "");                             // no room even for the exponent form
    CVNumeric invalid;
    cvNumericSetInvalid(&invalid);
    EXPECT_EQ(Text(invalid), "?");
    char text[24];
    // INT64_MIN has no positive counterpart in 64 bits, so simply negating it before writing the
    // digits would overflow. Both extremes take 20 characters.
    EXPECT_EQ(std::string(text, cvInt64ToText(INT64_MIN, text)), "-9223372036854775808");
    EXPECT_EQ(std::string(text, cvUint64ToText(UINT64_MAX, text)), "18446744073709551615");
}

TEST_F(ValuesNumericTest, PackedDecimalBothWays) {
    CVNumeric n;
    // Each half byte holds a digit and the last one the sign: 12 3C is 123 with a plus, and scale
    // 1 makes it 12.3. D is the minus, and A is refused here.
    const uint8_t positive[] = {0x12, 0x3C}, negative[] = {0x12, 0x3D}, bad[] = {0x12, 0x3A};
    ASSERT_TRUE(cvNumericFromPacked(positive, 3, 1, &n, 16));
    EXPECT_EQ(Text(n, 1), "12.3");
    ASSERT_TRUE(cvNumericFromPacked(negative, 3, 1, &n, 16));
    EXPECT_EQ(Text(n, 1), "-12.3");
    EXPECT_FALSE(cvNumericFromPacked(bad, 3, 1, &n, 16));
    EXPECT_TRUE(cvNumericIsInvalid(n));

    uint8_t out[4];
    // Six digits and the sign fill seven half bytes, so a zero half byte goes in front to complete
    // the fourth byte.
    ASSERT_TRUE(cvNumericToPacked(Num("-12.34"), out, 6, 2));  // 4 bytes: 0 01 23 4D
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[2], 0x23);
    EXPECT_EQ(out[3], 0x4D);
    // At scale 2 the value needs seven digits, one more than the declared six.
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
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    cvNumericFromInt(-2147483647 - 1, &n, kP);
    EXPECT_TRUE(cvNumericFitsInt32(n));
    EXPECT_EQ(cvNumericToInt32(n), INT32_MIN);
    EXPECT_FALSE(cvNumericFitsUint32(n));
    EXPECT_FALSE(cvNumericFitsInt32(Num("2.5")));  // a fraction never fits 32 bits
    EXPECT_TRUE(cvNumericFitsInt64(Num("2.5")));
    // The fraction is cut toward zero; rounding down or to the nearest would give -3.
    EXPECT_EQ(cvNumericToInt32(Num("-2.9")), -2);
}

TEST_F(ValuesNumericTest, PowersLogarithmsAndExponentials) {
    CVNumeric r;
    // Zero to the power of zero has no value here, just like the root of a negative number below.
    cvNumericPower(&r, Num("0"), Num("0"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    cvNumericPower(&r, Num("2"), Num("-2"), kP);
    EXPECT_EQ(Text(r), ".25");
    cvNumericPower(&r, Num("-8"), Num("0.5"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    // The result has 20 digits, within the 16 digit bytes, so a whole exponent must give it
    // exactly to the last digit.
    cvNumericPower(&r, Num("3"), Num("40"), kP);
    EXPECT_EQ(Text(r), "12157665459056928801");
    cvNumericLog10(&r, Num("1000"), kP);
    EXPECT_EQ(Text(r), "3");
    cvNumericLog10(&r, Num("0.01"), kP);
    EXPECT_EQ(Text(r), "-2");
    cvNumericLog10(&r, Num("-1"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));

    cvNumericLog10(&r, Num("2"), kP);
    // The true logarithm has endless decimals. Rounding to 20 of them leaves the last digits of
    // the working precision out of the comparison.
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
    // A power of ten this large is out of range, so the result is invalid, as with an overflowing
    // product.
    cvNumericExp10(&r, Num("300"), kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
}

// The four entry points over loaded values and the three over stored bytes agree, at the edges of the
// working precision: digit bytes beyond p / 2 + 1 are cut (not rounded), an operand that lies wholly below
// the kept digits is negligible, carries and borrows run through every byte.
TEST_F(ValuesNumericTest, SumsDifferencesAndProductsCutToTheWorkingPrecisionLoadedOrStored) {
    struct Case {
        char op;
        const char* a;
        const char* b;
        // Precision 10 keeps 10 / 2 + 1 = 6 digit bytes. The sum 1000000000002 takes seven, 01 00
        // 00 00 00 00 02, so the 02 is cut and 1000000000000 remains.
        int p;
        const char* expected;  // null: invalid
    } cases[] = {
        {'+', "99.99", "0.01", kP, "100"},
        {'+', "-99.99", "-0.01", kP, "-100"},
        {'+', "1", "1e-30", kP, "1.000000000000000000000000000001"},  // 16 digit bytes: kept
        {'+', "1", "1e-32", kP, "1"},                                  // negligible
        {'+', "1e-32", "1", kP, "1"},
        {'+', "0.5", "-0.5", kP, "0"},
        {'+', "0", "-12.5", kP, "-12.5"},
        {'+', "123456789012", "9", 10, "123456789021"},
        {'+', "999999999999", "1", 10, "1000000000000"},  // the carry adds a seventh byte, its zeros fold away
        {'+', "999999999999", "3", 10, "1000000000000"},  // ... and the cut drops the lowest byte, 02
        {'-', "1", "1e-30", kP, ".999999999999999999999999999999"},
        {'-', "1", "1e-31", kP, "1"},  // 10 x 100^-16 lies below the 16 kept bytes
        {'-', "1.5", "4.25", kP, "-2.75"},
        {'-', "-1.5", "-4.25", kP, "2.75"},
        {'-', "0", "7", kP, "-7"},
        {'-', "100", "0.01", kP, "99.99"},  // the borrow runs through every byte
        {'*', "99999999", "99999999", kP, "9999999800000001"},
        {'*', "-12.5", "0.04", kP, "-.5"},
        {'*', "123456789012", "9", 10, "1111111101100"},  // 1111111101108 in 7 bytes: the 08 is cut
        {'*', "1e64", "1e64", kP, nullptr},
        {'*', "1e-70", "1e-70", kP, "0"},
        {'*', "0", "-3", kP, "0"},
    };
    for (const Case& c : cases) {
        const CVNumeric a = Num(c.a), b = Num(c.b);
        // The stored form is given as much room as the loaded struct, so the size cannot cut an
        // operand.
        uint8_t sa[sizeof(CVNumeric)], sb[sizeof(CVNumeric)];
        cvNumericStore(a, sa, sizeof sa);
        cvNumericStore(b, sb, sizeof sb);
        // aliased starts as a copy of a and then serves as left operand and result, so an
        // operation that writes its result before it has finished reading would fail on this one
        // alone.
        CVNumeric loaded, stored, aliased = a;
        switch (c.op) {
            case '+':
                cvNumericAdd(&loaded, a, b, c.p);
                cvNumericAddStored(&stored, sa, sb, c.p);
                cvNumericAdd(&aliased, aliased, b, c.p);
                break;
            case '-':
                cvNumericSubtract(&loaded, a, b, c.p);
                cvNumericSubtractStored(&stored, sa, sb, c.p);
                cvNumericSubtract(&aliased, aliased, b, c.p);
                break;
            default:
                cvNumericMultiply(&loaded, a, b, c.p);
                cvNumericMultiplyStored(&stored, sa, sb, c.p);
                cvNumericMultiply(&aliased, aliased, b, c.p);
                break;
        }
        // The three results must give the same text, so a mismatch points at one way of calling
        // and not at the expected value.
        for (const CVNumeric* r : {&loaded, &stored, &aliased}) {
            if (c.expected == nullptr) {
                EXPECT_TRUE(cvNumericIsInvalid(*r)) << c.a << c.op << c.b;
            } else {
                EXPECT_EQ(Text(*r), c.expected) << c.a << c.op << c.b;
            }
        }
    }
    // An invalid operand is invalid whichever way it is read.
    CVNumeric invalid, r;
    cvNumericSetInvalid(&invalid);
    uint8_t si[sizeof(CVNumeric)], sone[sizeof(CVNumeric)];
    cvNumericStore(invalid, si, sizeof si);
    cvNumericStore(Num("1"), sone, sizeof sone);
    // The invalid operand is on the right here and on the left in the two calls below, so both
    // positions are covered.
    cvNumericAddStored(&r, sone, si, kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    cvNumericSubtractStored(&r, si, sone, kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
    cvNumericMultiplyStored(&r, si, sone, kP);
    EXPECT_TRUE(cvNumericIsInvalid(r));
}

TEST_F(ValuesNumericTest, StoredValuesCompareAsLoadedOnes) {
    struct Case {
        const char* a;
        const char* b;
        // Expected as -1, 0 or 1. The pair 123.45 and 123.450 shows that a trailing zero in the
        // text makes no difference.
        int sign;
    } cases[] = {{"-2", "-1.5", -1}, {"10", "9.999", 1}, {"1.2", "1.25", -1}, {"0", "-0.001", 1},
                 {"0", "0.0", 0},    {"-0.001", "0", -1}, {"123.45", "123.450", 0}, {"1e40", "9e39", 1}};
    for (const Case& c : cases) {
        uint8_t sa[sizeof(CVNumeric)], sb[sizeof(CVNumeric)];
        cvNumericStore(Num(c.a), sa, sizeof sa);
        cvNumericStore(Num(c.b), sb, sizeof sb);
        const int stored = cvNumericCompareStored(sa, sb);
        // A comparison may return a positive or negative number of another size, so it is first
        // reduced to its sign: 5 gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
        EXPECT_EQ((stored > 0) - (stored < 0), c.sign) << c.a << " " << c.b;
        const int loaded = cvNumericCompare(Num(c.a), Num(c.b));
        EXPECT_EQ((loaded > 0) - (loaded < 0), c.sign) << c.a << " " << c.b;
    }
    CVNumeric invalid;
    cvNumericSetInvalid(&invalid);
    uint8_t si[sizeof(CVNumeric)], szero[sizeof(CVNumeric)];
    cvNumericStore(invalid, si, sizeof si);
    cvNumericStore(Num("0"), szero, sizeof szero);
    EXPECT_EQ(cvNumericCompareStored(si, szero), 0);  // the invalid value counts as zero
}

}  // namespace
