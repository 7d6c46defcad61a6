/*
 * Works in two stages: the request is first turned into a plain CreatedActivity, then that value
 * is written to the package as an activity row with a responsible row and objective rows. The
 * children are tied to the activity through the same entity object, so the activity has to be
 * attempted before them. Each stage of writing catches its own failures, and the computed values
 * are returned whatever was recorded. The background variant runs the same path and passes those
 * values to the main queue.
 */
#include "app/activity/ActivityCreation.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/activity/PlannerDrop.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/dispatch/MainQueue.h"

namespace app {

namespace {

constexpr char16_t kGeneralVisit[] = u"ZG01";

// The partner's name, or for a type without one the typed description.
std::optional<std::u16string> partnerName(const CreationRequest& r) {
    if (r.kind == PartnerKind::none)
        return r.description;
    // Gives nullopt both for a missing partner and for a partner without a name; descriptionOf()
    // then falls back on the type's own description.
    return r.partner ? r.partner->name : std::nullopt;
}

std::u16string descriptionOf(const CreationRequest& r) {
    const auto name = partnerName(r);
    if (!name)
        return r.type.description;
    // These codes show the name alone. For any other code, a type described as "Visita" with the
    // partner "Bar Sol" gives "Visita en Bar Sol".
    if (typeIsOneOf(r.type.code, {u"ZP70", u"ZP80", u"ZS70", u"ZS80", u"ZA70", u"ZA80", u"ZG01", u"ZS40"}))
        return *name;
    return r.type.description + u" en " + *name;
}

}  // namespace

CreatedActivity creationValues(const CreationRequest& r, std::optional<int64_t> duration, std::u16string id) {
    CreatedActivity v;
    // Role and number are set together or both stay empty, so a kind without its partner leaves no
    // half-filled reference.
    if (r.kind == PartnerKind::pointOfSale && r.partner) {
        v.bpRol = kPointOfSaleRole;
        v.bpNumber = r.partner->key;
    } else if (r.kind == PartnerKind::distributor && r.partner) {
        v.bpRol = kDistributorRole;
        v.bpNumber = r.partner->key;
    }
    const auto times = XoActivityControl::followUpTimes(r.planned, XoActivityControl::followUpMinutes(duration));
    // The date field and the time field each take the whole instant; it is not split between them.
    v.dateIni = v.timeIni = times.start;
    v.dateFin = v.timeFin = times.end;
    v.dateMaxIni = times.maxIni;
    v.dateMaxFin = times.maxFin;
    v.type = r.type.code;
    v.category = std::u16string(kDeviceCategory);
    v.description = descriptionOf(r);
    v.id = std::move(id);
    v.status = std::u16string(status::kPlanned);
    // The typed description replaces the one from descriptionOf() whatever the partner kind. For
    // other types the three optional fields stay nullopt.
    if (r.type.code == kGeneralVisit) {
        v.street = r.address;
        v.description = r.description;
        v.postCode = r.postalCode;
        v.companyName = r.companyName;
    }
    v.createdBy = XoSettingController::upperCaseSyncUser();
    v.responsible = v.createdBy;
    v.objectives = r.objectives;
    return v;
}

CreatedActivity recordCreation(const CreationRequest& r, CreationCatalog& catalog) {
    std::optional<int64_t> duration;
    try {
        duration = catalog.duration(r.type.code);
    } catch (...) {  // a type whose duration cannot be read still creates its activity, without a duration
        duration.reset();
    }
    CreatedActivity v = creationValues(r, duration, XoActivityControl::generacionIdVirtualCorto());
    auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::getInstance();
    setNewActivityFields(*a, v);
    // The activity is recorded first so that its children hang from a stored row.
    try {
        a->setCRUSR(v.createdBy);
        a->CREATE_ACTVT();
    } catch (...) {  // logged, as the children's failures are: the screen still gets the values it asked for
        MBO_LOG(4, u"Error al llamar la operacion de creación");
    }
    try {
        auto resp = kolva::ZYR_KOLVAA_ACTVT_RESPONSIBLE::getInstance();
        resp->setACTVTACTIVE1(a);
        resp->setISMAIN(std::u16string(u"X"));
        resp->setRESP_USERID(v.responsible);
        resp->ACTVT_ADD_RESPONSIBLE();
    } catch (...) {  // logged: a missing responsible row leaves the activity itself recorded
        MBO_LOG(4, u"Error al crear el responsable de la actividad %@", v.id);
    }
    // One try spans the whole loop, so the first failing row ends it: if the second of three
    // objectives fails, the first stays recorded and the third is not attempted.
    try {
        for (const auto& o : v.objectives) {
            auto row = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::getInstance();
            row->setACTVTACTIVE1(a);
            row->setOBJECTIVE_CODE(o.code);
            row->setCODEGRUPPE(o.group);
            row->ACTVT_ADD_OBJECTIVE();
        }
    } catch (...) {  // logged: missing objective rows leave the activity itself recorded
        MBO_LOG(4, u"Error al crear los objetivos de la actividad %@", v.id);
    }
    return v;
}

void recordCreationInBackground(CreationRequest r, CreationCatalog& catalog,
                                std::function<void(const CreatedActivity&)> done) {
    // The request and the callback are moved into the job, but the catalogue is held by reference
    // and must outlive it. The lambda is mutable so that the callback can be moved on to the main
    // queue instead of copied.
    platform::performInBackground(
        [r = std::move(r), &catalog, done = std::move(done)]() mutable {
            CreatedActivity v = recordCreation(r, catalog);
            platform::MainQueue::async([done = std::move(done), v = std::move(v)] {
                if (done)
                    done(v);
            });
        },
        "creacionActividad");
}

}  // namespace app
