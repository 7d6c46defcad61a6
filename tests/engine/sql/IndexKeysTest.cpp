// Queries answered from index entries alone (every column they name is an integer key column of the index they
// read in order) and sorts and groupings in temporary tables whose keys the entries hold (doubles among them),
// beside SQLite on the same rows: values at the ends of each type's range, zeros, negative numbers and NULLs,
// keys read backward, a key too wide for its prefix, and rows deleted or changed before the query. (A stored
// descending index over a column that holds NULLs is left out: its entries order NULL apart from the rows.)
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <regex>
#include <string>
#include <vector>

#include "engine/core/values/CVValue.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatementApi.h"

namespace {

class IndexKeysTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both("CREATE TABLE k (id INTEGER PRIMARY KEY, s SMALLINT, i INTEGER, b BIGINT, x INTEGER NOT NULL, "
             "d DOUBLE, t VARCHAR(12))");
        // The engine's prefixes: s fits the default 4 bytes, b (8 bytes) does not, x then s fit 8 bytes.
        for (const char* sql : {"CREATE INDEX ks ON k (s)", "CREATE INDEX ki ON k (i)",
                                "CREATE INDEX kx ON k (x DESC)", "CREATE INDEX kb ON k (b)",
                                "CREATE INDEX kxs ON k (x, s) WITH MAX HASH SIZE 8"}) {
            ASSERT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
        }
        Lite("CREATE INDEX ks ON k (s); CREATE INDEX ki ON k (i); CREATE INDEX kx ON k (x DESC); "
             "CREATE INDEX kb ON k (b); "
             "CREATE INDEX kxs ON k (x, s)");
        const std::vector<std::string> rows = {
            "1, -32768, -2147483648, -9223372036854775807, 0, -0.0, 'a'",
            "2, 32767, 2147483647, 9223372036854775807, 1, 0.0, 'b'",
            "3, 0, 0, 0, 0, 1.5, NULL",
            "4, NULL, NULL, NULL, 2, NULL, 'a'",
            "5, -1, -1, -1, 2, -1.5, 'c'",
            "6, 1, 1, 1, 3, 1e300, 'b'",
            "7, -1, 0, 4294967296, 3, -1e-300, 'a'",
            "8, 0, -2147483648, -4294967296, 1, 1.5, 'c'",
        };
        for (const std::string& values : rows)
            Both("INSERT INTO k VALUES (" + values + ")");
        for (int id = 9; id <= 300; ++id) {
            const int v = (id * 37) % 41 - 20;
            const std::string nullable = id % 7 == 0 ? "NULL" : std::to_string(v);
            Both("INSERT INTO k VALUES (" + std::to_string(id) + ", " + nullable + ", " + std::to_string(v * 1000) +
                 ", " + std::to_string(v) + "000000000, " + std::to_string(id % 5) + ", " + std::to_string(v) +
                 ".25, 'w" + std::to_string(id % 3) + "')");
        }
    }

    void SameForEach(const std::vector<std::pair<std::string, bool>>& queries) {
        for (const auto& [sql, ordered] : queries) {
            SCOPED_TRACE(sql);
            Same(sql, ordered);
        }
    }
};

const std::vector<std::pair<std::string, bool>> kIndexQueries = {
    {"SELECT DISTINCT s FROM k", false},
    {"SELECT DISTINCT i FROM k", false},
    {"SELECT DISTINCT b FROM k", false},
    {"SELECT DISTINCT x, s FROM k", false},
    {"SELECT s, COUNT(*) FROM k GROUP BY s", false},
    {"SELECT x, s, COUNT(*) FROM k GROUP BY x, s", false},
    {"SELECT i FROM k WHERE i BETWEEN -5000 AND 5000 ORDER BY i DESC", true},
    {"SELECT i FROM k WHERE i < 0 ORDER BY i", true},
    {"SELECT x FROM k WHERE x < 3 ORDER BY x DESC", true},
    {"SELECT DISTINCT x FROM k", false},
    {"SELECT s FROM k WHERE x = 3 ORDER BY s", true},
    {"SELECT COUNT(*) FROM k WHERE s > -3", false},
    {"SELECT s, id FROM k WHERE s BETWEEN -2 AND 2 ORDER BY s, id", true},
    {"SELECT DISTINCT s FROM k WHERE t = 'a'", false},
    {"SELECT DISTINCT x FROM k WHERE s > 0", false},
    {"SELECT DISTINCT s FROM k WHERE s BETWEEN -3 AND 3", false},
    {"SELECT DISTINCT x FROM k WHERE x = 2", false},
};

TEST_F(IndexKeysTest, KeyColumnsReadFromTheIndexAgreeWithSqlite) {
    SameForEach(kIndexQueries);
}

TEST_F(IndexKeysTest, RowsChangedOrDeletedAreSeenAsTheyAreNow) {
    Both("DELETE FROM k WHERE id % 4 = 0");
    Both("UPDATE k SET s = s + 1, i = -i WHERE id % 3 = 0");
    Both("INSERT INTO k VALUES (1000, 5, 5, 5, 9, 5.0, 'z')");
    SameForEach(kIndexQueries);
}

// An IN list of constants on an index's leading key seeks each distinct value in the key's order (backward
// for a descending key), and what the seeks find is tested against the rest of the WHERE: repeats, NULLs,
// values of another type than the key, a text longer than the key column, values no row holds, other terms,
// an equality on the next key column and ORDER BY in either direction give SQLite's rows. Before, each of
// these read the index between the list's least and greatest values (or the whole table).
TEST_F(IndexKeysTest, AnInListOfConstantsSeeksEachValueAsSqliteFindsThem) {
    Both("CREATE INDEX kt ON k (t)");
    const struct {
        const char* sql;
        bool ordered;
        const char* plan;  // without the counts of rows
    } cases[] = {
        {"SELECT id FROM k WHERE i IN (1000, -2147483648, 0, 2147483647)", false, "index-scan(k,ki)"},
        {"SELECT id FROM k WHERE s IN (3, -1, 3, 0, -1)", false, "index-scan(k,ks)"},
        {"SELECT id FROM k WHERE s IN (NULL, 1, NULL, -20)", false, "index-scan(k,ks)"},
        {"SELECT id FROM k WHERE s IN (NULL, NULL)", false, "index-scan(k,ks)"},
        {"SELECT id FROM k WHERE b IN (-4294967296, 4294967296, 7000000000, 123)", false, "index-scan(k,kb)"},
        {"SELECT id FROM k WHERE i IN (1000.0, 2000, -3000)", false, "index-scan(k,ki)"},
        {"SELECT id FROM k WHERE i IN (1000.5, 2000)", false, "filter[scan(k)]"},
        {"SELECT id FROM k WHERE i IN (123, 456, 789)", false, "index-scan(k,ki)"},
        {"SELECT id FROM k WHERE i IN ('1000', '-2000', 5000)", false, "index-scan(k,ki)"},
        {"SELECT id FROM k WHERE t IN ('w1', 'a', 'zz', 'a', 'w1')", false, "index-scan(k,kt)"},
        {"SELECT id FROM k WHERE t IN ('c', 'a text longer than the key')", false, "filter[index-scan(k,kt)]"},
        {"SELECT id FROM k WHERE t IN ('w2', 'a') AND id % 2 = 0 AND d < 5", false, "filter[index-scan(k,kt)]"},
        {"SELECT id FROM k WHERE s IN (1, 2, 3) AND s = 2", false, "index-scan(k,ks)"},  // the equality's
        {"SELECT s, id FROM k WHERE s IN (2, -2, 5, 2) ORDER BY s, id", true, "temp[index-scan(k,ks)]"},
        {"SELECT s, id FROM k WHERE s IN (2, -2, 5) ORDER BY s DESC", false, "index-scan(k,ks)"},
        {"SELECT s FROM k WHERE s IN (2, -2, 5) ORDER BY s DESC", true, "index-scan(k,ks)"},
        {"SELECT x, id FROM k WHERE x IN (4, 0, 2) ORDER BY x, id", true, "temp[index-scan(k,kx)]"},
        {"SELECT x, s, id FROM k WHERE x IN (1, 3, 1) AND s = 5", false, "index-scan(k,kxs)"},
        {"SELECT id FROM k WHERE s IN (1, 2, 3) AND s > 1", false, "filter[index-scan(k,ks)]"},
        {"SELECT id FROM k WHERE s NOT IN (1, 2, 3)", false, "filter[scan(k)]"},
        {"SELECT COUNT(*), MIN(id) FROM k WHERE i IN (-5000, 5000) OR t IN ('a', 'b')", false,
         "group-single[filter[scan(k by index-scan(k,ki) | index-scan(k,kt))]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Same(c.sql, c.ordered);
        std::string plan;
        kit_->query(c.sql, &plan);
        EXPECT_EQ(std::regex_replace(plan, std::regex(":[0-9]+"), ""), c.plan);
    }
}

TEST_F(IndexKeysTest, SortsAndGroupsOnDoublesAndIntegersAgreeWithSqlite) {
    SameForEach({
        // The ids alone: the two format doubles differently.
        {"SELECT id FROM k ORDER BY d DESC, id", true},
        {"SELECT id FROM k ORDER BY d, id DESC", true},
        {"SELECT MIN(id), COUNT(*), SUM(x) FROM k GROUP BY d", false},
        {"SELECT x, COUNT(*), MIN(id) FROM k GROUP BY x", false},
        {"SELECT b, id FROM k ORDER BY b, id", true},
        {"SELECT t, id FROM k ORDER BY t DESC, id", true},
        {"SELECT DISTINCT t, x FROM k", false},
    });
}

// DISTINCT over an index read in its order, one row per run of equal keys (the runs of equal entries passed
// over, a row of another key ending its group at once where every key column of the index is selected):
// runs longer than a leaf, NULLs and zeros (whose prefixes read alike), a selected column that is only the
// first of its index's keys (rows of one value with other second keys must still make one row), both orders
// of a two-column key, WHERE terms that drop some keys, ORDER BY either way, TOP, a derived table, rows
// deleted and changed before the query, and each read forward and then backward.
TEST_F(IndexKeysTest, DistinctOverIndexOrderAgreesWithSqlite) {
    Both("CREATE TABLE m (id INTEGER PRIMARY KEY, p SMALLINT, q INTEGER NOT NULL, r INTEGER NOT NULL)");
    for (const char* sql : {"CREATE INDEX mp ON m (p)", "CREATE INDEX mqr ON m (q, r) WITH MAX HASH SIZE 8"})
        ASSERT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
    Lite("CREATE INDEX mp ON m (p); CREATE INDEX mqr ON m (q, r)");
    std::vector<std::string> inserts;
    Lcg g(61);
    for (int id = 1; id <= 4000; ++id) {
        // p: some 40 values, about one in nine NULL; q: five values, each a run of some 800 entries; r: three.
        const std::string p = g.Below(9) == 0 ? "NULL" : std::to_string(g.Below(40) - 20);
        inserts.push_back("INSERT INTO m VALUES (" + std::to_string(id) + ", " + p + ", " +
                          std::to_string(g.Below(5) * 1000 - 2000) + ", " + std::to_string(g.Below(3)) + ")");
    }
    BothInOneRequest(inserts);
    // Rows forward, then the same rows backward (reversed to compare).
    const auto walk = [&](const std::string& sql, SqlKit::Rows* forward, SqlKit::Rows* backward) {
        const int32_t code = kit_->walk(sql, forward, backward);
        EXPECT_GE(code, 0) << sql << ": " << kit_->errorText();
    };
    const struct {
        const char* ours;
        const char* theirs;  // null: the same text
        bool ordered;
    } cases[] = {
        {"SELECT DISTINCT p FROM m", nullptr, false},
        {"SELECT DISTINCT q FROM m", nullptr, false},
        {"SELECT DISTINCT q, r FROM m", nullptr, false},
        {"SELECT DISTINCT r, q FROM m", nullptr, false},
        {"SELECT DISTINCT p FROM m WHERE p > 3", nullptr, false},
        {"SELECT DISTINCT p FROM m WHERE p BETWEEN -2 AND 2", nullptr, false},
        {"SELECT DISTINCT p FROM m WHERE p <> 0 AND p <> 5", nullptr, false},
        {"SELECT DISTINCT q FROM m WHERE q = 0", nullptr, false},
        {"SELECT DISTINCT p FROM m WHERE p IN (3, -1, 3, 0, 7, NULL)", nullptr, false},
        {"SELECT DISTINCT p FROM m WHERE p >= 0 ORDER BY p DESC", nullptr, true},
        {"SELECT DISTINCT q, r FROM m WHERE r <> 1", nullptr, false},
        {"SELECT DISTINCT p FROM m ORDER BY p", nullptr, true},
        {"SELECT DISTINCT p FROM m ORDER BY p DESC", nullptr, true},
        {"SELECT DISTINCT q, r FROM m ORDER BY q DESC, r DESC", nullptr, true},
        {"SELECT DISTINCT TOP 7 p FROM m ORDER BY p", "SELECT DISTINCT p FROM m ORDER BY p LIMIT 7", true},
        {"SELECT DISTINCT TOP 3 START AT 2 q FROM m ORDER BY q DESC",
         "SELECT DISTINCT q FROM m ORDER BY q DESC LIMIT 3 OFFSET 1", true},
        {"SELECT COUNT(*), MIN(d.p), MAX(d.p) FROM (SELECT DISTINCT p FROM m) AS d(p)",
         "SELECT COUNT(*), MIN(d.p), MAX(d.p) FROM (SELECT DISTINCT p FROM m) AS d", false},
        {"SELECT COUNT(DISTINCT p) FROM m", nullptr, false},
    };
    const auto check = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.ours);
            const SqlKit::Rows theirs = LiteQuery(c.theirs != nullptr ? c.theirs : c.ours);
            SqlKit::Rows forward, backward;
            walk(c.ours, &forward, &backward);
            if (c.ordered)
                EXPECT_EQ(forward, theirs);
            else
                EXPECT_EQ(Sorted(forward), Sorted(theirs));
            EXPECT_EQ(backward, forward) << "read backward";
        }
    };
    // The plain DISTINCTs are read in index order, without a temporary table.
    for (const char* sql : {"SELECT DISTINCT p FROM m", "SELECT DISTINCT q FROM m", "SELECT DISTINCT r, q FROM m"}) {
        const std::string plan = std::regex_replace(kit_->plan(sql), std::regex(":[0-9]+"), "");
        EXPECT_EQ(plan.rfind("group-by[", 0), 0u) << sql << ": " << plan;
        EXPECT_EQ(plan.find("temp["), std::string::npos) << sql << ": " << plan;
    }
    check();
    Both("DELETE FROM m WHERE id % 5 = 0 OR p = 7");
    Both("UPDATE m SET p = p + 100, q = q + 1 WHERE id % 3 = 0 AND p > 10");
    for (const char* values : {"5000, NULL, 77, 1", "5001, 0, 77, 1", "5002, 0, -2000, 2"})
        Both(std::string("INSERT INTO m VALUES (") + values + ")");
    check();
}

}  // namespace

#endif  // KOLVAET_HAVE_SQLKIT
