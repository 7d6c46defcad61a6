// Autoincrement, global autoincrement and the other column defaults.
#include "engine/core/tables/CVAutoincrement.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/tables/TablesFixture.h"

namespace {

// Fills in missing columns of row buffers through CompleteForInsert and checks the values and
// counters that result. A flag array tells the call which columns were left out: 1 asks for the
// default, 0 keeps what the buffer holds. No row is stored, so the counters move through
// completion alone or are set directly. Global values combine rows_.globalDatabaseId with the
// table's partition size, so a test sets the id before it asks for one.
class AutoincrementTest : public TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        openStore();
    }

    // With a partition of 1000, database id 5 owns 5001 to 6000, and the table's counter holds
    // only the position inside that range.
    CVTableDescriptor* globalTable(bool nullable = false) {
        auto* t = makeTable("g", {{"id", kCVBigint, 0, nullable}, {"v", kCVInteger, 0, true}});
        t->columns[0].defaultKind = kCVDefaultGlobalAutoincrement;
        t->gaPartition = 1000;
        return t;
    }

    int64_t nextDefault(CVTableDescriptor* t, uint16_t column = 0) {
        CVRowBuffer row(t);
        uint8_t missing[2] = {1, 1};
        // The exclusive or turns 0 into 1 and 1 into 0, marking the other column as given. It
        // works only for the two columns of this table.
        missing[column ^ 1] = 0;
        EXPECT_TRUE(row.CompleteForInsert(missing, 0)) << errorText();
        return get<int64_t>(row, column);
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void explicitValue(CVTableDescriptor* t, int64_t value) {
        CVRowBuffer row(t);
        put<int64_t>(row, 0, value);
        uint8_t missing[2] = {0, 1};
        ASSERT_TRUE(row.CompleteForInsert(missing, 0)) << errorText();
    }
};

TEST_F(AutoincrementTest, GlobalAutoincrementTakesValuesFromThePartition) {
    auto* t = globalTable();
    rows_.globalDatabaseId = 5;
    EXPECT_EQ(5001, nextDefault(t));
    EXPECT_EQ(5002, nextDefault(t));
    // Inside the own partition, 5500 raises the position to 500, so the next value is 5501. The
    // later 7010 belongs to id 7 and leaves the counter alone.
    explicitValue(t, 5500);
    EXPECT_EQ(5501, nextDefault(t));
    explicitValue(t, 7010);  // another database's partition
    EXPECT_EQ(5502, nextDefault(t));
    EXPECT_EQ(t->handle, rows_.lastIdentityTable);

    // The counter takes a position, not a full value: 250 of 1000 is 25 percent.
    cvAutoincSetValue(t, 250);
    EXPECT_EQ(25u, cvGlobalAutoincrementPercentUsed(&rows_));
    cvAutoincSetValue(t, 1000);
    EXPECT_EQ(100u, cvGlobalAutoincrementPercentUsed(&rows_));
    uint64_t value = 0;
    EXPECT_FALSE(cvGlobalAutoincNextValue(t, &value));  // the partition is used up

    // The same id keeps the positions; a new one restarts every partitioned table.
    ASSERT_TRUE(cvSetGlobalDatabaseId(&rows_, 5));
    EXPECT_EQ(1000u, cvAutoincValue(t));
    ASSERT_TRUE(cvSetGlobalDatabaseId(&rows_, 6));
    EXPECT_EQ(0u, cvAutoincValue(t));
    EXPECT_EQ(6001, nextDefault(t));
    EXPECT_EQ(6u, cvGetGlobalDatabaseId(&rows_));
}

TEST_F(AutoincrementTest, WithoutAGlobalIdANotNullColumnFails) {
    // No global id is set here, so the default yields no value and the column is treated as NULL.
    auto* t = globalTable();
    CVRowBuffer row(t);
    uint8_t missing[2] = {1, 0};
    put<int32_t>(row, 1, 0);
    EXPECT_FALSE(row.CompleteForInsert(missing, 0));
    EXPECT_EQ(kCVErrNullNotAllowed, sqlcode());
    resetRequest();
    auto* n = makeTable("gn", {{"id", kCVBigint, 0, true}});
    n->columns[0].defaultKind = kCVDefaultGlobalAutoincrement;
    n->gaPartition = 1000;
    CVRowBuffer nullable(n);
    uint8_t one[1] = {1};
    EXPECT_TRUE(nullable.CompleteForInsert(one, 0));
    EXPECT_TRUE(nullable.IsNull(0));
}

TEST_F(AutoincrementTest, AutoincrementAndOtherDefaults) {
    auto* t = makeTable("a", {{"id", kCVInteger},
                              {"c", kCVInteger},
                              {"d", kCVInteger, 0, true},
                              {"u", kCVUniqueIdentifier, 16},
                              {"ts", kCVTimestampType}});
    t->columns[0].defaultKind = kCVDefaultAutoincrement;
    t->columns[1].defaultKind = kCVDefaultConstant;
    t->columns[1].defaultText = "42";
    t->columns[3].defaultKind = kCVDefaultNewId;
    t->columns[4].defaultKind = kCVDefaultCurrentTimestamp;
    CVRowBuffer row(t);
    // The flags are also output: completion clears each one it has dealt with, so a later call
    // needs a fresh array.
    uint8_t all[5] = {1, 1, 1, 1, 1};
    ASSERT_TRUE(row.CompleteForInsert(all, 0)) << errorText();
    EXPECT_EQ(1, get<int32_t>(row, 0));
    EXPECT_EQ(42, get<int32_t>(row, 1));
    EXPECT_TRUE(row.IsNull(2));
    // The 16 bytes of the identifier follow a 16-bit length.
    EXPECT_EQ(16, cvGet16(row.ColumnData(3)));
    EXPECT_NE(0u, get<uint32_t>(row, 4));
    EXPECT_EQ((std::vector<uint8_t>(5, 0)), std::vector<uint8_t>(all, all + 5));

    // An explicit larger value raises the counter.
    CVRowBuffer given(t);
    put<int32_t>(given, 0, 50);
    uint8_t rest[5] = {0, 1, 1, 1, 1};
    ASSERT_TRUE(given.CompleteForInsert(rest, 0));
    uint8_t again[5] = {1, 1, 1, 1, 1};
    ASSERT_TRUE(row.CompleteForInsert(again, 0));
    EXPECT_EQ(51, get<int32_t>(row, 0));

    // No default on a NOT NULL column: -195, or the zero value in mode 1.
    auto* z = makeTable("z", {{"n", kCVInteger}});
    CVRowBuffer zero(z);
    // A 9 is placed first, so that the 0 found afterwards must have been written by the
    // completion.
    put<int32_t>(zero, 0, 9);
    uint8_t one[1] = {1};
    EXPECT_TRUE(zero.CompleteForInsert(one, 1));
    EXPECT_EQ(0, get<int32_t>(zero, 0));
    // Set again because the successful call cleared it.
    one[0] = 1;
    EXPECT_FALSE(zero.CompleteForInsert(one, 0));
    EXPECT_EQ(kCVErrNullNotAllowed, sqlcode());

    uint64_t value = 0;
    // Sets the 64-bit counter directly to its last value, which counting could not reach in a
    // test.
    cvAutoincSetValue(t, UINT64_MAX);
    resetRequest();
    EXPECT_EQ(1, cvAutoincNext(&value, t, 1));  // wraps to 0
}

}  // namespace
