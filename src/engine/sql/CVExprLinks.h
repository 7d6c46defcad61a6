// A pre-order walk over the links of an expression tree, for passes that may replace what a link holds.
#pragma once

#include "engine/sql/CVExprNode.h"

// Calls visit(link) for every link below *link in pre-order; visit returns true to enter the node the link
// holds (after it may have replaced it). Value references and aliases are entered only when `throughRefs`.
template <typename Visit>
void cvForEachLink(CVExprNode** link, bool throughRefs, Visit& visit) {
    if (*link == nullptr || !visit(link))
        return;
    CVExprNode* n = *link;
    switch (n->kind) {
        case kCVNodeOperator:
        case kCVNodeListItem:
        case kCVNodeUnary:
        case kCVNodeSubqueryPredicate: {
            auto* op = static_cast<CVOperator*>(n);
            cvForEachLink(&op->first, throughRefs, visit);
            cvForEachLink(&op->second, throughRefs, visit);
            break;
        }
        case kCVNodeCase: {
            auto* c = static_cast<CVCaseExpr*>(n);
            cvForEachLink(&c->first, throughRefs, visit);
            cvForEachLink(&c->second, throughRefs, visit);
            cvForEachLink(&c->thenValue, throughRefs, visit);
            cvForEachLink(&c->elseValue, throughRefs, visit);
            // caseOperand points back at the first WHEN of its CASE, which the walk has already entered.
            cvForEachLink(&c->caseValue, throughRefs, visit);
            break;
        }
        case kCVNodeValueRef:
            if (throughRefs)
                cvForEachLink(&static_cast<CVValueRef*>(n)->target, throughRefs, visit);
            break;
        case kCVNodeAlias:
            if (throughRefs)
                cvForEachLink(&static_cast<CVAlias*>(n)->target, throughRefs, visit);
            break;
        default:
            break;
    }
}
