#include "engine/core/values/CVCalendar.h"

#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

constexpr uint32_t kMicrosPerMinute = 60000000u;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

struct Split {
    int64_t day;
    int64_t minute;  // 0..1439
};

Split SplitWord(uint32_t word) {
    if (word >= kCVDateOnlyFlag) {
        return {static_cast<int64_t>(word & 0x07FFFFFFu), 0};
    }
    return {static_cast<int64_t>(word / 1440), static_cast<int64_t>(word % 1440)};
}

// Joins a day number and a minute of the day; wraps silently outside the representable range.
uint32_t JoinWord(int64_t day, int64_t minute) {
    day += FloorDiv(minute, 1440);
    minute -= FloorDiv(minute, 1440) * 1440;
    if (day >= static_cast<int64_t>(kCVFirstDateOnlyDay)) {
        return kCVDateOnlyFlag | (static_cast<uint32_t>(day) & 0x07FFFFFFu);
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(day) * 1440u + static_cast<uint64_t>(minute));
}

// Wrapping addition for day counts far outside the calendar (the adds wrap silently, never overflow).
int64_t WrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
constexpr int64_t kFarBeyondCalendar = 1000000000;

// Minutes since the origin, with a date-only word counted at its midnight.
int64_t MinuteCount(uint32_t word) {
    Split s = SplitWord(word);
    return s.day * 1440 + s.minute;
}

void AddMinutes(CVTimestamp* ts, int64_t n) {
    Split s = SplitWord(ts->minutes);
    int64_t days = n / 1440;
    int64_t rest = n % 1440;
    ts->minutes = JoinWord(s.day + days, s.minute + rest);
}

// Adds n microseconds, n given as whole minutes and a non-negative remainder below a minute.
void AddMicros(CVTimestamp* ts, int64_t n, int64_t unit) {
    int64_t perMinute = kMicrosPerMinute / unit;
    int64_t minutes = n / perMinute;
    int64_t remainder = n % perMinute;
    if (remainder < 0) {
        remainder += perMinute;
        --minutes;
    }
    int64_t rest = remainder * unit;
    uint64_t micros = static_cast<uint64_t>(ts->micros) + static_cast<uint64_t>(rest);
    if (micros >= kMicrosPerMinute) {
        micros -= kMicrosPerMinute;
        ++minutes;
    }
    ts->micros = static_cast<uint32_t>(micros);
    AddMinutes(ts, minutes);
}

void AddMonths(CVTimestamp* ts, int64_t n) {
    Split s = SplitWord(ts->minutes);
    if (s.day <= 0) {
        return;
    }
    if (n > kFarBeyondCalendar || n < -kFarBeyondCalendar) {
        ts->minutes = JoinWord(WrapAdd(s.day, WrapMul(n, 30)), s.minute);
        return;
    }
    int year, month, day, yearDay;
    cvDayNumberToDate(static_cast<uint32_t>(s.day), &year, &month, &day, &yearDay);
    int64_t total = static_cast<int64_t>(year) * 12 + month + n;
    int64_t newYear = FloorDiv(total, 12);
    int newMonth = static_cast<int>(total - newYear * 12);
    if (newYear < 1 || newYear > 65535) {
        // Outside the calendar: wrap like the other adds, by moving the day number.
        ts->minutes = JoinWord(WrapAdd(s.day, WrapMul(n, 30)), s.minute);
        return;
    }
    int64_t dn = cvDayNumber(static_cast<int>(newYear), newMonth + 1, day);
    int y2, m2, d2, yd2;
    cvDayNumberToDate(static_cast<uint32_t>(dn), &y2, &m2, &d2, &yd2);
    if (d2 != day) {
        dn -= d2;  // back to the last day of the shorter target month
    }
    ts->minutes = JoinWord(dn, s.minute);
}

void AddYears(CVTimestamp* ts, int64_t n) {
    Split s = SplitWord(ts->minutes);
    if (s.day <= 0) {
        return;
    }
    int year, month, day, yearDay;
    cvDayNumberToDate(static_cast<uint32_t>(s.day), &year, &month, &day, &yearDay);
    int64_t newYear = WrapAdd(year, n);
    if (n > kFarBeyondCalendar || n < -kFarBeyondCalendar || newYear < 1 || newYear > 65535) {
        ts->minutes = JoinWord(WrapAdd(s.day, WrapMul(n, 365)), s.minute);
        return;
    }
    if (month == 1 && day == 29 && !cvIsLeapYear(static_cast<int>(newYear))) {
        day = 28;
    }
    ts->minutes = JoinWord(cvDayNumber(static_cast<int>(newYear), month + 1, day), s.minute);
}

struct Ymd {
    int year = 0, month = 0, day = 0, yearDay = 0;
};

Ymd DateOf(uint32_t word) {
    Ymd r;
    Split s = SplitWord(word);
    if (s.day > 0) {
        cvDayNumberToDate(static_cast<uint32_t>(s.day), &r.year, &r.month, &r.day, &r.yearDay);
    }
    return r;
}

int IsoWeekday(uint32_t dayNumber) {  // 1 = Monday .. 7 = Sunday
    return (cvDayOfWeek(dayNumber) + 6) % 7 + 1;
}

// ISO week date of a day number: week 1..53, week-numbering year.
void IsoWeek(uint32_t dayNumber, int* week, int* weekYear) {
    int year, month, day, yearDay;
    cvDayNumberToDate(dayNumber, &year, &month, &day, &yearDay);
    int weekday = cvDayOfWeek(dayNumber);
    if (month == 11 && day >= 29 && weekday >= 1 && weekday <= 3 && 31 - day + weekday < 4) {
        *week = 1;
        *weekYear = year + 1;
        return;
    }
    int offset;
    int start = cvIsoWeekStart(year, &offset);
    if (yearDay < start) {
        int prevOffset;
        cvIsoWeekStart(year - 1, &prevOffset);
        int lastYearDay = cvIsLeapYear(year - 1) ? 365 : 364;
        *week = (prevOffset + lastYearDay) / 7 + 1;
        *weekYear = year - 1;
        return;
    }
    *week = (offset + yearDay) / 7 + 1;
    *weekYear = year;
}

}  // namespace

bool cvIsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int cvDaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11) {
        return 0;
    }
    return month == 1 && cvIsLeapYear(year) ? 29 : kDays[month];
}

uint32_t cvDayNumber(int year, int month, int day) {
    if (year == 0) {
        return 0;
    }
    int64_t a = month <= 2 ? 1 : 0;
    int64_t m = month <= 2 ? month + 9 : month - 3;
    int64_t y = year - a;
    int64_t n = day + (153 * m + 2) / 5 + ((y / 100) * 146097) / 4 + ((y % 100) * 1461) / 4;
    return static_cast<uint32_t>(n);
}

void cvDayNumberToDate(uint32_t dayNumber, int* year, int* month, int* day, int* yearDay) {
    if (dayNumber == 0) {
        *year = *month = *day = *yearDay = 0;
        return;
    }
    int64_t n4 = 4 * static_cast<int64_t>(dayNumber) - 1;
    int64_t q = n4 / 146097;
    int64_t r = n4 % 146097;
    int64_t y = 100 * q;
    int64_t t = (r / 4) * 4 + 3;
    y += t / 1461;
    int64_t d = (t % 1461) / 4;
    int64_t k = (5 * d + 2) / 153;
    *day = static_cast<int>(((5 * d + 2) % 153) / 5 + 1);
    if (k > 9) {
        *month = static_cast<int>(k - 10);
        *year = static_cast<int>(y + 1);
        *yearDay = static_cast<int>(d - 306);
    } else {
        *month = static_cast<int>(k + 2);
        *year = static_cast<int>(y);
        *yearDay = static_cast<int>(d + 59 + (cvIsLeapYear(static_cast<int>(y)) ? 1 : 0));
    }
}

uint32_t cvDateToMinuteWord(int month, int day, int year) {
    if (year == 0) {
        return 0;
    }
    uint32_t dn = cvDayNumber(year, month, day);
    if (year >= kCVFirstDateOnlyYear) {
        return kCVDateOnlyFlag | (dn & 0x07FFFFFFu);
    }
    return dn * 1440u;
}

uint32_t cvYmdToMinuteWord(int year, int month, int day) {
    int64_t total = static_cast<int64_t>(year) * 12 + (month - 1);
    int64_t y = FloorDiv(total, 12);
    return cvDateToMinuteWord(static_cast<int>(total - y * 12) + 1, day, static_cast<int>(y));
}

uint32_t cvPartsToMinuteWord(const CVDateParts& parts) {
    if (parts.year == 0) {
        return static_cast<uint32_t>(parts.hour) * 60u + parts.minute;
    }
    uint32_t word = cvDateToMinuteWord(parts.month + 1, parts.day, parts.year);
    if (word >= kCVDateOnlyFlag) {
        return word;
    }
    return word + static_cast<uint32_t>(parts.hour) * 60u + parts.minute;
}

void cvMinuteWordToParts(uint32_t word, CVDateParts* parts) {
    Split s = SplitWord(word);
    int year, month, day, yearDay;
    cvDayNumberToDate(static_cast<uint32_t>(s.day), &year, &month, &day, &yearDay);
    parts->year = static_cast<uint16_t>(year);
    parts->month = static_cast<uint8_t>(month);
    parts->day = static_cast<uint8_t>(day);
    parts->yearDay = static_cast<uint16_t>(yearDay);
    parts->weekday = static_cast<uint8_t>(cvDayOfWeek(static_cast<uint32_t>(s.day)));
    parts->hour = static_cast<uint8_t>(s.minute / 60);
    parts->minute = static_cast<uint8_t>(s.minute % 60);
    parts->second = 0;
    parts->micro = 0;
}

void CVDateParts::ToTimestamp(const CVDateParts& parts, CVTimestamp* timestamp) {
    timestamp->minutes = cvPartsToMinuteWord(parts);
    timestamp->micros = static_cast<uint32_t>(parts.second) * 1000000u + parts.micro;
}

bool CVDateParts::ToTimestampChecked(const CVDateParts& parts, CVTimestamp* timestamp) {
    if (parts.hour >= 24 || parts.minute >= 60 || parts.second >= 60 || parts.micro > 999999) {
        return false;
    }
    if (parts.year != 0) {
        if (parts.month > 11 || parts.day < 1 || parts.day > 31) {
            return false;
        }
        if (parts.day >= 28) {
            int y, m, d, yd;
            cvDayNumberToDate(cvDayNumber(parts.year, parts.month + 1, parts.day), &y, &m, &d, &yd);
            if (y != parts.year || m != parts.month || d != parts.day) {
                return false;
            }
        }
    } else if (parts.month != 0 || parts.day != 0) {
        return false;
    }
    ToTimestamp(parts, timestamp);
    return true;
}

void CVDateParts::FromTimestamp(const CVTimestamp& timestamp, CVDateParts* parts) {
    cvMinuteWordToParts(timestamp.minutes, parts);
    parts->second = static_cast<uint8_t>(timestamp.micros / 1000000u);
    parts->micro = timestamp.micros % 1000000u;
}

void cvCurrentParts(CVDateParts* parts) {
    CVTimeSource& source = cvTimeSource();
    int64_t now = source.NowMicros();
    int64_t seconds = FloorDiv(now, 1000000);
    int64_t micro = now - seconds * 1000000;
    int64_t local = seconds + source.OffsetAtUtc(seconds);
    int64_t days = FloorDiv(local, 86400);
    int64_t secondOfDay = local - days * 86400;
    CVTimestamp ts;
    ts.minutes = JoinWord(719469 + days, secondOfDay / 60);
    ts.micros = static_cast<uint32_t>((secondOfDay % 60) * 1000000 + micro);
    CVDateParts::FromTimestamp(ts, parts);
}

void cvTodayParts(CVDateParts* parts) {
    cvCurrentParts(parts);
    parts->hour = parts->minute = parts->second = 0;
    parts->micro = 0;
}

uint32_t cvCurrentDate() {
    CVDateParts parts;
    cvTodayParts(&parts);
    return cvPartsToMinuteWord(parts);
}

void cvCurrentTimestamp(CVTimestamp* timestamp) {
    CVDateParts parts;
    cvCurrentParts(&parts);
    *timestamp = CVTimestamp{};
    CVDateParts::ToTimestamp(parts, timestamp);
}

int32_t cvLocalOffsetSeconds(const CVDateParts& parts) {
    return cvTimeSource().OffsetAtLocal(parts);
}

uint32_t cvTimestampDays(uint32_t word) {
    return static_cast<uint32_t>(SplitWord(word).day);
}

uint32_t cvTimestampMinuteOfDay(uint32_t word) {
    return static_cast<uint32_t>(SplitWord(word).minute);
}

uint32_t cvTimestampDateOnly(uint32_t word) {
    if (word >= kCVDateOnlyFlag) {
        return word;
    }
    return word - word % 1440;
}

void cvTimestampCombine(uint32_t dateWord, const CVTimestamp& time, CVTimestamp* result) {
    Split date = SplitWord(dateWord);
    Split clock = SplitWord(time.minutes);
    result->minutes = JoinWord(date.day, clock.minute);
    result->micros = time.micros;
}

uint32_t cvTimestampWeeks(const CVTimestamp& timestamp) {
    return static_cast<uint32_t>((SplitWord(timestamp.minutes).day + 2) / 7);
}

void cvTimestampShiftYears(CVTimestamp* ts, int64_t n) {
    AddYears(ts, n);
}
void cvTimestampShiftMonths(CVTimestamp* ts, int64_t n) {
    AddMonths(ts, n);
}
void cvTimestampShiftWeeks(CVTimestamp* ts, int64_t n) {
    cvTimestampShiftDays(ts, WrapMul(7, n));
}
void cvTimestampShiftDays(CVTimestamp* ts, int64_t n) {
    Split s = SplitWord(ts->minutes);
    ts->minutes = JoinWord(WrapAdd(s.day, n), s.minute);
}
void cvTimestampShiftHours(CVTimestamp* ts, int64_t n) {
    Split s = SplitWord(ts->minutes);
    ts->minutes = JoinWord(s.day + n / 24, s.minute + 60 * (n % 24));
}
void cvTimestampShiftMinutes(CVTimestamp* ts, int64_t n) {
    AddMinutes(ts, n);
}
void cvTimestampShiftSeconds(CVTimestamp* ts, int64_t n) {
    AddMicros(ts, n, 1000000);
}
void cvTimestampShiftMicroseconds(CVTimestamp* ts, int64_t n) {
    AddMicros(ts, n, 1);
}

int64_t cvTimestampYearsBetween(const CVTimestamp& a, const CVTimestamp& b) {
    return DateOf(b.minutes).year - DateOf(a.minutes).year;
}
int64_t cvTimestampMonthsBetween(const CVTimestamp& a, const CVTimestamp& b) {
    Ymd x = DateOf(a.minutes), y = DateOf(b.minutes);
    return 12 * static_cast<int64_t>(y.year - x.year) + y.month - x.month;
}
int64_t cvTimestampDaysBetween(const CVTimestamp& a, const CVTimestamp& b) {
    return SplitWord(b.minutes).day - SplitWord(a.minutes).day;
}
int64_t cvTimestampWeeksBetween(const CVTimestamp& a, const CVTimestamp& b) {
    return cvTimestampDaysBetween(a, b) / 7;
}
int64_t cvTimestampHoursBetween(const CVTimestamp& a, const CVTimestamp& b) {
    if (a.minutes < kCVDateOnlyFlag && b.minutes < kCVDateOnlyFlag) {
        return (static_cast<int64_t>(b.minutes) - static_cast<int64_t>(a.minutes)) / 60;
    }
    auto hours = [](uint32_t w) -> int64_t {
        return w >= kCVDateOnlyFlag ? static_cast<int64_t>(w & 0x07FFFFFFu) * 24 : static_cast<int64_t>(w / 60);
    };
    return hours(b.minutes) - hours(a.minutes);
}
int64_t cvTimestampMinutesBetween(const CVTimestamp& a, const CVTimestamp& b) {
    return MinuteCount(b.minutes) - MinuteCount(a.minutes);
}
int64_t cvTimestampSecondsBetween(const CVTimestamp& a, const CVTimestamp& b) {
    int64_t ms =
        (MinuteCount(b.minutes) * 60000 + b.micros / 1000) - (MinuteCount(a.minutes) * 60000 + a.micros / 1000);
    return ms / 1000;
}

void cvDateAdd(int part, int64_t n, CVTimestamp* ts) {
    switch (part) {
        case kCVPartYear:
            AddYears(ts, n);
            break;
        case kCVPartMonth:
            AddMonths(ts, n);
            break;
        case kCVPartQuarter:
            AddMonths(ts, n > kFarBeyondCalendar || n < -kFarBeyondCalendar ? n : 3 * n);
            break;
        case kCVPartDay:
        case kCVPartWeekday:
        case kCVPartDayOfYear:
            cvTimestampShiftDays(ts, n);
            break;
        case kCVPartWeek:
            cvTimestampShiftWeeks(ts, n);
            break;
        case kCVPartHour:
            cvTimestampShiftHours(ts, n);
            break;
        case kCVPartMinute:
            AddMinutes(ts, n);
            break;
        case kCVPartSecond:
            AddMicros(ts, n, 1000000);
            break;
        case kCVPartMillisecond:
            ts->micros -= ts->micros % 1000;
            AddMicros(ts, n, 1000);
            break;
        case kCVPartMicrosecond:
            AddMicros(ts, n, 1);
            break;
        default:
            break;
    }
}

void cvTimeOfDayAdd(int part, int64_t n, CVTimestamp* ts) {
    int64_t perDay = 0;
    switch (part) {
        case kCVPartHour:
            perDay = 24;
            break;
        case kCVPartMinute:
            perDay = 1440;
            break;
        case kCVPartSecond:
            perDay = 86400;
            break;
        case kCVPartMillisecond:
            perDay = 86400000;
            break;
        case kCVPartMicrosecond:
            perDay = 86400000000;
            break;
        default:
            break;
    }
    ts->minutes = cvTimestampMinuteOfDay(ts->minutes);
    if (perDay == 0) {
        return;
    }
    // Whole days do not change a time of day: the move is taken as what is left of them, forward, so that it
    // ends within the next day at most (a move back from day 0 would leave the minute counts).
    int64_t forward = n % perDay;
    if (forward < 0) {
        forward += perDay;
    }
    cvDateAdd(part, forward, ts);
    ts->minutes = cvTimestampMinuteOfDay(ts->minutes);
}

int64_t cvDateDiff(int part, const CVTimestamp& a, const CVTimestamp& b) {
    switch (part) {
        case kCVPartYear:
            return cvTimestampYearsBetween(a, b);
        case kCVPartMonth:
            return cvTimestampMonthsBetween(a, b);
        case kCVPartQuarter: {
            Ymd x = DateOf(a.minutes), y = DateOf(b.minutes);
            return (4 * static_cast<int64_t>(y.year) + y.month / 3) - (4 * static_cast<int64_t>(x.year) + x.month / 3);
        }
        case kCVPartDay:
            return cvTimestampDaysBetween(a, b);
        case kCVPartWeek: {
            int64_t da = SplitWord(a.minutes).day, db = SplitWord(b.minutes).day;
            da -= (da + 2) % 7;
            db -= (db + 2) % 7;
            return (db - da) / 7;
        }
        case kCVPartDayOfYear:
            return DateOf(b.minutes).yearDay - DateOf(a.minutes).yearDay;
        case kCVPartHour:
            return cvTimestampHoursBetween(a, b);
        case kCVPartMinute:
            return cvTimestampMinutesBetween(a, b);
        case kCVPartSecond:
            return cvTimestampSecondsBetween(a, b);
        case kCVPartMillisecond:
            return (MinuteCount(b.minutes) * 60000 + b.micros / 1000) -
                   (MinuteCount(a.minutes) * 60000 + a.micros / 1000);
        case kCVPartMicrosecond:
            // 64 bits: a 32-bit difference wraps after about 35 minutes.
            return WrapAdd(WrapMul(MinuteCount(b.minutes) - MinuteCount(a.minutes), 60000000),
                           static_cast<int64_t>(b.micros) - static_cast<int64_t>(a.micros));
        default:
            return 0;
    }
}

int cvIsoWeekStart(int year, int* offset) {
    int w = IsoWeekday(cvDayNumber(year, 1, 1));
    if (w > 4) {
        *offset = w - 8;
        return 8 - w;
    }
    *offset = w - 1;
    return 0;
}

int64_t cvDatePart(int part, const CVTimestamp& ts) {
    Split s = SplitWord(ts.minutes);
    Ymd d = DateOf(ts.minutes);
    uint32_t dayNumber = static_cast<uint32_t>(s.day);
    switch (part) {
        case kCVPartYear:
            return d.year;
        case kCVPartMonth:
            return d.month + 1;
        case kCVPartDay:
            return d.day;
        case kCVPartHour:
            return s.minute / 60;
        case kCVPartMinute:
            return s.minute % 60;
        case kCVPartSecond:
            return ts.micros / 1000000;
        case kCVPartWeekday:
            return cvDayOfWeek(dayNumber) + 1;
        case kCVPartQuarter:
            return d.month / 3 + 1;
        case kCVPartWeek: {
            int newYear = d.year > 0 ? cvDayOfWeek(cvDayNumber(d.year, 1, 1)) : 0;
            return 1 + (d.yearDay + newYear) / 7;
        }
        case kCVPartDayOfYear:
            return d.yearDay + 1;
        case kCVPartMillisecond:
            return (ts.micros % 1000000) / 1000;
        case kCVPartMicrosecond:
            return ts.micros % 1000000;
        case kCVPartCalWeekOfYear:
        case kCVPartCalYearOfWeek: {
            if (dayNumber == 0) {
                return 0;
            }
            int week, weekYear;
            IsoWeek(dayNumber, &week, &weekYear);
            return part == kCVPartCalWeekOfYear ? week : weekYear;
        }
        case kCVPartCalDayOfWeek:
            return IsoWeekday(dayNumber);
        default:
            return 0;
    }
}

void cvTimestampApplyIncrement(CVTimestamp* ts) {
    uint32_t increment = cvValueOptions().timestampIncrement;
    if (increment > 1) {
        ts->micros -= ts->micros % increment;
    }
}

void cvTimestampAddMinutes(CVTimestamp* result, const CVTimestamp& source, int64_t n) {
    *result = source;
    cvDateAdd(kCVPartMinute, n, result);
    cvTimestampApplyIncrement(result);
}

bool cvNumericDaysToTimestamp(const CVNumeric& days, uint32_t* microseconds, uint32_t* minutes) {
    int p = static_cast<int>(cvValueOptions().precision);
    CVNumeric factor, product;
    cvNumericFromInt(1440, &factor, p);
    cvNumericMultiply(&product, days, factor, p);
    if (cvNumericIsInvalid(product)) {
        return false;
    }
    CVNumeric whole = product;
    cvNumericTruncate(&whole, 127, 0, 127);
    if (!cvNumericFitsInt32(whole)) {
        return false;
    }
    CVNumeric fraction, scaled, unit;
    cvNumericSubtract(&fraction, product, whole, p);
    cvNumericFromInt(600000000, &unit, p);
    cvNumericMultiply(&scaled, fraction, unit, p);
    cvNumericTruncate(&scaled, 127, 0, 127);
    int64_t tenths = cvNumericToInt64(scaled);
    int64_t micro = (tenths + (tenths < 0 ? -5 : 5)) / 10;
    int64_t minute = cvNumericToInt32(whole);
    if (micro < 0) {
        micro += kMicrosPerMinute;
        --minute;
    }
    *minutes = static_cast<uint32_t>(minute);
    *microseconds = static_cast<uint32_t>(micro);
    return true;
}
