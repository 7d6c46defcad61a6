// Joins on integer columns read the join columns' slots directly (the equality of two columns of one integer
// type, and the inner index key taken from the outer row). Those rows must be the rows the general evaluation
// gives: held here against the pairs computed from the data, with NULLs, negative and wide values, mixed types
// (which take the general path) and outer joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;

constexpr int kJoinTableRows = 30;

// The join values of row id of either table: NULL every seventh row, negative and wide values among them.
bool joinKeyNull(int id) {
    return id % 7 == 0;
}
int64_t joinKeyOf(int id) {
    return (id % 5) - 2;
}
int64_t joinWideOf(int id) {
    return (id % 4 - 1) * 5000000000LL;
}

class IntegerJoinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        for (const char* table : {"l", "r"}) {
            const std::string t = table;
            ASSERT_EQ(kit_.exec("CREATE TABLE " + t +
                                " (id INTEGER NOT NULL PRIMARY KEY, k INTEGER, u INTEGER, s SMALLINT, g BIGINT)"),
                      0)
                << kit_.errorText();
            for (int id = 1; id <= kJoinTableRows; ++id) {
                const std::string k = joinKeyNull(id) ? "NULL" : std::to_string(joinKeyOf(id));
                const std::string g = joinKeyNull(id) ? "NULL" : std::to_string(joinWideOf(id));
                ASSERT_EQ(kit_.exec("INSERT INTO " + t + " VALUES (" + std::to_string(id) + ", " + k + ", " + k +
                                    ", " + k + ", " + g + ")"),
                          0)
                    << kit_.errorText();
            }
        }
        // Index on r.k and r.g only: u stays unindexed, so its joins test the condition row by row.
        ASSERT_EQ(kit_.exec("CREATE INDEX rk ON r (k)"), 0) << kit_.errorText();
        ASSERT_EQ(kit_.exec("CREATE INDEX rg ON r (g)"), 0) << kit_.errorText();
    }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The (l.id, r.id) pairs whose values `of` are equal and not NULL; with outer, l rows without a match
    // paired with NULL.
    static Rows Pairs(const std::function<int64_t(int)>& of, bool outer = false) {
        Rows rows;
        for (int left = 1; left <= kJoinTableRows; ++left) {
            bool matched = false;
            for (int right = 1; right <= kJoinTableRows; ++right) {
                if (!joinKeyNull(left) && !joinKeyNull(right) && of(left) == of(right)) {
                    rows.push_back({std::to_string(left), std::to_string(right)});
                    matched = true;
                }
            }
            if (outer && !matched)
                rows.push_back({std::to_string(left), "NULL"});
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    SqlKit kit_;
};

TEST_F(IntegerJoinTest, InnerJoinsGiveTheMatchingPairs) {
    struct Case {
        const char* sql;
        std::function<int64_t(int)> of;
    };
    const Case cases[] = {
        // Inner index seek keyed by the outer integer column.
        {"SELECT l.id, r.id FROM l, r WHERE l.k = r.k", joinKeyOf},
        {"SELECT l.id, r.id FROM l, r WHERE r.k = l.k", joinKeyOf},
        // Unindexed: the equality tested for every pair.
        {"SELECT l.id, r.id FROM l, r WHERE l.u = r.u", joinKeyOf},
        // BIGINT values beyond 32 bits, through the index and without it.
        {"SELECT l.id, r.id FROM l, r WHERE l.g = r.g", joinWideOf},
        {"SELECT l.id, r.id FROM l, r WHERE l.g + 0 = r.g", joinWideOf},
        // SMALLINT against SMALLINT: two-byte slots.
        {"SELECT l.id, r.id FROM l, r WHERE l.s = r.s", joinKeyOf},
        // Mixed types: the general evaluation converts.
        {"SELECT l.id, r.id FROM l, r WHERE l.s = r.u", joinKeyOf},
        {"SELECT l.id, r.id FROM l, r WHERE l.s = r.k", joinKeyOf},
        // The equality beside another condition, in either order.
        {"SELECT l.id, r.id FROM l, r WHERE l.u = r.u AND l.id > 0", joinKeyOf},
        {"SELECT l.id, r.id FROM l, r WHERE r.id > 0 AND r.u = l.u", joinKeyOf},
        // One side a derived table (merged, a union, grouped or distinct) rather than a table.
        {"SELECT d.n, r.id FROM (SELECT id, u FROM l) AS d (n, m), r WHERE d.m = r.u", joinKeyOf},
        {"SELECT d.n, r.id FROM (SELECT id, u FROM l UNION ALL SELECT id, u FROM l WHERE id < 0) AS d (n, m), r "
         "WHERE r.u = d.m",
         joinKeyOf},
        {"SELECT d.n, r.id FROM (SELECT id, u FROM l GROUP BY id, u) AS d (n, m), r WHERE d.m = r.u", joinKeyOf},
        {"SELECT d.n, e.n FROM (SELECT DISTINCT id, u FROM l) AS d (n, m), (SELECT DISTINCT id, u FROM r) AS e (n, m) "
         "WHERE d.m = e.m",
         joinKeyOf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Query(c.sql), Pairs(c.of));
    }
}

TEST_F(IntegerJoinTest, JoinsFollowTheRowsAsTheyChange) {
    // The same statement text run again over changed rows and a changed table: NULLs come and go, and a table
    // made again with another type and layout of its join column.
    const std::string sql = "SELECT l.id, r.id FROM l, r WHERE l.u = r.u";
    EXPECT_EQ(Query(sql), Pairs(joinKeyOf));
    ASSERT_EQ(kit_.exec("UPDATE r SET u = NULL WHERE id <= 10"), 0) << kit_.errorText();
    ASSERT_EQ(kit_.exec("UPDATE l SET u = 1 WHERE id = 7"), 0) << kit_.errorText();
    const auto changedKey = [](int id, bool right) -> std::optional<int64_t> {
        if (right && id <= 10)
            return std::nullopt;
        if (!right && id == 7)
            return 1;
        if (joinKeyNull(id))
            return std::nullopt;
        return joinKeyOf(id);
    };
    Rows expected;
    for (int left = 1; left <= kJoinTableRows; ++left) {
        for (int right = 1; right <= kJoinTableRows; ++right) {
            const std::optional<int64_t> a = changedKey(left, false);
            const std::optional<int64_t> b = changedKey(right, true);
            if (a && b && *a == *b)
                expected.push_back({std::to_string(left), std::to_string(right)});
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Query(sql), expected);

    // The table made again with another type and place of its join column (TINYINT holds no negative value).
    ASSERT_EQ(kit_.exec("DROP TABLE r"), 0) << kit_.errorText();
    ASSERT_EQ(kit_.exec("CREATE TABLE r (pad VARCHAR(30), u TINYINT, id INTEGER NOT NULL PRIMARY KEY)"), 0)
        << kit_.errorText();
    ASSERT_EQ(kit_.exec("CREATE TABLE l2 (id INTEGER NOT NULL PRIMARY KEY, u TINYINT)"), 0) << kit_.errorText();
    for (int id = 1; id <= kJoinTableRows; ++id) {
        const std::string u = joinKeyNull(id) ? "NULL" : std::to_string(joinKeyOf(id) + 2);
        ASSERT_EQ(kit_.exec("INSERT INTO r VALUES ('x', " + u + ", " + std::to_string(id) + ")"), 0)
            << kit_.errorText();
        ASSERT_EQ(kit_.exec("INSERT INTO l2 VALUES (" + std::to_string(id) + ", " + u + ")"), 0) << kit_.errorText();
    }
    EXPECT_EQ(Query("SELECT l2.id, r.id FROM l2, r WHERE l2.u = r.u"), Pairs(joinKeyOf));
    EXPECT_EQ(Query("SELECT l2.id, r.id FROM l2, r WHERE r.u = l2.u"), Pairs(joinKeyOf));
}

TEST_F(IntegerJoinTest, OuterJoinsKeepTheUnmatchedRows) {
    EXPECT_EQ(Query("SELECT l.id, r.id FROM l LEFT JOIN r ON l.u = r.u"), Pairs(joinKeyOf, true));
    EXPECT_EQ(Query("SELECT l.id, r.id FROM l LEFT JOIN r ON l.k = r.k"), Pairs(joinKeyOf, true));
}

TEST_F(IntegerJoinTest, ChainedSeeksFollowEachOuterRow) {
    // Three tables chained through the index on r.k and then back through l's unindexed column.
    Rows expected;
    for (int a = 1; a <= kJoinTableRows; ++a)
        for (int b = 1; b <= kJoinTableRows; ++b)
            for (int c = 1; c <= kJoinTableRows; ++c)
                if (!joinKeyNull(a) && !joinKeyNull(b) && !joinKeyNull(c) && joinKeyOf(a) == joinKeyOf(b) && joinWideOf(b) == joinWideOf(c) &&
                    a == c)
                    expected.push_back({std::to_string(a), std::to_string(b), std::to_string(c)});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Query("SELECT x.id, r.id, y.id FROM l x, r, l y WHERE x.k = r.k AND r.g = y.g AND y.id = x.id"),
              expected);
}

}  // namespace
