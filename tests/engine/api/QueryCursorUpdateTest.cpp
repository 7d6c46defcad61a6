// Positioned changes through a query's result set: update mode, a column set from a host value, the row
// written back or deleted, and the errors outside update mode.
#include <string>

#include "ApiFixture.h"

namespace {

std::string names(CVConnection* c) {
    CVPreparedStatement* q = c->PrepareStatement("SELECT id, name, qty FROM items ORDER BY id");
    CVResultSet* r = q->ExecuteQuery();
    std::string out;
    char buffer[64];
    while (r->Next()) {
        out += std::to_string(r->GetInt(1)) + "=";
        buffer[0] = 0;
        r->GetString(2, buffer, sizeof buffer);
        out += std::string(buffer) + "/" + std::to_string(r->GetInt(3));
        out += " ";
    }
    r->Close();
    q->Close();
    return out;
}

}  // namespace

TEST_F(ApiTest, AQueryCursorUpdatesAndDeletesItsCurrentRow) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* q = c->PrepareStatement("SELECT id, name, qty FROM items WHERE id >= 1 FOR UPDATE");
    ASSERT_NE(q, nullptr);
    CVResultSet* r = q->ExecuteQuery();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->Next());
    EXPECT_FALSE(r->SetString(2, "vino", -1));  // not in update mode: the engine refuses to bind it
    EXPECT_EQ(code(c), -853);
    ASSERT_TRUE(r->UpdateBegin()) << code(c);
    ASSERT_TRUE(r->SetString(2, "vino", -1)) << code(c);
    ASSERT_TRUE(r->SetInt(3, 7)) << code(c);
    ASSERT_TRUE(r->Update()) << code(c);
    ASSERT_TRUE(r->Next());
    ASSERT_TRUE(r->Delete()) << code(c);
    ASSERT_TRUE(r->Next());
    ASSERT_TRUE(r->UpdateBegin()) << code(c);
    ASSERT_TRUE(r->SetString(2, "cava", -1)) << code(c);
    ASSERT_TRUE(r->Update()) << code(c);
    r->Close();
    q->Close();
    EXPECT_EQ(names(c), "1=vino/7 3=cava/0 ");
    c->Close(nullptr);
}

TEST_F(ApiTest, DeleteFromNamedTableRemovesOnlyThatTablesRowOfAJoin) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE notas (id INT PRIMARY KEY, item INT NOT NULL)"));
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO notas VALUES (7, 2)"));
    CVPreparedStatement* q =
        c->PrepareStatement("SELECT i.id, n.id FROM items i, notas n WHERE n.item = i.id FOR UPDATE");
    ASSERT_NE(q, nullptr) << code(c);
    CVResultSet* r = q->ExecuteQuery();
    ASSERT_NE(r, nullptr) << code(c);
    ASSERT_TRUE(r->Next());
    EXPECT_FALSE(r->Delete());  // which table's row is meant?
    EXPECT_EQ(code(c), -199);
    EXPECT_FALSE(r->DeleteFromNamedTable(nullptr));
    EXPECT_EQ(code(c), -735);
    EXPECT_TRUE(r->DeleteFromNamedTable("n")) << code(c);
    r->Close();
    q->Close();
    EXPECT_EQ(names(c), "1=agua/10 2=cerveza/24 3=/0 ");  // the item stays
    int32_t notes = -1;
    ASSERT_TRUE(c->QueryFirstValue(&notes, sizeof notes, 1, "SELECT COUNT(*) FROM notas", nullptr));
    EXPECT_EQ(notes, 0);
    c->Close(nullptr);
}

// A walk for update whose changes move keys in the walk's direction meets every row once, whether it reads
// by an index range, an equality prefix, backwards, or in row order of a table without an index.
TEST_F(ApiTest, AWalkForUpdateMeetsEveryRowOnceWhileItsChangesMoveKeys) {
    std::vector<KitRow> rows;
    for (int64_t id = 1; id <= 6; ++id)
        rows.push_back(KitRow{id, std::string("n") + std::to_string(id), int64_t{id % 2 == 0 ? 7 : 3}});
    CVConnection* c = createWithItems(rows);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ExecuteStatement("CREATE INDEX items_qty ON items (qty)")) << code(c);
    cvOnConnection(c->GetEngineConnection(), [] {
        kitCreateTable("bare", {{"n", kCVInteger}}, {});  // no index: read in row order
        for (int64_t n = 1; n <= 4; ++n)
            kitInsert("bare", {n});
    });
    ASSERT_EQ(code(c), 0);
    ASSERT_TRUE(c->Commit());
    const struct {
        const char* sql;
        const char* plan;  // the access path the walk takes
        int delta;         // added to column 1 of every row met
        bool backward;
        const char* check;  // a query whose first value is the number of rows changed as expected
        int met;
    } cases[] = {
        {"SELECT id FROM items FOR UPDATE", "scan(items,pk)", 10, false, "SELECT count(*) FROM items WHERE id > 10", 6},
        {"SELECT id FROM items WHERE id > 12 FOR UPDATE", "index-scan(items,pk)", 10, false,
         "SELECT count(*) FROM items WHERE id > 20", 4},
        {"SELECT qty FROM items WHERE qty >= 3 FOR UPDATE", "index-scan(items,items_qty)", 100, false,
         "SELECT count(*) FROM items WHERE qty > 100", 6},
        // The equality prefix: the rows after a changed one still match the key the walk stands on.
        {"SELECT qty FROM items WHERE qty = 107 FOR UPDATE", "index-scan(items,items_qty)", 1, false,
         "SELECT count(*) FROM items WHERE qty = 108", 3},
        {"SELECT id FROM items FOR UPDATE", "scan(items,pk)", -100, true, "SELECT count(*) FROM items WHERE id < 0", 6},
        {"SELECT qty FROM items ORDER BY qty FOR UPDATE", "scan(items,items_qty)", 1000, false,
         "SELECT count(*) FROM items WHERE qty > 1000", 6},
        {"SELECT n FROM bare FOR UPDATE", "scan(bare)", 10, false, "SELECT count(*) FROM bare WHERE n > 10", 4},
    };
    for (const auto& k : cases) {
        CVPreparedStatement* q = c->PrepareStatement(k.sql);
        ASSERT_NE(q, nullptr) << k.sql << " " << code(c);
        char plan[256] = {};
        q->GetPlanText(plan, sizeof plan);
        EXPECT_NE(std::string(plan).find(k.plan), std::string::npos) << k.sql << ": " << plan;
        CVResultSet* r = q->ExecuteQuery();
        ASSERT_NE(r, nullptr) << k.sql;
        if (k.backward)
            r->AfterLast();
        int met = 0;
        std::string seen;
        while (met < 20 && (k.backward ? r->Previous() : r->Next())) {
            ++met;
            const int32_t value = r->GetInt(1);
            seen += std::to_string(value) + " ";
            ASSERT_TRUE(r->UpdateBegin()) << k.sql << " " << code(c);
            ASSERT_TRUE(r->SetInt(1, value + k.delta)) << k.sql << " " << code(c);
            ASSERT_TRUE(r->Update()) << k.sql << " " << code(c);
        }
        r->Close();
        q->Close();
        EXPECT_EQ(met, k.met) << k.sql << ": met " << seen;
        int32_t changed = -1;
        ASSERT_TRUE(c->QueryFirstValue(&changed, sizeof changed, 1, k.check, nullptr));
        EXPECT_EQ(changed, k.met) << k.check;
    }
    c->Close(nullptr);
}
