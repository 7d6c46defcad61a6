// WeekEntries: which activities of a week's range become entries of the planner's grid, and which days carry an
// accompaniment mark. Open activities come first: planned ones, and unplanned ones with a change not yet sent;
// closed ones follow unless the open list already holds them. An activity lasting 23 hours or more between its
// joined start and end gets no entry; accompaniments get none either but mark their day.
//
// Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/activity/PlannerGeometry.h"

namespace app {

struct WeekActivity : GridActivity {
    std::u16string category;  // ACTVT_CAT
    bool pending = false;     // has a pending change
    bool closedTable = false;
};

struct GridEntry {
    WeekActivity activity;
    int64_t tag = 0;
    // A closed activity of the open table: no caption and no reseller in its entry.
    bool shortEntry = false;
};

struct WeekEntryList {
    std::vector<GridEntry> entries;
    std::vector<std::u16string> diasAcompa;  // five, Monday first; "X" marks an accompaniment
    int64_t nextTag = 0;
};

// Entries of the open and the closed activities of a range, in the queries' order; tags count from `firstTag`
// (an activity that does not make it into the list still uses its tag).
WeekEntryList buildWeekEntries(const std::vector<WeekActivity>& open, const std::vector<WeekActivity>& closed,
                               const PlannerGeometry& geometry, int64_t firstTag = 0);

}  // namespace app
