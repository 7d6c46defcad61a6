#include "engine/sql/CVTreeWalk.h"

#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVRowSource.h"

namespace {

CVOperator* asOp(CVExprNode* n) {
    return static_cast<CVOperator*>(n);
}
bool marked(const CVExprNode* n) {
    return (n->flags & kCVNodeWalkMark) != 0;
}
void setMark(CVExprNode* n) {
    n->flags |= kCVNodeWalkMark;
}
void clearMark(CVExprNode* n) {
    n->flags &= static_cast<uint8_t>(~kCVNodeWalkMark);
}

// Goes down from the current node to the first node in post-order, reversing links.
void descend(CVExprWalk* w) {
    for (;;) {
        CVExprNode* n = w->current;
        int links = n->LinkCount();
        if (links == 0)
            return;
        CVOperator* o = asOp(n);
        CVExprNode* child;
        if (o->first != nullptr) {
            child = o->first;
            o->first = w->parent;
        } else if (links == 2 && o->second != nullptr) {
            setMark(n);
            child = o->second;
            o->second = w->parent;
        } else {
            return;
        }
        w->parent = n;
        w->current = child;
    }
}

// Climbs from the current node: restores links of finished parents; returns the root of the next unvisited
// `second` subtree (now current), or null at the end.
CVExprNode* climb(CVExprWalk* w) {
    for (;;) {
        CVExprNode* p = w->parent;
        if (p == nullptr) {
            w->current = nullptr;
            return nullptr;
        }
        CVOperator* o = asOp(p);
        if (p->LinkCount() == 1) {
            w->parent = o->first;
            o->first = w->current;
            w->current = p;
        } else if (marked(p)) {
            clearMark(p);
            w->parent = o->second;
            o->second = w->current;
            w->current = p;
        } else {
            CVExprNode* grand = o->first;
            o->first = w->current;
            if (o->second != nullptr) {
                setMark(p);
                CVExprNode* child = o->second;
                o->second = grand;
                w->current = child;
                return child;
            }
            w->parent = grand;
            w->current = p;
        }
    }
}

}  // namespace

void cvWalkStart(CVExprWalk* walk, CVExprNode* root) {
    *walk = CVExprWalk{nullptr, root, nullptr, 1};
}

CVExprNode* cvWalkNext(CVExprWalk* w) {
    if (w->fresh) {
        w->fresh = 0;
        if (w->current != nullptr)
            descend(w);
        return w->current;
    }
    if (w->current == nullptr)
        return nullptr;
    CVExprNode* p = w->parent;
    if (p == nullptr) {
        w->current = nullptr;
        return nullptr;
    }
    CVOperator* o = asOp(p);
    if (p->LinkCount() == 1) {
        w->parent = o->first;
        o->first = w->current;
        w->current = p;
    } else if (marked(p)) {
        clearMark(p);
        w->parent = o->second;
        o->second = w->current;
        w->current = p;
    } else {
        CVExprNode* grand = o->first;
        o->first = w->current;
        if (o->second != nullptr) {
            setMark(p);
            w->current = o->second;
            o->second = grand;
            descend(w);
        } else {
            w->parent = grand;
            w->current = p;
        }
    }
    return w->current;
}

void cvWalkReplace(CVExprWalk* walk, CVExprNode* node) {
    walk->current = node;
    if (walk->parent == nullptr && walk->rootLink != nullptr)
        *walk->rootLink = node;
}

void cvWalkFinish(CVExprWalk* walk) {
    while (cvWalkNext(walk) != nullptr) {
    }
}

void cvWalkStartPre(CVExprWalk* walk, CVExprNode* root) {
    cvWalkStart(walk, root);
}

CVExprNode* cvWalkNextPre(CVExprWalk* w) {
    if (w->fresh) {
        w->fresh = 0;
        return w->current;
    }
    CVExprNode* n = w->current;
    if (n == nullptr)
        return nullptr;
    int links = n->LinkCount();
    if (links != 0) {
        CVOperator* o = asOp(n);
        if (o->first != nullptr) {
            CVExprNode* child = o->first;
            o->first = w->parent;
            w->parent = n;
            w->current = child;
            return child;
        }
        if (links == 2 && o->second != nullptr) {
            setMark(n);
            CVExprNode* child = o->second;
            o->second = w->parent;
            w->parent = n;
            w->current = child;
            return child;
        }
    }
    return climb(w);
}

CVExprNode* cvWalkSkipPre(CVExprWalk* w) {
    if (w->fresh) {
        w->fresh = 0;
        return w->current;
    }
    if (w->current == nullptr)
        return nullptr;
    return climb(w);
}

void cvWalkFinishPre(CVExprWalk* w) {
    w->fresh = 0;
    while (w->current != nullptr && climb(w) != nullptr) {
    }
}

// ---- Plan walk -----------------------------------------------------------------------------------------

namespace {

uint8_t kindOf(const CVRowSource* r) {
    return cvRowSourceKind(r->kind);
}

bool isSingleInput(uint8_t k) {
    switch (k) {
        case kCVRsSelect:
        case kCVRsKeyset:
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
        case kCVRsSubquery:
        case kCVRsTemp:
            return true;
        default:
            return false;
    }
}

bool hasInputs(const CVPlanWalk* w, CVRowSource* r) {
    uint8_t k = kindOf(r);
    if (k == kCVRsSubquery || k == kCVRsUnionAll) {
        if (!(w->mode & kCVPlanWalkNested))
            return false;
    }
    if (k == kCVRsUnionAll)
        return static_cast<CVUnionAllSource*>(r)->branchCount != 0;
    if (k == kCVRsJoin || k == kCVRsOuterJoin) {
        auto* j = static_cast<CVJoinSource*>(r);
        return j->left != nullptr || j->right != nullptr;
    }
    if (isSingleInput(k))
        return *cvSingleInputLink(r) != nullptr;
    return false;
}

// Reverses the first input link of the current row source and moves into that input.
void stepDown(CVPlanWalk* w) {
    CVRowSource* r = w->current;
    uint8_t k = kindOf(r);
    CVRowSource* child;
    if (k == kCVRsJoin || k == kCVRsOuterJoin) {
        auto* j = static_cast<CVJoinSource*>(r);
        if (j->left != nullptr) {
            child = j->left;
            j->left = w->parent;
        } else {
            r->kind |= kCVRsWalkMark;
            child = j->right;
            j->right = w->parent;
        }
    } else if (k == kCVRsUnionAll) {
        auto* u = static_cast<CVUnionAllSource*>(r);
        u->currentBranch = 0;
        child = u->branches[0];
        u->branches[0] = w->parent;
    } else {
        CVRowSource** link = cvSingleInputLink(r);
        child = *link;
        *link = w->parent;
    }
    w->parent = r;
    w->current = child;
    if (w->mode & kCVPlanWalkLocal)
        w->mode &= static_cast<uint8_t>(~(kCVPlanWalkLocal | kCVPlanWalkNested));
}

void descendFully(CVPlanWalk* w) {
    while (hasInputs(w, w->current))
        stepDown(w);
}

// Entering a further input (right side of a join, next union branch): visit it on the way down or descend.
CVRowSource* enter(CVPlanWalk* w) {
    if (w->mode & kCVPlanWalkBoth) {
        w->mode |= kCVPlanWalkDown;
        return w->current;
    }
    descendFully(w);
    return w->current;
}

}  // namespace

void cvPlanWalkStart(CVPlanWalk* walk, CVRowSource* root) {
    *walk = CVPlanWalk{nullptr, root, static_cast<uint8_t>(kCVPlanWalkDown | kCVPlanWalkFresh | kCVPlanWalkNested)};
}

void cvPlanWalkStartLocal(CVPlanWalk* walk, CVRowSource* root) {
    *walk = CVPlanWalk{nullptr, root,
                       static_cast<uint8_t>(kCVPlanWalkDown | kCVPlanWalkFresh | kCVPlanWalkLocal | kCVPlanWalkNested)};
}

void cvPlanWalkStartBoth(CVPlanWalk* walk, CVRowSource* root) {
    *walk = CVPlanWalk{nullptr, root,
                       static_cast<uint8_t>(kCVPlanWalkBoth | kCVPlanWalkDown | kCVPlanWalkFresh | kCVPlanWalkNested)};
}

CVRowSource* cvPlanWalkNext(CVPlanWalk* w) {
    if (w->current == nullptr)
        return nullptr;
    if (w->mode & kCVPlanWalkFresh) {
        w->mode &= static_cast<uint8_t>(~kCVPlanWalkFresh);
        if (w->mode & kCVPlanWalkBoth)
            return w->current;
        descendFully(w);
        w->mode &= static_cast<uint8_t>(~kCVPlanWalkDown);
        return w->current;
    }
    if ((w->mode & kCVPlanWalkBoth) && (w->mode & kCVPlanWalkDown)) {
        if (hasInputs(w, w->current)) {
            stepDown(w);
            return w->current;
        }
        w->mode &= static_cast<uint8_t>(~kCVPlanWalkDown);
        return w->current;
    }
    w->mode &= static_cast<uint8_t>(~kCVPlanWalkDown);
    CVRowSource* p = w->parent;
    if (p == nullptr) {
        w->current = nullptr;
        return nullptr;
    }
    uint8_t k = kindOf(p);
    CVRowSource* result;
    if (k == kCVRsJoin || k == kCVRsOuterJoin) {
        auto* j = static_cast<CVJoinSource*>(p);
        if (p->kind & kCVRsWalkMark) {
            p->kind &= static_cast<uint8_t>(~kCVRsWalkMark);
            w->parent = j->right;
            j->right = w->current;
            w->current = p;
            result = p;
        } else {
            CVRowSource* grand = j->left;
            j->left = w->current;
            if (j->right != nullptr) {
                p->kind |= kCVRsWalkMark;
                w->current = j->right;
                j->right = grand;
                result = enter(w);
            } else {
                w->parent = grand;
                w->current = p;
                result = p;
            }
        }
    } else if (k == kCVRsUnionAll) {
        auto* u = static_cast<CVUnionAllSource*>(p);
        uint16_t i = u->currentBranch;
        CVRowSource* grand = u->branches[i];
        u->branches[i] = w->current;
        if (i + 1 < u->branchCount) {
            u->currentBranch = static_cast<uint16_t>(i + 1);
            w->current = u->branches[i + 1];
            u->branches[i + 1] = grand;
            result = enter(w);
        } else {
            u->currentBranch = 0;
            w->parent = grand;
            w->current = p;
            result = p;
        }
    } else {
        CVRowSource** link = cvSingleInputLink(p);
        w->parent = *link;
        *link = w->current;
        w->current = p;
        result = p;
    }
    return result;
}

void cvPlanWalkDetach(CVPlanWalk* walk) {
    CVRowSource* r = walk->current;
    if (r == nullptr)
        return;
    uint8_t k = kindOf(r);
    if (k != kCVRsSubquery && k != kCVRsFilter)
        return;
    auto* s = static_cast<CVSingleInputSource*>(r);
    walk->current = s->input;
    s->input = nullptr;
}

void cvPlanWalkFinish(CVPlanWalk* walk) {
    while (cvPlanWalkNext(walk) != nullptr) {
    }
}

// ---- Structural equality -------------------------------------------------------------------------------

namespace {

CVExprNode* reduce(CVExprNode* n) {
    for (;;) {
        CVExprNode* r = n->Underlying();
        r = r->Target();
        if (r == n)
            return n;
        n = r;
    }
}

}  // namespace

bool cvExprSameAs(CVStatement* statement, CVExprNode* a, CVExprNode* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    a = reduce(a);
    b = reduce(b);
    if (a == b)
        return true;
    CVExprWalk wa, wb;
    cvWalkStart(&wa, a);
    cvWalkStart(&wb, b);
    bool same = true;
    for (;;) {
        CVExprNode* x = cvWalkNext(&wa);
        CVExprNode* y = cvWalkNext(&wb);
        if (x == nullptr || y == nullptr) {
            same = x == y;
            break;
        }
        if (!reduce(x)->SameAs(statement, reduce(y))) {
            same = false;
            break;
        }
    }
    cvWalkFinish(&wa);
    cvWalkFinish(&wb);
    return same;
}
