// A sub-query's terms that read only the outer row (the outer table's pending filter that the generated
// finders put inside their IN sub-query) are tested beside the sub-query, which then reads nothing of the
// outer row and is read once. The rows stay SQLite's for the statement as written, with NULLs in the outer
// value, in the sub-query's values and in the outer term; where the rule does not hold (under NOT or OR, ALL,
// an aggregate, a select list, a term that could fail) the sub-query keeps its terms. The plans show where
// the terms are tested.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <string>
#include <vector>

#include "engine/sql/CVSubqueryCache.h"

namespace {

class SubqueryHoistTest : public SqlTwinTest {
  protected:
    // o: outer rows with a text x, a pending flag p and a surrogate key z, some of each NULL; o_os: the
    // copies of some rows by z; s: the searched rows with a value y (some NULL) and a name b.
    void Fill() {
        for (const char* sql :
             {"CREATE TABLE o (id INTEGER PRIMARY KEY, x VARCHAR(40), p TINYINT, z INTEGER, n INTEGER)",
              "CREATE TABLE o_os (z INTEGER PRIMARY KEY, x VARCHAR(40))",
              "CREATE TABLE s (k INTEGER PRIMARY KEY, y VARCHAR(40), b VARCHAR(40), d DATE)"})
            Both(sql);
        Lcg g(20270101);
        std::vector<std::string> inserts;
        for (int id = 0; id < 120; ++id) {
            const std::string x = g.Below(7) == 0 ? "NULL" : "'P" + std::to_string(g.Below(30)) + "'";
            const std::string p = g.Below(5) == 0 ? "NULL" : std::to_string(g.Below(2));
            const std::string z = g.Below(9) == 0 ? "NULL" : std::to_string(id + 1000);
            inserts.push_back("INSERT INTO o VALUES (" + std::to_string(id) + ", " + x + ", " + p + ", " + z + ", " +
                              std::to_string(g.Below(4)) + ")");
            if (g.Below(3) == 0)
                inserts.push_back("INSERT INTO o_os VALUES (" + std::to_string(id + 1000) + ", " + x + ")");
        }
        for (int k = 0; k < 60; ++k) {
            const std::string y = g.Below(6) == 0 ? "NULL" : "'P" + std::to_string(g.Below(40)) + "'";
            const std::string b =
                g.Below(8) == 0 ? "NULL"
                                : "'" + std::string(g.Below(2) ? "Asador " : "Bar ") + std::to_string(g.Below(9)) + "'";
            const std::string d = "'2024-01-" + std::string(k % 28 < 9 ? "0" : "") + std::to_string(k % 28 + 1) + "'";
            inserts.push_back("INSERT INTO s VALUES (" + std::to_string(k) + ", " + y + ", " + b + ", " + d + ")");
        }
        BothInOneRequest(inserts);
    }
    // The queries the same on both sides over the filled copy table, and over e_os never filled, filled and
    // emptied again (e_os is made here).
    void SameOverCopyTables(const std::vector<std::string>& queries) {
        Both("CREATE TABLE e_os (z INTEGER PRIMARY KEY, x VARCHAR(40))");
        SameOver(queries, "o_os");
        SameOver(queries, "e_os");
        Both("INSERT INTO e_os SELECT z, x FROM o_os");
        SameOver(queries, "e_os");
        Both("DELETE FROM e_os");
        SameOver(queries, "e_os");
    }
    // Each query the same on both sides with its table T (a word of its own) read as `table`.
    void SameOver(const std::vector<std::string>& queries, const std::string& table) {
        for (std::string sql : queries) {
            for (size_t at = sql.find(" T "); at != std::string::npos; at = sql.find(" T ", at))
                sql.replace(at + 1, 1, table);
            Same(sql);
        }
    }
};

// The outer table's pending filter, as the finders write it for x.
const std::string kPending = "(o.p = 1 or not exists (select o_os.z from o_os where o_os.z = o.z))";

TEST_F(SubqueryHoistTest, OuterTermsLeaveTheSubqueryAndKeepTheRows) {
    Fill();
    const std::string search = "SELECT o.id, o.x FROM o WHERE o.n = 2 AND o.x IN ( SELECT s.y FROM s where ((" +
                               kPending + ")) and ( s.b like 'Asador%' ))";
    // The pending filter is tested on the outer rows beside the IN, whose sub-query reads s alone and once:
    // its scan returns s's 60 rows in all.
    EXPECT_EQ(kit_->plan(search),
              "filter[scan(o)]\n  sub-query[filter[scan(s)]]\n  sub-query[index-scan(o_os,primary)]");
    std::string executed;
    kit_->query(search, &executed);
    EXPECT_NE(executed.find("[scan:60(s)]"), std::string::npos) << executed;
    // Written with the term inside a condition that could fail, the sub-query keeps it and reads o's row: it
    // is read again for each row of o that reaches it.
    const std::string failing = "SELECT o.id, o.x FROM o WHERE o.n = 2 AND o.x IN ( SELECT s.y FROM s where " +
                                kPending + " and s.k / (o.n - 2) = 0 )";
    kit_->query(failing, &executed);
    EXPECT_EQ(executed.find("[scan:60(s)]"), std::string::npos) << executed;
    EXPECT_NE(executed.find("(s)]"), std::string::npos) << executed;
    for (const std::string& sql : std::vector<std::string>{
             search,
             // NULLs of the outer value, the sub-query's values and the pending flag: IN of an outer row whose
             // term is UNKNOWN is FALSE as written and UNKNOWN beside the term; both reject the row.
             "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.p = 1)",
             "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.p = 1 AND s.b LIKE '%3')",
             "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.p = 0 OR o.p IS NULL)",
             "SELECT o.id FROM o WHERE o.n < 3 AND o.x IN (SELECT s.y FROM s WHERE " + kPending + ") AND o.n > 0",
             // The whole sub-query reads only the outer row.
             "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.p = 1 AND o.n = 1)",
             // EXISTS, and a comparison other than equality with ANY's meaning (IN of a join key).
             "SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM s WHERE s.y = o.x AND o.p = 1)",
             "SELECT o.id FROM o WHERE EXISTS (SELECT s.k FROM s WHERE " + kPending + " AND s.b LIKE 'Bar%')",
             // Where FALSE and UNKNOWN differ the terms stay: under NOT, under OR, in a select list.
             "SELECT o.id FROM o WHERE NOT (o.x IN (SELECT s.y FROM s WHERE o.p = 1))",
             "SELECT o.id FROM o WHERE o.x NOT IN (SELECT s.y FROM s WHERE " + kPending + ")",
             "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.p = 1) OR o.n = 3",
             "SELECT o.id, CASE WHEN o.x IN (SELECT s.y FROM s WHERE o.p = 1) THEN 1 ELSE 0 END FROM o",
             "SELECT o.id FROM o WHERE NOT EXISTS (SELECT s.k FROM s WHERE s.y = o.x AND o.p = 1)",
             // An aggregate without GROUP BY gives its row even when the term rejects every row.
             "SELECT o.id FROM o WHERE o.id IN (SELECT COUNT(*) FROM s WHERE o.p = 1)",
             "SELECT o.id FROM o WHERE o.n IN (SELECT COUNT(s.y) FROM s WHERE o.p = 1 AND s.b LIKE 'Bar%')",
         })
        Same(sql);
    // A sub-query nested in the term reads the outer row in its new place too.
    Same(
        "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.z IN (SELECT o_os.z FROM o_os WHERE "
        "o_os.x = o.x) AND s.b LIKE 'Asador%')");
}

// ALL is NOT ANY of the complement: over an empty sub-query it is TRUE, so its terms stay (SQLite has no ALL:
// the rows are those of the same test written with NOT EXISTS).
TEST_F(SubqueryHoistTest, AllKeepsItsTerms) {
    Fill();
    const SqlKit::Rows all = Query("SELECT o.id FROM o WHERE o.n <> ALL (SELECT s.k FROM s WHERE o.p = 1)");
    EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
    const SqlKit::Rows theirs = LiteQuery(
        "SELECT o.id FROM o WHERE NOT EXISTS (SELECT s.k FROM s WHERE o.p = 1 AND (s.k = o.n OR s.k IS "
        "NULL OR o.n IS NULL))");
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(Sorted(all), Sorted(theirs));
}

// An IN over a sub-query that reads nothing of the outer row keeps the sub-query's texts or dates in a sorted
// set, found by the equality's own comparison: texts equal under the database's collation (case and accents
// ignored, trailing blanks too), NULLs on either side UNKNOWN. The rows are those of the same IN tested row by
// row (its sub-query made to read the outer row by a term that could fail).
TEST_F(SubqueryHoistTest, UncorrelatedTextAndDateSetsFindCollatedEquals) {
    Fill();
    for (const char* sql :
         {"INSERT INTO s VALUES (100, 'p1 ', 'Asador 1', '2024-02-01')",
          "INSERT INTO s VALUES (101, 'P\xC3\xA1', NULL, NULL)", "INSERT INTO o VALUES (200, 'Pa', 1, NULL, 1)",
          "INSERT INTO o VALUES (201, 'p1', 0, NULL, 1)"})
        ASSERT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
    // Each IN read once, and the same IN read again for every outer row.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s)",
         "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE o.n / (o.n + 1) = 0)"},
        {"SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE s.b LIKE 'Asador%')",
         "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE s.b LIKE 'Asador%' AND o.n / (o.n + 1) = 0)"},
        {"SELECT o.id, o.x FROM o WHERE NOT (o.x IN (SELECT s.y FROM s WHERE s.k > 10 AND s.y IS NOT NULL))",
         "SELECT o.id, o.x FROM o WHERE NOT (o.x IN (SELECT s.y FROM s WHERE s.k > 10 AND s.y IS NOT NULL AND o.n / "
         "(o.n + 1) = 0))"},
        {"SELECT t.k FROM s t WHERE t.d IN (SELECT s.d FROM s WHERE s.k > 50)",
         "SELECT t.k FROM s t WHERE t.d IN (SELECT s.d FROM s WHERE s.k > 50 AND t.k / (t.k + 1) = 0)"},
    };
    // And again where the values are too many for a set (a limit lowered to a few values): read row by row.
    for (const size_t limit : {size_t{0}, size_t{100}}) {
        cvSubquerySetSlotSetLimit(limit);
        for (const auto& [once, rowByRow] : cases) {
            const SqlKit::Rows set = Query(once);
            EXPECT_GE(kit_->lastCode(), 0) << once << ": " << kit_->errorText();
            const SqlKit::Rows loop = Query(rowByRow);
            EXPECT_GE(kit_->lastCode(), 0) << rowByRow << ": " << kit_->errorText();
            EXPECT_FALSE(loop.empty()) << rowByRow;
            EXPECT_EQ(Sorted(set), Sorted(loop)) << once << " (limit " << limit << ")";
        }
    }
    cvSubquerySetSlotSetLimit(0);
    const SqlKit::Rows texts = Query("SELECT o.id FROM o WHERE o.id >= 200 AND o.x IN (SELECT s.y FROM s)");
    EXPECT_EQ(Sorted(texts), (SqlKit::Rows{{"200"}, {"201"}}));
}

// The pending filter's EXISTS keeps its sub-query's scan open from one outer row to the next and seeks it
// again, and answers FALSE at once over a table that holds no row. Its rows are SQLite's over a copy table
// with rows, one never filled, one whose rows were all deleted, and one filled again, in every statement that
// reads it twice (the sub-query in a join, and beside an IN).
TEST_F(SubqueryHoistTest, ExistsOverItsLeafFollowsEveryOuterRowAndEveryTableState) {
    Fill();
    const std::vector<std::string> queries = {
        "SELECT o.id FROM o WHERE (o.p = 1 or not exists (select t.z from T t where t.z = o.z))",
        "SELECT o.id, o.x FROM o WHERE NOT EXISTS (SELECT t.z FROM T t WHERE t.z = o.z AND t.x = o.x)",
        "SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM T t WHERE t.x = o.x)",
        "SELECT o.id, s.k FROM o JOIN s ON s.y = o.x WHERE not exists (select t.z from T t where t.z = o.z)",
        "SELECT o.id FROM o WHERE o.x IN (SELECT s.y FROM s WHERE (o.p = 1 or not exists (select t.z from T t "
        "where t.z = o.z)) AND s.b LIKE 'Bar%') AND not exists (select t.z from T t where t.z = o.z + 1)",
    };
    SameOverCopyTables(queries);
    Both("INSERT INTO e_os VALUES (1005, 'P1')");
    SameOver(queries, "e_os");
}

// An EXISTS over a table without rows is FALSE for every outer row, and decides the NOT, AND and OR above it
// without their other operand (the pending filter is TRUE while nothing is pending). The rows are SQLite's for
// each shape, with NULLs in the other operand, the EXISTS on either side, two of them, under NOT, beside other
// terms and in a join; over the copy table with rows, over one never filled, filled, and emptied again.
TEST_F(SubqueryHoistTest, ExistsOverAnEmptyTableDecidesTheTermsAboveIt) {
    Fill();
    const std::vector<std::string> queries = {
        "SELECT o.id FROM o WHERE (not exists (select t.z from T t where t.z = o.z) or o.p = 1)",
        "SELECT o.id, o.p FROM o WHERE o.p = 1 and exists (select t.z from T t where t.z = o.z)",
        "SELECT o.id FROM o WHERE exists (select t.z from T t where t.z = o.z) and o.p = 1",
        "SELECT o.id FROM o WHERE NOT (o.p = 0 and exists (select t.z from T t where t.z = o.z))",
        "SELECT o.id FROM o WHERE NOT (o.p = 0 or exists (select t.z from T t where t.z = o.z))",
        "SELECT o.id FROM o WHERE o.p = 0 and not exists (select t.z from T t where t.z = o.z)",
        "SELECT o.id FROM o WHERE (o.x = 'P1' or exists (select 1 from T t where t.z = o.z)) and o.n > 1",
        "SELECT o.id FROM o WHERE exists (select 1 from T t where t.z = o.z) or exists (select 1 from T t where "
        "t.x = o.x)",
        "SELECT o.id FROM o WHERE not exists (select 1 from T t where t.z = o.z) and not exists (select 1 from T "
        "t where t.x = o.x)",
        "SELECT o.id FROM o WHERE o.n = 2 and (o.p is null or not (exists (select 1 from T t where t.z = o.z)))",
        "SELECT o.id, s.k FROM o JOIN s ON s.y = o.x WHERE (s.b LIKE 'Bar%' or not exists (select 1 from T t "
        "where t.x = s.y)) and (o.p = 1 or not exists (select t.z from T t where t.z = o.z))",
    };
    SameOverCopyTables(queries);
}

}  // namespace

#endif
