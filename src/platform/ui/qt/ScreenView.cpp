#include "platform/ui/qt/ScreenView.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QGraphicsOpacityEffect>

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
    refreshedFor_ = screen_->changeCount();
    const double alpha = screen_->alpha();
    if (alpha >= 1.0) {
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
    const double dx = delta.x(), dy = delta.y();
    if (std::fabs(dx) >= kSwipeDistance && std::fabs(dx) > 2 * std::fabs(dy)) {
        screen->swipe(dx < 0 ? SwipeDirection::left : SwipeDirection::right);
    } else if (std::fabs(dy) >= kSwipeDistance && std::fabs(dy) > 2 * std::fabs(dx)) {
        screen->swipe(dy < 0 ? SwipeDirection::up : SwipeDirection::down);
    }
}

}  // namespace ui::qt
