/*
 * Checks the conversions between dates and text in both directions by turning outcomes into
 * strings and comparing them with expected ones. Small helpers build a set of fields, run the
 * formatter, the format-led parser or the free parser, and write parsed fields back as text, with
 * "fail" for a refused input. Texts that name no date are expected to land on 5 January 2024, so
 * the tests lean on the current day that the fixture provides. The last test goes through the
 * value helpers, which follow the fixture's options and leave an error code and its parameters
 * there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/values/ValueTestSupport.h"

namespace {

// Takes the month as 1 to 12 and returns the engine's form, in which January is 0. The trip
// through a timestamp sets the derived fields: without it, formats such as D, DDD and JJJ would
// have no weekday or day of the year to write.
CVDateParts Parts(int year, int month, int day, int hour, int minute, int second, int micro) {
    CVDateParts p;
    p.year = static_cast<uint16_t>(year);
    p.month = static_cast<uint8_t>(month - 1);
    p.day = static_cast<uint8_t>(day);
    p.hour = static_cast<uint8_t>(hour);
    p.minute = static_cast<uint8_t>(minute);
    p.second = static_cast<uint8_t>(second);
    p.micro = static_cast<uint32_t>(micro);
    CVTimestamp ts;
    CVDateParts::ToTimestamp(p, &ts);
    CVDateParts::FromTimestamp(ts, &p);  // fills the day of the week and of the year
    return p;
}

// The string is built from the returned count, so the text needs no terminating zero. The offset
// is in minutes and shows in formats with a zone run, where -330 is written as -05:30. Results
// have to fit the 100 bytes.
std::string Format(const CVDateParts& p, const char* format, int offset = 0) {
    char buffer[100];
    return std::string(buffer, cvDateTimeFormatParts(p, buffer, sizeof buffer, format, offset));
}

// Adds 1 to the stored month, which counts from 0. It writes through snprintf and not through the
// formatter, so the parser checks do not depend on the formatter being right.
std::string Show(const CVDateParts& p) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%06u", p.year, p.month + 1u, p.day, p.hour,
                  p.minute, p.second, p.micro);
    return text;
}

// The free parser's result as text, or "fail"; zone appended when the text had one.
std::string Free(const char* text, int order, int nearestCentury = 50) {
    // With nearestCentury at 50, a two-digit year 24 falls in 2024 and 60 in 1960.
    CVDateParts p;
    int zone = 0;
    if (!cvDateTimeParseByOrder(text, std::strlen(text), &p, order, nearestCentury, &zone)) {
        return "fail";
    }
    std::string out = Show(p);
    // A text ending in Z has zone 0, which is a real zone, so a missing one is told by kCVNoZone.
    // The parser has to write that marker itself, because zone starts at 0 here.
    if (zone != kCVNoZone) {
        out += " zone " + std::to_string(zone);
    }
    return out;
}

// The format, not a date order, says which digits belong to which field, and a text that does not
// follow it gives "fail".
std::string ByFormat(const char* text, const char* format) {
    CVDateParts p;
    if (!cvDateTimeParse(text, std::strlen(text), &p, format, 50)) {
        return "fail";
    }
    return Show(p);
}

using ValuesDateTextTest = ValueTest;

TEST_F(ValuesDateTextTest, FormatRuns) {
    // The one-digit day, month and minute make padding visible, hour 14 differs from its 12-hour
    // form 02, and 120000 micros has trailing zeros that show how a fraction is written.
    CVDateParts t = Parts(2024, 1, 5, 14, 7, 9, 120000);  // a Friday
    struct Case {
        // The length and the case of a run of letters choose its form. AA or PP also turns the
        // hour to the 12-hour clock, so HH writes 02 for 14. D counts weekdays from Sunday as 1,
        // which makes Friday 6. E and F write nothing, while the lone T and p are copied as they
        // stand.
        const char* format;
        // Stars stand for a value that does not fit its run, such as hour 14 in H or 120
        // milliseconds in I; a year run of three letters gives them too. The mixed-case Sss drops
        // the trailing zero of 120 and leaves 12.
        const char* expected;
    } cases[] = {
        {"Mmm dd yyyy hh:nnAA", "Jan 05 2024 02:07PM"},
        {"dd Mmm yyyy hh:nn:ss:sss", "05 Jan 2024 14:07:09:120"},
        {cvConvertStyleFormat(12), "240105"},
        {"D", "6"},
        {"DDD", "FRI"},
        {"Dddd", "Frid"},
        {"HH.MM", "14.01"},  // M after a literal other than ":" is the month
        {"ss.Sss", "09.12"},
        {"EF-x-T", "-x-T"},
        {"H", "*"},
        {"YYY", "***"},
        {"mmm dd", "jan 05"},
        {"MMMMMMM", "JANUARY"},
        {"Dd/Mm", "5/1"},  // mixed case is not padded
        {"JJJ III UUUUUU I", "005 120 120000 *"},
        {"hh:nn aa", "02:07 pm"},
        {"HH PP p", "02 PM p"},
        {"YYYY-MM-DD HH:NN:SS.SSSSSS", "2024-01-05 14:07:09.120000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(t, c.format), c.expected) << c.format;
    }
    // Hour 9 fits the single H where 14 gave a star; month 12 in a lone M overflows in the same
    // way.
    EXPECT_EQ(Format(Parts(2024, 1, 5, 9, 0, 0, 0), "H"), "9");
    EXPECT_EQ(Format(Parts(2024, 12, 5, 9, 0, 0, 0), "M"), "*");
    // After the fraction, +HH:NN writes the zone offset and not the time again: 330 minutes are 5
    // hours and 30 minutes, and the sign comes from the offset, not from the plus in the format.
    EXPECT_EQ(Format(t, "YYYY-MM-DD HH:NN:SS.SSS+HH:NN", -330), "2024-01-05 14:07:09.120-05:30");
    CVDateParts bad = t;
    // Months count from 0, so 12 is one past December. A name asked for by an out-of-range field
    // comes out as ERR.
    bad.month = 12;
    bad.weekday = 9;
    EXPECT_EQ(Format(bad, "Mmm DDD"), "ERR ERR");
    // The returned count equals the buffer's size, so no byte is kept for a terminating zero and
    // callers must go by the count.
    char small[4];
    EXPECT_EQ(cvDateTimeFormatParts(t, small, sizeof small, "YYYY-MM-DD", 0), 4u);  // stops when full
}

// A date written in the default format (the common read of a date column as text) has four digits of year,
// two of month and two of day whatever the date, the time of day left out, and is cut to the target's size.
TEST_F(ValuesDateTextTest, DefaultDateFormatOfEveryKindOfYear) {
    struct Case {
        // Year 99 at 23:59:59.999999 must stay on 31 December: the time is dropped and never
        // rounded up into the next day.
        CVDateParts parts;
        uint16_t size;
        const char* expected;
    } cases[] = {
        {Parts(1, 1, 1, 0, 0, 0, 0), 10, "0001-01-01"},      {Parts(99, 12, 31, 23, 59, 59, 999999), 10, "0099-12-31"},
        {Parts(999, 6, 9, 1, 2, 3, 4), 10, "0999-06-09"},    {Parts(1000, 10, 10, 0, 0, 0, 0), 10, "1000-10-10"},
        {Parts(2024, 2, 29, 14, 7, 9, 0), 10, "2024-02-29"}, {Parts(9999, 12, 31, 0, 0, 0, 0), 10, "9999-12-31"},
        {Parts(2024, 2, 29, 0, 0, 0, 0), 7, "2024-02"},
    };
    for (const Case& c : cases) {
        CVTimestamp ts;
        CVDateParts::ToTimestamp(c.parts, &ts);
        // Counted text carries a two-byte length in front; the 16 bytes after it hold the largest
        // size used here, 10.
        uint8_t counted[2 + 16];
        cvTimestampToText(c.size, counted, ts, "YYYY-MM-DD", 0);
        const std::string text(reinterpret_cast<const char*>(cvCountedBytes(counted)), cvCountedLength(counted));
        EXPECT_EQ(text, c.expected) << Show(c.parts);
        // The formatter writes the full ten characters and substr makes the cut, so size 7 has to
        // give 2024-02 by this way too.
        EXPECT_EQ(Format(c.parts, "YYYY-MM-DD").substr(0, c.size), c.expected) << Show(c.parts);
    }
}

// The default time and timestamp formats (the common reads of time and timestamp columns as text) give the text
// the format's own walk gives, at the edges of every field, cut to the target's size.
TEST_F(ValuesDateTextTest, DefaultTimeAndTimestampFormatsAsTheFormatWalkWritesThem) {
    // 999999 and 999 micros are no whole number of milliseconds, so a difference in rounding
    // between the two ways would show here.
    const CVDateParts parts[] = {Parts(1, 1, 1, 0, 0, 0, 0),          Parts(99, 12, 31, 23, 59, 59, 999999),
                                 Parts(999, 6, 9, 1, 2, 3, 4),        Parts(2024, 2, 29, 14, 7, 9, 120000),
                                 Parts(2015, 3, 2, 12, 0, 0, 500000), Parts(9999, 12, 31, 23, 59, 59, 1000),
                                 Parts(2027, 1, 1, 10, 30, 0, 999)};
    for (const char* format : {"HH:NN:SS.SSS", "YYYY-MM-DD HH:NN:SS.SSS", "YYYY-MM-DD"}) {
        for (const CVDateParts& p : parts) {
            // 30 holds each format whole, 12 is the exact length of the time format and cuts the
            // timestamp inside its hour, and 5 cuts all three.
            for (const uint16_t size : {uint16_t{30}, uint16_t{12}, uint16_t{5}}) {
                CVTimestamp ts;
                CVDateParts::ToTimestamp(p, &ts);
                uint8_t counted[2 + 40];
                cvTimestampToText(size, counted, ts, format, 0);
                const std::string text(reinterpret_cast<const char*>(cvCountedBytes(counted)),
                                       cvCountedLength(counted));
                EXPECT_EQ(text, Format(p, format).substr(0, size)) << format << " " << Show(p);
            }
        }
    }
    // The loop compares two routes of the engine with each other and would miss a mistake they
    // share; this literal text ties them to a known result.
    CVTimestamp ts;
    CVDateParts::ToTimestamp(Parts(2024, 2, 29, 14, 7, 9, 120000), &ts);
    uint8_t counted[2 + 40];
    cvTimestampToText(30, counted, ts, "YYYY-MM-DD HH:NN:SS.SSS", 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cvCountedBytes(counted)), cvCountedLength(counted)),
              "2024-02-29 14:07:09.120");
}

TEST_F(ValuesDateTextTest, ParseByFormat) {
    // The digits after the point are a decimal fraction: .5 is half a second, 500000 micros.
    EXPECT_EQ(ByFormat("2024-01-31 10:20:30.5", "yyyy-mm-dd hh:nn:ss.sss"), "2024-01-31 10:20:30.500000");
    EXPECT_EQ(ByFormat("01.31.2024", cvConvertStyleFormat(101)), "2024-01-31 00:00:00.000000");
    EXPECT_EQ(ByFormat("2024-01", "yyyy-mm-dd"), "2024-01-05 00:00:00.000000");  // the day from today
    // The T stands where the format has a blank, and the two do not match.
    EXPECT_EQ(ByFormat("2024-01-05T14:07", "yyyy-mm-dd hh:nn"), "fail");
    EXPECT_EQ(ByFormat("05 jan 24", "dd Mmm yy"), "2024-01-05 00:00:00.000000");
    // The text has no date, so the current day fills it in, and pm turns hour 2 into 14.
    EXPECT_EQ(ByFormat("2:30 pm", "hh:nn aa"), "2024-01-05 14:30:00.000000");
    EXPECT_EQ(ByFormat("2023-02-29", "yyyy-mm-dd"), "fail");
    EXPECT_EQ(ByFormat("2024-01-05 junk", "yyyy-mm-dd"), "fail");
    // The text itself is well formed; the three-letter year in the format is what gets refused.
    EXPECT_EQ(ByFormat("2024-01-05", "yyy-mm-dd"), "fail");
}

TEST_F(ValuesDateTextTest, FreeParserFollowsTheDateOrder) {
    struct Case {
        // Digits without separators are split by their number: 20240131 is a date, 2024032 is day
        // 32 of the year, hence 1 February, and fourteen digits add the time. In 2024-W05-3, week
        // 5 starts on Monday 29 January, so its third day is the 31st. A lone 24 becomes the year
        // 2400, not 2024.
        const char* text;
        // 1 is year-month-day, 2 month-day-year and 3 day-month-year. Beside a month name the
        // order still decides what a single number means, so in order 1 "3 Jan" is January 2003
        // and not the third of the month.
        int order;
        // 24:00 moves on to the next day, here across the year's end. 12 am is hour 0, 13 pm stays
        // 13 and 13 am is refused. A zone is returned beside the time without shifting it: -0130
        // gives zone -90 and leaves the hour at 10.
        const char* expected;
    } cases[] = {
        {"1/2/3", 1, "2001-02-03 00:00:00.000000"},
        {"1/2/3", 2, "2003-01-02 00:00:00.000000"},
        {"1/2/3", 3, "2003-02-01 00:00:00.000000"},
        {"3 Jan", 1, "2003-01-01 00:00:00.000000"},
        {"05 Jan 2024", 2, "2024-01-05 00:00:00.000000"},
        {"Jan 5 2024", 1, "2024-01-05 00:00:00.000000"},
        {"24", 1, "2400-01-01 00:00:00.000000"},
        {"2024", 1, "2024-01-01 00:00:00.000000"},
        {"2024-", 1, "fail"},
        {"12:30:45.5", 1, "2024-01-05 12:30:45.500000"},
        {"31/01/2024", 3, "2024-01-31 00:00:00.000000"},
        {"31/01/2024", 2, "fail"},
        {"01-31-2024 10:00", 2, "2024-01-31 10:00:00.000000"},
        {"31-01-2024 10:00 -0130", 3, "2024-01-31 10:00:00.000000 zone -90"},
        {"24-01-31", 1, "2024-01-31 00:00:00.000000"},
        {"60-01-31", 1, "1960-01-31 00:00:00.000000"},
        {"2024-01-31T10:00:00-05:00", 1, "2024-01-31 10:00:00.000000 zone -300"},
        {"2024-01-31 10:00Z", 1, "2024-01-31 10:00:00.000000 zone 0"},
        {"2024-01-31 10:00 +0130", 1, "2024-01-31 10:00:00.000000 zone 90"},
        {"10:30 pm", 1, "2024-01-05 22:30:00.000000"},
        {"12 am", 1, "2024-01-05 00:00:00.000000"},
        {"20240131", 1, "2024-01-31 00:00:00.000000"},
        {"2024032", 1, "2024-02-01 00:00:00.000000"},
        {"2024-W05-3", 1, "2024-01-31 00:00:00.000000"},
        {"2024-12-31 24:00", 1, "2025-01-01 00:00:00.000000"},
        {"20240131102030", 1, "2024-01-31 10:20:30.000000"},
        {"Friday 2024-01-05", 1, "2024-01-05 00:00:00.000000"},
        {"2024-01-31 10:00 +15", 1, "fail"},
        {"2024-01-31 10:00 +", 1, "fail"},
        {"2024-02-30", 1, "fail"},
        {"hello", 1, "fail"},
        {"", 1, "fail"},
        {"13 am", 1, "fail"},
        {"13 pm", 1, "2024-01-05 13:00:00.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Free(c.text, c.order), c.expected) << c.text << " order " << c.order;
    }
}

// "yyyy-mm-dd" is read without the walk over its tokens; with a blank before it the walk reads it: both give
// the fields the date order places.
TEST_F(ValuesDateTextTest, APlainIsoDateReadsAsWithABlankBeforeIt) {
    struct Case {
        const char* text;
        // The leading four digits are the year in each order, which then settles month and day:
        // order 1 finds no month 13 in 2024-13-01, while order 3 takes 13 as the day.
        int order;
        const char* expected;
    } cases[] = {
        {"1995-09-01", 1, "1995-09-01 00:00:00.000000"},
        {"1995-09-01", 2, "1995-09-01 00:00:00.000000"},
        {"1995-09-01", 3, "1995-01-09 00:00:00.000000"},  // DMY: day, then month
        {"2024-13-01", 1, "fail"},
        {"2024-13-01", 3, "2024-01-13 00:00:00.000000"},
        {"2024-02-29", 1, "2024-02-29 00:00:00.000000"},
        {"2023-02-29", 1, "fail"},
        {"2024-04-31", 1, "fail"},
        {"2024-00-10", 1, "fail"},  // month 0 is no month
        {"2024-00-10", 3, "fail"},
        {"2024-01-00", 1, "fail"},
        {"0000-01-01", 1, "fail"},
        {"0001-01-01", 1, "0001-01-01 00:00:00.000000"},
        {"9999-12-31", 1, "9999-12-31 00:00:00.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Free(c.text, c.order), c.expected) << c.text << " order " << c.order;
        EXPECT_EQ(Free((std::string(" ") + c.text).c_str(), c.order), c.expected) << c.text << " order " << c.order;
    }
    // Near misses take the walk.
    EXPECT_EQ(Free("1995-09-1", 1), "1995-09-01 00:00:00.000000");
    EXPECT_EQ(Free("1995-09-01 10:30", 1), "1995-09-01 10:30:00.000000");
    EXPECT_EQ(Free("1995/09/01", 1), "1995-09-01 00:00:00.000000");
    // This text has the length and the dashes of a plain date, so the shape alone must not be
    // enough to accept it.
    EXPECT_EQ(Free("1995-09-0x", 1), "fail");
}

// An offset needs a sign, a two-digit hour and minutes below 60, and may reach 14:59, which is 14
// * 60 + 59 = 899 minutes. In -00:30 the sign has to act on the minutes, as the hour is zero.
TEST_F(ValuesDateTextTest, ZoneOffsets) {
    int minutes = 0;
    EXPECT_TRUE(cvParseTimeZoneOffset(&minutes, "+14:59", 6));
    EXPECT_EQ(minutes, 899);
    EXPECT_TRUE(cvParseTimeZoneOffset(&minutes, "-00:30", 6));
    EXPECT_EQ(minutes, -30);
    EXPECT_TRUE(cvParseTimeZoneOffset(&minutes, "z", 1));
    EXPECT_EQ(minutes, 0);
    for (const char* bad : {"+15:00", "+5", "05:00", "+05:60", "+05:00x"}) {
        EXPECT_FALSE(cvParseTimeZoneOffset(&minutes, bad, std::strlen(bad))) << bad;
    }

    CVTimestamp ten;
    CVDateParts::ToTimestamp(Parts(2024, 1, 5, 10, 0, 0, 0), &ten);
    // The fields are local time at this offset. Switching to 180 keeps the instant, so the clock
    // moves by 180 - 60 = 120 minutes, from 10 to 12.
    ten.offset = 60;
    CVTimestamp moved;
    cvTimestampTzSwitchOffset(&moved, ten, 180);
    CVDateParts p;
    CVDateParts::FromTimestamp(moved, &p);
    EXPECT_EQ(p.hour, 12);
    EXPECT_EQ(moved.offset, 180);
    EXPECT_EQ(Code(), 0);
    // 900 minutes are 15:00, one minute past the largest offset accepted.
    cvTimestampTzSwitchOffset(&moved, ten, 900);
    EXPECT_EQ(Code(), kCVErrInvalidArgument);

    Clear();
    CVTimestamp last;
    // One day more would need the year 10000, so the addition has to return false and report the
    // range error.
    CVDateParts::ToTimestamp(Parts(9999, 12, 31, 0, 0, 0, 0), &last);
    CVTimestamp out;
    EXPECT_FALSE(cvTimestampTzAdd(&out, kCVPartDay, 1, last));
    EXPECT_EQ(Code(), kCVErrOutOfRange);
}

TEST_F(ValuesDateTextTest, ValueHelpersUseTheOptionsAndTheInjectedZone) {
    CVTimestamp ts;
    ASSERT_TRUE(cvTextToTimestamp(&ts, "2024-01-31 10:00", 16, nullptr));
    EXPECT_EQ(cvDateToInt(ts), 20240131);
    options_.dateFormat = "DD.MM.YYYY";
    EXPECT_EQ(cvDateToInt(ts), 20240131);  // not an integer text: YYYYMMDD
    options_.dateFormat = "YYYYMMDD";
    EXPECT_EQ(cvDateToInt(ts), 20240131);

    EXPECT_FALSE(cvTextToTimestamp(&ts, "not a date", 10, nullptr));
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    // The refused text comes first, then the names of the target types.
    EXPECT_EQ(Parms(), (std::vector<std::string>{"not a date", "date\\time\\timestamp"}));

    Clear();
    // The increment is in microseconds: with steps of 1000, 123456 becomes 123000.
    options_.timestampIncrement = 1000;
    ASSERT_TRUE(cvTextToTimestamp(&ts, "2024-01-31 10:00:00.123456", 26, nullptr));
    EXPECT_EQ(ts.micros, 123000u);

    // Without a zone in the text, the local offset of that instant, from the injected zone.
    CVSystemTimeSource madrid("Europe/Madrid");
    cvSetTimeSource(&madrid);
    CVTimestamp tz;
    // Madrid keeps summer time in July, two hours ahead of UTC, hence 120.
    ASSERT_TRUE(cvTextToTimestampTz(&tz, "2024-07-01 12:00", 16));
    EXPECT_EQ(tz.offset, 120);
    // An offset in the text wins over the injected zone, which would give 60 in January.
    ASSERT_TRUE(cvTextToTimestampTz(&tz, "2024-01-01 12:00 -03:00", 23));
    EXPECT_EQ(tz.offset, -180);
    uint8_t counted[2 + 100];
    options_.timestampIncrement = 1;
    cvTimestampTzToText(100, counted, tz);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(counted + 2), cvCountedLength(counted)),
              "2024-01-01 12:00:00.000-03:00");
}

}  // namespace
