/*
 * Receives the engine's progress reports and passes them on to the object layer. A report enters
 * through syncObserverCallback(), which finds the observer, and observe() then copies the figures,
 * notes the byte times, calls the listener and writes any wish to stop back into the engine's own
 * record. The registry ties an observer to the thread that created it and serves both the callback
 * and the static byte totals. The manager and the engine context are set after creation and have
 * to be in place before the engine starts reporting.
 */
#include "objectlayer/db/sync/zyr_qk_db_SyncObserver.h"

#include <cstring>
#include <map>
#include <mutex>

#include "engine/core/CVError.h"
#include "engine/sync/CVSyncClient.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRDbThread.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceMessage.h"
#include "platform/core/Date.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Thread key to the observer of that thread's synchronisation. Re-entrant: an observer dropped from the map may
// look at the registry again as it ends.
class ObserverRegistry {
  public:
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive at once.
    static ObserverRegistry& instance() {
        static ObserverRegistry registry;
        return registry;
    }

    void put(const std::u16string& key, std::shared_ptr<zyr_qk_db_SyncObserver> observer) {
        std::shared_ptr<zyr_qk_db_SyncObserver> replaced;  // dropped once the lock is given up
        std::lock_guard lock(mutex_);
        // Creates an empty slot for a thread seen for the first time, so a first entry and a
        // replacement take the same path; replaced then simply stays null.
        auto& slot = observers_[key];
        replaced = std::move(slot);
        slot = std::move(observer);
    }

    // Hands out a shared pointer of its own, so the observer stays alive for the caller even if
    // the entry is replaced once the lock is released.
    std::shared_ptr<zyr_qk_db_SyncObserver> get(const std::u16string& key) {
        std::lock_guard lock(mutex_);
        const auto it = observers_.find(key);
        return it == observers_.end() ? nullptr : it->second;
    }

  private:
    std::recursive_mutex mutex_;
    std::map<std::u16string, std::shared_ptr<zyr_qk_db_SyncObserver>> observers_;  // guarded by mutex_
};

// The engine's states in the listener's numbering; the index is the engine state.
constexpr int32_t kStatusStates[] = {
    ZYRSyncStatusInfo::SYNC_STATE_STARTING,           ZYRSyncStatusInfo::SYNC_STATE_CONNECTING,
    ZYRSyncStatusInfo::SYNC_STATE_SENDING_HEADER,     ZYRSyncStatusInfo::SYNC_STATE_SENDING_TABLE,
    ZYRSyncStatusInfo::SYNC_STATE_SENDING_DATA,       ZYRSyncStatusInfo::SYNC_STATE_FINISHING_UPLOAD,
    ZYRSyncStatusInfo::SYNC_STATE_RECEIVING_UPLOAD_ACK, ZYRSyncStatusInfo::SYNC_STATE_RECEIVING_TABLE,
    ZYRSyncStatusInfo::SYNC_STATE_RECEIVING_DATA,     ZYRSyncStatusInfo::SYNC_STATE_COMMITTING_DOWNLOAD,
    ZYRSyncStatusInfo::SYNC_STATE_ROLLING_BACK_DOWNLOAD, ZYRSyncStatusInfo::SYNC_STATE_SENDING_DOWNLOAD_ACK,
    ZYRSyncStatusInfo::SYNC_STATE_DISCONNECTING,      ZYRSyncStatusInfo::SYNC_STATE_DONE,
    ZYRSyncStatusInfo::SYNC_STATE_ERROR,
};

// Bytes of the buffer the error parameter of a state-14 report is read into.
constexpr size_t kErrorParameterSize = 80;

int syncObserverCallback(void* observerData, const void* status) {
    // Holds a registered observer for the length of the report. An observer passed in directly has
    // to be kept alive by whoever started the synchronisation.
    std::shared_ptr<zyr_qk_db_SyncObserver> registered;
    auto* observer = static_cast<zyr_qk_db_SyncObserver*>(observerData);
    if (observer == nullptr) {
        registered = ObserverRegistry::instance().get(db_thread::currentThreadKey());
        observer = registered.get();
    }
    // The const is cast away because observe() sets the stop field in the engine's record.
    if (observer != nullptr && status != nullptr)
        observer->observe(const_cast<void*>(status));
    return 0;
}

}  // namespace

std::shared_ptr<zyr_qk_db_SyncObserver> zyr_qk_db_SyncObserver::initWithParameters(
    std::shared_ptr<ZYRSyncStatusListener> listener, std::shared_ptr<platform::DictionaryBox> map,
    std::shared_ptr<ZYRE2ETraceMessage> trace) {
    auto observer = std::make_shared<zyr_qk_db_SyncObserver>();
    observer->syncStatusListener_ = std::move(listener);
    observer->tableMBOMap_ = std::move(map);
    observer->trace_ = std::move(trace);
    // The key belongs to the creating thread, so the observer must be created on the thread that
    // runs the synchronisation; otherwise lookups there would find another observer or none.
    observer->threadKey_ = db_thread::currentThreadKey();
    ObserverRegistry::instance().put(observer->threadKey_, observer);
    return observer;
}

zyr_qk_db_SyncObserver::~zyr_qk_db_SyncObserver() = default;

zyr_qk_db_SyncObserver::ObserverFunc zyr_qk_db_SyncObserver::getObserverFunc() {
    return &syncObserverCallback;
}

uint32_t zyr_qk_db_SyncObserver::totalReceivedBytes() {
    const auto observer = ObserverRegistry::instance().get(db_thread::currentThreadKey());
    return observer ? observer->receivedBytes_ : 0;
}

uint32_t zyr_qk_db_SyncObserver::totalSentBytes() {
    const auto observer = ObserverRegistry::instance().get(db_thread::currentThreadKey());
    return observer ? observer->sentBytes_ : 0;
}

int32_t zyr_qk_db_SyncObserver::statusStateFor(uint32_t engineState) {
    // Counted from the table, which has 15 entries: state 2 gives SYNC_STATE_SENDING_HEADER, 14
    // gives SYNC_STATE_ERROR, and 15 or more gives SYNC_STATE_UNKNOWN.
    constexpr size_t kCount = sizeof kStatusStates / sizeof kStatusStates[0];
    return engineState < kCount ? kStatusStates[engineState] : ZYRSyncStatusInfo::SYNC_STATE_UNKNOWN;
}

void zyr_qk_db_SyncObserver::observe(void* raw) {
    auto* status = static_cast<CVSyncStatus*>(raw);
    // Figures, times and the listener's call all depend on a table map. Without one, a report goes
    // straight to the manager's check at the end.
    if (tableMBOMap_) {
        const std::u16string table =
            platform::u16(std::string_view(status->tableName, strnlen(status->tableName, sizeof status->tableName)));
        const auto entity = std::dynamic_pointer_cast<platform::StringBox>(tableMBOMap_->get(table));
        // Cleared when the table has no entry, so the name from an earlier report is not carried
        // over to this one.
        currentMBO_ = entity ? std::optional<std::u16string>(entity->value()) : std::nullopt;

        const int32_t state = statusStateFor(status->state);
        if (trace_) {
            const platform::Date now = platform::Date::now();
            switch (status->state) {
                case kCVSyncSendingHeader:
                    // The first time is kept if the state is reported again, while the last-byte
                    // times are overwritten, so the two span the whole exchange.
                    if (!trace_->firstByteSent())
                        trace_->setFirstByteSent(now);
                    break;
                case kCVSyncFinishingUpload: trace_->setLastByteSent(now); break;
                case kCVSyncReceivingUploadAck:
                    if (!trace_->firstByteRcvd())
                        trace_->setFirstByteRcvd(now);
                    break;
                case kCVSyncCommittingDownload: trace_->setLastByteRcvd(now); break;
                default: break;
            }
        }

        int32_t errorCode = 0;
        std::optional<std::u16string> errorText;
        // The details come from the engine context, not from the report, and are read only for an
        // error state. In other states the listener sees code 0 and no text.
        if (status->state == kCVSyncError && status->info != nullptr && engineContext_ != nullptr) {
            errorCode = engineContext_->sqlcode;
            if (errorCode != 0) {
                CVError error;
                error.CopyFromContext(engineContext_);
                char parameter[kErrorParameterSize] = {};
                // Only the first error parameter is passed on; the zeroed buffer gives an empty
                // text if nothing is written to it.
                cvErrorGetParameter(&error, 1, parameter, sizeof parameter);
                errorText = platform::u16(std::string_view(parameter));
            }
        }

        // Assigned rather than added, here and for the row counts: the members hold the figures of
        // the latest report.
        receivedBytes_ = status->receivedBytes;
        sentBytes_ = status->sentBytes;
        // Deletes of rows the client did not have and rows removed by truncation are not counted.
        sentInserts_ = static_cast<int32_t>(status->sentInserts);
        sentUpdates_ = static_cast<int32_t>(status->sentUpdates);
        sentDeletes_ = static_cast<int32_t>(status->sentDeletes);
        rcvdInserts_ = static_cast<int32_t>(status->receivedInserts);
        rcvdUpdates_ = static_cast<int32_t>(status->receivedUpdates);
        rcvdDeletes_ = static_cast<int32_t>(status->receivedDeletes);

        // The arguments go by position, received before sent and deletes, inserts, updates within
        // each. Many share a type, so a swapped pair would compile and mix up the counts.
        auto info = std::make_shared<ZYRSyncStatusInfo>(state, currentMBO_, receivedBytes_, sentBytes_, rcvdDeletes_,
                                                        rcvdInserts_, rcvdUpdates_, sentDeletes_, sentInserts_,
                                                        sentUpdates_);
        info->setError_string(errorText);
        info->setError_code(errorCode);
        if (syncStatusListener_)
            syncStatusListener_->onGetSyncStatusChange(info);
        // Read after the listener has returned, because the listener asks for a stop by changing
        // the state of this object. Each report gets a new object, so a request does not linger in
        // the next one.
        if (info->state() == ZYRSyncStatusInfo::SYNC_STATE_STOP_REQUESTED)
            status->stop = 1;
    }
    // Applies with or without a table map. A manager that no longer exists does not cause a stop,
    // and nothing here sets the field back to 0.
    if (const auto manager = dbMgr_.lock(); manager && !manager->syncEnabled())
        status->stop = 1;
}

}  // namespace objectlayer
