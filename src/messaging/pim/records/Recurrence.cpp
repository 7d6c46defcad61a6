/*
 * Reads recurrence rule text such as "FREQ=WEEKLY;BYDAY=MO" into typed members, writes it back,
 * and moves a rule's days between local time and another zone. ParseRecur resets the rule and
 * picks the member for each part from a few letters of its name; MakeList and MakeINTList split
 * the list values. MakeRecur builds the text in a fixed part order into generated_, and Get
 * appends that to the caller's string. convertPattern uses both ends: it parses the pattern,
 * compares the start's calendar day in the two zones, shifts the entries by one day and writes the
 * rule again. When the day is the same in both zones, the pattern passes through untouched.
 */
#include "messaging/pim/records/Recurrence.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "messaging/common/Assert.h"
#include "messaging/common/SplitJoin.h"

namespace {

// Indexed by WeekdayEnum, so the order must follow the enum from eSunday (0) to eSaturday (6).
constexpr const char* kWeekdayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr const char* kRulePrefix = "RRULE:";
constexpr int kMonthsPerYear = 12;
constexpr int kMaxOrdinalDigits = 2;  // ordinals up to 53 (weeks of a year)

bool isBlank(char c) {
    // The cast matters: isspace is undefined for negative values, which a plain char holds for
    // non-ASCII bytes where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    // Only the view shrinks; nothing is copied, so the result lives no longer than the caller's
    // text.
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// strtol of a whole text, saturated (never overflowing); 0 when it holds no digits.
long decimal(const std::string& text) {
    errno = 0;
    return std::strtol(text.c_str(), nullptr, 10);
}

// The low bits of a number as the signed list element (modular since C++20).
template <typename T>
T lowBits(long value) {
    using U = std::make_unsigned_t<T>;
    // Values too large for the element wrap instead of failing: 300 read into a char list is
    // stored as 44.
    return static_cast<T>(static_cast<U>(static_cast<unsigned long>(value)));
}

int monthLength(int month, int year) {
    static constexpr int kDays[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days only for a positive leap year; a year of 0 or less counts as a common
    // year. The month must be 1 to 12, because it indexes the table unchecked.
    if (month == 2 && year > 0 && IsLeapYear(static_cast<ETUINT32>(year)))
        return 29;
    return kDays[month - 1];
}

}  // namespace

// ---- weekday entries ----

WeekdayEnum CNthWeekday::StringToWeekday(const TCHAR* text) {
    if (!qdipAssert(text != nullptr, "p", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return eMonday;
    if (text[0] != '\0') {
        // The second letter alone tells the days apart, except for U, which SU and TU share. Null,
        // empty or unknown text is reported and yields Monday. Matching is case-sensitive.
        switch (text[1]) {
        case 'A': return eSaturday;
        case 'E': return eWednesday;
        case 'H': return eThursday;
        case 'O': return eMonday;
        case 'R': return eFriday;
        case 'U': return text[0] == 'T' ? eTuesday : eSunday;
        default: break;
        }
    }
    (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return eMonday;
}

ETINT32 CNthWeekday::WeekdayToString(WeekdayEnum day, ECString& out) {
    // The range check guards the table index. On failure out is left as it was.
    if (day < eSunday || day > eSaturday)
        return ERR_NotFound;
    out = kWeekdayNames[day];
    return ERR_Success;
}

CNthWeekday::CNthWeekday(const ECString& entry) {
    std::string_view text = entry.view();
    int sign = 1;
    size_t ordinalStart = 0;
    int ordinalChars = 0;
    bool found = false;
    // Scans an optional sign and ordinal up to the first weekday letter. "-1SU" sets the sign,
    // takes "1" as the ordinal, then reads "SU", giving -1 and Sunday. A character that fits
    // nowhere ends the scan without a weekday, and the ordinal is then not stored either.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == 'F' || c == 'M' || c == 'S' || c == 'T' || c == 'W') {
            weekday_ = StringToWeekday(entry.GetString() + i);
            found = true;
            break;
        }
        if (c == '+')
            continue;
        if (c == '-') {
            sign = -1;
            continue;
        }
        // Only 1 to 5 may start an ordinal, as ordinals end at 53.
        if (c >= '1' && c <= '5' && ordinalChars < kMaxOrdinalDigits) {
            if (ordinalChars == 0)
                ordinalStart = i;
            ++ordinalChars;
            continue;
        }
        // Takes the second character when it is not 1 to 5: in "20MO" the "0" lands here, so the
        // digits are "20". A third digit matches no branch and ends the scan.
        if (ordinalChars == 1) {
            ++ordinalChars;
            continue;
        }
        break;
    }
    if (found && ordinalChars > 0) {
        std::string digits(text.substr(ordinalStart, static_cast<size_t>(ordinalChars)));
        ordinal_ = static_cast<ETINT16>(sign * std::strtol(digits.c_str(), nullptr, 10));
    }
}

ETINT32 CNthWeekday::ToString(ECString& out) const {
    out.Empty();
    ECString name;
    if (weekday_ == eNoWeekday || WeekdayToString(weekday_, name) != ERR_Success)
        return ERR_NotFound;
    // Ordinal 0 means every such weekday and is written as the bare name: "MO", against "-1SU" for
    // ordinal -1 on Sunday.
    if (ordinal_ == 0)
        out = name;
    else
        (void)out.Format("%d%s", static_cast<int>(ordinal_), name.GetString());
    return ERR_Success;
}

// ---- list readers ----

template <typename T>
ETINT32 CDATEBase::MakeList(const char* text, ECList<T>& list) {
    ECList<ECString> items;
    (void)SplitString(ECString(text), ",", items);
    for (const ECString& item : items) {
        // The limit is tested before adding, so a list that is too long returns an error but keeps
        // the entries read up to the limit.
        if (list.GetLength() >= kMaxRecurListEntries)
            return ERR_NotFound;
        (void)list.AddLast(T(item));
    }
    return ERR_Success;
}

template <typename T>
ETINT32 CRULEBase::MakeINTList(const char* text, ECList<T>& list) {
    ECList<ECString> items;
    (void)SplitString(ECString(text), ",", items);
    for (const ECString& item : items) {
        // An item that holds no number (empty, a letter) contributes nothing.
        const char* begin = item.GetString();
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(begin, &end, 10);
        // strtol leaves end at the start when it finds no number, so "1,x,3" gives 1 and 3.
        // Testing the value instead would confuse such an item with a real 0.
        if (end == begin)
            continue;
        if (list.GetLength() >= kMaxRecurListEntries)
            return ERR_NotFound;
        (void)list.AddLast(lowBits<T>(value));
    }
    return ERR_Success;
}

// ---- the rule ----

CRULEBase& CRULEBase::operator=(const CRULEBase& other) {
    if (this == &other)
        return *this;
    frequency_ = other.frequency_;
    until_ = other.until_;
    count_ = other.count_;
    interval_ = other.interval_;
    byMonth_ = other.byMonth_;
    byWeekNo_ = other.byWeekNo_;
    byYearDay_ = other.byYearDay_;
    byMonthDay_ = other.byMonthDay_;
    byDay_ = other.byDay_;
    byMinute_ = other.byMinute_;
    bySetPos_ = other.bySetPos_;
    weekStart_ = other.weekStart_;
    generated_ = other.generated_;
    return *this;
}

void CRULEBase::Init() {
    // Every part goes back to its default, so nothing of an earlier rule survives a new parse.
    // generated_ is not touched; it keeps the last text built until MakeRecur succeeds again.
    frequency_ = kFreqNone;
    until_.Invalidate();
    count_ = 0;
    interval_ = 1;
    (void)byMonth_.RemoveAll();
    (void)byWeekNo_.RemoveAll();
    (void)byYearDay_.RemoveAll();
    (void)byMonthDay_.RemoveAll();
    (void)byDay_.RemoveAll();
    (void)byMinute_.RemoveAll();
    (void)bySetPos_.RemoveAll();
    weekStart_ = eMonday;
}

ETINT32 CRULEBase::Set(const TCHAR* text) {
    if (text == nullptr)
        return ParseRecur("");
    // Drops a leading "RRULE:", so "RRULE:FREQ=DAILY" is parsed as "FREQ=DAILY". Text without a
    // colon is parsed whole.
    const char* colon = std::strchr(text, ':');
    return ParseRecur(colon != nullptr ? colon + 1 : text);
}

ETINT32 CRULEBase::StringToFreq(const char* text) {
    if (text == nullptr)
        return kFreqNone;
    // The first letter decides; only M needs the second, to tell MONTHLY from MINUTELY. Other
    // text, such as HOURLY, gives kFreqNone.
    switch (text[0]) {
    case 'D': return kFreqDaily;
    case 'W': return kFreqWeekly;
    case 'Y': return kFreqYearly;
    case 'M': return text[1] == 'O' ? kFreqMonthly : kFreqMinutely;
    default: return kFreqNone;
    }
}

ETINT32 CRULEBase::FreqToString(ETINT32 frequency, ECString& out) {
    static constexpr const char* kNames[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    out = "FREQ";
    out += "=";
    // The names are indexed from kFreqDaily, so daily, weekly, monthly and yearly must stay
    // consecutive in that order. On failure out already holds "FREQ=".
    if (frequency < kFreqDaily || frequency > kFreqYearly)
        return ERR_NotFound;
    out += kNames[frequency - kFreqDaily];
    return ERR_Success;
}

ETINT32 CRULEBase::ParseRecur(const TCHAR* input) {
    Init();
    std::string_view text(input != nullptr ? input : "");
    size_t p = 0;
    for (;;) {
        // Each round reads one name=value part. Empty text, or text ending in ";", finds no
        // further "=" and returns ERR_Failure, but the parts read before that stay in the rule.
        size_t eq = text.find('=', p);
        if (eq == std::string_view::npos) {
            (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return ERR_Failure;
        }
        size_t semi = text.find(';', eq + 1);
        bool last = semi == std::string_view::npos;
        // Name and value are copied into strings because the list readers need null-terminated
        // text, which a view into the middle of the rule is not.
        std::string name(trimmed(text.substr(p, eq - p)));
        std::string value(trimmed(text.substr(eq + 1, last ? std::string_view::npos : semi - eq - 1)));

        ETINT32 rc = ERR_Success;
        switch (name.empty() ? '\0' : name[0]) {
        case 'B':
            // The fifth letter separates the BY parts: BYYEARDAY has A, BYWEEKNO E, BYSETPOS T,
            // BYDAY Y. BYMONTH, BYMONTHDAY and BYMINUTE share N, so the name's length (7, 10 or
            // other) decides among them.
            switch (name.size() > 4 ? name[4] : '\0') {
            case 'A': rc = MakeINTList<short>(value.c_str(), byYearDay_); break;
            case 'E': rc = MakeINTList<char>(value.c_str(), byWeekNo_); break;
            case 'N':
                if (name.size() == 7)
                    rc = MakeINTList<char>(value.c_str(), byMonth_);
                else if (name.size() == 10)
                    rc = MakeINTList<char>(value.c_str(), byMonthDay_);
                else
                    rc = MakeINTList<char>(value.c_str(), byMinute_);
                break;
            case 'T': rc = MakeINTList<short>(value.c_str(), bySetPos_); break;
            case 'Y': rc = MakeList<CNthWeekday>(value.c_str(), byDay_); break;
            default: break;  // BYSECOND, BYHOUR and the like are skipped
            }
            break;
        case 'C': {
            long count = decimal(value);
            // decimal saturates, so a number too long for a long still lands above the limit and
            // is refused rather than wrapping into range.
            if (count < 0 || count > kMaxRecurCount)
                return ERR_NotFound;
            // COUNT and UNTIL exclude each other: each clears the other, so the later one in the
            // text wins.
            until_.Invalidate();
            count_ = static_cast<ETINT32>(count);
            break;
        }
        case 'F': frequency_ = StringToFreq(value.c_str()); break;
        case 'I': {
            long interval = decimal(value);
            if (interval < 0 || interval > kMaxRecurInterval)
                return ERR_NotFound;
            interval_ = static_cast<ETINT32>(interval);
            break;
        }
        case 'U':
            count_ = 0;
            (void)until_.SetISO(ECString(value));  // a rejected value leaves until unset
            break;
        case 'W': weekStart_ = CNthWeekday::StringToWeekday(value.c_str()); break;
        default: return ERR_NotFound;
        }
        if (rc != ERR_Success)
            return rc;
        if (last)
            return ERR_Success;
        p = semi + 1;
    }
}

namespace {

// The cast to long makes a char element print as a number; a month of 10 comes out as "10", not as
// a control character.
template <typename T>
ETINT32 entryText(const T& value, ECString& out) {
    (void)out.Format("%ld", static_cast<long>(value));
    return ERR_Success;
}
ETINT32 entryText(const CNthWeekday& value, ECString& out) {
    (void)value.ToString(out);  // an entry without weekday is an empty item
    return ERR_Success;
}

// name "=" entries joined with ","; nothing for an empty list.
template <typename T>
void addList(const char* name, const ECList<T>& list, ECList<ECString>& parts) {
    if (list.GetLength() == 0)
        return;
    std::string joined;
    bool first = true;
    for (const T& entry : list) {
        ECString text;
        (void)entryText(entry, text);
        if (!first)
            joined += ',';
        joined += text.view();
        first = false;
    }
    ECString part;
    (void)part.Format("%s=%s", name, joined.c_str());
    (void)parts.AddLast(part);
}

}  // namespace

ETINT32 CRULEBase::MakeRecur() {
    ECList<ECString> parts;
    ECString part;
    // A frequency without a text name stops here, before generated_ is changed.
    if (FreqToString(frequency_, part) != ERR_Success)
        return ERR_Failure;
    (void)parts.AddLast(part);
    // A date in until_ takes precedence over the count. Without one the count is written even when
    // it is 0; only -1 leaves the part out.
    if (until_.HasDate()) {
        ECString iso;
        (void)until_.GetISO(iso, true);
        (void)part.Format("%s=%s", "UNTIL", iso.GetString());
        (void)parts.AddLast(part);
    } else if (count_ != -1) {
        (void)part.Format("COUNT=%ld", static_cast<long>(count_));
        (void)parts.AddLast(part);
    }
    if (interval_ != 0) {
        (void)part.Format("INTERVAL=%ld", static_cast<long>(interval_));
        (void)parts.AddLast(part);
    }
    addList("BYDAY", byDay_, parts);
    addList("BYMONTHDAY", byMonthDay_, parts);
    addList("BYYEARDAY", byYearDay_, parts);
    addList("BYWEEKNO", byWeekNo_, parts);
    addList("BYMONTH", byMonth_, parts);
    addList("BYSETPOS", bySetPos_, parts);
    ECString day;
    (void)CNthWeekday::WeekdayToString(weekStart_, day);
    (void)part.Format("WKST=%s", day.GetString());
    (void)parts.AddLast(part);
    (void)JoinStrings(parts, ";", generated_);
    return ERR_Success;
}

ETINT32 CRULEBase::Get(ECString& out) {
    ETINT32 rc = MakeRecur();
    // Appends rather than assigns, so CRRULE::Get can put its "RRULE:" prefix into out first.
    if (rc == ERR_Success)
        out += generated_;
    return rc;
}

ETINT32 CRRULE::Get(ECString& out) {
    out = kRulePrefix;
    return CRULEBase::Get(out) == ERR_Success ? ERR_Success : ERR_Failure;
}

// ---- pattern converters ----

namespace {

enum class Direction { kLocalToGmt, kGmtToLocal };

void ShiftWeekday(ETINT32 shift, CNthWeekday* entry) {
    if (entry == nullptr || entry->GetWeekday() == eNoWeekday)
        return;
    int day = entry->GetWeekday();
    // Adding 6 modulo 7 steps back one day without going negative: Sunday (0) becomes Saturday
    // (6), and forward Saturday wraps to Sunday. The shift must be 1 or -1, since anything below 1
    // moves back.
    day = shift >= 1 ? (day + 1) % 7 : (day + 6) % 7;
    entry->SetWeekday(static_cast<WeekdayEnum>(day));
}

void ShiftMonth(ETINT32 shift, char* month) {
    if (month == nullptr)
        return;
    // Reads the element as signed even where plain char is unsigned. Month 12 plus 1 wraps to 1,
    // and 1 minus 1 wraps to 12.
    int value = static_cast<signed char>(*month) + shift;
    if (value >= kMonthsPerYear + 1)
        value = 1;
    else if (value < 1)
        value = kMonthsPerYear;
    *month = static_cast<char>(value);
}

void ShiftMonthDay(ETINT32 shift, char* monthDay, char* month, ETINT32 year) {
    if (monthDay == nullptr || month == nullptr)
        return;
    // A month outside 1..12 (from a bad rule text) has no length: the entries stay as they are.
    int m = static_cast<signed char>(*month);
    if (m < 1 || m > kMonthsPerYear)
        return;
    int day = static_cast<signed char>(*monthDay) + shift;
    // Day 0 lies between two months. Moving back from March 1, 2024 shifts the month to February
    // first, then takes its length, 29. Moving forward from -1, the last day of a month, gives day
    // 1 of the next.
    if (day == 0) {
        ShiftMonth(shift, month);
        day = shift == 1 ? 1 : monthLength(static_cast<signed char>(*month), year);
    } else {
        int length = monthLength(m, year);
        // January 31 plus 1 is 32, past the month's 31 days, so it becomes February 1. Negative
        // days count from the month's end: January -31 minus 1 becomes -1 in December.
        if (day > length || day < -length) {
            day = shift >= 1 ? 1 : -1;
            ShiftMonth(shift, month);
        }
    }
    *monthDay = static_cast<char>(day);
}

ETINT32 convertPattern(Direction direction, const ECDateTime& start, const ECString& pattern, ECString& out,
                       ETINT32 timezone) {
    // Without both a date and a time, the start cannot show whether the zones fall on different
    // days, so the pattern is returned unchanged.
    if (!start.HasDateAndTime()) {
        out = pattern;
        return ERR_Success;
    }
    auto rule = std::make_unique<CRRULE>();
    (void)rule->Set(pattern.GetString());

    ECDateTime gmStart = start.ConvertZone(timezone);
    ECDateTime localStart = start.ConvertToLocal();
    (void)qdipAssert(static_cast<ETDOUBLE>(gmStart) - static_cast<ETDOUBLE>(localStart) >= -1.0 &&
                         static_cast<ETDOUBLE>(gmStart) - static_cast<ETDOUBLE>(localStart) <= 1.0,
                     "( ETDOUBLE )gmstart - ( ETDOUBLE )localstart >= ( ETDOUBLE )-1 && ( ETDOUBLE )gmstart - "
                     "( ETDOUBLE )localstart <= ( ETDOUBLE )1",
                     __PRETTY_FUNCTION__, __FILE__, __LINE__);
    ETINT32 gYear = 0, gMon = 0, gDay = 0, lYear = 0, lMon = 0, lDay = 0;
    (void)gmStart.GetDate(&gYear, &gMon, &gDay);
    (void)localStart.GetDate(&lYear, &lMon, &lDay);
    if (gDay == lDay) {
        out = pattern;
        return ERR_Success;
    }
    // The two dates are at most a day apart, but their day numbers jump at a month's end. March 1
    // against February 28 gives -27, so the months decide: 3 - 2 = 1. January 1 against December
    // 31 gives -30, then -11, and the years finally give 1.
    ETINT32 d = gDay - lDay;
    if (d < -1 || d > 1) {
        (void)qdipAssert(lMon != gMon, "lMon!=gMon", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        d = gMon - lMon;
        if (d < -1 || d > 1) {
            (void)qdipAssert(lYear != gYear, "lYear != gYear", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            d = gYear - lYear;
        }
    }
    // d tells how far the other zone's date is ahead of the local one; going back to local time
    // reverses it.
    ETINT32 shift = direction == Direction::kLocalToGmt ? d : -d;

    ECList<CNthWeekday> byDay;
    ECList<char> byMonth;
    ECList<char> byMonthDay;
    rule->GetByDay(byDay);
    rule->GetByMonth(byMonth);
    rule->GetByMonthDay(byMonthDay);
    // These pointers reach into the local lists, not into the rule, so a change takes effect only
    // through the SetBy calls below. An empty list gives null, which the Shift helpers accept.
    CNthWeekday* pday = byDay.GetFirst();
    char* pmonth = byMonth.GetFirst();
    char* pmonthday = byMonthDay.GetFirst();

    switch (rule->GetFreq()) {
    case kFreqWeekly:
        // A weekly rule may name several weekdays, and all of them move together.
        for (CNthWeekday* entry = byDay.GetFirst(); entry != nullptr; entry = byDay.GetNext())
            ShiftWeekday(shift, entry);
        rule->SetByDay(byDay);
        break;
    case kFreqMonthly:
        // With no month day, the first weekday entry moves, and the first month too if the two
        // dates lie in different months. With a month day, the first one is replaced by the
        // start's own day number in the target zone.
        if (pmonthday == nullptr) {
            ShiftWeekday(shift, pday);
            rule->SetByDay(byDay);
            if (lMon != gMon)
                ShiftMonth(shift, pmonth);
        } else {
            (void)qdipAssert(pmonth == nullptr, "!pmonth", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            *pmonthday = static_cast<char>(direction == Direction::kLocalToGmt ? gDay : lDay);
            rule->SetByMonthDay(byMonthDay);
        }
        rule->SetByMonth(byMonth);
        break;
    case kFreqYearly:
        (void)qdipAssert(pmonth != nullptr, "pmonth", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        (void)qdipAssert(pmonthday != nullptr, "pmonthday", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        // Without both entries there is no day to move: the rule is written back as it reads.
        ShiftMonthDay(shift, pmonthday, pmonth, gYear);
        rule->SetByMonthDay(byMonthDay);
        rule->SetByMonth(byMonth);
        break;
    default: break;  // daily rules name no day; others are not converted
    }
    (void)rule->Get(out);
    return ERR_Success;
}

}  // namespace

ETINT32 ConvertPatternLocalToGMT(const ECDateTime& start, const ECString& pattern, ECString& out, ETINT32 timezone) {
    // Both public converters share one routine; the direction sets the sign of the shift and, for
    // monthly rules, which zone's day number is used.
    return convertPattern(Direction::kLocalToGmt, start, pattern, out, timezone);
}

ETINT32 ConvertPatternGMTToLocal(const ECDateTime& start, const ECString& pattern, ECString& out, ETINT32 timezone) {
    return convertPattern(Direction::kGmtToLocal, start, pattern, out, timezone);
}

// MakeList is defined in this source file, so this instantiation lets other sources link against
// the weekday version.
template ETINT32 CDATEBase::MakeList<CNthWeekday>(const char*, ECList<CNthWeekday>&);
