// ZYRDateTimeUtil: the date-time attribute type: any instant, written "yyyy-MM-dd HH:mm:ss.SSS" in GMT.
//
// Reading accepts, in this order, "yyyy-MM-dd HH:mm:ss.SSS", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSS +00:00"
// and "yyyy-MM-dd HH:mm:ss +00:00" (the offset, literal, only +00:00); anything else gives nullopt.
//
// Errors: an absent argument to getDateTime / getDateTime_s throws "NullArgumentException" (reason "" and
// "dateTime"). Threads: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Date.h"

namespace objectlayer {

class ZYRDateTimeUtil {
  public:
    using OptionalDate = std::optional<platform::Date>;
    using OptionalText = std::optional<std::u16string>;

    // Same text form: equal to the millisecond.
    static bool equal(const OptionalDate& a, const OptionalDate& b);
    static bool notEqual(const OptionalDate& a, const OptionalDate& b);
    static platform::Date getDateTime(const OptionalDate& value);
    static OptionalDate getNullableDateTime(const OptionalDate& value) { return value; }
    static OptionalDate getDateTime_s(const OptionalText& text);
    static OptionalDate getNullableDateTime_s(const OptionalText& text);
    static std::u16string toString(platform::Date value);
    // The current instant.
    static platform::Date now();

    static platform::Date getDateTime6(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                       int32_t second);
    // Forwarded to ZYRDateUtil and ZYRTimeUtil.
    static int32_t year(platform::Date value);
    static int32_t month(platform::Date value);
    static int32_t day(platform::Date value);
    static int32_t dayOfWeek(platform::Date value);
    [[noreturn]] static int32_t dayOfYear(platform::Date value);
    static int32_t hour(platform::Date value);
    static int32_t minute(platform::Date value);
    static int32_t second(platform::Date value);
};

}  // namespace objectlayer
