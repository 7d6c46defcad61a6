// ActivityCreation: turns the creation screen's data into a new open activity of the KOLVA package: the activity
// row in the planned state ("E0002", category "ZP2"), its main responsible (the synchronisation user) and one
// objective row per chosen objective, each recorded as a pending entity operation (CREATE_ACTVT,
// ACTVT_ADD_RESPONSIBLE, ACTVT_ADD_OBJECTIVE) and never submitted here.
//
// The local id is "ddMMHHmmss" on the 24-hour clock and unique on the device (XoActivityControl's rule), so two
// creations twelve hours apart, or in one second, get different ids.
//
// Threads: creationValues() anywhere; recordCreation() on the calling thread (the package takes its own locks);
// recordCreationInBackground() on a thread of its own, answering on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/CreationRules.h"
#include "platform/core/Date.h"

namespace app {

// What the screen hands over once its checks have passed.
struct CreationRequest {
    CreationType type;
    PartnerKind kind = PartnerKind::none;
    std::optional<CreationPartner> partner;
    platform::Date planned;
    std::u16string description;  // "Descripción"
    std::u16string address;      // "Dirección"
    std::u16string postalCode;   // "Código Postal"
    std::optional<std::u16string> companyName;  // "Nombre PdV"; nullopt while never typed
    std::vector<CreationObjective> objectives;  // in the order chosen
};

// The activity's values as written.
struct CreatedActivity {
    std::u16string id;
    std::u16string bpRol, bpNumber;
    platform::Date dateIni, timeIni, dateFin, timeFin, dateMaxIni, dateMaxFin;
    std::u16string type, category, description, status;
    std::optional<std::u16string> street, postCode, companyName;  // "ZG01" only
    std::u16string createdBy;
    std::u16string responsible;
    std::vector<CreationObjective> objectives;
};

inline constexpr int64_t kDefaultCreationMinutes = 40;

// The values of the new activity for a type lasting `duration` minutes (40 when missing or 0); `id` is used as
// the activity's id.
CreatedActivity creationValues(const CreationRequest& r, std::optional<int64_t> duration, std::u16string id);

// Reads the duration, makes the id and records the activity with its responsible and objectives. A failing step
// is logged and the next one runs. Returns the values written.
CreatedActivity recordCreation(const CreationRequest& r, CreationCatalog& catalog);

// recordCreation() on a thread of its own; `done` runs on the main queue once everything is recorded.
void recordCreationInBackground(CreationRequest r, CreationCatalog& catalog,
                                std::function<void(const CreatedActivity&)> done);

}  // namespace app
