/*
 * Turns a week's open and closed activities into tagged grid entries and marks the weekdays that
 * hold an accompaniment. Open activities go first, so that the ids they put on the grid can keep
 * closed copies of them off it. In both passes the day is marked before any filter runs, so an
 * activity that gets no entry can still leave its mark.
 */
#include "app/activity/WeekEntries.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

#include "app/activity/PlannerDrop.h"

namespace app {

namespace {

// Longer than this between start and end, an entry would cover the whole grid.
constexpr double kMaxEntrySeconds = 23 * 3600;

bool oneOf(const std::u16string& v, std::initializer_list<std::u16string_view> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

bool isAccompaniment(const std::u16string& type) {
    return oneOf(type, {u"ZP62", u"ZS62", u"ZA62", u"ZP64", u"ZA64"});
}

void markAccompaniment(const WeekActivity& a, const PlannerGeometry& g, std::vector<std::u16string>& marks) {
    if (!isAccompaniment(a.type) || !(a.status == status::kPlanned || a.status == status::kClosed))
        return;
    // Either branch yields the end date, so an activity without one marks nothing.
    const auto day = (a.dateIni && a.dateFin && *a.dateIni == *a.dateFin) ? a.dateIni : a.dateFin;
    if (!day)
        return;
    const auto c = platform::Calendar(g.zone()).components(*day);
    if (!c)
        return;
    // Weekdays count from Sunday as 1, so Monday gives 0 and Friday 4. Saturday (5) and Sunday
    // (-1) fall outside the five marks and are ignored.
    const int index = c->weekday - 2;
    if (index >= 0 && index < static_cast<int>(marks.size()))
        marks[static_cast<size_t>(index)].assign(1, u'X');
}

bool shortEnough(const WeekActivity& a, const PlannerGeometry& g) {
    const auto s = g.start(a);
    const auto e = g.end(a);
    // Both times must be known, and a span of exactly 23 hours is already too long.
    return s && e && e->timeIntervalSince(*s) < kMaxEntrySeconds;
}

}  // namespace

WeekEntryList buildWeekEntries(const std::vector<WeekActivity>& open, const std::vector<WeekActivity>& closed,
                               const PlannerGeometry& geometry, int64_t firstTag) {
    WeekEntryList list;
    list.diasAcompa.assign(5, u"");
    list.nextTag = firstTag;
    for (const auto& a : open) {
        markAccompaniment(a, geometry, list.diasAcompa);
        if (isAccompaniment(a.type))
            continue;
        GridEntry entry{a, 0, false};
        // A status that is neither planned nor closed gets an entry only while the activity is
        // pending.
        if (a.status == status::kPlanned || (a.status != status::kClosed && a.pending))
            entry.shortEntry = false;
        else if (a.status == status::kClosed)
            entry.shortEntry = true;
        else
            continue;
        // The tag is used up before the length check, so a rejected entry leaves a gap: from 100,
        // with the second of three too long, the tags are 100 and 102, and nextTag ends at 103.
        entry.tag = list.nextTag++;
        if (shortEnough(a, geometry))
            list.entries.push_back(std::move(entry));
    }
    // The open entries' ids, looked up once per closed activity (a week may hold thousands of each).
    std::unordered_set<std::u16string> shownIds;
    for (const auto& e : list.entries)
        shownIds.insert(e.activity.id);
    for (const auto& a : closed) {
        markAccompaniment(a, geometry, list.diasAcompa);
        // This is a shorter list than isAccompaniment uses: closed ZP64 and ZA64 activities can
        // have both a mark and an entry.
        if (oneOf(a.type, {u"ZP62", u"ZS62", u"ZA62"}))
            continue;
        // Skipped here, before a tag is taken, so these leave no gap in the numbering.
        if (shownIds.count(a.id) > 0 || a.status == status::kCancelled)
            continue;
        GridEntry entry{a, list.nextTag++, false};
        if (shortEnough(a, geometry)) {
            // Only ids that reached the grid are recorded. A repeated closed id therefore shows
            // once, while an open activity rejected for its length does not block its closed copy.
            shownIds.insert(a.id);
            list.entries.push_back(std::move(entry));
        }
    }
    return list;
}

}  // namespace app
