// Doubles written and read as the C locale does, under the locale of a rep's desktop.
#include "platform/decimal/DoubleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/SpanishLocale.h"

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a directive from short arguments. A precision of -1 means none was given, a width of 0
// means no padding, and the flag characters may come in any order.
FloatDirective directive(char conversion, int precision = -1, int width = 0, const char* flags = "") {
    FloatDirective d;
    d.conversion = conversion;
    d.precision = precision;
    d.width = width;
    d.minus = std::strchr(flags, '-') != nullptr;
    d.zero = std::strchr(flags, '0') != nullptr;
    d.plus = std::strchr(flags, '+') != nullptr;
    d.space = std::strchr(flags, ' ') != nullptr;
    d.hash = std::strchr(flags, '#') != nullptr;
    return d;
}

// Spells a directive as a printf format, for failure messages and as the format given to snprintf.
// Width 0 is left out because "0" would read as the zero flag, and a negative precision is left
// out so that the default applies. Precision 0 is kept as ".0", which differs from none.
std::string cDirective(const FloatDirective& d) {
    std::string text = "%";
    text += d.minus ? "-" : "";
    text += d.zero ? "0" : "";
    text += d.plus ? "+" : "";
    text += d.space ? " " : "";
    text += d.hash ? "#" : "";
    text += d.width > 0 ? std::to_string(d.width) : "";
    text += d.precision >= 0 ? "." + std::to_string(d.precision) : "";
    return text + d.conversion;
}

TEST(DoubleText, WritesEveryDirectiveWithAPointUnderTheSpanishLocale) {
    // Under a Spanish locale the C library's own printf writes 5,5 for 5.5, so a formatter that
    // leaned on it would fail the rows below.
    testsupport::SpanishLocale spanish;
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    struct Case {
        double value;
        FloatDirective directive;
        const char* text;
    };
    // With %g and the default precision of 6, 100000 (exponent 5) stays plain, while 1e6 and 1e-5
    // switch to exponent form. Zero padding goes between sign and digits, as in +0003.14, but
    // infinity is padded with spaces even when the zero flag is set.
    const Case cases[] = {
        {5.5, directive('g'), "5.5"},
        {1234.5, directive('g', 16), "1234.5"},
        {0.1, directive('g', 16), "0.1"},
        {-0.001, directive('g'), "-0.001"},
        {1e-5, directive('g'), "1e-05"},
        {100000, directive('g'), "100000"},
        {1e6, directive('g'), "1e+06"},
        {1e300, directive('G'), "1E+300"},
        {0.0, directive('g'), "0"},
        {-0.0, directive('g'), "-0"},
        {1.0, directive('g', -1, 0, "#"), "1.00000"},
        {1.0, directive('g', -1, 0, " "), " 1"},
        {123456789.123, directive('f', 10, 20), "123456789.1229999959"},
        {1.5, directive('f', 2), "1.50"},
        {2.5, directive('f', 0), "2"},  // a tie rounds to even
        {3.0, directive('f', 0, 0, "#"), "3."},
        {3.14159, directive('f', 2, 8, "+0"), "+0003.14"},
        {1.25, directive('f', 1, 6, "-"), "1.2   "},
        {1.5, directive('e'), "1.500000e+00"},
        {-12345.678, directive('E', 2), "-1.23E+04"},
        {1.5, directive('a'), "0x1.8p+0"},
        {-1.0, directive('A'), "-0X1P+0"},
        {kInf, directive('f'), "inf"},
        {-kInf, directive('E'), "-INF"},
        {kInf, directive('f', -1, 6, "0"), "   inf"},
        {kNaN, directive('g'), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDoubleC(c.value, c.directive), c.text) << cDirective(c.directive) << " of " << c.text;
    }
    EXPECT_EQ(formatDoubleC(5.5, 'g'), "5.5");
    EXPECT_EQ(formatDoubleC(0.1, 'g', 16), "0.1");
}

// The C library's own snprintf in the C locale is the reference, over random values and directives. ('#' with
// %g is left out: glibc drops the zeros of "%#g" when the rounding carries into a new digit, "1.e+06" for 999999.5.)
TEST(DoubleText, WritesAsSnprintfDoesInTheCLocale) {
    // snprintf follows the current locale, so it is a reference for this test only while the
    // locale is "C". A locale left behind by another test would stop the run here.
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
    // repeated.
    std::mt19937_64 random(20270103);
    const char conversions[] = "fFeEgGaA";
    for (int n = 0; n < 50'000; ++n) {
        double value;
        if (n % 3 == 0) {
            const uint64_t bits = random();
            // Random bits reach NaN, infinities, subnormals and huge exponents, which random
            // arithmetic would seldom produce. memcpy copies the bits without breaking the
            // aliasing rules.
            std::memcpy(&value, &bits, sizeof value);
        } else if (n % 3 == 1) {
            // Amounts with two decimals, from -10000.00 to 9999.99. The branch below scales whole
            // numbers by powers of two from -60 to 59.
            value = static_cast<double>(random() % 2'000'000) / 100.0 - 10'000.0;
        } else {
            value = std::ldexp(static_cast<double>(random() % 1'000'000), static_cast<int>(random() % 120) - 60);
        }
        // The precision runs from -2 to 19, and both negative values mean that none is given. The
        // modulus 8 covers the eight letters and keeps off the array's closing zero byte.
        FloatDirective d = directive(conversions[random() % 8], static_cast<int>(random() % 22) - 2,
                                     random() % 3 == 0 ? static_cast<int>(random() % 30) : 0);
        d.minus = random() % 5 == 0;
        d.zero = random() % 4 == 0;
        d.plus = random() % 5 == 0;
        d.space = random() % 5 == 0;
        d.hash = random() % 5 == 0 && d.conversion != 'g' && d.conversion != 'G';
        const std::string format = cDirective(d);
        // The longest text is a %f of the largest double: a sign, 309 digits, a point and 19
        // decimals, 330 characters in all.
        char expected[512];
        std::snprintf(expected, sizeof expected, format.c_str(), value);
        ASSERT_EQ(formatDoubleC(value, d), expected) << format << " of " << value;
    }
}

TEST(DoubleText, ReadsAsStrtodDoesInTheCLocaleUnderTheSpanishLocale) {
    struct Case {
        const char* text;
        double value;
        // Counts leading white space and the sign too, as in 6 for a space, a tab and 12.5. It is
        // 0 when no number was found.
        std::size_t consumed;
        bool rangeError;
    };
    // A started but unfinished part is given back: "1e+" reads as 1 with one character consumed,
    // and "0x" as the single 0. Too large and too small values set the range flag but still
    // consume the whole number.
    const Case cases[] = {
        {"12.5", 12.5, 4, false},
        {"-0.001", -0.001, 6, false},
        {"1e3", 1000.0, 3, false},
        {" \t12.5", 12.5, 6, false},
        {"+5", 5.0, 2, false},
        {"5.", 5.0, 2, false},
        {".5", 0.5, 2, false},
        {"1,5", 1.0, 1, false},  // the Spanish decimal comma is not a number's
        {"1e", 1.0, 1, false},
        {"1e+", 1.0, 1, false},
        {"0x1.8p1", 3.0, 7, false},
        {"0x", 0.0, 1, false},
        {"0xg", 0.0, 1, false},
        {"-Infinity", -kInf, 9, false},
        {"inf", kInf, 3, false},
        {"1e400", kInf, 5, true},
        {"-1e400", -kInf, 6, true},
        {"1e-400", 0.0, 6, true},
        {"--5", 0.0, 0, false},
        {"+-5", 0.0, 0, false},
        {"", 0.0, 0, false},
        {".", 0.0, 0, false},
        {"abc", 0.0, 0, false},
    };
    testsupport::SpanishLocale spanish;
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    for (const auto& c : cases) {
        const DoubleRead read = readDoubleC(c.text);
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.consumed, c.consumed) << c.text;
        EXPECT_EQ(read.rangeError, c.rangeError) << c.text;
    }
    // NaN is not equal to itself, so it cannot be a row of the table. The parenthesised part
    // belongs to the number and the x does not, hence six characters.
    const DoubleRead nan = readDoubleC("nan(7)x");
    EXPECT_TRUE(std::isnan(nan.value));
    EXPECT_EQ(nan.consumed, 6u);
    EXPECT_EQ(readDoubleValueC("1234.5"), 1234.5);
}

TEST(DoubleText, EveryDoubleWrittenWithSeventeenDigitsReadsBackTheSameUnderTheSpanishLocale) {
    testsupport::SpanishLocale spanish;
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    std::mt19937_64 random(7);
    for (int n = 0; n < 20'000; ++n) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // A NaN would fail the equality check even when read back correctly, so bit patterns that
        // are not finite are skipped.
        if (!std::isfinite(value)) {
            continue;
        }
        // Seventeen significant digits are enough to tell any two doubles apart, so the comparison
        // below can be exact.
        const std::string text = formatDoubleC(value, 'g', 17);
        ASSERT_EQ(text.find(','), std::string::npos) << text;
        const DoubleRead read = readDoubleC(text);
        // Had a decimal comma been written, reading would stop in front of it and consume less
        // than the whole text.
        ASSERT_EQ(read.consumed, text.size()) << text;
        ASSERT_EQ(read.value, value) << text;
    }
}

}  // namespace
}  // namespace platform
