// ScreenView: the base of every widget that shows a controller. It keeps the controller alive, listens to its
// "changed" signal for as long as the widget lives and calls refresh(), unless the widget was refreshed for that
// change already (a view that holds another view of the same controller refreshes it in its own refresh, in the
// order it needs); subclasses render the controller's state
// in refresh() and paint, and forward input to its intents. Mouse drags that no child takes become the drag
// intents, and a mostly horizontal or vertical drag of 60 points or more also a swipe (the tablet's gesture).
// A page whose swipe is made anywhere over it, its children's areas included, says so with
// takeSwipesOverChildren(): then a drag that starts over any of its children is a swipe too, as a recogniser on
// the whole page would see it, unless it starts over a list that scrolls the same way (the list's own drag).
#pragma once

#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <optional>

#include "platform/ui/Screen.h"

namespace ui::qt {

// Whether a list at `widget` (it, or one of its parents below `page`) scrolls that way: a drag that starts there
// is the list's own, not a swipe of the page.
bool listScrollsAt(const QWidget* widget, const QWidget* page, Qt::Orientation orientation);

class ScreenView : public QWidget {
  public:
    ScreenView(ScreenPtr screen, QWidget* parent);
    ~ScreenView() override;

    const ScreenPtr& screen() const { return screen_; }
    // Re-reads the controller's state. The base follows the controller's alpha.
    virtual void refresh();

    static constexpr double kSwipeDistance = 60;

  protected:
    void takeSwipesOverChildren();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    ScreenPtr screen_;
    ChangeObservation observation_;
    std::optional<std::uint64_t> refreshedFor_;  // the controller's change count at the last refresh
    std::optional<QPointF> dragStart_;
    // The swipes over the children: where the press went down (global), its time stamp and the ways the
    // lists under it scroll.
    bool swipesOverChildren_ = false;
    struct ChildPress {
        QPointF at;
        std::uint64_t timestamp = 0;
        bool listScrollsAcross = false;
        bool listScrollsDown = false;
    };
    std::optional<ChildPress> childPress_;
};

}  // namespace ui::qt
