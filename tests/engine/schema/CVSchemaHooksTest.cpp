// System tables read through the database core's table scan once cvInstallSchemaHooks() has wired them in.
#include "engine/core/schema/CVSchemaHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/schema/CVSystemTables.h"
#include "engine/kit/DbKit.h"

namespace {

// Reads the system tables through the same scan class as user tables. The hooks are in place
// before the database is created and are taken out again after it is gone, so the database never
// runs with a changed set.
class SchemaHooksTest : public DbKitTest {
  protected:
    void SetUp() override {
        saved_ = cvDbHooks();  // the slots are process-wide: other fixtures run without them
        cvInstallSchemaHooks();
        DbKitTest::SetUp();
        createDb(ctx_, "schema-hooks.db");
        on(ctx_, [&] {
            kitCreateTable("T", {{"id", kCVInteger}, {"name", kCVVarchar, 20, true}},
                           {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk"}, KitIndex{{1}, kCVIndexUnique, 8, "u_name"}});
            kitCreateTable("U", {{"id", kCVInteger}}, {KitIndex{{0}}}, kCVTableAllSync);
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    // The base class goes first, so that contexts and database close while the schema hooks are
    // still installed.
    void TearDown() override {
        DbKitTest::TearDown();
        cvDbHooks() = saved_;
    }

    // Every row of system table kind through a CVTableScan of that kind.
    std::vector<KitRow> Scan(uint8_t kind, int direction = 1) {
        // Rows are collected outside the request and returned. A failed ASSERT leaves only the
        // lambda, so the caller then gets an empty or partial list, which its size checks report.
        std::vector<KitRow> rows;
        on(ctx_, [&] {
            // The descriptor belongs to this local pointer, while row and scan hold bare pointers
            // into it. It is declared first and therefore destroyed last.
            auto table = cvSystemTableDescriptor(cvCurrentDatabase(), kind);
            ASSERT_NE(table, nullptr);
            CVRowBuffer row(table.get());
            CVTableScan scan;
            scan.Open(table.get(), 0, direction, &row, kind);
            ASSERT_TRUE(scan.IsOpen());
            while (scan.Fetch(1)) {
                rows.push_back(kitGetRow(row));
            }
            EXPECT_FALSE(scan.Fetch(1)) << "the end keeps its position";
        });
        return rows;
    }

    CVDbHooks saved_;
};

TEST_F(SchemaHooksTest, ScansOfTheSystemKindsProduceTheSchemaRows) {
    // Only the two user tables are listed, in the order of their creation. T reports 2 columns and
    // 2 indexes.
    const std::vector<KitRow> tables = Scan(kCVScanSysTable);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0][1], KitValue{std::string("T")});
    EXPECT_EQ(tables[0][2], KitValue{std::string("user")});
    EXPECT_EQ(tables[0][4], KitValue{int64_t{2}}) << "column_count";
    EXPECT_EQ(tables[0][5], KitValue{int64_t{2}}) << "index_count";
    EXPECT_EQ(tables[1][1], KitValue{std::string("U")});
    EXPECT_EQ(tables[1][3], KitValue{std::string("all_sync")});

    std::vector<KitRow> backward = Scan(kCVScanSysTable, -1);
    ASSERT_EQ(backward.size(), 2u);
    EXPECT_EQ(backward[0][1], KitValue{std::string("U")}) << "a backward scan starts at the last row";

    // Three rows cover both tables: pk and u_name of T, then the key of U. The columns add up the
    // same way, id and name of T and id of U, so position 1 is T's second entry in both lists.
    const std::vector<KitRow> indexes = Scan(kCVScanSysIndex);
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[1][2], KitValue{std::string("u_name")});
    EXPECT_EQ(indexes[1][3], KitValue{std::string("unique")});
    const std::vector<KitRow> columns = Scan(kCVScanSysColumn);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1][2], KitValue{std::string("name")});
    EXPECT_EQ(columns[1][5], KitValue{std::string("Y")});
    // Each of the three indexes has a single key column, so there is one row per index.
    EXPECT_EQ(Scan(kCVScanSysIxCol).size(), 3u);
    EXPECT_TRUE(Scan(kCVScanSysArticle).empty());

    // Every kind opens and agrees with the cursor on the number of rows.
    for (uint8_t kind = kCVScanSysTable; kind <= kCVScanSysSyncResult; ++kind) {
        SCOPED_TRACE(kind);
        size_t cursorRows = 0;
        on(ctx_, [&] {
            CVSystemTableCursor cursor(cvCurrentDatabase(), kind);
            cursor.Rewind(1);
            while (cursor.Fetch(1)) {
                ++cursorRows;
            }
        });
        EXPECT_EQ(Scan(kind).size(), cursorRows);
    }
}

TEST_F(SchemaHooksTest, SystemTableScansRefuseRowChanges) {
    on(ctx_, [&] {
        auto table = cvSystemTableDescriptor(cvCurrentDatabase(), kCVScanSysTable);
        ASSERT_NE(table, nullptr);
        CVRowBuffer row(table.get());
        CVTableScan scan;
        scan.Open(table.get(), 0, 1, &row, kCVScanSysTable);
        // A row is fetched first, so the refusal concerns the table and not a missing position.
        ASSERT_TRUE(scan.Fetch(1));
        EXPECT_FALSE(scan.DeleteRow());
        EXPECT_EQ(cvCurrentSqlCode(), kCVErrNotPermitted);
    });
    on(ctx_, [&] {
        auto table = cvSystemTableDescriptor(cvCurrentDatabase(), kCVScanSysTable);
        CVRowBuffer row(table.get());
        row.SetAllNull(true);
        CVTableScan scan;
        scan.Open(table.get(), 0, 1, &row, kCVScanSysTable);
        EXPECT_FALSE(scan.InsertRow());
        EXPECT_EQ(cvCurrentSqlCode(), kCVErrNotPermitted);
    });
    EXPECT_EQ(Scan(kCVScanSysTable).size(), 2u);
    // The number 9 is no system table kind: the lookup returns null and posts an unknown table
    // error instead of an empty descriptor.
    on(ctx_, [&] { EXPECT_EQ(cvSystemTableDescriptor(cvCurrentDatabase(), 9), nullptr); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrUnknownTable);
}

// P(id, v) is the parent of C(id, pid) through C's index fk_p; the rules run as the core ends statements and
// commits.
class ForeignKeyHooksTest : public DbKitTest {
  protected:
    // The relation is entered on both sides before the first insert, so the rows already pass
    // through the hooks. P(1) must therefore be inserted before C(10, 1) that refers to it.
    void SetUp() override {
        saved_ = cvDbHooks();
        cvInstallSchemaHooks();
        DbKitTest::SetUp();
        createDb(ctx_, "fk-hooks.db");
        on(ctx_, [&] {
            kitCreateTable("P", {{"id", kCVInteger}, {"v", kCVInteger, 0, true}}, {KitIndex{{0}}});
            kitCreateTable("C", {{"id", kCVInteger}, {"pid", kCVInteger, 0, true}},
                           {KitIndex{{0}}, KitIndex{{1}, 0, 8, "fk_p"}});
            CVIndexDescriptor& fk = kitTable("C")->indexes[1];
            fk.flags |= kCVIndexForeignKey;
            fk.refTable = kitTable("P")->handle;
            fk.refIndex = 0;
            kitTable("P")->referencingKeys.emplace_back(kitTable("C")->handle, 1);
            kitInsert("P", {int64_t{1}, int64_t{0}});
            kitInsert("C", {int64_t{10}, int64_t{1}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    void TearDown() override {
        DbKitTest::TearDown();
        cvDbHooks() = saved_;
    }

    // Runs f as one request; the error text, or "ok".
    template <typename F>
    std::string Run(F f) {
        return on(ctx_, f) == 0 ? std::string("ok") : errorText(ctx_);
    }
    size_t Count(const char* table) {
        size_t n = 0;
        on(ctx_, [&] { n = kitScan(table).size(); });
        return n;
    }
    // Defers fk_p to the commit by changing the descriptor in memory. It must run inside a
    // request, as kitTable looks in the current database.
    static void CheckedAtCommit() { kitTable("C")->indexes[1].flags |= kCVIndexFkCheckOnCommit; }

    CVDbHooks saved_;
};

// The check runs when a statement ends, and a failure undoes that statement's rows. In the last
// request the order matters: parent 5 goes in first, then child 11 refers to it and child 10 moves
// over to it, so every statement leaves the data consistent.
TEST_F(ForeignKeyHooksTest, AStatementThatLeavesAChildWithoutItsParentIsUndone) {
    EXPECT_EQ(Run([] { kitInsert("C", {int64_t{11}, int64_t{5}}); }), "-194 (ERROR) %1:fk_p %2:C");
    EXPECT_EQ(Count("C"), 1u) << "the row of the failed statement is gone";
    EXPECT_EQ(Run([] { kitUpdateWhere("C", int64_t{10}, {int64_t{10}, int64_t{6}}); }), "-194 (ERROR) %1:fk_p %2:C");
    EXPECT_EQ(Run([] {
                  kitInsert("P", {int64_t{5}, int64_t{0}});
                  kitInsert("C", {int64_t{11}, int64_t{5}});
                  kitUpdateWhere("C", int64_t{10}, {int64_t{10}, int64_t{5}});
                  EXPECT_EQ(cvCommit(), 0);
              }),
              "ok");
    EXPECT_EQ(Count("C"), 2u);
}

// Both deleting P(1) and changing its key to 2 would orphan C(10, 1), and both give the same
// error. An update that writes the same key 1 and only changes v is no violation.
TEST_F(ForeignKeyHooksTest, AReferencedRowKeepsItsKey) {
    EXPECT_EQ(Run([] { kitDeleteWhere("P", int64_t{1}); }), "-198 (ERROR) %1:P %2:fk_p %3:C");
    EXPECT_EQ(Run([] { kitUpdateWhere("P", int64_t{1}, {int64_t{2}, int64_t{0}}); }), "-198 (ERROR) %1:P %2:fk_p %3:C");
    EXPECT_EQ(Count("P"), 1u);
    // Changing what is not the key, or removing the children first, is allowed.
    EXPECT_EQ(Run([] { kitUpdateWhere("P", int64_t{1}, {int64_t{1}, int64_t{9}}); }), "ok");
    EXPECT_EQ(Run([] {
                  kitDeleteWhere("C", int64_t{10});
                  kitDeleteWhere("P", int64_t{1});
                  EXPECT_EQ(cvCommit(), 0);
              }),
              "ok");
    EXPECT_EQ(Count("P"), 0u);
}

TEST_F(ForeignKeyHooksTest, CheckOnCommitKeysAreCheckedByTheCommit) {
    on(ctx_, [] { CheckedAtCommit(); });
    // The statement passes; the commit is refused and leaves the transaction to roll back.
    int32_t commit = 0;
    // The result of the commit is captured separately, since the request's text alone would not
    // tell whether the insert or the commit failed.
    EXPECT_EQ(Run([&] {
                  EXPECT_TRUE(kitInsert("C", {int64_t{20}, int64_t{7}}));
                  commit = cvCommit();
              }),
              "-194 (ERROR) %1:fk_p %2:C");
    EXPECT_EQ(commit, kCVErrNoParentRow);
    // The two rows are 10 from SetUp and the refused 20. A failed commit does not roll back by
    // itself, so the explicit rollback is what removes row 20.
    EXPECT_EQ(Count("C"), 2u) << "the refused transaction is still open";
    on(ctx_, [] { cvRollback(); });
    EXPECT_EQ(Count("C"), 1u);

    // The parent may come later in the same transaction.
    EXPECT_EQ(Run([] {
                  kitInsert("C", {int64_t{21}, int64_t{7}});
                  kitInsert("P", {int64_t{7}, int64_t{0}});
                  EXPECT_EQ(cvCommit(), 0);
              }),
              "ok");
    // A deleted parent that a child still needs: the statement passes, the commit does not.
    EXPECT_EQ(Run([] {
                  EXPECT_EQ(kitDeleteWhere("P", int64_t{7}), 1);
                  cvCommit();
              }),
              "-194 (ERROR) %1:fk_p %2:C");
    on(ctx_, [] { cvRollback(); });
    // The rollback restores parent 7, which leaves P with 1 and 7.
    EXPECT_EQ(Count("P"), 2u);
}

}  // namespace
