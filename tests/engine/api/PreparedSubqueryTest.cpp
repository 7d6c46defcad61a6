// A scalar sub-query that reads nothing of the outer row is computed once per run of a prepared query; each
// run must still see its own parameters and the rows as they are then, and a sub-query that does read the
// outer row (directly or through a sub-query nested in it) must follow that row.
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

// The rows of a run, "a,b;" each (NULL as "-"), in the query's order.
std::string run(CVPreparedStatement* query, int columns) {
    CVResultSet* rows = query->ExecuteQuery();
    if (rows == nullptr)
        return "no result set";
    std::string out;
    while (rows->Next()) {
        for (int i = 1; i <= columns; ++i) {
            const auto column = static_cast<uint16_t>(i);
            out += rows->IsNull(column) ? std::string("-") : std::to_string(rows->GetInt(column));
            out += i < columns ? "," : ";";
        }
    }
    rows->Close();
    return out;
}

}  // namespace

TEST_F(ApiTest, AnUncorrelatedScalarSubqueryFollowsEachRunsParametersAndRows) {
    // items: ids 1..6, qty 10, 20, .., 60 (id 6 without a qty).
    std::vector<KitRow> rows;
    for (int64_t id = 1; id <= 6; ++id)
        rows.push_back({id, std::string("item ") + std::to_string(id), id == 6 ? KitValue{} : KitValue{id * 10}});
    CVConnection* c = createWithItems(rows);
    ASSERT_NE(c, nullptr);

    // Above the average of the quantities below a parameter.
    CVPreparedStatement* above =
        c->PrepareStatement("SELECT id FROM items WHERE qty > (SELECT AVG(qty) FROM items WHERE qty < ?) ORDER BY id");
    ASSERT_NE(above, nullptr) << code(c);
    ASSERT_TRUE(above->SetParameterInt(1, 35));  // average of 10, 20, 30: 20
    EXPECT_EQ(run(above, 1), "3;4;5;");
    ASSERT_TRUE(above->SetParameterInt(1, 100));  // 10 .. 50: 30
    EXPECT_EQ(run(above, 1), "4;5;");
    ASSERT_TRUE(above->SetParameterInt(1, 5));  // no quantity below: NULL, no row compares
    EXPECT_EQ(run(above, 1), "");

    // The same run again after the rows changed.
    ASSERT_TRUE(above->SetParameterInt(1, 100));
    ASSERT_TRUE(c->ExecuteStatement("UPDATE items SET qty = 90 WHERE id = 1"));  // 90, 20 .. 50: 46
    EXPECT_EQ(run(above, 1), "1;5;");

    // In the select list and in HAVING, and a NULL value in every row.
    CVPreparedStatement* listed = c->PrepareStatement(
        "SELECT id, (SELECT MAX(qty) FROM items), (SELECT MIN(qty) FROM items WHERE qty > 1000) FROM items "
        "WHERE id <= 3 ORDER BY id");
    ASSERT_NE(listed, nullptr) << code(c);
    EXPECT_EQ(run(listed, 3), "1,90,-;2,90,-;3,90,-;");
    CVPreparedStatement* grouped = c->PrepareStatement(
        "SELECT CASE WHEN qty < 35 THEN 0 ELSE 1 END, COUNT(*) FROM items WHERE qty IS NOT NULL "
        "GROUP BY CASE WHEN qty < 35 THEN 0 ELSE 1 END HAVING COUNT(*) > (SELECT COUNT(*) FROM items WHERE qty > 45)");
    ASSERT_NE(grouped, nullptr) << code(c);
    EXPECT_EQ(run(grouped, 2), "1,3;");  // 20, 30 | 40, 50, 90: more rows than the 2 above 45

    // Correlated: the sub-query reads the outer row, itself or through the sub-query nested in it.
    CVPreparedStatement* correlated = c->PrepareStatement(
        "SELECT o.id, (SELECT COUNT(*) FROM items i WHERE i.qty < o.qty), "
        "(SELECT COUNT(*) FROM items i WHERE i.qty > (SELECT MIN(j.qty) FROM items j WHERE j.id >= o.id)) "
        "FROM items o ORDER BY o.id");
    ASSERT_NE(correlated, nullptr) << code(c);
    // qty by id: 90, 20, 30, 40, 50, NULL.
    EXPECT_EQ(run(correlated, 3), "1,4,4;2,0,4;3,1,3;4,2,2;5,3,1;6,0,0;");
    for (CVPreparedStatement* st : {above, listed, grouped, correlated})
        st->Close();
    c->Close(nullptr);
}
