#include "ExprHarness.h"

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVValue.h"

ExprHarness::ExprHarness(const std::string& expression, bool evaluate) {
    std::string text = "SELECT " + expression;
    cvPoolInit(&statement.pool);
    context_.statement = &statement;
    parsed = cvParseStatement(&context_, text.data(), text.size());
    if (!parsed) {
        compileCode = statement.error.sqlcode;
        return;
    }
    block_ = cvFirstSelectBlock(static_cast<CVSelectSource*>(statement.rootPlan));
    block_->selectFlags |= kCVSelectAggregatesAllowed;
    CVCompiler compiler;
    compiler.statement = &statement;
    compiler.block = block_;
    try {
        cvResolveTree(&compiler, reinterpret_cast<CVExprNode**>(&block_->items));
        cvTreeAssignSlots(&statement, &block_->items->first);
    } catch (const CVCompileAbort&) {
    }
    compileCode = statement.error.sqlcode;
    compilePosition = statement.error.errorPosition;
    for (int i = 0; i < statement.error.parmLength; ++i)
        compileParameters += statement.error.parms[i] == '\0' ? (i + 1 < statement.error.parmLength ? "," : "")
                                                              : std::string(1, statement.error.parms[i]);
    if (compileCode < 0 || !evaluate)
        return;
    area_.assign(statement.resultSize + 16, 0);
    statement.resultArea = area_.data();
    uint8_t before = cvCurrent().errorCount;
    cvExprListVisit(&statement, block_->items);
    runErrors = static_cast<uint8_t>(cvCurrent().errorCount - before);
    runCode = cvCurrent().context->sqlcode;
    runPosition = cvCurrent().context->ErrorPosition();
}

ExprHarness::~ExprHarness() {
    cvPoolRelease(&statement.pool);
}

CVExprNode* ExprHarness::root() const {
    return compileCode < 0 || block_ == nullptr ? nullptr : block_->items->first;
}

std::string ExprHarness::value() const {
    CVExprNode* node = root();
    if (node == nullptr)
        return "?";
    if (node->type == kCVTypeTruth) {
        if (node->flags & kCVNodeNull)
            return "UNKNOWN";
        return (node->flags & kCVNodeTrue) ? "TRUE" : "FALSE";
    }
    if (node->flags & kCVNodeNull)
        return "NULL";
    CVValue v;
    v.Set(statement.tempTableId, node->ValueAddress(const_cast<CVStatement*>(&statement)), node->type, node->length);
    char buffer[256];
    size_t length = 0;
    v.ToText(buffer, sizeof buffer, &length, true);
    return std::string(buffer, length);
}

CVContext ExprTest::context;

void ExprTest::SetUp() {
    context.Init();
    ASSERT_EQ(cvEngineInitMutex(&context), 1);
    cvEngineEnter(&context);
}

void ExprTest::TearDown() {
    cvEngineLeave();
    cvUnregisterContext();
}
