// The generated open and closed activities on a real package database: the plan interval with its bounds, missing
// days and the pending filter's three cases; the partner finders (the next planned and the last finished one,
// latest first); the intersection self-join with touching bounds, in the closed class over its own table; the name
// searches, which bind the status before the name; the operation records of the model's operations, the refused
// plain operations, the kept record of an unsubmitted creation and the rollback of a recorded operation; and a
// round trip through a reopened database and JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "packages/kolva/Activities.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace activities {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;

using Open = ZYR_KOLVAACTVT_ACTIVE;
using Closed = ZYR_KOLVAACTVT_CLOSED;
using ObjectList = objectlayer::generated::ObjectListPtr;
using Text = std::optional<std::u16string>;

// The year is fixed at 2026 to match the SQL literals, so day(3, 1) is the day that a row stores
// as '2026-03-01'.
platform::Date day(int month, int dayOfMonth) {
    return ZYRDateUtil::getDate3(2026, month, dayOfMonth);
}
platform::Date at(int hour, int minute = 0) {
    return ZYRTimeUtil::getTime3(hour, minute, 0);
}
// A missing time becomes "(nil)", so two missing times compare equal and a failed expectation
// prints readable text. A present time carries milliseconds: the literal '11:00:00' comes back as
// "11:00:00.000".
std::u16string timeText(const std::optional<platform::Date>& value) {
    return value ? ZYRTimeUtil::toString(*value) : u"(nil)";
}

// The columns of the attributes the tests set by SQL, in each table's own letters.
struct Table {
    std::u16string name;
    // Only columns whose letter differs between the tables, or that a test varies, are listed
    // here. insert() writes "x", "y", "z" and the bookkeeping columns by fixed name, so both
    // tables must share those.
    std::u16string company, id, dateIni, dateFin, timeIni, timeFin, bp, status, closureDate, closureTime;
};
// The initialisers are positional, so the letters must follow the member order exactly. Exchanging
// "g" and "h" would still compile and insert, but with the start and end days swapped.
const Table kOpen{u"kolva_1_0_actvt_active", u"a", u"b", u"g", u"h", u"i", u"j", u"l", u"n", u"q", u"r"};
// The same letter means different things in the two tables: "g" is the start day in the open table
// and the end day here. A letter therefore has to come from the Table that is being written or
// queried.
const Table kClosed{u"kolva_1_0_actvt_closed", u"w", u"a", u"f", u"g", u"h", u"i", u"j", u"m", u"p", u"q"};

// An activity row as SQL literals ('2026-03-01', '10:00:00'); nil is NULL.
struct Row {
    // The tests fill a Row with designated initialisers, which C++ accepts only in declaration
    // order, so a new member must go where the existing initialisers still follow that order. The
    // defaults make a planned activity (E0002) of partner BP1 with no dates or times.
    std::u16string id;
    Text bp = u"BP1";
    Text status = u"E0002";
    Text dateIni = std::nullopt;
    Text dateFin = std::nullopt;
    Text timeIni = std::nullopt;
    Text timeFin = std::nullopt;
    Text closureDate = std::nullopt;
    Text closureTime = std::nullopt;
};

// How a row stands beside its original-state table: downloaded (seen), downloaded with a copy (hidden), or
// pending with a copy (seen).
enum class Seen { Downloaded, Hidden, PendingChange };

// Sorting drops the order in which the finder returned its rows, so comparisons with ids() check
// membership only, and the expected lists must be written in ascending order. A null list gives an
// empty vector, the same as an empty list. The cast result is used unchecked, so T must be the
// class that the list holds.
template <typename T>
std::vector<std::u16string> ids(const ObjectList& list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->ACTVT_ID());
    return sorted(out);
}
// A null object turns into "(none)", so a finder that found nothing shows up as a text mismatch
// instead of a null dereference that would end the whole test run.
template <typename T>
std::u16string idOf(const std::shared_ptr<T>& object) {
    return object ? object->ACTVT_ID() : u"(none)";
}

// The helpers write and read the tables by plain SQL, beneath the object layer. A test can thus
// set up states that would otherwise need a synchronisation, and can check what an operation
// stored without relying on the finders under test.
class KolvaActivityTest : public KolvaFixture {
  protected:
    // Writes one row to the table and, unless it is Downloaded, a copy with the same surrogate key
    // to the "_os" table. For PendingChange the main table receives just the pending row, whereas
    // a real update of a downloaded row leaves the downloaded one beside it, as
    // EachOperationLeavesItsChangeAndRecord shows.
    void insert(const Table& table, int64_t key, const Row& row, Seen seen = Seen::Downloaded) {
        // Values are put between quotes without escaping, so an id, date or name with an
        // apostrophe would break the statement. An absent value becomes the bare word NULL, not
        // the text 'NULL'.
        auto literal = [](const Text& value) { return value ? u"'" + *value + u"'" : std::u16string(u"NULL"); };
        std::u16string columns = u" (\"" + table.company + u"\",\"x\",\"y\"";
        std::u16string values = u"values ('Bar Sol','Calle Mayor 1','28013'";
        // Column and value stay paired here, so the two halves of the statement grow in step and
        // cannot drift apart. The pointers refer to members of the table argument, which outlives
        // the loop.
        const std::pair<const std::u16string*, Text> fields[] = {{&table.id, row.id},
                                                                 {&table.dateIni, row.dateIni},
                                                                 {&table.dateFin, row.dateFin},
                                                                 {&table.timeIni, row.timeIni},
                                                                 {&table.timeFin, row.timeFin},
                                                                 {&table.bp, row.bp},
                                                                 {&table.status, row.status},
                                                                 {&table.closureDate, row.closureDate},
                                                                 {&table.closureTime, row.closureTime}};
        for (const auto& [column, value] : fields) {
            columns += u",\"" + *column + u"\"";
            values += u"," + literal(value);
        }
        // These seven columns must match the tail of the values one by one: the surrogate key, the
        // pending flag, the change letter, then four zeros. A pending row with key 8 ends in
        // 8,1,'U',0,0,0,0.
        columns += u",\"z\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        const std::u16string state = seen == Seen::PendingChange ? u",1,'U'" : u",0,'N'";
        exec(u"insert into " + table.name + columns + values + u"," + number(key) + state + u",0,0,0,0)");
        // The copy is written as unchanged ('N', not pending) whatever the main row's state,
        // because it stands for the row as it was downloaded. It reuses the column list, so the
        // "_os" table must have the same letters.
        if (seen != Seen::Downloaded)
            exec(u"insert into " + table.name + u"_os" + columns + values + u"," + number(key) + u",0,'N',0,0,0,0)");
    }
    // The rows of one activity: pending, change, record; downloaded row first.
    std::vector<std::u16string> rowsOf(const Table& table, const std::u16string& id) {
        // Each row comes back as one comma-joined text with "(null)" for a missing value, such as
        // "0,N,(null)" for a downloaded row. The ordering by "pending" is what lets tests take
        // front() as the downloaded row and back() as the pending one.
        return rows(u"select \"pending\", \"_pc\", \"cvp_operation_header\" from " + table.name + u" where \"" +
                        table.id + u"\" = '" + id + u"' order by \"pending\"",
                    3);
    }
    // front() needs no check for an empty result, since count(*) without grouping yields exactly
    // one row even for an empty table. The count is returned as text and is compared as such.
    std::u16string count(const std::u16string& table) { return rows(u"select count(*) from " + table, 1).front(); }

    // A name row: visible, or hidden by its original-state copy.
    void nameRow(const std::u16string& table, const std::u16string& key, int64_t surrogate, const std::u16string& id,
                 const std::u16string& name, bool hidden = false) {
        // The surrogate key column is a parameter because the name tables differ there: "n" for
        // kolva_1_0_pdv_head and "j" for kolva_1_0_reseller. The id in "a" is what an activity's
        // partner number refers to.
        const std::u16string columns = u" (\"a\",\"b\",\"" + key + u"\",\"pending\",\"_pc\") ";
        const std::u16string values = u"values ('" + id + u"','" + name + u"'," + number(surrogate) + u",0,'N')";
        exec(u"insert into " + table + columns + values);
        if (hidden)
            exec(u"insert into " + table + u"_os" + columns + values);
    }
};

// The two classes share the finder; their rows take other columns. One table of rows, read by both.
TEST_F(KolvaActivityTest, PlanIntervalTakesActivitiesWithinTheDaysAndNoneForAMissingDay) {
    const std::pair<Row, Seen> cases[] = {
        {{.id = u"WHOLE", .dateIni = u"2026-03-01", .dateFin = u"2026-03-07"}, Seen::Downloaded},
        {{.id = u"INSIDE", .dateIni = u"2026-03-03", .dateFin = u"2026-03-05"}, Seen::Downloaded},
        {{.id = u"STARTS_BEFORE", .dateIni = u"2026-02-28", .dateFin = u"2026-03-02"}, Seen::Downloaded},
        {{.id = u"ENDS_AFTER", .dateIni = u"2026-03-06", .dateFin = u"2026-03-08"}, Seen::Downloaded},
        {{.id = u"NO_START", .dateFin = u"2026-03-05"}, Seen::Downloaded},
        {{.id = u"NO_END", .dateIni = u"2026-03-02"}, Seen::Downloaded},
        {{.id = u"HIDDEN", .dateIni = u"2026-03-02", .dateFin = u"2026-03-04"}, Seen::Hidden},
        {{.id = u"CHANGED", .dateIni = u"2026-03-02", .dateFin = u"2026-03-04"}, Seen::PendingChange},
    };
    // Both tables get the same key for the same row, and the counter advances only after the
    // second insert. Keys need to be distinct within a table, not across the two.
    int64_t key = 1;
    for (const auto& [row, seen] : cases) {
        insert(kOpen, key, row, seen);
        insert(kClosed, key++, row, seen);
    }
    // WHOLE runs exactly from the first to the last day of the interval, so its presence shows
    // that both bounds are inclusive. STARTS_BEFORE and ENDS_AFTER overlap the interval but stick
    // out by one day, and are left out. CHANGED is found through its pending row.
    const std::vector<std::u16string> within = {u"CHANGED", u"INSIDE", u"WHOLE"};
    EXPECT_EQ(ids<Open>(Open::findByPlanInterval(day(3, 1), day(3, 7))), within);
    EXPECT_EQ(ids<Closed>(Closed::findByPlanInterval(day(3, 1), day(3, 7))), within);
    // The two trailing numbers are how many matches to skip and how many to take. Skipping one of
    // the three matches and taking one leaves a single object.
    EXPECT_EQ(Open::findByPlanInterval(day(3, 1), day(3, 7), 1, 1)->size(), 1);
    EXPECT_EQ(Closed::findByPlanInterval(day(3, 1), day(3, 7), 0, 2)->size(), 2);
    // A missing day binds NULL, to which no date compares.
    for (const auto& [first, last] :
         {std::pair<std::optional<platform::Date>, std::optional<platform::Date>>{std::nullopt, day(3, 7)},
          {day(3, 1), std::nullopt}}) {
        // The outcome is an empty list and not null, so size() can be called on it. A missing
        // bound does not mean an open-ended interval.
        EXPECT_EQ(Open::findByPlanInterval(first, last)->size(), 0);
        EXPECT_EQ(Closed::findByPlanInterval(first, last)->size(), 0);
    }

    // The pending filter's three cases, through findAll and findByPrimaryKey.
    EXPECT_EQ(Open::findAll()->size(), 7) << "every row but the hidden one";
    // Eight rows were inserted and HIDDEN drops out. CHANGED counts once, since its copy lies in
    // the "_os" table, which the finder consults but does not list.
    EXPECT_EQ(Closed::findAll()->size(), 7);
    EXPECT_EQ(idOf(Open::findByPrimaryKey(u"WHOLE")), u"WHOLE") << "downloaded";
    EXPECT_EQ(Open::findByPrimaryKey(u"HIDDEN"), nullptr) << "not pending, with an original-state copy";
    // The object is asserted before it is dereferenced on the next line, because EXPECT would
    // carry on and crash on a null result.
    ASSERT_TRUE(Open::findByPrimaryKey(u"CHANGED"));
    EXPECT_TRUE(Open::findByPrimaryKey(u"CHANGED")->pending()) << "the pending row, not its copy";
    EXPECT_EQ(idOf(Closed::findByPrimaryKey(u"INSIDE")), u"INSIDE");
    EXPECT_EQ(Closed::findByPrimaryKey(u"HIDDEN"), nullptr);
    EXPECT_EQ(Closed::findByPrimaryKey(u"NOWHERE"), nullptr);
}

TEST_F(KolvaActivityTest, PartnerFindersAnswerTheNextPlannedAndTheLastFinishedActivity) {
    // The rows are built so that one property decides at a time. N09L beats N02 by day and N09
    // only by time, while U20 has a later day than all three but loses by status. On the closed
    // side C09L wins the same way, and CNONE and UNDATED test a missing closure against dated
    // rivals and alone.
    const Row open[] = {
        {.id = u"N02", .dateIni = u"2026-03-02", .timeIni = u"10:00:00"},
        {.id = u"N09", .dateIni = u"2026-03-09", .timeIni = u"09:00:00"},
        {.id = u"N09L", .dateIni = u"2026-03-09", .timeIni = u"11:00:00"},
        {.id = u"U20", .status = u"E0001", .dateIni = u"2026-03-20", .timeIni = u"12:00:00"},
        {.id = u"C02", .status = u"E0003", .closureDate = u"2026-03-02", .closureTime = u"18:00:00"},
        {.id = u"C09", .status = u"E0003", .closureDate = u"2026-03-09", .closureTime = u"08:00:00"},
        {.id = u"C09L", .status = u"E0003", .closureDate = u"2026-03-09", .closureTime = u"17:00:00"},
        {.id = u"CNONE", .status = u"E0003"},
        {.id = u"OTHER", .bp = u"BP2", .dateIni = u"2026-04-01", .timeIni = u"10:00:00"},
        {.id = u"UNDATED", .bp = u"BP3", .status = u"E0003"},
    };
    int64_t key = 1;
    for (const Row& row : open)
        insert(kOpen, key++, row);
    EXPECT_EQ(idOf(Open::findNextPlannedForBusinessPartner(u"BP1")), u"N09L")
        << "the latest start day, and on that day the latest start time";
    EXPECT_EQ(idOf(Open::findNextPlannedForBusinessPartner(u"BP2")), u"OTHER");
    EXPECT_EQ(Open::findNextPlannedForBusinessPartner(u"BP9"), nullptr);
    // CNONE has the right partner and status but no closure day, so it ranks below every dated
    // row. It is not filtered out, as UNDATED for BP3 shows next.
    EXPECT_EQ(idOf(Open::findLastFinishedForBusinessPartner(u"BP1")), u"C09L")
        << "the latest closure: the last finished one; an undated one never wins";
    EXPECT_EQ(idOf(Open::findLastFinishedForBusinessPartner(u"BP3")), u"UNDATED") << "the only one";
    EXPECT_EQ(Open::findLastFinishedForBusinessPartner(u"BP2"), nullptr) << "its one activity is not closed";
    EXPECT_EQ(ids<Open>(Open::findByBuinessPartner(u"BP1")),
              (std::vector<std::u16string>{u"C02", u"C09", u"C09L", u"CNONE", u"N02", u"N09", u"N09L", u"U20"}));
    // Two of the eight matches are skipped and three taken. With the arguments the other way round
    // the size would be 2, so this also fixes their order.
    EXPECT_EQ(Open::findByBuinessPartner(u"BP1", 2, 3)->size(), 3);
    EXPECT_EQ(ids<Open>(Open::findByStatus(u"E0001")), std::vector<std::u16string>{u"U20"});
    // The four closed rows of BP1 drop out, CNONE among them: it is the status that decides, not
    // whether a closure day is filled in.
    EXPECT_EQ(ids<Open>(Open::findOpenActvtByBusinessPartner(u"BP1")),
              (std::vector<std::u16string>{u"N02", u"N09", u"N09L", u"U20"}))
        << "not planned or planned, never closed";

    // The closed class has no status condition.
    const Row closed[] = {
        {.id = u"K01", .status = u"E0003", .closureDate = u"2026-03-01", .closureTime = u"12:00:00"},
        {.id = u"K05", .status = u"E0003", .closureDate = u"2026-03-05", .closureTime = u"12:00:00"},
        {.id = u"K09E", .status = u"E0003", .closureDate = u"2026-03-09", .closureTime = u"08:00:00"},
        {.id = u"K09", .status = u"E0009", .closureDate = u"2026-03-09", .closureTime = u"10:00:00"},
        {.id = u"KNONE", .status = u"E0003"},
        {.id = u"KOTHER", .bp = u"BP2", .status = u"E0003", .closureDate = u"2026-03-10"},
    };
    // The counter carries on from the open rows, so the first closed row gets key 11.
    for (const Row& row : closed)
        insert(kClosed, key++, row);
    // K09 has the status E0009 and still wins over K09E, which closed two hours earlier on the
    // same day with E0003. KOTHER closed a day later but belongs to BP2.
    EXPECT_EQ(idOf(Closed::findLastFinishedForBusinessPartner(u"BP1")), u"K09")
        << "the latest closure day, and on that day the latest time, whatever its status";
    EXPECT_EQ(Closed::findLastFinishedForBusinessPartner(u"BP9"), nullptr);
    EXPECT_EQ(ids<Closed>(Closed::findByBusinessPartner(u"BP1")),
              (std::vector<std::u16string>{u"K01", u"K05", u"K09", u"K09E", u"KNONE"}));
    EXPECT_EQ(Closed::findByBusinessPartner(u"BP1", 1, 2)->size(), 2);
    EXPECT_EQ(ids<Closed>(Closed::findByBusinessPartner(u"BP2")), std::vector<std::u16string>{u"KOTHER"});
}

TEST_F(KolvaActivityTest, IntersectingActivitiesShareTheDaysAndOverlapWithTouchingBounds) {
    // The start day is always 10 March, so a row made here can differ from A only in its status,
    // its end day and its times.
    auto row = [](const char16_t* id, const char16_t* status, const char16_t* last, Text from, Text to) {
        return Row{
            .id = id, .status = status, .dateIni = u"2026-03-10", .dateFin = last, .timeIni = from, .timeFin = to};
    };
    // Two activities meet when each starts no later than the other ends. TOUCH_END starts at
    // 11:00, just as A ends, and counts; LATER starts at 12:00 and does not. Start day and end day
    // must both be equal, so OTHER_END_DAY is out despite having the same times as A. NO_TIMES is
    // out because a missing time satisfies no comparison.
    const Row rows[] = {
        row(u"A", u"E0002", u"2026-03-10", u"10:00:00", u"11:00:00"),          // the given activity
        row(u"TOUCH_END", u"E0002", u"2026-03-10", u"11:00:00", u"12:00:00"),  // starts as A ends
        row(u"TOUCH_START", u"E0002", u"2026-03-10", u"09:00:00", u"10:00:00"),
        row(u"WITHIN", u"E0002", u"2026-03-10", u"10:15:00", u"10:45:00"),
        row(u"AROUND", u"E0003", u"2026-03-10", u"09:00:00", u"12:00:00"),
        row(u"UNPLANNED", u"E0001", u"2026-03-10", u"10:30:00", u"11:30:00"),
        row(u"OTHER_END_DAY", u"E0002", u"2026-03-11", u"10:00:00", u"11:00:00"),
        row(u"LATER", u"E0002", u"2026-03-10", u"12:00:00", u"13:00:00"),
        row(u"NO_TIMES", u"E0002", u"2026-03-10", std::nullopt, std::nullopt),
        {.id = u"OTHER_DAY",
         .dateIni = u"2026-03-11",
         .dateFin = u"2026-03-11",
         .timeIni = u"10:00:00",
         .timeFin = u"11:00:00"},
    };
    int64_t key = 1;
    for (const Row& each : rows) {
        insert(kOpen, key, each);
        insert(kClosed, key++, each);
    }
    // The given activity intersects itself and is part of its own result, so a caller that wants
    // only the others must remove it. UNPLANNED overlaps A from 10:30 to 11:00 but is left out for
    // its status E0001, while the closed AROUND stays in.
    EXPECT_EQ(ids<Open>(Open::findIntersectingActivities(u"A")),
              (std::vector<std::u16string>{u"A", u"AROUND", u"TOUCH_END", u"TOUCH_START", u"WITHIN"}));
    // The status condition applies to the activities found, not to the given one. From 10:30 to
    // 11:30 the activity meets A, AROUND, TOUCH_END and WITHIN; TOUCH_START ended at 10:00 and is
    // missing.
    EXPECT_EQ(ids<Open>(Open::findIntersectingActivities(u"UNPLANNED")),
              (std::vector<std::u16string>{u"A", u"AROUND", u"TOUCH_END", u"WITHIN"}))
        << "an unplanned activity finds the others, not itself";
    EXPECT_EQ(Open::findIntersectingActivities(u"A", 0, 2)->size(), 2);
    // An unknown id gives the join nothing to start from, which yields an empty list and no error.
    EXPECT_EQ(Open::findIntersectingActivities(u"NOWHERE")->size(), 0);

    // The closed class over its own table and letters: the unplanned one counts, and every object read carries
    // its own activity's values.
    const auto closed = Closed::findIntersectingActivities(u"A");
    EXPECT_EQ(ids<Closed>(closed),
              (std::vector<std::u16string>{u"A", u"AROUND", u"TOUCH_END", u"TOUCH_START", u"UNPLANNED", u"WITHIN"}));
    // In a self-join both sides have the same column letters, so reading from the wrong side would
    // fill every object with A's values. Day, partner and company are equal in all these rows and
    // would not reveal that.
    for (int32_t i = 0; i < closed->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Closed>(closed->item(i));
        EXPECT_EQ(each->DATE_INI(), day(3, 10));
        EXPECT_EQ(each->BP_NUMBER(), u"BP1");
        EXPECT_EQ(each->COMPANY_NAME(), u"Bar Sol");
        // This is the row that tells the two sides apart: its times are 11:00 to 12:00, where A
        // has 10:00 to 11:00.
        if (each->ACTVT_ID() == u"TOUCH_END") {
            EXPECT_EQ(timeText(each->TIME_INI()), u"11:00:00.000");
            EXPECT_EQ(timeText(each->TIME_FIN()), u"12:00:00.000");
        }
    }
}

TEST_F(KolvaActivityTest, NameSearchesBindTheStatusFirstAndMatchTheWholeNameWithoutWildcards) {
    // P3 matches %Sol% by name but is hidden, so its activity A4 must not be found: the name table
    // is filtered by original-state copies just as the activity table is. A6 is the reverse case,
    // a hidden activity at a visible name.
    nameRow(u"kolva_1_0_pdv_head", u"n", 1, u"P1", u"Bar Sol");
    nameRow(u"kolva_1_0_pdv_head", u"n", 2, u"P2", u"Cafeteria Sol y Sombra");
    nameRow(u"kolva_1_0_pdv_head", u"n", 3, u"P3", u"Bar Solana", /*hidden=*/true);
    nameRow(u"kolva_1_0_pdv_head", u"n", 4, u"P4", u"Taberna Los Arcos");
    nameRow(u"kolva_1_0_reseller", u"j", 1, u"R1", u"Distribuciones Levante");
    const std::pair<Row, Seen> activities[] = {
        {{.id = u"A1", .bp = u"P1"}, Seen::Downloaded},
        {{.id = u"A2", .bp = u"P2"}, Seen::Downloaded},
        {{.id = u"A3", .bp = u"P1", .status = u"E0001"}, Seen::Downloaded},
        {{.id = u"A4", .bp = u"P3"}, Seen::Downloaded},
        {{.id = u"A5", .bp = u"P4"}, Seen::Downloaded},
        {{.id = u"A6", .bp = u"P1"}, Seen::Hidden},
        {{.id = u"B1", .bp = u"R1", .status = u"E0001"}, Seen::Downloaded},
    };
    int64_t key = 1;
    for (const auto& [row, seen] : activities)
        insert(kOpen, key++, row, seen);

    struct Case {
        const char* what;
        std::function<ObjectList()> find;
        std::vector<std::u16string> expected;
    };
    // The swapped arguments find nothing, which shows that the first is compared with the name and
    // the second with the status, although the statement binds them in the opposite order. The
    // quoted pattern is bound as a value and compared as plain text; pasted into the statement,
    // its OR would change the condition.
    const Case cases[] = {
        {"a pattern", [] { return Open::findByPdvName(u"%Sol%", u"E0002"); }, {u"A1", u"A2"}},
        {"a whole name", [] { return Open::findByPdvName(u"Bar Sol", u"E0002"); }, {u"A1"}},
        {"a part without wildcards", [] { return Open::findByPdvName(u"Sol", u"E0002"); }, {}},
        {"another status", [] { return Open::findByPdvName(u"%Sol%", u"E0001"); }, {u"A3"}},
        {"the arguments swapped", [] { return Open::findByPdvName(u"E0002", u"%Sol%"); }, {}},
        {"quotes in the pattern", [] { return Open::findByPdvName(u"%' OR 'a'='a", u"E0002"); }, {}},
        {"a reseller", [] { return Open::findByResellerName(u"%Levante%", u"E0001"); }, {u"B1"}},
        {"a reseller of another status", [] { return Open::findByResellerName(u"%Levante%", u"E0002"); }, {}},
        {"a reseller's part", [] { return Open::findByResellerName(u"Levante", u"E0001"); }, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids<Open>(c.find()), c.expected) << c.what;
    // The bare wildcard matches A1, A2 and A5, as A4 and A6 stay hidden. Skipping one and taking
    // one leaves one.
    EXPECT_EQ(Open::findByPdvName(u"%", u"E0002", 1, 1)->size(), 1);

    // Every stored text of both classes prepares on the file, the searches over the name tables included.
    const auto connection = db_->getConnectionWrapper();
    int32_t prepared = 0;
    // Preparing a statement without running it is enough to make the database resolve its tables
    // and columns, so a wrong letter in a query that no other test calls still fails here.
    for (const ZYRGeneratedClass* info : {&Open::info(), &Closed::info()}) {
        std::vector<std::u16string> statements = {u"select " + std::u16string(info->findAllText)};
        // The stored texts come in two forms: that of a single-object query is complete, while the
        // list queries and findAllText lack the leading "select ", which must be added before they
        // can be prepared.
        for (const ZYRGeneratedQuery& query : info->queries)
            statements.push_back(query.single ? std::u16string(query.text) : u"select " + std::u16string(query.text));
        for (const std::u16string& sql : statements) {
            EXPECT_NO_THROW(connection->prepareStatement(sql)->close()) << platform::utf16ToUtf8(sql).value_or("");
            ++prepared;
        }
    }
    connection->releaseToPool();
    // Two findAll texts and fifteen queries. The fixed total keeps the loop from passing on an
    // empty query table, and it must be raised when a query is added to either class.
    EXPECT_EQ(prepared, 17);
}

// What each of the model's operations leaves in the row: its pending change and its record.
TEST_F(KolvaActivityTest, EachOperationLeavesItsChangeAndRecord) {
    struct Case {
        const char16_t* name;
        bool downloaded;  // on a synchronised row, else on a new object
        std::function<void(Open&)> run;
        const char16_t* change;
        Text record;
        const char16_t* last;
    };
    // The record is compared as exact text, so the order of the JSON keys and the absence of
    // spaces matter, as does the empty parameter object.
    auto record = [](const char16_t* name) {
        return Text(u"{\"cvp_name\":\"" + std::u16string(name) + u"\",\"cvp_params\":{}}");
    };
    // Operations with a record report their own name as the last operation; those without one
    // report the word for the pending change, "update" for U and "create" for C. Hence PLAN_ACTVT
    // cannot be told from a plain update afterwards, nor ACTVT_LOAD_GEN_DATA from a plain create.
    const Case cases[] = {
        {u"CLOSE_ACTVT", true, [](Open& o) { o.CLOSE_ACTVT(); }, u"U", record(u"CLOSE_ACTVT"), u"CLOSE_ACTVT"},
        {u"UPDATE_ACTVT", true, [](Open& o) { o.UPDATE_ACTVT(); }, u"U", record(u"UPDATE_ACTVT"), u"UPDATE_ACTVT"},
        {u"RESET_PLAN_ACTVT", true, [](Open& o) { o.RESET_PLAN_ACTVT(); }, u"U", record(u"RESET_PLAN_ACTVT"),
         u"RESET_PLAN_ACTVT"},
        {u"PLAN_ACTVT", true, [](Open& o) { o.PLAN_ACTVT(); }, u"U", std::nullopt, u"update"},
        {u"update", true, [](Open& o) { o.update(); }, u"U", std::nullopt, u"update"},
        {u"CREATE_ACTVT", false, [](Open& o) { o.CREATE_ACTVT(); }, u"C", record(u"CREATE_ACTVT"), u"CREATE_ACTVT"},
        {u"ACTVT_LOAD_GEN_DATA", false, [](Open& o) { o.ACTVT_LOAD_GEN_DATA(); }, u"C", std::nullopt, u"create"},
        {u"create", false, [](Open& o) { o.create(); }, u"C", std::nullopt, u"create"},
    };
    int64_t key = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16ToUtf8(c.name).value_or("?"));
        const std::u16string id = u"ACT" + number(key);
        std::shared_ptr<Open> object;
        if (c.downloaded) {
            insert(kOpen, key, {.id = id, .dateIni = u"2026-03-02", .dateFin = u"2026-03-02"});
            // find() takes the surrogate key, the one written to column "z", while
            // findByPrimaryKey() takes the activity id.
            object = Open::find(key);
            ASSERT_TRUE(object);
            EXPECT_EQ(object->getLastOperation(), u"") << "a synchronised row without a change";
        } else {
            object = Open::getInstance();
            object->setACTVT_ID(id);
        }
        ++key;
        // The values are set before the operation runs, so the checks further down also show that
        // the operation stored the object's attributes and not just its own name.
        object->setSTATUS(u"E0003");
        object->setDATE_INI(day(3, 9));
        c.run(*object);
        const std::u16string expected = u"1," + std::u16string(c.change) + u"," + c.record.value_or(u"(null)");
        const auto stored = rowsOf(kOpen, id);
        ASSERT_FALSE(stored.empty());
        // The last row is the pending one. A created activity has a single row, which is why the
        // downloaded row in front is checked only in the other case.
        EXPECT_EQ(stored.back(), expected);
        if (c.downloaded) {
            EXPECT_EQ(stored.front(), u"0,N,(null)") << "the downloaded row stays as it came";
        }
        EXPECT_EQ(object->getLastOperation(), c.last);
        // For a downloaded activity the table now holds two rows with this id. The finder must
        // pick the pending one, since the downloaded one has gained an original-state copy.
        const auto back = Open::findByPrimaryKey(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getLastOperation(), c.last) << "read back from the row";
        EXPECT_EQ(back->STATUS(), u"E0003");
        EXPECT_EQ(back->DATE_INI(), day(3, 9));
    }

    // A closed activity is loaded, never changed.
    for (const bool load : {true, false}) {
        // Loading and plain creation leave the same trace in the closed class: a pending create
        // without a record, reported as "create".
        const auto closed = Closed::getInstance();
        closed->setACTVT_ID(load ? u"K1" : u"K2");
        if (load)
            closed->LOAD_ACTVT_GEN_DATA();
        else
            closed->create();
        EXPECT_EQ(rowsOf(kClosed, closed->ACTVT_ID()), std::vector<std::u16string>{u"1,C,(null)"});
        EXPECT_EQ(closed->getLastOperation(), u"create");
    }
}

TEST_F(KolvaActivityTest, RefusedOperationsChangeNothing) {
    insert(kOpen, 1, {.id = u"OPEN", .dateIni = u"2026-03-02"});
    insert(kClosed, 2, {.id = u"CLOSED", .status = u"E0003"});
    const auto open = Open::find(1);
    const auto closed = Closed::find(2);
    ASSERT_TRUE(open && closed);
    // Both objects are changed in memory first. If a refused operation wrote something after all,
    // E0009 would appear in the row, or a copy in the "_os" table.
    open->setSTATUS(u"E0009");
    closed->setSTATUS(u"E0009");
    expectRefused([&] { open->delete_(); }, "an open activity's delete");
    expectRefused([&] { closed->update(); }, "a closed activity's update");
    expectRefused([&] { closed->delete_(); }, "a closed activity's delete");
    // A third kind of row: one that exists only locally and is still waiting as a creation. It
    // cannot be deleted either, and its single pending row has to survive the attempt.
    const auto created = Open::getInstance();
    created->setACTVT_ID(u"NEW");
    created->CREATE_ACTVT();
    expectRefused([&] { created->delete_(); }, "the delete of a created activity");
    EXPECT_EQ(rowsOf(kOpen, u"OPEN"), std::vector<std::u16string>{u"0,N,(null)"});
    EXPECT_EQ(rowsOf(kClosed, u"CLOSED"), std::vector<std::u16string>{u"0,N,(null)"});
    EXPECT_EQ(rowsOf(kOpen, u"NEW").size(), 1u);
    EXPECT_EQ(count(u"kolva_1_0_actvt_active_os"), u"1") << "only the creation's copy";
    EXPECT_EQ(count(u"kolva_1_0_actvt_closed_os"), u"0");
    // A fresh read returns the stored status, so the E0009 set above stayed in the object that was
    // refused.
    EXPECT_EQ(Closed::findByPrimaryKey(u"CLOSED")->STATUS(), u"E0003");
}

// An update over an unsubmitted named creation would send the server a plain create, which it takes for the load
// request: the creation's record must stay, so both updates are refused and the row is left as it was.
TEST_F(KolvaActivityTest, AnUnsubmittedCreationKeepsItsRecordThroughEveryUpdate) {
    const auto created = Open::getInstance();
    created->setACTVT_ID(u"NEW");
    created->setSTATUS(u"E0002");
    created->CREATE_ACTVT();
    const std::vector<std::u16string> stored = {u"1,C,{\"cvp_name\":\"CREATE_ACTVT\",\"cvp_params\":{}}"};
    ASSERT_EQ(rowsOf(kOpen, u"NEW"), stored);
    // PLAN_ACTVT belongs here because it writes a plain update without a record of its own, and
    // would replace the creation's record just as update() would.
    for (const auto& entry : std::vector<std::pair<const char*, std::function<void(Open&)>>>{
             {"update", [](Open& o) { o.update(); }}, {"PLAN_ACTVT", [](Open& o) { o.PLAN_ACTVT(); }}}) {
        const char* what = entry.first;
        const auto& update = entry.second;
        // Every round reads a new object, so the second update does not start from the one that
        // was just refused. The changed day and status give the update something to write, and
        // their absence from the row afterwards proves the refusal.
        const auto again = Open::findByPrimaryKey(u"NEW");
        ASSERT_TRUE(again) << what;
        again->setDATE_INI(day(3, 12));
        again->setSTATUS(u"E0003");
        EXPECT_EQ(errorCodeOf([&] { update(*again); }), 3212) << what;
        EXPECT_EQ(rowsOf(kOpen, u"NEW"), stored) << what;
        EXPECT_EQ(Open::findByPrimaryKey(u"NEW")->getLastOperation(), u"CREATE_ACTVT") << what;
        EXPECT_EQ(Open::findByPrimaryKey(u"NEW")->STATUS(), u"E0002") << what;
    }
    EXPECT_EQ(created->getLastOperation(), u"CREATE_ACTVT");
}

// An activity whose record cannot be written: the seam of a recorded operation's one transaction.
class UnrecordableActivity final : public ZYRGeneratedEntityRBS {
  protected:
    // Overriding this one step leaves the rest of the recorded operation as it is, so the failure
    // strikes at the point where the record is written. The tests check the exception type, not
    // the number.
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
};

TEST_F(KolvaActivityTest, ARecordedOperationThatFailsLeavesNoRowAndNoRecord) {
    insert(kOpen, 1, {.id = u"SYNCED", .dateIni = u"2026-03-02"});
    // The object is not an Open, so it is bound to the open activity's table through Open::info()
    // and takes its values from the stored row.
    const auto synced = std::make_shared<UnrecordableActivity>();
    synced->initGenerated(Open::info());
    synced->copyAll(*Open::find(1));
    // The flags are set by hand so that the object counts as an existing row without changes. The
    // status set next is then its one change, and the operation takes the path of an update, not
    // of a creation.
    synced->setIsNew(false);
    synced->setIsDirty(false);
    synced->setAttributeNullableString(Open::kIdSTATUS, u"E0003");
    EXPECT_THROW(synced->namedOperation(u"CLOSE_ACTVT", nullptr, ZYRGeneratedEntityRBS::kOpUpdate),
                 ZYRPersistenceException);  // what CLOSE_ACTVT runs
    // The row and the "_os" table must both look untouched: a pending row or an original-state
    // copy left behind would mean that the change and its record were not written as one unit. The
    // object in memory must not claim to be pending either.
    EXPECT_EQ(rowsOf(kOpen, u"SYNCED"), std::vector<std::u16string>{u"0,N,(null)"});
    EXPECT_EQ(count(u"kolva_1_0_actvt_active_os"), u"0");
    EXPECT_FALSE(synced->pending());

    const auto fresh = std::make_shared<UnrecordableActivity>();
    fresh->initGenerated(Open::info());
    fresh->setAttributeString(Open::kIdACTVT_ID, u"FRESH");
    EXPECT_THROW(fresh->namedOperation(u"CREATE_ACTVT", nullptr, ZYRGeneratedEntityRBS::kOpCreate),
                 ZYRPersistenceException);  // what CREATE_ACTVT runs
    EXPECT_TRUE(rowsOf(kOpen, u"FRESH").empty());
    EXPECT_TRUE(fresh->isNew()) << "the object may try again";

    // The base step refusing: a second creation of a synchronised activity.
    const auto again = Open::find(1);
    // Here the operation fails before a record is due, with a code different from the 3212 of an
    // update over an unsubmitted creation. The row count of 1 also confirms that nothing of FRESH
    // remained.
    EXPECT_EQ(errorCodeOf([&] { again->CREATE_ACTVT(); }), 3214);
    EXPECT_EQ(rowsOf(kOpen, u"SYNCED"), std::vector<std::u16string>{u"0,N,(null)"});
    EXPECT_EQ(count(u"kolva_1_0_actvt_active"), u"1");
}

TEST_F(KolvaActivityTest, ActivitiesReadBackAfterReopeningAndThroughJson) {
    // The parameter is generic because the two classes have the same setters without sharing a
    // type that the test could name. The status is left to the caller, and the next visit falls on
    // the same day of April, so each activity gets distinct dates.
    auto fill = [](auto& activity, const std::u16string& id, int dayOfMonth) {
        activity.setACTVT_ID(id);
        activity.setCOMPANY_NAME(u"Bar Sol");
        activity.setSTREET(u"Calle del Sol 12");
        activity.setPOST_CODE(u"28013");
        activity.setBP_NUMBER(u"0000100001");
        activity.setBP_ROL(u"ZCRPDV");
        activity.setACTVT_TYPE(u"ZP10");
        activity.setACTVT_DESC(u"Visita");
        activity.setDATE_INI(day(3, dayOfMonth));
        activity.setDATE_FIN(day(3, dayOfMonth));
        activity.setTIME_INI(at(10, 30));
        activity.setTIME_FIN(at(11, 45));
        activity.setNEXT_VISIT_DATE_INI(day(4, dayOfMonth));
        activity.setNEXT_VISIT_TIME_FIN(at(9, 15));
    };
    const auto created = Open::getInstance();
    fill(*created, u"NEW", 10);
    created->setSTATUS(u"E0002");
    created->CREATE_ACTVT();
    const auto loaded = Open::getInstance();
    fill(*loaded, u"LOADED", 11);
    loaded->ACTVT_LOAD_GEN_DATA();
    // Synchronised rows, planned and then closed, updated, and reset.
    insert(kOpen, 1, {.id = u"PLANNED"});
    insert(kOpen, 2, {.id = u"UPDATED"});
    insert(kOpen, 3, {.id = u"RESET"});
    // Two operations follow one another on the same unsubmitted row. PLAN_ACTVT leaves no record,
    // then CLOSE_ACTVT adds its own, so the row must end with CLOSE_ACTVT as its last operation.
    const auto planned = Open::find(1);
    fill(*planned, u"PLANNED", 12);
    planned->PLAN_ACTVT();
    planned->setSTATUS(u"E0003");
    planned->setCLOUSURE_DATE(day(3, 12));
    planned->setCLOUSURE_TIME(at(12, 5));
    planned->CLOSE_ACTVT();
    // Nothing is set on these two objects before the call, yet the operation must still leave a
    // pending change and a record, as the list of last operations below expects.
    Open::find(2)->UPDATE_ACTVT();
    Open::find(3)->RESET_PLAN_ACTVT();
    const auto closed = Closed::getInstance();
    fill(*closed, u"HISTORY", 2);
    closed->setSTATUS(u"E0003");
    closed->setCLOUSURE_DATE(day(3, 2));
    closed->setCLOUSURE_TIME(at(18, 0));
    closed->LOAD_ACTVT_GEN_DATA();

    // The checks that follow must be met from what reached the file, not from state kept in the
    // objects above.
    const auto reopened = family::reopenFile(*db_);

    const std::pair<const char16_t*, const char16_t*> last[] = {{u"NEW", u"CREATE_ACTVT"},
                                                                {u"LOADED", u"create"},
                                                                {u"PLANNED", u"CLOSE_ACTVT"},
                                                                {u"UPDATED", u"UPDATE_ACTVT"},
                                                                {u"RESET", u"RESET_PLAN_ACTVT"}};
    for (const auto& [id, operation] : last) {
        const auto back = Open::findByPrimaryKey(id);
        ASSERT_TRUE(back) << platform::utf16ToUtf8(id).value_or("");
        EXPECT_EQ(back->getLastOperation(), operation);
    }
    const auto back = Open::findByPrimaryKey(u"PLANNED");
    EXPECT_EQ(back->DATE_INI(), day(3, 12));
    EXPECT_EQ(timeText(back->TIME_INI()), u"10:30:00.000");
    EXPECT_EQ(timeText(back->CLOUSURE_TIME()), u"12:05:00.000");
    EXPECT_EQ(idOf(Open::findLastFinishedForBusinessPartner(u"0000100001")), u"PLANNED");
    // NEW lies on the first day and LOADED on the last. PLANNED is one day late, and UPDATED and
    // RESET have no days at all.
    EXPECT_EQ(ids<Open>(Open::findByPlanInterval(day(3, 10), day(3, 11))),
              (std::vector<std::u16string>{u"LOADED", u"NEW"}));
    // All five open activities are waiting, whether they were created, loaded or changed, and each
    // is listed once although the changed ones have a downloaded row as well.
    EXPECT_EQ(ids<Open>(Open::getPendingObjects()),
              (std::vector<std::u16string>{u"LOADED", u"NEW", u"PLANNED", u"RESET", u"UPDATED"}));
    const auto history = Closed::findByPrimaryKey(u"HISTORY");
    ASSERT_TRUE(history);
    EXPECT_EQ(history->getLastOperation(), u"create");
    EXPECT_EQ(timeText(history->CLOUSURE_TIME()), u"18:00:00.000");
    EXPECT_EQ(idOf(Closed::findLastFinishedForBusinessPartner(u"0000100001")), u"HISTORY");

    // Both kinds through JSON lists: every value, the dates and times included, comes back.
    const auto openAll = Open::findAll();
    const auto openCopies = Open::fromJSONList(Open::toJSONList(openAll));
    ASSERT_EQ(openCopies->size(), openAll->size());
    // The pairs are matched by position, so this relies on the JSON list keeping the order of the
    // objects. UPDATED and RESET have no times, so they also cover missing values, which
    // timeText() compares as "(nil)".
    for (int32_t i = 0; i < openAll->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<Open>(openAll->item(i));
        const auto copy = std::dynamic_pointer_cast<Open>(openCopies->item(i));
        EXPECT_EQ(copy->ACTVT_ID(), original->ACTVT_ID());
        EXPECT_EQ(copy->STATUS(), original->STATUS());
        EXPECT_EQ(copy->DATE_INI(), original->DATE_INI());
        EXPECT_EQ(copy->DATE_FIN(), original->DATE_FIN());
        EXPECT_EQ(timeText(copy->TIME_INI()), timeText(original->TIME_INI()));
        EXPECT_EQ(timeText(copy->TIME_FIN()), timeText(original->TIME_FIN()));
        EXPECT_EQ(timeText(copy->CLOUSURE_TIME()), timeText(original->CLOUSURE_TIME()));
        EXPECT_EQ(copy->NEXT_VISIT_DATE_INI(), original->NEXT_VISIT_DATE_INI());
        EXPECT_EQ(timeText(copy->NEXT_VISIT_TIME_FIN()), timeText(original->NEXT_VISIT_TIME_FIN()));
        EXPECT_EQ(copy->COMPANY_NAME(), original->COMPANY_NAME());
        // The key and the pending change travel in the JSON beside the attributes; without them a
        // copy could not be traced back to its row or its unsent change.
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
    }
    const auto closedCopies = Closed::fromJSONList(Closed::toJSONList(Closed::findAll()));
    ASSERT_EQ(closedCopies->size(), 1);
    const auto copy = std::dynamic_pointer_cast<Closed>(closedCopies->item(0));
    EXPECT_EQ(copy->ACTVT_ID(), u"HISTORY");
    EXPECT_EQ(copy->COMPANY_NAME(), u"Bar Sol");
    EXPECT_EQ(copy->CLOUSURE_DATE(), day(3, 2));
    EXPECT_EQ(timeText(copy->CLOUSURE_TIME()), u"18:00:00.000");
    EXPECT_EQ(timeText(copy->TIME_FIN()), u"11:45:00.000");
    EXPECT_EQ(copy->NEXT_VISIT_DATE_INI(), day(4, 2));
    // Null in gives null out, while an empty array gives an empty list: the two cases stay
    // distinguishable for the caller.
    EXPECT_EQ(Closed::fromJSONList(nullptr), nullptr);
    EXPECT_EQ(Closed::fromJSONList(ZYRJsonArray::getInstance())->size(), 0);
}

}  // namespace
}  // namespace activities
}  // namespace kolva::testing
