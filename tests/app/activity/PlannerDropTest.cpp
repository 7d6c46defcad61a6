/*
 * Checks the drop of a planner block from the finger's point to the planned day and hours, the
 * drag's states, and the write chosen for planning or unplanning. A finger point is shifted by
 * dropPointFor, snapped to the grid, and turned by plan() into day, start, end and block height.
 * Monday 14 March 2016 is the shown week's first day. Columns are 140 wide and an hour is 84 high.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/PlannerDrop.h"

namespace app {
namespace {

using testdates::local;

class PlannerDropTest : public ::testing::Test {
  protected:
    PlannedActivity unplannedVisit() {
        PlannedActivity a;
        a.id = u"A100";
        a.type = u"ZP10";
        a.status = u"E0001";
        return a;
    }
    // Declaration order matters here: geometry_ is built from zone_, drop_ from geometry_, and
    // monday_ reads zone_.
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    PlannerGeometry geometry_{zone_};
    PlannerDrop drop_{geometry_};
    platform::Date monday_ = local(zone_, 2016, 3, 14);
    std::map<std::u16string, int64_t> durations_{{u"ZP10", 60}};
};

TEST_F(PlannerDropTest, SixtyMinuteVisitDroppedOnWednesday) {
    const ui::Point finger{300, 1000};
    // The hour text leaves out the 42 points above midnight: 1000 - 42 = 958, at 84 an hour about
    // 11:24, shown as 11:20.
    EXPECT_EQ(PlannerDrop::hourText(finger), u"11:20");
    const ui::Point snapped = PlannerGeometry::snappedDropPoint(PlannerDrop::dropPointFor(finger));
    // 280 is the left edge of the third column, Wednesday. 994 is 71 steps of 14 points, or ten
    // minutes each; less the 42 on top it is 952, which is 11:20.
    EXPECT_EQ(snapped, (ui::Point{280, 994}));

    PlannedActivity a = unplannedVisit();
    const DropPlan p = drop_.plan(a, snapped, monday_, durations_);
    EXPECT_EQ(p.day, local(zone_, 2016, 3, 16));
    EXPECT_EQ(p.start, local(zone_, 2016, 3, 16, 11, 20));
    EXPECT_EQ(p.end, local(zone_, 2016, 3, 16, 12, 20));
    EXPECT_EQ(p.minutes, 60);
    EXPECT_FALSE(p.outsideAllowedRange);

    // Alone on its day.
    a.dateIni = a.dateFin = testdates::planDay(2016, 3, 16);
    // The entry gets the plan's own times, so the layout sees the block where it was dropped.
    a.timeIni = p.start;
    a.timeFin = p.end;
    std::vector<GridActivity> entries{a};
    const auto records = geometry_.layout(entries);
    // Two points are left free on each side of the 140 column: x is 280 + 2 and the width 136. An
    // hour gives the height of 84.
    EXPECT_EQ(PlannerDrop::frameFor(p, a.id, records), ui::Rect(282, 952, 136, 84));
    EXPECT_EQ(planningChange(false, 0).write, PlanningWrite::planOperation);
    EXPECT_EQ(planningChange(false, 0).newStatus, u"E0002");
}

TEST_F(PlannerDropTest, DaysDurationsAndRanges) {
    // Right of Friday lands on Friday.
    const ui::Point right = PlannerGeometry::snappedDropPoint(PlannerDrop::dropPointFor({720, 500}));
    // 720 lies past 700, where the fifth column ends, so the day is held at the 18th.
    EXPECT_EQ(drop_.plan(unplannedVisit(), right, monday_, durations_).day, local(zone_, 2016, 3, 18));

    // No duration of its own nor of its type: 40 minutes, and the default block height.
    PlannedActivity other = unplannedVisit();
    // durations_ has an entry for ZP10 only, so this type falls through to the default.
    other.type = u"ZP30";
    const DropPlan p = drop_.plan(other, {0, 588}, monday_, durations_);
    EXPECT_EQ(p.minutes, 40);
    EXPECT_EQ(p.end.timeIntervalSince(p.start), 2400);
    // 40 minutes at 84 an hour.
    EXPECT_DOUBLE_EQ(p.blockHeight, 56);

    // A drop outside the allowed range only warns; a missing bound does not limit.
    PlannedActivity ranged = unplannedVisit();
    ranged.dateMaxIni = local(zone_, 2016, 3, 7);
    ranged.dateMaxFin = local(zone_, 2016, 3, 11);
    // The drop is on Monday the 14th, after the last allowed day, the 11th; moving that bound to
    // the 18th lets it in.
    EXPECT_TRUE(drop_.plan(ranged, {0, 588}, monday_, durations_).outsideAllowedRange);
    ranged.dateMaxFin = local(zone_, 2016, 3, 18);
    EXPECT_FALSE(drop_.plan(ranged, {0, 588}, monday_, durations_).outsideAllowedRange);
    ranged.dateMaxFin.reset();
    // x = 560 is Friday, and with no upper bound only the start of the 7th is left to compare.
    EXPECT_FALSE(drop_.plan(ranged, {560, 588}, monday_, durations_).outsideAllowedRange);
    // Too far left, over no hour: the text is empty, not a clamped time.
    EXPECT_EQ(PlannerDrop::hourText({59, 500}), u"");
    // Nine hours below the top margin, and 7 more points are five minutes.
    EXPECT_EQ(PlannerDrop::hourText({100, 42 + 84 * 9 + 7}), u"09:05");
}

TEST(PlannerDragState, Transitions) {
    DragState d;
    // With no drag begun, ending and confirming are both turned down.
    EXPECT_FALSE(d.end(ui::Point{0, 0}));
    EXPECT_FALSE(d.confirm());
    ASSERT_TRUE(d.beginFromList(3, u"A1"));
    EXPECT_FALSE(d.beginFromBlock(u"B1"));
    EXPECT_EQ(d.phase(), DragState::Phase::fromList);
    // Released over the source list: nothing to confirm.
    ASSERT_TRUE(d.end(std::nullopt));
    EXPECT_FALSE(d.inProgress());

    ASSERT_TRUE(d.beginFromBlock(u"B1"));
    ASSERT_TRUE(d.end(ui::Point{280, 994}));
    // A release over the grid keeps the drag open, with its activity and point, until it is
    // confirmed or cancelled.
    EXPECT_EQ(d.phase(), DragState::Phase::dropping);
    EXPECT_FALSE(d.fromList());
    EXPECT_EQ(d.activityId(), u"B1");
    EXPECT_EQ(d.dropPoint(), (ui::Point{280, 994}));
    EXPECT_FALSE(d.beginFromList(1, u"A1"));  // a second drag while the question is open
    ASSERT_TRUE(d.cancel());
    EXPECT_EQ(d.phase(), DragState::Phase::idle);
    EXPECT_EQ(d.dropPoint(), std::nullopt);
}

TEST(PlannerPlanning, ChangesAndRefusals) {
    struct Case {
        const char16_t* category;
        bool created;
        int64_t replay;
        PlanningWrite write;
        const char16_t* status;
    };
    // The category decides what a nonzero replay means: ZP2 is refused only if also created, while
    // ZP1 is refused even when not created. A refusal carries an empty status.
    const Case unplan[] = {
        {u"ZP2", false, 0, PlanningWrite::planOperation, u"E0009"},
        {u"ZP2", true, 0, PlanningWrite::cancelPending, u"E0009"},
        {u"ZP2", true, 1, PlanningWrite::refused, u""},
        {u"ZP2", false, 1, PlanningWrite::planOperation, u"E0009"},
        {u"ZP1", false, 0, PlanningWrite::planOperation, u"E0001"},
        {u"", true, 0, PlanningWrite::planOperation, u"E0001"},
        {u"ZP1", false, 2, PlanningWrite::refused, u""},
    };
    for (const auto& c : unplan) {
        const PlanningChange ch = unplanningChange(c.category, c.created, c.replay);
        EXPECT_EQ(ch.write, c.write);
        EXPECT_EQ(ch.newStatus, c.status);
    }
    // For planning, replay matters only to a created activity: nonzero refuses, zero updates the
    // core row. Otherwise even 3 still gives a plan operation.
    EXPECT_EQ(planningChange(true, 1).write, PlanningWrite::refused);
    EXPECT_EQ(planningChange(true, 0).write, PlanningWrite::updateCore);
    EXPECT_EQ(planningChange(false, 3).write, PlanningWrite::planOperation);
}

}  // namespace
}  // namespace app
