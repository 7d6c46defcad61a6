#include "app/shell/XoStatusConnect.h"

#include "platform/dispatch/MainQueue.h"

namespace app {

XoStatusConnect::XoStatusConnect(ui::Rect frame) : frame_(frame), label_({0, 0, frame.width(), frame.height()}) {
    label_.setAlignment(ui::TextAlignment::center);
    label_.setAlpha(0.0);
}

void XoStatusConnect::internalChangeBackground(std::u16string image) {
    ++fades_;
    viewAlpha_ = 0.0;
    label_.setAlpha(0.0);
    notifyChanged();
    // Each change completes on its own; a later change completes later, so its look is the one that stays.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::asyncAfter(platform::Interval(kFadeSeconds), [weak, image = std::move(image)]() {
        auto self = std::static_pointer_cast<XoStatusConnect>(weak.lock());
        if (!self) {
            return;
        }
        self->background_ = ui::ImageName{image};
        self->viewAlpha_ = 1.0;
        self->label_.setAlpha(1.0);
        self->notifyChanged();
    });
}

void XoStatusConnect::cambiarFondoAlertaConTexto(std::u16string text) {
    internalChangeBackground(kAlertImage);
    label_.setText(std::move(text));
    notifyChanged();
}

void XoStatusConnect::cambiarFondoErrorConTexto(std::u16string text) {
    internalChangeBackground(kErrorImage);
    label_.setText(std::move(text));
    notifyChanged();
}

void XoStatusConnect::cambiarFondoInfoConTexto(std::u16string text) {
    internalChangeBackground(kInfoImage);
    label_.setText(std::move(text));
    notifyChanged();
}

void XoStatusConnect::cambiarFondoAlerta() {
    internalChangeBackground(kAlertImage);
}
void XoStatusConnect::cambiarFondoError() {
    internalChangeBackground(kErrorImage);
}
void XoStatusConnect::cambiarFondoInfo() {
    internalChangeBackground(kInfoImage);
}

}  // namespace app
