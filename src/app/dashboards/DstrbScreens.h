// Registers the distributor screens: the list with the menu ("Mis Distribuidores") and the detail that the front
// page puts on the detail pane before the list opens.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Screen.h"

namespace app {

void registerDistributorScreens();
// A non-root distributor detail for the detail pane, with or without a key.
ui::ScreenPtr makeDistributorDetail(const std::optional<std::u16string>& key);

}  // namespace app
