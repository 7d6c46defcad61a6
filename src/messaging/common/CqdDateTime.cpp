/*
 * Checks, stores and formats a calendar date with time of day, using the same year and month bases
 * as std::tm. The current time goes through Set like a caller's parts, so both meet the same range
 * checks.
 */
#include "messaging/common/CqdDateTime.h"

#include <cstdio>
#include <ctime>

#include "messaging/common/LastError.h"
#include "messaging/common/StreamWrapper.h"

namespace {

constexpr int kYearBase = 1900;
constexpr int kMaxYearOffset = 8099;  // up to 9999

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month0) {
    // month0 indexes the table directly, so it must already be 0..11; Set tests the month before
    // the day for this reason.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && isLeap(year) ? 29 : kDays[month0];
}

}  // namespace

CqdDateTime CqdDateTime::GetCurrentTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CqdDateTime value;
    // std::tm also counts years from 1900 and months from 0, so the parts pass unchanged. A leap
    // second (60) is stored as 59, since Set would refuse it.
    value.Set(static_cast<I16>(local.tm_year), static_cast<I8>(local.tm_mon), static_cast<I8>(local.tm_mday),
              static_cast<I8>(local.tm_hour), static_cast<I8>(local.tm_min),
              static_cast<I8>(local.tm_sec > 59 ? 59 : local.tm_sec));
    return value;
}

bool CqdDateTime::Set(I16 year, I8 month, I8 day, I8 hour, I8 minute, I8 second) {
    I32 code = 0;
    // The first part out of range decides the code, from kErrYearRange for the year to
    // kErrYearRange + 5 for the second. Day 0 is refused, so Set never produces the zero date.
    if (year < 0 || year > kMaxYearOffset)
        code = qd::kErrYearRange;
    else if (month < 0 || month > 11)
        code = qd::kErrYearRange + 1;
    else if (day < 1 || day > daysInMonth(year + kYearBase, month))
        code = qd::kErrYearRange + 2;
    else if (hour < 0 || hour > 23)
        code = qd::kErrYearRange + 3;
    else if (minute < 0 || minute > 59)
        code = qd::kErrYearRange + 4;
    else if (second < 0 || second > 59)
        code = qd::kErrYearRange + 5;
    if (code != 0) {
        QD_SET_LAST_ERR(code, nullptr, 0, nullptr);
        return false;
    }
    year_ = year;
    month_ = static_cast<UI8>(month);
    day_ = static_cast<UI8>(day);
    hour_ = static_cast<UI8>(hour);
    minute_ = static_cast<UI8>(minute);
    second_ = static_cast<UI8>(second);
    return true;
}

void CqdDateTime::Get(UI16* year, UI8* month, UI8* day, UI8* hour, UI8* minute, UI8* second) const {
    if (IsZero())
        return;
    if (year)
        *year = static_cast<UI16>(year_);
    if (month)
        *month = month_;
    if (day)
        *day = day_;
    if (hour)
        *hour = hour_;
    if (minute)
        *minute = minute_;
    if (second)
        *second = second_;
}

std::string CqdDateTime::ToString() const {
    if (IsZero())
        return {};
    // Hour 0 prints as 12 AM, 12 as 12 PM and 13 as 1 PM.
    int hour12 = hour_ % 12 == 0 ? 12 : hour_ % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", month_ + 1, day_, year_ + kYearBase, hour12, minute_,
                  second_, hour_ < 12 ? "AM" : "PM");
    return text;
}
