// The three instants at which the tests of "today" as the business zone's day run, on 30 December 2026 (Madrid one
// hour ahead of GMT): half an hour after midnight in Madrid, when GMT's day is still the one before; noon; and half
// an hour before midnight.
#pragma once

#include <array>

#include "platform/time/Calendar.h"

namespace testsupport {

struct MadridHour {
    const char* what;
    platform::Date at;
};

inline std::array<MadridHour, 3> madridHoursOfDecember30() {
    const auto gmt = [](int day, int hour, int minute) {
        return platform::Calendar::gmt().date(2026, 12, day, hour, minute).value();
    };
    return {{{"00:30 in Madrid", gmt(29, 23, 30)},
             {"noon in Madrid", gmt(30, 11, 0)},
             {"23:30 in Madrid", gmt(30, 22, 30)}}};
}

}  // namespace testsupport
