// The grouping rules of a grouped query block: every column of the block's own tables that its select list,
// ORDER BY and HAVING use must stand inside an aggregate or be (part of) a GROUP BY expression, and no
// aggregate may stand inside another or in GROUP BY.
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVNodeMakers.h"

namespace {

bool isAggregateCall(const CVExprNode* n) {
    if (n->kind != kCVNodeOperator || (n->op != kCVOpCall && n->op != kCVOpCallDistinct))
        return false;
    const CVExprNode* head = static_cast<const CVOperator*>(n)->first;
    return head != nullptr && head->kind == kCVNodeAggregateRef;
}

bool isGroupExpression(CVStatement* st, CVSelectSource* block, CVExprNode* n) {
    for (CVListItem* g = block->groupBy; g != nullptr; g = g->Next())
        if (g->first != nullptr && cvExprSameAs(st, g->first, n))
            return true;
    return false;
}

// Walks a tree in pre-order; visit returns true to enter the node's children. The walk is finished when
// visit leaves through the error exit.
template <typename Visit>
void walkPre(CVExprNode* root, Visit visit) {
    if (root == nullptr)
        return;
    CVExprWalk walk;
    cvWalkStartPre(&walk, root);
    try {
        CVExprNode* n = cvWalkNextPre(&walk);
        while (n != nullptr)
            n = visit(n) ? cvWalkNextPre(&walk) : cvWalkSkipPre(&walk);
    } catch (const CVCompileAbort&) {
        cvWalkFinishPre(&walk);
        throw;
    }
}

// -150 at the first aggregate of the tree.
void checkNoAggregates(CVStatementCompiler* compiler, CVExprNode* tree) {
    walkPre(tree, [&](CVExprNode* n) {
        if (isAggregateCall(n))
            cvCompileFail(compiler->statement, kCVErrAggregateNotAllowed, n->position);
        return n->kind != kCVNodeSubqueryPredicate && n->kind != kCVNodeSubqueryColumn;
    });
}

void checkGrouped(CVStatementCompiler* compiler, CVSelectSource* block, CVExprNode* tree) {
    CVStatement* st = compiler->statement;
    walkPre(tree, [&](CVExprNode* n) {
        if (isAggregateCall(n)) {
            checkNoAggregates(compiler, static_cast<CVOperator*>(n)->second);
            return false;
        }
        if (n->kind == kCVNodeConstant || n->kind == kCVNodeHostVariable || n->kind == kCVNodeSubqueryPredicate)
            return false;
        if (isGroupExpression(st, block, n))
            return false;
        if (n->kind == kCVNodeColumnRef && cvScopeContains(block->input, static_cast<CVColumnRef*>(n)->source))
            cvCompileFail(st, kCVErrNotGrouped, n->position);
        return true;
    });
}

}  // namespace

void cvCheckGrouping(CVStatementCompiler* compiler, CVSelectSource* block) {
    for (CVListItem* i = block->items; i != nullptr; i = i->Next())
        checkGrouped(compiler, block, i->first);
    for (CVListItem* i = block->orderBy; i != nullptr; i = i->Next())
        checkGrouped(compiler, block, i->first);
    checkGrouped(compiler, block, block->having);
    if (block->input != nullptr && cvRowSourceKind(block->input->kind) == kCVRsFilter)
        checkNoAggregates(compiler, static_cast<CVFilterSource*>(block->input)->condition);
    // Each GROUP BY expression under its value reference: one brought by a select item's alias was typed
    // where aggregates may stand.
    for (CVListItem* g = block->groupBy; g != nullptr; g = g->Next()) {
        CVExprNode* e = g->first;
        if (e != nullptr && e->kind == kCVNodeValueRef)
            e = static_cast<CVValueRef*>(e)->target;
        checkNoAggregates(compiler, e);
    }
}
