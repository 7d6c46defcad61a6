// ActivityClosingRules: the decisions of closing an activity, apart from the sequence that carries them out
// (ActivityClosing): whether the activity may be closed and which message says why not, the follow-up requests its
// results ask for, the quota check of the commercial actions and activations its results name with the activation
// updates, and the sales-front moves of its point of sale.
//
// Threads: any; the store calls take the packages' own locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityClosingStore.h"

namespace app {

namespace closing_texts {
inline constexpr char16_t kCreationPendingAtTap[] =
    u"La actividad está pendiente de creación en el servidor, no se puede finalizar todavía";
inline constexpr char16_t kCreationPendingAtClose[] =
    u"La actividad está pendiente de creación. En estos momentos no puede finalizarse, pruebe unos segundos más "
    u"tarde.";
inline constexpr char16_t kOperationsPending[] =
    u"La actividad tiene operaciones pendientes que no permiten finalizarla, pruebe unos segundos más tarde.";
inline constexpr char16_t kQuotaExceeded[] =
    u"Se sobrepasa el cupo asignado en los resultados, por favor revise la asignación";
inline constexpr char16_t kResultsMissing[] = u"Es obligatorio informar los resultados";
inline constexpr char16_t kNextVisitIncomplete[] = u"Es obligatorio informar todos los datos para la próxima visita";
inline constexpr char16_t kNoDescription[] = u"No existe descripción para este error";
inline constexpr char16_t kSurveyPendingCreation[] =
    u"La actividad está pendiente de creación en el servidor, no se puede evaluar todavía";
}  // namespace closing_texts

// Result groups whose results name a commercial action ("1") or an activation ("2").
inline constexpr char16_t kActionGroupA[] = u"ZR400020";
inline constexpr char16_t kActionGroupB[] = u"ZR110010";
bool namesCommercialItem(const std::u16string& group);

// Activation states.
inline constexpr char16_t kLeadOpen[] = u"E0001";
inline constexpr char16_t kLeadAssigned[] = u"E0002";
inline constexpr char16_t kLeadImplemented[] = u"E0003";

// The types that may close without results.
bool needResults(const std::optional<std::u16string>& type);
// No result, or the single "NULL" one, for a type that needs results.
bool resultsMissing(const std::optional<std::u16string>& type, const std::vector<ClosingResult>& results);
// A next-visit date without its comment, or a comment without a date.
bool nextVisitIncomplete(bool hasDate, const std::u16string& commentNext);
// The first message that applies: the quota message when given, then results, then next visit, else the default.
std::u16string closingError(const std::optional<std::u16string>& quotaMessage,
                            const std::optional<std::u16string>& type, const std::vector<ClosingResult>& results,
                            bool hasDate, const std::u16string& commentNext);

// What the results ask for beyond the activity itself. The later result decides the order code.
struct ClosingFollowUps {
    bool deletePdv = false;
    std::optional<std::u16string> dbiCode;        // "Z04" loss, "Z03" close of the point of sale
    std::optional<std::u16string> dbiActivityId;  // the point of sale concerned
    bool mustSendMail = false;
};
ClosingFollowUps closingFollowUps(const std::vector<ClosingResult>& results, const std::optional<std::u16string>& bp);

// Per action, the units that the results (at closing) or the choices (in the form) add to its quota row. An
// action's record is found by its id; the order is the order in which the actions were first met.
class QuotaCounters {
  public:
    static constexpr std::size_t kNotFound = 2147483647;  // the platform's not-found index
    struct Record {
        std::u16string actionId;
        std::optional<ClosingQuota> cuota;
        int32_t asignado = 0;
        int32_t implementado = 0;
    };
    using RowOf = std::function<std::optional<ClosingQuota>(const std::u16string& actionId)>;

    explicit QuotaCounters(RowOf rowOf) : rowOf_(std::move(rowOf)) {}
    std::size_t indiceAccion(const std::u16string& actionId) const;
    const Record* controlCupoAccion(const std::u16string& actionId) const;
    int32_t asignado(const std::u16string& actionId) const;
    int32_t implementado(const std::u16string& actionId) const;
    // Adds to the action's counter; a first count makes its record with the action's quota row.
    void sumarAsignado(int32_t units, const std::u16string& actionId);
    void sumarImplementado(int32_t units, const std::u16string& actionId);
    const std::vector<Record>& records() const { return records_; }
    void clear() { records_.clear(); }

  private:
    Record& recordFor(const std::u16string& actionId);
    RowOf rowOf_;
    std::vector<Record> records_;
};

// Room for one more unit: plan − (assigned + implemented counted) − QUOTA_ASIG − QUOTA_IMPL > 0. A missing row
// has none.
bool tieneCupoDisponible(const std::optional<ClosingQuota>& row, int64_t assigned, int64_t implemented);

// The quota check of the closing (role "GA"): books the results of the action groups into `counters` and, when
// every booking passes, writes the quota rows. False (nothing written) when a result exceeds its quota.
bool tieneCuota(ActivityClosingStore& store, const std::vector<ClosingResult>& results, QuotaCounters& counters);

// The activation states the results ask for, the wait for a synchronisation and the quota re-read requests.
// True when a result named an action or activation. `waitForSync` gets the activity's id (the synchronisation
// controller's closed-pending list).
bool cambioCMKT(ActivityClosingStore& store, const ClosingActivity& activity, const std::u16string& syncUser,
                const std::function<void(const std::u16string&)>& waitForSync);

// Applies the results' sales-front moves to the point of sale; the code set last, or nullopt.
std::optional<std::u16string> cambiarFrente(ActivityClosingStore& store, const ClosingActivity& activity);

}  // namespace app
