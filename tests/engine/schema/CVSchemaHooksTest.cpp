// System tables read through the database core's table scan once cvInstallSchemaHooks() has wired them in.
#include "engine/core/schema/CVSchemaHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVSystemTables.h"
#include "engine/kit/DbKit.h"

namespace {

class SchemaHooksTest : public DbKitTest {
  protected:
    void SetUp() override {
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

    // Every row of system table kind through a CVTableScan of that kind.
    std::vector<KitRow> Scan(uint8_t kind, int direction = 1) {
        std::vector<KitRow> rows;
        on(ctx_, [&] {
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
};

TEST_F(SchemaHooksTest, ScansOfTheSystemKindsProduceTheSchemaRows) {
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

    const std::vector<KitRow> indexes = Scan(kCVScanSysIndex);
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[1][2], KitValue{std::string("u_name")});
    EXPECT_EQ(indexes[1][3], KitValue{std::string("unique")});
    const std::vector<KitRow> columns = Scan(kCVScanSysColumn);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1][2], KitValue{std::string("name")});
    EXPECT_EQ(columns[1][5], KitValue{std::string("Y")});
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
    on(ctx_, [&] { EXPECT_EQ(cvSystemTableDescriptor(cvCurrentDatabase(), 9), nullptr); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrUnknownTable);
}

}  // namespace
