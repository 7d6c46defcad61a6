// zyr_qk_db_SyncObserver: the observer of one engine synchronisation. The engine reports progress through
// syncObserverCallback(); the observer turns each report into a ZYRSyncStatusInfo for the caller's listener, keeps
// the row counts and byte totals of the run, takes the times of the first and last byte for the trace record, and
// asks the engine to stop when the listener writes state 999 or the manager's synchronisation is switched off.
//
// Registry: one process-wide map from the calling thread's key ("ZYR_TH_%p") to the observer of the synchronisation
// running (or last run) on that thread. An observer stays registered until the next one of the same thread replaces
// it, so totalReceivedBytes() and totalSentBytes() answer for the last synchronisation of the thread.
//
// Threads: an observer belongs to one synchronisation on one thread. The registry takes its own re-entrant lock;
// no lock is held while the listener runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

struct CVContext;

namespace platform {
class DictionaryBox;
}

namespace objectlayer {

class ZYRE2ETraceMessage;
class ZYRSyncStatusListener;
class zyr_qk_db_DatabaseManagerImpl;

class zyr_qk_db_SyncObserver final : public platform::Object {
  public:
    // The engine's observer entry (CVSyncObserver): status is a CVSyncStatus. observerData is the observer itself
    // when given, else the observer registered for the calling thread is used. Always answers 0.
    using ObserverFunc = int (*)(void* observerData, const void* status);

    // initWithParameters:withMap:withE2ETrace: a fresh observer, registered for the calling thread (the observer
    // registered there before is dropped).
    static std::shared_ptr<zyr_qk_db_SyncObserver> initWithParameters(
        std::shared_ptr<ZYRSyncStatusListener> listener, std::shared_ptr<platform::DictionaryBox> map,
        std::shared_ptr<ZYRE2ETraceMessage> trace);
    zyr_qk_db_SyncObserver() = default;
    ~zyr_qk_db_SyncObserver() override;
    zyr_qk_db_SyncObserver(const zyr_qk_db_SyncObserver&) = delete;
    zyr_qk_db_SyncObserver& operator=(const zyr_qk_db_SyncObserver&) = delete;

    static ObserverFunc getObserverFunc();
    // The byte totals of the observer registered for the calling thread; 0 when there is none.
    static uint32_t totalReceivedBytes();
    static uint32_t totalSentBytes();
    // The progress state the listener sees for an engine state (0 to 14; anything else is 16).
    static int32_t statusStateFor(uint32_t engineState);

    const std::shared_ptr<ZYRSyncStatusListener>& syncStatusListener() const { return syncStatusListener_; }
    const std::shared_ptr<platform::DictionaryBox>& tableMBOMap() const { return tableMBOMap_; }
    const std::optional<std::u16string>& currentMBO() const { return currentMBO_; }
    const std::shared_ptr<ZYRE2ETraceMessage>& traceRecord() const { return trace_; }
    void setDbMgr(std::weak_ptr<zyr_qk_db_DatabaseManagerImpl> manager) { dbMgr_ = std::move(manager); }
    // The engine context whose error a state-14 report reads (not owned).
    void setEngineContext(CVContext* context) { engineContext_ = context; }

    int32_t sentDeletes() const { return sentDeletes_; }
    int32_t sentInserts() const { return sentInserts_; }
    int32_t sentUpdates() const { return sentUpdates_; }
    int32_t rcvdDeletes() const { return rcvdDeletes_; }
    int32_t rcvdInserts() const { return rcvdInserts_; }
    int32_t rcvdUpdates() const { return rcvdUpdates_; }
    uint32_t receivedBytes() const { return receivedBytes_; }
    uint32_t sentBytes() const { return sentBytes_; }

    // One progress report (what syncObserverCallback does for this observer); sets the report's stop field.
    void observe(void* status);

  private:
    std::shared_ptr<ZYRSyncStatusListener> syncStatusListener_;
    std::shared_ptr<platform::DictionaryBox> tableMBOMap_;
    std::optional<std::u16string> currentMBO_;
    std::weak_ptr<zyr_qk_db_DatabaseManagerImpl> dbMgr_;
    CVContext* engineContext_ = nullptr;
    int32_t sentDeletes_ = 0;
    int32_t sentInserts_ = 0;
    int32_t sentUpdates_ = 0;
    int32_t rcvdDeletes_ = 0;
    int32_t rcvdInserts_ = 0;
    int32_t rcvdUpdates_ = 0;
    std::shared_ptr<ZYRE2ETraceMessage> trace_;
    uint32_t receivedBytes_ = 0;
    uint32_t sentBytes_ = 0;
    std::u16string threadKey_;  // the registry entry this observer was registered under
};

}  // namespace objectlayer
