#include "messaging/common/DateTime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int64_t kOleDayOf1970 = 25569;        // 1970-01-01 counted from 1899-12-30
constexpr double kOleDayOfReference = 36892.0;  // 2001-01-01, the platform's reference date
constexpr ETINT32 kErrInvalid = -4;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

int daysInCalendarMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(static_cast<ETUINT32>(year)) ? 29 : kDays[month - 1];
}

// The value rounded to the nearest whole second, split into the day and the second of that day (so that a value
// a rounding error below midnight still counts as midnight of the next day).
void splitSeconds(double value, int64_t& day, int64_t& second) {
    auto total = static_cast<int64_t>(std::llround(value * kSecondsPerDay));
    day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    second = total - day * 86400;
}

platform::TimeZone zoneFor(ETINT32 index) {
    if (const TimeZoneEntry* entry = GetTimeZoneEntry(index))
        if (auto zone = platform::TimeZone::named(entry->zoneId))
            return *zone;
    return platform::TimeZone::current();
}

double toReferenceSeconds(double days) {
    return (days - kOleDayOfReference) * kSecondsPerDay;
}
double fromReferenceSeconds(double seconds) {
    return seconds / kSecondsPerDay + kOleDayOfReference;
}

// Offset east of GMT, in seconds, of a wall-clock time in the zone.
int32_t offsetAtWallTime(const platform::TimeZone& zone, double wallSeconds) {
    int32_t first = zone.secondsFromGmt(platform::Date(wallSeconds));
    return zone.secondsFromGmt(platform::Date(wallSeconds - first));
}

bool allDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

}  // namespace

bool IsLeapYear(ETUINT32 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

I32 ECTimeSpan::GetTotalSeconds() const {
    double seconds = days_ * kSecondsPerDay;
    seconds += seconds < 0 ? -0.5 : 0.5;
    seconds = std::trunc(seconds);
    if (!(seconds >= std::numeric_limits<I32>::min()))
        return std::numeric_limits<I32>::min();  // also NaN
    if (seconds > std::numeric_limits<I32>::max())
        return std::numeric_limits<I32>::max();
    return static_cast<I32>(seconds);
}

ECDateTime ECDateTime::FromDays(double days, bool hasDate, bool hasTime, bool gmt) {
    ECDateTime value;
    value.value_ = days;
    value.hasDate_ = hasDate;
    value.hasTime_ = hasTime;
    value.gmt_ = gmt;
    return value;
}

ECDateTime ECDateTime::GetCurrentTime() {
    platform::Date now = platform::Date::now();
    ECDateTime value;
    NSTimeIntervalToECDateTime(std::floor(now.timeIntervalSinceReferenceDate()), value);
    return value;
}

ETINT32 ECDateTime::GetDate(ETINT32* year, ETINT32* month, ETINT32* day) const {
    if (!hasDate_)
        return ERR_Failure;
    int64_t y = 0, whole = 0, second = 0;
    unsigned m = 0, d = 0;
    splitSeconds(value_, whole, second);
    civilFromDays(whole - kOleDayOf1970, y, m, d);
    if (year)
        *year = static_cast<ETINT32>(y);
    if (month)
        *month = static_cast<ETINT32>(m);
    if (day)
        *day = static_cast<ETINT32>(d);
    return ERR_Success;
}

ETINT32 ECDateTime::GetTime(ETINT32* hours, ETINT32* minutes, ETINT32* seconds) const {
    if (!hasTime_)
        return ERR_Failure;
    int64_t whole = 0, s = 0;
    splitSeconds(value_, whole, s);
    if (hours)
        *hours = static_cast<ETINT32>(s / 3600);
    if (minutes)
        *minutes = static_cast<ETINT32>(s / 60 % 60);
    if (seconds)
        *seconds = static_cast<ETINT32>(s % 60);
    return ERR_Success;
}

ETINT32 ECDateTime::SetDate(ETINT32 year, ETINT32 month, ETINT32 day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInCalendarMonth(year, month))
        return kErrInvalid;
    int64_t whole = 0, second = 0;
    splitSeconds(value_, whole, second);
    double time = hasTime_ ? second / kSecondsPerDay : 0.0;
    value_ = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                 kOleDayOf1970) +
             time;
    hasDate_ = true;
    return ERR_Success;
}

ETINT32 ECDateTime::SetTime(ETINT32 hours, ETINT32 minutes, ETINT32 seconds) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return kErrInvalid;
    int64_t whole = 0, second = 0;
    splitSeconds(value_, whole, second);
    double date = hasDate_ ? static_cast<double>(whole) : 0.0;
    value_ = date + (hours * 3600.0 + minutes * 60.0 + seconds) / kSecondsPerDay;
    hasTime_ = true;
    return ERR_Success;
}

ETINT32 ECDateTime::Set(int year, int month, int day, int hour, int minute, int second) {
    ECDateTime next;
    if (next.SetDate(year, month, day) != ERR_Success || next.SetTime(hour, minute, second) != ERR_Success)
        return kErrInvalid;
    next.gmt_ = gmt_;
    *this = next;
    return ERR_Success;
}

ECDateTime ECDateTime::ConvertZone(ETINT32 zoneIndex) const {
    if (gmt_)
        return *this;
    ECDateTime result = *this;
    result.gmt_ = true;
    if (hasTime_) {
        platform::TimeZone zone = zoneFor(zoneIndex);
        double wall = std::round(toReferenceSeconds(value_));
        result.value_ = fromReferenceSeconds(wall - offsetAtWallTime(zone, wall));
    }
    return result;
}

ECDateTime ECDateTime::ConvertToLocal() const {
    if (!gmt_)
        return *this;
    ECDateTime result = *this;
    result.gmt_ = false;
    if (hasTime_) {
        double instant = std::round(toReferenceSeconds(value_));
        int32_t offset = platform::TimeZone::current().secondsFromGmt(platform::Date(instant));
        result.value_ = fromReferenceSeconds(instant + offset);
    }
    return result;
}

ETINT32 ECDateTime::SetISO(const ECString& iso) {
    Invalidate();
    std::string_view text(iso.GetString());
    if (text.empty())
        return ERR_Success;
    std::string_view date, time;
    bool zulu = false;
    auto isZ = [](char c) { return c == 'Z' || c == 'z'; };
    size_t n = text.size();
    if (text[0] == 'T' && (n == 7 || (n == 8 && isZ(text[7])))) {
        time = text.substr(1, 6);
        zulu = n == 8;
    } else if (n == 8 || n == 9) {
        date = text.substr(0, 8);
        zulu = n == 9 && isZ(text[8]);
    } else if ((n == 15 || (n == 16 && isZ(text[15]))) && text[8] == 'T') {
        date = text.substr(0, 8);
        time = text.substr(9, 6);
        zulu = n == 16;
    } else {
        return kErrInvalid;
    }
    if (!allDigits(date) || !allDigits(time))
        return kErrInvalid;
    ECDateTime value;
    if (!date.empty() &&
        value.SetDate(number(date.substr(0, 4)), number(date.substr(4, 2)), number(date.substr(6, 2))) != ERR_Success)
        return kErrInvalid;
    if (!time.empty() &&
        value.SetTime(number(time.substr(0, 2)), number(time.substr(2, 2)), number(time.substr(4, 2))) != ERR_Success)
        return kErrInvalid;
    // Only a time can carry the GMT mark; a GMT date and time is kept as local time.
    value.gmt_ = zulu && !time.empty();
    if (value.gmt_ && value.HasDateAndTime())
        value = value.ConvertToLocal();
    *this = value;
    return ERR_Success;
}

ETINT32 ECDateTime::GetISO(ECString& out, ETBOOLEAN gmt) const {
    out = "";
    if (!IsSet())
        return ERR_Success;
    ECDateTime value = gmt ? ConvertZone(kCurrentTimeZone) : ConvertToLocal();
    std::string text;
    char part[32];
    ETINT32 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (value.GetDate(&y, &mo, &d) == ERR_Success) {
        std::snprintf(part, sizeof part, "%04d%02d%02d", y, mo, d);
        text += part;
    }
    if (value.GetTime(&h, &mi, &s) == ERR_Success) {
        std::snprintf(part, sizeof part, "T%02d%02d%02d", h, mi, s);
        text += part;
    }
    if (gmt)
        text += 'Z';
    out = text.c_str();
    return ERR_Success;
}

I32 ECDateTimeToNSTimeInterval(const ECDateTime& value) {
    ETINT32 y = 2001, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    value.GetDate(&y, &mo, &d);
    value.GetTime(&h, &mi, &s);
    double wall = (static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))) +
                   kOleDayOf1970 - kOleDayOfReference) *
                      kSecondsPerDay +
                  h * 3600.0 + mi * 60.0 + s;
    double instant = wall - offsetAtWallTime(platform::TimeZone::current(), wall);
    return ECTimeSpan(instant / kSecondsPerDay).GetTotalSeconds();
}

void NSTimeIntervalToECDateTime(double seconds, ECDateTime& out) {
    int32_t offset = platform::TimeZone::current().secondsFromGmt(platform::Date(seconds));
    double wall = std::floor(seconds + offset);
    out = ECDateTime::FromDays(fromReferenceSeconds(wall), true, true, false);
}
