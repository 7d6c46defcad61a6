// The commercial-action screens' places in the application: "Mis Acciones" in the menu pane (with the empty action
// detail the front page pushes beside it) and the action detail opened from a point of sale's activations.
#pragma once

#include "platform/ui/Screen.h"

namespace app {

// Registers the menu's action list and the activations' opener.
void registerActionScreens();
// The empty action detail of the detail pane (the front page's factory).
ui::ScreenPtr makeEmptyActionDetail();

}  // namespace app
