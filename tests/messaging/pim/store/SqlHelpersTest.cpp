#include <cstdlib>
#include <cstring>
#include <string>

#include "StoreFixture.h"
#include "messaging/pim/store/SQLiteTransaction.h"
#include "messaging/pim/store/SqlHelpers.h"

namespace {

class StoreHelpersTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        lock_ = std::make_unique<csLock>(&DbCriticalSection(), "test");
        ASSERT_EQ(OpenDb(), kStoreSuccess);
        ASSERT_EQ(sqlite3_exec(MsgDb(), "CREATE TABLE t (v, b)", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override {
        lock_.reset();
        StoreTest::TearDown();
    }
    int64_t rows() { return count(MsgDb(), "SELECT count(*) FROM t"); }
    void insert() { ASSERT_EQ(sqlite3_exec(MsgDb(), "INSERT INTO t VALUES (1, NULL)", nullptr, nullptr, nullptr), 0); }

    std::unique_ptr<csLock> lock_;
};

}  // namespace

TEST_F(StoreHelpersTest, TextBindingCutsOnlyLongTruncatingTexts) {
    struct Case {
        size_t length;
        bool truncating;
        size_t stored;
    };
    const size_t suffix = std::strlen(kTruncationSuffix);
    const Case cases[] = {{32768, true, 32768}, {32769, true, 32767}, {40000, false, 40000}, {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(MsgDb(), "SELECT length(?), substr(?1, -45)", -1, &raw, nullptr), SQLITE_OK);
        StatementHandle statement(raw);
        ASSERT_EQ(c.truncating ? SqlBindTextTruncating(raw, 1, text.c_str()) : SqlBindText(raw, 1, text.c_str()), 0);
        ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
        EXPECT_EQ(static_cast<size_t>(sqlite3_column_int(raw, 0)), c.stored);
        if (c.stored < c.length) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 1))),
                      std::string(kTruncationSuffix).substr(0, suffix));
        }
    }
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(MsgDb(), "SELECT ?", -1, &raw, nullptr), SQLITE_OK);
    StatementHandle statement(raw);
    EXPECT_EQ(SqlBindInt(raw, 5, 1), -1);  // no such parameter
    EXPECT_EQ(SqlBindBlob(raw, 5, "x", 1), -1);
}

TEST_F(StoreHelpersTest, ColumnCopies) {
    const std::string thousand(1000, 'z');
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(MsgDb(), "SELECT ?, NULL, x'', 'h\xC3\xA9llo'", -1, &raw, nullptr), SQLITE_OK);
    StatementHandle statement(raw);
    ASSERT_EQ(SqlBindText(raw, 1, thousand.c_str()), 0);
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    struct Case {
        int column;
        int32_t maxChars;
        std::string expected;
    };
    const Case cases[] = {{0, 255, std::string(255, 'z')}, {0, 0, thousand}, {1, 10, ""}, {3, 2, "h\xC3\xA9"}};
    for (const Case& c : cases) {
        char* copy = CopyColumnText(raw, c.column, c.maxChars);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy), c.expected);
        std::free(copy);
    }
    int32_t length = 7;
    EXPECT_EQ(CopyColumnBlob(raw, 2, &length), nullptr);
    EXPECT_EQ(length, 0);
    void* blob = CopyColumnBlob(raw, 3, &length);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(length, 6);
    std::free(blob);
}

TEST_F(StoreHelpersTest, TransactionRollsBackUnlessCommitted) {
    {
        SQLiteTransaction transaction;
        EXPECT_TRUE(SQLiteTransaction::statementsPrepared());
        ASSERT_EQ(transaction.Begin(), 0);
        insert();
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(SQLiteTransaction::statementsEmpty());
    {
        SQLiteTransaction transaction;  // prepares again after the last one finalized
        ASSERT_EQ(transaction.Begin(), 0);
        insert();
        ASSERT_EQ(transaction.Commit(), 0);
        EXPECT_FALSE(transaction.isOpen());
    }
    EXPECT_EQ(rows(), 1);
    {
        SQLiteTransaction transaction;  // never begun: nothing to roll back
        insert();
    }
    EXPECT_EQ(rows(), 2);
    {
        SQLiteTransaction transaction;
        EXPECT_NE(transaction.Rollback(), 0);  // no transaction open
        EXPECT_FALSE(transaction.isOpen());
    }
}

TEST_F(StoreHelpersTest, FailedCommitStaysOpenAndIsRolledBack) {
    ASSERT_EQ(sqlite3_exec(MsgDb(),
                           "PRAGMA foreign_keys = ON; CREATE TABLE parent (id INTEGER PRIMARY KEY); CREATE TABLE "
                           "child (p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        SQLiteTransaction transaction;
        ASSERT_EQ(transaction.Begin(), 0);
        insert();
        ASSERT_EQ(sqlite3_exec(MsgDb(), "INSERT INTO child VALUES (99)", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(transaction.Commit() & 0xFF, SQLITE_CONSTRAINT);
        EXPECT_TRUE(transaction.isOpen());
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM child"), 0);
}

TEST_F(StoreHelpersTest, StatementCleanerResets) {
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(MsgDb(), "SELECT 1 UNION ALL SELECT 2", -1, &raw, nullptr), SQLITE_OK);
    StatementHandle statement(raw);
    {
        SQLiteStatementCleaner cleaner(raw);
        ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
        EXPECT_TRUE(sqlite3_stmt_busy(raw));
    }
    EXPECT_FALSE(sqlite3_stmt_busy(raw));
}
