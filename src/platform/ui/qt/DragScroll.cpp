/*
 * Turns mouse events on a scroll area's viewport into values of its horizontal scroll bar, which
 * holds the position. A press notes the bar's value and the page, moves set the bar relative to
 * that value, and the release picks a page by the length of the drag and passes it to turnTo(),
 * which animates the bar. While that animation runs, the page is the one being turned to, not the
 * one the bar is at. A running turn must be ended before a press or a new turn reads or moves the
 * bar.
 */
#include "platform/ui/qt/DragScroll.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/ui/qt/ScreenView.h"

namespace ui::qt {

DragScroll::DragScroll(QScrollArea* area, int pageWidth)
    : QObject(area), area_(area), viewport_(area->viewport()), pageWidth_(pageWidth) {
    // The content's own children pass the presses they do not take on to the viewport.
    viewport_->installEventFilter(this);
}

int DragScroll::value() const {
    return area_->horizontalScrollBar()->value();
}

void DragScroll::setValue(int value) {
    area_->horizontalScrollBar()->setValue(value);
}

int DragScroll::pageCount() const {
    const int max = area_->horizontalScrollBar()->maximum();
    if (pageWidth_ <= 0 || max <= 0)
        return 1;
    // Rounded up, so that a last page narrower than the others counts too. With a maximum of 1000
    // and pages of 400 the result is 4: the pages start at 0, 400, 800 and 1000.
    return (max + pageWidth_ - 1) / pageWidth_ + 1;
}

int DragScroll::page() const {
    // In the middle of a turn the bar stands between pages, and rounding its value could still
    // give the old one.
    if (turning())
        return target_;
    if (pageWidth_ <= 0)
        return 0;
    return std::clamp(static_cast<int>(std::lround(1.0 * value() / pageWidth_)), 0, pageCount() - 1);
}

bool DragScroll::turning() const {
    // The animation deletes itself after its end, and the guarded pointer is null from then on.
    return turn_ && turn_->state() == QAbstractAnimation::Running;
}

void DragScroll::finish() {
    if (turning())
        turn_->setCurrentTime(turn_->totalDuration());  // at its end: it stops on the page
}

void DragScroll::turnTo(int page, bool animated) {
    // An older turn still running would go on writing to the same bar against the new one.
    finish();
    const int last = pageCount() - 1;
    target_ = std::clamp(page, 0, last);
    // The last page may start short of a full page width: with a maximum of 1000, page 3 of width
    // 400 stops at 1000, not 1200.
    const int to = std::min(target_ * std::max(0, pageWidth_), area_->horizontalScrollBar()->maximum());
    if (!animated || to == value()) {
        setValue(to);
        return;
    }
    auto* animation = new QPropertyAnimation(area_->horizontalScrollBar(), "value", area_);
    animation->setObjectName(QStringLiteral("pageTurn"));
    animation->setDuration(kTurnMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(value());
    animation->setEndValue(to);
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [animation] {
        // deleteLater() leaves the object a child of the area until the event loop runs again.
        // Without its name it is no longer found as a running page turn.
        animation->setObjectName(QString());
        animation->deleteLater();
    });
    turn_ = animation;
    animation->start();
}

bool DragScroll::eventFilter(QObject* watched, QEvent* event) {
    // Only the stored viewport: the area may be going already while its viewport still has events.
    if (watched != viewport_ || !event->isPointerEvent())
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            // Must come before the value is read, or the drag would start from a place between
            // pages while the animation still moved the bar.
            finish();
            press_.press(e->globalPosition());
            pressValue_ = value();
            pressPage_ = page();
            return true;  // the drag is the area's, not the view's beneath it
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!press_.pressed())
                return false;
            press_.move(e->globalPosition());
            // Measured from the press and not from the last move, so rounding does not add up.
            // Dragging 50 to the left from value 400 gives 450.
            if (press_.dragging())
                setValue(pressValue_ - static_cast<int>(std::lround(e->globalPosition().x() - press_.start().x())));
            return press_.dragging();
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!press_.pressed() || e->button() != Qt::LeftButton)
                return false;
            const double dx = e->globalPosition().x() - press_.start().x();
            if (press_.release())
                return false;  // a tap
            if (pageWidth_ > 0) {
                // A drag to the left goes forward, one to the right goes back. A shorter drag
                // gives step 0 and turns back to the page of the press; turnTo() keeps the result
                // within the pages.
                const int step = dx <= -ScreenView::kSwipeDistance ? 1 : dx >= ScreenView::kSwipeDistance ? -1 : 0;
                turnTo(pressPage_ + step, true);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ui::qt
