// Calendar: the Gregorian calendar in one time zone, over ICU.
//
// Converts between Date and calendar fields and adds calendar amounts. ICU's Gregorian calendar is used as it
// stands: the Julian calendar before the 1582 change-over, as the date formatters use it too, so calendar and
// formatter always agree. Years are astronomical (1 BC is year 0).
//
// A Calendar is immutable after construction; every call works on its own copy of the ICU calendar, so one
// Calendar may be used from many threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"

namespace platform {

struct DateComponents {
    int32_t year = 2001;
    int32_t month = 1;  // 1 to 12
    int32_t day = 1;    // 1 to 31
    int32_t hour = 0;   // 0 to 23
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    // Filled by Calendar::components(), ignored by Calendar::date():
    int32_t weekday = 0;    // 1 Sunday, 2 Monday ... 7 Saturday
    int32_t dayOfYear = 0;  // 1 to 366

    // 1 Monday ... 7 Sunday.
    int32_t isoWeekday() const { return weekday == 1 ? 7 : weekday - 1; }
};

// Amounts to add; negative amounts subtract.
struct DateComponentsDelta {
    int32_t years = 0;
    int32_t months = 0;
    int32_t days = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t milliseconds = 0;
};

class Calendar {
  public:
    // The Gregorian calendar in GMT. Returns a shared instance.
    static const Calendar& gmt();
    // The Gregorian calendar in the zone current at this call (TimeZone::current()).
    static Calendar current();

    explicit Calendar(const TimeZone& zone);
    ~Calendar();
    Calendar(const Calendar&);
    Calendar& operator=(const Calendar&);

    const TimeZone& timeZone() const { return zone_; }

    // The fields of the instant in this calendar's zone (milliseconds rounded down). Returns nullopt for a
    // non-finite date or one beyond ICU's range (about ±140 000 years).
    std::optional<DateComponents> components(Date date) const;

    // The instant of the fields (weekday and dayOfYear are ignored). Fields beyond their range carry into the next
    // larger field, as on the platform's calendars: month 13 is January of the next year, day 0 the last day of the
    // month before, hour 25 one o'clock the next day. In the zone's repeated or skipped hour at a daylight saving
    // time change ICU's rule applies (the earlier instant, and the later offset across a gap).
    // Returns nullopt only when ICU cannot compute the instant.
    std::optional<Date> date(const DateComponents& components) const;
    std::optional<Date> date(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                             int32_t second = 0, int32_t millisecond = 0) const;

    // The instant plus the amounts, larger units first. Months and years keep the day of the month when it exists
    // and else take the month's last day (31 January + 1 month = 28 or 29 February). A fraction of a millisecond in
    // `date` is kept. Returns nullopt for a non-finite date or when ICU fails.
    std::optional<Date> adding(Date date, const DateComponentsDelta& delta) const;

    // Midnight at the start of the instant's day in this zone.
    std::optional<Date> startOfDay(Date date) const;
    // Midnight GMT of the instant's day in this zone: the instant a stored date of that day holds (date columns
    // are written and read in GMT, so a day taken from a clock must be this zone's day, not GMT's).
    std::optional<Date> dayInGmt(Date date) const;

  private:
    struct Impl;
    TimeZone zone_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
