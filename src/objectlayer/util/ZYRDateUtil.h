// ZYRDateUtil: the date attribute type. A date is the instant of midnight GMT at the start of its day; its text
// form is "yyyy-MM-dd", always in GMT whatever the process's time zone.
//
// Reading accepts exactly "yyyy-MM-dd" (the text is completed with " 00:00:00" and read strictly); anything else,
// a time of day included, gives nullopt.
//
// Errors: an absent argument to getDate / getDate_s throws platform::Exception "NullArgumentException" (reason ""
// and "date"). Threads: any thread; text reads and writes share one formatter, used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Date.h"

namespace objectlayer {

class ZYRDateUtil {
  public:
    using OptionalDate = std::optional<platform::Date>;
    using OptionalText = std::optional<std::u16string>;

    // Whether both are present and have the same text form (the same GMT day); notEqual: present and different.
    static bool equal(const OptionalDate& a, const OptionalDate& b);
    static bool notEqual(const OptionalDate& a, const OptionalDate& b);
    static platform::Date getDate(const OptionalDate& value);
    static OptionalDate getNullableDate(const OptionalDate& value) { return value; }
    // The date read from the text; nullopt when the text is not a date.
    static OptionalDate getDate_s(const OptionalText& text);
    static OptionalDate getNullableDate_s(const OptionalText& text);
    static std::u16string toString(platform::Date value);
    // Midnight GMT of the current GMT day.
    static platform::Date now();

    // That day at 00:00:00 GMT (proleptic Gregorian; out-of-range fields roll over: month 13 is January of the next
    // year, day 0 the last day of the month before).
    static platform::Date getDate3(int32_t year, int32_t month, int32_t day);
    static int32_t year(platform::Date value);
    static int32_t month(platform::Date value);  // 1..12
    static int32_t day(platform::Date value);    // 1..31
    // 1 for Monday ... 7 for Sunday.
    static int32_t dayOfWeek(platform::Date value);
    // Not supported: throws platform::Exception "InvalidArgumentException".
    [[noreturn]] static int32_t dayOfYear(platform::Date value);
};

}  // namespace objectlayer
