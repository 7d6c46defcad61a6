/*
 * Runs SQL through the connection wrapper and checks what is left afterwards: stored rows, error
 * codes, lock holders, registered connections and trace text. SetUp fills one table, and the
 * expected values in the tests follow from its rows. A test gives its connection back with
 * releaseToPool(), except where it began a transaction: ending the transaction gives back that
 * request and releases the lock handed to it. For that reason the registered connection count
 * after an ending is as much a result as the rows are.
 */
#include <regex>

#include "DbTestSupport.h"
#include "objectlayer/db/ZYRLocalTransaction.h"

namespace objectlayer::dbtest {
namespace {

class ConnectionWrapperTest : public DbTest {
  protected:
    // Thirty rows with ids 1 to 30, where qty is the id modulo 3. So qty has just the values 0, 1
    // and 2, and row 1 starts with qty 1, which the transaction test expects to see again after
    // its rollback.
    void SetUp() override {
        exec({u"CREATE TABLE t (id INTEGER PRIMARY KEY, qty INTEGER NULL, name VARCHAR(40) NULL)"});
        auto cw = connect();
        for (int i = 1; i <= 30; ++i) {
            auto insert = cw->prepareStatement(u"INSERT INTO t (id, qty, name) VALUES (?, ?, ?)");
            insert->setInt(1, u"id", i);
            insert->setInt(2, u"qty", i % 3);
            insert->setString(3, u"name", platform::format(u"n%d", i));
            insert->executeInsert();
        }
        cw->releaseToPool();
    }
};

TEST_F(ConnectionWrapperTest, PagingPlacesTheClauseAfterSelect) {
    // The start position is skip + 1, so skip 20 gives "start at 21". A take of 0 or less next to
    // a positive skip means no limit and becomes "top 999999". A skip of 2000000 is capped to
    // "start at 999999", a skip of -4 counts as 0, and with both values 0 the SQL stays as it was.
    // The clause goes after DISTINCT where there is one.
    struct Case {
        std::u16string sql;
        int32_t skip;
        int32_t take;
        std::u16string prepared;
        std::vector<std::u16string> rows;
    };
    const std::vector<Case> cases = {
        {u"SELECT id FROM t ORDER BY id",
         0,
         10,
         u"select top 10 start at 1 id FROM t ORDER BY id",
         {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}},
        {u"SELECT DISTINCT qty FROM t ORDER BY qty",
         20,
         0,
         u"select distinct top 999999 start at 21 qty FROM t ORDER BY qty",
         {}},
        {u"SELECT DISTINCT qty FROM t ORDER BY qty",
         1,
         0,
         u"select distinct top 999999 start at 2 qty FROM t ORDER BY qty",
         {u"1", u"2"}},
        {u"select id from t order by id", 0, 0, u"select id from t order by id", {}},
        {u"SELECT id FROM t ORDER BY id", 2000000, 5, u"select top 5 start at 999999 id FROM t ORDER BY id", {}},
        {u"SELECT id FROM t ORDER BY id", -4, 2, u"select top 2 start at 1 id FROM t ORDER BY id", {u"1", u"2"}},
        {u"select id from t order by id",
         28,
         -1,
         u"select top 999999 start at 29 id from t order by id",
         {u"29", u"30"}},
    };
    auto cw = connect();
    for (const Case& c : cases) {
        // The bracket is there to show that prepareQuery appends to the caller's string; if it
        // assigned the text, the bracket would be gone and the comparison below would fail.
        std::u16string prepared = u"[";
        auto statement = cw->prepareQuery(c.sql, c.skip, c.take, false, &prepared);
        EXPECT_EQ(prepared, u"[" + c.prepared) << platform::u8(c.sql);
        auto rows = statement->executeQuery();
        std::vector<std::u16string> read;
        while (rows->next())
            read.push_back(*rows->getString(1, u"c"));
        rows->close();
        // The case without paging returns the whole table, so its row list is left empty in the
        // table of cases and only the count of 30 is checked.
        if (c.skip != 0 || c.take != 0) {
            EXPECT_EQ(read, c.rows) << platform::u8(c.prepared);
        } else {
            EXPECT_EQ(read.size(), 30u);
        }
    }
    cw->releaseToPool();
}

TEST_F(ConnectionWrapperTest, PagingAnUpdateRaises3200) {
    auto cw = connect();
    try {
        // Paging is added to queries only, so an update with skip or take has to fail at
        // preparation, before any row could change.
        cw->prepareQuery(u"UPDATE t SET qty = 1", 5, 5, false);
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3200);
        EXPECT_EQ(error.message(), u"cannot add skip = 5, take =5, to SQL statement UPDATE t SET qty = 1");
    }
    cw->releaseToPool();
}

TEST_F(ConnectionWrapperTest, EngineFailuresRaiseWithTheEngineText) {
    traceOn();
    auto cw = connect();
    // A minus sign and digits, a space, an upper-case name in parentheses, then free text.
    // regex_match needs the whole message to fit, so nothing may stand in front of the engine's
    // number.
    const std::regex engineText("^-[0-9]+ \\([A-Z_]+\\).*");
    try {
        // The misspelt keyword makes preparation fail. The literal holds %d because the SQL must
        // reach the trace as plain data: used as a format string, it would come out changed and
        // the search at the end would miss it.
        cw->prepareStatement(u"SELEC id FROM t WHERE name = '100%d'");
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3208);
        EXPECT_TRUE(std::regex_match(platform::u8(*error.message()), engineText)) << platform::u8(*error.message());
    }
    try {
        // This SQL is well formed, but SetUp already stored id 1, so the failure comes from
        // running it and has code 3206 instead of the 3208 of a failed preparation.
        cw->executeNonQuery(u"INSERT INTO t (id) VALUES (1)");
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3206);
        EXPECT_TRUE(std::regex_match(platform::u8(*error.message()), engineText)) << platform::u8(*error.message());
    }
    cw->releaseToPool();
    const std::string trace = traceText();
    EXPECT_NE(trace.find("SELEC id FROM t WHERE name = '100%d'"), std::string::npos) << "SQL traced as text";
    EXPECT_NE(trace.find("}: ERROR: -"), std::string::npos);
}

TEST_F(ConnectionWrapperTest, TransactionsHoldBackTheAutomaticCommit) {
    auto cw = connect();
    auto transaction = cw->beginTransaction();
    ASSERT_NE(transaction, nullptr);
    // A wrapper has one transaction at a time. A second request gets null, so callers must check
    // the result before they commit or roll back.
    EXPECT_EQ(cw->beginTransaction(), nullptr);
    EXPECT_TRUE(cw->inTransaction());
    auto update = cw->prepareStatement(u"UPDATE t SET qty = 99 WHERE id = 1");
    update->executeUpdate(false);
    // The rollback also gives back the request made by connect(), which is why the wrapper is
    // requested again below without a releaseToPool() here.
    transaction->rollback();
    EXPECT_FALSE(cw->inTransaction());
    EXPECT_EQ(column(u"SELECT qty FROM t WHERE id = 1"), std::vector<std::u16string>{u"1"});

    cw = connect();
    auto outer = connect();  // a second request of this thread, still held after the transaction
    transaction = cw->beginTransaction();
    cw->prepareStatement(u"UPDATE t SET qty = 98 WHERE id = 1")->executeUpdate(false);
    transaction->commit();
    // Both further endings must do nothing. If one of them gave back a request again, it would
    // take the one that outer still holds, and the count of 1 below would drop to 0.
    transaction->commit();
    transaction->rollback();
    EXPECT_EQ(manager_->registeredConnectionCount(), 1) << "ending twice gives back one request only";
    outer->releaseToPool();
    EXPECT_EQ(column(u"SELECT qty FROM t WHERE id = 1"), std::vector<std::u16string>{u"98"});

    // No transaction bound any more: each statement commits on its own again.
    cw = connect();
    cw->prepareStatement(u"UPDATE t SET qty = 97 WHERE id = 1")->executeUpdate(false);
    // Rolls back on the engine connection itself, past the wrapper. Had the update not been
    // committed already, this would bring back 98.
    ASSERT_TRUE(cw->getConnection()->Rollback());
    EXPECT_EQ(column(u"SELECT qty FROM t WHERE id = 1"), std::vector<std::u16string>{u"97"});
    cw->releaseToPool();
    EXPECT_EQ(manager_->registeredConnectionCount(), 0);
}

// Each way a transaction can end leaves the lock free and the connection back in the pool.
TEST_F(ConnectionWrapperTest, EveryEndOfATransactionReleasesTheLock) {
    // CHECK ON COMMIT puts off the foreign key check, so a child row without a parent can be
    // inserted and it is the commit that fails.
    exec({u"CREATE TABLE parent (id INTEGER PRIMARY KEY)",
          u"CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER NOT NULL, "
          u"FOREIGN KEY (p) REFERENCES parent (id) CHECK ON COMMIT)"});
    traceOn();
    enum class Ending { RefusedCommit, CommitOnClosedConnection, RollbackOnClosedConnection, FailedStatement, Dropped };
    for (Ending ending : {Ending::RefusedCommit, Ending::CommitOnClosedConnection, Ending::RollbackOnClosedConnection,
                          Ending::FailedStatement, Ending::Dropped}) {
        SCOPED_TRACE(static_cast<int>(ending));
        // The lock is taken here and handed over with setLock(). The test never unlocks it, so a
        // holder count of 0 after the switch can only come from the end of the transaction.
        auto lock = manager_->rwlock();
        lock->writeLock();
        auto cw = connect();
        auto transaction = cw->beginTransaction();
        transaction->setLock(lock);
        switch (ending) {
            case Ending::RefusedCommit:
                // A refused commit is the caller's to know (its change is not stored), and nothing of it stays.
                cw->executeNonQuery(u"INSERT INTO child (id, p) VALUES (1, 77)");
                EXPECT_THROW(transaction->commit(), ZYRPersistenceException);
                EXPECT_NE(traceText().find("commit: There is an exception"), std::string::npos);
                EXPECT_TRUE(column(u"SELECT id FROM child").empty());
                break;
            case Ending::CommitOnClosedConnection:
                cw->close();
                // Commit has to report that nothing could be stored, while rollback on a closed
                // connection, in the next case, has nothing left to undo and must stay quiet.
                EXPECT_THROW(transaction->commit(), ZYRPersistenceException);
                break;
            case Ending::RollbackOnClosedConnection:
                cw->close();
                EXPECT_NO_THROW(transaction->rollback());
                break;
            case Ending::FailedStatement:
                // Id 1 is taken, so the insert fails. The caller still ends the transaction with a
                // rollback, which must work after the error.
                EXPECT_THROW(cw->prepareStatement(u"INSERT INTO t (id) VALUES (1)")->execute(),
                             ZYRPersistenceException);
                transaction->rollback();
                break;
            case Ending::Dropped:
                // Neither commit nor rollback is called: letting go of the pointer must end the
                // transaction. This depends on nobody else, the wrapper included, keeping it
                // alive.
                transaction.reset();
                break;
        }
        EXPECT_EQ(lockHolders(), 0);
        EXPECT_FALSE(cw->inTransaction());
        EXPECT_EQ(manager_->registeredConnectionCount(), 0);
        // The pointer is null after the Dropped case, so only the other four can be asked for
        // their lock.
        if (transaction) {
            EXPECT_EQ(transaction->lock(), nullptr);
        }
    }
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM child"), std::vector<std::u16string>{u"0"});
}

TEST_F(ConnectionWrapperTest, CommitWithoutAConnectionIsFalse) {
    auto cw = connect();
    cw->close();
    // A commit on a closed wrapper reports false, whereas a statement throws, so callers of
    // commit() must look at its result.
    EXPECT_FALSE(cw->commit());
    EXPECT_THROW(cw->executeNonQuery(u"DELETE FROM t"), ZYRPersistenceException);
    cw->releaseToPool();
    EXPECT_TRUE(cw->isCorvalden());
    EXPECT_THROW(cw->startSynchronizationDelete(), ZYRAbstractOperationException);
}

TEST_F(ConnectionWrapperTest, NeverDownloadedPublicationsHaveNoDownloadTime) {
    exec({u"CREATE PUBLICATION pub (TABLE t)"});
    auto cw = connect();
    // An empty optional, not some early date, tells the caller that no download has taken place.
    // Likewise, a null publication name counts the same rows as an empty one.
    EXPECT_EQ(cw->getLastDownloadTime(u"pub"), std::nullopt);
    EXPECT_EQ(cw->countUploadRows(std::nullopt), cw->countUploadRows(u""));
    cw->releaseToPool();
}

}  // namespace
}  // namespace objectlayer::dbtest
