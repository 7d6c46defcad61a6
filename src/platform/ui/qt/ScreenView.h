// ScreenView: the base of every widget that shows a controller. It keeps the controller alive, listens to its
// "changed" signal for as long as the widget lives and calls refresh(); subclasses render the controller's state
// in refresh() and paint, and forward input to its intents.
#pragma once

#include <QtWidgets/QWidget>

#include "platform/ui/Screen.h"

namespace ui::qt {

class ScreenView : public QWidget {
  public:
    ScreenView(ScreenPtr screen, QWidget* parent);
    ~ScreenView() override;

    const ScreenPtr& screen() const { return screen_; }
    // Re-reads the controller's state. The base follows the controller's alpha.
    virtual void refresh();

  private:
    ScreenPtr screen_;
};

}  // namespace ui::qt
