/*
 * Runs the menu that sits beside an activity detail and keeps the master and detail panes in step.
 * A row number becomes a title in buttonTitle, and taps pass through the same lookup, so a row
 * without a title does nothing. The menu can go by its exit row, by finishing, by the detail
 * leaving its own pane, or by the jump to the partner. The flags left_, navigatePDV_ and
 * detailCovered_ tell these apart, so that the exit is reported once and the detail is popped only
 * when it should go too.
 */
#include "app/activity/XoActivityRoot.h"

#include <utility>

#include "app/activity/XoActivityDetail.h"
#include "app/shell/AppContext.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoSettingController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Color.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace rtexts = root_texts;

XoActivityRoot::XoActivityRoot(std::shared_ptr<XoActivityDetail> detail, RootViewController* menu)
    : detail_(std::move(detail)), menu_(menu) {}

// An empty result covers three cases alike: no detail, no activity in it, or an activity without a
// role. Callers read all of them as "no partner".
std::u16string XoActivityRoot::bpRol() const {
    return detail_ && detail_->act() ? detail_->act()->bpRol.value_or(u"") : std::u16string();
}

int XoActivityRoot::numberOfRows(int) const {
    return detail_ ? detail_->cuantasFilas() : 0;
}

std::optional<std::u16string> XoActivityRoot::buttonTitle(int row) const {
    // The count comes from the detail, so the finishing button at row 4 exists only while
    // cuantasFilas() gives 5 or more.
    if (row < 0 || row >= numberOfRows(0))
        return std::nullopt;
    const std::u16string rol = bpRol();
    // With the role ZCRPDV, rows 0, 1 and 4 give the PdV, exit and finish titles. Without a role
    // the exit moves up to row 0 and row 1 stays blank. Row 3 is the tall gap, which pushes row 4
    // down.
    switch (row) {
        case 0:
            if (rol.empty())
                return std::u16string(rtexts::kExit);
            return std::u16string(rol == u"ZCRPDV" ? rtexts::kPdv : rtexts::kDistributor);
        case 1:
            if (rol.empty())
                return std::nullopt;
            return std::u16string(rtexts::kExit);
        case 4:
            return std::u16string(rtexts::kFinish);
        default:
            return std::nullopt;
    }
}

ui::CellModel XoActivityRoot::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = *rowHeight(path);
    c.selectable = false;
    c.background = ui::Color::clear();
    if (const auto t = buttonTitle(path.row))
        c.texts = {*t};
    return c;
}

std::optional<ui::Color> XoActivityRoot::backgroundColor() const {
    return ui::Color::clear();
}

void XoActivityRoot::tapButton(int row) {
    // Row 0 needs no role check here, since actionNavigate turns into the exit when there is no
    // partner.
    const auto t = buttonTitle(row);
    if (!t)
        return;
    if (row == 0)
        actionNavigate();
    else if (row == 1)
        actionSalir();
    else if (row == 4 && finalizer_ && detail_)
        finalizer_(*detail_);
    else if (row == 4 && detail_)
        finalizarDesdeMenu();
}

void XoActivityRoot::finalizarDesdeMenu() {
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // Passing a callback takes over the closing that finalizar() would otherwise do itself, so the
    // closing is called here. The callback may run at once or after a survey, hence the weak
    // pointer: if the menu is gone by then, nothing happens.
    detail_->finalizar([weak] {
        const auto self = std::static_pointer_cast<XoActivityRoot>(weak.lock());
        if (!self || !self->detail_)
            return;
        self->detail_->preFinalizeActivityInBackGround();
        self->navigateBack();
    });
}

void XoActivityRoot::viewWillAppear() {
    auto& center = AppContext::current().notificationCenter();
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // The menu owns the detail, so a strong pointer captured here could tie the two in a cycle.
    if (detail_)
        detail_->setOnLeftPane([weak] {
            if (auto self = std::static_pointer_cast<XoActivityRoot>(weak.lock()))
                self->detailLeft();
        });
    covered_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(kDetailCoveredNotification), nullptr,
                                   [weak](const platform::Notification&) {
                                       if (auto self = std::static_pointer_cast<XoActivityRoot>(weak.lock()))
                                           self->detailCovered_ = true;
                                   }));
}

void XoActivityRoot::viewWillDisappear() {
    covered_.reset();
    if (!detail_)
        return;
    // Runs before the early returns, so edited comments are handled even when the detail stays on
    // its pane.
    detail_->chequearComentarios();
    if (detail_->showingForm())
        return;
    if (navigatePDV_)
        return;
    // The flag is spent on one disappearance: the detail stays this time, and goes the next time
    // unless it is covered again.
    if (detailCovered_) {
        detailCovered_ = false;
        return;
    }
    popDetail();
}

void XoActivityRoot::popDetail() {
    auto* n = AppContext::current().navigator;
    if (!n || !detail_)
        return;
    const auto stack = n->stack(ui::Pane::detail);
    // Only a detail on top is popped. A second call, or a call while another screen lies above it,
    // changes nothing.
    if (!stack.empty() && stack.back() == detail_)
        n->pop(ui::Pane::detail, true);
}

void XoActivityRoot::detailLeft() {
    if (left_ || navigatePDV_)
        return;
    auto* n = AppContext::current().navigator;
    if (!n)
        return;
    const auto stack = n->stack(ui::Pane::master);
    if (stack.empty() || stack.back().get() != this)
        return;  // the menu is leaving already (Salir, Finalizar)
    // Set before the pops, so a callback they trigger ends at the guard above.
    left_ = true;
    // The detail pane's way back leaves the visit as "Salir" does, breadcrumb included.
    XoSettingController::removeLastController();
    if (menu_)
        menu_->exit();
    navigateBack();
}

void XoActivityRoot::navigateBack() {
    if (detail_)
        detail_->chequearComentarios();
    auto* n = AppContext::current().navigator;
    if (!n)
        return;
    const auto stack = n->stack(ui::Pane::master);
    if (!stack.empty() && stack.back().get() == this)
        n->pop(ui::Pane::master, true);
}

void XoActivityRoot::actionSalir() {
    if (left_)
        return;
    left_ = true;
    XoSettingController::removeLastController();
    if (menu_)
        menu_->exit();
    navigateBack();
    popDetail();
}

void XoActivityRoot::actionNavigate() {
    if (bpRol().empty()) {
        actionSalir();
        return;
    }
    // A role that is not empty implies a detail, so detail_ needs no null check from here on.
    if (detail_->partnerBeingDeduplicated()) {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({u"Error", rtexts::kUnavailable, {u"OK"}, 0}, {});
        return;
    }
    // Set before the call because opening the partner can make this menu disappear, and
    // viewWillDisappear must then keep the detail. It is taken back on failure, so that a later
    // exit pops the detail as usual.
    navigatePDV_ = true;
    if (detail_->navigateToPDV()) {
        if (auto* n = AppContext::current().navigator)
            n->popTo(ui::Pane::master, 0, false);
    } else {
        navigatePDV_ = false;
    }
}

void registerActivityDetail() {
    XoActivityDetail::registerClass();
    MenuScreens::registerScreen(MenuScreen::activityDetail, [](const MenuScreenRequest& request) -> ui::ScreenPtr {
        if (!request.activity)
            return nullptr;
        DetailRequest r;
        r.id = request.activity->id;
        r.closed = request.activity->kind == MenuActivity::Kind::closed;
        r.type = request.forActType ? 1 : 0;
        auto detail = std::make_shared<XoActivityDetail>(std::move(r), kolvaActivityDetailStore());
        // The opener keeps this raw pointer, so the menu controller has to outlive the detail.
        RootViewController* menu = request.menu;
        detail->setPartnerOpener([menu](const std::u16string& n, const std::u16string& rol, const std::u16string& id) {
            if (menu)
                menu->selectedNavigateToPDV(n, rol, id);
        });
        return detail;
    });
    MenuScreens::registerScreen(MenuScreen::activityRoot, [](const MenuScreenRequest& request) -> ui::ScreenPtr {
        // A null detail and a screen of another type both end as null here, and no menu is built.
        auto detail = std::dynamic_pointer_cast<XoActivityDetail>(request.detail);
        if (!detail)
            return nullptr;
        return std::make_shared<XoActivityRoot>(std::move(detail), request.menu);
    });
}

}  // namespace app
