#include "app/pdv/PVController.h"

#include "app/pdv/DetailTexts.h"
#include "app/pdv/PdvRows.h"
#include "app/shell/AppContext.h"
#include "app/shell/ContainerCells.h"
#include "app/shell/SectionNavigation.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace container_t = detail_texts;
namespace container_s = pdv_screens;

namespace {

constexpr char16_t kContainerFA[] = u"FA";
constexpr char16_t kContainerWorkflowFlag[] = u"X";
constexpr int kContainerSectionCount = 3;

// Row heights in points.
constexpr double kContainerSpacerPortrait = 120;
constexpr double kContainerSpacerLandscape = 20;
constexpr double kContainerSpacerRoot = 80;
constexpr double kContainerHeaderChangeable = 320;
constexpr double kContainerHeader = 315;
constexpr double kContainerHeaderExtra = 50;
constexpr double kContainerMenu = 400;
constexpr double kContainerRootMenu = 305;
constexpr double kContainerRootMenuChangeable = 250;

}  // namespace

void PVController::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UITableViewController");
}

PVController::PVController() : store_(PdvDetailServices::current().storeOrKolva()) {
    registerClass();
}

PVController::PVController(bool isRoot, std::u16string pdvKey, bool extended)
    : store_(PdvDetailServices::current().storeOrKolva()),
      pdvKey_(std::move(pdvKey)),
      extended_(extended),
      isRoot_(isRoot) {
    registerClass();
    if (!pdvKey_.empty()) {
        sections_ = kContainerSectionCount;
        read();
        backHidden_ = backButtonHiddenFor(orientation_, isRoot_);
        setHidesBackButton(backHidden_);
    }
    buildViews();
}

PVController::~PVController() {
    *alive_ = false;
}

ui::Navigator* PVController::nav() const {
    if (navigator())
        return navigator();
    return AppContext::current().navigator;
}

void PVController::read() {
    // A point of sale that cannot be read shows no sections (and no offer to download what may well be on the
    // device), and the rep is told once.
    if (!load_.read(u"el punto de venta " + pdvKey_, [this] {
            pdv_ = store_->ownHead(pdvKey_);
            existePDV_ = store_->hasFullRow(pdvKey_);
        }))
        sections_ = 0;
}

void PVController::addDataToDetail(const std::u16string& key, int headType) {
    if (auto* n = nav(); n && n->popover())
        n->dismissPopover();
    pdvKey_ = key;
    extended_ = headType == kPdvHeadExtended;
    existePDV_ = false;
    load_ = ScreenLoad();
    if (!key.empty()) {
        read();
        sections_ = kContainerSectionCount;
    }
    buildViews();
    notifyChanged();
}

void PVController::resetView() {
    sections_ = 0;
    pdvKey_.clear();
    pdv_.reset();
    existePDV_ = false;
    setAlpha(1.0);
    buildViews();
    notifyChanged();
}

void PVController::reloadData() {
    load_ = ScreenLoad();
    if (!pdvKey_.empty())
        read();
    buildViews();
    notifyChanged();
}

// The header is kept while the key stays (it follows the outcome of a change it recorded); the menu is built
// anew, so that it shows the current choice.
void PVController::buildViews() {
    if (sections_ == 0 || pdvKey_.empty()) {
        header_.reset();
        agrup_.reset();
        return;
    }
    const bool read = load_.read(u"el punto de venta " + pdvKey_, [this] {
        if (!header_)
            header_ = std::make_shared<PVHeaderController>(store_, pdvKey_, extended_);
        else
            header_->setPdv(pdvKey_, extended_);
    });
    if (!read) {
        sections_ = 0;
        header_.reset();
        agrup_.reset();
        return;
    }
    header_->setDelegate(this);
    header_->setIsRoot(isRoot_);
    header_->setWidth(isRoot_ ? ui::kMasterWidth : ui::kDetailWidth);
    if (existePDV_) {
        agrup_ = std::make_shared<PVAgrupController>();
        agrup_->setDelegate(this);
        agrup_->setIsRoot(isRoot_);
        agrup_->setSelectedPath(selectedPath_);
    } else {
        agrup_.reset();
    }
}

std::optional<PdvHeadFacts> PVController::headRow() {
    if (pdvKey_.empty())
        return std::nullopt;
    // Read each time: the header's change writes the same row.
    if (extended_)
        return store_->extendedHead(pdvKey_);
    return store_->ownHead(pdvKey_);
}

std::optional<std::u16string> PVController::obtenerFrentePdV() {
    if (const auto h = headRow())
        return h->frenteCod;
    return std::nullopt;
}

bool PVController::flagWFActivo() {
    const auto h = headRow();
    return h && h->flagWf == kContainerWorkflowFlag;
}

// A "GA" user of company mode "ZOLT" changes only front "FA"; a "GC" user of either mode every other front.
// Without a head row there is no front to change.
bool PVController::puedeModificarFrente(const std::optional<std::u16string>& frente) {
    if (!frente)
        return false;
    const auto& v = AppContext::current().variant;
    if (v.companyMode == variant::kZolt && v.userRole == variant::kRoleGA && *frente == kContainerFA)
        return true;
    if (v.companyMode != variant::kZolt && v.companyMode != variant::kVoq)
        return false;
    return v.userRole == variant::kRoleGC && *frente != kContainerFA;
}

bool PVController::changeable() {
    return puedeModificarFrente(obtenerFrentePdV()) || flagWFActivo();
}

std::optional<double> PVController::rowHeight(ui::IndexPath p) const {
    auto& self = const_cast<PVController&>(*this);  // the rules read rows; they change nothing
    switch (p.section) {
        case 0:
            if (isRoot_)
                return kContainerSpacerRoot;
            return ui::isPortrait(orientation_) ? kContainerSpacerPortrait : kContainerSpacerLandscape;
        case 1: {
            const bool c = self.changeable();
            double h = isRoot_ ? kContainerHeader + (c ? kContainerHeaderExtra : 0)
                               : (c ? kContainerHeaderChangeable : kContainerHeader);
            if (!existePDV_)
                h += kContainerHeaderExtra;
            return h;
        }
        case 2:
            if (!isRoot_)
                return kContainerMenu;
            return self.changeable() ? kContainerRootMenuChangeable : kContainerRootMenu;
        default:
            return std::nullopt;
    }
}

ui::CellModel PVController::cell(ui::IndexPath p) const {
    return containerSpacerCell(rowHeight(p));
}

std::optional<ui::Rect> PVController::downloadButtonFrame() const {
    if (sections_ == 0 || existePDV_)
        return std::nullopt;
    const double w = isRoot_ ? ui::kMasterWidth : ui::kDetailWidth;
    return ui::Rect{w / 2 - kDownloadButtonWidth / 2, kDownloadButtonTop, kDownloadButtonWidth, kDownloadButtonHeight};
}

// Life cycle.

void PVController::viewWillAppear() {
    title_ = container_t::kTitle;
    pushing_ = false;
    if (ui::isPortrait(orientation_))
        addPopoverButton();
    else
        rightButton_.reset();
    reloadData();
}

void PVController::viewDidAppear() {
    if (delegate_ && delegate_->isInEditingMode()) {
        if (auto* n = nav(); n && pane())
            n->pop(*pane(), false);
        return;
    }
    setInitialBackground(orientation_);
    // Shown only between the trim and the next section, it leaves the section menu on the master pane.
    if (!isRoot_ && !uncoveredByTrim_ && delegate_ && !delegate_->lastNavigationObject())
        delegate_->popLastObject();
}

void PVController::viewWillDisappear() {
    lastOrientation_ = orientation_;
    menu_.dismissIfShown(nav());
    if (auto* n = nav(); n && n->popover() && popShow_)
        n->dismissPopover();
}

void PVController::viewDidDisappear() {
    finishViewActions();
    pushInPortrait_ = false;
    title_ = container_t::kAtras;
    if (!isRoot_ && !pushing_)
        XoSettingController::removeLastController();
}

void PVController::finishViewActions() {
    if (cuadroMando_)
        return;
    if (isRoot_) {
        if (popShow_ || pile_)
            return;
        // The menu leaves the menu pane: the section it opened goes back to the detail pane's container.
        detailSectionBack(nav());
        return;
    }
    if (ui::isPortrait(lastOrientation_) && !pushInPortrait_ && delegate_)
        delegate_->viewEnd();
}

// Portrait.

void PVController::addPopoverButton() {
    rightButton_ = PortraitMenu::buttonTitle(ui::Orientation::portrait);
    notifyChanged();
}

void PVController::showPopOver() {
    // The list in the popover shows the chosen point of sale in the detail pane, this container's own.
    menu_.show(nav(), weak_from_this().lock(), kMenuPopoverSize,
               [this] { return delegate_ ? delegate_->viewForPopOver() : nullptr; });
}

void PVController::setInitialBackground(ui::Orientation o) {
    parentBackground_ = orientationBackground(o);
    backHidden_ = backButtonHiddenFor(o, isRoot_);
    setHidesBackButton(backHidden_);
    notifyChanged();
}

// The download prompt.

void PVController::descargarPdV() {
    auto& services = PdvDetailServices::current();
    if (!services.networkReachable()) {
        alert(container_t::kErrorConexion, container_t::kNoConecta);
        return;
    }
    const auto head = extended_ ? store_->extendedHead(pdvKey_) : store_->ownHead(pdvKey_);
    // Without a head row or a name the question names the key.
    const std::u16string name = head ? pdvTitle(head->name, pdvKey_) : pdvKey_;
    auto* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    if (services.status() != kConnected) {
        alert(container_t::kMensaje, container_t::kDescargaMasTarde);
        return;
    }
    ui::AlertSpec spec{container_t::kMensaje,
                       platform::format(container_t::kPreguntaDescarga, name),
                       {container_t::kCancelar, container_t::kAceptar},
                       kDownloadTag};
    std::weak_ptr<bool> alive = alive_;
    const std::u16string key = pdvKey_;
    alerts->show(std::move(spec), [this, alive, key](int button) {
        if (button != 1 || alive.expired())
            return;
        const auto port = PdvDetailServices::current().download;
        if (!port)
            return;
        const bool extended = extended_;
        port->descargarPdV(key, [this, alive, key, extended](PdvDownloadOutcome outcome) {
            // The download has told the user already; a delivered point of sale shows its menu.
            if (outcome != PdvDownloadOutcome::delivered || alive.expired() || key != pdvKey_)
                return;
            addDataToDetail(key, extended ? kPdvHeadExtended : kPdvHeadOwn);
        });
    });
}

// The waiting overlay: shown in landscape only, at most one.
void PVController::showLoadingViewWithText(const std::u16string& text) {
    loadingText_.reset();
    if (!ui::isPortrait(orientation_))
        loadingText_ = text;
    notifyChanged();
}

void PVController::hideLoadingView() {
    loadingText_.reset();
    notifyChanged();
}

void PVController::alert(std::u16string title, std::u16string message) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {container_t::kAceptar}, 0}, nullptr);
}

// Root containers.

std::shared_ptr<PVController> PVController::getRoot() {
    isRoot_ = true;
    popShow_ = true;
    auto root = std::make_shared<PVController>(true, pdvKey_);
    root->selectedPath_ = selectedPath_;
    root->popShow_ = true;
    root->delegate_ = delegate_;
    root->buildViews();
    return root;
}

std::shared_ptr<PVController> PVController::getRootViewForGeneric() {
    auto root = std::make_shared<PVController>(true, pdvKey_, extended_);
    root->selectedPath_ = selectedPath_;
    root->hasDetailNavigation_ = hasDetailNavigation_;
    root->buildViews();
    return root;
}

}  // namespace app
