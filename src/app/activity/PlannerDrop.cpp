/*
 * Follows a drag to its confirmed drop and turns that drop into dates, a block frame and an entity
 * write. DragState enforces the order of calls: a begin, then end, then confirm or cancel. plan()
 * derives day, start and duration from the snapped point, and frameFor() places the block from
 * that plan once the overlaps are laid out. The two change functions are plain decision tables.
 */
#include "app/activity/PlannerDrop.h"

#include <cmath>

#include "platform/core/Format.h"

namespace app {

using platform::Date;

void DragState::reset() {
    phase_ = Phase::idle;
    fromList_ = false;
    sourceRow_ = -1;
    activityId_.clear();
    dropPoint_.reset();
}

bool DragState::beginFromList(int64_t row, std::u16string activityId) {
    if (phase_ != Phase::idle)
        return false;
    phase_ = Phase::fromList;
    fromList_ = true;
    sourceRow_ = row;
    activityId_ = std::move(activityId);
    return true;
}

bool DragState::beginFromBlock(std::u16string activityId) {
    if (phase_ != Phase::idle)
        return false;
    phase_ = Phase::fromBlock;
    fromList_ = false;
    // sourceRow_ needs no write: it is still -1, from construction or from the reset that led back
    // to idle.
    activityId_ = std::move(activityId);
    return true;
}

bool DragState::end(std::optional<ui::Point> snappedGridPoint) {
    if (phase_ != Phase::fromList && phase_ != Phase::fromBlock)
        return false;
    if (!snappedGridPoint) {
        reset();
        return true;
    }
    dropPoint_ = snappedGridPoint;
    phase_ = Phase::dropping;
    return true;
}

bool DragState::confirm() {
    if (phase_ != Phase::dropping)
        return false;
    // reset() also drops the id and the drop point, so the caller has to read them before
    // confirming.
    reset();
    return true;
}

bool DragState::cancel() {
    if (phase_ != Phase::dropping)
        return false;
    reset();
    return true;
}

std::u16string PlannerDrop::hourText(ui::Point finger) {
    if (finger.x < kHourTextMinX)
        return {};
    // 42 points are half an hour: a finger at y 805 gives 763, which is row 9 and one 7-point
    // step, so "09:05".
    const TimeOfDay t = PlannerGeometry::timeAt({finger.x - kFingerOffsetX, finger.y - kFingerOffsetY});
    return platform::format(u"%02i:%02i", t.hour, t.minute);
}

ui::Point PlannerDrop::dropPointFor(ui::Point finger) {
    if (finger.x >= grid::kDayAreaWidth)
        finger.x = grid::kDayAreaWidth - 20;
    return finger;
}

DropPlan PlannerDrop::plan(const PlannedActivity& a, ui::Point snapped, Date monday,
                           const std::map<std::u16string, int64_t>& minutesByType) const {
    DropPlan p;
    p.snapped = snapped;
    const auto column = static_cast<int32_t>(std::trunc(PlannerGeometry::weekDayAt(snapped)));
    platform::DateComponentsDelta delta;
    delta.days = column;
    p.day = platform::Calendar(geometry_.zone()).adding(monday, delta).value_or(monday);
    // A missing bound does not limit the range.
    p.outsideAllowedRange = (a.dateMaxIni && p.day < *a.dateMaxIni) || (a.dateMaxFin && p.day > *a.dateMaxFin);

    const Date at = geometry_.dropTime(snapped, p.day).value_or(p.day);
    // 1800 seconds undo the 42 points between the block's top and the finger: a drop at 09:30
    // starts at 09:00.
    p.start = at - 1800;
    p.blockHeight = geometry_.durationHeight(a, minutesByType);
    // Turns the height back into minutes, 126 / 7 * 5 = 90. It has to read the height before the
    // fallback below: a height of 0 means 40 minutes, and the 56 points set afterwards are the
    // same 40 minutes on the grid.
    p.minutes = static_cast<int64_t>(p.blockHeight / grid::kStepHeight * grid::kStepMinutes);
    if (p.minutes == 0)
        p.minutes = kDefaultMinutes;
    p.end = p.start + static_cast<double>(p.minutes) * 60;
    if (p.blockHeight <= 0)
        p.blockHeight = grid::kDefaultBlockHeight;
    return p;
}

ui::Rect PlannerDrop::frameFor(const DropPlan& plan, const std::u16string& id,
                               const std::vector<WidthRecord>& records) {
    // Sub-column 1 of 2 shifts by 1 * 136 / 2 = 68 points. An id without records has a count of 0,
    // raised to 1 here to avoid dividing by zero.
    const double share = std::trunc(PlannerGeometry::xPos(records, id) * grid::kBlockWidth /
                                    std::max(1, PlannerGeometry::minimumSize(records, id)));
    return ui::Rect(std::trunc(plan.snapped.x + share) + grid::kBlockInset, plan.snapped.y - kFingerOffsetY,
                    PlannerGeometry::blockWidth(records, id), plan.blockHeight);
}

PlanningChange planningChange(bool created, int64_t replayPending) {
    // When the last change is not the creation, a planning goes ahead even with a replay pending;
    // unplanning is stricter.
    if (created && replayPending != 0)
        return {PlanningWrite::refused, {}};
    return {created ? PlanningWrite::updateCore : PlanningWrite::planOperation, std::u16string(status::kPlanned)};
}

PlanningChange unplanningChange(std::u16string_view category, bool created, int64_t replayPending) {
    const bool deviceMade = category == kDeviceCategory;
    // A device-made activity is held back just while its own creation awaits an answer; in other
    // categories a pending replay is enough.
    if ((deviceMade && created && replayPending != 0) || (!deviceMade && replayPending != 0))
        return {PlanningWrite::refused, {}};
    if (deviceMade)
        return {created ? PlanningWrite::cancelPending : PlanningWrite::planOperation,
                std::u16string(status::kCancelled)};
    return {PlanningWrite::planOperation, std::u16string(status::kNotPlanned)};
}

}  // namespace app
