/*
 * Checks how planned activities become blocks on the week grid, and how points on it become times.
 * layout() gives each activity a record with its sub-column and the number of sub-columns sharing
 * the day; blockFrame() then joins that record with the activity's day and hours. A column is 140
 * wide, of which a lone block takes 136, and an hour is 84 high. The layout must therefore run
 * before the frames are asked for, except where a test passes empty records on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/PlannerGeometry.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using testdates::local;
using testdates::planDay;

// An activity planned on one day of March 2016 (Tuesday the 15th unless told), with local times of day.
GridActivity planned(const platform::TimeZone& zone, std::u16string id, int h0, int m0, int h1, int m1, int day = 15) {
    // The dates come from planDay and carry the day, while the times are instants in the given
    // zone; both must name the same day for the block to land where the test expects.
    GridActivity a;
    a.id = std::move(id);
    a.type = u"ZP10";
    a.status = u"E0002";
    a.dateIni = planDay(2016, 3, day);
    a.dateFin = planDay(2016, 3, day);
    a.timeIni = local(zone, 2016, 3, day, h0, m0);
    a.timeFin = local(zone, 2016, 3, day, h1, m1);
    return a;
}

// For tests in which the activity's own hours, or the built-in default, must settle the height.
const std::map<std::u16string, int64_t> kNoDurations;

TEST(PlannerGeometryTest, BlockOfATuesdayMorningByOffset) {
    struct Case {
        int offset;
        double y;
    };
    // 10:30 is 10.5 hours, so 882 from the top; with offset 0 the block is expected one hour
    // higher, at 798. The 45 minutes give a height of 63 whatever the offset.
    for (const Case c : {Case{1, 882}, Case{2, 882}, Case{0, 798}}) {
        const auto zone = testdates::zoneWithOffset(c.offset);
        PlannerGeometry g(zone);
        std::vector<GridActivity> entries{planned(zone, u"A", 10, 30, 11, 15)};
        const auto records = g.layout(entries);
        const auto frame = g.blockFrame(entries[0], records, kNoDurations);
        ASSERT_TRUE(frame) << c.offset;
        EXPECT_EQ(*frame, ui::Rect(142, c.y, 136, 63)) << "offset " << c.offset;
        // Tuesday is 3, as days are counted from Sunday as 1.
        EXPECT_EQ(g.weekDayForActivity(entries[0]), 3);
    }
}

TEST(PlannerGeometryTest, SnappingAndTimesOfPoints) {
    // x falls back to the column's left edge, and y to a multiple of 14, which is ten minutes: 130
    // becomes 9 * 14 = 126.
    EXPECT_EQ(PlannerGeometry::snappedDropPoint({300, 130}), (ui::Point{280, 126}));
    // The unsnapped point gives the same ten-minute step: 130 / 84 of an hour is about 93 minutes,
    // cut to 1:30.
    EXPECT_EQ(PlannerGeometry::timeAt({300, 130}), (TimeOfDay{1, 30}));
    EXPECT_EQ(PlannerGeometry::snappedDropPoint({300, 1000}), (ui::Point{280, 994}));
    EXPECT_EQ(PlannerGeometry::timeAt({0, 952}), (TimeOfDay{11, 20}));
    // Snapping goes down, not to the nearest: 139.9 is still the first column.
    EXPECT_EQ(PlannerGeometry::snappedDropPoint({139.9, 0}), (ui::Point{0, 0}));
    // The weekday is a fraction and is not limited to the five columns; here it is about 5.14,
    // past Friday.
    EXPECT_DOUBLE_EQ(PlannerGeometry::weekDayAt({720, 0}), 720.0 / 140);

    const auto zone = testdates::zoneWithOffset(1);
    PlannerGeometry g(zone);
    // The day comes from the date given and the time from the point, so the date's own 18:05 is
    // replaced by 11:20.
    EXPECT_EQ(g.dropTime({300, 952}, local(zone, 2016, 3, 16, 18, 5)), local(zone, 2016, 3, 16, 11, 20));
}

TEST(PlannerGeometryTest, DurationsAndHeights) {
    const auto zone = testdates::zoneWithOffset(1);
    PlannerGeometry g(zone);
    const auto t = [&](int h, int m) { return local(zone, 2016, 3, 15, h, m); };
    EXPECT_EQ(g.durationSeconds(t(10, 30), t(11, 15)), 45 * 60);
    // Equal start and end count as a whole day, not as zero.
    EXPECT_EQ(g.durationSeconds(t(9, 0), t(9, 0)), 86400);
    // An end earlier than the start is taken as the next day's: 23:00 to 1:00 is two hours.
    EXPECT_EQ(g.durationSeconds(t(23, 0), t(1, 0)), 2 * 3600);

    GridActivity undated;
    undated.id = u"N";
    undated.type = u"ZA20";
    // Without times or a listed duration, ZA20 gets an hour's height and ZP10 that of 40 minutes,
    // 56.
    EXPECT_DOUBLE_EQ(g.blockHeight(undated, kNoDurations), 84);
    undated.type = u"ZP10";
    EXPECT_DOUBLE_EQ(g.blockHeight(undated, kNoDurations), 56);
    // The type's default duration comes first.
    const std::map<std::u16string, int64_t> durations{{u"ZP10", 40}, {u"ZA20", 30}};
    EXPECT_DOUBLE_EQ(g.blockHeight(undated, durations), 56);
    undated.type = u"ZA20";
    // This is the case that shows the order: 30 listed minutes give 42 in place of the built-in
    // 84. For ZP10 the listed 40 minutes and the default both give 56.
    EXPECT_DOUBLE_EQ(g.blockHeight(undated, durations), 42);
    // An activity with its own hours keeps them: one hour is 84, though the list says 40 minutes
    // for its type.
    EXPECT_DOUBLE_EQ(g.blockHeight(planned(zone, u"P", 8, 0, 9, 0), durations), 84);
}

// A meets B and B meets C, but A ends at 11:00, before C starts at 11:30. The chain still counts
// as one group, so all three are a third of the column wide.
TEST(PlannerGeometryTest, OverlapChainSharesTheColumn) {
    const auto zone = testdates::zoneWithOffset(1);
    PlannerGeometry g(zone);
    // Given shortest first: the layout starts from the longest.
    std::vector<GridActivity> entries{planned(zone, u"C", 11, 30, 12, 30), planned(zone, u"B", 10, 0, 12, 0),
                                      planned(zone, u"A", 8, 30, 11, 0), planned(zone, u"W", 10, 0, 12, 0, 16)};
    const auto records = g.layout(entries);
    struct Expect {
        const char16_t* id;
        int32_t xPos;
        double x;
    };
    // The offset inside the column is cut to whole points: one third of 136 is 45.33, so B starts
    // at 140 + 45 + 2 = 187, and two thirds are 90.67, so C starts at 140 + 90 + 2 = 232.
    for (const Expect e : {Expect{u"A", 0, 142}, Expect{u"B", 1, 187}, Expect{u"C", 2, 232}}) {
        SCOPED_TRACE(e.xPos);
        EXPECT_EQ(PlannerGeometry::xPos(records, e.id), e.xPos);
        EXPECT_EQ(PlannerGeometry::minimumSize(records, e.id), 3);
        EXPECT_DOUBLE_EQ(PlannerGeometry::blockWidth(records, e.id), 136.0 / 3);
        const auto* a = std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.id == e.id; }).base();
        const auto frame = g.blockFrame(*a, records, kNoDurations);
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->origin.x, e.x);
    }
    // The Wednesday activity at the same hours stays alone.
    EXPECT_DOUBLE_EQ(PlannerGeometry::blockWidth(records, u"W"), 136);
    EXPECT_EQ(PlannerGeometry::xPos(records, u"W"), 0);
    // An id with no record gets the full width, as if alone.
    EXPECT_DOUBLE_EQ(PlannerGeometry::blockWidth(records, u"unknown"), 136);
}

TEST(PlannerGeometryTest, ShortActivitiesUnderALongOneShareItsSecondSubColumn) {
    const auto zone = testdates::zoneWithOffset(1);
    PlannerGeometry g(zone);
    // B and C meet A but not each other: both are one step from A.
    std::vector<GridActivity> entries{planned(zone, u"B", 9, 0, 10, 0), planned(zone, u"A", 9, 30, 12, 0),
                                      planned(zone, u"C", 11, 0, 11, 30)};
    const auto records = g.layout(entries);
    EXPECT_EQ(PlannerGeometry::xPos(records, u"A"), 0);
    EXPECT_EQ(PlannerGeometry::xPos(records, u"B"), 1);
    EXPECT_EQ(PlannerGeometry::xPos(records, u"C"), 1);
    for (const char16_t* id : {u"A", u"B", u"C"}) {
        // Two sub-columns are enough, as B ends at 10:00 and C starts at 11:00; each block is 136
        // / 2 wide.
        EXPECT_EQ(PlannerGeometry::minimumSize(records, id), 2) << platform::u8(id);
        EXPECT_DOUBLE_EQ(PlannerGeometry::blockWidth(records, id), 68) << platform::u8(id);
    }
}

TEST(PlannerGeometryTest, HundredsOfActivitiesAtOneHourEachGetTheirOwnSubColumn) {
    const auto zone = testdates::zoneWithOffset(1);
    PlannerGeometry g(zone);
    // Monday 14 to Friday 18 March 2016, 300 visits from 10:00 to 11:00 and 300 from 12:00 to 13:00 each day.
    constexpr int kPerSlot = 300;
    std::vector<GridActivity> entries;
    // Day, slot and number together make the id unique, such as 15-1-299; the lookups go by id, so
    // a repeated one would mix up two blocks.
    const auto idOf = [](int day, int slot, int k) {
        return platform::u16(std::to_string(day) + "-" + std::to_string(slot) + "-" + std::to_string(k));
    };
    for (int day = 14; day <= 18; ++day)
        for (int slot = 0; slot < 2; ++slot)
            for (int k = 0; k < kPerSlot; ++k)
                entries.push_back(planned(zone, idOf(day, slot, k), 10 + 2 * slot, 0, 11 + 2 * slot, 0, day));
    const auto records = g.layout(entries);
    ASSERT_EQ(records.size(), entries.size());  // one record each
    // Built once from the records and then used for all 3000 ids, in place of the static functions
    // that take the records themselves.
    const WidthLookup lookup(records);
    // Holds pointers into entries, so it is filled only when the vector has stopped growing.
    std::map<std::u16string, const GridActivity*> byId;
    for (const auto& e : entries)
        byId[e.id] = &e;
    for (int day = 14; day <= 18; ++day)
        for (int slot = 0; slot < 2; ++slot)
            for (int k = 0; k < kPerSlot; ++k) {
                const auto id = idOf(day, slot, k);
                SCOPED_TRACE(platform::u8(id));
                // In entry order, one sub-column further each, all of them sharing the day's column.
                ASSERT_EQ(lookup.xPos(id), k);
                ASSERT_EQ(lookup.minimumSize(id), kPerSlot);
                ASSERT_DOUBLE_EQ(lookup.blockWidth(id), 136.0 / kPerSlot);
                const auto frame = g.blockFrame(*byId.at(id), lookup, kNoDurations);
                ASSERT_TRUE(frame);
                const double column = (day - 14) * grid::kColumnWidth;
                // The offset is cut before the margin of 2 is added: on Tuesday, k = 299 gives
                // 135.55, cut to 135, so x is 140 + 135 + 2 = 277.
                ASSERT_DOUBLE_EQ(frame->origin.x, std::trunc(column + std::trunc(k * 136.0 / kPerSlot)) + 2);
                ASSERT_DOUBLE_EQ(frame->size.height, 84);
            }
}

TEST(PlannerGeometryTest, TouchingActivitiesKeepTheirWidth) {
    const auto zone = testdates::zoneWithOffset(2);
    PlannerGeometry g(zone);
    std::vector<GridActivity> entries{planned(zone, u"X", 9, 0, 10, 0), planned(zone, u"Y", 10, 0, 11, 0)};
    // X ends at the very instant Y starts, 10:00; a shared edge is no overlap, seen from either
    // side.
    EXPECT_TRUE(g.overlapping(entries[0], entries, {}).empty());
    EXPECT_TRUE(g.overlapping(entries[1], entries, {}).empty());
    const auto records = g.layout(entries);
    EXPECT_DOUBLE_EQ(PlannerGeometry::blockWidth(records, u"X"), 136);
    EXPECT_DOUBLE_EQ(PlannerGeometry::blockWidth(records, u"Y"), 136);
}

TEST(PlannerGeometryTest, BlocksOnlyFromSundayToFriday) {
    const auto zone = testdates::zoneWithOffset(1);
    PlannerGeometry g(zone);
    // 19 March 2016 is a Saturday, 18 a Friday.
    const GridActivity saturday = planned(zone, u"S", 9, 0, 10, 0, 19);
    const GridActivity friday = planned(zone, u"F", 9, 0, 10, 0, 18);
    // The empty records are not the reason for the missing frame: Friday below gets one with the
    // same empty records.
    EXPECT_FALSE(g.blockFrame(saturday, {}, kNoDurations));
    const auto frame = g.blockFrame(friday, {}, kNoDurations);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->origin.x, 4 * 140 + 2);
    GridActivity undated;
    // With no dates there is no column to put the block in.
    EXPECT_FALSE(g.blockFrame(undated, {}, kNoDurations));
}

}  // namespace
}  // namespace app
