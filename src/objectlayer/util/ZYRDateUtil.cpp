#include "objectlayer/util/ZYRDateUtil.h"

#include <cmath>
#include <limits>

#include "objectlayer/util/ZYRCalendarText.h"
#include "platform/core/Exception.h"
#include "platform/time/Calendar.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kDateWritePattern = u"yyyy-MM-dd";
// The text is completed with a midnight time; "hh" is the 12-hour field, in which "00" reads as midnight.
constexpr std::u16string_view kReadPattern = u"yyyy-MM-dd hh:mm:ss";

platform::DateComponents dateFieldsOf(platform::Date value) {
    return platform::Calendar::gmt().components(value).value_or(platform::DateComponents{0, 0, 0});
}

}  // namespace

bool ZYRDateUtil::equal(const OptionalDate& a, const OptionalDate& b) {
    return a && b && toString(*a) == toString(*b);
}

bool ZYRDateUtil::notEqual(const OptionalDate& a, const OptionalDate& b) {
    return a && b && toString(*a) != toString(*b);
}

platform::Date ZYRDateUtil::getDate(const OptionalDate& value) {
    if (!value)
        detail::throwNullArgument(u"");
    return *value;
}

ZYRDateUtil::OptionalDate ZYRDateUtil::getDate_s(const OptionalText& text) {
    if (!text)
        detail::throwNullArgument(u"date");
    return detail::readWithPatterns(*text + u" 00:00:00", {kReadPattern});
}

ZYRDateUtil::OptionalDate ZYRDateUtil::getNullableDate_s(const OptionalText& text) {
    if (!text)
        return std::nullopt;
    return getDate_s(text);
}

std::u16string ZYRDateUtil::toString(platform::Date value) {
    return detail::gmtFormatter(kDateWritePattern).format(value);
}

platform::Date ZYRDateUtil::now() {
    return getDate_s(toString(platform::Date::now())).value_or(platform::Date::now());
}

platform::Date ZYRDateUtil::getDate3(int32_t year, int32_t month, int32_t day) {
    return platform::Calendar::gmt()
        .date(year, month, day)
        .value_or(platform::Date(std::numeric_limits<double>::quiet_NaN()));
}

int32_t ZYRDateUtil::year(platform::Date value) {
    return dateFieldsOf(value).year;
}
int32_t ZYRDateUtil::month(platform::Date value) {
    return dateFieldsOf(value).month;
}
int32_t ZYRDateUtil::day(platform::Date value) {
    return dateFieldsOf(value).day;
}

int32_t ZYRDateUtil::dayOfWeek(platform::Date value) {
    auto fields = platform::Calendar::gmt().components(value);
    return fields ? fields->isoWeekday() : 0;
}

int32_t ZYRDateUtil::dayOfYear(platform::Date) {
    platform::throwInvalidArgument(u"ZYRDateUtil dayOfYear: unrecognized operation");
}

}  // namespace objectlayer
