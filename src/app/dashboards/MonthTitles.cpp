/*
 * Turns month codes into dates and dates into display text through platform formatters. A code
 * passes through dateOfMonthCode and is written back in GMT, while the texts for today use the
 * context's zone. A code that does not read or a formatter that cannot be made gives an empty
 * result.
 */
#include "app/dashboards/MonthTitles.h"

#include "app/shell/AppContext.h"
#include "app/shell/XoActivityControl.h"
#include "platform/time/Clock.h"
#include "platform/time/DateFormatter.h"

namespace app {

namespace {

constexpr char kSpanish[] = "es_ES";

}  // namespace

std::optional<platform::Date> dateOfMonthCode(std::u16string_view code) {
    static const auto reader = platform::DateFormatter::create(u"yyyyMM");
    // The length test keeps texts such as "20143" or "20140305" away from the parser.
    if (!reader || code.size() != 6)
        return std::nullopt;
    return reader->parse(code);
}

std::u16string formatMonthCode(std::u16string_view code, std::u16string_view pattern) {
    const auto date = dateOfMonthCode(code);
    if (!date)
        return {};
    // Written in GMT because the code was read as midnight GMT: in a zone behind GMT, "201403"
    // would come out as February.
    const auto writer = platform::DateFormatter::create(pattern, platform::TimeZone::gmt(), kSpanish);
    return writer ? writer->format(*date) : std::u16string();
}

std::u16string formatToday(platform::Date date, std::u16string_view pattern) {
    const auto writer = platform::DateFormatter::create(pattern, AppContext::current().zone(), kSpanish);
    return writer ? writer->format(date) : std::u16string();
}

std::u16string todayCode(std::u16string_view pattern) {
    const auto writer = platform::DateFormatter::create(pattern, AppContext::current().zone());
    return writer ? writer->format(today()) : std::u16string();
}

platform::Date today() {
    return AppContext::current().clockOrSystem().now();
}

platform::Date todayAsStoredDay() {
    return XoActivityControl::storedDay(today());
}

}  // namespace app
