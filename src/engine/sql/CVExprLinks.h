// A pre-order walk over the links of an expression tree, for passes that may replace what a link holds.
#pragma once

#include "engine/sql/CVExprNode.h"

// Calls visit(link) for every link below *link in pre-order; visit returns true to enter the node the link
// holds (after it may have replaced it). Value references and aliases are entered only when `throughRefs`.
template <typename Visit>
void cvForEachLink(CVExprNode** link, bool throughRefs, Visit& visit) {
    // The last link of each node is followed in the loop rather than by a call, so that lists (chained
    // through `second`) and reference chains cost no stack however long they are.
    while (*link != nullptr && visit(link)) {
        CVExprNode* n = *link;
        switch (n->kind) {
            case kCVNodeOperator:
            case kCVNodeListItem:
            case kCVNodeUnary:
            case kCVNodeSubqueryPredicate: {
                auto* op = static_cast<CVOperator*>(n);
                cvForEachLink(&op->first, throughRefs, visit);
                link = &op->second;
                continue;
            }
            case kCVNodeCase: {
                auto* c = static_cast<CVCaseExpr*>(n);
                cvForEachLink(&c->first, throughRefs, visit);
                cvForEachLink(&c->second, throughRefs, visit);
                cvForEachLink(&c->thenValue, throughRefs, visit);
                cvForEachLink(&c->elseValue, throughRefs, visit);
                // caseOperand points back at the first WHEN of its CASE, which the walk has already entered.
                link = &c->caseValue;
                continue;
            }
            case kCVNodeValueRef:
                if (!throughRefs)
                    return;
                link = &static_cast<CVValueRef*>(n)->target;
                continue;
            case kCVNodeAlias:
                if (!throughRefs)
                    return;
                link = &static_cast<CVAlias*>(n)->target;
                continue;
            default:
                return;
        }
    }
}
