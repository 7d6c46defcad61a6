// COUNT(*) of a whole table answers from the row directory's tally once a count has established it: these
// tests hold it against a count that scans every row ("WHERE id IS NOT NULL"), through open transactions of
// two connections, rollback, deletes, reopening and a crash.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "ApiFixture.h"

namespace {

class CountStarTest : public ApiTest {
  protected:
    // COUNT(*) of items on a connection, checked against the scanning count; -1 when either fails.
    static int32_t Count(CVConnection* c) {
        int32_t whole = -1;
        int32_t scanned = -2;
        if (!c->QueryFirstValue(&whole, sizeof whole, kCVValueInt32, "SELECT COUNT(*) FROM items", nullptr) ||
            !c->QueryFirstValue(&scanned, sizeof scanned, kCVValueInt32,
                                "SELECT COUNT(*) FROM items WHERE id IS NOT NULL", nullptr)) {
            return -1;
        }
        EXPECT_EQ(whole, scanned);
        return whole;
    }
    static void Run(CVConnection* c, const std::string& sql) {
        ASSERT_TRUE(c->ExecuteStatement(sql.c_str())) << sql << ": " << code(c);
    }
    static void InsertRange(CVConnection* c, int from, int to) {
        for (int id = from; id <= to; ++id) {
            Run(c, "INSERT INTO items VALUES (" + std::to_string(id) + ", 'x', " + std::to_string(id) + ")");
        }
    }
};

TEST_F(CountStarTest, OpenTransactionsOfTwoConnectionsAndRollback) {
    CVConnection* a = createWithItems(threeItems());
    ASSERT_NE(a, nullptr);
    CVError error;
    CVConnection* b = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(b, nullptr) << error.sqlcode;
    EXPECT_EQ(Count(a), 3);
    EXPECT_EQ(Count(a), 3);

    // b's uncommitted inserts and delete: b sees them, a does not.
    InsertRange(b, 10, 14);
    Run(b, "DELETE FROM items WHERE id = 1");
    EXPECT_EQ(Count(b), 7);
    EXPECT_EQ(Count(a), 3);
    ASSERT_TRUE(b->Rollback());
    EXPECT_EQ(Count(a), 3);
    EXPECT_EQ(Count(b), 3);

    // Committed, they count for both; a's own delete for a alone until it commits.
    InsertRange(b, 20, 29);
    ASSERT_TRUE(b->Commit());
    EXPECT_EQ(Count(a), 13);
    Run(a, "DELETE FROM items WHERE id >= 25");
    EXPECT_EQ(Count(a), 8);
    EXPECT_EQ(Count(b), 13);
    ASSERT_TRUE(a->Commit());
    EXPECT_EQ(Count(a), 8);
    EXPECT_EQ(Count(b), 8);

    // An update keeps the count; a statement that fails half way leaves it as it was.
    Run(b, "UPDATE items SET qty = qty + 1");
    EXPECT_EQ(Count(b), 8);
    EXPECT_FALSE(b->ExecuteStatement("INSERT INTO items SELECT id, name, qty FROM items"));
    EXPECT_EQ(Count(b), 8);
    ASSERT_TRUE(b->Commit());
    EXPECT_EQ(Count(a), 8);

    // Emptied and filled again.
    Run(a, "DELETE FROM items");
    EXPECT_EQ(Count(a), 0);
    ASSERT_TRUE(a->Commit());
    EXPECT_EQ(Count(b), 0);
    InsertRange(a, 1, 4);
    ASSERT_TRUE(a->Commit());
    EXPECT_EQ(Count(b), 4);
    b->Close(nullptr);
    a->Close(nullptr);
}

TEST_F(CountStarTest, DeletesThatWaitForUploadAndRowsLoadedWithoutHistory) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    // Rows that arrive as a download would (no upload history), then deleted by the application: their
    // delete marks stay for the upload and the rows must not count.
    ASSERT_TRUE(c->StartSynchronizationDelete());
    InsertRange(c, 1, 6);
    ASSERT_TRUE(c->StopSynchronizationDelete());
    ASSERT_TRUE(c->Commit());
    EXPECT_EQ(Count(c), 6);
    Run(c, "DELETE FROM items WHERE id <= 2");
    ASSERT_TRUE(c->Commit());
    EXPECT_EQ(Count(c), 4);
    InsertRange(c, 7, 8);
    EXPECT_EQ(Count(c), 6);
    ASSERT_TRUE(c->Rollback());
    EXPECT_EQ(Count(c), 4);
    c->Close(nullptr);
}

TEST_F(CountStarTest, ReopenAndCrashWithUncommittedChangesOnFile) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    InsertRange(c, 10, 19);
    ASSERT_TRUE(c->Commit());
    EXPECT_EQ(Count(c), 13);
    c->Close(nullptr);
    c = CVDatabaseManager::OpenConnection(dbf().c_str(), nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Count(c), 13);
    c->Close(nullptr);

    // The child counts (establishing the tally), changes rows without committing, makes the changes
    // durable by a checkpoint and dies.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CVConnection* d = CVDatabaseManager::OpenConnection(dbf().c_str(), nullptr);
        bool ok = d != nullptr && Count(d) == 13;
        for (int id = 30; ok && id < 40; ++id) {
            ok = d->ExecuteStatement(("INSERT INTO items VALUES (" + std::to_string(id) + ", 'y', 1)").c_str());
        }
        ok = ok && d->ExecuteStatement("DELETE FROM items WHERE id < 15") && Count(d) == 15 && d->Checkpoint();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    c = CVDatabaseManager::OpenConnection(dbf().c_str(), nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Count(c), 13);
    InsertRange(c, 40, 41);
    ASSERT_TRUE(c->Commit());
    EXPECT_EQ(Count(c), 15);
    c->Close(nullptr);
}

}  // namespace
