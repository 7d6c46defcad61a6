/*
 * Creates small tables on a fresh connection and reads their description back in two ways: through
 * the schema objects and through SQL over the system tables. A database schema hands out table
 * schemas, and a table schema hands out index schemas; each lookup that fails returns null, false
 * or 0 and leaves its reason in the connection's last error, which the tests read straight after
 * the call. Objects are closed by hand where their number matters, because the tests also count
 * what is still open on the connection. Closing the connection closes the remainder.
 */
#include "engine/api/ApiFixture.h"
#include "engine/api/CVConnectionInternal.h"

#include <string>
#include <vector>

namespace {

TEST_F(ApiTest, SchemaObjectsDescribeTablesAndIndexes) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    cvOnConnection(c->GetEngineConnection(), [&] {
        // Index columns are numbered from 0 here, while the schema calls count from 1. So {0, 1 |
        // descending} is a primary key over pdv and fecha with fecha descending, and {2} is
        // litros, which FindIndexForColumn knows as column 3.
        kitCreateTable("ventas", {{"pdv", kCVInteger}, {"fecha", kCVInteger}, {"litros", kCVInteger, 0, true}},
                       {{{0, static_cast<uint16_t>(1 | kCVKeyDescending)}, kCVIndexUniqueKey, 8, "primary"},
                        {{2}, 0, 8, "by_litros"}});
    });
    ASSERT_TRUE(c->Commit());
    CVDatabaseSchema* db = c->GetDatabaseSchema();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetTableCount(), 2);
    // The iterator starts at 1 and NextTable moves it on until it returns null. Each table schema
    // must be closed inside the loop, or it would add to the count of open children checked
    // further down.
    uint16_t it = 1;
    std::vector<std::string> names;
    while (CVTableSchema* t = db->NextTable(&it)) {
        names.emplace_back(t->GetName());
        t->Close();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"items", "ventas"}));
    EXPECT_EQ(db->GetTableSchema("nosuch"), nullptr);
    EXPECT_EQ(code(c), -141);

    // The lookup ignores case, so VENTAS finds the table created as ventas.
    CVTableSchema* t = db->GetTableSchema("VENTAS");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetColumnCount(), 3);
    EXPECT_STREQ(t->GetColumnName(2), "fecha");
    EXPECT_EQ(t->GetColumnSqlTypeCode(2), 1);
    EXPECT_TRUE(t->IsColumnNullable(3));
    EXPECT_FALSE(t->IsColumnNullable(1));
    // The table has three columns, so 4 is out of range. The answer is the same false as for a NOT
    // NULL column, and the error code alone tells the two apart.
    EXPECT_FALSE(t->IsColumnNullable(4));
    EXPECT_EQ(code(c), -143);
    EXPECT_STREQ(t->FindIndexForColumn(1), "primary");
    EXPECT_STREQ(t->FindIndexForColumn(3), "by_litros");
    // fecha is only the second column of the primary key. An index is reported for the column that
    // leads it, so column 2 gets null and an error code.
    EXPECT_EQ(t->FindIndexForColumn(2), nullptr);
    EXPECT_EQ(code(c), -1101);
    EXPECT_EQ(t->GetIndexCount(), 2);
    CVIndexSchema* pk = t->GetPrimaryKey();
    ASSERT_NE(pk, nullptr);
    EXPECT_STREQ(pk->GetTableName(), "ventas");
    EXPECT_EQ(pk->GetColumnCount(), 2);
    EXPECT_STREQ(pk->GetColumnName(2), "fecha");
    EXPECT_FALSE(pk->IsColumnDescending(1));
    EXPECT_TRUE(pk->IsColumnDescending(2));
    // Index column positions start at 1. Position 0 gives false, as an ascending column does, plus
    // the out-of-range code.
    EXPECT_FALSE(pk->IsColumnDescending(0));
    EXPECT_EQ(code(c), -143);
    EXPECT_EQ(pk->GetIndexColumnPosition("FECHA"), 2);
    EXPECT_TRUE(pk->IsUnique());
    EXPECT_EQ(t->GetIndexSchema("nosuch"), nullptr);
    EXPECT_EQ(code(c), -183);
    // Database, table and index schema, the table's kept column and index lists (statement and result set
    // each) and the index's catalog row.
    EXPECT_EQ(c->CountOpenChildren(), 3 + 4 + 1);
    pk->Close();
    t->Close();
    ASSERT_NE(db->GetTableSchema("items"), nullptr);
    c->Close(nullptr);  // closes the schema objects still open
}

TEST_F(ApiTest, SystemTablesAnswerPreparedStatementsAndCatalogQueries) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT table_name, column_count FROM systable");
    ASSERT_NE(st, nullptr) << code(c);
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << code(c);
    ASSERT_TRUE(rs->Next());
    char name[32] = {};
    ASSERT_TRUE(rs->GetString(1, name, sizeof name));
    EXPECT_STREQ(name, "items");
    EXPECT_GT(rs->GetInt(2), 0);
    // The single row shows that systable does not list the system tables themselves to this query.
    EXPECT_FALSE(rs->Next());
    rs->Close();
    st->Close();
    const char* const parameters[] = {"items"};
    CVResultSet* columns = cvConnectionOpenQuery(
        c, "SELECT c.column_name FROM systable t, syscolumn c WHERE c.table_id = t.object_id AND t.table_name = ?",
        parameters, 1);
    ASSERT_NE(columns, nullptr) << code(c);
    int count = 0;
    while (columns->Next())
        ++count;
    EXPECT_EQ(count, 3);  // id, name, qty
    columns->Close();
    c->Close(nullptr);
}

}  // namespace

namespace {

// The schema objects read the catalog when asked, and the catalog queries a table schema keeps stay open after Release, not after Close.
TEST_F(ApiTest, SchemaObjectsFollowTheCatalogAndKeepTheirQueriesUntilClosed) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE ruta (dia INT NOT NULL, orden INT NOT NULL, pdv INT NULL, "
                                    "PRIMARY KEY (dia, orden DESC))"))
        << text(c->GetLastError());
    CVDatabaseSchema* db = c->GetDatabaseSchema();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetTableCount(), 2);
    EXPECT_EQ(db->GetPublicationCount(), 0);  // the default publication is not counted
    CVTableSchema* t = db->GetTableSchema("RUTA");
    ASSERT_NE(t, nullptr) << code(c);
    EXPECT_STREQ(t->GetName(), "ruta");  // as the catalog spells it
    EXPECT_EQ(t->GetIndexCount(), 1);
    EXPECT_EQ(t->FindIndexForColumn(3), nullptr);
    EXPECT_EQ(code(c), -1101);
    // The kept queries are compiled statements, which data definition waits for: close, change, ask again.
    t->Close();
    ASSERT_TRUE(c->ExecuteStatement("CREATE INDEX ruta_pdv ON ruta (pdv)")) << text(c->GetLastError());
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE otra (id INT PRIMARY KEY)")) << text(c->GetLastError());
    EXPECT_EQ(db->GetTableCount(), 3);  // the database schema keeps nothing
    t = db->GetTableSchema("ruta");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetIndexCount(), 2);
    EXPECT_STREQ(t->FindIndexForColumn(3), "ruta_pdv");
    std::vector<std::string> indexes;
    uint16_t it = 1;
    while (CVIndexSchema* ix = t->NextIndex(&it)) {
        indexes.emplace_back(ix->GetName());
        ix->Close();
    }
    EXPECT_EQ(indexes, (std::vector<std::string>{"primary", "ruta_pdv"}));
    // Two indexes were returned from a start of 1, so the iterator rests at 3, one past the last.
    EXPECT_EQ(it, 3);

    CVIndexSchema* pk = t->GetPrimaryKey();
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->GetColumnCount(), 2);
    EXPECT_STREQ(pk->GetColumnName(1), "dia");
    EXPECT_EQ(pk->GetColumnName(3), nullptr);
    EXPECT_EQ(code(c), -143);
    EXPECT_EQ(pk->GetIndexColumnPosition("ORDEN"), 2);
    // Positions count from 1, which leaves 0 free to mean that the index has no such column.
    EXPECT_EQ(pk->GetIndexColumnPosition("pdv"), 0);
    EXPECT_EQ(code(c), -143);
    EXPECT_EQ(pk->GetIndexColumnPosition(nullptr), 0);
    EXPECT_EQ(code(c), -735);
    EXPECT_FALSE(pk->IsColumnDescending(1));
    EXPECT_TRUE(pk->IsColumnDescending(2));
    EXPECT_EQ(pk->GetIndexFlags(), 7u);
    pk->Close();
    CVIndexSchema* plain = t->GetIndexSchema("ruta_pdv");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetIndexFlags(), 0u);
    EXPECT_EQ(plain->GetColumnCount(), 1);
    plain->Close();
    t->Close();

    // Release after a column fact leaves the kept column list (statement and result set) open; Close
    // leaves nothing.
    const int before = c->CountOpenChildren();
    CVTableSchema* kept = db->GetTableSchema("ruta");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsColumnNullable(3));
    EXPECT_STREQ(kept->GetColumnDefault(1), "");
    kept->Release();
    EXPECT_EQ(c->CountOpenChildren(), before + 2);
    CVTableSchema* closed = db->GetTableSchema("ruta");
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->IsColumnNullable(1));
    closed->Close();
    EXPECT_EQ(c->CountOpenChildren(), before + 2);
    c->Close(nullptr);
}

}  // namespace
