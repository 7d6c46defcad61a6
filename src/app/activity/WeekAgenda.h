// WeekAgenda: the state of the week agenda that does not depend on its planner: which week is shown, its
// header texts, the week moves with their "building" guard, the week carried across openings in the user
// default "savedDate", and the texts of the accompaniment badges.
//
// The shown week is kept as a week number with the year that week belongs to (the year of its Thursday), so a
// week whose Saturday falls in the next year still finds its own Monday.
//
// A week move is refused while a week is being built: the caller starts building the returned window and calls
// weekInstalled() once the new planner is in place.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/WeekDates.h"
#include "app/shell/BuildVariant.h"
#include "platform/core/Date.h"

namespace platform {
class UserDefaults;
}

namespace app {

// The user default that carries the week to open next; kNoSavedDate means the current week.
inline constexpr std::u16string_view kSavedDateKey = u"savedDate";
inline constexpr std::u16string_view kNoSavedDate = u"NODATE";

// The dates the planner of a week shows.
struct WeekWindow {
    platform::Date first;
    platform::Date last;
};

struct WeekHeader {
    std::u16string title;                   // "Semana 12 (Mar 16 - Mar 20, 2015)"
    std::vector<std::u16string> dayTitles;  // five, Monday to Friday: "Lun 16" ...
};

class WeekAgenda {
  public:
    WeekAgenda(const platform::TimeZone& zone, platform::Date now, platform::UserDefaults& defaults);

    const WeekDates& dates() const { return dates_; }
    int32_t currentWeek() const { return currentWeek_; }
    int32_t currentYear() const { return currentYear_; }
    // The Saturday that closes the shown week.
    platform::Date lastWeekDay() const { return lwDay_; }
    // The Monday of the shown week.
    platform::Date shownMonday() const;
    bool building() const { return building_; }
    // Set by a week move or a refresh until the new week is installed.
    bool nextAction() const { return nextAction_; }

    // The first week of an opening: Monday to Sunday of the saved or the current week. Marks the agenda as
    // building.
    WeekWindow open();
    // The header of the week that starts on `monday`.
    WeekHeader header(platform::Date monday) const;
    // The header drawn when the first week is installed: from "savedDate" when it holds a date, else from the
    // shown week's Monday.
    WeekHeader firstHeader() const;

    // The next (+1) or previous (−1) week, Monday to Saturday; nothing while a week is being built.
    std::optional<WeekWindow> moveWeek(int direction);
    // After an activity was created: back to the saved or the current week, Monday to Sunday.
    WeekWindow refreshAfterCreation();
    // The new week's planner is in place: week moves are accepted again.
    void weekInstalled();

    // Leaving for an activity: the week to come back to. `activityStart` is the open activity's DATE_INI, or
    // nothing for a closed one (then the shown week is kept).
    void saveWeekForActivity(std::optional<platform::Date> activityStart);
    // Closing with "Terminado": the next opening shows the current week.
    void resetSavedWeek();

    // The text of an accompaniment badge for the build's company mode and user role (empty: a badge without text).
    static std::u16string accompanimentText(const BuildVariant& variant);
    // The positions (0 = Monday) marked "X" in the planner's per-day list.
    static std::vector<int> accompanimentDays(const std::vector<std::u16string>& diasAcompa);

  private:
    void readInitialValues();
    std::optional<platform::Date> savedDate() const;

    WeekDates dates_;
    platform::Date now_;
    platform::UserDefaults& defaults_;
    int32_t currentWeek_ = 0;
    int32_t currentYear_ = 0;
    platform::Date lwDay_;
    bool building_ = false;
    bool nextAction_ = false;
};

}  // namespace app
