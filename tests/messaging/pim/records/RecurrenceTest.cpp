/*
 * Takes recurrence rules from text to object and back, then shifts them between local time and
 * GMT. Table rows pair an input with its result code and canonical text, and the read tests look
 * at the lists behind that text. The conversion tests combine a start time with a device zone: a
 * pattern changes only when the local and GMT dates of the start differ. A ZoneScope must be alive
 * while times are read or converted, because its destructor returns the device to the host's zone.
 */
#include "messaging/pim/records/Recurrence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordsTestSupport.h"

namespace {

// Through the base reference Get writes the bare rule, even for a CRRULE, whose own Get puts
// RRULE: in front.
std::string written(CRULEBase& rule) {
    ECString out;
    EXPECT_EQ(0, rule.Get(out));
    return out.str();
}

// Rule texts to objects and back: the result of the read and the canonical text written afterwards ("" when
// the write must fail).
TEST(RecurrenceTest, RuleTextsReadAndWriteBack) {
    ZoneScope zone("UTC");
    AssertRecorder asserts;
    // A failed read can still leave a rule behind: X-NAME=1 gives -4, yet the daily frequency
    // before it stays and is written.
    struct Case {
        const char* text;
        ETINT32 result;
        const char* written;
    };
    // Of COUNT and UNTIL the later one wins, and with neither COUNT=0 is written. Repeated BYDAY
    // parts add up. BYHOUR and BYMINUTE are accepted but not written. Month days wrap like signed
    // 8-bit values: 200 - 256 = -56. " TU" with its blank is no weekday; its entry stays and is
    // written as nothing after the comma.
    const std::vector<Case> cases = {
        {"RRULE:FREQ=DAILY;COUNT=5", 0, "FREQ=DAILY;COUNT=5;INTERVAL=1;WKST=MO"},
        {"FREQ=WEEKLY;BYDAY=MO,WE", 0, "FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=MO,WE;WKST=MO"},
        {"FREQ=DAILY;COUNT=3;UNTIL=20090301", 0, "FREQ=DAILY;UNTIL=20090301Z;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;UNTIL=20090301;COUNT=3", 0, "FREQ=DAILY;COUNT=3;INTERVAL=1;WKST=MO"},
        {"FREQ=MONTHLY;BYDAY=+2TU,-1FR", 0, "FREQ=MONTHLY;COUNT=0;INTERVAL=1;BYDAY=2TU,-1FR;WKST=MO"},
        {"FREQ=WEEKLY;BYDAY=MO;BYDAY=TU", 0, "FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=MO,TU;WKST=MO"},
        {"FREQ=WEEKLY;BYDAY=MO, TU", 0, "FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=MO,;WKST=MO"},
        {"FREQ=DAILY;BYHOUR=9", 0, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;BYMINUTE=30", 0, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;INTERVAL=0", 0, "FREQ=DAILY;COUNT=0;WKST=MO"},
        {"FREQ=MONTHLY;BYMONTHDAY=200", 0, "FREQ=MONTHLY;COUNT=0;INTERVAL=1;BYMONTHDAY=-56;WKST=MO"},
        {" WKST = SU ; FREQ = YEARLY ; BYMONTH=3;BYMONTHDAY=1,-1;BYYEARDAY=-366;BYWEEKNO=53;BYSETPOS=-1;INTERVAL=2", 0,
         "FREQ=YEARLY;COUNT=0;INTERVAL=2;BYMONTHDAY=1,-1;BYYEARDAY=-366;BYWEEKNO=53;BYMONTH=3;BYSETPOS=-1;WKST=SU"},
        {"FREQ=DAILY;X-NAME=1", -4, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"freq=daily", -4, ""},
        {"FREQ=DAILY;", -1, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"", -1, ""},
        {"FREQ=HOURLY", 0, ""},
        {"FREQ=MINUTELY", 0, ""},
        {"FREQ=DAILY;WKST=XX", 0, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        // Bounds on what outside texts may ask for: the part is refused, the earlier ones stay.
        {"FREQ=DAILY;COUNT=100001", -4, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;COUNT=99999999999999999999", -4, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;COUNT=-1", -4, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;INTERVAL=-2", -4, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"FREQ=DAILY;INTERVAL=10001", -4, "FREQ=DAILY;COUNT=0;INTERVAL=1;WKST=MO"},
    };
    for (const Case& c : cases) {
        CRRULE rule;
        EXPECT_EQ(c.result, rule.Set(c.text)) << c.text;
        ECString out;
        // An hourly or minutely rule reads with 0 but has no written form; Get then returns -1
        // with the prefix already in out.
        if (*c.written == '\0') {
            EXPECT_EQ(-1, rule.Get(out)) << c.text;
            EXPECT_EQ("RRULE:", out.str()) << c.text;
            continue;
        }
        ASSERT_EQ(0, rule.Get(out)) << c.text;
        EXPECT_EQ(std::string("RRULE:") + c.written, out.str()) << c.text;
        // The written text reads back to the same rule (an interval of 0 is not written, and reads back as 1).
        if (std::string(c.text).find("INTERVAL=0") != std::string::npos)
            continue;
        CRRULE again;
        EXPECT_EQ(0, again.Set(out.GetString())) << c.text;
        EXPECT_EQ(c.written, written(again)) << c.text;
    }
    EXPECT_TRUE(asserts.saw("0"));
}

TEST(RecurrenceTest, ReadFieldsAndLists) {
    CRULEBase rule;
    // Seven entries go in and seven come out: one that cannot be read becomes eNoWeekday with
    // ordinal 0, which keeps the positions. A lone sign before MO is tolerated and counts as no
    // ordinal.
    ASSERT_EQ(0, rule.ParseRecur("FREQ=DAILY;BYMINUTE=30;BYDAY=-MO,6MO,123MO,mo, TU,+2TU,-1SU"));
    EXPECT_EQ(kFreqDaily, rule.GetFreq());
    ASSERT_EQ(1, rule.GetByMinute().GetLength());
    EXPECT_EQ(30, *rule.GetByMinute().begin());
    ECList<CNthWeekday> days;
    rule.GetByDay(days);
    std::vector<std::pair<int, int>> got;
    for (const CNthWeekday& d : days)
        got.emplace_back(d.GetWeekday(), d.GetOrdinal());
    const std::vector<std::pair<int, int>> want = {{eMonday, 0},    {eNoWeekday, 0}, {eNoWeekday, 0}, {eNoWeekday, 0},
                                                   {eNoWeekday, 0}, {eTuesday, 2},   {eSunday, -1}};
    EXPECT_EQ(want, got);

    // Ordinals of two digits, the week start's own setter, and a list item that holds no number.
    ASSERT_EQ(0, rule.ParseRecur("FREQ=YEARLY;BYDAY=53MO,-10FR;BYMONTH=1,,x,2"));
    rule.GetByDay(days);
    EXPECT_EQ(53, days.GetFirst()->GetOrdinal());
    EXPECT_EQ(-10, days.GetNext()->GetOrdinal());
    ECList<char> months;
    rule.GetByMonth(months);
    EXPECT_EQ(2, months.GetLength());
    rule.SetWeekStart(eSunday);
    EXPECT_EQ("FREQ=YEARLY;COUNT=0;INTERVAL=1;BYDAY=53MO,-10FR;BYMONTH=1,2;WKST=SU", written(rule));

    // A list is bounded.
    std::string many = "FREQ=YEARLY;BYYEARDAY=1";
    for (int i = 0; i < kMaxRecurListEntries; ++i)
        many += ",1";
    // The text holds one entry more than allowed; the read fails, but the list keeps those up to
    // the limit.
    EXPECT_EQ(-4, rule.ParseRecur(many.c_str()));
    EXPECT_EQ(kMaxRecurListEntries, rule.GetByYearDay().GetLength());
}

TEST(RecurrenceTest, StartSurvivesReadsAndAssignment) {
    CRRULE rule;
    ECDateTime start;
    ASSERT_EQ(0, start.Set(2009, 3, 1, 0, 30, 0));
    rule.SetStart(start);
    ASSERT_EQ(0, rule.Set("FREQ=WEEKLY;BYDAY=SU"));
    ECDateTime got;
    rule.GetStart(got);
    EXPECT_EQ(start, got);
    CRRULE other;
    // Assignment carries the rule but not the start. got still holds the earlier start, so
    // GetStart has to overwrite it with an unset value.
    other = rule;
    other.GetStart(got);
    EXPECT_FALSE(got.IsSet());
    EXPECT_EQ(kFreqWeekly, other.GetFreq());
    // A failed write keeps the last good text.
    ECString out;
    ASSERT_EQ(0, rule.Get(out));
    rule.Set("FREQ=HOURLY");
    ECString again = "x";
    // The base Get leaves its argument untouched on failure, whereas the one of CRRULE leaves the
    // bare prefix there.
    EXPECT_EQ(-1, static_cast<CRULEBase&>(rule).Get(again));
    EXPECT_EQ("x", again.str());
}

TEST(RecurrenceTest, WeekdayAndFrequencyTexts) {
    AssertRecorder asserts;
    EXPECT_EQ(eTuesday, CNthWeekday::StringToWeekday("TU"));
    EXPECT_EQ(eSunday, CNthWeekday::StringToWeekday("SU"));
    // Monday is also the answer for unknown or null text, so the return value cannot report the
    // error; only the assertions do.
    EXPECT_EQ(eMonday, CNthWeekday::StringToWeekday("X"));
    EXPECT_EQ(eMonday, CNthWeekday::StringToWeekday(nullptr));
    EXPECT_TRUE(asserts.saw("0"));
    EXPECT_TRUE(asserts.saw("p"));
    ECString out = "keep";
    EXPECT_EQ(-4, CNthWeekday::WeekdayToString(eNoWeekday, out));
    EXPECT_EQ("keep", out.str());
    EXPECT_EQ(-4, CRULEBase::FreqToString(3, out));
    // On failure FreqToString has already replaced the text with its prefix, whereas
    // WeekdayToString left "keep" in place.
    EXPECT_EQ("FREQ=", out.str());
    EXPECT_EQ(kFreqMonthly, CRULEBase::StringToFreq("MO"));
    EXPECT_EQ(kFreqMinutely, CRULEBase::StringToFreq("MI"));
    EXPECT_EQ(kFreqNone, CRULEBase::StringToFreq("hourly"));
}

TEST(RecurrenceTest, UntilZoneHandling) {
    ZoneScope zone("Etc/GMT-1");  // one hour ahead of GMT
    CRULEBase rule;
    // Without a Z the time is local: 00:30 on 1 March less one hour is 23:30 on 28 February. With
    // a Z, as in the next text, it is already GMT.
    ASSERT_EQ(0, rule.ParseRecur("FREQ=DAILY;UNTIL=20090301T003000"));
    EXPECT_EQ("FREQ=DAILY;UNTIL=20090228T233000Z;INTERVAL=1;WKST=MO", written(rule));
    ASSERT_EQ(0, rule.ParseRecur("FREQ=DAILY;UNTIL=20090228T233000Z"));
    EXPECT_EQ("FREQ=DAILY;UNTIL=20090228T233000Z;INTERVAL=1;WKST=MO", written(rule));
    // The extended form with colons loses its head to the prefix rule and fails to read.
    CRRULE prefixed;
    EXPECT_NE(0, prefixed.Set("FREQ=DAILY;UNTIL=2009-02-28T23:30:00Z"));
}

// 1 March 2009 is a Sunday, so a start that falls on the day before in GMT lands on Saturday, 28
// February.
struct ConvertCase {
    const char* zone;
    int hour;
    int minute;  // local start on 1 March 2009
    const char* pattern;
    const char* toGmt;  // the pattern handed back unchanged when the days agree
};

// A weekday rule moves across midnight when the start's local and GMT days differ, and only then.
TEST(RecurrenceTest, PatternsMoveAcrossMidnight) {
    // One hour ahead, 00:30 is the day before in GMT and SU becomes SA, but 01:30 is 00:30 GMT on
    // the same day, and the pattern comes back letter for letter, with neither prefix nor
    // canonical form. Two hours ahead, 01:30 crosses as well. Month day 1 becomes 28, and BYMONTH,
    // if given, goes from 3 to 2.
    const std::vector<ConvertCase> cases = {
        {"UTC", 0, 30, "FREQ=WEEKLY;BYDAY=SU", "FREQ=WEEKLY;BYDAY=SU"},
        {"Etc/GMT-1", 0, 30, "FREQ=WEEKLY;BYDAY=SU", "RRULE:FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SA;WKST=MO"},
        {"Etc/GMT-1", 1, 30, "FREQ=WEEKLY;BYDAY=SU", "FREQ=WEEKLY;BYDAY=SU"},
        {"Etc/GMT-2", 1, 30, "FREQ=WEEKLY;BYDAY=SU,MO", "RRULE:FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SA,SU;WKST=MO"},
        {"Etc/GMT-1", 0, 30, "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1",
         "RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=28;BYMONTH=2;WKST=MO"},
        {"Etc/GMT-1", 0, 30, "FREQ=MONTHLY;BYMONTHDAY=1",
         "RRULE:FREQ=MONTHLY;COUNT=0;INTERVAL=1;BYMONTHDAY=28;WKST=MO"},
        {"Etc/GMT-1", 0, 30, "FREQ=MONTHLY", "RRULE:FREQ=MONTHLY;COUNT=0;INTERVAL=1;WKST=MO"},
        {"Etc/GMT-1", 0, 30, "FREQ=MONTHLY;BYDAY=1SU,2SU", "RRULE:FREQ=MONTHLY;COUNT=0;INTERVAL=1;BYDAY=1SA,2SU;WKST=MO"},
        // A month outside 1..12 has no length: the entries stay (no read beyond the month table).
        {"Etc/GMT-1", 0, 30, "FREQ=YEARLY;BYMONTH=-56;BYMONTHDAY=1",
         "RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=1;BYMONTH=-56;WKST=MO"},
        {"Etc/GMT-1", 0, 30, "FREQ=HOURLY", "RRULE:"},
    };
    AssertRecorder asserts;
    for (const ConvertCase& c : cases) {
        ZoneScope zone(c.zone);
        ECDateTime start;
        ASSERT_EQ(0, start.Set(2009, 3, 1, c.hour, c.minute, 0));
        ECString out;
        ASSERT_EQ(0, ConvertPatternLocalToGMT(start, ECString(c.pattern), out, kCurrentTimeZone)) << c.pattern;
        EXPECT_EQ(c.toGmt, out.str()) << c.zone << " " << c.pattern;
    }
    // And back from GMT.
    ZoneScope zone("Etc/GMT-1");
    ECDateTime start;
    ASSERT_EQ(0, start.Set(2009, 3, 1, 0, 30, 0));
    ECString out;
    // The start stays local in this direction too; its GMT date is the Saturday, so SA moves
    // forward to SU.
    ASSERT_EQ(0, ConvertPatternGMTToLocal(start, ECString("FREQ=WEEKLY;BYDAY=SA"), out, kCurrentTimeZone));
    EXPECT_EQ("RRULE:FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SU;WKST=MO", out.str());
    ASSERT_EQ(0, ConvertPatternGMTToLocal(start, ECString("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28"), out, -1));
    EXPECT_EQ("RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=1;BYMONTH=3;WKST=MO", out.str());
    // A start without time is handed back unchanged.
    ECDateTime dateOnly;
    ASSERT_EQ(0, dateOnly.SetDate(2009, 3, 1));
    ASSERT_EQ(0, ConvertPatternLocalToGMT(dateOnly, ECString("FREQ=WEEKLY;BYDAY=SU"), out, -1));
    EXPECT_EQ("FREQ=WEEKLY;BYDAY=SU", out.str());
}

TEST(RecurrenceTest, MonthDayShiftsAtMonthEdges) {
    // Local start on the first of a month, one hour ahead: the GMT date is the month's last day before.
    ZoneScope zone("Etc/GMT-1");
    struct Case {
        int year, month;
        const char* pattern;
        const char* toGmt;
    };
    // The rule text names no year, so the leap day comes from the start: 1 March 2008 moves to 29
    // February. Negative days count from the end: -31 in January is the 1st, and the day before it
    // is -1 in December.
    const std::vector<Case> cases = {
        {2008, 3, "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1",
         "RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=29;BYMONTH=2;WKST=MO"},
        {2009, 1, "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=-31",
         "RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=-1;BYMONTH=12;WKST=MO"},
    };
    for (const Case& c : cases) {
        ECDateTime start;
        ASSERT_EQ(0, start.Set(c.year, c.month, 1, 0, 30, 0));
        ECString out;
        ASSERT_EQ(0, ConvertPatternLocalToGMT(start, ECString(c.pattern), out, -1));
        EXPECT_EQ(c.toGmt, out.str()) << c.pattern;
    }
    ECDateTime start;
    ASSERT_EQ(0, start.Set(2009, 1, 1, 0, 30, 0));
    ECString out;
    ASSERT_EQ(0, ConvertPatternGMTToLocal(start, ECString("FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=31"), out, -1));
    EXPECT_EQ("RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=1;BYMONTH=1;WKST=MO", out.str());
    // The start in January only decides that days move; the shift applies to the rule's own month:
    // the last day of April plus one is 1 May.
    ASSERT_EQ(0, ConvertPatternGMTToLocal(start, ECString("FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=-1"), out, -1));
    EXPECT_EQ("RRULE:FREQ=YEARLY;COUNT=0;INTERVAL=1;BYMONTHDAY=1;BYMONTH=5;WKST=MO", out.str());
}

}  // namespace
