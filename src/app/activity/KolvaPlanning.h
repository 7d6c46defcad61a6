// KolvaPlanning: the planner's changes to an open activity of the KOLVA package, recorded as pending changes and
// never submitted here. A planning writes the planned start and end and the status "E0002"; an unplanning clears
// the dates and sets "E0001", or "E0009" for an activity of the device's own category. The change is the entity
// operation PLAN_ACTVT, a plain row update for an activity created on the device and not sent yet, or the
// discarding of that creation when it is cancelled; a change while the server has not answered an earlier one is
// refused.
//
// Threads: the record* functions run on the calling thread (the package takes its own locks); the *InBackground
// ones run them on a thread of their own and hand the outcome to the main queue.
#pragma once

#include <string>

#include "app/activity/XoDropCalendar.h"
#include "platform/core/Date.h"

namespace app {

PlanningOutcome recordPlanning(const std::u16string& activityId, platform::Date start, platform::Date end);
PlanningOutcome recordUnplanning(const std::u16string& activityId);

void recordPlanningInBackground(const std::u16string& activityId, platform::Date start, platform::Date end,
                                PlanningDone done);
void recordUnplanningInBackground(const std::u16string& activityId, PlanningDone done);

}  // namespace app
