/*
 * Checks the mapping of internal type codes to storage and SQL codes, then two service entries
 * that need a database: the report of a row key error and the last autoincrement value of a new
 * connection. The fixture creates svc.db before each test that uses it; the type code test runs
 * without one.
 */
#include "engine/core/schema/CVServiceEntries.h"

#include <gtest/gtest.h>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"

namespace {

// A type without a public code gives 0 in both mappings, as 7 and 30 do. The bit 0x80 does not
// count: 0x80 | 2 maps like 2.
TEST(TypeCodes, PublicCodesOfInternalTypes) {
    struct Row {
        unsigned type;
        uint16_t storage, sql;
    } table[] = {{1, 3, 3},    {2, 1, 1},    {3, 13, 14},     {4, 10, 13}, {5, 9, 12},   {6, 12, 10},  {9, 13, 16},
                 {10, 13, 17}, {11, 11, 15}, {12, 11, 18},    {13, 12, 9}, {14, 12, 11}, {16, 13, 20}, {19, 7, 7},
                 {20, 5, 5},   {21, 2, 2},   {22, 4, 4},      {23, 6, 6},  {24, 8, 8},   {26, 12, 21}, {29, 13, 19},
                 {7, 0, 0},    {8, 0, 0},    {15, 0, 0},      {17, 0, 0},  {25, 0, 0},   {28, 0, 0},   {0, 0, 0},
                 {30, 0, 0},   {33, 3, 3},   {0x80 | 2, 1, 1}};
    for (const Row& r : table) {
        EXPECT_EQ(cvTypeToStorageType(r.type), r.storage) << r.type;
        EXPECT_EQ(cvTypeToSqlType(r.type), r.sql) << r.type;
    }
}

class ServiceEntriesTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "svc.db");
    }
};

TEST_F(ServiceEntriesTest, RowKeyErrorNamesTheTableAndTheKeyValues) {
    on(ctx_, [] {
        kitCreateTable("K", {{"a", kCVInteger}, {"b", kCVVarchar, 10}, {"c", kCVInteger}}, {KitIndex{{0, 1}}});
        // The row is filled in memory and not inserted; the report reads its key values from this
        // buffer.
        CVRowBuffer row(kitTable("K"));
        kitSetRow(row, {int64_t{10}, std::string("abc"), int64_t{5}});
        cvReportRowKeyError(kitTable("K"), row);
    });
    // The index covers columns 0 and 1, so the 5 in column c does not appear.
    EXPECT_EQ(errorText(ctx_), "-839 (ERROR) %1:K %2:10,abc");
}

TEST_F(ServiceEntriesTest, NoAutoincrementYetGivesZero) {
    EXPECT_EQ(cvGetLastAutoincrementValue(ctx_), 0u);
}

}  // namespace
