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

// A derived table joined on its inner side is computed once per run, not once for the whole life of the
// prepared statement: each run sees its own parameter and the rows as they are then.
TEST_F(ApiTest, PreparedDerivedJoinComputesItsDerivedTableForEachRun) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf("derived.db").c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE l (id INTEGER NOT NULL PRIMARY KEY, k BIGINT)"));
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, k BIGINT)"));
    Keys left;
    Keys right;
    const auto text = [](const std::optional<int>& k) { return k ? std::to_string(*k) : std::string("NULL"); };
    for (int id = 1; id <= kRows; ++id) {
        left.push_back(id % 5 == 0 ? std::nullopt : std::optional<int>(id % 4));
        right.push_back(id % 6 == 0 ? std::nullopt : std::optional<int>(id % 5));
        ASSERT_TRUE(c->ExecuteStatement(
            ("INSERT INTO l VALUES (" + std::to_string(id) + ", " + text(left.back()) + ")").c_str()));
        ASSERT_TRUE(c->ExecuteStatement(
            ("INSERT INTO r VALUES (" + std::to_string(id) + ", " + text(right.back()) + ")").c_str()));
    }
    ASSERT_TRUE(c->Commit());
    // "l.id/k " for every row of l and every distinct key k of the rows of r up to id `upTo` that compare.
    const auto expected = [&](bool equal, int upTo) {
        std::vector<int> keys;
        for (int b = 0; b < upTo && b < static_cast<int>(right.size()); ++b)
            if (right[b] && std::find(keys.begin(), keys.end(), *right[b]) == keys.end())
                keys.push_back(*right[b]);
        std::sort(keys.begin(), keys.end());
        std::string out;
        for (size_t a = 0; a < left.size(); ++a)
            for (int k : keys)
                if (left[a] && (equal ? *left[a] == k : *left[a] < k))
                    out += std::to_string(a + 1) + "/" + std::to_string(k) + " ";
        return out;
    };
    struct Case {
        const char* sql;
        bool equal;
    };
    const Case cases[] = {
        {"SELECT l.id, d.k FROM l JOIN (SELECT DISTINCT k FROM r WHERE r.id <= ?) AS d(k) ON l.k = d.k", true},
        {"SELECT l.id, d.k FROM l JOIN (SELECT DISTINCT k FROM r WHERE r.id <= ?) AS d(k) ON l.k < d.k", false},
        {"SELECT l.id, d.k FROM l JOIN (SELECT k, count(*) FROM r WHERE r.id <= ? GROUP BY k) AS d(k, n) "
         "ON l.k < d.k",
         false},
    };
    for (const Case& cs : cases) {
        CVPreparedStatement* query = c->PrepareStatement(cs.sql);
        ASSERT_NE(query, nullptr) << cs.sql << ": " << code(c);
        int read = 0;  // rows of r the runs read: each run reads them once, whatever l holds
        for (int upTo : {kRows, 3, 0, 7}) {
            ASSERT_TRUE(query->SetParameterInt(1, upTo));
            EXPECT_EQ(run(query), expected(cs.equal, upTo)) << cs.sql << " up to " << upTo;
            read += upTo;
        }
        char plan[600] = {};
        query->GetPlanText(plan, sizeof plan);
        // The derived table stands on the inner side, the rows counted over the four runs.
        EXPECT_NE(std::string(plan).find("[scan:" + std::to_string(4 * kRows) + "(l),"), std::string::npos) << plan;
        EXPECT_NE(std::string(plan).find("index-scan:" + std::to_string(read) + "(r,primary)"), std::string::npos)
            << plan;
        // A key of r changed and a row added: the next run computes the derived table from them.
        ASSERT_TRUE(c->ExecuteStatement("UPDATE r SET k = 9 WHERE id = 2"));
        ASSERT_TRUE(c->ExecuteStatement("INSERT INTO r VALUES (100, 0)"));
        ASSERT_TRUE(c->Commit());
        right[1] = 9;
        ASSERT_TRUE(query->SetParameterInt(1, 200));
        Keys before = right;
        right.resize(99);
        right.push_back(0);
        EXPECT_EQ(run(query), expected(cs.equal, 200)) << cs.sql << " after the change";
        right = before;
        ASSERT_TRUE(c->ExecuteStatement("DELETE FROM r WHERE id = 100"));
        ASSERT_TRUE(c->ExecuteStatement("UPDATE r SET k = 2 WHERE id = 2"));
        ASSERT_TRUE(c->Commit());
        right[1] = 2;
        query->Close();
    }
    c->Close(nullptr);
}
