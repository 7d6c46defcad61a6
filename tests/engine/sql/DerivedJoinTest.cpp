// Grouped, DISTINCT and UNION derived tables (and those with HAVING) on the inner side of a join: an
// uncorrelated one is computed once for the join into its temporary table, which the keyed copy then looks the
// outer rows up in; a correlated one is computed again for every outer row, as before. Every answer is SQLite's
// on the same rows, and the nested loop's (a keyed row limit of 0 gives the copy up).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "SqlTwinFixture.h"

#include "engine/sql/CVKeyedJoin.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

struct DerivedCase {
    const char* sql;
    bool keyed;        // the plan reads the derived table through a keyed copy
    const char* lite;  // SQLite's text (it names a derived table's columns in its select list)
};

// t: 120 rows whose a and b repeat and hold NULLs; the join columns have no index.
class DerivedJoinTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER, c INTEGER)");
        Lcg gen(135);
        auto value = [&](int below) {
            return gen.Below(10) == 0 ? std::string("NULL") : std::to_string(gen.Below(below));
        };
        for (int k = 1; k <= 120; ++k)
            Both("INSERT INTO t VALUES (" + std::to_string(k) + ", " + value(15) + ", " + value(15) + ", " +
                 value(100) + ")");
    }
    void Same(const DerivedCase& c) {
        const SqlKit::Rows ours = Query(c.sql);
        EXPECT_GE(kit_->lastCode(), 0) << c.sql << ": " << kit_->errorText();
        EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(c.lite))) << c.sql;
    }
    SqlKit::Rows Looped(const std::string& sql) {
        const uint32_t saved = cvSetKeyedJoinRowLimit(0);
        SqlKit::Rows rows = Query(sql);
        cvSetKeyedJoinRowLimit(saved);
        return rows;
    }
};

// The largest count of rows that a scan of the executed plan returned ("scan:<n>(t)"): a derived table
// computed for every outer row reads t once per outer row, many times its 120 rows.
int largestScanCount(const std::string& plan) {
    int largest = 0;
    for (size_t at = plan.find("scan:"); at != std::string::npos; at = plan.find("scan:", at + 1))
        largest = std::max(largest, std::atoi(plan.c_str() + at + 5));
    return largest;
}

constexpr DerivedCase kDerivedCases[] = {
    {"SELECT y.id, d.k, d.n FROM t y JOIN (SELECT a, count(*) FROM t GROUP BY a) AS d(k, n) ON y.b = d.k", true,
     "SELECT y.id, d.k, d.n FROM t y JOIN (SELECT a AS k, count(*) AS n FROM t GROUP BY a) AS d ON y.b = d.k"},
    {"SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT a FROM t) AS d(k) ON y.b = d.k", true,
     "SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT a AS k FROM t) AS d ON y.b = d.k"},
    {"SELECT y.id, d.k FROM t y JOIN (SELECT a FROM t WHERE c < 30 UNION SELECT b FROM t WHERE c > 80) AS d(k) "
     "ON y.a = d.k",
     true,
     "SELECT y.id, d.k FROM t y JOIN (SELECT a AS k FROM t WHERE c < 30 UNION SELECT b FROM t WHERE c > 80) AS d "
     "ON y.a = d.k"},
    {"SELECT y.id, d.k, d.s FROM t y JOIN (SELECT a, sum(c) FROM t GROUP BY a HAVING sum(c) > 400) AS d(k, s) "
     "ON y.b = d.k",
     true,
     "SELECT y.id, d.k, d.s FROM t y JOIN (SELECT a AS k, sum(c) AS s FROM t GROUP BY a HAVING sum(c) > 400) AS d "
     "ON y.b = d.k"},
    // The "top N by growth" shape: two grouped derived tables joined on their keys.
    {"SELECT c.k, c.v, p.v FROM (SELECT a, sum(c) FROM t WHERE b < 8 GROUP BY a) AS c(k, v) "
     "JOIN (SELECT a, sum(c) FROM t WHERE b >= 8 GROUP BY a) AS p(k, v) ON p.k = c.k",
     true,
     "SELECT c.k, c.v, p.v FROM (SELECT a AS k, sum(c) AS v FROM t WHERE b < 8 GROUP BY a) AS c "
     "JOIN (SELECT a AS k, sum(c) AS v FROM t WHERE b >= 8 GROUP BY a) AS p ON p.k = c.k"},
    {"SELECT y.id, d.n FROM t y LEFT JOIN (SELECT b, count(*) FROM t WHERE c > 50 GROUP BY b) AS d(k, n) "
     "ON y.a = d.k",
     true,
     "SELECT y.id, d.n FROM t y LEFT JOIN (SELECT b AS k, count(*) AS n FROM t WHERE c > 50 GROUP BY b) AS d "
     "ON y.a = d.k"},
    {"SELECT y.id, d.k FROM t y JOIN (SELECT a, max(c) FROM t GROUP BY a) AS d(k, m) ON y.b = d.k AND y.c < d.m", true,
     "SELECT y.id, d.k FROM t y JOIN (SELECT a AS k, max(c) AS m FROM t GROUP BY a) AS d "
     "ON y.b = d.k AND y.c < d.m"},
    // The join is run again for every row of the enclosing query: each run computes the derived table again.
    {"SELECT o.id, (SELECT count(*) FROM t y JOIN (SELECT a, count(*) FROM t GROUP BY a) AS d(k, n) "
     "ON y.b = d.k WHERE y.a = o.a) FROM t o",
     true,
     "SELECT o.id, (SELECT count(*) FROM t y JOIN (SELECT a AS k, count(*) AS n FROM t GROUP BY a) AS d "
     "ON y.b = d.k WHERE y.a = o.a) FROM t o"},
    // Three tables: the derived table's join may itself be an inner side that is reset for every outer row.
    {"SELECT o.id, y.id, d.n FROM t o, t y, (SELECT a, count(*) FROM t GROUP BY a) AS d(k, n) "
     "WHERE y.b = d.k AND o.c = y.id",
     true,
     "SELECT o.id, y.id, d.n FROM t o, t y, (SELECT a AS k, count(*) AS n FROM t GROUP BY a) AS d "
     "WHERE y.b = d.k AND o.c = y.id"},
};

TEST_F(DerivedJoinTest, AnUncorrelatedGroupedInnerSideIsComputedOnceAndKeyed) {
    for (const DerivedCase& c : kDerivedCases) {
        const std::string plan = kit_->plan(c.sql, 8000);
        EXPECT_EQ(plan.find("keyed[") != std::string::npos, c.keyed) << c.sql << ": " << plan;
        Same(c);
        EXPECT_EQ(Sorted(Query(c.sql)), Sorted(Looped(c.sql))) << c.sql;
    }
}

// The statement of the slow report: the derived table on the inner side was grouped again for every row of t.
TEST_F(DerivedJoinTest, TheGroupedInnerSideOfACountIsReadThroughTheCopy) {
    const char* sql = "SELECT count(*) FROM (SELECT a, count(*) FROM t GROUP BY a) AS d(k, n) JOIN t y ON y.b = d.k";
    // Before: group-single[join[scan(t),filter[sub-query[temp[scan(t)]]]]]
    const std::string plan = kit_->plan(sql, 8000);
    EXPECT_EQ(plan.rfind("group-single[join[scan(t),keyed[filter[sub-query[temp[scan(t)]]]]]]", 0), 0u) << plan;
    Same({sql, true,
          "SELECT count(*) FROM (SELECT a AS k, count(*) AS n FROM t GROUP BY a) AS d JOIN t y ON y.b = d.k"});
}

// An index that delivers the groups in order would have the grouping run over it again for every outer row: a
// grouped derived table that is joined accumulates its groups in its temporary table instead, and is keyed
// there. Alone in its FROM clause it still groups over the index.
TEST_F(DerivedJoinTest, AJoinedGroupedDerivedTableOverAnIndexIsAccumulatedOnce) {
    Both("CREATE INDEX t_a ON t (a)");
    const DerivedCase joined{
        "SELECT c.k, c.v, p.v FROM (SELECT a, sum(c) FROM t GROUP BY a) AS c(k, v) "
        "JOIN (SELECT a, sum(c) FROM t WHERE b > 4 GROUP BY a) AS p(k, v) ON p.k = c.k",
        true,
        "SELECT c.k, c.v, p.v FROM (SELECT a AS k, sum(c) AS v FROM t GROUP BY a) AS c "
        "JOIN (SELECT a AS k, sum(c) AS v FROM t WHERE b > 4 GROUP BY a) AS p ON p.k = c.k"};
    const std::string plan = kit_->plan(joined.sql, 8000);
    // Before: join[sub-query[group-by[scan(t,t_a)]],filter[sub-query[group-by[filter[scan(t,t_a)]]]]]
    EXPECT_EQ(plan.rfind("join[sub-query[temp[scan(t)]],keyed[filter[sub-query[temp[filter[scan(t)]]]]]]", 0), 0u)
        << plan;
    Same(joined);
    EXPECT_EQ(Sorted(Query(joined.sql)), Sorted(Looped(joined.sql)));
    const char* alone = "SELECT d.k, d.v FROM (SELECT a, sum(c) FROM t GROUP BY a) AS d(k, v)";
    EXPECT_EQ(kit_->plan(alone, 8000).rfind("sub-query[group-by[scan(t,t_a)]]", 0), 0u) << kit_->plan(alone, 8000);
    Same({alone, false, "SELECT d.k, d.v FROM (SELECT a AS k, sum(c) AS v FROM t GROUP BY a) AS d"});
}

// A derived table that reads the enclosing query's row is not the same for every outer row: it stays a nested
// loop, computed again for each, with the nested loop's answers.
TEST_F(DerivedJoinTest, ACorrelatedDerivedTableIsComputedForEveryOuterRow) {
    const char* sql =
        "SELECT o.id FROM t o WHERE EXISTS (SELECT 1 FROM t y JOIN (SELECT a FROM t WHERE t.c > o.c GROUP BY a) "
        "AS d(k) ON y.b = d.k WHERE y.a = o.b)";
    const std::string plan = kit_->plan(sql, 8000);
    EXPECT_EQ(plan.find("keyed["), std::string::npos) << plan;
    const SqlKit::Rows ours = Query(sql);
    ASSERT_GE(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(Sorted(ours), Sorted(LiteQuery("SELECT o.id FROM t o WHERE EXISTS (SELECT 1 FROM t y JOIN "
                                             "(SELECT a AS k FROM t WHERE t.c > o.c GROUP BY a) AS d ON y.b = d.k "
                                             "WHERE y.a = o.b)")));
}

// Past the copy's row limit (3 rows here) the join reads the derived table row by row again, with the same
// answers; an uncorrelated one is still computed once and read again for each outer row.
TEST_F(DerivedJoinTest, AnInnerSidePastTheRowLimitIsReadRowByRow) {
    struct LimitGuard {
        uint32_t saved = cvSetKeyedJoinRowLimit(3);
        ~LimitGuard() { cvSetKeyedJoinRowLimit(saved); }
    } guard;
    for (const DerivedCase& c : kDerivedCases)
        Same(c);
    std::string plan;
    const char* sql = "SELECT count(*) FROM (SELECT a, count(*) FROM t GROUP BY a) AS d(k, n) JOIN t y ON y.b = d.k";
    const SqlKit::Rows rows = kit_->query(sql, &plan);
    EXPECT_EQ(rows, LiteQuery("SELECT count(*) FROM (SELECT a AS k, count(*) AS n FROM t GROUP BY a) AS d "
                              "JOIN t y ON y.b = d.k"));
    EXPECT_EQ(largestScanCount(plan), 120) << plan;
}

// Joins that no key serves (a comparison other than equality, a cross join) read an uncorrelated derived
// table's rows again for each outer row instead of computing them again: each table is scanned once.
TEST_F(DerivedJoinTest, AnUnkeyedInnerSideIsComputedOnce) {
    const DerivedCase cases[] = {
        {"SELECT y.id, d.k FROM t y JOIN (SELECT a, count(*) FROM t GROUP BY a) AS d(k, n) ON y.b < d.k", false,
         "SELECT y.id, d.k FROM t y JOIN (SELECT a AS k, count(*) AS n FROM t GROUP BY a) AS d ON y.b < d.k"},
        {"SELECT y.id, d.k FROM t y, (SELECT DISTINCT a FROM t) AS d(k) WHERE y.c < 20", false,
         "SELECT y.id, d.k FROM t y, (SELECT DISTINCT a AS k FROM t) AS d WHERE y.c < 20"},
        {"SELECT y.id, d.k FROM t y JOIN (SELECT a FROM t WHERE c < 30 UNION SELECT b FROM t WHERE c > 80) AS d(k) "
         "ON y.b <> d.k AND y.c < 10",
         false,
         "SELECT y.id, d.k FROM t y JOIN (SELECT a AS k FROM t WHERE c < 30 UNION SELECT b FROM t WHERE c > 80) AS d "
         "ON y.b <> d.k AND y.c < 10"},
        {"SELECT y.id, d.k FROM t y JOIN (SELECT a, sum(c) FROM t GROUP BY a HAVING sum(c) > 400) AS d(k, s) "
         "ON y.c > d.s / 10",
         false,
         "SELECT y.id, d.k FROM t y JOIN (SELECT a AS k, sum(c) AS s FROM t GROUP BY a HAVING sum(c) > 400) AS d "
         "ON y.c > d.s / 10"},
        {"SELECT y.id, d.k FROM t y LEFT JOIN (SELECT b, count(*) FROM t WHERE c > 50 GROUP BY b) AS d(k, n) "
         "ON y.a < d.k",
         false,
         "SELECT y.id, d.k FROM t y LEFT JOIN (SELECT b AS k, count(*) AS n FROM t WHERE c > 50 GROUP BY b) AS d "
         "ON y.a < d.k"},
    };
    for (const DerivedCase& c : cases) {
        // Before: join:720[scan:120(t),filter:720[sub-query:1920[temp:1920[scan:14400(t)]]]] for the first.
        std::string plan;
        const SqlKit::Rows ours = kit_->query(c.sql, &plan);
        ASSERT_GE(kit_->lastCode(), 0) << c.sql << ": " << kit_->errorText();
        EXPECT_NE(plan.find("temp:"), std::string::npos) << c.sql << ": " << plan;
        EXPECT_EQ(plan.find("keyed[") != std::string::npos, c.keyed) << c.sql << ": " << plan;
        EXPECT_EQ(largestScanCount(plan), 120) << c.sql << ": " << plan;
        EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(c.lite))) << c.sql;
    }
}

// A DISTINCT inner side read again for each outer row: its fill passes over a key whose prefix holds it and
// that it stored already, and its rows are read back from its index's entries where their prefixes hold
// them. Keys of every kind: integers with NULLs and negatives, two small integers in one prefix, integers
// wider than the prefix, texts; each value once, as SQLite has them.
TEST_F(DerivedJoinTest, ADistinctInnerSideReadForEachOuterRowHoldsEachValueOnce) {
    Both("CREATE TABLE u (id INTEGER NOT NULL PRIMARY KEY, i INTEGER, p SMALLINT, q SMALLINT, g BIGINT, v VARCHAR(12))");
    Lcg gen(175);
    for (int k = 1; k <= 300; ++k) {
        const std::string i = gen.Below(8) == 0 ? std::string("NULL") : std::to_string(int(gen.Below(90)) - 45);
        const std::string g = std::to_string(int64_t{5000000000} + int64_t{1000000007} * gen.Below(40));
        Both("INSERT INTO u VALUES (" + std::to_string(k) + ", " + i + ", " + std::to_string(gen.Below(6)) + ", " +
             std::to_string(int(gen.Below(5)) - 2) + ", " + g + ", 'v" + std::to_string(gen.Below(30)) + "')");
    }
    const DerivedCase cases[] = {
        {"SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT i FROM u) AS d(k) ON y.a < d.k", false,
         "SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT i AS k FROM u) AS d ON y.a < d.k"},
        {"SELECT y.id, d.p, d.q FROM t y JOIN (SELECT DISTINCT p, q FROM u) AS d(p, q) ON y.a < d.p AND y.b > d.q",
         false,
         "SELECT y.id, d.p, d.q FROM t y JOIN (SELECT DISTINCT p AS p, q AS q FROM u) AS d "
         "ON y.a < d.p AND y.b > d.q"},
        {"SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT g FROM u) AS d(k) ON y.c + 35000000000 < d.k", false,
         "SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT g AS k FROM u) AS d ON y.c + 35000000000 < d.k"},
        {"SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT v FROM u) AS d(k) ON d.k > 'v2' AND y.c < 10", false,
         "SELECT y.id, d.k FROM t y JOIN (SELECT DISTINCT v AS k FROM u) AS d ON d.k > 'v2' AND y.c < 10"},
    };
    for (const DerivedCase& c : cases) {
        std::string plan;
        const SqlKit::Rows ours = kit_->query(c.sql, &plan);
        ASSERT_GE(kit_->lastCode(), 0) << c.sql << ": " << kit_->errorText();
        EXPECT_NE(plan.find("temp:"), std::string::npos) << c.sql << ": " << plan;
        EXPECT_FALSE(ours.empty()) << c.sql;
        EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(c.lite))) << c.sql;
    }
    for (const char* sql : {"SELECT DISTINCT i FROM u", "SELECT DISTINCT p, q FROM u", "SELECT DISTINCT g FROM u",
                            "SELECT DISTINCT v, i FROM u"})
        Same({sql, false, sql});
    Same({"SELECT count(*) FROM (SELECT DISTINCT i, p FROM u) AS d(i, p)", false,
          "SELECT count(*) FROM (SELECT DISTINCT i, p FROM u) AS d"});
}

// A grouping keeps a new group whose key its prefix holds only in memory until it searches its index or ends;
// here keys whose prefixes hold them (most integers) and keys whose prefixes do not (NULL, and the smallest
// integer of a nullable column, whose prefix reads as a NULL's) take turns, then a run of the second kind ends
// the look-ups by prefix, after which the groups met before are found in the index; the groups outnumber the
// rows a table page holds. Every group once, with SQLite's aggregates, alone and on a join's inner side.
TEST_F(DerivedJoinTest, GroupsKeptInMemoryUntilTheIndexIsSearchedAreEachStoredOnce) {
    Both("CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, k INTEGER, v INTEGER)");
    std::vector<std::string> keys;
    for (int i = 1; i <= 12; ++i)
        keys.push_back(std::to_string(i * 7));
    for (int i = 1; i <= 12; ++i) {
        keys.push_back(i % 2 == 0 ? "-2147483648" : "NULL");
        keys.push_back(std::to_string(i * 7 + 1));
        keys.push_back(std::to_string(i * 7));
    }
    for (int i = 0; i < 30; ++i)
        keys.push_back(i % 3 == 0 ? "NULL" : "-2147483648");
    Lcg gen(1752);
    for (int i = 0; i < 900; ++i)
        keys.push_back(gen.Below(9) == 0 ? "-2147483648" : std::to_string(int(gen.Below(700)) - 350));
    for (size_t i = 0; i < keys.size(); ++i)
        Both("INSERT INTO w VALUES (" + std::to_string(i + 1) + ", " + keys[i] + ", " + std::to_string(gen.Below(1000)) +
             ")");
    Same({"SELECT k, count(*), sum(v), min(v), max(v) FROM w GROUP BY k", false,
          "SELECT k, count(*), sum(v), min(v), max(v) FROM w GROUP BY k"});
    Same({"SELECT count(*), sum(d.n) FROM t y JOIN (SELECT k, count(*) FROM w GROUP BY k) AS d(k, n) ON y.c = d.k",
          true,
          "SELECT count(*), sum(d.n) FROM t y JOIN (SELECT k AS k, count(*) AS n FROM w GROUP BY k) AS d "
          "ON y.c = d.k"});
}

// Text keys under the database's collation: values that differ in case, accents or trailing blanks form one
// group and meet the same outer rows through the copy as through the nested loop; NULL meets nothing; the
// longest value of the column and one past it (which the column cannot hold) are kept apart.
TEST_F(DerivedJoinTest, TextKeysOfAGroupedInnerSideMatchAsTheNestedLoopMatches) {
    Exec("CREATE TABLE s (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(8), w VARCHAR(9))");
    const char* const values[] = {"'abc'", "'ABC'", "'abc  '", "'Abc '", "'\xC3\xA9t\xC3\xA9'", "'\xC3\x89T\xC3\x89'",
                                  "'ete'", "NULL",  "''",      "' '",    "'abcdefgh'",          "'abcdefgh'"};
    const char* const longer[] = {"'abcdefghi'", "'abcdefgh'", "'ABC'", "NULL"};
    for (int k = 0; k < 48; ++k)
        ASSERT_EQ(
            Exec("INSERT INTO s VALUES (" + std::to_string(k) + ", " + values[k % 12] + ", " + longer[k % 4] + ")"), 0)
            << kit_->errorText();
    const char* const queries[] = {
        "SELECT s.id, d.n FROM s JOIN (SELECT v, count(*) FROM s GROUP BY v) AS d(k, n) ON s.v = d.k",
        "SELECT s.id, d.k FROM s JOIN (SELECT DISTINCT v FROM s) AS d(k) ON s.w = d.k",
        "SELECT s.id, d.n FROM s LEFT JOIN (SELECT w, count(*) FROM s GROUP BY w) AS d(k, n) ON s.v = d.k",
        "SELECT s.id, d.k FROM s JOIN (SELECT v FROM s UNION SELECT w FROM s) AS d(k) ON s.w = d.k",
    };
    for (const char* sql : queries) {
        const std::string plan = kit_->plan(sql, 8000);
        EXPECT_NE(plan.find("keyed["), std::string::npos) << sql << ": " << plan;
        const SqlKit::Rows keyed = Query(sql);
        ASSERT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        const SqlKit::Rows looped = Looped(sql);
        EXPECT_FALSE(looped.empty()) << sql;
        EXPECT_EQ(Sorted(keyed), Sorted(looped)) << sql;
    }
}

// A DISTINCT derived table joined by a comparison with the key of t, which a constant bounds as well: the
// derived table goes outside and each of its values seeks t's key range, where the tighter of the two bounds
// on one side (worked out for each value) starts the walk and both stop it. Bounds of every kind on either
// side: <, <=, >, >=, a value equal to the constant (the exclusive one wins), NULL values (no row), empty
// ranges, two bounds on both sides, a computed bound, a descending walk, and a nullable indexed column whose
// NULL keys no bound lets in. Every answer is SQLite's.
TEST_F(DerivedJoinTest, TwoBoundsOfOneKeyColumnFromAConstantAndTheOuterSideBothHold) {
    const char* const conditions[] = {
        "y.id < d.k WHERE y.id <= 10",
        "y.id <= d.k WHERE y.id < 8",
        "y.id > d.k WHERE y.id >= 5",
        "y.id >= d.k WHERE y.id > 5",
        "y.id > d.k WHERE y.id <= 12 AND y.id >= 6",
        "y.id >= d.k AND y.id <= d.k + 3 WHERE y.id > 4 AND y.id < 11",
        "y.id < d.k AND y.id > d.k WHERE y.id <= 100",
        "y.id BETWEEN d.k AND 3",
        "y.id < d.k * 9 WHERE y.id <= 60",
        "y.id < d.k WHERE y.id <= 0",
        "y.id >= d.k WHERE y.id >= 118",
        "y.c < d.k * 7 WHERE y.c <= 40",
        "y.c >= d.k * 7 WHERE y.c > 50",
    };
    Both("CREATE INDEX t_c ON t (c)");
    for (const char* condition : conditions) {
        for (const char* order : {"", " ORDER BY d.k, y.id DESC"}) {
            const std::string tail = std::string(condition) + order;
            const std::string sql = "SELECT d.k, y.id FROM t y JOIN (SELECT DISTINCT a FROM t) AS d(k) ON " + tail;
            const std::string lite = "SELECT d.k, y.id FROM t y JOIN (SELECT DISTINCT a AS k FROM t) AS d ON " + tail;
            std::string plan;
            const SqlKit::Rows ours = kit_->query(sql, &plan);
            ASSERT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
            // The derived table outside, and the scan of t holds every condition (no filter tests one).
            EXPECT_LT(plan.find("sub-query"), plan.find("index-scan")) << sql << ": " << plan;
            EXPECT_EQ(plan.find("filter"), std::string::npos) << sql << ": " << plan;
            if (*order == '\0')
                EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(lite))) << sql;
            else
                EXPECT_EQ(ours, LiteQuery(lite)) << sql;
        }
    }
    // The benchmark's shape: the derived table outside, each of its values seeking the key range of t.
    const char* sql = "SELECT count(*) FROM t y JOIN (SELECT DISTINCT a FROM t) AS d(k) ON y.id < d.k WHERE y.id <= 100";
    std::string plan;
    const SqlKit::Rows ours = kit_->query(sql, &plan);
    // Before: group-single:1[join:91[index-scan:100(t,primary),filter:91[sub-query:1600[temp:1600[scan:120(t)]]]]]
    EXPECT_EQ(plan.rfind("group-single:1[join:91[sub-query:16[temp:16[scan:120(t)]],index-scan:91(t,primary)]]", 0), 0u)
        << plan;
    EXPECT_EQ(ours, LiteQuery("SELECT count(*) FROM t y JOIN (SELECT DISTINCT a AS k FROM t) AS d "
                              "ON y.id < d.k WHERE y.id <= 100"));
}

}  // namespace

#endif
