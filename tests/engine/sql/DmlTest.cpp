// INSERT, UPDATE and DELETE run end to end: warnings for statements that touch no row, NOT NULL errors,
// key updates over an index, and what joins and row limits return over changed rows.
#include "SqlRunFixture.h"

#include "engine/sql/CVColumnStream.h"
#include "engine/sql/CVStatementApi.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

// Runs data-changing statements on the engine alone and checks both the returned code and the rows
// left in the tables. A code of 0 is success, 100 a warning that no row was touched, and a
// negative code an error. Each test starts from empty tables t and u and inserts the rows it
// needs. The last test works below the SQL text, on a compiled statement and a column stream bound
// to it.
class DmlTest : public SqlRunTest {
  protected:
    void SetUp() override {
        SqlRunTest::SetUp();
        // Column a takes no NULL, which the NOT NULL test relies on. The second index, on k,
        // allows duplicates and is the one the key update moves entries in.
        Table("t", {{"a", kCVInteger}, {"k", kCVInteger, 0, true}, {"c", kCVVarchar, 10, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk"}, KitIndex{{1}, 0, 8, "ik"}});
        Table("u", {{"a", kCVInteger}, {"d", kCVInteger, 0, true}}, {KitIndex{{0}, kCVIndexUniqueKey, 8, "pku"}});
    }
};

// A DELETE without WHERE returns 0 on the empty table and again on two rows, unlike a DELETE whose
// condition matches nothing, which returns 100.
TEST_F(DmlTest, DeleteOfEveryRowGivesNoWarningEvenWhenEmpty) {
    const int32_t empty = Exec("DELETE FROM t");
    ASSERT_SUPPORTED(empty);
    EXPECT_EQ(empty, 0) << kit_->errorText();
    const int32_t inserted = Exec("INSERT INTO t VALUES (1, 10, 'x')");
    ASSERT_SUPPORTED(inserted);
    ASSERT_EQ(inserted, 0) << kit_->errorText();
    ASSERT_EQ(Exec("INSERT INTO t VALUES (2, 20, 'y')"), 0) << kit_->errorText();
    EXPECT_EQ(Exec("DELETE FROM t"), 0) << kit_->errorText();
    EXPECT_TRUE(Query("SELECT a FROM t").empty());
}

TEST_F(DmlTest, StatementsThatTouchNoRowWarn100) {
    ASSERT_SUPPORTED(Exec("INSERT INTO t VALUES (1, 10, 'x')"));
    // The cases run in order over the single row (1, 10, 'x'). The last one deletes it, so a case
    // that needs the row has to come before.
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"DELETE FROM t WHERE 1 = 0", 100},
        {"UPDATE t SET k = 5 WHERE a = 99", 100},
        {"INSERT INTO u SELECT a, k FROM t WHERE 1 = 0", 100},
        {"DELETE FROM t WHERE a = 1", 0},
    };
    for (const Case& c : cases) {
        const int32_t code = Exec(c.sql);
        ASSERT_SUPPORTED(code);
        EXPECT_EQ(code, c.code) << c.sql << " " << kit_->errorText();
    }
    EXPECT_TRUE(Query("SELECT a FROM u").empty());
}

TEST_F(DmlTest, NullIntoNotNullNamesColumnAndTable) {
    const int32_t code = Exec("INSERT INTO t VALUES (NULL, 1, 'x')");
    ASSERT_SUPPORTED(code);
    EXPECT_EQ(code, -195);
    EXPECT_NE(kit_->errorText().find("a"), std::string::npos) << kit_->errorText();
    EXPECT_NE(kit_->errorText().find("t"), std::string::npos) << kit_->errorText();
    EXPECT_TRUE(Query("SELECT a FROM t").empty()) << "the row is not written";
}

// Raising k moves a row's entry forward in the index on k. An update that walked that index while
// changing it could meet the row again and take k from 1 to 2 to 3; each row must rise by exactly
// one.
TEST_F(DmlTest, UpdateOfAnIndexedKeyChangesEachRowOnce) {
    for (int i = 1; i <= 20; ++i) {
        const int32_t code = Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ", 'r')");
        ASSERT_SUPPORTED(code);
        ASSERT_EQ(code, 0) << kit_->errorText();
    }
    const int32_t code = Exec("UPDATE t SET k = k + 1");
    ASSERT_SUPPORTED(code);
    ASSERT_EQ(code, 0) << kit_->errorText();
    SqlKit::Rows want;
    for (int i = 1; i <= 20; ++i)
        want.push_back({std::to_string(i), std::to_string(i + 1)});
    EXPECT_EQ(Sorted(Query("SELECT a, k FROM t")), Sorted(want));
}

TEST_F(DmlTest, SetValuesReadTheRowAsItWas) {
    ASSERT_SUPPORTED(Exec("INSERT INTO u VALUES (1, 7)"));
    ASSERT_EQ(Exec("INSERT INTO u VALUES (2, 8)"), 0);
    // A swap: (1, 7) becomes (7, 1). If d were set from the new a, the row would end as (7, 7).
    const int32_t code = Exec("UPDATE u SET a = d, d = a");
    ASSERT_SUPPORTED(code);
    ASSERT_EQ(code, 0) << kit_->errorText();
    EXPECT_EQ(Sorted(Query("SELECT a, d FROM u")), (SqlKit::Rows{{"7", "1"}, {"8", "2"}}));
}

TEST_F(DmlTest, InsertSelectAndLeftJoinPadWithNullOnce) {
    ASSERT_SUPPORTED(Exec("INSERT INTO t VALUES (1, 10, 'x')"));
    ASSERT_EQ(Exec("INSERT INTO t VALUES (2, 20, 'y')"), 0);
    ASSERT_EQ(Exec("INSERT INTO t VALUES (3, 30, 'z')"), 0);
    // Copies the keys 1 and 3 and leaves out 2, so row 2 of t is the one the join must pad, once.
    const int32_t code = Exec("INSERT INTO u SELECT a, k FROM t WHERE a <> 2");
    ASSERT_SUPPORTED(code);
    ASSERT_EQ(code, 0) << kit_->errorText();
    // Key 4 has no partner in t; a left join must not return it.
    ASSERT_EQ(Exec("INSERT INTO u VALUES (4, 1)"), 0);
    const SqlKit::Rows rows = Query("SELECT t.a, u.d FROM t LEFT OUTER JOIN u ON t.a = u.a");
    ASSERT_SUPPORTED(kit_->lastCode());
    // Written in sorted order already, since only the engine's rows are sorted before the
    // comparison.
    const SqlKit::Rows want{{"1", "10"}, {"2", "NULL"}, {"3", "30"}};
    EXPECT_EQ(Sorted(rows), want);
}

TEST_F(DmlTest, TopStartAtReturnsTheWindow) {
    for (int i = 1; i <= 6; ++i) {
        const int32_t code = Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 0, 'w')");
        ASSERT_SUPPORTED(code);
    }
    // START AT counts from 1, so the window skips two rows and returns 3 and 4. The rows are
    // compared unsorted because the order is what defines the window.
    const SqlKit::Rows rows = Query("SELECT TOP 2 START AT 3 a FROM t ORDER BY a");
    ASSERT_SUPPORTED(kit_->lastCode());
    const SqlKit::Rows want{{"3"}, {"4"}};
    EXPECT_EQ(rows, want) << kit_->errorText();
}

TEST_F(DmlTest, ColumnStreamTiesOnlyABaseColumnInUpdateMode) {
    CVStatement statement;
    CVColumnStream stream;
    // The starting values differ from the ones expected of the stream (0 against 0xFFFF, 99
    // against 1), so a check on those cannot pass by itself if nothing was written.
    uint16_t plainTable = 0, expressionTable = 0, updatableTable = 0, column = 99;
    const int32_t code = kit_->run([&] {
        if (!cvStatementCompile(&statement, kit_->context(), "SELECT k, a + 1 FROM t", kCVCompileNormal))
            return;
        cvColumnStreamInit(&stream, &statement, 0);
        plainTable = stream.tableId;
        // The flag is set after the compile, so one compiled statement serves both modes. The
        // stream is reused too, hence each result is copied out before the next init overwrites
        // it.
        statement.flags |= 0x200;  // update mode
        cvColumnStreamInit(&stream, &statement, 1);
        updatableTable = stream.tableId;
        column = stream.columnNo;
        // The second selected item, a + 1, has no column behind it. This init leaves the table at
        // 0xFFFF and the run ends with -187.
        cvColumnStreamInit(&stream, &statement, 2);
        expressionTable = stream.tableId;
        cvStatementDrop(&statement);
    });
    ASSERT_SUPPORTED(code);
    EXPECT_EQ(plainTable, 0xFFFF);
    EXPECT_NE(updatableTable, 0xFFFF);
    // The position of k in t counted from zero, not its place in the select list.
    EXPECT_EQ(column, 1);
    EXPECT_EQ(expressionTable, 0xFFFF);
    EXPECT_EQ(code, -187) << "an expression is not a base column";
}

}  // namespace

#endif
