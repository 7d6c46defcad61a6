#include "platform/ui/qt/ScreenView.h"

#include <QtWidgets/QGraphicsOpacityEffect>

namespace ui::qt {

ScreenView::ScreenView(ScreenPtr screen, QWidget* parent) : QWidget(parent), screen_(std::move(screen)) {
    if (screen_) {
        screen_->setChangedObserver([this] { refresh(); });
    }
}

ScreenView::~ScreenView() {
    if (screen_) {
        screen_->setChangedObserver(nullptr);
    }
}

void ScreenView::refresh() {
    if (!screen_) {
        return;
    }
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

}  // namespace ui::qt
