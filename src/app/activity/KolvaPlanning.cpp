/*
 * Carries out a planning or unplanning in a fixed order: load the entity, let the decision
 * functions pick a write from its pending state, set dates and status, then call the chosen
 * operation. The outcome tells saved with the new status, refused or failed; exceptions from the
 * data layer become failed instead of reaching the caller. The background variants wrap the same
 * synchronous functions, so both routes follow the same rules.
 */
#include "app/activity/KolvaPlanning.h"

#include <functional>
#include <utility>

#include "app/activity/PlannerDrop.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "packages/kolva/Activities.h"
#include "platform/core/Exception.h"
#include "platform/dispatch/MainQueue.h"

namespace app {

using platform::Date;

namespace {

constexpr char16_t kCreateOperation[] = u"CREATE_ACTVT";

PlanningOutcome refused() {
    return {PlanningOutcome::Kind::refused, {}};
}
PlanningOutcome failed() {
    return {PlanningOutcome::Kind::failed, {}};
}

// Runs `work` on a thread of its own and hands its outcome to the main queue.
void inBackground(std::function<PlanningOutcome()> work, PlanningDone done) {
    // The lambda owns both callables, as the caller may have returned before it runs. It is
    // mutable so that `done` can be moved on to the main queue; with an empty `done` the work
    // still runs, just unreported.
    platform::performInBackground(
        [work = std::move(work), done = std::move(done)]() mutable {
            PlanningOutcome outcome = work();
            if (done)
                platform::MainQueue::async([done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
        },
        "planning");
}

}  // namespace

PlanningOutcome recordPlanning(const std::u16string& activityId, Date start, Date end) {
    try {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(activityId);
        if (!a) {
            MBO_LOG(4, u"Error en la planificación de la actividad");
            return failed();
        }
        const bool created = a->getLastOperation() == kCreateOperation;
        const PlanningChange change = planningChange(created, a->replayPending());
        // The refusal has to come before the first setter, so that a refused activity keeps its
        // dates and status.
        if (change.write == PlanningWrite::refused)
            return refused();
        // The same instant goes into the date and the time field; neither is cut down to its part
        // here.
        a->setDATE_INI(start);
        a->setDATE_FIN(end);
        a->setTIME_INI(start);
        a->setTIME_FIN(end);
        a->setSTATUS(change.newStatus);
        if (change.write == PlanningWrite::updateCore)
            a->updateCore();
        else
            a->PLAN_ACTVT();
        return {PlanningOutcome::Kind::saved, change.newStatus};
    } catch (...) {  // any failure of the data layer is logged and told to the calendar as a failed planning
        MBO_LOG(4, u"Error en la planificación de la actividad");
        return failed();
    }
}

PlanningOutcome recordUnplanning(const std::u16string& activityId) {
    try {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(activityId);
        if (!a)
            return failed();
        const bool created = a->getLastOperation() == kCreateOperation;
        // The category counts besides the pending state: a device-made activity whose creation is
        // still unsent ends in cancelPending with "E0009", while one of another category goes
        // through PLAN_ACTVT with "E0001".
        const PlanningChange change =
            unplanningChange(a->ACTVT_CAT().value_or(u""), created, a->replayPending());
        if (change.write == PlanningWrite::refused)
            return refused();
        a->setDATE_INI(std::nullopt);
        a->setDATE_FIN(std::nullopt);
        a->setTIME_INI(std::nullopt);
        a->setTIME_FIN(std::nullopt);
        a->setSTATUS(change.newStatus);
        if (change.write == PlanningWrite::cancelPending)
            a->cancelPending();
        else
            a->PLAN_ACTVT();
        return {PlanningOutcome::Kind::saved, change.newStatus};
    } catch (const platform::Exception& e) {
        MBO_LOG(4, u"Mensaje %@", e.description());
        return failed();
    } catch (...) {  // a failure of another kind is logged and told to the calendar as a failed change
        MBO_LOG(4, u"Mensaje %@", std::u16string(u"error desconocido"));
        return failed();
    }
}

void recordPlanningInBackground(const std::u16string& activityId, Date start, Date end, PlanningDone done) {
    // The id is captured by value because the caller's string may be gone before the thread reads
    // it.
    inBackground([activityId, start, end] { return recordPlanning(activityId, start, end); }, std::move(done));
}

void recordUnplanningInBackground(const std::u16string& activityId, PlanningDone done) {
    inBackground([activityId] { return recordUnplanning(activityId); }, std::move(done));
}

}  // namespace app
