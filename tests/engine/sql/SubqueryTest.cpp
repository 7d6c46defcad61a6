// Sub-queries run end to end: scalar sub-queries with no row and two rows, IN over a sub-query with a NULL
// value (three-valued), and a correlated IN whose cache must follow the outer value.
#include "SqlRunFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

class SubqueryTest : public SqlRunTest {
  protected:
    void SetUp() override {
        SqlRunTest::SetUp();
        Table("t", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}}, {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk"}});
        Table("s", {{"x", kCVInteger}, {"y", kCVInteger, 0, true}}, {KitIndex{{0}, kCVIndexUniqueKey, 8, "pks"}});
        for (const char* sql : {"INSERT INTO t VALUES (1, 1)", "INSERT INTO t VALUES (2, 1)",
                                "INSERT INTO t VALUES (3, 2)", "INSERT INTO t VALUES (4, NULL)",
                                "INSERT INTO s VALUES (1, 1)", "INSERT INTO s VALUES (2, NULL)",
                                "INSERT INTO s VALUES (3, 2)"}) {
            setupCode_ = Exec(sql);
            if (setupCode_ != 0)
                return;
        }
    }
    int32_t setupCode_ = 0;
};

TEST_F(SubqueryTest, ScalarSubqueryGivesNullForNoRowAndFailsForTwo) {
    ASSERT_SUPPORTED(setupCode_);
    SqlKit::Rows rows = Query("SELECT a, (SELECT y FROM s WHERE s.x = t.a) FROM t WHERE a <= 4");
    ASSERT_SUPPORTED(kit_->lastCode());
    const SqlKit::Rows want{{"1", "1"}, {"2", "NULL"}, {"3", "2"}, {"4", "NULL"}};
    EXPECT_EQ(Sorted(rows), want);
    Query("SELECT a, (SELECT x FROM s) FROM t");
    EXPECT_EQ(kit_->lastCode(), -186) << kit_->errorText();
}

TEST_F(SubqueryTest, InOverANullValueIsUnknownNotFalse) {
    ASSERT_SUPPORTED(setupCode_);
    // 3 IN (1, NULL, 2) is UNKNOWN: neither the predicate nor its negation keeps the row.
    SqlKit::Rows in = Query("SELECT a FROM t WHERE 3 IN (SELECT y FROM s)");
    ASSERT_SUPPORTED(kit_->lastCode());
    EXPECT_TRUE(in.empty());
    EXPECT_TRUE(Query("SELECT a FROM t WHERE NOT (3 IN (SELECT y FROM s))").empty());
    const SqlKit::Rows one = Query("SELECT a FROM t WHERE 2 IN (SELECT y FROM s) AND a = 1");
    EXPECT_EQ(one, (SqlKit::Rows{{"1"}}));
}

TEST_F(SubqueryTest, CorrelatedInFollowsTheOuterValue) {
    ASSERT_SUPPORTED(setupCode_);
    // Rows 1 and 2 share b = 1 (the cached values serve the second); row 3 changes it.
    SqlKit::Rows rows = Query("SELECT a FROM t WHERE a IN (SELECT x FROM s WHERE s.y = t.b)");
    ASSERT_SUPPORTED(kit_->lastCode());
    EXPECT_EQ(Sorted(rows), (SqlKit::Rows{{"1"}, {"3"}}));
}

// A correlated scalar sub-query keeps its value only while every outer value it reads stays the same: t's
// rows in key order bring b = 1, 1, 2, NULL, 1 and a different a each time. By hand: a <= 1 counts s row 1;
// a = 2 also the NULL y; a = 3 all three; b NULL keeps only the NULL y; a = 5 with b = 1 rows 1 and 2.
TEST_F(SubqueryTest, CorrelatedScalarSubqueryFollowsEveryOuterValue) {
    ASSERT_SUPPORTED(setupCode_);
    ASSERT_EQ(Exec("INSERT INTO t VALUES (5, 1)"), 0);
    EXPECT_EQ(Sorted(Query("SELECT a, (SELECT count(*) FROM s WHERE s.x <= t.a AND (s.y IS NULL OR s.y <= t.b)) "
                           "FROM t")),
              (SqlKit::Rows{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "1"}, {"5", "2"}}));
    // One outer value: b = 1, 1, 2, NULL, 1 (NULL meets no y; the value after it is computed again).
    EXPECT_EQ(Sorted(Query("SELECT a, (SELECT min(x) FROM s WHERE s.y >= t.b) FROM t")),
              (SqlKit::Rows{{"1", "1"}, {"2", "1"}, {"3", "3"}, {"4", "NULL"}, {"5", "1"}}));
    // In a condition, as a join's inner rows read it.
    EXPECT_EQ(Sorted(Query("SELECT t.a, s.x FROM t, s WHERE s.x > (SELECT min(x) FROM s s2 WHERE s2.y >= t.b)")),
              (SqlKit::Rows{{"1", "2"}, {"1", "3"}, {"2", "2"}, {"2", "3"}, {"5", "2"}, {"5", "3"}}));
}

}  // namespace

#endif
