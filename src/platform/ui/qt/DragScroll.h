// DragScroll: a scroll area whose content follows a sideways drag, as the tablet's scroll views followed the
// finger. Given a page width the area pages: when the drag ends the content turns, in 0.3 s, to the next or the
// previous page (a drag of a swipe's length, 60 points, or more) or back to the page it started on. A press while a
// turn runs ends that turn on its page first; so does turnTo().
//
// Presses that a child takes (a button) are no drags; a press that ends without moving stays a tap for the
// widgets under it. Threads: main thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "platform/ui/qt/PressTracker.h"

class QPropertyAnimation;
class QScrollArea;
class QWidget;

namespace ui::qt {

class DragScroll : public QObject {
  public:
    static constexpr int kTurnMs = 300;

    // Watches `area` (which owns this object); `pageWidth` 0 scrolls freely.
    explicit DragScroll(QScrollArea* area, int pageWidth = 0);

    int pageWidth() const { return pageWidth_; }
    int pageCount() const;
    // The page shown (or turned to while a turn runs).
    int page() const;
    // Shows `page` (clamped), turning to it when `animated`.
    void turnTo(int page, bool animated);
    bool turning() const;
    // Ends a running turn on its page.
    void finish();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int value() const;
    void setValue(int value);

    QScrollArea* area_;
    QPointer<QWidget> viewport_;
    int pageWidth_;
    PressTracker press_;
    int pressValue_ = 0;
    int pressPage_ = 0;
    int target_ = 0;  // the page of the running turn
    QPointer<QPropertyAnimation> turn_;
};

}  // namespace ui::qt
