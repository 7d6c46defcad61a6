#include "engine/api/ApiFixture.h"

namespace {

TEST_F(ApiTest, TableCursorMovesFindsAndInserts) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVResultSet* t = c->OpenTable("items", nullptr);
    ASSERT_NE(t, nullptr) << code(c);
    EXPECT_EQ(t->GetState(), 2);
    EXPECT_EQ(t->GetResultSetSchema()->GetColumnCount(), 3);
    EXPECT_STREQ(t->GetResultSetSchema()->GetColumnName(3), "qty");
    ASSERT_TRUE(t->Next());
    EXPECT_EQ(t->GetInt(1), 1);
    EXPECT_EQ(t->GetIntByName("QTY"), 10);
    ASSERT_TRUE(t->Last());
    EXPECT_EQ(t->GetInt(1), 3);
    EXPECT_TRUE(t->IsNull(2));
    EXPECT_FALSE(t->Next());
    EXPECT_EQ(code(c), 100);
    EXPECT_EQ(t->GetState(), 3);

    // Find on the first key column: one match, then FindNext past it gives 100 and the cursor after the end.
    ASSERT_TRUE(t->PrepareFind());
    ASSERT_TRUE(t->SetInt(1, 2));
    ASSERT_TRUE(t->FindFirst(1)) << code(c);
    EXPECT_EQ(t->GetInt(3), 24);
    EXPECT_FALSE(t->FindNext(1));
    EXPECT_EQ(code(c), 100);
    EXPECT_EQ(t->GetState(), 3);
    EXPECT_FALSE(t->FindNext(1));  // already after the last row: no move
    EXPECT_EQ(code(c), 100);
    ASSERT_TRUE(t->SetInt(1, 9));
    EXPECT_FALSE(t->FindFirst(1));
    EXPECT_EQ(code(c), 100);

    // Insert: columns not set take their defaults (NULL here).
    ASSERT_TRUE(t->InsertBegin());
    ASSERT_TRUE(t->SetInt(1, 4));
    ASSERT_TRUE(t->SetString(2, "vino", -1));
    ASSERT_TRUE(t->Insert()) << code(c);
    t->Close();
    ASSERT_TRUE(c->Commit());
    char name[16] = "";
    EXPECT_TRUE(c->QueryFirstValue(name, sizeof name, kCVValueText, "SELECT name FROM items WHERE id = 4", nullptr));
    EXPECT_STREQ(name, "vino");
    int32_t qty = 5;
    EXPECT_FALSE(c->QueryFirstValue(&qty, 4, kCVValueInt32, "SELECT qty FROM items WHERE id = 4", nullptr));

    // Row order without an index refuses key operations; an unknown index is -183.
    CVResultSet* unkeyed = c->OpenTable("items", "");
    ASSERT_NE(unkeyed, nullptr);
    EXPECT_FALSE(unkeyed->PrepareFind());
    EXPECT_EQ(code(c), -187);
    int rows = 0;
    while (unkeyed->Next())
        ++rows;
    EXPECT_EQ(rows, 4);
    unkeyed->Close();
    EXPECT_EQ(c->OpenTable("items", "nosuch"), nullptr);
    EXPECT_EQ(code(c), -183);
    EXPECT_EQ(c->OpenTable("nosuch", nullptr), nullptr);
    EXPECT_EQ(code(c), -141);

    // A query cursor has no table operations.
    CVPreparedStatement* st = c->PrepareStatement("SELECT id FROM items");
    CVResultSet* q = st->ExecuteQuery();
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->Insert());
    EXPECT_EQ(code(c), -749);
    EXPECT_FALSE(q->PrepareFind());
    EXPECT_EQ(code(c), -187);
    // A table cursor left open is closed with the connection.
    ASSERT_NE(c->OpenTable("items", nullptr), nullptr);
    c->Close(nullptr);
}

}  // namespace

#include "engine/api/CVConnectionInternal.h"

namespace {

TEST_F(ApiTest, CatalogQueryAndTableDescriptions) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    const char* parameters[] = {"2"};
    CVResultSet* rs = cvConnectionOpenQuery(c, "SELECT name FROM items WHERE id = ?", parameters, 1);
    ASSERT_NE(rs, nullptr) << code(c);
    ASSERT_TRUE(rs->Next());
    char name[16];
    rs->GetString(1, name, sizeof name);
    EXPECT_STREQ(name, "cerveza");
    rs->Close();  // drops its statement
    EXPECT_EQ(c->CountOpenChildren(), 0);
    EXPECT_EQ(cvConnectionOpenQuery(c, "SELECT FROM", nullptr, 0), nullptr);
    EXPECT_LT(code(c), 0);

    std::vector<CVTableDescription> tables;
    ASSERT_TRUE(cvConnectionDescribeTables(c, &tables));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "items");
    ASSERT_EQ(tables[0].columns.size(), 3u);
    EXPECT_EQ(tables[0].columns[1].name, "name");
    EXPECT_TRUE(tables[0].columns[1].nullable);
    EXPECT_FALSE(tables[0].columns[0].nullable);
    ASSERT_EQ(tables[0].indexes.size(), 1u);
    EXPECT_EQ(tables[0].indexes[0].columns, std::vector<std::string>{"id"});
    c->Close(nullptr);
}

}  // namespace

namespace {

// Changing the key of each row a table cursor walks over moves the row ahead of the walk; it is not met again.
TEST_F(ApiTest, TableCursorWalkMeetsARowWhoseKeyItMovedOnlyOnce) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVResultSet* t = c->OpenTable("items", nullptr);
    ASSERT_NE(t, nullptr) << code(c);
    std::string seen;
    for (int met = 0; met < 12 && t->Next(); ++met) {
        const int32_t id = t->GetInt(1);
        seen += std::to_string(id) + " ";
        ASSERT_TRUE(t->UpdateBegin()) << code(c);
        ASSERT_TRUE(t->SetInt(1, id + 10)) << code(c);
        ASSERT_TRUE(t->Update()) << code(c);
    }
    EXPECT_EQ(seen, "1 2 3 ");
    ASSERT_TRUE(t->First()) << "a new walk meets the moved rows";
    EXPECT_EQ(t->GetInt(1), 11);
    t->Close();
    c->Close(nullptr);
}

}  // namespace
