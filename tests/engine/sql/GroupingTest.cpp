// Aggregates with and without GROUP BY, HAVING, and the grouping operators' moves, end to end through the
// SQL kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "UnindexedCopy.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;

class GroupingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run([] {
            kitCreateTable("t", {{"id", kCVInteger}, {"g", kCVInteger, 0, true}, {"v", kCVInteger, 0, true}},
                           {{{0}}, {{1}, 0, 8, "gx"}});
            kitCreateTable("e", {{"id", kCVInteger}, {"v", kCVInteger, 0, true}}, {{{0}}});
            // Group keys 1,1,2,3,3,3 and a NULL group, inserted out of order.
            const int64_t rows[][3] = {{1, 3, 5}, {2, 1, 10}, {3, 2, 7}, {4, 3, 1}, {5, 1, 20}, {6, 3, 2}};
            for (const auto& r : rows)
                kitInsert("t", {r[0], r[1], r[2]});
            kitInsert("t", {int64_t{7}, {}, int64_t{100}});
            kitInsert("t", {int64_t{8}, {}, {}});
            // tc: the same rows without an index; w joins t (t_id) with a key k indexed alone.
            kitCreateTable("tc", {{"id", kCVInteger}, {"g", kCVInteger, 0, true}, {"v", kCVInteger, 0, true}}, {});
            for (const auto& r : rows)
                kitInsert("tc", {r[0], r[1], r[2]});
            kitInsert("tc", {int64_t{7}, {}, int64_t{100}});
            kitInsert("tc", {int64_t{8}, {}, {}});
            kitCreateTable("w", {{"id", kCVInteger}, {"t_id", kCVInteger}, {"k", kCVInteger, 0, true}},
                           {{{0}}, {{2}, 0, 8, "kx"}});
            const int64_t joined[][3] = {{1, 2, 1}, {2, 5, 2}, {3, 2, 2}, {4, 5, 1}, {5, 4, 1}, {6, 1, 1}, {7, 2, 1}};
            for (const auto& r : joined)
                kitInsert("w", {r[0], r[1], r[2]});
        }),
                  0);
    }

    // The plan over t, after the query gave the same rows over its unindexed copy tc ("{t}" in the text).
    std::string SameAsUnindexed(const std::string& text) { return planIfSameAsUnindexed(kit_, text, "t", "tc"); }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        return rows;
    }

    std::string Plan(const char* sql) { return kit_.plan(sql); }

    // The first select item of each row fetched by the moves (1 forward, -1 backward), "." where none came.
    std::string Moves(const char* sql, std::initializer_list<int> moves) {
        std::string seen;
        kit_.run([&] {
            CVStatement st;
            ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), sql, kCVCompileNormal));
            auto* cursor = cvStatementOpenCursor(&st);
            ASSERT_NE(cursor, nullptr);
            for (int move : moves) {
                if (cvCursorFetch(cursor, false, move) == nullptr) {
                    seen += '.';
                    continue;
                }
                CVExprNode* item = cvStatementSelectItem(&st, 1);
                seen += (item->flags & kCVNodeNull)
                            ? std::string("N")
                            : std::to_string(*reinterpret_cast<int32_t*>(item->ValueAddress(&st)));
            }
            cvStatementCloseCursor(&st);
            cvStatementDrop(&st);
        });
        return seen;
    }

    SqlKit kit_;
};

TEST_F(GroupingTest, AggregatesWithoutGroupBy) {
    EXPECT_EQ(Query("SELECT count(*), count(v), sum(v), min(v), max(v) FROM t"), (Rows{{"8", "7", "145", "1", "100"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t WHERE g = 3"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT sum(v) + sum(v), max(v) - min(v) FROM t WHERE g = 1"), (Rows{{"60", "10"}}));
    EXPECT_EQ(Query("SELECT count(DISTINCT g), count(*) FROM t"), (Rows{{"3", "8"}}));
}

TEST_F(GroupingTest, OverAnEmptyTableCountIsZeroAndTheOthersNull) {
    EXPECT_EQ(Query("SELECT count(*), count(v), sum(v), avg(v), min(v), max(v) FROM e"),
              (Rows{{"0", "0", "NULL", "NULL", "NULL", "NULL"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t WHERE id > 100"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM e"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT v, count(*) FROM e GROUP BY v"), Rows{});
}

TEST_F(GroupingTest, GroupByWithNullGroupAndAverage) {
    EXPECT_EQ(Query("SELECT g, count(*), sum(v), min(v) FROM t GROUP BY g ORDER BY g"),
              (Rows{{"NULL", "2", "100", "100"}, {"1", "2", "30", "10"}, {"2", "1", "7", "7"}, {"3", "3", "8", "1"}}));
    Rows avg = Query("SELECT avg(v) FROM t WHERE g = 1");
    ASSERT_EQ(avg.size(), 1u);
    EXPECT_EQ(std::stod(avg[0][0]), 15.0);
}

TEST_F(GroupingTest, GroupByExpressionAndOrderByAggregate) {
    EXPECT_EQ(Query("SELECT g + 1, count(*) FROM t WHERE g IS NOT NULL GROUP BY g + 1 ORDER BY 2 DESC, 1"),
              (Rows{{"4", "3"}, {"2", "2"}, {"3", "1"}}));
    EXPECT_EQ(Query("SELECT g, sum(v) FROM t GROUP BY g ORDER BY sum(v) DESC"),
              (Rows{{"NULL", "100"}, {"1", "30"}, {"3", "8"}, {"2", "7"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t GROUP BY g ORDER BY g DESC"), (Rows{{"3"}, {"1"}, {"2"}, {"2"}}))
        << "an order by a group key that is not selected";
    EXPECT_EQ(Query("SELECT g FROM t WHERE g IS NOT NULL GROUP BY g ORDER BY count(*) DESC, g"),
              (Rows{{"3"}, {"1"}, {"2"}}));
    EXPECT_EQ(Query("SELECT v, count(*) FROM t WHERE v < 8 GROUP BY v ORDER BY v DESC"),
              (Rows{{"7", "1"}, {"5", "1"}, {"2", "1"}, {"1", "1"}}));
    EXPECT_EQ(Query("SELECT g, count(DISTINCT v / 5) FROM t GROUP BY g ORDER BY g"),
              (Rows{{"NULL", "1"}, {"1", "2"}, {"2", "1"}, {"3", "2"}}));
}

TEST_F(GroupingTest, HavingFiltersGroups) {
    EXPECT_EQ(Query("SELECT g, count(*) FROM t GROUP BY g HAVING count(*) > 1 AND g IS NOT NULL ORDER BY g"),
              (Rows{{"1", "2"}, {"3", "3"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t HAVING count(*) > 100"), Rows{});
}

TEST_F(GroupingTest, DistinctOverGroupsAndTopOverGroups) {
    EXPECT_EQ(Query("SELECT DISTINCT count(*) FROM t GROUP BY g ORDER BY 1"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(Query("SELECT TOP 2 START AT 2 g FROM t GROUP BY g ORDER BY g DESC"), (Rows{{"2"}, {"1"}}));
}

TEST_F(GroupingTest, GroupsFetchBackwardAndAcrossAChangeOfDirection) {
    // Over the index on g and over a temporary table sorted by g + 0.
    for (const char* sql :
         {"SELECT g FROM t WHERE g IS NOT NULL GROUP BY g", "SELECT g + 0 FROM t WHERE g IS NOT NULL GROUP BY g + 0"}) {
        EXPECT_EQ(Moves(sql, {1, 1, 1, 1}), "123.") << sql;
        EXPECT_EQ(Moves(sql, {1, 1, 1, 1, -1, -1, -1, -1}), "123.321.") << sql;
        EXPECT_EQ(Moves(sql, {1, 1, -1, 1, 1}), "12123") << sql;
    }
    EXPECT_EQ(Moves("SELECT count(*) FROM t", {1, 1, -1, -1}), "8.8.");
}

TEST_F(GroupingTest, PlanShowsTheGroupingOperators) {
    EXPECT_EQ(Plan("SELECT count(*) FROM t"), "count(*)");
    EXPECT_EQ(Plan("SELECT count(*) FROM t WHERE v > 1"), "group-single[filter[scan(t)]]");
    EXPECT_EQ(Plan("SELECT count(*), max(v) FROM t"), "group-single[scan(t)]");
    EXPECT_EQ(Plan("SELECT g, count(*) FROM t WHERE v > 0 GROUP BY g"), "group-by[filter[scan(t,gx)]]")
        << "the index delivers the groups";
    EXPECT_EQ(Plan("SELECT v, count(*) FROM t GROUP BY v"), "temp[scan(t)]")
        << "one row per group, accumulated in a temporary table";
    EXPECT_EQ(Plan("SELECT count(DISTINCT v) FROM t GROUP BY g"), "group-by[temp[scan(t)]]")
        << "the DISTINCT argument needs its own order within the groups";
    EXPECT_EQ(Plan("SELECT v FROM t GROUP BY v HAVING count(*) > 1 ORDER BY v"), "filter[temp[scan(t)]]")
        << "the table keyed by the group key also gives the order";
}

TEST_F(GroupingTest, IndexesDeliverTheGroupsAndOneSortServesGroupingAndOrder) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT g, count(*), sum(v) FROM {t} GROUP BY g", "group-by[scan(t,gx)]"},
        {"SELECT g, count(*) FROM {t} GROUP BY g ORDER BY g", "group-by[scan(t,gx)]"},
        {"SELECT g, count(*) FROM {t} GROUP BY g ORDER BY g DESC", "group-by[index-scan(t,gx)]"},
        {"SELECT g, max(v) FROM {t} WHERE v > 1 GROUP BY g ORDER BY g DESC", "group-by[filter[index-scan(t,gx)]]"},
        {"SELECT id, v FROM {t} GROUP BY id, v", "temp[scan(t)]"},  // v is not in an index
        {"SELECT v, count(*) FROM {t} GROUP BY v ORDER BY v DESC", "temp[scan(t)]"},
        {"SELECT v, g, count(*) FROM {t} GROUP BY v, g ORDER BY g DESC", "temp[scan(t)]"},
        {"SELECT v, count(*) FROM {t} GROUP BY v ORDER BY count(*), v", "temp[temp[scan(t)]]"},
        {"SELECT g + 1, count(*) FROM {t} GROUP BY g + 1 ORDER BY 1 DESC", "temp[scan(t)]"},
        {"SELECT DISTINCT g, count(*) FROM {t} GROUP BY g", "group-by[scan(t,gx)]"},  // the groups are distinct
        {"SELECT DISTINCT count(*) FROM {t} GROUP BY g", "temp[group-by[scan(t,gx)]]"},
        {"SELECT count(DISTINCT g), count(*) FROM {t}", "group-single[scan(t,gx)]"},
        {"SELECT count(DISTINCT v) FROM {t}", "group-single[temp[scan(t)]]"},
        {"SELECT max(v) FROM {t} ORDER BY 1", "group-single[scan(t)]"},  // one row needs no sort
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsUnindexed(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT g, count(*) FROM t GROUP BY g ORDER BY g DESC"),
              (Rows{{"3", "3"}, {"2", "1"}, {"1", "2"}, {"NULL", "2"}}))
        << "the NULL keys form a group of their own";
    EXPECT_EQ(Query("SELECT v, g, count(*) FROM tc WHERE v < 10 GROUP BY v, g ORDER BY g DESC, v"),
              (Rows{{"1", "3", "1"}, {"2", "3", "1"}, {"5", "3", "1"}, {"7", "2", "1"}}));
}

TEST_F(GroupingTest, GroupsOverJoinedTablesComeFromIndexesOnlyAfterAUniqueKey) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        // t's key is unique: each t row's w rows in k order make the groups.
        {"SELECT t.id, w.k, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY t.id, w.k",
         "group-by[join[scan(t,pk),filter[scan(w,kx)]]]"},
        // Equal g values of two t rows would each bring their w rows again: a sort.
        {"SELECT t.g, w.k, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY t.g, w.k",
         "temp[join[scan(w),index-scan(t,pk)]]"},
        {"SELECT t.g, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY t.g",
         "group-by[join[scan(t,gx),keyed[filter[scan(w)]]]]"},
        {"SELECT w.k, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY w.k",
         "temp[join[scan(w),index-scan(t,pk)]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsUnindexed(c.sql), c.plan) << c.sql;
}

// A left outer join walks its outer table in order and brings each outer row's inner rows (or its one row of
// NULLs) together: an index of the outer table delivers groups of its columns; the inner table's columns,
// NULL in the outer rows without a match, never do.
TEST_F(GroupingTest, GroupsOverALeftOuterJoinComeFromTheOuterTablesIndex) {
    const struct {
        const char* sql;
        const char* grouping;  // the plan's start
        Rows rows;             // by hand: w's t_id values are 2, 5, 2, 5, 4, 1, 2 with k 1, 2, 2, 1, 1, 1, 1
    } cases[] = {
        {"SELECT t.id, count(w.id) FROM {t} t LEFT OUTER JOIN w ON w.t_id = t.id GROUP BY t.id",
         "group-by[lojoin[scan(t,pk)",
         {{"1", "1"}, {"2", "3"}, {"3", "0"}, {"4", "1"}, {"5", "2"}, {"6", "0"}, {"7", "0"}, {"8", "0"}}},
        {"SELECT t.g, count(w.id), count(*) FROM {t} t LEFT OUTER JOIN w ON w.t_id = t.id GROUP BY t.g",
         "group-by[lojoin[scan(t,gx)",
         {{"1", "5", "5"}, {"2", "0", "1"}, {"3", "2", "3"}, {"NULL", "0", "2"}}},
        {"SELECT w.k, count(*) FROM {t} t LEFT OUTER JOIN w ON w.t_id = t.id GROUP BY w.k", "temp[",
         {{"1", "5"}, {"2", "2"}, {"NULL", "4"}}},
        {"SELECT t.id, w.k, count(*) FROM {t} t LEFT OUTER JOIN w ON w.t_id = t.id WHERE t.id < 3 GROUP BY t.id, w.k",
         "temp[", {{"1", "1", "1"}, {"2", "1", "2"}, {"2", "2", "1"}}},
    };
    for (const auto& c : cases) {
        const std::string plan = SameAsUnindexed(c.sql);
        EXPECT_EQ(plan.substr(0, std::strlen(c.grouping)), c.grouping) << c.sql << ": " << plan;
        std::string sql = c.sql;
        sql.replace(sql.find("{t}"), 3, "t");
        Rows rows = Query(sql);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << sql;
    }
}

// A grouping by an index holds its table first in the join order. When that table is read whole but another
// order reaches a tenth of it through an index after a selective condition (supplier -> nation by name ->
// part-supplier rows by supplier), the rows are grouped in a temporary table instead; without the selective
// condition the two orders read about as much, and the index keeps delivering the groups.
TEST_F(GroupingTest, GroupingByIndexGivesWayToAJoinOrderThatReadsFarLess) {
    ASSERT_EQ(kit_.run([] {
        kitCreateTable("ps", {{"id", kCVInteger}, {"part", kCVInteger}, {"supp", kCVInteger}, {"qty", kCVInteger}},
                       {{{0}}, {{1}, 0, 8, "ps_part"}, {{2}, 0, 8, "ps_supp"}});
        kitCreateTable("psc", {{"id", kCVInteger}, {"part", kCVInteger}, {"supp", kCVInteger}, {"qty", kCVInteger}},
                       {});
        kitCreateTable("s", {{"id", kCVInteger}, {"nat", kCVInteger}}, {{{0}}});
        kitCreateTable("n", {{"id", kCVInteger}, {"name", kCVVarchar, 8}}, {{{0}}});
        for (int64_t i = 1; i <= 10; ++i)
            kitInsert("n", {i, "N" + std::to_string(i)});
        for (int64_t i = 1; i <= 40; ++i)
            kitInsert("s", {i, (i - 1) % 10 + 1});
        for (int64_t i = 1; i <= 400; ++i) {
            kitInsert("ps", {i, (i - 1) / 4 + 1, (i - 1) % 40 + 1, i});
            kitInsert("psc", {i, (i - 1) / 4 + 1, (i - 1) % 40 + 1, i});
        }
    }),
              0);
    const char* selective =
        "SELECT part, count(*), sum(qty) FROM {ps}, s, n WHERE supp = s.id AND s.nat = n.id AND n.name = 'N3' "
        "GROUP BY part";
    const std::string plan = planIfSameAsUnindexed(kit_, selective, "ps", "psc");
    EXPECT_EQ(plan, "temp[join[join[scan(s),filter[index-scan(n,pk)]],index-scan(ps,ps_supp)]]");
    // By hand: nation 3's suppliers are 3, 13, 23, 33, whose rows are the ids i with (i - 1) % 10 == 2, one
    // to a part ((i - 1) / 4 + 1), each with qty i.
    Rows expected;
    for (int64_t i = 3; i <= 400; i += 10)
        expected.push_back({std::to_string((i - 1) / 4 + 1), "1", std::to_string(i)});
    std::sort(expected.begin(), expected.end());
    Rows rows = Query("SELECT part, count(*), sum(qty) FROM ps, s, n WHERE supp = s.id AND s.nat = n.id AND "
                      "n.name = 'N3' GROUP BY part");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);

    // Every nation: each part's four rows, qty 4p-3 .. 4p, summing to 16p - 6.
    const char* whole = "SELECT part, count(*), sum(qty) FROM {ps}, s, n WHERE supp = s.id AND s.nat = n.id GROUP BY part";
    const std::string kept = planIfSameAsUnindexed(kit_, whole, "ps", "psc");
    EXPECT_EQ(kept, "group-by[join[join[scan(ps,ps_part),index-scan(s,pk)],index-scan(n,pk)]]");
    rows = Query("SELECT part, count(*), sum(qty) FROM ps, s, n WHERE supp = s.id AND s.nat = n.id GROUP BY part "
                 "ORDER BY part");
    ASSERT_EQ(rows.size(), 100u);
    for (int64_t p = 1; p <= 100; ++p)
        EXPECT_EQ(rows[p - 1], (std::vector<std::string>{std::to_string(p), "4", std::to_string(16 * p - 6)}));
}

// On one table too, an index that delivers the DISTINCT argument's or the groups' order gives way where it
// would read the whole table and the condition bounds another index to a small part of it.
TEST_F(GroupingTest, GroupingByIndexGivesWayOnOneTableToTheIndexItsConditionBounds) {
    ASSERT_EQ(kit_.run([] {
        const std::initializer_list<KitColumn> columns = {{"id", kCVInteger}, {"cat", kCVInteger}, {"author", kCVInteger}};
        kitCreateTable("nb", columns, {{{0}}, {{2}, 0, 8, "nb_author"}, {{1}, 0, 8, "nb_cat"}});
        kitCreateTable("nbc", columns, {});
        for (int64_t i = 1; i <= 400; ++i) {
            kitInsert("nb", {i, i % 40, i % 25});
            kitInsert("nbc", {i, i % 40, i % 25});
        }
    }),
              0);
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT count(DISTINCT author) FROM {nb} WHERE cat = 7", "group-single[temp[index-scan(nb,nb_cat)]]"},
        {"SELECT author, count(*) FROM {nb} WHERE cat = 7 GROUP BY author", "temp[index-scan(nb,nb_cat)]"},
        // Nothing bounds another index: the whole table in the author index's order, no sort.
        {"SELECT count(DISTINCT author) FROM {nb}", "group-single[scan(nb,nb_author)]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planIfSameAsUnindexed(kit_, c.sql, "nb", "nbc"), c.plan) << c.sql;
    // By hand: cat 7 holds ids 7, 47, .., 367, whose authors (id % 25) run 7, 22, 12, 2, 17 and again.
    EXPECT_EQ(Query("SELECT count(DISTINCT author) FROM nb WHERE cat = 7"), (Rows{{"5"}}));
    EXPECT_EQ(Query("SELECT author, count(*) FROM nb WHERE cat = 7 GROUP BY author ORDER BY author"),
              (Rows{{"2", "2"}, {"7", "2"}, {"12", "2"}, {"17", "2"}, {"22", "2"}}));
}

// Group items that follow from a unique key among the others (t.id decides t's row; w.id decides w's, and
// w.t_id = t.id then t's) are kept with the group's first row instead of keying it: the groups stay those of
// the same query over the unindexed copy, where nothing is decided.
TEST_F(GroupingTest, GroupItemsDecidedByAUniqueKeyKeepTheGroups) {
    const char* cases[] = {
        "SELECT t.id, t.v, t.g, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY t.g, t.v, t.id",
        "SELECT w.k, t.id, t.v, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY w.k, t.id, t.v",
        "SELECT w.id, t.v, t.g, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY w.id, t.v, t.g",
        "SELECT t.g, t.v, count(*) FROM {t} t, w WHERE w.t_id = t.id GROUP BY t.g, t.v",
        "SELECT t.g, w.k, count(*) FROM {t} t, w WHERE w.t_id = t.id OR w.k = t.g GROUP BY t.g, w.k",
    };
    for (const char* sql : cases)
        EXPECT_NE(SameAsUnindexed(sql), "") << sql;
    // By hand: each w row is a group with its t row's v and g.
    Rows rows = Query("SELECT w.id, t.v, t.g, count(*) FROM t, w WHERE w.t_id = t.id GROUP BY w.id, t.v, t.g");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Rows{{"1", "10", "1", "1"},
                          {"2", "20", "1", "1"},
                          {"3", "10", "1", "1"},
                          {"4", "20", "1", "1"},
                          {"5", "1", "3", "1"},
                          {"6", "5", "3", "1"},
                          {"7", "10", "1", "1"}}));
    // t.v alone decides nothing: two t rows with g 3 stay two groups.
    rows = Query("SELECT t.g, t.v, count(*) FROM t, w WHERE w.t_id = t.id GROUP BY t.g, t.v");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Rows{{"1", "10", "3"}, {"1", "20", "2"}, {"3", "1", "1"}, {"3", "5", "1"}}));
}

TEST_F(GroupingTest, CountStarShortcutOnlyForAWholeTableAndOneItem) {
    const struct {
        const char* sql;
        const char* plan;
        Rows rows;
    } cases[] = {
        {"SELECT count(*) FROM t", "count(*)", {{"8"}}},
        {"SELECT count(*) FROM t WHERE v > 1", "group-single[filter[scan(t)]]", {{"6"}}},
        {"SELECT count(*), max(v) FROM t", "group-single[scan(t)]", {{"8", "100"}}},
        {"SELECT count(*) + 1 FROM t", "group-single[scan(t)]", {{"9"}}},
        {"SELECT count(*) FROM t HAVING count(*) > 8", "filter[group-single[scan(t)]]", {}},
        {"SELECT count(*) FROM tc", "group-single[scan(tc)]", {{"8"}}},  // no index to count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Plan(c.sql), c.plan) << c.sql;
        EXPECT_EQ(Query(c.sql), c.rows) << c.sql;
    }
    // Group-single over no rows still gives its one row, once, in either direction.
    EXPECT_EQ(Moves("SELECT count(*) FROM t WHERE v > 1000", {1, 1, -1, -1}), "0.0.");
    EXPECT_EQ(Query("SELECT count(*), sum(v) FROM tc WHERE id > 100"), (Rows{{"0", "NULL"}}));
}

TEST_F(GroupingTest, GroupByCaseOrSubquery) {
    EXPECT_EQ(SameAsUnindexed("SELECT CASE WHEN v > 6 THEN 'big' ELSE 'small' END, count(*) FROM {t} "
                              "GROUP BY CASE WHEN v > 6 THEN 'big' ELSE 'small' END ORDER BY 1"),
              "temp[scan(t)]");
    EXPECT_EQ(Query("SELECT CASE WHEN v > 6 THEN 'big' ELSE 'small' END, count(*) FROM t "
                    "GROUP BY CASE WHEN v > 6 THEN 'big' ELSE 'small' END ORDER BY 1"),
              (Rows{{"big", "4"}, {"small", "4"}}))
        << "a NULL v is small";
    EXPECT_EQ(
        SameAsUnindexed("SELECT count(*), max(id) FROM {t} t GROUP BY (SELECT max(id) FROM w WHERE w.t_id = t.id)"),
        "temp[scan(t)]\n  sub-query[group-single[filter[scan(w)]]]");
    EXPECT_EQ(Query("SELECT count(*), min(id) FROM t GROUP BY (SELECT max(id) FROM w WHERE w.t_id = t.id) ORDER BY 2"),
              (Rows{{"1", "1"}, {"1", "2"}, {"4", "3"}, {"1", "4"}, {"1", "5"}}));
    EXPECT_EQ(Query("SELECT (SELECT max(id) FROM w), count(*) FROM t GROUP BY (SELECT max(id) FROM w)"),
              (Rows{{"7", "8"}}));
}

TEST_F(GroupingTest, CorrelatedSubqueriesReadTheGroupsKey) {
    // The sub-query runs once the group is complete, when the input already stands on the next group's row.
    for (const char* table : {"t", "tc"}) {
        const std::string from = std::string(" FROM ") + table + " t ";
        EXPECT_EQ(Query("SELECT g, (SELECT count(*) FROM w WHERE w.k = t.g)" + from + "GROUP BY g ORDER BY g"),
                  (Rows{{"NULL", "0"}, {"1", "5"}, {"2", "2"}, {"3", "0"}}))
            << table;
        EXPECT_EQ(Query("SELECT g, count(*)" + from +
                        "GROUP BY g HAVING EXISTS (SELECT 1 FROM w WHERE w.k = t.g) ORDER BY g"),
                  (Rows{{"1", "2"}, {"2", "1"}}))
            << table;
    }
}

// The first sub-query predicate in the tree.
CVSubqueryPredicate* findPredicate(CVExprNode* n) {
    if (n == nullptr)
        return nullptr;
    if (n->kind == kCVNodeSubqueryPredicate)
        return static_cast<CVSubqueryPredicate*>(n);
    if (n->kind != kCVNodeOperator && n->kind != kCVNodeListItem && n->kind != kCVNodeUnary)
        return nullptr;
    auto* op = static_cast<CVOperator*>(n);
    CVSubqueryPredicate* found = findPredicate(op->first);
    return found != nullptr ? found : findPredicate(op->second);
}

TEST_F(GroupingTest, SubqueriesInConditionsAreGroupedToo) {
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(cvStatementCompile(
            &st, kit_.context(), "SELECT id FROM t WHERE g IN (SELECT v FROM t t2 GROUP BY v HAVING count(*) > 1)",
            kCVCompileNormal));
        auto* root = static_cast<CVSelectSource*>(st.rootPlan);
        ASSERT_EQ(cvRowSourceKind(root->input->kind), kCVRsFilter);
        CVSubqueryPredicate* in = findPredicate(static_cast<CVFilterSource*>(root->input)->condition);
        ASSERT_NE(in, nullptr);
        char buffer[200];
        cvPlanToText(in->block, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer).rfind("sub-query[filter[temp[scan(t", 0), 0u) << buffer;
        cvStatementDrop(&st);
    });
}

// Groups accumulated in a temporary table: one row per group, whatever the input's order, read in either
// direction, and averages from their sums and counts.
TEST_F(GroupingTest, AccumulatedGroupsInEveryUse) {
    EXPECT_EQ(Plan("SELECT v, count(*) FROM tc GROUP BY v"), "temp[scan(tc)]");
    EXPECT_EQ(Query("SELECT g, avg(v), count(*), max(id) FROM tc WHERE g > 1 GROUP BY g ORDER BY g"),
              (Rows{{"2", "7.00000000000", "1", "3"}, {"3", "2.66666666667", "3", "6"}}));
    EXPECT_EQ(Moves("SELECT g FROM tc WHERE g IS NOT NULL GROUP BY g ORDER BY g DESC", {1, 1, 1, 1, -1, -1}), "321.12");
}

TEST_F(GroupingTest, GroupingErrorsStayCompileErrors) {
    kit_.query("SELECT g, v, count(*) FROM t GROUP BY g");
    EXPECT_EQ(kit_.lastCode(), -149);
    kit_.query("SELECT sum(count(v)) FROM t");
    EXPECT_EQ(kit_.lastCode(), -150);
}

}  // namespace
