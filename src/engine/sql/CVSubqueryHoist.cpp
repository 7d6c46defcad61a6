// The terms of a sub-query's WHERE that read only the outer row, taken out of the sub-query.
//
// A package's generated finder that searches through a sub-query carries the outer table's pending filter
// inside it: x.l IN (SELECT y.a FROM y WHERE <x's pending filter> AND <y's filter>). Such a term makes the
// sub-query correlated, so that it is read again for every outer row, although the rows it finds depend on
// the outer row only through a test that is the same for all of them. Beside the sub-query, ANDed after
// it, the term is tested once per outer row and the sub-query reads nothing of the outer row: it is read
// once (CVSubqueryCache.cpp keeps its values), and the term (a look-up in the copy table) is tested only on
// the rows whose value the sub-query holds. AND is commutative in three-valued logic, and where nothing can
// fail the order of the tests changes no error.
//
// For a term p of the outer row and the sub-query's other terms q, with the predicate a top-level conjunct
// of a WHERE (where FALSE and UNKNOWN both reject the row), x IN (SELECT y FROM s WHERE p AND q) and
// p AND x IN (SELECT y FROM s WHERE q) accept the same rows: where p is TRUE the two sub-queries find the
// same rows; where p is FALSE or UNKNOWN the first finds none and is FALSE, and the second form is FALSE or
// UNKNOWN. EXISTS and every x <op> ANY alike (an empty sub-query makes each FALSE); never under NOT, nor for
// ALL (parsed as NOT ANY), whose empty sub-query is TRUE. A grouped sub-query or one with aggregates is left
// alone: an aggregate without GROUP BY gives a row even when p rejects every row.
//
// The two forms test their terms on other rows and in another order, so a term that could fail (a
// conversion, a division, a function) could raise an error in one form and not in the other. Only a
// sub-query whose every test cannot fail, with a comparison that cannot fail either, gives its terms away.
#include <vector>

#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVExprLinks.h"
#include "engine/sql/CVPlanner.h"
#include "engine/sql/CVSubqueryCache.h"

namespace {

constexpr uint8_t kHoistRunAnd = 7;  // the evaluator's AND, as the typing gives it

CVExprNode* andOfTerms(CVStatement* st, CVExprNode* first, CVExprNode* second) {
    if (first == nullptr)
        return second;
    if (second == nullptr)
        return first;
    auto* node = cvNewNode<CVOperator>(st, kCVOpAnd, first, second, first->position);
    node->type = kCVTypeTruth;
    node->length = 1;
    node->runOpcode = kHoistRunAnd;
    return node;
}

// The links of a conjunction's terms, left to right (the links still to see wait in a list, so that an
// AND chain of any length costs no stack).
void termLinks(CVExprNode** link, std::vector<CVExprNode**>* out) {
    std::vector<CVExprNode**> pending{link};
    while (!pending.empty()) {
        CVExprNode** l = pending.back();
        pending.pop_back();
        CVExprNode* n = *l;
        if (n != nullptr && n->kind == kCVNodeOperator && n->op == kCVOpAnd) {
            pending.push_back(&static_cast<CVOperator*>(n)->second);
            pending.push_back(&static_cast<CVOperator*>(n)->first);
        } else {
            out->push_back(l);
        }
    }
}

// A value the comparison reads as it stands: a column, a constant or a parameter.
bool comparedAsWritten(const CVExprNode* e) {
    return e != nullptr &&
           (e->kind == kCVNodeColumnRef || e->kind == kCVNodeConstant || e->kind == kCVNodeHostVariable);
}

// The predicate's sub-query block when the predicate may give terms away: EXISTS, or x <op> ANY whose
// comparison of x with the sub-query's select item cannot fail (plain values of one type); the block
// ungrouped, over a filter, and with every test that finds its rows unable to fail.
CVSelectSource* givingBlock(CVSubqueryPredicate* p) {
    CVSelectSource* block = p->block;
    if (block == nullptr || block->input == nullptr || cvRowSourceKind(block->input->kind) != kCVRsFilter ||
        (block->selectFlags & kCVSelectGrouped) || block->groupBy != nullptr || block->having != nullptr)
        return nullptr;
    if (p->op == kCVOpQuantified) {
        auto* comparison = static_cast<CVOperator*>(p->first);
        if (comparison == nullptr || comparison->kind != kCVNodeOperator || comparison->op < kCVOpGreater ||
            comparison->op > kCVOpNotEqual || block->items == nullptr)
            return nullptr;
        CVExprNode* x = comparison->first;
        CVExprNode* value = comparison->second;
        CVExprNode* item = block->items->first;
        if (!comparedAsWritten(x) || !comparedAsWritten(item) || value == nullptr ||
            value->kind != kCVNodeSubqueryColumn || static_cast<CVSubqueryColumn*>(value)->block != block ||
            (x->type & kCVTypeMask) != (item->type & kCVTypeMask) ||
            (value->type & kCVTypeMask) != (item->type & kCVTypeMask))
            return nullptr;
    } else if (p->op != kCVOpExists || p->first != nullptr) {
        return nullptr;
    }
    return cvSubqueryRowsCannotFail(block) ? block : nullptr;
}

// The sub-query blocks written in a term (not those nested in them), which were compiled with the giving
// block as their enclosing block: from now on they are enclosed by the block that the giving one was.
void reparentNested(CVExprNode* term, CVSelectSource* from) {
    auto visit = [from](CVExprNode** link) {
        CVExprNode* n = *link;
        CVSelectSource* b = nullptr;
        if (n->kind == kCVNodeSubqueryPredicate)
            b = static_cast<CVSubqueryPredicate*>(n)->block;
        else if (n->kind == kCVNodeSubqueryColumn && static_cast<CVSubqueryColumn*>(n)->scalar)
            b = static_cast<CVSubqueryColumn*>(n)->block;
        if (b != nullptr) {
            if (b->outerScope == from)
                b->outerScope = from->outerScope;
            if (b->previousBlock == from)
                b->previousBlock = from->previousBlock;
        }
        return true;
    };
    cvForEachLink(&term, true, visit);
}

// Takes the outer row's terms out of the predicate's sub-query; the predicate's replacement (the predicate
// ANDed with the terms after it), or the predicate when it keeps them all.
CVExprNode* giveTermsAway(CVStatement* st, CVSubqueryPredicate* p) {
    CVSelectSource* block = givingBlock(p);
    if (block == nullptr)
        return p;
    auto* filter = static_cast<CVFilterSource*>(block->input);
    std::vector<CVExprNode**> links;
    termLinks(&filter->condition, &links);
    CVExprNode* outer = nullptr;
    CVExprNode* kept = nullptr;
    for (CVExprNode** link : links) {
        CVExprNode* term = *link;
        if (term != nullptr && cvScopeSourceRefs(block, term) == 0 && cvConditionCannotFail(term)) {
            reparentNested(term, block);
            outer = andOfTerms(st, outer, term);
        } else {
            kept = andOfTerms(st, kept, term);
        }
    }
    if (outer == nullptr)
        return p;
    if (kept != nullptr)
        filter->condition = kept;
    else
        block->input = filter->input;
    return andOfTerms(st, p, outer);
}

}  // namespace

CVExprNode* cvWithOuterTermsOutside(CVStatementCompiler* compiler, CVExprNode* condition) {
    CVStatement* st = compiler->statement;
    if (st->kind != kCVStmtQuery || condition == nullptr)
        return condition;
    std::vector<CVExprNode**> links;
    termLinks(&condition, &links);
    for (CVExprNode** link : links)
        if ((*link)->kind == kCVNodeSubqueryPredicate)
            *link = giveTermsAway(st, static_cast<CVSubqueryPredicate*>(*link));
    return condition;
}
