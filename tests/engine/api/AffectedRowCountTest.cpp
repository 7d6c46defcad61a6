// The affected-row count of UPDATE and DELETE: the rows changed, 0 when the condition matched none (the
// statement still succeeds, with warning 100), whatever the statement's earlier executions counted.
#include <string>

#include "engine/api/ApiFixture.h"

namespace {

class AffectedRowCountTest : public ApiTest {};

struct CountStep {
    int32_t key;       // parameter of the statement
    int32_t expected;  // GetAffectedRowCount() after the execution
};

struct CountCase {
    const char* name;
    const char* sql;  // one parameter: the qty whose rows it changes
    bool reuse;       // one prepared statement for every step (else a fresh one per step)
    CountStep steps[3];
};

TEST_F(AffectedRowCountTest, ChangeThatFindsNoRowCountsZero) {
    // qty 5: two rows, qty 6: one row, qty 9: none.
    const CountCase cases[] = {
        {"update fresh", "UPDATE items SET name = 'x' WHERE qty = ?", false, {{9, 0}, {5, 2}, {9, 0}}},
        {"update reused", "UPDATE items SET name = 'x' WHERE qty = ?", true, {{9, 0}, {5, 2}, {9, 0}}},
        {"update reused, one row", "UPDATE items SET name = 'y' WHERE qty = ?", true, {{6, 1}, {9, 0}, {6, 1}}},
        {"delete fresh", "DELETE FROM items WHERE qty = ?", false, {{9, 0}, {5, 2}, {5, 0}}},
        {"delete reused", "DELETE FROM items WHERE qty = ?", true, {{9, 0}, {5, 2}, {5, 0}}},
        {"delete by key reused", "DELETE FROM items WHERE id = ?", true, {{3, 1}, {3, 0}, {9, 0}}},
    };
    int n = 0;
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVConnection* con = createWithItems({{1, "a", 5}, {2, "b", 5}, {3, "c", 6}}, "c" + std::to_string(n++) + ".db");
        ASSERT_NE(con, nullptr);
        CVPreparedStatement* st = nullptr;
        for (const CountStep& step : c.steps) {
            SCOPED_TRACE(step.key);
            if (st == nullptr)
                st = con->PrepareStatement(c.sql);
            ASSERT_NE(st, nullptr) << text(con->GetLastError());
            ASSERT_TRUE(st->SetParameterInt(1, step.key));
            ASSERT_TRUE(st->ExecuteStatement()) << text(con->GetLastError());
            EXPECT_EQ(st->GetAffectedRowCount(), step.expected);
            if (!c.reuse) {
                st->Release();
                st = nullptr;
            }
        }
        if (st != nullptr)
            st->Release();
        EXPECT_TRUE(con->Commit());
        con->Close(nullptr);
    }
}

}  // namespace
