/*
 * Tests a printf-like formatter over UTF-16 that also takes objects through %@. The arguments
 * carry their own types, so a wrong, missing or odd-sized one gives a defined text where C would
 * be undefined. Plain format() writes a point as decimal separator whatever the process locale is,
 * while formatLocalized() takes the separator from the locale named in the call. The same
 * arguments can also be passed as a list built at run time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "support/SpanishLocale.h"

namespace platform {
namespace {

struct Case {
    const char16_t* fmt;
    std::u16string actual;
    std::u16string expected;
};
// Takes the expected text first and reorders it to fit Case. The ## drops the comma before an
// empty argument list, which the rows with no arguments need. format() runs while the table is
// being built, before the first comparison.
#define CASE(expected, fmt, ...)                  \
    Case {                                        \
        fmt, format(fmt, ##__VA_ARGS__), expected \
    }

TEST(Format, Directives) {
    const int32_t minusOne = -1;
    const int64_t big = 5000000000LL;
    // The literal is split because a hex escape takes in as many hex digits as follow: the "a"
    // after \xB1 would become part of it.
    const std::string utf8 =
        "ma\xC3\xB1"
        "ana";
    const char* nullText = nullptr;
    const std::optional<std::u16string> absent;
    // Some results worth working out: %hhd keeps the low 8 bits, so 300 - 256 = 44, and %hd reads
    // 65535 as -1. A width of -4 passed through * means left-aligned in 4. The double nearest to
    // 1.005 lies just below it, hence 1.00. For %d, 1.9 is cut to 1 and -1e300 is clamped to the
    // smallest int64_t.
    const Case cases[] = {
        CASE(u"42", u"%d", 42),
        CASE(u"-7", u"%i", -7),
        CASE(u"5000000000", u"%ld", big),
        CASE(u"5000000000", u"%d", big),  // integers print at their own width
        CASE(u"-9223372036854775808", u"%lld", INT64_MIN),
        CASE(u"3000000000", u"%u", 3000000000u),
        CASE(u"18446744073709551615", u"%llu", UINT64_MAX),
        CASE(u"4294967295", u"%lu", minusOne),  // the argument's own width, as C
        CASE(u"ff", u"%x", 255),
        CASE(u"FF", u"%X", 255),
        CASE(u"ffffffff", u"%x", minusOne),
        CASE(u"ffffffffffffffff", u"%llx", int64_t{-1}),
        CASE(u"05", u"%02x", 5),
        CASE(u" 5", u"%2x", 5),
        CASE(u"05", u"%2.2x", 5),
        CASE(u"0xff", u"%#x", 255),
        CASE(u"17", u"%o", 15),
        CASE(u"44", u"%hhd", 300),
        CASE(u"-1", u"%hd", 65535),
        CASE(u"+5| 5|-0042|7    |   7", u"%+d|% d|%05d|%-5d|%4d", 5, 5, -42, 7, 7),
        CASE(u"   7|7   |3.14", u"%*d|%*d|%.*f", 4, 7, -4, 7, 2, 3.14159),
        CASE(u"1.500000", u"%f", 1.5),
        CASE(u"2", u"%.0f", 2.5),  // round half to even on the binary value
        CASE(u"1.00", u"%.2f", 1.005),
        CASE(u"123456789.1229999959", u"%20.10f", 123456789.123),
        CASE(u"        0.0000000000", u"%20.10f", 0.0),
        CASE(u"0.1000000015", u"%.10f", 0.1f),  // float widened to double
        CASE(u"-0.2500000000", u"%.10f", -0.25),
        CASE(u"1.234568e+04|1E-05|0.0001", u"%e|%G|%g", 12345.678, 0.00001, 0.0001),
        CASE(u"inf|nan|nan", u"%f|%f|%f", 1.0 / 0.0, 0.0 / 0.0, -std::nan("")),  // NaN prints without sign
        CASE(u"(null)|(null)|(null)|(null)", u"%@|%@|%@|%@", nullptr, ObjectPtr(), absent,
             static_cast<const Object*>(nullptr)),
        CASE(u"x|1.5|3|text", u"%@|%@|%@|%@", box(u"x"), box(1.5), 3, std::u16string(u"text")),
        CASE(u"100%d", u"%@", u"100%d"),  // arguments are never formats
        CASE(u"abc|ma\u00F1ana|(null)", u"%s|%s|%s", "abc", utf8, nullText),
        CASE(u"01234567", u"%.8s", "0123456789"),
        CASE(u"   ab|ab   |", u"%5s|%-5s|", "ab", "ab"),
        CASE(u"A\u00F1\U0001F600", u"%c%c%c", 'A', u'\u00F1', U'\U0001F600'),
        CASE(u"0x1234|0x0", u"%p|%p", reinterpret_cast<const void*>(0x1234), nullptr),
        CASE(u"100%|%|50%", u"%d%%|%|50%", 100),
        CASE(u"%k|%5k", u"%k|%5k"),  // unknown conversions stay as written
        CASE(u"(missing)", u"%d"),
        CASE(u"a (missing)", u"%@ %@", u"a"),
        CASE(u"(invalid)|(invalid)", u"%d|%f", u"text", box(u"x")),
        CASE(u"1|-9223372036854775808|2.000000", u"%d|%d|%f", 1.9, -1e300, 2),
        CASE(u"|x", u"%n|%@", 0, u"x"),  // %n consumes its argument and writes nothing
        CASE(u"b a", u"%2$@ %1$@", u"a", u"b"),
        CASE(u"|\U0001F600", u"%.1@|%.2@", u"\U0001F600", u"\U0001F600"),  // precision never splits a pair
        CASE(u"2001-01-01 00:00:00 +0000", u"%@", Date()),
    };
    for (const auto& c : cases) {
        // Both sides are turned into UTF-8 so that a failure prints readable text, and the format
        // names the row.
        EXPECT_EQ(u8(c.actual), u8(c.expected)) << "format: " << u8(c.fmt);
    }
}

TEST(Format, LocalizedDecimalSeparator) {
    EXPECT_EQ(formatLocalized("es_ES", u"%.2f", 1.5), u"1,50");
    // The comma reaches a number printed through %@ as well as %e, but integers get no thousands
    // separator.
    EXPECT_EQ(formatLocalized("es_ES", u"%d %@ %e", 1000, 2.5, 1.5), u"1000 2,5 1,500000e+00");
    EXPECT_EQ(formatLocalized("en_US", u"%.2f", 1.5), u"1.50");
    EXPECT_EQ(formatLocalized("", u"%.2f", 1.5), u"1.50");
    EXPECT_EQ(formatLocalized("de_DE", u"%@", u"1.5"), u"1.5");  // texts are left alone
}

// The process's own locale is a rep's desktop's (the toolkit sets it at start): format() and a number's
// description still write '.', the texts a machine reads; formatLocalized() writes the separator it is given.
TEST(Format, FloatingPointUnderTheSpanishLocaleOfTheProcess) {
    testsupport::SpanishLocale spanish;
    // Comes before the checks because they prove something only under a locale that writes a
    // comma: elsewhere a point would appear anyway.
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    EXPECT_EQ(format(u"%g %.1f %@ %e", 5.5, 1234.5, 0.25, 1.5), u"5.5 1234.5 0.25 1.500000e+00");
    // The first result fills its width of 9 with zeros placed after the sign, and # keeps the
    // point even with no decimals.
    EXPECT_EQ(format(u"%+09.3f|%-6g|%#.0f", -3.14159, 2.5, 3.0), u"-0003.142|2.5   |3.");
    EXPECT_EQ(NumberBox::fromDouble(1234.5)->description(), u"1234.5");
    EXPECT_EQ(NumberBox::fromFloat(5.5f)->description(), u"5.5");
    EXPECT_EQ(format(u"%@", NumberBox::fromDouble(-0.001)), u"-0.001");
    EXPECT_EQ(formatLocalized("es_ES", u"%.2f", 1.5), u"1,50");
    EXPECT_EQ(formatLocalized("en_US", u"%.2f", 1.5), u"1.50");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Based on uint8_t, so it shows that an enum prints as its number, 2, and not as a character.
enum class Color : uint8_t { kRed = 2 };

TEST(Format, ArgumentKinds) {
    const long long ll = -3;
    const std::size_t size = 7;
    const unsigned char byte = 200;
    const signed char tiny = -5;
    auto text = box(u"s");
    // The same box is passed once as a plain reference and once as a shared pointer to const. Both
    // print its text.
    const Object& ref = *text;
    std::shared_ptr<const StringBox> constBox = text;
    EXPECT_EQ(format(u"%lld %zu %u %d %d %@ %@ %@", ll, size, byte, tiny, Color::kRed, ref, constBox, true),
              u"-3 7 200 -5 2 s s 1");
    EXPECT_EQ(format(u"%s|%s", u8"\u00F1", std::u8string(u8"x")), u"\u00F1|x");
    // The byte FF can't occur in UTF-8. It is replaced by U+FFFD and the text before it is kept.
    EXPECT_EQ(format(u"%s", "a\xFF"), u"a\uFFFD");

    // Argument lists built at run time.
    std::vector<FormatArg> args{FormatArg(u"b"), FormatArg(2)};
    // Two arguments for three directives: the third finds none left and prints (missing), as it
    // does with a direct call.
    EXPECT_EQ(formatArgs(u"%@-%d-%@", args), u"b-2-(missing)");
    EXPECT_EQ(formatArgsLocalized("es_ES", u"%.1f", std::vector<FormatArg>{FormatArg(0.5)}), u"0,5");
}

}  // namespace
}  // namespace platform
