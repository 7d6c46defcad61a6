/*
 * Sets several connections on one database file to work from different threads, then holds many
 * results open on one page from a single thread. Worker threads make no test assertions; they
 * write what went wrong into a slot of their own in a vector, and the main thread checks the slots
 * after joining. Each worker opens, uses and closes its own connection, so a connection is not
 * shared between threads. The setup connection stays open until the workers are done.
 */
#include <string>
#include <thread>
#include <vector>

#include "engine/api/ApiFixture.h"

namespace {

// Threads with a connection each run queries at once; the engine mutex keeps the shared lists whole.
TEST_F(ApiTest, ThreadsWithOwnConnectionsRunAtOnce) {
    CVConnection* setup = createWithItems(threeItems());
    ASSERT_NE(setup, nullptr);
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    // Sized before the first thread starts and never resized, so each thread writes its own
    // element without a lock.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the thread runs. The rest is taken by
        // reference, which holds because the threads are joined before these locals go out of
        // scope.
        threads.emplace_back([&, t] {
            CVError error;
            CVConnection* c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
            if (c == nullptr) {
                // A failed open gives a negative number near -1000 and below for negative codes,
                // while failed rounds count up from 1 to at most 40, so the two read differently
                // in the report.
                failures[t] = -1000 + error.sqlcode;
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                CVPreparedStatement* st = c->PrepareStatement("SELECT qty FROM items WHERE id = ?");
                // The id alternates between 1 and 2, and neighbouring threads ask for different
                // rows in the same round. For i = 3, t = 1 the sum is even: id 1, qty 10; for i =
                // 3, t = 2 it is odd: id 2, qty 24.
                if (st == nullptr || !st->SetParameterInt(1, 1 + (i + t) % 2)) {
                    ++failures[t];
                    continue;
                }
                CVResultSet* rs = st->ExecuteQuery();
                int expected = (i + t) % 2 == 0 ? 10 : 24;
                if (rs == nullptr || !rs->Next() || rs->GetInt(1) != expected)
                    ++failures[t];
                // The result is closed before the statement it came from, and both before the next
                // round prepares again.
                if (rs != nullptr)
                    rs->Close();
                st->Close();
            }
            c->Close(nullptr);
        });
    }
    // The joins must come before the slots are read; they also make the threads' writes visible
    // here.
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    setup->Close(nullptr);
}

// Threads with a connection each insert into a table of their own, committing as they go, and read their
// rows back, while another thread keeps opening, querying and closing connections: every commit reaches the
// shared database file and the engine's lists of connections and statements stay whole.
TEST_F(ApiTest, ThreadsWithOwnConnectionsWriteAtOnce) {
    CVConnection* setup = createWithItems(threeItems());
    ASSERT_NE(setup, nullptr);
    constexpr int kWriters = 4;
    constexpr int kRows = 30;
    for (int t = 0; t < kWriters; ++t) {
        const std::string ddl = "CREATE TABLE sales" + std::to_string(t) + " (id INTEGER PRIMARY KEY, qty INTEGER)";
        ASSERT_TRUE(setup->ExecuteStatement(ddl.c_str())) << code(setup);
    }
    ASSERT_TRUE(setup->Commit());
    // One slot more than there are writers: index kWriters belongs to the thread that opens and
    // closes connections. An empty string means no failure.
    std::vector<std::string> failures(kWriters + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            CVError error;
            CVConnection* c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
            if (c == nullptr) {
                failures[t] = "open: " + std::to_string(error.sqlcode);
                return;
            }
            const std::string table = "sales" + std::to_string(t);
            CVPreparedStatement* insert = c->PrepareStatement(("INSERT INTO " + table + " VALUES (?, ?)").c_str());
            // The loop ends at the first failure, so the message kept is that of the first row
            // that failed.
            for (int i = 1; i <= kRows && failures[t].empty(); ++i) {
                // Commits fall on rows 10, 20 and 30. As kRows is a multiple of 10, no insert is
                // left uncommitted when the loop ends.
                if (insert == nullptr || !insert->SetParameterInt(1, i) || !insert->SetParameterInt(2, 10 * i + t) ||
                    !insert->ExecuteStatement() || (i % 10 == 0 && !c->Commit()))
                    failures[t] = "insert " + std::to_string(i) + ": " + std::to_string(code(c));
            }
            if (insert != nullptr)
                insert->Close();
            int32_t sum = 0;
            const std::string query = "SELECT SUM(qty) FROM " + table;
            // With qty = 10 * i + t over 30 rows the sum is 4650 + 30 * t, for example 4740 for
            // writer 3, so rows that land in another writer's table would show.
            if (failures[t].empty() && (!c->QueryFirstValue(&sum, sizeof sum, kCVValueInt32, query.c_str(), nullptr) ||
                                        sum != 10 * kRows * (kRows + 1) / 2 + kRows * t))
                failures[t] = "sum " + std::to_string(sum) + ": " + std::to_string(code(c));
            c->Close(nullptr);
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < 10 && failures[kWriters].empty(); ++round) {
            CVError error;
            CVConnection* c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
            if (c == nullptr) {
                failures[kWriters] = "open: " + std::to_string(error.sqlcode);
                return;
            }
            int32_t count = 0;
            if (!c->QueryFirstValue(&count, sizeof count, kCVValueInt32, "SELECT COUNT(*) FROM items", nullptr) ||
                count != 3)
                failures[kWriters] = "count " + std::to_string(count) + ": " + std::to_string(code(c));
            c->Close(nullptr);
        }
    });
    for (std::thread& th : threads)
        th.join();
    for (size_t t = 0; t < failures.size(); ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
    setup->Close(nullptr);
}

}  // namespace
namespace {

// Each open result stands on the table's page; more of them than the page cache's pin bits count must not
// stop the engine.
TEST_F(ApiTest, ManyOpenResultsOnOnePage) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    std::vector<CVResultSet*> open;
    for (int i = 0; i < 8; ++i) {
        CVPreparedStatement* st = c->PrepareStatement("SELECT qty FROM items WHERE id = 1");
        ASSERT_NE(st, nullptr);
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr);
        ASSERT_TRUE(rs->Next());
        EXPECT_EQ(rs->GetInt(1), 10);
        open.push_back(rs);
    }
    // Closing waits until all eight results stand on their row; closing inside the first loop
    // would leave only one open at a time.
    for (CVResultSet* rs : open)
        rs->Close();
    c->Close(nullptr);
}

}  // namespace
