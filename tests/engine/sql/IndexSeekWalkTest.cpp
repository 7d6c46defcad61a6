// A read-only query's inner index walks take shortcuts: the steps reuse the key prefix the seek built, the
// seek and its first step share one pin of the leaf, the step that ends the walk is foreseen on the leaf of
// the last match, and a stop test that the seek's integer key already holds is not evaluated again. The rows
// must be those computed from the data: held here for keys with many rows over several leaves, keys no row
// has, NULLs, keys whose prefix is not exact, mixed integer widths, keys of two columns, further conditions,
// outer joins and tables changed between executions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;
using Value = std::optional<int64_t>;

constexpr int kOuterRows = 40;
constexpr int kInnerRows = 2000;  // the index on k spans several leaves, its runs of one key cross them

// One row of either table; a missing value is NULL.
struct Row {
    int id = 0;
    Value k, s, g, u, c;
};

std::string text(const Value& v) {
    return v ? std::to_string(*v) : "NULL";
}

Row outerRow(int id) {
    Row r;
    r.id = id;
    if (id % 9 != 0) {
        r.k = id - 6;  // -5 .. 34: some keys below and above every inner key
    }
    r.s = id % 4;
    r.g = (id % 6 - 2) * 5000000000LL;
    r.u = id % 3;  // UNSIGNED INT 0 has a prefix that reads as a NULL's: not exact
    r.c = id;
    return r;
}

Row innerRow(int id) {
    Row r;
    r.id = id;
    if (id % 11 != 0) {
        r.k = id % 29 - 3;  // -3 .. 25
    }
    r.s = id % 4;
    r.g = (id % 7 - 3) * 5000000000LL;
    if (id % 13 != 0) {
        r.u = id % 5;
    }
    r.c = id % 17;
    return r;
}

class IndexSeekWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        for (const char* table : {"o", "i"}) {
            ASSERT_EQ(kit_.exec(std::string("CREATE TABLE ") + table +
                                " (id INTEGER NOT NULL PRIMARY KEY, k INTEGER, s SMALLINT, g BIGINT, u UNSIGNED INT, "
                                "c INTEGER)"),
                      0)
                << kit_.errorText();
        }
        for (int id = 1; id <= kOuterRows; ++id) {
            outer_.push_back(outerRow(id));
            Insert("o", outer_.back());
        }
        for (int id = 1; id <= kInnerRows; ++id) {
            inner_.push_back(innerRow(id));
            Insert("i", inner_.back());
        }
        for (const char* index : {"CREATE INDEX ik ON i (k)", "CREATE INDEX ig ON i (g)", "CREATE INDEX iu ON i (u)",
                                  "CREATE INDEX isk ON i (s, k)"}) {
            ASSERT_EQ(kit_.exec(index), 0) << index << ": " << kit_.errorText();
        }
    }

    void Insert(const char* table, const Row& r) {
        const std::string sql = std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(r.id) + ", " +
                                text(r.k) + ", " + text(r.s) + ", " + text(r.g) + ", " + text(r.u) + ", " +
                                text(r.c) + ")";
        ASSERT_EQ(kit_.exec(sql), 0) << sql << ": " << kit_.errorText();
    }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The (o.id, i.id) pairs for which match holds; with outer, the o rows without one paired with NULL.
    Rows Pairs(const std::function<bool(const Row&, const Row&)>& match, bool outer = false) const {
        Rows rows;
        for (const Row& o : outer_) {
            bool matched = false;
            for (const Row& i : inner_) {
                if (match(o, i)) {
                    rows.push_back({std::to_string(o.id), std::to_string(i.id)});
                    matched = true;
                }
            }
            if (outer && !matched)
                rows.push_back({std::to_string(o.id), "NULL"});
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static bool equal(const Value& a, const Value& b) { return a && b && *a == *b; }

    // Without flushing to storage (the engine's no-flush database flag): the fill commits each of its 2040 rows,
    // and what the queries read back in the same process is the same either way.
    SqlKit kit_{"", SqlKitOpen{";db_flags=c", "", false}};
    std::vector<Row> outer_;
    std::vector<Row> inner_;
};

const std::function<bool(const Row&, const Row&)> byK = [](const Row& o, const Row& i) {
    return o.k && i.k && *o.k == *i.k;
};

TEST_F(IndexSeekWalkTest, InnerSeeksGiveThePairsOfTheData) {
    struct Case {
        const char* sql;
        std::function<bool(const Row&, const Row&)> match;
    };
    const Case cases[] = {
        // Many rows per key, keys no inner row has, NULL keys on both sides.
        {"SELECT o.id, i.id FROM o, i WHERE o.k = i.k", byK},
        {"SELECT o.id, i.id FROM o JOIN i ON i.k = o.k", byK},
        // BIGINT keys beyond 32 bits.
        {"SELECT o.id, i.id FROM o, i WHERE o.g = i.g", [](const Row& o, const Row& i) { return equal(o.g, i.g); }},
        // A key whose prefix may read as a NULL's (UNSIGNED INT 0): the rows decide.
        {"SELECT o.id, i.id FROM o, i WHERE o.u = i.u", [](const Row& o, const Row& i) { return equal(o.u, i.u); }},
        // Another integer width: the key is converted, the stop test evaluated.
        {"SELECT o.id, i.id FROM o, i WHERE o.s = i.k", [](const Row& o, const Row& i) { return equal(o.s, i.k); }},
        // A key of two columns.
        {"SELECT o.id, i.id FROM o, i WHERE o.s = i.s AND o.k = i.k",
         [](const Row& o, const Row& i) { return equal(o.s, i.s) && equal(o.k, i.k); }},
        // A range on the second key column after the equal first one.
        {"SELECT o.id, i.id FROM o, i WHERE o.s = i.s AND i.k < 2",
         [](const Row& o, const Row& i) { return equal(o.s, i.s) && i.k && *i.k < 2; }},
        // A further condition on the inner rows, and one on the pair.
        {"SELECT o.id, i.id FROM o, i WHERE o.k = i.k AND i.c > 10",
         [](const Row& o, const Row& i) { return equal(o.k, i.k) && *i.c > 10; }},
        {"SELECT o.id, i.id FROM o, i WHERE o.k = i.k AND i.c = o.s",
         [](const Row& o, const Row& i) { return equal(o.k, i.k) && equal(i.c, o.s); }},
        // The key of a constant and of an expression of the outer row.
        {"SELECT o.id, i.id FROM o, i WHERE i.k = 7 AND o.id < 4",
         [](const Row& o, const Row& i) { return o.id < 4 && equal(i.k, 7); }},
        {"SELECT o.id, i.id FROM o, i WHERE i.k = o.k + 1",
         [](const Row& o, const Row& i) { return o.k && equal(i.k, *o.k + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Query(c.sql), Pairs(c.match));
    }
}

TEST_F(IndexSeekWalkTest, OuterJoinsPairTheRowsWithoutMatchWithNull) {
    EXPECT_EQ(Query("SELECT o.id, i.id FROM o LEFT JOIN i ON o.k = i.k"), Pairs(byK, true));
    EXPECT_EQ(Query("SELECT o.id, i.id FROM o LEFT JOIN i ON o.k = i.k AND i.c > 14"),
              Pairs([](const Row& o, const Row& i) { return equal(o.k, i.k) && *i.c > 14; }, true));
}

TEST_F(IndexSeekWalkTest, ChainedSeeksFollowEachMatchOfTheRowBefore) {
    Rows expected;
    for (const Row& o : outer_) {
        if (o.id > 3)
            continue;
        for (const Row& a : inner_)
            for (const Row& b : inner_)
                if (equal(o.k, a.k) && equal(a.g, b.g) && b.c == a.s)
                    expected.push_back({std::to_string(o.id), std::to_string(a.id), std::to_string(b.id)});
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Query("SELECT o.id, a.id, b.id FROM o, i a, i b WHERE o.id <= 3 AND o.k = a.k AND a.g = b.g AND "
                    "b.c = a.s"),
              expected);
}

TEST_F(IndexSeekWalkTest, ChangesBetweenExecutionsAreSeen) {
    const std::string sql = "SELECT o.id, i.id FROM o, i WHERE o.k = i.k";
    ASSERT_EQ(Query(sql), Pairs(byK));
    // New rows of keys that had rows (after and before them in row id order) and of keys that had none, rows
    // gone, and keys changed: each run of equal keys ends elsewhere now.
    for (int id = kInnerRows + 1; id <= kInnerRows + 60; ++id) {
        Row r = innerRow(id);
        r.k = id % 3 == 0 ? Value(30 + id % 5) : Value(id % 29 - 3);
        inner_.push_back(r);
        Insert("i", r);
    }
    ASSERT_EQ(kit_.exec("DELETE FROM i WHERE id % 10 = 3"), 0) << kit_.errorText();
    std::erase_if(inner_, [](const Row& r) { return r.id % 10 == 3; });
    ASSERT_EQ(kit_.exec("UPDATE i SET k = k + 1 WHERE id % 10 = 7 AND k IS NOT NULL"), 0) << kit_.errorText();
    for (Row& r : inner_) {
        if (r.id % 10 == 7 && r.k)
            r.k = *r.k + 1;
    }
    EXPECT_EQ(Query(sql), Pairs(byK));
    ASSERT_EQ(kit_.exec("DELETE FROM i WHERE k = 5"), 0) << kit_.errorText();
    std::erase_if(inner_, [](const Row& r) { return r.k && *r.k == 5; });
    EXPECT_EQ(Query(sql), Pairs(byK));
    EXPECT_EQ(Query("SELECT o.id, i.id FROM o LEFT JOIN i ON o.k = i.k"), Pairs(byK, true));
}

// The same walks in a statement that writes: an UPDATE whose rows are found through the inner index changes
// the key it walks, which the steps must not take for the walk's key.
TEST_F(IndexSeekWalkTest, AnUpdateThroughTheIndexChangesEveryMatchingRowOnce) {
    ASSERT_EQ(kit_.exec("UPDATE i SET k = k + 100 WHERE k = 4"), 0) << kit_.errorText();
    int changed = 0;
    for (Row& r : inner_) {
        if (r.k && *r.k == 4) {
            r.k = 104;
            ++changed;
        }
    }
    ASSERT_GT(changed, 0);
    EXPECT_EQ(Query("SELECT o.id, i.id FROM o, i WHERE o.k = i.k"), Pairs(byK));
    EXPECT_EQ(Query("SELECT i.id FROM i WHERE i.k = 104").size(), static_cast<size_t>(changed));
}

}  // namespace
