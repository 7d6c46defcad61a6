#include "engine/core/schema/CVSchemaChange.h"

#include <gtest/gtest.h>

#include "engine/core/CVErrorPost.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/kit/DbKit.h"

namespace {

class SchemaChangeTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "ddl.db");
        on(ctx_, [&] {
            kitCreateTable("T", {{"id", kCVInteger}, {"v", kCVInteger}}, {KitIndex{{0}}});
            kitInsert("T", {int64_t{1}, int64_t{2}});
            cvCommit();
            handle_ = kitTable("T")->handle;
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    uint16_t handle_ = 0;
};

TEST_F(SchemaChangeTest, RenamesAndSyncKindSurviveAReopen) {
    on(ctx_, [&] {
        CVDatabase* db = cvCurrentDatabase();
        EXPECT_TRUE(cvDbRenameTable(db, handle_, "Renamed", kCVSyncKindAll));
        EXPECT_TRUE(cvDbRenameColumn(db, handle_, 1, "value"));
        EXPECT_TRUE(cvDbRenameIndex(db, handle_, 0, "primary_key"));
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    connect(ctx_, "ddl.db");
    on(ctx_, [&] {
        CVTableDescriptor* t = kitTable("Renamed");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->flags & kCVTableStoredFlags, kCVSyncKindAll);
        EXPECT_EQ(t->columns[1].name, "value");
        EXPECT_EQ(t->indexes[0].name, "primary_key");
        EXPECT_EQ(kitScan("Renamed").size(), 1u) << "the rows stay";
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaChangeTest, RefusedWhileAPartialDownloadIsKept) {
    on(ctx_, [] {
        CVRestartState s;
        s.partialDownloadKept = 1;
        cvSyncStateStore(s);
        cvCommit();
    });
    on(ctx_, [&] { EXPECT_FALSE(cvDbRenameTable(cvCurrentDatabase(), handle_, "Other", kCVSyncKindNormal)); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrSchemaChangeRefused);
    on(ctx_, [&] { EXPECT_NE(kitTable("T"), nullptr) << "the old name stays"; });

    on(ctx_, [] { cvReadSyncState(true, nullptr); cvCommit(); });
    on(ctx_, [&] { EXPECT_TRUE(cvDbSetTableSyncKind(cvCurrentDatabase(), handle_, kCVSyncKindNone)); });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaChangeTest, RefusedWhileStatementsAreActive) {
    on(ctx_, [&] {
        CVDatabase* db = cvCurrentDatabase();
        db->activeStatements = 1;
        EXPECT_FALSE(cvDbRenameColumn(db, handle_, 0, "x"));
        db->activeStatements = 0;
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrCursorsActive);
    on(ctx_, [&] { EXPECT_EQ(kitTable("T")->columns[0].name, "id"); });
}

}  // namespace
