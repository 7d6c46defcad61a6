// TimeZone: a time zone of the ICU database (GMT, "America/New_York", "GMT+02:00"), and the process's current zone.
//
// A TimeZone is an immutable value, cheap to copy (it shares one ICU zone); any thread may use any TimeZone.
//
// The current zone starts as the host's zone (the TZ environment variable, else the system setting) when it is
// first asked for, and stays until setCurrent() or resetCurrentToHost(). Changing it also changes ICU's default
// zone, so that ICU objects made afterwards without an explicit zone agree. Formatters and calendars bound to a
// TimeZone value keep that zone; those asked for "the current zone" read it at each call (DateFormatter.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.h"

namespace platform {

namespace time_detail {
struct TimeZoneAccess;
}

class TimeZone {
  public:
    // GMT (offset 0, no daylight saving time).
    static TimeZone gmt();
    // The zone with this ICU id: an Olson id ("Asia/Tokyo"), "GMT", "UTC" or a custom offset ("GMT+02:00").
    // Returns nullopt for an id ICU does not know.
    static std::optional<TimeZone> named(std::string_view id);

    // The process's current zone. Thread-safe.
    static TimeZone current();
    // Makes `zone` the current zone (and ICU's default). Thread-safe; does not touch the TZ environment variable.
    static void setCurrent(const TimeZone& zone);
    // Reads the host zone again (after the TZ environment variable changed) and makes it current. A host zone id that
    // ICU does not know keeps its name with the C library's offset for it; GMT when even that fails. Returns the new
    // current zone. Thread-safe among the functions of this class.
    static TimeZone resetCurrentToHost();

    // The ICU id, e.g. "America/New_York" or "GMT".
    std::string id() const;
    // The zone's offset from GMT at that instant, daylight saving time included, in seconds east of GMT.
    int32_t secondsFromGmt(Date date) const;
    bool isDaylightSavingTime(Date date) const;

    // Same id and same rules.
    bool operator==(const TimeZone& other) const;

  private:
    struct Impl;
    friend struct time_detail::TimeZoneAccess;
    explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

    std::shared_ptr<const Impl> impl_;
};

}  // namespace platform
