// Month codes ("yyyyMM") as the dashboards read and title them: parsed as a date, written with the es_ES month
// names ("marzo/2014", "mayo 2014", "2014").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.h"

namespace app {

// The date of a month code (its first day, GMT), or nothing when the text is no "yyyyMM".
std::optional<platform::Date> dateOfMonthCode(std::u16string_view code);
// The month code written with an es_ES pattern ("MMMM/yyyy"), or the empty text when the code does not read.
std::u16string formatMonthCode(std::u16string_view code, std::u16string_view pattern);
// A date written with an es_ES pattern in the context's zone ("dd MMMM yyyy": "05 marzo 2014").
std::u16string formatToday(platform::Date date, std::u16string_view pattern);
// Today written with a fixed pattern ("yyyyMM", "dd") in the context's zone, with ASCII digits.
std::u16string todayCode(std::u16string_view pattern);
// Today in the context's clock and zone.
platform::Date today();
// Today's day as a date column holds it (midnight GMT of the context zone's day): what a query compares a stored
// day with. Just after midnight in Madrid the GMT day of today() is still the day before.
platform::Date todayAsStoredDay();

}  // namespace app
