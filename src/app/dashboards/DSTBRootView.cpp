/*
 * Keeps a sectioned list of resellers and moves the master and detail panes around it. load()
 * reads, filters and sorts on a background thread and posts the result to the main queue, where
 * list_ takes the rows with their sections; the table methods then answer from list_. The filter
 * form and the synchronisation notices come back to load(), and the newest call wins. The pane
 * flags are set by the navigation methods or the request and take effect when the list appears or
 * leaves the screen.
 */
#include "app/dashboards/DSTBRootView.h"

#include <exception>
#include <utility>

#include "app/dashboards/DstrbTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/BreadcrumbLink.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = dstrb_texts;

namespace {

constexpr char16_t kDstrbGroupPdvData[] = u"SyncGrpPdvData";
constexpr double kDstrbBorderWidth = 1;

DSTRBDetail* dstrbDetailTop(ui::Navigator& n) {
    const auto detail = n.stack(ui::Pane::detail);
    return detail.empty() ? nullptr : dynamic_cast<DSTRBDetail*>(detail.back().get());
}

// "Sincronizando ..." alone: a synchronisation runs and nothing is read yet.
bool dstrbShowsSyncRow(bool searchOn, bool syncStart, std::size_t rows) {
    return !searchOn && syncStart && rows == 0;
}

}  // namespace

void DSTBRootView::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

DSTBRootView::DSTBRootView(MenuScreenRequest request, std::shared_ptr<DstrbStore> store)
    : request_(std::move(request)),
      store_(std::move(store)),
      title_(t::kMisDistribuidores),
      changeController_(std::make_unique<XoChangeController>()) {
    registerClass();
    syncStart_ = request_.syncStart;
    fromRoot_ = request_.fromRoot;
    fromBackDetail_ = request_.fromBackDetail;
    changeController_->setDelegate(this);
    // The result arrives through the main queue, so notifyChanged() isn't called from inside the
    // constructor.
    load(std::nullopt, true);
}

DSTBRootView::~DSTBRootView() {
    *alive_ = false;
    // The change controller and the breadcrumb were both given a plain pointer to this list, so
    // both are detached before it goes.
    changeController_->setDelegate(nullptr);
    BreadcrumbLink::releaseBreadcrumb(this);
}

ui::Navigator* DSTBRootView::nav() const {
    return navigator() ? navigator() : AppContext::current().navigator;
}

void DSTBRootView::viewDidLoad() {
    poped_ = false;
}

void DSTBRootView::viewWillAppear() {
    title_ = t::kMisDistribuidores;
    auto* n = nav();
    // viewEnd() takes one screen off the pane. If that uncovers this list, poped_ is still set and
    // the list takes itself off too, without animation.
    if (poped_ && n && pane()) {
        n->pop(*pane(), false);
        return;
    }
    // The detail the menu put on the detail pane answers to this list.
    if (n)
        if (auto* detail = dstrbDetailTop(*n))
            detail->setDelegate(weak_from_this());
    BreadcrumbLink::catchBreadcrumb(this);
    notifyChanged();
}

void DSTBRootView::viewWillDisappear() {
    title_ = t::kAtras;
    // Observed from creation until the list first leaves the screen, never again.
    if (observing_) {
        changeController_->removeAllObservers();
        observing_ = false;
    }
    doActionForUIInterfaceOrientation(orientation_);
}

// Decides which detail screens go when the list leaves, and the order of the tests matters.
// Outside portrait, fromRoot_ and inPopController_ are cleared first, so those two hold the panes
// still only in portrait. A detail whose cuadroMando() is set stops everything after it.
void DSTBRootView::doActionForUIInterfaceOrientation(ui::Orientation orientation) {
    if (!ui::isPortrait(orientation)) {
        fromRoot_ = false;
        inPopController_ = false;
    }
    auto* n = nav();
    if (!n)
        return;
    const auto* top = dstrbDetailTop(*n);
    if (top && top->cuadroMando())
        return;
    if (inPopController_)
        return;
    // Good for one departure: willNavigateWithDetailController() pushes a screen over this list,
    // and without the flag that push would go on to pop the detail pane.
    if (detailPushed_) {
        detailPushed_ = false;
        return;
    }
    if (fromRoot_)
        return;
    if (fromBackDetail_) {
        n->popTo(ui::Pane::detail, 0, false);
        n->popTo(ui::Pane::master, 0, false);
        return;
    }
    // The bottom screen of the detail pane stays. With two screens and a DSTRBDetail on top, the
    // pop isn't animated; with another kind of screen on top it is.
    if (n->stack(ui::Pane::detail).size() > 1)
        n->pop(ui::Pane::detail, top == nullptr);
}

// Contents.

void DSTBRootView::load(std::optional<DstrbQuery> query, bool sorted) {
    // Only the newest load may change the list: if load 4 ends after load 5 was started, its rows
    // are dropped on arrival.
    const std::uint64_t generation = ++contentsGeneration_;
    ++list_.inFlight();
    std::weak_ptr<bool> alive = alive_;
    // The background part uses only its own copies and the shared store; `this` is merely carried
    // along for the main queue, where alive_ tells whether the list still exists.
    platform::performInBackground(
        [this, alive, store = store_, query = std::move(query), sorted, generation] {
            // On a failure the list shown stays, never a part of the rows.
            std::shared_ptr<const std::vector<DstrbRow>> result =
                readOrSay(u"los distribuidores", [&] {
                    std::vector<DstrbRow> rows = store->resellers();
                    if (query)
                        rows = dstrbRunQuery(rows, *query);
                    if (sorted)
                        dstrbSortByName(rows);
                    return std::make_shared<const std::vector<DstrbRow>>(std::move(rows));
                }).value_or(nullptr);
            platform::MainQueue::async([this, alive, generation, result = std::move(result)]() mutable {
                if (alive.expired())
                    return;
                // Counted down before the checks below, so that a failed or outdated load doesn't
                // leave busy() true.
                --list_.inFlight();
                if (generation != contentsGeneration_ || !result)
                    return;
                // An active search keeps its earlier results until its text is edited.
                auto sections = dstrbSections(*result);
                // The sections are computed in a statement of their own because this call moves
                // the rows away.
                list_.setContents(std::move(result), std::move(sections));
                notifyChanged();
            });
        },
        "DSTBRootViewLoad");
}

void DSTBRootView::completeReloadTableView() {
    // Nothing is read from the store here: the same rows are handed back with fresh sections.
    list_.setContents(list_.sharedRows(), dstrbSections(list_.rows()));
    notifyChanged();
}

// Search.

void DSTBRootView::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == kSearchField)
        list_.editSearch(text);
}

void DSTBRootView::textSubmitted(std::u16string_view field) {
    if (field == kSearchField)
        list_.searchAgain();
}

// Table.

int DSTBRootView::numberOfSections() const {
    // numberOfSections(), numberOfRows(), header() and cell() start with this same test, so the
    // table keeps one shape while the synchronisation row shows: one section, one row, no header.
    // Change them together.
    if (dstrbShowsSyncRow(list_.searchOn(), syncStart_, list_.rows().size()))
        return 1;
    return list_.numberOfSections();
}

int DSTBRootView::numberOfRows(int section) const {
    if (dstrbShowsSyncRow(list_.searchOn(), syncStart_, list_.rows().size()))
        return section == 0 ? 1 : 0;
    return list_.numberOfRows(section);
}

std::optional<ui::HeaderModel> DSTBRootView::header(int section) const {
    if (dstrbShowsSyncRow(list_.searchOn(), syncStart_, list_.rows().size()))
        return std::nullopt;
    return list_.header(section);
}

ui::CellModel DSTBRootView::cell(ui::IndexPath p) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.style = 1;  // subtitle
    if (dstrbShowsSyncRow(list_.searchOn(), syncStart_, list_.rows().size())) {
        c.texts = {t::kSincronizando};
        c.selectable = false;
        return c;
    }
    const DstrbRow* row = rowAt(p);
    // A path without a row gets a blank cell of the usual height.
    if (!row)
        return c;
    const auto or_ = [](const DstrbText& v) { return v.value_or(u""); };
    c.texts = {or_(row->name), platform::format(t::kIdFmt, row->key),
               platform::format(t::kLocalidadFmt, or_(row->city)), platform::format(t::kTipoFmt, or_(row->type))};
    c.accessory = ui::Accessory::disclosure;
    const ui::Color color = XoColorSelector::colorForText();
    ui::DisplayList d;
    // The half-point inset keeps the one-point line inside the cell: with a height of 100 the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    d.stroke(ui::Path().addRect({0.5, 0.5, ui::kMasterWidth - 1, kRowHeight - 1}), ui::Color::black(),
             kDstrbBorderWidth);
    d.text({5, 5, 270, 35}, c.texts[0], XoColorSelector::fontForTextWithSize(22), color);
    d.text({15, 25, 250, 35}, c.texts[1], XoColorSelector::fontForTextWithSize(15), color);
    d.text({15, 45, 250, 35}, c.texts[2], XoColorSelector::fontForTextWithSize(15), color);
    d.text({15, 65, 250, 35}, c.texts[3], XoColorSelector::fontForTextWithSize(15), color);
    c.drawing = std::move(d);
    return c;
}

std::optional<ui::TextFieldModel> DSTBRootView::searchField() const {
    return sectionedListSearchField(kSearchField, list_.searchText(), t::kBuscar);
}

// Selection.

void DSTBRootView::tapRow(ui::IndexPath p) {
    const DstrbRow* row = rowAt(p);
    auto* n = nav();
    if (!row || !n)
        return;
    // The key is copied and the list held by `keep` before the popover is dismissed, since that
    // popover may be what holds this list and `row` points into its rows.
    const std::u16string key = row->key;
    auto keep = shared_from_this();
    endModalPresentation();
    // A detail made as a root, as willNavigateWithDetailController() does, isn't reused for the
    // chosen key; a new one is pushed instead.
    if (auto* detail = dstrbDetailTop(*n); detail && !detail->isRoot()) {
        detail->setDelegate(weak_from_this());
        detail->addDataToDetail(key);
        return;
    }
    // No detail on the detail pane (a list opened without the menu's): one is opened for the key.
    auto detail = std::make_shared<DSTRBDetail>(false, key, store_);
    detail->setDelegate(weak_from_this());
    n->push(ui::Pane::detail, detail, true);
}

// Filters.

void DSTBRootView::tapFilterButton() {
    auto* n = nav();
    if (!n)
        return;
    // A second tap while the form is up leaves it, and what was typed in it, alone.
    if (const auto shown = filter_.lock(); shown && n->popover() == shown)
        return;
    auto form = std::make_shared<DSTRBFilter>(weak_from_this(), store_);
    form->setValues(fNombre_, fLocalidad_, fCodigo_, fTipo_);
    // Held weakly, so that the list doesn't keep the form alive once its popover is gone.
    filter_ = form;
    n->showPopover(form, DSTRBFilter::kSize, shared_from_this(), kFilterButtonRect, ui::kArrowUp);
}

void DSTBRootView::startSearch(const DstrbFilterRequest& r) {
    // The test for a popover comes first: with none shown and the form gone, both pointers are
    // null and would compare equal.
    if (auto* n = nav(); n && n->popover() && n->popover() == filter_.lock())
        n->dismissPopover();
    fNombre_ = r.nombre;
    fLocalidad_ = r.localidad;
    fTipo_ = r.tipo;
    fCodigo_ = r.codigo;
    // The rows hold the type's code, the form shows its description: the test is on the code, the one picked
    // or the one the description names.
    DstrbText typeCode = r.codTipo && !r.codTipo->empty() ? r.codTipo : std::nullopt;
    // A picked code wins. Otherwise the description is looked up, so "Bar" becomes "07" if a type
    // has that pair; a text that matches no description is queried as it stands, and if several
    // match, the last one counts.
    if (!typeCode && fTipo_ && !fTipo_->empty()) {
        typeCode = fTipo_;
        for (const auto& t : store_->types())
            if (t.description == *fTipo_)
                typeCode = t.code;
    }
    lastQuery_ = dstrbDynamicQuery(fNombre_, fLocalidad_, fCodigo_, typeCode);
    load(lastQuery_, true);
}

void DSTBRootView::resetFilters() {
    list_.stopSearch(true);  // the field keeps its text for the next edit
    fNombre_.reset();
    fLocalidad_.reset();
    fCodigo_.reset();
    fTipo_.reset();
    lastQuery_ = {};
    load(std::nullopt, true);
    notifyChanged();
}

// Synchronisation.

void DSTBRootView::receiveOnSyncSuccess(const platform::ObjectPtr&) {
    // Every reseller again, in the finder's order; the filter values stay for the next filter form.
    load(std::nullopt, false);
}

void DSTBRootView::receiveOnSyncStart(const platform::ObjectPtr& group) {
    // Another group, a null object or one that isn't a string is ignored.
    if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(group); s && s->value() == kDstrbGroupPdvData) {
        syncStart_ = true;
        completeReloadTableView();
    }
}

void DSTBRootView::receiveOnSyncOnChargeCDB(const platform::Notification&) {
    // The sections are computed again with the new rows, so that no section points past them.
    load(std::nullopt, false);
    endModalPresentation();
}

void DSTBRootView::endModalPresentation() {
    auto* n = nav();
    if (!n)
        return;
    const auto shown = n->popover();
    // Only a popover of this list's own is closed: the one showing the list itself or its filter
    // form. Comparing with `this` matters because viewForPopOver() also sets inPopController_ on
    // the list that opened the popover.
    if (shown && ((inPopController_ && shown.get() == this) || shown == filter_.lock()))
        n->dismissPopover();
}

// The panes.

void DSTBRootView::viewEnd() {
    auto* n = nav();
    if (!n || !pane())
        return;
    // Set before the pop, so that an appearance caused by it already finds the mark.
    poped_ = true;
    if (n->stack(*pane()).size() > 1)
        n->pop(*pane(), true);
}

void DSTBRootView::popLastObject() {
    if (auto* n = nav(); n && n->stack(ui::Pane::master).size() > 1)
        n->pop(ui::Pane::master, true);
}

// The popover gets a second list with its own rows, searches and filter values; only the store is
// shared. The flag is set on both lists, so that in portrait neither pops the detail pane when it
// leaves.
ui::ScreenPtr DSTBRootView::viewForPopOver() {
    inPopController_ = true;
    MenuScreenRequest request;
    request.fromRoot = true;
    auto list = std::make_shared<DSTBRootView>(std::move(request), store_);
    list->inPopController_ = true;
    return list;
}

// True only while this list is the top screen of the master pane; lastNavigationObject() gives the
// same answer.
bool DSTBRootView::getRoot() {
    auto* n = nav();
    if (!n)
        return false;
    const auto master = n->stack(ui::Pane::master);
    return !master.empty() && master.back().get() == this;
}

void DSTBRootView::willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                                    const std::u16string& key) {
    auto* n = nav();
    if (!n)
        return;
    // Must be set before the push below, which covers this list and so leads to
    // doActionForUIInterfaceOrientation().
    detailPushed_ = true;
    // The root detail goes on the master pane over this list and is set up completely, with the
    // screen it answers for and the selected path, before it is pushed.
    auto root = std::make_shared<DSTRBDetail>(true, key, store_);
    BreadcrumbLink::catchBreadcrumb(root.get());
    root->setIsPushed(true);
    root->setSelectedPath(path);
    root->setDetailController(screen);
    root->setDelegate(weak_from_this());
    n->push(ui::Pane::master, root, true);
}

void DSTBRootView::navigateToIndex(int index) {
    if (auto* n = nav())
        MenuNavigation::goFromList(*n, index);
}

// Unlike endModalPresentation(), this dismisses whatever popover is shown, whoever opened it.
void DSTBRootView::closeView() {
    if (auto* n = nav())
        n->dismissPopover();
}

}  // namespace app
