// Date and time functions and CONVERT with a style between text and dates.
#include <cstdio>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVDateText.h"
#include "engine/sql/functions/CVFnSupport.h"

namespace cvfn {
namespace {

// Computes date and time results by reading arguments into local CVTimestamp copies, working on
// those and writing the outcome to the result holder. The part-based functions lean on shared
// helpers: shifted moves a value, between measures a distance, withOffset attaches a zone. In a
// timestamp, minutes carries the day and the minute of the day, while micros carries the seconds
// with their fraction, so code that cuts a value down has to consider both fields. Nothing is kept
// between calls; the clock, date order and default formats are fetched when needed.
constexpr size_t kMaxDateText = 99;
// In minutes, so the limit is 14 hours 59 minutes on either side of UTC.
constexpr int kMaxZoneOffset = 899;

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

CVDateParts partsOf(const CVTimestamp& t) {
    CVDateParts p;
    CVDateParts::FromTimestamp(t, &p);
    return p;
}

int textResult(CVValue* r, const char* s) {
    Out out(r);
    out.Text(s, std::strlen(s));
    return out.Done();
}

// Same instant at UTC for a value with a zone; other timestamps as they stand.
CVTimestamp utcOf(const CVValue& v) {
    // Datediff needs this so that zoned values are compared as instants: 10:00 +02:00 and 09:00
    // +01:00 both become 08:00 and differ by nothing.
    CVTimestamp t = Ts(v);
    return v.Type() == kCVTimestampTz ? cvTimestampTzToUtc(t) : t;
}

// v moved by n of the part; a time stays a time of day.
int shifted(CVValue* r, const CVValue& v, int part, int64_t n) {
    CVTimestamp t = Ts(v);
    // The choice goes by the type of the argument, not of the result. Ts returned a copy, so the
    // argument itself is not modified.
    if (v.Type() == kCVTime)
        cvTimeOfDayAdd(part, n, &t);
    else
        cvDateAdd(part, n, &t);
    return PutTimestamp(r, t);
}

// The second argument is measured from the first, as in Datediff, but the timestamps go in as they
// are held, without the step through utcOf.
int between(CVValue* r, const CVFnArgs& a, int part) {
    return PutInt(r, cvDateDiff(part, Ts(a[0]), Ts(a[1])));
}

// Keeps the clock reading and changes just the offset beside it, so 10:00 given +120 becomes 10:00
// +02:00. The offset arrives as 64 bits and is checked before it is narrowed; within the limit it
// fits the 16-bit field.
int withOffset(CVValue* r, const CVValue& t, int64_t offset) {
    if (offset < -kMaxZoneOffset || offset > kMaxZoneOffset) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    CVTimestamp z = Ts(t);
    z.offset = static_cast<int16_t>(offset);
    z.pad = 0;
    return PutTimestamp(r, z);
}

// Passes the byte count along because the argument is counted text, not NUL-terminated. A false
// return posts nothing here; the callers report the invalid argument.
bool zoneText(const CVValue& v, int* minutes) {
    return cvParseTimeZoneOffset(minutes, reinterpret_cast<const char*>(cvCountedBytes(v.data)), Bytes(v));
}

// The format or text argument as a NUL-terminated text of at most 99 bytes.
void cText(const CVValue& v, char (&out)[kMaxDateText + 1]) {
    // Longer text is cut without an error: of 120 bytes the first 99 are kept, which leaves the
    // last place of the 100-byte buffer for the terminator.
    size_t n = Bytes(v) < kMaxDateText ? Bytes(v) : kMaxDateText;
    std::memcpy(out, cvCountedBytes(v.data), n);
    out[n] = '\0';
}

}  // namespace

int Date(CVValue* r, const CVFnArgs& a) {
    CVTimestamp t = Ts(a[0]);
    // Both fields have to be cut. For 14:30:45, clearing the time in minutes alone would leave
    // 45,000,000 in micros.
    t.minutes = cvTimestampDateOnly(t.minutes);
    t.micros = 0;
    return PutTimestamp(r, t);
}
int Datetime(CVValue* r, const CVFnArgs& a) {
    return PutTimestamp(r, Ts(a[0]));
}

int Dateadd(CVValue* r, const CVFnArgs& a) {
    int part = static_cast<int>(Int(a[0]));
    int64_t n = Int(a[1]);
    // Zoned values take a separate addition that can fail, in which case the call gives no result;
    // other types go through shifted.
    if (a[2].Type() == kCVTimestampTz) {
        CVTimestamp out;
        if (!cvTimestampTzAdd(&out, part, n, Ts(a[2])))
            return kCVFnNoResult;
        return PutTimestamp(r, out);
    }
    return shifted(r, a[2], part, n);
}

int Datediff(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDateDiff(static_cast<int>(Int(a[0])), utcOf(a[1]), utcOf(a[2])));
}

int Dateformat(CVValue* r, const CVFnArgs& a) {
    char format[kMaxDateText + 1];
    cText(a[1], format);
    CVTimestamp t = Ts(a[0]);
    // The offset is taken just from a value typed as zoned; for other types the formatter is given
    // zero.
    int offset = a[0].Type() == kCVTimestampTz ? t.offset : 0;
    // Writes straight into the result's storage, with the declared size as the limit.
    cvTimestampToText(r->size, r->data, t, format, offset);
    return kCVFnResult;
}

int Datename(CVValue* r, const CVFnArgs& a) {
    int part = static_cast<int>(Int(a[0]));
    CVTimestamp t = Ts(a[1]);
    char text[32];
    if (part == kCVPartTzOffset) {
        int offset = a[1].Type() == kCVTimestampTz ? t.offset : 0;
        // The sign is printed apart from the digits because division would lose it: -30 / 60 is 0,
        // yet the text must be -00:30. Likewise -210 gives 210, then 3 and 30, hence -03:30.
        int magnitude = offset < 0 ? -offset : offset;
        std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    } else if (part == kCVPartWeekday) {
        // The remainder keeps the index inside the seven names; a weekday of 0 or 7 selects
        // Sunday.
        std::snprintf(text, sizeof text, "%s", kDayNames[partsOf(t).weekday % 7]);
    } else if (part == kCVPartMonth) {
        std::snprintf(text, sizeof text, "%s", kMonthNames[partsOf(t).month % 12]);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(cvDatePart(part, t)));
    }
    if (text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return textResult(r, text);
}

int Datepart(CVValue* r, const CVFnArgs& a) {
    int part = static_cast<int>(Int(a[0]));
    CVTimestamp t = Ts(a[1]);
    // The zone offset is answered here from the timestamp itself, in signed minutes: -03:30 gives
    // -210, and a value without a zone gives 0.
    if (part == kCVPartTzOffset)
        return PutInt(r, a[1].Type() == kCVTimestampTz ? t.offset : 0);
    return PutInt(r, cvDatePart(part, t));
}

int Day(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartDay, Ts(a[0])));
}
int Dayname(CVValue* r, const CVFnArgs& a) {
    return textResult(r, kDayNames[partsOf(Ts(a[0])).weekday % 7]);
}
int Dow(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartWeekday, Ts(a[0])));
}
int Hour(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartHour, Ts(a[0])));
}
int Minute(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartMinute, Ts(a[0])));
}
int Month(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartMonth, Ts(a[0])));
}
int Monthname(CVValue* r, const CVFnArgs& a) {
    return textResult(r, kMonthNames[partsOf(Ts(a[0])).month % 12]);
}
int Quarter(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartQuarter, Ts(a[0])));
}
int Second(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartSecond, Ts(a[0])));
}
int Year(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvDatePart(kCVPartYear, Ts(a[0])));
}

int DaysOf(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvTimestampDays(Ts(a[0]).minutes));
}
int DaysAdd(CVValue* r, const CVFnArgs& a) {
    return shifted(r, a[0], kCVPartDay, Int(a[1]));
}
int DaysBetween(CVValue* r, const CVFnArgs& a) {
    return between(r, a, kCVPartDay);
}
int HoursOf(CVValue* r, const CVFnArgs& a) {
    CVTimestamp t = Ts(a[0]);
    // The day count is widened before multiplying so that the product is formed in 64 bits.
    // Minutes past the hour are dropped: day 10 at 13:45 is 240 + 825 / 60 = 253.
    return PutInt(r, static_cast<int64_t>(cvTimestampDays(t.minutes)) * 24 + cvTimestampMinuteOfDay(t.minutes) / 60);
}
int HoursAdd(CVValue* r, const CVFnArgs& a) {
    return shifted(r, a[0], kCVPartHour, Int(a[1]));
}
int HoursBetween(CVValue* r, const CVFnArgs& a) {
    return between(r, a, kCVPartHour);
}
int MinutesOf(CVValue* r, const CVFnArgs& a) {
    CVTimestamp t = Ts(a[0]);
    return PutInt(r, static_cast<int64_t>(cvTimestampDays(t.minutes)) * 1440 + cvTimestampMinuteOfDay(t.minutes));
}
int MinutesAdd(CVValue* r, const CVFnArgs& a) {
    CVTimestamp out;
    // A time is kept within the day as in shifted, but is then also passed to
    // cvTimestampApplyIncrement, a step shifted does not take.
    if (a[0].Type() == kCVTime) {
        out = Ts(a[0]);
        cvTimeOfDayAdd(kCVPartMinute, Int(a[1]), &out);
        cvTimestampApplyIncrement(&out);
    } else {
        cvTimestampAddMinutes(&out, Ts(a[0]), Int(a[1]));
    }
    return PutTimestamp(r, out);
}
int MinutesBetween(CVValue* r, const CVFnArgs& a) {
    return between(r, a, kCVPartMinute);
}
int MonthsOf(CVValue* r, const CVFnArgs& a) {
    CVDateParts p = partsOf(Ts(a[0]));
    // Numbers months continuously across years, so neighbouring months differ by one over a year's
    // end: year 2024 with month 3 gives 24288 + 3 - 1 = 24290.
    return PutInt(r, static_cast<int64_t>(p.year) * 12 + p.month - 1);
}
int MonthsAdd(CVValue* r, const CVFnArgs& a) {
    return shifted(r, a[0], kCVPartMonth, Int(a[1]));
}
int MonthsBetween(CVValue* r, const CVFnArgs& a) {
    return between(r, a, kCVPartMonth);
}
int SecondsOf(CVValue* r, const CVFnArgs& a) {
    CVTimestamp t = Ts(a[0]);
    // Widening matters most here: in 32 bits the product would overflow after 24,855 days. The
    // division takes whole seconds out of micros, so day 10 at 13:45:30.5 gives 864000 + 49500 +
    // 30 = 913530.
    return PutInt(r, static_cast<int64_t>(cvTimestampDays(t.minutes)) * 86400 +
                         static_cast<int64_t>(cvTimestampMinuteOfDay(t.minutes)) * 60 + t.micros / 1000000);
}
int SecondsAdd(CVValue* r, const CVFnArgs& a) {
    return shifted(r, a[0], kCVPartSecond, Int(a[1]));
}
int SecondsBetween(CVValue* r, const CVFnArgs& a) {
    return between(r, a, kCVPartSecond);
}
int WeeksOf(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvTimestampWeeks(Ts(a[0])));
}
int WeeksAdd(CVValue* r, const CVFnArgs& a) {
    return shifted(r, a[0], kCVPartWeek, Int(a[1]));
}
int WeeksBetween(CVValue* r, const CVFnArgs& a) {
    // Weeks do not go through between, so a change to that helper does not reach this function.
    return PutInt(r, cvTimestampWeeksBetween(Ts(a[0]), Ts(a[1])));
}
int YearsAdd(CVValue* r, const CVFnArgs& a) {
    return shifted(r, a[0], kCVPartYear, Int(a[1]));
}
int YearsBetween(CVValue* r, const CVFnArgs& a) {
    return between(r, a, kCVPartYear);
}

int Isdate(CVValue* r, const CVFnArgs& a) {
    // A NULL argument is answered with 0 rather than NULL, so this body has to be run for NULL
    // too.
    if (a.IsNull(0))
        return PutInt(r, 0);
    char text[kMaxDateText + 1];
    cText(a[0], text);
    CVDateParts parts;
    // A text that does not parse is an ordinary answer of 0, and this function posts no error for
    // it. The text is read by the session's date order, not by a fixed format.
    bool ok = cvDateTimeParseByOrder(text, std::strlen(text), &parts, cvDateOrder(),
                                     static_cast<int>(cvValueOptions().nearestCentury), nullptr);
    return PutInt(r, ok ? 1 : 0);
}

int Now(CVValue* r, const CVFnArgs&) {
    CVTimestamp t;
    cvCurrentTimestamp(&t);
    return PutTimestamp(r, t);
}
int NowUtc(CVValue* r, const CVFnArgs&) {
    CVTimestamp local, zoned, utc;
    cvCurrentTimestamp(&local);
    // The local reading must get its zone before the switch, since the change to offset 0 needs an
    // offset to start from: 10:00 +02:00 becomes 08:00 +00:00.
    cvTimestampWithZoneFromTimestamp(&zoned, local);
    cvTimestampTzSwitchOffset(&utc, zoned, 0);
    return PutTimestamp(r, utc);
}
int Today(CVValue* r, const CVFnArgs&) {
    CVTimestamp t;
    t.minutes = cvCurrentDate();
    return PutTimestamp(r, t);
}

int SwitchoffsetText(CVValue* r, const CVFnArgs& a) {
    int minutes = 0;
    if (!zoneText(a[1], &minutes)) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    CVTimestamp out;
    // Unlike withOffset, this moves the clock reading together with the offset, so the instant
    // stays the same.
    cvTimestampTzSwitchOffset(&out, Ts(a[0]), minutes);
    return PutTimestamp(r, out);
}
int SwitchoffsetMinutes(CVValue* r, const CVFnArgs& a) {
    CVTimestamp out;
    int64_t n = Int(a[1]);
    cvTimestampTzSwitchOffset(&out, Ts(a[0]), static_cast<int>(n));
    return PutTimestamp(r, out);
}
int TodatetimeoffsetText(CVValue* r, const CVFnArgs& a) {
    int minutes = 0;
    if (!zoneText(a[1], &minutes)) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    return withOffset(r, a[0], minutes);
}
int TodatetimeoffsetMinutes(CVValue* r, const CVFnArgs& a) {
    return withOffset(r, a[0], Int(a[1]));
}

int Ymd(CVValue* r, const CVFnArgs& a) {
    CVTimestamp t;
    t.minutes =
        cvYmdToMinuteWord(static_cast<int>(Int(a[0])), static_cast<int>(Int(a[1])), static_cast<int>(Int(a[2])));
    return PutTimestamp(r, t);
}

// CONVERT(target, value, style) where one side is text and the other a date, time or timestamp; any other
// pair is the general conversion.
int Convert(CVValue* r, const CVFnArgs& a) {
    const CVValue& v = a[0];
    // A missing style and a NULL style both count as 0.
    int style = a.count > 1 && !a.IsNull(1) ? static_cast<int>(Int(a[1])) : 0;
    unsigned from = v.Type(), to = r->Type();
    const CVValueOptions& options = cvValueOptions();
    bool fromDate = from == kCVDate || from == kCVTime || from == kCVTimestampType || from == kCVTimestampTz;
    bool toDate = to == kCVDate || to == kCVTime || to == kCVTimestampType || to == kCVTimestampTz;
    if (to == kCVVarchar && fromDate) {
        const char* format = cvConvertStyleFormat(style);
        CVTimestamp t = Ts(v);
        // A style without a format of its own falls back to the configured format for the source
        // type. The pointer borrows the option's string, which is used right away and not kept.
        if (format == nullptr) {
            format = from == kCVDate          ? options.dateFormat.c_str()
                     : from == kCVTime        ? options.timeFormat.c_str()
                     : from == kCVTimestampTz ? options.timestampTzFormat.c_str()
                                              : options.timestampFormat.c_str();
        }
        cvTimestampToText(r->size, r->data, t, format, from == kCVTimestampTz ? t.offset : 0);
        return kCVFnResult;
    }
    // Text going to a zoned timestamp is excluded here and falls through to the general conversion
    // at the end.
    if (from == kCVVarchar && toDate && to != kCVTimestampTz) {
        char text[kMaxDateText + 1];
        cText(v, text);
        CVDateParts parts;
        int century = static_cast<int>(options.nearestCentury);
        bool ok;
        // Style -1 reads the text by the date order. Other styles parse by their format, and a
        // style without one uses the configured timestamp format, even when the target is a date
        // or a time.
        if (style == -1) {
            ok = cvDateTimeParseByOrder(text, std::strlen(text), &parts, cvDateOrder(), century, nullptr);
        } else {
            const char* format = cvConvertStyleFormat(style);
            ok = cvDateTimeParse(text, std::strlen(text), &parts, format ? format : options.timestampFormat.c_str(),
                                 century);
        }
        CVTimestamp t;
        // The order matters: parts are turned into a timestamp only after a successful parse, and
        // that step can still reject them. Either failure reports the original argument, not the
        // shortened copy.
        if (!ok || !CVDateParts::ToTimestampChecked(parts, &t)) {
            cvReportTextNotConvertible(to, kCVVarchar, v.data);
            return kCVFnNoResult;
        }
        if (to == kCVDate) {
            t.minutes = cvTimestampDateOnly(t.minutes);
            t.micros = 0;
        } else if (to == kCVTime) {
            // Drops the day and keeps micros, which holds the seconds: 14:30:45 leaves minute 870
            // and 45,000,000 micros.
            t.minutes = cvTimestampMinuteOfDay(t.minutes);
        }
        return PutTimestamp(r, t);
    }
    CVValue::ConvertTo(r, v);
    // Success of the general conversion is judged by whether an error is pending, not by a return
    // value.
    return ErrorPending() ? kCVFnNoResult : kCVFnResult;
}

}  // namespace cvfn
