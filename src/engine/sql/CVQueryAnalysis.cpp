// Query analysis before the planner exists: conditions stay where the parser put them (filters above the
// scans they test), a TOP / START AT window becomes a row limit over the block's input, and a plan that needs
// ordering, grouping or duplicate removal, which only temporary results can deliver, is marked so that running
// it reports -134 rather than answering wrongly (compiling it still checks and types everything).
#include "engine/sql/CVCompileStatement.h"

#include <cstring>

#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"

namespace {

constexpr int32_t kErrNotSupported = -134;

void refuse(CVStatement* st, uint16_t position, const char* what) {
    if (st->unsupportedFeature != nullptr)
        return;
    st->unsupportedFeature = what;
    st->unsupportedPosition = position;
}

void analyseBlock(CVStatement* st, CVSelectSource* block) {
    uint16_t position = block->items != nullptr ? block->items->position : block->starPosition;
    if (block->orderBy != nullptr)
        refuse(st, block->orderBy->position, "ORDER BY");
    if (block->selectFlags & kCVSelectDistinct)
        refuse(st, position, "DISTINCT");
    if ((block->selectFlags & kCVSelectGrouped) || block->groupBy != nullptr || block->having != nullptr)
        refuse(st, block->groupBy != nullptr ? block->groupBy->position : position, "GROUP BY");
    if (block->startRow != 0 && block->input != nullptr) {
        uint32_t first = block->startRow < 1 ? 1 : block->startRow;
        block->input = cvStatementNew<CVRowLimitSource>(st, block->input, first, block->rowCount);
        block->startRow = 0;
    }
}

}  // namespace

void cvAnalyseQuery(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    if (st->rootPlan == nullptr)
        return;
    // The blocks are collected first: the walk must not see the plan change under it.
    constexpr int kMaxBlocks = 256;
    CVSelectSource* blocks[kMaxBlocks];
    int count = 0;
    CVPlanWalk walk;
    cvPlanWalkStart(&walk, st->rootPlan);
    for (CVRowSource* r = cvPlanWalkNext(&walk); r != nullptr; r = cvPlanWalkNext(&walk)) {
        uint8_t k = cvRowSourceKind(r->kind);
        if ((k == kCVRsSelect || k == kCVRsSubquery) && count < kMaxBlocks)
            blocks[count++] = static_cast<CVSelectSource*>(r);
    }
    cvPlanWalkFinish(&walk);
    if (count == kMaxBlocks)
        cvCompileFail(st, kErrNotSupported, 0, "query blocks", std::strlen("query blocks"));
    for (int i = 0; i < count; ++i)
        analyseBlock(st, blocks[i]);
}
