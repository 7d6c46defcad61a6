// Helpers shared by the function bodies of this folder; not for other users.
#pragma once

#include <cstring>

#include "engine/core/CVText.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

namespace cvfn {

// Gives the function bodies one way to read arguments and store results, and declares those bodies
// for the dispatcher. A body reads through the Int, Dbl, Ts, In and Bytes helpers and ends by
// returning the value of a Put helper or of Out::Done, or kCVFnNoResult when it has nothing to
// store. Counted values carry a two-byte length in front of their bytes, which In and Bytes read
// and Out writes.
inline int64_t Int(const CVValue& v) {
    return v.GetBigint();
}
inline double Dbl(const CVValue& v) {
    return v.GetDouble();
}
// Copies the raw bytes without conversion, unlike Int and Dbl, so v must already hold a timestamp.
// The memcpy avoids relying on the alignment of v.data.
inline CVTimestamp Ts(const CVValue& v) {
    CVTimestamp t;
    std::memcpy(&t, v.data, sizeof t);
    return t;
}
// The option is read at each call, so a body fetches it once and uses the same value for all its
// NUMERIC steps.
inline int Precision() {
    return static_cast<int>(cvValueOptions().precision);
}
inline bool ErrorPending() {
    return cvValueErrorPending();
}

// A timestamp result: stored through the holder's setter, which rounds to the timestamp_increment.
inline int PutTimestamp(CVValue* r, CVTimestamp t) {
    // Only the type with a time zone needs its own setter; every other holder type goes through
    // SetTimestamp.
    if (r->Type() == kCVTimestampTz)
        r->SetTimestampTz(&t);
    else
        r->SetTimestamp(&t);
    return kCVFnResult;
}
// Bytes stored directly for a holder of the type, else through the setter's conversion.
inline int PutInt(CVValue* r, int64_t x) {
    // The helper returns kCVFnResult unconditionally, so a body can end with return PutInt(...).
    r->SetBigint(x);
    return kCVFnResult;
}
inline int PutDouble(CVValue* r, double x) {
    r->SetDouble(x);
    return kCVFnResult;
}

// The text cursor over a counted argument.
inline CVTextCursor In(const CVValue& v) {
    // The length comes from the two-byte count in v.data, so this form suits only values stored as
    // counted.
    CVTextCursor c;
    c.SetCounted(v.data);
    return c;
}
// Counts bytes, not characters; the two differ as soon as the text has multi-byte characters.
inline size_t Bytes(const CVValue& v) {
    return cvCountedLength(v.data);
}
// The same over argument i of a text body: a long argument is seen whole.
inline CVTextCursor In(const CVFnArgs& a, uint16_t i) {
    // A two-byte count cannot express more than 65535, so pointer and length are both taken from
    // Text(i).
    CVFnText t = a.Text(i);
    CVTextCursor c;
    c.Set(t.bytes, t.length);
    return c;
}
// Goes with In(a, i) and Data(a, i). Mixing it with Bytes(a[i]) could pair the bytes of one form
// with the length of the other.
inline size_t Bytes(const CVFnArgs& a, uint16_t i) {
    return a.Text(i).length;
}
// The bytes come without a promised terminator; take the length from Bytes(a, i).
inline const uint8_t* Data(const CVFnArgs& a, uint16_t i) {
    return a.Text(i).bytes;
}

// Writes a counted text (or binary) result, never beyond the call's declared length.
struct Out {
    CVValue* r;
    // Serves as the write position: offset counts the bytes written so far and length is the
    // limit.
    CVTextCursor c;

    // Writing starts two bytes in, leaving space for the count that Done fills in. The holder's
    // buffer therefore needs size + 2 bytes.
    explicit Out(CVValue* result) : r(result) { c.Set(result->data + 2, result->size); }
    // The writers here keep offset at or below length, so the unsigned subtraction does not wrap.
    size_t Room() const { return c.length - c.offset; }
    // Cuts silently at the limit: with size 5, "abc" followed by "def" leaves "abcde". The cut can
    // fall inside a multi-byte character, so text that may contain one should go through Char or
    // Text.
    void Bytes(const void* p, size_t n) {
        size_t k = n < Room() ? n : Room();
        // memmove, not memcpy, so a source that overlaps the result buffer is still copied
        // correctly.
        std::memmove(c.position, p, k);
        // Position and offset must advance together, because Room and Done look only at offset.
        c.position += k;
        c.offset += k;
    }
    // Whole characters only: a character that does not fit ends the text there.
    bool Char(const CVChar& ch) {
        // The caller should stop on false; going on could let a later, shorter character slip in
        // behind the one left out.
        if (ch.ByteLength() > Room())
            return false;
        c.PutChar(ch);
        return true;
    }
    void Text(const char* s, size_t n) {
        // The cut length is chosen before the copy, so the limit is applied with regard to
        // characters and Bytes does not have to cut the text itself.
        size_t k = cvTextCutLength(reinterpret_cast<const uint8_t*>(s), n, Room());
        Bytes(s, k);
    }
    // Must be the last call on every path that returns a result, since the count in front of the
    // bytes is not written before. With nothing written it stores an empty value of length 0.
    int Done() {
        cvCountedSetLength(r->data, static_cast<uint16_t>(c.offset));
        return kCVFnResult;
    }
};

}  // namespace cvfn

// Bodies by area (each file defines its own); the dispatcher fills the id table from these.
namespace cvfn {
// All bodies share one signature, so a single table of function pointers can hold them.
int Abs(CVValue*, const CVFnArgs&);
int Acos(CVValue*, const CVFnArgs&);
int Asin(CVValue*, const CVFnArgs&);
int Atan(CVValue*, const CVFnArgs&);
int Atan2(CVValue*, const CVFnArgs&);
int Ceiling(CVValue*, const CVFnArgs&);
int Cos(CVValue*, const CVFnArgs&);
int Cot(CVValue*, const CVFnArgs&);
int Degrees(CVValue*, const CVFnArgs&);
int Exp(CVValue*, const CVFnArgs&);
int Floor(CVValue*, const CVFnArgs&);
int Log(CVValue*, const CVFnArgs&);
int Log10(CVValue*, const CVFnArgs&);
int Power(CVValue*, const CVFnArgs&);
int Radians(CVValue*, const CVFnArgs&);
// The three sign bodies differ only in the argument type they read. SignNumeric loads a[0].data as
// a NUMERIC without testing the type, so the choice of body must fit the argument.
int SignDouble(CVValue*, const CVFnArgs&);
int SignInteger(CVValue*, const CVFnArgs&);
int SignNumeric(CVValue*, const CVFnArgs&);
int Sin(CVValue*, const CVFnArgs&);
int Sqrt(CVValue*, const CVFnArgs&);
int Tan(CVValue*, const CVFnArgs&);
int RoundDouble(CVValue*, const CVFnArgs&);
int RoundNumeric(CVValue*, const CVFnArgs&);
int TruncateDouble(CVValue*, const CVFnArgs&);
int TruncateNumeric(CVValue*, const CVFnArgs&);
int ModInteger(CVValue*, const CVFnArgs&);
int ModNumeric(CVValue*, const CVFnArgs&);

int Ascii(CVValue*, const CVFnArgs&);
int Char(CVValue*, const CVFnArgs&);
int CharLength(CVValue*, const CVFnArgs&);
int ByteCount(CVValue*, const CVFnArgs&);
int Charindex(CVValue*, const CVFnArgs&);
int Insertstr(CVValue*, const CVFnArgs&);
int Lower(CVValue*, const CVFnArgs&);
int Upper(CVValue*, const CVFnArgs&);
int Left(CVValue*, const CVFnArgs&);
int Right(CVValue*, const CVFnArgs&);
int Locate(CVValue*, const CVFnArgs&);
int Ltrim(CVValue*, const CVFnArgs&);
int Rtrim(CVValue*, const CVFnArgs&);
int Trim(CVValue*, const CVFnArgs&);
int Repeat(CVValue*, const CVFnArgs&);
int Replace(CVValue*, const CVFnArgs&);
int Space(CVValue*, const CVFnArgs&);
// Defaults to length 10 and no decimals. A length outside 1 to 128 or above the holder's size
// gives no result, while a number that does not fit gives that many asterisks: 9.96 with one
// decimal rounds to "10.0" in length 4 but gives "***" in length 3.
int Str(CVValue*, const CVFnArgs&);
int Stuff(CVValue*, const CVFnArgs&);
int Substr(CVValue*, const CVFnArgs&);
int ByteSubstrBinary(CVValue*, const CVFnArgs&);
int ByteSubstrVarchar(CVValue*, const CVFnArgs&);
int Hextoint(CVValue*, const CVFnArgs&);
int Inttohex32(CVValue*, const CVFnArgs&);
int Inttohex64(CVValue*, const CVFnArgs&);
int Newid(CVValue*, const CVFnArgs&);
int Strtouuid(CVValue*, const CVFnArgs&);
int Uuidtostr(CVValue*, const CVFnArgs&);
int ServerNotification(CVValue*, const CVFnArgs&);

int DbProperty(CVValue*, const CVFnArgs&);
int Qkfunc(CVValue*, const CVFnArgs&);
int Qkevent(CVValue*, const CVFnArgs&);
int Explanation(CVValue*, const CVFnArgs&);
int SyncProfileOptionValue(CVValue*, const CVFnArgs&);
int SyncProfileParm(CVValue*, const CVFnArgs&);
int CountUploadRows(CVValue*, const CVFnArgs&);

// Positions are counted in characters, not bytes, and start at 1.
int Patindex(CVValue*, const CVFnArgs&);
int Similar(CVValue*, const CVFnArgs&);
int Soundex(CVValue*, const CVFnArgs&);
int Difference(CVValue*, const CVFnArgs&);

int Date(CVValue*, const CVFnArgs&);
int Datetime(CVValue*, const CVFnArgs&);
int Dateadd(CVValue*, const CVFnArgs&);
int Datediff(CVValue*, const CVFnArgs&);
int Dateformat(CVValue*, const CVFnArgs&);
int Datename(CVValue*, const CVFnArgs&);
int Datepart(CVValue*, const CVFnArgs&);
int Day(CVValue*, const CVFnArgs&);
int Dayname(CVValue*, const CVFnArgs&);
int Dow(CVValue*, const CVFnArgs&);
int Hour(CVValue*, const CVFnArgs&);
int Minute(CVValue*, const CVFnArgs&);
int Month(CVValue*, const CVFnArgs&);
int Monthname(CVValue*, const CVFnArgs&);
int Quarter(CVValue*, const CVFnArgs&);
int Second(CVValue*, const CVFnArgs&);
int Year(CVValue*, const CVFnArgs&);
int DaysOf(CVValue*, const CVFnArgs&);
int DaysAdd(CVValue*, const CVFnArgs&);
int DaysBetween(CVValue*, const CVFnArgs&);
int HoursOf(CVValue*, const CVFnArgs&);
int HoursAdd(CVValue*, const CVFnArgs&);
int HoursBetween(CVValue*, const CVFnArgs&);
int MinutesOf(CVValue*, const CVFnArgs&);
int MinutesAdd(CVValue*, const CVFnArgs&);
int MinutesBetween(CVValue*, const CVFnArgs&);
int MonthsOf(CVValue*, const CVFnArgs&);
int MonthsAdd(CVValue*, const CVFnArgs&);
int MonthsBetween(CVValue*, const CVFnArgs&);
int SecondsOf(CVValue*, const CVFnArgs&);
int SecondsAdd(CVValue*, const CVFnArgs&);
int SecondsBetween(CVValue*, const CVFnArgs&);
int WeeksOf(CVValue*, const CVFnArgs&);
int WeeksAdd(CVValue*, const CVFnArgs&);
int WeeksBetween(CVValue*, const CVFnArgs&);
int YearsAdd(CVValue*, const CVFnArgs&);
int YearsBetween(CVValue*, const CVFnArgs&);
int Isdate(CVValue*, const CVFnArgs&);
int Now(CVValue*, const CVFnArgs&);
int NowUtc(CVValue*, const CVFnArgs&);
int Today(CVValue*, const CVFnArgs&);
int SwitchoffsetText(CVValue*, const CVFnArgs&);
int SwitchoffsetMinutes(CVValue*, const CVFnArgs&);
int TodatetimeoffsetText(CVValue*, const CVFnArgs&);
int TodatetimeoffsetMinutes(CVValue*, const CVFnArgs&);
int Ymd(CVValue*, const CVFnArgs&);
int Convert(CVValue*, const CVFnArgs&);

// These bodies use argument bytes directly as a stored point, or as counted text or binary in the
// StPointfrom group, without testing the type. Arguments must already have the expected form when
// a body is called.
int StAsbinary(CVValue*, const CVFnArgs&);
int StAsexttext(CVValue*, const CVFnArgs&);
int StAstext(CVValue*, const CVFnArgs&);
int StDistance(CVValue*, const CVFnArgs&);
int StEquals(CVValue*, const CVFnArgs&);
int StIntersectsrect(CVValue*, const CVFnArgs&);
int StPoint(CVValue*, const CVFnArgs&);
int StPointfromexttext(CVValue*, const CVFnArgs&);
int StPointfromtext(CVValue*, const CVFnArgs&);
int StPointfromwkb(CVValue*, const CVFnArgs&);
int StSrid(CVValue*, const CVFnArgs&);
int StX(CVValue*, const CVFnArgs&);
int StY(CVValue*, const CVFnArgs&);
}  // namespace cvfn
