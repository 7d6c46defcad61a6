// What a tool that reads and runs scripts (the SQL shell) takes from the interface: where a statement ends,
// what kind it is, which words must be quoted, stopping a running statement, and the server's whole text.
#include <cstring>
#include <string>

#include "engine/api/ApiFixture.h"

namespace {

// The end is the offset of the terminating semicolon itself, not of the character after it: in
// "SELECT 1; SELECT 2" it is 8. Semicolons inside quotes and comments do not count. A text that
// stops inside a quote or comment is open, and one that merely lacks its semicolon is none.
TEST(ToolSupportTest, StatementEndsAreFoundByTheLexer) {
    struct Case {
        const char* text;
        CVScriptEnd expected;
        size_t end;  // when terminated
    } cases[] = {
        {"SELECT 1; SELECT 2", CVScriptEnd::terminated, 8},
        {"SELECT 'a;b' FROM t;", CVScriptEnd::terminated, 19},
        {"SELECT \"odd;name\" FROM t;", CVScriptEnd::terminated, 24},
        {"SELECT /* ; */ 1;", CVScriptEnd::terminated, 16},
        {"-- ;\nSELECT 1;", CVScriptEnd::terminated, 13},
        {"SELECT 1", CVScriptEnd::none, 0},
        {"SELECT 'a;", CVScriptEnd::open, 0},
        {"SELECT 1 /* ;", CVScriptEnd::open, 0},
    };
    for (const Case& c : cases) {
        size_t end = 0;
        EXPECT_EQ(cvApiFindStatementEnd(c.text, std::strlen(c.text), &end), c.expected) << c.text;
        // For the other outcomes only the returned value is checked; nothing is expected of the
        // offset.
        if (c.expected == CVScriptEnd::terminated) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}

// Blanks and comments before the first word are skipped and case is ignored. BEGIN opens a
// transaction alone or followed by TRANSACTION or WORK; with another word after it, it is an
// ordinary statement. The blank flag must agree with the blank kind in each case.
TEST(ToolSupportTest, StatementKindsFromTheLeadingWords) {
    struct Case {
        const char* text;
        CVApiStatementKind kind;
        bool blank;
    } cases[] = {
        {"", CVApiStatementKind::blank, true},
        {"  /* only a comment */\n-- and another\n", CVApiStatementKind::blank, true},
        {"BEGIN", CVApiStatementKind::begin, false},
        {"begin transaction", CVApiStatementKind::begin, false},
        {"Begin Work", CVApiStatementKind::begin, false},
        {"BEGIN something", CVApiStatementKind::other, false},
        {"-- first\nCOMMIT", CVApiStatementKind::commit, false},
        {"rollback work", CVApiStatementKind::rollback, false},
        {"CREATE TABLE t (a integer)", CVApiStatementKind::create, false},
        {"drop index t.ix", CVApiStatementKind::drop, false},
        {"ALTER TABLE t ADD b integer", CVApiStatementKind::alter, false},
        {"SELECT 1", CVApiStatementKind::other, false},
        {"INSERT INTO t VALUES (1)", CVApiStatementKind::other, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cvApiStatementKind(c.text, std::strlen(c.text)), c.kind) << c.text;
        EXPECT_EQ(cvApiStatementIsBlank(c.text, std::strlen(c.text)), c.blank) << c.text;
    }
    // The two loops together split the kinds used above: only create, drop and alter count as
    // schema changes.
    for (CVApiStatementKind k : {CVApiStatementKind::create, CVApiStatementKind::drop, CVApiStatementKind::alter})
        EXPECT_TRUE(cvApiChangesSchema(k));
    for (CVApiStatementKind k : {CVApiStatementKind::blank, CVApiStatementKind::begin, CVApiStatementKind::commit,
                                 CVApiStatementKind::rollback, CVApiStatementKind::other})
        EXPECT_FALSE(cvApiChangesSchema(k));
}

TEST(ToolSupportTest, KeywordsInAnyCase) {
    for (const char* word : {"select", "SELECT", "From", "where"})
        EXPECT_TRUE(cvApiIsKeyword(word, std::strlen(word))) << word;
    // "selected" begins with a keyword, so the whole word has to match, and the empty word is no
    // keyword.
    for (const char* word : {"items", "qty", "selected", ""})
        EXPECT_FALSE(cvApiIsKeyword(word, std::strlen(word))) << word;
}

// The request is made through the handle, not the connection object, and is kept until a statement
// starts: one made while nothing runs still stops the next statement.
TEST_F(ApiTest, AnInterruptStopsTheNextStatementUntilCleared) {
    CVConnection* c = createWithItems({{1, "a", 1}, {2, "b", 2}});
    ASSERT_NE(c, nullptr);
    const int handle = cvApiInterruptHandle(c);
    ASSERT_GE(handle, 0);

    cvApiRequestInterrupt(handle);
    EXPECT_FALSE(c->ExecuteStatement("UPDATE items SET qty = 7"));
    EXPECT_EQ(code(c), kCVErrInterrupted);
    // The count below runs although cvApiClearInterrupt was not called, so after the stopped
    // UPDATE and this rollback the request no longer stops a query.
    c->Rollback();
    // Starts at -1 so that the 0 expected below can only have come from the query.
    int32_t changed = -1;
    ASSERT_TRUE(c->QueryFirstValue(&changed, sizeof changed, kCVValueInt32, "SELECT count(*) FROM items WHERE qty = 7",
                                   nullptr));
    EXPECT_EQ(changed, 0);

    // A request cleared before the statement starts stops nothing.
    cvApiRequestInterrupt(handle);
    cvApiClearInterrupt(handle);
    EXPECT_TRUE(c->ExecuteStatement("UPDATE items SET qty = 7"));
    ASSERT_TRUE(c->Commit());

    // Without a connection there is nothing to stop, and the handle's calls do nothing.
    EXPECT_EQ(cvApiInterruptHandle(nullptr), -1);
    // -1 is what a null connection gives as its handle; a request on it must not reach c, whose
    // next UPDATE succeeds.
    cvApiRequestInterrupt(-1);
    cvApiClearInterrupt(-1);
    EXPECT_TRUE(c->ExecuteStatement("UPDATE items SET qty = 8"));
    c->Close(nullptr);
}

// The return value is 1 for an empty message, with or without a buffer, which leaves room for the
// terminating zero. The buffer is filled with x first, so the empty string found afterwards was
// written by the call.
TEST_F(ApiTest, NoServerMessageBeforeASynchronisation) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cvApiSyncServerMessage(c, nullptr, 0), 1u);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(cvApiSyncServerMessage(c, buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "");
    c->Close(nullptr);
}

// What a tool learns of the transaction after a COMMIT that a check refused: its changes are still open (and the
// refusal's error still readable), until they are committed or rolled back.
TEST_F(SqlConnectionTest, TheTransactionHoldsItsChangesUntilCommittedOrRolledBack) {
    EXPECT_FALSE(cvApiTransactionHasChanges(c_));
    exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    exec(
        "CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER NOT NULL, FOREIGN KEY (p) REFERENCES parent (id) "
        "CHECK ON COMMIT)");
    EXPECT_FALSE(cvApiTransactionHasChanges(c_)) << "a schema change commits";
    // Parent 9 does not exist. CHECK ON COMMIT lets the insert through and leaves the check to
    // Commit, which then fails with -194.
    exec("INSERT INTO child VALUES (1, 9)");
    EXPECT_TRUE(cvApiTransactionHasChanges(c_));
    EXPECT_FALSE(c_->Commit());
    EXPECT_EQ(code(c_), -194);
    EXPECT_TRUE(cvApiTransactionHasChanges(c_));
    EXPECT_EQ(code(c_), -194) << "asking leaves the error";
    // Supplies the missing parent within the same transaction, so the second Commit passes and
    // also stores the child row that the first one refused.
    exec("INSERT INTO parent VALUES (9)");
    ASSERT_TRUE(c_->Commit());
    EXPECT_FALSE(cvApiTransactionHasChanges(c_));
    // A rollback ends the open changes just as a commit does, and a null connection has none.
    exec("DELETE FROM child");
    EXPECT_TRUE(cvApiTransactionHasChanges(c_));
    ASSERT_TRUE(c_->Rollback());
    EXPECT_FALSE(cvApiTransactionHasChanges(c_));
    EXPECT_FALSE(cvApiTransactionHasChanges(nullptr));
}

}  // namespace
