// Column ranges extracted from conditions built by hand over kit tables, and the availability test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PlanFixture.h"
#include "engine/sql/CVColumnRanges.h"
#include "engine/sql/CVOperatorTyping.h"

namespace {

// Holds a small plan built by hand: a select block over a join of s and t. Ranges extracts the
// ranges for t from a condition, and Text turns them into a string to compare.
class ColumnRangesTest : public PlanTest {
  protected:
    void SetUp() override {
        PlanTest::SetUp();
        MakeTable("t", {1, 2, 3});
        MakeTable("s", {1});
        on(ctx_, [&] {
            t_ = Scan("t");
            s_ = Scan("s");
            // s and t stand under the same block, so a column of s is no bound for t unless s is
            // passed as available.
            join_ = cvStatementNew<CVJoinSource>(&st_, s_, t_, nullptr);
            block_ = cvStatementNew<CVSelectSource>(&st_, kCVRsSelect, join_);
        });
    }

    // The ranges of the condition for t, with the operators of `available` readable.
    CVRangeSet Ranges(CVExprNode* condition, std::vector<CVRowSource*> available = {}) {
        // The set outlives the compiler and the availability record, which end with the lambda.
        // Its entries point to expression nodes that Text follows later, so those nodes have to
        // belong to st_.
        CVRangeSet set;
        on(ctx_, [&] {
            CVCompiler compiler;
            compiler.statement = &st_;
            CVAvailability a;
            a.compiler = &compiler;
            a.target = t_;
            a.available = available.data();
            a.count = static_cast<uint16_t>(available.size());
            a.block = block_;
            cvRangesFromCondition(&a, &set, condition);
        });
        return set;
    }

    // "<column>:<lower>,<upper>" per entry, with "[" / "(" for an inclusive / exclusive bound, "-" for none
    // and "s" for a bound that is not a constant.
    std::string Text(const CVRangeSet& set) {
        std::string out;
        for (uint16_t i = 0; i < set.count; ++i) {
            const CVColumnRange& r = set.entries[i];
            // The bracket comes before the value on both sides, so an inclusive upper bound of 4
            // reads "[4". Without a bound the inclusive flag is not looked at. A bound other than
            // a constant has no value to read here and is written as "s".
            auto bound = [&](CVExprNode* b, bool inclusive) {
                if (b == nullptr)
                    return std::string("-");
                std::string v = b->kind == kCVNodeConstant ? std::to_string(Read(b)) : std::string("s");
                return (inclusive ? "[" : "(") + v;
            };
            if (!out.empty())
                out += " ";
            // For x > 1 AND y <= 4 the two entries give "0:(1,- 1:-,[4".
            out += std::to_string(r.column) + ":" + bound(r.lower, r.flags & kCVRangeLowerInclusive) + "," +
                   bound(r.upper, r.flags & kCVRangeUpperInclusive);
        }
        return out;
    }

    // Columns 0 and 1 of t_, the numbers that Text writes before the colon.
    CVExprNode* X() { return Col(t_, 0); }
    CVExprNode* Y() { return Col(t_, 1); }

    // Plain pointers into the plan of st_; the fixture does not delete them.
    CVTableScanSource* t_ = nullptr;
    CVTableScanSource* s_ = nullptr;
    CVJoinSource* join_ = nullptr;
    CVSelectSource* block_ = nullptr;
};

// A range may be wider than its condition but must not leave out a matching row. So AND may keep
// the looser of two constants, while OR has to cover both sides: x = 1 OR x = 2 gives 1 to 2, and
// a column bounded on one side alone gets no range.
TEST_F(ColumnRangesTest, ComparisonsCombineByAndAndOr) {
    struct Case {
        const char* what;
        // A function and not a node, because the nodes have to be built inside on(), which happens
        // in the loop below.
        std::function<CVExprNode*()> condition;
        const char* ranges;
    };
    const Case cases[] = {
        {"x > 5 AND x > 3: the looser constant stays",
         [&] { return Op(kCVOpAnd, Op(kCVOpGreater, X(), Int(5)), Op(kCVOpGreater, X(), Int(3))); }, "0:(3,-"},
        {"x >= 5 AND x > 5: exclusive",
         [&] { return Op(kCVOpAnd, Op(kCVOpGreaterEqual, X(), Int(5)), Op(kCVOpGreater, X(), Int(5))); }, "0:(5,-"},
        {"x < 5 AND x <= 7", [&] { return Op(kCVOpAnd, Op(kCVOpLess, X(), Int(5)), Op(kCVOpLessEqual, X(), Int(7))); },
         "0:-,[7"},
        {"x = 1 OR x = 2", [&] { return Op(kCVOpOr, Op(kCVOpEqual, X(), Int(1)), Op(kCVOpEqual, X(), Int(2))); },
         "0:[1,[2"},
        {"x = 1 OR y = 2", [&] { return Op(kCVOpOr, Op(kCVOpEqual, X(), Int(1)), Op(kCVOpEqual, Y(), Int(2))); }, ""},
        {"5 < x mirrors", [&] { return Op(kCVOpLess, Int(5), X()); }, "0:(5,-"},
        {"x > 1 AND y <= 4",
         [&] { return Op(kCVOpAnd, Op(kCVOpGreater, X(), Int(1)), Op(kCVOpLessEqual, Y(), Int(4))); }, "0:(1,- 1:-,[4"},
        {"x > NULL OR x > 5 has no bound",
         [&] { return Op(kCVOpOr, Op(kCVOpGreater, X(), NullInt()), Op(kCVOpGreater, X(), Int(5))); }, ""},
        {"(x = 1 AND y = 1) OR x = 3",
         [&] {
             // The left side bounds x and y by 1, the right side bounds x by 3. y has no bound on
             // the right and drops out; x widens to 1 to 3.
             return Op(kCVOpOr, Op(kCVOpAnd, Op(kCVOpEqual, X(), Int(1)), Op(kCVOpEqual, Y(), Int(1))),
                       Op(kCVOpEqual, X(), Int(3)));
         },
         "0:[1,[3"},
        {"x <> 1 and NOT x = 1 give nothing",
         [&] {
             // Both parts allow values below and above 1, which no single lower and upper bound
             // can express.
             return Op(kCVOpAnd, Op(kCVOpNotEqual, X(), Int(1)),
                       cvNewNode<CVUnaryOp>(&st_, kCVOpNot, Op(kCVOpEqual, X(), Int(1)), uint16_t{0}));
         },
         ""},
        {"x = y: the bound is the target itself", [&] { return Op(kCVOpEqual, X(), Y()); }, ""},
        {"t.x = s.id while s is not available", [&] { return Op(kCVOpEqual, X(), Col(s_, 0)); }, ""},
    };
    for (const Case& c : cases) {
        CVExprNode* condition = nullptr;
        on(ctx_, [&] { condition = c.condition(); });
        // No operator is passed as available, which is what the t.x = s.id case relies on.
        EXPECT_EQ(Text(Ranges(condition)), c.ranges) << c.what;
    }
}

TEST_F(ColumnRangesTest, AvailableOperatorsAndOuterReferencesGiveBounds) {
    CVExprNode* joined = nullptr;
    CVExprNode* outer = nullptr;
    on(ctx_, [&] {
        joined = Op(kCVOpEqual, X(), Col(s_, 0));
        // A table of an enclosing block: its row stands still while this block runs.
        CVTableScanSource* elsewhere = Scan("s");
        // This scan reads the same table as s_, but it is a separate operator outside block_. What
        // decides is the operator, not the table.
        outer = Op(kCVOpGreater, X(), Col(elsewhere, 0));
    });
    // An equality sets both bounds, inclusive. The same condition gives no range when s_ is not in
    // the list.
    EXPECT_EQ(Text(Ranges(joined, {s_})), "0:[s,[s");
    EXPECT_EQ(Text(Ranges(outer)), "0:(s,-");
}

TEST_F(ColumnRangesTest, ConversionsKeepingTheValueAreLookedThroughOthersAreNot) {
    CVExprNode* toDouble = nullptr;
    CVExprNode* toDoubleFraction = nullptr;
    CVExprNode* toSmallint = nullptr;
    CVExprNode* identity = nullptr;
    on(ctx_, [&] {
        // Used for building the conversions; Ranges makes a compiler of its own for the
        // extraction.
        CVCompiler compiler;
        compiler.statement = &st_;
        double five = 5;
        double fiveAndAHalf = 5.5;
        CVConstant* d = CVConstant::Create(&st_, 0, kCVDouble, 8, &five, sizeof five);
        CVConstant* f = CVConstant::Create(&st_, 0, kCVDouble, 8, &fiveAndAHalf, sizeof fiveAndAHalf);
        // A double holds every integer exactly; the bound 5.0 is the integer 5.
        toDouble = Op(kCVOpEqual, cvMakeConversion(&compiler, X(), kCVDouble, 8), d);
        // 5.5 is no integer: no bound an index seek could use.
        toDoubleFraction = Op(kCVOpEqual, cvMakeConversion(&compiler, X(), kCVDouble, 8), f);
        // A narrowing conversion may change values.
        toSmallint = Op(kCVOpEqual, cvMakeConversion(&compiler, X(), kCVSmallint, 2), Int(5));
        // The conversion goes to the type and length the column already has, so the value cannot
        // change.
        identity = Op(kCVOpEqual, cvMakeConversion(&compiler, X(), kCVInteger, 4), Int(5));
    });
    EXPECT_EQ(Text(Ranges(toDouble)), "0:[5,[5");
    EXPECT_EQ(Text(Ranges(toDoubleFraction)), "");
    EXPECT_EQ(Text(Ranges(toSmallint)), "");
    EXPECT_EQ(Text(Ranges(identity)), "0:[5,[5");
}

TEST_F(ColumnRangesTest, AtMostEightColumnsAreRecorded) {
    on(ctx_, [&] {
        kitCreateTable("wide",
                       {{"c0", kCVInteger},
                        {"c1", kCVInteger},
                        {"c2", kCVInteger},
                        {"c3", kCVInteger},
                        {"c4", kCVInteger},
                        {"c5", kCVInteger},
                        {"c6", kCVInteger},
                        {"c7", kCVInteger},
                        {"c8", kCVInteger}},
                       {KitIndex{{0}}});
        // t_ and block_->input have to change together: Ranges takes t_ as its target and block_
        // as the block around it. The join of SetUp is no longer part of the block after this.
        t_ = Scan("wide");
        block_->input = t_;
    });
    CVExprNode* chain = nullptr;
    on(ctx_, [&] {
        // Nine columns, one more than the eight that can be recorded.
        for (uint16_t c = 0; c < 9; ++c) {
            CVExprNode* cmp = Op(kCVOpEqual, Col(t_, c), Int(c));
            // The chain grows to the left, ((c0 AND c1) AND c2) and so on, so the comparison of c8
            // is the right operand of the topmost AND.
            chain = chain == nullptr ? cmp : Op(kCVOpAnd, chain, cmp);
        }
    });
    CVRangeSet set = Ranges(chain);
    ASSERT_EQ(set.count, kCVMaxRanges);
    // The ninth column is dropped and the entries recorded before it stay. Losing a range is
    // harmless to the result, as it just leaves that column unbounded.
    for (uint16_t i = 0; i < set.count; ++i)
        EXPECT_NE(set.entries[i].column, 8);
}

}  // namespace
