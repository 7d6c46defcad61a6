// WeekDates: the date arithmetic that the agenda and its planner share, in one time zone.
//
// Readers of a date's components, the Monday and Saturday of a date's week, week numbers (Monday-first weeks,
// week 1 holds the year's first Thursday), the Monday of a numbered week, month lengths and the Spanish month
// and weekday abbreviations. Pure computation; any thread may use one WeekDates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Date.h"
#include "platform/time/Calendar.h"

namespace app {

class WeekDates {
  public:
    explicit WeekDates(const platform::TimeZone& zone) : calendar_(zone) {}

    const platform::Calendar& calendar() const { return calendar_; }

    // Local components; 0 for a date the calendar cannot read.
    uint32_t day(platform::Date d) const;
    uint32_t month(platform::Date d) const;
    uint32_t year(platform::Date d) const;
    int32_t hour(platform::Date d) const;
    int32_t minute(platform::Date d) const;
    // 1 Sunday ... 7 Saturday.
    int32_t weekday(platform::Date d) const;

    // Local midnight of the Monday of the date's week; a Sunday maps to the Monday after it.
    platform::Date firstDayOfWeek(platform::Date d) const;
    // Local midnight of the Saturday that closes the Sunday-to-Saturday week holding the date.
    platform::Date lastDayOfWeek(platform::Date d) const;
    // The date's week number (a Sunday belongs to the week that ends on it).
    int32_t weekNumber(platform::Date d) const;
    // The year a week number belongs to: the year of that week's Thursday.
    int32_t weekYear(platform::Date d) const;
    // Local midnight of the Monday of week `week` of week-year `year`.
    platform::Date firstDayOfWeekNumber(int32_t week, int32_t year) const;
    // Days of the date's month, 28 to 31.
    int32_t numDaysOfMonth(platform::Date d) const;
    // `d` plus whole local days.
    platform::Date addingDays(platform::Date d, int32_t days) const;

    // "Ene" ... "Dic" for 1 to 12, nothing otherwise.
    static std::optional<std::u16string> monthString(int64_t month);
    // "Lun" ... "Dom" for 1 (Monday) to 7, nothing otherwise.
    static std::optional<std::u16string> dayString(int64_t weekdayFromMonday);

  private:
    platform::DateComponents parts(platform::Date d) const;
    platform::Date midnight(int32_t year, int32_t month, int32_t day) const;

    platform::Calendar calendar_;
};

}  // namespace app
