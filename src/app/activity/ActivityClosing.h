// ActivityClosing: the "Finalizar" of a visit, as the activity detail runs it. First the checks (results, next
// visit, and for role "GA" the quota check, which already books the quota rows when it passes), then the closing
// proper, in this order:
//   1. the follow-up requests of the results (the point of sale marked for deletion, the barrel order code, the
//      manager's e-mail);
//   2. the guarded close: refused while the activity's creation, or an earlier close, still waits for the server;
//      otherwise the edited comments are stored, the activity joins the pending-close list ("Finalizada" from then
//      on), the closure and next-visit data are written, the activations and the sales front are changed, the
//      next-visit activity is made, and the activity is either closed at once (CLOSE_ACTVT) or planned again
//      (PLAN_ACTVT) to be closed by XoActivityControl::comprobarCierres after the next synchronisation;
//   3. "notificationactivitydetailcloset" with the follow-up requests, posted on the main queue.
// Every write only records a pending operation, so the closing works offline alike.
//
// Threads: the caller's (the main thread, or a thread of the survey's completion); alerts and the notification go
// to the main queue.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/activity/ActivityClosingRules.h"
#include "app/activity/ActivityClosingStore.h"
#include "app/activity/ActivityDetailStore.h"
#include "app/activity/AgendaReactions.h"
#include "platform/core/Date.h"

namespace app {

inline constexpr char16_t kClosedNotification[] = u"notificationactivitydetailcloset";
inline constexpr char16_t kSurveyDoneKeyPrefix[] = u"surveydoneprefskey";

// The key of the survey-done mark of an activity.
std::u16string surveyDoneKey(const std::u16string& activityId);
bool surveyDone(const std::u16string& activityId);

// What the detail screen holds of a closing: the edited comments and the next-visit date chosen.
struct ClosingScreenState {
    std::u16string activityId;
    std::optional<platform::Date> nextVisitDate;
    std::u16string commentObjec, commentResult, commentNext;
    bool objModify = false, resuModify = false, nextModify = false;
};

class ActivityClosing {
  public:
    struct Check {
        bool mayClose = false;                     // CLO_ACTV_RESULT
        std::optional<std::u16string> quotaError;  // CLO_ACTV_CUOTA_ERROR
    };

    ActivityClosing(ActivityClosingStore& store, ActivityDetailStore& detailStore);

    // The activity's own creation still waits for the server.
    bool isPendingCreated(const std::u16string& activityId) const;
    Check canFinalize(const ClosingScreenState& state);
    std::u16string errorFinalize(const ClosingScreenState& state, const std::optional<std::u16string>& quotaError);

    // The closing proper. The state's modify flags are cleared once the comments are stored. True when the
    // activity was closed or left to close after a synchronisation; false when the guarded close refused or
    // failed (the id then leaves "closedAct").
    bool preFinalize(ClosingScreenState& state);

    // The follow-up requests of the last closing, as the notification carries them.
    const ClosedActivityNote& note() const { return note_; }
    const QuotaCounters& controlCupo() const { return counters_; }

  private:
    void deletePdv(const std::u16string& bpNumber);
    bool finalizeActivityGuarded(ClosingScreenState& state);
    void finalizeActivity(ClosingScreenState& state);
    void tareasPostFinalizacionActividad();
    static void forgetClosing(const std::u16string& activityId);

    ActivityClosingStore& store_;
    ActivityDetailStore& detailStore_;
    QuotaCounters counters_;
    ClosedActivityNote note_;
};

}  // namespace app
