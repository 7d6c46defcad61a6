/*
 * Runs the screen of one distributor: it loads the record, rebuilds the information table and menu
 * from it, and turns menu taps, dashboard links and breadcrumb choices into pushes, pops and
 * full-screen pages. A tap goes from the menu through its delegate to navigateSelectedPath(),
 * which ends in openSubscreen() or presentModal(). Root and non-root details share these paths and
 * branch on isRoot_. The flags cuadroMando_, pushing_, pushInPortrait_ and uncoveredByTrim_ must
 * be set before the navigator acts, because the life-cycle methods read them to tell a covered
 * screen from one being left.
 */
#include "app/dashboards/DSTRBDetail.h"

#include "app/dashboards/DstrbLooks.h"
#include "app/dashboards/DstrbTexts.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/BackendSession.h"
#include "app/shell/BreadcrumbLink.h"
#include "app/shell/ContainerCells.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/PartnerScreens.h"
#include "app/shell/SectionNavigation.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = dstrb_texts;

namespace {

constexpr char16_t kDstrbActivityRole[] = u"D";
constexpr double kDstrbSpacerRoot = 80;
constexpr double kDstrbSpacerLandscape = 20;
constexpr int kDstrbSections = 3;
constexpr char kDstrbHistoryPath[] = "/kolvaetweb/ldap/Ldap_servlet";
constexpr char kDstrbActionPlansPath[] = "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/planesAccion.html";

}  // namespace

// The section menu.

int DSTRBDAgrup::numberOfRows(int section) const {
    // The second row appears with the reload after a tap: a root menu with the chosen path {1, 0}
    // answers 2 here, a non-root one still 1.
    if (section == kActividades && isRoot_ && selectedPath_ && selectedPath_->section == kActividades)
        return 2;
    return section >= 0 && section < kSectionCount ? 1 : 0;
}

ui::CellModel DSTRBDAgrup::cell(ui::IndexPath p) const {
    static const char16_t* const kTitles[] = {t::kDatosLogisticos, t::kActividades, t::kCuentaResultados,
                                              t::kInformeCompras,  t::kComentario,  t::kPersonasContacto,
                                              t::kPlanesAccion};
    ui::CellModel c;
    c.height = kRowHeight;
    if (p.section < 0 || p.section >= kSectionCount)
        return c;
    // Only the activities section can have a row 1, so the row number is enough to pick this
    // title.
    const std::u16string title = p.row == 1 ? t::kHistorial : kTitles[p.section];
    c.texts = {title};
    c.font = XoColorSelector::fontForTextWithSize(kDstrbFontSize);
    c.textColor = XoColorSelector::colorForText();
    const bool chosenSection = selectedPath_ && selectedPath_->section == p.section;
    // The chosen entry loses its arrow, while the row under it keeps one because it opens a page
    // of its own.
    c.accessory = chosenSection && p.row == 0 ? ui::Accessory::none : ui::Accessory::disclosure;
    if (chosenSection && p.row > 0) {
        // The rows under the chosen entry stand right-aligned.
        ui::DisplayList d;
        d.text({15, 0, ui::kMasterWidth - 50, kRowHeight}, title, *c.font, *c.textColor, ui::TextAlignment::right);
        c.drawing = std::move(d);
    }
    return c;
}

void DSTRBDAgrup::tapRow(ui::IndexPath p) {
    // The pointer is null once the owning detail is gone, and a tap then does nothing.
    if (delegate_)
        delegate_->navigateSelectedPath(p);
}

// The detail.

DSTRBDetail::DSTRBDetail(bool isRoot, std::optional<std::u16string> distKey, std::shared_ptr<DstrbStore> store)
    : isRoot_(isRoot), distKey_(std::move(distKey)), store_(std::move(store)), title_(t::kInformacionDistribuidor) {
    registerClass();
    // Without a key the table has no sections until addDataToDetail() brings one.
    if (distKey_) {
        reseller_ = store_->info(*distKey_);
        numSection_ = kDstrbSections;
        numRows_ = 1;
    }
    // No shared pointer owns the object during construction, so neither reload() nor what it calls
    // on this detail may use shared_from_this().
    reload();
}

DSTRBDetail::~DSTRBDetail() {
    // agrup() hands out shared pointers, so the menu can outlive this detail; its raw back pointer
    // has to be cleared.
    if (agrup_)
        agrup_->setDelegate(nullptr);
    // openDashboard() and openActionPlans() register this detail by raw pointer, which must not
    // stay behind.
    BreadcrumbLink::releaseBreadcrumb(this);
}

void DSTRBDetail::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UITableViewController");
    DSTRBComment::registerClass();
    DSTRBLogic::registerClass();
}

ui::Navigator* DSTRBDetail::nav() const {
    // Falls back to the application's navigator when the screen has none of its own. The result
    // can still be null, so callers test it.
    return navigator() ? navigator() : AppContext::current().navigator;
}

DetailListDelegate* DSTRBDetail::listDelegate(ui::ScreenPtr& hold) const {
    // The caller's hold owns the list for as long as the raw result is used. The result is null
    // when the list is gone or is not a DetailListDelegate.
    hold = delegate_.lock();
    return dynamic_cast<DetailListDelegate*>(hold.get());
}

// Passes the choice on so that screen and menu agree. It does not redraw the menu; reload() does
// that.
void DSTRBDetail::setSelectedPath(std::optional<ui::IndexPath> p) {
    selectedPath_ = p;
    if (agrup_)
        agrup_->setSelectedPath(p);
}

void DSTRBDetail::reload() {
    // A new general-information table each time, with its own field and flag.
    header_ = distKey_ ? std::make_shared<DSTRBDHeader>(*distKey_, reseller_, store_) : nullptr;
    if (header_) {
        header_->setWidth(isRoot_ ? ui::kMasterWidth : ui::kDetailWidth);  // the copy lies in the menu pane
        header_->viewDidLoad();
    }
    // The menu is created once and then only updated, so a pointer taken from agrup() stays
    // current across reloads, unlike the header's.
    if (!agrup_) {
        agrup_ = std::make_shared<DSTRBDAgrup>();
        agrup_->setDelegate(this);
    }
    agrup_->setIsRoot(isRoot_);
    agrup_->setSelectedPath(selectedPath_);
    agrup_->notifyChanged();
    notifyChanged();
}

ui::CellModel DSTRBDetail::cell(ui::IndexPath p) const {
    // The rows only reserve height; the information table and the menu are screens with table
    // sources of their own.
    return containerSpacerCell(rowHeight(p));
}

std::optional<double> DSTRBDetail::rowHeight(ui::IndexPath p) const {
    switch (p.section) {
        case 0:
            return isRoot_ || ui::isPortrait(orientation_) ? kDstrbSpacerRoot : kDstrbSpacerLandscape;
        case 1:
            return dstrbHeaderRowHeight(reseller_ ? &*reseller_ : nullptr);
        default:
            // Seven menu rows of 40 take 280, and the extra history row makes it 320, so both
            // states fit this fixed height before any spacing of the table.
            return kMenuHeight;
    }
}

// Loading a distributor.

void DSTRBDetail::addDataToDetail(const std::optional<std::u16string>& key) {
    menu_.dismissIfShown(nav());
    // Must come before the read below and before reload(): choosing the same distributor again
    // then reads the new address, and the old header is still there to store its edit.
    if (header_)
        header_->actualizarEmail();
    distKey_ = key;
    if (distKey_) {
        reseller_ = store_->info(*distKey_);
        numRows_ = 1;
        numSection_ = kDstrbSections;
    } else {
        reseller_.reset();
    }
    reload();
}

// Life cycle.

void DSTRBDetail::viewWillAppear() {
    title_ = t::kInformacionDistribuidor;
    // From here a disappearance counts as leaving, unless navigateSelectedPath() sets the flag
    // again.
    pushing_ = false;
    notifyChanged();
}

void DSTRBDetail::viewDidAppear() {
    if (isRoot_)
        return;
    // Shown only between the trim and the next section, it leaves the section menu on the menu pane.
    if (uncoveredByTrim_)
        return;
    ui::ScreenPtr hold;
    if (auto* list = listDelegate(hold); list && !list->lastNavigationObject())
        list->popLastObject();
}

void DSTRBDetail::viewWillDisappear() {
    lastOrientation_ = orientation_;
    // When a section is being pushed the detail stays underneath, so its breadcrumb entry is kept;
    // otherwise the entry goes with the screen.
    if (!pushing_ && !isRoot_)
        XoSettingController::removeLastController();
    // A full-screen page only covers the detail, so the list is not told that the view ended.
    if (cuadroMando_)
        return;
    // pushInPortrait_ tells a section opened in portrait from a real departure; only the latter
    // ends the list's view.
    if (!isRoot_ && ui::isPortrait(lastOrientation_) && !pushInPortrait_) {
        ui::ScreenPtr hold;
        if (auto* list = listDelegate(hold))
            list->viewEnd();
    }
}

void DSTRBDetail::viewDidDisappear() {
    // Cleared here and not earlier, because viewWillDisappear() has to read it first.
    pushInPortrait_ = false;
    title_ = t::kAtras;
    // The menu leaves the menu pane: the section it opened goes back to the detail pane's container.
    if (isRoot_ && !cuadroMando_)
        detailSectionBack(nav());
    // What was typed into the e-mail is stored when the detail leaves the screen.
    if (header_ && header_->isModify())
        header_->actualizarEmail();
}

// Sections.

void DSTRBDetail::setLastController() {
    auto* n = nav();
    // Any chosen entry other than logistics leaves the detail pane as it is.
    if (!n || (selectedPath_ && selectedPath_->section != DSTRBDAgrup::kLogistica))
        return;
    const auto detail = n->stack(ui::Pane::detail);
    // A detail on top is never dropped, nor the last screen of the pane. With a detail and a
    // comment stacked, the comment goes and the detail remains.
    if (detail.empty() || dynamic_cast<DSTRBDetail*>(detail.back().get()) || detail.size() < 2)
        return;
    // The section pushed next covers the detail under the top again at once.
    const auto under = std::dynamic_pointer_cast<DSTRBDetail>(detail[detail.size() - 2]);
    // The flag brackets the pop, so a viewDidAppear() run inside it returns early instead of
    // taking an object off the list. If the screen below is no detail, the pop happens without it.
    if (under)
        under->uncoveredByTrim_ = true;
    n->pop(ui::Pane::detail, false);
    if (under)
        under->uncoveredByTrim_ = false;
}

std::shared_ptr<DstrbSubscreen> DSTRBDetail::subscreen(std::shared_ptr<DstrbSubscreen> s) {
    // The subscreen is handed a weak reference, so this call adds no ownership of the detail. It
    // needs a detail already held by a shared pointer; before that the reference would be empty.
    s->setOwner(weak_from_this());
    return s;
}

void DSTRBDetail::openSubscreen(const ui::ScreenPtr& screen, ui::IndexPath path) {
    auto* n = nav();
    if (!n)
        return;
    XoSettingController::addController(*screen);
    detailController_ = screen;
    if (!isRoot_) {
        // The copy the list puts on the menu pane reads the distributor again: it shows the e-mail typed here.
        if (header_ && header_->isModify())
            header_->actualizarEmail();
        ui::ScreenPtr hold;
        // The mirror is arranged before the push, and only while the list is alive and getRoot()
        // yields something; a root detail skips this and just pushes.
        if (auto* list = listDelegate(hold); list && list->getRoot())
            list->willNavigateWithDetailController(screen, path, key());
    }
    n->push(ui::Pane::detail, screen, true);
}

void DSTRBDetail::navigateSelectedPath(ui::IndexPath path) {
    if (!distKey_)
        return;
    isPushed_ = true;
    // Set before any push or pop below, so that the disappearance they cause is not taken for
    // leaving the distributor.
    pushing_ = true;
    if (ui::isPortrait(orientation_))
        pushInPortrait_ = true;
    auto* n = nav();
    if (!n)
        return;
    // A copy, so the key stays the same for the whole call even if the detail is given another
    // distributor meanwhile.
    const std::u16string k = *distKey_;
    switch (path.section) {
        case DSTRBDAgrup::kLogistica: {
            if (isRoot_) {
                const auto detail = n->stack(ui::Pane::detail);
                // Logistics already on top stays as it is; another top may be dropped first, so
                // that sections replace each other rather than pile up.
                if (!detail.empty() && dynamic_cast<DSTRBLogic*>(detail.back().get()))
                    return;
                setLastController();
            }
            openSubscreen(subscreen(std::make_shared<DSTRBLogic>(k, store_)), path);
            break;
        }
        case DSTRBDAgrup::kActividades: {
            // The history row exists in the root menu alone. The chosen path is left untouched, so
            // the row is still there when the page closes.
            if (isRoot_ && path.row == 1) {
                cuadroMando_ = true;
                openHistory();
                break;
            }
            // The choice is recorded and redrawn before the push, which is what brings up the
            // history row in a root menu. It holds even when no activities screen can be made.
            setSelectedPath(path);
            const auto& make = PartnerScreens::current().activities;
            auto activities = make ? make(k, kDstrbActivityRole) : nullptr;
            reload();
            if (activities)
                openSubscreen(activities, path);
            break;
        }
        case DSTRBDAgrup::kCuentaResultados:
        case DSTRBDAgrup::kInformeCompras:
            openDashboard(path);
            break;
        case DSTRBDAgrup::kComentario:
            openSubscreen(subscreen(std::make_shared<DSTRBComment>(k, store_)), path);
            break;
        case DSTRBDAgrup::kContactos: {
            if (isRoot_)
                setLastController();
            const auto& make = PartnerScreens::current().contacts;
            // Neither a factory nor a screen from it is guaranteed; if one is missing, the tap
            // opens nothing.
            if (auto contacts = make ? make(k, this) : nullptr)
                openSubscreen(contacts, path);
            break;
        }
        case DSTRBDAgrup::kPlanesAccion:
            openActionPlans();
            break;
        default:
            break;
    }
}

void DSTRBDetail::openDashboard(ui::IndexPath path) {
    BALMORID_NONAMEAppDelegate::setActivities(true);
    BreadcrumbLink::catchBreadcrumb(this);
    // Set before the page is presented: viewWillDisappear() then returns early, and
    // viewDidDisappear() leaves an open section in the detail pane.
    cuadroMando_ = true;
    MenuNavigation::setStatus(MenuNavStatus::mando);
    const std::u16string k = key();
    ui::ScreenPtr dashboard;
    if (path.section == DSTRBDAgrup::kCuentaResultados) {
        auto d = std::make_shared<ProfitLossDashboard>(true, k);
        // Both delegate parts are taken by this detail, so the links and the closing calls come
        // back to the screen that opened the dashboard.
        d->setCuadroDeMandoDelegate(this);
        d->setDelegateDist(this);
        dashboard = d;
    } else {
        auto d = std::make_shared<DISTAgrupacionMarcaViewController>(k);
        d->setCuadroDeMandoDelegate(this);
        d->setDelegateDist(this);
        dashboard = d;
    }
    XoSettingController::addController(*dashboard);
    presentModal(dashboard);
}

std::string DSTRBDetail::obtenerURLPeticion() {
    const std::string base = backendBaseUrl();
    // An unconfigured back end gives an empty address rather than a bare path.
    return base.empty() ? base : base + kDstrbHistoryPath;
}

std::string DSTRBDetail::actionPlansUrl(const std::u16string& key) {
    const std::string base = backendBaseUrl();
    if (base.empty())
        return base;
    // Key and user are encoded separately, so a separator inside a value cannot split the query.
    // Key 123 and user ABC give "?dist=123&partner=ABC".
    return base + kDstrbActionPlansPath + "?dist=" + platform::percentEncode(key, platform::PercentSet::formValue) +
           "&partner=" +
           platform::percentEncode(XoSettingController::upperCaseSyncUser(), platform::PercentSet::formValue);
}

// Adds no breadcrumb entry and does not touch the menu status, unlike the action plans; the caller
// has already set cuadroMando_.
void DSTRBDetail::openHistory() {
    auto web = XoContenedorWeb::initConURL(obtenerURLPeticion(), kWebHistory, key(), u"");
    web->delegate = this;
    presentModal(web);
}

void DSTRBDetail::openActionPlans() {
    BALMORID_NONAMEAppDelegate::setActivities(true);
    BreadcrumbLink::catchBreadcrumb(this);
    cuadroMando_ = true;
    MenuNavigation::setStatus(MenuNavStatus::mando);
    auto web = XoContenedorWeb::initConURL(actionPlansUrl(key()), kWebActionPlans, true);
    web->addTimestamp = true;
    web->delegate = this;
    XoSettingController::addController(*web);
    presentModal(web);
}

void DSTRBDetail::presentModal(const ui::ScreenPtr& screen) {
    if (auto* n = nav())
        n->present(screen, ui::Presentation::fullScreen());
}

void DSTRBDetail::endModal() {
    auto* n = nav();
    if (!n)
        return;
    for (const auto& m : n->modals())
        n->dismiss(m);
}

// The dashboards' links.

void DSTRBDetail::distDatosLogis() {
    // Closing the page may release the last outside reference to this detail, so keep holds it
    // until the method ends. The other links do the same.
    auto keep = shared_from_this();
    endModal();
    navigateSelectedPath({DSTRBDAgrup::kLogistica, 0});
    // Cleared after the navigation, so disappearances during it still count as covered. The target
    // is a subscreen, so no full-screen page is left open.
    cuadroMando_ = false;
}

void DSTRBDetail::distActiv() {
    auto keep = shared_from_this();
    endModal();
    navigateSelectedPath({DSTRBDAgrup::kActividades, 0});
    cuadroMando_ = false;
}

void DSTRBDetail::distCR() {
    auto keep = shared_from_this();
    endModal();
    // Set again after endModal(), since a closing call may have cleared it. It stays set because
    // another dashboard opens next.
    cuadroMando_ = true;
    navigateSelectedPath({DSTRBDAgrup::kCuentaResultados, 0});
}

void DSTRBDetail::distIC() {
    auto keep = shared_from_this();
    endModal();
    cuadroMando_ = true;
    navigateSelectedPath({DSTRBDAgrup::kInformeCompras, 0});
}

void DSTRBDetail::distComment() {
    auto keep = shared_from_this();
    endModal();
    navigateSelectedPath({DSTRBDAgrup::kComentario, 0});
    cuadroMando_ = false;
}

// The breadcrumb.

void DSTRBDetail::navigateToIndex(int index) {
    auto* n = nav();
    if (!n)
        return;
    auto keep = shared_from_this();
    pile_ = true;
    n->dismissPopover();
    // Read before endModal(), as closing a dashboard may change the status this answer depends on.
    const bool mando = MenuNavigation::dashboardShown();
    endModal();
    ui::ScreenPtr hold;
    auto* list = listDelegate(hold);
    const bool hasDetailPane = isRoot_;
    const auto target = MenuNavigation::targetForRow(index);
    // Rows past the list (and a negative row, which the popover never sends) leave one screen.
    switch (target ? target->position : NavPosition::deeper) {
        case NavPosition::menu:
            // A root detail clears the sections from the detail pane itself, while a non-root one
            // leaves that side to the list. Both then return the master pane to its first screen.
            if (hasDetailPane)
                n->popTo(ui::Pane::detail, 0, true);
            else if (list)
                list->viewEnd();
            n->popTo(ui::Pane::master, 0, true);
            pushing_ = true;
            XoSettingController::removeNoRootControllers();
            break;
        case NavPosition::agenda: {
            // Coming from a dashboard, closing it has already uncovered the distributor, so
            // nothing is popped and only the status changes.
            if (mando) {
                MenuNavigation::setStatus(MenuNavStatus::noMando);
                break;
            }
            if (!hasDetailPane) {
                if (list)
                    list->viewEnd();
                break;
            }
            const auto detail = n->stack(ui::Pane::detail);
            const bool subscreenTop = !detail.empty() && (dynamic_cast<DSTRBLogic*>(detail.back().get()) ||
                                                          dynamic_cast<DSTRBComment*>(detail.back().get()));
            if (!subscreenTop)
                XoSettingController::removeLastController();
            MenuNavigation::setStatus(MenuNavStatus::noMando);
            n->popTo(ui::Pane::detail, 1, true);
            // The distributor's detail, shown again, takes this copy off the menu pane itself; a second pop would
            // take the list too, and the menu the front page.
            if (const auto master = n->stack(ui::Pane::master); !master.empty() && master.back() == keep)
                n->pop(ui::Pane::master, true);
            break;
        }
        case NavPosition::listOrActivity:
            n->pop(ui::Pane::detail, true);
            break;
        case NavPosition::partner:
        case NavPosition::activityTab:
        case NavPosition::deeper: {
            pile_ = false;
            const auto crumbs = XoSettingController::navViewControllers();
            const std::size_t count = crumbs ? crumbs->size() : 0;
            // With four breadcrumb entries, index 3 differs from the count, so one screen and its
            // entry go. Index 4 matches, and then only an activity history on top is popped. A
            // missing list counts as zero entries.
            if (count != static_cast<std::size_t>(index)) {
                n->pop(ui::Pane::detail, true);
                XoSettingController::removeLastController();
            } else if (crumbs && !crumbs->empty() && crumbs->back().className == u"PVActivityHistory") {
                n->pop(ui::Pane::detail, true);
            }
            break;
        }
    }
}

void DSTRBDetail::closeView() {
    if (auto* n = nav())
        n->dismissPopover();
}

// The portrait menu.

std::optional<std::u16string> DSTRBDetail::rightButtonTitle() const {
    // No title means no button: in landscape the method returns an empty value.
    return ui::isPortrait(orientation_) ? std::optional<std::u16string>(t::kMenu) : std::nullopt;
}

void DSTRBDetail::showPopOver() {
    // The list is looked up when the callback runs, not when it is created, so a list released in
    // between yields no popover content.
    menu_.show(nav(), shared_from_this(), kPopoverListSize, [this]() -> ui::ScreenPtr {
        ui::ScreenPtr hold;
        auto* list = listDelegate(hold);
        return list ? list->viewForPopOver() : nullptr;
    });
}

}  // namespace app
