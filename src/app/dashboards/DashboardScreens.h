// Registers the dashboards with the point-of-sale container's section screens (the monthly and daily sales
// dashboards and, in the second edition, the profit and loss) and their class names.
#pragma once

#include "app/shell/SectionScreens.h"

namespace app {

// `screens`: the container's (PdvDetailServices::current().screens, given by the program).
void registerDashboardScreens(SectionScreenFactories& screens);

}  // namespace app
