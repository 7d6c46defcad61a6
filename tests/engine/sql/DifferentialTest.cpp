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

// Sends the same SQL text to the engine and to SQLite and fails where the returned rows differ.
// Tables are made on both sides and filled with identical INSERT texts whose values come from a
// seeded generator, and the queries run after that. The first test builds its queries with a
// recursive predicate generator, while the other two walk fixed lists. Rows are compared sorted
// unless the query's ORDER BY fixes their order. In the first test one generator serves both rows
// and queries, so adding or removing a draw shifts whatever is drawn after it.
class DifferentialTest : public SqlTwinTest {
  protected:
    // The base fixture is set up first, then each table is declared twice, since Table() reaches
    // the engine only and Lite() SQLite only. The INSERTs name no columns, so the column order of
    // both declarations must stay the same.
    void SetUp() override {
        SqlTwinTest::SetUp();
        // Index columns are zero-based positions, so {0} is a. The trailing true marks a column
        // that accepts NULL; a lacks it, and the generated rows never put a NULL there.
        Table("t1", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}, {"c", kCVVarchar, 8, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk1"}});
        Table("t2", {{"a", kCVInteger}, {"d", kCVInteger, 0, true}, {"e", kCVVarchar, 8, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk2"}});
        Lite("CREATE TABLE t1 (a INTEGER PRIMARY KEY, b INTEGER, c VARCHAR(8))");
        Lite("CREATE TABLE t2 (a INTEGER PRIMARY KEY, d INTEGER, e VARCHAR(8))");
    }
};

// One draw in six gives NULL. Otherwise the value runs from -(range / 4) to range - range / 4 - 1:
// range 20 gives -5 to 14, and range 30 gives -7 to 22 because 30 / 4 is 7. A NULL takes one draw
// and a number two, so the count of draws depends on the values drawn.
std::string intOrNull(Lcg& g, int range) {
    return g.Below(6) == 0 ? "NULL" : std::to_string(g.Below(range) - range / 4);
}

std::string textOrNull(Lcg& g) {
    // Several words are prefixes of others ("a", "ab", "abc"), so a comparison can turn on length
    // as well as on letters. They are all lower case without blanks, which keeps differences in
    // case rules between the two engines out of the results.
    static const char* const words[] = {"ab", "abc", "b", "ba", "cd", "c", "zz", "a"};
    // The bound 8 is the length of words and has to follow it when a word is added or removed. The
    // quotes are part of the result, so NULL stays a keyword and the rest become literals.
    return g.Below(6) == 0 ? "NULL" : std::string("'") + words[g.Below(8)] + "'";
}

// Callers index this with Below(6), so the bound there goes with the number of operators here.
const char* const kComparisons[] = {"=", "<>", "<", "<=", ">", ">="};

// A predicate over the columns named in ints and texts.
std::string predicate(Lcg& g, const std::vector<std::string>& ints, const std::vector<std::string>& texts,
                      int depth) {
    // At depth 0 or 1 all seven picks are possible; deeper, only the leaves 0 to 3 are, which ends
    // the recursion. A call at depth 0 therefore yields at most four leaves (two connectives under
    // one), and a call at depth 1 at most two.
    const int pick = depth > 1 ? g.Below(4) : g.Below(7);
    if (pick == 4 || pick == 5) {
        const char* op = pick == 4 ? " AND " : " OR ";
        // The parentheses matter to callers that put their own condition in front with AND:
        // without them an OR drawn here would split "t1.b = t2.a AND x OR y" and let rows past the
        // join equality.
        return "(" + predicate(g, ints, texts, depth + 1) + op + predicate(g, ints, texts, depth + 1) + ")";
    }
    // NOT of an UNKNOWN stays UNKNOWN, so rows with NULLs must be refused both with and without
    // the NOT.
    if (pick == 6)
        return "NOT (" + predicate(g, ints, texts, depth + 1) + ")";
    // Drawn ahead of the switch for every leaf, so the text comparison uses up this draw too
    // although it names a column from texts.
    const std::string& column = ints[g.Below(static_cast<int>(ints.size()))];
    switch (pick) {
        case 0:
            // The constant lies between -5 and 14, the same span as the values of t1.b, so
            // comparisons tend to split the rows.
            return column + " " + kComparisons[g.Below(6)] + " " + std::to_string(g.Below(20) - 5);
        case 1:
            // Both sides may be the same column; "b = b" is then TRUE except where b is NULL.
            return column + " " + kComparisons[g.Below(6)] + " " + ints[g.Below(static_cast<int>(ints.size()))];
        case 2:
            // The literal may be NULL, which makes the comparison UNKNOWN for every row, whatever
            // the operator.
            return texts[g.Below(static_cast<int>(texts.size()))] + " " + kComparisons[g.Below(6)] + " " +
                   textOrNull(g);
        // Reached by pick 3 only, as 4 to 6 have returned above.
        default:
            return column + (g.Below(2) ? " IS NULL" : " IS NOT NULL");
    }
}

// Disagreements are counted over all the queries and asserted once at the end, so a single failing
// query does not hide the later ones.
TEST_F(DifferentialTest, GeneratedQueriesAgreeWithSqlite) {
    Lcg g(20261217);
    for (int i = 1; i <= 30; ++i) {
        const std::string values = std::to_string(i) + ", " + intOrNull(g, 20) + ", " + textOrNull(g);
        const int32_t code = Exec("INSERT INTO t1 VALUES (" + values + ")");
        ASSERT_SUPPORTED(code);
        ASSERT_EQ(code, 0) << values << " " << kit_->errorText();
        // SQLite gets the row only after the engine has accepted it, so a refused INSERT stops the
        // test before the two sides drift apart.
        Lite("INSERT INTO t1 VALUES (" + values + ")");
    }
    for (int i = 1; i <= 20; ++i) {
        // The keys are the odd numbers -3, -1, 1 up to 35. Since t1.b is drawn from -5 to 14, its
        // even values find no partner in t2, which gives the left outer join rows to pad.
        const std::string values = std::to_string(i * 2 - 5) + ", " + intOrNull(g, 30) + ", " + textOrNull(g);
        ASSERT_EQ(Exec("INSERT INTO t2 VALUES (" + values + ")"), 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO t2 VALUES (" + values + ")");
    }
    const std::vector<std::string> t1Ints{"a", "b"}, t1Texts{"c"};
    // Both tables have a column a, so names used under a join must be qualified.
    const std::vector<std::string> joinInts{"t1.a", "t1.b", "t2.a", "t2.d"}, joinTexts{"t1.c", "t2.e"};
    int compared = 0, mismatches = 0;
    std::ostringstream report;
    for (int q = 0; q < 300; ++q) {
        std::string sql;
        // The shapes take turns, 60 queries of each over the 300 rounds.
        switch (q % 5) {
            case 0:
                sql = "SELECT a, b, c FROM t1 WHERE " + predicate(g, t1Ints, t1Texts, 0);
                break;
            case 1:
                sql = "SELECT t1.a, t2.d, t2.e FROM t1, t2 WHERE t1.b = t2.a AND " +
                      predicate(g, joinInts, joinTexts, 0);
                break;
            // The predicate sits in WHERE, after the join, so it also sees the NULLs of padded
            // rows. It starts at depth 1 to stay short. The ORDER BY runs in the engine, but the
            // comparison below sorts both sides and does not check the order.
            case 2:
                sql = "SELECT t1.a, t2.d FROM t1 LEFT OUTER JOIN t2 ON t1.b = t2.a WHERE " +
                      predicate(g, joinInts, joinTexts, 1) + " ORDER BY t1.a";
                break;
            // For the outer row a = 4 the sub-query reads the t2 keys -3, -1, 1 and 3. A NULL in b
            // or among the d values can make the IN UNKNOWN, and the row is then dropped.
            case 3:
                // Correlated: the sub-query's values change with the outer row.
                sql = "SELECT a, b FROM t1 WHERE b IN (SELECT d FROM t2 WHERE t2.a <= t1.a AND " +
                      predicate(g, {"t2.a", "t2.d"}, {"t2.e"}, 1) + ")";
                break;
            default:
                // EXISTS is never UNKNOWN: where t1.b is NULL the equality holds for no t2 row, so
                // EXISTS is FALSE and the NOT form keeps the row.
                sql = std::string("SELECT a, c FROM t1 WHERE ") + (g.Below(2) ? "NOT " : "") +
                      "EXISTS (SELECT a FROM t2 WHERE t2.d = t1.b AND " + predicate(g, {"t2.a", "t2.d"}, {"t2.e"}, 1) +
                      ")";
                break;
        }
        const SqlKit::Rows ours = Query(sql);
        // Taken before LiteQuery runs, because lastCode() is read again afterwards and both
        // readings are checked and reported.
        const int32_t ourCode = kit_->lastCode();
        ++compared;
        const SqlKit::Rows theirs = LiteQuery(sql);
        // A negative code counts as a mismatch even when both sides return no rows, as an error
        // and an empty result would otherwise look alike. Positive codes are accepted.
        if (ourCode < 0 || kit_->lastCode() < 0 || Sorted(ours) != Sorted(theirs)) {
            // Every mismatch is counted, but only the first five are written out, which keeps the
            // failure text readable.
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
        // b lies between -2 and 5 or is NULL, nine groups at most for 40 rows, so some group must
        // hold at least five rows and the HAVING count(*) > 3 query cannot come back empty.
        const std::string values = std::to_string(i) + ", " + intOrNull(g, 8) + ", " + textOrNull(g);
        const int32_t code = Exec("INSERT INTO g1 VALUES (" + values + ")");
        ASSERT_SUPPORTED(code);
        ASSERT_EQ(code, 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO g1 VALUES (" + values + ")");
    }
    for (int i = 1; i <= 60; ++i) {
        // g1_a runs from 0 to 44 while g1 has the keys 1 to 40, so rows with 0 or 41 to 44 must
        // vanish from the joins.
        const std::string values = std::to_string(i) + ", " + std::to_string(g.Below(45)) + ", " + intOrNull(g, 6);
        ASSERT_EQ(Exec("INSERT INTO g2 VALUES (" + values + ")"), 0) << values << " " << kit_->errorText();
        Lite("INSERT INTO g2 VALUES (" + values + ")");
    }
    // Queries whose ORDER BY gives a total order of the selected values are compared row by row.
    const struct {
        const char* sql;
        // Set this only where rows that tie in the ORDER BY are identical in the selected values,
        // or where the result is a single row. Otherwise two correct engines may order the ties
        // differently. Ordered comparison also makes the engine place NULLs where SQLite does,
        // below all other values.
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
        // Stricter than the generated test: a warning code fails here as well as an error.
        EXPECT_EQ(kit_->lastCode(), 0) << q.sql << ": " << kit_->errorText();
        const SqlKit::Rows theirs = LiteQuery(q.sql);
        // Two empty results would agree and prove nothing, so each query has to return rows.
        EXPECT_FALSE(theirs.empty()) << q.sql;
        if (q.ordered)
            EXPECT_EQ(ours, theirs) << q.sql;
        else
            EXPECT_EQ(Sorted(ours), Sorted(theirs)) << q.sql;
    }
}

// The access paths by index beside SQLite: a lone MIN or MAX read from an index's end (empty tables, NULL keys,
// a descending index, equalities before the column), IN lists sought by index or probed as a set (NULL members,
// repeats, values of other types, long lists) and ORs of indexed columns (branches that overlap).
TEST_F(DifferentialTest, MinMaxInListsAndOrsByIndexesAgreeWithSqlite) {
    // Indexes are created on both sides here, each after its table. Nothing is ever inserted into
    // e, which supplies the empty-table cases.
    for (const char* sql : {"CREATE TABLE m (id INTEGER PRIMARY KEY, k INTEGER, v INTEGER, w INTEGER, s VARCHAR(8))",
                            "CREATE TABLE e (id INTEGER PRIMARY KEY, v INTEGER)", "CREATE INDEX m_kv ON m (k, v)",
                            "CREATE INDEX m_w ON m (w DESC)", "CREATE INDEX m_s ON m (s)", "CREATE INDEX e_v ON e (v)"})
        Both(sql);
    // k, v and w are drawn from -3 to 8 or NULL. The key 50 thus belongs only to the rows added
    // below, and 99 to none.
    Lcg g(20270103);
    for (int i = 1; i <= 300; ++i)
        Both("INSERT INTO m VALUES (" + std::to_string(i) + ", " + intOrNull(g, 12) + ", " + intOrNull(g, 12) + ", " +
             intOrNull(g, 12) + ", " + textOrNull(g) + ")");
    // A key whose values are all NULL.
    for (int i = 301; i <= 305; ++i)
        Both("INSERT INTO m VALUES (" + std::to_string(i) + ", 50, NULL, NULL, NULL)");
    // The least INTEGER, where a walk past the NULL keys starts.
    Both("INSERT INTO m VALUES (306, 50, -2147483648, -2147483648, 'a')");
    std::string longList;
    // 37 and 160 share no factor, so the 120 numbers are distinct, out of order and between -10
    // and 149: -10, 27, 64, 101, 138, 15 and so on. Many lie outside the values stored in k, v and
    // w.
    for (int i = 0; i < 120; ++i)
        longList += (i == 0 ? "" : ", ") + std::to_string((i * 37) % 160 - 10);
    const std::string queries[] = {
        "SELECT MAX(id) FROM m",
        "SELECT MIN(id) FROM m",
        "SELECT MAX(id) FROM e",
        "SELECT MIN(v) FROM e",
        "SELECT MAX(v) FROM e WHERE v > 3",
        "SELECT MIN(k) FROM m",
        "SELECT MAX(k) FROM m",
        "SELECT MIN(w) FROM m",
        "SELECT MAX(w) FROM m",
        "SELECT MIN(w) FROM m WHERE w > 4",
        "SELECT MAX(w) FROM m WHERE w < 4",
        "SELECT MIN(s) FROM m",
        "SELECT MAX(s) FROM m",
        "SELECT MAX(s) FROM m WHERE s < 'c'",
        "SELECT MIN(v) FROM m WHERE k = 3",
        "SELECT MAX(v) FROM m WHERE k = 3",
        "SELECT MIN(v) FROM m WHERE k = 50",
        "SELECT MAX(v) FROM m WHERE k = 50",
        "SELECT MAX(v) FROM m WHERE k = 99",
        "SELECT MIN(v) FROM m WHERE k = 4 AND v > 5",
        "SELECT MAX(v) FROM m WHERE 4 = k AND v <= 5",
        "SELECT MIN(v) FROM m WHERE k IS NULL",
        "SELECT MAX(k) FROM m WHERE k < 0",
        "SELECT id FROM m WHERE v = (SELECT MAX(v) FROM m WHERE k = 2)",
        "SELECT id, k, v FROM m AS o WHERE v = (SELECT MAX(i.v) FROM m AS i WHERE i.k = o.k)",
        "SELECT id, (SELECT MIN(i.v) FROM m AS i WHERE i.k = o.w AND i.v > o.v) FROM m AS o",
        "SELECT id FROM m WHERE k IN (1, 3, 3, NULL, 5)",
        "SELECT id FROM m WHERE v IN (2, NULL, 2, 7)",
        "SELECT id FROM m WHERE w IN (1.0, 2, 3.5, 4)",
        "SELECT id FROM m WHERE s IN ('a', 'b', NULL, 'a')",
        "SELECT id FROM m WHERE k NOT IN (1, 2, NULL)",
        "SELECT id FROM m WHERE k NOT IN (1, 2)",
        "SELECT id FROM m WHERE v NOT IN (1, 2, 3, 4, 5, 6, 7, 8, 9)",
        "SELECT id FROM m WHERE k IN (NULL)",
        "SELECT id FROM m WHERE id IN (" + longList + ")",
        "SELECT id FROM m WHERE v IN (" + longList + ")",
        "SELECT id FROM m WHERE k IN (" + longList + ") AND v IN (3, 4, 5)",
        "SELECT id FROM m WHERE w IN (" + longList + ", NULL)",
        "SELECT id FROM m WHERE k IN (1, 2) OR k IN (2, 7)",
        "SELECT id FROM m WHERE k IN (1, 2) AND k IN (2, 7)",
        "SELECT id FROM m WHERE k = 3 OR w = 5",
        "SELECT id FROM m WHERE k = 3 OR k = 3",
        "SELECT id FROM m WHERE k = 3 OR w = 5 OR s = 'ab'",
        "SELECT id FROM m WHERE k = 3 OR w > 7",
        "SELECT id FROM m WHERE k IN (1, 2) OR w = 3",
        "SELECT id FROM m WHERE (k = 1 AND v > 2) OR w = 4",
        "SELECT id FROM m WHERE (k = 1 OR w = 4) AND v = 3",
        "SELECT id FROM m WHERE k = 2 OR w = 2 OR id = 2",
        "SELECT count(*) FROM m WHERE k = 3 OR w = 5 OR v = 1",
        // ORs of indexed columns: a NULL or empty branch, IS NULL, a range and a list mixed, under a join, with
        // an order and a limit above, and correlated with an outer row.
        "SELECT id FROM m WHERE k = NULL OR w = 3",
        "SELECT id FROM m WHERE k IS NULL OR w = 3",
        "SELECT id FROM m WHERE k = 99 OR w = 99",
        "SELECT id FROM m WHERE k = 50 OR w IS NULL OR s = 'a'",
        "SELECT id FROM m WHERE (k = 2 OR w = 2) AND (s = 'ab' OR s IS NULL)",
        "SELECT id FROM m WHERE NOT (k = 2 OR w = 2)",
        "SELECT id FROM m WHERE s > 'c' OR k IN (1, NULL, 4) OR w <= -2",
        "SELECT m.id, e.id FROM m, e WHERE e.v = m.k AND (m.w = 3 OR m.s = 'b')",
        "SELECT id, k, w FROM m WHERE k = 3 OR w = 5 ORDER BY w, id",
        "SELECT DISTINCT k FROM m WHERE k = 3 OR w = 5",
        "SELECT id, (SELECT count(*) FROM m AS i WHERE i.k = o.v OR i.w = o.k) FROM m AS o",
        "SELECT id FROM m AS o WHERE EXISTS (SELECT 1 FROM m AS i WHERE (i.k = o.w OR i.s = o.s) AND i.id <> o.id)",
    };
    // A query with ORDER BY is compared row by row, so its order must be total; the one in the
    // list ends in id, which is unique.
    for (const std::string& q : queries)
        Same(q, q.find(" ORDER BY ") != std::string::npos);
    // TOP above such an OR (SQLite writes it LIMIT).
    EXPECT_EQ(Query("SELECT TOP 4 id FROM m WHERE k = 3 OR w = 5 ORDER BY id DESC"),
              LiteQuery("SELECT id FROM m WHERE k = 3 OR w = 5 ORDER BY id DESC LIMIT 4"));
    // Changes by an OR of indexed columns whose branches overlap, one of them the column changed.
    Both("UPDATE m SET k = k + 20 WHERE k = 4 OR w = 4 OR s = 'cd'");
    // The UPDATE above turned k = 4 into 24, so this deletes those rows. A row matching two
    // branches and wrongly changed twice would hold 44, survive the DELETE and show up in the next
    // comparison. "v = NULL" is never TRUE and adds no rows.
    Both("DELETE FROM m WHERE k = 24 OR w IN (5, 6) OR v = NULL");
    Same("SELECT id, k, w FROM m");
    // Lists probed as a set in changes and over expressions and texts.
    Both("UPDATE m SET w = w + 100 WHERE v IN (1, 3, 5, 7, 9, 11, NULL)");
    // Of these texts only 'zz' and 'c' occur in the data. What remains in s is one of the six
    // words listed below or NULL, so the NOT IN query must return nothing: NULL gives UNKNOWN, not
    // TRUE.
    Both("DELETE FROM m WHERE s IN ('zz', 'c', 'x', 'y', 'q', 'r')");
    for (const char* q : {"SELECT id, w FROM m", "SELECT id FROM m WHERE k + 1 IN (1, 2, 3, 4, 5, 6, 7)",
                          "SELECT id FROM m WHERE s NOT IN ('a', 'b', 'ab', 'abc', 'cd', 'ba')",
                          "SELECT id FROM m WHERE s IN ('a', 'b', 'ab', 'abc', 'cd', 'ba', NULL)"})
        Same(q);
}

}  // namespace

#endif
