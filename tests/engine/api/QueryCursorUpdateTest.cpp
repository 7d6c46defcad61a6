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
