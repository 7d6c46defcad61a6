// Screen: the base of every controller. A screen holds state and rules, publishes what its view shows (a
// TableSource, getters, a "changed" signal) and takes intents as method calls. It never sees a toolkit: the
// Qt layer builds a widget for it from the view registry, a test calls the intents itself.
//
// Class names: screens are named (className()) and their class hierarchy is known by name (ScreenClasses), so
// the breadcrumb can keep class names instead of live objects and still ask "is this entry a kind of X".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ChangeObservers.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Table.h"

namespace ui {

class Navigator;

enum class Pane { master, detail };
enum class Orientation { landscapeLeft, landscapeRight, portrait, portraitUpsideDown };
enum class SwipeDirection { left, right, up, down };

inline bool isPortrait(Orientation o) {
    return o == Orientation::portrait || o == Orientation::portraitUpsideDown;
}

// Class names and their bases, registered by the screens' classes; a name never registered has no base.
class ScreenClasses {
  public:
    static void registerClass(std::u16string_view name, std::u16string_view base);
    // Whether `name` is `base` or derives from it (through registered bases).
    static bool isKindOf(std::u16string_view name, std::u16string_view base);
    static bool isKnown(std::u16string_view name);
};

// A button of a pane's navigation bar: its title (also its accessible name), drawn as the image instead when
// one is named, and what a tap does.
struct BarButton {
    std::u16string title;
    ImageName image;
    std::function<void()> action;
};

// What the pane's navigation bar shows for a screen on top of it, besides the screen's title(): its own
// buttons on either side, whether the back button (the covered screen's title) is left out, and whether the
// bar is left out altogether (a screen that draws its own bar in its view).
struct NavigationItem {
    std::vector<BarButton> leftButtons;
    std::vector<BarButton> rightButtons;
    bool hidesBackButton = false;
    bool barHidden = false;
};

class Screen : public std::enable_shared_from_this<Screen> {
  public:
    virtual ~Screen() = default;

    // The controller's class name as the screen definitions spell it ("PVController").
    virtual std::u16string className() const = 0;
    // The key of the object shown (point of sale, activity ...), empty when none.
    virtual std::u16string key() const { return {}; }
    virtual std::u16string title() const { return {}; }
    // The table the screen shows, or nullptr for a screen with its own widget.
    virtual const TableSource* tableSource() const { return nullptr; }
    bool isKindOf(std::u16string_view base) const { return ScreenClasses::isKindOf(className(), base); }

    // Life cycle, called by the navigator (Qt or fake) in the platform's order.
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    // Intents.
    virtual void tapRow(IndexPath) {}
    virtual void longPress(IndexPath) {}
    virtual void beginDrag(Point) {}
    virtual void moveDrag(Point) {}
    virtual void endDrag(Point) {}
    virtual void pinch() {}
    virtual void swipe(SwipeDirection) {}
    virtual void answerAlert(int /*buttonIndex*/) {}
    // Each edit of a text field (ui/TextField), with the field's id and its whole text after the edit.
    virtual void textChanged(std::u16string_view /*field*/, std::u16string_view /*text*/) {}
    // The return key (a list's search key) in a single-line field.
    virtual void textSubmitted(std::u16string_view /*field*/) {}
    // The editing of a single-line field ended: the return key, or the keyboard gone to another control (a tap).
    virtual void textEditingEnded(std::u16string_view /*field*/) {}

    // The way back without a button (Esc, the pane's edge drag) for this screen: answers true when the screen
    // went back itself, as its own close does; false lets the navigator go back for it (pop the pane, dismiss
    // the sheet or the popover).
    virtual bool backRequested() { return false; }

    // The navigation bar's part of the screen (shown while the screen is on top of a pane), read again at each
    // published change: what the setters below stored, or what a screen that computes its buttons from its
    // state answers (adding to this base's).
    virtual NavigationItem navigationItem() const { return navigationItem_; }
    // Each change is published as a change of the screen.
    void setLeftBarButtons(std::vector<BarButton> buttons) {
        navigationItem_.leftButtons = std::move(buttons);
        notifyChanged();
    }
    void setRightBarButtons(std::vector<BarButton> buttons) {
        navigationItem_.rightButtons = std::move(buttons);
        notifyChanged();
    }
    void setHidesBackButton(bool hidden) {
        if (navigationItem_.hidesBackButton != hidden) {
            navigationItem_.hidesBackButton = hidden;
            notifyChanged();
        }
    }
    void setNavigationBarHidden(bool hidden) {
        if (navigationItem_.barHidden != hidden) {
            navigationItem_.barHidden = hidden;
            notifyChanged();
        }
    }

    // The view's opacity (a screen that fades out sets it; the widget follows).
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) {
        alpha_ = alpha;
        notifyChanged();
    }

    // Adds a listener of published changes (a widget showing the screen, a test) for as long as the returned
    // observation is kept. Main thread.
    [[nodiscard]] ChangeObservation observeChanges(std::function<void()> observer) {
        return changed_.add(std::move(observer));
    }
    // Goes up with every published change: a view already refreshed for the current change (by the view that
    // holds it) need not refresh again for it.
    std::uint64_t changeCount() const { return changeCount_; }
    // A second observer for the navigator, which redraws the pane's bar (title, buttons) from it.
    void setBarObserver(std::function<void()> observer) { barChanged_ = std::move(observer); }
    void notifyChanged() {
        const auto keep = weak_from_this().lock();  // a listener may drop the screen's last owner
        ++changeCount_;
        changed_.notify();
        if (barChanged_) {
            auto call = barChanged_;  // the bar may be rebuilt inside the call
            call();
        }
    }

    // Where the screen sits: set by the navigator when it pushes or presents it.
    Navigator* navigator() const { return navigator_; }
    std::optional<Pane> pane() const { return pane_; }
    void attach(Navigator* navigator, std::optional<Pane> pane) {
        navigator_ = navigator;
        pane_ = pane;
    }

  private:
    ChangeObservers changed_;
    std::uint64_t changeCount_ = 0;
    std::function<void()> barChanged_;
    NavigationItem navigationItem_;
    Navigator* navigator_ = nullptr;
    std::optional<Pane> pane_;
    double alpha_ = 1.0;
};

using ScreenPtr = std::shared_ptr<Screen>;

}  // namespace ui
