/*
 * Derives a pane's bar from its stack alone: the top screen supplies the title and buttons, the
 * screen beneath it the back button's text.
 */
#include "platform/ui/Navigator.h"

namespace ui {

BarState barStateFor(const std::vector<ScreenPtr>& stack) {
    BarState out;
    if (stack.empty() || !stack.back() || stack.back()->navigationItem().barHidden) {
        return out;
    }
    const Screen& top = *stack.back();
    const NavigationItem item = top.navigationItem();
    out.shown = true;
    out.title = top.title();
    out.leftButtons = item.leftButtons;
    out.rightButtons = item.rightButtons;
    // A root screen has nothing beneath it, so `backTitle` stays unset, which differs from a
    // covered screen without a title: that one gets the default text.
    if (stack.size() > 1 && !item.hidesBackButton) {
        const ScreenPtr& covered = stack[stack.size() - 2];
        std::u16string text = covered ? covered->title() : std::u16string();
        out.backTitle = text.empty() ? std::u16string(kBackButtonTitle) : std::move(text);
    }
    return out;
}

}  // namespace ui
