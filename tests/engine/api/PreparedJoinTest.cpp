// A join prepared once and run again after its tables change: each run pairs the rows as they are then (the
// columns' NULLs change, rows come and go), never rows or layouts remembered from an earlier run.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

constexpr int kRows = 12;

using Keys = std::vector<std::optional<int>>;  // the join column by row id - 1

// "a/b " for every pair of ids whose keys are equal and not NULL, in id order.
std::string pairsOf(const Keys& left, const Keys& right) {
    std::string out;
    for (size_t a = 0; a < left.size(); ++a)
        for (size_t b = 0; b < right.size(); ++b)
            if (left[a] && right[b] && *left[a] == *right[b])
                out += std::to_string(a + 1) + "/" + std::to_string(b + 1) + " ";
    return out;
}

std::string run(CVPreparedStatement* query) {
    CVResultSet* rows = query->ExecuteQuery();
    if (rows == nullptr)
        return "no result set";
    std::vector<std::pair<int, int>> got;
    while (rows->Next())
        got.emplace_back(rows->GetInt(1), rows->GetInt(2));
    rows->Close();
    std::sort(got.begin(), got.end());
    std::string out;
    for (const auto& [a, b] : got)
        out += std::to_string(a) + "/" + std::to_string(b) + " ";
    return out;
}

}  // namespace

TEST_F(ApiTest, PreparedJoinPairsTheRowsOfEachRun) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf("join.db").c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE l (id INTEGER NOT NULL PRIMARY KEY, k BIGINT)"));
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, pad VARCHAR(8), k BIGINT)"));
    Keys left;
    Keys right;
    for (int id = 1; id <= kRows; ++id) {
        left.push_back(id % 5 == 0 ? std::nullopt : std::optional<int>(id % 3 - 1));
        right.push_back(id % 4 == 0 ? std::nullopt : std::optional<int>(id % 4 - 2));
        const auto text = [](const std::optional<int>& k) { return k ? std::to_string(*k) : std::string("NULL"); };
        ASSERT_TRUE(c->ExecuteStatement(
            ("INSERT INTO l VALUES (" + std::to_string(id) + ", " + text(left.back()) + ")").c_str()));
        ASSERT_TRUE(c->ExecuteStatement(
            ("INSERT INTO r VALUES (" + std::to_string(id) + ", 'p', " + text(right.back()) + ")").c_str()));
    }
    ASSERT_TRUE(c->Commit());
    CVPreparedStatement* query = c->PrepareStatement("SELECT l.id, r.id FROM l, r WHERE l.k = r.k");
    ASSERT_NE(query, nullptr) << code(c);
    EXPECT_EQ(run(query), pairsOf(left, right));

    // NULLs swapped, a value changed, a row gone and one added.
    ASSERT_TRUE(c->ExecuteStatement("UPDATE l SET k = NULL WHERE id = 1"));
    ASSERT_TRUE(c->ExecuteStatement("UPDATE l SET k = 1 WHERE id = 5"));
    ASSERT_TRUE(c->ExecuteStatement("UPDATE r SET k = -1 WHERE id = 4"));
    ASSERT_TRUE(c->ExecuteStatement("DELETE FROM r WHERE id = 3"));
    ASSERT_TRUE(c->Commit());
    left[0] = std::nullopt;
    left[4] = 1;
    right[3] = -1;
    right[2] = std::nullopt;  // gone: pairs with nothing
    EXPECT_EQ(run(query), pairsOf(left, right));
    EXPECT_EQ(run(query), pairsOf(left, right));  // and the same once more, nothing changed
    query->Close();
    c->Close(nullptr);
}
