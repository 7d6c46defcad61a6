// XoControlCupo: which quota row of a commercial action a screen shows (the server's row, or the local copy kept
// while the device's own changes wait for the server), the submission of pending quota rows and the hourly
// re-synchronisation rule of the CMKT package. Also a small value holder for the amounts assigned and implemented
// against one quota.
//
// The rows are reached through QuotaStore; the real store reads the actions and quota rows of the CMKT package.
// The leads (ZYR_CMKTLEAD) are not generated yet: the real store finds no leads until they are.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace app {

struct QuotaRowRef {
    platform::ObjectPtr row;
    bool pending = false;
    bool local = false;  // the client-side copy
};

class QuotaStore {
  public:
    virtual ~QuotaStore() = default;
    // The pending flag of each lead of the action, in order.
    virtual std::vector<bool> leadsPending(const std::u16string& actionId) = 0;
    // The first row of the action's server quota rows, read anew on every call.
    virtual std::optional<QuotaRowRef> firstServerRow(const std::u16string& actionId) = 0;
    virtual std::optional<QuotaRowRef> firstLocalRow(const std::u16string& actionId) = 0;
    // Submits every pending server quota row that is not being replayed.
    virtual void submitPendingServerRows() = 0;
};

QuotaStore& quotaStore();
class ScopedQuotaStore {
  public:
    explicit ScopedQuotaStore(QuotaStore& store);
    ~ScopedQuotaStore();
    ScopedQuotaStore(const ScopedQuotaStore&) = delete;
    ScopedQuotaStore& operator=(const ScopedQuotaStore&) = delete;

  private:
    QuotaStore* previous_;
};

class XoControlCupo {
  public:
    static constexpr char16_t kSyncCMKT[] = u"kSyncCMKT";

    int32_t asignado = 0;
    int32_t implementado = 0;
    platform::ObjectPtr cuota;

    // The row to show; `leadsPending` nullopt makes it read the action's leads, a given list (even empty) is used
    // as it is.
    static std::optional<QuotaRowRef> obtenerCupoParaAccion(const std::u16string& actionId,
                                                             const std::optional<std::vector<bool>>& leadsPending);
    static void obtenerCUPOAcciones();
    static void sincronizarNuevoCupo() {}
    static bool necesitaSincronizarCupos();
    static void sincronizacionCMKTTerminada();
};

}  // namespace app
