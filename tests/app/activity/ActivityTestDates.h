// Dates for the agenda's and the planner's tests, in a zone of a fixed offset.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Date.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeZone.h"

namespace app::testdates {

inline platform::TimeZone zoneWithOffset(int hours) {
    if (hours == 0)
        return platform::TimeZone::gmt();
    const std::string id = std::string("GMT") + (hours > 0 ? "+" : "-") + "0" + std::to_string(std::abs(hours)) + ":00";
    auto zone = platform::TimeZone::named(id);
    EXPECT_TRUE(zone.has_value()) << id;
    return zone.value_or(platform::TimeZone::gmt());
}

inline platform::Date local(const platform::TimeZone& zone, int y, int m, int d, int h = 0, int mi = 0) {
    return platform::Calendar(zone).date(y, m, d, h, mi).value_or(platform::Date());
}

// A planned day as the data model keeps it: its midnight in GMT.
inline platform::Date planDay(int y, int m, int d) {
    return platform::Calendar::gmt().date(y, m, d).value_or(platform::Date());
}

}  // namespace app::testdates
