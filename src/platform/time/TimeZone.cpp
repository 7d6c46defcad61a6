/*
 * Wraps ICU zones for the rest of the library and keeps one process-wide current zone. Zones made
 * here pass through adopt(), which takes ownership of the ICU object. The current zone is detected
 * from the host on first use unless one was set before; each change is also handed to ICU's
 * default zone under the same mutex, so the two change together. Offset questions go to ICU with
 * the instant converted by toUDate().
 */
#include "platform/time/TimeZone.h"

#include <mutex>

#include <unicode/unistr.h>

#include "platform/time/IcuTime.h"

namespace platform {

using time_detail::TimeZoneAccess;

namespace {

// ICU answers an unrecognised id with a placeholder zone that behaves like GMT, not with null, so
// only its id tells it from a real one.
bool isUnknown(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

struct CurrentZone {
    std::mutex mutex;
    std::optional<TimeZone> zone;  // guarded by mutex; empty until first asked for
};

CurrentZone& currentZone() {
    static CurrentZone state;
    return state;
}

// The host zone, GMT when ICU does not recognise it. Caller holds the current-zone mutex
// (detectHostTimeZone is not thread-safe).
TimeZone detectHostLocked() {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (!host || isUnknown(*host)) {
        return TimeZone::gmt();
    }
    return TimeZoneAccess::adopt(std::move(host));
}

}  // namespace

TimeZone time_detail::TimeZoneAccess::adopt(std::unique_ptr<icu::TimeZone> zone) {
    auto impl = std::make_shared<TimeZone::Impl>();
    impl->zone = std::move(zone);
    return TimeZone(std::move(impl));
}

TimeZone TimeZone::gmt() {
    // getGMT() returns a zone that ICU owns, so a clone is adopted; adopting the original would
    // delete ICU's object.
    static const TimeZone gmtZone =
        TimeZoneAccess::adopt(std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()));
    return gmtZone;
}

std::optional<TimeZone> TimeZone::named(std::string_view id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
    if (!zone || isUnknown(*zone)) {
        return std::nullopt;
    }
    return TimeZoneAccess::adopt(std::move(zone));
}

TimeZone TimeZone::current() {
    CurrentZone& state = currentZone();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.zone) {
        // Detection runs inside the lock, so threads asking at the same time for the first time
        // get one result, and a zone from setCurrent() is not overwritten.
        state.zone = detectHostLocked();
        icu::TimeZone::setDefault(TimeZoneAccess::icuZone(*state.zone));
    }
    return *state.zone;
}

void TimeZone::setCurrent(const TimeZone& zone) {
    CurrentZone& state = currentZone();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.zone = zone;
    icu::TimeZone::setDefault(TimeZoneAccess::icuZone(zone));
}

TimeZone TimeZone::resetCurrentToHost() {
    CurrentZone& state = currentZone();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.zone = detectHostLocked();
    icu::TimeZone::setDefault(TimeZoneAccess::icuZone(*state.zone));
    return *state.zone;
}

std::string TimeZone::id() const {
    icu::UnicodeString id;
    impl_->zone->getID(id);
    std::string utf8;
    id.toUTF8String(utf8);
    return utf8;
}

int32_t TimeZone::secondsFromGmt(Date date) const {
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the date is a GMT instant, not local wall time, so the answer is
    // unambiguous even in a repeated hour.
    impl_->zone->getOffset(time_detail::toUDate(date), false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) {
        return 0;
    }
    // ICU gives both offsets in milliseconds: -18000000 standard plus 3600000 daylight saving is
    // -14400000, so -14400 seconds.
    return (rawOffset + dstOffset) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const {
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(time_detail::toUDate(date), false, rawOffset, dstOffset, status);
    return U_SUCCESS(status) && dstOffset != 0;
}

bool TimeZone::operator==(const TimeZone& other) const {
    // Objects sharing one implementation are equal at once; separately made ones are compared by
    // ICU.
    return impl_ == other.impl_ || *impl_->zone == *other.impl_->zone;
}

}  // namespace platform
