// Typing and evaluation of expressions without a table: each case is "SELECT <expr>" resolved, given its
// slots and evaluated once.
#include <cstring>
#include <ostream>

#include "ExprHarness.h"
#include "engine/core/values/CVValueOptions.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

struct ValueCase {
    const char* expression;
    uint8_t type;
    const char* value;
};
// Test names show the expression (GoogleTest would otherwise print the bytes, padding included).
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.expression;
}

class ExprValueTest : public ExprTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExprValueTest, TypesAndComputes) {
    const ValueCase& c = GetParam();
    ExprHarness h(c.expression);
    ASSERT_TRUE(h.parsed) << c.expression;
    ASSERT_EQ(h.compileCode, 0) << c.expression << " " << h.compileParameters;
    EXPECT_EQ(h.runCode, 0) << c.expression;
    EXPECT_EQ(h.root()->type, c.type) << c.expression;
    EXPECT_EQ(h.value(), c.value) << c.expression;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ExprValueTest,
    ::testing::Values(ValueCase{"2 * 3", kCVInteger, "6"},  // smallint * smallint is integer
                      ValueCase{"32767 * 2", kCVInteger, "65534"},
                      ValueCase{"CAST(1 AS integer) + CAST(2 AS unsigned smallint)", kCVBigint, "3"},
                      ValueCase{"CAST(4000000000 AS unsigned int) + CAST(1 AS integer)", kCVBigint, "4000000001"},
                      ValueCase{"'a' + 'b'", kCVVarchar, "ab"}, ValueCase{"1 + 2.5", kCVNumeric, "3.5"},
                      ValueCase{"CAST(1 AS double) + 2", kCVDouble, "3"},
                      ValueCase{"-(-32767)", kCVSmallint, "32767"}));

INSTANTIATE_TEST_SUITE_P(
    ThreeValuedLogic, ExprValueTest,
    ::testing::Values(
        ValueCase{"(NULL = 1) AND (1 = 0)", kCVTypeTruth, "FALSE"},
        ValueCase{"(NULL = 1) OR (1 = 1)", kCVTypeTruth, "TRUE"},
        ValueCase{"(NULL = 1) AND (1 = 1)", kCVTypeTruth, "UNKNOWN"},
        ValueCase{"NOT (NULL = 1)", kCVTypeTruth, "UNKNOWN"}, ValueCase{"(NULL = 1) IS UNKNOWN", kCVTypeTruth, "TRUE"},
        ValueCase{"(1 = 1) IS FALSE", kCVTypeTruth, "FALSE"}, ValueCase{"NULL IS NULL", kCVTypeTruth, "TRUE"},
        ValueCase{"IF NULL = 1 THEN 'x' ELSE 'y' ENDIF", kCVVarchar, "NULL"},
        ValueCase{"CASE WHEN NULL = 1 THEN 'x' ELSE 'y' END", kCVVarchar, "y"},
        ValueCase{"CASE 2 WHEN 1 THEN 'one' WHEN 2 THEN 'two' END", kCVVarchar, "two"},
        ValueCase{"CASE 3 WHEN 1 THEN 'one' WHEN 2 THEN 'two' END", kCVVarchar, "NULL"},
        ValueCase{"'ab' || NULL", kCVVarchar, "ab"}, ValueCase{"NULL || NULL", kCVVarchar, "NULL"},
        ValueCase{"2 IN (1, 2, 3)", kCVTypeTruth, "TRUE"}, ValueCase{"5 IN (1, NULL)", kCVTypeTruth, "UNKNOWN"},
        ValueCase{"'abc' LIKE 'a%'", kCVTypeTruth, "TRUE"}, ValueCase{"'abc' LIKE NULL", kCVTypeTruth, "UNKNOWN"},
        ValueCase{"2 BETWEEN 1 AND 3", kCVTypeTruth, "TRUE"}));

INSTANTIATE_TEST_SUITE_P(
    Division, ExprValueTest,
    ::testing::Values(ValueCase{"7 / 2", kCVSmallint, "3"}, ValueCase{"-7 / 2", kCVSmallint, "-3"},
                      ValueCase{"7.5 % 0.0", kCVNumeric, "NULL"},  // NUMERIC remainder by zero is NULL
                      ValueCase{"-7 % 3", kCVSmallint, "-1"},      // the remainder takes the dividend's sign
                      ValueCase{"7 % -3", kCVSmallint, "1"}, ValueCase{"-7.5 % 2", kCVNumeric, "-1.5"},
                      ValueCase{"1.0 / 3", kCVNumeric, ".33"},
                      // The smallest value by -1: the quotient leaves the type, the remainder is 0 at every width.
                      ValueCase{"0x80000000 % -1", kCVInteger, "0"}, ValueCase{"(-32767 - 1) % -1", kCVSmallint, "0"}));

INSTANTIATE_TEST_SUITE_P(Calls, ExprValueTest,
                         ::testing::Values(ValueCase{"coalesce(NULL, 'a', 'b')", kCVVarchar, "a"},
                                           ValueCase{"ifnull(NULL, 'a', 'b')", kCVVarchar, "a"},
                                           ValueCase{"ifnull('x', 'a', 'b')", kCVVarchar, "b"},
                                           ValueCase{"nullif(1, 1)", kCVSmallint, "NULL"},
                                           ValueCase{"nullif(1, NULL)", kCVSmallint, "1"},
                                           ValueCase{"string('a', NULL, 'b')", kCVVarchar, "ab"},
                                           ValueCase{"argn(2, 'x', 'y', 'z')", kCVVarchar, "y"},
                                           ValueCase{"datalength(CAST(1 AS double))", kCVInteger, "8"},
                                           ValueCase{"datalength('abc')", kCVInteger, "3"},
                                           ValueCase{"greater(3, 5)", kCVSmallint, "5"},
                                           ValueCase{"lesser(3, 5)", kCVSmallint, "3"},
                                           ValueCase{"convert(integer, '12') + 1", kCVInteger, "13"}));

struct ErrorCase {
    const char* expression;
    int32_t code;
    int32_t position;  // 1-based, 0: not checked
    bool atCompile;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.expression;
}

class ExprErrorTest : public ExprTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ExprErrorTest, ReportsTheError) {
    const ErrorCase& c = GetParam();
    ExprHarness h(c.expression);
    ASSERT_TRUE(h.parsed) << c.expression;
    if (c.atCompile) {
        EXPECT_EQ(h.compileCode, c.code) << c.expression;
        if (c.position != 0) {
            EXPECT_EQ(h.compilePosition, c.position) << c.expression;
        }
    } else {
        ASSERT_EQ(h.compileCode, 0) << c.expression << " " << h.compileParameters;
        EXPECT_EQ(h.runCode, c.code) << c.expression;
        if (c.position != 0) {
            EXPECT_EQ(h.runPosition, c.position) << c.expression;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Overflow, ExprErrorTest,
    ::testing::Values(ErrorCase{"30000 + 30000", -158, 8, false},  // smallint result: never a silent -5536
                      ErrorCase{"2147483647 + 1", -158, 8, false},
                      ErrorCase{"CAST(-2147483647 - 1 AS integer) / -1", -158, 14, false},
                      ErrorCase{"0x80000000 / -1", -158, 8, false}, ErrorCase{"-(-32767 - 1)", -158, 0, false},
                      ErrorCase{"CAST(9223372036854775807 AS bigint) * 2", -158, 0, false},
                      ErrorCase{"CAST(0 AS unsigned int) - CAST(1 AS unsigned int)", -158, 0, false}));

INSTANTIATE_TEST_SUITE_P(Runtime, ExprErrorTest,
                         ::testing::Values(ErrorCase{"7 / 0", -628, 12, false},  // at the divisor
                                           ErrorCase{"7 % 0", -628, 12, false}, ErrorCase{"7.5 / 0.0", -628, 14, false},
                                           ErrorCase{"CAST(1 AS double) / 0", -628, 28, false},
                                           ErrorCase{"CAST('x' AS integer)", -157, 13, false}));

INSTANTIATE_TEST_SUITE_P(
    Compile, ExprErrorTest,
    ::testing::Values(ErrorCase{"'abc' = 1", -157, 8, true},    // the constant is converted once, at compile time
                      ErrorCase{"? = ?", -156, 12, true},       // two markers in one comparison
                      ErrorCase{"?", -156, 8, true},            // a bare marker as a select item
                      ErrorCase{"(1 = 1) + 1", -157, 0, true},  // no rule takes a truth value
                      ErrorCase{"(1 = 1) || 'a'", -156, 0, true}, ErrorCase{"1 AND (1 = 1)", -156, 0, true},
                      ErrorCase{"IF 1 THEN 2 ENDIF", -131, 0, true}, ErrorCase{"CAST(1 AS time) + 1", -157, 0, true},
                      ErrorCase{"count(1, 2)", -154, 8, true}, ErrorCase{"nosuchfunction(1)", -148, 8, true},
                      ErrorCase{"count(DISTINCT 1) + sum(DISTINCT 2)", -863, 0, true},
                      ErrorCase{"list(1, ';', 'z')", -154, 0, true}, ErrorCase{"upper(DISTINCT 'a')", -156, 0, true},
                      ErrorCase{"convert(long varchar, 1)", -157, 0, true}));

TEST_F(ExprTest, IncompatibleConstantNamesTheTextAndTarget) {
    ExprHarness h("'abc' = 1");
    EXPECT_EQ(h.compileCode, -157);
    EXPECT_EQ(h.compileParameters, "abc,numeric");
    // The failed fold leaves nothing in the caller's context.
    EXPECT_EQ(context.sqlcode, 0);
}

TEST_F(ExprTest, IntegerComparedWithTextComparesAsNumeric) {
    ExprHarness h("CAST(12 AS integer) = '12.0'");
    ASSERT_EQ(h.compileCode, 0) << h.compileParameters;
    auto* cmp = static_cast<CVOperator*>(h.root());
    EXPECT_EQ(cmp->first->type, kCVNumeric);
    EXPECT_EQ(cmp->second->type, kCVNumeric);
    EXPECT_EQ(cmp->second->kind, kCVNodeConstant);  // folded
    EXPECT_EQ(h.value(), "TRUE");
}

TEST_F(ExprTest, IntegerPlusNumericWidensTheScale) {
    ExprHarness h("5 + 1.5");
    ASSERT_EQ(h.compileCode, 0);
    EXPECT_EQ(h.root()->type, kCVNumeric);
    EXPECT_EQ(h.root()->length, cvNumericSize(3, 1));
    EXPECT_EQ(h.value(), "6.5");
}

TEST_F(ExprTest, CommonNumericPrecisionFitsTheDatabaseMaximum) {
    const char* expression = "IF 1 = 1 THEN CAST(1 AS numeric(20,10)) ELSE CAST(2 AS numeric(15,2)) ENDIF";
    {
        ExprHarness h(expression, false);
        ASSERT_EQ(h.compileCode, 0);
        EXPECT_EQ(h.root()->length, cvNumericSize(23, 10));
    }
    CVValueOptions narrow;
    narrow.precision = 20;
    narrow.scale = 6;
    cvSetValueOptions(&narrow);
    ExprHarness h(expression, false);
    cvSetValueOptions(nullptr);
    ASSERT_EQ(h.compileCode, 0);
    EXPECT_EQ(h.root()->length, cvNumericSize(20, 7));
}

// A negated literal is folded into a constant of the literal's precision; a long literal's storage is larger
// than one loaded value, and the fold must neither read nor write past what it holds.
TEST_F(ExprTest, NegatedLongNumericLiteralsFold) {
    for (size_t digits : {60u, 120u, 131u, 136u, 137u, 140u}) {
        const std::string literal = "7" + std::string(digits - 1, '3');
        ExprHarness positive(literal.c_str());
        ExprHarness negated(("-" + literal).c_str());
        ASSERT_EQ(positive.compileCode, 0) << digits;
        ASSERT_EQ(negated.compileCode, 0) << digits;
        EXPECT_EQ(negated.root()->type, kCVNumeric) << digits;
        EXPECT_EQ(negated.value(), "-" + positive.value()) << digits;
    }
}

TEST_F(ExprTest, SumWidensNumericPrecision) {
    ExprHarness wide("sum(CAST(1 AS numeric(125,2)))", false);
    ASSERT_EQ(wide.compileCode, 0) << wide.compileParameters;
    EXPECT_EQ(wide.root()->length, cvNumericSize(127, 2));
    ExprHarness narrow("sum(CAST(1 AS numeric(12,2)))", false);
    ASSERT_EQ(narrow.compileCode, 0);
    EXPECT_EQ(narrow.root()->length, cvNumericSize(20, 2));
    EXPECT_TRUE(narrow.root()->flags & kCVNodeGroupLevel);
    EXPECT_TRUE(narrow.block()->selectFlags & kCVSelectGrouped);
}

TEST_F(ExprTest, MarkersTakeTheirTypeFromTheOtherOperand) {
    ExprHarness cmp("? = CAST('a' AS varchar(10))", false);
    ASSERT_EQ(cmp.compileCode, 0);
    CVExprNode* marker = static_cast<CVOperator*>(cmp.root())->first;
    EXPECT_EQ(marker->kind, kCVNodeHostVariable);
    EXPECT_EQ(marker->type, kCVVarchar);
    EXPECT_EQ(marker->length, 11);

    ExprHarness pattern("CAST('a' AS varchar(200)) LIKE ?", false);
    ASSERT_EQ(pattern.compileCode, 0);
    EXPECT_EQ(static_cast<CVOperator*>(pattern.root())->second->length, 256);
    ExprHarness shortPattern("CAST('a' AS varchar(20)) LIKE ?", false);
    EXPECT_EQ(static_cast<CVOperator*>(shortPattern.root())->second->length, 40);
}

TEST_F(ExprTest, CountStarAndListDefaults) {
    ExprHarness star("count(*)", false);
    ASSERT_EQ(star.compileCode, 0);
    auto* ref = static_cast<CVAggregateRef*>(static_cast<CVOperator*>(star.root())->first);
    EXPECT_EQ(ref->kind, kCVNodeAggregateRef);
    EXPECT_EQ(ref->argCount, 0);
    EXPECT_EQ(ref->startMode, 0);

    ExprHarness list("list('x')", false);
    ASSERT_EQ(list.compileCode, 0);
    auto* args = static_cast<CVListItem*>(static_cast<CVOperator*>(list.root())->second);
    ASSERT_NE(args->Next(), nullptr);
    auto* comma = static_cast<CVConstant*>(args->Next()->first);
    EXPECT_EQ(comma->type, kCVVarchar);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(comma->value) + 2, 1), ",");
}

TEST_F(ExprTest, AverageBecomesSumOverCount) {
    ExprHarness h("avg(CAST(1 AS double))", false);
    ASSERT_EQ(h.compileCode, 0) << h.compileParameters;
    auto* division = static_cast<CVOperator*>(h.root());
    EXPECT_EQ(division->op, kCVOpDivide);
    auto* sum = static_cast<CVOperator*>(division->first);
    auto* count = static_cast<CVOperator*>(division->second);
    // The count's integer is brought to double by a conversion above the call.
    if (count->kind == kCVNodeUnary)
        count = static_cast<CVOperator*>(count->first);
    EXPECT_EQ(static_cast<CVAggregateRef*>(sum->first)->startMode, 4);
    EXPECT_EQ(static_cast<CVAggregateRef*>(count->first)->startMode, 0);
    EXPECT_EQ(division->type, kCVDouble);
    EXPECT_TRUE(division->flags & kCVNodeGroupLevel);

    // Both halves of avg(DISTINCT x) are DISTINCT calls without a -863.
    ExprHarness distinct("avg(DISTINCT CAST(1 AS double))", false);
    EXPECT_EQ(distinct.compileCode, 0);
}

TEST_F(ExprTest, SubstrGetsItsDefaultLength) {
    ExprHarness h("substr('abc', 2)", false);
    ASSERT_EQ(h.compileCode, 0) << h.compileParameters;
    auto* call = static_cast<CVOperator*>(h.root());
    auto* args = static_cast<CVListItem*>(call->second);
    ASSERT_NE(args->Next()->Next(), nullptr);
    auto* third = static_cast<CVConstant*>(args->Next()->Next()->first);
    int32_t v = 0;
    std::memcpy(&v, third->value, 4);
    EXPECT_EQ(v, 65535);
    EXPECT_EQ(static_cast<CVFunctionRef*>(call->first)->argCount, 3);
    EXPECT_EQ(call->length, 3);
}

TEST_F(ExprTest, ConvertOfAConstantFolds) {
    ExprHarness h("convert(integer, '12')", false);
    ASSERT_EQ(h.compileCode, 0);
    ASSERT_EQ(h.root()->kind, kCVNodeConstant);
    EXPECT_EQ(h.root()->type, kCVInteger);
    int32_t v = 0;
    std::memcpy(&v, static_cast<CVConstant*>(h.root())->value, 4);
    EXPECT_EQ(v, 12);
    // An explicit CAST stays a node.
    ExprHarness cast("CAST('12' AS integer)", false);
    EXPECT_EQ(cast.root()->kind, kCVNodeUnary);
}

TEST_F(ExprTest, OperatorResultReusesTheSlotOfAnOperatorOperand) {
    ExprHarness h("(CAST(1 AS integer) + 2) + 3");
    ASSERT_EQ(h.compileCode, 0);
    auto* outer = static_cast<CVOperator*>(h.root());
    auto* inner = static_cast<CVOperator*>(outer->first);
    EXPECT_EQ(outer->resultOffset, inner->resultOffset);
    EXPECT_EQ(h.value(), "6");
    // A constant never offers its storage.
    ExprHarness constant("CAST(1 AS integer) + 2", false);
    EXPECT_NE(static_cast<CVOperator*>(constant.root())->resultOffset, 0u);
}

TEST_F(ExprTest, SlotReuseNeverOverwritesAnOperandStillNeeded) {
    // The outer concatenation has the inner one's type and length, but is built while the inner one is read.
    ExprHarness text("'' || ('a' || 'b')");
    ASSERT_EQ(text.compileCode, 0);
    auto* outer = static_cast<CVOperator*>(text.root());
    EXPECT_NE(outer->resultOffset, static_cast<CVOperator*>(outer->second)->resultOffset);
    EXPECT_EQ(text.value(), "ab");
    // A value read again through an alias (IN list, GREATER) keeps its own slot.
    ExprHarness in("(CAST(2 AS integer) * 3) IN (5, 6)");
    EXPECT_EQ(in.value(), "TRUE");
    ExprHarness greater("greater(CAST(2 AS integer) * 3, CAST(4 AS integer)) + 1");
    EXPECT_EQ(greater.value(), "7");
    ExprHarness bits("0x0F0F & 0xFF");
    EXPECT_EQ(bits.value(), "15");
}

TEST_F(ExprTest, EvaluationStopsAtTheFirstErrorOfARow) {
    ExprHarness h("7 / 0, 30000 + 30000");
    ASSERT_EQ(h.compileCode, 0);
    EXPECT_EQ(h.runCode, -628);
    EXPECT_EQ(h.runErrors, 1);
}

TEST_F(ExprTest, NotANumberIsOrderedAndNeverConvertedToAnInteger) {
    // Infinity minus infinity.
    const std::string nan = "(1e308 * 10 - 1e308 * 10)";
    ExprHarness equal(nan + " = " + nan);
    EXPECT_EQ(equal.value(), "TRUE");
    ExprHarness greater(nan + " > 1e308 * 10");
    EXPECT_EQ(greater.value(), "TRUE");
    ExprHarness less(nan + " < 1");
    EXPECT_EQ(less.value(), "FALSE");
    ExprHarness cast("CAST(" + nan + " AS integer)");
    EXPECT_LT(cast.runCode, 0);
    ExprHarness wide("CAST(" + nan + " AS bigint)");
    EXPECT_LT(wide.runCode, 0);
}

}  // namespace

namespace {

// A pattern whose program outgrows the fixed program area is still matched, never taken as FALSE.
TEST_F(ExprTest, LongLikePatternIsMatched) {
    std::string text(300, 'a');
    std::string pattern(299, 'a');
    for (const auto& [tail, expected] : {std::pair{std::string("%"), "TRUE"}, std::pair{std::string("b%"), "FALSE"}}) {
        std::string sql = "'" + text + "' LIKE '" + pattern + tail + "'";
        ExprHarness h(sql.c_str());
        ASSERT_TRUE(h.parsed);
        ASSERT_EQ(h.compileCode, 0) << h.compileParameters;
        EXPECT_EQ(h.runCode, 0);
        EXPECT_EQ(h.value(), expected) << tail;
    }
}

}  // namespace
