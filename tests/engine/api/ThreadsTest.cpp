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
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CVError error;
            CVConnection* c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
            if (c == nullptr) {
                failures[t] = -1000 + error.sqlcode;
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                CVPreparedStatement* st = c->PrepareStatement("SELECT qty FROM items WHERE id = ?");
                if (st == nullptr || !st->SetParameterInt(1, 1 + (i + t) % 2)) {
                    ++failures[t];
                    continue;
                }
                CVResultSet* rs = st->ExecuteQuery();
                int expected = (i + t) % 2 == 0 ? 10 : 24;
                if (rs == nullptr || !rs->Next() || rs->GetInt(1) != expected)
                    ++failures[t];
                if (rs != nullptr)
                    rs->Close();
                st->Close();
            }
            c->Close(nullptr);
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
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
    for (CVResultSet* rs : open)
        rs->Close();
    c->Close(nullptr);
}

}  // namespace
