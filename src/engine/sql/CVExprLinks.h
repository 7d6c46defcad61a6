// A pre-order walk over the links of an expression tree, for passes that may replace what a link holds.
#pragma once

#include <vector>

#include "engine/sql/CVExprNode.h"

// Calls visit(link) for every link below *link in pre-order; visit returns true to enter the node the link
// holds (after it may have replaced it). Value references and aliases are entered only when `throughRefs`.
template <typename Visit>
void cvForEachLink(CVExprNode** link, bool throughRefs, Visit& visit) {
    // The links still to walk, the next one last: a tree as deep as a long operator chain costs no stack of
    // the thread. The last link of each node is followed in the loop without being put aside, so that lists
    // (chained through `second`) and reference chains cost no room either.
    std::vector<CVExprNode**> pending;
    for (;;) {
        bool enter = *link != nullptr && visit(link);
        if (enter) {
            CVExprNode* n = *link;
            switch (n->kind) {
                case kCVNodeOperator:
                case kCVNodeListItem:
                case kCVNodeUnary:
                case kCVNodeSubqueryPredicate: {
                    auto* op = static_cast<CVOperator*>(n);
                    pending.push_back(&op->second);
                    link = &op->first;
                    continue;
                }
                case kCVNodeCase: {
                    auto* c = static_cast<CVCaseExpr*>(n);
                    // caseOperand points back at the first WHEN of its CASE, which the walk has already entered.
                    pending.push_back(&c->caseValue);
                    pending.push_back(&c->elseValue);
                    pending.push_back(&c->thenValue);
                    pending.push_back(&c->second);
                    link = &c->first;
                    continue;
                }
                case kCVNodeValueRef:
                    if (throughRefs) {
                        link = &static_cast<CVValueRef*>(n)->target;
                        continue;
                    }
                    break;
                case kCVNodeAlias:
                    if (throughRefs) {
                        link = &static_cast<CVAlias*>(n)->target;
                        continue;
                    }
                    break;
                default:
                    break;
            }
        }
        if (pending.empty())
            return;
        link = pending.back();
        pending.pop_back();
    }
}

// Calls visit(term) for each term of the chain of one binary operator (AND, OR) at node, left to right,
// whichever way the chain's tree leans (a node that is not of that operator is the one term); stops at the
// first call that answers false and answers whether none did. The chain costs no stack of the thread.
template <typename Visit>
bool cvEachChainTerm(CVExprNode* node, uint8_t op, Visit&& visit) {
    const auto link = [op](const CVExprNode* n) {
        return n != nullptr && n->kind == kCVNodeOperator && static_cast<const CVOperator*>(n)->op == op;
    };
    std::vector<CVExprNode*> pending{node};
    while (!pending.empty()) {
        CVExprNode* n = pending.back();
        pending.pop_back();
        if (link(n)) {
            pending.push_back(static_cast<CVOperator*>(n)->second);
            pending.push_back(static_cast<CVOperator*>(n)->first);
        } else if (!visit(n)) {
            return false;
        }
    }
    return true;
}

// Over the AND tree at *link: calls cut(term) for each term left to right (never null); a term it answers
// true for leaves the tree, and each AND left with one operand gives way to it (*link null when every term
// left). The walk costs no stack of the thread.
template <typename Cut>
void cvCutAndTerms(CVExprNode** link, Cut&& cut) {
    struct Step {
        CVExprNode** link;
        bool operandsDone;
    };
    std::vector<Step> pending{{link, false}};
    while (!pending.empty()) {
        const Step step = pending.back();
        CVExprNode* n = *step.link;
        if (n == nullptr) {
            pending.pop_back();
            continue;
        }
        if (n->kind == kCVNodeOperator && static_cast<CVOperator*>(n)->op == kCVOpAnd) {
            auto* a = static_cast<CVOperator*>(n);
            if (!step.operandsDone) {
                pending.back().operandsDone = true;
                pending.push_back({&a->second, false});
                pending.push_back({&a->first, false});
                continue;
            }
            if (a->first == nullptr)
                *step.link = a->second;
            else if (a->second == nullptr)
                *step.link = a->first;
        } else if (cut(n)) {
            *step.link = nullptr;
        }
        pending.pop_back();
    }
}
