// An inner index walk of an open result set foresees, on the leaf of its last match, that its next step ends
// the walk. A row of the walk's key stored between two fetches (after the last match in index order, or
// past the last entry of the index) must still be met by the next fetch.
#include <string>
#include <utility>
#include <vector>

#include "engine/api/ApiFixture.h"
#include "engine/api/CVApiImpl.h"

namespace {

using Pair = std::pair<int64_t, int64_t>;

TEST_F(ApiTest, AnIndexWalkMeetsRowsOfItsKeyStoredBetweenFetches) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    const char* const setup[] = {
        "CREATE TABLE o (id INTEGER PRIMARY KEY, k INTEGER)",
        "CREATE TABLE i (id INTEGER PRIMARY KEY, k INTEGER)",
        "CREATE INDEX ik ON i (k)",
        "INSERT INTO o VALUES (1, 5)",
        "INSERT INTO o VALUES (2, 6)",
        "INSERT INTO o VALUES (3, 8)",
        "INSERT INTO i VALUES (1, 5)",
        "INSERT INTO i VALUES (2, 5)",
        "INSERT INTO i VALUES (3, 6)",
        "INSERT INTO i VALUES (4, 8)",  // the last entry of the index
    };
    for (const char* sql : setup) {
        ASSERT_TRUE(c->ExecuteStatement(sql)) << sql << ": " << text(c->GetLastError());
    }
    ASSERT_TRUE(c->Commit());
    CVPreparedStatement* st = c->PrepareStatement("SELECT o.id, i.id FROM o, i WHERE o.k = i.k");
    ASSERT_NE(st, nullptr) << text(c->GetLastError());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << text(c->GetLastError());
        std::vector<Pair> rows;
        auto next = [&] {
            const bool got = rs->Next();
            if (got)
                rows.emplace_back(rs->GetInt(1), rs->GetInt(2));
            return got;
        };
        const int64_t inserted = 100 + 10 * run;
        ASSERT_TRUE(next());
        ASSERT_TRUE(next());
        // The walk of key 5 stands on its last entry, the next one of key 6.
        ASSERT_TRUE(c->ExecuteStatement(("INSERT INTO i VALUES (" + std::to_string(inserted) + ", 5)").c_str()))
            << text(c->GetLastError());
        ASSERT_TRUE(next());
        ASSERT_TRUE(next());
        ASSERT_TRUE(next());
        // The walk of key 8 stands on the last entry of the index.
        ASSERT_TRUE(c->ExecuteStatement(("INSERT INTO i VALUES (" + std::to_string(inserted + 1) + ", 8)").c_str()))
            << text(c->GetLastError());
        while (next()) {
        }
        EXPECT_EQ(code(c), 100);
        rs->Close();
        std::vector<Pair> expected = {{1, 1}, {1, 2}, {1, inserted}, {2, 3}, {3, 4}, {3, inserted + 1}};
        if (run == 1) {
            // The rows stored in the first run are there from the start.
            expected = {{1, 1}, {1, 2}, {1, 100}, {1, inserted}, {2, 3}, {3, 4}, {3, 101}, {3, inserted + 1}};
        }
        EXPECT_EQ(rows, expected);
    }
    st->Close();
    ASSERT_TRUE(c->Commit());
    c->Close(nullptr);
}

}  // namespace
