/*
 * Tracks the shown week and hands out the date window for each build of the planner. The week is
 * anchored on its closing Saturday, from which the week number and its year are derived, and the
 * Monday is computed back from those two. Opening, moving and refreshing all raise the building
 * flag, which only weekInstalled lowers. The stored default is read on construction and on
 * refresh, so a week saved before then decides which one appears.
 */
#include "app/activity/WeekAgenda.h"

#include "platform/core/Format.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"

namespace app {

using platform::Date;

WeekAgenda::WeekAgenda(const platform::TimeZone& zone, Date now, platform::UserDefaults& defaults)
    : dates_(zone), now_(now), defaults_(defaults) {
    readInitialValues();
}

std::optional<Date> WeekAgenda::savedDate() const {
    // The "no date" marker is stored as a string, so the cast fails on it and it reads as no saved
    // date, just like a null object.
    if (auto box = std::dynamic_pointer_cast<platform::DateBox>(defaults_.objectForKey(kSavedDateKey)))
        return box->date();
    return std::nullopt;
}

void WeekAgenda::readInitialValues() {
    // Without a saved date the base is the instant given to the constructor, not the time of this
    // call.
    const Date base = savedDate().value_or(now_);
    lwDay_ = dates_.lastDayOfWeek(base);
    // The number is taken from the Saturday, not from the base, because a Sunday would count in
    // the week it ends. Sunday 15 March 2015 gives Saturday 21 March and week 12, whose Monday is
    // the 16th; numbering the Sunday itself would give week 11.
    currentWeek_ = dates_.weekNumber(lwDay_);
    currentYear_ = dates_.weekYear(lwDay_);
}

Date WeekAgenda::shownMonday() const {
    return dates_.firstDayOfWeekNumber(currentWeek_, currentYear_);
}

WeekWindow WeekAgenda::open() {
    nextAction_ = false;
    building_ = true;
    const Date first = shownMonday();
    return {first, dates_.addingDays(first, 6)};
}

WeekHeader WeekAgenda::header(Date monday) const {
    WeekHeader h;
    const Date friday = dates_.addingDays(monday, 4);
    const auto monthText = [](uint32_t m) { return WeekDates::monthString(m).value_or(u""); };
    // The number comes from the shown week, not from the argument, so the two must belong
    // together. The year is Friday's calendar year: Monday 29 December 2014 gives "Semana 1 (Dic
    // 29 - Ene 2, 2015)".
    h.title = platform::format(u"Semana %li", static_cast<long>(currentWeek_)) + u" (" +
              monthText(dates_.month(monday)) + u" " +
              platform::format(u"%lu", static_cast<unsigned long>(dates_.day(monday))) + u" - " +
              monthText(dates_.month(friday)) + u" " +
              platform::format(u"%lu, %li)", static_cast<unsigned long>(dates_.day(friday)),
                               static_cast<long>(dates_.year(friday)));
    for (int i = 1; i <= 5; ++i) {
        const Date d = dates_.addingDays(monday, i - 1);
        h.dayTitles.push_back(WeekDates::dayString(i).value_or(u"") + u" " +
                              platform::format(u"%lu", static_cast<unsigned long>(dates_.day(d))));
    }
    return h;
}

WeekHeader WeekAgenda::firstHeader() const {
    if (auto saved = savedDate())
        return header(dates_.firstDayOfWeek(*saved));
    return header(shownMonday());
}

std::optional<WeekWindow> WeekAgenda::moveWeek(int direction) {
    // A refused move leaves the week and both flags as they were.
    if (building_)
        return std::nullopt;
    // Only the sign of the direction counts, and zero moves forward. From Saturday 21 March the
    // week's Monday is the 16th, so a forward move starts on the 23rd and closes on the 28th.
    const Date first = dates_.addingDays(dates_.firstDayOfWeek(lwDay_), direction < 0 ? -7 : 7);
    lwDay_ = dates_.lastDayOfWeek(first);
    currentWeek_ = dates_.weekNumber(lwDay_);
    currentYear_ = dates_.weekYear(lwDay_);
    nextAction_ = true;
    building_ = true;
    return WeekWindow{first, lwDay_};
}

WeekWindow WeekAgenda::refreshAfterCreation() {
    readInitialValues();
    nextAction_ = true;
    building_ = true;
    const Date first = shownMonday();
    return {first, dates_.addingDays(first, 6)};
}

void WeekAgenda::weekInstalled() {
    nextAction_ = false;
    building_ = false;
}

void WeekAgenda::saveWeekForActivity(std::optional<Date> activityStart) {
    // Storing a Monday makes the trip back exact: readInitialValues finds the Saturday of that
    // same week from it.
    const Date monday = activityStart ? dates_.firstDayOfWeek(*activityStart) : shownMonday();
    defaults_.setObject(platform::box(monday), kSavedDateKey);
    (void)defaults_.synchronize();
}

void WeekAgenda::resetSavedWeek() {
    // Written by the store's own queue: a write at once syncs the disk, which a loaded one makes the agenda's
    // "Terminado" wait half a second for.
    defaults_.setString(std::u16string(kNoSavedDate), kSavedDateKey);
}

std::u16string WeekAgenda::accompanimentText(const BuildVariant& variant) {
    // Only the first mode distinguishes roles, with a general text for the remaining ones; a mode
    // matching neither test yields an empty text.
    if (variant.companyMode == variant::kZolt) {
        if (variant.userRole == variant::kRoleGA)
            return u"Acompañamiento MA";
        if (variant.userRole == variant::kRoleGC)
            return u"Acompañamiento AM";
        return u"Acompañamiento";
    }
    if (variant.companyMode == variant::kVoq)
        return u"Acomp. Gerente";
    return {};
}

std::vector<int> WeekAgenda::accompanimentDays(const std::vector<std::u16string>& diasAcompa) {
    std::vector<int> days;
    // Only an exact "X" counts, so the list "", "X", "", "", "X" gives 1 and 4.
    for (size_t i = 0; i < diasAcompa.size(); ++i)
        if (diasAcompa[i] == u"X")
            days.push_back(static_cast<int>(i));
    return days;
}

}  // namespace app
