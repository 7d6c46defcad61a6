// ZYRTimeUtil: the time attribute type. A time of day is the instant on 1 January 2000 GMT at that time; its text
// form is "HH:mm:ss.SSS" in GMT.
//
// Reading completes the text to "2000-01-01 <text>" and accepts, in this order, "HH:mm:ss.SSS", "HH:mm:ss",
// "HH:mm:ss.SSS +00:00" and "HH:mm:ss +00:00" (the offset, literal, only +00:00); anything else gives nullopt.
//
// Errors: an absent argument to getTime / getTime_s throws "NullArgumentException" (reason "" and "time").
// Threads: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Date.h"

namespace objectlayer {

class ZYRTimeUtil {
  public:
    using OptionalDate = std::optional<platform::Date>;
    using OptionalText = std::optional<std::u16string>;

    // Same text form: the same millisecond of the day.
    static bool equal(const OptionalDate& a, const OptionalDate& b);
    static bool notEqual(const OptionalDate& a, const OptionalDate& b);
    static platform::Date getTime(const OptionalDate& value);
    static OptionalDate getNullableTime(const OptionalDate& value) { return value; }
    static OptionalDate getTime_s(const OptionalText& text);
    static OptionalDate getNullableTime_s(const OptionalText& text);
    static std::u16string toString(platform::Date value);
    // 1 January 2000 at the current GMT time, to the millisecond.
    static platform::Date now();

    // 1 January 2000 at that time, GMT (out-of-range fields roll over).
    static platform::Date getTime3(int32_t hour, int32_t minute, int32_t second);
    static int32_t hour(platform::Date value);  // 0..23
    static int32_t minute(platform::Date value);
    static int32_t second(platform::Date value);
};

}  // namespace objectlayer
