// The calendar of the engine: day numbers behind CVTimestamp, conversions to and from CVDateParts, the
// current date and time (through the injectable CVTimeSource), and date-part arithmetic.
//
// Day number of a proleptic Gregorian date, on a year that starts on 1 March: 0001-01-01 is 307,
// 1970-01-01 is 719469, 9999-12-31 is 3652365; 0 means "no date" (a time of day). The arithmetic reports
// nothing and wraps silently; callers that care use the checked time zone add. No state of its own; the
// current-time functions call the time source and run under the engine mutex.
#pragma once

#include <cstdint>

#include "engine/core/values/CVValueTypes.h"

enum CVDatePartCode : int {
    kCVPartYear = 1,
    kCVPartMonth = 2,
    kCVPartDay = 3,
    kCVPartHour = 4,
    kCVPartMinute = 5,
    kCVPartSecond = 6,
    kCVPartWeekday = 7,
    kCVPartQuarter = 8,
    kCVPartWeek = 9,
    kCVPartDayOfYear = 10,
    kCVPartMillisecond = 11,
    kCVPartMicrosecond = 12,
    kCVPartCalWeekOfYear = 13,
    kCVPartCalYearOfWeek = 14,
    kCVPartCalDayOfWeek = 15,
    kCVPartTzOffset = 16,
};

// First day number whose minute count would reach 0xF8000000: the add operations switch to the date-only
// form there. Dates of the year 7911 and later are stored date-only by the parts conversion.
constexpr uint32_t kCVFirstDateOnlyDay = 2889410;
constexpr int kCVFirstDateOnlyYear = 7911;

[[nodiscard]] bool cvIsLeapYear(int year);
// Days of a month, month 0..11.
[[nodiscard]] int cvDaysInMonth(int year, int month);
// Day number of (year >= 1, month 1..12, day); year 0 gives 0.
uint32_t cvDayNumber(int year, int month, int day);
// Date of a day number > 0: year, month 0..11, day 1..31, day of the year (0-based).
void cvDayNumberToDate(uint32_t dayNumber, int* year, int* month, int* day, int* yearDay);
// 0 = Sunday.
[[nodiscard]] inline int cvDayOfWeek(uint32_t dayNumber) {
    return static_cast<int>((dayNumber + 2) % 7);
}

// Minute word of a date at midnight (month 1..12): date-only for years 7911 and later, 0 for year 0.
uint32_t cvDateToMinuteWord(int month, int day, int year);
// The same with a month count that may run past 1..12 (13 is January of the next year).
uint32_t cvYmdToMinuteWord(int year, int month, int day);
// Minute word of the date, hour and minute of parts (year 0: just the time of day).
uint32_t cvPartsToMinuteWord(const CVDateParts& parts);
// Inverse of cvPartsToMinuteWord; second and microsecond become 0.
void cvMinuteWordToParts(uint32_t word, CVDateParts* parts);

// Now, in the local zone of the time source.
void cvCurrentParts(CVDateParts* parts);
void cvTodayParts(CVDateParts* parts);
uint32_t cvCurrentDate();
void cvCurrentTimestamp(CVTimestamp* timestamp);
// Local minus UTC in seconds at a local date and time.
[[nodiscard]] int32_t cvLocalOffsetSeconds(const CVDateParts& parts);

uint32_t cvTimestampDays(uint32_t word);
uint32_t cvTimestampMinuteOfDay(uint32_t word);
uint32_t cvTimestampDateOnly(uint32_t word);
// Date of dateWord with the time of day and microseconds of time.
void cvTimestampCombine(uint32_t dateWord, const CVTimestamp& time, CVTimestamp* result);
uint32_t cvTimestampWeeks(const CVTimestamp& timestamp);

void cvTimestampShiftYears(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftMonths(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftWeeks(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftDays(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftHours(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftMinutes(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftSeconds(CVTimestamp* timestamp, int64_t n);
void cvTimestampShiftMicroseconds(CVTimestamp* timestamp, int64_t n);

// Differences b - a in the part's units.
int64_t cvTimestampYearsBetween(const CVTimestamp& a, const CVTimestamp& b);
int64_t cvTimestampMonthsBetween(const CVTimestamp& a, const CVTimestamp& b);
int64_t cvTimestampDaysBetween(const CVTimestamp& a, const CVTimestamp& b);
int64_t cvTimestampWeeksBetween(const CVTimestamp& a, const CVTimestamp& b);
int64_t cvTimestampHoursBetween(const CVTimestamp& a, const CVTimestamp& b);
int64_t cvTimestampMinutesBetween(const CVTimestamp& a, const CVTimestamp& b);
int64_t cvTimestampSecondsBetween(const CVTimestamp& a, const CVTimestamp& b);

// Adds n units of a date part in place (codes 13..16 change nothing).
void cvDateAdd(int part, int64_t n, CVTimestamp* timestamp);
// Adds n units of an hour, minute, second, millisecond or microsecond part to a time of day (day number 0),
// wrapping around midnight either way; other parts move a time of day by whole days, which leave it as it is.
void cvTimeOfDayAdd(int part, int64_t n, CVTimestamp* time);
// b - a counted in the part. Every difference is computed and returned in 64 bits.
int64_t cvDateDiff(int part, const CVTimestamp& a, const CVTimestamp& b);
// The part's value of a timestamp (0 for codes without a value here).
int64_t cvDatePart(int part, const CVTimestamp& timestamp);
// 0-based day of the year on which ISO week 1 of year starts, and the week offset of that year.
int cvIsoWeekStart(int year, int* offset);

// Copies source (offset word included), adds n minutes and rounds the microseconds down to the
// timestamp_increment option.
void cvTimestampAddMinutes(CVTimestamp* result, const CVTimestamp& source, int64_t n);
// Microseconds rounded down to a multiple of the timestamp_increment option.
void cvTimestampApplyIncrement(CVTimestamp* timestamp);
// A number of days with a fraction as minute count and microseconds; false when it does not fit.
[[nodiscard]] bool cvNumericDaysToTimestamp(const CVNumeric& days, uint32_t* microseconds, uint32_t* minutes);
