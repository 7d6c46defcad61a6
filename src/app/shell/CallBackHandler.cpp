/*
 * Translates middleware reports into notifications, delegate calls and changes to pending rows.
 * Successful replays leave state for the synchronisation callbacks: onReplaySuccess stores created
 * activities and the last point-of-sale key, synchronizationStatus sends that key along at
 * statuses 1 and 4, and at status 4 createLoadControls works through the stored activities. Failed
 * replays go through refusalOf, which reads the row's log records, and onReplayFailure then
 * cancels the change or keeps it and alerts. The lists, the hooks and the held notices share
 * mutex_, which is not recursive, so it is released before hooks run or notifications are posted.
 */
#include "app/shell/CallBackHandler.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroupImpl.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedEntity.h"
#include "objectlayer/persistence/ZYRTakenKeys.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {
namespace {

constexpr char16_t kBanner[] = u"==============================================";

// The synchronisation controller's list of closes not yet answered ("ACTVTCloPending") loses the activity once
// the back end has answered its close.
void forgetClosePending(const std::u16string& id) {
    // Both the synStatus function and the controller it returns may be absent; in either case
    // nothing is removed.
    const auto services = SupportServices::current();
    if (const auto sync = services.synStatus ? services.synStatus() : nullptr)
        sync->borrarACTVT_CLOSED_PENDING(id);
}

// A snapshot of the fields that the XoActivityControl tests look at. It does not follow the row,
// so createLoadControls takes a new one after refresh().
ActivityFacts factsOf(kolva::ZYR_KOLVAACTVT_ACTIVE& a) {
    ActivityFacts f;
    f.id = a.ACTVT_ID();
    f.type = a.ACTVT_TYPE();
    f.status = a.STATUS();
    f.pending = a.isPending();
    f.replayPending = a.replayPending();
    f.lastOperation = a.getLastOperation();
    return f;
}

// Splits a dotted version into numbers, or gives nullopt: "2.10" becomes {2, 10}, while "", "2.",
// ".1", "1..2" and "2.1b" are refused. The digits flag says whether the current component has a
// digit yet, which is how an empty component is noticed.
std::optional<std::vector<unsigned long long>> versionParts(std::u16string_view text) {
    std::vector<unsigned long long> parts;
    unsigned long long current = 0;
    bool digits = false;
    for (char16_t ch : text) {
        if (ch >= u'0' && ch <= u'9') {
            // Tested before the multiplication, so a component can reach at most 10000000009, far
            // inside 64 bits. A longer run of digits makes the whole text unreadable instead of
            // wrapping round to a small number.
            if (current > 1000000000ULL)
                return std::nullopt;
            current = current * 10 + static_cast<unsigned long long>(ch - u'0');
            digits = true;
        } else if (ch == u'.' && digits) {
            parts.push_back(current);
            current = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    // The last component has no dot after it, so it is checked and stored here; a text that is
    // empty or ends in a dot stops at this test.
    if (!digits)
        return std::nullopt;
    parts.push_back(current);
    return parts;
}

// A point-of-sale head or head extension: its workflow flag, key, name and log records.
struct HeadFacts {
    std::optional<std::u16string> flag;
    std::u16string key;
    std::optional<std::u16string> name;
    std::shared_ptr<objectlayer::ZYRObjectList> logs;
};

// Brings the two head classes to one shape, so the replay callbacks need no branch for each.
// nullopt means that the entity is no head at all. The log records are fetched only on request:
// the success path needs none of them and passes false.
std::optional<HeadFacts> headOf(const platform::ObjectPtr& entity, bool withLogs) {
    if (const auto h = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD>(entity)) {
        return HeadFacts{h->FLAG_WF(), h->PDV_KEY(), h->NAME(), withLogs ? h->getLogRecords() : nullptr};
    }
    if (const auto h = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(entity)) {
        return HeadFacts{h->FLAG_WF(), h->PDV_KEY(), h->NAME(), withLogs ? h->getLogRecords() : nullptr};
    }
    return std::nullopt;
}

// Finds the package by comparing the group's database with the two package instances. An empty key
// stands for a group of another class, one without a delegate or database, or a database of
// neither package; onSynchronize keeps such a group with its empty key.
std::u16string packageKeyOf(const platform::ObjectPtr& group) {
    const auto impl = std::dynamic_pointer_cast<objectlayer::ZYRSynchronizationGroupImpl>(group);
    if (!impl || !impl->delegate())
        return u"";
    const auto db = impl->delegate()->database();
    // The test of db keeps a null database from matching an instance that is null too.
    if (db && db == kolva::ZYR_KOLVAKOLVADB::instance())
        return XoSyncController::kKolvaDbKey;
    if (db && db == cmkt::ZYR_CMKTCMKTDB::instance())
        return XoSyncController::kCmktDbKey;
    return u"";
}

// What the back end's log records of the row say of its refusal: whether a new row of the change took a key that
// another row holds (the records of a refusal of that kind are dropped once the device has given the rows keys of
// their own), whether one says that its point of sale was merged into another, and the reason of the latest
// record, the one of the refusal just received.
struct Refusal {
    bool keyTaken = false;
    bool mergedAway = false;
    std::u16string reason;
};

// Gathers one verdict from all the records: the two flags are set if any record calls for them,
// while the reason comes from a single record. An entity of another class or without records gives
// the default Refusal, with both flags false and an empty reason.
Refusal refusalOf(const platform::ObjectPtr& entity) {
    const auto generated = std::dynamic_pointer_cast<objectlayer::ZYRGeneratedEntityRBS>(entity);
    std::shared_ptr<objectlayer::ZYRObjectList> logs;
    try {
        logs = generated ? generated->getLogRecords() : nullptr;
    } catch (const std::exception& e) {
        // Unreadable records: the rep hears the general sentence, and the row stays all the same.
        MBO_LOG(2, u"No se han podido leer los registros del servidor: %@", platform::u16(e.what()));
        return {};
    }
    Refusal refusal;
    std::optional<int64_t> latest;
    for (int32_t i = 0; logs && i < logs->size(); ++i) {
        const auto log = std::dynamic_pointer_cast<objectlayer::ZYRAbstractStructure>(logs->objectAtIndex(i));
        if (!log)
            continue;
        if (objectlayer::taken_keys::saysKeyTaken(*log))
            refusal.keyTaken = true;
        const auto metadata = log->classMetaData();
        const auto id = metadata ? metadata->tryGetAttribute(u"messageId") : nullptr;
        const auto message = metadata ? metadata->tryGetAttribute(u"message") : nullptr;
        const auto code = metadata ? metadata->tryGetAttribute(u"code") : nullptr;
        const auto idValue = id ? log->getAttributeValue(*id) : nullptr;
        // A record without a message id counts as number 0, so its text gives way to that of any
        // record with a positive id.
        const int64_t number =
            idValue && !platform::NullBox::isNull(idValue) ? objectlayer::ZYRNumberUtil::getLong_n(idValue) : 0;
        const auto codeValue = code ? log->getAttributeValue(*code) : nullptr;
        const auto text = message ? log->getAttributeValueToString(*message) : std::nullopt;
        if (codeValue && !platform::NullBox::isNull(codeValue) &&
            objectlayer::ZYRNumberUtil::getLong_n(codeValue) == CallBackHandler::kMergedAwayCode)
            refusal.mergedAway = true;
        // The record with the highest id gives the reason, whatever the order of the list: ids 5,
        // 9, 7 leave the text of 9. On equal ids the later one in the list wins. Blank texts are
        // passed over without moving latest, so an empty newest record does not hide an older
        // reason.
        if (text && !platform::trim(*text).empty() && (!latest || number >= *latest)) {
            latest = number;
            refusal.reason = platform::trim(*text);
        }
    }
    return refusal;
}

// The generated class's name ("ZYR_CMKTLEAD_LDCTRL"), empty for any other object.
std::u16string classNameOf(const platform::ObjectPtr& entity) {
    const auto generated = std::dynamic_pointer_cast<objectlayer::ZYRGeneratedEntityRBS>(entity);
    return generated ? std::u16string(generated->info().className) : std::u16string();
}

}  // namespace

// Missing components count as 0, so "2.1" equals "2.1.0" and is less than "2.1.1". The first
// component that differs decides, and the result is -1, 0 or 1. Callers must test for nullopt
// before they use the number.
std::optional<int> compareVersions(std::u16string_view a, std::u16string_view b) {
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    if (!pa || !pb)
        return std::nullopt;
    const std::size_t n = std::max(pa->size(), pb->size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = i < pa->size() ? (*pa)[i] : 0ULL;
        const auto y = i < pb->size() ? (*pb)[i] : 0ULL;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

CallBackHandler::CallBackHandler(SynchronizeDelegate* delegate) : delegate_(delegate) {}

void CallBackHandler::post(const std::u16string& name, platform::ObjectPtr object) {
    AppContext::current().notificationCenter().postOnMainQueue(name, std::move(object));
}

void CallBackHandler::setActivityLoadControlHooks(ActivityLoadControlHooks hooks) {
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_ = std::move(hooks);
}

std::size_t CallBackHandler::createdActivitiesWaiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listOfActv_.size();
}

std::optional<std::u16string> CallBackHandler::cambioFrenteEntity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cambioFrenteEntity_;
}

void CallBackHandler::onLoginFailure() {
    MBO_LOG(2, u"Login Failed");
    post(u"ZYRLoginFailure");
}

void CallBackHandler::onLoginSuccess() {
    MBO_LOG(4, u"Login Successful");
    post(u"ZYRLoginSuccess");
}

void CallBackHandler::onSubscribeSuccess() {
    MBO_LOG(4, u"Subscribe Successful");
    post(u"ZYRSubscribeSuccess");
}

void CallBackHandler::onImportSuccess() {
    MBO_LOG(4, u"Import Successful");
    post(u"ZYRImportSuccess");
}

// The package databases report here with statuses 1 and 2; the application object reports through
// onConnectionStatusChanged, whose name differs by one letter and whose status numbers are
// different. Other values post nothing.
void CallBackHandler::onConnectionStatusChange(int32_t status, int32_t, int32_t, const std::optional<std::u16string>&) {
    if (status == 1)
        post(u"ZYRConnectSuccess");
    else if (status == 2)
        post(u"ZYRConnectFailure");
}

void CallBackHandler::onHttpCommunicationError(int32_t errorCode, const std::u16string&,
                                               const std::shared_ptr<platform::DictionaryBox>&) {
    MBO_LOG(4, kBanner);
    MBO_LOG(4, u"onHttpCommunicationError: errorCode = %i", static_cast<int64_t>(errorCode));
    MBO_LOG(4, kBanner);
}

void CallBackHandler::onRegistrationStatusChanged(int32_t status, int32_t errorCode,
                                                  const std::optional<std::u16string>& message) {
    MBO_LOG(4, kBanner);
    MBO_LOG(4, u"onRegistrationStatusChanged: status = %d, code = %d, message = %@", static_cast<int64_t>(status),
            static_cast<int64_t>(errorCode), message.value_or(u""));
    MBO_LOG(4, kBanner);
}

void CallBackHandler::onConnectionStatusChanged(int32_t status, int32_t errorCode,
                                                const std::optional<std::u16string>&) {
    // The exchange lets only the first report with this code through, even when two threads arrive
    // together, because it sets the flag and returns the old value in one step. The flag is never
    // cleared afterwards. The code is tested first, so other errors leave the flag alone. The
    // calling thread waits for the main queue here, and accepting the alert ends the application.
    if (errorCode == 580 && !mostrandoError_.exchange(true)) {
        platform::MainQueue::sync([] {
            if (auto* alerts = AppContext::current().alerts) {
                alerts->show(ui::AlertSpec{u"Error", kRegistrationError, {u"Aceptar"}, 0},
                             [](int) { ui::AppLifecycle::terminate(0); });
            }
        });
    }
    switch (status) {
    case 101:
        MBO_LOG(4, u"INFO: Error en la conexion");
        break;
    case 103:
        MBO_LOG(4, u"INFO: Conectado");
        // The pointer is read once into a local, so a detachDelegate between the test and the call
        // cannot make it null. The other delegate calls follow the same pattern.
        if (auto* d = delegate_.load())
            d->necesitaSuscribir();
        post(u"ZYRConnectSuccess");
        post(u"ZYRConnectSuccess");
        break;
    case 104:
        MBO_LOG(4, u"INFO: Desconectando");
        break;
    case 105:
        MBO_LOG(4, u"INFO: Desconectado");
        post(u"ZYRConnectFailure");
        break;
    case 106:
        MBO_LOG(4, u"INFO: Esperando contestación");
        break;
    default:
        break;
    }
}

// Builds the list twice: text keeps the full values for comprobarCambioVersion, and logged is the
// one written out. An entry "ActivationCode - 123" appears in the log as "ActivationCode - ***".
void CallBackHandler::onApplicationSettingsChanged(const std::vector<std::u16string>& changes) {
    std::u16string text = u"[";
    std::u16string logged = u"[";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i > 0) {
            text += u", ";
            logged += u", ";
        }
        text += changes[i];
        // The activation code is a registration credential: the log names it without its value.
        const std::size_t dash = changes[i].find(u" - ");
        // Without a separator dash is npos and substr takes the whole entry, so a bare name is
        // still recognised, but it has no value to hide and is logged as it is.
        const bool secret = platform::toLower(changes[i].substr(0, dash)) == u"activationcode";
        logged += secret && dash != std::u16string::npos ? changes[i].substr(0, dash) + u" - ***" : changes[i];
    }
    text += u"]";
    logged += u"]";
    MBO_LOG(4, kBanner);
    MBO_LOG(4, u"onApplicationSettingsChanged: names = %@", logged);
    MBO_LOG(4, kBanner);
    comprobarCambioVersion(text);
}

void CallBackHandler::comprobarCambioVersion(const std::u16string& changesText) {
    // The name is looked for without regard to case, while the value below is cut from the
    // untouched text by position.
    if (platform::toLower(changesText).find(u"custom3") == std::u16string::npos)
        return;
    const std::u16string installed = XoSettingController::obtenerZYRVersion();
    // "[Custom3 - " is 11 characters; the value runs up to the closing bracket.
    if (changesText.size() < 12)
        return;
    // The 12 characters taken off are the 11 of the prefix and the closing bracket: "[Custom3 -
    // 2.1]" has 15, so 3 are kept from position 11, giving "2.1". The size test above keeps the
    // subtraction from wrapping below zero. The positions presume Custom3 as the only entry.
    const std::u16string server = changesText.substr(11, changesText.size() - 12);
    const auto order = compareVersions(installed, server);
    if (!order) {
        MBO_LOG(4, u"Versión del modelo de datos no reconocida: %@", server);
        return;
    }
    // Only an installed version older than the server's is reported: 2.0 against 2.1 gives -1,
    // while an equal or newer one passes in silence. The notification is posted and waited for
    // before the delegate hears of it.
    if (*order < 0) {
        platform::MainQueue::sync(
            [] { AppContext::current().notificationCenter().post(std::u16string(u"ZYRMODELERRORVERSION")); });
        // The alert names the version this change brings: the middleware's own value may not be stored yet.
        if (auto* d = delegate_.load())
            d->versionIncompatible(server);
    }
}

// The empty test must come first, since front() on an empty vector is undefined; a synchronisation
// that brings no groups reaches this with no names.
bool CallBackHandler::controlPeticionDeudaVOQ(const std::vector<std::u16string>& groupNames) {
    return !groupNames.empty() && groupNames.front() == u"SyncGrpPdvVOQDW";
}

void CallBackHandler::onReplaySuccess(const platform::ObjectPtr& entity) {
    MBO_LOG(4, kBanner);
    MBO_LOG(4, u" BEGIN -- Replay Successful");
    MBO_LOG(4, u"Replay class %@", classNameOf(entity));
    // An exception in any step skips the steps after it and is logged; it does not reach the
    // middleware, and the closing log lines are still written.
    try {
        if (const auto action = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION>(entity))
            MBO_LOG(4, u"ACTION ID %@", action->ACTION_ID());
        const auto activity = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(entity);
        if (activity) {
            const auto facts = factsOf(*activity);
            MBO_LOG(4, u"ACTVT_ACTIVE ID %@", facts.id);
            // The activity leaves both lists of pending closes, the one of XoActivityControl and
            // the one of the synchronisation controller, only when it is closed and its status is
            // E0003. Other replays of an activity leave the lists as they are.
            if (XoActivityControl::IS_CLOSED(facts) && facts.status == u"E0003") {
                XoActivityControl::eliminarPendienteCierre(facts.id);
                forgetClosePending(facts.id);
            }
        }
        post(u"ZYRReplaySuccess", entity);
        if (classNameOf(entity) == u"ZYR_CMKTLEAD_LDCTRL")
            post(u"UPDATE_PROGRESS_BAR");
        if (std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_LDCTRL>(entity))
            post(u"UPDATE_PROGRESS_BAR");
        // Created activities that are still pending are remembered here for createLoadControls,
        // which goes through them at the end of the next synchronisation.
        if (activity && activity->isPending() && XoActivityControl::IS_CREATED(factsOf(*activity))) {
            std::lock_guard<std::mutex> lock(mutex_);
            const int64_t key = activity->surrogateKey();
            // Compared by surrogate key and not by pointer, so a second object for the same row
            // does not enter the list twice.
            const bool known = std::any_of(listOfActv_.begin(), listOfActv_.end(),
                                           [&](const auto& a) { return a->surrogateKey() == key; });
            if (!known)
                listOfActv_.push_back(activity);
        }
        if (const auto head = headOf(entity, false)) {
            // An empty flag compares unequal to both texts, so a head without a flag counts as a
            // front change outside the workflow, the same as one with any other value.
            const bool workflow = head->flag == u"X" || head->flag == u"x";
            if (!workflow) {
                {
                    // The inner block releases the lock before the notification is posted. The key
                    // stays stored after that and goes with the start and end notifications of
                    // later synchronisations, until another head replaces it.
                    std::lock_guard<std::mutex> lock(mutex_);
                    cambioFrenteEntity_ = head->key;
                }
                // The replayed row's name goes along: a merge may have taken the row off the device meanwhile.
                auto info = std::make_shared<platform::DictionaryBox>();
                if (head->name)
                    info->set(u"NAME", std::make_shared<platform::StringBox>(*head->name));
                AppContext::current().notificationCenter().postOnMainQueue(
                    u"PDVChangeFrenteSuccess", std::make_shared<platform::StringBox>(head->key), std::move(info));
            }
        }
        // Once the action is accepted, its local quota rows are deleted. This is the last step, so
        // an exception in an earlier one leaves them in place.
        if (const auto action = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION>(entity)) {
            const auto rows = cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL::findByACTION_ID(action->ACTION_ID());
            for (int32_t i = 0; rows && i < rows->size(); ++i) {
                if (const auto row =
                        std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL>(rows->objectAtIndex(i)))
                    row->delete_();
            }
        }
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Replay recibido, Excepción lanzada: %@", platform::u16(e.what()));
    }
    MBO_LOG(4, u" END -- Replay Successful");
    MBO_LOG(4, kBanner);
}

void CallBackHandler::onReplayFailure(const platform::ObjectPtr& entity) {
    MBO_LOG(4, kBanner);
    MBO_LOG(4, u"Replay Failure");
    MBO_LOG(4, kBanner);
    if (const auto head = headOf(entity, true)) {
        std::optional<std::u16string> message;
        bool found = false;
        // The loop does not stop at the first match, so with several front-change records the
        // message of the last one is shown.
        for (int32_t i = 0; head->logs && i < head->logs->size(); ++i) {
            const auto log = std::dynamic_pointer_cast<kolva::ZYR_KOLVALogRecordImpl>(head->logs->objectAtIndex(i));
            if (log && log->operation() == u"PDV_HEAD_CHANGE_FRENTE") {
                found = true;
                message = log->message();
            }
        }
        std::u16string text;
        const std::u16string prefix = u"No se ha podido completar la operación de cambio de frente para ";
        if (found)
            text = prefix + head->name.value_or(u"N/A") + u". \n Error: " + message.value_or(u"N/A");
        else
            text = prefix + head->name.value_or(u"N/A") + u".";
        post(u"PDVCHangeFrenteFailure", std::make_shared<platform::StringBox>(text));
    }
    // A refused activity is no longer waited for as a pending close, whatever its status, so both
    // lists let go of it here.
    if (const auto activity = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(entity)) {
        const auto id = activity->ACTVT_ID();
        if (XoActivityControl::estaPendienteCerrar(id))
            XoActivityControl::eliminarPendienteCierre(id);
        forgetClosePending(id);
    }
    // An entity of any other kind has no pending change to cancel or keep, so the work ends here.
    const auto row = std::dynamic_pointer_cast<objectlayer::ZYRAbstractEntityRBS>(entity);
    if (!row)
        return;
    // A change that holds a new row exists nowhere but on the device: cancelling it would delete what the rep entered.
    // Nor did a change the back end answered with another device's reach it, nor one of a point of sale that the
    // back end no longer has (merged into another): there is no data of the back end's to fall back to.
    const bool newRow = objectlayer::taken_keys::holdsNewRow(row);
    const Refusal refusal = refusalOf(entity);
    // All three conditions must hold for the change to be dropped. A plain refusal of an edited
    // row is cancelled without an alert; a new row, an answer meant for another change or a merged
    // point of sale goes on to the message below with its change intact.
    if (!newRow && !row->answeredForAnotherChange() && !refusal.mergedAway) {
        // A refused change of rows the back end has: the device falls back to the back end's data.
        row->cancelPending();
        return;
    }
    // A refused new row, or a change the back end never received or no longer can take, stays pending, its failure
    // marked, and the rep hears of it.
    const std::u16string text = refusal.mergedAway       ? platform::format(kChangeRefusedFor, refusal.reason)
                                : !newRow                ? std::u16string(kChangeNotReceived)
                                : refusal.keyTaken       ? std::u16string(kNewRowKeyTaken)
                                : refusal.reason.empty() ? std::u16string(kNewRowRefused)
                                                         : platform::format(kNewRowRefusedFor, refusal.reason);
    // The order in which the text was chosen matters. A merge comes first, even for a new row.
    // Next, a change without a new row can only have got this far because the answer was for
    // another change. The rest are new rows: a taken key goes before the stated reason, and the
    // general sentence serves when there is no reason.
    MBO_LOG(4, u"Replay Failure, el cambio se conserva: %@", text);
    // The text is captured by value because the block may run after this method has returned.
    platform::MainQueue::async([text] {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show(ui::AlertSpec{u"Error", text, {u"Aceptar"}, 0}, nullptr);
    });
}

// Works on copies of the list and the hooks, so that mutex_ is free while rows are refreshed and
// created. An activity leaves the list when its load-control row has been made or when it cannot
// be refreshed.
void CallBackHandler::createLoadControls() {
    std::vector<std::shared_ptr<kolva::ZYR_KOLVAACTVT_ACTIVE>> copy;
    ActivityLoadControlHooks hooks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        copy = listOfActv_;
        hooks = hooks_;
    }
    std::vector<int64_t> done;
    for (const auto& activity : copy) {
        const auto id = activity->ACTVT_ID();
        // Calling an empty std::function throws, so both hooks are tested before exists is called.
        // With either one unset nothing is created and the activities stay listed.
        if (!hooks.exists || !hooks.create || hooks.exists(id))
            continue;
        try {
            activity->refresh();
        } catch (const std::exception&) {
            MBO_LOG(4, u"No se ha podido refrescar la actividad, se ignora el refresco");
            done.push_back(activity->surrogateKey());
            continue;
        }
        // Still in the created state after the refresh: it stays in the list and is looked at
        // again after the next synchronisation.
        if (XoActivityControl::IS_CREATED(factsOf(*activity)))
            continue;
        MBO_LOG(4, u"Creando entrada en ACTVT_LOAD_CTRL ID_ACTVT: %@", id);
        // When create returns false the key is not noted, so the activity is tried again on a
        // later pass.
        if (hooks.create(id, XoSettingController::upperCaseSyncUser()))
            done.push_back(activity->surrogateKey());
    }
    // The list may have grown while the lock was free, so the finished activities are taken out by
    // key and the copy is not written back. With 1 and 2 copied, 3 added meanwhile and 1 done, the
    // list ends as 2 and 3.
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(listOfActv_, [&](const auto& a) {
        return std::find(done.begin(), done.end(), a->surrogateKey()) != done.end();
    });
}

// Unpacks the middleware's objects into plain values and leaves the decisions to
// synchronizationStatus, which can thus be called without them. Items that are not synchronisation
// groups are skipped. A user context that is not a text counts as none, and a missing context
// gives status 0, which is answered with 1.
int32_t CallBackHandler::onSynchronize(const std::shared_ptr<objectlayer::ZYRObjectList>& groups,
                                       const std::shared_ptr<objectlayer::ZYRSynchronizationContext>& context) {
    try {
        std::vector<std::u16string> names;
        std::vector<std::pair<std::u16string, std::u16string>> kept;
        for (int32_t i = 0; groups && i < groups->size(); ++i) {
            const auto item = groups->objectAtIndex(i);
            if (const auto g = std::dynamic_pointer_cast<objectlayer::ZYRSynchronizationGroup>(item)) {
                names.push_back(g->name());
                kept.emplace_back(g->name(), packageKeyOf(item));
            }
        }
        std::optional<std::u16string> userContext;
        if (context) {
            if (const auto text = std::dynamic_pointer_cast<platform::StringBox>(context->userContext()))
                userContext = text->value();
        }
        return synchronizationStatus(context ? context->status() : 0, userContext, names, kept);
    } catch (...) {  // ends here, at the middleware's callback: unreadable groups answer 1, as no handler does
        return 1;
    }
}

int32_t CallBackHandler::synchronizationStatus(int32_t status, const std::optional<std::u16string>& userContext,
                                               const std::vector<std::u16string>& groupNames,
                                               const std::vector<std::pair<std::u16string, std::u16string>>& kept) {
    // Reads the key when it is called, so each notification carries the head confirmed last at
    // that moment, or no object when there has been none.
    const auto frontObject = [this]() -> platform::ObjectPtr {
        const auto key = cambioFrenteEntity();
        return key ? std::make_shared<platform::StringBox>(*key) : nullptr;
    };
    switch (status) {
    case 1: {
        std::cout << "Inicio Sincronización\n";
        std::vector<RunningGroup> running;
        for (const auto& [name, key] : kept)
            running.push_back(RunningGroup{name, key});
        // The running groups are recorded before the delegate and the screens hear of the start;
        // status 4 removes the record again.
        XoSyncController::guardarGruposSincronizacionEnCierre(running);
        if (auto* d = delegate_.load()) {
            d->changeOnSync(true);
            d->inicioSincronizacion();
        }
        post(u"kINICIO_SINCRONIZACION", frontObject());
        return 1;
    }
    case 4:
        std::cout << "Fin Sincronización\n";
        if (auto* d = delegate_.load())
            d->finSincronizacion();
        // The record of running groups is cleared and pending closes and load controls are dealt
        // with before the notifications for particular screens go out. The delegate hears
        // changeOnSync(false) only after that work. It is loaded again each time, since it may
        // have been detached in between.
        XoSyncController::eliminarGruposSincronizacion();
        post(u"kFIN_SINCRONIZACION", frontObject());
        XoActivityControl::comprobarCierres();
        createLoadControls();
        // An absent user context equals none of these texts, so such a synchronisation posts only
        // the general end notification.
        if (userContext == u"kSINCRONIZACION_AGENDA")
            post(u"ACTIVITYSYNC_END");
        if (userContext == u"SincronizacionTareas")
            post(u"kActualizarTablaTareas");
        else if (userContext == u"SincronizacionNotif")
            post(u"kActualizarTablaNotif");
        if (auto* d = delegate_.load())
            d->changeOnSync(false);
        if (controlPeticionDeudaVOQ(groupNames))
            post(u"consultaDCTerminada");
        return 1;
    case 5:
    case 9:
    case 10:
        std::cout << "ERROR SINCRONIZACIÓN\n";
        return 0;
    case 7: {
        // The flag is tested and the groups are added under one lock, so once
        // holdServerNotices(false) has returned no further group is kept.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!holdNotices_)
            return 1;
        // Name and package key are compared together, so groups of the same name in two packages
        // are kept as two entries.
        for (const auto& group : kept) {
            if (std::find(heldNotices_.begin(), heldNotices_.end(), group) == heldNotices_.end())
                heldNotices_.push_back(group);
        }
        MBO_LOG(4, u"Aviso del servidor durante el inicio: se sincroniza al terminar el inicio");
        return 0;
    }
    case 8:
        MBO_LOG(4, u"Petición de sincronización de servidor. Detección de cambios");
        return 0;
    default:
        return 1;
    }
}

// Switching the hold off does not empty the list. Switch it off first and call takeHeldNotices
// afterwards: in the reverse order, a notice that arrives between the two calls stays in the list.
void CallBackHandler::holdServerNotices(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdNotices_ = on;
}

std::vector<std::pair<std::u16string, std::u16string>> CallBackHandler::takeHeldNotices() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The exchange hands the list over and leaves an empty one in a single step under the lock, so
    // no group is returned twice; a second call with no new notices gives an empty list.
    return std::exchange(heldNotices_, {});
}

}  // namespace app
