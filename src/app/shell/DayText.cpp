/*
 * Builds a formatter on each call to turn a date into day text; no formatter gives an empty
 * string.
 */
#include "app/shell/DayText.h"

#include "app/shell/AppContext.h"
#include "platform/time/DateFormatter.h"

namespace app {

std::u16string dayText(platform::Date date) {
    const auto f = platform::DateFormatter::create(u"dd/MM/yyyy", AppContext::current().zone());
    return f ? f->format(date) : std::u16string();
}

}  // namespace app
