// The join orderer, end to end through the SQL kit: the order of the joined tables in the plan text, and the
// rows of each reordered query against the same query in the written order (OPTION ( FORCE ORDER )).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/CVError.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;

class JoinOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run([] {
            // a.x, a.s and b.k are indexed; b.y, p.w, r.v are not.
            kitCreateTable("a", {{"id", kCVInteger}, {"x", kCVInteger, 0, true}, {"s", kCVVarchar, 8, true}},
                           {{{0}}, {{1}, 0, 8, "ax"}, {{2}, 0, 8, "as"}});
            kitCreateTable("b", {{"id", kCVInteger}, {"k", kCVInteger}, {"y", kCVInteger, 0, true}},
                           {{{0}}, {{1}, 0, 8, "bk"}});
            kitCreateTable("p", {{"id", kCVInteger}, {"w", kCVInteger}}, {{{0}}});
            kitCreateTable("q", {{"id", kCVInteger}, {"k", kCVInteger}, {"v", kCVInteger}}, {{{0}}, {{1}, 0, 8, "qk"}});
            kitCreateTable("r", {{"id", kCVInteger}, {"v", kCVInteger}}, {{{0}}});
            for (int64_t i = 1; i <= 6; ++i) {
                kitInsert("a", {i, i % 3 == 0 ? KitValue{} : KitValue{i % 4}, std::string(1, char('a' + i))});
                kitInsert("b", {i, i % 2 == 0 ? int64_t{5} : int64_t{7}, i % 4});
                kitInsert("p", {i, i % 2 == 0 ? int64_t{3} : int64_t{4}});
                kitInsert("q", {i, i * 10 % 40, i * 100});
                kitInsert("r", {i, i * 10});
            }
        }),
                  0);
    }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The plan text, or the SQLCODE of a compile that fails as "error <code>".
    std::string Plan(const std::string& sql) { return kit_.plan(sql); }

    // The join order of the plan: its text without filters (where conditions are tested is the condition
    // placement's business) and without the access path of each table.
    std::string Order(const std::string& sql) {
        const std::string plan = Plan(sql);
        std::string out;
        std::vector<bool> dropClose;
        for (size_t i = 0; i < plan.size();) {
            if (plan.compare(i, 7, "filter[") == 0) {
                dropClose.push_back(true);
                i += 7;
            } else if (plan.compare(i, 11, "index-scan(") == 0 || plan.compare(i, 10, "like-scan(") == 0) {
                out += "scan";
                i = plan.find('(', i);
            } else if (plan[i] == '(') {
                const size_t end = plan.find(')', i);
                const size_t comma = plan.find(',', i);
                out += plan.substr(i, (comma < end ? comma : end) - i) + ")";
                i = end + 1;
            } else {
                if (plan[i] == '[')
                    dropClose.push_back(false);
                if (plan[i] == ']' && !dropClose.empty()) {
                    const bool drop = dropClose.back();
                    dropClose.pop_back();
                    if (drop) {
                        ++i;
                        continue;
                    }
                }
                out += plan[i++];
            }
        }
        return out;
    }

    // The query gives the rows it gives in the written order, and at least one row.
    void ExpectRowsOfWrittenOrder(const std::string& sql) {
        const Rows reordered = Query(sql);
        EXPECT_FALSE(reordered.empty()) << sql;
        EXPECT_EQ(reordered, Query(sql + " OPTION ( FORCE ORDER )")) << sql;
    }

    SqlKit kit_;
};

TEST_F(JoinOrderTest, TheTableWithAnIndexBoundComesFirstAndMakesTheNextOneCheap) {
    // b.k = 5 bounds b's index (40); once b is placed, a.x = b.y bounds a's (40): b joins a.
    const std::string sql = "SELECT a.id, b.id FROM a, b WHERE b.k = 5 AND a.x = b.y";
    EXPECT_EQ(Order(sql), "join[scan(b),scan(a)]");
    ExpectRowsOfWrittenOrder(sql);
    // The same with the join condition written in ON.
    const std::string on = "SELECT a.id, b.id FROM a JOIN b ON a.x = b.y WHERE b.k = 5";
    EXPECT_EQ(Order(on), "join[scan(b),scan(a)]");
    ExpectRowsOfWrittenOrder(on);
    // Already in the best order: nothing changes.
    EXPECT_EQ(Order("SELECT a.id FROM b, a WHERE b.k = 5 AND a.x = b.y"), "join[scan(b),scan(a)]");
}

TEST_F(JoinOrderTest, TheTighterBoundOnAnIndexGoesFirst) {
    // Equality, IN list or LIKE prefix on the key before two bounds, two bounds before one; a pattern that
    // starts with a wildcard bounds nothing.
    const struct {
        const char* sql;
        const char* order;
    } cases[] = {
        {"SELECT a.id, b.id FROM b, a WHERE b.k > 3 AND a.x > 1 AND a.x < 5", "join[scan(a),scan(b)]"},
        {"SELECT a.id, b.id FROM a, b WHERE a.x >= 1 AND b.k = 5", "join[scan(b),scan(a)]"},
        {"SELECT a.id, b.id FROM b, a WHERE b.k IN (5, 7) AND a.x = 1", "join[scan(a),scan(b)]"},
        {"SELECT a.id, b.id FROM b, a WHERE a.x IN (1, 2) AND b.k >= 5", "join[scan(a),scan(b)]"},
        {"SELECT a.id, b.id FROM b, a WHERE a.s LIKE 'c%' AND b.k > 3", "join[scan(a),scan(b)]"},
        {"SELECT a.id, b.id FROM b, a WHERE a.s LIKE '%c' AND b.k > 3", "join[scan(b),scan(a)]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Order(c.sql), c.order) << c.sql;
        ExpectRowsOfWrittenOrder(c.sql);
    }
}

TEST_F(JoinOrderTest, WrittenOrderStaysWithoutConditionsAndWithForceOrder) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT a.id, b.id FROM a, b", "join[scan(a),scan(b)]"},
        {"SELECT a.id, b.id FROM a CROSS JOIN b", "join[scan(a),scan(b)]"},
        // The order stays; the equality without an index reads b through a keyed copy.
        {"SELECT a.id, b.id FROM a, b WHERE b.k = 5 AND a.x = b.y OPTION ( FORCE ORDER )",
         "join[scan(a),keyed[scan(b)]]"},
        {"SELECT a.id FROM a JOIN b ON a.x = b.y WHERE b.k = 5 OPTION (FORCE ORDER)", "join[scan(a),keyed[scan(b)]]"},
        // Tables without a usable index keep their order: no cost tells them apart.
        {"SELECT p.id, r.id FROM p, r WHERE p.w = r.v", "join[scan(p),keyed[scan(r)]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Order(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT a.id, b.id FROM a, b").size(), 36u);
}

TEST_F(JoinOrderTest, LookAheadPlacesTheTableThatGivesTheNextAnEquality) {
    // At first no index is bound (p 80 through p.w, q and r 100). Placing r first gives q.k = r.v an
    // equality on q's index, so r comes first, then q, then p.
    const std::string sql = "SELECT p.id, q.id, r.id FROM p, q, r WHERE q.k = r.v AND p.w = 3";
    EXPECT_EQ(Order(sql), "join[join[scan(r),scan(q)],scan(p)]");
    ExpectRowsOfWrittenOrder(sql);
}

TEST_F(JoinOrderTest, ATieOfTheCostGoesToTheTableWithFewerRowsUnderItsConstantConditions) {
    // Each table has an index on the column that the other's side of the equality names, so either one placed
    // first makes the other an index look-up: the cost ties. big and twin hold 60 rows, small 6.
    ASSERT_EQ(kit_.run([] {
        kitCreateTable("big", {{"id", kCVInteger}, {"k", kCVInteger}, {"w", kCVInteger}},
                       {{{0}}, {{1}, 0, 8, "bigk"}});
        kitCreateTable("twin", {{"id", kCVInteger}, {"k", kCVInteger}, {"w", kCVInteger}},
                       {{{0}}, {{1}, 0, 8, "twink"}});
        kitCreateTable("small", {{"id", kCVInteger}, {"w", kCVInteger}}, {{{0}}});
        for (int64_t i = 1; i <= 60; ++i) {
            kitInsert("big", {i, i % 6 + 1, i % 5});
            kitInsert("twin", {i, i + 5, i % 10});
        }
        for (int64_t i = 1; i <= 6; ++i)
            kitInsert("small", {i, i % 2});
    }),
              0);
    const struct {
        const char* sql;
        const char* order;
    } cases[] = {
        // Fewer rows first, in either written order.
        {"SELECT big.id, small.id FROM big, small WHERE big.k = small.id", "join[scan(small),scan(big)]"},
        {"SELECT big.id, small.id FROM small, big WHERE big.k = small.id", "join[scan(small),scan(big)]"},
        {"SELECT big.id, small.id FROM big JOIN small ON small.id = big.k WHERE big.w < 4",
         "join[scan(small),scan(big)]"},
        // As many rows: the written order decides.
        {"SELECT big.id, twin.id FROM big, twin WHERE big.k = twin.id AND twin.k = big.id",
         "join[scan(big),scan(twin)]"},
        {"SELECT big.id, twin.id FROM twin, big WHERE big.k = twin.id AND twin.k = big.id",
         "join[scan(twin),scan(big)]"},
        // An equality with a constant leaves about a tenth of twin's rows: twin first.
        {"SELECT big.id, twin.id FROM big, twin WHERE big.k = twin.id AND twin.k = big.id AND twin.w = 3",
         "join[scan(twin),scan(big)]"},
        // An equality on big's key leaves one row: big first, although small is smaller.
        {"SELECT big.id, small.id FROM small, big WHERE big.k = small.id AND big.id = 8",
         "join[scan(big),scan(small)]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Order(c.sql), c.order) << c.sql;
        ExpectRowsOfWrittenOrder(c.sql);
    }
}

TEST_F(JoinOrderTest, ATieOfIndexBoundsGoesToTheTableWhoseProbesGiveFewerRows) {
    // An order shape: the orders of one status, each with its 4 lines (lines.ord indexed) and the suppliers
    // of its nation (sup.nat indexed: 40 of them per nation). Once orders is placed, both are an equality on
    // an index: the cost ties. The suppliers are fewer (80 rows against 200), but each probe of them gives 40
    // rows where one of the lines gives 4: the lines come first.
    ASSERT_EQ(kit_.run([] {
        kitCreateTable("ord", {{"id", kCVInteger}, {"st", kCVInteger}, {"nat", kCVInteger}},
                       {{{0}}, {{1}, 0, 8, "ordst"}});
        kitCreateTable("lines", {{"id", kCVInteger}, {"ord", kCVInteger}, {"qty", kCVInteger}},
                       {{{0}}, {{1}, 0, 8, "linesord"}});
        kitCreateTable("sup", {{"id", kCVInteger}, {"nat", kCVInteger}, {"w", kCVInteger}},
                       {{{0}}, {{1}, 0, 8, "supnat"}});
        for (int64_t i = 1; i <= 50; ++i)
            kitInsert("ord", {i, i % 5, i % 2});
        for (int64_t i = 1; i <= 200; ++i)
            kitInsert("lines", {i, (i - 1) / 4 + 1, i % 7});
        for (int64_t i = 1; i <= 80; ++i)
            kitInsert("sup", {i, i % 2, i % 3});
    }),
              0);
    const char* const cases[] = {
        "SELECT ord.id, lines.id, sup.id FROM ord, lines, sup WHERE ord.st = 1 AND lines.ord = ord.id "
        "AND sup.nat = ord.nat",
        "SELECT ord.id, lines.id, sup.id FROM sup, ord, lines WHERE sup.nat = ord.nat AND ord.st = 1 "
        "AND lines.ord = ord.id",
        "SELECT ord.id, lines.id, sup.id FROM ord JOIN sup ON sup.nat = ord.nat JOIN lines ON lines.ord = ord.id "
        "WHERE ord.st = 1 AND lines.qty < 5",
    };
    for (const char* sql : cases) {
        EXPECT_EQ(Order(sql), "join[join[scan(ord),scan(lines)],scan(sup)]") << sql;
        ExpectRowsOfWrittenOrder(sql);
    }
}

TEST_F(JoinOrderTest, TheFirstTableIsTheOneWhoseOrderReadsFewestRows) {
    // 600 events (ev.d indexed, a day each; ev.own indexed, 30 events per owner) of 20 owners (own.g not
    // indexed, 2 owners per value). The range on ev.d is the tightest bound on constants, but it reads about
    // a quarter of the events and probes an owner for each; an owner's value of g leaves 2 owners, whose
    // probes of ev.own read 30 events each: the owners come first. Without the condition on the owners, or
    // with an equality on ev.d, the events stay first. (ev.own's index comes before ev.d's: the access path
    // takes the earlier of two indexes that bound one key column each.)
    ASSERT_EQ(kit_.run([] {
        kitCreateTable("ev", {{"id", kCVInteger}, {"d", kCVInteger}, {"own", kCVInteger}},
                       {{{0}}, {{2}, 0, 8, "evown"}, {{1}, 0, 8, "evd"}});
        kitCreateTable("own", {{"id", kCVInteger}, {"g", kCVInteger}}, {{{0}}});
        for (int64_t i = 1; i <= 600; ++i)
            kitInsert("ev", {i, i, i % 20 + 1});
        for (int64_t i = 1; i <= 20; ++i)
            kitInsert("own", {i, i % 10});
    }),
              0);
    const struct {
        const char* sql;
        const char* order;
    } cases[] = {
        {"SELECT ev.id, own.id FROM ev, own WHERE ev.d >= 100 AND ev.d < 500 AND ev.own = own.id AND own.g = 3",
         "join[scan(own),scan(ev)]"},
        {"SELECT ev.id, own.id FROM own, ev WHERE own.g = 3 AND own.id = ev.own AND ev.d BETWEEN 100 AND 499",
         "join[scan(own),scan(ev)]"},
        {"SELECT ev.id, own.id FROM ev JOIN own ON ev.own = own.id WHERE ev.d >= 100 AND ev.d < 500 AND own.g = 3",
         "join[scan(own),scan(ev)]"},
        {"SELECT ev.id, own.id FROM own, ev WHERE ev.d >= 100 AND ev.d < 500 AND ev.own = own.id",
         "join[scan(ev),scan(own)]"},
        {"SELECT ev.id, own.id FROM own, ev WHERE ev.d = 123 AND ev.own = own.id AND own.g = 4",
         "join[scan(ev),scan(own)]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Order(c.sql), c.order) << c.sql << "\n" << Plan(c.sql);
        ExpectRowsOfWrittenOrder(c.sql);
    }
}

TEST_F(JoinOrderTest, WhatEveryBranchOfAnOrRequiresJoinsAndFiltersTheTables) {
    // a.x = b.y stands in every branch: it joins b to a through a's index instead of being tested on every
    // pair; where each branch also compares a's columns with constants, their OR filters a's rows first. The
    // rows are those of the same condition inside a CASE, which nothing takes apart (a.x is NULL in rows 3
    // and 6, a.s runs from 'b' to 'g').
    const struct {
        const char* where;
        const char* plan;
    } cases[] = {
        {"(a.x = b.y AND b.k = 5) OR (b.y = a.x AND a.s = 'c')", "join[scan(b),filter[index-scan(a,ax)]]"},
        {"(b.k = 7 AND a.x = b.y AND b.id > 1) OR (a.x = b.y AND a.s > 'd') OR (a.s = 'b' AND b.id < 3 AND a.x = b.y)",
         "join[scan(b),filter[index-scan(a,ax)]]"},
        // a's part of the OR bounds a's index on s and reads a first.
        {"(a.x = b.y AND a.s = 'b' AND b.k = 5) OR (a.x = b.y AND a.s > 'e' AND a.id <> 9)",
         "join[filter[index-scan(a,as)],keyed[filter[scan(b)]]]"},
        {"(a.s IN ('b', 'c') AND b.k = 5 AND a.x = b.y) OR (a.s LIKE 'f%' AND b.y = a.x)",
         "join[scan(b),filter[index-scan(a,ax)]]"},
        // Not in every branch: nothing is added, each pair is tested.
        {"(a.x = b.y AND b.k = 5) OR a.s = 'c'", "join[scan(a),filter[scan(b)]]"},
    };
    for (const auto& c : cases) {
        const std::string sql = std::string("SELECT a.id, b.id FROM a, b WHERE ") + c.where;
        EXPECT_EQ(Plan(sql), c.plan) << sql;
        const Rows rows = Query(sql);
        EXPECT_FALSE(rows.empty()) << sql;
        EXPECT_EQ(rows, Query(std::string("SELECT a.id, b.id FROM a, b WHERE CASE WHEN ") + c.where +
                              " THEN 1 ELSE 0 END = 1"))
            << sql;
    }
}

TEST_F(JoinOrderTest, AnInSubqueryIsTestedAtTheTableWhoseColumnItCompares) {
    // b comes first, its rows looked up by the sub-query's values in its key (a is read through its index on
    // x). The sub-query's ids with v above 250 are 3 to 6: of those b4 (y 0) joins a4, b5 (y 1) a1 and a5, b6
    // (y 2) a2, b3 none. The IN is still tested on b's rows before a is joined, also over a grouping with
    // HAVING; the same condition inside a CASE, which nothing takes apart, gives the same rows.
    const Rows expected{{"1", "5"}, {"2", "6"}, {"4", "4"}, {"5", "5"}};
    const char* const queries[] = {
        "SELECT a.id, b.id FROM a, b WHERE a.x = b.y AND b.id IN (SELECT q.id FROM q WHERE q.v > 250)",
        "SELECT a.id, b.id FROM a, b WHERE a.x = b.y AND b.id IN (SELECT q.id FROM q GROUP BY q.id "
        "HAVING SUM(q.v) > 250)",
        "SELECT a.id, b.id FROM b, a WHERE b.y = a.x AND b.id IN (SELECT q.id FROM q GROUP BY q.id "
        "HAVING COUNT(*) > 0 AND MIN(q.v) > 250)",
    };
    for (const char* sql : queries) {
        EXPECT_EQ(Query(sql), expected) << sql;
        const std::string plan = Plan(sql);
        EXPECT_EQ(plan.substr(0, plan.find('\n')), "join[filter[index-scan(b,pk)],index-scan(a,ax)]") << sql;
        std::string text = sql;
        const size_t in = text.find("b.id IN");
        text = text.substr(0, in) + "CASE WHEN " + text.substr(in) + " THEN 1 ELSE 0 END = 1";
        EXPECT_EQ(Query(text), expected) << text;
    }
}

// n: ids -3 to 3 (key pk), x -1, -1, -1, 0, 1, NULL, 3 (index nx, descending).
class InSubqueryLookupTest : public JoinOrderTest {
  protected:
    void SetUp() override {
        JoinOrderTest::SetUp();
        ASSERT_EQ(kit_.run([] {
            kitCreateTable("n", {{"id", kCVInteger}, {"x", kCVInteger, 0, true}},
                           {{{0}}, {{static_cast<uint16_t>(1 | kCVKeyDescending)}, 0, 8, "nx"}});
            kitCreateTable("e", {{"id", kCVInteger}}, {{{0}}});
            const KitValue xs[] = {int64_t{-1}, int64_t{-1}, int64_t{-1}, int64_t{0},
                                   int64_t{1},  KitValue{},  int64_t{3}};
            for (int64_t id = -3; id <= 3; ++id)
                kitInsert("n", {id, xs[id + 3]});
        }),
                  0);
    }

    // The first select item (an integer) of each row the moves fetch (1 forward, -1 backward), "." where none
    // came, each followed by a space.
    std::string Moves(const char* sql, std::initializer_list<int> moves) {
        std::string seen;
        kit_.run([&] {
            CVStatement st;
            ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), sql, kCVCompileNormal));
            auto* cursor = cvStatementOpenCursor(&st);
            ASSERT_NE(cursor, nullptr);
            for (int move : moves) {
                if (cvCursorFetch(cursor, false, move) == nullptr) {
                    seen += ". ";
                    continue;
                }
                CVExprNode* item = cvStatementSelectItem(&st, 1);
                int32_t value = 0;
                std::memcpy(&value, item->ValueAddress(&st), sizeof value);
                seen += ((item->flags & kCVNodeNull) ? std::string("N") : std::to_string(value)) + " ";
            }
            cvStatementCloseCursor(&st);
            cvStatementDrop(&st);
        });
        return seen;
    }

    // The query's rows in the order it gives them.
    Rows Ordered(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        return rows;
    }
};

TEST_F(InSubqueryLookupTest, TheSubquerysValuesLookUpTheRowsThatTheInTestAccepts) {
    // r.id - 4 runs from -3 to 2; q.k / 10 - 1 gives 0, 1, 2, -1, 0, 1; a.x gives 1, 2, NULL, 0, 1, NULL.
    const struct {
        const char* sql;
        const char* access;  // the table's access in the plan's first line
        Rows rows;           // in the order the query gives them
    } cases[] = {
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id - 4 FROM r) ORDER BY n.id DESC", "index-scan(n,pk)",
         {{"2"}, {"1"}, {"0"}, {"-1"}, {"-2"}, {"-3"}}},
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id - 4 FROM r) ORDER BY n.id", "index-scan(n,pk)",
         {{"-3"}, {"-2"}, {"-1"}, {"0"}, {"1"}, {"2"}}},
        {"SELECT n.id, n.x FROM n WHERE n.x IN (SELECT q.k / 10 - 1 FROM q) ORDER BY n.x DESC, n.id",
         "index-scan(n,nx)", {{"1", "1"}, {"0", "0"}, {"-3", "-1"}, {"-2", "-1"}, {"-1", "-1"}}},
        // A NULL among the values finds nothing; NOT IN is not looked up, and is never TRUE then.
        // (Without an ORDER BY the rows come in the descending index's order.)
        {"SELECT n.id FROM n WHERE n.x IN (SELECT a.x FROM a)", "index-scan(n,nx)", {{"1"}, {"0"}}},
        {"SELECT n.id FROM n WHERE n.x NOT IN (SELECT a.x FROM a)", "scan(n)", {}},
        {"SELECT n.id FROM n WHERE n.x NOT IN (SELECT q.k / 10 - 1 FROM q)", "scan(n)", {{"3"}}},
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id FROM r WHERE r.v > 1000)", "index-scan(n,pk)", {}},
        // Another bound of the column is used instead (the IN is then only tested); an equality of the key
        // likewise; of two IN sub-queries on one key, the first drives.
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id - 4 FROM r) AND n.id > -2 ORDER BY n.id", "index-scan(n,pk)",
         {{"-1"}, {"0"}, {"1"}, {"2"}}},
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id - 4 FROM r) AND n.id = 1", "index-scan(n,pk)", {{"1"}}},
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id - 4 FROM r) AND n.id IN (SELECT q.id FROM q WHERE q.v >= 200)",
         "index-scan(n,pk)", {{"2"}}},
        // Correlated: tested on each row, not looked up.
        {"SELECT n.id FROM n WHERE n.id IN (SELECT r.id FROM r WHERE r.v = n.x * 10) ORDER BY n.id", "scan(n,pk)",
         {{"1"}, {"3"}}},
        // Joined: the looked-up table comes first.
        {"SELECT n.id, b.id FROM n, b WHERE n.x = b.y AND n.id IN (SELECT r.id - 4 FROM r) ORDER BY n.id, b.id",
         "index-scan(n,pk)", {{"0", "4"}, {"1", "1"}, {"1", "5"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ordered(c.sql), c.rows) << c.sql;
        const std::string plan = Plan(c.sql);
        const std::string first = plan.substr(0, plan.find('\n'));
        EXPECT_NE(first.find(c.access), std::string::npos) << c.sql << "\n" << plan;
    }
}

TEST_F(InSubqueryLookupTest, ASubqueryThatFailsFailsAsWhenItIsTestedOnEachRow) {
    // A scalar sub-query of two rows inside the IN's sub-query: the statement fails with the same code in the
    // looked-up form and in a CASE, which is tested row by row; over an empty table the sub-query never runs.
    const std::string failing = "IN (SELECT (SELECT q.id FROM q) FROM r)";
    kit_.query("SELECT n.id FROM n WHERE n.id " + failing);
    EXPECT_EQ(kit_.lastCode(), kCVErrSubqueryRows);
    EXPECT_NE(Plan("SELECT n.id FROM n WHERE n.id " + failing).find("index-scan(n,pk)"), std::string::npos);
    kit_.query("SELECT n.id FROM n WHERE CASE WHEN n.id " + failing + " THEN 1 ELSE 0 END = 1");
    EXPECT_EQ(kit_.lastCode(), kCVErrSubqueryRows);
    EXPECT_EQ(Ordered("SELECT e.id FROM e WHERE e.id " + failing), Rows{});
    EXPECT_NE(Plan("SELECT e.id FROM e WHERE e.id " + failing).find("index-scan(e,pk)"), std::string::npos);
}

TEST_F(JoinOrderTest, TheInnerTableOfALeftJoinStaysInsideIt) {
    // b (c.k = 5) is placed first; the left outer join moves as a whole, its inner table with it.
    const std::string sql =
        "SELECT a.id, q.id, b.id FROM a LEFT OUTER JOIN q ON q.k = a.x, b WHERE b.k = 5 AND a.x = b.y";
    EXPECT_EQ(Order(sql), "join[scan(b),lojoin[scan(a),scan(q)]]");
    ExpectRowsOfWrittenOrder(sql);
    // A chain inside the inner side is ordered on its own and stays there.
    const std::string inner =
        "SELECT p.id, a.id, b.id FROM p LEFT OUTER JOIN (a JOIN b ON a.x = b.y AND b.k = 5) ON p.id = a.id";
    EXPECT_EQ(Order(inner), "lojoin[scan(p),join[scan(b),scan(a)]]");
    ExpectRowsOfWrittenOrder(inner);
}

TEST_F(JoinOrderTest, ReorderedJoinsKeepTheirRowsWithDerivedTablesAndSubqueries) {
    const char* const queries[] = {
        "SELECT d.n, b.id FROM (SELECT id, x FROM a) AS d (n, m), b WHERE b.k = 5 AND d.m = b.y",
        // A correlated sub-query reads a table that no longer comes first.
        "SELECT a.id, b.id FROM a, b WHERE b.k = 5 AND a.x = b.y AND EXISTS (SELECT * FROM r WHERE r.id = a.id)",
        ("SELECT a.id, b.id FROM a, b WHERE b.k = 5 AND a.x = b.y AND "
         "a.id IN (SELECT q.id FROM q WHERE q.v > a.id * 100 - 1)"),
        "SELECT b.y, COUNT(*) FROM a, b WHERE b.k = 5 AND a.x = b.y GROUP BY b.y",
        "SELECT a.id, b.id FROM a, b WHERE b.k = 5 AND a.x = b.y ORDER BY a.id DESC",
    };
    for (const char* sql : queries)
        ExpectRowsOfWrittenOrder(sql);
    EXPECT_EQ(Order(queries[0]), "join[scan(b),keyed[sub-query[scan(a)]]]\n  sub-query[scan(a)]");
}

TEST_F(JoinOrderTest, ACorrelatedSubqueryIsEvaluatedAgainForEveryTableItReads) {
    // The sub-query reads a, which is not the first table of the outer FROM: its cached result must still
    // follow a's rows, in either written order and below an ORDER BY.
    const Rows expected{{"2", "2"}, {"2", "6"}, {"4", "4"}};
    const std::string where =
        " WHERE b.k = 5 AND a.x = b.y AND a.id IN (SELECT q.id FROM q WHERE q.v > a.id * 100 - 1)";
    EXPECT_EQ(Query("SELECT a.id, b.id FROM a, b" + where + " OPTION ( FORCE ORDER )"), expected);
    EXPECT_EQ(Query("SELECT a.id, b.id FROM b, a" + where + " OPTION ( FORCE ORDER )"), expected);
    EXPECT_EQ(Query("SELECT a.id, b.id FROM b, a" + where + " ORDER BY b.id OPTION ( FORCE ORDER )"), expected);
    EXPECT_EQ(Query("SELECT a.id, b.id FROM a, b" + where + " ORDER BY b.id OPTION ( FORCE ORDER )"), expected);
    EXPECT_EQ(Query("SELECT a.id, b.id FROM a, b" + where), expected);
}

// The join groups of a block: each parenthesised inner join on the inner side of a left outer join is one.
std::string manyGroups(int groups) {
    std::string sql = "SELECT p.id FROM p";
    for (int i = 0; i < groups; ++i) {
        const std::string n = std::to_string(i);
        sql +=
            " LEFT OUTER JOIN (q q" + n + " JOIN r r" + n + " ON q" + n + ".k = r" + n + ".v) ON p.id = q" + n + ".id";
    }
    return sql;
}

TEST_F(JoinOrderTest, MoreThanThirtyTwoJoinGroupsFailTheCompile) {
    EXPECT_EQ(Query(manyGroups(32)).size(), 6u);
    EXPECT_EQ(Plan(manyGroups(33)), "error " + std::to_string(kCVErrResourceLimit));
    kit_.query(manyGroups(33));
    EXPECT_EQ(kit_.lastCode(), kCVErrResourceLimit);
    EXPECT_NE(kit_.errorText().find("join groups"), std::string::npos) << kit_.errorText();
    // With the written order forced, the orderer does not look at the groups.
    EXPECT_EQ(Query(manyGroups(33) + " OPTION ( FORCE ORDER )").size(), 6u);
}

TEST_F(InSubqueryLookupTest, TheLookedUpRowsAreReadInBothDirections) {
    // Through the descending index nx the values 1, 0, -1 are met in that order (the rows of -1 by id);
    // moving back crosses from one value's rows to the previous value's, also from after the last row.
    const char* const sql = "SELECT n.id FROM n WHERE n.x IN (SELECT q.k / 10 - 1 FROM q)";
    ASSERT_NE(Plan(sql).find("index-scan(n,nx)"), std::string::npos) << Plan(sql);
    EXPECT_EQ(Moves(sql, {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1}), "1 0 -3 -2 -1 . -1 -2 -3 0 1 . ");
    EXPECT_EQ(Moves(sql, {1, 1, 1, -1, -1, -1, 1, 1}), "1 0 -3 0 1 . 1 0 ");
    EXPECT_EQ(Moves("SELECT n.id FROM n WHERE n.id IN (SELECT r.id - 4 FROM r)", {1, 1, -1, -1, 1}), "-3 -2 -3 . -3 ");
}

}  // namespace

TEST_F(JoinOrderTest, EqualitiesThatFollowFromTheWhereJoinTablesThroughTheirKeys) {
    // a.x = b.y AND b.y = q.id give a.x = q.id: after a (its index on s), q is read by its key before b,
    // which no index serves (its keyed copy comes last); written in the FROM order, q could only follow b.
    // Only a.s = 'c' (a2, x 2) stays: b2 and b6 (y 2) and q2. Without a's filter a.x = 0 (a4) meets b4 but
    // no q, and a3, a6 (x NULL) join nothing. An equality inside an OR implies nothing: the written order, q read
    // by its key once for each branch of the OR at each row of b.
    const struct {
        const char* where;
        const char* plan;  // "" where only the rows are checked
        Rows rows;
    } cases[] = {
        {"a.s = 'c' AND a.x = b.y AND b.y = q.id", "join[join[index-scan(a,as),index-scan(q,pk)],keyed[filter[scan(b)]]]",
         {{"2", "2", "2"}, {"2", "6", "2"}}},
        {"q.id = b.y AND a.s = 'c' AND b.y = a.x", "join[join[index-scan(a,as),index-scan(q,pk)],keyed[filter[scan(b)]]]",
         {{"2", "2", "2"}, {"2", "6", "2"}}},
        {"a.x = b.y AND b.y = q.id", "",
         {{"1", "1", "1"}, {"1", "5", "1"}, {"2", "2", "2"}, {"2", "6", "2"}, {"5", "1", "1"}, {"5", "5", "1"}}},
        {"a.s = 'c' AND a.x = b.y AND (b.y = q.id OR q.id = 0)",
         "join[join[index-scan(a,as),keyed[filter[scan(b)]]],filter[scan(q by index-scan(q,pk) | index-scan(q,pk))]]",
         {{"2", "2", "2"}, {"2", "6", "2"}}},
    };
    for (const auto& c : cases) {
        const std::string sql = std::string("SELECT a.id, b.id, q.id FROM a, b, q WHERE ") + c.where;
        if (*c.plan != '\0') {
            EXPECT_EQ(Plan(sql), c.plan) << sql;
        }
        EXPECT_EQ(Query(sql), c.rows) << sql;
        EXPECT_EQ(Query(sql + " OPTION ( FORCE ORDER )"), c.rows) << sql;
    }
}
