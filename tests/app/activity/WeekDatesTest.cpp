/*
 * Checks WeekDates in zones with offsets 0, 1 and 2, then its Spanish month and day names, which
 * need no zone. The parameterised cases build both input and expected dates with local() in the
 * fixture's zone, so a result worked out in some other zone shows up as a mismatch. Sundays matter
 * most: the first and last day of the week look forward from a Sunday, while the week number looks
 * back.
 */
#include <gtest/gtest.h>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/WeekDates.h"

namespace app {
namespace {

using testdates::local;

class WeekDatesTest : public ::testing::TestWithParam<int> {
  protected:
    platform::TimeZone zone = testdates::zoneWithOffset(GetParam());
    // Built from zone, so it has to stay declared after it: members are initialised in declaration
    // order.
    WeekDates dates{zone};
};

TEST_P(WeekDatesTest, MondayAndSaturdayOfAWeek) {
    struct Case {
        int day;  // of March 2015 unless noted
        int month;
        int mondayMonth, monday, saturdayMonth, saturday;
    };
    const Case cases[] = {
        {18, 3, 3, 16, 3, 21},  // a Wednesday
        {16, 3, 3, 16, 3, 21},  // a Monday
        {21, 3, 3, 16, 3, 21},  // a Saturday
        {22, 3, 3, 23, 3, 28},  // a Sunday belongs to the next Monday
        {5, 6, 6, 1, 6, 6},     // Friday of a month that starts on a Monday
        {31, 5, 6, 1, 6, 6},    // the Sunday before it, last day of May
    };
    for (const auto& c : cases) {
        // The input carries 10:45 while the expected dates name no hour, so the time of day has to
        // be dropped along with the move to Monday or Saturday.
        const platform::Date d = local(zone, 2015, c.month, c.day, 10, 45);
        EXPECT_EQ(dates.firstDayOfWeek(d), local(zone, 2015, c.mondayMonth, c.monday)) << c.month << "/" << c.day;
        EXPECT_EQ(dates.lastDayOfWeek(d), local(zone, 2015, c.saturdayMonth, c.saturday)) << c.month << "/" << c.day;
    }
}

TEST_P(WeekDatesTest, WeekNumbersAndTheirMondays) {
    EXPECT_EQ(dates.weekNumber(local(zone, 2015, 3, 18)), 12);
    // A Sunday is numbered with the week that ends on it.
    EXPECT_EQ(dates.weekNumber(local(zone, 2015, 3, 22, 23, 30)), 12);
    // Week 1 of 2015 starts in 2014: 3 January is a Saturday and its Monday is 29 December.
    EXPECT_EQ(dates.weekNumber(local(zone, 2015, 1, 3)), 1);
    EXPECT_EQ(dates.weekYear(local(zone, 2015, 1, 3)), 2015);
    EXPECT_EQ(dates.firstDayOfWeekNumber(1, 2015), local(zone, 2014, 12, 29));
    EXPECT_EQ(dates.firstDayOfWeekNumber(12, 2015), local(zone, 2015, 3, 16));
    // Saturday 1 January 2022 closes week 52 of 2021.
    EXPECT_EQ(dates.weekNumber(local(zone, 2022, 1, 1)), 52);
    EXPECT_EQ(dates.weekYear(local(zone, 2022, 1, 1)), 2021);
    EXPECT_EQ(dates.firstDayOfWeekNumber(52, 2021), local(zone, 2021, 12, 27));
    EXPECT_EQ(dates.firstDayOfWeekNumber(53, 2020), local(zone, 2020, 12, 28));
}

TEST_P(WeekDatesTest, ComponentsAndMonthLengths) {
    const platform::Date d = local(zone, 2016, 2, 7, 9, 41);
    EXPECT_EQ(dates.day(d), 7u);
    EXPECT_EQ(dates.month(d), 2u);
    EXPECT_EQ(dates.year(d), 2016u);
    EXPECT_EQ(dates.hour(d), 9);
    EXPECT_EQ(dates.minute(d), 41);
    // First, middle and last day of a leap February: the length must not depend on the day asked
    // from.
    for (int day : {1, 15, 29})
        EXPECT_EQ(dates.numDaysOfMonth(local(zone, 2016, 2, day)), 29) << day;
    EXPECT_EQ(dates.numDaysOfMonth(local(zone, 2015, 2, 10)), 28);
    EXPECT_EQ(dates.numDaysOfMonth(local(zone, 2015, 12, 31, 23)), 31);
    EXPECT_EQ(dates.numDaysOfMonth(local(zone, 2015, 4, 1)), 30);
}

INSTANTIATE_TEST_SUITE_P(Offsets, WeekDatesTest, ::testing::Values(0, 1, 2));

TEST(WeekDatesNames, SpanishMonthsAndDays) {
    EXPECT_EQ(WeekDates::monthString(1), u"Ene");
    EXPECT_EQ(WeekDates::monthString(8), u"Ago");
    EXPECT_EQ(WeekDates::monthString(12), u"Dic");
    // Months count from 1 to 12 and days from Monday as 1 to Sunday as 7. The numbers just outside
    // give nullopt, not an empty string or a wrapped name.
    EXPECT_EQ(WeekDates::monthString(13), std::nullopt);
    EXPECT_EQ(WeekDates::monthString(0), std::nullopt);
    EXPECT_EQ(WeekDates::dayString(1), u"Lun");
    EXPECT_EQ(WeekDates::dayString(3), u"Mie");
    EXPECT_EQ(WeekDates::dayString(7), u"Dom");
    EXPECT_EQ(WeekDates::dayString(0), std::nullopt);
    EXPECT_EQ(WeekDates::dayString(8), std::nullopt);
}

}  // namespace
}  // namespace app
