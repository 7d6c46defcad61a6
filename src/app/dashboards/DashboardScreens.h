// Registers the dashboards with the point-of-sale container's section screens (the monthly and daily sales
// dashboards and, in the second edition, the profit and loss) and their class names.
#pragma once

namespace app {

void registerDashboardScreens();

}  // namespace app
