// ORDER BY, DISTINCT, UNION and the row window over them, run end to end through the SQL kit.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"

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
        }),
                  0);
    }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        return rows;
    }

    std::string Plan(const char* sql) {
        std::string text;
        kit_.run([&] {
            CVStatement st;
            if (!cvStatementCompile(&st, kit_.context(), sql, kCVCompileNormal))
                return;
            char buffer[300];
            cvPlanToText(st.rootPlan, buffer, sizeof buffer);
            text = buffer;
            cvStatementDrop(&st);
        });
        return text;
    }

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

TEST_F(OrderingTest, PlanShowsTheTemporaryTable) {
    EXPECT_EQ(Plan("SELECT id FROM t ORDER BY a"), "temp[scan(t)]");
    EXPECT_EQ(Plan("SELECT DISTINCT TOP 1 a FROM t ORDER BY a"), "rowlimit[temp[scan(t)]]");
}

TEST_F(OrderingTest, AnIndexTakesThePlaceOfTheSortOnlyForAWholeUniqueKey) {
    const struct {
        const char* sql;
        const char* plan;
    } cases[] = {
        {"SELECT id, a FROM t ORDER BY id", "scan(t,pk)"},
        {"SELECT id FROM t WHERE a > 0 ORDER BY id ASC", "filter[scan(t,pk)]"},
        {"SELECT id FROM t ORDER BY id DESC", "temp[scan(t)]"},
        {"SELECT a FROM t ORDER BY a", "temp[scan(t)]"},  // not unique: a sort
        {"SELECT DISTINCT a, id FROM t", "scan(t)"},      // every row holds the key
        {"SELECT DISTINCT x FROM u", "temp[scan(u)]"},    // the unique key may repeat NULL
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plan(c.sql), c.plan) << c.sql;
    EXPECT_EQ(Query("SELECT id FROM t WHERE a > 0 ORDER BY id"), (Rows{{"1"}, {"3"}, {"4"}, {"5"}}));
    EXPECT_EQ(Query("SELECT DISTINCT a, id FROM t").size(), 5u);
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
