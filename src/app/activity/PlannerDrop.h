// PlannerDrop: what a drag on the planner decides, apart from the views that show it. The drag itself is one
// state machine (idle, dragging a row of the source list, dragging a block, a drop awaiting its confirmation);
// a confirmed drop becomes a planned start and end with the block's frame; planning and unplanning become the
// entity change to record, or a refusal while the server has not yet answered an earlier change.
//
// Threads: main thread (the drag); the planning decisions are pure and may run anywhere.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/PlannerGeometry.h"

namespace app {

// Activity statuses the planner writes or reads.
namespace status {
inline constexpr std::u16string_view kNotPlanned = u"E0001";
inline constexpr std::u16string_view kPlanned = u"E0002";
inline constexpr std::u16string_view kClosed = u"E0003";
inline constexpr std::u16string_view kCancelled = u"E0009";
}  // namespace status

// The category of the activities created on the device: unplanning cancels them.
inline constexpr std::u16string_view kDeviceCategory = u"ZP2";

// The drag on the planner.
//
//   idle --beginFromList--> fromList --end(inside grid)--> dropping --confirm/cancel--> idle
//   idle --beginFromBlock--> fromBlock --end(inside grid)--> dropping
//   fromList/fromBlock --end(outside grid)--> idle
class DragState {
  public:
    enum class Phase { idle, fromList, fromBlock, dropping };

    Phase phase() const { return phase_; }
    bool inProgress() const { return phase_ != Phase::idle; }
    // Whether the drop awaiting confirmation came from the list.
    bool fromList() const { return fromList_; }
    // The source row or the grid activity being dragged.
    int64_t sourceRow() const { return sourceRow_; }
    const std::u16string& activityId() const { return activityId_; }
    std::optional<ui::Point> dropPoint() const { return dropPoint_; }

    // Each returns false (and changes nothing) when the transition does not start from the current phase.
    bool beginFromList(int64_t row, std::u16string activityId);
    bool beginFromBlock(std::u16string activityId);
    // The finger is lifted: over the grid with the snapped point (the confirmation follows), else nowhere.
    bool end(std::optional<ui::Point> snappedGridPoint);
    // The confirmation's answer; both return to idle.
    bool confirm();
    bool cancel();

  private:
    void reset();

    Phase phase_ = Phase::idle;
    bool fromList_ = false;
    int64_t sourceRow_ = -1;
    std::u16string activityId_;
    std::optional<ui::Point> dropPoint_;
};

struct PlannedActivity : GridActivity {
    std::optional<platform::Date> dateMaxIni, dateMaxFin;  // allowed planning range
};

// A confirmed drop.
struct DropPlan {
    ui::Point snapped;          // the column's left edge and the 5-minute step
    platform::Date day;         // local midnight of the day dropped on
    platform::Date start, end;  // planned start and end
    int64_t minutes = 0;        // planned duration
    bool outsideAllowedRange = false;
    double blockHeight = 0;  // from the activity's own duration, before its dates change
};

class PlannerDrop {
  public:
    // Default duration of a planning when neither the activity nor its type gives one.
    static constexpr int64_t kDefaultMinutes = 40;
    // The finger holds the block this far below its top: half an hour.
    static constexpr double kFingerOffsetY = 42;
    static constexpr double kFingerOffsetX = 68;
    static constexpr double kHourTextMinX = 60;

    explicit PlannerDrop(const PlannerGeometry& geometry) : geometry_(geometry) {}

    // The time shown in the dragged block's bubble for a finger point of the grid ("09:05"); empty at its left
    // edge.
    static std::u16string hourText(ui::Point finger);
    // Where a finger point drops: right of Friday lands on Friday.
    static ui::Point dropPointFor(ui::Point finger);

    // The drop of `a` at the snapped point on the week that starts on `monday`.
    DropPlan plan(const PlannedActivity& a, ui::Point snapped, platform::Date monday,
                  const std::map<std::u16string, int64_t>& minutesByType) const;
    // The dropped block's frame, with the cluster's records after the drop.
    static ui::Rect frameFor(const DropPlan& plan, const std::u16string& id, const std::vector<WidthRecord>& records);

  private:
    const PlannerGeometry& geometry_;
};

// The entity change of a planning or an unplanning.
enum class PlanningWrite {
    refused,        // the server has not yet answered an earlier change: "Mensaje", nothing saved
    updateCore,     // created on the device and not sent: the row changes without an operation
    planOperation,  // PLAN_ACTVT
    cancelPending,  // the device's own creation is discarded
};

struct PlanningChange {
    PlanningWrite write = PlanningWrite::refused;
    std::u16string newStatus;
};

// `created`: the activity's last pending change is its creation; `replayPending`: a submitted change awaits the
// server.
PlanningChange planningChange(bool created, int64_t replayPending);
PlanningChange unplanningChange(std::u16string_view category, bool created, int64_t replayPending);

}  // namespace app
