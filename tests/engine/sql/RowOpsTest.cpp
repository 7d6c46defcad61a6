// Row operations used by the executors: the value store rule into a row buffer, NULL-ordered comparison and
// the reset of aggregate accumulators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ExprHarness.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVValue.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatement.h"

namespace {

// One operand pair with its null flags. want is the exact result of cvCompareWithNulls, so -1, 0
// or 1 and not just a sign; what the flag variant must return is derived from the same row.
struct CompareCase {
    bool firstNull, secondNull;
    int32_t first, second;
    int want;
};

TEST(RowOpsCompare, NullsSortFirstAndTwoNullsAreEqual) {
    const CompareCase cases[] = {{true, true, 0, 0, 0},  {true, false, 0, 5, -1}, {false, true, 5, 0, 1},
                                 {false, false, 3, 5, -1}, {false, false, 5, 5, 0}, {false, false, 9, -9, 1}};
    for (const CompareCase& c : cases) {
        // The comparison takes raw value bytes, so the int32_t fields are passed in place, with
        // the type and the length 4 telling how to read them.
        const auto* a = reinterpret_cast<const uint8_t*>(&c.first);
        const auto* b = reinterpret_cast<const uint8_t*>(&c.second);
        EXPECT_EQ(cvCompareWithNulls(c.firstNull, c.secondNull, a, b, kCVInteger, 4), c.want);
        bool eitherNull = false;
        const int flagged = cvCompareWithNullsFlag(c.firstNull, c.secondNull, a, b, kCVInteger, 4, &eitherNull);
        EXPECT_EQ(eitherNull, c.firstNull || c.secondNull);
        // With a null on either side this variant returns 0 and raises the flag. The pair (null,
        // 5) gives -1 from the first call but 0 here, so a caller has to look at the flag before
        // it takes 0 for equality.
        EXPECT_EQ(flagged, eitherNull ? 0 : c.want);
    }
}

class AggregateResetTest : public ExprTest {};

TEST_F(AggregateResetTest, StartModesSetValueAndNullFlag) {
    struct ModeCase {
        uint16_t mode;
        uint8_t type;
        bool null;
    };
    // Only mode 0 leaves a value that is not null. The types differ so that slots of 2, 4 and 8
    // bytes are reset.
    const ModeCase cases[] = {{0, kCVInteger, false}, {1, kCVSmallint, true}, {2, kCVInteger, true},
                              {3, kCVInteger, true},  {4, kCVDouble, true}};
    for (const ModeCase& c : cases) {
        CVStatement statement;
        cvPoolInit(&statement.pool);
        auto* aggregate = cvNewNode<CVAggregateRef>(&statement, uint16_t{1}, uint16_t{0}, uint16_t{0});
        aggregate->startMode = c.mode;
        auto* call = cvNewNode<CVOperator>(&statement, uint8_t{kCVOpCall}, aggregate, nullptr, uint16_t{0});
        call->type = c.type;
        call->length = static_cast<uint16_t>(cvTypeStorageSize(c.type, 0));
        call->AssignSlot(&statement);
        // The area is sized from resultSize after AssignSlot has run, plus 16 spare bytes. The
        // 0xAB fill keeps an untouched slot from passing: a skipped integer would read as
        // 0xABABABAB, not as 0.
        std::vector<uint8_t> area(statement.resultSize + 16, 0xAB);
        statement.resultArea = area.data();
        call->flags = c.null ? 0 : kCVNodeNull;  // the opposite of what the reset must leave
        cvAggregateReset(&statement, call);
        EXPECT_EQ((call->flags & kCVNodeNull) != 0, c.null) << "mode " << c.mode;
        const uint8_t* slot = call->ValueAddress(&statement);
        // Modes 1 and 4 must write a zero although they also leave the null flag set, so value and
        // flag are checked apart. For modes 2 and 3 only the flag is checked. The bytes are copied
        // out with memcpy because a slot address need not be aligned for its type.
        if (c.mode == 0) {
            int32_t v;
            std::memcpy(&v, slot, 4);
            EXPECT_EQ(v, 0);
        } else if (c.mode == 1) {
            int16_t v;
            std::memcpy(&v, slot, 2);
            EXPECT_EQ(v, 0);
        } else if (c.mode == 4) {
            double v;
            std::memcpy(&v, slot, 8);
            EXPECT_EQ(v, 0.0);
        }
        cvPoolRelease(&statement.pool);
    }
}

// Gives each test a table T whose column 0 is an INTEGER that refuses NULL and whose column 1 is a
// VARCHAR of 8 that accepts it. The constants live in the pool of statement_, which is set up and
// released along with the test.
class StoreValueTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "store.db");
        on(ctx_, [&] {
            kitCreateTable("T", {{"id", kCVInteger}, {"name", kCVVarchar, 8, true}}, {KitIndex{{0}}});
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
        cvPoolInit(&statement_.pool);
    }
    void TearDown() override {
        cvPoolRelease(&statement_.pool);
        DbKitTest::TearDown();
    }
    // value is the stored form of the type and size counts all its bytes, while length leaves out
    // the count in front of a text. The text 17 is passed as the bytes 2, 0, '1', '7' with size 4
    // and length 2; for an integer both are 4.
    CVConstant* Constant(uint8_t type, const void* value, size_t size, uint16_t length) {
        CVConstant* c = CVConstant::Create(&statement_, 3, type, length, value, size);
        return c;
    }
    CVStatement statement_;
};

TEST_F(StoreValueTest, NullIntoANotNullColumnNamesColumnAndTable) {
    on(ctx_, [&] {
        CVTableDescriptor* table = kitTable("T");
        CVRowBuffer row(table);
        CVConstant* null = cvMakeNullConstant(&statement_, 5);
        // The store reports failure twice: by its false result and by the error in the context,
        // which is still there to be read after the block.
        EXPECT_FALSE(cvStoreColumnValue(&statement_, null, table->columns[0], &row));
    });
    EXPECT_EQ(ctx_->sqlcode, -195);
    EXPECT_NE(errorText(ctx_).find("id"), std::string::npos) << errorText(ctx_);
    EXPECT_NE(errorText(ctx_).find("T"), std::string::npos) << errorText(ctx_);
}

TEST_F(StoreValueTest, ValuesAreConvertedIntoTheColumnType) {
    on(ctx_, [&] {
        CVTableDescriptor* table = kitTable("T");
        CVRowBuffer row(table);
        const int32_t number = 42;
        EXPECT_TRUE(cvStoreColumnValue(&statement_, Constant(kCVInteger, &number, 4, 4), table->columns[1], &row));
        const uint8_t text[] = {2, 0, '1', '7'};
        EXPECT_TRUE(cvStoreColumnValue(&statement_, Constant(kCVVarchar, text, sizeof text, 2), table->columns[0], &row));
        // Both directions are checked on one row: the integer 42 went into the text column and the
        // text 17 into the integer column. The kit hands integers back as int64_t, whatever the
        // width of the column.
        const KitRow got = kitGetRow(row);
        EXPECT_EQ(std::get<int64_t>(got[0]), 17);
        EXPECT_EQ(std::get<std::string>(got[1]), "42");
        // Column 1 still holds the text 42 here, so this also shows that a NULL replaces an
        // earlier value.
        EXPECT_TRUE(cvStoreColumnValue(&statement_, cvMakeNullConstant(&statement_, 1), table->columns[1], &row));
        EXPECT_TRUE(row.IsNull(1));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

// A text that fits its column is stored by a copy; a longer one is still cut by the conversion, at most to the
// column's size.
TEST_F(StoreValueTest, TextsAreCopiedWhenTheyFitAndCutWhenLonger) {
    on(ctx_, [&] {
        CVTableDescriptor* table = kitTable("T");
        CVRowBuffer row(table);
        // Lengths 0, 3, 8, 9 and 29 lie on both sides of the limit of 8. All go into the same row
        // buffer, so each store also has to replace the text before it.
        const std::string cases[] = {"", "abc", "exactly8", "nine char", "a text longer than its column"};
        for (const std::string& text : cases) {
            // The count is two bytes, low byte first. Writing the high byte as 0 limits this
            // helper code to texts of at most 255 bytes.
            std::vector<uint8_t> counted = {static_cast<uint8_t>(text.size()), 0};
            counted.insert(counted.end(), text.begin(), text.end());
            EXPECT_TRUE(cvStoreColumnValue(&statement_,
                                           Constant(kCVVarchar, counted.data(), counted.size(),
                                                    static_cast<uint16_t>(text.size())),
                                           table->columns[1], &row));
            // For "nine char" the expected text is "nine cha"; for the shorter texts substr
            // returns them whole.
            EXPECT_EQ(std::get<std::string>(kitGetRow(row)[1]), text.substr(0, 8)) << text;
        }
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(StoreValueTest, AnUnconvertibleValueFailsAtItsPosition) {
    on(ctx_, [&] {
        CVTableDescriptor* table = kitTable("T");
        CVRowBuffer row(table);
        const uint8_t text[] = {3, 0, 'a', 'b', 'c'};
        // Unlike the text 17 above, abc has no reading as a number, so the conversion into the
        // integer column has to fail instead of storing something.
        EXPECT_FALSE(cvStoreColumnValue(&statement_, Constant(kCVVarchar, text, sizeof text, 3), table->columns[0], &row));
    });
    EXPECT_EQ(ctx_->sqlcode, -157) << errorText(ctx_);
}

}  // namespace
