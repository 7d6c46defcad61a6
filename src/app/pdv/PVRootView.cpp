/*
 * Drives the master-pane list of points of sale, from the background read of the rows to taps that
 * open, select or filter them. Each read goes through load, which numbers it, and only the result
 * of the newest number reaches showContents; a slow read puts a loading overlay on the shared
 * surface. Front switch, filters, synchronisation events and the return from the extended search
 * all end in a new load with a list kind and an optional filter. Selection mode talks to other
 * screens through notifications. Leaving the list may also unwind the detail pane, depending on
 * orientation and on flags set just before a push.
 */
#include "app/pdv/PVRootView.h"

#include <algorithm>
#include <exception>

#include "app/pdv/PVActivities.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PdvDownload.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/Texts.h"
#include "app/shell/AppContext.h"
#include "app/shell/BreadcrumbLink.h"
#include "app/shell/ListText.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = pdv_texts;

namespace {

constexpr char16_t kGroupPdvData[] = u"SyncGrpPdvData";
// The role compared throughout this file. It decides the two lists behind the front switch, what
// the right button does, whether a long press starts selection, and which filter fields count.
constexpr char16_t kRoleGC[] = u"GC";
// The type of the new-point-of-sale page in the web container.
constexpr int kWebTypeNewPdv = 2;
constexpr double kBorderWidth = 1;
// The loading overlay: the whole split view, with the spinner and the text in a box of 450 by 100 at 360, 350
// (the spinner at 5, 30 in it; the text at 50, 5, 55 points narrower and 10 lower than the box).
constexpr ui::Rect kOverlayFrame{0, 0, 1024, 1024};
// Both frames are absolute, with the box origin already added: the spinner is at 360 + 5 and 350 +
// 30, the text at 360 + 50 and 350 + 5, sized 450 - 55 by 100 - 10. Moving the box means changing
// both.
constexpr ui::Rect kOverlayIndicatorFrame{365, 380, 40, 40};
constexpr ui::Rect kOverlayLabelFrame{410, 355, 395, 90};

// An absent field and one that trims to nothing both become an empty string, so the filter sees no
// difference between them.
std::u16string text(const std::optional<std::u16string>& v) {
    return v ? platform::trim(*v) : std::u16string{};
}

}  // namespace

void PVRootView::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

// The first read starts here, before viewDidLoad, so everything load uses (store, role, surface)
// must be set by then. The surface comes from the menu, and without one no overlay is shown.
PVRootView::PVRootView(MenuScreenRequest request, std::shared_ptr<PdvStore> store)
    : request_(std::move(request)),
      store_(std::move(store)),
      role_(AppContext::current().variant.userRole),
      title_(t::kMisClientes),
      changeController_(std::make_unique<XoChangeController>()) {
    registerClass();
    if (request_.menu)
        surface_ = request_.menu->surface();
    syncStart_ = request_.syncStart;
    fromRoot_ = request_.fromRoot;
    changeController_->setDelegate(this);
    frontTitle_ = role_ == kRoleGC ? t::kVerTodos : t::kIrAFrenteVentas;
    load(PdvListKind::own);
}

PVRootView::~PVRootView() {
    *alive_ = false;
    // The change controller is handed a bare pointer to this list in the constructor, so it is
    // taken back before the members go.
    changeController_->setDelegate(nullptr);
    if (overlayTimer_)
        overlayTimer_->cancel();
    // The overlay hangs on the menu's surface and not on this list, so it would stay on screen if
    // it were not removed here.
    if (overlay_ && surface_)
        surface_->removeSubview(overlay_);
    BreadcrumbLink::releaseBreadcrumb(this);
}

// Falls back to the application's navigator while this screen has none of its own. The result can
// still be null, which is why the callers test it.
ui::Navigator* PVRootView::nav() const {
    return navigator() ? navigator() : AppContext::current().navigator;
}

void PVRootView::viewDidLoad() {
    fronts_ = store_->fronts();
    // emplace keeps the first description if a code occurs twice.
    for (const auto& f : fronts_)
        frontDescriptions_.emplace(f.code, f.description);
    // Observed from now until the list first disappears.
    auto& center = AppContext::current().notificationCenter();
    // The handlers hold a bare this without the alive_ test used in load, so they depend on these
    // observer members ending with the list.
    frenteObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(kChangeFrenteSuccess), nullptr,
                                   [this](const platform::Notification&) { updateListView(); }));
    demasiadosObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(kDemasiadosPdvs), nullptr,
                                   [this](const platform::Notification& n) { showAlertDemasiadosPdvDeduplicar(n); }));
    // A point of sale downloaded on demand is full now: its row gets its border and indicator. Observed for the
    // list's whole life, since the download ends while the list shows.
    downloadObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(PdvDownload::kDelivered), nullptr,
                                   [this](const platform::Notification&) { updateListView(); }));
}

void PVRootView::viewWillAppear() {
    title_ = t::kMisClientes;
    // Coming back from the extended search: its entry emptied the list, so the own list has to be
    // read again.
    if (extended_)
        changetoMyPDV();
    changeController_->addAllobservers();
    if (request_.needToCatch.value_or(false))
        BreadcrumbLink::catchBreadcrumb(this);
    notifyChanged();
}

// The list's other title applies only while it is covered; viewWillAppear restores the normal one.
// The observers added there are dropped here, so the two calls stay paired.
void PVRootView::viewWillDisappear() {
    title_ = t::kAtras;
    changeController_->removeAllObservers();
    doActionForUIInterfaceOrientation(orientation_);
}

// Decides what leaving the list does to the panes; the first check that applies wins. Outside
// portrait both flags are cleared first, so fromRoot_ and inPopController_ can only hold the panes
// still in portrait.
void PVRootView::doActionForUIInterfaceOrientation(ui::Orientation orientation) {
    if (!ui::isPortrait(orientation)) {
        fromRoot_ = false;
        inPopController_ = false;
    }
    auto* n = nav();
    // A lambda and not a stored pointer, because the top of the detail pane is looked at again
    // after popTo has changed it.
    const auto detailTop = [n]() -> PVController* {
        return n ? dynamic_cast<PVController*>(PdvScreens::detailTop(*n)) : nullptr;
    };
    if (const auto* top = detailTop(); top && top->cuadroMando())
        return;
    if (inPopController_)
        return;
    // Works once: extSearchTest and willNavigateWithDetailController set the flag just before
    // their push, the disappearance caused by that push uses it up, and the next one unwinds the
    // detail as usual.
    if (detailPushed_) {
        detailPushed_ = false;
        return;
    }
    if (fromRoot_ || !n)
        return;
    if (request_.fromBackDetail) {
        n->popTo(ui::Pane::detail, 0, false);
        // The master is unwound too only when the screen uncovered in the detail answers true to
        // cuadroMando.
        if (const auto* top = detailTop(); top && top->cuadroMando())
            n->popTo(ui::Pane::master, 0, false);
        return;
    }
    n->pop(ui::Pane::detail, false);
}

void PVRootView::viewDidDisappear() {
    frenteObserver_.reset();
    demasiadosObserver_.reset();
}

// Contents.

void PVRootView::load(PdvListKind kind, std::optional<PdvFilter> filter) {
    kind_ = kind;
    // Numbers the read so that a late result can be recognised. If read 1 is still out when read 2
    // starts, the result of 1 finds 2 in contentsGeneration_ and is dropped, whichever of them
    // finishes first.
    const std::uint64_t generation = ++contentsGeneration_;
    ++list_.inFlight();
    // The background block works on copies of the store pointer and the role. It carries this
    // along but uses it only on the main queue, after the alive test.
    std::weak_ptr<bool> alive = alive_;
    auto store = store_;
    const std::u16string role = role_;
    platform::performInBackground(
        [this, alive, store, role, kind, filter = std::move(filter), generation] {
            // On a failure the list shown stays, never a part of the rows.
            std::shared_ptr<const std::vector<PdvRow>> result = readOrSay(u"los puntos de venta", [&] {
                std::vector<PdvRow> all = store->heads();
                std::vector<PdvRow> rows;
                // A filter replaces the kind: it runs over all heads, not over the rows the kind
                // would give. The kind is still stored in kind_ for later reads.
                if (filter)
                    rows = pdvFilter(all, *filter, role);
                else
                    rows = pdvList(all, kind, role,
                                   kind == PdvListKind::own && role != kRoleGC ? store->bottleDevelopmentCodes()
                                                                               : std::vector<std::u16string>{});
                return std::make_shared<const std::vector<PdvRow>>(std::move(rows));
            }).value_or(nullptr);
            platform::MainQueue::async([this, alive, generation, result = std::move(result)]() mutable {
                // Must come before any member is touched, since the list may have been destroyed
                // while the read was out.
                if (alive.expired())
                    return;
                // Counted down before the generation test, so that dropped reads also balance the
                // increment made in load.
                --list_.inFlight();
                if (generation != contentsGeneration_)
                    return;
                // Set for a failed read as well, where result is null. The read is over either
                // way, so the overlay must go and must not appear later.
                shownGeneration_ = generation;
                removeQueryOverlay();
                if (result)
                    showContents(std::move(result));
            });
        },
        "PVRootViewLoad");
    if (overlayTimer_)
        overlayTimer_->cancel();
    // The overlay waits for the delay, so a read that ends sooner shows none. A new load cancels
    // the timer of the one before and starts its own.
    overlayTimer_ =
        platform::MainQueue::asyncAfter(platform::Interval(kLoadingDelaySeconds), [this, alive, generation] {
            if (!alive.expired())
                showQueryOverlay(generation);
        });
}

void PVRootView::showQueryOverlay(std::uint64_t generation) {
    // Only for the newest read, while it is still out, and never over another screen's overlay.
    if (generation != contentsGeneration_ || shownGeneration_ == generation || !surface_ || overlay_ ||
        surface_->viewWithTag(LoadingOverlay::kTag))
        return;
    showLoadingViewWithText(kLoadingText);
    // The call above may decline, for example in portrait, and then overlay_ is still null. The
    // flag is true only if this read really put an overlay up.
    queryOverlay_ = overlay_ != nullptr;
}

void PVRootView::removeQueryOverlay() {
    if (overlayTimer_) {
        overlayTimer_->cancel();
        overlayTimer_.reset();
    }
    // Removes only an overlay that a read put up. One requested directly through
    // showLoadingViewWithText stays until hideLoadingView is called.
    if (queryOverlay_)
        hideLoadingView();
}

// The loading overlay.

void PVRootView::showLoadingViewWithText(const std::u16string& text) {
    if (!surface_)
        return;
    // The list's own overlay goes first; otherwise the tag test below would find it and take it
    // for another screen's, and the new text would never show.
    if (overlay_) {
        surface_->removeSubview(overlay_);
        overlay_.reset();
    }
    queryOverlay_ = false;
    // Another screen's overlay (the menu's synchronisation) ends with its own rules and already covers the window.
    if (surface_->viewWithTag(LoadingOverlay::kTag) || ui::isPortrait(orientation_))
        return;
    auto overlay = std::make_shared<LoadingOverlay>();
    overlay->tag = LoadingOverlay::kTag;
    overlay->frame = kOverlayFrame;
    overlay->cornerRadius = 5;
    overlay->borderWidth = 1;
    overlay->background = XoColorSelector::backgroundColorImage();
    overlay->text = text;
    overlay->indicatorFrame = kOverlayIndicatorFrame;
    overlay->labelFrame = kOverlayLabelFrame;
    overlay->indicatorAnimating = true;
    overlay_ = overlay;
    surface_->addSubview(std::move(overlay));
}

void PVRootView::hideLoadingView() {
    queryOverlay_ = false;
    if (overlay_ && surface_)
        surface_->removeSubview(overlay_);
    overlay_.reset();
    notifyChanged();
}

std::shared_ptr<LoadingOverlay> PVRootView::loadingOverlay() const {
    return overlay_;
}

// Reads again with the same kind and filter, so the user keeps the view they had, with fresh rows.
void PVRootView::updateListView() {
    load(kind_, lastFilter_);
}

// Takes back a selection that another screen refused. The user info holds the indexPath dictionary
// in the form that post builds; the row found there loses its mark. Without a usable path only the
// alert is shown.
void PVRootView::showAlertDemasiadosPdvDeduplicar(const platform::Notification& n) {
    const auto path =
        n.userInfo ? std::dynamic_pointer_cast<platform::DictionaryBox>(n.userInfo->get(u"indexPath")) : nullptr;
    const auto number = [&](std::u16string_view key) -> std::optional<int> {
        const auto v = path ? std::dynamic_pointer_cast<platform::NumberBox>(path->get(key)) : nullptr;
        return v ? std::optional<int>(static_cast<int>(v->int64Value())) : std::nullopt;
    };
    const auto section = number(u"section"), row = number(u"row");
    if (section && row)
        if (const PdvRow* r = rowAt({*section, *row}))
            selected_.erase(std::remove(selected_.begin(), selected_.end(), r->key), selected_.end());
    alert(t::kError, t::kLimiteSeleccion, t::kOK);
    notifyChanged();
}

void PVRootView::showContents(Rows rows) {
    // The sections are computed before the rows are moved into the list below; after that move the
    // local pointer is empty.
    auto sections = pdvSections(*rows);
    // The points of sale without a name come first (an empty name sorts first) under a header that says so.
    for (auto& s : sections)
        if (s.title == kNamelessSection)
            s.title = t::kSinNombre;
    list_.setContents(std::move(rows), std::move(sections));
    // The search has to run again because the rows it last went through have just been replaced.
    list_.searchAgain();
    notifyChanged();
}

// Search.

void PVRootView::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == kSearchField)
        list_.editSearch(text);
}

void PVRootView::textSubmitted(std::u16string_view field) {
    if (field == kSearchField)
        list_.searchAgain();
}

// A known description that already starts with kFrente is used as it is, any other gets
// kFrentePrefix in front, and an unknown code gives just kFrente.
std::u16string pdvFrontLabel(const std::unordered_map<std::u16string, std::u16string>& descriptions,
                             const std::u16string& code) {
    std::u16string front = t::kFrente;
    if (const auto it = descriptions.find(code); it != descriptions.end())
        front = it->second.starts_with(t::kFrente) ? it->second : t::kFrentePrefix + it->second;
    return front;
}

std::u16string PVRootView::frontLabel(const PdvRow& row) const {
    return pdvFrontLabel(frontDescriptions_, row.frenteCod);
}

ui::CellModel PVRootView::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.style = 1;  // subtitle
    const PdvRow* row = rowAt(path);
    if (!row)
        return c;
    std::u16string bottle;
    if (!row->clasificCod.empty()) {
        // Descriptions are looked up once per code and kept, empty ones included, so redrawing
        // rows does not ask the store again.
        auto it = bottleDescriptions_.find(row->clasificCod);
        if (it == bottleDescriptions_.end())
            it = bottleDescriptions_.emplace(row->clasificCod, store_->bottleDescription(row->clasificCod)).first;
        bottle = it->second;
    }
    const std::u16string front = frontLabel(*row);
    c.texts = {pdvTitle(row->name, row->key), t::kIdPrefix + row->key, t::kLocalidadPrefix + row->city,
               bottle.empty() ? front : front + u"/" + bottle};
    const bool searchOn = list_.searchOn();
    // During a search each row gets the disclosure indicator, while the border of full rows is
    // left out. Without a search only full rows have either.
    const bool marked = searchOn || row->full;
    c.accessory = marked ? ui::Accessory::disclosure : ui::Accessory::none;
    c.selected = editing_ && std::find(selected_.begin(), selected_.end(), row->key) != selected_.end();

    const ui::Color textColor = XoColorSelector::colorForText();
    ui::DisplayList d;
    // The half-point inset keeps the one-point stroke inside the cell: it covers 0 to the full
    // width and height instead of being cut at the edges.
    if (row->full && !searchOn)
        d.stroke(ui::Path().addRect({0.5, 0.5, ui::kMasterWidth - 1, kRowHeight - 1}),
                 XoColorSelector::colorForTitles(), kBorderWidth);
    d.text({5, 5, 270, 35}, c.texts[0], XoColorSelector::fontForTextWithSize(22), textColor);
    d.text({15, 25, 250, 35}, c.texts[1], XoColorSelector::fontForTextWithSize(15), textColor);
    d.text({15, 45, 250, 35}, c.texts[2], XoColorSelector::fontForTextWithSize(15), textColor);
    if (bottle.empty()) {
        d.text({15, 65, 270, 35}, front, XoColorSelector::fontForTextWithSize(15), textColor);
    } else {
        d.text({15, 65, 270, 35}, front + u"/", XoColorSelector::fontForTextWithSize(15), textColor);
        // The bottle text starts at an estimated position, 8.5 points for each UTF-16 unit of the
        // front and its slash. A front of 10 units gives 15 + 8.5 * 11 = 108.5 and leaves 285 -
        // 108.5 = 176.5 points. From 31 units on the start passes 285, and max keeps the width at
        // 0 instead of negative.
        const double x = 15 + 8.5 * static_cast<double>(front.size() + 1);
        d.text({x, 65, std::max(0.0, 285 - x), 35}, bottle, XoColorSelector::fontForTextWithSize(15),
               ui::Color::rgb(255, 0, 0));
    }
    c.drawing = std::move(d);
    return c;
}

std::optional<ui::TextFieldModel> PVRootView::searchField() const {
    return sectionedListSearchField(kSearchField, list_.searchText(), t::kBuscar);
}

// Buttons.

std::u16string PVRootView::filterButtonTitle() const {
    return t::kFiltrosPrefix + platform::u16(std::to_string(rows().size()).c_str()) + t::kFiltrosSuffix;
}

std::u16string PVRootView::rightButtonTitle() const {
    return role_ == kRoleGC ? t::kOtrosPdV : t::kMasPdv;
}

// For the GC role the button opens the extended search, so it is enabled only once a factory for
// that screen is registered. For other roles it opens a web page and is always enabled.
bool PVRootView::rightButtonEnabled() const {
    return role_ != kRoleGC || static_cast<bool>(PdvScreens::extendedSearch());
}

void PVRootView::tapFilterButton() {
    auto* n = nav();
    if (!n)
        return;
    n->dismissPopover();
    auto form = std::make_shared<PVFilterContent>(this, store_);
    // shared_from_this needs the list to be owned by a shared_ptr; on any other instance it
    // throws.
    n->showPopover(form, form->preferredContentSize(), shared_from_this(), kFilterButtonRect, ui::kArrowUp);
}

// Swaps between the own list and the role's other one. The title names where the next tap leads,
// not what is shown: with GC the own list carries kVerTodos, and after a tap all fronts are loaded
// and the title is kIrAFrenteDeVentas. A filter in force is dropped.
void PVRootView::tapFrontSwitch() {
    const bool gc = role_ == kRoleGC;
    const bool toOther = frontTag_ == kTagOwnList;
    frontTag_ = toOther ? kTagOtherList : kTagOwnList;
    if (gc)
        frontTitle_ = toOther ? t::kIrAFrenteDeVentas : t::kVerTodos;
    else
        frontTitle_ = toOther ? t::kIrAFrenteActivacion : t::kIrAFrenteVentas;
    lastFilter_.reset();
    load(toOther ? (gc ? PdvListKind::allFronts : PdvListKind::salesFrontGA) : PdvListKind::own);
    notifyChanged();
}

void PVRootView::tapRightButton() {
    auto* n = nav();
    if (!n)
        return;
    if (role_ == kRoleGC) {
        extSearchTest();
        return;
    }
    n->present(XoContenedorWeb::initConURL(RootViewController::urlAltaPdv(), kWebTypeNewPdv),
               ui::Presentation::fullScreen());
}

// The extended search.

void PVRootView::extSearchTest() {
    const auto& factory = PdvScreens::extendedSearch();
    auto* n = nav();
    if (!factory || !n)
        return;
    // The factory checks the entry conditions and empties the detail; null: the mode does not open.
    auto screen = factory(*this);
    if (!screen)
        return;
    extended_ = true;
    // The own list is read again on the way back; a read still out is dropped.
    ++contentsGeneration_;
    // Needed here because a dropped read returns before it would take its overlay down, so nothing
    // else would remove it.
    removeQueryOverlay();
    list_.clear();
    notifyChanged();
    // Covered by the search, the list leaves the panes as they are.
    detailPushed_ = true;
    n->push(ui::Pane::master, std::move(screen), true);
}

// Puts the switch, its title and the search back to their starting state together with the own
// list, so that the next tap on the switch goes the right way.
void PVRootView::changetoMyPDV() {
    extended_ = false;
    list_.stopSearch(false);
    frontTag_ = kTagOwnList;
    frontTitle_ = role_ == kRoleGC ? t::kVerTodos : t::kIrAFrenteVentas;
    lastFilter_.reset();
    load(PdvListKind::own);
}

// Selection.

void PVRootView::alert(std::u16string title, std::u16string message, std::u16string button) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {std::move(button)}, 0}, nullptr);
}

// The path is sent only when a row is added. It lets a receiver that refuses the row send it back
// for showAlertDemasiadosPdvDeduplicar to undo.
void PVRootView::post(std::u16string_view name, const PdvRow& row, std::optional<ui::IndexPath> path) {
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(u"idPdV", platform::box(row.key));
    if (path) {
        info->set(u"indexPath",
                  std::make_shared<platform::DictionaryBox>(std::initializer_list<platform::DictionaryBox::Entry>{
                      {u"section", platform::box(static_cast<int64_t>(path->section))},
                      {u"row", platform::box(static_cast<int64_t>(path->row))}}));
    }
    AppContext::current().notificationCenter().post(std::u16string(name), nullptr, info);
}

// In selection mode a tap toggles the row, otherwise it opens the detail. Rows marked deleted
// allow neither and only raise a message.
void PVRootView::tapRow(ui::IndexPath path) {
    const PdvRow* row = rowAt(path);
    if (!row)
        return;
    if (editing_) {
        if (row->deleted) {
            alert(t::kInformacion, t::kNoSeleccionarDedup, t::kAceptar);
            return;
        }
        // Looked up before the limit is tested, so with kMaxSelection rows chosen a tap on one of
        // them still deselects it.
        const auto it = std::find(selected_.begin(), selected_.end(), row->key);
        if (it != selected_.end()) {
            MBO_LOG(4, u"Deseleccionado PdV %@", row->key);
            const PdvRow copy = *row;
            selected_.erase(it);
            post(kRemovePdV, copy, std::nullopt);
        } else if (selected_.size() >= kMaxSelection) {
            alert(t::kError, t::kLimiteSeleccion, t::kOK);
        } else {
            MBO_LOG(4, u"Seleccionado PdV %@", row->key);
            // Stored before the notification goes out, so that a refusal in reply finds the key
            // and can remove it.
            selected_.push_back(row->key);
            post(kAddPdV, *row, path);
        }
        notifyChanged();
        return;
    }
    if (row->deleted) {
        alert(t::kInformacion, t::kNoAccederDedup, t::kAceptar);
        return;
    }
    // While this is set, finished imports and replays no longer reload the list.
    pdvSelected_ = row->key;
    if (auto* n = nav())
        PdvScreens::showInDetail(*n, row->key, kPdvHeadOwn);
}

void PVRootView::longPress(ui::IndexPath path) {
    if (role_ != kRoleGC || editing_)
        return;
    const PdvRow* row = rowAt(path);
    if (!row)
        return;
    if (row->deleted) {
        alert(t::kInformacion, t::kNoSeleccionarDedup, t::kAceptar);
        return;
    }
    editing_ = true;
    // The first row is marked without posting kAddPdV; the selection screen gets its key through
    // the factory instead.
    selected_ = {row->key};
    const std::u16string key = row->key;
    notifyChanged();
    if (const auto& factory = PdvScreens::multiSelect())
        if (auto* n = nav())
            if (auto screen = factory(key, *this))
                n->push(ui::Pane::detail, screen, true);
}

void PVRootView::exitEditMode() {
    editing_ = false;
    selected_.clear();
    // Pops only when something lies above the first detail screen, so the pane is never left
    // empty.
    if (auto* n = nav(); n && n->stack(ui::Pane::detail).size() > 1)
        n->pop(ui::Pane::detail, true);
    notifyChanged();
}

// Filters.

void PVRootView::startSearch(const PdvFilterRequest& r) {
    if (auto* n = nav(); n && n->popover())
        n->dismissPopover();
    PdvFilter f;
    f.nombre = text(r.nombre);
    f.localidad = text(r.localidad);
    f.cp = text(r.cp);
    f.calle = text(r.calle);
    f.codFrente = text(r.codFrente);
    // For the GC role these two stay empty even if the form filled them in.
    if (role_ != kRoleGC) {
        f.nomGC = text(r.nomGC);
        f.appGC = text(r.appGC);
    }
    f.botella = r.botella.value_or(std::vector<std::u16string>{});
    if (r.horeca)
        for (const auto& c : *r.horeca)
            f.horeca.push_back(c.code);
    MBO_LOG(4, u"Iniciando busqueda local");
    // Kept so that updateListView and the synchronisation handlers repeat this search instead of
    // falling back to the unfiltered list.
    lastFilter_ = f;
    load(kind_, f);
}

void PVRootView::resetFilters() {
    list_.stopSearch(false);
    lastFilter_.reset();
    load(PdvListKind::own);
    notifyChanged();
}

void PVRootView::showHorecaFilter(ui::ScreenPtr sheet) {
    if (auto* n = nav())
        n->present(std::move(sheet), ui::Presentation::formSheet(kHorecaSheetSize, ui::ModalTransition::crossDissolve));
}

// The detail containers' delegate.

void PVRootView::viewEnd() {
    popLastObject();
}

void PVRootView::willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                                  const std::u16string& key) {
    auto* n = nav();
    if (!n)
        return;
    // Set before the push at the end, because viewWillDisappear reads it when the list is covered
    // and would otherwise unwind the detail pane.
    detailPushed_ = true;
    // The breadcrumb stays with the list: the container never gives a delegate back when it goes.
    auto root = std::make_shared<PVController>(true, key);
    root->setIsPushed(true);
    root->setSelectedPath(path);
    if (auto* activities = dynamic_cast<PVActivities*>(screen.get())) {
        activities->setBpRol(u"P");
        activities->setPushed(true);
    }
    root->setDetailController(screen);
    root->setHasDetailNavigation(true);
    // Through the link: a container kept after the list went finds no list instead of a dangling one.
    root->setDelegate(&PdvScreens::listLink());
    // Called once the path, the detail controller and the delegate are in place, so the reload
    // works on the finished setup.
    root->reloadData();
    n->push(ui::Pane::master, root, true);
}

// True only when this very list, compared by address, is on top of the master stack.
bool PVRootView::lastNavigationObject() {
    auto* n = nav();
    if (!n)
        return false;
    const auto master = n->stack(ui::Pane::master);
    return !master.empty() && master.back().get() == this;
}

void PVRootView::popLastObject() {
    if (auto* n = nav(); n && n->stack(ui::Pane::master).size() > 1)
        n->pop(ui::Pane::master, true);
}

// Both lists are marked, this one and the new one, so in portrait neither touches the detail pane
// when it disappears. The store is shared between them.
std::shared_ptr<PVRootView> PVRootView::getViewForPopOver() {
    inPopController_ = true;
    MenuScreenRequest request;
    request.fromRoot = true;
    auto list = std::make_shared<PVRootView>(std::move(request), store_);
    list->inPopController_ = true;
    return list;
}

// Breadcrumb.

void PVRootView::navigateToIndex(int index) {
    if (auto* n = nav())
        MenuNavigation::goFromList(*n, index);
}

void PVRootView::closeView() {
    if (auto* n = nav())
        n->dismissPopover();
}

// Synchronisation.

void PVRootView::receiveOnImportSuccess(const platform::ObjectPtr&) {
    // With a point of sale already opened from the list, the rows are left as they are.
    if (!pdvSelected_)
        load(kind_, lastFilter_);
}

void PVRootView::receiveOnReplaySuccess(const platform::ObjectPtr&) {
    if (!pdvSelected_)
        load(kind_, lastFilter_);
}

// Unlike the import and replay handlers, this one reloads even with a point of sale selected, and
// it drops the filter and returns to the own list.
void PVRootView::receiveOnSyncSuccess(const platform::ObjectPtr&) {
    hideLoadingView();
    lastFilter_.reset();
    load(PdvListKind::own);
}

void PVRootView::receiveOnSyncStart(const platform::ObjectPtr& group) {
    // Anything that is not a string, or that names another group, is ignored.
    if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(group); s && s->value() == kGroupPdvData) {
        syncStart_ = true;
        load(kind_, lastFilter_);
    }
}

// The rows on screen stay; only the overlay goes before the message is shown.
void PVRootView::receiveOnSyncError(const platform::Notification&) {
    hideLoadingView();
    alert(t::kErro, t::kErrorComunicacion, t::kAceptar);
}

}  // namespace app
