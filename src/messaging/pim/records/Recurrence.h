// The recurrence codec: one calendar item's recurrence rule in parsed form, read from and written back to the
// text form of a recurrence rule ("FREQ=WEEKLY;BYDAY=MO,WE"). It covers the daily, weekly, monthly and yearly
// frequencies, an end date or a count, an interval, weekdays with ordinals, days of the month and year, week
// numbers, months, set positions and the week start. It expands no occurrences.
//
// Results are 0 on success; -1 for a part without "=" or a frequency that cannot be written; -4 for an unknown
// part name, a weekday or frequency outside its table, or a count, interval or list beyond its bound; -500 when
// a work buffer or rule cannot be had. A failed read keeps the parts read before it; a failed write keeps the
// previous generated text.
//
// Texts read here come from outside (documents from the server): counts, intervals and list lengths are
// bounded, and every number is converted without overflow. No shared state: one thread per rule.
#pragma once

#include "messaging/common/DateTime.h"
#include "messaging/common/ECList.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

enum WeekdayEnum : ETINT32 {
    eSunday = 0,
    eMonday = 1,
    eTuesday = 2,
    eWednesday = 3,
    eThursday = 4,
    eFriday = 5,
    eSaturday = 6,
    eNoWeekday = 7,  // an entry whose text named no weekday
};

// Frequency codes of a rule.
inline constexpr ETINT32 kFreqNone = 0;
inline constexpr ETINT32 kFreqMinutely = 2;  // read, never written
inline constexpr ETINT32 kFreqDaily = 4;
inline constexpr ETINT32 kFreqWeekly = 5;
inline constexpr ETINT32 kFreqMonthly = 6;
inline constexpr ETINT32 kFreqYearly = 7;

// Bounds on what a rule text may ask for.
inline constexpr long kMaxRecurCount = 100000;    // occurrences: daily for more than two centuries
inline constexpr long kMaxRecurInterval = 10000;  // periods between occurrences
inline constexpr ETINT32 kMaxRecurListEntries = 1000;  // entries of one BY list (a year has 2 x 366 year days)

class CNthWeekday {
  public:
    CNthWeekday() = default;
    // Reads one weekday entry ("MO", "+2TU", "-1SU"); an unreadable text leaves no weekday.
    explicit CNthWeekday(const ECString& text);

    // By the second character; a null or one-character text asserts; an unknown name asserts and gives MO.
    static WeekdayEnum StringToWeekday(const TCHAR* text);
    // The two-letter name; -4 (out untouched) outside 0..6.
    static ETINT32 WeekdayToString(WeekdayEnum day, ECString& out);

    // "MO", "2MO", "-1SU"; out emptied first; -4 without weekday.
    ETINT32 ToString(ECString& out) const;
    WeekdayEnum GetWeekday() const { return weekday_; }
    void SetWeekday(WeekdayEnum day) { weekday_ = day; }
    ETINT16 GetOrdinal() const { return ordinal_; }
    void SetOrdinal(ETINT16 ordinal) { ordinal_ = ordinal; }

    bool operator==(const CNthWeekday& other) const = default;

  private:
    WeekdayEnum weekday_ = eNoWeekday;
    ETINT16 ordinal_ = 0;  // 0 every such day; n the n-th; -n the n-th from the end
};

class CDATEBase {
  protected:
    // Appends one entry per comma-separated item (also entries without weekday). 0, or -4 past the bound.
    template <typename T>
    ETINT32 MakeList(const char* text, ECList<T>& list);
};

class CRULEBase : private CDATEBase {
  public:
    CRULEBase() { Init(); }
    CRULEBase(const CRULEBase& other) { *this = other; }
    // Copies everything but the start.
    CRULEBase& operator=(const CRULEBase& other);
    virtual ~CRULEBase() = default;

    // Everything up to and including the first ":" is dropped, then ParseRecur.
    virtual ETINT32 Set(const TCHAR* text);

    // Empties the rule; the start and the generated text stay.
    void Init();
    // Init, then reads the rule parts. 0, -1 or -4.
    ETINT32 ParseRecur(const TCHAR* text);
    // Builds the generated text. 0, or -1 (text unchanged) for a frequency that cannot be written.
    ETINT32 MakeRecur();
    // MakeRecur, then appends the text to out (not emptied first).
    ETINT32 Get(ECString& out);

    bool IsSet() const { return frequency_ != kFreqNone; }
    ETINT32 GetFreq() const { return frequency_; }
    WeekdayEnum GetWeekStart() const { return weekStart_; }
    void SetWeekStart(WeekdayEnum day) { weekStart_ = day; }
    ETINT32 GetStart(ECDateTime& out) const {
        out = start_;
        return ERR_Success;
    }
    ETINT32 SetStart(const ECDateTime& start) {
        start_ = start;
        return ERR_Success;
    }
    ETINT32 GetCount() const { return count_; }
    ETINT32 GetInterval() const { return interval_; }
    const ECDateTime& GetUntil() const { return until_; }

    void GetByDay(ECList<CNthWeekday>& out) const { out = byDay_; }
    void SetByDay(const ECList<CNthWeekday>& in) { byDay_ = in; }
    void GetByMonth(ECList<char>& out) const { out = byMonth_; }
    void SetByMonth(const ECList<char>& in) { byMonth_ = in; }
    void GetByMonthDay(ECList<char>& out) const { out = byMonthDay_; }
    void SetByMonthDay(const ECList<char>& in) { byMonthDay_ = in; }
    const ECList<short>& GetByYearDay() const { return byYearDay_; }
    const ECList<char>& GetByWeekNo() const { return byWeekNo_; }
    const ECList<char>& GetByMinute() const { return byMinute_; }
    const ECList<short>& GetBySetPos() const { return bySetPos_; }

    // D 4, W 5, Y 7, MO 6, other M 2; anything else 0.
    static ETINT32 StringToFreq(const char* text);
    // "FREQ=" and the name; -4 (out ends with "=") outside 4..7.
    static ETINT32 FreqToString(ETINT32 frequency, ECString& out);

  private:
    template <typename T>
    ETINT32 MakeINTList(const char* text, ECList<T>& list);

    ECDateTime start_;  // the first occurrence; not touched by Init or assignment
    ETINT32 frequency_ = kFreqNone;
    ECDateTime until_;
    ETINT32 count_ = 0;  // the writer treats only -1 as no count
    ETINT32 interval_ = 1;
    ECList<char> byMonth_;
    ECList<char> byWeekNo_;
    ECList<short> byYearDay_;
    ECList<char> byMonthDay_;
    ECList<CNthWeekday> byDay_;
    ECList<char> byMinute_;  // read, never written
    ECList<short> bySetPos_;
    WeekdayEnum weekStart_ = eMonday;
    ECString generated_;  // the last successful write, without prefix
};

// A rule whose text form carries the prefix "RRULE:".
class CRRULE : public CRULEBase {
  public:
    CRRULE() = default;
    CRRULE(const CRRULE&) = default;
    CRRULE& operator=(const CRRULE&) = default;
    ~CRRULE() override = default;
    // out = "RRULE:" and the rule; on failure out stays "RRULE:" and -1 is returned.
    ETINT32 Get(ECString& out);
};

// Move a rule's weekdays, month days and months by one day when the start of its series falls on a different
// calendar day in local time and in GMT. `timezone` is an index of the zone table (-1 the device's zone) and
// only converts the start to GMT. A rewritten pattern carries "RRULE:"; an unchanged one is handed back as
// given. 0, or -500.
ETINT32 ConvertPatternLocalToGMT(const ECDateTime& start, const ECString& pattern, ECString& out, ETINT32 timezone);
ETINT32 ConvertPatternGMTToLocal(const ECDateTime& start, const ECString& pattern, ECString& out, ETINT32 timezone);
