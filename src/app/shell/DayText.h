// The day of a date as the screens show it (an activity, an alert, a task, a finance row).
#pragma once

#include <string>

#include "platform/core/Date.h"

namespace app {

// "dd/MM/yyyy" in the application's zone.
std::u16string dayText(platform::Date date);

}  // namespace app
