// The plan operators run by hand-built plans over kit tables.
#include <string>

#include "PlanFixture.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVText.h"
#include "engine/core/values/CVCounted.h"
#include "engine/sql/CVPlanInternal.h"

namespace {

using Ints = std::vector<int32_t>;

// Adds nothing to PlanTest but a suite name of its own and a common base for the join and index
// fixtures below.
class PlanOperatorTest : public PlanTest {};

// A scan stands before the first row, on a row, or after the last one. Moving further out from
// either end must stay there and report that same end, and moving back in must begin with the
// nearest row.
TEST_F(PlanOperatorTest, ScanStaysAtEitherEndAndReadsBothWays) {
    MakeTable("T", {1, 2, 3});
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("T");
        CVColumnRef* id = Col(scan, 0);
        // An ASSERT inside the lambda leaves only the lambda, not the test function around it.
        ASSERT_EQ(Open(scan), kCVBeforeFirst);
        EXPECT_EQ(scan->Fetch(&cursor_, -1), kCVBeforeFirst) << "backward from before the first row";
        EXPECT_EQ(cvRowSourceGetState(scan, &cursor_), kCVBeforeFirst);
        int last = 0;
        EXPECT_EQ(Rows(scan, id, 1, &last), (Ints{1, 2, 3}));
        EXPECT_EQ(last, kCVAfterLast);
        EXPECT_EQ(scan->Fetch(&cursor_, 1), kCVAfterLast) << "forward from after the last row";
        // The forward pass ended after the last row, so the backward pass starts with 3 without
        // any reset.
        EXPECT_EQ(Rows(scan, id, -1, &last), (Ints{3, 2, 1}));
        EXPECT_EQ(last, kCVBeforeFirst);
        // A reset for backward reading places the scan after the last row, ready to fetch row 3.
        EXPECT_EQ(cvRowSourceReset(scan, &cursor_, -1), kCVAfterLast);
        EXPECT_EQ(Rows(scan, id, -1), (Ints{3, 2, 1}));
        // Three passes of three rows each. Fetches that hit an end are not counted, and the reset
        // does not clear the counter.
        EXPECT_EQ(scan->rowsReturned, 9u);
        EXPECT_FALSE(id->IsNullable(&st_));
        EXPECT_TRUE(Col(scan, 1)->IsNullable(&st_));
        EXPECT_EQ(cvRowSourceClose(scan, &cursor_), kCVClosed);
        EXPECT_EQ(cvRowSourceGetState(scan, &cursor_), kCVClosed);
        // The scan is already closed; clearing root_ keeps TearDown from closing it a second time.
        root_ = nullptr;
    });
}

// A skip returns 1 when it ends on a row and 0 when it runs off the end. The cursor's count tells
// how many fetches it really took.
TEST_F(PlanOperatorTest, SkipCountsEveryFetchInTheSkipCache) {
    MakeTable("T", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("T");
        CVColumnRef* id = Col(scan, 0);
        ASSERT_EQ(Open(scan), kCVBeforeFirst);
        // Counted from before the first row, so seven steps land on id 7.
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 7, false), 1);
        EXPECT_EQ(Read(id), 7);
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 0, false), 1) << "count 0 on a row";
        EXPECT_EQ(Read(id), 7);
        // The counter runs on over the cursor's life, so only the difference is compared.
        const uint32_t before = cursor_.count;
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 5, false), 0) << "5 over 3 remaining rows";
        EXPECT_EQ(cvRowSourceGetState(scan, &cursor_), kCVAfterLast);
        // Rows 8, 9 and 10 take three fetches and the one that finds the end is the fourth; the
        // skip stops there and does not try the fifth.
        EXPECT_EQ(cursor_.count - before, 4u);
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 1, false), 0) << "forward from after the last row";
        // A count of 0 only reports whether the cursor stands on a row: 1 earlier on id 7, 0 here
        // past the end.
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 0, false), 0);
        // Absolute moves count from the start, shortened by the remembered position.
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 4, true), 1);
        EXPECT_EQ(Read(id), 4);
        // The target lies behind the current row 4, so an absolute move must also work backward.
        EXPECT_EQ(cvRowSourceSkip(scan, &cursor_, 1, 3, true), 1);
        EXPECT_EQ(Read(id), 3);
    });
}

// The cursor has three slots for opened operators, filled in order of opening. A fourth operator
// opens and works normally but is not recorded, and closing it must not disturb the others.
TEST_F(PlanOperatorTest, OnlyThreeOpenedOperatorsAreRecorded) {
    on(ctx_, [&] {
        CVDummySource* d[4];
        for (auto*& s : d)
            s = cvStatementNew<CVDummySource>(&st_);
        // The four operators share one cursor, so they are laid out before its storage is sized;
        // resultSize covers them all only after the last layout.
        for (auto* s : d)
            cvPlanLayout(&st_, s);
        cursor_.state.assign(st_.resultSize, 0);
        for (auto* s : d)
            EXPECT_EQ(cvRowSourceOpen(s, &cursor_, 1), kCVBeforeFirst);
        EXPECT_EQ(cursor_.openSources[0], d[0]);
        EXPECT_EQ(cursor_.openSources[2], d[2]);
        EXPECT_EQ(cvRowSourceClose(d[3], &cursor_), kCVClosed);
        EXPECT_EQ(cursor_.openSources[2], d[2]) << "closing the unrecorded one only closes it";
        EXPECT_EQ(cvRowSourceClose(d[1], &cursor_), kCVClosed);
        // Closing a recorded operator empties its slot and does not move the later ones up.
        EXPECT_EQ(cursor_.openSources[1], nullptr);
        // Closing a null operator is answered with an error result instead of a crash.
        EXPECT_EQ(cvRowSourceClose(nullptr, &cursor_), kCVFetchError);
        // The dummy row: one row each way, no columns.
        EXPECT_EQ(d[0]->Fetch(&cursor_, 1), kCVOnRow);
        EXPECT_EQ(d[0]->Fetch(&cursor_, 1), kCVAfterLast);
        EXPECT_EQ(d[0]->Fetch(&cursor_, -1), kCVOnRow);
        EXPECT_EQ(d[0]->Fetch(&cursor_, -1), kCVBeforeFirst);
        CVColumnRef* none = Col(d[0], 0);
        // Asking for a column returns no flags and posts an error, which the next check reads.
        EXPECT_EQ(d[0]->GetColumnFlags(&st_, 0, none), 0);
        EXPECT_EQ(cvCurrentSqlCode(), -134) << "the dummy row has no columns";
    });
}

// An error posted before the open must stop it. The operator then stays closed, so nothing is held
// that would have to be undone.
TEST_F(PlanOperatorTest, OpenWithAnErrorPendingOpensNothing) {
    on(ctx_, [&] {
        CVDummySource* d = cvStatementNew<CVDummySource>(&st_);
        cvSetError(kCVErrInternal);
        EXPECT_EQ(Open(d), kCVFetchError);
        EXPECT_EQ(cvRowSourceGetState(d, &cursor_), kCVClosed);
    });
}

// A predicate evaluates to 1 for TRUE, 0 for UNKNOWN and -1 for FALSE. In these cases a
// conjunction equals the smallest of its operands: UNKNOWN AND FALSE is the smaller of 0 and -1,
// so FALSE.
TEST_F(PlanOperatorTest, ConjunctionIsThreeValued) {
    on(ctx_, [&] {
        // These are functions so that a fresh node is made at each use and no two trees share one.
        auto T = [&] { return Op(kCVOpEqual, Int(1), Int(1)); };
        auto F = [&] { return Op(kCVOpEqual, Int(1), Int(2)); };
        // A comparison with NULL is the simplest way to get UNKNOWN.
        auto U = [&] { return Op(kCVOpEqual, NullInt(), Int(1)); };
        // Built directly and not through Op, so the AND itself does not pass through type
        // resolution; its operands already have.
        auto And = [&](CVExprNode* a, CVExprNode* b) { return cvNewNode<CVOperator>(&st_, kCVOpAnd, a, b, 0); };
        // No plan is laid out or opened in this test, so it provides the area for intermediate
        // results itself. The vector must outlive the evaluation below.
        std::vector<uint8_t> area(64, 0);
        st_.resultArea = area.data();
        // A missing predicate counts as TRUE. The mixed cases have the FALSE on either side, so an
        // early stop at UNKNOWN on the left would show, and the nested ones put the inner AND on
        // each side.
        struct Case {
            const char* name;
            CVExprNode* predicate;
            int expected;
        } cases[] = {
            {"empty", nullptr, 1},
            {"TRUE", T(), 1},
            {"UNKNOWN", U(), 0},
            {"FALSE", F(), -1},
            {"TRUE AND UNKNOWN", And(T(), U()), 0},
            {"UNKNOWN AND FALSE", And(U(), F()), -1},
            {"FALSE AND UNKNOWN", And(F(), U()), -1},
            {"TRUE AND (TRUE AND TRUE)", And(T(), And(T(), T())), 1},
            {"(UNKNOWN AND TRUE) AND TRUE", And(And(U(), T()), T()), 0},
        };
        for (const Case& c : cases)
            EXPECT_EQ(cvEvalPredicate(&st_, c.predicate), c.expected) << c.name;
    });
}

// Only TRUE lets a row through; UNKNOWN is treated like FALSE.
TEST_F(PlanOperatorTest, FilterKeepsOnlyTrueRows) {
    MakeTable("T", {1, 2, 3, 4, 5});
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("T");
        auto* unknown = cvStatementNew<CVFilterSource>(&st_, scan, Op(kCVOpEqual, Col(scan, 1), NullInt()));
        ASSERT_EQ(Open(unknown), kCVBeforeFirst);
        EXPECT_EQ(unknown->Fetch(&cursor_, 1), kCVAfterLast) << "UNKNOWN for every row";
        cvRowSourceClose(unknown, &cursor_);

        CVTableScanSource* scan2 = Scan("T");
        // The predicate is id > 3, so 4 and 5 remain of the five rows.
        auto* even = cvStatementNew<CVFilterSource>(&st_, scan2, Op(kCVOpGreater, Col(scan2, 0), Int(3)));
        ASSERT_EQ(Open(even), kCVBeforeFirst);
        EXPECT_EQ(Rows(even, Col(scan2, 0)), (Ints{4, 5}));
        EXPECT_EQ(Rows(even, Col(scan2, 0), -1), (Ints{5, 4}));
        // Two rows per direction: the filter counts what it hands on, not the rows it read and
        // dropped.
        EXPECT_EQ(even->rowsReturned, 4u);
    });
}

// Gives the joins one outer row of each sort: A's 1 has two partners in B, 2 has none and 3 has
// one. E is empty, for the cases without any inner row.
class JoinTest : public PlanOperatorTest {
  protected:
    // The base SetUp comes first because it creates the database these tables go into.
    void SetUp() override {
        PlanOperatorTest::SetUp();
        MakeTable("A", {1, 2, 3});
        MakeTable("E", {});
        // B(id, v): v names the A row it belongs to.
        on(ctx_, [&] {
            // MakeTable would store v as ten times the id, which matches no row of A, so B is
            // filled by hand.
            kitCreateTable("B", {{"id", kCVInteger}, {"v", kCVInteger, 0, true}}, {KitIndex{{0}}});
            kitInsert("B", {int64_t{10}, int64_t{1}});
            kitInsert("B", {int64_t{11}, int64_t{1}});
            kitInsert("B", {int64_t{12}, int64_t{3}});
            cvCommit();
        });
    }
    // "a.b" pairs of the joined rows, the inner id -999 when NULL.
    std::vector<std::string> Pairs(CVRowSource* join, CVRowSource* a, CVRowSource* b, int direction = 1) {
        std::vector<std::string> out;
        // The references are bound to the two scans, not to the join: the join's Fetch moves both
        // scans, and the references then read whatever row each stands on.
        CVColumnRef* ai = Col(a, 0);
        CVColumnRef* bi = Col(b, 0);
        while (join->Fetch(&cursor_, direction) == kCVOnRow)
            out.push_back(std::to_string(Read(ai)) + "." + std::to_string(Read(bi)));
        return out;
    }
};

using Strs = std::vector<std::string>;

// The inner input is run again for every outer row, so the order is that of A with the partners of
// B inside it; backward reverses both levels.
TEST_F(JoinTest, InnerJoinPairsMatchingRowsAndEmptyInnerGivesNone) {
    on(ctx_, [&] {
        CVTableScanSource* a = Scan("A");
        CVTableScanSource* b = Scan("B");
        auto* join = cvStatementNew<CVJoinSource>(&st_, a, b, Op(kCVOpEqual, Col(b, 1), Col(a, 0)));
        ASSERT_EQ(Open(join), kCVBeforeFirst);
        EXPECT_EQ(Pairs(join, a, b), (Strs{"1.10", "1.11", "3.12"}));
        EXPECT_EQ(cvRowSourceGetState(join, &cursor_), kCVAfterLast);
        EXPECT_EQ(Pairs(join, a, b, -1), (Strs{"3.12", "1.11", "1.10"}));
        EXPECT_EQ(cvRowSourceClose(join, &cursor_), kCVClosed);

        CVTableScanSource* a2 = Scan("A");
        CVTableScanSource* e = Scan("E");
        auto* empty = cvStatementNew<CVJoinSource>(&st_, a2, e, nullptr);
        // No predicate would let every pair through, so the empty result here comes solely from E
        // having no rows.
        empty->noPredicate = 1;
        ASSERT_EQ(Open(empty), kCVBeforeFirst);
        EXPECT_EQ(empty->Fetch(&cursor_, 1), kCVAfterLast);
    });
}

// After the first partner the join goes on to the next outer row: 1.11 is left out, and row 2 is
// still dropped for lack of a partner.
TEST_F(JoinTest, FirstMatchOnlyTakesTheFirstInnerRow) {
    on(ctx_, [&] {
        CVTableScanSource* a = Scan("A");
        CVTableScanSource* b = Scan("B");
        auto* join = cvStatementNew<CVJoinSource>(&st_, a, b, Op(kCVOpEqual, Col(b, 1), Col(a, 0)));
        // Set before the open, so the whole run uses it.
        join->firstMatchOnly = 1;
        ASSERT_EQ(Open(join), kCVBeforeFirst);
        EXPECT_EQ(Pairs(join, a, b), (Strs{"1.10", "3.12"}));
    });
}

// An outer row without a partner is returned once with NULL for the inner columns. The inner input
// also runs out after 1.11, but row 1 has matched by then and must not be padded.
TEST_F(JoinTest, LeftOuterJoinPadsOnceAndOnlyWithoutMatch) {
    on(ctx_, [&] {
        CVTableScanSource* a = Scan("A");
        CVTableScanSource* b = Scan("B");
        auto* join = cvStatementNew<CVOuterJoinSource>(&st_, a, b, Op(kCVOpEqual, Col(b, 1), Col(a, 0)));
        ASSERT_EQ(Open(join), kCVBeforeFirst);
        EXPECT_EQ(Pairs(join, a, b), (Strs{"1.10", "1.11", "2.-999", "3.12"}));

        CVTableScanSource* a2 = Scan("A");
        CVTableScanSource* e = Scan("E");
        auto* empty = cvStatementNew<CVOuterJoinSource>(&st_, a2, e, nullptr);
        empty->noPredicate = 1;
        ASSERT_EQ(Open(empty), kCVBeforeFirst);
        // With an empty inner input each row of A is padded, even though there is no predicate
        // that could fail.
        EXPECT_EQ(Pairs(empty, a2, e), (Strs{"1.-999", "2.-999", "3.-999"}));
    });
}

// The window starts at row "first", counted from 1, and holds at most "count" rows: 3 and 2 give
// rows 3 and 4. The last row is first + count - 1 or the end of the input if that comes earlier,
// so 9 and 5 stop at row 10, not 13.
TEST_F(PlanOperatorTest, RowLimitReturnsItsWindowBothWays) {
    MakeTable("T", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The last two cases are empty for different reasons: one starts beyond the ten rows, the
    // other has a count of 0.
    struct Case {
        uint32_t first, count;
        Ints forward, backward;
    } cases[] = {
        {3, 2, {3, 4}, {4, 3}},   {1, 3, {1, 2, 3}, {3, 2, 1}},
        {9, 5, {9, 10}, {10, 9}},  // fewer rows than the window's end
        {12, 2, {}, {}},          {4, 0, {}, {}},
    };
    on(ctx_, [&] {
        for (const Case& c : cases) {
            CVTableScanSource* scan = Scan("T");
            auto* limit = cvStatementNew<CVRowLimitSource>(&st_, scan, c.first, c.count);
            ASSERT_EQ(Open(limit), kCVBeforeFirst);
            CVColumnRef* id = Col(scan, 0);
            EXPECT_EQ(Rows(limit, id), c.forward) << c.first << "," << c.count;
            // The limit has just run off the window's end, so going back must start with the last
            // row inside it, not the last row of the table.
            EXPECT_EQ(Rows(limit, id, -1), c.backward) << c.first << "," << c.count << " back from the end";
            // After a reset the end of the window has to be found anew, without a forward pass to
            // lead there.
            EXPECT_EQ(cvRowSourceReset(limit, &cursor_, -1), kCVAfterLast);
            EXPECT_EQ(Rows(limit, id, -1), c.backward) << c.first << "," << c.count << " after Reset backward";
            EXPECT_EQ(Rows(limit, id), c.forward) << c.first << "," << c.count << " forward again";
            cvRowSourceClose(limit, &cursor_);
        }
        // The last plan was closed in the loop, so TearDown has nothing to close.
        root_ = nullptr;
    });
}

// The empty table sits in the middle, so moving from one input to the next must pass over it in
// both directions without reporting an end.
TEST_F(JoinTest, UnionAllConcatenatesAroundAnEmptyInput) {
    on(ctx_, [&] {
        CVTableScanSource* parts[3] = {Scan("A"), Scan("E"), Scan("B")};
        // The arrays come from the statement's pool, like the operators, so they live as long as
        // the plan that points to them.
        auto** branches = static_cast<CVRowSource**>(cvStatementAlloc(&st_, 3 * sizeof(CVRowSource*)));
        auto** lists = static_cast<CVListItem**>(cvStatementAlloc(&st_, 3 * sizeof(CVListItem*)));
        for (int i = 0; i < 3; ++i) {
            branches[i] = parts[i];
            // One output list per input: column 0 of the union stands for the first item in the
            // list of whichever input is current.
            lists[i] = cvNewNode<CVListItem>(&st_, kCVOpSequence, Col(parts[i], 0), nullptr, 0);
        }
        auto* u = cvStatementNew<CVUnionAllSource>(&st_, branches, uint16_t{3}, true);
        // Must be set before the union's column is read or asked about, since it is resolved
        // through these lists.
        u->outputLists = lists;
        CVColumnRef* column = Col(u, 0);
        ASSERT_EQ(Open(u), kCVBeforeFirst);
        EXPECT_EQ(Rows(u, column), (Ints{1, 2, 3, 10, 11, 12}));
        // Backward runs the inputs from last to first and each of them from its end.
        EXPECT_EQ(Rows(u, column, -1), (Ints{12, 11, 10, 3, 2, 1}));
        EXPECT_EQ(cvRowSourceReset(u, &cursor_, -1), kCVAfterLast);
        EXPECT_EQ(Rows(u, column, -1), (Ints{12, 11, 10, 3, 2, 1}));
        // The column is id in all three inputs, and none of these takes NULL.
        EXPECT_FALSE(column->IsNullable(&st_));
    });
}

// A query block computes its outputs as part of Fetch, so the sums are ready when it returns: 1 +
// 10 and 2 + 20.
TEST_F(PlanOperatorTest, QueryBlockEvaluatesItsOutputs) {
    MakeTable("T", {1, 2});
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("T");
        auto* block = cvStatementNew<CVSelectSource>(&st_, kCVRsSelect, scan);
        CVExprNode* sum = Op(kCVOpAdd, Col(scan, 0), Col(scan, 1));
        block->outputs = cvNewNode<CVListItem>(&st_, kCVOpSequence, sum, nullptr, 0);
        st_.rootPlan = block;
        ASSERT_EQ(Open(block), kCVBeforeFirst);
        std::vector<int32_t> sums;
        while (block->Fetch(&cursor_, 1) == kCVOnRow) {
            int32_t v = 0;
            // Reads the slot directly. The fixture's Read would evaluate the expression itself and
            // so hide a Fetch that had not done it.
            std::memcpy(&v, sum->ValueAddress(&st_), 4);
            sums.push_back(v);
        }
        EXPECT_EQ(sums, (Ints{11, 22}));
        EXPECT_EQ(cvRowSourceGetState(block, &cursor_), kCVAfterLast);
    });
}

// The count must follow the reader's view of the table: five rows are stored at this moment, but
// two belong to an open transaction of another connection.
TEST_F(PlanOperatorTest, CountStarCountsOnlyVisibleRows) {
    MakeTable("T", {1, 2, 3});
    CVContext* other = newContext();
    connect(other, "plan.db");
    on(other, [] {
        kitInsert("T", {int64_t{4}, int64_t{40}});
        kitInsert("T", {int64_t{5}, int64_t{50}});
    });
    ASSERT_EQ(other->sqlcode, 0) << errorText(other);
    on(ctx_, [&] {
        auto* count = cvStatementNew<CVCountStarSource>(&st_, Handle("T"));
        // The operator writes its count into this slot, which needs its place in the result area
        // before the plan is laid out and opened.
        CVExprNode* result = cvNewNode<CVTypedSlot>(&st_, uint8_t{kCVInteger}, uint16_t{4}, uint16_t{0});
        cvTreeAssignSlots(&st_, &result);
        // Assigned only now, because the slot assignment takes the pointer by address.
        count->result = result;
        ASSERT_EQ(Open(count), kCVBeforeFirst);
        ASSERT_EQ(count->Fetch(&cursor_, 1), kCVOnRow);
        EXPECT_EQ(Read(result), 3) << "the other connection's uncommitted rows are not counted";
        // The count is a single row; a further fetch must not count again.
        EXPECT_EQ(count->Fetch(&cursor_, 1), kCVAfterLast);
        // The second argument caps the count: three rows are visible, and it stops at two.
        EXPECT_EQ(cvTableCountVisibleRows(kitTable("T"), 2), 2u);
    });
    // Ends the other connection's transaction, so its inserts do not stay pending into TearDown.
    on(other, [] { cvRollback(); });
}

// The keys 4 to 9 leave room on both sides, so bounds can fall inside the range, around it or
// beyond it.
class IndexScanTest : public PlanOperatorTest {
  protected:
    void SetUp() override {
        PlanOperatorTest::SetUp();
        MakeTable("T", {4, 5, 6, 7, 8, 9});
    }
    // Builds an index scan from a table scan. A null bound leaves that side open; the caller must
    // pass flags that agree with the operators.
    CVIndexScanSource* Range(uint8_t lowOp, CVConstant* low, uint8_t highOp, CVConstant* high, uint8_t flags) {
        CVTableScanSource* scan = Scan("T");
        auto* range = cvStatementNew<CVIndexScanSource>(&st_, *scan);
        // The bound refers to the index scan's own column, not to that of the table scan it was
        // made from, which is never opened.
        if (low != nullptr)
            range->lowerBound = Op(lowOp, Col(range, 0), low);
        if (high != nullptr)
            range->upperBound = Op(highOp, Col(range, 0), high);
        range->accessFlags = flags;
        return range;
    }
};

// Forward reading starts at the lower bound and stops at the upper one; backward swaps the roles.
// Each case therefore runs both ways, so either bound is tried as the start and as the end.
TEST_F(IndexScanTest, BoundsLimitTheRangeInBothDirections) {
    // For > and < the operator alone is not relied on: the exclusive flags are given with it. With
    // 5 and 7 excluded, 6 is left in both directions. The bounds 1 and 100 are not keys in the
    // table, so positioning must settle on the nearest key inside.
    struct Case {
        const char* name;
        uint8_t lowOp;
        int32_t low;
        uint8_t highOp;
        int32_t high;
        uint8_t flags;
        Ints forward, backward;
    } cases[] = {
        {">=5 <=7", kCVOpGreaterEqual, 5, kCVOpLessEqual, 7, 0, {5, 6, 7}, {7, 6, 5}},
        {">5 <7", kCVOpGreater, 5, kCVOpLess, 7, kCVAccessForwardExclusive | kCVAccessBackwardExclusive, {6}, {6}},
        {">=1 <=100", kCVOpGreaterEqual, 1, kCVOpLessEqual, 100, 0, {4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4}},
        {">=10 <=20", kCVOpGreaterEqual, 10, kCVOpLessEqual, 20, 0, {}, {}},
    };
    on(ctx_, [&] {
        for (const Case& c : cases) {
            CVIndexScanSource* range = Range(c.lowOp, Int(c.low), c.highOp, Int(c.high), c.flags);
            CVColumnRef* id = Col(range, 0);
            ASSERT_EQ(Open(range), kCVBeforeFirst);
            int last = 0;
            EXPECT_EQ(Rows(range, id, 1, &last), c.forward) << c.name;
            EXPECT_EQ(last, kCVAfterLast) << c.name;
            // The backward start must come from the upper bound, not from where the forward pass
            // stopped.
            EXPECT_EQ(cvRowSourceReset(range, &cursor_, -1), kCVAfterLast);
            EXPECT_EQ(Rows(range, id, -1, &last), c.backward) << c.name << " backward";
            EXPECT_EQ(last, kCVBeforeFirst) << c.name;
            cvRowSourceClose(range, &cursor_);
        }
        root_ = nullptr;
    });
}

// A comparison with NULL is never TRUE, so a NULL start key means an empty range and not an error.
// With the flag that allows such a start the scan does try to position on it.
TEST_F(IndexScanTest, NullStartKeyGivesNoRowsUnlessAllowed) {
    on(ctx_, [&] {
        CVIndexScanSource* range = Range(kCVOpGreaterEqual, NullInt(), kCVOpLessEqual, Int(7), 0);
        ASSERT_EQ(Open(range), kCVBeforeFirst);
        // The forward move found no row: the scan stands after the last one, as a result set reports it.
        EXPECT_EQ(range->Fetch(&cursor_, 1), kCVAfterLast);
        EXPECT_EQ(range->Fetch(&cursor_, 1), kCVAfterLast) << "still empty";
        EXPECT_EQ(cvRowSourceGetState(range, &cursor_), kCVAfterLast);
        // The empty result is reported by the end that lies in the direction of the move.
        EXPECT_EQ(range->Fetch(&cursor_, -1), kCVBeforeFirst) << "empty backward too";
        // Proves that the empty range came about without an error on the way.
        EXPECT_EQ(cvCurrentSqlCode(), 0);
        cvRowSourceClose(range, &cursor_);

        // Allowed to position, a NULL cannot go into the key column, which takes no NULL.
        CVIndexScanSource* allowed =
            Range(kCVOpGreaterEqual, NullInt(), kCVOpLessEqual, Int(7), kCVAccessNullStartPositions);
        ASSERT_EQ(Open(allowed), kCVBeforeFirst);
        EXPECT_EQ(allowed->Fetch(&cursor_, 1), kCVFetchError);
        EXPECT_EQ(cvCurrentSqlCode(), kCVErrNullNotAllowed);
    });
}

// A lookup is a range of one key. It still keeps the positions of a scan, so the row can be
// reached again from either side.
TEST_F(IndexScanTest, LookupReturnsAtMostOneRow) {
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("T");
        auto* lookup = cvStatementNew<CVIndexLookupSource>(&st_, *scan);
        // One equality serves as both bounds, so the same node is the start and the end of the
        // range.
        lookup->lowerBound = lookup->upperBound = Op(kCVOpEqual, Col(lookup, 0), Int(6));
        CVColumnRef* v = Col(lookup, 1);
        ASSERT_EQ(Open(lookup), kCVBeforeFirst);
        ASSERT_EQ(lookup->Fetch(&cursor_, 1), kCVOnRow);
        EXPECT_EQ(Read(v), 60);
        EXPECT_EQ(lookup->Fetch(&cursor_, 1), kCVAfterLast);
        ASSERT_EQ(lookup->Fetch(&cursor_, -1), kCVOnRow) << "backward from after the row finds it again";
        EXPECT_EQ(Read(v), 60);
        EXPECT_EQ(lookup->Fetch(&cursor_, -1), kCVBeforeFirst);
        cvRowSourceClose(lookup, &cursor_);

        CVTableScanSource* scan2 = Scan("T");
        auto* missing = cvStatementNew<CVIndexLookupSource>(&st_, *scan2);
        missing->lowerBound = missing->upperBound = Op(kCVOpEqual, Col(missing, 0), Int(100));
        ASSERT_EQ(Open(missing), kCVBeforeFirst);
        EXPECT_EQ(missing->Fetch(&cursor_, 1), kCVAfterLast);
    });
}

// Turns a LIKE pattern into two keys that enclose its matches. The last literal character is
// replaced by its neighbours: "abc%" gives "ab" plus the one before c, and "ab" plus the one after
// c. The result is 1 if there is a range and 0 if the pattern has no literal start.
TEST(LikePrefixRange, BuildsTheNeighbourKeysOfTheLiteralPrefix) {
    auto range = [](const std::string& pattern, std::string* low, std::string* high) {
        // A counted string is a two-byte length followed by the text, hence the two extra bytes
        // here.
        std::vector<uint8_t> p(pattern.size() + 2);
        cvCountedSetLength(p.data(), static_cast<uint16_t>(pattern.size()));
        std::memcpy(p.data() + 2, pattern.data(), pattern.size());
        // Room for the length and the ten bytes of key that the call below allows.
        uint8_t l[12] = {}, h[12] = {};
        int r = cvLikePrefixRange(10, l, 10, h, p.data());
        *low = std::string(reinterpret_cast<char*>(l + 2), cvCountedLength(l));
        *high = std::string(reinterpret_cast<char*>(h + 2), cvCountedLength(h));
        return r;
    };
    // The neighbours in the collation's order (the default one sorts without regard to case).
    auto neighbour = [](char c, bool after) {
        // The expected neighbours are computed with the character class and not written out,
        // because they depend on the collation.
        CVChar ch;
        ch.SetByte(static_cast<uint8_t>(c));
        EXPECT_EQ(after ? ch.Next() : ch.Prev(), 1);
        uint8_t bytes[4] = {};
        return std::string(reinterpret_cast<char*>(bytes), ch.Encode(bytes));
    };
    std::string low, high;
    EXPECT_EQ(range("abc%", &low, &high), 1);
    EXPECT_EQ(low, "ab" + neighbour('c', false));
    EXPECT_EQ(high, "ab" + neighbour('c', true));
    // The underscore ends the prefix just as % does, and the x behind it plays no part.
    EXPECT_EQ(range("ab_x", &low, &high), 1);
    EXPECT_EQ(low, "a" + neighbour('b', false));
    EXPECT_EQ(high, "a" + neighbour('b', true));
    EXPECT_EQ(range("%abc", &low, &high), 0) << "no literal prefix";
    EXPECT_EQ(range("", &low, &high), 0);
}

// The scan only narrows the range and does not test the pattern: abbz is returned although it does
// not match "abc%". Both enclosing keys are left out, so neither abb nor abd appears.
TEST_F(PlanOperatorTest, LikeScanReadsOnlyThePrefixRange) {
    on(ctx_, [&] {
        kitCreateTable("S", {{"name", kCVVarchar, 20}}, {KitIndex{{0}}});
        for (const char* n : {"ab", "abb", "abbz", "abc", "abcd", "abd", "abe", "b"})
            kitInsert("S", {std::string(n)});
        cvCommit();
        auto like = [&](const std::string& pattern) {
            CVTableScanSource* scan = cvStatementNew<CVTableScanSource>(&st_, Handle("S"));
            auto* l = cvStatementNew<CVLikeScanSource>(&st_, *scan);
            // Same as the width of the name column, so the two keys are built to fit it.
            l->keyLength = 20;
            std::vector<uint8_t> text(pattern.size() + 2);
            cvCountedSetLength(text.data(), static_cast<uint16_t>(pattern.size()));
            std::memcpy(text.data() + 2, pattern.data(), pattern.size());
            l->pattern = CVConstant::Create(&st_, 0, kCVVarchar, 20, text.data(), text.size());
            EXPECT_EQ(Open(l), kCVBeforeFirst);
            std::vector<std::string> names;
            while (l->Fetch(&cursor_, 1) == kCVOnRow) {
                // The names are text, while the fixture's Read copies a four-byte integer, so the
                // row is taken from the underlying scan.
                KitRow row = kitGetRow(*cvLeafScan(&cursor_, l)->Row());
                names.push_back(std::get<std::string>(row[0]));
            }
            cvRowSourceClose(l, &cursor_);
            return names;
        };
        using Names = std::vector<std::string>;
        EXPECT_EQ(like("abc%"), (Names{"abbz", "abc", "abcd"})) << "past abb, up to abd";
        // Without a literal prefix there is nothing to narrow, and the whole table is read in
        // index order.
        EXPECT_EQ(like("%c"), (Names{"ab", "abb", "abbz", "abc", "abcd", "abd", "abe", "b"}));
        root_ = nullptr;
    });
}

// Runs a table source without a compiled statement: it computes its own storage size and works on
// a cursor of its own.
TEST_F(PlanOperatorTest, TableCursorSourceRunsTheCoreOperations) {
    MakeTable("T", {1, 2, 3});
    on(ctx_, [&] {
        CVTableCursorSource source(Handle("T"), 0, kCVScanIndex);
        CVCursor cursor;
        // The storage must exist before the open, because the operator keeps its state there.
        cursor.state.assign(source.LayoutStorage(), 0);
        // There is no scan before the open, and none again after the close.
        EXPECT_EQ(source.Scan(&cursor), nullptr);
        ASSERT_EQ(cvRowSourceOpen(&source, &cursor, 1), kCVBeforeFirst);
        std::vector<int64_t> ids;
        while (source.Fetch(&cursor, 1) == kCVOnRow)
            ids.push_back(std::get<int64_t>(kitGetRow(*source.Row(&cursor))[0]));
        EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
        EXPECT_EQ(cvRowSourceReset(&source, &cursor, -1), kCVAfterLast);
        ASSERT_EQ(source.Fetch(&cursor, -1), kCVOnRow);
        // The position is also kept as a byte in the cursor's storage, which must agree with what
        // Fetch returned.
        EXPECT_EQ(cursor.state[cvLeafStateAt() + kCVLeafState], kCVOnRow);
        EXPECT_FALSE(source.CurrentRowGone(&cursor));
        // Closed by hand: source and cursor are locals that the fixture does not know of, and the
        // open scan must not outlive them.
        EXPECT_EQ(cvRowSourceClose(&source, &cursor), kCVClosed);
        EXPECT_EQ(source.Scan(&cursor), nullptr);
    });
}

// A keyset runs one plan for the keys and uses each key to fetch the matching row of the base
// table.
TEST_F(JoinTest, KeysetReadsTheBaseRowsThroughTheirKeys) {
    on(ctx_, [&] {
        // The key rows come from A (ids 1, 2, 3); the base table B is keyed 10, 11, 12: the keys plus 9.
        CVTableScanSource* keys = Scan("A");
        CVTableScanSource* base = Scan("B");
        auto** scans = static_cast<CVTableScanSource**>(cvStatementAlloc(&st_, sizeof(CVTableScanSource*)));
        scans[0] = base;
        // Ids 1, 2 and 3 become the keys 10, 11 and 12, which proves that the computed key is used
        // and not the row of A.
        CVExprNode* key = Op(kCVOpAdd, Col(keys, 0), Int(9));
        auto* list = cvNewNode<CVListItem>(&st_, kCVOpSequence, key, nullptr, 0);
        auto* keyset = cvStatementNew<CVKeysetSource>(&st_, keys, nullptr, uint16_t{1}, scans, list, nullptr);
        // Bound to the base scan, which the keyset positions; B's rows 10, 11 and 12 hold 1, 1 and
        // 3.
        CVColumnRef* v = Col(base, 1);
        ASSERT_EQ(Open(keyset), kCVBeforeFirst);
        EXPECT_EQ(Rows(keyset, v), (Ints{1, 1, 3}));
        EXPECT_EQ(ctx_->sqlcode, 0);
        EXPECT_FALSE(keyset->CurrentRowGone(&cursor_));
        EXPECT_EQ(cvRowSourceReset(keyset, &cursor_, 1), kCVBeforeFirst);
        ASSERT_EQ(keyset->Fetch(&cursor_, 1), kCVOnRow);
        EXPECT_EQ(Read(v), 1);
    });
}

// A reference to a union column stands for an expression in each input, so counting has to look
// into the output lists. The second list is id + v, which makes two references to B against one to
// A. The plan is never opened: only the trees are examined.
TEST_F(JoinTest, UnionColumnsCountTheReferencesOfEveryInput) {
    on(ctx_, [&] {
        CVTableScanSource* a = Scan("A");
        CVTableScanSource* b = Scan("B");
        auto** branches = static_cast<CVRowSource**>(cvStatementAlloc(&st_, 2 * sizeof(CVRowSource*)));
        auto** lists = static_cast<CVListItem**>(cvStatementAlloc(&st_, 2 * sizeof(CVListItem*)));
        branches[0] = a;
        branches[1] = b;
        lists[0] = cvNewNode<CVListItem>(&st_, kCVOpSequence, Col(a, 0), nullptr, 0);
        lists[1] = cvNewNode<CVListItem>(&st_, kCVOpSequence, Op(kCVOpAdd, Col(b, 0), Col(b, 1)), nullptr, 0);
        auto* u = cvStatementNew<CVUnionAllSource>(&st_, branches, uint16_t{2}, true);
        u->outputLists = lists;
        CVColumnRef* column = Col(u, 0);
        EXPECT_EQ(column->CountSourceRefs(a, nullptr), 1);
        EXPECT_EQ(column->CountSourceRefs(b, nullptr), 2);
    });
}

// Two matters on one cursor: an existence test beside an open scan, and a scan whose current row
// is deleted by someone else.
TEST_F(PlanOperatorTest, ExistsAndARowDeletedUnderTheScan) {
    MakeTable("T", {1, 2});
    MakeTable("E", {});
    CVContext* other = newContext();
    connect(other, "plan.db");
    // Declared outside the lambdas because the scan stays open while the other connection works.
    CVTableScanSource* scan = nullptr;
    on(ctx_, [&] {
        CVTableScanSource* empty = Scan("E");
        scan = Scan("T");
        // Must come before Open, which sizes the cursor's storage from the statement's total; laid
        // out later, the empty table's operator would have no room in it.
        cvPlanLayout(&st_, empty);
        ASSERT_EQ(Open(scan), kCVBeforeFirst);
        EXPECT_FALSE(cvRowSourceExists(empty, &cursor_));
        EXPECT_EQ(cursor_.openSources[1], nullptr) << "EXISTS closes what it opened";
        ASSERT_EQ(scan->Fetch(&cursor_, 1), kCVOnRow);
        EXPECT_FALSE(scan->CurrentRowGone(&cursor_));
    });
    on(other, [] {
        EXPECT_EQ(kitDeleteWhere("T", int64_t{1}), 1);
        cvCommit();
    });
    on(ctx_, [&] {
        // The scan still stands on id 1. It notices the deletion when asked, without being moved.
        EXPECT_TRUE(scan->CurrentRowGone(&cursor_)) << "deleted and committed by another connection";
        // Makes the columns of the vanished row read as NULL, even id, which takes no NULL in the
        // table.
        scan->SetNullRow(&cursor_);
        EXPECT_EQ(Read(Col(scan, 0)), -999);
        // The position survives the deletion: the next fetch goes on to id 2, and the row set to
        // NULL is no longer in effect.
        ASSERT_EQ(scan->Fetch(&cursor_, 1), kCVOnRow);
        EXPECT_EQ(Read(Col(scan, 0)), 2);
    });
}

}  // namespace
