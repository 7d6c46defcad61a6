/*
 * Drives the statement layer through numbering, reading columns into host variables, and
 * disconnecting. Most checks read ctx->sqlcode right after a call, because a later call on the
 * same context replaces it. The statement counter is set between cvEngineEnter and cvEngineLeave,
 * while the other cvStmt calls are made outside that pair.
 */
#include "engine/api/ApiFixture.h"
#include "engine/api/CVStmt.h"
#include "engine/core/CVCurrent.h"

namespace {

TEST_F(ApiTest, StatementNumbersWrapAndSkipNumbersInUse) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVContext* ctx = c->GetEngineConnection();
    cvEngineEnter(ctx);
    // The counter holds the last number issued, so the next two prepares get 32766 and 32767, the
    // top of the range.
    cvStmtSetLastStatementNumber(32765);
    cvEngineLeave();
    uint16_t a = 0, b = 0, d = 0, e = 0;
    cvStmtPrepare(ctx, &a, "SELECT id FROM items", kCVStmtCompilePrepared);
    cvStmtPrepare(ctx, &b, "SELECT id FROM items", kCVStmtCompilePrepared);
    EXPECT_EQ(a, 32766);
    EXPECT_EQ(b, 32767);
    cvEngineEnter(ctx);
    // b must still be prepared here: it holds 32767, which forces the search past the top and
    // round to 1.
    cvStmtSetLastStatementNumber(32766);  // the next candidates 32767 (taken) and 1
    cvEngineLeave();
    cvStmtPrepare(ctx, &d, "SELECT id FROM items", kCVStmtCompilePrepared);
    EXPECT_EQ(d, 1);
    // A syntax error leaves no entry: its number is free afterwards.
    uint16_t failed = 0;
    cvStmtPrepare(ctx, &failed, "SELEKT", kCVStmtCompilePrepared);
    EXPECT_LT(ctx->sqlcode, 0);
    EXPECT_EQ(failed, 0);
    cvStmtPrepare(ctx, &e, "SELECT id FROM items", kCVStmtCompilePrepared);
    EXPECT_EQ(e, 3);  // 2 was issued to the failed prepare and skipped by the counter, not kept
    for (uint16_t* n : {&a, &b, &d, &e}) {
        cvStmtDrop(ctx, n);
        EXPECT_EQ(ctx->sqlcode, 0);
    }
    cvStmtDrop(ctx, &a);
    EXPECT_EQ(ctx->sqlcode, kCVErrNoPreparedStatement);
    // The same text prepared without trouble above, so the error comes from the last argument.
    cvStmtPrepare(ctx, &a, "SELECT id FROM items", 7);
    EXPECT_EQ(ctx->sqlcode, -749);
    c->Close(nullptr);
}

TEST_F(ApiTest, HostItemsCutTextNullsAndWrongKinds) {
    CVConnection* c = createWithItems({KitRow{int64_t{1}, std::string("abcdefghijklmnopqrst"), KitValue{}}});
    ASSERT_NE(c, nullptr);
    CVContext* ctx = c->GetEngineConnection();
    uint16_t n = 0;
    cvStmtPrepare(ctx, &n, "SELECT name, qty FROM items", kCVStmtCompilePrepared);
    ASSERT_EQ(ctx->sqlcode, 0);
    cvStmtOpen(ctx, n);
    cvStmtFetch(ctx, n, 2, 1);
    ASSERT_EQ(ctx->sqlcode, 0);
    char text[10];
    int16_t indicator = 0;
    // The length of 10 includes the terminator: the 20-letter name is cut to 9 letters plus the
    // NUL, and the indicator receives the full 20, which tells the caller about the cut.
    CVHostItem item{kCVHostText, 10, text, &indicator};
    cvStmtGetData(ctx, n, 1, &item);
    EXPECT_STREQ(text, "abcdefghi");
    EXPECT_EQ(indicator, 20);
    int32_t value = 0;
    CVHostItem nullable{kCVHostInt, 4, &value, &indicator};
    cvStmtGetData(ctx, n, 2, &nullable);
    EXPECT_EQ(indicator, -1);
    // With no indicator there is nowhere to report the null qty, so the read fails instead.
    CVHostItem bare{kCVHostInt, 4, &value, nullptr};
    cvStmtGetData(ctx, n, 2, &bare);
    EXPECT_EQ(ctx->sqlcode, kCVErrNullWithoutIndicator);
    // Columns count from 1 and the query has two, so 0 and 3 lie just outside either end.
    for (uint16_t outside : {uint16_t{0}, uint16_t{3}, uint16_t{65535}}) {
        cvStmtGetData(ctx, n, outside, &nullable);
        EXPECT_EQ(ctx->sqlcode, kCVErrColumnNotFound) << outside;
    }
    // After an error the next read of a column in range succeeds again.
    cvStmtGetData(ctx, n, 1, &item);
    EXPECT_EQ(ctx->sqlcode, 0);
    EXPECT_STREQ(text, "abcdefghi");
    cvStmtExecute(ctx, &n);         // a query executed as a statement
    EXPECT_EQ(ctx->sqlcode, -853);  // its cursor is open
    cvStmtClose(ctx, n);
    // The first close ended the cursor, so this one finds none; the statement itself stays
    // prepared for the calls below.
    cvStmtClose(ctx, n);
    EXPECT_EQ(ctx->sqlcode, kCVErrNoCursor);
    int16_t state = -1;
    CVHostItem stateItem{kCVHostSmallint, 2, &state, nullptr};
    cvStmtGetInfo(ctx, n, CVStmtInfo::State, nullptr, &stateItem);
    EXPECT_EQ(ctx->sqlcode, kCVErrNoCursor);
    EXPECT_EQ(state, -1);  // no output without a cursor
    // With the cursor closed, the same call gets a warning about the statement's kind instead of
    // -853.
    cvStmtExecute(ctx, &n);
    EXPECT_EQ(ctx->sqlcode, kCVWarnWrongKind);
    cvStmtDrop(ctx, &n);
    c->Close(nullptr);
}

TEST_F(ApiTest, DisconnectDropsOnlyThatSlotsStatements) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVError error;
    CVConnection* other = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(other, nullptr) << error.sqlcode;
    // This statement is left prepared so that closing c has something to drop.
    ASSERT_NE(c->PrepareStatement("SELECT id FROM items"), nullptr);
    CVPreparedStatement* mine = other->PrepareStatement("SELECT id FROM items");
    ASSERT_NE(mine, nullptr);
    c->Close(nullptr);
    // mine was prepared on the other connection to the same database, so it must still run and
    // return rows after c is closed.
    CVResultSet* rs = mine->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 1);
    other->Close(nullptr);
}

}  // namespace
