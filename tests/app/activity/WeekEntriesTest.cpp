/*
 * Checks which activities buildWeekEntries turns into planner entries, with their tags and the
 * days marked for accompaniments. The tests build activities in the week of Monday 14 March 2016,
 * pass them as an open and a closed list, and compare the ids of the resulting entries, so order
 * counts as well as presence.
 */
#include <gtest/gtest.h>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/WeekEntries.h"

namespace app {
namespace {

using testdates::local;
using testdates::planDay;

class WeekEntriesTest : public ::testing::Test {
  protected:
    // On a day of March 2016 (Wednesday the 16th unless told), from h0:00 to h1:00 of the day `endDay`.
    WeekActivity act(std::u16string id, std::u16string status, int h0 = 9, int h1 = 10, int day = 16, int endDay = 16) {
        WeekActivity a;
        a.id = std::move(id);
        a.type = u"ZP10";
        a.status = std::move(status);
        // The day and the time of day are held in separate fields: planDay() gives the first and
        // local() the second, here in the fixture's zone. Both must name the same day for an
        // activity to be consistent.
        a.dateIni = planDay(2016, 3, day);
        a.dateFin = planDay(2016, 3, endDay);
        a.timeIni = local(zone_, 2016, 3, day, h0, 0);
        a.timeFin = local(zone_, 2016, 3, endDay, h1, 0);
        return a;
    }
    static std::vector<std::u16string> ids(const WeekEntryList& l) {
        std::vector<std::u16string> out;
        for (const auto& e : l.entries)
            out.push_back(e.activity.id);
        return out;
    }
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    PlannerGeometry geometry_{zone_};
};

TEST_F(WeekEntriesTest, EntriesByStatus) {
    WeekActivity pendingUnplanned = act(u"U2", u"E0001");
    pendingUnplanned.pending = true;
    const std::vector<WeekActivity> open{act(u"P1", u"E0002"), act(u"U1", u"E0001"), pendingUnplanned,
                                         act(u"C1", u"E0003"), act(u"X1", u"E0009")};
    WeekActivity closedTwin = act(u"C1", u"E0003");
    closedTwin.closedTable = true;
    WeekActivity cancelled = act(u"K1", u"E0009");
    cancelled.closedTable = true;
    WeekActivity closedOnly = act(u"K2", u"E0003");
    closedOnly.closedTable = true;
    const auto list = buildWeekEntries(open, {closedTwin, cancelled, closedOnly}, geometry_);
    // U1 is E0001 and not pending, X1 and K1 are E0009, so none of them shows. U2 shows because it
    // is pending. The open list comes before the closed one.
    EXPECT_EQ(ids(list), (std::vector<std::u16string>{u"P1", u"U2", u"C1", u"K2"}));
    EXPECT_FALSE(list.entries[0].shortEntry);
    EXPECT_TRUE(list.entries[2].shortEntry);
    EXPECT_FALSE(list.entries[2].activity.closedTable);  // shown once, as the open one
    EXPECT_EQ(list.entries[0].tag, 0);
    // What is dropped for its status or as a twin takes no tag, so K2 follows on as 3.
    EXPECT_EQ(list.entries[3].tag, 3);
}

TEST_F(WeekEntriesTest, TwentyThreeHoursOrMoreGetNoEntry) {
    const auto list =
        buildWeekEntries({act(u"Day", u"E0002", 9, 9, 14, 15), act(u"Night", u"E0002", 9, 7, 14, 15)}, {}, geometry_);
    EXPECT_EQ(ids(list), std::vector<std::u16string>{u"Night"});
    // Day lasts 24 hours and is left out, Night lasts 22 and stays. Day still uses up a tag, so
    // nextTag is 2 with one entry in the list.
    EXPECT_EQ(list.nextTag, 2);
}

TEST_F(WeekEntriesTest, AccompanimentsMarkTheirDay) {
    WeekActivity a1 = act(u"A1", u"E0002");
    a1.type = u"ZP62";
    WeekActivity a2 = act(u"A2", u"E0003", 11, 12);
    a2.type = u"ZA64";
    WeekActivity weekend = act(u"A3", u"E0002", 9, 10, 19, 19);
    weekend.type = u"ZP62";
    WeekActivity unplanned = act(u"A4", u"E0001", 9, 10, 14, 14);
    unplanned.type = u"ZP62";
    const auto list = buildWeekEntries({a1, a2, weekend, unplanned}, {}, geometry_);
    // Five places, Monday to Friday. Both activities of the 16th mark Wednesday, Saturday the 19th
    // has no place, and the E0001 activity leaves Monday unmarked.
    EXPECT_EQ(list.diasAcompa, (std::vector<std::u16string>{u"", u"", u"X", u"", u""}));
    EXPECT_TRUE(list.entries.empty());
}

}  // namespace
}  // namespace app
