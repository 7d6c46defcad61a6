// Queries that once gave wrong rows or crashed, each with the smallest data that shows it; the answers are
// SQLite's, checked on the same rows where the data is generated.
#include "SqlTwinFixture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/sql/CVEvaluate.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

class WrongResultTest : public SqlTwinTest {};

// p holds ids 1-120; v 100 rows pointing into p, with a spread u. The sub-query yields far more values than
// fit in one buffer of the IN operator.
class InSubqueryTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both("CREATE TABLE p (id INTEGER NOT NULL PRIMARY KEY)");
        Both("CREATE TABLE v (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER, u INTEGER)");
        Lcg g(61);
        for (int i = 1; i <= 120; ++i)
            Both("INSERT INTO p VALUES (" + std::to_string(i) + ")");
        for (int i = 1; i <= 100; ++i)
            Both("INSERT INTO v VALUES (" + std::to_string(i) + ", " + std::to_string(1 + g.Below(120)) + ", " +
                 std::to_string(g.Below(41)) + ")");
    }
};

TEST_F(InSubqueryTest, EveryValueOfALongSubqueryIsMatched) {
    for (const char* sql : {
             "SELECT id FROM p WHERE id IN (SELECT pid FROM v WHERE u > 4)",
             "SELECT id FROM p WHERE id NOT IN (SELECT pid FROM v WHERE u > 4)",
             "SELECT id FROM p WHERE id IN (SELECT pid FROM v)",
             "SELECT id FROM p WHERE id IN (SELECT pid FROM v WHERE u > 4) AND id IN (SELECT pid FROM v WHERE u < 30)",
             "SELECT p.id, v.id FROM p LEFT OUTER JOIN v ON v.id = p.id AND p.id IN (SELECT pid FROM v WHERE u > 4)",
         })
        Same(sql);
    // SQLite has no quantified comparisons: the same sets through IN.
    EXPECT_EQ(Sorted(Query("SELECT id FROM p WHERE id = ANY (SELECT pid FROM v WHERE u > 4)")),
              Sorted(LiteQuery("SELECT id FROM p WHERE id IN (SELECT pid FROM v WHERE u > 4)")));
    EXPECT_EQ(Sorted(Query("SELECT id FROM p WHERE id <> ALL (SELECT pid FROM v WHERE u > 4)")),
              Sorted(LiteQuery("SELECT id FROM p WHERE id NOT IN (SELECT pid FROM v WHERE u > 4)")));
}

// An uncorrelated IN over integers is answered from the sub-query's values read once: NULLs on either side,
// an empty sub-query, repeats, the extreme values and mixed integer widths keep the meaning they have.
TEST_F(InSubqueryTest, AnUncorrelatedInKeepsItsNullSemantics) {
    Both("CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, i INTEGER, s SMALLINT, g BIGINT)");
    for (const char* row : {"(1, NULL, NULL, NULL)", "(2, 5, 5, 5)", "(3, 5, 5, 5)", "(4, -2147483648, -32768, 7)",
                            "(5, 2147483647, 32767, -9223372036854775808)", "(6, 0, 0, 9223372036854775807)"})
        Both(std::string("INSERT INTO w VALUES ") + row);
    Both("INSERT INTO p VALUES (-2147483648)");
    for (const char* sql : {
             "SELECT id FROM p WHERE id IN (SELECT i FROM w)",
             "SELECT id FROM p WHERE id NOT IN (SELECT i FROM w)",
             "SELECT id FROM p WHERE id NOT IN (SELECT i FROM w WHERE i IS NOT NULL)",
             "SELECT id FROM p WHERE id IN (SELECT i FROM w WHERE id > 100)",
             "SELECT id FROM p WHERE id NOT IN (SELECT i FROM w WHERE id > 100)",
             "SELECT id, CASE WHEN id IN (SELECT i FROM w) THEN 1 WHEN NOT (id IN (SELECT i FROM w)) THEN 0 END "
             "FROM p WHERE id < 10",
             "SELECT w.id FROM w WHERE w.i IN (SELECT i FROM w WHERE id > 1)",
             "SELECT w.id FROM w WHERE w.i NOT IN (SELECT i FROM w WHERE id > 1)",
             "SELECT w.id FROM w WHERE w.i NOT IN (SELECT i FROM w)",
             "SELECT w.id FROM w WHERE w.g IN (SELECT g FROM w AS x WHERE x.id <> 5)",
             "SELECT w.id FROM w WHERE w.s IN (SELECT i FROM w AS x)",
             "SELECT w.id FROM w WHERE w.i IN (SELECT s FROM w AS x WHERE x.id > 3)",
             "SELECT id FROM p WHERE id IN (SELECT pid FROM v) AND id NOT IN (SELECT i FROM w WHERE i IS NOT NULL)",
         })
        Same(sql);
}

// A sub-query of more rows than a 16-bit count holds is read to its end, through the value set (integers)
// and through the general loop (text), whose count of rows read once wrapped and started it again forever.
TEST_F(WrongResultTest, ASubqueryOfMoreThan65535RowsIsReadToItsEnd) {
    Both("CREATE TABLE digit (id INTEGER NOT NULL PRIMARY KEY, d INTEGER)");
    for (int i = 0; i < 10; ++i)
        Both("INSERT INTO digit VALUES (" + std::to_string(i + 1) + ", " + std::to_string(i) + ")");
    Both("CREATE TABLE many (id INTEGER NOT NULL PRIMARY KEY, v INTEGER)");
    Both("INSERT INTO many SELECT a.d * 10000 + b.d * 1000 + c.d * 100 + e.d * 10 + f.d + 1, "
         "a.d * 10000 + b.d * 1000 + c.d * 100 + e.d * 10 + f.d + 1 FROM digit a, digit b, digit c, digit e, digit f");
    Same("SELECT count(*) FROM many");
    for (const char* sql : {
             "SELECT id FROM digit WHERE id + 99994 IN (SELECT v FROM many)",
             "SELECT id FROM digit WHERE id + 99994 NOT IN (SELECT v FROM many)",
             "SELECT id FROM digit WHERE id <= 3 AND CAST(id + 99998 AS VARCHAR(10)) IN "
             "(SELECT CAST(v AS VARCHAR(10)) FROM many)",
             "SELECT id FROM digit WHERE id <= 3 AND CAST(id + 99998 AS VARCHAR(10)) NOT IN "
             "(SELECT CAST(v AS VARCHAR(10)) FROM many)",
         })
        Same(sql);
}

TEST_F(WrongResultTest, AnOuterColumnInACorrelatedAggregateIsReadFromEachRowOfTheGroup) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
    for (const char* row : {"(1, 1, 10)", "(2, 1, 20)", "(3, 2, 30)", "(4, 2, 40)", "(5, 2, 50)"})
        Both(std::string("INSERT INTO t VALUES ") + row);
    const char* const queries[] = {
        "SELECT a, (SELECT sum(t.b) FROM dummy) FROM t GROUP BY a",
        "SELECT a, (SELECT max(t.b) FROM dummy) FROM t GROUP BY a",
        "SELECT a, (SELECT min(t.b) FROM dummy) FROM t GROUP BY a",
        "SELECT a, (SELECT count(t.b) FROM dummy) FROM t GROUP BY a",
        "SELECT a, sum(b), (SELECT sum(t.b) + 1 FROM dummy) FROM t GROUP BY a",
        "SELECT a FROM t GROUP BY a HAVING (SELECT sum(t.b) FROM dummy) > 50",
        "SELECT a FROM t GROUP BY a HAVING 30 IN (SELECT sum(t.b) FROM dummy)",
    };
    for (const char* sql : queries)
        Same(sql);
    Both("CREATE INDEX t_a ON t (a)");
    for (const char* sql : queries)
        Same(sql);
}

TEST_F(WrongResultTest, ASimpleCaseWithSeveralBranchesPicksTheMatchingOne) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER)");
    for (const char* row : {"(1, 1)", "(2, 2)", "(3, 3)", "(4, NULL)"})
        Both(std::string("INSERT INTO t VALUES ") + row);
    for (const char* sql : {
             "SELECT CASE 2 WHEN 1 THEN 'one' WHEN 2 THEN 'two' END FROM dummy",
             "SELECT CASE 5 WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'other' END FROM dummy",
             "SELECT id, CASE a WHEN 1 THEN 'one' WHEN 2 THEN 'two' WHEN 3 THEN 'three' ELSE 'none' END FROM t",
             "SELECT id FROM t WHERE CASE a WHEN 1 THEN 10 WHEN 3 THEN 30 END > 5",
             "SELECT id FROM t WHERE CASE a WHEN 1 THEN 0 WHEN 2 THEN 1 ELSE 1 END = 1",
             "SELECT id, CASE a + 1 WHEN 2 THEN a WHEN 3 THEN a * 10 END FROM t",
         })
        Same(sql);
}

TEST_F(WrongResultTest, ADistinctUnionFollowedByUnionAllKeepsBothMeanings) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER)");
    Both("INSERT INTO t VALUES (1, 5)");
    Both("INSERT INTO t VALUES (2, 7)");
    for (const char* sql : {
             "SELECT 1 UNION SELECT 2 UNION ALL SELECT 2",
             "SELECT a FROM t UNION SELECT id FROM t UNION ALL SELECT 100",
             "SELECT a FROM t UNION ALL SELECT a FROM t UNION SELECT id FROM t",
             "SELECT a FROM t UNION SELECT a FROM t UNION ALL SELECT a FROM t UNION SELECT 7",
         })
        Same(sql);
}

TEST_F(WrongResultTest, ADerivedTableOverAUnionGivesItsColumns) {
    for (const char* sql : {
             "SELECT x FROM (SELECT 3 UNION ALL SELECT 4) AS d(x)",
             "SELECT x FROM (SELECT 3 UNION ALL SELECT 4) AS d(x) WHERE x = 3",
             "SELECT sum(x) FROM (SELECT 3 UNION ALL SELECT 4) AS d(x)",
             "SELECT x + 1 FROM (SELECT 3 UNION ALL SELECT 4) AS d(x)",
             "SELECT x, count(*) FROM (SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 3) AS d(x) GROUP BY x",
             "SELECT * FROM (SELECT 3 UNION SELECT 4) AS d(x)",
         }) {
        // SQLite names derived columns differently: give it the column through an alias.
        const SqlKit::Rows ours = Query(sql);
        EXPECT_EQ(kit_->lastCode() < 0 ? kit_->errorText() : "", "") << sql;
        std::string lite = sql;
        const auto at = lite.find(") AS d(x)");
        lite.replace(at, 9, ") AS d");
        for (auto pos = lite.find("SELECT 3"); pos != std::string::npos; pos = lite.find("SELECT 3", pos + 1))
            lite.replace(pos, 8, "SELECT 3 AS x");
        EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(lite))) << sql;
    }
}

// The computed columns of a derived table (aggregates, expressions, constants) kept the last row's values
// where a left outer join found no row of it: they are NULL there, with and without an index.
TEST_F(WrongResultTest, ADerivedTableIsNullWhereAnOuterJoinFindsNoRowOfIt) {
    Both("CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, k INTEGER)");
    Both("CREATE TABLE g (id INTEGER NOT NULL PRIMARY KEY, v INTEGER)");
    BothInOneRequest({"INSERT INTO w VALUES (1, 1)", "INSERT INTO w VALUES (2, 4)", "INSERT INTO w VALUES (3, 2)",
                      "INSERT INTO w VALUES (4, NULL)", "INSERT INTO w VALUES (5, 1)", "INSERT INTO g VALUES (1, 1)",
                      "INSERT INTO g VALUES (2, 2)", "INSERT INTO g VALUES (3, 1)", "INSERT INTO g VALUES (4, 3)"});
    // SQLite names a derived table's columns through aliases of its select items.
    const struct {
        const char* ours;
        const char* theirs;
    } cases[] = {
        {"SELECT w.id, q.n, q.s, q.one FROM w LEFT OUTER JOIN (SELECT v, count(*), sum(id), 1 FROM g GROUP BY v) "
         "AS q(v, n, s, one) ON q.v = w.k",
         "SELECT w.id, q.n, q.s, q.one FROM w LEFT OUTER JOIN (SELECT v, count(*) AS n, sum(id) AS s, 1 AS one "
         "FROM g GROUP BY v) AS q ON q.v = w.k"},
        {"SELECT w.id, q.x, q.c FROM w LEFT OUTER JOIN (SELECT id, v + 1, 'c' FROM g) AS q(id, x, c) ON q.id = w.k + 1",
         "SELECT w.id, q.x, q.c FROM w LEFT OUTER JOIN (SELECT id, v + 1 AS x, 'c' AS c FROM g) AS q "
         "ON q.id = w.k + 1"},
    };
    for (const char* index : {"", "CREATE INDEX g_v ON g (v)"}) {
        if (*index != '\0')
            Both(index);
        for (const auto& c : cases) {
            const SqlKit::Rows ours = Query(c.ours);
            EXPECT_GE(kit_->lastCode(), 0) << c.ours << ": " << kit_->errorText();
            EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(c.theirs))) << c.ours << " " << index;
        }
    }
}

// LIKE has no ESCAPE clause (a syntax error); a bracket set makes a pattern character literal.
TEST_F(WrongResultTest, LikeTakesLiteralPatternCharactersInBrackets) {
    Both("CREATE TABLE l (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(10))");
    BothInOneRequest({"INSERT INTO l VALUES (1, '5%')", "INSERT INTO l VALUES (2, '50')",
                      "INSERT INTO l VALUES (3, 'a_b')", "INSERT INTO l VALUES (4, 'axb')"});
    EXPECT_EQ(Query("SELECT id FROM l WHERE s LIKE '5[%]'"), (SqlKit::Rows{{"1"}}));
    EXPECT_EQ(Query("SELECT id FROM l WHERE s LIKE 'a[_]b'"), (SqlKit::Rows{{"3"}}));
    Query("SELECT id FROM l WHERE s LIKE '5\\%' ESCAPE '\\'");
    EXPECT_EQ(kit_->lastCode(), -131);
}

// A compiled LIKE pattern is reused while its bytes stay the same, but only within one character set: the
// two bytes of 'É' in a UTF-8 database are two characters in a code-page one (which takes the statement's
// bytes as they are), so there 'É%' does not match a text of the first byte and another character.
TEST_F(WrongResultTest, ALikePatternOfTheSameBytesIsCompiledForEachCharacterSet) {
    struct Case {
        const char* creation;
        const char* pattern;
        const char* values[2];
        const char* answer;
    };
    const Case cases[] = {
        {"collation=UTF8BIN", "É%", {"Éx", "Ãz"}, "1"},
        {"collation=1252LATIN1;utf8_encoding=0", "É%", {"Éx", "\xC3z"}, "1"},
        {"collation=UTF8BIN", "É%", {"Éx", "Ãz"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creation);
        kit_.reset();
        kit_ = std::make_unique<SqlKit>("", SqlKitOpen{"", c.creation, false});
        ASSERT_TRUE(kit_->ok());
        ASSERT_EQ(Exec("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(20))"), 0) << kit_->errorText();
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(Exec("INSERT INTO t VALUES (" + std::to_string(i + 1) + ", '" + c.values[i] + "')"), 0);
        EXPECT_EQ(Query(std::string("SELECT id FROM t WHERE s LIKE '") + c.pattern + "'"), (SqlKit::Rows{{c.answer}}));
    }
}

TEST_F(WrongResultTest, ALikePrefixOverAnIndexFindsEveryLastCharacter) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(20))");
    const char* const values[] = {"w4",  "w2x", "w3", "w ", "w a", "w0", "w9",  "wa",
                                  "wA",  "w-",  "w_", "w",  "w³",  "w³x", "wé", "wéz"};
    for (size_t i = 0; i < std::size(values); ++i)
        Both("INSERT INTO t VALUES (" + std::to_string(i + 1) + ", '" + values[i] + "')");
    const char* const prefixes[] = {"w4", "w2", "w3", "w ", "w0", "w9", "wa", "w-", "w", "", "w³", "wé", "wéz"};
    const auto check = [&] {
        for (const char* prefix : prefixes) {
            const std::string sql = std::string("SELECT id FROM t WHERE s LIKE '") + prefix + "%'";
            // SQLite's LIKE folds case; so does the engine's default collation.
            Same(sql);
        }
    };
    check();
    Both("CREATE INDEX t_s ON t (s)");
    check();
}

// A LIKE prefix range ends where the bytes of an entry's key prefix pass the end bound's, and compares the
// texts only where those bytes are equal (texts longer than the prefix, texts equal to the bound's start).
// Read through an ascending and a descending index, forward and backward, over many leaves, with NULLs and
// repeated values, it must find what the table read without an index finds, in each collation.
TEST_F(WrongResultTest, ALikePrefixRangeEndsWhereTheRowsSayInEachCollation) {
    const char* const creations[] = {"", "collation=UTF8BIN", "case=respect", "collation=1252LATIN1;utf8_encoding=0"};
    const std::string longText(30, 'x');
    const std::vector<std::string> values = {
        "w",   "w ", "wd",  "we", "we ", "wE", "wea",           "weZ",           "wf",
        "wf ", "wF", "wfa", "wé", "w³",  "x",  "we" + longText, "wf" + longText, "wd" + longText,
        "abc", "abd"};
    const char* const patterns[] = {"w%", "we%", "wf%", "wE%", "wé%", "abc%", "z%", "wexxxx%"};
    for (const char* creation : creations) {
        SCOPED_TRACE(creation);
        kit_.reset();
        kit_ = std::make_unique<SqlKit>("", SqlKitOpen{"", creation, false});
        ASSERT_TRUE(kit_->ok());
        ASSERT_EQ(Exec("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(40))"), 0) << kit_->errorText();
        Lcg g(11);
        for (int i = 1; i <= 250; ++i) {
            const int pick = g.Below(static_cast<int>(values.size()) + 1);
            const std::string s = pick == static_cast<int>(values.size()) ? "NULL" : "'" + values[pick] + "'";
            ASSERT_EQ(Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", " + s + ")"), 0) << kit_->errorText();
        }
        std::vector<std::string> queries;
        for (const char* pattern : patterns) {
            const std::string where = std::string("SELECT id, s FROM t WHERE s LIKE '") + pattern + "' ORDER BY ";
            queries.push_back(where + "id");
            queries.push_back(where + "s DESC, id");
            queries.push_back(where + "s, id");
            // Without id the order of equal texts is open (an index read backward meets them in reverse):
            // these two compare as sets of rows; they are the ones read straight from the index.
            queries.push_back(where + "s DESC");
            queries.push_back(where + "s");
        }
        const auto rows = [&](size_t i) {
            SqlKit::Rows r = Query(queries[i]);
            if (i % 5 >= 3)
                std::sort(r.begin(), r.end());
            return r;
        };
        std::vector<SqlKit::Rows> unindexed;
        for (size_t i = 0; i < queries.size(); ++i)
            unindexed.push_back(rows(i));
        for (const char* index : {"CREATE INDEX t_s ON t (s)", "CREATE INDEX t_s ON t (s DESC)"}) {
            ASSERT_EQ(Exec(index), 0) << kit_->errorText();
            for (size_t i = 0; i < queries.size(); ++i)
                EXPECT_EQ(rows(i), unindexed[i]) << index << ": " << queries[i];
            ASSERT_EQ(Exec("DROP INDEX t.t_s"), 0) << kit_->errorText();
        }
    }
}

TEST_F(WrongResultTest, ADistinctAggregateBesideOthersCountsEachValueOnce) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER)");
    for (const char* row : {"(1, 5)", "(2, 7)", "(3, 5)"})
        Both(std::string("INSERT INTO t VALUES ") + row);
    // avg is sum / count and keeps the fraction digits of its numeric type.
    EXPECT_EQ(Query("SELECT count(DISTINCT a), avg(id) FROM t"), (SqlKit::Rows{{"2", "2.00000000000"}}));
    EXPECT_EQ(Query("SELECT avg(id), count(DISTINCT a) FROM t"), (SqlKit::Rows{{"2.00000000000", "2"}}));
    EXPECT_EQ(Query("SELECT sum(DISTINCT a), avg(id), count(*) FROM t"),
              (SqlKit::Rows{{"12", "2.00000000000", "3"}}));
    EXPECT_EQ(Query("SELECT count(DISTINCT a) FROM t HAVING avg(id) > 1"), (SqlKit::Rows{{"2"}}));
    Same("SELECT count(DISTINCT a), sum(id), max(a), count(id) FROM t");
    Same("SELECT sum(id), count(a), min(id), count(DISTINCT a) FROM t");
}

TEST_F(WrongResultTest, GroupingWithADistinctAggregateOverAnIndexKeepsGroupsWhole) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, g INTEGER, b INTEGER)");
    for (const char* row : {"(1, 1, 5)", "(2, 2, 5)", "(3, 1, 6)", "(4, 1, 5)", "(5, 3, NULL)"})
        Both(std::string("INSERT INTO t VALUES ") + row);
    const char* const queries[] = {
        "SELECT g, count(DISTINCT b) FROM t GROUP BY g",
        "SELECT g, count(DISTINCT b), count(*) FROM t GROUP BY g",
        "SELECT g, sum(DISTINCT b) FROM t GROUP BY g",
    };
    for (const char* sql : queries)
        Same(sql);
    Both("CREATE INDEX t_bg ON t (b, g)");
    for (const char* sql : queries)
        Same(sql);
    // An index in the order the grouping needs still serves it.
    Both("CREATE INDEX t_gb ON t (g, b)");
    for (const char* sql : queries)
        Same(sql);
}

TEST_F(WrongResultTest, LoadTableThroughACompiledStatementIsNotAvailable) {
    ASSERT_EQ(Exec("CREATE TABLE t (a INTEGER NOT NULL PRIMARY KEY, b VARCHAR(10))"), 0) << kit_->errorText();
    EXPECT_EQ(Exec("LOAD TABLE t (a) FROM 'x.csv'"), -134) << kit_->errorText();
    EXPECT_EQ(kit_->errorText(), "-134 (ERROR) %1:LOAD TABLE");
    EXPECT_EQ(Exec("LOAD TABLE t (a, b) FROM 'x.csv' DELIMITED BY ';'"), -134) << kit_->errorText();
    // Names are still checked first.
    EXPECT_EQ(Exec("LOAD TABLE t (nosuch) FROM 'x.csv'"), -143) << kit_->errorText();
}

// The index orders text as comparisons do: a range read through the index and one read without it find the
// same rows, and ORDER BY through the index gives the sorted order.
TEST_F(WrongResultTest, AnIndexOrdersTextAsComparisonsDo) {
    ASSERT_EQ(Exec("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(20))"), 0) << kit_->errorText();
    const char* const values[] = {"w3", "w4", "w5", "w³", "w³x", "wé", "we", "wf", "w²", "wz", "w€", "w", "x"};
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_EQ(Exec("INSERT INTO t VALUES (" + std::to_string(i + 1) + ", '" + values[i] + "')"), 0);
    const char* const queries[] = {
        "SELECT id, s FROM t ORDER BY s, id",
        "SELECT id FROM t WHERE s > 'w3' AND s < 'w4' ORDER BY id",
        "SELECT id FROM t WHERE s >= 'w³' ORDER BY id",
        "SELECT id FROM t WHERE s < 'w³' ORDER BY id",
        "SELECT id FROM t WHERE s BETWEEN 'we' AND 'wf' ORDER BY id",
        "SELECT id FROM t WHERE s = 'w³' ORDER BY id",
        "SELECT id FROM t WHERE s LIKE 'w³%' ORDER BY id",
        "SELECT id FROM t WHERE s LIKE 'w%' ORDER BY id",
    };
    std::vector<SqlKit::Rows> unindexed;
    for (const char* sql : queries)
        unindexed.push_back(Query(sql));
    ASSERT_EQ(Exec("CREATE INDEX t_s ON t (s)"), 0) << kit_->errorText();
    for (size_t i = 0; i < std::size(queries); ++i)
        EXPECT_EQ(Query(queries[i]), unindexed[i]) << queries[i];
    // Read in the index's order.
    const SqlKit::Rows sorted = Query("SELECT id, s FROM t ORDER BY s, id");
    EXPECT_EQ(Query("SELECT id, s FROM t WHERE s >= '' ORDER BY s"), sorted);
}

// Comparisons use the database's own collation and case setting, the ones its indexes are ordered by.
TEST_F(WrongResultTest, TextComparesByTheDatabasesCollation) {
    struct Case {
        const char* creation;
        const char* query;  // one row, one value
        const char* answer;
    };
    const Case cases[] = {
        // Byte order: a non-ASCII character after every ASCII letter; ASCII case still folded.
        {"collation=UTF8BIN", "SELECT count(*) FROM dummy WHERE 'wé' > 'wf'", "1"},
        {"collation=UTF8BIN", "SELECT count(*) FROM dummy WHERE 'ABC' = 'abc'", "1"},
        {"collation=1252LATIN1", "SELECT count(*) FROM dummy WHERE 'wé' > 'wf'", "0"},
        {"case=respect", "SELECT count(*) FROM dummy WHERE 'ABC' = 'abc'", "0"},
        {"case=respect", "SELECT count(*) FROM dummy WHERE 'a' < 'A'", "1"},
        {"collation=1252NOR", "SELECT count(*) FROM dummy WHERE 'æ' > 'z'", "1"},
        {"collation=1252LATIN1", "SELECT count(*) FROM dummy WHERE 'æ' > 'z'", "0"},
    };
    const char* const values[] = {"w3", "w4", "wé", "we", "wf", "wE", "wF", "W", "w", "w*", "w0", "wñ", "wn", "wo", "wæ", "wz"};
    const char* const queries[] = {
        "SELECT id, s FROM t ORDER BY s, id",
        "SELECT id FROM t WHERE s > 'we' ORDER BY id",
        "SELECT id FROM t WHERE s <= 'wf' ORDER BY id",
        "SELECT id FROM t WHERE s = 'we' ORDER BY id",
        "SELECT id FROM t WHERE s LIKE 'we%' ORDER BY id",
        "SELECT DISTINCT s FROM t ORDER BY s",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creation);
        kit_.reset();
        kit_ = std::make_unique<SqlKit>("", SqlKitOpen{"", c.creation, false});
        ASSERT_TRUE(kit_->ok());
        EXPECT_EQ(Query(c.query), (SqlKit::Rows{{c.answer}})) << c.query;
        ASSERT_EQ(Exec("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(20))"), 0) << kit_->errorText();
        for (size_t i = 0; i < std::size(values); ++i)
            ASSERT_EQ(Exec("INSERT INTO t VALUES (" + std::to_string(i + 1) + ", '" + values[i] + "')"), 0);
        std::vector<SqlKit::Rows> unindexed;
        for (const char* sql : queries)
            unindexed.push_back(Query(sql));
        ASSERT_EQ(Exec("CREATE INDEX t_s ON t (s)"), 0) << kit_->errorText();
        for (size_t i = 0; i < std::size(queries); ++i)
            EXPECT_EQ(Query(queries[i]), unindexed[i]) << queries[i];
    }
}

// A number of another type, or a widened column, bounds an index scan only where that keeps the answer.
TEST_F(WrongResultTest, NumberBoundsOfOtherTypesFindTheSameRowsThroughAnIndex) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, x INTEGER, s SMALLINT, p NUMERIC(6,1))");
    Lcg g(7);
    for (int i = 1; i <= 60; ++i) {
        const int x = g.Below(12) - 2;
        const std::string p = std::to_string(g.Below(80) / 10) + "." + std::to_string(g.Below(10));
        Both("INSERT INTO t VALUES (" + std::to_string(i) + ", " + (i % 9 == 0 ? "NULL" : std::to_string(x)) +
             ", " + std::to_string(x * 3) + ", " + p + ")");
    }
    const char* const queries[] = {
        "SELECT id FROM t WHERE x = 5.0",         "SELECT id FROM t WHERE x = 2.5",
        "SELECT id FROM t WHERE x > 4.0",         "SELECT id FROM t WHERE x >= 4.5",
        "SELECT id FROM t WHERE x <= 6.00",       "SELECT id FROM t WHERE x < -1.0",
        "SELECT id FROM t WHERE x = 1e1",         "SELECT id FROM t WHERE x = 5000000000.0",
        "SELECT id FROM t WHERE x > -5000000000", "SELECT id FROM t WHERE x BETWEEN 2.0 AND 4.0",
        "SELECT id FROM t WHERE CAST(x AS BIGINT) = 3",  "SELECT id FROM t WHERE CAST(x AS BIGINT) > 3",
        "SELECT id FROM t WHERE CAST(s AS INTEGER) = 9", "SELECT id FROM t WHERE CAST(s AS DOUBLE) < 6",
        "SELECT id FROM t WHERE p = 5.00",        "SELECT id FROM t WHERE p = 5.05",
        "SELECT id FROM t WHERE p > 3",           "SELECT id FROM t WHERE p < 2.50",
        "SELECT id FROM t WHERE x = 5.0 OR x = 7.0",
    };
    for (const char* sql : queries)
        Same(sql);
    Both("CREATE INDEX t_x ON t (x)");
    Both("CREATE INDEX t_s ON t (s)");
    Both("CREATE INDEX t_p ON t (p)");
    for (const char* sql : queries)
        Same(sql);
}

// A constant LIKE pattern is compiled with the statement and matched by bytes where it can; a pattern built
// at run time (a concatenation) is compiled once per thread; a long one (a run of "%" is one "%") goes to the
// general matcher at every row. All must find the same rows, and the indexed table what its unindexed copy
// finds, in each character set and case setting, over NULLs, empty and accented texts, texts shorter than
// the pattern's literal, a long varchar column and NOT LIKE.
TEST_F(WrongResultTest, AConstantLikePatternFindsWhatARunTimePatternFinds) {
    const char* const creations[] = {"", "collation=UTF8BIN", "collation=UTF8BIN;case=respect", "case=respect",
                                     "collation=1252LATIN1;utf8_encoding=0"};
    const char* const values[] = {
        "abc",        "ABC", "abcd", "aBcD", "ab",   "",        "abd", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89",
        "et\xC3\xA9", "a_c", "a%c",  "xabc", "abc ", "\xC3\xA9"};
    const char* const patterns[] = {
        "abc%", "ABC%",  "abc",   "ab", "a_c%", "%",   "",     "_%", "abcde%",     "\xC3\xA9t%", "\xC3\x89t\xC3\xA9",
        "e%",   "a[_]c", "[^a]%", "%c", "a%c",  "[]a", "%bc%", "%C", "%t\xC3\xA9", "%\xC3\xA9%", "%_%"};
    for (const char* creation : creations) {
        SCOPED_TRACE(creation);
        kit_.reset();
        kit_ = std::make_unique<SqlKit>("", SqlKitOpen{"", creation, false});
        ASSERT_TRUE(kit_->ok());
        for (const char* table : {"t", "u"})
            ASSERT_EQ(Exec(std::string("CREATE TABLE ") + table +
                           " (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(20), l LONG VARCHAR)"),
                      0)
                << kit_->errorText();
        ASSERT_EQ(Exec("CREATE INDEX t_s ON t (s)"), 0) << kit_->errorText();
        int id = 0;
        for (const char* v : values) {
            for (const char* table : {"t", "u"})
                ASSERT_EQ(Exec(std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(id + 1) + ", '" + v +
                               "', '" + v + "')"),
                          0)
                    << kit_->errorText();
            ++id;
        }
        for (const char* table : {"t", "u"})
            ASSERT_EQ(
                Exec(std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(id + 1) + ", NULL, NULL)"), 0);
        for (const char* pattern : patterns) {
            for (const char* test : {" LIKE ", " NOT LIKE "}) {
                for (const char* column : {"s", "l"}) {
                    const std::string p = std::string("'") + pattern + "'";
                    const std::string where = std::string(column) + test;
                    const SqlKit::Rows constant = Query("SELECT id FROM t WHERE " + where + p + " ORDER BY id");
                    EXPECT_GE(kit_->lastCode(), 0) << where << pattern << ": " << kit_->errorText();
                    EXPECT_EQ(constant, Query("SELECT id FROM t WHERE " + where + p + " || '' ORDER BY id"))
                        << where << pattern;
                    EXPECT_EQ(constant, Query("SELECT id FROM u WHERE " + where + p + " ORDER BY id"))
                        << where << pattern;
                    const std::string text(pattern);
                    if (!text.empty() && text.back() == '%') {
                        const std::string general = "'" + text + std::string(150, '%') + "'";
                        EXPECT_EQ(constant, Query("SELECT id FROM u WHERE " + where + general + " ORDER BY id"))
                            << where << pattern;
                    }
                }
            }
        }
    }
}

// LIKE matches a long varchar over its whole length, however far from its start the match lies.
TEST_F(WrongResultTest, ALikeMatchesALongVarcharOverItsWholeLength) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, l LONG VARCHAR)");
    // Texts of 300 and 40,000 characters that differ only at their ends.
    const std::string tails[] = {"a", "b", "a", "c", "ab", "", "_", "\xC3\xA9"};
    int id = 0;
    SqlKit::Rows lengths;  // id and byte length of each stored text
    for (const size_t length : {size_t{300}, size_t{40000}}) {
        for (const std::string& tail : tails) {
            const std::string text = std::string(length, 'k') + tail;
            lengths.push_back({std::to_string(id + 1), std::to_string(text.size())});
            // One statement holds at most so much text: the long ones are built by concatenation.
            Both("INSERT INTO t VALUES (" + std::to_string(++id) + ", '" + text.substr(0, 200) + "')");
            for (size_t at = 200; at < text.size(); at += 2000)
                Both("UPDATE t SET l = l || '" + text.substr(at, 2000) + "' WHERE id = " + std::to_string(id));
        }
    }
    for (const char* sql : {
             "SELECT id FROM t WHERE l LIKE '%a'",
             "SELECT id FROM t WHERE l LIKE '%kb'",
             "SELECT id FROM t WHERE l LIKE 'k%c'",
             "SELECT id FROM t WHERE l LIKE '%k'",
             "SELECT id FROM t WHERE l LIKE 'kk%'",
             "SELECT id FROM t WHERE l LIKE '%a%'",
             "SELECT id FROM t WHERE l NOT LIKE '%a%'",
             "SELECT id FROM t WHERE l LIKE '%_b'",
             "SELECT id FROM t WHERE l LIKE '%k\xC3\xA9'",
         })
        Same(sql);
    // The concatenations stored every text whole.
    EXPECT_EQ(Query("SELECT id, byte_length(l) FROM t ORDER BY id"), lengths);
}

// A descending key over a nullable column orders NULL last, below every value, as comparisons do: DISTINCT,
// ORDER BY ... DESC and ranges read through the stored index agree with SQLite, with NULLs and without, and
// with the lowest integer, whose descending bytes are those of a NULL.
TEST_F(WrongResultTest, ADescendingNullableKeyOrdersNullBelowEveryValue) {
    const char* const queries[] = {
        "SELECT DISTINCT i FROM t",
        "SELECT i FROM t ORDER BY i DESC",
        "SELECT i, id FROM t ORDER BY i DESC, id",
        "SELECT i FROM t ORDER BY i",
        "SELECT i, COUNT(*) FROM t GROUP BY i",
        "SELECT id FROM t WHERE i > 2",
        "SELECT id FROM t WHERE i < 2",
        "SELECT id FROM t WHERE i BETWEEN -1 AND 4",
        "SELECT id FROM t WHERE i <= -1",
        "SELECT id FROM t WHERE i = 3",
        "SELECT id FROM t WHERE i IS NULL",
        "SELECT id FROM t WHERE i IS NOT NULL",
        "SELECT i FROM t WHERE i >= 0 ORDER BY i DESC",
        "SELECT i FROM t WHERE i < 3 ORDER BY i DESC",
    };
    for (const bool nulls : {true, false}) {
        SCOPED_TRACE(nulls ? "with NULLs" : "without NULLs");
        Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, i INTEGER)");
        Both("CREATE INDEX t_i ON t (i DESC)");
        Lcg random(nulls ? 7 : 11);
        for (int id = 1; id <= 300; ++id) {
            const int pick = random.Below(12);
            const std::string value = pick == 0 && nulls ? "NULL"
                                      : pick == 1        ? "-2147483648"
                                                         : std::to_string(random.Below(9) - 3);
            Both("INSERT INTO t VALUES (" + std::to_string(id) + ", " + value + ")");
        }
        // Rows leave and change so that entries move through the index, NULLs included.
        Both("DELETE FROM t WHERE id % 7 = 0");
        Both(nulls ? "UPDATE t SET i = NULL WHERE id % 11 = 0" : "UPDATE t SET i = i + 1 WHERE id % 11 = 0");
        for (const char* sql : queries)
            Same(sql, std::strstr(sql, "ORDER BY") != nullptr);
        Both("DROP TABLE t");
    }
}

// A statement's sub-queries read the rows as they were when the statement began, also where a count of
// the whole table would otherwise be read from the table's row count while the statement changes it.
TEST_F(WrongResultTest, AStatementsSubqueriesSeeItsTableAsTheStatementBegan) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER)");
    for (const char* row : {"(1, 0)", "(2, 0)", "(3, 0)"})
        Both(std::string("INSERT INTO t VALUES ") + row);
    for (const char* sql : {
             "UPDATE t SET a = (SELECT count(*) FROM t AS x)",
             "UPDATE t SET a = a + (SELECT count(*) FROM t AS x) WHERE id > 1",
             "INSERT INTO t SELECT id + 10, (SELECT count(*) FROM t AS y) FROM t",
             "INSERT INTO t (id, a) VALUES (100, (SELECT count(*) FROM t))",
             "DELETE FROM t WHERE id > (SELECT count(*) FROM t AS z) - 3",
         }) {
        Both(sql);
        Same("SELECT id, a FROM t");
    }
}

// A table whose foreign key names itself: emptying it removes the rows that refer along with those they
// refer to (the shell's tests show that rows of another table that refer to it still keep it whole).
TEST_F(WrongResultTest, DeletingEveryRowOfASelfReferencingTableIsAllowed) {
    Both("CREATE TABLE e (id INTEGER NOT NULL PRIMARY KEY, boss INTEGER, FOREIGN KEY (boss) REFERENCES e (id))");
    const auto fill = [&] {
        for (const char* row : {"(1, NULL)", "(2, 1)", "(3, 2)", "(4, 1)"})
            Both(std::string("INSERT INTO e VALUES ") + row);
    };
    fill();
    Both("DELETE FROM e");
    Same("SELECT count(*) FROM e");
    fill();
    Both("DELETE FROM e WHERE id > 0");
    Same("SELECT count(*) FROM e");
}

// The NULL literal in a UNION column takes the type of the other inputs.
TEST_F(WrongResultTest, ANullLiteralInAUnionTakesTheOtherInputsType) {
    for (const char* sql : {
             "SELECT 'x' UNION ALL SELECT NULL",
             "SELECT NULL UNION ALL SELECT ''",
             "SELECT NULL UNION ALL SELECT 'abc' UNION ALL SELECT NULL",
             "SELECT 1, NULL UNION SELECT NULL, 'b'",
             "SELECT NULL UNION ALL SELECT NULL",
             "SELECT NULL UNION ALL SELECT 2.5",
         })
        Same(sql);
    Both("CREATE TABLE s (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))");
    Both("INSERT INTO s SELECT 1, NULL UNION ALL SELECT 2, 'two'");
    Same("SELECT id, v FROM s");
}

// A sub-query's cached values depend on the outer rows that any sub-query nested in it reads, and in a
// grouped query on the group's key.
TEST_F(WrongResultTest, ACachedSubqueryFollowsEveryOuterValueItsSubtreeReads) {
    Both("CREATE TABLE p (id INTEGER NOT NULL PRIMARY KEY, z INTEGER)");
    Both("CREATE TABLE v (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER)");
    Both("CREATE TABLE l (id INTEGER NOT NULL PRIMARY KEY, vid INTEGER, prod INTEGER)");
    for (const char* row : {"(1, 10)", "(2, 20)", "(3, 30)", "(4, 10)", "(5, 20)"})
        Both(std::string("INSERT INTO p VALUES ") + row);
    for (const char* row : {"(1, 1)", "(2, 2)", "(3, 3)", "(4, 4)", "(5, 5)"})
        Both(std::string("INSERT INTO v VALUES ") + row);
    for (const char* row : {"(1, 1, 10)", "(2, 2, 20)", "(3, 3, 30)", "(4, 4, 10)", "(5, 5, 20)"})
        Both(std::string("INSERT INTO l VALUES ") + row);
    const char* const queries[] = {
        "SELECT p.id FROM p WHERE p.id IN (SELECT v.pid FROM v WHERE v.id IN "
        "(SELECT l.vid FROM l WHERE l.prod = p.z))",
        "SELECT p.id FROM p WHERE p.id NOT IN (SELECT v.pid FROM v WHERE v.id IN "
        "(SELECT l.vid FROM l WHERE l.prod = p.z))",
        "SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM v WHERE v.pid = p.id AND v.id IN "
        "(SELECT l.vid FROM l WHERE l.prod = p.z))",
        "SELECT p.z, (SELECT count(*) FROM v WHERE v.pid IN (SELECT l.vid FROM l WHERE l.prod = p.z)) "
        "FROM p GROUP BY p.z",
        "SELECT p.z, (SELECT max(v.id) FROM v WHERE v.pid IN (SELECT l.vid FROM l WHERE l.prod = p.z)) "
        "FROM p GROUP BY p.z",
        "SELECT p.z FROM p GROUP BY p.z HAVING (SELECT count(*) FROM v WHERE v.pid IN "
        "(SELECT l.vid FROM l WHERE l.prod = p.z)) = 1",
        "SELECT p.z FROM p GROUP BY p.z HAVING 3 IN (SELECT l.vid FROM l WHERE l.prod = p.z)",
        "SELECT p.z, count(*) FROM p GROUP BY p.z HAVING 1 IN (SELECT l.vid FROM l WHERE l.prod = p.z)",
    };
    for (const char* sql : queries)
        Same(sql);
    Both("CREATE INDEX p_z ON p (z)");
    Both("CREATE INDEX l_prod ON l (prod)");
    for (const char* sql : queries)
        Same(sql);
}

// A call's arguments are all evaluated, past a one-byte count too; a statement with more list items than the
// parser takes is refused.
TEST_F(WrongResultTest, AFunctionCallUsesEveryArgumentOrIsRefused) {
    const auto coalesce = [](int nulls) {
        std::string sql = "SELECT coalesce(";
        for (int i = 0; i < nulls; ++i)
            sql += "NULL, ";
        return sql + "7) FROM dummy";
    };
    EXPECT_EQ(Query(coalesce(254)), (SqlKit::Rows{{"7"}}));
    EXPECT_EQ(Query(coalesce(255)), (SqlKit::Rows{{"7"}}));
    EXPECT_EQ(Query(coalesce(400)), (SqlKit::Rows{{"7"}}));
    EXPECT_EQ(Query(coalesce(16400)), SqlKit::Rows{});
    EXPECT_EQ(kit_->lastCode(), -685);
}

// Integer overflow stays an error; the remainder of the smallest value by -1 is 0 at every width.
TEST_F(WrongResultTest, IntegerRemainderByMinusOneIsZeroAtEveryWidth) {
    ASSERT_EQ(Exec("CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, s SMALLINT, i INTEGER, b BIGINT)"), 0);
    ASSERT_EQ(Exec("INSERT INTO m VALUES (1, -32768, -2147483648, -9223372036854775808)"), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT s % CAST(-1 AS SMALLINT), i % -1, b % -1, i % CAST(-1 AS BIGINT) FROM m"),
              (SqlKit::Rows{{"0", "0", "0", "0"}}));
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
    for (const char* sql : {"SELECT i / -1 FROM m", "SELECT s / CAST(-1 AS SMALLINT) FROM m", "SELECT i - 1 FROM m",
                            "SELECT 2147483647 + 1 FROM dummy"}) {
        EXPECT_EQ(Query(sql), SqlKit::Rows{}) << sql;
        EXPECT_EQ(kit_->lastCode(), -158) << sql;
    }
}

// A select item's alias stands for the item's expression in a grouped block: in HAVING, in ORDER BY
// expressions and in later select items (where it once read the expression's node that the grouping had
// replaced, and crashed), and in GROUP BY, where a column of the block's tables of that name comes first.
// With and without an index that delivers the groups.
TEST_F(WrongResultTest, AnAliasStandsForItsExpressionInAGroupedBlock) {
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v INTEGER, w INTEGER)");
    for (const char* row :
         {"(1, 1, 4)", "(2, 2, 7)", "(3, 2, 1)", "(4, 5, 9)", "(5, NULL, 3)", "(6, 7, 2)", "(7, 5, 6)", "(8, 3, NULL)"})
        Both(std::string("INSERT INTO t VALUES ") + row);
    const char* const unordered[] = {
        "SELECT v + 1 AS k FROM t GROUP BY v + 1 HAVING k > 2",
        "SELECT v + 1 AS k, count(*) FROM t GROUP BY v + 1 HAVING k > 2 AND count(*) > 0",
        "SELECT v AS k, count(*) FROM t GROUP BY v HAVING k > 1",
        "SELECT v + 1 AS k, count(*) AS c FROM t GROUP BY v + 1 HAVING c > 1 AND k < 7",
        // GROUP BY an alias.
        "SELECT v + 1 AS k, count(*) FROM t GROUP BY k",
        "SELECT v + 1 AS k, sum(w) FROM t GROUP BY k HAVING k > 2",
        "SELECT v + 1 AS k, w, count(*) FROM t GROUP BY k, w",
        // A column of the name groups, not the alias.
        "SELECT v / 2 AS v, count(*) FROM t GROUP BY v",
        "SELECT w / 3 AS v, count(*) FROM t GROUP BY w",
    };
    const char* const ordered[] = {
        "SELECT v + 1 AS k, count(*) FROM t GROUP BY v + 1 ORDER BY k * -1",
        "SELECT v + 1 AS k FROM t GROUP BY v + 1 HAVING k * 2 > 4 ORDER BY k * 2",
        "SELECT v % 3 AS k, max(w) AS x FROM t GROUP BY k HAVING x > 0 ORDER BY x - k",
        "SELECT v, sum(w) AS s FROM t GROUP BY v ORDER BY s + v DESC",
        "SELECT v + 1 AS k, count(*) FROM t GROUP BY k ORDER BY k DESC",
        "SELECT v % 3 AS k, count(*) FROM t GROUP BY k ORDER BY k",
    };
    // SQLite does not take an alias in a later select item: the rows worked out by hand.
    const std::pair<const char*, SqlKit::Rows> laterItems[] = {
        {"SELECT v + 1 AS k, k * 2 FROM t GROUP BY v + 1",
         {{"2", "4"}, {"3", "6"}, {"4", "8"}, {"6", "12"}, {"8", "16"}, {"NULL", "NULL"}}},
        {"SELECT v + 1 AS k, k * 2 AS m, count(*) FROM t GROUP BY v + 1 HAVING m > 4",
         {{"3", "6", "2"}, {"4", "8", "1"}, {"6", "12", "2"}, {"8", "16", "1"}}},
        {"SELECT v, sum(w) AS s, s + v FROM t GROUP BY v HAVING s > 6", {{"2", "8", "10"}, {"5", "15", "20"}}},
        {"SELECT count(*) AS c, c + 1 FROM t HAVING c > 2", {{"8", "9"}}},
        {"SELECT v % 3 AS k, k + 1, max(w) FROM t GROUP BY k",
         {{"0", "1", "NULL"}, {"1", "2", "4"}, {"2", "3", "9"}, {"NULL", "NULL", "3"}}},
    };
    for (bool indexed : {false, true}) {
        if (indexed)
            Both("CREATE INDEX t_v ON t (v)");
        for (const char* sql : unordered)
            Same(sql);
        for (const char* sql : ordered)
            Same(sql, true);
        for (const auto& [sql, rows] : laterItems) {
            EXPECT_EQ(Sorted(Query(sql)), Sorted(rows)) << sql;
            EXPECT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        }
    }
    // The alias of an aggregate does not group, as the aggregate written there does not.
    for (const char* sql :
         {"SELECT count(*) AS c FROM t GROUP BY c", "SELECT v, count(*) + 1 AS c FROM t GROUP BY v, c"}) {
        EXPECT_EQ(Query(sql), SqlKit::Rows{}) << sql;
        EXPECT_EQ(kit_->lastCode(), -150) << sql;
    }
}

// With the built-in scalar functions installed (the dialect's own, which SQLite has not).
class BuiltinCallTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        cvInstallBuiltinFunctions();
    }
    void TearDown() override {
        cvSetScalarFunctions(nullptr);
        SqlTwinTest::TearDown();
    }
};

TEST_F(BuiltinCallTest, GroupByTheAliasOfACall) {
    ASSERT_EQ(Exec("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, d DATE)"), 0) << kit_->errorText();
    for (const char* row : {"(1, '2026-01-15')", "(2, '2026-03-02')", "(3, '2026-01-20')", "(4, NULL)"})
        ASSERT_EQ(Exec(std::string("INSERT INTO t VALUES ") + row), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT month(d) AS m, count(*) FROM t GROUP BY m ORDER BY m"),
              (SqlKit::Rows{{"NULL", "1"}, {"1", "2"}, {"3", "1"}}));
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT month(d) AS m, count(*) AS c FROM t GROUP BY m HAVING m > 1"), (SqlKit::Rows{{"3", "1"}}));
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
}

// hours(), minutes() and seconds() move a TIME around the clock both ways: forward, backward, across
// midnight, by more than a day and by nothing. SQLite's time modifiers on a time of day are the oracle (its
// "%f" writes the seconds with three decimals, as our time format does).
TEST_F(BuiltinCallTest, ATimeMovesAroundMidnightBothWays) {
    struct Case {
        const char* function;  // also SQLite's modifier
        const char* time;
        int64_t n;
    };
    const Case cases[] = {
        {"hours", "10:30:00", 1},
        {"hours", "10:30:00", -1},
        {"hours", "10:30:00", -11},
        {"hours", "10:30:00", 15},
        {"hours", "00:00:00", -1},
        {"hours", "00:00:00", -24},
        {"hours", "10:30:00", -35},
        {"hours", "10:30:00", 49},
        {"hours", "10:30:00", -100000},
        {"hours", "23:15:30.5", 0},
        {"minutes", "00:00:00", -1},
        {"minutes", "23:59:00", 1},
        {"minutes", "00:30:00", -30},
        {"minutes", "00:30:00", -31},
        {"minutes", "12:00:00", -1441},
        {"minutes", "12:00:00", 2881},
        {"minutes", "12:00:00", -100000},
        {"minutes", "06:07:08.125", 0},
        {"seconds", "00:00:00", -1},
        {"seconds", "23:59:59", 1},
        {"seconds", "00:00:00.25", -1},
        {"seconds", "00:00:30", -31},
        {"seconds", "12:00:00", -86401},
        {"seconds", "12:00:00", 90000},
        {"seconds", "12:00:00", -2147483647},
        {"seconds", "12:00:00", 2147483647},
        {"seconds", "18:19:20", 0},
    };
    for (const Case& c : cases) {
        const std::string n = std::to_string(c.n);
        const std::string ours =
            std::string("SELECT ") + c.function + "(CAST('" + c.time + "' AS TIME), " + n + ") FROM dummy";
        const std::string theirs = std::string("SELECT strftime('%H:%M:%f', '") + c.time + "', '" +
                                   (c.n < 0 ? "" : "+") + n + " " + c.function + "')";
        EXPECT_EQ(Query(ours), LiteQuery(theirs)) << ours;
        EXPECT_GE(kit_->lastCode(), 0) << ours << ": " << kit_->errorText();
    }
    // The function's own edge case, and a time read from a column.
    EXPECT_EQ(Query("SELECT hours(CAST('10:30:00' AS TIME), -11) FROM dummy"), (SqlKit::Rows{{"23:30:00.000"}}));
    ASSERT_EQ(Exec("CREATE TABLE c (id INTEGER NOT NULL PRIMARY KEY, clock TIME, n INTEGER)"), 0) << kit_->errorText();
    ASSERT_EQ(Exec("INSERT INTO c VALUES (1, '00:00:00', -1)"), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT seconds(clock, n), minutes(clock, n), hours(clock, n) FROM c"),
              (SqlKit::Rows{{"23:59:59.000", "23:59:00.000", "23:00:00.000"}}));
}

}  // namespace

#endif
