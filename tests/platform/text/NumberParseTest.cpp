/*
 * Checks the number parsers on UTF-16 text with tables of inputs and expected results. The parse
 * functions return the value together with the characters consumed, whether a number was found and
 * whether it was out of range; the read functions return just the value. Out-of-range input still
 * counts as valid and gives the nearest limit, so valid and rangeError have to be looked at
 * separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text/NumberParse.h"
#include "platform/text/Utf.h"

namespace platform {
namespace {

// Consumed includes leading whitespace and the sign: " 42abc" gives 3. Without any digit both
// value and consumed are 0, even if a sign was there. On overflow all digits are still consumed:
// "99999999999" gives INT32_MAX and 11.
TEST(NumberParse, Int32) {
    const struct {
        std::u16string text;
        int32_t value;
        std::size_t consumed;
        bool valid, range;
    } cases[] = {
        {u"42", 42, 2, true, false},
        {u" 42abc", 42, 3, true, false},
        {u"\t\n-7", -7, 4, true, false},
        {u"+0012", 12, 5, true, false},
        {u"abc", 0, 0, false, false},
        {u"-", 0, 0, false, false},
        {u"", 0, 0, false, false},
        {u"2147483647", INT32_MAX, 10, true, false},
        {u"-2147483648", INT32_MIN, 11, true, false},
        {u"2147483648", INT32_MAX, 10, true, true},
        {u"-2147483649", INT32_MIN, 11, true, true},
        {u"99999999999", INT32_MAX, 11, true, true},
        {u"\uFF11", 0, 0, false, false},  // only ASCII digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.text));
        auto r = parseInt32(c.text);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.consumed, c.consumed);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.rangeError, c.range);
        EXPECT_EQ(readInt32(c.text), c.value);
    }
}

TEST(NumberParse, Int64) {
    EXPECT_EQ(readInt64(u"5000000000"), 5000000000LL);
    EXPECT_EQ(readInt64(u"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(readInt64(u"-9223372036854775808"), INT64_MIN);
    // One above INT64_MAX, so it is clamped, whereas the same digits with a minus sign are exactly
    // INT64_MIN and no range error.
    EXPECT_EQ(readInt64(u"9223372036854775808"), INT64_MAX);
    EXPECT_EQ(readInt64(u"-99999999999999999999999"), INT64_MIN);
    EXPECT_TRUE(parseInt64(u"9223372036854775808").rangeError);
    EXPECT_FALSE(parseInt64(u"-9223372036854775808").rangeError);
}

// Too large a number gives infinity with its sign, too small a one gives 0, both with a range
// error. "0.000001e-330" is 1e-336, below the smallest double, although its exponent alone does
// not show by how much.
TEST(NumberParse, Double) {
    const struct {
        std::u16string text;
        double value;
        std::size_t consumed;
        bool valid, range;
    } cases[] = {
        {u"1.5", 1.5, 3, true, false},
        {u" -2.5e3x", -2500.0, 7, true, false},
        {u".5", 0.5, 2, true, false},
        {u"5.", 5.0, 2, true, false},
        {u"0.1", 0.1, 3, true, false},
        {u"1e", 1.0, 1, true, false},   // an exponent without digits is not part of the number
        {u"1,5", 1.0, 1, true, false},  // '.' is the only decimal point
        {u"abc", 0.0, 0, false, false},
        {u".", 0.0, 0, false, false},
        {u"1e400", std::numeric_limits<double>::infinity(), 5, true, true},
        {u"-1e400", -std::numeric_limits<double>::infinity(), 6, true, true},
        {u"1e-400", 0.0, 6, true, true},
        {u"0.000001e-330", 0.0, 13, true, true},
        {u"123456789.123", 123456789.123, 13, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.text));
        auto r = parseDouble(c.text);
        // Compared exactly, so the parser must round to the same double as the compiler does for
        // the literal.
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.consumed, c.consumed);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.rangeError, c.range);
    }
    // -0.0 equals 0.0 in a comparison, so only signbit can show that the sign was kept.
    EXPECT_TRUE(std::signbit(readDouble(u"-0")));
}

}  // namespace
}  // namespace platform
