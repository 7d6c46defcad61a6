// The detail container's section navigation: which screen each menu row opens and where, the dashboards' links,
// and the breadcrumb's unwinding of the two panes.
#include "app/pdv/PVController.h"

#include "app/shell/AppContext.h"
#include "app/shell/BaseScreens.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace nav_s = pdv_screens;

namespace {

// Compares the exact class name, so a derived screen does not match, and a null screen gives
// false. Callers can therefore pass detailTop() or detailController_ without a null check of their
// own.
bool navIsA(const ui::ScreenPtr& screen, std::u16string_view className) {
    return screen && screen->className() == className;
}

}  // namespace

// Builds a section screen for the current pdvKey_ and returns null when the services have none
// under that name, so callers must test the result before they push it. The section receives this
// container as a raw pointer; the const_cast is there because the method itself is const.
ui::ScreenPtr PVController::make(const std::u16string& className) const {
    auto screen = PdvDetailServices::current().makeScreen(className, pdvKey_);
    if (!screen)
        MBO_LOG(4, u"Pantalla %@ no disponible", className);
    // Section screens ask their opener whether it shows a dashboard.
    else if (auto* section = dynamic_cast<XoPDVGeneric*>(screen.get()))
        section->setMaster(const_cast<PVController*>(this));
    return screen;
}

// Without a navigator the depth is 0, so depth tests such as the one in popDetail() simply fail.
std::size_t PVController::detailDepth() const {
    auto* n = nav();
    return n ? n->stack(ui::Pane::detail).size() : 0;
}

ui::ScreenPtr PVController::detailTop() const {
    auto* n = nav();
    if (!n)
        return nullptr;
    const auto stack = n->stack(ui::Pane::detail);
    return stack.empty() ? nullptr : stack.back();
}

// Removes one screen but keeps the bottom one: depth 3 becomes 2, while depth 1 or 0 is left
// alone.
void PVController::popDetail(bool animated) {
    if (auto* n = nav(); n && detailDepth() > 1)
        n->pop(ui::Pane::detail, animated);
}

void PVController::popDetailTo(std::size_t index) {
    if (auto* n = nav())
        n->popTo(ui::Pane::detail, index, true);
}

// When pane() cannot tell where this container sits, isRoot_ decides: master for the root
// container, detail for another. popOwn() uses the same fallback, and the two must agree.
void PVController::popOwnToRoot() {
    if (auto* n = nav())
        n->popTo(pane().value_or(isRoot_ ? ui::Pane::master : ui::Pane::detail), 0, true);
}

void PVController::popOwn() {
    auto* n = nav();
    const ui::Pane own = pane().value_or(isRoot_ ? ui::Pane::master : ui::Pane::detail);
    if (n && n->stack(own).size() > 1)
        n->pop(own, true);
}

// Both selectRow methods call this before navigate(), so the flags and the orientation at the time
// of the tap are recorded before a screen is pushed.
void PVController::configurarNavegacion() {
    isPushed_ = true;
    pushing_ = true;
    pushInPortrait_ = ui::isPortrait(orientation_);
}

void PVController::selectRowForZOLT(ui::IndexPath path) {
    configurarNavegacion();
    navigate(path);
}

void PVController::selectRowForVOQ(ui::IndexPath path) {
    configurarNavegacion();
    navigate(path);
}

void PVController::proxyNavigation(ui::IndexPath path) {
    if (AppContext::current().variant.isZolt())
        selectRowForZOLT(path);
    else
        selectRowForVOQ(path);
}

void PVController::navigate(ui::IndexPath path) {
    const auto& v = AppContext::current().variant;
    using T = PdvSectionTarget;
    // Read before a section opens, because openSection() may store the new path on its way. An
    // empty selectedPath_ means no section has been chosen yet, which leads to firstChoicePush();
    // a set one leads to rootPush().
    const bool root = selectedPath_.has_value();
    // A section index has no fixed meaning: sectionTarget() resolves it by company mode and
    // environment, so the same number may open different screens in different variants.
    switch (sectionTarget(v.companyMode, v.environment, path.section)) {
        case T::generalInformation:
            navegacionPVGenInf(path);
            break;
        case T::activities:
            navegacionACTVT(path);
            break;
        case T::specialAgreements:
            openDashboard(nav_s::kAAEE);
            break;
        case T::commercialTerms:
            openDashboard(nav_s::kCommTermsMain);
            break;
        case T::installedBase:
            openDashboard(nav_s::kInstalledBase);
            break;
        case T::monthlySales:
            navegacionMonthlySales();
            break;
        case T::dailySales:
            openDashboard(nav_s::kDailySales);
            break;
        case T::profitAndLoss:
            openDashboard(nav_s::kProfitAndLoss, false);
            break;
        case T::actionsPage:
            openWebPage(directoryServletUrl(), kWebActions);
            break;
        case T::alerts:
            // Other rows of this section open nothing.
            if (path.row == 0)
                openSection(make(nav_s::kAlertList), path, root, {true, false, false, true, true});
            break;
        case T::activations:
            openSection(make(nav_s::kActivations), path, root, {true, false, true, false, false});
            break;
        case T::commercialConditions:
            if (path.row == 0)
                openSection(make(nav_s::kConditions), path, root, {true, true, false, true, true});
            break;
        case T::financialSituation:
            openSection(make(nav_s::kFinancialSituation), path, root, {false, true, true, false, false});
            break;
        case T::none:
            break;
    }
}

void PVController::navegacionPVGenInf(ui::IndexPath path) {
    const bool root = selectedPath_.has_value();
    if (path.row == 0) {
        auto screen = make(nav_s::kGeneralInformation);
        openSection(screen, path, root, {true, true, true, false, true});
        // Comes after openSection(), which replaces selectedPath_ when a section was already open,
        // so that the menu copies the new selection. If make() returned null, both calls do
        // nothing.
        handPopShowController(screen, root);
        return;
    }
    if (!root)
        return;  // only row 0 reaches the collapsed menu of the detail pane
    // Indexed by row. The empty first entry stands for row 0, which has returned by now, and keeps
    // row 1 on kSegmentacion and row 10 on kFinancialSituation. The range test below has to follow
    // the table's eleven entries.
    static const std::u16string kRows[] = {
        u"",           nav_s::kSegmentacion, nav_s::kVolumePotential, nav_s::kContact, nav_s::kOrigin, nav_s::kStatus,
        nav_s::kOther, nav_s::kComment,      nav_s::kRoutes,           nav_s::kPayments, nav_s::kFinancialSituation};
    if (path.row < 1 || path.row > 10)
        return;
    // Rows 8 to 10 are the finance screens of the second edition.
    if (path.row >= 8 && AppContext::current().variant.isZolt())
        return;
    const std::u16string& className = kRows[path.row];
    // Row 2 is presented over the panes instead of pushed, so it returns before the selection and
    // the detail stack are touched.
    if (path.row == 2) {
        openDashboard(className);
        return;
    }
    auto screen = make(className);
    if (!screen)
        return;
    // Must run before selectedPath_ is overwritten, since setLastController() decides by the
    // section that was open until now. Rows 8 to 10 skip it and go on top of whatever the detail
    // pane shows.
    if (path.row < 8) {
        setLastController();
        cuadroMando_ = false;
    }
    // The menu shades the row of the section now open; the expanded section stays, so the menu stays too.
    selectedPath_ = path;
    if (agrup_) {
        agrup_->setSelectedPath(path);
        agrup_->notifyChanged();
    }
    // Segmentation registers no breadcrumb entry.
    rootPush(screen, path.row != 1);
}

// Gives the section a second PVController as its menu, carrying this container's selection. A
// screen that is null or not an XoPDVGeneric is ignored. The state is copied before buildViews(),
// so the views are built with it already in place.
void PVController::handPopShowController(const ui::ScreenPtr& screen, bool root) {
    auto* section = dynamic_cast<XoPDVGeneric*>(screen.get());
    if (!section)
        return;
    std::shared_ptr<PVController> menu;
    if (root) {
        menu = std::make_shared<PVController>(true, pdvKey_);
        menu->extended_ = extended_;
    } else {
        // The detail pane's rows as this container read them.
        menu = std::make_shared<PVController>(true, pdvKey_, extended_);
        menu->pdv_ = pdv_;
        menu->existePDV_ = existePDV_;
    }
    menu->selectedPath_ = selectedPath_;
    menu->hasDetailNavigation_ = hasDetailNavigation_;
    menu->buildViews();
    section->setPopShowController(menu);
}

void PVController::navegacionACTVT(ui::IndexPath path) {
    const bool root = selectedPath_.has_value();
    if (path.row == 0) {
        auto screen = make(nav_s::kActivities);
        if (!screen)
            return;
        // Makes the activities entry replace the last section's entry instead of following it: a
        // breadcrumb ending in kClassName, kGeneralInformation loses the latter before kActivities
        // is added. An entry for the container itself stays.
        const auto dropNonContainer = [] {
            const auto entries = XoSettingController::navViewControllers();
            if (entries && !entries->empty() && entries->back().className != kClassName)
                XoSettingController::removeLastController();
        };
        if (!root) {
            if (delegate_ && delegate_->getRoot())
                delegate_->willNavigateWithDetailController(screen, path, pdvKey_);
            dropNonContainer();
            if (auto* n = nav())
                n->push(ui::Pane::detail, screen, true);
            XoSettingController::addController(*screen);
        } else {
            // With general information held, activities is pushed on top of it; otherwise the pane
            // is unwound first. The test needs the old detailController_, so it must precede the
            // assignment below.
            if (!navIsA(detailController_, nav_s::kGeneralInformation))
                setInitialControllerForDetail();
            detailController_ = screen;
            dropNonContainer();
            storeSelection(path);
            rootPush(screen, true);
        }
        return;
    }
    // Available only once a section is open. The page is presented without entering the dashboard
    // state and without a breadcrumb entry.
    if (path.row == 1 && root) {
        // The visit history.
        auto web = XoContenedorWeb::initConURL(directoryServletUrl(), kWebVisitHistory, pdvKey_, std::u16string());
        if (auto* n = nav())
            n->present(web, ui::Presentation::fullScreen());
    }
}

void PVController::navegacionMonthlySales() {
    const auto head = headRow();
    // The web report replaces the dashboard when there is a head row and its clasificCod counts as
    // invoiced by the company. Without a head row the method falls through to the ordinary
    // dashboard.
    if (head && store_->bottleInvoicedByCompany(head->clasificCod)) {
        auto web = XoContenedorWeb::initConURL(salesReportUrl(pdvKey_), kWebSalesReport, true);
        web->addTimestamp = true;
        web->delegate = this;
        MenuNavigation::setStatus(MenuNavStatus::mando);
        cuadroMando_ = true;
        if (auto* n = nav())
            n->present(web, ui::Presentation::fullScreen());
        return;
    }
    openDashboard(nav_s::kMonthlySales);
}

// Opens the first section, when none is selected yet. It uses the container's own pane, with
// detail as fallback, and a root delegate hears of the screen before the push. The screen must not
// be null, as registering dereferences it.
void PVController::firstChoicePush(const ui::ScreenPtr& screen, ui::IndexPath path, bool register_) {
    if (delegate_ && delegate_->getRoot())
        delegate_->willNavigateWithDetailController(screen, path, pdvKey_);
    if (auto* n = nav())
        n->push(pane().value_or(ui::Pane::detail), screen, true);
    if (register_)
        XoSettingController::addController(*screen);
}

// Common route for most sections, steered by the flags in `how`. registerFirst counts only on the
// first choice; the other flags apply once a section is selected. A null screen changes nothing,
// neither selection nor breadcrumb.
void PVController::openSection(const ui::ScreenPtr& screen, ui::IndexPath path, bool root, SectionOpening how) {
    if (!screen)
        return;
    if (!root) {
        firstChoicePush(screen, path, how.registerFirst);
        return;
    }
    // Unwinding has to come before rootPush(), or it would take the new section off again.
    if (how.unwindDetail)
        setInitialControllerForDetail();
    if (how.holdsDetail)
        detailController_ = screen;
    storeSelection(path);
    if (how.dashboardState)
        MenuNavigation::setStatus(MenuNavStatus::mando);
    rootPush(screen, how.registerRoot);
}

// Pushes to the detail pane whichever pane this container is in, unlike firstChoicePush(). The
// screen must not be null when it is to be registered.
void PVController::rootPush(const ui::ScreenPtr& screen, bool register_) {
    if (auto* n = nav())
        n->push(ui::Pane::detail, screen, true);
    if (register_)
        XoSettingController::addController(*screen);
}

// Sets two marks: the status shared through MenuNavigation, which outlives this container, and
// this container's own cuadroMando_.
void PVController::enterDashboardState(bool catchNav) {
    (void)catchNav;  // the breadcrumb's popover reaches its delegate through the list
    MenuNavigation::setStatus(MenuNavStatus::mando);
    cuadroMando_ = true;
}

// Presents the screen modally, so the detail stack stays untouched and navigateToIndex() can
// uncover it by dismissing the modals. If make() finds no screen, the method returns before the
// dashboard state or the breadcrumb changes.
void PVController::openDashboard(const std::u16string& className, bool catchNav, ui::ModalTransition transition) {
    auto screen = make(className);
    if (!screen)
        return;
    if (auto* dashboard = dynamic_cast<PdvDashboardScreen*>(screen.get()))
        dashboard->setCuadroDeMandoDelegate(this);
    enterDashboardState(catchNav && delegate_ && delegate_->needToCatchNav());
    if (auto* n = nav())
        n->present(screen, ui::Presentation::fullScreen(transition));
    // The breadcrumb keeps an entry of its own for the dashboard.
    XoSettingController::addController(BreadEntry{className, pdvKey_});
}

// Enters the dashboard state like openDashboard() but adds no breadcrumb entry. The delegate is
// set before the page is presented.
void PVController::openWebPage(std::string url, int type) {
    auto web = XoContenedorWeb::initConURL(std::move(url), type, pdvKey_, std::u16string());
    web->delegate = this;
    enterDashboardState(delegate_ && delegate_->needToCatchNav());
    if (auto* n = nav())
        n->present(web, ui::Presentation::fullScreen());
}

// Takes the same steps as openWebPage() for the actions page, but hands the page back to the
// caller. It is returned even when there is no navigator to present it.
ui::ScreenPtr PVController::mostrarAcciones() {
    auto web = XoContenedorWeb::initConURL(directoryServletUrl(), kWebActions, pdvKey_, std::u16string());
    web->delegate = this;
    enterDashboardState(delegate_ && delegate_->needToCatchNav());
    if (auto* n = nav())
        n->present(web, ui::Presentation::fullScreen());
    return web;
}

void PVController::mostrarWorkFlow() {
    openWebPage(workflowUrl(), kWebWorkflow);
}

// The path is set first so that reloadData() already works with the new selection.
void PVController::storeSelection(ui::IndexPath path) {
    selectedPath_ = path;
    reloadData();
}

// Unwinds the detail pane to the nearest container, or to its bottom screen if no container is
// met. For example, container, general information, activities is cut back to the container with
// two pops.
void PVController::setInitialControllerForDetail() {
    auto* n = nav();
    if (!n)
        return;
    // The section pushed next covers the container under the sections again at once.
    std::vector<std::shared_ptr<PVController>> uncovered;
    // The flag goes up on the containers before the first pop and comes down after the last. The
    // shared pointers keep a container that gets popped alive until its flag is cleared.
    for (const auto& screen : n->stack(ui::Pane::detail))
        if (auto container = std::dynamic_pointer_cast<PVController>(screen)) {
            container->uncoveredByTrim_ = true;
            uncovered.push_back(std::move(container));
        }
    // The stack is read anew on each pass because the pop shortens it. The pops are not animated,
    // as another screen follows directly.
    while (n->stack(ui::Pane::detail).size() > 1 && !navIsA(detailTop(), kClassName))
        n->pop(ui::Pane::detail, false);
    for (const auto& container : uncovered)
        container->uncoveredByTrim_ = false;
}

// Clears the way for a sibling row by popping one screen, unless the section's main screen is on
// top. With {0, 3} selected and the contact screen showing, that screen goes; general information
// would stay underneath the next one. Sections other than 0 and 1 are left alone.
void PVController::setLastController() {
    if (!selectedPath_)
        return;
    const auto top = detailTop();
    if (selectedPath_->section == 0 && !navIsA(top, nav_s::kGeneralInformation))
        popDetail(false);
    else if (selectedPath_->section == 1 && !navIsA(top, nav_s::kActivities))
        popDetail(false);
}

// Dashboard links.

void PVController::metodoDelegadoInfGeneral() {
    // Cleared before navigating, here and in the links below, because a target that is a dashboard
    // sets cuadroMando_ again in enterDashboardState(); clearing it afterwards would undo that.
    cuadroMando_ = false;
    proxyNavigation({0, 0});
}
void PVController::metodoDelegadoActividades() {
    cuadroMando_ = false;
    proxyNavigation({1, 0});
}
void PVController::metodoDelegadoAAEE() {
    cuadroMando_ = true;
    // Outside Zolt the link follows the menu's section 2; for Zolt it opens the dashboard
    // directly, without going through the section mapping.
    if (!AppContext::current().variant.isZolt())
        proxyNavigation({2, 0});
    else
        openDashboard(nav_s::kAAEE);
}
void PVController::metodoDelegadoDistribuidor() {
    cuadroMando_ = false;
}
void PVController::metodoDelegadoInformacionVentas() {
    cuadroMando_ = false;
    proxyNavigation({4, 0});
}
void PVController::metodoDelegadoInstalacionesBarril() {
    cuadroMando_ = false;
    proxyNavigation({3, 0});
}
void PVController::metodoDelegadoCondiciones() {
    cuadroMando_ = false;
    proxyNavigation({4, 0});
}
void PVController::metodoDelegadoInstalaciones() {
    cuadroMando_ = false;
    proxyNavigation({3, 0});
}
void PVController::metodoDelegadoDistribuidorMarca() {}
void PVController::metodoDelegadoCommTermsMain() {
    cuadroMando_ = false;
    proxyNavigation({2, 0});
}
void PVController::metodoDelegadoCommTerms() {
    // Skips proxyNavigation(), so neither the pushing flags nor the recorded orientation change.
    openDashboard(nav_s::kCommTerms, true, ui::ModalTransition::crossDissolve);
}

// The breadcrumb: goes back to entry `i` of the list of screens passed through.
void PVController::navigateToIndex(int i) {
    auto* n = nav();
    if (!n)
        return;
    // Branches below that end in a plain step back set this to false again; the others leave it
    // true.
    pile_ = true;
    n->dismissPopover();
    // Taken before the modals are dismissed, so it describes what was showing when the row was
    // tapped.
    const bool mando = MenuNavigation::dashboardShown();
    for (const auto& modal : n->modals())
        n->dismiss(modal);
    // A snapshot: `count` and `entries` keep describing the breadcrumb as it was at the tap, even
    // after removeLast() has shortened the real list.
    const auto entries = XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{});
    const int count = static_cast<int>(entries.size());
    const bool detailNav = !isRoot_ || hasDetailNavigation_;
    // A zero or negative `k` removes nothing, so callers may pass count - 2 for a short list.
    const auto removeLast = [](int k) {
        for (int j = 0; j < k; ++j)
            XoSettingController::removeLastController();
    };
    const auto isKind = [](const BreadEntry& e, std::u16string_view name) {
        return ui::ScreenClasses::isKindOf(e.className, name) || e.className == name;
    };
    // The row may have no target; rowIs() is then false for every position and the decision falls
    // to the counts further down.
    const auto target = MenuNavigation::targetForRow(i);
    const auto rowIs = [&target](NavPosition position) { return target && target->position == position; };
    if (rowIs(NavPosition::menu)) {
        // An empty detail pane has nothing to unwind, so the delegate is told to end the view
        // instead.
        if (detailDepth() > 0)
            popDetailTo(0);
        else if (delegate_)
            delegate_->viewEnd();
        popOwnToRoot();
        pushing_ = true;
        XoSettingController::removeNoRootControllers();
        return;
    }
    if (rowIs(NavPosition::agenda) && count > 1 && isKind(entries[1], nav_s::kWeekCalendar)) {
        // The agenda is the menu pane's own screen: back to both roots.
        if (count >= 3)
            removeLast(count - 2);
        popDetailTo(0);
        popOwnToRoot();
        return;
    }
    if (rowIs(NavPosition::agenda) && mando) {
        MenuNavigation::setStatus(MenuNavStatus::noMando);
        // Unwinds the panes only when general information lies under the dashboard. With another
        // screen there, dismissing the modal has already brought the user back to it.
        if (navIsA(detailTop(), nav_s::kGeneralInformation)) {
            if (detailNav)
                popDetailTo(0);
            else if (delegate_)
                delegate_->viewEnd();
            popOwnToRoot();
            pushing_ = true;
        }
        return;
    }
    if (rowIs(NavPosition::agenda)) {
        // If the last entry is one of these dashboards, dismissing the modals above was the whole
        // step back and the panes stay as they are.
        if (count > 0) {
            const auto& last = entries.back();
            for (const char16_t* dashboard :
                 {nav_s::kAAEE, nav_s::kInstalledBase, nav_s::kMonthlySales, nav_s::kDailySales})
                if (isKind(last, dashboard))
                    return;
        }
        if (!detailNav) {
            if (delegate_)
                delegate_->viewEnd();
            return;
        }
        MenuNavigation::setStatus(MenuNavStatus::noMando);
        // Goes back to the second screen of the detail pane, then takes one more off the
        // container's own pane if that holds more than one. The breadcrumb is cut to its first two
        // entries.
        popDetailTo(1);
        popOwn();
        removeLast(count - 2);
        return;
    }
    // With three entries, general information or activities held in the detail pane stays where it
    // is; another section is popped together with its entry.
    if (count == 3) {
        if (navIsA(detailController_, nav_s::kGeneralInformation) || navIsA(detailController_, nav_s::kActivities))
            return;
        popDetail();
        removeLast(1);
        return;
    }
    // The row lies inside the breadcrumb, so entries[i] can be read. The cases are tried in order,
    // and the four-entry case must come before the activity detail one, which would also remove
    // entries.
    if (count > i) {
        if (rowIs(NavPosition::listOrActivity) && count == 4) {
            popDetail();
            pile_ = false;
        } else if (isKind(entries[static_cast<std::size_t>(i)], nav_s::kGeneralInformation)) {
            popDetail();
            removeLast(1);
            pile_ = false;
        } else if (navIsA(detailTop(), nav_s::kActivityDetail)) {
            if (rowIs(NavPosition::listOrActivity)) {
                popDetailTo(2);
            } else {
                popDetail();
                pile_ = false;
            }
            // Leaves entry `i` as the last one: with six entries and i = 3, two are removed and
            // entries 0 to 3 remain.
            removeLast(count - 1 - i);
        } else {
            popDetail();
            popOwn();
        }
        return;
    }
    if (rowIs(NavPosition::partner)) {
        popDetail();
        removeLast(1);
    }
    // From here `i` is at or past the end of the list. Equal to the count, this block changes
    // nothing but pile_; beyond it, one screen and one entry go.
    if (count != i) {
        pile_ = false;
        popDetail();
        removeLast(1);
    } else {
        pile_ = false;
    }
}

void PVController::closeView() {
    if (auto* n = nav())
        n->dismissPopover();
}

}  // namespace app
