// ORDER BY, DISTINCT, UNION and the row window over them, run end to end through the SQL kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UnindexedCopy.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"
#include "platform/decimal/DoubleText.h"

namespace {

using Rows = SqlKit::Rows;

class OrderingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run([] {
            kitCreateTable("t", {{"id", kCVInteger}, {"a", kCVInteger, 0, true}, {"s", kCVVarchar, 20, true}},
                           {{{0}}, {{1}, 0, 8, "ax"}});
            kitCreateTable("u", {{"id", kCVInteger}, {"t_id", kCVInteger}, {"x", kCVInteger, 0, true}},
                           {{{0}}, {{2}, kCVIndexUnique, 8, "ux"}});
            kitInsert("t", {int64_t{1}, int64_t{30}, std::string("c")});
            kitInsert("t", {int64_t{2}, {}, std::string("a")});
            kitInsert("t", {int64_t{3}, int64_t{10}, std::string("b")});
            kitInsert("t", {int64_t{4}, int64_t{30}, {}});
            kitInsert("t", {int64_t{5}, int64_t{20}, std::string("a")});
            kitInsert("u", {int64_t{1}, int64_t{1}, int64_t{7}});
            kitInsert("u", {int64_t{2}, int64_t{3}, int64_t{9}});
            kitInsert("u", {int64_t{3}, int64_t{1}, int64_t{8}});
            // o is read through its indexes, oc (the same rows, no index) through temporary tables; p joins o.
            for (const char* name : {"o", "oc"}) {
                const bool indexed = name[1] == '\0';
                const std::initializer_list<KitColumn> columns = {{"id", kCVInteger},
                                                                  {"a", kCVInteger, 0, true},
                                                                  {"b", kCVInteger, 0, true},
                                                                  {"c", kCVInteger},
                                                                  {"d", kCVInteger, 0, true}};
                if (indexed)
                    kitCreateTable(
                        name, columns,
                        {{{0}}, {{1, 2}, 0, 8, "ab"}, {{3}, kCVIndexUnique, 8, "cu"}, {{4}, kCVIndexUnique, 8, "du"}});
                else
                    kitCreateTable(name, columns, {});
                const KitRow rows[] = {
                    {int64_t{1}, int64_t{10}, int64_t{2}, int64_t{50}, int64_t{1}},
                    {int64_t{2}, int64_t{10}, int64_t{1}, int64_t{40}, {}},
                    {int64_t{3}, {}, int64_t{5}, int64_t{30}, int64_t{3}},
                    {int64_t{4}, int64_t{20}, {}, int64_t{20}, {}},
                    {int64_t{5}, int64_t{20}, {}, int64_t{10}, int64_t{5}},
                    {int64_t{6}, {}, {}, int64_t{60}, int64_t{6}},
                    {int64_t{7}, int64_t{10}, int64_t{1}, int64_t{70}, int64_t{7}},
                };
                for (const KitRow& row : rows)
                    kitInsert(name, row);
            }
            kitCreateTable("p", {{"id", kCVInteger}, {"o_id", kCVInteger}, {"y", kCVInteger, 0, true}},
                           {{{0}}, {{1, 2}, 0, 8, "oy"}});
            const int64_t joined[][3] = {{1, 1, 100}, {2, 2, 200}, {3, 2, 150}, {5, 1, 90}, {6, 4, 5}, {8, 7, 1}};
            for (const auto& r : joined)
                kitInsert("p", {r[0], r[1], r[2]});
            kitInsert("p", {int64_t{4}, int64_t{7}, {}});
        }),
                  0);
    }

    // The plan over o, after the query gave the same rows over its unindexed copy oc ("{o}" in the text).
    std::string SameAsUnindexed(const std::string& text) { return planIfSameAsUnindexed(kit_, text, "o", "oc"); }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        return rows;
    }

    std::string Plan(const char* sql) { return kit_.plan(sql); }

    SqlKit kit_;
};

TEST_F(OrderingTest, OrderByDirectionsNullsAndTies) {
    // NULL sorts first ascending and last descending; ties keep a stable order of their second key.
    EXPECT_EQ(Query("SELECT id, a FROM t ORDER BY a, id"),
              (Rows{{"2", "NULL"}, {"3", "10"}, {"5", "20"}, {"1", "30"}, {"4", "30"}}));
    EXPECT_EQ(Query("SELECT id, a FROM t ORDER BY a DESC, id DESC"),
              (Rows{{"4", "30"}, {"1", "30"}, {"5", "20"}, {"3", "10"}, {"2", "NULL"}}));
    EXPECT_EQ(Query("SELECT id FROM t ORDER BY s DESC, id ASC"), (Rows{{"1"}, {"3"}, {"2"}, {"5"}, {"4"}}));
}

TEST_F(OrderingTest, OrderByExpressionSelectNumberAndColumnNotSelected) {
    EXPECT_EQ(Query("SELECT id FROM t WHERE a IS NOT NULL ORDER BY a * -1, id"), (Rows{{"1"}, {"4"}, {"5"}, {"3"}}));
    EXPECT_EQ(Query("SELECT s, id FROM t ORDER BY 2 DESC"),
              (Rows{{"a", "5"}, {"NULL", "4"}, {"b", "3"}, {"a", "2"}, {"c", "1"}}));
    EXPECT_EQ(Query("SELECT id + 100 AS k FROM t ORDER BY k DESC"),
              (Rows{{"105"}, {"104"}, {"103"}, {"102"}, {"101"}}));
    EXPECT_EQ(Query("SELECT s FROM t WHERE id < 4 ORDER BY id DESC"), (Rows{{"b"}, {"a"}, {"c"}}));
}

TEST_F(OrderingTest, OrderByOverAJoin) {
    EXPECT_EQ(Query("SELECT t.id, u.x FROM t, u WHERE t.id = u.t_id ORDER BY u.x DESC"),
              (Rows{{"3", "9"}, {"1", "8"}, {"1", "7"}}));
}

TEST_F(OrderingTest, DistinctKeepsEachRowOnceNullsIncluded) {
    EXPECT_EQ(Query("SELECT DISTINCT a FROM t ORDER BY a"), (Rows{{"NULL"}, {"10"}, {"20"}, {"30"}}));
    EXPECT_EQ(Query("SELECT DISTINCT s FROM t ORDER BY s DESC"), (Rows{{"c"}, {"b"}, {"a"}, {"NULL"}}));
    Rows pairs = Query("SELECT DISTINCT a, s FROM t");
    EXPECT_EQ(pairs.size(), 5u) << "no two rows have the same pair";
    EXPECT_EQ(Query("SELECT DISTINCT u.t_id FROM u ORDER BY 1"), (Rows{{"1"}, {"3"}}));
}

TEST_F(OrderingTest, UnionWithoutAllRemovesDuplicates) {
    EXPECT_EQ(Query("SELECT a FROM t UNION SELECT x FROM u UNION SELECT 10 FROM dummy"),
              (Rows{{"NULL"}, {"7"}, {"8"}, {"9"}, {"10"}, {"20"}, {"30"}}));
    EXPECT_EQ(Query("SELECT t_id FROM u UNION ALL SELECT t_id FROM u").size(), 6u);
}

TEST_F(OrderingTest, TopAndStartAtCountTheOrderedRows) {
    EXPECT_EQ(Query("SELECT TOP 2 START AT 2 id FROM t ORDER BY id DESC"), (Rows{{"4"}, {"3"}}));
    EXPECT_EQ(Query("SELECT TOP 3 id FROM t ORDER BY a DESC, id"), (Rows{{"1"}, {"4"}, {"5"}}));
}

// A sort's fill copies a column of a table's row into a sort column of its own fixed-width type as its bytes.
// Every such type (beside a DATE and a VARCHAR, which are stored the general way), NULLs among them, sorted
// ascending and descending and under TOP: each row read back holds exactly what a plain read of it gives,
// in the order of its key with ties by id.
TEST_F(OrderingTest, SortedRowsKeepEveryColumnOfEveryFixedWidthType) {
    constexpr int kRows = 150;
    constexpr size_t kKinds = 10;  // the columns after id, in the order of the table
    ASSERT_EQ(kit_.run([] {
        kitCreateTable("w",
                       {{"id", kCVInteger},
                        {"ti", kCVTinyint, 0, true},
                        {"sm", kCVSmallint, 0, true},
                        {"us", kCVUnsignedSmallint, 0, true},
                        {"ui", kCVUnsignedInt, 0, true},
                        {"bi", kCVBigint, 0, true},
                        {"ub", kCVUnsignedBigint, 0, true},
                        {"d", kCVDouble, 0, true},
                        {"ts", kCVTimestampType, 0, true},
                        {"dt", kCVDate, 0, true},
                        {"v", kCVVarchar, 8, true}},
                       {{{0}}});
    }),
              0)
        << kit_.errorText();
    const char* const names[kKinds] = {"ti", "sm", "us", "ui", "bi", "ub", "d", "ts", "dt", "v"};
    // Each value as a sortable number (few distinct ones, so ties are common) and its SQL literal; about
    // one in six NULL.
    struct Value {
        bool null = true;
        double key = 0;
        std::string literal = "NULL";
    };
    std::vector<std::vector<Value>> values(kRows + 1, std::vector<Value>(kKinds));
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed](uint64_t below) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % below;
    };
    for (int id = 1; id <= kRows; ++id) {
        std::string sql = "INSERT INTO w VALUES (" + std::to_string(id);
        for (size_t k = 0; k < kKinds; ++k) {
            Value& v = values[id][k];
            const uint64_t r = next(9);
            if (next(6) != 0) {
                v.null = false;
                v.key = static_cast<double>(r);
                switch (k) {
                    case 0:
                        v.literal = std::to_string(250 - r);
                        v.key = -v.key;
                        break;
                    case 1:
                        v.literal = std::to_string(static_cast<int64_t>(r) * 1000 - 4000);
                        break;
                    case 2:
                        v.literal = std::to_string(65535 - r);
                        v.key = -v.key;
                        break;
                    case 3:
                        v.literal = std::to_string(4294967295ull - r);
                        v.key = -v.key;
                        break;
                    case 4:
                        v.literal = std::to_string(static_cast<int64_t>(r) * 3000000000ll - 12000000000ll);
                        break;
                    case 5:
                        v.literal = std::to_string(18446744073709551615ull - r);
                        v.key = -v.key;
                        break;
                    case 6:
                        v.literal = platform::formatDoubleC(static_cast<double>(r) * 0.25 - 1.0, 'f');
                        break;
                    case 7:
                        v.literal = "'2024-03-0" + std::to_string(1 + r / 3) + " 1" + std::to_string(r % 3) + ":20:30'";
                        break;
                    case 8:
                        v.literal = "'2023-11-1" + std::to_string(r) + "'";
                        break;
                    default:
                        v.literal = "'w" + std::to_string(r) + "'";
                        break;
                }
            }
            sql += ", " + v.literal;
        }
        ASSERT_EQ(kit_.exec(sql + ")"), 0) << sql << ": " << kit_.errorText();
    }
    std::string all = "id";
    for (const char* name : names)
        all += std::string(", ") + name;
    // The plain read by the primary key: no sort.
    const Rows plain = Query("SELECT " + all + " FROM w ORDER BY id");
    ASSERT_EQ(plain.size(), static_cast<size_t>(kRows));
    for (size_t k = 0; k < kKinds; ++k) {
        for (bool descending : {false, true}) {
            for (int top : {0, 7}) {
                const std::string sql = std::string("SELECT ") + (top ? "TOP " + std::to_string(top) + " " : "") + all +
                                        " FROM w ORDER BY " + names[k] + (descending ? " DESC" : "") + ", id";
                SCOPED_TRACE(sql);
                // NULL first ascending, last descending; ties by id.
                std::vector<int> ids;
                for (int id = 1; id <= kRows; ++id)
                    ids.push_back(id);
                std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
                    const Value& x = values[a][k];
                    const Value& y = values[b][k];
                    if (x.null != y.null)
                        return descending ? y.null : x.null;
                    return !x.null && (descending ? x.key > y.key : x.key < y.key);
                });
                if (top != 0)
                    ids.resize(static_cast<size_t>(top));
                Rows want;
                for (int id : ids)
                    want.push_back(plain[static_cast<size_t>(id - 1)]);
                EXPECT_EQ(Query(sql), want);
            }
        }
    }
}

TEST_F(OrderingTest, PlanShowsTheTemporaryTable) {
    EXPECT_EQ(Plan("SELECT id FROM t ORDER BY s"), "temp[scan(t)]");
    EXPECT_EQ(Plan("SELECT DISTINCT TOP 1 s FROM t ORDER BY s"), "rowlimit[temp[scan(t)]]");
    EXPECT_EQ(Plan("SELECT DISTINCT TOP 1 a FROM t ORDER BY a"), "rowlimit[group-by[scan(t,ax)]]");
}

TEST_F(OrderingTest, AnIndexTakesThePlaceOfTheSort) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT id, a FROM t ORDER BY id", "scan(t,pk)"},
        {"SELECT id FROM t WHERE a > 0 ORDER BY id ASC", "filter[scan(t,pk)]"},
        {"SELECT id FROM t ORDER BY id DESC", "index-scan(t,pk)"},
        {"SELECT a FROM t ORDER BY a", "scan(t,ax)"},
        {"SELECT DISTINCT a, id FROM t", "scan(t)"},           // every row holds the key
        {"SELECT DISTINCT x FROM u", "group-by[scan(u,ux)]"},  // the unique key may repeat NULL
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plan(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT id FROM t WHERE a > 0 ORDER BY id"), (Rows{{"1"}, {"3"}, {"4"}, {"5"}}));
    EXPECT_EQ(Query("SELECT DISTINCT a, id FROM t").size(), 5u);
}

TEST_F(OrderingTest, AnIndexDeliversTheOrderInEitherDirection) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT a, b FROM {o} ORDER BY a, b", "scan(o,ab)"},
        {"SELECT a, b FROM {o} ORDER BY a DESC, b DESC", "index-scan(o,ab)"},  // the index read backward
        {"SELECT a FROM {o} ORDER BY a DESC", "index-scan(o,ab)"},
        {"SELECT a, b FROM {o} ORDER BY a DESC, b", "temp[scan(o)]"},  // mixed directions: a sort
        {"SELECT a, b FROM {o} ORDER BY a, b DESC", "temp[scan(o)]"},
        {"SELECT b, a FROM {o} ORDER BY b, a", "temp[scan(o)]"},  // not the index's leading column
        {"SELECT id FROM {o} WHERE b > 1 ORDER BY id DESC", "filter[index-scan(o,pk)]"},
        {"SELECT c, id FROM {o} ORDER BY c DESC", "index-scan(o,cu)"},
        {"SELECT TOP 3 START AT 2 a, b FROM {o} ORDER BY a DESC, b DESC", "rowlimit[index-scan(o,ab)]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsUnindexed(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT a FROM o ORDER BY a DESC"),
              (Rows{{"20"}, {"20"}, {"10"}, {"10"}, {"10"}, {"NULL"}, {"NULL"}}));

    // The scan is bound where the access-path choice reads it: the index, kept in its order, on one column,
    // read descending.
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), "SELECT a FROM o ORDER BY a DESC", kCVCompileNormal));
        auto* scan = static_cast<CVSelectSource*>(st.rootPlan)->input;
        ASSERT_EQ(cvRowSourceKind(scan->kind), kCVRsIndexScan);
        auto* index = static_cast<CVIndexScanSource*>(scan);
        EXPECT_EQ(index->indexNumber, 1);
        EXPECT_TRUE(index->accessFlags & kCVAccessKeepIndexOrder);
        EXPECT_EQ(index->orderedKeyColumns, 1);
        EXPECT_EQ(index->descending, 1);
        EXPECT_EQ(index->matchPrefix, 0);
        EXPECT_EQ(index->lowerBound, nullptr);
        cvStatementDrop(&st);
    });
}

// A page by an order whose first items an index gives and whose last breaks their ties: the table is read in
// the index's order and only the rows up to the page's end (with the rest of its last run of equal leading
// values) are sorted. In the index ab, a's ties come by b and the row: a = 10 as ids 2, 7, 1, not by c or id.
TEST_F(OrderingTest, APageByAnIndexOrderWithATieBreakerReadsTheIndex) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT TOP 1 id FROM {o} ORDER BY a, c", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 2 START AT 4 id, c FROM {o} ORDER BY a, c", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 3 START AT 3 id FROM {o} ORDER BY a, id", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 5 START AT 6 id FROM {o} ORDER BY a, c", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 2 START AT 3 id FROM {o} ORDER BY a, c DESC", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 3 id FROM {o} ORDER BY a, b, c", "rowlimit[temp[scan(o,ab)]]"},
        // The index's whole key before the tie-breaker: the pairs before the page are passed over in the index.
        {"SELECT TOP 2 START AT 4 id FROM {o} ORDER BY a, b, c", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 1 START AT 7 id FROM {o} ORDER BY a, b, c", "rowlimit[temp[scan(o,ab)]]"},
        {"SELECT TOP 2 id FROM {o} WHERE d IS NOT NULL ORDER BY a, id", "rowlimit[temp[filter[scan(o,ab)]]]"},
        // Against the index's direction, or without a window: the whole table sorted.
        {"SELECT TOP 2 id FROM {o} ORDER BY a DESC, c", "rowlimit[temp[scan(o)]]"},
        {"SELECT id FROM {o} ORDER BY a, c", "temp[scan(o)]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsUnindexed(c.sql), c.plan) << c.sql;
    // By hand, ORDER BY a, c: 3, 6 (a NULL), 2, 1, 7 (a 10), 5, 4 (a 20).
    EXPECT_EQ(Query("SELECT TOP 1 id FROM o ORDER BY a, c"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT TOP 2 START AT 4 id FROM o ORDER BY a, c"), (Rows{{"1"}, {"7"}}));
    EXPECT_EQ(Query("SELECT TOP 3 START AT 3 id FROM o ORDER BY a, id"), (Rows{{"1"}, {"2"}, {"7"}}));
    EXPECT_EQ(Query("SELECT TOP 5 START AT 6 id FROM o ORDER BY a, c"), (Rows{{"5"}, {"4"}}));
    // ORDER BY a, b, c: 6, 3 (a NULL), 2, 7 (10, 1), 1 (10, 2), 5, 4 (20, NULL).
    EXPECT_EQ(Query("SELECT TOP 2 START AT 4 id FROM o ORDER BY a, b, c"), (Rows{{"7"}, {"1"}}));
}

TEST_F(OrderingTest, AnOrderGoesOnIntoTheNextTableOnlyAfterAUniqueKey) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT o.c, p.y FROM {o} o, p WHERE p.o_id = o.id ORDER BY o.c, p.o_id, p.y",
         "join[scan(o,cu),index-scan(p,oy)]"},
        {"SELECT o.id, p.y FROM {o} o, p WHERE p.o_id = o.id ORDER BY o.id DESC, p.o_id DESC, p.y DESC",
         "join[index-scan(o,pk),index-scan(p,oy)]"},
        // Equal values of a come from rows 2, 7 and 1 in the index: their p rows would not be in o_id order.
        {"SELECT o.a, p.y FROM {o} o, p WHERE p.o_id = o.id ORDER BY o.a, p.o_id, p.y",
         "temp[join[scan(o),index-scan(p,oy)]]"},
        // d is unique but may be NULL: rows 2 and 4 both have a NULL d.
        {"SELECT o.d, p.y FROM {o} o, p WHERE p.o_id = o.id ORDER BY o.d, p.o_id, p.y",
         "temp[join[scan(o),index-scan(p,oy)]]"},
        {"SELECT o.a FROM {o} o, p WHERE p.o_id = o.id ORDER BY o.a", "join[scan(o,ab),index-scan(p,oy)]"},
        {"SELECT o.a, p.y FROM {o} o, p WHERE p.o_id = o.id ORDER BY p.y", "temp[join[scan(o),index-scan(p,oy)]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsUnindexed(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT o.a, p.o_id FROM o, p WHERE p.o_id = o.id AND o.a = 10 ORDER BY o.a, p.o_id"),
              (Rows{{"10", "1"}, {"10", "1"}, {"10", "2"}, {"10", "2"}, {"10", "7"}, {"10", "7"}}));
}

TEST_F(OrderingTest, DistinctIsDroppedOrServedByTheOrderOfAnIndex) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT DISTINCT id FROM {o}", "scan(o)"},              // the primary key
        {"SELECT DISTINCT a, c FROM {o}", "scan(o)"},            // a unique key that cannot be NULL
        {"SELECT DISTINCT d FROM {o}", "group-by[scan(o,du)]"},  // unique, but NULL twice
        {"SELECT DISTINCT a, b FROM {o}", "group-by[scan(o,ab)]"},
        {"SELECT DISTINCT b, a FROM {o}", "group-by[scan(o,ab)]"},
        {"SELECT DISTINCT a FROM {o} ORDER BY a DESC", "group-by[index-scan(o,ab)]"},
        {"SELECT DISTINCT b FROM {o}", "temp[scan(o)]"},
        {"SELECT DISTINCT b FROM {o} ORDER BY b DESC", "temp[scan(o)]"},  // one sort removes the duplicates
        {"SELECT DISTINCT a, b FROM {o} ORDER BY b", "temp[scan(o)]"},
        {"SELECT DISTINCT b FROM {o} ORDER BY -b", "temp[scan(o)]"},  // an order that follows from b
        {"SELECT DISTINCT o.a, p.y FROM {o} o, p WHERE p.o_id = o.id", "temp[join[scan(o),index-scan(p,oy)]]"},
        {"SELECT DISTINCT o.id, p.o_id, p.y FROM {o} o, p WHERE p.o_id = o.id",
         "group-by[join[scan(o),index-scan(p,oy)]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsUnindexed(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT DISTINCT d FROM o ORDER BY d"), (Rows{{"NULL"}, {"1"}, {"3"}, {"5"}, {"6"}, {"7"}}));
    EXPECT_EQ(Query("SELECT DISTINCT b FROM o ORDER BY -b"), (Rows{{"NULL"}, {"5"}, {"2"}, {"1"}}));
}

TEST_F(OrderingTest, DistinctCannotBeOrderedByWhatItDoesNotSelect) {
    // A distinct row stands for rows with different values of a: there is no one value to order it by.
    for (const char* sql : {"SELECT DISTINCT b FROM o ORDER BY a", "SELECT DISTINCT b FROM oc ORDER BY b + a",
                            "SELECT DISTINCT b FROM o ORDER BY (SELECT max(y) FROM p)"}) {
        kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), -152) << sql;
    }
}

TEST_F(OrderingTest, ResultIsReadAgainAfterReset) {
    // A second pass over the same open cursor fills the temporary table again and gives the same rows.
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), "SELECT id FROM t ORDER BY a DESC, id", kCVCompileNormal));
        ASSERT_NE(cvStatementOpenCursor(&st), nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            std::string seen;
            for (bool more = cvStatementFetchFirst(&st); more;
                 more = cvCursorFetch(static_cast<CVCursor*>(st.cursor), false, 1) != nullptr) {
                CVExprNode* item = cvStatementSelectItem(&st, 1);
                seen += std::to_string(*reinterpret_cast<int32_t*>(item->ValueAddress(&st)));
            }
            EXPECT_EQ(seen, "14532") << "pass " << pass;
        }
        cvStatementCloseCursor(&st);
        cvStatementDrop(&st);
    });
}

}  // namespace
