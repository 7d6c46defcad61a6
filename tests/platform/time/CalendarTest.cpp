/*
 * Checks the conversion between instants and calendar fields in both directions, and arithmetic on
 * fields, mostly in GMT, where expected values can be written down directly. New York brings in
 * daylight saving time, and one test shares a single calendar between threads. The last test moves
 * the process to another time zone through its fixture, to show that the GMT calendar stays put
 * while the current one follows. Conversions return optionals, so a date that cannot be converted
 * gives an empty result.
 */
#include "platform/time/Calendar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/time/TimeTestSupport.h"

namespace platform {
namespace {

using testing::sampleInstant;

TEST(Calendar, GmtComponentsOfKnownInstants) {
    struct Case {
        double secondsSince2001;
        DateComponents expected;  // year, month, day, hour, minute, second, ms, weekday, dayOfYear
    };
    const Case cases[] = {
        {0.0, {2001, 1, 1, 0, 0, 0, 0, 2, 1}},
        {sampleInstant().timeIntervalSinceReferenceDate(), {2013, 5, 6, 7, 8, 9, 123, 2, 126}},
        // Milliseconds round down, also before 1970.
        {-978307200.0 - 0.0005, {1969, 12, 31, 23, 59, 59, 999, 4, 365}},
        {Date::fromTimeIntervalSince1970(951782400).timeIntervalSinceReferenceDate(), {2000, 2, 29, 0, 0, 0, 0, 3, 60}},
        {Date::fromTimeIntervalSince1970(978220800).timeIntervalSinceReferenceDate(),
         {2000, 12, 31, 0, 0, 0, 0, 1, 366}},
    };
    for (const Case& c : cases) {
        const auto got = Calendar::gmt().components(Date(c.secondsSince2001));
        ASSERT_TRUE(got.has_value()) << c.secondsSince2001;
        EXPECT_EQ(got->year, c.expected.year);
        EXPECT_EQ(got->month, c.expected.month);
        EXPECT_EQ(got->day, c.expected.day);
        EXPECT_EQ(got->hour, c.expected.hour);
        EXPECT_EQ(got->minute, c.expected.minute);
        EXPECT_EQ(got->second, c.expected.second);
        EXPECT_EQ(got->millisecond, c.expected.millisecond);
        EXPECT_EQ(got->weekday, c.expected.weekday) << c.secondsSince2001;
        EXPECT_EQ(got->dayOfYear, c.expected.dayOfYear) << c.secondsSince2001;
    }
    // weekday counts from Sunday as 1, isoWeekday from Monday as 1. Sunday 12 May 2013 is
    // therefore 1 and 7, and the sample instant, a Monday, is 2 and 1.
    const auto sunday = Calendar::gmt().components(*Calendar::gmt().date(2013, 5, 12));
    EXPECT_EQ(sunday->weekday, 1);
    EXPECT_EQ(sunday->isoWeekday(), 7);
    EXPECT_EQ(Calendar::gmt().components(sampleInstant())->isoWeekday(), 1);
}

// A field outside its range moves the next larger one instead of failing: month 13 is January of
// the following year, day 0 the last day of the month before, and 1500 milliseconds are one second
// and 500.
TEST(Calendar, FieldsToInstantCarryOutOfRangeValues) {
    const Calendar& gmt = Calendar::gmt();
    EXPECT_EQ(gmt.date(2001, 1, 1)->timeIntervalSinceReferenceDate(), 0.0);
    EXPECT_EQ(gmt.date(2000, 1, 1, 23, 59, 59)->timeIntervalSince1970(), 946771199.0);
    EXPECT_EQ(*gmt.date(2013, 13, 1), *gmt.date(2014, 1, 1));
    EXPECT_EQ(*gmt.date(2013, 3, 0), *gmt.date(2013, 2, 28));
    EXPECT_EQ(*gmt.date(2013, 5, 6, 25), *gmt.date(2013, 5, 7, 1));
    EXPECT_EQ(*gmt.date(2013, 5, 6, 0, 0, 0, 1500), *gmt.date(2013, 5, 6, 0, 0, 1, 500));
    // Year 0 is 1 BC.
    const auto beforeChrist = gmt.components(*gmt.date(0, 6, 1));
    EXPECT_EQ(beforeChrist->year, 0);

    const Date instant = sampleInstant();
    const auto c = gmt.components(instant);
    EXPECT_EQ(*gmt.date(*c), instant);
}

// When the target month is too short, the day is cut to its last one: 31 January plus a month is
// 29 February in 2012 and 28 February in 2013. It does not spill over into March.
TEST(Calendar, AddingComponents) {
    const Calendar& gmt = Calendar::gmt();
    struct Case {
        Date from;
        DateComponentsDelta delta;
        Date expected;
    };
    const Case cases[] = {
        {*gmt.date(2012, 1, 31), {.months = 1}, *gmt.date(2012, 2, 29)},
        {*gmt.date(2013, 1, 31), {.months = 1}, *gmt.date(2013, 2, 28)},
        {*gmt.date(2012, 2, 29), {.years = 1}, *gmt.date(2013, 2, 28)},
        {*gmt.date(2013, 3, 1), {.days = -1}, *gmt.date(2013, 2, 28)},
        {*gmt.date(2013, 12, 31, 23, 59, 59, 999), {.milliseconds = 1}, *gmt.date(2014, 1, 1)},
        {*gmt.date(2013, 5, 6),
         {.years = 1, .months = 2, .days = 3, .hours = 4, .minutes = 5, .seconds = 6},
         *gmt.date(2014, 7, 9, 4, 5, 6)},
    };
    for (const Case& c : cases) {
        const auto got = gmt.adding(c.from, c.delta);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected) << c.from.timeIntervalSinceReferenceDate();
    }
    // A fraction of a millisecond survives.
    const Date fine = sampleInstant() + 0.0004;
    // The sample lies about 3.9e8 seconds after 2001, where neighbouring doubles are some 6e-8
    // apart, so an exact comparison would be too strict.
    EXPECT_NEAR(gmt.adding(fine, {.days = 1})->timeIntervalSince(sampleInstant()), 86400.0004, 1e-7);
}

TEST(Calendar, DaysInAZoneFollowDaylightSavingTime) {
    const Calendar newYork(*TimeZone::named("America/New_York"));
    // 10 March 2013 had 23 hours in New York.
    const Date noon = *newYork.date(2013, 3, 9, 12);
    // Adding a day keeps the wall clock at noon, which is 23 hours later because the clock skips
    // one that night. Adding 24 hours counts elapsed time and ends at 13:00.
    EXPECT_EQ(newYork.adding(noon, {.days = 1})->timeIntervalSince(noon), 23 * 3600.0);
    EXPECT_EQ(newYork.adding(noon, {.hours = 24})->timeIntervalSince(noon), 24 * 3600.0);
    EXPECT_EQ(newYork.components(noon)->hour, 12);
    EXPECT_EQ(Calendar::gmt().components(noon)->hour, 17);
    EXPECT_EQ(*newYork.startOfDay(noon), *newYork.date(2013, 3, 9));
    EXPECT_EQ(newYork.startOfDay(noon)->timeIntervalSince(*Calendar::gmt().date(2013, 3, 9)), 5 * 3600.0);
}

TEST(Calendar, NonFiniteDatesAreRejected) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(Calendar::gmt().components(Date(nan)).has_value());
    EXPECT_FALSE(Calendar::gmt().components(Date(inf)).has_value());
    EXPECT_FALSE(Calendar::gmt().adding(Date(nan), {.days = 1}).has_value());
    // A finite number can be refused as well when it is far beyond any calendar.
    EXPECT_FALSE(Calendar::gmt().startOfDay(Date(1e300)).has_value());
}

// Each thread uses its index as the hour and goes through months and days, converting there and
// back on the shared calendar. Failures are counted in an atomic and checked after all threads
// have joined.
TEST(Calendar, OneCalendarServesManyThreadsAtOnce) {
    const Calendar newYork(*TimeZone::named("America/New_York"));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Days stop at 28 so that each month has them. The skipped hour, 02:00 on 10
                // March, is not reached: it would need i % 28 == 7, an odd i, together with i % 12
                // == 2, an even one. Keep that in mind when changing these formulas, as that hour
                // cannot come back unchanged.
                const int32_t day = 1 + (i + t) % 28;
                const auto date = newYork.date(2013, 1 + i % 12, day, t);
                const auto back = date ? newYork.components(*date) : std::nullopt;
                if (!back || back->day != day || back->hour != t || back->month != 1 + i % 12) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

class CalendarInForeignZone : public testing::ForeignZoneTest {};

// Tokyo is nine hours ahead of GMT, so the sample's 07 o'clock reads as 16 in the current
// calendar.
TEST_F(CalendarInForeignZone, GmtCalendarIgnoresTheProcessZoneAndCurrentFollowsIt) {
    moveProcessTo("Asia/Tokyo");
    const Date instant = sampleInstant();
    EXPECT_EQ(Calendar::gmt().components(instant)->hour, 7);
    EXPECT_EQ(*Calendar::gmt().date(2013, 5, 6, 7, 8, 9, 123), instant);
    EXPECT_EQ(Calendar::current().components(instant)->hour, 16);
    EXPECT_EQ(Calendar::current().timeZone().id(), "Asia/Tokyo");
}

}  // namespace
}  // namespace platform
