// The plan text of hand-built plans.
#include "engine/sql/CVPlanText.h"

#include <string>

#include "PlanFixture.h"

namespace {

// Each test builds row sources by hand, sets the fields the text depends on and compares what
// cvPlanToText writes with a literal. Text supplies the buffer and hands back both the text and
// the returned length, which counts the terminating NUL.
class PlanTextTest : public PlanTest {
  protected:
    std::string Text(CVRowSource* root, uint16_t size = 200, uint16_t* length = nullptr) {
        // The '#' fill makes a missing terminator show: c_str() would then run on into the filler
        // and the comparison would fail.
        std::string buffer(size, '#');
        uint16_t n = cvPlanToText(root, buffer.data(), size);
        if (length != nullptr)
            *length = n;
        return std::string(buffer.c_str());
    }
};

TEST_F(PlanTextTest, EmptyPlanIsEmptyText) {
    uint16_t length = 0;
    EXPECT_EQ(Text(nullptr, 100, &length), "<empty>");
    // Seven characters of "<empty>" plus the NUL.
    EXPECT_EQ(length, 8);
    auto* block = cvStatementNew<CVSelectSource>(&st_, kCVRsSelect, nullptr);
    EXPECT_EQ(Text(block), "<empty>");
    EXPECT_EQ(cvPlanToText(block, nullptr, 0), 8) << "without a buffer only the length";
}

TEST_F(PlanTextTest, OperatorsPrintByTheirFormats) {
    MakeTable("T", {1, 2, 3});
    MakeTable("A", {1});
    on(ctx_, [&] {
        CVTableScanSource* t = Scan("T");
        CVTableScanSource* a = Scan("A");
        auto* filter = cvStatementNew<CVFilterSource>(&st_, a, nullptr);
        auto* join = cvStatementNew<CVJoinSource>(&st_, t, filter, nullptr);
        auto* block = cvStatementNew<CVSelectSource>(&st_, kCVRsSelect, join);
        EXPECT_EQ(Text(block), "join[scan(T,pk),filter[scan(A,pk)]]") << "the root prints only its input";

        // A nonzero row count is printed after the operator's name. Both changes stay on t, so the
        // last expectation of this test sees them again.
        t->rowsReturned = 12;
        t->scanOrder = 1;
        EXPECT_EQ(Text(t), "scan:12(T)") << "row-id order has no index name";

        auto** branches = static_cast<CVRowSource**>(cvStatementAlloc(&st_, 2 * sizeof(CVRowSource*)));
        branches[0] = cvStatementNew<CVDummySource>(&st_);
        branches[1] = cvStatementNew<CVCountStarSource>(&st_, Handle("A"));
        auto* u = cvStatementNew<CVUnionAllSource>(&st_, branches, uint16_t{2}, true);
        auto* limit = cvStatementNew<CVRowLimitSource>(&st_, u, 1u, 5u);
        limit->rowsReturned = 3;
        EXPECT_EQ(Text(limit), "rowlimit:3[union-all[dummy,count(*)]]");

        // The scan copied here is a fresh one, so neither the count of 12 nor the changed order of
        // t carries over.
        auto* range = cvStatementNew<CVIndexScanSource>(&st_, *Scan("T"));
        auto* sub = cvStatementNew<CVSelectSource>(&st_, kCVRsSubquery, range);
        auto* outer = cvStatementNew<CVOuterJoinSource>(&st_, a, sub, nullptr);
        EXPECT_EQ(Text(outer), "lojoin[scan(A,pk),sub-query[index-scan(T,pk)]]");

        // Sub-query blocks chained from the root print on lines of their own.
        block->nextSubquery = cvStatementNew<CVSelectSource>(&st_, kCVRsSubquery, cvStatementNew<CVDummySource>(&st_));
        // The join is the one printed first, but t now shows its count and no index name.
        EXPECT_EQ(Text(block), "join[scan:12(T),filter[scan(A,pk)]]\n  sub-query[dummy]");
    });
}

TEST_F(PlanTextTest, ShortBufferStillReportsTheFullLength) {
    MakeTable("T", {1});
    on(ctx_, [&] {
        CVTableScanSource* t = Scan("T");
        const std::string full = "scan(T,pk)";
        uint16_t length = 0;
        // Four bytes hold three characters and the NUL, while the length is still 11, ten
        // characters and the NUL.
        EXPECT_EQ(Text(t, 4, &length), "sca");
        EXPECT_EQ(length, full.size() + 1);
        EXPECT_EQ(Text(t, 1, &length), "");
        EXPECT_EQ(length, full.size() + 1);
        EXPECT_EQ(cvPlanToText(t, nullptr, 0), full.size() + 1);
        // Exactly 11 bytes is the smallest buffer that cuts nothing off.
        EXPECT_EQ(Text(t, static_cast<uint16_t>(full.size() + 1)), full);
    });
}

}  // namespace
