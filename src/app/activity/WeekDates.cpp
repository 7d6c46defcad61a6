/*
 * Converts instants to local calendar components and back to do week arithmetic. Dates are read
 * through parts and built through midnight, which is handed day numbers outside the month and
 * relies on the calendar to carry them over. Two week conventions coexist: the Monday and Saturday
 * finders use Sunday-first weeks, while numbering uses Monday-first weeks, so a Sunday falls in a
 * different week under each.
 */
#include "app/activity/WeekDates.h"

#include <array>

namespace app {

using platform::Date;

platform::DateComponents WeekDates::parts(Date d) const {
    if (auto c = calendar_.components(d))
        return *c;
    // Month 0 never occurs in a real date, which lets weekNumber and weekYear recognise an
    // unreadable one.
    platform::DateComponents none;
    none.year = 0;
    none.month = 0;
    none.day = 0;
    return none;
}

Date WeekDates::midnight(int32_t year, int32_t month, int32_t day) const {
    return calendar_.date(year, month, day).value_or(Date());
}

uint32_t WeekDates::day(Date d) const {
    return static_cast<uint32_t>(parts(d).day);
}
uint32_t WeekDates::month(Date d) const {
    return static_cast<uint32_t>(parts(d).month);
}
uint32_t WeekDates::year(Date d) const {
    const int32_t y = parts(d).year;
    // A year of zero or below becomes 0 instead of wrapping to a huge unsigned value.
    return y > 0 ? static_cast<uint32_t>(y) : 0;
}
int32_t WeekDates::hour(Date d) const {
    return parts(d).hour;
}
int32_t WeekDates::minute(Date d) const {
    return parts(d).minute;
}
int32_t WeekDates::weekday(Date d) const {
    return parts(d).weekday;
}

Date WeekDates::firstDayOfWeek(Date d) const {
    const auto c = parts(d);
    // With Sunday as 1, Monday is 2. For Wednesday 1 April 2015 this is 1 + 2 - 4 = -1, which
    // carries back to Monday 30 March.
    return midnight(c.year, c.month, c.day + 2 - c.weekday);
}

Date WeekDates::lastDayOfWeek(Date d) const {
    const auto c = parts(d);
    return midnight(c.year, c.month, c.day + 7 - c.weekday);
}

Date WeekDates::addingDays(Date d, int32_t days) const {
    platform::DateComponentsDelta delta;
    delta.days = days;
    // If the calendar cannot add the days, the date comes back unchanged.
    return calendar_.adding(d, delta).value_or(d);
}

namespace {
// The Thursday of the Monday-first week holding the components' day.
platform::DateComponents thursdayOf(const platform::Calendar& cal, const platform::DateComponents& c) {
    // Thursday is day 4 of a Monday-first week, so a Monday moves three days on and a Sunday three
    // days back. Its year decides which year owns the week.
    const auto thursday = cal.date(c.year, c.month, c.day + 4 - c.isoWeekday());
    if (!thursday)
        return c;
    return cal.components(*thursday).value_or(c);
}
}  // namespace

int32_t WeekDates::weekNumber(Date d) const {
    const auto c = parts(d);
    if (c.month == 0)
        return 0;
    // Counts the Thursdays of the year so far: 19 March 2015 is day 78, and 77 / 7 + 1 gives week
    // 12.
    return (thursdayOf(calendar_, c).dayOfYear - 1) / 7 + 1;
}

int32_t WeekDates::weekYear(Date d) const {
    const auto c = parts(d);
    if (c.month == 0)
        return 0;
    // Can differ from the date's own year: 29 December 2014 has its Thursday on 1 January 2015, so
    // it yields 2015.
    return thursdayOf(calendar_, c).year;
}

Date WeekDates::firstDayOfWeekNumber(int32_t week, int32_t year) const {
    // 4 January always lies in week 1.
    const Date jan4 = midnight(year, 1, 4);
    const auto c = parts(jan4);
    // Steps back to the Monday of week 1, then on by whole weeks. In 2015, 4 January is a Sunday,
    // so week 12 gives 4 - 6 + 77 = 75, and "75 January" carries over to 16 March.
    return midnight(year, 1, 4 - (c.isoWeekday() - 1) + 7 * (week - 1));
}

// In December the month passed on is 13, which the calendar must carry into the next year.
int32_t WeekDates::numDaysOfMonth(Date d) const {
    const auto c = parts(d);
    // Day 0 of the next month is this month's last day.
    return static_cast<int32_t>(day(midnight(c.year, c.month + 1, 0)));
}

std::optional<std::u16string> WeekDates::monthString(int64_t month) {
    static constexpr std::array<std::u16string_view, 12> kMonths = {u"Ene", u"Feb", u"Mar", u"Abr", u"May", u"Jun",
                                                                    u"Jul", u"Ago", u"Sep", u"Oct", u"Nov", u"Dic"};
    if (month < 1 || month > 12)
        return std::nullopt;
    return std::u16string(kMonths[static_cast<size_t>(month - 1)]);
}

std::optional<std::u16string> WeekDates::dayString(int64_t weekdayFromMonday) {
    static constexpr std::array<std::u16string_view, 7> kDays = {u"Lun", u"Mar", u"Mie", u"Jue",
                                                                 u"Vie", u"Sab", u"Dom"};
    if (weekdayFromMonday < 1 || weekdayFromMonday > 7)
        return std::nullopt;
    return std::u16string(kDays[static_cast<size_t>(weekdayFromMonday - 1)]);
}

}  // namespace app
