/*
 * Turns timestamps into text along a format string, and text into timestamps either along a format
 * or freely by a date order. Formatting splits a timestamp into CVDateParts, walks the format in
 * runs of one letter and writes into a bounded buffer; three default formats take a shorter path
 * to the same text. Both parsers collect date and time fields, fill missing date fields, mostly
 * from today's date, and end in FinishParts, which checks ranges and completes the parts. The free
 * parser keeps its progress in one state object, so what a number means depends on the tokens
 * before it. The remaining functions wrap these steps for dates, times, integers and timestamps
 * with a zone offset, taking formats and the century limit from cvValueOptions.
 */
#include "engine/core/values/CVDateText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

// Indexed by parts.weekday, which counts from Sunday as 0, so the order of the entries matters.
// MatchName also returns an index into this table.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by the zero-based month of CVDateParts. The parsers match words against these full
// names, so abbreviations need no table of their own there.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// ---- formatting ----

struct Out {
    char* buffer;
    size_t size;
    // Characters written so far. It stays at or below size, and no terminator is added, so a
    // caller must work with this count.
    size_t n = 0;
    // Characters past the end of the buffer are dropped, so a long format gives cut text instead
    // of an overrun.
    void Put(char c) {
        if (n < size) {
            buffer[n++] = c;
        }
    }
    // Stops at count or at a terminator, whichever comes first, so digits without a terminator may
    // be passed as long as count is right.
    void PutText(const char* s, size_t count) {
        for (size_t i = 0; i < count && s[i] != '\0'; ++i) {
            Put(s[i]);
        }
    }
};

// How the letters of a format run were written. For names it picks the letter case; for numbers
// kMixed drops leading zeros, and for the fraction of a second it drops trailing zeros.
enum class RunCase { kUpper, kLower, kMixed };

// The value 7 gives "07" for "DD" and "7" for "Dd". A value with more digits than the run has
// letters is replaced by stars: 123 at width 2 gives "**".
void PutNumber(Out& out, uint64_t value, size_t width, RunCase runCase) {
    // Digits are collected lowest first and written out backwards. The largest uint64_t has 20
    // digits, so 24 places are enough.
    char digits[24];
    size_t n = 0;
    // The test comes after the step so that the value 0 still yields one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n > width) {
        for (size_t i = 0; i < width; ++i) {
            out.Put('*');
        }
        return;
    }
    if (runCase != RunCase::kMixed) {
        for (size_t i = n; i < width; ++i) {
            out.Put('0');
        }
    }
    while (n > 0) {
        out.Put(digits[--n]);
    }
}

// The count cuts the name but never pads it: "Mmmm" gives "Sept" for September and "May" for May.
void PutName(Out& out, const char* name, size_t count, RunCase runCase) {
    for (size_t i = 0; i < count && name[i] != '\0'; ++i) {
        char c = name[i];
        out.Put(runCase == RunCase::kUpper ? Upper(c) : runCase == RunCase::kLower ? Lower(c) : c);
    }
}

bool IsFormatLetter(char u) {
    // strchr also finds the terminating null of the list, so that character has to be ruled out
    // separately.
    return std::strchr("YMDHNSIUJAPEF", u) != nullptr && u != '\0';
}

// ---- reading helpers ----

struct Cursor {
    // Not owned, and need not be null-terminated: the methods here compare against length before
    // they read.
    const char* text;
    size_t length;
    size_t pos = 0;
    bool AtEnd() const { return pos >= length; }
    // Past the end this returns a null character, so callers can compare with the character they
    // want without testing for the end first.
    char Peek(size_t ahead = 0) const { return pos + ahead < length ? text[pos + ahead] : '\0'; }
    void SkipBlanks() {
        while (pos < length && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
    }
    // Up to max digits; false when none.
    bool ReadNumber(int max, int* value, int* count = nullptr) {
        // Stopping at max is no error; further digits stay for the next item. This is how
        // "YYYYMMDD" splits "20240105" into 2024, 01 and 05. The value is set to 0 when no digit
        // is found.
        int v = 0, n = 0;
        while (n < max && pos < length && IsDigit(text[pos])) {
            v = v * 10 + (text[pos] - '0');
            ++pos;
            ++n;
        }
        if (count != nullptr) {
            *count = n;
        }
        *value = v;
        return n > 0;
    }
};

// Index of the name that the word (at least two letters, not followed by a letter) begins, or -1.
int MatchName(const char* word, size_t wordLength, const char* const* names, int count) {
    // One letter is left to the markers the callers know, such as T or W. Two letters can still
    // fit several names, and the first in the table wins: "Ju" is June and "Ma" is March.
    if (wordLength < 2) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        size_t nameLength = std::strlen(names[i]);
        // A longer word cannot be the beginning of this name, and skipping it keeps the comparison
        // below inside the name.
        if (wordLength > nameLength) {
            continue;
        }
        bool same = true;
        for (size_t k = 0; k < wordLength && same; ++k) {
            same = Lower(word[k]) == Lower(names[i][k]);
        }
        if (same) {
            return i;
        }
    }
    return -1;
}

size_t WordLength(const Cursor& c) {
    // Only measures; the cursor stays where it is, and a caller that accepts the word must advance
    // by the result.
    size_t n = 0;
    while (c.pos + n < c.length && IsLetter(c.text[c.pos + n])) {
        ++n;
    }
    return n;
}

// With a limit of 50, the year 49 becomes 2049 and 50 becomes 1950. The year must be below 100 for
// the result to fall in one of these two centuries.
int TwoDigitYear(int year, int nearestCentury) {
    return year + (year < nearestCentury ? 2000 : 1900);
}

// The check shared by both parsers: month length, then the range checks of a date and time.
bool FinishParts(int year, int month, int day, int hour, int minute, int second, int micro, bool yearRead,
                 CVDateParts* parts) {
    // The month is zero-based here. This test must come first, because month is used as an index
    // into the table below.
    if (month < 0 || month > 11 || day < 1) {
        return false;
    }
    // February has 29 days here; whether the year allows the 29th is decided by the next test.
    static constexpr int kLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kLength[month]) {
        return false;
    }
    // When the year was filled in from today's date, 29 February is not refused here but left to
    // the conversion below.
    if (month == 1 && day == 29 && yearRead && !cvIsLeapYear(year)) {
        return false;
    }
    // Hour 24 fails here, so a caller that accepts "24:00" has to turn it into hour 0 of the next
    // day beforehand.
    if (year < 1 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        micro < 0 || micro > 999999) {
        return false;
    }
    // Going to a timestamp and back fills the fields the caller did not supply, such as the
    // weekday and the day of the year. On failure parts may already be changed, so its content
    // counts only when true is returned.
    cvDatePartsClear(parts);
    parts->year = static_cast<uint16_t>(year);
    parts->month = static_cast<uint8_t>(month);
    parts->day = static_cast<uint8_t>(day);
    parts->hour = static_cast<uint8_t>(hour);
    parts->minute = static_cast<uint8_t>(minute);
    parts->second = static_cast<uint8_t>(second);
    parts->micro = static_cast<uint32_t>(micro);
    CVTimestamp ts;
    if (!CVDateParts::ToTimestampChecked(*parts, &ts)) {
        return false;
    }
    CVDateParts::FromTimestamp(ts, parts);
    if (parts->year >= kCVFirstDateOnlyYear) {
        // The date-only form drops the time; keep what was read.
        parts->hour = static_cast<uint8_t>(hour);
        parts->minute = static_cast<uint8_t>(minute);
    }
    return true;
}

// Microseconds from a fraction's digits (fewer digits multiplied up, more cut).
int ScaleFraction(const char* digits, size_t count) {
    // Exactly six steps are made: "25" gives 250000, "1234567" gives 123456, and a count of 0
    // gives 0 without reading the digits.
    int v = 0;
    for (size_t i = 0; i < 6; ++i) {
        v = v * 10 + (i < count ? digits[i] - '0' : 0);
    }
    return v;
}

// The free time of the format parser: hour, minute, second, fraction, then an optional day-half marker.
bool ReadFreeTime(Cursor& c, int* hour, int* minute, int* second, int* micro) {
    c.SkipBlanks();
    int h = 0, m = 0, s = 0, f = 0;
    // The hour is the only required part, so "9 pm" is a complete time and gives 21:00.
    if (!c.ReadNumber(2, &h)) {
        return false;
    }
    // Takes a colon or a point and moves past it; both are accepted at each place. A separator
    // with no digits after it is allowed, so "10:" reads as 10:00.
    auto sep = [&]() {
        if (c.Peek() == ':' || c.Peek() == '.') {
            ++c.pos;
            return true;
        }
        return false;
    };
    // Nested so that each part is read only when the one before it was found; parts not reached
    // stay 0.
    if (sep() && c.ReadNumber(2, &m)) {
        if (sep() && c.ReadNumber(2, &s)) {
            if (sep()) {
                size_t start = c.pos;
                int ignored;
                int count = 0;
                // At most six digits are taken. A seventh stays in the text, where cvDateTimeParse
                // refuses it as unread rest.
                c.ReadNumber(6, &ignored, &count);
                f = ScaleFraction(c.text + start, static_cast<size_t>(count));
            }
        }
    }
    c.SkipBlanks();
    size_t word = WordLength(c);
    // A word that is no marker is left unread, and the end check of cvDateTimeParse then refuses
    // the text.
    if (word == 1 || word == 2) {
        char a = Lower(c.Peek());
        bool marker = (a == 'a' || a == 'p') && (word == 1 || Lower(c.Peek(1)) == 'm');
        if (marker) {
            c.pos += word;
            // "12 am" becomes hour 0, "12 pm" stays 12 and "3 pm" becomes 15. An hour such as 13
            // is refused with the morning marker but kept as it is with the other one.
            if (a == 'a') {
                if (h > 12) {
                    return false;
                }
                if (h == 12) {
                    h = 0;
                }
            } else if (h < 12) {
                h += 12;
            }
        }
    }
    // Two digits can reach 99, so the ranges are checked here. The results are written only after
    // this test, and a failed call leaves the caller's values alone.
    if (h > 23 || m > 59 || s > 59) {
        return false;
    }
    *hour = h;
    *minute = m;
    *second = s;
    *micro = f;
    return true;
}

// Checks that the rest of an H item's format holds only its allowed items.
bool TimeFormatTail(const char* f) {
    // These flags enforce the order minute, second, fraction, each at most once: ":NN:SS.SSS"
    // passes, while ":SS" without NN does not. The text is not looked at here; ReadFreeTime reads
    // it regardless of which of these items the format names.
    bool nn = false, ss = false, frac = false;
    while (*f != '\0') {
        char u = Upper(*f);
        size_t run = 1;
        while (f[run] != '\0' && Upper(f[run]) == u) {
            ++run;
        }
        // Blanks, a single separator and a marker of two letters are accepted with nothing to
        // remember, hence the empty branches.
        if (u == ' ' || u == '\t') {
        } else if ((u == '.' || u == ':') && run == 1) {
        } else if (u == 'A' && run == 2) {
        } else if (u == 'N' && run == 2 && !nn) {
            nn = true;
        } else if (u == 'S' && run == 2 && nn && !ss) {
            ss = true;
        } else if (u == 'S' && (run == 3 || run == 6) && ss && !frac) {
            frac = true;
        } else {
            return false;
        }
        f += run;
    }
    return true;
}

bool IsDateSeparator(char c) {
    return c == '-' || c == '.' || c == '/';
}

}  // namespace

// Each run of one letter, in either case, yields one item, and other characters are copied. The
// meaning of an item can depend on what came before: a '+', an earlier S run or the last copied
// character. Returns the count written, at most size, without a terminator.
size_t cvDateTimeFormatParts(const CVDateParts& parts, char* buffer, size_t size, const char* format, int offset) {
    Out out{buffer, size};
    // Looked up over the whole format in advance, because the hour usually comes before the marker
    // that makes it a twelve-hour one.
    bool twelve = std::strpbrk(format, "AaPp") != nullptr;
    bool zone = false;
    bool firstS = true;
    char lastLiteral = '\0';
    int zoneAbs = offset < 0 ? -offset : offset;
    size_t i = 0;
    size_t length = std::strlen(format);
    while (i < length) {
        char c = format[i];
        char u = Upper(c);
        // Prints the sign of the offset and switches the hour and minute items that follow to the
        // offset: with -330, "+HH:NN" gives "-05:30".
        if (c == '+') {
            out.Put(offset < 0 ? '-' : '+');
            zone = true;
            ++i;
            continue;
        }
        if (!IsFormatLetter(u)) {
            out.Put(c);
            // Kept so that M can mean minutes after a colon: "HH:MM" prints the minute, "YYYY-MM"
            // the month.
            lastLiteral = c;
            ++i;
            continue;
        }
        size_t j = i;
        bool anyUpper = false, anyLower = false;
        // The run is matched without regard to case, and the two flags record which cases
        // occurred: "MMM" gives "JAN", "mmm" gives "jan" and "Mmm" gives "Jan".
        while (j < length && Upper(format[j]) == u) {
            (format[j] == u ? anyUpper : anyLower) = true;
            ++j;
        }
        size_t width = j - i;
        RunCase runCase = anyUpper && anyLower ? RunCase::kMixed : anyUpper ? RunCase::kUpper : RunCase::kLower;
        i = j;
        switch (u) {
            case 'Y':
                // Runs of one or two letters take the last two digits of the year. For 2024, "YY"
                // gives "24", "YYYY" gives "2024", and "YYY" gives stars because four digits do
                // not fit.
                PutNumber(out, width < 3 ? parts.year % 100 : parts.year, width, runCase);
                break;
            case 'M':
                if (lastLiteral == ':') {
                    PutNumber(out, zone ? zoneAbs % 60 : parts.minute, width, runCase);
                } else if (parts.month > 11) {
                    // A month outside the tables is shown as text, so the name lookups below never
                    // index past them.
                    out.PutText("ERR", 3);
                } else if (width <= 2) {
                    // The month is stored from 0 and shown from 1.
                    PutNumber(out, parts.month + 1u, width, runCase);
                } else if (width == 3) {
                    PutName(out, kShortMonthNames[parts.month], 3, runCase);
                } else {
                    PutName(out, kMonthNames[parts.month], width, runCase);
                }
                break;
            case 'D':
                // The length of the run picks the item: two letters are the day of the month, one
                // is the weekday number with Sunday as 1, three the short name, and more the full
                // name cut to the run.
                if (width == 2) {
                    PutNumber(out, parts.day, width, runCase);
                } else if (parts.weekday > 6) {
                    out.PutText("ERR", 3);
                } else if (width == 1) {
                    PutNumber(out, parts.weekday + 1u, width, runCase);
                } else if (width == 3) {
                    PutName(out, kShortDayNames[parts.weekday], 3, runCase);
                } else {
                    PutName(out, kDayNames[parts.weekday], width, runCase);
                }
                break;
            case 'H': {
                unsigned hour = parts.hour;
                if (zone) {
                    hour = static_cast<unsigned>(zoneAbs / 60);
                } else if (twelve) {
                    // Midnight and noon both show as 12, and 13 shows as 1.
                    hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
                }
                PutNumber(out, hour, width, runCase);
                break;
            }
            case 'N':
                PutNumber(out, zone ? zoneAbs % 60 : parts.minute, width, runCase);
                break;
            case 'S':
                // The first S run is the second and each later one the fraction, so "SS.SSS"
                // prints "07.045" for 7 seconds and 45000 microseconds.
                if (firstS) {
                    firstS = false;
                    PutNumber(out, parts.second, width, runCase);
                } else {
                    size_t digits = std::min<size_t>(width, 6);
                    uint32_t v = parts.micro;
                    // Digits beyond the run are cut, not rounded. A run longer than six letters
                    // still prints no more than six digits.
                    for (size_t k = digits; k < 6; ++k) {
                        v /= 10;
                    }
                    char text[8];
                    // Filled from the right so that leading zeros of the fraction are kept; they
                    // carry its value.
                    for (size_t k = digits; k > 0; --k) {
                        text[k - 1] = static_cast<char>('0' + v % 10);
                        v /= 10;
                    }
                    size_t n = digits;
                    // "Sss" prints 120000 microseconds as "12". A fraction of zero prints nothing,
                    // though a point copied before it remains.
                    if (runCase == RunCase::kMixed) {
                        while (n > 0 && text[n - 1] == '0') {
                            --n;
                        }
                    }
                    out.PutText(text, n);
                }
                break;
            case 'I':
                PutNumber(out, parts.micro / 1000, width, runCase);
                break;
            case 'U':
                PutNumber(out, parts.micro, width, runCase);
                break;
            case 'J':
                PutNumber(out, parts.yearDay + 1u, width, runCase);
                break;
            case 'A':
                // The run length cuts the marker, so a single A prints one letter.
                PutName(out, parts.hour < 12 ? "am" : "pm", width, runCase);
                break;
            case 'P':
                // Prints in the afternoon only; a morning time leaves no text for this item.
                if (parts.hour >= 12) {
                    PutName(out, "pm", width, runCase);
                }
                break;
            // These letters are consumed without output, unlike characters that are no format
            // letters, which are copied.
            default:  // E, F
                break;
        }
    }
    return out.n;
}

namespace {

// Two digits of a value below 100, as PutNumber writes it at width 2.
void twoDigits(unsigned v, char* out) {
    out[0] = static_cast<char>('0' + v / 10 % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

// The default formats' texts, written as cvDateTimeFormatParts writes them: "YYYY-MM-DD" of a date whose year
// has at most four digits and whose month is one of the twelve, "HH:NN:SS.SSS" of a time, and the two joined by a
// blank; the text's length, or 0 for any other format or where a field is wider than its run.
size_t defaultFormatText(const CVDateParts& parts, const char* format, char* text) {
    // The comparison is exact, so the same format in lower case takes the general way.
    const bool date = std::strcmp(format, "YYYY-MM-DD") == 0;
    const bool time = !date && std::strcmp(format, "HH:NN:SS.SSS") == 0;
    const bool both = !date && !time && std::strcmp(format, "YYYY-MM-DD HH:NN:SS.SSS") == 0;
    if (!date && !time && !both)
        return 0;
    // Nothing below checks for room: the longest result, date, blank and time, has 23 characters,
    // and the caller's buffer must hold them.
    char* at = text;
    if (date || both) {
        // For such values the general writer prints "ERR" or stars, so 0 sends the caller there.
        if (parts.year > 9999 || parts.month > 11 || parts.day > 99)
            return 0;
        twoDigits(parts.year / 100u, at);
        twoDigits(parts.year % 100u, at + 2);
        at[4] = '-';
        twoDigits(parts.month + 1u, at + 5);
        at[7] = '-';
        twoDigits(parts.day, at + 8);
        at += 10;
        if (both)
            *at++ = ' ';
    }
    if (time || both) {
        // The date may already be in the buffer at this point. That does no harm, since the
        // caller's fallback writes again from the start.
        if (parts.hour > 99 || parts.minute > 99 || parts.second > 99)
            return 0;
        twoDigits(parts.hour, at);
        at[2] = ':';
        twoDigits(parts.minute, at + 3);
        at[5] = ':';
        twoDigits(parts.second, at + 6);
        at[8] = '.';
        // The first three of the six digits of the microseconds.
        const uint32_t milli = parts.micro / 1000;
        at[9] = static_cast<char>('0' + milli / 100 % 10);
        at[10] = static_cast<char>('0' + milli / 10 % 10);
        at[11] = static_cast<char>('0' + milli % 10);
        at += 12;
    }
    return static_cast<size_t>(at - text);
}

}  // namespace

// The result is counted text: a length of two bytes, then the characters. The size limits the
// characters alone, so the target needs two bytes more.
void cvTimestampToText(uint16_t size, uint8_t* counted, const CVTimestamp& timestamp, const char* format, int offset) {
    CVDateParts parts;
    CVDateParts::FromTimestamp(timestamp, &parts);
    // A format that produces more than 100 characters is cut by the bounded writer.
    char text[100];
    // A date, time or timestamp read as text in its default format: its characters without the format's walk.
    size_t n = defaultFormatText(parts, format, text);
    // The shortcut needs no offset, because none of its three formats holds the '+' that prints
    // it.
    if (n == 0)
        n = cvDateTimeFormatParts(parts, text, sizeof text, format, offset);
    size_t cut = cvTextCutLength(reinterpret_cast<const uint8_t*>(text), n, size);
    cvCountedSet(static_cast<uint16_t>(cut), counted, text);
}

// Returns a constant string that the caller must not free, or null for an unknown style, which the
// caller has to test for. Styles 1 to 7 and 10 to 12 have a year of two digits, and adding 100
// gives the same layout with four.
const char* cvConvertStyleFormat(int style) {
    switch (style) {
        case 0:
        case 100:
            // The marker at the end makes the hour a twelve-hour one: 15:04 prints as "03:04PM".
            return "Mmm dd yyyy hh:nnAA";
        case 1:
            return "mm/dd/yy";
        case 2:
            return "yy.mm.dd";
        case 3:
            return "dd/mm/yy";
        case 4:
            return "dd.mm.yy";
        case 5:
            return "dd-mm-yy";
        case 6:
            return "dd Mmm yy";
        case 7:
            return "Mmm dd, yy";
        case 8:
        case 108:
            return "hh:nn:ss";
        case 9:
        case 109:
            // The colon between the two S runs makes them separate runs, so the second prints
            // milliseconds.
            return "Mmm dd yyyy hh:nn:ss:sssAA";
        case 10:
            return "mm-dd-yy";
        case 11:
            return "yy/mm/dd";
        case 12:
            return "yymmdd";
        case 13:
        case 113:
            return "dd Mmm yyyy hh:nn:ss:sss";
        case 14:
        case 114:
            return "hh:nn:ss:sss";
        case 20:
        case 120:
            return "yyyy-mm-dd hh:nn:ss";
        case 21:
        case 121:
            return "yyyy-mm-dd hh:nn:ss.sss";
        case 101:
            return "mm/dd/yyyy";
        case 102:
            return "yyyy.mm.dd";
        case 103:
            return "dd/mm/yyyy";
        case 104:
            return "dd.mm.yyyy";
        case 105:
            return "dd-mm-yyyy";
        case 106:
            return "dd Mmm yyyy";
        case 107:
            return "Mmm dd, yyyy";
        case 110:
            return "mm-dd-yyyy";
        case 111:
            return "yyyy/mm/dd";
        case 112:
            return "yyyymmdd";
        default:
            return nullptr;
    }
}

// Takes the format item by item and lets each one consume its part of the text. The text may end
// early, and date fields not reached come from today's date while the time stays 0.
bool cvDateTimeParse(const char* text, size_t length, CVDateParts* parts, const char* format, int nearestCentury) {
    Cursor c{text, length};
    // -1 marks a date field not read yet; it serves both to refuse a second one and to find what
    // must be filled in at the end.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, micro = 0;
    size_t flen = std::strlen(format);
    size_t i = 0;
    bool formatEnded = true;
    while (i < flen) {
        // Blanks before an item are skipped whether or not the format has any, which is why blanks
        // in the format itself consume nothing.
        c.SkipBlanks();
        if (c.AtEnd()) {
            formatEnded = false;  // the text ended: the rest of the format is ignored
            break;
        }
        char u = Upper(format[i]);
        size_t run = 1;
        while (i + run < flen && Upper(format[i + run]) == u) {
            ++run;
        }
        if (u == 'Y') {
            int v;
            // The run gives the largest number of digits, not a required one: "24" under YYYY is
            // the year 24, while under YY it gets a century.
            if (year >= 0 || (run != 4 && run != 2) || !c.ReadNumber(static_cast<int>(run), &v)) {
                return false;
            }
            year = run == 2 ? TwoDigitYear(v, nearestCentury) : v;
        } else if (u == 'M') {
            if (month >= 0) {
                return false;
            }
            if (run == 3) {
                // The whole word is taken, so "Jan" and "January" both fit MMM, but a word that
                // runs on past the name does not.
                size_t word = WordLength(c);
                int m = MatchName(c.text + c.pos, word, kMonthNames, 12);
                if (m < 0) {
                    return false;
                }
                month = m;
                c.pos += word;
            } else if (run == 2) {
                int v;
                if (!c.ReadNumber(2, &v)) {
                    return false;
                }
                month = v - 1;
            } else {
                return false;
            }
        } else if (u == 'D') {
            int v;
            if (day >= 0 || run != 2 || !c.ReadNumber(2, &v)) {
                return false;
            }
            day = v;
        } else if (u == 'H') {
            // An hour item takes over everything after it: the rest of the format is only checked,
            // and the time is read freely. A time therefore has to come last in the format.
            if (run != 2 || !TimeFormatTail(format + i + run) || !ReadFreeTime(c, &hour, &minute, &second, &micro)) {
                return false;
            }
            i = flen;
            break;
        } else if (u == 'N' || u == 'S' || u == 'A') {
            // Minute, second and marker items are valid only behind an hour, where the branch
            // above has already dealt with them.
            return false;
        } else if (IsDateSeparator(u)) {
            // Each date separator stands for the others too, so "2024/01/05" is read under
            // "YYYY-MM-DD".
            for (size_t k = 0; k < run; ++k) {
                if (!IsDateSeparator(c.Peek())) {
                    return false;
                }
                ++c.pos;
            }
        } else if (u == ' ' || u == '\t') {
        } else {
            // Other characters must appear in the text as they do in the format, apart from their
            // case.
            for (size_t k = 0; k < run; ++k) {
                if (Upper(c.Peek()) != u) {
                    return false;
                }
                ++c.pos;
            }
        }
        i += run;
    }
    // Once the whole format has been used, nothing but blanks may be left in the text.
    if (formatEnded) {
        c.SkipBlanks();
        if (!c.AtEnd()) {
            return false;
        }
    }
    // Must be taken before the year is filled in below, since FinishParts treats 29 February
    // differently for a year that was really read.
    bool yearRead = year >= 0;
    CVDateParts today;
    if (year < 0 || month < 0 || day < 0) {
        cvTodayParts(&today);
        year = year < 0 ? today.year : year;
        month = month < 0 ? today.month : month;
        day = day < 0 ? today.day : day;
    }
    return FinishParts(year, month, day, hour, minute, second, micro, yearRead, parts);
}

namespace {

// State of the free parser.
struct FreeState {
    // 1 is year, month, day; 2 is month, day, year; 3 is day, month, year. It indexes the rows in
    // FillDateField.
    int order;
    int nearestCentury;
    // -1 means not read, here and in the other fields that start with it. The month is zero-based.
    int year = -1, month = -1, day = -1;
    int hour = -1, minute = -1, second = -1, micro = -1;
    int yearDigits = 0;            // digits the year was read with
    bool yearProvisional = false;  // a 1-2 digit number taken as the year
    int provisionalValue = -1;
    // The weekday name is remembered to refuse a second one; it does not take part in finding the
    // date.
    int dayOfWeek = -1, yearDay = -1, week = -1, isoWeekday = -1;
    // Set after a week such as "W05", so that the next number is taken as its weekday:
    // "2024-W05-3".
    bool weekPending = false;
    bool monthName = false;
    bool afterT = false;
    // timeComplete means that a number following a colon, comma or point is now the fraction of
    // the second.
    bool timeStarted = false, timeComplete = false;
    // The sign is 1 or -1 once a zone has begun, and from then on numbers go to the zone.
    int zoneSign = 0, zoneHours = -1, zoneMinutes = -1;
    bool zoneZ = false;
    bool recognised = false;
    int dateFieldsFilled = 0;
    int lastDateField = 0;  // 1 year, 2 month, 3 day: the field the last bare number filled
    bool dashAfterYearOnly = false;

    // Once this holds, further numbers are read as time. A T has the same effect even when date
    // fields are missing.
    bool DateComplete() const { return afterT || (month >= 0 && day >= 0 && year >= 0); }
};

// A 1-2 digit number of the date part, placed by the date order.
bool FillDateField(FreeState& s, int value) {
    s.recognised = true;
    // In year-first order "Jan 5" would otherwise put 5 into the year.
    if (s.monthName && s.order == 1 && s.day < 0) {
        s.day = value;
        s.lastDateField = 3;
        return true;
    }
    // The first free field of the row takes the number: "01/02/03" in order 2 is month 1, day 2,
    // year 03. Row 0 only lets the order be used as an index directly.
    static constexpr int kOrder[4][3] = {{0, 0, 0}, {1, 2, 3}, {2, 3, 1}, {3, 2, 1}};
    for (int k = 0; k < 3; ++k) {
        int field = kOrder[s.order][k];
        if (field == 1 && s.year < 0) {
            s.year = value;
            s.yearDigits = 2;
            // Still open to change: a number of four digits that follows a month name can turn
            // this value into the day.
            s.yearProvisional = true;
            s.lastDateField = 1;
            return true;
        }
        if (field == 2 && s.month < 0 && !s.monthName) {
            if (value == 0) {
                return false;  // month 0 does not exist (and -1 would read as a month not given)
            }
            s.month = value - 1;
            s.lastDateField = 2;
            return true;
        }
        if (field == 3 && s.day < 0) {
            s.day = value;
            s.lastDateField = 3;
            return true;
        }
    }
    return false;
}

// Four or six digits give several parts at once, so "1430" is 14:30; one or two digits fill the
// first free part of hour, minute and second. Other lengths are refused. Ranges are left to
// FinishParts.
bool FillTime(FreeState& s, const char* digits, size_t count, char next) {
    s.timeStarted = true;
    s.recognised = true;
    int v = 0;
    for (size_t i = 0; i < count && i < 8; ++i) {
        v = v * 10 + (digits[i] - '0');
    }
    if (count == 6 || count == 4) {
        if (s.hour >= 0) {
            return false;
        }
        s.hour = count == 6 ? v / 10000 : v / 100;
        s.minute = count == 6 ? (v / 100) % 100 : v % 100;
        if (count == 6) {
            s.second = v % 100;
        }
    } else if (count <= 2) {
        if (s.hour < 0) {
            s.hour = v;
        } else if (s.minute < 0) {
            s.minute = v;
        } else if (s.second < 0) {
            s.second = v;
            s.timeComplete = true;
        } else {
            return false;
        }
    } else {
        return false;
    }
    // A time may end without seconds. When no time separator follows directly, a later number must
    // not be taken as another part of it.
    if (s.second >= 0 || (next != ',' && next != '.' && next != ':')) {
        s.timeComplete = true;
    }
    return true;
}

// Three or four digits hold hours and minutes, so "530" is 5:30; up to two digits are hours alone,
// and a second number then gives the minutes. The largest offset accepted is 14:59.
bool FillZone(FreeState& s, const char* digits, size_t count) {
    int v = 0;
    for (size_t i = 0; i < count && i < 8; ++i) {
        v = v * 10 + (digits[i] - '0');
    }
    if (s.zoneHours < 0) {
        if (count == 3 || count == 4) {
            if (v > 1459 || v % 100 > 59) {
                return false;
            }
            s.zoneHours = v / 100;
            s.zoneMinutes = v % 100;
            return true;
        }
        if (count <= 2 && v <= 14) {
            s.zoneHours = v;
            return true;
        }
        return false;
    }
    if (s.zoneMinutes < 0 && count <= 2 && v <= 59) {
        s.zoneMinutes = v;
        return true;
    }
    return false;
}

// The order of the tests decides the meaning: an open zone comes first, then a weekday after a
// week, a fraction, a time, and last a date field chosen by the number of digits.
bool FillNumber(FreeState& s, const char* digits, size_t count, char before, char next) {
    int value = 0;
    // Only the first eight digits are added up, which keeps the value within an int; longer runs
    // that are accepted read their digits again.
    for (size_t i = 0; i < count && i < 8; ++i) {
        value = value * 10 + (digits[i] - '0');
    }
    if (s.zoneZ) {
        return false;
    }
    if (s.zoneSign != 0) {
        return FillZone(s, digits, count);
    }
    if (s.weekPending) {
        s.weekPending = false;
        if (count == 1 && value >= 1 && value <= 7) {
            s.isoWeekday = value;
            return true;
        }
        return false;
    }
    // The separator tells a fraction from a loose number: after "10:11:12", ".5" gives 500000
    // microseconds.
    if (s.timeComplete && (before == ',' || before == '.' || before == ':')) {
        if (s.micro >= 0) {
            return false;
        }
        s.micro = ScaleFraction(digits, count);
        return true;
    }
    // A colon after the number marks an hour even when no date has been read, so "10:30" alone is
    // a time.
    if (next == ':' || s.DateComplete() || (s.timeStarted && !s.timeComplete)) {
        return FillTime(s, digits, count, next);
    }
    s.recognised = true;
    switch (count) {
        case 1:
        case 2:
            return FillDateField(s, value);
        case 3:
            // Three digits are a day of the year and need a year of four digits before them:
            // "2024-060" is 29 February 2024.
            if (s.year < 0 || s.yearDigits != 4 || s.yearDay >= 0) {
                return false;
            }
            s.yearDay = value;
            return true;
        case 4:
            if (s.year >= 0) {
                // A provisional year before a month name was the day ("05 Jan 2024").
                if (!s.yearProvisional || !s.monthName || s.year > 31 || s.day >= 0) {
                    return false;
                }
                s.day = s.year;
            }
            s.year = value;
            s.yearDigits = 4;
            s.yearProvisional = false;
            // The value that was the year is now the day. Without this reset, a following am or pm
            // marker would take the new year back as an hour.
            if (s.lastDateField == 1) {
                s.lastDateField = 0;
            }
            return true;
        case 6:
            if (s.year >= 0 || s.month >= 0 || s.day >= 0) {
                return false;
            }
            s.year = value / 10000;
            s.yearDigits = 2;
            s.month = (value / 100) % 100 - 1;
            s.day = value % 100;
            return true;
        case 7:
            if (s.year >= 0 || s.month >= 0 || s.day >= 0) {
                return false;
            }
            s.year = value / 1000;
            s.yearDigits = 4;
            s.yearDay = value % 1000;
            return true;
        case 8:
        case 14:
            if (s.year >= 0 || s.month >= 0 || s.day >= 0) {
                return false;
            }
            // For 14 digits value holds just the first eight, so the same split serves both
            // lengths; the six digits of the time are read below.
            s.year = value / 10000;
            s.yearDigits = 4;
            s.month = (value / 100) % 100 - 1;
            s.day = value % 100;
            if (count == 14) {
                int hms = 0;
                for (size_t i = 8; i < 14; ++i) {
                    hms = hms * 10 + (digits[i] - '0');
                }
                s.hour = hms / 10000;
                s.minute = (hms / 100) % 100;
                s.second = hms % 100;
                s.timeStarted = s.timeComplete = true;
            }
            return true;
        default:
            return false;
    }
}

// The value of count decimal digits.
int DigitsValue(const char* digits, size_t count) {
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        v = v * 10 + (digits[i] - '0');
    }
    return v;
}

// Exactly four digits, '-', two digits, '-', two digits.
bool IsPlainIsoDate(const char* text, size_t length) {
    // The length is tested first, which makes all the fixed positions below valid to read.
    if (length != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Day of the year (1-based) of an ISO week and weekday.
int IsoWeekToYearDay(int year, int week, int weekday) {
    // The result can lie below 1 or past the last day of the year, because ISO weeks cross the
    // turn of the year. The caller converts it into a date of the neighbouring year.
    int offset;
    cvIsoWeekStart(year, &offset);
    // Week 1 holds the day whose (offset + day of year) div 7 is 0; its Monday is at day of year -offset.
    return -offset + (week - 1) * 7 + (weekday - 1) + 1;
}

}  // namespace

// Cuts the text into digit runs, words and single characters and places each by what came before.
// Missing fields are worked out after the loop in an order that matters: year, then week, day of
// the year, month and day. The zone may be null; otherwise it is set on success, to minutes or
// kCVNoZone.
bool cvDateTimeParseByOrder(const char* text, size_t length, CVDateParts* parts, int dateOrder, int nearestCentury,
                            int* zone) {
    FreeState s;
    // An unknown order falls back to year first, which also keeps the row index in FillDateField
    // valid.
    s.order = dateOrder >= 1 && dateOrder <= 3 ? dateOrder : 1;
    s.nearestCentury = nearestCentury;
    Cursor c{text, length};
    char before = '\0';  // the separator just before the current token
    bool lastWasDash = false;
    if (IsPlainIsoDate(text, length)) {
        // "yyyy-mm-dd", the form dates are usually given in: the fields the loop below would read, without
        // the walk over its tokens; the two 2-digit fields are placed by the date order as there.
        s.recognised = true;
        s.year = DigitsValue(text, 4);
        s.yearDigits = 4;
        // The order applies even after a leading year: "2024-01-05" is 5 January in orders 1 and 2
        // but 1 May in order 3.
        if (!FillDateField(s, DigitsValue(text + 5, 2)) || !FillDateField(s, DigitsValue(text + 8, 2))) {
            return false;
        }
        // Makes the loop end at once, and the checks after it run as for any other text.
        c.pos = length;
    }
    while (true) {
        c.SkipBlanks();
        if (c.AtEnd()) {
            break;
        }
        char ch = c.Peek();
        lastWasDash = false;
        if (IsDigit(ch)) {
            size_t start = c.pos;
            while (!c.AtEnd() && IsDigit(c.Peek())) {
                ++c.pos;
            }
            size_t count = c.pos - start;
            if (count > 16) {
                return false;
            }
            // Taken directly after the digits, before blanks are skipped, so a colon counts only
            // when it touches the number.
            char next = c.Peek();
            if (!FillNumber(s, text + start, count, before, next)) {
                return false;
            }
            // A separator applies to one number only; blanks between the two do not clear it.
            before = '\0';
            continue;
        }
        if (ch == '+') {
            if (s.zoneSign != 0 || s.zoneZ) {
                return false;
            }
            s.zoneSign = 1;
            ++c.pos;
            before = '+';
            continue;
        }
        if (IsLetter(ch)) {
            size_t word = WordLength(c);
            const char* w = text + c.pos;
            // Accepted only as the very last character of the text, so nothing can follow the
            // zone.
            if ((ch == 'Z' || ch == 'z') && word == 1 && c.pos + 1 == length) {
                if (s.zoneSign != 0) {
                    return false;
                }
                s.zoneZ = true;
                c.pos += 1;
                continue;
            }
            if ((ch == 'W' || ch == 'w') && word == 1 && IsDigit(c.Peek(1))) {
                ++c.pos;
                size_t start = c.pos;
                while (!c.AtEnd() && IsDigit(c.Peek())) {
                    ++c.pos;
                }
                size_t count = c.pos - start;
                int v = 0;
                for (size_t k = 0; k < count && k < 8; ++k) {
                    v = v * 10 + (text[start + k] - '0');
                }
                if (s.week >= 0) {
                    return false;
                }
                // One or two digits are the week and leave the weekday to a following number;
                // three digits hold both, so "W053" is week 5, weekday 3.
                if (count <= 2) {
                    s.week = v;
                    s.weekPending = true;
                } else if (count == 3) {
                    s.week = v / 10;
                    s.isoWeekday = v % 10;
                    if (s.isoWeekday < 1 || s.isoWeekday > 7) {
                        return false;
                    }
                } else {
                    return false;
                }
                if (s.week < 1 || s.week > 53) {
                    return false;
                }
                s.recognised = true;
                continue;
            }
            bool marker = (word == 1 && (Lower(ch) == 'a' || Lower(ch) == 'p')) ||
                          (word == 2 && (Lower(ch) == 'a' || Lower(ch) == 'p') && Lower(w[1]) == 'm');
            if (marker) {
                c.pos += word;
                if (s.hour < 0 && s.lastDateField != 0) {
                    // The bare number before the marker was an hour, not a date part.
                    int v = s.lastDateField == 1 ? s.year : s.lastDateField == 2 ? s.month + 1 : s.day;
                    // In year-first order the 3 of "3 pm" was stored as the year. The field is
                    // emptied again, the hour becomes 15 below, and the date is then taken from
                    // today.
                    if (s.lastDateField == 1) {
                        s.year = -1;
                        s.yearProvisional = false;
                    } else if (s.lastDateField == 2) {
                        s.month = -1;
                    } else {
                        s.day = -1;
                    }
                    s.lastDateField = 0;
                    s.hour = v;
                    s.timeStarted = s.timeComplete = true;
                }
                if (Lower(ch) == 'a') {
                    if (s.hour > 12) {
                        return false;
                    }
                    if (s.hour == 12) {
                        s.hour = 0;
                    }
                } else {
                    // Refuses both a missing hour and hour 0, so "0 pm" fails here although
                    // ReadFreeTime accepts it.
                    if (s.hour <= 0) {
                        return false;
                    }
                    if (s.hour < 12) {
                        s.hour += 12;
                    }
                }
                continue;
            }
            if ((ch == 'T' || ch == 't') && word == 1) {
                s.afterT = true;
                ++c.pos;
                before = '\0';
                continue;
            }
            // No month and weekday begin with the same two letters, so it makes no difference
            // which table is tried first.
            int m = MatchName(w, word, kMonthNames, 12);
            if (m >= 0) {
                if (s.monthName) {
                    return false;
                }
                if (s.order == 2 && s.month >= 0 && s.year < 0) {
                    // Under MDY the number read as month becomes the provisional year ("05 Jan 2024").
                    s.year = s.month + 1;
                    // If a year of four digits follows, FillNumber moves this value on to the day,
                    // and "05 Jan 2024" comes out as 5 January.
                    s.yearDigits = 2;
                    s.yearProvisional = true;
                    s.lastDateField = 1;
                } else if (s.order == 3 && s.month >= 0 && s.day < 0) {
                    s.day = s.month + 1;
                }
                s.month = m;
                s.monthName = true;
                s.recognised = true;
                c.pos += word;
                continue;
            }
            int d = MatchName(w, word, kDayNames, 7);
            if (d >= 0) {
                if (s.dayOfWeek >= 0) {
                    return false;
                }
                s.dayOfWeek = d;
                s.recognised = true;
                c.pos += word;
                continue;
            }
            return false;
        }
        // A single separator character.
        ++c.pos;
        if (ch == '/' && s.DateComplete()) {
            return false;
        }
        // Inside a date a dash only separates; after a complete date or time it begins a negative
        // zone. "2024-01-05 10:30 -05:00" gives a zone of -300 minutes.
        if (ch == '-' && (s.DateComplete() || s.timeComplete)) {
            if (s.zoneSign != 0 || s.zoneZ) {
                return false;
            }
            s.zoneSign = -1;
        }
        lastWasDash = ch == '-';
        before = ch;
    }
    if (!s.recognised) {
        return false;
    }
    if (lastWasDash && s.year >= 0 && s.month < 0 && s.day < 0 && s.hour < 0) {
        return false;  // "2024-"
    }
    // Today's date fills only the fields the text leaves out; a full date never asks the clock. Read at most
    // once, so every field taken from it comes from the same day.
    CVDateParts today;
    bool todayRead = false;
    auto todayParts = [&]() -> const CVDateParts& {
        if (!todayRead) {
            cvTodayParts(&today);
            todayRead = true;
        }
        return today;
    };
    if (s.day < 0 && s.monthName) {
        // A month name without a day means its first day, so "Jan 2024" is 1 January 2024.
        s.day = 1;
    }
    // No month, day, week or day of the year was read. A time alone belongs to today, a year of
    // four digits alone is its 1 January, and "19" read as a year is 1900.
    if (s.month < 0 && s.day < 0 && s.yearDay < 0 && s.week < 0) {
        if (s.year < 0) {
            s.year = todayParts().year;
            s.yearDigits = 4;
            s.month = todayParts().month;
            s.day = todayParts().day;
        } else if (s.yearDigits == 4) {
            s.month = 0;
            s.day = 1;
        } else if (s.year >= 10 && s.lastDateField == 1) {
            s.year *= 100;  // a 2-digit year alone is a century
            s.yearDigits = 4;
            s.month = 0;
            s.day = 1;
        } else {
            return false;
        }
    }
    // Comes after the century case above, which sets yearDigits to 4 so that no second century is
    // added here.
    if (s.year >= 0 && s.yearDigits <= 2) {
        s.year = TwoDigitYear(s.year, nearestCentury);
    }
    // Recorded before today's year is filled in: a week needs a year from the text, and
    // FinishParts needs to know for 29 February.
    bool yearRead = s.year >= 0;
    if (s.year < 0) {
        s.year = todayParts().year;
    }
    if (s.week >= 0) {
        if (!yearRead) {
            return false;
        }
        s.yearDay = IsoWeekToYearDay(s.year, s.week, s.isoWeekday >= 0 ? s.isoWeekday : 1);
    }
    if (s.yearDay >= 0) {
        // A week may reach up to three days into either neighbouring year: "2025-W01-1" is 30
        // December 2024, which is day -1 of 2025. A plain day of the year must stay within its
        // year.
        int limit = (cvIsLeapYear(s.year) ? 366 : 365) + (s.week >= 0 ? 3 : 0);
        if (s.yearDay < (s.week >= 0 ? -2 : 1) || s.yearDay > limit) {
            return false;
        }
        // For days below 1 the unsigned addition wraps around and so subtracts, which gives the
        // right day number in the year before.
        uint32_t dn = cvDayNumber(s.year, 1, 1) + static_cast<uint32_t>(s.yearDay - 1);
        int y, mo, d, yd;
        cvDayNumberToDate(dn, &y, &mo, &d, &yd);
        s.year = y;
        s.month = mo;
        s.day = d;
    }
    if (s.month < 0) {
        s.month = s.day >= 0 ? todayParts().month : 0;
    }
    if (s.day < 0) {
        // A month given as a number takes today's day, whereas a month name was given day 1 above.
        s.day = todayParts().day;
    }
    int hour = s.hour < 0 ? 0 : s.hour;
    int minute = s.minute < 0 ? 0 : s.minute;
    int second = s.second < 0 ? 0 : s.second;
    int micro = s.micro < 0 ? 0 : s.micro;
    bool nextDay = false;
    // Only exactly 24:00 is accepted. It becomes hour 0 here because FinishParts refuses 24, and
    // the day is added after the date has been checked: "2024-12-31 24:00" is 2025-01-01 00:00.
    if (hour == 24 && minute == 0 && second == 0 && micro == 0) {
        hour = 0;
        nextDay = true;
    }
    // A sign with no digits after it is no zone.
    if (s.zoneSign != 0 && s.zoneHours < 0) {
        return false;
    }
    if (!FinishParts(s.year, s.month, s.day, hour, minute, second, micro, yearRead, parts)) {
        return false;
    }
    if (nextDay) {
        CVTimestamp ts;
        CVDateParts::ToTimestamp(*parts, &ts);
        cvTimestampShiftDays(&ts, 1);
        CVDateParts::FromTimestamp(ts, parts);
    }
    if (zone != nullptr) {
        if (s.zoneZ) {
            *zone = 0;
        } else if (s.zoneSign != 0) {
            *zone = s.zoneSign * (s.zoneHours * 60 + (s.zoneMinutes < 0 ? 0 : s.zoneMinutes));
        } else {
            *zone = kCVNoZone;
        }
    }
    return true;
}

// The zone is handed back but not applied: the timestamp keeps the clock time of the text. When
// false is returned, the error has been reported and the timestamp is unchanged.
bool cvTextToTimestamp(CVTimestamp* timestamp, const char* text, size_t length, int* zone) {
    // No more than the first 99 characters are parsed, while the error report gets the full text.
    size_t n = std::min<size_t>(length, 99);
    const CVValueOptions& options = cvValueOptions();
    CVDateParts parts;
    if (!cvDateTimeParseByOrder(text, n, &parts, cvDateOrder(), static_cast<int>(options.nearestCentury), zone)) {
        cvReportBytesNotConvertible(kCVTimestampType, text, length);
        return false;
    }
    CVTimestamp ts;
    CVDateParts::ToTimestamp(parts, &ts);
    cvTimestampApplyIncrement(&ts);
    *timestamp = ts;
    return true;
}

// The digits go through the free parser, so 20240105 is 5 January 2024, and six digits are read as
// year, month and day of two digits each.
bool cvIntToDate(CVTimestamp* timestamp, int64_t n) {
    char text[24];
    size_t length = cvInt64ToText(n, text);
    return cvTextToTimestamp(timestamp, text, length, nullptr);
}

// If the configured date format yields a plain integer, that number is the result; otherwise it is
// built as year, month and day, 20240105 for 5 January 2024.
int64_t cvDateToInt(const CVTimestamp& timestamp) {
    uint8_t counted[2 + 100];
    cvTimestampToText(100, counted, timestamp, cvValueOptions().dateFormat.c_str(), 0);
    size_t length = cvCountedLength(counted);
    const uint8_t* bytes = counted + 2;
    bool integer = length > 0;
    for (size_t i = 0; i < length && integer; ++i) {
        integer =
            IsDigit(static_cast<char>(bytes[i])) || (i == 0 && (bytes[i] == '-' || bytes[i] == '+') && length > 1);
    }
    // Numbers of up to 18 digits fit an int64_t; a longer text goes the other way below.
    if (integer && length <= 18) {
        return cvParseDecimalInt(std::string(reinterpret_cast<const char*>(bytes), length).c_str());
    }
    CVDateParts parts;
    CVDateParts::FromTimestamp(timestamp, &parts);
    // The cast comes first so that the sum is made in 64 bits, and the zero-based month is raised
    // by one.
    return static_cast<int64_t>(parts.year) * 10000 + (parts.month + 1) * 100 + parts.day;
}

void cvDateToText(uint16_t size, uint8_t* counted, const CVTimestamp& value) {
    cvTimestampToText(size, counted, value, cvValueOptions().dateFormat.c_str(), 0);
}

void cvTimeToText(uint16_t size, uint8_t* counted, const CVTimestamp& value) {
    cvTimestampToText(size, counted, value, cvValueOptions().timeFormat.c_str(), 0);
}

void cvTimestampValueToText(uint16_t size, uint8_t* counted, const CVTimestamp& value) {
    cvTimestampToText(size, counted, value, cvValueOptions().timestampFormat.c_str(), 0);
}

// The one wrapper that passes on the value's own offset; the three above pass 0, and a '+' in
// their formats would print a zero offset.
void cvTimestampTzToText(uint16_t size, uint8_t* counted, const CVTimestamp& value) {
    cvTimestampToText(size, counted, value, cvValueOptions().timestampTzFormat.c_str(), value.offset);
}

namespace {

// Asks for the offset with the date and time of the value itself, not of the present moment.
// Seconds of the offset are dropped.
int LocalOffsetMinutes(const CVTimestamp& local) {
    CVDateParts parts;
    CVDateParts::FromTimestamp(local, &parts);
    return cvLocalOffsetSeconds(parts) / 60;
}

}  // namespace

bool cvTextToTimestampTz(CVTimestamp* result, const char* text, size_t length) {
    int zone = kCVNoZone;
    CVTimestamp ts;
    if (!cvTextToTimestamp(&ts, text, length, &zone)) {
        return false;
    }
    // Text without a zone gets the local offset. The clock time is not moved in either case, only
    // labelled.
    ts.offset = static_cast<int16_t>(zone == kCVNoZone ? LocalOffsetMinutes(ts) : zone);
    *result = ts;
    return true;
}

// Keeps the clock time and attaches the local offset to it; no shift takes place.
void cvTimestampWithZoneFromTimestamp(CVTimestamp* result, const CVTimestamp& timestamp) {
    CVTimestamp ts = timestamp;
    ts.offset = static_cast<int16_t>(LocalOffsetMinutes(timestamp));
    ts.pad = 0;
    *result = ts;
}

// Keeps the minute of the day and the microseconds and drops the day.
void cvTimestampToTime(CVTimestamp* result, const CVTimestamp& timestamp) {
    CVTimestamp ts;
    ts.minutes = cvTimestampMinuteOfDay(timestamp.minutes);
    ts.micros = timestamp.micros;
    cvTimestampApplyIncrement(&ts);
    *result = ts;
}

// The result depends on the day of the call, since the date comes from the current one.
void cvTimeToTimestampToday(CVTimestamp* result, const CVTimestamp& time) {
    CVTimestamp ts;
    cvTimestampCombine(cvCurrentDate(), time, &ts);
    *result = ts;
}

// Expects fields already in range, with the month counted from 0 as in CVDateParts; unlike the
// parsers, this does not go through FinishParts.
void cvTimestampFromPackedParts(CVTimestamp* result, unsigned year, unsigned month, unsigned day, unsigned hour,
                                unsigned minute, unsigned second, unsigned micro) {
    CVDateParts parts;
    parts.year = static_cast<uint16_t>(year);
    parts.month = static_cast<uint8_t>(month);
    parts.day = static_cast<uint8_t>(day);
    parts.hour = static_cast<uint8_t>(hour);
    parts.minute = static_cast<uint8_t>(minute);
    parts.second = static_cast<uint8_t>(second);
    parts.micro = micro;
    CVTimestamp ts;
    CVDateParts::ToTimestamp(parts, &ts);
    cvTimestampApplyIncrement(&ts);
    *result = ts;
}

void cvTimestampToPackedParts(const CVTimestamp& timestamp, CVDateParts* parts) {
    CVDateParts::FromTimestamp(timestamp, parts);
}

// Stricter than the zone part of the free parser: a lone Z, or a sign, hours, a colon and minutes
// with nothing before or after. "-05:30" gives -330. The result is written only on success.
bool cvParseTimeZoneOffset(int* minutes, const char* text, size_t length) {
    if (length == 1 && (text[0] == 'Z' || text[0] == 'z')) {
        *minutes = 0;
        return true;
    }
    // The shortest form with a sign, such as "+1:0", has four characters.
    if (length < 4 || (text[0] != '+' && text[0] != '-')) {
        return false;
    }
    size_t i = 1;
    int hours = 0, mins = 0, hd = 0, md = 0;
    while (i < length && IsDigit(text[i]) && hd < 3) {
        hours = hours * 10 + (text[i++] - '0');
        ++hd;
    }
    if (hd == 0 || i >= length || text[i] != ':') {
        return false;
    }
    ++i;
    while (i < length && IsDigit(text[i]) && md < 3) {
        mins = mins * 10 + (text[i++] - '0');
        ++md;
    }
    // The whole text must be used up, and the largest offset is 14:59, or 899 minutes.
    if (md == 0 || i != length || hours >= 15 || mins > 59) {
        return false;
    }
    int offset = hours * 60 + mins;
    if (offset > 899) {
        return false;
    }
    *minutes = text[0] == '-' ? -offset : offset;
    return true;
}

// Adds n units and accepts the sum only if it lies in range and on the side n points to. On
// failure the overflow is reported and result stays as it was.
bool cvTimestampTzAdd(CVTimestamp* result, int part, int64_t n, const CVTimestamp& source) {
    CVTimestamp ts = source;
    cvDateAdd(part, n, &ts);
    // Compare positions as day number and minute, so that date-only words order after minute counts.
    auto position = [](const CVTimestamp& t) {
        return static_cast<int64_t>(cvTimestampDays(t.minutes)) * 1440 + cvTimestampMinuteOfDay(t.minutes);
    };
    int64_t before = position(source), after = position(ts);
    bool inRange = ts.minutes >= 442080u && ts.minutes < (kCVDateOnlyFlag | 3652366u) &&
                   (ts.minutes < kCVDateOnlyFlag || ts.minutes >= (kCVDateOnlyFlag | kCVFirstDateOnlyDay));
    // A sum that wrapped around would land on the wrong side of the source. Within the same minute
    // the microseconds decide, and n of 0 has no direction to check.
    bool direction = n == 0 || (n > 0 ? (after > before || (after == before && ts.micros >= source.micros))
                                      : (after < before || (after == before && ts.micros <= source.micros)));
    if (!inRange || !direction) {
        cvReportTypedOverflow(kCVTimestampTz, &source);
        return false;
    }
    cvTimestampApplyIncrement(&ts);
    *result = ts;
    return true;
}

// The moment stays the same while the clock time moves by the difference of the offsets: 10:00 at
// 60 minutes switched to -300 becomes 04:00.
void cvTimestampTzSwitchOffset(CVTimestamp* result, const CVTimestamp& source, int offset) {
    if (offset < -899 || offset > 899) {
        cvReportInvalidArgument();
    }
    CVTimestamp ts;
    if (cvTimestampTzAdd(&ts, kCVPartMinute, offset - source.offset, source)) {
        // Set after the addition, because that copies the source's offset. If the addition failed,
        // it has reported the overflow and result is left alone.
        ts.offset = static_cast<int16_t>(offset);
        *result = ts;
    }
}

CVTimestamp cvTimestampTzToUtc(const CVTimestamp& value) {
    // No timestamp_increment here: ordering must not merge values that differ below it.
    CVTimestamp utc = value;
    // The offset is subtracted to reach UTC: 10:00 at an offset of 120 becomes 08:00.
    cvDateAdd(kCVPartMinute, -static_cast<int64_t>(value.offset), &utc);
    utc.offset = 0;
    return utc;
}
