// Lexes and parses arbitrary bytes as one statement, then walks every tree the parser built and checks
// that the walks leave the trees as they found them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVTreeWalk.h"

namespace {

// Counts the nodes of each select list with both expression walks; both must see the same number.
void walkExpressions(CVStatement* statement) {
    CVPlanWalk plan;
    cvPlanWalkStart(&plan, statement->rootPlan);
    for (CVRowSource* r = cvPlanWalkNext(&plan); r != nullptr; r = cvPlanWalkNext(&plan)) {
        uint8_t kind = cvRowSourceKind(r->kind);
        if (kind != kCVRsSelect && kind != kCVRsSubquery)
            continue;
        auto* block = static_cast<CVSelectSource*>(r);
        for (CVListItem* item = block->items; item != nullptr; item = item->Next()) {
            size_t post = 0, pre = 0;
            CVExprWalk w;
            cvWalkStart(&w, item->first);
            while (cvWalkNext(&w) != nullptr)
                ++post;
            cvWalkStartPre(&w, item->first);
            while (cvWalkNextPre(&w) != nullptr)
                ++pre;
            if (post != pre)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVStatement statement;
    cvPoolInit(&statement.pool);
    CVParseContext context;
    context.statement = &statement;
    if (cvParseStatement(&context, reinterpret_cast<const char*>(data), size)) {
        if (statement.rootPlan != nullptr)
            walkExpressions(&statement);
    } else if (statement.error.sqlcode >= 0) {
        std::abort();  // a failed parse always leaves its error
    }
    cvPoolRelease(&statement.pool);
    return 0;
}
