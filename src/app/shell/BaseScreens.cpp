#include "app/shell/BaseScreens.h"

#include "app/shell/Texts.h"
#include "app/shell/XoSettingController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/Navigator.h"

namespace app {

XoPDVGeneric::XoPDVGeneric(ui::TableStyle style, std::u16string pdvKey) : style_(style), pdvKey_(std::move(pdvKey)) {
    registerClass();
}

void XoPDVGeneric::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UITableViewController");
}

double XoPDVGeneric::headerPadding() const {
    return padding_;
}

void XoPDVGeneric::viewDidLoad() {
    setHeaderPaddler();
}

void XoPDVGeneric::viewWillAppear() {
    setViewConfiguration();
    setAlpha(1.0);
}

void XoPDVGeneric::setHeaderPaddler() {
    padding_ = ui::isPortrait(orientation_) ? 100 : 50;
    notifyChanged();
}

void XoPDVGeneric::setViewConfiguration() {
    if (ui::isPortrait(orientation_)) {
        backHidden_ = false;
        parentBackground_ = PatternColor{{u"Fondo_port.png"}};
        addPopoverButton();
    } else {
        backHidden_ = true;
        parentBackground_.reset();  // clear
        rightButton_.reset();
    }
    notifyChanged();
}

void XoPDVGeneric::addPopoverButton() {
    rightButton_ = texts::kMenu;
}

void XoPDVGeneric::showPopOver() {
    auto* nav = navigator();
    if (popover_ && nav && nav->popover() == popover_) {
        nav->dismissPopover();
    }
    if (!popover_ && delegate_) {
        popover_ = delegate_->getRootViewForGeneric();
        if (auto* aware = dynamic_cast<XoPopoverAware*>(popover_.get())) {
            aware->itsPopOver();
        }
    }
    if (popover_ && nav) {
        // The "Menú" button sits at the right of the navigation bar; the arrow points up at it.
        nav->showPopover(popover_, {320, 700}, shared_from_this(), {640, 0, 60, 44}, ui::kArrowUp);
    }
}

void XoPDVGeneric::viewWillDisappear() {
    setAlpha(0.0);
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::asyncAfter(platform::Interval(kFadeSeconds), [weak]() {
        auto self = std::static_pointer_cast<XoPDVGeneric>(weak.lock());
        if (self && self->popover_ && self->navigator() && self->navigator()->popover() == self->popover_) {
            self->navigator()->dismissPopover();
        }
        XoSettingController::removeLastController();
    });
}

void XoPDVGeneric::navigateBack() {
    if (auto* nav = navigator(); nav && pane()) {
        nav->popTo(*pane(), 1, false);
    }
}

void XoDetailViewController::setBackground() {
    if (ui::isPortrait(orientation_)) {
        parentBackground_ = PatternColor{{u"Fondo_port.png"}};
    } else {
        parentBackground_.reset();
    }
    notifyChanged();
}

}  // namespace app
