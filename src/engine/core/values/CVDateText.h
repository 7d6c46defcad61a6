// Dates, times and timestamps as text: the format language of the date_format, time_format,
// timestamp_format and timestamp_with_time_zone_format options, the CONVERT styles, the parser by an
// explicit format, the free parser by the date_order option, and time zone offsets.
//
// Parsers never post: they return false and may leave the parts partly filled; the value helpers
// (cvTextToTimestamp and the like) post -157 with the text and "date\time\timestamp". Formatting never
// fails: bad fields give "ERR" or "*" fillers. Missing date parts come from today's date of the time
// source (CVValueOptions.h), so tests inject "today". Engine mutex held for the helpers that post.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/values/CVValueTypes.h"

constexpr uint16_t kCVNoZone = 65535;

// Writes parts by format into buffer (size bytes, no NUL); offset is the zone in minutes for "+" items.
// Returns the length written.
size_t cvDateTimeFormatParts(const CVDateParts& parts, char* buffer, size_t size, const char* format, int offset);
// Breaks the timestamp down, formats it into 100 bytes and copies it, cut to size between characters, into
// a counted string.
void cvTimestampToText(uint16_t size, uint8_t* counted, const CVTimestamp& timestamp, const char* format, int offset);
// Format of a CONVERT style, or null.
const char* cvConvertStyleFormat(int style);

// Reads text by an explicit format.
[[nodiscard]] bool cvDateTimeParse(const char* text, size_t length, CVDateParts* parts, const char* format, int nearestCentury);
// Reads a free text by the date order (1 YMD, 2 MDY, 3 DMY); zone (may be null) receives the offset in
// minutes, 0 for "Z", kCVNoZone when the text had none.
[[nodiscard]] bool cvDateTimeParseByOrder(const char* text, size_t length, CVDateParts* parts, int dateOrder, int nearestCentury,
                            int* zone);

// Value helpers over the current options. The posting ones return false after posting.
[[nodiscard]] bool cvTextToTimestamp(CVTimestamp* timestamp, const char* text, size_t length, int* zone);
[[nodiscard]] bool cvIntToDate(CVTimestamp* timestamp, int64_t n);
// The date written by date_format when that is an integer, else as YYYYMMDD.
int64_t cvDateToInt(const CVTimestamp& timestamp);
void cvDateToText(uint16_t size, uint8_t* counted, const CVTimestamp& value);
void cvTimeToText(uint16_t size, uint8_t* counted, const CVTimestamp& value);
void cvTimestampValueToText(uint16_t size, uint8_t* counted, const CVTimestamp& value);
void cvTimestampTzToText(uint16_t size, uint8_t* counted, const CVTimestamp& value);
[[nodiscard]] bool cvTextToTimestampTz(CVTimestamp* result, const char* text, size_t length);
// A timestamp as a timestamp with time zone at the local offset of that instant.
void cvTimestampWithZoneFromTimestamp(CVTimestamp* result, const CVTimestamp& timestamp);
// Keeps the minute of the day and the microseconds (rounded down to timestamp_increment).
void cvTimestampToTime(CVTimestamp* result, const CVTimestamp& timestamp);
// A time placed on today's local date.
void cvTimeToTimestampToday(CVTimestamp* result, const CVTimestamp& time);
// A CVDateParts given field by field to and from a timestamp; the first applies timestamp_increment.
void cvTimestampFromPackedParts(CVTimestamp* result, unsigned year, unsigned month, unsigned day, unsigned hour,
                                unsigned minute, unsigned second, unsigned micro);
void cvTimestampToPackedParts(const CVTimestamp& timestamp, CVDateParts* parts);

// "Z" (0) or "+hh:mm" / "-hh:mm" with hours below 15, minutes at most 59, offset within -899..899.
[[nodiscard]] bool cvParseTimeZoneOffset(int* minutes, const char* text, size_t length);
// The same instant written at another offset; an offset outside -899..899 posts -735 (the result is
// still computed).
void cvTimestampTzSwitchOffset(CVTimestamp* result, const CVTimestamp& source, int offset);
// Adds n units of a date part; -158 (and false) when the result leaves 0001-01-01..9999-12-31 or did not
// move in the direction of n.
[[nodiscard]] bool cvTimestampTzAdd(CVTimestamp* result, int part, int64_t n, const CVTimestamp& source);
// The UTC instant of a timestamp with time zone (the offset subtracted), offset word 0.
CVTimestamp cvTimestampTzToUtc(const CVTimestamp& value);
