// PlannerGeometry: the planner's week grid in numbers. Points and times convert into each other (84 points an
// hour, 7 points per 5 minutes, day columns 140 points wide from Monday), planned days and times of day join
// into instants, durations become block heights, and overlapping activities of one day share their column in
// sub-columns found by walking the chain of overlaps from the longest activity. The walk reads each activity's
// joined start and end once and, for each activity it reaches, looks only at the not yet placed activities of the
// same month whose times can meet it, so a week with hundreds of activities at one hour is laid out in bounded
// work.
//
// The data model keeps the planned day (DATE_INI, DATE_FIN: the day's midnight in GMT) apart from the time of day
// (TIME_INI, TIME_FIN); joining them follows the rules below, which place a block by the zone's offset on its day.
//
// Pure computation on the values given; any thread may call it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Date.h"
#include "platform/time/Calendar.h"
#include "platform/ui/Geometry.h"

namespace app {

namespace grid {
inline constexpr int kRows = 24;          // one per hour
inline constexpr double kRowHeight = 84;  // points per hour
inline constexpr double kStepHeight = 7;  // points per 5 minutes
inline constexpr int kStepMinutes = 5;
inline constexpr double kColumnWidth = 140;        // one day, Monday first
inline constexpr double kBlockWidth = 136;         // a block's share of its column
inline constexpr double kBlockInset = 2;           // blocks start this far right of their share
inline constexpr double kDayAreaWidth = 700;       // five days; the hour labels stand right of it
inline constexpr double kDefaultBlockHeight = 56;  // an activity without any duration
inline constexpr double kOneHourBlock = 84;        // a "ZA20" activity without any duration
inline constexpr int kSecondsPerDay = 86400;
}  // namespace grid

// What the grid needs of an activity (open or closed).
struct GridActivity {
    std::u16string id;  // ACTVT_ID
    std::u16string type;
    std::u16string status;
    std::optional<platform::Date> dateIni, dateFin, timeIni, timeFin;
};

struct TimeOfDay {
    int32_t hour = 0;
    int32_t minute = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// One activity's share of its day column.
struct WidthRecord {
    std::u16string actId;
    int32_t actWidth = 1;  // sub-columns its chain needs at this activity
    int32_t actXPos = 0;   // its sub-column
    int32_t actPM = 0;     // sub-columns of its whole cluster
};

// The records by activity, for the frames of a whole week: the first record of an id gives its width and sub-column,
// the last one its cluster's sub-column count.
class WidthLookup {
  public:
    WidthLookup() = default;
    WidthLookup(const std::vector<WidthRecord>& records);  // NOLINT(google-explicit-constructor): a view of them
    double blockWidth(const std::u16string& id) const;
    int32_t xPos(const std::u16string& id) const;
    int32_t minimumSize(const std::u16string& id) const;

  private:
    struct Entry {
        int32_t firstXPos = 0;
        int32_t firstPM = 0;
        int32_t lastPM = 0;
    };
    std::map<std::u16string, Entry> byId_;
};

class PlannerGeometry {
  public:
    explicit PlannerGeometry(const platform::TimeZone& zone) : zone_(zone), calendar_(zone) {}

    const platform::TimeZone& zone() const { return zone_; }

    // The time of day at a grid point: the hour of its row and its 5-minute step.
    static TimeOfDay timeAt(ui::Point p);
    // The column under a point, not rounded.
    static double weekDayAt(ui::Point p) { return p.x / grid::kColumnWidth; }
    // The point a drop snaps to: the column's left edge and the 5-minute step above.
    static ui::Point snappedDropPoint(ui::Point p);
    // The instant at the point's time of day on the local day of `date`.
    std::optional<platform::Date> dropTime(ui::Point p, platform::Date date) const;

    // The planned day joined with a time of day.
    std::optional<platform::Date> join(platform::Date date, platform::Date time) const;
    // As join(), with the day of the month taken in the local zone (used to rank by duration).
    std::optional<platform::Date> joinLocal(platform::Date date, platform::Date time) const;
    // The joined start and end of an activity, when it has both.
    std::optional<platform::Date> start(const GridActivity& a) const;
    std::optional<platform::Date> end(const GridActivity& a) const;

    // Seconds from TIME_INI to TIME_FIN, over midnight when the end is not later; equal times are a whole day.
    int32_t durationSeconds(platform::Date timeIni, platform::Date timeFin) const;
    // The block height of an activity: from its times when it has both dates, else from its type's default
    // duration (minutes by type), else one hour for "ZA20"; 0 when none applies.
    double durationHeight(const GridActivity& a, const std::map<std::u16string, int64_t>& minutesByType) const;
    // durationHeight(), or the default height when that is 0 or less.
    double blockHeight(const GridActivity& a, const std::map<std::u16string, int64_t>& minutesByType) const;
    // The weekday (1 Sunday ... 7 Saturday) the activity is drawn on.
    int32_t weekDayForActivity(const GridActivity& a) const;

    // The activities of `entries` that overlap `a` on its day, in entry order, leaving out the ids of `without`.
    std::vector<const GridActivity*> overlapping(const GridActivity& a, const std::vector<GridActivity>& entries,
                                                 const std::vector<const GridActivity*>& without) const;
    // Sorts the entries longest first and lays out every cluster; returns the records of all of them. From each
    // activity not yet placed, in that order, the walk goes depth first to the activities that overlap the one it
    // stands on and are not yet placed, in entry order: an activity's sub-column is its depth in the walk, its
    // width the deepest depth below it plus one, and the cluster's sub-column count the largest of those.
    std::vector<WidthRecord> layout(std::vector<GridActivity>& entries) const;

    // Lookups over the records: a block's width, its sub-column and its cluster's sub-column count.
    static double blockWidth(const std::vector<WidthRecord>& records, const std::u16string& id);
    static int32_t xPos(const std::vector<WidthRecord>& records, const std::u16string& id);
    static int32_t minimumSize(const std::vector<WidthRecord>& records, const std::u16string& id);

    // The frame of an activity's block, or nothing when it has no block (no start, or a Saturday start).
    std::optional<ui::Rect> blockFrame(const GridActivity& a, const WidthLookup& records,
                                       const std::map<std::u16string, int64_t>& minutesByType) const;

  private:
    // What the overlap test reads of an activity, computed once per layout.
    struct Span {
        bool dated = false;   // has a DATE_INI
        bool timed = false;   // has a joined start and end
        int32_t month = 0;    // year * 12 + month of DATE_INI, local
        int32_t dayIni = 0;   // day of the month of DATE_INI in GMT
        int32_t dayFin = 0;   // of DATE_FIN, 0 without one
        bool hasFin = false;  // DATE_FIN set
        double start = 0, end = 0;  // joined, seconds since the reference date
    };
    Span spanOf(const GridActivity& a) const;
    // Whether b counts as overlapping a (ids, month, days and times as the overlap list takes them).
    static bool overlaps(const GridActivity& a, const Span& sa, const GridActivity& b, const Span& sb);

    std::optional<platform::Date> joined(platform::Date date, platform::Date time, bool dayInGmt) const;
    int32_t offsetHours(platform::Date d) const { return zone_.secondsFromGmt(d) / 3600; }

    platform::TimeZone zone_;
    platform::Calendar calendar_;
    // The days joined with their times, by (date, time, day in GMT): a week's thousands of activities share a few
    // of each, and a join takes several calendar conversions. An instance is used by one thread at a time.
    mutable std::map<std::tuple<double, double, bool>, std::optional<platform::Date>> joined_;
};

}  // namespace app
