/*
 * Merges duplicate points of sale: gathers the chosen keys, posts them to the back end, deletes
 * the merged ones on the device and tells the user the outcome. registerDeduplication gives the
 * list a factory for the selection screen, which then follows the list's add and remove
 * notifications. btnDeduplicarPressed passes the keys to a DeduplicacionOp, and these must be set
 * before start. The operation turns the reply into an Outcome through readAnswer, deletes in the
 * background and posts kOk or kError. The screen keeps no pointer to the operation, so that
 * notification is the only way back, and onDeduplicacion ends the wait.
 */
#include "app/pdv/PVControllerMultiSelect.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvScreens.h"
#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSyncParameter.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/core/Format.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

using nlohmann::json;

constexpr char16_t kTag[] = u"DEDUPLICACIÓN";
constexpr char16_t kSeleccione[] = u"Seleccione para deduplicar";
constexpr char16_t kAlMenosDos[] = u"Debe tener seleccionado al menos dos puntos de venta para deduplicar";
constexpr char16_t kDeduplicando[] = u" Deduplicando ...";
constexpr char16_t kNulla[] = u"%@ (Respuesta nula)";
constexpr char16_t kNo200[] = u"%@ (ResultCode != 200)";
constexpr char16_t kSinCodigo[] = u"%@ (No se encuentra el código del resultado)";
constexpr char16_t kTransporte[] = u"%@ - %@";
constexpr char16_t kNoRealizada[] = u"No se ha realizado la deduplicación. %@";
// Filled in this order: the master's key, the service's own message, then kMasterLine.
constexpr char16_t kIniciada[] =
    u"La deduplicación se ha iniciado correctamente. El PdV designado como maestro es %@. %@ %@";
constexpr char16_t kNoEnviados[] = u"\nNo se borran en el dispositivo los PdV que no se enviaron: %@";
constexpr char16_t kErrorPeticion[] = u"Error al realizar la petición";
constexpr char16_t kCodeNotDone[] = u"E";
constexpr int kConnected = 103;

// Anything that is not a string gives an empty text; asking nlohmann for a string from a number or
// null would throw.
std::u16string textOf(const json& v) {
    return v.is_string() ? platform::u16(v.get<std::string>()) : std::u16string();
}

// The text travels under the key "text", where onDeduplicacion looks it up; both sides must keep
// the same name.
void post(const char16_t* name, const std::u16string& text) {
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(u"text", platform::box(text));
    AppContext::current().notificationCenter().post(platform::Notification{name, nullptr, info});
}

// Without an alert presenter the message is dropped silently and the caller carries on.
void dedupAlert(std::u16string title, std::u16string message, std::u16string button) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {std::move(button)}, 0}, nullptr);
}

class KolvaDedupStore final : public PdvDedupStore {
  public:
    bool deleteHead(const std::u16string& key) override {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key);
        if (!head)
            return false;
        // The row as it stands goes: a pending row with its original state, else the downloaded row itself
        // (deleting only a pending row would leave a synchronised head in place).
        head->deletePending(head->isPending());
        MBO_LOG(4, u"------- Delete Local ZYR_KOLVAPDV_HEAD %@", key);
        return true;
    }
    void deleteLoadControls(const std::u16string& key) override {
        // The two control rows are looked up separately, so a missing one does not keep the other
        // from being deleted and submitted.
        if (const auto l = Utils::dinamicQueryPdvLdctrl(key)) {
            l->PDV_LDCRTL_DEL_CDB();
            l->submitPending();
        }
        if (const auto h = Utils::dinamicQueryPdvHeadLdctrl(key)) {
            h->PDV_HEAD_LDCTRL_DEL_CDB();
            h->submitPending();
        }
    }
};

// The list as the selection screen sees it; it never outlives the list's use.
class ListLink final : public PVControllerMultiSelectDelegate {
  public:
    // The link is owned by the selection screen and holds the list weakly, so it does not prolong
    // the list's life. Calls to the list do nothing once it is gone or if it is not a PVRootView.
    explicit ListLink(std::weak_ptr<ui::Screen> list) : list_(std::move(list)) {}
    void exitEditMode() override {
        if (auto l = std::dynamic_pointer_cast<PVRootView>(list_.lock()))
            l->exitEditMode();
    }
    void completeReloadTableView() override {
        if (auto l = std::dynamic_pointer_cast<PVRootView>(list_.lock()))
            l->updateListView();
    }
    // Works on the detail pane's stack, not on the list: each screen there that is a
    // PdvDetailTarget is reset, and the others are left as they are.
    void resetDetailView() override {
        auto* n = AppContext::current().navigator;
        if (!n)
            return;
        for (const auto& s : n->stack(ui::Pane::detail))
            if (auto* d = dynamic_cast<PdvDetailTarget*>(s.get()))
                d->resetView();
    }

  private:
    std::weak_ptr<ui::Screen> list_;
};

}  // namespace

namespace dedup {

// The checks run from transport to content, and the first that fails returns with success still
// false and both key lists empty. A deletion therefore needs an answer that passed every check.
Outcome readAnswer(int status, bool responded, const std::string& body, const std::u16string& transportError,
                   const std::vector<std::u16string>& sent) {
    Outcome out;
    const std::u16string server = kServerError;
    // Without a response the status means nothing, so this test comes before the one for 200.
    if (!responded) {
        out.message = transportError.empty() ? platform::format(kNulla, server)
                                             : platform::format(kTransporte, server, transportError);
        return out;
    }
    if (status != 200) {
        out.message = platform::format(kNo200, server);
        return out;
    }
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. That
    // value, an empty body and valid JSON such as [1] all fail is_object and share one message.
    const json answer = body.empty() ? json() : json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        out.message = platform::format(kNulla, server);
        return out;
    }
    MBO_LOG(4, u"%@ - Response -> %@", std::u16string(kTag), platform::u16(answer.dump()));
    // A missing, null or empty code counts as no code at all. A numeric one, such as 0, passes
    // this test and is caught by the next.
    const auto code = answer.find("resultCode");
    if (code == answer.end() || (code->is_string() && code->get<std::string>().empty()) || code->is_null()) {
        out.message = platform::format(kSinCodigo, server);
        return out;
    }
    if (!code->is_string()) {
        out.message = server;  // a code that is no text: the answer cannot be trusted
        return out;
    }
    MBO_LOG(4, u"%@ - resultCode -> %@", std::u16string(kTag), textOf(*code));
    const std::u16string resultMessage = answer.contains("resultMessage") ? textOf(answer["resultMessage"]) : u"";
    // "E" is the one code read as a refusal; any other non-empty text goes on to the key list.
    if (code->get<std::string>() == "E") {
        out.message = platform::format(kNoRealizada, resultMessage);
        return out;
    }
    // All entries are checked before the first is used, so ["A", 7] is rejected whole rather than
    // deleting A. An empty array passes and gives a success with nothing to delete.
    const auto pdvs = answer.find("pdvs");
    if (pdvs == answer.end() || !pdvs->is_array() ||
        !std::all_of(pdvs->begin(), pdvs->end(), [](const json& k) { return k.is_string(); })) {
        out.message = server;
        return out;
    }
    // Keys are compared as exact text and repeats are dropped. With A and B sent, the answer [B,
    // C, B] gives toDelete {B} and refused {C}; A stays on the device.
    for (const json& k : *pdvs) {
        const std::u16string key = platform::u16(k.get<std::string>());
        const bool wasSent = std::find(sent.begin(), sent.end(), key) != sent.end();
        auto& list = wasSent ? out.toDelete : out.refused;
        if (std::find(list.begin(), list.end(), key) == list.end())
            list.push_back(key);
    }
    // The master only appears in the message. A number such as 123 is shown through dump as 123,
    // and a missing master leaves its place empty.
    const auto maestro = answer.find("maestro");
    const std::u16string master =
        maestro == answer.end() ? u"" : (maestro->is_string() ? textOf(*maestro) : platform::u16(maestro->dump()));
    out.success = true;
    out.message = platform::format(kIniciada, master, resultMessage, std::u16string(kMasterLine));
    // Unsent keys do not turn the outcome into a failure: the sent ones are still deleted, and the
    // others are listed after the success text, as in "C, D".
    if (!out.refused.empty()) {
        std::u16string names;
        for (const auto& k : out.refused)
            names += (names.empty() ? u"" : u", ") + k;
        MBO_LOG(2, u"%@ - the answer names points of sale that were not sent; they are kept: %@", std::u16string(kTag),
                names);
        out.message += platform::format(kNoEnviados, names);
    }
    return out;
}

std::string requestBody(const std::vector<std::u16string>& keys) {
    // Starting from an explicit array keeps the field a list even without keys: {"pdvs":[]}
    // instead of null.
    json list = json::array();
    for (const auto& k : keys)
        list.push_back(platform::u8(k));
    return json{{"pdvs", list}}.dump();
}

// An empty base is returned without the path, so that start can recognise the missing server by an
// empty address.
std::string serviceUrl() {
    const std::string base = backendBaseUrl();
    return base.empty() ? base : base + platform::u8(kPath);
}

}  // namespace dedup

std::shared_ptr<PdvDedupStore> makeKolvaDedupStore() {
    return std::make_shared<KolvaDedupStore>();
}

// Returned by reference so that a caller can install another store. It is read when a
// DeduplicacionOp is constructed, so a later change does not reach operations that already exist.
std::shared_ptr<PdvDedupStore>& installedDedupStore() {
    static std::shared_ptr<PdvDedupStore> store;
    return store;
}

// The request.

DeduplicacionOp::DeduplicacionOp(std::shared_ptr<PdvDedupStore> store) : store_(std::move(store)) {
    // The store passed in wins, then the installed one, then a new Kolva store, so store_ is set
    // once the constructor ends.
    if (!store_)
        store_ = installedDedupStore() ? installedDedupStore() : makeKolvaDedupStore();
}

// The operation must already be held by a shared_ptr, because both this method and finish call
// shared_from_this, which throws otherwise.
void DeduplicacionOp::start() {
    const std::string url = dedup::serviceUrl();
    // Even this early failure goes through finish, so the screen gets its notification and takes
    // down the waiting text.
    if (url.empty()) {
        finish({false, kErrorPeticion, {}, {}});
        return;
    }
    platform::UrlRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = dedup::requestBody(keys_);
    request.timeoutSeconds = 450;
    MBO_LOG(4, u"%@ - URL -> %@, body -> %@", std::u16string(kTag), platform::u16(url), platform::u16(request.body));
    // The caller may drop its pointer as soon as start returns, as btnDeduplicarPressed does; the
    // capture keeps the operation and its keys alive until the answer comes.
    auto self = shared_from_this();
    sharedUrlSession().send(std::move(request), [self](HttpResult result) {
        const std::u16string transport = result.hasError() ? platform::u16(result.error.message) : u"";
        const std::string body = result.response ? result.response->body : std::string();
        self->finish(dedup::readAnswer(result.status(), result.response.has_value(), body, transport, self->keys_));
    });
}

void DeduplicacionOp::finish(const dedup::Outcome& outcome) {
    // The parts are copied because the background work can outlive the outcome, which is only a
    // reference here. A failure leaves merged empty, so it takes the same path to the notification
    // without deleting anything.
    const bool success = outcome.success;
    const std::u16string message = outcome.message;
    const std::vector<std::u16string> merged = success ? outcome.toDelete : std::vector<std::u16string>{};
    // The outcome is told once the merged points of sale are gone from the device, so that the lists read again
    // on it no longer show them.
    auto self = shared_from_this();
    platform::performInBackground(
        [self, merged, success, message] {
            for (const auto& key : merged)
                self->deletePdv(key);
            platform::MainQueue::async([success, message] {
                if (success)
                    MBO_LOG(4, u"ALL OK - %@", std::u16string(kTag));
                else
                    MBO_LOG(4, u"ERROR - %@ - %@", std::u16string(kTag), message);
                post(success ? dedup::kOk : dedup::kError, message);
            });
        },
        "BorrarPDVLocal");
}

void DeduplicacionOp::deletePdv(const std::u16string& key) {
    MBO_LOG(4, u"Borrando Pdv ZYR_KOLVAPDV_LDCTRL/ZYR_KOLVAPDV_HEAD_LDCTRL-> %@", key);
    // Caught per key, so one failure does not stop the remaining keys or the notification. If
    // deleteHead throws, that key's load controls are left alone; if it merely returns false, they
    // are still deleted.
    try {
        store_->deleteHead(key);
        store_->deleteLoadControls(key);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@ - the local deletion of %@ failed: %@", std::u16string(kTag), key, platform::u16(e.what()));
    }
}

// The selection screen.

PVControllerMultiSelect::PVControllerMultiSelect(std::u16string firstKey, std::shared_ptr<PdvDedupStore> store)
    : firstKey_(std::move(firstKey)), store_(std::move(store)) {}

void PVControllerMultiSelect::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"");
}

std::u16string PVControllerMultiSelect::title() const {
    return kSeleccione;
}

std::shared_ptr<PVHeaderController> PVControllerMultiSelect::makeHeader(const std::u16string& key) const {
    auto header = std::make_shared<PVHeaderController>(PdvDetailServices::current().storeOrKolva(), key, false);
    // The header serves as a card and is not pushed as a screen, so its loading step is called by
    // hand.
    header->viewDidLoad();
    return header;
}

std::vector<std::u16string> PVControllerMultiSelect::keys() const {
    std::vector<std::u16string> out;
    for (const auto& h : headers_)
        out.push_back(h->key());
    return out;
}

void PVControllerMultiSelect::viewWillAppear() {
    headers_.push_back(makeHeader(firstKey_));
    auto& center = AppContext::current().notificationCenter();
    // The screen owns the observers and they own the handlers, so a strong pointer here would form
    // a cycle and keep the screen alive.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    const auto on = [&](const char16_t* name, auto handler) {
        observers_.emplace_back(
            center, center.addObserver(std::u16string(name), nullptr, [weak, handler](const platform::Notification& n) {
                if (auto s = std::dynamic_pointer_cast<PVControllerMultiSelect>(weak.lock()))
                    handler(*s, n);
            }));
    };
    on(PVRootView::kAddPdV, [](PVControllerMultiSelect& s, const platform::Notification& n) { s.addingPdV(n); });
    on(PVRootView::kRemovePdV, [](PVControllerMultiSelect& s, const platform::Notification& n) { s.removingPdV(n); });
    on(dedup::kOk, [](PVControllerMultiSelect& s, const platform::Notification& n) { s.onDeduplicacion(n, true); });
    on(dedup::kError, [](PVControllerMultiSelect& s, const platform::Notification& n) { s.onDeduplicacion(n, false); });
    notifyChanged();
}

void PVControllerMultiSelect::viewDidDisappear() {
    observers_.clear();
}

namespace {
// Both a notification without user info and one without "idPdV" give an empty key.
std::u16string keyOf(const platform::Notification& n) {
    if (!n.userInfo)
        return {};
    const auto v = n.userInfo->get(u"idPdV");
    return v ? v->description() : std::u16string();
}
}  // namespace

void PVControllerMultiSelect::addingPdV(const platform::Notification& n) {
    const std::u16string key = keyOf(n);
    // The first point of sale counts too, so four more fit. A sixth adds no card; its index path
    // is posted back instead, which tells the list which row was turned down.
    if (headers_.size() < static_cast<std::size_t>(dedup::kMaxSelected)) {
        headers_.push_back(makeHeader(key));
        notifyChanged();
        return;
    }
    auto info = std::make_shared<platform::DictionaryBox>();
    if (n.userInfo)
        if (auto path = n.userInfo->get(u"indexPath"))
            info->set(u"indexPath", path);
    AppContext::current().notificationCenter().post(platform::Notification{PVRootView::kDemasiadosPdvs, nullptr, info});
}

void PVControllerMultiSelect::removingPdV(const platform::Notification& n) {
    const std::u16string key = keyOf(n);
    // An unknown key removes nothing, though the change is still announced.
    const auto it = std::find_if(headers_.begin(), headers_.end(), [&](const auto& h) { return h->key() == key; });
    if (it != headers_.end())
        headers_.erase(it);
    notifyChanged();
}

void PVControllerMultiSelect::btnVolverPressed() {
    if (delegate_)
        delegate_->exitEditMode();
}

void PVControllerMultiSelect::btnDeduplicarPressed() {
    if (headers_.size() < 2) {
        dedupAlert(u"Error", kAlMenosDos, u"OK");
        return;
    }
    // Set before the request starts and cleared in onDeduplicacion, whichever way the request
    // ends.
    waiting_ = kDeduplicando;
    notifyChanged();
    auto op = std::make_shared<DeduplicacionOp>(store_);
    // The operation gets its own list of keys, so cards added or removed while it runs do not
    // alter what the answer is checked against.
    op->setListaCodigosPdV(keys());
    op->start();
}

void PVControllerMultiSelect::onDeduplicacion(const platform::Notification& n, bool success) {
    // A notification without text still runs all the steps below, with an empty message.
    const auto text = n.userInfo && n.userInfo->get(u"text") ? n.userInfo->get(u"text")->description() : u"";
    const auto keep = shared_from_this();  // leaving the edit mode pops this screen
    if (success && delegate_)
        delegate_->completeReloadTableView();
    waiting_.reset();
    notifyChanged();
    dedupAlert(success ? u"Información" : u"Error", text, u"Aceptar");
    if (delegate_) {
        // The delegate may be the one in owned_, which dies with the screen. Since this call can
        // pop the screen, the next one relies on keep.
        delegate_->exitEditMode();
        delegate_->resetDetailView();
    }
    // Only a success leaves local deletions to send. The work runs in the background, so the alert
    // and the return to the list do not wait for it.
    if (success)
        platform::performInBackground(
            // The program's end waits for this synchronisation as for the manual one.
            [run = std::make_shared<XoSincronizacion::BackgroundRun>()] {
                (void)run;
                const auto& services = PdvDetailServices::current();
                if (services.status() != kConnected || !services.networkReachable())
                    return;  // the deletions travel with the next synchronisation
                try {
                    XoSyncParameter::sincronizarCambios();
                } catch (const std::exception&) {
                    // Ignored: the changes stay pending.
                }
            },
            "sincronizarDatos");
}

ui::CellModel PVControllerMultiSelect::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    // A row outside the cards gives an empty cell of the same height instead of reading past the
    // end.
    if (path.row >= 0 && path.row < static_cast<int>(headers_.size()))
        c.texts = {headers_[static_cast<std::size_t>(path.row)]->key()};
    return c;
}

void registerDeduplication() {
    PVControllerMultiSelect::registerClass();
    PdvScreens::registerMultiSelect([](const std::u16string& key, PVRootView& list) -> ui::ScreenPtr {
        // No store is passed, so each request picks the installed or the Kolva one when it is
        // created.
        auto screen = std::make_shared<PVControllerMultiSelect>(key);
        // The screen owns the link and the link only watches the list, so neither keeps the other
        // alive in a circle.
        screen->adoptDelegate(std::make_unique<ListLink>(list.weak_from_this()));
        return screen;
    });
}

}  // namespace app
