// How a screen of the detail pane goes back to its container when the point of sale's (or distributor's) menu
// leaves the menu pane: the menu asks the screen on top of the detail pane for the first of these it answers.
#pragma once

#include <vector>

#include "platform/ui/Navigator.h"

namespace app {

// The action screens' and the activations' way back: to the container, animated.
class MasterBackNavigation {
  public:
    virtual ~MasterBackNavigation() = default;
    virtual void navegacionDelMaestro() = 0;
};

// Any other section screen's way back: to the container, without animation.
class SectionBackNavigation {
  public:
    virtual ~SectionBackNavigation() = default;
    virtual void navigateBack() = 0;
};

// The menu left the menu pane: the screen on top of the detail pane goes back to its container.
inline void detailSectionBack(ui::Navigator* navigator) {
    const auto detail = navigator ? navigator->stack(ui::Pane::detail) : std::vector<ui::ScreenPtr>{};
    if (detail.empty())
        return;
    const ui::ScreenPtr top = detail.back();
    if (auto* master = dynamic_cast<MasterBackNavigation*>(top.get()))
        master->navegacionDelMaestro();
    else if (auto* section = dynamic_cast<SectionBackNavigation*>(top.get()))
        section->navigateBack();
}

}  // namespace app
