// Resolves, types and evaluates arbitrary bytes as the select list of "SELECT <bytes>" without a table: every
// path must end in a value or in an error block, never in a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

namespace {

CVContext& fuzzContext() {
    static CVContext ctx;
    static bool ready = [] {
        ctx.Init();
        return cvEngineInitMutex(&ctx) == 1;
    }();
    if (!ready)
        std::abort();
    return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVContext& ctx = fuzzContext();
    std::string text = "SELECT " + std::string(reinterpret_cast<const char*>(data), size);
    cvEngineEnter(&ctx);
    CVStatement statement;
    cvPoolInit(&statement.pool);
    CVParseContext context;
    context.statement = &statement;
    if (cvParseStatement(&context, text.data(), text.size()) && statement.rootPlan != nullptr) {
        auto* block = cvFirstSelectBlock(static_cast<CVSelectSource*>(statement.rootPlan));
        if (block != nullptr && block->items != nullptr) {
            block->selectFlags |= kCVSelectAggregatesAllowed;
            CVCompiler compiler;
            compiler.statement = &statement;
            compiler.block = block;
            bool ok = true;
            try {
                for (CVListItem* item = block->items; item != nullptr; item = item->Next()) {
                    CVExprNode* tree = item;
                    cvResolveTree(&compiler, &tree);
                    cvTreeAssignSlots(&statement, &item->first);
                }
            } catch (const CVCompileAbort&) {
                ok = false;
                if (statement.error.sqlcode >= 0)
                    std::abort();  // a failed compile always leaves its error
            }
            if (ok) {
                std::vector<uint8_t> area(statement.resultSize + 16, 0);
                statement.resultArea = area.data();
                cvExprListVisit(&statement, block->items);
            }
        }
    }
    cvPoolRelease(&statement.pool);
    cvEngineLeave();
    return 0;
}
