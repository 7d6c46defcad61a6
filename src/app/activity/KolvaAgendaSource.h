// KolvaAgendaSource: the agenda's weeks read from the KOLVA package: the open and closed activities planned in
// the week, laid out on the grid, painted and captioned by their partners on the device.
//
// Threads: the thread the package may be read on (the main thread in the application).
#pragma once

#include <memory>

#include "app/activity/XoWeekCalendar.h"

namespace app {

std::shared_ptr<AgendaWeekSource> makeKolvaAgendaSource();

}  // namespace app
