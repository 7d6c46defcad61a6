/*
 * Ties a widget to its controller: a change in the controller leads to refresh(), and mouse input
 * travels back as drag and swipe calls. Swipes take one of two routes, the widget's own release
 * handler or, after takeSwipesOverChildren(), an event filter on the whole application, and both
 * judge the drag with swipeOf(). The flag that turns the filter on also silences the handler's
 * swipe, so that one drag isn't reported twice.
 */
#include "platform/ui/qt/ScreenView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace ui::qt {

ScreenView::ScreenView(ScreenPtr screen, QWidget* parent) : QWidget(parent), screen_(std::move(screen)) {
    if (screen_) {
        observation_ = screen_->observeChanges([this] {
            if (refreshedFor_ != screen_->changeCount()) {
                refresh();
            }
        });
    }
}

ScreenView::~ScreenView() = default;

void ScreenView::refresh() {
    if (!screen_) {
        return;
    }
    // Recorded before the rest: an override that calls this base first then has the count in place
    // while its own work runs, and a second notice of the same change starts no nested refresh.
    refreshedFor_ = screen_->changeCount();
    const double alpha = screen_->alpha();
    if (alpha >= 1.0) {
        // Qt deletes the effect it replaces, so a pointer to the old one must not be kept across
        // this call.
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
    update();
}

namespace {

// The swipe a drag by `delta` makes, if any.
std::optional<SwipeDirection> swipeOf(QPointF delta) {
    // A delta of (-80, 30) is a swipe to the left, as 80 reaches 60 and is more than twice 30.
    // (-80, 45) is none: 80 is less than 90, and 45 is too short for a vertical one.
    const double dx = delta.x(), dy = delta.y();
    if (std::fabs(dx) >= ScreenView::kSwipeDistance && std::fabs(dx) > 2 * std::fabs(dy))
        return dx < 0 ? SwipeDirection::left : SwipeDirection::right;
    if (std::fabs(dy) >= ScreenView::kSwipeDistance && std::fabs(dy) > 2 * std::fabs(dx))
        return dy < 0 ? SwipeDirection::up : SwipeDirection::down;
    return std::nullopt;
}

}  // namespace

bool listScrollsAt(const QWidget* widget, const QWidget* page, Qt::Orientation orientation) {
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
            const QScrollBar* bar =
                orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
            // A bar with no range leaves the question to the areas further out, up to but without
            // `page`.
            if (bar->maximum() > 0)
                return true;
        }
    return false;
}

void ScreenView::takeSwipesOverChildren() {
    if (swipesOverChildren_)
        return;
    swipesOverChildren_ = true;
    // Every press reaches the application's filters before the widget under it, whichever child that is.
    QCoreApplication::instance()->installEventFilter(this);
}

bool ScreenView::eventFilter(QObject* watched, QEvent* event) {
    // Application filters also see events of objects that are no widgets, such as windows; passing
    // those over makes the cast below valid.
    if (!swipesOverChildren_ || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press the child leaves to its parents comes by again for each of them: the first one counts.
        if (mouse->button() != Qt::LeftButton || (childPress_ && childPress_->timestamp == mouse->timestamp()) ||
            !(widget == this || isAncestorOf(widget)))
            return false;
        childPress_ = ChildPress{mouse->globalPosition(), mouse->timestamp(),
                                 listScrollsAt(widget, this, Qt::Horizontal), listScrollsAt(widget, this, Qt::Vertical)};
    } else if (event->type() == QEvent::MouseButtonRelease && childPress_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Copied and cleared first, so the press is used up whatever comes of it, and the same
        // release passed on to a parent finds none.
        const ChildPress press = *childPress_;
        childPress_.reset();
        const std::optional<SwipeDirection> swipe = swipeOf(mouse->globalPosition() - press.at);
        if (!swipe)
            return false;
        const bool across = *swipe == SwipeDirection::left || *swipe == SwipeDirection::right;
        if (across ? press.listScrollsAcross : press.listScrollsDown)
            return false;
        // After the release has reached its widget, which the swipe may take away: a posted call.
        QMetaObject::invokeMethod(
            this,
            [this, swipe] {
                // The widget is the context of the posted call, so Qt drops the call if the widget
                // is destroyed before it runs. The local copy keeps the controller alive if the
                // swipe destroys the widget.
                if (const ScreenPtr screen = screen_)
                    screen->swipe(*swipe);
            },
            Qt::QueuedConnection);
    }
    return false;
}

void ScreenView::mousePressEvent(QMouseEvent* event) {
    dragStart_ = event->position();
    if (screen_) {
        screen_->beginDrag({event->position().x(), event->position().y()});
    }
}

void ScreenView::mouseMoveEvent(QMouseEvent* event) {
    if (dragStart_ && screen_) {
        screen_->moveDrag({event->position().x(), event->position().y()});
    }
}

void ScreenView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragStart_) {
        return;
    }
    const QPointF delta = event->position() - *dragStart_;
    dragStart_.reset();
    // Keep the controller alive through its own intents, which may remove this widget.
    const ScreenPtr screen = screen_;
    if (!screen) {
        return;
    }
    screen->endDrag({event->position().x(), event->position().y()});
    // With swipes over the children, the filter has seen this release too.
    if (const std::optional<SwipeDirection> swipe = swipeOf(delta); swipe && !swipesOverChildren_)
        screen->swipe(*swipe);
}

}  // namespace ui::qt
