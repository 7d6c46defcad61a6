// Joins of more tables than the join orderer costs (32): a chain of equality conditions over tables of ten
// rows, with and without an index on the joined column, answers what SQLite answers. Past 32 tables the
// tables keep a connected order (each next table one that a condition joins to those before it, one that it
// can seek first), and the conditions reach the lowest join where their columns are available, so a chain runs
// in time linear in the rows however its tables are written.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kMaxTables = 64;
constexpr int kRows = 10;
constexpr uint16_t kPlanCapacity = 16384;  // the plan text of 64 joined tables with their filters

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
    // The numbers first..last, shuffled by the seed (0: in order).
    static std::vector<int> Shuffled(int first, int last, uint64_t seed) {
        std::vector<int> out(static_cast<size_t>(last - first + 1));
        std::iota(out.begin(), out.end(), first);
        Lcg g(seed);
        if (seed != 0)
            for (size_t i = out.size(); i > 1; --i)
                std::swap(out[i - 1], out[static_cast<size_t>(g.Below(static_cast<int>(i)))]);
        return out;
    }
    static std::string Name(int t) { return "t" + std::to_string(t); }
    // The conditions t(i).b = t(i+1).a of the chain first..last, in the order given by the seed.
    static std::vector<std::string> ChainConditions(int first, int last, uint64_t seed) {
        std::vector<std::string> conditions;
        for (int t : Shuffled(first, last - 1, seed))
            conditions.push_back(Name(t) + ".b = " + Name(t + 1) + ".a");
        return conditions;
    }
    static std::string Joined(const std::vector<std::string>& parts, const char* separator) {
        std::string out;
        for (const std::string& part : parts)
            out += (out.empty() ? "" : separator) + part;
        return out;
    }
    static std::string FromList(const std::vector<int>& tables) {
        std::vector<std::string> names;
        for (int t : tables)
            names.push_back(Name(t));
        return Joined(names, ", ");
    }
    // SELECT over t1..tn joined by t(i).b = t(i+1).a, the conditions in the order given by the permutation
    // seed and the tables of the FROM list in the order given by fromSeed (0: in chain order).
    static std::string Chain(int n, uint64_t seed, uint64_t fromSeed = 0) {
        return "SELECT t1.id, " + Name(n) + ".id, " + Name(n) + ".b FROM " + FromList(Shuffled(1, n, fromSeed)) +
               " WHERE " + Joined(ChainConditions(1, n, seed), " AND ");
    }
    // The tables of the plan in the order they are joined.
    std::vector<int> PlanOrder(const std::string& sql) {
        const std::string plan = kit_->plan(sql, kPlanCapacity);
        std::vector<int> order;
        for (size_t at = plan.find("(t"); at != std::string::npos; at = plan.find("(t", at + 2)) {
            size_t end = at + 2;
            while (end < plan.size() && plan[end] >= '0' && plan[end] <= '9')
                ++end;
            if (end > at + 2)
                order.push_back(std::stoi(plan.substr(at + 2, end - at - 2)));
        }
        return order;
    }
    // Every table of the plan of a chain past the first is a chain neighbour of a table joined before it,
    // unless it starts a new chain (a table in starts).
    void ExpectConnectedOrder(const std::string& sql, int tables, const std::set<int>& starts = {}) {
        const std::vector<int> order = PlanOrder(sql);
        ASSERT_EQ(order.size(), static_cast<size_t>(tables)) << kit_->plan(sql, kPlanCapacity);
        std::set<int> placed{order.front()};
        for (size_t i = 1; i < order.size(); ++i) {
            const int t = order[i];
            if (!placed.count(t - 1) && !placed.count(t + 1)) {
                EXPECT_TRUE(starts.count(t) != 0) << Name(t) << " joined to nothing before it: " << kit_->plan(sql, kPlanCapacity);
            }
            placed.insert(t);
        }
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
    // Chains whose FROM list is shuffled: written neighbours mostly share no condition. With the index on a,
    // past 32 tables the chain starts at its head, which no condition can seek, and every later table is
    // sought through its index.
    void CheckShuffledChains(bool indexed) {
        for (int n : {32, 33, 48, 64}) {
            const std::string sql = Chain(n, 7, 5);
            if (n > 32)
                ExpectConnectedOrder(sql, n);  // up to 32 tables the costed order holds
            if (n > 32 && indexed) {
                std::vector<int> ascending(static_cast<size_t>(n));
                std::iota(ascending.begin(), ascending.end(), 1);
                EXPECT_EQ(PlanOrder(sql), ascending) << kit_->plan(sql, kPlanCapacity);
            }
            if (HasFailure())
                return;  // a cross product of tens of tables would not end
            const SqlKit::Rows rows = Query(sql);
            ASSERT_GE(kit_->lastCode(), 0) << n << " tables: " << kit_->errorText();
            EXPECT_EQ(rows.size(), static_cast<size_t>(kRows)) << n << " tables";
            EXPECT_EQ(Sorted(rows), Sorted(LiteQuery(sql))) << n << " tables";
        }
    }
};

TEST_F(ManyTableJoinTest, ChainsPastTheReorderLimitWithoutIndexes) {
    MakeTables(false);
    CheckChains();
}

TEST_F(ManyTableJoinTest, ShuffledChainsPastTheReorderLimitWithoutIndexes) {
    MakeTables(false);
    CheckShuffledChains(false);
}

TEST_F(ManyTableJoinTest, ShuffledChainsPastTheReorderLimitWithIndexes) {
    MakeTables(true);
    CheckShuffledChains(true);
}

TEST_F(ManyTableJoinTest, ChainsPastTheReorderLimitWithIndexes) {
    MakeTables(true);
    CheckChains();
    // The count of a 64-table chain, and a condition on the last table that keeps one chain.
    EXPECT_EQ(Query("SELECT count(*) FROM (" + Chain(64, 0) + ") AS d(x, y, z)"), (SqlKit::Rows{{"10"}}));
    EXPECT_EQ(Query(Chain(64, 3) + " AND t64.id = 4").size(), 1u) << kit_->errorText();
}

TEST_F(ManyTableJoinTest, ShuffledPartsPastTheReorderLimit) {
    MakeTables(true);
    // Two chains with no condition between them, and a table joined to nothing that one condition of its
    // own filters: each part comes whole before the next starts, each chain from its head.
    std::vector<int> tables = Shuffled(1, 40, 9);
    tables.push_back(64);
    std::vector<std::string> conditions = ChainConditions(1, 20, 4);
    for (const std::string& c : ChainConditions(21, 40, 6))
        conditions.push_back(c);
    conditions.push_back("t64.id = 3");
    std::rotate(tables.begin(), tables.end() - 1, tables.end());  // the lone table first
    const std::string parts = "SELECT t1.id, t20.id, t21.id, t40.id, t64.b FROM " + FromList(tables) + " WHERE " +
                              Joined(conditions, " AND ");
    ExpectConnectedOrder(parts, 41, {1, 21});
    if (HasFailure())
        return;
    Same(parts);
    EXPECT_EQ(Query(parts).size(), static_cast<size_t>(kRows * kRows));

    // A left outer join as one part of a chain, the rest shuffled, and an ORDER BY that an index of its
    // first table can deliver. (The outer join comes first: it takes the whole FROM list before it as its
    // left input.)
    const std::string outer = "SELECT t1.id, t34.id, t35.id FROM t34 LEFT JOIN t35 ON t35.a = t34.b AND t35.id < 6, " +
                              FromList(Shuffled(1, 33, 12)) + " WHERE " + Joined(ChainConditions(1, 34, 2), " AND ") +
                              " ORDER BY t34.id";
    ExpectConnectedOrder(outer, 35);
    if (HasFailure())
        return;
    Same(outer, true);
    EXPECT_EQ(Query(outer).size(), static_cast<size_t>(kRows));
}

TEST_F(ManyTableJoinTest, AStarPastTheReorderLimitStartsAtItsCentre) {
    MakeTables(true);
    // t64.b names a row of each of t1..t33 by its key: the centre is written last, but the key of every
    // other table is sought from it, so it comes first.
    std::vector<std::string> conditions;
    std::vector<int> tables;
    for (int t = 1; t <= 33; ++t) {
        conditions.push_back(Name(t) + ".id = t64.b");
        tables.push_back(t);
    }
    tables.push_back(64);
    const std::string star = "SELECT t1.id, t33.id, t64.id FROM " + FromList(tables) + " WHERE " +
                             Joined(conditions, " AND ");
    const std::vector<int> order = PlanOrder(star);
    ASSERT_EQ(order.size(), 34u) << kit_->plan(star, kPlanCapacity);
    EXPECT_EQ(order.front(), 64) << kit_->plan(star, kPlanCapacity);
    Same(star);
    EXPECT_EQ(Query(star).size(), static_cast<size_t>(kRows));
}

}  // namespace

#endif
