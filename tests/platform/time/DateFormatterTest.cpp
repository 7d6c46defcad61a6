/*
 * Checks formatting instants with ICU patterns and parsing texts back, chiefly through formatters
 * fixed to GMT. Parsing has to take the whole text or refuse it, and formatting has to give back
 * the millisecond that was read, although a Date holds it only approximately. One formatter and
 * its copies are then used from several threads at once. The last test moves the process between
 * time zones: formatters bound to GMT must not notice, while one made for the current zone follows
 * each move.
 */
#include "platform/time/DateFormatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeTestSupport.h"

namespace platform {
namespace {

using testing::sampleInstant;

// Makes a GMT formatter for the tests that are not about creation itself. Pass only patterns and
// locales that create accepts, since the result is unwrapped here.
DateFormatter gmtFormatter(const char16_t* pattern, std::string_view locale = DateFormatter::kPosixLocale) {
    std::optional<DateFormatter> formatter =
        DateFormatter::create(std::u16string_view(pattern), TimeZone::gmt(), locale);
    EXPECT_TRUE(formatter.has_value());
    return *formatter;
}

TEST(DateFormatter, FormatsTheUsualPatternsInGmt) {
    const Date evening = *Calendar::gmt().date(2013, 5, 6, 19, 8, 9, 123);
    struct Case {
        const char16_t* pattern;
        Date date;
        const char16_t* expected;
        const char* locale;
    };
    // In an ICU pattern only ASCII letters are fields. The +00:00 is therefore copied as it
    // stands, whatever the zone, while words such as GMT and de need quotes. A date that is not a
    // number formats as an empty text.
    const Case cases[] = {
        {u"yyyy-MM-dd", sampleInstant(), u"2013-05-06", "en_US_POSIX"},
        {u"HH:mm:ss.SSS", sampleInstant(), u"07:08:09.123", "en_US_POSIX"},
        {u"yyyy-MM-dd HH:mm:ss.SSS", sampleInstant(), u"2013-05-06 07:08:09.123", "en_US_POSIX"},
        {u"ddMMhhmmssSSS", sampleInstant(), u"0605070809123", "en_US_POSIX"},
        // hh is the 12-hour clock.
        {u"ddMMhhmmssSSS", evening, u"0605070809123", "en_US_POSIX"},
        {u"yyyy-MM-dd HH:mm:ss +00:00", evening, u"2013-05-06 19:08:09 +00:00", "en_US_POSIX"},
        {u"EEE, dd MMM yyyy HH:mm:ss 'GMT'", sampleInstant(), u"Mon, 06 May 2013 07:08:09 GMT", "en_US_POSIX"},
        {u"EEEE d 'de' MMMM 'de' yyyy", sampleInstant(), u"lunes 6 de mayo de 2013", "es_ES"},
        {u"yyyy-MM-dd HH:mm:ss.SSS", Date(-0.0005), u"2000-12-31 23:59:59.999", "en_US_POSIX"},
        {u"yyyy-MM-dd HH:mm:ss.SSS", Date(std::numeric_limits<double>::quiet_NaN()), u"", "en_US_POSIX"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gmtFormatter(c.pattern, c.locale).format(c.date), c.expected);
    }
    EXPECT_EQ(gmtFormatter(u"yyyy-MM-dd").formatUtf8(sampleInstant()), "2013-05-06");
    EXPECT_EQ(formatGmt(sampleInstant(), u"HH:mm"), u"07:08");
}

// Fields that the pattern lacks are taken from 1 January 1970 at midnight: ddMM without a year
// lands in 1970, and 07:08 read with HH:mm is that time on the first day of that year.
TEST(DateFormatter, ParsesWholeTextsStrictly) {
    const Date midnight = *Calendar::gmt().date(2013, 5, 6);
    const Date seconds = *Calendar::gmt().date(2013, 5, 6, 7, 8, 9);
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        std::optional<Date> expected;
    };
    // The +00:00 in a pattern is plain text to be matched and not an offset to be read, which is
    // why +01:00 is refused instead of shifting the result. Quoted text must likewise be there in
    // full: o'cl does not pass for o'clock.
    const Case cases[] = {
        {u"yyyy-MM-dd HH:mm:ss.SSS", u"2013-05-06 07:08:09.123", sampleInstant()},
        {u"yyyy-MM-dd HH:mm:ss", u"2013-05-06 07:08:09", seconds},
        {u"yyyy-MM-dd HH:mm:ss +00:00", u"2013-05-06 07:08:09 +00:00", seconds},
        {u"yyyy-MM-dd HH:mm:ss.SSS +00:00", u"2013-05-06 07:08:09.123 +00:00", sampleInstant()},
        // The 12-hour field reads 00 (and 12) as midnight.
        {u"yyyy-MM-dd hh:mm:ss", u"2013-05-06 00:00:00", midnight},
        {u"yyyy-MM-dd hh:mm:ss", u"2013-05-06 12:00:00", midnight},
        {u"yyyy-MM-dd", u"2013-05-06", midnight},
        {u"ddMMhhmmssSSS", u"0605070809123", *Calendar::gmt().date(1970, 5, 6, 7, 8, 9, 123)},
        // Rejected: other forms, trailing or missing text, values out of range, other offsets.
        {u"yyyy-MM-dd HH:mm:ss", u"2013-05-06T07:08:09", std::nullopt},
        {u"yyyy-MM-dd HH:mm:ss", u"2013-05-06 07:08:09.123", std::nullopt},
        {u"yyyy-MM-dd HH:mm:ss.SSS", u"2013-05-06 07:08:09", std::nullopt},
        {u"yyyy-MM-dd HH:mm:ss +00:00", u"2013-05-06 07:08:09 +01:00", std::nullopt},
        {u"yyyy-MM-dd HH:mm:ss +00:00", u"2013-05-06 07:08:09", std::nullopt},
        {u"yyyy-MM-dd HH:mm:ss +00:00", u"2013-05-06 07:08:09 +00", std::nullopt},
        {u"yyyy-MM-dd'T'", u"2013-05-06", std::nullopt},
        {u"yyyy-MM-dd'T'", u"2013-05-06T", midnight},
        {u"' 'yyyy-MM-dd", u" 2013-05-06", midnight},
        {u"HH 'o''clock'", u"07 o'clock", *Calendar::gmt().date(1970, 1, 1, 7)},
        {u"HH 'o''clock'", u"07 o'cl", std::nullopt},
        {u"yyyy-MM-dd", u"2013-05-06 10:20:30", std::nullopt},
        {u"yyyy-MM-dd", u"2013-05-06 ", std::nullopt},
        {u"yyyy-MM-dd", u" 2013-05-06", std::nullopt},
        {u"yyyy-MM-dd", u"2013-13-06", std::nullopt},
        {u"yyyy-MM-dd", u"2013-02-30", std::nullopt},
        {u"yyyy-MM-dd HH:mm:ss", u"2013-05-06 25:00:00", std::nullopt},
        {u"yyyy-MM-dd", u"", std::nullopt},
        {u"yyyy-MM-dd", u"2013/05/06", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Date> got = gmtFormatter(c.pattern).parse(std::u16string_view(c.text));
        // Acceptance is compared first, so a text wrongly taken or wrongly refused is reported by
        // itself; the instants are compared only where both exist.
        EXPECT_EQ(got.has_value(), c.expected.has_value())
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (got && c.expected) {
            // Most milliseconds have no exact double, so the instants may differ by a microsecond.
            EXPECT_NEAR(got->timeIntervalSinceReferenceDate(), c.expected->timeIntervalSinceReferenceDate(), 1e-6);
        }
    }
    EXPECT_EQ(gmtFormatter(u"yyyy-MM-dd").parse(std::string_view("2013-05-06")), midnight);
    EXPECT_EQ(parseGmt(u"07:08", u"HH:mm"), *Calendar::gmt().date(1970, 1, 1, 7, 8));
}

// Runs of digits longer than the pattern's fields can take, and texts far longer than the pattern, are
// refused before ICU reads them (its fraction scaling divides by zero from 32 digits on).
TEST(DateFormatter, RefusesDigitRunsBeyondThePatternsFields) {
    struct Case {
        const char16_t* pattern;
        std::u16string text;
        bool accepted;
    };
    // The rows with nine and ten ones mark the limit for SSS: nine digits pass and ten do not. In
    // ddMMhhmmssSSS the fields form one run, so 13 digits are fine and 50 are too many. The last
    // row has no long digit run and is refused for its length alone.
    const Case cases[] = {
        {u"HH:mm:ss.SSS", u"00:00:00." + std::u16string(35, u'0'), false},
        {u"yyyy-MM-dd HH:mm:ss.SSS", u"2013-05-06 00:00:00." + std::u16string(40, u'0'), false},
        {u"HH:mm:ss.SSS", u"00:00:00." + std::u16string(10, u'1'), false},
        {u"HH:mm:ss.SSS", u"00:00:00." + std::u16string(9, u'1'), true},
        {u"yyyy-MM-dd", std::u16string(12, u'2') + u"-05-06", false},
        // Arabic-Indic digits are digits to ICU as well.
        {u"HH:mm:ss.SSS", u"00:00:00." + std::u16string(40, u'\u0660'), false},
        // Fields side by side take their widths together.
        {u"ddMMhhmmssSSS", u"0605070809123", true},
        {u"ddMMhhmmssSSS", u"0605070809" + std::u16string(40, u'1'), false},
        {u"yyyy-MM-dd", u"2013-05-06" + std::u16string(500, u' '), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gmtFormatter(c.pattern).parse(std::u16string_view(c.text)).has_value(), c.accepted)
            << std::string(c.text.begin(), c.text.end());
    }
}

// Formatting drops what is below a millisecond, so the value read back is compared with the
// seconds rounded down to one.
TEST(DateFormatter, FormatAndParseRoundTrip) {
    const DateFormatter formatter = gmtFormatter(u"yyyy-MM-dd HH:mm:ss.SSS");
    // The negative value lies before 1970 as well as before 2001, so both common epochs are
    // crossed.
    for (double seconds : {0.0, 1.5, -1.0e9, 4.0e8 + 0.999, 9.4e8}) {
        const Date date(seconds);
        const auto back = formatter.parse(formatter.format(date));
        ASSERT_TRUE(back.has_value()) << seconds;
        EXPECT_NEAR(back->timeIntervalSinceReferenceDate(), std::floor(seconds * 1000) / 1000, 1e-6);
    }
}

// A whole millisecond read from a text is kept in a Date a little off it, the more so the farther from 2001;
// the text written back must still show that millisecond, not the one before it.
TEST(DateFormatter, WholeMillisecondsFarFromTheReferenceDateWriteBackTheSame) {
    // Near the end of year 9999 a double counts seconds since 2001 in steps of 1/32768. The
    // closest step to .999 is 32735/32768, about .99899, and simply rounding down would write
    // .998.
    const DateFormatter formatter = gmtFormatter(u"dd.MM.yyyy HH:mm:ss.SSS");
    for (const char16_t* text : {u"06.05.3070 07:08:09.200", u"31.12.9999 23:59:59.999", u"01.01.1900 00:00:00.001",
                                 u"17.08.1901 12:34:56.700", u"06.05.2013 07:08:09.123", u"28.02.5000 01:02:03.300"}) {
        const auto date = formatter.parse(std::u16string_view(text));
        ASSERT_TRUE(date.has_value()) << u8(text);
        EXPECT_EQ(formatter.format(*date), text);
    }
    // Fractions below a millisecond still count down, as ICU's fields do.
    EXPECT_EQ(formatter.format(Date(0.0009)), u"01.01.2001 00:00:00.000");
    // This date and the one before it both lie a tenth of a millisecond short of the next whole
    // one and must still round down. Any allowance for inexact doubles has to stay smaller than
    // that near 2001.
    EXPECT_EQ(formatter.format(Date(-0.0001)), u"31.12.2000 23:59:59.999");
}

// A pattern given as UTF-8 must be valid UTF-8, or no formatter is made. A formatter that is made
// reports the pattern, locale and zone it was given.
TEST(DateFormatter, RejectsBadPatternsAndLocales) {
    EXPECT_FALSE(DateFormatter::create(std::string_view("yyyy\xff")).has_value());
    const auto copy = DateFormatter::create(std::string_view("HH:mm"), TimeZone::gmt(), "es_ES");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->pattern(), u"HH:mm");
    EXPECT_EQ(copy->locale(), "es_ES");
    EXPECT_EQ(copy->timeZone()->id(), "GMT");
}

// The expected texts come from a second formatter before any thread starts. The shared one is thus
// first used by the threads themselves, which also covers whatever it sets up on first use.
TEST(DateFormatter, OneFormatterServesManyThreadsAtOnce) {
    const DateFormatter formatter = gmtFormatter(u"yyyy-MM-dd HH:mm:ss.SSS");
    const DateFormatter reference = gmtFormatter(u"yyyy-MM-dd HH:mm:ss.SSS");
    std::vector<std::pair<Date, std::u16string>> expected;
    for (int i = 0; i < 200; ++i) {
        // The step is a day plus 61.123 seconds, so day, minute, second and millisecond all change
        // from one entry to the next and a mixed-up result would show.
        const Date date(i * 86461.123);
        expected.emplace_back(date, reference.format(date));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Each thread starts seven entries after the one before it, so that they work on
                // different dates at the same time. n counts the 200 entries while i wraps around
                // at the end.
                for (size_t i = (t * 7) % expected.size(), n = 0; n < expected.size();
                     ++n, i = (i + 1) % expected.size()) {
                    const DateFormatter local = formatter;  // copies share the pool
                    if (local.format(expected[i].first) != expected[i].second) {
                        ++mismatches;
                    }
                    const auto parsed = formatter.parse(expected[i].second);
                    // The text has lost any fraction of a millisecond, so the parsed date may lag
                    // behind the original, but by less than one millisecond.
                    if (!parsed || std::fabs(parsed->timeIntervalSince(expected[i].first)) >= 0.001) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

class DateFormatterInForeignZone : public testing::ForeignZoneTest {};

// The formatters are made before the moves below, so a GMT formatter that picked up the process
// zone late, or a local one that held on to its first zone, would fail here.
TEST_F(DateFormatterInForeignZone, GmtFormattersIgnoreTheProcessZone) {
    const DateFormatter dateTime = gmtFormatter(u"yyyy-MM-dd HH:mm:ss.SSS");
    const DateFormatter dateOnly = gmtFormatter(u"yyyy-MM-dd");
    const auto local = DateFormatter::createInCurrentZone(std::u16string_view(u"yyyy-MM-dd HH:mm:ss.SSS"));
    ASSERT_TRUE(local.has_value());
    // An empty zone marks a formatter that follows the current zone; one made with a fixed zone
    // returns it.
    EXPECT_FALSE(local->timeZone().has_value());

    for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
        moveProcessTo(zone);
        EXPECT_EQ(dateTime.format(sampleInstant()), u"2013-05-06 07:08:09.123") << zone;
        EXPECT_EQ(dateTime.parse(std::u16string_view(u"2013-05-06 07:08:09.123")), sampleInstant()) << zone;
        EXPECT_EQ(dateOnly.parse(std::u16string_view(u"2013-05-06")), *Calendar::gmt().date(2013, 5, 6)) << zone;
        EXPECT_EQ(dateOnly.format(*Calendar::gmt().date(2013, 5, 6)), u"2013-05-06") << zone;
        // Made after the move: GMT still.
        EXPECT_EQ(formatGmt(sampleInstant(), u"HH:mm"), u"07:08");
        EXPECT_EQ(parseGmt(u"2013-05-06", u"yyyy-MM-dd"), *Calendar::gmt().date(2013, 5, 6));
    }

    // The current-zone formatter follows each move.
    moveProcessTo("America/New_York");
    // In May New York is four hours behind GMT, so 07:08 becomes 03:08, and parsing that text in
    // the same zone leads back to the same instant.
    EXPECT_EQ(local->format(sampleInstant()), u"2013-05-06 03:08:09.123");
    EXPECT_EQ(local->parse(std::u16string_view(u"2013-05-06 03:08:09.123")), sampleInstant());
    EXPECT_EQ(formatLocal(sampleInstant(), u"HH:mm zzz"), u"03:08 EDT");
    moveProcessTo("Asia/Tokyo");
    EXPECT_EQ(local->format(sampleInstant()), u"2013-05-06 16:08:09.123");
    EXPECT_EQ(formatLocal(sampleInstant(), u"HH:mm xxx"), u"16:08 +09:00");

    // setCurrent without touching the environment works the same way.
    TimeZone::setCurrent(*TimeZone::named("Europe/Madrid"));
    // Madrid is on summer time in May, two hours ahead of GMT, hence 09:08.
    EXPECT_EQ(local->format(sampleInstant()), u"2013-05-06 09:08:09.123");
}

}  // namespace
}  // namespace platform
