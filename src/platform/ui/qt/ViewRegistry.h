// ViewRegistry: which widget shows a controller, by the controller's class name. A controller without an entry
// that offers a TableSource gets the generic table widget; anything else an empty view with its title.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Screen.h"

class QWidget;

namespace ui::qt {

class ScreenView;

class ViewRegistry {
  public:
    using Factory = std::function<ScreenView*(const ScreenPtr& screen, QWidget* parent)>;

    static void add(std::u16string className, Factory factory);
    // A screen not shown by a navigator yet (one embedded in another screen's view) is attached to the navigator
    // and pane of the nearest screen view that holds `parent`.
    static ScreenView* create(const ScreenPtr& screen, QWidget* parent);
    // Whether a widget of its own is registered for the class name.
    static bool contains(std::u16string_view className);
    // The class names with a widget of their own, in order.
    static std::vector<std::u16string> names();
};

}  // namespace ui::qt
