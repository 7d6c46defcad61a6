// Shared ICU helpers of platform_time (internal; not for users of the library).
#pragma once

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

// ICU's UDate: milliseconds since 1970-01-01 GMT.
inline UDate toUDate(Date date) {
    return date.timeIntervalSince1970() * 1000.0;
}
inline Date fromUDate(UDate udate) {
    return Date::fromTimeIntervalSince1970(udate / 1000.0);
}

}  // namespace time_detail
}  // namespace platform
