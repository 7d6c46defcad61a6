/*
 * Picks the quota row to show for an action, submits waiting quota rows and decides when an hour
 * has passed since the last synchronisation. Row access goes through the store that quotaStore
 * returns: the package-backed one, or one put in its place by a ScopedQuotaStore. The hourly rule
 * rests on one timestamp in the user defaults, written by sincronizacionCMKTTerminada and read by
 * necesitaSincronizarCupos.
 */
#include "app/shell/XoControlCupo.h"

#include <algorithm>
#include <mutex>

#include "app/shell/AppContext.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

class PackageQuotaStore final : public QuotaStore {
  public:
    std::vector<bool> leadsPending(const std::u16string&) override { return {}; }
    std::optional<QuotaRowRef> firstServerRow(const std::u16string& actionId) override {
        const auto action = cmkt::ZYR_CMKTACTION::findByPrimaryKey(actionId);
        if (!action)
            return std::nullopt;
        const auto rows = action->ACTIONQUOTADATAs();
        if (!rows || rows->size() == 0)
            return std::nullopt;
        const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(rows->objectAtIndex(0));
        if (!row)
            return std::nullopt;
        return QuotaRowRef{row, row->isPending(), false};
    }
    std::optional<QuotaRowRef> firstLocalRow(const std::u16string& actionId) override {
        const auto rows = cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL::findByACTION_ID(actionId);
        if (!rows || rows->size() == 0)
            return std::nullopt;
        return QuotaRowRef{rows->objectAtIndex(0), false, true};
    }
    void submitPendingServerRows() override {
        const auto rows = cmkt::ZYR_CMKTACTION_QUOTA_DATA::getPendingObjects();
        for (int32_t i = 0; rows && i < rows->size(); ++i) {
            const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(rows->objectAtIndex(i));
            // A row with a replay still pending is left alone, so the same change is not submitted
            // twice.
            if (row && row->replayPending() == 0)
                row->submitPending();
        }
    }
};

std::mutex& quotaMutex() {
    static std::mutex m;
    return m;
}
QuotaStore*& installedQuotaStore() {
    static QuotaStore* store = nullptr;
    return store;
}

}  // namespace

// The lock covers only the choice of store, not its use: the reference is used after the lock is
// released, so an installed store must outlive its callers.
QuotaStore& quotaStore() {
    static PackageQuotaStore real;
    std::lock_guard<std::mutex> lock(quotaMutex());
    return installedQuotaStore() ? *installedQuotaStore() : real;
}

// Scopes may nest, each remembering the store it replaced, so they must end in reverse order of
// creation; otherwise a store that is gone could be installed again.
ScopedQuotaStore::ScopedQuotaStore(QuotaStore& store) {
    std::lock_guard<std::mutex> lock(quotaMutex());
    previous_ = installedQuotaStore();
    installedQuotaStore() = &store;
}
ScopedQuotaStore::~ScopedQuotaStore() {
    std::lock_guard<std::mutex> lock(quotaMutex());
    installedQuotaStore() = previous_;
}

std::optional<QuotaRowRef> XoControlCupo::obtenerCupoParaAccion(const std::u16string& actionId,
                                                                 const std::optional<std::vector<bool>>& given) {
    auto& store = quotaStore();
    const std::vector<bool> leads = given ? *given : store.leadsPending(actionId);
    const bool leadPending = std::find(leads.begin(), leads.end(), true) != leads.end();
    const auto server = store.firstServerRow(actionId);
    if (server && !server->pending)
        return server;
    // From here on the server row is pending or absent. Absent with no pending lead means there is
    // nothing to show; otherwise the local copy is preferred.
    if (!server && !leadPending)
        return std::nullopt;
    if (auto local = store.firstLocalRow(actionId))
        return local;
    return store.firstServerRow(actionId);
}

void XoControlCupo::obtenerCUPOAcciones() { quotaStore().submitPendingServerRows(); }

bool XoControlCupo::necesitaSincronizarCupos() {
    auto& defaults = AppContext::current().userDefaults();
    (void)defaults.synchronize();
    const double last = defaults.doubleForKey(kSyncCMKT);
    const double now = AppContext::current().clockOrSystem().now().timeIntervalSince1970();
    // Seconds to hours: a mark at 1000 and a clock at 4600 give exactly 1.0 and true, while 4599
    // gives false. A clock set back before the mark gives a negative value and false.
    return (now - last) / 3600.0 >= 1.0;
}

void XoControlCupo::sincronizacionCMKTTerminada() {
    auto& defaults = AppContext::current().userDefaults();
    (void)defaults.synchronize();
    defaults.setDouble(AppContext::current().clockOrSystem().now().timeIntervalSince1970(), kSyncCMKT);
    (void)defaults.synchronize();
}

}  // namespace app
