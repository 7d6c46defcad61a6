// How a screen of the detail pane goes back to its container when the point of sale's (or distributor's) menu
// leaves the menu pane: the menu asks the screen on top of the detail pane for the first of these it answers.
#pragma once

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

}  // namespace app
