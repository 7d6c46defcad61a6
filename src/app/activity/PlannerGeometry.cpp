#include "app/activity/PlannerGeometry.h"

#include <algorithm>
#include <cmath>

namespace app {

using platform::Date;

TimeOfDay PlannerGeometry::timeAt(ui::Point p) {
    const auto hour = static_cast<int32_t>(std::trunc(p.y / grid::kRowHeight));
    const auto steps = static_cast<int32_t>(std::trunc((p.y - grid::kRowHeight * hour) / grid::kStepHeight));
    return {hour, steps * grid::kStepMinutes};
}

ui::Point PlannerGeometry::snappedDropPoint(ui::Point p) {
    const TimeOfDay t = timeAt(p);
    const double x = std::trunc(p.x / grid::kColumnWidth) * grid::kColumnWidth;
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
    if (h >= 25) {
        day += 1;
        h -= 24;
    }
    return local.date(d->year, d->month, day, h, t->minute, 0);
}

}  // namespace

std::optional<Date> PlannerGeometry::join(Date date, Date time) const {
    return joinWithDay(calendar_, zone_, date, time, true);
}

std::optional<Date> PlannerGeometry::joinLocal(Date date, Date time) const {
    return joinWithDay(calendar_, zone_, date, time, false);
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
        int32_t s = (c ? c->hour * 3600 + c->minute * 60 : 0) - zone_.secondsFromGmt(t);
        if (s < 0)
            s += grid::kSecondsPerDay;
        return s;
    };
    const int32_t s0 = secondsOfDay(timeIni);
    const int32_t s1 = secondsOfDay(timeFin);
    if (s1 > s0)
        return s1 - s0;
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
        if (t && t->hour + offsetHours(*a.dateIni) > 23)
            weekday += 1;
    }
    return weekday;
}

namespace {
bool containsId(const std::vector<const GridActivity*>& list, const std::u16string& id) {
    return std::any_of(list.begin(), list.end(), [&](const GridActivity* g) { return g->id == id; });
}
bool hasRecord(const std::vector<WidthRecord>& list, const std::u16string& id) {
    return std::any_of(list.begin(), list.end(), [&](const WidthRecord& r) { return r.actId == id; });
}
int32_t largestWidth(const std::vector<WidthRecord>& list) {
    int32_t m = 0;
    for (const auto& r : list)
        m = std::max(m, r.actWidth);
    return m;
}
}  // namespace

std::vector<const GridActivity*> PlannerGeometry::overlapping(const GridActivity& a,
                                                              const std::vector<GridActivity>& entries,
                                                              const std::vector<const GridActivity*>& without) const {
    std::vector<const GridActivity*> result;
    if (!a.dateIni || containsId(without, a.id))
        return result;
    const auto ac = calendar_.components(*a.dateIni);
    const auto sa = start(a);
    const auto ea = end(a);
    if (!ac || !sa || !ea)
        return result;
    const auto gmtDay = [](std::optional<Date> d) -> int32_t {
        if (!d)
            return 0;
        const auto c = platform::Calendar::gmt().components(*d);
        return c ? c->day : 0;
    };
    for (const auto& b : entries) {
        if (b.id == a.id || !b.dateIni || containsId(without, b.id))
            continue;
        const auto bc = calendar_.components(*b.dateIni);
        if (!bc || bc->year != ac->year || bc->month != ac->month)
            continue;
        const int32_t aIni = gmtDay(a.dateIni), aFin = gmtDay(a.dateFin);
        const int32_t bIni = gmtDay(b.dateIni), bFin = gmtDay(b.dateFin);
        if (!(aIni == bIni || bIni == aFin || (a.dateFin && b.dateFin && aFin == bFin)))
            continue;
        const auto sb = start(b);
        const auto eb = end(b);
        if (!sb || !eb)
            continue;
        const double Sa = sa->timeIntervalSinceReferenceDate(), Ea = ea->timeIntervalSinceReferenceDate();
        const double Sb = sb->timeIntervalSinceReferenceDate(), Eb = eb->timeIntervalSinceReferenceDate();
        if ((Sa <= Sb && Sb < Ea) || (Eb > Sa && !(Sb > Sa && Eb > Ea)))
            result.push_back(&b);
    }
    return result;
}

std::vector<WidthRecord> PlannerGeometry::widthForNode(const GridActivity& node,
                                                       const std::vector<GridActivity>& entries,
                                                       std::vector<const GridActivity*>& path) const {
    std::vector<WidthRecord> records;
    if (path.empty()) {
        const auto next = overlapping(node, entries, {});
        if (next.empty())
            return {WidthRecord{node.id, 1, 0, 0}};
        std::vector<const GridActivity*> p{&node};
        for (const GridActivity* b : next)
            if (!hasRecord(records, b->id)) {
                auto sub = widthForNode(*b, entries, p);
                records.insert(records.end(), sub.begin(), sub.end());
            }
        if (!node.id.empty())
            records.push_back(WidthRecord{node.id, largestWidth(records), 0, 0});
        return records;
    }
    const auto depth = static_cast<int32_t>(path.size());
    const auto next = overlapping(node, entries, path);
    if (next.empty()) {
        if (node.id.empty())
            return {};
        return {WidthRecord{node.id, depth + 1, depth, 0}};
    }
    for (const GridActivity* b : next) {
        if (std::find(path.begin(), path.end(), b) != path.end())
            continue;
        path.push_back(&node);
        if (!hasRecord(records, b->id)) {
            auto sub = widthForNode(*b, entries, path);
            records.insert(records.end(), sub.begin(), sub.end());
        }
        path.pop_back();
    }
    records.push_back(WidthRecord{node.id, largestWidth(records), depth, 0});
    return records;
}

std::vector<WidthRecord> PlannerGeometry::layout(std::vector<GridActivity>& entries) const {
    const auto span = [](const GridActivity& g) {
        if (!g.timeIni || !g.timeFin)
            return 0.0;
        return g.timeFin->timeIntervalSince(*g.timeIni);
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const GridActivity& x, const GridActivity& y) { return span(x) > span(y); });
    std::vector<WidthRecord> all;
    for (const auto& e : entries) {
        if (hasRecord(all, e.id))
            continue;
        std::vector<const GridActivity*> path;
        auto records = widthForNode(e, entries, path);
        const int32_t m = largestWidth(records);
        for (auto& r : records)
            r.actPM = m;
        all.insert(all.end(), records.begin(), records.end());
    }
    return all;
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
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->actId == id)
            return it->actPM;
    return 0;
}

std::optional<ui::Rect> PlannerGeometry::blockFrame(const GridActivity& a, const std::vector<WidthRecord>& records,
                                                    const std::map<std::u16string, int64_t>& minutesByType) const {
    const auto s = start(a);
    if (!s)
        return std::nullopt;
    const auto c = calendar_.components(*s);
    if (!c || c->weekday >= 7)
        return std::nullopt;
    const int32_t o = zone_.secondsFromGmt(*s);
    int32_t hour = c->hour + o / 3600;
    if (o == 7200)
        hour -= 1;
    const double share = std::trunc(xPos(records, a.id) * grid::kBlockWidth / std::max(1, minimumSize(records, a.id)));
    const double x = std::trunc((c->weekday - 2) * grid::kColumnWidth + share) + grid::kBlockInset;
    const double y = grid::kRowHeight * hour + (7 * c->minute) / 5 - grid::kRowHeight;
    return ui::Rect(x, y, blockWidth(records, a.id), blockHeight(a, minutesByType));
}

}  // namespace app
