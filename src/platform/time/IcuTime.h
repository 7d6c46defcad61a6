// Shared ICU helpers of platform_time (internal; not for users of the library).
#pragma once

#include <cmath>
#include <limits>
#include <memory>

#include <unicode/timezone.h>
#include <unicode/utypes.h>

#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"

namespace platform {

struct TimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;
};

namespace time_detail {

struct TimeZoneAccess {
    static const icu::TimeZone& icuZone(const TimeZone& zone) { return *zone.impl_->zone; }
    static TimeZone adopt(std::unique_ptr<icu::TimeZone> zone);
};

// The gap between two doubles at x: what a value of that size can be off by.
inline double unitInLastPlace(double x) {
    const double magnitude = std::fabs(x);
    return std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
}

// ICU's UDate: milliseconds since 1970-01-01 GMT.
// A Date holds seconds since 2001 as a double, so a whole millisecond read from a text (".200") is kept a little
// off it, the more the farther from 2001 (year 3070: up to 2 us), and the product below can land just under the
// whole millisecond; ICU takes the floor of a UDate for its fields, so such a date would write back as ".199".
// A value within the error of that arithmetic of a whole millisecond therefore is that millisecond.
inline UDate toUDate(Date date) {
    const double seconds = date.timeIntervalSinceReferenceDate();
    const double since1970 = date.timeIntervalSince1970();
    const double ms = since1970 * 1000.0;
    if (!std::isfinite(ms)) {
        return ms;
    }
    const double whole = std::round(ms);
    const double slack = (unitInLastPlace(seconds) + unitInLastPlace(since1970)) * 1000.0 + 2 * unitInLastPlace(ms);
    return std::fabs(ms - whole) <= slack ? whole : ms;
}
inline Date fromUDate(UDate udate) {
    return Date::fromTimeIntervalSince1970(udate / 1000.0);
}

}  // namespace time_detail
}  // namespace platform
