/*
 * Tests schema changes that touch names and kinds only, and the checks that run before a change of
 * definition. The first fixture renames parts of T, reopens the database to see what was stored,
 * and provokes refusals by setting up a kept partial download or an active statement. The second
 * calls the column conversion and foreign key checks on their own, which answer whether existing
 * rows would allow a change.
 */
#include "engine/core/schema/CVSchemaChange.h"

#include <gtest/gtest.h>

#include <vector>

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
    // The rename must be read back after a disconnect, because the descriptor in memory would show
    // the new names even if nothing had reached the catalog.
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

// Connection b holds v = 5 uncommitted while the other connection renames that column. Until b
// commits, each side keeps its own view: 2 for ctx_, 5 for b. The change must neither lose b's row
// version nor publish it early.
TEST_F(SchemaChangeTest, AnotherConnectionsOpenUpdateOfAnUnindexedColumnOutlastsAChange) {
    CVContext* b = newContext();
    ASSERT_LT(connect(b, "ddl.db"), 16) << errorText(b);
    const std::vector<KitRow> updated = {{int64_t{1}, int64_t{5}}};
    ASSERT_EQ(0, on(b, [] { EXPECT_EQ(1, kitUpdateWhere("T", int64_t{1}, {int64_t{1}, int64_t{5}})); }));
    on(ctx_, [&] { EXPECT_TRUE(cvDbRenameColumn(cvCurrentDatabase(), handle_, 1, "value")); });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    on(ctx_, [] { EXPECT_EQ((std::vector<KitRow>{{int64_t{1}, int64_t{2}}}), kitScan("T")); });
    ASSERT_EQ(0, on(b, [&] {
                  EXPECT_EQ(updated, kitScan("T"));
                  EXPECT_TRUE(cvValidateIndexes(kitTable("T"), true));
                  cvCommit();
              }))
        << errorText(b);
    // After the commit both paths to the row, through the index and through the row directory,
    // must give the new value. A version reachable by only one of them would show up here.
    on(ctx_, [&] {
        EXPECT_EQ(updated, kitScan("T"));
        EXPECT_EQ(updated, kitScan("T", 0, kCVScanDirectory));
        EXPECT_TRUE(cvValidateIndexes(kitTable("T"), true));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaChangeTest, RefusedWhileAPartialDownloadIsKept) {
    // Stores the state that a download broken off midway leaves when its rows are kept. It has to
    // be committed so that the next request finds it.
    on(ctx_, [] {
        CVRestartState s;
        s.partialDownloadKept = 1;
        cvSyncStateStore(s);
        cvCommit();
    });
    on(ctx_, [&] { EXPECT_FALSE(cvDbRenameTable(cvCurrentDatabase(), handle_, "Other", kCVSyncKindNormal)); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrSchemaChangeRefused);
    on(ctx_, [&] { EXPECT_NE(kitTable("T"), nullptr) << "the old name stays"; });

    // Reading the state with true as first argument discards the kept download. The change of sync
    // kind that follows is accepted, which shows that the refusal was not permanent.
    on(ctx_, [] {
        cvReadSyncState(true, nullptr);
        cvCommit();
    });
    on(ctx_, [&] { EXPECT_TRUE(cvDbSetTableSyncKind(cvCurrentDatabase(), handle_, kCVSyncKindNone)); });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaChangeTest, RefusedWhileStatementsAreActive) {
    on(ctx_, [&] {
        CVDatabase* db = cvCurrentDatabase();
        // The counter is set by hand in place of a running statement, and put back within the same
        // request so that the check of the old name below runs under normal conditions.
        db->activeStatements = 1;
        EXPECT_FALSE(cvDbRenameColumn(db, handle_, 0, "x"));
        db->activeStatements = 0;
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrCursorsActive);
    on(ctx_, [&] { EXPECT_EQ(kitTable("T")->columns[0].name, "id"); });
}

}  // namespace

namespace {

class DefinitionCheckTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "def.db");
        on(ctx_, [&] {
            kitCreateTable("P", {{"id", kCVInteger}}, {KitIndex{{0}}});
            kitCreateTable("C", {{"id", kCVInteger}, {"txt", kCVVarchar, 10}, {"pid", kCVInteger}},
                           {KitIndex{{0}}, KitIndex{{2}, 0, 8, "fk_new"}});
            kitInsert("P", {int64_t{1}});
            kitInsert("C", {int64_t{1}, std::string("12"), int64_t{1}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
};

// The text "12" converts, so the first check passes; adding "abc" makes the same check fail. It
// only reads the rows: both are still there afterwards, with their texts.
TEST_F(DefinitionCheckTest, VarcharToIntegerFailsOnATextThatIsNoNumberAndChangesNothing) {
    on(ctx_, [] {
        EXPECT_TRUE(cvDbCheckColumnConversion(cvCurrentDatabase(), kitTable("C")->handle, 1, kCVInteger, 0));
        kitInsert("C", {int64_t{2}, std::string("abc"), int64_t{1}});
        cvCommit();
    });
    on(ctx_,
       [] { EXPECT_FALSE(cvDbCheckColumnConversion(cvCurrentDatabase(), kitTable("C")->handle, 1, kCVInteger, 0)); });
    EXPECT_LT(ctx_->sqlcode, 0);
    on(ctx_, [] {
        auto rows = kitScan("C");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(std::get<std::string>(rows[1][1]), "abc");
    });
}

TEST_F(DefinitionCheckTest, ANewForeignKeyThatExistingRowsViolateGives194) {
    on(ctx_, [] {
        kitInsert("C", {int64_t{2}, std::string("x"), int64_t{7}});
        cvCommit();
        // Row 2 with pid 7 was stored while the index was still plain. Marking it as a foreign key
        // afterwards gives the check a violation to find, as P holds only id 1.
        CVIndexDescriptor& fk = kitTable("C")->indexes[1];
        fk.flags |= kCVIndexForeignKey;
        fk.refTable = kitTable("P")->handle;
        EXPECT_FALSE(cvDbCheckRowsForeignKeys(cvCurrentDatabase(), kitTable("C")->handle));
    });
    EXPECT_EQ(errorText(ctx_), "-194 (ERROR) %1:fk_new %2:C");
}

}  // namespace
