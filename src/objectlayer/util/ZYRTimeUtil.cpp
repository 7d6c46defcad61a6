/*
 * Carries a time of day as a full instant and drops or fixes the day by way of text. Formatting in
 * GMT writes the time fields alone, and reading puts a fixed day in front before parsing.
 * Comparison and the current time build on that formatting, so an instant's own day doesn't count
 * there.
 */
#include "objectlayer/util/ZYRTimeUtil.h"

#include <limits>

#include "objectlayer/util/ZYRCalendarText.h"
#include "platform/time/Calendar.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kTimeWritePattern = u"HH:mm:ss.SSS";
constexpr std::u16string_view kDayPrefix = u"2000-01-01 ";

platform::DateComponents timeFieldsOf(platform::Date value) {
    // When the calendar gives no fields, hour(), minute() and second() return those of
    // default-constructed components.
    return platform::Calendar::gmt().components(value).value_or(platform::DateComponents{});
}

}  // namespace

bool ZYRTimeUtil::equal(const OptionalDate& a, const OptionalDate& b) {
    return a && b && toString(*a) == toString(*b);
}

// Not the negation of equal(): with either value absent, both give false.
bool ZYRTimeUtil::notEqual(const OptionalDate& a, const OptionalDate& b) {
    return a && b && toString(*a) != toString(*b);
}

platform::Date ZYRTimeUtil::getTime(const OptionalDate& value) {
    if (!value)
        detail::throwNullArgument(u"");
    // The day stays as given; it is not moved to 1 January 2000.
    return *value;
}

ZYRTimeUtil::OptionalDate ZYRTimeUtil::getTime_s(const OptionalText& text) {
    if (!text)
        detail::throwNullArgument(u"time");
    return detail::readWithPatterns(std::u16string(kDayPrefix) + *text,
                                    {u"yyyy-MM-dd HH:mm:ss.SSS", u"yyyy-MM-dd HH:mm:ss",
                                     u"yyyy-MM-dd HH:mm:ss.SSS +00:00", u"yyyy-MM-dd HH:mm:ss +00:00"});
}

ZYRTimeUtil::OptionalDate ZYRTimeUtil::getNullableTime_s(const OptionalText& text) {
    if (!text)
        return std::nullopt;
    return getTime_s(text);
}

std::u16string ZYRTimeUtil::toString(platform::Date value) {
    return detail::gmtFormatter(kTimeWritePattern).format(value);
}

platform::Date ZYRTimeUtil::now() {
    // Formatting and reading back swaps the day: 2024-05-06 07:08:09.123 becomes 2000-01-01
    // 07:08:09.123. Midnight stands in if reading fails.
    return getTime_s(toString(platform::Date::now())).value_or(getTime3(0, 0, 0));
}

platform::Date ZYRTimeUtil::getTime3(int32_t hour, int32_t minute, int32_t second) {
    // A NaN instant is the result when the calendar gives no date.
    return platform::Calendar::gmt()
        .date(2000, 1, 1, hour, minute, second)
        .value_or(platform::Date(std::numeric_limits<double>::quiet_NaN()));
}

int32_t ZYRTimeUtil::hour(platform::Date value) {
    return timeFieldsOf(value).hour;
}
int32_t ZYRTimeUtil::minute(platform::Date value) {
    return timeFieldsOf(value).minute;
}
int32_t ZYRTimeUtil::second(platform::Date value) {
    return timeFieldsOf(value).second;
}

}  // namespace objectlayer
