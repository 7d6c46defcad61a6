// The connection's operations beyond statements: users, properties, checkpoints, events, synchronisation
// state, upload counts, the database check; and the schema objects' catalog facts.
#include <cstring>
#include <string>

#include "engine/api/ApiFixture.h"
#include "engine/core/sync/CVSyncInfo.h"
#include "engine/core/sync/CVSyncState.h"

namespace {

TEST_F(ApiTest, UsersPropertiesAndCheckpoint) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->SetUserPassword("ventas", "secreto")) << text(c->GetLastError());
    EXPECT_TRUE(c->DropUser("ventas"));
    EXPECT_FALSE(c->DropUser("ventas"));
    EXPECT_EQ(code(c), -140);
    EXPECT_FALSE(c->SetUserPassword(nullptr, "x"));
    EXPECT_EQ(code(c), -735);

    EXPECT_STREQ(c->GetDatabaseProperty("PageSize"), "4096") << code(c);
    EXPECT_EQ(c->GetDatabasePropertyInt("PageSize"), 4096u);
    EXPECT_EQ(c->GetDatabaseProperty("NoSuchProperty"), nullptr);
    EXPECT_EQ(c->GetDatabasePropertyInt("NoSuchProperty"), 0u);
    EXPECT_EQ(c->GetDatabaseProperty(nullptr), nullptr);
    EXPECT_EQ(code(c), -735);
    EXPECT_EQ(c->CountOpenChildren(), 0);
    EXPECT_TRUE(c->Checkpoint()) << code(c);
    EXPECT_TRUE(c->StopSynchronizationDelete());
    EXPECT_TRUE(c->StopSynchronizationDelete());  // true whether or not it was already stopped
    EXPECT_TRUE(c->StartSynchronizationDelete());
    EXPECT_TRUE(c->CheckDatabase(0, nullptr, nullptr, nullptr)) << text(c->GetLastError());
    int seen = 0;
    auto count = [](void* data, const char*) {
        ++*static_cast<int*>(data);
        return 0;
    };
    EXPECT_TRUE(c->CheckDatabase(0, count, &seen, "ITEMS"));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(c->CheckDatabase(0, nullptr, nullptr, "nosuch"));
    EXPECT_EQ(code(c), -141);
    c->Close(nullptr);
}

TEST_F(ApiTest, LongPropertyTextDoesNotFitTheFirstBuffer) {
    std::string deep(140, 'd');
    std::filesystem::create_directories(dir_ / deep);
    CVConnection* c = createWithItems({}, deep + "/t.db");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDatabaseProperty("File"), nullptr);
    EXPECT_EQ(code(c), 0);
    c->Close(nullptr);
}

TEST_F(ApiTest, EventQueuesCarryNotesBetweenConnections) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVError error;
    CVConnection* other = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(other, nullptr) << error.sqlcode;
    ASSERT_TRUE(c->CreateEventQueue("cola")) << text(c->GetLastError());
    EXPECT_FALSE(c->CreateEventQueue("cola"));
    EXPECT_EQ(code(c), -1265);
    ASSERT_TRUE(c->AddEventName("Visita"));
    ASSERT_TRUE(c->SubscribeQueueToEvent("Visita", nullptr, "cola", true));
    ASSERT_TRUE(other->RaiseEvent("Visita", "pdv=42"));
    const char* name = c->WaitForEvent("cola", 0);
    ASSERT_NE(name, nullptr) << text(c->GetLastError());
    EXPECT_STREQ(name, "Visita");
    EXPECT_STREQ(c->GetEventParameter("cola", "pdv"), "42");
    EXPECT_EQ(c->GetEventParameter("cola", "nope"), nullptr);
    EXPECT_EQ(code(c), -1267);
    ASSERT_TRUE(other->PostToEventQueue("cola", "Directo", nullptr));
    EXPECT_STREQ(c->WaitForEvent("cola", 0), "Directo");
    EXPECT_EQ(c->WaitForEvent("cola", 0), nullptr);
    EXPECT_EQ(code(c), -1266);
    EXPECT_TRUE(c->WakeEventQueue("cola"));
    EXPECT_TRUE(c->DropEventQueue("cola"));
    EXPECT_FALSE(c->DropEventQueue("cola"));
    EXPECT_EQ(code(c), 148);  // no queue matched
    other->Close(nullptr);
    c->Close(nullptr);
}

TEST_F(ApiTest, SynchronisationStateWithoutASynchronisation) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->Synchronize(nullptr));
    EXPECT_EQ(code(c), -1111);
    EXPECT_FALSE(c->RollbackPartialDownload());
    EXPECT_EQ(code(c), -1103);
    CVSyncResult result;
    EXPECT_FALSE(c->ReadLastSyncResult(&result));
    CVDateParts time;
    ASSERT_TRUE(c->GetLastDownloadTime("", &time)) << text(c->GetLastError());
    EXPECT_EQ(time.year, 1900);  // never downloaded
    EXPECT_TRUE(c->ResetLastDownloadTime(""));
    EXPECT_EQ(c->CountUploadRows("", 0), 3u);
    EXPECT_EQ(c->CountUploadRows("", 2), 2u);
    EXPECT_EQ(c->GetGlobalAutoincrementPercentUsed(), 0u);
    CVSyncInfo info;
    info.userName = "x";
    c->ResetSyncInfo(&info);
    EXPECT_TRUE(info.userName.empty());
    EXPECT_TRUE(c->SetSynchronizationObserver(nullptr, nullptr));
    // Synchronisation comes with its feature enable.
    EXPECT_FALSE(c->SynchronizeByProfileName("nosuch", "", nullptr, nullptr));
    EXPECT_EQ(code(c), -1092);
    CVDatabaseManager::EnableAesFeature();
    CVDatabaseManager::EnableZlibStreamFeature();
    CVDatabaseManager::EnableHttpStreamFeature();
    CVDatabaseManager::EnableRsaE2eeStreamFeature();
    EXPECT_FALSE(c->SynchronizeByProfileName("nosuch", "", nullptr, nullptr));
    EXPECT_LT(code(c), 0);
    EXPECT_NE(code(c), -1092);
    c->Close(nullptr);
}

TEST_F(ApiTest, SchemaObjectsReportDefaultsSizesSyncTypesAndPublications) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    for (const char* sql :
         {"CREATE TABLE pdv (id INT DEFAULT GLOBAL AUTOINCREMENT (1000) PRIMARY KEY, nombre VARCHAR(40) NOT NULL, "
          "notas LONG VARCHAR NULL, saldo NUMERIC(10,2) DEFAULT 0, alta TIMESTAMP DEFAULT CURRENT TIMESTAMP, "
          "canal INT NULL)",
          "CREATE UNIQUE INDEX pdv_nombre ON pdv (nombre, canal)", "CREATE INDEX pdv_canal ON pdv (canal)",
          "CREATE INDEX pdv_canal2 ON pdv (canal, nombre)",
          "CREATE TABLE visita_download_only (id INT PRIMARY KEY, pdv INT NULL, "
          "FOREIGN KEY fk_pdv (pdv) REFERENCES pdv (id))",
          "CREATE PUBLICATION pub_pdv (TABLE pdv WHERE canal > 1)"})
        ASSERT_TRUE(c->ExecuteStatement(sql)) << sql << " " << text(c->GetLastError());
    CVDatabaseSchema* db = c->GetDatabaseSchema();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetConnection(), c);
    uint16_t it = 0;
    EXPECT_EQ(db->NextTable(&it), nullptr);
    it = 1;
    CVTableSchema* first = db->NextTable(&it);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "pdv");
    EXPECT_EQ(it, 2);
    first->Release();
    EXPECT_EQ(db->GetPublicationCount(), 1);
    it = 1;
    EXPECT_STREQ(db->NextPublicationName(&it), "pub_pdv");
    EXPECT_EQ(db->NextPublicationName(&it), nullptr);

    CVTableSchema* t = db->GetTableSchema("pdv");
    ASSERT_NE(t, nullptr) << code(c);
    EXPECT_EQ(t->GetColumnDefaultKind(1), 2);
    uint64_t block = 0;
    EXPECT_TRUE(t->GetGlobalAutoincrementBlockSize(1, &block));
    EXPECT_EQ(block, 1000u);
    EXPECT_FALSE(t->GetGlobalAutoincrementBlockSize(2, &block));
    EXPECT_EQ(t->GetColumnDefaultKind(2), 0);
    EXPECT_STREQ(t->GetColumnDefault(2), "");
    EXPECT_EQ(t->GetColumnDefaultKind(4), 8);
    EXPECT_EQ(t->GetColumnDefaultKind(5), 3);
    EXPECT_EQ(t->GetColumnDefault(9), nullptr);
    EXPECT_EQ(code(c), -143);
    EXPECT_EQ(t->GetColumnSize(2), 40u);
    EXPECT_EQ(t->GetColumnSize(3), 0u);
    EXPECT_EQ(code(c), -624);
    EXPECT_EQ(t->GetColumnPrecision(4), 10u);
    EXPECT_EQ(t->GetColumnScale(4), 2u);
    EXPECT_EQ(t->GetColumnIndex("NOMBRE"), 2);
    EXPECT_FALSE(t->HasAlias(2));
    EXPECT_EQ(t->GetTableSyncType(), 0);
    EXPECT_STREQ(t->FindIndexForColumn(6), "pdv_canal");  // the one-column index, whatever the order
    EXPECT_TRUE(t->IndexHasColumn(6, "pdv_nombre"));
    EXPECT_FALSE(t->IndexHasColumn(3, "pdv_nombre"));
    EXPECT_EQ(code(c), 0);
    EXPECT_FALSE(t->IndexHasColumn(3, "nosuch"));
    EXPECT_EQ(code(c), -183);
    EXPECT_TRUE(t->BelongsToPublication("pub_pdv"));
    EXPECT_STREQ(t->GetPublicationWhereExpr("pub_pdv"), "canal > 1");
    EXPECT_FALSE(t->BelongsToPublication("nosuch"));
    EXPECT_EQ(code(c), -280);
    CVIndexSchema* pk = t->GetPrimaryKey();
    ASSERT_NE(pk, nullptr) << code(c);
    EXPECT_EQ(pk->GetIndexFlags(), 7u);
    EXPECT_EQ(pk->GetForeignTableName(), nullptr);
    EXPECT_EQ(code(c), -145);
    pk->Close();
    CVIndexSchema* unique = t->GetIndexSchema("pdv_nombre");
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique->GetIndexFlags(), 4u);
    unique->Release();

    CVTableSchema* v = db->GetTableSchema("visita_download_only");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTableSyncType(), 3);
    EXPECT_FALSE(v->BelongsToPublication("pub_pdv"));
    EXPECT_EQ(v->GetPublicationWhereExpr("pub_pdv"), nullptr);
    CVIndexSchema* fk = v->GetIndexSchema("fk_pdv");
    ASSERT_NE(fk, nullptr) << code(c);
    EXPECT_EQ(fk->GetIndexFlags(), 50u);
    EXPECT_STREQ(fk->GetForeignTableName(), "pdv");
    EXPECT_STREQ(fk->GetForeignPrimaryIndexName(), "primary");
    EXPECT_FALSE(fk->IsColumnDescending(1));
    // Database, two table and one index schema, and the catalog queries they keep open: pdv's column and
    // index lists (statement and result set each), and the rows of pdv_nombre (released) and fk_pdv.
    EXPECT_EQ(c->CountOpenChildren(), 4 + 4 + 2);
    c->Close(nullptr);  // closes the schema objects and queries still open
}

}  // namespace
