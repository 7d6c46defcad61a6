#include "objectlayer/util/ZYRDateTimeUtil.h"

#include <limits>

#include "objectlayer/util/ZYRCalendarText.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/time/Calendar.h"

namespace objectlayer {

namespace {
constexpr std::u16string_view kDateTimeWritePattern = u"yyyy-MM-dd HH:mm:ss.SSS";
}

bool ZYRDateTimeUtil::equal(const OptionalDate& a, const OptionalDate& b) {
    return a && b && toString(*a) == toString(*b);
}

bool ZYRDateTimeUtil::notEqual(const OptionalDate& a, const OptionalDate& b) {
    return a && b && toString(*a) != toString(*b);
}

platform::Date ZYRDateTimeUtil::getDateTime(const OptionalDate& value) {
    if (!value)
        detail::throwNullArgument(u"");
    return *value;
}

ZYRDateTimeUtil::OptionalDate ZYRDateTimeUtil::getDateTime_s(const OptionalText& text) {
    if (!text)
        detail::throwNullArgument(u"dateTime");
    return detail::readWithPatterns(*text, {u"yyyy-MM-dd HH:mm:ss.SSS", u"yyyy-MM-dd HH:mm:ss",
                                            u"yyyy-MM-dd HH:mm:ss.SSS +00:00", u"yyyy-MM-dd HH:mm:ss +00:00"});
}

ZYRDateTimeUtil::OptionalDate ZYRDateTimeUtil::getNullableDateTime_s(const OptionalText& text) {
    if (!text)
        return std::nullopt;
    return getDateTime_s(text);
}

std::u16string ZYRDateTimeUtil::toString(platform::Date value) {
    return detail::gmtFormatter(kDateTimeWritePattern).format(value);
}

platform::Date ZYRDateTimeUtil::now() {
    return platform::Date::now();
}

platform::Date ZYRDateTimeUtil::getDateTime6(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                             int32_t second) {
    return platform::Calendar::gmt()
        .date(year, month, day, hour, minute, second)
        .value_or(platform::Date(std::numeric_limits<double>::quiet_NaN()));
}

int32_t ZYRDateTimeUtil::year(platform::Date value) {
    return ZYRDateUtil::year(value);
}
int32_t ZYRDateTimeUtil::month(platform::Date value) {
    return ZYRDateUtil::month(value);
}
int32_t ZYRDateTimeUtil::day(platform::Date value) {
    return ZYRDateUtil::day(value);
}
int32_t ZYRDateTimeUtil::dayOfWeek(platform::Date value) {
    return ZYRDateUtil::dayOfWeek(value);
}
int32_t ZYRDateTimeUtil::dayOfYear(platform::Date value) {
    ZYRDateUtil::dayOfYear(value);
}
int32_t ZYRDateTimeUtil::hour(platform::Date value) {
    return ZYRTimeUtil::hour(value);
}
int32_t ZYRDateTimeUtil::minute(platform::Date value) {
    return ZYRTimeUtil::minute(value);
}
int32_t ZYRDateTimeUtil::second(platform::Date value) {
    return ZYRTimeUtil::second(value);
}

}  // namespace objectlayer
