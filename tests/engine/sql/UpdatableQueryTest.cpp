// Updatable queries end to end: the compile errors around grouping and updatability, positioned updates and
// deletes through an open cursor (over a keyset when the rows are sorted), and the result-column metadata.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVUpdatableQuery.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;

class UpdatableQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run([] {
            kitCreateTable("t", {{"k", kCVInteger}, {"a", kCVInteger, 0, true}, {"s", kCVVarchar, 20, true}}, {{{0}}});
            kitCreateTable("u", {{"id", kCVInteger}, {"t_k", kCVInteger}, {"x", kCVInteger, 0, true}}, {{{0}}});
            kitInsert("t", {int64_t{1}, int64_t{30}, std::string("c")});
            kitInsert("t", {int64_t{2}, int64_t{10}, std::string("a")});
            kitInsert("t", {int64_t{3}, int64_t{20}, std::string("b")});
            kitInsert("u", {int64_t{1}, int64_t{2}, int64_t{7}});
            kitInsert("u", {int64_t{2}, int64_t{3}, int64_t{9}});
        }),
                  0);
    }

    int32_t Compile(const char* sql) {
        return kit_.run([&] {
            CVStatement st;
            if (cvStatementCompile(&st, kit_.context(), sql, kCVCompileNormal))
                cvStatementDrop(&st);
        });
    }

    // Compiles sql, opens its cursor and moves to row `row` (1-based), then runs body on the statement, all
    // in one request; the SQLCODE at the end.
    int32_t OnRow(const char* sql, int32_t row, const std::function<void(CVStatement*)>& body) {
        return kit_.run([&] {
            CVStatement st;
            if (!cvStatementCompile(&st, kit_.context(), sql, kCVCompileNormal))
                return;
            if (cvStatementOpenCursor(&st) != nullptr && (row == 0 || cvStatementFetchAbsolute(&st, row)))
                body(&st);
            if (st.state == kCVStmtOpen)
                cvStatementCloseCursor(&st);
            cvStatementDrop(&st);
        });
    }

    // The current SQLCODE, cleared for the next step.
    int32_t Take() {
        const int32_t code = kit_.context()->sqlcode;
        kit_.context()->ClearError();
        return code;
    }

    std::string Plan(const char* sql) { return kit_.plan(sql); }

    static bool SetInt(CVStatement* st, uint16_t position, int32_t value) {
        CVValue v(kCVInteger, 4);
        v.SetInteger(value);
        return cvQuerySetColumnValue(st, position, &v);
    }

    static std::string Text(const CVNameText& name) { return name.Empty() ? "" : std::string(name.text, name.length); }

    int32_t Exec(const std::string& sql) { return kit_.exec(sql); }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        return rows;
    }

    static Rows Sorted(Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    SqlKit kit_;
};

TEST_F(UpdatableQueryTest, GroupingAndAggregateErrorsBesideTheirValidNeighbours) {
    const struct {
        const char* sql;
        int32_t code;
    } cases[] = {
        // A column neither grouped nor inside an aggregate.
        {"SELECT a, k, count(*) FROM t GROUP BY a", -149},
        {"SELECT a, count(k) FROM t GROUP BY a", 0},
        {"SELECT count(*) FROM t ORDER BY s", -149},
        {"SELECT count(*) FROM t ORDER BY count(*)", 0},
        // Aggregates where none may stand, or inside another.
        {"SELECT k FROM t WHERE sum(a) > 1", -150},
        {"SELECT k FROM t GROUP BY k HAVING sum(a) > 1", 0},
        {"SELECT sum(max(a)) FROM t", -150},
        {"SELECT sum(a) + max(a) FROM t", 0},
        // An aggregate whose argument mixes an outer reference with a local one.
        {"SELECT k FROM t WHERE a > (SELECT max(u.x + t.a) FROM u)", -861},
        {"SELECT k FROM t WHERE a > (SELECT max(u.x) + t.a FROM u)", 0},
        // FOR UPDATE over a result that is not a row of a table.
        {"SELECT a, count(*) FROM t GROUP BY a FOR UPDATE", -813},
        {"SELECT a, s FROM t ORDER BY s FOR UPDATE", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compile(c.sql), c.code) << c.sql << ": " << kit_.errorText();
}

TEST_F(UpdatableQueryTest, DeleteThroughAJoinNeedsTheTableNamed) {
    const char* join = "SELECT t.k, y.x FROM t, u y WHERE t.k = y.t_k ORDER BY t.k FOR UPDATE";
    const char* selfJoin = "SELECT p.k FROM t p, t WHERE p.k = t.k FOR UPDATE";
    const struct {
        const char* sql;
        const char* table;  // null: a plain delete
        int32_t code;
    } cases[] = {
        {join, nullptr, -199},   // which of the two rows?
        {join, "y", 0},          // u's row, by its correlation name
        {join, "nosuch", -199},  // not in the query
        {selfJoin, "t", -199},   // t is read twice
        {"SELECT k FROM t WHERE k = 3 FOR UPDATE", nullptr, 0},
    };
    for (const auto& c : cases) {
        int32_t code = 1;
        OnRow(c.sql, 1, [&](CVStatement* st) {
            if (c.table == nullptr)
                cvQueryDelete(st);
            else
                cvQueryDeleteFromNamedTable(st, c.table, static_cast<uint16_t>(std::strlen(c.table)));
            code = Take();
        });
        EXPECT_EQ(code, c.code) << c.sql << " / " << (c.table != nullptr ? c.table : "(plain)");
    }
    // The named delete of the join removed u's row for t.k = 2, nothing of t; the plain delete removed t.k 3.
    EXPECT_EQ(Query("SELECT id FROM u ORDER BY id"), (Rows{{"2"}}));
    EXPECT_EQ(Query("SELECT k FROM t ORDER BY k"), (Rows{{"1"}, {"2"}}));
}

TEST_F(UpdatableQueryTest, SortedCursorForUpdateReadsThroughAKeyset) {
    EXPECT_EQ(Plan("SELECT k, a FROM t ORDER BY a FOR UPDATE"), "keyset[temp[scan(t,pk)]]");
    EXPECT_EQ(Plan("SELECT k, a FROM t ORDER BY a"), "temp[scan(t)]") << "a read-only query needs no keyset";
    EXPECT_EQ(Plan("SELECT k, a FROM t FOR UPDATE"), "scan(t,pk)") << "unsorted rows are updated where they are";
    EXPECT_EQ(Plan("SELECT TOP 2 k FROM t ORDER BY s DESC FOR UPDATE"), "rowlimit[keyset[temp[scan(t,pk)]]]");
    // The rows read through the keyset, a correlated sub-query of the select list included.
    EXPECT_EQ(Query("SELECT k, a, s FROM t ORDER BY a DESC FOR UPDATE"),
              (Rows{{"1", "30", "c"}, {"3", "20", "b"}, {"2", "10", "a"}}));
    EXPECT_EQ(Query("SELECT k, (SELECT max(x) FROM u WHERE u.t_k = t.k) FROM t ORDER BY a FOR UPDATE"),
              (Rows{{"2", "7"}, {"3", "9"}, {"1", "NULL"}}));
    EXPECT_EQ(Query("SELECT TOP 2 START AT 2 k FROM t ORDER BY s FOR UPDATE"), (Rows{{"3"}, {"1"}}));
}

TEST_F(UpdatableQueryTest, PositionedUpdateThroughTheKeysetChangesTheRowOnTheCursor) {
    // Ordered by a: (2,10) (3,20) (1,30). The second row is k = 3.
    int32_t k = 0;
    const int32_t code = OnRow("SELECT k, a, s FROM t ORDER BY a FOR UPDATE", 2, [&](CVStatement* st) {
        CVExprNode* first = cvStatementSelectItem(st, 1);
        k = *reinterpret_cast<int32_t*>(first->ValueAddress(st));
        ASSERT_TRUE(cvQueryUpdateBegin(st)) << kit_.errorText();
        ASSERT_TRUE(SetInt(st, 2, 99));
        ASSERT_TRUE(cvQuerySetColumnValue(st, 3, nullptr));
        ASSERT_TRUE(cvQueryUpdate(st));
        EXPECT_EQ(Take(), 0);
        // The next row is still the one after it in the sort; deleting it removes that row.
        ASSERT_NE(cvCursorFetch(static_cast<CVCursor*>(st->cursor), false, 1), nullptr);
        EXPECT_EQ(*reinterpret_cast<int32_t*>(cvStatementSelectItem(st, 1)->ValueAddress(st)), 1);
        ASSERT_TRUE(cvQueryDelete(st)) << kit_.errorText();
    });
    EXPECT_EQ(code, 0) << kit_.errorText();
    EXPECT_EQ(k, 3);
    EXPECT_EQ(Query("SELECT k, a, s FROM t ORDER BY k"), (Rows{{"2", "10", "a"}, {"3", "99", "NULL"}}));
}

TEST_F(UpdatableQueryTest, PositionedChangesOverAJoinAndWithoutASort) {
    // A join sorted through a keyset: the column of u changes in u's row that joined the cursor's row.
    EXPECT_EQ(OnRow("SELECT t.k, u.x FROM t, u WHERE t.k = u.t_k ORDER BY u.x DESC FOR UPDATE", 1,
                    [&](CVStatement* st) {
                        ASSERT_TRUE(cvQueryUpdateBegin(st));
                        ASSERT_TRUE(SetInt(st, 2, 90));
                        ASSERT_TRUE(cvQueryUpdate(st));
                    }),
              0)
        << kit_.errorText();
    EXPECT_EQ(Query("SELECT id, x FROM u ORDER BY id"), (Rows{{"1", "7"}, {"2", "90"}}));
    // A left outer join: the row without a match in u still finds its t row, and only t's row is written.
    const char* outer = "SELECT t.k, t.a, u.x FROM t LEFT OUTER JOIN u ON t.k = u.t_k ORDER BY t.s DESC FOR UPDATE";
    EXPECT_EQ(Query(outer), (Rows{{"1", "30", "NULL"}, {"3", "20", "90"}, {"2", "10", "7"}}));
    EXPECT_EQ(OnRow(outer, 1,
                    [&](CVStatement* st) {
                        ASSERT_TRUE(cvQueryUpdateBegin(st));
                        ASSERT_TRUE(SetInt(st, 2, 31));
                        ASSERT_TRUE(cvQueryUpdate(st));
                    }),
              0)
        << kit_.errorText();
    EXPECT_EQ(Query(outer), (Rows{{"1", "31", "NULL"}, {"3", "20", "90"}, {"2", "10", "7"}}));
    ASSERT_EQ(Exec("UPDATE t SET a = 30 WHERE k = 1"), 0);
    // An unsorted cursor changes and deletes the row its scan stands on.
    EXPECT_EQ(OnRow("SELECT a FROM t WHERE k > 1 FOR UPDATE", 1,
                    [&](CVStatement* st) {
                        ASSERT_TRUE(cvQueryUpdateBegin(st));
                        ASSERT_TRUE(SetInt(st, 1, -1));
                        ASSERT_TRUE(cvQueryUpdate(st));
                        ASSERT_NE(cvCursorFetch(static_cast<CVCursor*>(st->cursor), false, 1), nullptr);
                        ASSERT_TRUE(cvQueryDelete(st));
                    }),
              0)
        << kit_.errorText();
    EXPECT_EQ(Query("SELECT k, a FROM t ORDER BY k"), (Rows{{"1", "30"}, {"2", "-1"}}));
}

TEST_F(UpdatableQueryTest, UpdateModeErrors) {
    int32_t withoutBegin = 0, secondBegin = 0, expressionColumn = 0, readOnly = 0, noRow = 0;
    OnRow("SELECT k, a + 1 FROM t ORDER BY a FOR UPDATE", 1, [&](CVStatement* st) {
        cvQueryUpdate(st);
        withoutBegin = Take();
        ASSERT_TRUE(cvQueryUpdateBegin(st));
        cvQueryUpdateBegin(st);
        secondBegin = Take();
        ASSERT_TRUE(cvQueryUpdateBegin(st)) << "the refused second begin left update mode";
        SetInt(st, 2, 5);
        expressionColumn = Take();
        EXPECT_TRUE(cvQueryUpdate(st));
    });
    int32_t reopened = 1;
    OnRow("SELECT k FROM t FOR UPDATE", 1, [&](CVStatement* st) {
        ASSERT_TRUE(cvQueryUpdateBegin(st));
        cvStatementCloseCursor(st);
        ASSERT_NE(cvStatementOpenCursor(st), nullptr);
        ASSERT_TRUE(cvStatementFetchFirst(st));
        cvQueryUpdateBegin(st);
        reopened = Take();
        cvQueryUpdate(st);
    });
    OnRow("SELECT k FROM t", 1, [&](CVStatement* st) {
        cvQueryUpdateBegin(st);
        readOnly = Take();
    });
    OnRow("SELECT k FROM t FOR UPDATE", 0, [&](CVStatement* st) {
        cvQueryDelete(st);
        noRow = Take();
    });
    EXPECT_EQ(withoutBegin, -187);
    EXPECT_EQ(secondBegin, -187);
    EXPECT_EQ(expressionColumn, -187) << "an expression has no base column";
    EXPECT_EQ(readOnly, -813);
    EXPECT_EQ(noRow, -197);
    EXPECT_EQ(reopened, 0) << "a cursor opened again starts outside update mode";
    EXPECT_EQ(Query("SELECT count(*) FROM t"), (Rows{{"3"}}));
}

TEST_F(UpdatableQueryTest, SortedRowsOfATableWithoutKeyCannotBeChanged) {
    // Without a key the sorted row cannot be found again; the scan stands on some other row by then.
    ASSERT_EQ(kit_.run([] {
        kitCreateTable("h", {{"n", kCVInteger}}, {});
        kitInsert("h", {int64_t{2}});
        kitInsert("h", {int64_t{1}});
    }),
              0);
    int32_t sorted = 1, unsorted = 1;
    OnRow("SELECT n FROM h ORDER BY n FOR UPDATE", 1, [&](CVStatement* st) {
        cvQueryUpdateBegin(st);
        sorted = Take();
    });
    OnRow("SELECT n FROM h WHERE n = 2 FOR UPDATE", 1, [&](CVStatement* st) {
        ASSERT_TRUE(cvQueryUpdateBegin(st));
        ASSERT_TRUE(SetInt(st, 1, 5));
        ASSERT_TRUE(cvQueryUpdate(st));
        unsorted = Take();
    });
    EXPECT_EQ(sorted, -813);
    EXPECT_EQ(unsorted, 0);
    EXPECT_EQ(Sorted(Query("SELECT n FROM h")), (Rows{{"1"}, {"5"}}));
}

TEST_F(UpdatableQueryTest, ResultColumnMetadataOfAJoinAndAnExpression) {
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), "SELECT x.a AS b, u.x, k, k + 1 FROM t x, u FOR UPDATE",
                                       kCVCompileNormal))
            << kit_.errorText();
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 1), kCVSourceCorrelation);
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 2), kCVSourceTableColumn);
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 3), kCVSourceColumn);
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 4), kCVSourceNone);
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 5), kCVSourceNone);
        // By the alias, the written qualified name and the base table's name.
        for (const char* name : {"b", "x.a", "t.a", "B"})
            EXPECT_EQ(cvQueryColumnIdByName(&st, name, static_cast<uint16_t>(std::strlen(name))), 1) << name;
        EXPECT_EQ(cvQueryColumnIdByName(&st, "u.x", 3), 2);
        EXPECT_EQ(cvQueryColumnIdByName(&st, "k", 1), 3);
        EXPECT_EQ(cvQueryColumnIdByName(&st, "a", 1), 1) << "the base column when no written name matches";
        EXPECT_EQ(cvQueryColumnIdByName(&st, "nosuch", 6), 0);
        EXPECT_EQ(cvQueryColumnIdByName(&st, ".k", 2), 0);

        CVNameText table, column;
        ASSERT_TRUE(cvQueryColumnBaseName(&st, 1, &table, &column));
        EXPECT_EQ(Text(table) + "." + Text(column), "t.a");
        ASSERT_TRUE(cvQueryColumnCorrelationName(&st, 1, &table, &column));
        EXPECT_EQ(Text(table) + "." + Text(column), "x.a");
        ASSERT_TRUE(cvQueryColumnName(&st, 1, &column));
        EXPECT_EQ(Text(column), "b");
        ASSERT_TRUE(cvQueryColumnQualifiedName(&st, 2, &table, &column));
        EXPECT_EQ(Text(table) + "." + Text(column), "u.x");
        ASSERT_TRUE(cvQueryColumnCorrelationName(&st, 3, &table, &column));
        EXPECT_EQ(Text(table) + "|" + Text(column), "|k") << "named alone: no table";
        EXPECT_EQ(Take(), 0);

        // The expression: no base name (warning 100) and no name of its own.
        ASSERT_TRUE(cvQueryColumnBaseName(&st, 4, &table, &column));
        EXPECT_EQ(Take(), 100);
        EXPECT_TRUE(table.Empty() && column.Empty());
        ASSERT_TRUE(cvQueryColumnName(&st, 4, &column));
        EXPECT_EQ(Take(), 100);
        EXPECT_FALSE(cvQueryColumnName(&st, 5, &column));
        EXPECT_EQ(Take(), -143);

        // Nullability follows the base columns; an expression over a column that cannot be NULL cannot be.
        EXPECT_TRUE(cvQueryColumnNullable(&st, 1));
        EXPECT_TRUE(cvQueryColumnNullable(&st, 2));
        EXPECT_FALSE(cvQueryColumnNullable(&st, 3));
        EXPECT_FALSE(cvQueryColumnNullable(&st, 4));
        EXPECT_EQ(Take(), 0);

        // In update mode the base columns can be changed, the expression cannot.
        ASSERT_NE(cvStatementOpenCursor(&st), nullptr);
        ASSERT_TRUE(cvStatementFetchFirst(&st));
        ASSERT_TRUE(cvQueryUpdateBegin(&st));
        EXPECT_TRUE(cvQueryColumnUpdatable(&st, cvStatementSelectList(&st)));
        EXPECT_FALSE(cvQueryColumnUpdatable(&st, cvStatementSelectList(&st)->Next()->Next()->Next()));
        EXPECT_EQ(Take(), -187);
        cvStatementCloseCursor(&st);
        cvStatementDrop(&st);
    });
}

TEST_F(UpdatableQueryTest, StarAndAliasSources) {
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), "SELECT * FROM t", kCVCompileNormal));
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 2), kCVSourceColumn);
        EXPECT_EQ(cvQueryColumnIdByName(&st, "t.s", 3), 3);
        cvStatementDrop(&st);
        ASSERT_TRUE(cvStatementCompile(&st, kit_.context(), "SELECT a AS v, v FROM t", kCVCompileNormal));
        EXPECT_EQ(cvQueryColumnSourceKind(&st, 2), kCVSourceAlias);
        CVNameText table, column;
        ASSERT_TRUE(cvQueryColumnBaseName(&st, 2, &table, &column));
        EXPECT_EQ(Text(table) + "." + Text(column), "t.a") << "found through the alias, still column a of t";
        cvStatementDrop(&st);
    });
}

}  // namespace
