// Navigator: where screens are shown. The window holds either one full-window screen (the start screen) or the
// split view: a master pane (320 points) and a detail pane (703 points), each a navigation stack. Over it come
// modal sheets and at most one popover. The Qt navigator renders all this; the fake navigator (ui/fake) records
// it so that tests can ask what is shown where.
//
// Every call is for the main thread. The navigator keeps the screens it shows alive and calls their life-cycle
// operations: viewDidLoad once, viewWillAppear/viewWillDisappear as they come and go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace ui {

enum class ModalStyle { formSheet, pageSheet, fullScreen };
enum class ModalTransition { coverVertical, crossDissolve };

struct Presentation {
    ModalStyle style = ModalStyle::formSheet;
    Size size{540, 620};  // form sheets only
    ModalTransition transition = ModalTransition::coverVertical;

    static Presentation formSheet(Size size, ModalTransition t = ModalTransition::coverVertical) {
        return {ModalStyle::formSheet, size, t};
    }
    static Presentation pageSheet() { return {ModalStyle::pageSheet, {768, 1004}, ModalTransition::coverVertical}; }
    static Presentation fullScreen(ModalTransition t = ModalTransition::coverVertical) {
        return {ModalStyle::fullScreen, {1024, 768}, t};
    }
};

// Arrow directions a popover may use (bits).
enum PopoverArrow : std::uint8_t {
    kArrowUp = 1,
    kArrowDown = 2,
    kArrowLeft = 4,
    kArrowRight = 8,
    kArrowAny = 15,
};

// Split-view geometry in points (below the 20-point status strip).
inline constexpr double kWindowWidth = 1024;
inline constexpr double kWindowHeight = 768;
inline constexpr double kStatusStripHeight = 20;
inline constexpr double kMasterWidth = 320;
inline constexpr double kDividerWidth = 1;
inline constexpr double kDetailWidth = 703;
// Pushes and pops slide horizontally over this many seconds.
inline constexpr double kSlideSeconds = 0.3;
// Each pane's navigation bar, at the pane's top; the screens' views lie below it while it is shown.
inline constexpr double kNavigationBarHeight = 44;
// The back button's text when the covered screen has no title.
inline constexpr char16_t kBackButtonTitle[] = u"Atrás";
// A drag that starts this close to a pane's (or a sheet's) left edge and runs rightwards is the way back.
inline constexpr double kBackEdgeWidth = 20;

// What a pane's navigation bar shows for its stack (first screen the root): nothing when the stack is empty or
// its top screen hides the bar; else the top screen's title and bar buttons, and the back button, whose text is
// the covered screen's title as it stands (kBackButtonTitle when empty), while a screen lies beneath and the
// top does not hide it.
struct BarState {
    bool shown = false;
    std::u16string title;
    std::optional<std::u16string> backTitle;
    std::vector<BarButton> leftButtons;
    std::vector<BarButton> rightButtons;
};
BarState barStateFor(const std::vector<ScreenPtr>& stack);

class Navigator {
  public:
    virtual ~Navigator() = default;

    // One screen over the whole window (the start screen); replaces the split view while shown.
    virtual void showFullWindow(ScreenPtr screen) = 0;
    // The split view with the given roots of the two panes (either may be null: an empty pane).
    virtual void showSplitView(ScreenPtr masterRoot, ScreenPtr detailRoot) = 0;

    virtual void push(Pane pane, ScreenPtr screen, bool animated = true) = 0;
    virtual void pop(Pane pane, bool animated = true) = 0;
    // Pops until the screen at `index` is on top (0 is the root); nothing when the stack is not longer.
    virtual void popTo(Pane pane, std::size_t index, bool animated = true) = 0;
    virtual std::vector<ScreenPtr> stack(Pane pane) const = 0;

    virtual void present(ScreenPtr screen, Presentation presentation) = 0;
    virtual void dismiss(const ScreenPtr& screen) = 0;
    virtual std::vector<ScreenPtr> modals() const = 0;

    // Shows `content` in a popover of `size` whose arrow points at `anchorRect` of `anchor`'s view (window
    // coordinates when `anchor` is null). A popover already shown is dismissed first.
    virtual void showPopover(ScreenPtr content, Size size, ScreenPtr anchor, Rect anchorRect,
                             std::uint8_t arrows = kArrowAny) = 0;
    virtual void dismissPopover() = 0;
    virtual ScreenPtr popover() const = 0;
    // Gives the shown popover's content a new size (a content that grows or shrinks while shown). The arrow
    // keeps pointing at the same anchor, its direction chosen for the new size among the allowed ones as when
    // the popover was shown. Nothing when no popover is shown.
    virtual void resizePopover(Size size, bool animated = true) = 0;
};

}  // namespace ui
