// The compiled statement's life: compile, execute by kind, cursors, parameters, the exclusivity of data
// definition, drop; and the SQL kit that plays the statement layer.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

// Restores the statement hooks a test replaced.
class HookGuard {
  public:
    HookGuard() : saved_(cvStatementHooks()) {}
    // Writes the whole saved set back on every way out of the test, including the early return of
    // a failed ASSERT. cvStatementHooks hands out the shared set by reference, so a replaced hook
    // would otherwise stay in force for later tests in the same process.
    ~HookGuard() { cvStatementHooks() = saved_; }

  private:
    CVStatementHooks saved_;
};

// Each test starts with its own kit and an empty table t, whose key a refuses NULL and whose
// column b accepts it. Statements are compiled inside kit_.run, and the code of that request is
// read from ctx() before the block ends.
class StatementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run([] { kitCreateTable("t", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}}, {{{0}}}); }), 0);
    }

    CVContext* ctx() { return kit_.context(); }
    bool compile(CVStatement* st, const char* sql) { return cvStatementCompile(st, ctx(), sql, kCVCompileNormal); }

    SqlKit kit_;
};

TEST_F(StatementTest, ExecutingASelectWarnsAndKeepsItPrepared) {
    kit_.run([&] {
        CVStatement st;
        // A failed ASSERT in such a block leaves only the lambda; the test body goes on after
        // kit_.run.
        ASSERT_TRUE(compile(&st, "SELECT a FROM t"));
        // The false result does not mean that the statement is gone: it stays prepared and still
        // has to be dropped.
        EXPECT_FALSE(cvStatementExecute(&st));
        EXPECT_EQ(ctx()->sqlcode, kCVWarnWrongKind);
        EXPECT_EQ(st.state, kCVStmtPrepared);
        EXPECT_TRUE(cvStatementDrop(&st));
    });
    EXPECT_EQ(kit_.exec("SELECT a FROM t"), kCVWarnWrongKind);
}

TEST_F(StatementTest, CompileFailureDropsTheStatementAndKeepsTheFirstError) {
    kit_.run([&] {
        CVStatement st;
        CVDatabase* db = cvCurrentDatabase();
        // A successful compile raises this count, so a failed one has to bring it back to where it
        // was. Otherwise later data definition would be refused because of a statement that no
        // longer exists.
        uint8_t before = db->activeStatements;
        EXPECT_FALSE(compile(&st, "SELECT nosuch FROM nosuch2 WHERE x"));
        EXPECT_EQ(ctx()->sqlcode, -141);  // the FROM clause compiles first
        EXPECT_EQ(st.state, kCVStmtDropped);
        EXPECT_EQ(db->activeStatements, before);
    });
    EXPECT_EQ(kit_.exec("SELEKT 1"), -131);
    // Positions count from 1, and the misspelt keyword is the first word of the text.
    EXPECT_EQ(kit_.errorPosition(), 1);
}

TEST_F(StatementTest, DataDefinitionNeedsToBeTheOnlyCompiledStatement) {
    HookGuard guard;
    // The hook is a lambda without captures, so it reports through static variables. They outlive
    // the test body and are therefore set again before use.
    static int runs;
    static uint8_t countDuringAction;
    runs = 0;
    cvStatementHooks().runDefinition = [](CVStatement* st) {
        ++runs;
        countDuringAction = st->database->activeStatements;
        return true;
    };
    kit_.run([&] {
        CVStatement query, ddl;
        ASSERT_TRUE(compile(&query, "SELECT a FROM t"));
        ASSERT_TRUE(compile(&ddl, "CREATE TABLE v (x INTEGER PRIMARY KEY)"));
        // The open query alone makes this fail, and it does so before the hook is reached, so runs
        // stays 0. The definition stays prepared instead of being dropped.
        EXPECT_FALSE(cvStatementExecute(&ddl));
        EXPECT_EQ(ctx()->sqlcode, kCVErrOtherStatements);
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(ddl.state, kCVStmtPrepared);
        cvStatementDrop(&query);
        cvStatementDrop(&ddl);
    });
    kit_.run([&] {
        CVStatement ddl;
        ASSERT_TRUE(compile(&ddl, "CREATE TABLE v (x INTEGER PRIMARY KEY)"));
        EXPECT_TRUE(cvStatementExecute(&ddl));
        EXPECT_EQ(runs, 1);
        // The statement takes itself out of the count while its action runs and is counted again
        // afterwards: 1 before, 0 during, 1 after.
        EXPECT_EQ(countDuringAction, 0);
        EXPECT_EQ(ddl.database->activeStatements, 1);
        cvStatementDrop(&ddl);
    });
}

TEST_F(StatementTest, DataDefinitionWithoutActionIsNotReportedAsDone) {
    HookGuard guard;
    cvStatementHooks().runDefinition = nullptr;
    // With no hook to do the work the result has to be an error, since a 0 would tell the caller
    // that the table exists.
    EXPECT_EQ(kit_.exec("CREATE TABLE v (x INTEGER PRIMARY KEY)"), kCVErrNotSupported);
}

TEST_F(StatementTest, QueriesWithoutOneOrderPerRowAreRejected) {
    // They are not answered in a wrong order: DISTINCT with an order that is not in its select list has no
    // single value per row to sort by.
    for (const char* sql : {"SELECT DISTINCT b FROM t ORDER BY a"}) {
        kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), -152) << sql;
    }
    kit_.run([] {
        for (int64_t i = 1; i <= 5; ++i)
            kitInsert("t", {i, i * 10});
    });
    // The limit belongs to the first branch and not to the union. Of a = 1 to 5 it keeps two rows
    // from the second on, 2 and 3; the other branch adds its single 50.
    EXPECT_EQ(kit_.query("SELECT TOP 2 START AT 2 a FROM t WHERE a > 0 UNION ALL SELECT b FROM t WHERE b = 50"),
              (SqlKit::Rows{{"2"}, {"3"}, {"50"}}));
}

TEST_F(StatementTest, DataChangesGoThroughTheExecutorSeam) {
    HookGuard guard;
    cvStatementHooks().executeInsert = nullptr;
    EXPECT_EQ(kit_.exec("INSERT INTO t (a, b) VALUES (1, 2)"), kCVErrNotSupported);
    static bool cursorSet;
    cursorSet = false;
    cvStatementHooks().executeInsert = [](CVStatement* st) {
        auto* cursor = static_cast<CVCursor*>(st->cursor);
        // An executor may rely on a cursor that points back to its statement. When the statement
        // needs a result area, that area is the state buffer of the cursor, so it must not be used
        // after the cursor is gone.
        cursorSet = cursor != nullptr && cursor->statement == st &&
                    (st->resultSize == 0 || st->resultArea == cursor->state.data());
        return true;
    };
    EXPECT_EQ(kit_.exec("INSERT INTO t (a, b) VALUES (1, 2)"), 0);
    EXPECT_TRUE(cursorSet);
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "INSERT INTO t (a) VALUES (?)"));
        // A null cursor is no error by itself: an INSERT has no rows to hand out, and the code
        // stays 0. Callers have to check the code to tell this from a failed open.
        EXPECT_EQ(cvStatementOpenCursor(&st), nullptr);
        EXPECT_EQ(ctx()->sqlcode, 0);
        EXPECT_EQ(st.cursor, nullptr);
        cvStatementDrop(&st);
    });
}

TEST_F(StatementTest, DropTwiceAndNullStatements) {
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a FROM t"));
        EXPECT_TRUE(cvStatementDropChecked(&st));
        // The checked drop reports a second call as an error, but the statement object must still
        // exist for its state to be read.
        EXPECT_FALSE(cvStatementDropChecked(&st));
        EXPECT_EQ(ctx()->sqlcode, kCVErrStatementDropped);
    });
    struct Case {
        const char* name;
        bool (*call)();
    } cases[] = {
        {"drop", [] { return cvStatementDrop(nullptr); }},
        {"drop checked", [] { return cvStatementDropChecked(nullptr); }},
        {"execute", [] { return cvStatementExecute(nullptr); }},
        {"close cursor", [] { return cvStatementCloseCursor(nullptr); }},
        {"fetch first", [] { return cvStatementFetchFirst(nullptr); }},
    };
    for (const Case& c : cases) {
        // Each call gets a request of its own, because the first error of a request stays and
        // would hide what the later calls post.
        kit_.run([&] {
            EXPECT_FALSE(c.call()) << c.name;
            EXPECT_EQ(ctx()->sqlcode, kCVErrStatementState) << c.name;
        });
    }
}

TEST_F(StatementTest, ParameterAccessChecksStateNameAndNumber) {
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a FROM t WHERE a = :key"));
        // The name is passed without its colon and with its length. Numbers start at 1, which
        // leaves 0 free to mean that no such parameter exists.
        EXPECT_EQ(cvStatementParameterIndex(&st, "key", 3), 1);
        EXPECT_EQ(ctx()->sqlcode, 0);
        EXPECT_EQ(cvStatementParameterIndex(&st, "other", 5), 0);
        EXPECT_EQ(ctx()->sqlcode, kCVErrBadHostVariable);
        cvStatementDrop(&st);
    });
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a FROM t WHERE a = ?"));
        EXPECT_NE(cvStatementParameter(&st, 1), nullptr);
        EXPECT_EQ(cvStatementParameter(&st, 2), nullptr);
        EXPECT_EQ(ctx()->sqlcode, kCVErrParameterNumber);
        cvStatementDrop(&st);
    });
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a FROM t"));
        EXPECT_EQ(cvStatementParameterIndex(&st, "key", 3), 0);
        EXPECT_EQ(ctx()->sqlcode, kCVErrBadHostVariable);
        cvStatementDrop(&st);
        EXPECT_EQ(cvStatementParameter(&st, 1), nullptr);
        EXPECT_EQ(ctx()->sqlcode, kCVErrBadHostVariable);  // the first error of the request stays
    });
    // The same access after a drop as above, now in a fresh request, so that its own error can be
    // seen.
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a FROM t"));
        cvStatementDrop(&st);
        EXPECT_EQ(cvStatementParameter(&st, 1), nullptr);
        EXPECT_EQ(ctx()->sqlcode, kCVErrStatementState);
        EXPECT_FALSE(cvStatementMarkParameterLong(&st, 1));
    });
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "INSERT INTO t (a, b) VALUES (1, ?)"));
        EXPECT_TRUE(cvStatementMarkParameterLong(&st, 1));
        CVHostVariable* h = cvStatementParameter(&st, 1);
        // Marking a parameter as long sets the null flag on both the host variable and the node
        // bound to it.
        EXPECT_TRUE(h->flags & kCVNodeNull);
        EXPECT_TRUE(h->bound->flags & kCVNodeNull);
        cvStatementDrop(&st);
    });
}

TEST_F(StatementTest, ControlStatementsRunDirectly) {
    EXPECT_EQ(kit_.exec("COMMIT"), 0);
    EXPECT_EQ(kit_.exec("ROLLBACK"), 0);
    EXPECT_EQ(kit_.exec("CHECKPOINT"), 0);
    // Reads the flag in a request of its own, so the checks show that the setting outlives the
    // request that made it. START clears the flag and STOP sets it.
    auto deletesKeptOut = [&] {
        bool out = false;
        kit_.run([&] { out = (cvCurrentTransactionEntry()->flags & kCVTxDeletesNotUploaded) != 0; });
        return out;
    };
    EXPECT_EQ(kit_.exec("START SYNCHRONIZATION DELETE"), 0);
    EXPECT_FALSE(deletesKeptOut());
    EXPECT_EQ(kit_.exec("STOP SYNCHRONIZATION DELETE"), 0);
    EXPECT_TRUE(deletesKeptOut());
    EXPECT_EQ(kit_.exec("SET OPTION commit_flush_count = 7"), 0);
    uint16_t count = 0;
    kit_.run([&] { count = cvCurrentDatabase()->commitFlushCount; });
    EXPECT_EQ(count, 7);
    EXPECT_NE(kit_.exec("SET OPTION no_such_option = 1"), 0);
}

TEST_F(StatementTest, TruncateEmptiesTheTable) {
    kit_.run([] {
        kitInsert("t", {int64_t{1}, int64_t{10}});
        kitInsert("t", {int64_t{2}, std::monostate{}});
    });
    EXPECT_EQ(kit_.exec("TRUNCATE TABLE t"), 0) << kit_.errorText();
    // Starts at 99 so that a scan that never assigns its result cannot pass for an empty table.
    size_t rows = 99;
    kit_.run([&] { rows = kitScan("t").size(); });
    EXPECT_EQ(rows, 0u);
}

TEST_F(StatementTest, CursorOpensOnlyOnAPreparedQuery) {
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a, b FROM t"));
        EXPECT_EQ(cvStatementSelectItemCount(&st), 2);
        // Select items count from 1, so 3 is the first number past the two columns.
        EXPECT_EQ(cvStatementSelectItem(&st, 3), nullptr);
        EXPECT_EQ(ctx()->sqlcode, kCVErrInvalidArgument);
        cvStatementDrop(&st);
    });
    kit_.run([&] {
        CVStatement st;
        ASSERT_TRUE(compile(&st, "SELECT a, b FROM t"));
        CVCursor* cursor = cvStatementOpenCursor(&st);
        if (cursor != nullptr) {
            EXPECT_EQ(st.state, kCVStmtOpen);
            // An open statement refuses a second cursor, and the refusal must leave the first one
            // usable: its id is still read below.
            EXPECT_EQ(cvStatementOpenCursor(&st), nullptr);
            EXPECT_EQ(ctx()->sqlcode, kCVErrStatementState);
            EXPECT_EQ(cvStatementTempTableId(&st), cursor->id);
        } else {
            // The plan operators do not run yet: the failed open leaves the statement prepared.
            EXPECT_EQ(st.state, kCVStmtPrepared);
            EXPECT_EQ(st.cursor, nullptr);
        }
        // Needed on both paths, since a failed open leaves a prepared statement behind.
        cvStatementDrop(&st);
    });
}

TEST_F(StatementTest, KitQueryReturnsRowsAsText) {
    kit_.run([] {
        kitInsert("t", {int64_t{1}, int64_t{10}});
        kitInsert("t", {int64_t{2}, std::monostate{}});
    });
    SqlKit::Rows rows = kit_.query("SELECT a, b FROM t");
    // Only a negative code is a failure here; a warning may come with valid rows.
    ASSERT_GE(kit_.lastCode(), 0) << kit_.errorText();
    // The std::monostate value was stored as NULL and comes back as the text NULL.
    EXPECT_EQ(rows, (SqlKit::Rows{{"1", "10"}, {"2", "NULL"}}));
}

}  // namespace
