// Generated queries run on our engine and on SQLite over the same rows; the result multisets must agree.
// The dialect is what both share: integer and varchar columns, comparisons, AND/OR/NOT, IS NULL, inner and
// left outer joins, correlated IN and EXISTS sub-queries, ORDER BY, and (over tables with secondary indexes,
// whose order the engine may use in place of a sort) GROUP BY, DISTINCT and aggregates. A fixed seed keeps
// every run the same.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

class DifferentialTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Table("t1", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}, {"c", kCVVarchar, 8, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk1"}});
        Table("t2", {{"a", kCVInteger}, {"d", kCVInteger, 0, true}, {"e", kCVVarchar, 8, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk2"}});
        Lite("CREATE TABLE t1 (a INTEGER PRIMARY KEY, b INTEGER, c VARCHAR(8))");
        Lite("CREATE TABLE t2 (a INTEGER PRIMARY KEY, d INTEGER, e VARCHAR(8))");
    }
};

std::string intOrNull(Lcg& g, int range) {
    return g.Below(6) == 0 ? "NULL" : std::to_string(g.Below(range) - range / 4);
}

std::string textOrNull(Lcg& g) {
    static const char* const words[] = {"ab", "abc", "b", "ba", "cd", "c", "zz", "a"};
    return g.Below(6) == 0 ? "NULL" : std::string("'") + words[g.Below(8)] + "'";
}

const char* const kComparisons[] = {"=", "<>", "<", "<=", ">", ">="};

// A predicate over the columns named in ints and texts.
std::string predicate(Lcg& g, const std::vector<std::string>& ints, const std::vector<std::string>& texts,
                      int depth) {
    const int pick = depth > 1 ? g.Below(4) : g.Below(7);
    if (pick == 4 || pick == 5) {
        const char* op = pick == 4 ? " AND " : " OR ";
        return "(" + predicate(g, ints, texts, depth + 1) + op + predicate(g, ints, texts, depth + 1) + ")";
    }
    if (pick == 6)
        return "NOT (" + predicate(g, ints, texts, depth + 1) + ")";
    const std::string& column = ints[g.Below(static_cast<int>(ints.size()))];
    switch (pick) {
        case 0:
            return column + " " + kComparisons[g.Below(6)] + " " + std::to_string(g.Below(20) - 5);
        case 1:
            return column + " " + kComparisons[g.Below(6)] + " " + ints[g.Below(static_cast<int>(ints.size()))];
        case 2:
            return texts[g.Below(static_cast<int>(texts.size()))] + " " + kComparisons[g.Below(6)] + " " +
                   textOrNull(g);
        default:
            return column + (g.Below(2) ? " IS NULL" : " IS NOT NULL");
    }
}

TEST_F(DifferentialTest, GeneratedQueriesAgreeWithSqlite) {
    Lcg g(20261217);
    for (int i = 1; i <= 30; ++i) {
        const std::string values = std::to_string(i) + ", " + intOrNull(g, 20) + ", " + textOrNull(g);
        const int32_t code = Exec("INSERT INTO t1 VALUES (" + values + ")");
        ASSERT_SUPPORTED(code);
        ASSERT_EQ(code, 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO t1 VALUES (" + values + ")");
    }
    for (int i = 1; i <= 20; ++i) {
        const std::string values = std::to_string(i * 2 - 5) + ", " + intOrNull(g, 30) + ", " + textOrNull(g);
        ASSERT_EQ(Exec("INSERT INTO t2 VALUES (" + values + ")"), 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO t2 VALUES (" + values + ")");
    }
    const std::vector<std::string> t1Ints{"a", "b"}, t1Texts{"c"};
    const std::vector<std::string> joinInts{"t1.a", "t1.b", "t2.a", "t2.d"}, joinTexts{"t1.c", "t2.e"};
    int compared = 0, mismatches = 0;
    std::ostringstream report;
    for (int q = 0; q < 300; ++q) {
        std::string sql;
        switch (q % 5) {
            case 0:
                sql = "SELECT a, b, c FROM t1 WHERE " + predicate(g, t1Ints, t1Texts, 0);
                break;
            case 1:
                sql = "SELECT t1.a, t2.d, t2.e FROM t1, t2 WHERE t1.b = t2.a AND " +
                      predicate(g, joinInts, joinTexts, 0);
                break;
            case 2:
                sql = "SELECT t1.a, t2.d FROM t1 LEFT OUTER JOIN t2 ON t1.b = t2.a WHERE " +
                      predicate(g, joinInts, joinTexts, 1) + " ORDER BY t1.a";
                break;
            case 3:
                // Correlated: the sub-query's values change with the outer row.
                sql = "SELECT a, b FROM t1 WHERE b IN (SELECT d FROM t2 WHERE t2.a <= t1.a AND " +
                      predicate(g, {"t2.a", "t2.d"}, {"t2.e"}, 1) + ")";
                break;
            default:
                sql = std::string("SELECT a, c FROM t1 WHERE ") + (g.Below(2) ? "NOT " : "") +
                      "EXISTS (SELECT a FROM t2 WHERE t2.d = t1.b AND " + predicate(g, {"t2.a", "t2.d"}, {"t2.e"}, 1) +
                      ")";
                break;
        }
        const SqlKit::Rows ours = Query(sql);
        const int32_t ourCode = kit_->lastCode();
        ++compared;
        const SqlKit::Rows theirs = LiteQuery(sql);
        if (ourCode < 0 || kit_->lastCode() < 0 || Sorted(ours) != Sorted(theirs)) {
            if (++mismatches <= 5)
                report << sql << ": " << ours.size() << " rows (code " << ourCode << ", " << kit_->lastCode()
                       << ") against " << theirs.size() << "\n";
        }
    }
    RecordProperty("compared", compared);
    EXPECT_EQ(mismatches, 0) << compared << " compared\n" << report.str();
}

TEST_F(DifferentialTest, GroupingDistinctAndOrderOverIndexesAgreeWithSqlite) {
    // g1 has indexes on b and on (c, b); g2 on (g1_a, d). SQLite gets the same rows without them.
    Table("g1", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}, {"c", kCVVarchar, 8, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "pkg1"}, KitIndex{{1}, 0, 8, "g1b"}, KitIndex{{2, 1}, 0, 8, "g1cb"}});
    Table("g2", {{"a", kCVInteger}, {"g1_a", kCVInteger}, {"d", kCVInteger, 0, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "pkg2"}, KitIndex{{1, 2}, 0, 8, "g2ad"}});
    Lite("CREATE TABLE g1 (a INTEGER PRIMARY KEY, b INTEGER, c VARCHAR(8))");
    Lite("CREATE TABLE g2 (a INTEGER PRIMARY KEY, g1_a INTEGER, d INTEGER)");
    Lcg g(20261218);
    for (int i = 1; i <= 40; ++i) {
        const std::string values = std::to_string(i) + ", " + intOrNull(g, 8) + ", " + textOrNull(g);
        const int32_t code = Exec("INSERT INTO g1 VALUES (" + values + ")");
        ASSERT_SUPPORTED(code);
        ASSERT_EQ(code, 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO g1 VALUES (" + values + ")");
    }
    for (int i = 1; i <= 60; ++i) {
        const std::string values = std::to_string(i) + ", " + std::to_string(g.Below(45)) + ", " + intOrNull(g, 6);
        ASSERT_EQ(Exec("INSERT INTO g2 VALUES (" + values + ")"), 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO g2 VALUES (" + values + ")");
    }
    // Queries whose ORDER BY gives a total order of the selected values are compared row by row.
    const struct {
        const char* sql;
        bool ordered;
    } queries[] = {
        {"SELECT b, count(*), sum(a), min(c), max(c) FROM g1 GROUP BY b", false},
        {"SELECT b, count(*) FROM g1 GROUP BY b ORDER BY b DESC", true},
        {"SELECT c, b, count(*) FROM g1 GROUP BY c, b ORDER BY c, b", true},
        {"SELECT c, b, count(*) FROM g1 GROUP BY b, c ORDER BY c DESC, b DESC", true},
        {"SELECT c, count(*), count(b) FROM g1 WHERE a > 5 GROUP BY c ORDER BY c", true},
        {"SELECT b, count(*) FROM g1 GROUP BY b HAVING count(*) > 3 ORDER BY count(*), b", true},
        {"SELECT b % 3, count(*) FROM g1 GROUP BY b % 3 ORDER BY 1 DESC", true},
        {"SELECT count(DISTINCT b), count(*) FROM g1", true},
        {"SELECT count(DISTINCT c), max(b) FROM g1 WHERE a > 3", true},
        {"SELECT c, count(DISTINCT b) FROM g1 GROUP BY c ORDER BY c", true},
        {"SELECT DISTINCT b FROM g1 ORDER BY b", true},
        {"SELECT DISTINCT b FROM g1 ORDER BY b DESC", true},
        {"SELECT DISTINCT c, b FROM g1", false},
        {"SELECT DISTINCT b, c FROM g1 ORDER BY c, b", true},
        {"SELECT DISTINCT a, b FROM g1", false},
        {"SELECT a, b FROM g1 ORDER BY b DESC, a DESC", true},
        {"SELECT b FROM g1 WHERE a < 30 ORDER BY b DESC", true},
        {"SELECT c, b FROM g1 ORDER BY c DESC, b DESC", true},
        {"SELECT g1.a, g2.d FROM g1, g2 WHERE g2.g1_a = g1.a ORDER BY g1.a, g2.g1_a, g2.d", true},
        {"SELECT g1.b, g2.d FROM g1, g2 WHERE g2.g1_a = g1.a ORDER BY g1.b, g2.g1_a, g2.d", true},
        {"SELECT g1.a, g2.d, count(*) FROM g1, g2 WHERE g2.g1_a = g1.a GROUP BY g1.a, g2.d", false},
        {"SELECT g1.b, g2.d, count(*) FROM g1, g2 WHERE g2.g1_a = g1.a GROUP BY g1.b, g2.d ORDER BY 1, 2", true},
        {"SELECT DISTINCT g1.a, g2.g1_a, g2.d FROM g1, g2 WHERE g2.g1_a = g1.a", false},
        {"SELECT DISTINCT g1.b, g2.d FROM g1, g2 WHERE g2.g1_a = g1.a ORDER BY 1 DESC, 2 DESC", true},
        {"SELECT b, (SELECT count(*) FROM g2 WHERE g2.d = g1.b) FROM g1 GROUP BY b ORDER BY b", true},
    };
    for (const auto& q : queries) {
        const SqlKit::Rows ours = Query(q.sql);
        EXPECT_EQ(kit_->lastCode(), 0) << q.sql << ": " << kit_->errorText();
        const SqlKit::Rows theirs = LiteQuery(q.sql);
        EXPECT_FALSE(theirs.empty()) << q.sql;
        if (q.ordered)
            EXPECT_EQ(ours, theirs) << q.sql;
        else
            EXPECT_EQ(Sorted(ours), Sorted(theirs)) << q.sql;
    }
}

}  // namespace

#endif
