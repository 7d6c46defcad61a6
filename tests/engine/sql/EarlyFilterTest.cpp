// A filter over a plain scan whose condition reads a few leading columns tests each row on those and reads
// the rest of a row only when it passes. These queries read columns stored after the tested ones (texts,
// NUMERICs, a long text, NULLs among them) through such filters, with few rows passing and then many (where
// the filter goes back to whole rows), and compare the rows with SQLite's over the same rows and, for the exact
// NUMERIC sums, with the same query whose condition is wrapped in a CASE (which the early test leaves alone).
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVRowCache.h"

namespace {

class EarlyFilterTest : public SqlTwinTest {
  protected:
    // m: the month code c stored after the key a, then a name d, two figures, a count n and a note, as the
    // monthly figures lay them out. Rows 1 to 2000 spread over ten months (one in ten is '202410'); from
    // 2001 on nearly every row is '202410', so that a filter that passes few rows at first passes most later.
    void Fill() {
        const std::string create =
            "CREATE TABLE m (id INTEGER PRIMARY KEY, a VARCHAR(12), c VARCHAR(8), d VARCHAR(40), "
            "e DECIMAL(28,8), f DECIMAL(28,8), n INTEGER, note LONG VARCHAR)";
        EXPECT_EQ(Exec(create), 0) << kit_->errorText();
        Lite(create);
        Lcg g(20261230);
        static const char* const figures[] = {"0.5",  "-12.25",       "99999999999999999999.12345678",  "-0.00000001",
                                              "7",    "123.45678901", "-99999999999999999999.99999999", "0",
                                              "1e-8", "4500.1"};
        std::vector<std::string> inserts;
        for (int id = 1; id <= 3000; ++id) {
            const int month = id <= 2000 ? 1 + g.Below(10) : (g.Below(10) == 0 ? 3 : 10);
            const std::string c = "'2024" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "'";
            const std::string a = "'P" + std::to_string(g.Below(40)) + "'";
            const std::string d = g.Below(6) == 0 ? "NULL"
                                                  : "'Categor\xC3\xAD"
                                                    "a " +
                                                        std::to_string(g.Below(9)) + "'";
            const std::string e = g.Below(8) == 0 ? "NULL" : figures[g.Below(10)];
            const std::string f = g.Below(8) == 0 ? "NULL" : figures[g.Below(10)];
            const std::string n = g.Below(5) == 0 ? "NULL" : std::to_string(g.Below(2000) - 1000);
            const std::string note = g.Below(4) == 0 ? "NULL" : "'nota " + std::string(g.Below(300), 'x') + "'";
            inserts.push_back("INSERT INTO m VALUES (" + std::to_string(id) + ", " + a + ", " + c + ", " + d + ", " +
                              e + ", " + f + ", " + n + ", " + note + ")");
        }
        BothInOneRequest(inserts);
    }
    // Rows read from their pages (with the row cache off, as a table larger than the cache reads them), or
    // through a cache emptied first, which then holds rows cut after the positions a test read.
    void EmptyRowCache(bool enabled) {
        const int32_t code = kit_->run([enabled] {
            CVDatabase* db = cvCurrentDatabase();
            db->rows.rowCache->Clear();
            db->rows.rowCache->SetEnabled(enabled);
        });
        ASSERT_EQ(code, 0) << kit_->errorText();
    }
    // The engine's rows of sql and of the same query with its condition cond made "CASE WHEN cond THEN 1 ELSE 0
    // END = 1" (the whole-row path) agree.
    void SameAsWholeRows(const std::string& head, const std::string& cond, const std::string& tail = "") {
        const std::string early = head + " WHERE " + cond + tail;
        const std::string whole = head + " WHERE CASE WHEN " + cond + " THEN 1 ELSE 0 END = 1" + tail;
        const SqlKit::Rows ours = Query(early);
        EXPECT_GE(kit_->lastCode(), 0) << early << ": " << kit_->errorText();
        const SqlKit::Rows reference = Query(whole);
        EXPECT_GE(kit_->lastCode(), 0) << whole << ": " << kit_->errorText();
        EXPECT_FALSE(reference.empty()) << whole;
        EXPECT_EQ(Sorted(ours), Sorted(reference)) << early;
    }
    // The heads of the generated finders' pending filter: h's text b (a name, NULL in some rows where b is
    // indexed) beside a key k that h_os lists for some rows. With indexed, b has an index of its own.
    void FillHeads(bool indexed) {
        for (const char* sql : {"CREATE TABLE h (id INTEGER PRIMARY KEY, b VARCHAR(20), k INTEGER, d VARCHAR(30), "
                                "pending INTEGER, note LONG VARCHAR)",
                                "CREATE TABLE h_os (k INTEGER PRIMARY KEY)"})
            Both(sql);
        if (indexed)
            Both("CREATE INDEX h_b ON h (b)");
        Lcg g(7);
        static const char* const kinds[] = {"Bar", "Caf\xC3\xA9", "Pub", "Mes\xC3\xB3n", "bar_", "100%"};
        std::vector<std::string> inserts;
        for (int id = 1; id <= 1500; ++id) {
            const int k = 10000 + g.Below(3000);
            const int kind = g.Below(indexed ? 6 : 4);
            const std::string b =
                indexed && g.Below(12) == 0 ? "NULL" : "'" + std::string(kinds[kind]) + " " + std::to_string(id) + "'";
            inserts.push_back("INSERT INTO h VALUES (" + std::to_string(id) + ", " + b + ", " + std::to_string(k) +
                              ", 'calle " + std::to_string(g.Below(90)) + "', " + (g.Below(9) == 0 ? "1" : "0") + ", " +
                              (g.Below(3) == 0 ? "NULL" : "'nota " + std::to_string(id) + "'") + ")");
            if (g.Below(3) == 0)
                inserts.push_back("INSERT INTO h_os VALUES (" + std::to_string(k) + ")");
        }
        // Keys met twice in h_os are inserted once.
        std::vector<std::string> unique;
        for (const std::string& sql : inserts)
            if (std::find(unique.begin(), unique.end(), sql) == unique.end())
                unique.push_back(sql);
        BothInOneRequest(unique);
    }
};

TEST_F(EarlyFilterTest, RowsThatPassHaveTheirLaterColumns) {
    Fill();
    for (const bool cached : {false, true, true}) {
        EmptyRowCache(cached);
        for (const char* sql : {
                 // Few rows pass the month throughout, or at first and most of them later.
                 "SELECT id, a, d, n FROM m WHERE c = '202401'",
                 "SELECT id, a, d, n FROM m WHERE c = '202410'",
                 "SELECT id, d, n, note FROM m WHERE c = '202405' AND a = 'P7'",
                 // The first term reads fewer positions than the whole condition: tested on those first, with few
                 // rows passing it, with most, and with the rest of the condition failing the rows it passes.
                 "SELECT id, d, n, note FROM m WHERE a = 'P7' AND c = '202405'",
                 "SELECT id, c, d, note FROM m WHERE a <> 'P7' AND c = '202410'",
                 "SELECT id, a, n FROM m WHERE a = 'P3' AND c = '202410' AND n > 0",
                 "SELECT id, a, note FROM m WHERE a = 'P9' AND c = 'none'",
                 "SELECT id, c, note FROM m WHERE a = 'P3' OR a = 'P11'",
                 // The tested column is NULL in some rows; the test reads a column stored after others it skips.
                 "SELECT id, a, c FROM m WHERE d LIKE 'Categor_a 3%'",
                 "SELECT id, a, note FROM m WHERE n > 900",
                 "SELECT id, d FROM m WHERE n IS NULL AND c = '202402'",
                 // The condition reads the last column the query reads: nothing left to read afterwards.
                 "SELECT id, a FROM m WHERE note LIKE 'nota xxxxxxxxxx%' AND c = '202410'",
             })
            Same(sql);
        // Every column, the NUMERICs and the long text among them.
        SameAsWholeRows("SELECT * FROM m", "c = '202402' AND n < 0");
    }
}

TEST_F(EarlyFilterTest, AggregatesOverTheFilteredRowsMatch) {
    Fill();
    for (const bool cached : {false, true}) {
        EmptyRowCache(cached);
        for (const char* sql : {
                 "SELECT c, COUNT(*), SUM(n), MIN(d), MAX(a) FROM m WHERE c >= '202403' AND c <= '202405' GROUP BY c",
                 "SELECT a, COUNT(n), SUM(n), COUNT(DISTINCT d) FROM m WHERE c = '202410' GROUP BY a",
                 "SELECT d, COUNT(*), MIN(n), MAX(n) FROM m WHERE c = '202407' AND n > -500 GROUP BY d",
             })
            Same(sql);
        // Exact sums of large, negative and tiny figures with NULLs among them, by month and by key.
        SameAsWholeRows("SELECT c, SUM(e), SUM(f), COUNT(e) FROM m", "c >= '202403' AND c <= '202408'", " GROUP BY c");
        SameAsWholeRows("SELECT a, SUM(e), SUM(f), COUNT(*) FROM m", "c = '202410'", " GROUP BY a");
        SameAsWholeRows("SELECT d, COUNT(DISTINCT a), SUM(e) FROM m", "c = '202406' AND n > 0", " GROUP BY d");
        SameAsWholeRows("SELECT id, e, f, note FROM m", "c = '202409'");
    }
}

TEST_F(EarlyFilterTest, TopListOverTwoGroupedMonthsMatches) {
    Fill();
    EmptyRowCache(false);
    // Two grouped derived tables over the same table, joined, as the "top N" lists read them.
    const std::string month = "SELECT x.a, SUM(x.n) FROM m x WHERE x.c = ";
    const std::string lite = "SELECT x.a AS k, SUM(x.n) AS v FROM m x WHERE x.c = ";
    const SqlKit::Rows ours = Query("SELECT c.k, c.v, p.v FROM (" + month + "'202410' GROUP BY x.a) AS c(k, v) JOIN (" +
                                    month + "'202409' GROUP BY x.a) AS p(k, v) ON p.k = c.k");
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
    const SqlKit::Rows theirs = LiteQuery("SELECT c.k, c.v, p.v FROM (" + lite + "'202410' GROUP BY x.a) AS c JOIN (" +
                                          lite + "'202409' GROUP BY x.a) AS p ON p.k = c.k");
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(Sorted(ours), Sorted(theirs));
}

// A scan that keeps an index's order (for the ORDER BY) reads the rest of a passing row by its row id.
TEST_F(EarlyFilterTest, ScanInIndexOrderReadsTheRestOfARow) {
    Fill();
    Both("CREATE INDEX m_a ON m (a)");
    EmptyRowCache(false);
    Same("SELECT a, id, d, n, note FROM m WHERE c = '202404' ORDER BY a, id", true);
    const std::string grouped = "SELECT a, COUNT(*), SUM(n), MIN(d) FROM m WHERE c = '202410' GROUP BY a ORDER BY a";
    EXPECT_EQ(kit_->plan(grouped), "group-by[filter[scan(m,m_a)]]");
    Same(grouped, true);
}

// The pending filter of the generated finders: a sub-query that reads a column of the scanned row (here one
// that nothing else in the condition reads) beside a LIKE on another. The plain terms are tested on their
// columns first, the whole condition on the whole row.
TEST_F(EarlyFilterTest, SubqueryOverTheScannedRowSeesItsColumns) {
    FillHeads(false);
    for (const bool cached : {false, true}) {
        EmptyRowCache(cached);
        for (const char* sql : {
                 "SELECT x.id, x.k, x.d, x.note FROM h x WHERE (x.pending = 1 OR NOT EXISTS (SELECT y.k FROM h_os y "
                 "WHERE y.k = x.k)) AND x.b LIKE 'Bar%'",
                 "SELECT x.id, x.d FROM h x WHERE (x.pending = 1 OR NOT EXISTS (SELECT y.k FROM h_os y WHERE y.k = "
                 "x.k)) AND x.b LIKE '%1%'",
                 "SELECT COUNT(*), SUM(x.k) FROM h x WHERE EXISTS (SELECT y.k FROM h_os y WHERE y.k = x.k + 1) AND "
                 "x.pending = 0",
                 // Every column, the long text among them, as a finder reads them; the sub-query first.
                 "SELECT * FROM h x WHERE (x.pending = 1 OR NOT EXISTS (SELECT y.k FROM h_os y WHERE y.k = x.k)) "
                 "AND x.b LIKE 'Caf%'",
                 // A term that is UNKNOWN where the note is NULL, and one on a column the sub-query reads.
                 "SELECT * FROM h x WHERE NOT EXISTS (SELECT y.k FROM h_os y WHERE y.k = x.k) AND x.note LIKE "
                 "'nota 1%' AND x.k > 11000",
                 "SELECT x.id, x.b FROM h x WHERE x.k < 12000 AND (x.pending = 1 OR NOT EXISTS (SELECT y.k FROM h_os "
                 "y WHERE y.k = x.k)) AND x.d LIKE 'calle 1%'",
             })
            Same(sql);
    }
}

// A LIKE on an indexed text walks its index (a like-scan, over the whole index where the pattern has no
// literal prefix) and is tested on the text alone before the rest of a row is read. Patterns of every kind:
// literal parts around and between "%", "_", bracket sets that make "%" and "_" literal, letters of the
// other case, characters of two bytes, the empty pattern, NULL; the rows are those of the same query with
// its condition in a CASE (whole rows, no index), and of SQLite where its case rule is the engine's.
TEST_F(EarlyFilterTest, LikeOverAnIndexedTextTestsTheTextAlone) {
    FillHeads(true);
    const std::string pending = " AND (x.pending = 1 OR NOT EXISTS (SELECT y.k FROM h_os y WHERE y.k = x.k))";
    EXPECT_EQ(kit_->plan("SELECT x.id FROM h x WHERE x.b LIKE 'Bar%'" + pending).rfind("filter", 0), 0u);
    EXPECT_NE(kit_->plan("SELECT x.id FROM h x WHERE x.b LIKE '%' || '1%'").find("like-scan"), std::string::npos);
    for (const bool cached : {false, true}) {
        EmptyRowCache(cached);
        // Each pattern as a constant (a plain scan where it leads with "%") and as an expression.
        for (const char* pattern : {"Bar%", "%17%", "%1", "%r 1%2%", "%_1_", "B_r 1%", "%[_]%", "%[%]%", "%bar 1%",
                                    "%CAF%", "%\xC3\xA9 1%", "%\xC3\xB3n%", "%", "%%", "P%b 3%", "%u%1"}) {
            for (const std::string& form : {"'" + std::string(pattern) + "'", "'' || '" + std::string(pattern) + "'"}) {
                SCOPED_TRACE(form);
                const std::string like = "x.b LIKE " + form;
                SameAsWholeRows("SELECT x.id, x.b, x.k, x.d, x.note FROM h x", like);
                SameAsWholeRows("SELECT * FROM h x", like + pending);
            }
        }
        // The empty pattern matches only the empty text, which no row holds; NULL matches nothing.
        for (const char* pattern : {"''", "'' || ''", "CAST(NULL AS VARCHAR(10))"}) {
            const std::string sql = std::string("SELECT * FROM h x WHERE x.b LIKE ") + pattern + pending;
            EXPECT_EQ(Query(sql), SqlKit::Rows{}) << sql;
            EXPECT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        }
        for (const char* sql : {"SELECT x.id, x.b, x.note FROM h x WHERE x.b LIKE '%' || '3%'",
                                "SELECT x.id, x.d FROM h x WHERE x.b LIKE '%' || '1_'",
                                "SELECT * FROM h x WHERE x.b LIKE 'Mes%' AND x.pending = 1"})
            Same(sql);
    }
}

// A condition led by a comparison or a LIKE of a text column with a constant tests that term on the column's bytes
// in each record before the row is decoded. The text is stored after columns of many kinds (NULL in some rows; a
// BIT cannot be), in rows where it is NULL too, and a text stored after a long column is tested on the decoded row
// instead; the rows are those of the same condition in a CASE (whole rows, the general evaluation), whichever way
// the rows are read.
TEST_F(EarlyFilterTest, TextTermTestedInTheRecordGivesTheRowsOfTheGeneralEvaluation) {
    Both("CREATE TABLE r (id INTEGER PRIMARY KEY, p TINYINT, f BIT, n DECIMAL(20,0), d DATE, x DOUBLE, "
         "code VARCHAR(16), note LONG VARCHAR, name VARCHAR(30), pending INTEGER)");
    Both("CREATE TABLE r_os (id INTEGER PRIMARY KEY)");
    Lcg g(1234);
    std::vector<std::string> inserts;
    const auto maybe = [&](const std::string& value) { return g.Below(6) == 0 ? std::string("NULL") : value; };
    for (int id = 1; id <= 2500; ++id) {
        const std::string code = g.Below(10) == 0 ? "NULL"
                                                  : "'" + std::string(g.Below(2) ? "PDV" : "pdv") +
                                                        std::to_string(1000 + g.Below(400)) + (g.Below(5) ? "" : "_%") +
                                                        "'";
        inserts.push_back("INSERT INTO r VALUES (" + std::to_string(id) + ", " + maybe(std::to_string(g.Below(250))) +
                          ", " + std::to_string(g.Below(2)) + ", " +
                          maybe(std::to_string(g.Below(1000000)) + std::to_string(g.Below(1000000))) + ", " +
                          maybe("'2024-0" + std::to_string(1 + g.Below(9)) + "-1" + std::to_string(g.Below(10)) + "'") +
                          ", " + maybe(std::to_string(g.Below(1000)) + ".25") + ", " + code + ", " +
                          maybe("'nota " + std::to_string(id) + "'") + ", " +
                          maybe("'Bar " + std::to_string(g.Below(300)) + "'") + ", " + (g.Below(7) ? "0" : "1") + ")");
        if (g.Below(3) == 0)
            inserts.push_back("INSERT INTO r_os VALUES (" + std::to_string(id) + ")");
    }
    BothInOneRequest(inserts);
    const std::string pending = " AND (x.pending = 1 OR NOT EXISTS (SELECT 1 FROM r_os y WHERE y.id = x.id))";
    for (const bool cached : {false, true}) {
        EmptyRowCache(cached);
        for (const char* term : {
                 "x.code LIKE '%1234%'", "x.code LIKE '%PDV123%'", "x.code LIKE 'pdv12%'", "x.code LIKE '%34'",
                 "x.code LIKE 'PDV1234'", "x.code LIKE '%1_3%'", "x.code LIKE '%[_][%]%'", "x.code LIKE '%'",
                 "x.code LIKE 'P%1%5'", "x.code = 'pdv1234'", "x.code < 'PDV1010'", "x.code >= 'pdv1390'",
                 "x.code <> 'PDV1200'", "x.name LIKE '%r 12%'", "x.name = 'bar 7'",
             }) {
            SCOPED_TRACE(term);
            SameAsWholeRows("SELECT x.id, x.p, x.n, x.code, x.note, x.name FROM r x", term);
            SameAsWholeRows("SELECT * FROM r x", term + pending);
            SameAsWholeRows("SELECT x.id, x.d, x.x FROM r x", term + std::string(" AND x.f = 1"));
        }
        // A NULL or a text that matches no row.
        for (const char* sql : {"SELECT * FROM r x WHERE x.code LIKE CAST(NULL AS VARCHAR(10))",
                                "SELECT * FROM r x WHERE x.code LIKE '%none%'",
                                "SELECT x.id FROM r x WHERE x.code = 'none' AND x.p = 1"}) {
            EXPECT_EQ(Query(sql), SqlKit::Rows{}) << sql;
            EXPECT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        }
        // Where the rules of both dialects agree (a LIKE over ASCII texts), SQLite's rows too.
        Same("SELECT x.id, x.code, x.name FROM r x WHERE x.code LIKE '%23%' AND x.p < 100");
        Same("SELECT COUNT(*), MIN(x.id) FROM r x WHERE x.code LIKE '%9%'" + pending);
    }
}

// An IN list of texts on a text column, which the filter tests in place up to the first element equal to the
// column: the rows are those of the same condition in a CASE (the general evaluation), with NULLs in the column
// and in the list before and after an equal element, other cases and trailing blanks under the engine's
// collation, columns and repeats in the list, and lists of other kinds beside it.
TEST_F(EarlyFilterTest, InListOfTextsGivesTheRowsOfTheGeneralEvaluation) {
    Fill();
    EmptyRowCache(true);
    for (const char* cond : {
             "a IN ('P1', 'P7', 'P30')",
             "a IN ('p1', 'P7 ', 'P39') AND c = '202410'",
             "d IN ('Categor\xC3\xAD" "a 3', 'CATEGOR\xC3\x8D" "A 4', NULL) OR n > 990",
             "c IN ('202401', 'none') AND d IN ('Categor\xC3\xAD" "a 1', 'Categor\xC3\xAD" "a 2')",
             "c IN (a, '202403')",
             "n IN (1, 2, 3, -5) OR a IN ('P2')",
             "NOT (a IN ('P1', 'P2', 'P3'))",
             // A TRUE element decides the list before a NULL one, a column or a repeat; else they decide.
             "a IN ('P1', NULL, 'P7')",
             "NOT (a IN ('P3', NULL)) OR n > 990",
             "a IN ('P2', c, 'p2 ', 'P5')",
             "a IN (c, 'P4') AND n > 10",
         })
        SameAsWholeRows("SELECT id, a, c, d, n FROM m", cond);
}

// Rows stored in the order of the tested key, as a synchronised table's are: a key's rows lie together, so that
// the first rows a filter tests can all pass its first term and the rest of the table none (the term's test then
// goes off, and is tried again further on). Whatever the order, the rows are those SQLite gives.
TEST_F(EarlyFilterTest, RowsInTheOrderOfTheTestedKeyPassAsTheyDo) {
    const std::string create = "CREATE TABLE k (id INTEGER PRIMARY KEY, a VARCHAR(12), b VARCHAR(12), "
                               "c VARCHAR(8), n INTEGER, note VARCHAR(40))";
    Both(create);
    std::vector<std::string> inserts;
    for (int id = 1; id <= 12000; ++id) {
        const int key = (id - 1) / 1500;  // eight keys of 1,500 rows each, in key order
        inserts.push_back("INSERT INTO k VALUES (" + std::to_string(id) + ", 'P" + std::to_string(key) + "', 'B" +
                          std::to_string(id % 7) + "', '2024" + (id % 12 < 9 ? "0" : "") + std::to_string(id % 12 + 1) +
                          "', " + std::to_string(id % 1000) + ", 'nota " + std::to_string(id) + "')");
    }
    BothInOneRequest(inserts);
    for (const bool cached : {false, true}) {
        EmptyRowCache(cached);
        for (const char* sql : {
                 // The first key's rows first, then none; a key in the middle; the last key's rows last.
                 "SELECT id, n, note FROM k WHERE a = 'P0' AND c = '202403'",
                 "SELECT id, n, note FROM k WHERE a = 'P4' AND c = '202411'",
                 "SELECT id, n, note FROM k WHERE a = 'P7' AND c = '202401'",
                 "SELECT id, note FROM k WHERE a = 'P9' AND c = '202401'",
                 // Most rows pass the first term, and the rest of the condition decides.
                 "SELECT id, note FROM k WHERE a <> 'P2' AND c = '202405' AND n > 900",
                 "SELECT COUNT(*), SUM(n) FROM k WHERE a >= 'P3' AND c = '202407'",
             })
            Same(sql);
    }
}

// The agenda's week: a finder's pending filter and a plan interval over two dates, the second NULL in about half
// the rows (the interval UNKNOWN there), over a table whose rows are wider than the dates and hold a long text.
// While the "_os" table has no rows the pending filter is TRUE without the row, a row the interval finds UNKNOWN is
// refused at its test and a row it passes is read on from where its test stopped; once the table has rows, the
// sub-query runs for each row. The rows are those of the whole-row evaluation (the condition in a CASE) and of
// SQLite, each way the rows are read.
TEST_F(EarlyFilterTest, PlanIntervalWithUnknownDatesGivesTheRowsOfTheGeneralEvaluation) {
    for (const char* sql : {"CREATE TABLE w (z INTEGER NOT NULL, pending INTEGER NOT NULL, a VARCHAR(40), "
                            "b VARCHAR(12), g DATE, h DATE, i TIME, n VARCHAR(10), note LONG VARCHAR, "
                            "x VARCHAR(60), q DATE, PRIMARY KEY (z, pending))",
                            "CREATE TABLE w_os (z INTEGER NOT NULL PRIMARY KEY)"})
        Both(sql);
    Lcg g(20150302);
    std::vector<std::string> inserts;
    const auto day = [](int d) {
        return "'2015-" + std::string(d < 31 ? "03-" : "04-") + (d % 31 + (d < 31 ? 1 : 1) < 10 ? "0" : "") +
               std::to_string(d % 31 + 1) + "'";
    };
    for (int z = 1; z <= 2400; ++z) {
        const int first = static_cast<int>(g.Below(56));  // eight weeks of days
        const std::string gDay = g.Below(20) == 0 ? "NULL" : day(first);
        const std::string hDay = g.Below(2) == 0 ? "NULL" : day(std::min(first + static_cast<int>(g.Below(3)), 57));
        const std::string time = g.Below(5) == 0 ? "NULL"
                                                 : "'" + std::string(g.Below(2) ? "09" : "16") + ":" +
                                                       std::to_string(10 + g.Below(50)) + ":00'";
        inserts.push_back("INSERT INTO w VALUES (" + std::to_string(z) + ", " + (g.Below(15) == 0 ? "1" : "0") +
                          ", 'Visita " + std::to_string(z) + "', 'E000" + std::to_string(1 + g.Below(3)) + "', " +
                          gDay + ", " + hDay + ", " + time + ", " + (g.Below(4) == 0 ? "NULL" : "'T1'") + ", " +
                          (g.Below(3) == 0 ? "NULL" : "'nota " + std::to_string(z) + "'") + ", 'calle " +
                          std::to_string(g.Below(90)) + "', " + (g.Below(3) == 0 ? "NULL" : day(first + 1)) + ")");
    }
    BothInOneRequest(inserts);
    const std::string pending = "(x.pending = 1 OR NOT EXISTS (SELECT y.z FROM w_os y WHERE y.z = x.z))";
    const std::vector<std::string> conditions = {
        // The finder's own order, and the interval first.
        pending + " AND (x.g >= '2015-03-09' AND x.h <= '2015-03-15')",
        "x.g >= '2015-03-09' AND x.h <= '2015-03-15' AND " + pending,
        pending + " AND (x.g >= CAST('2015-03-02' AS DATE) AND x.h <= CAST('2015-03-08' AS DATE))",
        // A time and a date of the row, a NULL in either; an interval that no row's end meets.
        pending + " AND (x.i >= '10:00:00' AND x.g = '2015-03-20')",
        pending + " AND (x.g > '2015-03-01' AND x.h < '2015-03-01')",
        pending + " AND (x.h <= '2015-03-15' OR x.h IS NULL) AND x.g >= '2015-03-28'",
        // An EXISTS over the empty table: FALSE without the row, whatever the interval finds.
        "x.g >= '2015-03-09' AND x.h <= '2015-04-15' AND (x.pending = 1 OR EXISTS (SELECT y.z FROM w_os y "
        "WHERE y.z = x.z))",
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const bool cached : {false, true, true}) {
            EmptyRowCache(cached);
            for (const std::string& cond : conditions) {
                SCOPED_TRACE(cond);
                // SQLite's times have no fraction, and its CAST to DATE makes a number: those are compared with the
                // engine's own rows below only.
                if (cond.find("CAST(") == std::string::npos)
                    Same("SELECT x.z, x.a, x.b, x.g, x.h, x.n, x.note, x.x, x.q FROM w x WHERE " + cond);
                const std::string whole = "SELECT * FROM w x WHERE CASE WHEN " + cond + " THEN 1 ELSE 0 END = 1";
                EXPECT_EQ(Sorted(Query("SELECT * FROM w x WHERE " + cond)), Sorted(Query(whole)));
                EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
            }
        }
    };
    check("nothing pending");
    std::vector<std::string> os;
    for (int z = 3; z <= 2400; z += 7)
        os.push_back("INSERT INTO w_os VALUES (" + std::to_string(z) + ")");
    BothInOneRequest(os);
    check("some rows pending");
}

// Terms tested on their columns end a row's test only where they find it FALSE, as the whole condition's test
// would: a row they find UNKNOWN still runs the sub-query after them, here one that divides by zero.
TEST_F(EarlyFilterTest, UnknownTermLeavesTheLaterSubqueryToRun) {
    for (const char* sql : {"CREATE TABLE u (id INTEGER PRIMARY KEY, n INTEGER, a INTEGER, note VARCHAR(20))",
                            "CREATE TABLE v (k INTEGER PRIMARY KEY)", "INSERT INTO v VALUES (12)",
                            "INSERT INTO u VALUES (1, 5, 4, 'uno')", "INSERT INTO u VALUES (2, 0, 3, 'dos')"})
        EXPECT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
    const std::string sql =
        "SELECT id, note FROM u WHERE u.n > 1 AND EXISTS (SELECT v.k FROM v WHERE v.k = 12 / "
        "(u.a - 3))";
    // Row 2 is FALSE before the division: no error.
    EXPECT_EQ(Query(sql), (SqlKit::Rows{{"1", "uno"}}));
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(Exec("INSERT INTO u VALUES (3, NULL, 3, 'tres')"), 0) << kit_->errorText();
    Query(sql);
    EXPECT_LT(kit_->lastCode(), 0);
    // The same with the division in a plain term after one that reads fewer positions: row 2's FALSE ends its
    // test, row 3's UNKNOWN does not.
    const std::string plain = "SELECT id, note FROM u WHERE u.n > 1 AND 12 / (u.a - 3) > 0";
    EXPECT_EQ(Exec("DELETE FROM u WHERE id = 3"), 0) << kit_->errorText();
    EXPECT_EQ(Query(plain), (SqlKit::Rows{{"1", "uno"}}));
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(Exec("INSERT INTO u VALUES (3, NULL, 3, 'tres')"), 0) << kit_->errorText();
    Query(plain);
    EXPECT_LT(kit_->lastCode(), 0);
}

}  // namespace

#endif
