// The widening table, common types and their lengths, NUMERIC precisions and display widths.
#include <gtest/gtest.h>

#include "engine/core/values/CVValueOptions.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

// Passes type codes and lengths straight to the promotion functions, with no SQL text compiled. A
// table of operand pairs drives cvCommonType; the other tests mostly pass lengths too, and for
// NUMERIC such a length is precision and scale packed by cvNumericSize. The value options outlive
// a single call, so the test that narrows them also resets them.
struct CommonCase {
    unsigned a, b, common;
};

class CommonTypeTest : public ::testing::TestWithParam<CommonCase> {};

TEST_P(CommonTypeTest, EitherOrderWhereTheRulesAreSymmetric) {
    const CommonCase& c = GetParam();
    EXPECT_EQ(cvCommonType(c.a, c.b), c.common) << c.a << "," << c.b;
}

// Smallint with unsigned int gives bigint because neither type can hold the other's range: one has
// negatives, the other reaches 4294967295. The result need not be the type the other widens to:
// time with timestamp gives time, although time widens to timestamp. Type 0 yields to the other
// operand.
INSTANTIATE_TEST_SUITE_P(
    Types, CommonTypeTest,
    ::testing::Values(
        CommonCase{kCVInteger, kCVSmallint, kCVInteger}, CommonCase{kCVSmallint, kCVInteger, kCVInteger},
        CommonCase{kCVTinyint, kCVSmallint, kCVSmallint}, CommonCase{kCVUnsignedSmallint, kCVInteger, kCVInteger},
        CommonCase{kCVUnsignedInt, kCVBigint, kCVBigint}, CommonCase{kCVInteger, kCVDouble, kCVDouble},
        CommonCase{kCVVarchar, kCVInteger, kCVNumeric}, CommonCase{kCVDate, kCVVarchar, kCVTimestampType},
        CommonCase{kCVTime, kCVTimestampType, kCVTime}, CommonCase{kCVBit, kCVUnsignedInt, kCVUnsignedInt},
        CommonCase{kCVSmallint, kCVUnsignedInt, kCVBigint}, CommonCase{kCVLongVarchar, kCVLongBinary, kCVLongBinary},
        CommonCase{0, kCVVarchar, kCVVarchar}, CommonCase{kCVFloat, kCVDouble, kCVDouble},
        CommonCase{kCVVarchar, kCVLongVarchar, kCVLongVarchar}, CommonCase{kCVLongVarchar, kCVVarchar, kCVLongVarchar},
        CommonCase{kCVBinary, kCVLongBinary, kCVLongBinary}, CommonCase{kCVLongBinary, kCVBinary, kCVLongBinary}));

TEST(TypePromotionTest, WideningTable) {
    // The target comes first and the source second, so this asks whether smallint fits bigint.
    EXPECT_TRUE(cvTypeWidensTo(kCVBigint, kCVSmallint));
    EXPECT_FALSE(cvTypeWidensTo(kCVSmallint, kCVInteger));
    EXPECT_TRUE(cvTypeWidensTo(kCVUnsignedBigint, kCVBit));
    EXPECT_FALSE(cvTypeWidensTo(kCVUnsignedInt, kCVSmallint));  // unsigned never takes a signed type
    EXPECT_TRUE(cvTypeWidensTo(0, kCVGeometry));                // every type widens to the NULL literal's
    EXPECT_TRUE(cvTypeWidensTo(kCVTimestampType, kCVTime));
    EXPECT_FALSE(cvTypeWidensTo(kCVDouble, kCVNumeric));
}

TEST(TypePromotionTest, NumericUnionFitsTheDatabaseMaximum) {
    // Integer digits and scale are maximised apart: 20-10 = 10 against 15-2 = 13, and 10 against
    // 2, so 13+10 gives precision 23.
    EXPECT_EQ(cvNumericUnionPrecision(cvNumericSize(20, 10), cvNumericSize(15, 2)), cvNumericSize(23, 10));
    CVValueOptions narrow;
    narrow.precision = 20;
    narrow.scale = 6;
    cvSetValueOptions(&narrow);
    // The 13 integer digits are kept and the scale pays for the limit: 20-13 leaves 7 of the 10
    // decimals.
    EXPECT_EQ(cvNumericUnionPrecision(cvNumericSize(20, 10), cvNumericSize(15, 2)), cvNumericSize(20, 7));
    // A lone size keeps its scale instead, so the integer digits drop from 22 to 17.
    EXPECT_EQ(cvFitNumeric(cvNumericSize(25, 3)), cvNumericSize(20, 3));
    cvSetValueOptions(nullptr);
}

TEST(TypePromotionTest, LengthsOfCommonTypes) {
    CVStatement statement;
    uint16_t length = 0;
    EXPECT_EQ(cvCommonTypeAndLength(&statement, kCVVarchar, kCVVarchar, 5, 12, &length, 0), kCVVarchar);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(cvCommonTypeAndLength(&statement, kCVInteger, kCVNumeric, 4, cvNumericSize(5, 2), &length, 0),
              kCVNumeric);
    EXPECT_EQ(length, cvNumericSize(12, 2));  // ten integer digits and the scale
    EXPECT_EQ(cvCommonTypeAndLength(&statement, kCVGeometry, kCVGeometry, 4326, 0, &length, 0), kCVGeometry);
    EXPECT_EQ(length, 32767);
    EXPECT_EQ(cvCommonTypeAndLength(&statement, kCVInteger, kCVSmallint, 4, 2, &length, 0), kCVInteger);
    EXPECT_EQ(length, 4);
}

TEST(TypePromotionTest, PrecisionsAndDisplayWidths) {
    CVStatement statement;
    EXPECT_EQ(cvNumericPrecisionOf(&statement, kCVInteger, 4, 0), 10);
    EXPECT_EQ(cvNumericPrecisionOf(&statement, kCVTinyint, 1, 0), 3);
    EXPECT_EQ(cvNumericPrecisionOf(&statement, kCVDouble, 8, 0), cvNumericSize(30, 6));
    // Ten digits, a sign and a decimal point.
    EXPECT_EQ(cvDisplayWidth(&statement, kCVNumeric, cvNumericSize(10, 2), 0), 12);
    EXPECT_EQ(cvDisplayWidth(&statement, kCVInteger, 4, 0), 11);
    EXPECT_EQ(cvDisplayWidth(&statement, kCVTimestampType, 8, 0), 28);  // "YYYY-MM-DD HH:NN:SS.SSS" + 5
    // 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(cvDisplayWidth(&statement, kCVUniqueIdentifier, 16, 0), 36);
}

TEST(TypePromotionTest, LongTypesHaveNoPrecisionAndLeaveThroughTheErrorExit) {
    CVStatement statement;
    // The source offset 7 comes back as position 8, counted from one.
    EXPECT_THROW(cvNumericPrecisionOf(&statement, kCVLongVarchar, 0, 7), CVCompileAbort);
    EXPECT_EQ(statement.error.sqlcode, -134);
    EXPECT_EQ(statement.error.errorPosition, 8);
    CVStatement other;
    EXPECT_THROW(cvNumericPrecisionOf(&other, kCVUniqueIdentifier, 16, 0), CVCompileAbort);
    EXPECT_EQ(other.error.sqlcode, -157);
}

}  // namespace
