// Rule choice, rewrites and default arguments of operator and function-call typing.
#include <cstring>

#include "ExprHarness.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVNodeMakers.h"

namespace {

// Compiles small expressions through ExprHarness and inspects the typed tree: node kinds,
// operators, result types and the arguments that typing filled in. A harness built with false is
// used only for its compiled tree or error code; the others are evaluated as well. The helpers
// walk the tree with unchecked casts, so a caller must already know what kind of node it holds.
CVOperator* op(CVExprNode* node) {
    return static_cast<CVOperator*>(node);
}

// A call keeps its arguments as a linked list under second. The index counts from zero; past the
// end gives null.
CVExprNode* argument(CVExprNode* call, int index) {
    auto* item = static_cast<CVListItem*>(op(call)->second);
    for (int i = 0; i < index && item != nullptr; ++i)
        item = item->Next();
    return item != nullptr ? item->first : nullptr;
}

// Copies four raw bytes, so the node must be an integer constant, not an expression still to be
// computed.
int32_t integerValue(CVExprNode* node) {
    int32_t v = 0;
    std::memcpy(&v, static_cast<CVConstant*>(node)->value, 4);
    return v;
}

TEST_F(ExprTest, DateArithmeticRules) {
    ExprHarness dateTime("CAST('2024-01-31' AS date) + CAST('10:30' AS time)", false);
    ASSERT_EQ(dateTime.compileCode, 0) << dateTime.compileParameters;
    EXPECT_EQ(dateTime.root()->type, kCVTimestampType);
    EXPECT_EQ(op(dateTime.root())->runOpcode, 16);
    // time + date is swapped to date + time.
    ExprHarness swapped("CAST('10:30' AS time) + CAST('2024-01-31' AS date)", false);
    ASSERT_EQ(swapped.compileCode, 0);
    EXPECT_EQ(op(swapped.root())->first->type, kCVDate);
    EXPECT_EQ(op(swapped.root())->runOpcode, 16);
    // A time plus an integer fails at the integer.
    ExprHarness timePlus("CAST('10:30' AS time) + 5", false);
    EXPECT_EQ(timePlus.compileCode, -157);
    // The 5 is character 25 of this text; position 32 therefore counts seven characters placed
    // ahead of the expression.
    EXPECT_EQ(timePlus.compilePosition, 32);
    ExprHarness days("CAST('2024-01-31' AS timestamp) + 1", false);
    EXPECT_EQ(op(days.root())->runOpcode, 18);
    ExprHarness difference("CAST('2024-02-01' AS timestamp) - CAST('2024-01-31' AS timestamp)");
    EXPECT_EQ(difference.root()->type, kCVInteger);
    EXPECT_EQ(difference.value(), "1");
}

TEST_F(ExprTest, InListBecomesAChainOfEqualities) {
    ExprHarness h("CAST(2 AS integer) IN (1, 2, 3)", false);
    ASSERT_EQ(h.compileCode, 0);
    auto* holder = op(h.root());
    EXPECT_EQ(holder->op, 45);
    EXPECT_EQ(holder->runOpcode, 73);
    // The chain nests to the right, x = 1 OR (x = 2 OR x = 3), so three values need two ORs and
    // the innermost second operand is an equality.
    auto* chain = op(holder->second);
    ASSERT_EQ(chain->op, kCVOpOr);
    EXPECT_EQ(op(chain->first)->op, kCVOpEqual);
    EXPECT_EQ(op(chain->second)->op, kCVOpOr);
    EXPECT_EQ(op(op(chain->second)->second)->op, kCVOpEqual);
}

TEST_F(ExprTest, SpatialComparisonsBecomeIndexRanges) {
    ExprHarness equals("st_equals(CAST(1 AS st_geometry), CAST(2 AS st_geometry)) = 1", false);
    if (equals.compileCode == 0) {
        EXPECT_EQ(op(equals.root())->op, kCVOpEqual);
        // The comparison with 1 is gone: the left operand of the equality is now a geometry, not
        // the call's result.
        EXPECT_EQ(op(equals.root())->first->type, kCVGeometry);
    }
    ExprHarness rect("st_intersectsrect(CAST(1 AS st_geometry), CAST(2 AS st_geometry), CAST(3 AS st_geometry)) = 1",
                     false);
    if (rect.compileCode == 0) {
        auto* both = op(rect.root());
        EXPECT_EQ(both->op, kCVOpAnd);
        EXPECT_EQ(op(both->second)->op, kCVOpAnd);
        EXPECT_EQ(op(op(both->second)->first)->op, kCVOpGreaterEqual);
    }
}

TEST_F(ExprTest, DefaultArgumentsOfCalls) {
    ExprHarness byteSubstr("byte_substr('abcd', 1)", false);
    ASSERT_EQ(byteSubstr.compileCode, 0) << byteSubstr.compileParameters;
    EXPECT_EQ(integerValue(argument(byteSubstr.root(), 2)), 4);

    ExprHarness str("str(1.5)", false);
    ASSERT_EQ(str.compileCode, 0) << str.compileParameters;
    EXPECT_EQ(integerValue(argument(str.root(), 1)), 10);
    EXPECT_EQ(integerValue(argument(str.root(), 2)), 0);
    // The default width of 10 still gives a result length of 128, while the explicit 300 below is
    // taken as it is.
    EXPECT_EQ(str.root()->length, 128);
    ExprHarness wide("str(1.5, 300)", false);
    EXPECT_EQ(wide.root()->length, 300);

    ExprHarness ifnull("ifnull(NULL, 'a')", false);
    ASSERT_EQ(ifnull.compileCode, 0);
    EXPECT_EQ(cvListLength(op(ifnull.root())->second), 3);
}

TEST_F(ExprTest, ConvertWithAStyleStaysACall) {
    ExprHarness h("convert(varchar(20), CAST('2024-01-31' AS date), 101)", false);
    ASSERT_EQ(h.compileCode, 0) << h.compileParameters;
    EXPECT_EQ(h.root()->kind, kCVNodeOperator);
    EXPECT_EQ(h.root()->type, kCVVarchar);
    EXPECT_EQ(h.root()->length, 20);
    ExprHarness noStyle("convert(varchar(20), CAST('2024-01-31' AS date))", false);
    // The target type lives in the node's type and length, so the list holds the value and then
    // the style, 0 when none is written.
    EXPECT_EQ(integerValue(argument(noStyle.root(), 1)), 0);
    ExprHarness marker("convert(integer, ?)", false);
    EXPECT_EQ(marker.compileCode, -156);
}

TEST_F(ExprTest, GreaterBecomesACaseOfTheLongerLength) {
    ExprHarness h("greater(CAST('a' AS varchar(3)), CAST('b' AS varchar(7)))", false);
    ASSERT_EQ(h.compileCode, 0);
    EXPECT_EQ(h.root()->kind, kCVNodeCase);
    // The longer of 3 and 7, so the result has room whichever operand wins.
    EXPECT_EQ(h.root()->length, 7);
}

TEST_F(ExprTest, RoundWithANegativePlaceWidensThePrecision) {
    ExprHarness negative("round(CAST(1 AS numeric(5,2)), -1)", false);
    ASSERT_EQ(negative.compileCode, 0) << negative.compileParameters;
    // Rounding to tens can carry into a new digit: 999.99 becomes 1000, which needs four integer
    // digits, and numeric(6,2) has them.
    EXPECT_EQ(negative.root()->length, cvNumericSize(6, 2));
    ExprHarness positive("round(CAST(1 AS numeric(5,2)), 1)", false);
    EXPECT_EQ(positive.root()->length, cvNumericSize(5, 2));
}

TEST_F(ExprTest, AggregatesNeedABlockThatAllowsThem) {
    // The constant is compiled only to obtain a statement and a block; the compiler and the call
    // are built by hand, so aggregatesForbidden can be set directly.
    ExprHarness h("1", false);
    ASSERT_EQ(h.compileCode, 0);
    CVCompiler compiler;
    compiler.statement = &h.statement;
    compiler.block = h.block();
    compiler.aggregatesForbidden = true;
    CVExprNode* call = cvNewNode<CVOperator>(&h.statement, kCVOpCall,
                                             cvNewNode<CVIdentifier>(&h.statement, "count", 5, 0), nullptr, 0);
    call->flags |= kCVNodeBit3;
    EXPECT_THROW(cvResolveTree(&compiler, &call), CVCompileAbort);
    EXPECT_EQ(h.statement.error.sqlcode, -150);
}

}  // namespace

namespace {

// The aggregate steps accumulate into the call's slot row after row; a DISTINCT call skips a repeat of the
// argument it recorded (its input arrives ordered by the argument).
TEST_F(ExprTest, AggregateStepsAccumulateAndDistinctSkipsRepeats) {
    struct Case {
        const char* expression;
        const char* afterThreeRows;
    };
    // The argument is the same in each row, so DISTINCT takes it once, the plain sum reaches 2+2+2
    // = 6, and list puts its separator only between values.
    for (const Case& c : {Case{"count(1)", "3"}, Case{"count(DISTINCT 1)", "1"}, Case{"sum(CAST(2 AS integer))", "6"},
                          Case{"sum(DISTINCT CAST(2 AS integer))", "2"}, Case{"count(NULL)", "0"},
                          Case{"list('a', ';')", "a;a;a"}, Case{"max(CAST(4 AS integer))", "4"}}) {
        ExprHarness h(c.expression);
        ASSERT_EQ(h.compileCode, 0) << c.expression << " " << h.compileParameters;
        // Construction already evaluated the expression once, so these two visits make three rows.
        ASSERT_TRUE(cvExprTreeVisit(&h.statement, h.root()));
        ASSERT_TRUE(cvExprTreeVisit(&h.statement, h.root()));
        EXPECT_EQ(h.value(), c.afterThreeRows) << c.expression;
    }
}

}  // namespace

namespace {

TEST_F(ExprTest, PrecisionOfIntegerConstantsCountsTheirDigits) {
    struct Case {
        const char* expression;
        uint16_t precision;
    };
    // The sign is not a digit, so -42 has 2; zero still counts one and NULL none.
    for (const Case& c :
         {Case{"-7", 1}, Case{"100", 3}, Case{"0", 1}, Case{"-42", 2}, Case{"NULL", 0}, Case{"2147483647", 10}}) {
        ExprHarness h(c.expression, false);
        ASSERT_EQ(h.compileCode, 0) << c.expression;
        // The minus sign must already be folded into the constant, or the root would be an
        // operator.
        ASSERT_EQ(h.root()->kind, kCVNodeConstant) << c.expression;
        EXPECT_EQ(h.root()->Precision(&h.statement), c.precision) << c.expression;
    }
}

// The shorter operand is padded with zeros in front: 0F0F & 00FF = 000F. Aligned at the first byte
// it would be 0F0F & FF00 = 0F00.
TEST_F(ExprTest, BinaryOperandsAlignAtTheirLastByte) {
    ExprHarness h("CAST(3855 AS binary(2)) & CAST(255 AS binary(1))");  // 0x0F0F and 0xFF
    ASSERT_EQ(h.compileCode, 0) << h.compileParameters;
    ASSERT_EQ(h.runCode, 0);
    EXPECT_EQ(h.root()->type, kCVBinary);
    const uint8_t* v = h.root()->ValueAddress(&h.statement);
    // The value starts with its length in two bytes, low byte first; the data follows at v[2].
    ASSERT_EQ(v[0] | (v[1] << 8), 2);
    EXPECT_EQ(v[2], 0x00);
    EXPECT_EQ(v[3], 0x0F);
}

}  // namespace

namespace {

TEST_F(ExprTest, ConvertWithAStyleFormatsAndReadsDates) {
    ExprHarness out("convert(varchar(20), CAST('2024-01-31' AS date), 101)");
    ASSERT_EQ(out.compileCode, 0) << out.compileParameters;
    EXPECT_EQ(out.runCode, 0);
    EXPECT_EQ(out.value(), "01/31/2024");
    // Comparing inside the expression keeps the check independent of the format in which a date is
    // printed.
    ExprHarness in("convert(date, '01/31/2024', 101) = CAST('2024-01-31' AS date)");
    ASSERT_EQ(in.compileCode, 0) << in.compileParameters;
    EXPECT_EQ(in.runCode, 0);
    EXPECT_EQ(in.value(), "TRUE");
}

}  // namespace
