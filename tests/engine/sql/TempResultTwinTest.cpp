// Sorting, grouping and DISTINCT through temporary result tables, compared with SQLite over the same rows:
// ties, NULL keys, descending and mixed orders, integer widths, sorts on either side of the size that keeps
// their rows in memory, and a sort large enough that its temporary table outgrows the page cache.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/values/CVValue.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatementApi.h"

namespace {

class TempResultTwinTest : public SqlTwinTest {
  protected:
    // u: no secondary index, so every ORDER BY, GROUP BY and DISTINCT below needs a temporary table.
    void Fill(int rows, uint64_t seed) {
        Table("u",
              {{"id", kCVInteger}, {"a", kCVInteger, 0, true}, {"b", kCVBigint, 0, true}, {"s", kCVVarchar, 12, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "upk"}});
        Lite("CREATE TABLE u (id INTEGER PRIMARY KEY, a INTEGER, b BIGINT, s VARCHAR(12))");
        static const char* const words[] = {"'ab'", "'b'", "'abc'", "'zz'", "'c'", "NULL"};
        Lcg g(seed);
        std::vector<std::string> inserts;
        for (int id = 1; id <= rows; ++id) {
            // Few distinct keys, so that ties and groups of many rows are the rule; about one key in seven NULL.
            const std::string a = g.Below(7) == 0 ? "NULL" : std::to_string(g.Below(12) - 3);
            const std::string b = g.Below(7) == 0 ? "NULL" : std::to_string(int64_t{g.Below(5)} * 5000000000ll - 7);
            inserts.push_back("INSERT INTO u VALUES (" + std::to_string(id) + ", " + a + ", " + b + ", " +
                              words[g.Below(6)] + ")");
        }
        BothInOneRequest(inserts);
    }
    // Runs the statements on the engine alone, in one request; the request's result (negative after a failure).
    int32_t EngineOnly(const std::vector<std::string>& statements) {
        return kit_->run([&] {
            for (const std::string& sql : statements) {
                CVStatement statement;
                if (!cvStatementCompile(&statement, kit_->context(), sql.c_str(), kCVCompileNormal))
                    return;
                cvStatementExecute(&statement);
                cvStatementDrop(&statement);
            }
        });
    }
};

TEST_F(TempResultTwinTest, OrderByOverTiesAndNullsMatchesThePeer) {
    Fill(400, 7);
    // Each ORDER BY ends with the unique id, so the whole sequence is fixed on both sides.
    for (const char* sql : {
             "SELECT id, a FROM u ORDER BY a, id",
             "SELECT id, a FROM u ORDER BY a DESC, id",
             "SELECT id, a, b FROM u ORDER BY b DESC, a, id DESC",
             "SELECT a + 1, id FROM u ORDER BY a + 1, id",
             "SELECT id, b FROM u WHERE a > 2 ORDER BY b, id",
         })
        Same(sql, true);
}

// A sort of few rows is kept in memory and one of more goes through its temporary table: inputs from none to
// well past the point where the rows kept move to the table (by their count, and by their size where a row is
// wide, and at a key that the memory cannot order, a NULL or a text), through ties, descending and computed
// keys, TOP and START AT, a sort under a grouping, one filled again for each outer row and one a join reads
// again, each read forward, then backward, then backward again from after the last row.
TEST_F(TempResultTwinTest, SortsOfEverySizeMatchThePeer) {
    // k: few values, never NULL or 0; n: NULL or 0 now and then; w's rows are some 2 KB each.
    Table("v", {{"id", kCVInteger}, {"k", kCVInteger}, {"n", kCVInteger, 0, true}, {"s", kCVVarchar, 12, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "vpk"}});
    Lite("CREATE TABLE v (id INTEGER PRIMARY KEY, k INTEGER NOT NULL, n INTEGER, s VARCHAR(12))");
    Table("w", {{"id", kCVInteger}, {"k", kCVInteger}, {"pad", kCVVarchar, 2000, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "wpk"}});
    Lite("CREATE TABLE w (id INTEGER PRIMARY KEY, k INTEGER NOT NULL, pad VARCHAR(2000))");
    static const char* const words[] = {"'ab'", "'b'", "'abc'", "'zz'", "'c'", "NULL"};
    std::vector<std::string> inserts;
    Lcg g(23);
    for (int id = 1; id <= 2049; ++id) {
        const int n = g.Below(40);
        inserts.push_back("INSERT INTO v VALUES (" + std::to_string(id) + ", " + std::to_string(g.Below(6) * 3 - 7) +
                          ", " + (n == 0 ? std::string("NULL") : std::to_string(n - 1)) + ", " + words[g.Below(6)] + ")");
    }
    for (int id = 1; id <= 600; ++id)
        inserts.push_back("INSERT INTO w VALUES (" + std::to_string(id) + ", " + std::to_string(1 + g.Below(6)) +
                          ", 'p" + std::to_string(g.Below(1000)) + "')");
    BothInOneRequest(inserts);
    // Rows forward, and the same rows backward from after the last (reversed to compare).
    const auto walk = [&](const std::string& sql, SqlKit::Rows* forward, SqlKit::Rows* backward) {
        // And once more from after the last row, where the plan starts again backward.
        SqlKit::Rows fromEnd;
        const int32_t code = kit_->walk(sql, forward, backward, &fromEnd);
        EXPECT_EQ(fromEnd, *backward) << sql << ": read backward from after the last row";
        EXPECT_GE(code, 0) << sql << ": " << kit_->errorText();
    };
    const auto same = [&](const std::string& ours, const std::string& theirs) {
        SqlKit::Rows forward, backward;
        walk(ours, &forward, &backward);
        EXPECT_EQ(forward, LiteQuery(theirs)) << ours;
        EXPECT_EQ(backward, forward) << ours << ": read backward";
    };
    const auto sameSet = [&](const std::string& ours, const std::string& theirs) {
        EXPECT_EQ(Sorted(Query(ours)), Sorted(LiteQuery(theirs))) << ours << ": " << kit_->errorText();
    };
    for (const int count : {0, 1, 2, 7, 40, 700, 2048, 2049}) {
        const std::string in = " FROM v WHERE id <= " + std::to_string(count);
        for (const std::string& sql : {
                 "SELECT id, k" + in + " ORDER BY k, id",
                 "SELECT id, k, n" + in + " ORDER BY k DESC, id DESC",
                 "SELECT k * 2 + 1, id" + in + " ORDER BY k * 2 + 1 DESC, id",
                 "SELECT id, n" + in + " ORDER BY n, id",
                 "SELECT id, k, n" + in + " ORDER BY n DESC, k, id",
                 "SELECT id, s" + in + " ORDER BY s DESC, id",
             })
            same(sql, sql);
        // Rows of equal keys come in the order the input gives them (the id order of the range here).
        same("SELECT id, k" + in + " ORDER BY k", "SELECT id, k" + in + " ORDER BY k, id");
        same("SELECT id, k, s" + in + " ORDER BY k DESC", "SELECT id, k, s" + in + " ORDER BY k DESC, id");
        same("SELECT TOP 5 START AT 4 id, k" + in + " ORDER BY k DESC, id",
             "SELECT id, k" + in + " ORDER BY k DESC, id LIMIT 5 OFFSET 3");
        same("SELECT TOP 300 id, k" + in + " ORDER BY k", "SELECT id, k" + in + " ORDER BY k, id LIMIT 300");
        const std::string upTo = std::to_string(count);
        sameSet("SELECT k, COUNT(*), SUM(n)" + in + " GROUP BY k", "SELECT k, COUNT(*), SUM(n)" + in + " GROUP BY k");
        // A sort filled again for each outer row: once past the bound is enough of those.
        if (count > 700 && count != 2049)
            continue;
        sameSet("SELECT x.id, (SELECT TOP 1 y.id FROM v y WHERE y.s = x.s AND y.id <= " + upTo +
                    " ORDER BY y.k DESC, y.id) FROM v x WHERE x.id <= 60",
                "SELECT x.id, (SELECT y.id FROM v y WHERE y.s = x.s AND y.id <= " + upTo +
                    " ORDER BY y.k DESC, y.id LIMIT 1) FROM v x WHERE x.id <= 60");
        sameSet("SELECT x.id, y.id FROM v x JOIN (SELECT TOP 400 id, k FROM v WHERE id <= " + upTo +
                    " ORDER BY k, id) AS y(id, k) ON y.k = x.k WHERE x.id <= 30",
                "SELECT x.id, y.id FROM v x JOIN (SELECT id, k FROM v WHERE id <= " + upTo +
                    " ORDER BY k, id LIMIT 400) AS y ON y.k = x.k WHERE x.id <= 30");
    }
    // Wide rows: their size, not their count, sends them to the table.
    for (const int count : {0, 1, 20, 200, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 600}) {
        const std::string in = " FROM w WHERE id <= " + std::to_string(count);
        same("SELECT id, k, pad" + in + " ORDER BY k, id", "SELECT id, k, pad" + in + " ORDER BY k, id");
        same("SELECT k, pad, id" + in + " ORDER BY k DESC", "SELECT k, pad, id" + in + " ORDER BY k DESC, id");
    }
}

TEST_F(TempResultTwinTest, GroupByWithoutIndexMatchesThePeer) {
    Fill(600, 11);
    for (const char* sql : {
             "SELECT a, COUNT(*), SUM(b), MIN(id), MAX(id) FROM u GROUP BY a",
             "SELECT b, COUNT(a), SUM(a) FROM u GROUP BY b",
             "SELECT a, b, COUNT(*) FROM u GROUP BY a, b",
             "SELECT s, COUNT(*), MAX(a) FROM u GROUP BY s",
             "SELECT a, COUNT(*) FROM u WHERE b IS NOT NULL GROUP BY a HAVING COUNT(*) > 10",
         })
        Same(sql);
    Same("SELECT a, COUNT(*), SUM(b) FROM u GROUP BY a ORDER BY a", true);
    Same("SELECT b, COUNT(*) FROM u GROUP BY b ORDER BY b DESC", true);
}

TEST_F(TempResultTwinTest, DistinctWithoutIndexMatchesThePeer) {
    Fill(500, 13);
    for (const char* sql : {
             "SELECT DISTINCT a FROM u",
             "SELECT DISTINCT a, b FROM u",
             "SELECT DISTINCT s FROM u",
             "SELECT COUNT(DISTINCT a) FROM u",
         })
        Same(sql);
    Same("SELECT DISTINCT a FROM u ORDER BY a", true);
    Same("SELECT DISTINCT b, a FROM u ORDER BY b DESC, a", true);
}

// DISTINCT through its temporary table, over no index: NULLs and zeros (whose key prefixes read alike), texts
// that differ only in case (one key under the database's comparison, which ignores case: SQLite's column is
// declared NOCASE to compare alike) and only past the index prefix, integers of two widths and computed values
// of mixed types, thousands of duplicates and more distinct keys than a sort keeps in memory, with ORDER BY and
// TOP. Where a text of several spellings would be selected, the count of rows is compared (which spelling a
// row keeps is the engine's own).
TEST_F(TempResultTwinTest, DistinctOfEveryKindMatchesThePeer) {
    ASSERT_EQ(Exec("CREATE TABLE dc (id INTEGER PRIMARY KEY, n INTEGER, b BIGINT, d DOUBLE, s VARCHAR(60))"), 0)
        << kit_->errorText();
    Lite("CREATE TABLE dc (id INTEGER PRIMARY KEY, n INTEGER, b BIGINT, d DOUBLE, s VARCHAR(60) COLLATE NOCASE)");
    static const char* const texts[] = {"'ab'",
                                        "'AB'",
                                        "'Ab'",
                                        "'zz'",
                                        "'ZZ'",
                                        "NULL",
                                        "''",
                                        "'a shared beginning longer than any prefix: one'",
                                        "'a shared beginning longer than any prefix: ONE'",
                                        "'a shared beginning longer than any prefix: two'"};
    std::vector<std::string> inserts;
    Lcg g(71);
    for (int id = 1; id <= 3000; ++id) {
        const int pick = g.Below(8);
        const std::string n = pick == 0 ? "NULL" : pick == 1 ? "0" : std::to_string(g.Below(11) - 5);
        const std::string b = g.Below(6) == 0 ? "NULL" : std::to_string(int64_t{g.Below(4)} * 5000000000ll - 3);
        const std::string d = g.Below(6) == 0 ? "NULL" : std::to_string(g.Below(5) - 2) + ".25";
        inserts.push_back("INSERT INTO dc VALUES (" + std::to_string(id) + ", " + n + ", " + b + ", " + d + ", " +
                          texts[g.Below(10)] + ")");
    }
    BothInOneRequest(inserts);
    const struct {
        const char* ours;
        const char* theirs;  // null: the same text
        bool ordered;
    } cases[] = {
        {"SELECT DISTINCT n FROM dc", nullptr, false},
        {"SELECT DISTINCT n, b FROM dc", nullptr, false},
        {"SELECT DISTINCT b, n FROM dc WHERE n <> 0", nullptr, false},
        {"SELECT DISTINCT n + b FROM dc", nullptr, false},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT d FROM dc) AS x(d)", "SELECT COUNT(*) FROM (SELECT DISTINCT d FROM dc)",
         false},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT n * 1.5 FROM dc) AS x(v)",
         "SELECT COUNT(*) FROM (SELECT DISTINCT n * 1.5 FROM dc)", false},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT s FROM dc) AS x(s)", "SELECT COUNT(*) FROM (SELECT DISTINCT s FROM dc)",
         false},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT s, n FROM dc) AS x(s, n)",
         "SELECT COUNT(*) FROM (SELECT DISTINCT s, n FROM dc)", false},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT s FROM dc WHERE s LIKE 'a shared%') AS x(s)",
         "SELECT COUNT(*) FROM (SELECT DISTINCT s FROM dc WHERE s LIKE 'a shared%')", false},
        {"SELECT DISTINCT id % 2500 FROM dc", nullptr, false},
        {"SELECT DISTINCT n FROM dc ORDER BY n", nullptr, true},
        {"SELECT DISTINCT n, b FROM dc ORDER BY b DESC, n", nullptr, true},
        {"SELECT DISTINCT n + b, n FROM dc WHERE d > 0 ORDER BY 1, 2 DESC", nullptr, true},
        {"SELECT DISTINCT TOP 4 n FROM dc ORDER BY n DESC", "SELECT DISTINCT n FROM dc ORDER BY n DESC LIMIT 4", true},
        {"SELECT DISTINCT TOP 10 START AT 2490 id % 2500 FROM dc ORDER BY 1",
         "SELECT DISTINCT id % 2500 FROM dc ORDER BY 1 LIMIT 10 OFFSET 2489", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ours);
        const SqlKit::Rows ours = Query(c.ours);
        const SqlKit::Rows theirs = LiteQuery(c.theirs != nullptr ? c.theirs : c.ours);
        if (c.ordered)
            EXPECT_EQ(ours, theirs) << kit_->errorText();
        else
            EXPECT_EQ(Sorted(ours), Sorted(theirs)) << kit_->errorText();
    }
}

TEST_F(TempResultTwinTest, LargeSortAndGroupingMatchThePeer) {
    Fill(20000, 17);
    Same("SELECT id, a, b FROM u ORDER BY b DESC, a, id", true);
    Same("SELECT id, s FROM u ORDER BY s, id", true);
    Same("SELECT a, b, COUNT(*), MIN(id) FROM u GROUP BY a, b");
    Same("SELECT DISTINCT b FROM u ORDER BY b", true);
}

// Groups met again and again in no order, each found by its row id once its key is known: many groups,
// aggregates whose stored image grows and shrinks (texts of other lengths, counts and sums that widen), keys
// too long for the index prefix and NULL keys (found by the index instead), HAVING and ORDER BY over the
// groups, and a correlated grouping filled again for each outer row.
TEST_F(TempResultTwinTest, GroupsMetInNoOrderMatchThePeer) {
    Table("g", {{"id", kCVInteger}, {"k", kCVInteger, 0, true}, {"t", kCVVarchar, 60, true}, {"v", kCVVarchar, 12, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "gpk"}});
    Lite("CREATE TABLE g (id INTEGER PRIMARY KEY, k INTEGER, t VARCHAR(60), v VARCHAR(12))");
    static const char* const texts[] = {"'a'", "'mid'", "NULL",
                                        "'a shared beginning longer than any prefix of the index: one'",
                                        "'a shared beginning longer than any prefix of the index: two'"};
    static const char* const values[] = {"'b'", "'abcdefghij'", "'m'", "NULL", "'zzzz'", "'a'"};
    Lcg g(37);
    std::vector<std::string> inserts;
    for (int id = 1; id <= 6000; ++id) {
        const std::string k = g.Below(40) == 0 ? "NULL" : std::to_string(g.Below(300) * 7919 - 1000000);
        inserts.push_back("INSERT INTO g VALUES (" + std::to_string(id) + ", " + k + ", " + texts[g.Below(5)] + ", " +
                          values[g.Below(6)] + ")");
    }
    BothInOneRequest(inserts);
    for (const char* sql : {
             "SELECT k, COUNT(*), SUM(id), MIN(v), MAX(v) FROM g GROUP BY k",
             "SELECT t, COUNT(*), MAX(v), SUM(k) FROM g GROUP BY t",
             "SELECT k, t, COUNT(*), MIN(id) FROM g GROUP BY k, t",
             "SELECT v, k, COUNT(v) FROM g GROUP BY v, k",
             "SELECT k, COUNT(*) FROM g GROUP BY k HAVING COUNT(*) > 20 AND MAX(v) > 'n'",
         })
        Same(sql);
    Same("SELECT k, COUNT(*), MAX(v) FROM g GROUP BY k ORDER BY k DESC", true);
    Same("SELECT x.id, (SELECT COUNT(*) FROM g y WHERE y.k = x.k GROUP BY y.k) FROM g x WHERE x.id < 60");
}

// Keys whose prefixes stop being exact part way (NULLs, and zeros, whose bytes read as a NULL's) end the
// look-ups by prefix for the rest of the fill: the groups remembered until then are written and found again
// in the index.
TEST_F(TempResultTwinTest, GroupsStillMatchWhenKeysStopBeingExactPartWay) {
    Both("CREATE TABLE z (id INTEGER PRIMARY KEY, k INTEGER, v INTEGER)");
    std::vector<std::string> inserts;
    Lcg g(47);
    auto add = [&](int id, const std::string& k) {
        inserts.push_back("INSERT INTO z VALUES (" + std::to_string(id) + ", " + k + ", " + std::to_string(g.Below(100)) +
                          ")");
    };
    int id = 0;
    for (int i = 0; i < 40; ++i)
        add(++id, std::to_string(1 + g.Below(6)));
    for (int i = 0; i < 300; ++i)
        add(++id, g.Below(2) == 0 ? "NULL" : "0");
    for (int i = 0; i < 300; ++i)
        add(++id, std::to_string(g.Below(8)));
    BothInOneRequest(inserts);
    Same("SELECT k, COUNT(*), SUM(v), MAX(id) FROM z GROUP BY k");
    Same("SELECT k, COUNT(*), MIN(v) FROM z GROUP BY k ORDER BY k DESC", true);
}

// Texts equal under the database's comparison (which ignores case) form one group, whose key is the text
// its first row brought, however often the other spellings come back.
TEST_F(TempResultTwinTest, GroupOfTextsEqualUnderTheCollationKeepsItsFirstSpelling) {
    ASSERT_EQ(Exec("CREATE TABLE c (id INTEGER PRIMARY KEY, s VARCHAR(8), n INTEGER)"), 0) << kit_->errorText();
    static const char* const spellings[] = {"Ab", "ab", "AB", "x", "X", "aB"};
    std::vector<std::string> inserts;
    for (int id = 1; id <= 600; ++id)
        inserts.push_back("INSERT INTO c VALUES (" + std::to_string(id) + ", '" + spellings[(id * 5) % 6] + "', " +
                          std::to_string(id % 3) + ")");
    ASSERT_GE(EngineOnly(inserts), 0) << kit_->errorText();
    // Row 1 brings "aB" ((1 * 5) % 6 = 5) and row 2 "X"; each (n, s) group keeps its own first spelling.
    EXPECT_EQ(Sorted(Query("SELECT s, COUNT(*), SUM(n) FROM c GROUP BY s")),
              Sorted(SqlKit::Rows{{"aB", "400", "400"}, {"X", "200", "200"}}))
        << kit_->errorText();
    EXPECT_EQ(Sorted(Query("SELECT n, s, COUNT(*) FROM c GROUP BY n, s")),
              Sorted(SqlKit::Rows{{"1", "aB", "200"}, {"2", "X", "100"}, {"0", "x", "100"}, {"2", "ab", "100"},
                                  {"0", "Ab", "100"}}))
        << kit_->errorText();
}

// The same over texts longer than the index prefix, whose spellings differ only past it, beside a text
// with the same beginning that is another group: each row's group is told by the whole text under the
// database's comparison, not by the bytes its first row left.
TEST_F(TempResultTwinTest, LongTextsEqualUnderTheCollationPastThePrefixFormOneGroup) {
    ASSERT_EQ(Exec("CREATE TABLE lc (id INTEGER PRIMARY KEY, s VARCHAR(60), n INTEGER)"), 0) << kit_->errorText();
    static const char* const spellings[] = {"a shared beginning longer than any prefix: One",
                                            "a shared beginning longer than any prefix: two",
                                            "a shared beginning longer than any prefix: ONE",
                                            "a shared beginning longer than any prefix: one"};
    std::vector<std::string> inserts;
    for (int id = 1; id <= 400; ++id)
        inserts.push_back("INSERT INTO lc VALUES (" + std::to_string(id) + ", '" + spellings[id % 4] + "', " +
                          std::to_string(id % 2) + ")");
    ASSERT_GE(EngineOnly(inserts), 0) << kit_->errorText();
    // Row 1 brings "two" (1 % 4) and row 2 "ONE", the first of its group's three spellings (rows 3 and 4 bring
    // the others); n is 1 on odd rows: all of "two"'s, one in three of the other group's.
    EXPECT_EQ(Sorted(Query("SELECT s, COUNT(*), SUM(n) FROM lc GROUP BY s")),
              Sorted(SqlKit::Rows{{"a shared beginning longer than any prefix: two", "100", "100"},
                                  {"a shared beginning longer than any prefix: ONE", "300", "100"}}))
        << kit_->errorText();
}

// Keys of two text columns that a temporary table's prefix holds whole (a pair of varchar(40)), beside texts
// too long for any prefix (their rows decide): values that share their first 32 bytes and differ after them,
// NULLs in either column, groups with a DISTINCT count of the second column, and sorts in both directions.
TEST_F(TempResultTwinTest, KeysOfTwoTextColumnsAndTextsPastEveryPrefixMatchThePeer) {
    Table("tk",
          {{"id", kCVInteger},
           {"k", kCVVarchar, 40, true},
           {"p", kCVVarchar, 40, true},
           {"w", kCVVarchar, 200, true},
           {"v", kCVInteger, 0, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "tkpk"}});
    Lite("CREATE TABLE tk (id INTEGER PRIMARY KEY, k VARCHAR(40), p VARCHAR(40), w VARCHAR(200), v INTEGER)");
    const std::string shared(33, 'x');   // past a stored index's widest prefix
    const std::string longer(110, 'y');  // past a temporary table's widest prefix too
    const std::string ks[] = {"'c1'", "'c2'", "'" + shared + "1'", "'" + shared + "2'", "NULL"};
    Lcg g(53);
    std::vector<std::string> inserts;
    for (int id = 1; id <= 4000; ++id) {
        // Points of sale as 10-digit texts (their first digits shared), one in nine NULL.
        const std::string p = g.Below(9) == 0 ? "NULL" : "'" + std::to_string(1000000000 + g.Below(700)) + "'";
        const std::string w = g.Below(8) == 0 ? "NULL" : "'" + longer + std::to_string(g.Below(5)) + "'";
        inserts.push_back("INSERT INTO tk VALUES (" + std::to_string(id) + ", " + ks[g.Below(5)] + ", " + p + ", " + w +
                          ", " + std::to_string(g.Below(1000)) + ")");
    }
    BothInOneRequest(inserts);
    for (const char* sql : {
             "SELECT k, COUNT(DISTINCT p), SUM(v) FROM tk GROUP BY k",
             "SELECT k, p, COUNT(*), MAX(v) FROM tk GROUP BY k, p",
             "SELECT w, COUNT(DISTINCT k), MIN(id) FROM tk GROUP BY w",
             "SELECT p, w, COUNT(*) FROM tk GROUP BY p, w",
             "SELECT DISTINCT k, p FROM tk",
             "SELECT COUNT(DISTINCT p) FROM tk WHERE k IS NOT NULL",
         })
        Same(sql);
    Same("SELECT k, p, id FROM tk ORDER BY k DESC, p, id", true);
    Same("SELECT w, k, id FROM tk ORDER BY w, k DESC, id", true);
    Same("SELECT p, COUNT(*) FROM tk GROUP BY p ORDER BY p DESC", true);
}

// Under the database's comparison (which ignores case, and where a text that has ended compares as blanks),
// spellings of one pair of texts are one key of a two-column grouping and one value of a DISTINCT count.
TEST_F(TempResultTwinTest, SpellingsOfOneTextPairAreOneKeyOfATwoColumnGrouping) {
    ASSERT_EQ(Exec("CREATE TABLE sp (id INTEGER PRIMARY KEY, k VARCHAR(40), p VARCHAR(40))"), 0) << kit_->errorText();
    static const char* const pairs[][2] = {{"'Norte'", "'Caf\xc3\xa9 A'"},
                                           {"'NORTE'", "'caf\xc3\xa9 a'"},
                                           {"'norte '", "'CAF\xc3\x89 A'"},
                                           {"'Norte'", "'Caf\xc3\xa9 B'"},
                                           {"'Sur'", "'Caf\xc3\xa9 A '"}};
    std::vector<std::string> inserts;
    for (int id = 1; id <= 500; ++id)
        inserts.push_back("INSERT INTO sp VALUES (" + std::to_string(id) + ", " + pairs[(id - 1) % 5][0] + ", " +
                          pairs[(id - 1) % 5][1] + ")");
    ASSERT_GE(EngineOnly(inserts), 0) << kit_->errorText();
    // Rows 1 to 3 bring one key (its first spelling is row 1's), row 4 the same k with another p, row 5 "Sur".
    EXPECT_EQ(Sorted(Query("SELECT k, COUNT(DISTINCT p), COUNT(*) FROM sp GROUP BY k")),
              Sorted(SqlKit::Rows{{"Norte", "2", "400"}, {"Sur", "1", "100"}}))
        << kit_->errorText();
    EXPECT_EQ(
        Sorted(Query("SELECT k, p, COUNT(*) FROM sp GROUP BY k, p")),
        Sorted(SqlKit::Rows{
            {"Norte", "Caf\xc3\xa9 A", "300"}, {"Norte", "Caf\xc3\xa9 B", "100"}, {"Sur", "Caf\xc3\xa9 A ", "100"}}))
        << kit_->errorText();
}

// A grouping that fails part way reports it, and the same grouping over good rows is whole afterwards.
TEST_F(TempResultTwinTest, FailedGroupingFillLeavesNothingBehind) {
    Fill(3000, 41);
    Both("UPDATE u SET s = CAST(id AS VARCHAR(12))");
    Both("UPDATE u SET s = 'x9' WHERE id = 2500");
    Query("SELECT a, SUM(CAST(s AS INTEGER)) FROM u GROUP BY a");
    EXPECT_LT(kit_->lastCode(), 0) << "a text that is no number must fail the grouping";
    Same("SELECT a, COUNT(*), SUM(id) FROM u WHERE id <> 2500 GROUP BY a");
    Same("SELECT a, SUM(CAST(s AS INTEGER)) FROM u WHERE id <> 2500 GROUP BY a");
}

// Sort keys of every shape through one temporary table: doubles with ties in both directions, NULLs, and
// texts longer than the index prefix (ordered by reading their rows) mixed with short ones, over enough rows
// for many leaves. Queries that select only their keys are fixed in every position, ties included.
TEST_F(TempResultTwinTest, SortKeysOfEveryShapeMatchThePeer) {
    Table("w", {{"id", kCVInteger}, {"d", kCVDouble, 0, true}, {"t", kCVVarchar, 60, true}},
          {KitIndex{{0}, kCVIndexUniqueKey, 8, "wpk"}});
    Lite("CREATE TABLE w (id INTEGER PRIMARY KEY, d DOUBLE, t VARCHAR(60))");
    static const char* const texts[] = {"'a'", "'mid'", "'zz'", "NULL",
                                        "'a shared beginning longer than any prefix of the index: one'",
                                        "'a shared beginning longer than any prefix of the index: two'",
                                        "'a shared beginning longer than any prefix of the index'"};
    Lcg g(29);
    std::vector<std::string> inserts;
    for (int id = 1; id <= 5000; ++id) {
        const std::string d = g.Below(9) == 0 ? "NULL" : std::to_string(2 * g.Below(20) - 19) + ".5";  // never within 1 of 0, whose text differs
        inserts.push_back("INSERT INTO w VALUES (" + std::to_string(id) + ", " + d + ", " + texts[g.Below(7)] + ")");
    }
    BothInOneRequest(inserts);
    for (const char* sql : {
             "SELECT t, id FROM w ORDER BY t DESC, id",
             "SELECT d, t FROM w ORDER BY d DESC, t",
             "SELECT t, d FROM w ORDER BY t, d DESC",
             "SELECT d FROM w ORDER BY d",
             "SELECT id, d FROM w WHERE id > 100 ORDER BY d, id DESC",
         })
        Same(sql, true);
}

// Temporary tables whose records share pages: an outer sort keeps its rows while a correlated grouping below it
// is filled and emptied for every outer row, over enough rows for many pages, run twice so that the second
// run fills pages the first one emptied.
TEST_F(TempResultTwinTest, SortRowsSurviveATemporaryTableEmptiedBesideThemOnTheirPages) {
    Fill(3000, 41);
    for (int run = 0; run < 2; ++run) {
        Same(
            "SELECT x.id, x.s, x.b, (SELECT MAX(y.id) FROM u y WHERE y.a = x.a GROUP BY y.a) FROM u x "
            "WHERE x.id <= 1500 ORDER BY x.s, x.b DESC, x.id",
            true);
        Same("SELECT id, s, a FROM u ORDER BY s DESC, a, id", true);
    }
}

// A sort whose fill fails part way reports the failure, and the same query over good rows sorts them all
// afterwards: nothing of the failed fill is left in its temporary table.
TEST_F(TempResultTwinTest, FailedSortFillLeavesNothingBehind) {
    Fill(3000, 31);
    // Texts that are numbers but one, far into the table (s is read only by the failing sort).
    ASSERT_EQ(Exec("UPDATE u SET s = CAST(id AS VARCHAR(12))"), 0) << kit_->errorText();
    ASSERT_EQ(Exec("UPDATE u SET s = 'x9' WHERE id = 2500"), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT id, CAST(s AS INTEGER) FROM u WHERE id < 2500 ORDER BY b, id").size(), 2499u)
        << kit_->errorText();
    Query("SELECT id, CAST(s AS INTEGER) FROM u ORDER BY b, id");
    EXPECT_LT(kit_->lastCode(), 0) << "a text that is no number must fail the sort";
    Same("SELECT id, b FROM u ORDER BY b, id", true);
    Same("SELECT id, a, b FROM u ORDER BY a DESC, b, id", true);
}

// Timestamps keep every field through the sort's temporary table: the sorted rows carry the same values as
// the stored ones, in time order, ties by id.
TEST_F(TempResultTwinTest, SortedTimestampsKeepTheirValues) {
    ASSERT_EQ(Exec("CREATE TABLE ts (id INTEGER PRIMARY KEY, t TIMESTAMP)"), 0) << kit_->errorText();
    const char* const stamps[] = {
        "'2024-03-01 10:00:00.250'", "'2023-12-31 23:59:59.999'", "NULL",
        "'2024-03-01 10:00:00.250'", "'2024-02-29 00:00:00.000'", "'2024-03-01 09:59:59.000'"};
    int id = 0;
    for (const char* stamp : stamps)
        ASSERT_EQ(Exec("INSERT INTO ts VALUES (" + std::to_string(++id) + ", " + stamp + ")"), 0) << kit_->errorText();
    const SqlKit::Rows stored = Query("SELECT id, t FROM ts");
    ASSERT_EQ(stored.size(), 6u);
    const SqlKit::Rows sorted = Query("SELECT id, t FROM ts ORDER BY t DESC, id");
    ASSERT_EQ(sorted.size(), 6u);
    std::vector<std::string> ids;
    for (const auto& row : sorted) {
        ids.push_back(row[0]);
        EXPECT_EQ(row, stored[std::stoul(row[0]) - 1]) << "the value changed on its way through the sort";
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "4", "6", "5", "2", "3"}));
    EXPECT_EQ(Query("SELECT t, COUNT(*) FROM ts GROUP BY t ORDER BY t DESC").front(),
              (std::vector<std::string>{stored[0][1], "2"}));
}

// Columns of every shape that a sort copies from the table's row (DATE, NUMERIC of two precisions and scales, DOUBLE,
// the integer widths, texts of two declared sizes, NULLs in each) reach the sorted rows with the values the
// unsorted query reads, whatever the sort key.
TEST_F(TempResultTwinTest, SortedColumnsOfEveryTypeKeepTheirValues) {
    ASSERT_EQ(Exec("CREATE TABLE shapes (id INTEGER PRIMARY KEY, d DATE, n NUMERIC(10,2), w NUMERIC(18,4), "
                   "s SMALLINT, t TINYINT, b BIGINT, u UNSIGNED INT, r DOUBLE, v VARCHAR(5), x VARCHAR(40))"),
              0)
        << kit_->errorText();
    static const char* const dates[] = {"'2026-03-01'", "'1999-12-31'", "'2026-03-01'", "NULL", "'2040-01-15'"};
    static const char* const narrow[] = {"12.5", "-0.01", "0", "NULL", "99999999.99", "-7"};
    static const char* const wide[] = {"123456.7891", "NULL", "-0.0001", "0", "99999999999999.9999"};
    static const char* const reals[] = {"2.5", "NULL", "-1000000.25", "0"};
    static const char* const texts[] = {"'ab'", "''", "'abcde'", "NULL", "'zz'"};
    static const char* const longTexts[] = {"'a text longer than the narrow column'", "NULL", "'b'", "''"};
    Lcg g(53);
    for (int id = 1; id <= 300; ++id) {
        const auto pick = [&](const auto& values) {
            return std::string(values[g.Below(static_cast<int>(std::size(values)))]);
        };
        const auto integer = [&](int range, long long scale) {
            return g.Below(6) == 0 ? std::string("NULL") : std::to_string((g.Below(range) - range / 2) * scale);
        };
        const std::string u =
            g.Below(6) == 0 ? "NULL" : std::to_string(static_cast<long long>(g.Below(1000)) * 4000000);
        const std::string sql = "INSERT INTO shapes VALUES (" + std::to_string(id) + ", " + pick(dates) + ", " +
                                pick(narrow) + ", " + pick(wide) + ", " + integer(60000, 1) + ", " +
                                (g.Below(6) == 0 ? std::string("NULL") : std::to_string(g.Below(256))) + ", " +
                                integer(1000, 9000000000000ll) + ", " + u + ", " + pick(reals) + ", " + pick(texts) +
                                ", " + pick(longTexts) + ")";
        ASSERT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
    }
    const std::string columns = "id, d, n, w, s, t, b, u, r, v, x";
    const SqlKit::Rows stored = Query("SELECT " + columns + " FROM shapes");
    ASSERT_EQ(stored.size(), 300u) << kit_->errorText();
    for (const char* order : {"id DESC", "d, id", "n DESC, id", "w, id", "s, id", "t DESC, id", "b, id", "u, id",
                              "r, id", "v, id", "x DESC, id"}) {
        const SqlKit::Rows sorted = Query("SELECT " + columns + " FROM shapes ORDER BY " + order);
        ASSERT_EQ(sorted.size(), stored.size()) << order << ": " << kit_->errorText();
        for (const auto& row : sorted)
            EXPECT_EQ(row, stored[std::stoul(row[0]) - 1])
                << order << ": the value changed on its way through the sort";
    }
    // The ids come back in the order asked for.
    const SqlKit::Rows descending = Query("SELECT id, v FROM shapes ORDER BY id DESC");
    ASSERT_EQ(descending.size(), 300u);
    EXPECT_EQ(descending.front()[0], "300");
    EXPECT_EQ(descending.back()[0], "1");
}

}  // namespace

#endif
