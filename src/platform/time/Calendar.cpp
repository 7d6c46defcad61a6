/*
 * Converts between instants and calendar fields in one time zone by way of ICU's Gregorian
 * calendar. An ICU calendar changes whenever a time or field is set, so each conversion works on
 * its own clone of a prototype that stays untouched. If ICU could not build the prototype, it is
 * null and the conversions return std::nullopt. Day operations are built from the two basic steps,
 * components() and date().
 */
#include "platform/time/Calendar.h"

#include <cmath>

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include "platform/time/IcuTime.h"

namespace platform {

using time_detail::fromUDate;
using time_detail::TimeZoneAccess;
using time_detail::toUDate;

struct Calendar::Impl {
    // Never changed after construction; every operation clones it (clone() is a const operation).
    std::unique_ptr<icu::Calendar> prototype;

    // Gives null when there is no prototype; callers test for that before use.
    std::unique_ptr<icu::Calendar> copy() const {
        return std::unique_ptr<icu::Calendar>(prototype ? prototype->clone() : nullptr);
    }
};

namespace {

std::unique_ptr<icu::Calendar> makeGregorian(const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The locale only decides the first day of the week, which nothing here uses.
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(TimeZoneAccess::icuZone(zone), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // Lenient means that fields out of range roll over instead of failing: 30 February 2023
    // becomes 2 March 2023.
    calendar->setLenient(true);
    return calendar;
}

// ICU's UDate limit is about ±1.8e17 ms; stay well inside it.
bool isInRange(Date date) {
    const double ms = toUDate(date);
    // The limit is about 126,000 years either side of 1970. It also lies below 2^53, so whole
    // milliseconds are exact in a double. NaN and infinity are refused.
    return std::isfinite(ms) && std::fabs(ms) < 4e15;
}

}  // namespace

const Calendar& Calendar::gmt() {
    // Built on first use, which C++ makes thread-safe, and kept until the process ends.
    static const Calendar calendar(TimeZone::gmt());
    return calendar;
}

Calendar Calendar::current() {
    return Calendar(TimeZone::current());
}

Calendar::Calendar(const TimeZone& zone) : zone_(zone), impl_(std::make_unique<Impl>()) {
    // A failure is not reported here; it shows later as std::nullopt from the conversions.
    impl_->prototype = makeGregorian(zone);
}

Calendar::~Calendar() = default;

Calendar::Calendar(const Calendar& other) : zone_(other.zone_), impl_(std::make_unique<Impl>()) {
    impl_->prototype = other.impl_->copy();
}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        zone_ = other.zone_;
        // The prototype has the zone built in, so it must be replaced together with zone_.
        impl_->prototype = other.impl_->copy();
    }
    return *this;
}

std::optional<DateComponents> Calendar::components(Date date) const {
    std::unique_ptr<icu::Calendar> calendar = impl_->copy();
    if (!calendar || !isInRange(date)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Rounding down, not towards zero, keeps times before 1970 in the right millisecond: -0.5
    // becomes -1, which in GMT is 23:59:59.999 on 31 December 1969.
    calendar->setTime(std::floor(toUDate(date)), status);
    DateComponents c;
    // The extended year has no era: 0 is 1 BC and -1 is 2 BC.
    c.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, DateComponents from 1; date() takes the 1 off again.
    c.month = calendar->get(UCAL_MONTH, status) + 1;
    c.day = calendar->get(UCAL_DAY_OF_MONTH, status);
    c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar->get(UCAL_MINUTE, status);
    c.second = calendar->get(UCAL_SECOND, status);
    c.millisecond = calendar->get(UCAL_MILLISECOND, status);
    // ICU numbers the days from 1 for Sunday to 7 for Saturday.
    c.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    c.dayOfYear = calendar->get(UCAL_DAY_OF_YEAR, status);
    // One check covers all the calls above, since ICU functions do nothing once status holds a
    // failure.
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return c;
}

std::optional<Date> Calendar::date(const DateComponents& c) const {
    std::unique_ptr<icu::Calendar> calendar = impl_->copy();
    if (!calendar) {
        return std::nullopt;
    }
    // The clone carries the prototype's own time; clearing first keeps its fields from mixing with
    // those set below. The weekday and dayOfYear of c are not read.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, c.year);
    calendar->set(UCAL_MONTH, c.month - 1);
    calendar->set(UCAL_DAY_OF_MONTH, c.day);
    calendar->set(UCAL_HOUR_OF_DAY, c.hour);
    calendar->set(UCAL_MINUTE, c.minute);
    calendar->set(UCAL_SECOND, c.second);
    calendar->set(UCAL_MILLISECOND, c.millisecond);
    UErrorCode status = U_ZERO_ERROR;
    const UDate udate = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromUDate(udate);
}

std::optional<Date> Calendar::date(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                   int32_t second, int32_t millisecond) const {
    DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    c.millisecond = millisecond;
    return date(c);
}

std::optional<Date> Calendar::adding(Date date, const DateComponentsDelta& delta) const {
    std::unique_ptr<icu::Calendar> calendar = impl_->copy();
    if (!calendar || !isInRange(date)) {
        return std::nullopt;
    }
    // ICU recomputes whole milliseconds from the fields; keep the fraction aside.
    const double ms = toUDate(date);
    // With floor the part set aside is never negative: -0.25 splits into -1 and 0.75.
    const double whole = std::floor(ms);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(whole, status);
    const struct {
        UCalendarDateFields field;
        int32_t amount;
    } steps[] = {
        {UCAL_YEAR, delta.years},
        {UCAL_MONTH, delta.months},
        {UCAL_DATE, delta.days},
        {UCAL_HOUR_OF_DAY, delta.hours},
        {UCAL_MINUTE, delta.minutes},
        {UCAL_SECOND, delta.seconds},
        {UCAL_MILLISECOND, delta.milliseconds},
    };
    // Larger units go first, and the order affects the result: 30 January 2023 plus one month and
    // one day is pinned to 28 February, then gives 1 March; adding the day first would end on 28
    // February. Days keep the wall clock time across a daylight saving change, while hours count
    // elapsed time.
    for (const auto& step : steps) {
        if (step.amount != 0) {
            calendar->add(step.field, step.amount, status);
        }
    }
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromUDate(result + (ms - whole));
}

std::optional<Date> Calendar::startOfDay(Date date) const {
    const std::optional<DateComponents> c = components(date);
    if (!c) {
        return std::nullopt;
    }
    // Going through the fields gives the right start even on days of 23 or 25 hours. The parameter
    // hides the member function, hence this->.
    return this->date(c->year, c->month, c->day);
}

std::optional<Date> Calendar::dayInGmt(Date date) const {
    const std::optional<DateComponents> c = components(date);
    if (!c) {
        return std::nullopt;
    }
    // The fields are read in this zone but written in GMT: 23:30 on 10 March at UTC-5 gives 10
    // March in GMT, although the instant itself falls on 11 March there.
    return gmt().date(c->year, c->month, c->day);
}

}  // namespace platform
