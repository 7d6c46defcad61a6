/*
 * Applies the orientation to the detail pane's screens and runs their portrait menu. Loading sets
 * the table's padding, and each appearance works out the back button, the parent's background and
 * the menu button again from orientation_, so a changed orientation shows only after those methods
 * run. PortraitMenu keeps one menu screen per owner and compares it with the navigator's popover
 * to know whether it is open.
 */
#include "app/shell/BaseScreens.h"

#include "app/shell/Texts.h"
#include "app/shell/XoSettingController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/Navigator.h"

namespace app {

std::optional<PatternColor> orientationBackground(ui::Orientation o) {
    if (ui::isPortrait(o))
        return PatternColor{{u"Fondo_port.png"}};
    return std::nullopt;  // clear
}

bool backButtonHiddenFor(ui::Orientation o, bool keepInLandscape) {
    return !ui::isPortrait(o) && !keepInLandscape;
}

std::optional<std::u16string> PortraitMenu::buttonTitle(ui::Orientation o) {
    if (ui::isPortrait(o))
        return std::u16string(texts::kMenu);
    return std::nullopt;
}

bool PortraitMenu::shown(const ui::Navigator* nav) const {
    // Without the content_ test, a menu not yet made and a navigator with no popover could compare
    // equal as two nulls.
    return content_ && nav && nav->popover() == content_;
}

void PortraitMenu::dismissIfShown(ui::Navigator* nav) const {
    if (shown(nav))
        nav->dismissPopover();
}

void PortraitMenu::show(ui::Navigator* nav, const ui::ScreenPtr& anchor, ui::Size size,
                        const std::function<ui::ScreenPtr()>& make) {
    dismissIfShown(nav);
    // A make that returns null leaves content_ empty, so the next press tries again.
    if (!content_ && make)
        content_ = make();
    if (content_ && nav)
        nav->showPopover(content_, size, anchor, kButtonRect, ui::kArrowUp);
}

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
    backHidden_ = backButtonHiddenFor(orientation_);
    setHidesBackButton(backHidden_);
    parentBackground_ = orientationBackground(orientation_);
    if (ui::isPortrait(orientation_))
        addPopoverButton();
    else
        rightButton_.reset();
    notifyChanged();
}

void XoPDVGeneric::addPopoverButton() {
    rightButton_ = PortraitMenu::buttonTitle(ui::Orientation::portrait);
}

void XoPDVGeneric::showPopOver() {
    menu_.show(navigator(), shared_from_this(), {320, 700}, [this]() -> ui::ScreenPtr {
        // A menu given by the opener wins over the delegate's. This runs only while the menu has
        // no content, so one set after that has no effect.
        auto menu = popShowController_;
        if (!menu && delegate_)
            menu = delegate_->getRootViewForGeneric();
        if (auto* aware = dynamic_cast<XoPopoverAware*>(menu.get()))
            aware->itsPopOver();
        return menu;
    });
}

void XoPDVGeneric::viewWillDisappear() {
    setAlpha(0.0);
    // The weak pointer lets the screen go during the 0.1 s wait. The breadcrumb removal below
    // stands outside the test and so runs even then.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::asyncAfter(platform::Interval(kFadeSeconds), [weak]() {
        auto self = std::static_pointer_cast<XoPDVGeneric>(weak.lock());
        if (self)
            self->menu_.dismissIfShown(self->navigator());
        XoSettingController::removeLastController();
    });
}

void XoPDVGeneric::navigateBack() {
    if (auto* nav = navigator(); nav && pane()) {
        nav->popTo(*pane(), 1, false);
    }
}

void XoDetailViewController::setBackground() {
    parentBackground_ = orientationBackground(orientation_);
    notifyChanged();
}

}  // namespace app
