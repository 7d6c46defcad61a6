/*
 * Keeps the short list of screens passed through, draws it as a table and shows it in a popover.
 * On each showing the presenter reads the stored breadcrumb, finds a heading for each entry and
 * hands both lists to its single screen before opening it. A tapped row goes to whatever delegate
 * the screen then has, which may be the presenter, another object or none. The slide frames are
 * plain geometry and share no state with the rest.
 */
#include "app/shell/Breadcrumb.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/ui/Navigator.h"

namespace app {

void XoNavigationController::addViewController(BreadEntry entry) {
    // With five held, the next call drops position 0 first and the count stays at five.
    if (list_.size() >= kCapacity) {
        deleteFirstViewController();
    }
    list_.push_back(std::move(entry));
}

void XoNavigationController::deleteFirstViewController() {
    // The entries at positions 1 to 4: the oldest is dropped.
    std::vector<BreadEntry> rest;
    for (std::size_t i = 1; i < list_.size() && i < kCapacity; ++i) {
        rest.push_back(list_[i]);
    }
    list_ = std::move(rest);
}

void XoNavigationController::removeViewController() {
    if (!list_.empty()) {
        list_.pop_back();
    }
}

namespace {

// Tested in order; a screen takes the first row whose class it is a kind of.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 27> kTitles{{
    {u"UINavigationController", u"Pantalla de inicio"},
    {u"PVController", u"Información PdV"},
    {u"XoWeekCalendar", u"Agenda"},
    {u"PVGeneralInformation", u"Información General"},
    {u"DSTRBDetail", u"Información Distribuidor"},
    {u"DSTRBComment", u"Comentario de Distribuidor"},
    {u"PVComment", u"Comentario"},
    {u"PVOther", u"Otros datos"},
    {u"PVStatus", u"Estado PdV"},
    {u"PVOrigin", u"Origenes"},
    {u"PVContact", u"Personas de Contacto"},
    {u"PVActivities", u"Actividades"},
    {u"PVActivityHistory", u"Historial"},
    {u"PDVAAEEController", u"Acuerdos Especiales"},
    {u"PDVInfoVentasViewController", u"Información de Ventas"},
    {u"PDVInfoVentasDiarioViewController", u"Información de Salidas"},
    {u"CondicionesComercialesViewController", u"Condiciones Comerciales"},
    {u"SituacionFinancieraViewController", u"Situación Financiera"},
    {u"rutasFrecuenciasViewController", u"Rutas y Frecuencias"},
    {u"pagosBloqueosViewController", u"Condiciones de Pago y Bloqueos"},
    {u"RappelViewController", u"Rappeles"},
    {u"IBViewController", u"Información IdB"},
    {u"XoActivityDetail", u"Detalle de Actividad"},
    {u"DSTRBLogic", u"Datos Logísticos"},
    {u"DISTCuentaResultadoViewController", u"Cuenta de Resultado"},
    {u"DISTAgrupacionMarcaViewController", u"Informe de Compras distribuidor"},
    {u"XoVolumePotential", u"Volumen Potencial"},
}};

}  // namespace

// An empty result means no row matched, and cell then falls back on the heading of the same index.
std::u16string XoNavViewController::titleForViewController(const BreadEntry& entry) {
    for (const auto& [cls, title] : kTitles) {
        if (ui::ScreenClasses::isKindOf(entry.className, cls)) {
            return title;
        }
    }
    return {};
}

void XoNavViewController::viewDidLoad() {
    if (loaded_) {
        return;
    }
    // The flag outlasts one showing, so a list handed over later is not trimmed by another
    // viewDidLoad.
    loaded_ = true;
    const auto& list = control_.viewControllers();
    const auto details = std::count_if(list.begin(), list.end(), [](const BreadEntry& e) {
        return ui::ScreenClasses::isKindOf(e.className, screen_classes::kActivityDetail);
    });
    if (details == 2) {
        control_.removeViewController();
    }
    notifyChanged();
}

ui::CellModel XoNavViewController::cell(ui::IndexPath path) const {
    ui::CellModel cell;
    const auto& list = control_.viewControllers();
    // Each entry is its own section with one row, so the section number is the list index.
    if (path.section >= 0 && static_cast<std::size_t>(path.section) < list.size()) {
        const auto index = static_cast<std::size_t>(path.section);
        auto title = titleForViewController(list[index]);
        // Headings run parallel to the list. Trimming takes the last entry, so the remaining
        // indexes still match.
        if (title.empty() && index < headings_.size())
            title = headings_[index];
        cell.texts = {std::move(title)};
    } else {
        cell.texts = {u""};
    }
    cell.font = XoColorSelector::fontForTextWithSize(15);
    cell.textColor = XoColorSelector::colorForText();
    return cell;
}

void XoNavViewController::tapRow(ui::IndexPath path) {
    if (!delegate_) {
        return;
    }
    // The count comes from the stored breadcrumb, not the displayed copy. With three stored,
    // section 2 is the last and closes the popover, while 0 and 1 navigate; with none stored,
    // count is 0 and no listed section equals -1.
    const auto stored = XoSettingController::navViewControllers();
    const long count = stored ? static_cast<long>(stored->size()) : 0;
    if (path.section == count - 1) {
        delegate_->closeView();
    } else {
        delegate_->navigateToIndex(path.section);
    }
}

SlideFrames MGSlideAnimatedTransitioning::frames(ui::Rect container, ui::Rect arriving, ui::Rect leaving) const {
    const double width = container.width();
    SlideFrames f;
    f.arrivingStart = arriving;
    // With a container 700 wide at x 0, a forward slide brings the arriving view from 700 to 0 and
    // sends the leaving one to -700. In reverse the signs swap: from -700 to 0, and out to 700.
    f.arrivingStart.origin.x = reverse_ ? -width : width;
    f.arrivingEnd = f.arrivingStart;
    f.arrivingEnd.origin.x = container.x();
    f.leavingEnd = leaving;
    f.leavingEnd.origin.x = reverse_ ? width : -width;
    f.removeLeavingAtEnd = reverse_;
    return f;
}

BreadcrumbPresenter::BreadcrumbPresenter() : screen_(std::make_shared<XoNavViewController>()) {
    screen_->setDelegate(this);
}

void BreadcrumbPresenter::showNavController() {
    auto* n = AppContext::current().navigator;
    if (!n || n->popover() == screen_) {
        return;
    }
    MBO_LOG(4, u"Mostrando navController");
    const auto stored = XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{});
    // A delegate already set is replaced only when exactly one entry is stored, so with a longer
    // breadcrumb the screen that caught it keeps receiving the taps. In the next test the size
    // comes first because stored[1] is read after it.
    if (stored.size() == 1 || !screen_->delegate()) {
        screen_->setDelegate(this);
    } else if (stored.size() >= 3 && ui::ScreenClasses::isKindOf(stored[1].className, u"XoWeekCalendar") &&
               n->stack(ui::Pane::master).size() < 2) {
        XoSettingController::removeNoRootControllers();
    }
    // Read again, since the call above may have changed what is stored.
    auto list = XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{});
    // The heading each listed screen shows (its bar's title), found among the screens on the panes and sheets.
    std::vector<ui::ScreenPtr> shownScreens = n->stack(ui::Pane::master);
    for (const auto& s : n->stack(ui::Pane::detail))
        shownScreens.push_back(s);
    for (const auto& s : n->modals())
        shownScreens.push_back(s);
    std::vector<std::u16string> headings;
    for (const auto& entry : list) {
        // Searched from the back, so a sheet wins over the detail pane, and that over the master
        // pane, when class and key are the same.
        const auto it = std::find_if(shownScreens.rbegin(), shownScreens.rend(), [&](const ui::ScreenPtr& s) {
            return s && s->className() == entry.className && s->key() == entry.key;
        });
        // One no longer shown reads the heading it showed.
        std::u16string heading = it != shownScreens.rend() ? (*it)->title() : std::u16string();
        if (heading.empty())
            heading = XoSettingController::rememberedHeading(entry);
        else
            XoSettingController::rememberHeading(entry, heading);
        headings.push_back(std::move(heading));
    }
    screen_->control().setViewControllers(std::move(list));
    screen_->setShownHeadings(std::move(headings));
    screen_->notifyChanged();
    n->showPopover(screen_, XoNavViewController::kContentSize, nullptr, kAnchor, ui::kArrowLeft);
}

void BreadcrumbPresenter::navigateToIndex(int) {
    closeView();
}

void BreadcrumbPresenter::closeView() {
    // Another screen's popover is left open.
    if (auto* n = AppContext::current().navigator; n && n->popover() == screen_) {
        n->dismissPopover();
    }
}

}  // namespace app
