/*
 * Looks up points of sale on the server for one set of filter values and lists the answer in a
 * table. startSearch takes the form's request on the main thread, checks network and connection,
 * and hands copies of what the work needs to a thread of its own. That thread runs the steps in a
 * fixed order and posts an Ended value back to the main queue, where busquedaExtendidaTerminada
 * replaces the rows. rows_, searching_ and the other screen state therefore stay on the main
 * thread without a lock. searching_ is the gate: while it is set, no second search, filter form or
 * return to the own list is accepted.
 */
#include "app/pdv/PdvExtendedSearch.h"

#include <exception>
#include <utility>

#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/Texts.h"
#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/PackageSync.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncParameter.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/PdvHead.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = pdv_texts;

namespace {

// Holds no state of its own, so the screen can share one instance with the search's thread and
// still call it from its destructor to interrupt a synchronisation.
class PackageSearchSteps final : public PdvSearchSteps {
  public:
    void setAsyncReplay(bool on) override { package_sync::setAsyncReplay(on); }
    void recordReset(const std::u16string& user) override {
        const auto row = emptyRow(user);
        row->save();
        row->PDV_HEAD_EXT_SEARCH_RESET();
        row->submitPending();
    }
    void synchronizeSearchGroup() override {
        package_sync::synchronizeKolva(std::u16string(constants::kSyncGrpPdvHdExtSearch));
    }
    void recordSearch(const std::u16string& user, const PdvExtSearchParameters& p) override {
        const auto row = emptyRow(user);
        row->save();
        // The arguments go by position and the fields all have the same type, so the compiler
        // would not notice two of them swapped. Null fields are passed on as null here.
        row->PDV_HEAD_EXT_SEARCH_V2(p.postalCode, p.name, p.city, p.street, p.clasificCod, p.frenteCod, p.horecaCod);
        row->submitPending();
    }
    void synchronizeChanges() override { XoSyncParameter::sincronizarCambios(constants::kSyncGrpPdvHdExtSearch); }
    std::vector<PdvRow> results() override {
        std::vector<PdvRow> out;
        const auto list = kolva::ZYR_KOLVAPDV_HEAD_EXT::findAll();
        // A null list ends the loop at once and gives an empty result, the same as a search
        // without hits.
        for (int32_t i = 0; list && i < list->size(); ++i) {
            const auto h = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(list->getObject(i));
            if (!h)
                continue;
            PdvRow r;
            r.key = h->PDV_KEY();
            // Null columns become empty text, so sorting and drawing need not tell null from
            // empty.
            r.name = h->NAME().value_or(u"");
            r.city = h->CITY().value_or(u"");
            r.postalCode = h->POSTAL_CODE().value_or(u"");
            r.street = h->STREET().value_or(u"");
            r.frenteCod = h->FRENTE_COD().value_or(u"");
            r.horecaCod = h->HORECA_COD().value_or(u"");
            r.clasificCod = h->CLASIFIC_COD().value_or(u"");
            out.push_back(std::move(r));
        }
        return out;
    }
    std::u16string bottleCode() override { return Utils::paramBotella_obtenerSingleDesarrolloBotella(); }
    void allowSynchronizations(bool on) override { package_sync::allowSynchronizations(on); }

  private:
    // The user's row with every other searched field empty.
    static std::shared_ptr<kolva::ZYR_KOLVAPDV_HEAD_EXT> emptyRow(const std::u16string& user) {
        const auto row = kolva::ZYR_KOLVAPDV_HEAD_EXT::getInstance();
        row->setUSERID(user);
        row->setPDV_KEY(u"");
        // The setters are listed as member pointers, which works because they share one signature.
        // They write empty text, not null. A text column added to the entity has to be added here
        // too, or it keeps whatever getInstance gave it.
        for (auto set :
             {&kolva::ZYR_KOLVAPDV_HEAD_EXT::setCITY, &kolva::ZYR_KOLVAPDV_HEAD_EXT::setNAME,
              &kolva::ZYR_KOLVAPDV_HEAD_EXT::setPOSTAL_CODE, &kolva::ZYR_KOLVAPDV_HEAD_EXT::setHORECA_COD,
              &kolva::ZYR_KOLVAPDV_HEAD_EXT::setHORECA_TXT, &kolva::ZYR_KOLVAPDV_HEAD_EXT::setFRENTE_COD,
              &kolva::ZYR_KOLVAPDV_HEAD_EXT::setFRENTE_TXT, &kolva::ZYR_KOLVAPDV_HEAD_EXT::setSTREET,
              &kolva::ZYR_KOLVAPDV_HEAD_EXT::setCLASIFIC_COD, &kolva::ZYR_KOLVAPDV_HEAD_EXT::setCLASIFIC_TXT})
            ((*row).*set)(std::u16string());
        return row;
    }
};

// Keeps a field the form did not send, shown as "(null)", apart from one sent as empty text in the
// log.
std::u16string logged(const std::optional<std::u16string>& v) {
    return v.value_or(u"(null)");
}

}  // namespace

// Copies the form's fields unchanged, null included; the classification is the exception and is
// never null. With bottleCode "B1", a request without botella or with an empty one gives "", and
// one holding two codes gives "B1".
PdvExtSearchParameters pdvExtSearchParameters(const PdvFilterRequest& r, const std::u16string& bottleCode) {
    PdvExtSearchParameters p;
    p.postalCode = r.cp;
    p.name = r.nombre;
    p.city = r.localidad;
    p.street = r.calle;
    p.clasificCod = r.botella && !r.botella->empty() ? bottleCode : std::u16string();
    p.frenteCod = r.codFrente;
    // The form never sets a single channel code.
    p.horecaCod = std::nullopt;
    return p;
}

// Relies on emptyRow writing an empty key: that is what tells the device's own rows from the
// server's. Rows with keys "", "7", "3" and names "", "Sol", "Bar" come out as "3", "7". Dropping
// first also keeps the nameless rows out of the sort.
std::vector<PdvRow> pdvExtSearchResults(std::vector<PdvRow> rows) {
    std::erase_if(rows, [](const PdvRow& r) { return r.key.empty(); });
    sortByName(rows);
    return rows;
}

std::shared_ptr<PdvSearchSteps> makePackageSearchSteps() {
    return std::make_shared<PackageSearchSteps>();
}

// Runs at registration and again for each screen constructed, so the same name is registered
// repeatedly.
void PdvExtendedSearch::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UITableViewController");
}

// Fills in the package steps and the device's store where the caller gave none; later code uses
// both without a null check. The other options may stay empty and are tested at each use.
PdvExtendedSearch::PdvExtendedSearch(Options options) : options_(std::move(options)), title_(t::kOtrosPdV) {
    registerClass();
    if (!options_.steps)
        options_.steps = makePackageSearchSteps();
    if (!options_.store)
        options_.store = makeKolvaPdvStore();
}

// Clearing the flag comes first: an end of search already waiting in the main queue holds a plain
// pointer to this screen, and it must find the flag false or gone. The callback owns a share of
// the steps, so they live through the join.
PdvExtendedSearch::~PdvExtendedSearch() {
    *alive_ = false;
    // The search's thread never waits for the main thread; a synchronisation still running stops at its next
    // wait, so the join is short.
    threads_.stopAndJoin([steps = options_.steps](bool on) { steps->allowSynchronizations(on); });
}

// The fallback matters during entry: enter() runs before the screen has been handed over to be
// shown, and emptyDetail() already needs a navigator then. The result can still be null, so
// callers test it.
ui::Navigator* PdvExtendedSearch::nav() const {
    return navigator() ? navigator() : AppContext::current().navigator;
}

// Without an alert service the message is dropped, but the caller's refusal still stands.
void PdvExtendedSearch::showAlert(std::u16string title, std::u16string message, std::u16string button) const {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {std::move(button)}, 0}, nullptr);
}

// The first check that fails shows its alert and ends the method, so the user gets one message at
// most. The editing check comes first because it needs neither network nor server.
bool PdvExtendedSearch::canEnter(bool editing) const {
    if (editing) {
        showAlert(t::kError, t::ext_search::kDeduplicando, t::kOK);
        return false;
    }
    const bool network = options_.networkUp ? options_.networkUp() : XoNetworkUtils::checkNetwork();
    if (!network) {
        showAlert(t::kError, t::ext_search::kNoServidor, t::kAceptar);
        return false;
    }
    const int status =
        options_.connectionStatus ? options_.connectionStatus() : SupportServices::current().connectionStatus();
    // Just the value 103 passes; a connection still being set up counts as not connected.
    if (status != kConnected) {
        showAlert(t::kMensaje, t::ext_search::kEstableciendo, t::kAceptar);
        return false;
    }
    return true;
}

void PdvExtendedSearch::emptyDetail() {
    if (auto* n = nav())
        if (auto* target = PdvScreens::detailTop(*n))
            target->resetView();
}

// Clears what the previous search left, including the selection, before the views are told, so
// that they redraw from the empty state. lastParameters_ stays; resetFilters() is what clears it.
void PdvExtendedSearch::enter() {
    rows_.clear();
    foundNothing_ = false;
    selected_.reset();
    emptyDetail();
    notifyChanged();
}

int PdvExtendedSearch::numberOfRows(int section) const {
    return section == 0 ? static_cast<int>(rows_.size()) : 0;
}

ui::CellModel PdvExtendedSearch::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.style = 1;  // subtitle
    // An index outside the rows gives a blank cell of the normal height. rows_ can shrink when a
    // search ends or the filters are reset, so a path must not be trusted to match it.
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= rows_.size())
        return c;
    const PdvRow& row = rows_[static_cast<std::size_t>(path.row)];
    // The map is created before the loop, so even a store without fronts is read once per screen.
    // It is mutable because cell() is const. If a code occurs twice, emplace keeps the first
    // description.
    if (!frontDescriptions_) {
        // Read with the first row shown: the customizing is on the device by then.
        frontDescriptions_.emplace();
        for (const auto& f : options_.store->fronts())
            frontDescriptions_->emplace(f.code, f.description);
    }
    // The order is fixed: the drawing below picks these texts by index, 0 for the title up to 3
    // for the front.
    c.texts = {pdvTitle(row.name, row.key), t::kIdPrefix + row.key, t::kLocalidadPrefix + row.city,
               pdvFrontLabel(*frontDescriptions_, row.frenteCod)};
    c.accessory = ui::Accessory::disclosure;
    const ui::Color textColor = XoColorSelector::colorForText();
    ui::DisplayList d;
    // The four lines start 20 apart, at 5, 25, 45 and 65. The last is 35 high and ends at 100,
    // exactly kRowHeight, so another line needs a taller row.
    d.text({5, 5, 270, 35}, c.texts[0], XoColorSelector::fontForTextWithSize(22), textColor);
    d.text({15, 25, 250, 35}, c.texts[1], XoColorSelector::fontForTextWithSize(15), textColor);
    d.text({15, 45, 250, 35}, c.texts[2], XoColorSelector::fontForTextWithSize(15), textColor);
    d.text({15, 65, 270, 35}, c.texts[3], XoColorSelector::fontForTextWithSize(15), textColor);
    c.drawing = std::move(d);
    return c;
}

void PdvExtendedSearch::tapRow(ui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= rows_.size())
        return;
    // A copy, not a reference: the calls below may lead to rows_ being replaced, and the key must
    // outlive that.
    const std::u16string key = rows_[static_cast<std::size_t>(path.row)].key;
    // Recorded before the navigator is looked up, so the selection is known even when nothing can
    // be shown.
    selected_ = key;
    auto* n = nav();
    if (!n)
        return;
    // Without a container on the detail pane (nothing was selected in the list before) one is opened for it.
    PdvScreens::showInDetail(*n, key, kPdvHeadExtended);
    if (options_.hideLoading)
        options_.hideLoading();
    for (const auto& modal : n->modals())
        n->dismiss(modal);
}

void PdvExtendedSearch::tapFilterButton() {
    auto* n = nav();
    if (!n || searching_)
        return;
    // Closes a popover that is already open, so a second tap replaces the form instead of stacking
    // another on it.
    n->dismissPopover();
    // The form reports back through the plain `this`, while the popover call receives
    // shared_from_this(); the screen must therefore be owned by a shared_ptr.
    auto form = std::make_shared<PVFilterContent>(this, options_.store);
    n->showPopover(form, form->preferredContentSize(), shared_from_this(), kFilterButtonRect, ui::kArrowUp);
}

std::u16string PdvExtendedSearch::ownListButtonTitle() const {
    return t::kMisClientes;
}

void PdvExtendedSearch::changetoMyPDV() {
    auto* n = nav();
    if (!n || searching_)
        return;
    // The list under the search shows its own points of sale again as it reappears.
    const auto stack = n->stack(ui::Pane::master);
    // Pops when this screen is on top and has a list beneath it. In other positions a pop would
    // remove a different screen or the pane's last one, so nothing happens.
    if (stack.size() > 1 && stack.back().get() == this)
        n->pop(ui::Pane::master, true);
}

std::u16string PdvExtendedSearch::filterButtonTitle() const {
    return t::kFiltrosPrefix + platform::u16(std::to_string(rows_.size()).c_str()) + t::kFiltrosSuffix;
}

// Refusals leave rows_, foundNothing_ and lastParameters_ as they were. The form's popover closes
// in each case, even when a search is already running and the request is ignored.
void PdvExtendedSearch::startSearch(const PdvFilterRequest& request) {
    auto* n = nav();
    if (n && n->popover())
        n->dismissPopover();
    if (searching_)
        return;  // the overlay covers the screen; a second form cannot be sent meanwhile
    // Shown before the checks, so the refusal branch below has to hide it again; on the normal
    // path busquedaExtendidaTerminada does that.
    if (options_.showLoading)
        options_.showLoading(t::ext_search::kBuscando);
    const bool network = options_.networkUp ? options_.networkUp() : XoNetworkUtils::checkNetwork();
    const int status =
        options_.connectionStatus ? options_.connectionStatus() : SupportServices::current().connectionStatus();
    if (!network || status != kConnected) {
        showAlert(t::kError, t::ext_search::kNoConexion, t::kOK);
        if (options_.hideLoading)
            options_.hideLoading();
        notifyChanged();
        return;
    }
    // The bottle code is read here, on the main thread, and travels inside the parameters.
    auto parameters = pdvExtSearchParameters(request, options_.steps->bottleCode());
    MBO_LOG(4, u"Iniciando busqueda extendida: nombre %@, localidad %@, CP %@, calle %@, frente %@",
            logged(parameters.name), logged(parameters.city), logged(parameters.postalCode), logged(parameters.street),
            logged(parameters.frenteCod));
    // Must be copied before the capture below moves `parameters` away.
    lastParameters_ = parameters;
    // Set before the thread starts. The end of the search is queued for the main thread and so
    // runs after this method has returned, which means it cannot clear the flag too early.
    searching_ = true;
    // The capture expressions are evaluated here on the main thread, so the worker gets its own
    // user name and parameters and does not read the settings. The weak pointer does not keep the
    // flag alive.
    threads_.start([steps = options_.steps, user = XoSettingController::upperCaseSyncUser(),
                    parameters = std::move(parameters), alive = std::weak_ptr<bool>(alive_), this]() mutable {
        search(std::move(steps), std::move(user), std::move(parameters), std::move(alive), this);
    });
    notifyChanged();
}

// Static, so that the worker has no implicit access to the screen's members; `self` is merely
// carried along to the main queue. Each step depends on the one before, and the first exception
// skips the rest.
void PdvExtendedSearch::search(std::shared_ptr<PdvSearchSteps> steps, std::u16string user,
                               PdvExtSearchParameters parameters, std::weak_ptr<bool> alive, PdvExtendedSearch* self) {
    Ended ended;
    try {
        steps->setAsyncReplay(false);
        // The reset is recorded and synchronised before the search is even recorded, which keeps
        // the two operations in separate rounds with the reset first.
        steps->recordReset(user);
        steps->synchronizeSearchGroup();
        steps->recordSearch(user, parameters);
        steps->synchronizeChanges();
        steps->setAsyncReplay(true);
        // Assigned last, so a failure in an earlier step leaves ended.rows empty and `failed`
        // alone tells it from a search without hits.
        ended.rows = pdvExtSearchResults(steps->results());
    } catch (const std::exception& e) {
        MBO_LOG(2, u"Excepcion %@", platform::u16(e.what()));
        ended.failed = true;
        // Replay must not stay off for every later synchronisation.
        try {
            // Has its own try because a second failure here must not prevent the end from being
            // posted: without it the overlay and searching_ would stay on.
            steps->setAsyncReplay(true);
        } catch (const std::exception& again) {
            MBO_LOG(2, u"Excepcion %@", platform::u16(again.what()));
        }
    }
    // `self` is only touched on the main thread while `alive` holds (the destructor joins this thread first).
    platform::MainQueue::async([alive, self, ended = std::move(ended)]() mutable {
        // Two cases are covered: the lock fails once the screen is destroyed, and the value is
        // false once its destructor has begun.
        if (const auto a = alive.lock(); a && *a)
            self->busquedaExtendidaTerminada(std::move(ended));
    });
}

void PdvExtendedSearch::busquedaExtendidaTerminada(Ended ended) {
    if (options_.hideLoading)
        options_.hideLoading();
    // A failed search keeps the rows listed before it.
    if (!ended.failed) {
        rows_ = std::move(ended.rows);
        // Computed from the new rows after the move. A successful search with 0 rows sets it; a
        // failed one leaves both the rows and this flag alone, so 12 rows listed before stay
        // listed.
        foundNothing_ = rows_.empty();
    }
    // Cleared before the notification, so that views redrawn by it see the search as finished.
    searching_ = false;
    notifyChanged();
}

// Unlike enter(), this keeps the selection and the detail pane as they are.
void PdvExtendedSearch::resetFilters() {
    rows_.clear();
    foundNothing_ = false;
    lastParameters_.reset();
    notifyChanged();
}

void registerPointOfSaleExtendedSearch() {
    PdvExtendedSearch::registerClass();
    // Builds a new screen for each entry, so no rows carry over from an earlier visit. A null
    // result means that entry was refused and canEnter has already dealt with the alert.
    PdvScreens::registerExtendedSearch([](PVRootView& list) -> ui::ScreenPtr {
        // The search outlives neither the list nor its overlay: it reaches the list only while it is there.
        std::weak_ptr<PVRootView> weak = std::dynamic_pointer_cast<PVRootView>(list.shared_from_this());
        PdvExtendedSearch::Options options;
        options.showLoading = [weak](const std::u16string& text) {
            if (const auto l = weak.lock())
                l->showLoadingViewWithText(text);
        };
        options.hideLoading = [weak] {
            if (const auto l = weak.lock())
                l->hideLoadingView();
        };
        auto search = std::make_shared<PdvExtendedSearch>(std::move(options));
        if (!search->canEnter(list.isEditing()))
            return nullptr;
        // Comes after the checks, so that a refused entry leaves the detail pane untouched.
        search->enter();
        return search;
    });
}

// Uses the list's own sheet size, so the channel filter has the same size in both places. Without
// a navigator the sheet is dropped.
void PdvExtendedSearch::showHorecaFilter(ui::ScreenPtr sheet) {
    if (auto* n = nav())
        n->present(std::move(sheet),
                   ui::Presentation::formSheet(PVRootView::kHorecaSheetSize, ui::ModalTransition::crossDissolve));
}

}  // namespace app
