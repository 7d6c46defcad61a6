/*
 * Checks calendar arithmetic on packed timestamps: conversion, adding, differences, field
 * extraction, the current time and zone offsets. A timestamp keeps day number times 1440 plus the
 * minute of the day in one word, and seconds with microseconds, below 60,000,000, in another. Day
 * number 0 leaves a plain time of day. Most cases build their input with At, run one function, and
 * compare a number, the raw words or the text from Show.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/values/CVNumericMath.h"

#include "engine/core/values/CVCalendar.h"
#include "engine/values/ValueTestSupport.h"

namespace {

// Takes the month as 1 to 12 and stores it from zero, as the parts type expects. Nothing is
// validated here, which lets the time-of-day test pass year 0 and day 0.
CVTimestamp At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0) {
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
    return ts;
}

// Turns the stored month back to 1 to 12. The usual output is 26 characters, so the buffer has
// room to spare.
std::string Show(const CVTimestamp& ts) {
    CVDateParts p;
    CVDateParts::FromTimestamp(ts, &p);
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%06u", p.year, p.month + 1u, p.day, p.hour,
                  p.minute, p.second, p.micro);
    return text;
}

using ValuesCalendarTest = ValueTest;

TEST_F(ValuesCalendarTest, DayNumbersAndWeekdays) {
    // The count fits 1 March of year 0 being day 1: the 306 days from March to December put 1
    // January of year 1 at 307.
    EXPECT_EQ(cvDayNumber(1, 1, 1), 307u);
    EXPECT_EQ(cvDayNumber(1970, 1, 1), 719469u);
    EXPECT_EQ(cvDayNumber(9999, 12, 31), 3652365u);
    // Year 0 gives 0 here, although counting on from March would make 5 May day 66.
    EXPECT_EQ(cvDayNumber(0, 5, 5), 0u);
    EXPECT_EQ(cvDayOfWeek(719469), 4);                   // Thursday
    EXPECT_EQ(cvDayOfWeek(cvDayNumber(2024, 1, 1)), 1);  // Monday
    // Every day of a few centuries survives the round trip, including leap days.
    for (uint32_t n = cvDayNumber(1899, 12, 25); n < cvDayNumber(2101, 1, 5); ++n) {
        int y, m, d, yd;
        cvDayNumberToDate(n, &y, &m, &d, &yd);
        // The month comes back from zero, hence m + 1, and yd is 0 on 1 January. The range holds
        // 1900 and 2100, which are not leap years, and 2000, which is. ASSERT stops at the first
        // bad day instead of reporting thousands.
        ASSERT_EQ(cvDayNumber(y, m + 1, d), n);
        ASSERT_EQ(static_cast<uint32_t>(yd), n - cvDayNumber(y, 1, 1));
    }
}

TEST_F(ValuesCalendarTest, PartsCheckRejectsImpossibleDatesAndUsesTheDateOnlyForm) {
    CVDateParts p;
    p.year = 2023;
    // Months count from zero, so this is 29 February, which 2023 lacks and 2024 has.
    p.month = 1;
    p.day = 29;
    // The odd starting values show whether a rejected date writes to the output.
    CVTimestamp ts{7, 7, 0, 0};
    EXPECT_FALSE(CVDateParts::ToTimestampChecked(p, &ts));
    EXPECT_EQ(ts.minutes, 7u);  // untouched
    p.year = 2024;
    EXPECT_TRUE(CVDateParts::ToTimestampChecked(p, &ts));
    p.month = 3;
    p.day = 31;  // 31 April
    EXPECT_FALSE(CVDateParts::ToTimestampChecked(p, &ts));

    CVDateParts timeOnly;
    timeOnly.hour = 13;
    timeOnly.minute = 5;
    // With no date set, the word is just the minute of the day: 13 * 60 + 5 = 785.
    EXPECT_EQ(cvPartsToMinuteWord(timeOnly), 785u);

    // A date this late is stored in the date-only form, so 10:30 is dropped while the 15 seconds
    // and 5 microseconds survive in the other word.
    CVTimestamp late = At(8000, 3, 1, 10, 30, 15, 5);
    EXPECT_GE(late.minutes, kCVDateOnlyFlag);
    EXPECT_EQ(Show(late), "8000-03-01 00:00:15.000005");  // hour and minute lost, seconds kept
}

TEST_F(ValuesCalendarTest, AddingClampsMonthEndsAndCarries) {
    // Month, quarter and year steps clamp to the last day of the target month; smaller units carry
    // into the date, as 1441 minutes make a day and a minute. Adding a millisecond first drops the
    // part below one: 1500 microseconds count as 1 ms, so the result is 2 ms, not 2.5.
    struct Case {
        CVTimestamp from;
        int part;
        int64_t n;
        const char* expected;
    } cases[] = {
        {At(2024, 1, 31), kCVPartMonth, 1, "2024-02-29 00:00:00.000000"},
        {At(2023, 1, 31), kCVPartMonth, 1, "2023-02-28 00:00:00.000000"},
        {At(2024, 2, 29), kCVPartYear, 1, "2025-02-28 00:00:00.000000"},
        {At(2024, 3, 31), kCVPartQuarter, -1, "2023-12-31 00:00:00.000000"},
        {At(2024, 1, 5, 10, 30), kCVPartHour, -11, "2024-01-04 23:30:00.000000"},
        {At(2024, 1, 5, 23, 59, 59, 999999), kCVPartMicrosecond, 1, "2024-01-06 00:00:00.000000"},
        {At(2024, 1, 5, 0, 0, 0, 0), kCVPartSecond, -1, "2024-01-04 23:59:59.000000"},
        {At(2024, 1, 5, 0, 0, 0, 1500), kCVPartMillisecond, 1, "2024-01-05 00:00:00.002000"},
        {At(2024, 1, 5), kCVPartWeek, 2, "2024-01-19 00:00:00.000000"},
        {At(2024, 1, 5), kCVPartMinute, 1441, "2024-01-06 00:01:00.000000"},
    };
    for (const Case& c : cases) {
        CVTimestamp ts = c.from;
        cvDateAdd(c.part, c.n, &ts);
        EXPECT_EQ(Show(ts), c.expected) << "part " << c.part << " n " << c.n;
    }
}

TEST_F(ValuesCalendarTest, HugeAddsWrapWithoutOverflow) {
    for (int part = kCVPartYear; part <= kCVPartTzOffset; ++part) {
        // The third value does not fit in 32 bits, so it also exercises counts beyond that width.
        // The wrapped date has no useful value to compare; only the range of the microsecond word
        // is checked.
        for (int64_t n : {INT64_MAX, INT64_MIN, int64_t{-4000000000}}) {
            CVTimestamp ts = At(2024, 1, 5, 10, 30);
            cvDateAdd(part, n, &ts);  // the sanitizers fail the test on a signed overflow
            EXPECT_LT(ts.micros, 60000000u);
        }
    }
}

// A time of day moves around the clock both ways and stays a time of day; whole days leave it as it is.
TEST_F(ValuesCalendarTest, ATimeOfDayWrapsAroundMidnight) {
    // Year 0, month 1 and day 0 give day number 0, so the minute word holds only the time.
    const auto time = [](int hour, int minute, int second = 0, int micro = 0) {
        return At(0, 1, 0, hour, minute, second, micro);
    };
    // Worked case: 10:30 is minute 630, and 11 hours back is -30, which wraps to 1410, or 23:30.
    // Borrowing a second from midnight keeps the fraction, so 0.25 becomes 23:59:59.25.
    struct Case {
        CVTimestamp from;
        int part;
        int64_t n;
        CVTimestamp expected;
    } cases[] = {
        {time(10, 30), kCVPartHour, -11, time(23, 30)},
        {time(10, 30), kCVPartHour, 15, time(1, 30)},
        {time(10, 30), kCVPartHour, -48, time(10, 30)},
        {time(10, 30), kCVPartHour, INT64_MIN, time(2, 30)},  // -2^63 hours: 16 hours on from whole days
        {time(0, 0), kCVPartMinute, -1, time(23, 59)},
        {time(0, 0), kCVPartMinute, -1441, time(23, 59)},
        {time(0, 0, 0, 250000), kCVPartSecond, -1, time(23, 59, 59, 250000)},
        {time(23, 59, 59), kCVPartSecond, 86401, time(0, 0)},
        {time(0, 0), kCVPartMillisecond, -1, time(23, 59, 59, 999000)},
        {time(0, 0), kCVPartMicrosecond, -1, time(23, 59, 59, 999999)},
        {time(12, 0), kCVPartSecond, 0, time(12, 0)},
        {time(12, 0), kCVPartDay, -1, time(12, 0)},
        {time(12, 0), kCVPartMonth, 5, time(12, 0)},
    };
    for (const Case& c : cases) {
        CVTimestamp ts = c.from;
        cvTimeOfDayAdd(c.part, c.n, &ts);
        // Comparing raw words exposes a day carried into the minutes, which would add 1440.
        EXPECT_EQ(ts.minutes, c.expected.minutes) << "part " << c.part << " n " << c.n;
        EXPECT_EQ(ts.micros, c.expected.micros) << "part " << c.part << " n " << c.n;
    }
    for (int part = kCVPartYear; part <= kCVPartTzOffset; ++part) {
        for (int64_t n : {INT64_MAX, INT64_MIN, int64_t{-4000000000}}) {
            CVTimestamp ts = time(10, 30, 15, 5);
            cvTimeOfDayAdd(part, n, &ts);  // the sanitizers fail the test on a signed overflow
            EXPECT_LT(ts.minutes, 1440u) << "part " << part << " n " << n;
            EXPECT_LT(ts.micros, 60000000u);
        }
    }
}

// Years, quarters, months, weeks and days count boundaries crossed, not time elapsed, so one night
// over New Year is one of each unit tested here.
TEST_F(ValuesCalendarTest, DifferencesCountCalendarUnits) {
    CVTimestamp a = At(2023, 12, 31), b = At(2024, 1, 1);
    EXPECT_EQ(cvDateDiff(kCVPartYear, a, b), 1);
    EXPECT_EQ(cvDateDiff(kCVPartMonth, a, b), 1);
    EXPECT_EQ(cvDateDiff(kCVPartDay, a, b), 1);
    EXPECT_EQ(cvDateDiff(kCVPartQuarter, a, b), 1);
    // A Saturday to the next Sunday crosses a week boundary; a Sunday to the next Saturday does not.
    EXPECT_EQ(cvDateDiff(kCVPartWeek, At(2024, 1, 6), At(2024, 1, 7)), 1);
    EXPECT_EQ(cvDateDiff(kCVPartWeek, At(2024, 1, 7), At(2024, 1, 13)), 0);
    EXPECT_EQ(cvDateDiff(kCVPartHour, At(2024, 1, 5, 10, 59), At(2024, 1, 5, 8, 0)), -2);
    // Seconds count whole elapsed units instead: 1.9 to 3.1 is 1.2 seconds, giving 1, although the
    // seconds field moves by two.
    EXPECT_EQ(cvDateDiff(kCVPartSecond, At(2024, 1, 5, 0, 0, 1, 900000), At(2024, 1, 5, 0, 0, 3, 100000)), 1);
}

TEST_F(ValuesCalendarTest, MicrosecondDifferencesDoNotWrap) {
    // Three hours is 1.08e10 microseconds: beyond 32 bits, which would wrap after about 35 minutes.
    CVTimestamp a = At(2024, 1, 5, 9, 0), b = At(2024, 1, 5, 12, 0, 0, 7);
    EXPECT_EQ(cvDateDiff(kCVPartMicrosecond, a, b), 10800000007LL);
    EXPECT_EQ(cvDateDiff(kCVPartMicrosecond, b, a), -10800000007LL);
    // January and the leap February make 60 days, or 5,184,000,000 ms, again beyond 32 bits.
    EXPECT_EQ(cvDateDiff(kCVPartMillisecond, At(2024, 1, 1), At(2024, 3, 1)), 60LL * 86400000);
}

TEST_F(ValuesCalendarTest, ExtractsIsoWeekDates) {
    // An ISO week belongs to the year that holds its Thursday. This Sunday closes the week of
    // Thursday 31 December 2020, so it falls in week 53 of 2020.
    CVTimestamp jan3 = At(2021, 1, 3);  // a Sunday
    EXPECT_EQ(cvDatePart(kCVPartCalWeekOfYear, jan3), 53);
    EXPECT_EQ(cvDatePart(kCVPartCalYearOfWeek, jan3), 2020);
    EXPECT_EQ(cvDatePart(kCVPartCalDayOfWeek, jan3), 7);
    // The Thursday of this week is 2 January 2025, so the date already counts as week 1 of 2025.
    CVTimestamp dec30 = At(2024, 12, 30);  // a Monday
    EXPECT_EQ(cvDatePart(kCVPartCalWeekOfYear, dec30), 1);
    EXPECT_EQ(cvDatePart(kCVPartCalYearOfWeek, dec30), 2025);
    EXPECT_EQ(cvDatePart(kCVPartCalWeekOfYear, At(2021, 1, 4)), 1);
    EXPECT_EQ(cvDatePart(kCVPartCalWeekOfYear, At(2020, 12, 31)), 53);

    CVTimestamp t = At(2024, 1, 5, 14, 7, 9, 120000);
    EXPECT_EQ(cvDatePart(kCVPartWeekday, t), 6);  // Friday, 1 = Sunday
    EXPECT_EQ(cvDatePart(kCVPartWeek, t), 1);
    // The plain week part starts on Sunday, with 1 January in week 1, so Sunday 7 January opens
    // week 2. By ISO rules it would still be week 1.
    EXPECT_EQ(cvDatePart(kCVPartWeek, At(2024, 1, 7)), 2);
    EXPECT_EQ(cvDatePart(kCVPartDayOfYear, At(2024, 12, 31)), 366);
    EXPECT_EQ(cvDatePart(kCVPartMillisecond, t), 120);
    EXPECT_EQ(cvDatePart(kCVPartQuarter, At(2024, 10, 1)), 4);
}

TEST_F(ValuesCalendarTest, NowComesFromTheInjectedClockAndZone) {
    CVDateParts now;
    cvCurrentParts(&now);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 0);
    EXPECT_EQ(now.day, 5);
    EXPECT_EQ(now.hour, 14);
    EXPECT_EQ(now.micro, 120000u);

    // Same instant, nine hours east: 14 becomes 23, still on 5 January.
    CVFixedTimeSource tokyo(kTestNowMicros, 9 * 3600);
    cvSetTimeSource(&tokyo);
    cvCurrentParts(&now);
    EXPECT_EQ(now.hour, 23);
    tokyo.SetNow(kTestNowMicros + 3600LL * 1000000);  // past local midnight
    // The extra hour moves only the local date to 6 January, so a date taken from UTC would fail.
    // The result is a minute word at midnight, hence the factor 1440.
    EXPECT_EQ(cvCurrentDate(), cvDayNumber(2024, 1, 6) * 1440);
}

TEST_F(ValuesCalendarTest, SystemZonesReadTheZoneDatabase) {
    CVSystemTimeSource madrid("Europe/Madrid");
    CVDateParts summer;
    summer.year = 2024;
    // Month 6 is July, so Madrid is on summer time, two hours east of UTC; month 0 below is
    // January, with one hour.
    summer.month = 6;
    summer.day = 1;
    summer.hour = 12;
    EXPECT_EQ(madrid.OffsetAtLocal(summer), 7200);
    summer.month = 0;
    EXPECT_EQ(madrid.OffsetAtLocal(summer), 3600);
    CVSystemTimeSource newYork("America/New_York");
    // This lookup takes whole seconds in UTC, so the microsecond clock is divided down; the local
    // lookups take wall-clock parts.
    EXPECT_EQ(newYork.OffsetAtUtc(kTestNowMicros / 1000000), -5 * 3600);
    summer.year = 2100;  // outside the platform window: a year of the same kind stands in
    summer.month = 6;
    // Four hours west is daylight time, so the summer rule must still apply in 2100.
    EXPECT_EQ(newYork.OffsetAtLocal(summer), -4 * 3600);
}

TEST_F(ValuesCalendarTest, NumericDaysBecomeMinutesAndMicroseconds) {
    CVNumeric days;
    cvNumericParse("1.5", 3, &days, 16);
    uint32_t minutes = 0, micros = 0;
    // The microseconds output comes before the minutes one. Both are the same pointer type, so
    // swapping them would still compile. Here 1.5 * 1440 gives 2160 minutes with nothing left
    // over.
    ASSERT_TRUE(cvNumericDaysToTimestamp(days, &micros, &minutes));
    EXPECT_EQ(minutes, 2160u);
    EXPECT_EQ(micros, 0u);
    // 0.00001 of 86,400 seconds stays below a minute, so it lands wholly in the microsecond word.
    cvNumericParse("0.00001", 7, &days, 16);  // 0.864 seconds
    ASSERT_TRUE(cvNumericDaysToTimestamp(days, &micros, &minutes));
    EXPECT_EQ(minutes, 0u);
    EXPECT_EQ(micros, 864000u);
}

}  // namespace
