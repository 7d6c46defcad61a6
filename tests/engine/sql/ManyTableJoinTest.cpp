// Joins of more tables than the join orderer reorders (32): a chain of equality conditions over tables of
// ten rows, with and without an index on the joined column, answers what SQLite answers. Past 32 tables the
// written order is kept, and the conditions still reach the lowest join where their columns are available,
// so a chain written in its own order runs in time linear in the rows.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kMaxTables = 64;
constexpr int kRows = 10;

class ManyTableJoinTest : public SqlTwinTest {
  protected:
    void MakeTables(bool indexed) {
        std::vector<std::string> rows;
        for (int t = 1; t <= kMaxTables; ++t) {
            const std::string name = "t" + std::to_string(t);
            Both("CREATE TABLE " + name + " (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
            if (indexed)
                Both("CREATE INDEX " + name + "_a ON " + name + " (a)");
            // b leads to the a of the next row: every chain from a row of t1 goes on through every table.
            for (int i = 1; i <= kRows; ++i)
                rows.push_back("INSERT INTO " + name + " VALUES (" + std::to_string(i) + ", " + std::to_string(i) +
                               ", " + std::to_string(i % kRows + 1) + ")");
        }
        BothInOneRequest(rows);
    }
    // SELECT over t1..tn joined by t(i).b = t(i+1).a, the conditions in the order given by the permutation
    // seed (0: in chain order).
    static std::string Chain(int n, uint64_t seed) {
        std::string from;
        std::vector<std::string> conditions;
        for (int t = 1; t <= n; ++t) {
            from += (t > 1 ? ", t" : "t") + std::to_string(t);
            if (t < n)
                conditions.push_back("t" + std::to_string(t) + ".b = t" + std::to_string(t + 1) + ".a");
        }
        Lcg g(seed);
        if (seed != 0)
            for (size_t i = conditions.size(); i > 1; --i)
                std::swap(conditions[i - 1], conditions[static_cast<size_t>(g.Below(static_cast<int>(i)))]);
        std::string where;
        for (const std::string& c : conditions)
            where += (where.empty() ? "" : " AND ") + c;
        return "SELECT t1.id, t" + std::to_string(n) + ".id, t" + std::to_string(n) + ".b FROM " + from + " WHERE " +
               where;
    }
    void CheckChains() {
        for (int n : {32, 33, 48, 64}) {
            for (uint64_t seed : {0u, 7u}) {
                const std::string sql = Chain(n, seed);
                const SqlKit::Rows rows = Query(sql);
                ASSERT_GE(kit_->lastCode(), 0) << n << " tables: " << kit_->errorText();
                EXPECT_EQ(rows.size(), static_cast<size_t>(kRows)) << n << " tables";
                EXPECT_EQ(Sorted(rows), Sorted(LiteQuery(sql))) << n << " tables";
            }
        }
    }
};

TEST_F(ManyTableJoinTest, ChainsPastTheReorderLimitWithoutIndexes) {
    MakeTables(false);
    CheckChains();
}

TEST_F(ManyTableJoinTest, ChainsPastTheReorderLimitWithIndexes) {
    MakeTables(true);
    CheckChains();
    // The count of a 64-table chain, and a condition on the last table that keeps one chain.
    EXPECT_EQ(Query("SELECT count(*) FROM (" + Chain(64, 0) + ") AS d(x, y, z)"), (SqlKit::Rows{{"10"}}));
    EXPECT_EQ(Query(Chain(64, 3) + " AND t64.id = 4").size(), 1u) << kit_->errorText();
}

}  // namespace

#endif
