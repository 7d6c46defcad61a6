/*
 * Converts between grid points, stored dates and blocks, and shares out a day's column among
 * overlapping activities. Stored day and time are joined into instants through one memoizing
 * helper, and those instants feed the overlap spans and the block frames. layout() reorders the
 * entries, walks the clusters of overlaps and returns width records; blockFrame() combines a
 * lookup over them with the joined start and the duration height. The records have to be computed
 * again when the entries change.
 */
#include "app/activity/PlannerGeometry.h"

#include <algorithm>
#include <cmath>

namespace app {

using platform::Date;

TimeOfDay PlannerGeometry::timeAt(ui::Point p) {
    // Row first, then whole steps inside it: y 775 gives hour 9, since 9 * 84 = 756, and 19 / 7
    // truncates to 2 steps, so 09:10. Nothing is clamped; a y of 2016 gives hour 24.
    const auto hour = static_cast<int32_t>(std::trunc(p.y / grid::kRowHeight));
    const auto steps = static_cast<int32_t>(std::trunc((p.y - grid::kRowHeight * hour) / grid::kStepHeight));
    return {hour, steps * grid::kStepMinutes};
}

ui::Point PlannerGeometry::snappedDropPoint(ui::Point p) {
    const TimeOfDay t = timeAt(p);
    const double x = std::trunc(p.x / grid::kColumnWidth) * grid::kColumnWidth;
    // y is rebuilt from the time so that it lies on a step: (300, 775) reads as 09:10, which is
    // 550 minutes or 110 steps, and becomes (280, 770).
    const double y = std::trunc((60.0 * t.hour + t.minute) / grid::kStepMinutes) * grid::kStepHeight;
    return {x, y};
}

std::optional<Date> PlannerGeometry::dropTime(ui::Point p, Date date) const {
    const auto c = calendar_.components(date);
    if (!c)
        return std::nullopt;
    const TimeOfDay t = timeAt(p);
    return calendar_.date(c->year, c->month, c->day, t.hour, t.minute);
}

namespace {

std::optional<Date> joinWithDay(const platform::Calendar& local, const platform::TimeZone& zone, Date date, Date time,
                                bool dayInGmt) {
    const auto d = local.components(date);
    const auto t = local.components(time);
    if (!d || !t)
        return std::nullopt;
    int32_t day = d->day;
    // A planned day is stored as midnight GMT. Five hours west of GMT the 12th reads as 19:00 on
    // the 11th, so the local day would be one too early.
    if (dayInGmt) {
        const auto g = platform::Calendar::gmt().components(date);
        if (!g)
            return std::nullopt;
        day = g->day;
    }
    // The time's hour in GMT, then in the offset the zone has on the planned day.
    int32_t h = t->hour - zone.secondsFromGmt(time) / 3600;
    if (h < 0)
        h += 24;
    h += zone.secondsFromGmt(date) / 3600;
    // The two offsets differ when a clock change lies between the stored time and the planned day:
    // 00:00 stored at +1 is 23 in GMT, which at +2 becomes 25, hence 01:00 on the next day.
    // Exactly 24 is passed on with the day unchanged.
    if (h >= 25) {
        day += 1;
        h -= 24;
    }
    return local.date(d->year, d->month, day, h, t->minute, 0);
}

}  // namespace

std::optional<Date> PlannerGeometry::joined(Date date, Date time, bool dayInGmt) const {
    const auto key =
        std::make_tuple(date.timeIntervalSinceReferenceDate(), time.timeIntervalSinceReferenceDate(), dayInGmt);
    // The flag belongs to the key because the same pair can give two different days. A failed join
    // is stored as well, and nothing removes entries, so the map grows for as long as the instance
    // lives.
    if (const auto it = joined_.find(key); it != joined_.end())
        return it->second;
    return joined_.emplace(key, joinWithDay(calendar_, zone_, date, time, dayInGmt)).first->second;
}

std::optional<Date> PlannerGeometry::join(Date date, Date time) const {
    return joined(date, time, true);
}

std::optional<Date> PlannerGeometry::joinLocal(Date date, Date time) const {
    return joined(date, time, false);
}

std::optional<Date> PlannerGeometry::start(const GridActivity& a) const {
    if (!a.dateIni || !a.timeIni)
        return std::nullopt;
    return join(*a.dateIni, *a.timeIni);
}

std::optional<Date> PlannerGeometry::end(const GridActivity& a) const {
    if (!a.dateFin || !a.timeFin)
        return std::nullopt;
    return join(*a.dateFin, *a.timeFin);
}

int32_t PlannerGeometry::durationSeconds(Date timeIni, Date timeFin) const {
    const auto secondsOfDay = [&](Date t) {
        const auto c = calendar_.components(t);
        // Each time is brought to GMT with its own offset, so times stored on different sides of a
        // clock change still compare.
        int32_t s = (c ? c->hour * 3600 + c->minute * 60 : 0) - zone_.secondsFromGmt(t);
        if (s < 0)
            s += grid::kSecondsPerDay;
        return s;
    };
    const int32_t s0 = secondsOfDay(timeIni);
    const int32_t s1 = secondsOfDay(timeFin);
    if (s1 > s0)
        return s1 - s0;
    // The end lies on the next day: at GMT+1, 23:00 to 01:00 is 79200 to 0, and 86400 - 79200 + 0
    // gives 7200 seconds.
    return (grid::kSecondsPerDay - s0) + s1;
}

double PlannerGeometry::durationHeight(const GridActivity& a,
                                       const std::map<std::u16string, int64_t>& minutesByType) const {
    double height = 0;
    if (a.dateIni && a.dateFin && a.timeIni && a.timeFin) {
        const int32_t minutes = durationSeconds(*a.timeIni, *a.timeFin) / 60;
        if (minutes > 0)
            height = minutes / static_cast<double>(grid::kStepMinutes) * grid::kStepHeight;
    }
    // 0 stands for no duration so far, so a type default of 0 falls through too. Callers rely on a
    // final 0: blockHeight() swaps in 56 points and the drop planner its 40 minutes.
    if (height == 0) {
        if (auto it = minutesByType.find(a.type); it != minutesByType.end())
            height = static_cast<double>(it->second) / grid::kStepMinutes * grid::kStepHeight;
    }
    if (height == 0 && a.type == u"ZA20")
        height = grid::kOneHourBlock;
    return height;
}

double PlannerGeometry::blockHeight(const GridActivity& a,
                                    const std::map<std::u16string, int64_t>& minutesByType) const {
    const double h = durationHeight(a, minutesByType);
    return h > 0 ? h : grid::kDefaultBlockHeight;
}

int32_t PlannerGeometry::weekDayForActivity(const GridActivity& a) const {
    if (!a.dateIni)
        return 0;
    const auto d = calendar_.components(*a.dateIni);
    if (!d)
        return 0;
    int32_t weekday = d->weekday;
    if (a.timeIni) {
        const auto t = calendar_.components(*a.timeIni);
        // The zone's offset is added to the hour, so 23:00 at +1 reaches 24 and moves the activity
        // to the next weekday.
        if (t && t->hour + offsetHours(*a.dateIni) > 23)
            weekday += 1;
    }
    return weekday;
}

namespace {
bool containsId(const std::vector<const GridActivity*>& list, const std::u16string& id) {
    return std::any_of(list.begin(), list.end(), [&](const GridActivity* g) { return g->id == id; });
}
}  // namespace

PlannerGeometry::Span PlannerGeometry::spanOf(const GridActivity& a) const {
    Span s;
    if (!a.dateIni)
        return s;
    const auto c = calendar_.components(*a.dateIni);
    if (!c)
        return s;
    s.dated = true;
    // One number for year and month, needed because the day fields hold just a day of the month.
    s.month = c->year * 12 + c->month;
    const auto gmtDay = [](Date d) {
        const auto g = platform::Calendar::gmt().components(d);
        return g ? g->day : 0;
    };
    s.dayIni = gmtDay(*a.dateIni);
    s.hasFin = a.dateFin.has_value();
    s.dayFin = a.dateFin ? gmtDay(*a.dateFin) : 0;
    const auto sa = start(a);
    const auto ea = end(a);
    if (sa && ea) {
        s.timed = true;
        s.start = sa->timeIntervalSinceReferenceDate();
        s.end = ea->timeIntervalSinceReferenceDate();
    }
    return s;
}

// The argument order matters. With a from 09:00 to 10:00 and b at 10:00 with no length, b overlaps
// a, but with the two swapped the result is false. Blocks that merely touch, 09:00 to 10:00 and
// 10:00 to 11:00, do not overlap.
bool PlannerGeometry::overlaps(const GridActivity& a, const Span& sa, const GridActivity& b, const Span& sb) {
    if (!sa.dated || !sa.timed || !sb.dated || !sb.timed || b.id == a.id || sa.month != sb.month)
        return false;
    if (!(sa.dayIni == sb.dayIni || sb.dayIni == sa.dayFin || (sa.hasFin && sb.hasFin && sa.dayFin == sb.dayFin)))
        return false;
    // A b of zero length starting at a's start or ending at its end counts too.
    return (sa.start <= sb.start && sb.start < sa.end) || (sb.end > sa.start && !(sb.start > sa.start && sb.end > sa.end));
}

// The pointers refer into `entries`, so they lose their meaning once that vector is resized or
// sorted, as layout() does.
std::vector<const GridActivity*> PlannerGeometry::overlapping(const GridActivity& a,
                                                              const std::vector<GridActivity>& entries,
                                                              const std::vector<const GridActivity*>& without) const {
    std::vector<const GridActivity*> result;
    if (containsId(without, a.id))
        return result;
    const Span sa = spanOf(a);
    for (const auto& b : entries)
        if (!containsId(without, b.id) && overlaps(a, sa, b, spanOf(b)))
            result.push_back(&b);
    return result;
}

std::vector<WidthRecord> PlannerGeometry::layout(std::vector<GridActivity>& entries) const {
    const auto span = [](const GridActivity& g) {
        if (!g.timeIni || !g.timeFin)
            return 0.0;
        return g.timeFin->timeIntervalSince(*g.timeIni);
    };
    // Missing times count as length 0, and an end before the start gives a negative length, which
    // sorts last. The sort is stable, so equal lengths keep the caller's order. It has to precede
    // the spans, whose indices follow the sorted entries.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const GridActivity& x, const GridActivity& y) { return span(x) > span(y); });

    const std::size_t n = entries.size();
    std::vector<Span> spans;
    spans.reserve(n);
    for (const auto& e : entries)
        spans.push_back(spanOf(e));

    // The activities that can meet others, by month, ordered by the earlier of their start and end: whatever
    // overlaps an activity starts (or ends) before its later time and ends (or starts) after its earlier one.
    struct Slot {
        double lo = 0, hi = 0;
        std::size_t index = 0;
    };
    struct Month {
        std::vector<Slot> slots;
        double longest = 0;
    };
    std::map<int32_t, Month> months;
    for (std::size_t i = 0; i < n; ++i) {
        const Span& s = spans[i];
        if (!s.dated || !s.timed)
            continue;
        Month& m = months[s.month];
        const Slot slot{std::min(s.start, s.end), std::max(s.start, s.end), i};
        m.slots.push_back(slot);
        m.longest = std::max(m.longest, slot.hi - slot.lo);
    }
    for (auto& [key, m] : months)
        std::sort(m.slots.begin(), m.slots.end(),
                  [](const Slot& x, const Slot& y) { return x.lo < y.lo || (x.lo == y.lo && x.index < y.index); });

    std::vector<char> placed(n, 0);
    // The activities not yet placed that overlap entry i, in entry order.
    const auto next = [&](std::size_t i) {
        std::vector<std::size_t> out;
        const Span& s = spans[i];
        const auto it = months.find(s.month);
        if (!s.dated || !s.timed || it == months.end())
            return out;
        const Month& m = it->second;
        const double lo = std::min(s.start, s.end), hi = std::max(s.start, s.end);
        auto k = static_cast<std::size_t>(
            std::upper_bound(m.slots.begin(), m.slots.end(), hi, [](double v, const Slot& x) { return v < x.lo; }) -
            m.slots.begin());
        // Reads backwards from the last slot starting no later than `hi`. A slot starting before
        // `lo - longest` ends before `lo`, as do those sorted ahead of it, so the search can stop:
        // with a longest of 3 hours and an activity at 09:00, slots before 06:00 are not tested.
        while (k > 0 && m.slots[k - 1].lo >= lo - m.longest) {
            const Slot& c = m.slots[--k];
            if (!placed[c.index] && c.hi >= lo && overlaps(entries[i], s, entries[c.index], spans[c.index]))
                out.push_back(c.index);
        }
        // Back from time order to entry order, which decides the child visited first and thereby
        // the sub-columns.
        std::sort(out.begin(), out.end());
        return out;
    };

    // Depth first, without recursion: a cluster may hold hundreds of activities at one hour.
    struct Step {
        std::size_t node = 0;
        int32_t depth = 0;
        std::vector<std::size_t> next;
        std::size_t at = 0;
        int32_t widest = 0;  // the largest width recorded below the node
    };
    std::vector<WidthRecord> all;
    std::vector<Step> stack;
    for (std::size_t root = 0; root < n; ++root) {
        if (placed[root])
            continue;
        const std::size_t first = all.size();
        placed[root] = 1;
        stack.push_back(Step{root, 0, next(root)});
        while (!stack.empty()) {
            Step& top = stack.back();
            // The list was made when the node was reached; an earlier child's walk may have placed
            // some of it since.
            while (top.at < top.next.size() && placed[top.next[top.at]])
                ++top.at;
            if (top.at < top.next.size()) {
                const std::size_t child = top.next[top.at++];
                placed[child] = 1;
                const int32_t depth = top.depth + 1;
                stack.push_back(Step{child, depth, next(child)});  // `top` is not used past this point
                continue;
            }
            const Step done = std::move(top);
            stack.pop_back();
            const std::u16string& id = entries[done.node].id;
            std::optional<WidthRecord> record;
            // Example: A 09:00 to 12:00, B 09:00 to 10:00, C 10:00 to 11:00. A finds B and C,
            // which do not meet, so both end a chain at depth 1 with width 2 and share sub-column
            // 1. A then takes width 2 from below and sub-column 0.
            if (done.next.empty()) {
                // Alone at the top, or the end of a chain.
                if (done.depth == 0)
                    record = WidthRecord{id, 1, 0, 0};
                else if (!id.empty())
                    record = WidthRecord{id, done.depth + 1, done.depth, 0};
            } else if (done.depth > 0 || !id.empty()) {
                record = WidthRecord{id, done.widest, done.depth, 0};
            }
            int32_t widest = done.widest;
            if (record) {
                widest = std::max(widest, record->actWidth);
                all.push_back(std::move(*record));
            }
            if (!stack.empty())
                stack.back().widest = std::max(stack.back().widest, widest);
        }
        // The count is known only once the whole cluster has been walked, as a later branch may go
        // deeper. The records from `first` on are this cluster's.
        int32_t m = 0;
        for (std::size_t i = first; i < all.size(); ++i)
            m = std::max(m, all[i].actWidth);
        for (std::size_t i = first; i < all.size(); ++i)
            all[i].actPM = m;
    }
    return all;
}

WidthLookup::WidthLookup(const std::vector<WidthRecord>& records) {
    for (const auto& r : records) {
        // For a repeated id the first record sets position and width and later ones move just
        // lastPM, which matches the list-based lookups.
        const auto [it, fresh] = byId_.try_emplace(r.actId, Entry{r.actXPos, r.actPM, r.actPM});
        if (!fresh)
            it->second.lastPM = r.actPM;
    }
}

double WidthLookup::blockWidth(const std::u16string& id) const {
    const auto it = byId_.find(id);
    if (it == byId_.end() || it->second.firstPM <= 0)
        return grid::kBlockWidth;
    return grid::kBlockWidth / it->second.firstPM;
}

int32_t WidthLookup::xPos(const std::u16string& id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? 0 : it->second.firstXPos;
}

int32_t WidthLookup::minimumSize(const std::u16string& id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? 0 : it->second.lastPM;
}

double PlannerGeometry::blockWidth(const std::vector<WidthRecord>& records, const std::u16string& id) {
    for (const auto& r : records)
        if (r.actId == id)
            return r.actPM > 0 ? grid::kBlockWidth / r.actPM : grid::kBlockWidth;
    return grid::kBlockWidth;
}

int32_t PlannerGeometry::xPos(const std::vector<WidthRecord>& records, const std::u16string& id) {
    for (const auto& r : records)
        if (r.actId == id)
            return r.actXPos;
    return 0;
}

int32_t PlannerGeometry::minimumSize(const std::vector<WidthRecord>& records, const std::u16string& id) {
    // Searched from the back for the last record, whereas blockWidth() and xPos() take the first.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->actId == id)
            return it->actPM;
    return 0;
}

std::optional<ui::Rect> PlannerGeometry::blockFrame(const GridActivity& a, const WidthLookup& records,
                                                    const std::map<std::u16string, int64_t>& minutesByType) const {
    const auto s = start(a);
    if (!s)
        return std::nullopt;
    const auto c = calendar_.components(*s);
    if (!c || c->weekday >= 7)
        return std::nullopt;
    const int32_t o = zone_.secondsFromGmt(*s);
    // At offset +1 the added hour cancels the row taken off y below; at +2 one of the two added
    // hours is removed first. A start at 09:30 thus gives 84 * 9 + 42 = 798 with either offset.
    int32_t hour = c->hour + o / 3600;
    if (o == 7200)
        hour -= 1;
    const double share = std::trunc(records.xPos(a.id) * grid::kBlockWidth / std::max(1, records.minimumSize(a.id)));
    const double x = std::trunc((c->weekday - 2) * grid::kColumnWidth + share) + grid::kBlockInset;
    const double y = grid::kRowHeight * hour + (7 * c->minute) / 5 - grid::kRowHeight;
    return ui::Rect(x, y, records.blockWidth(a.id), blockHeight(a, minutesByType));
}

}  // namespace app
