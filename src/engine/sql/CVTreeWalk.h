// Walks over expression trees and plan trees that need no stack and no allocation: they reverse the links
// they descend through and restore them on the way back, keeping one mark bit in the node (the expression
// node's walk flag, bit 7 of a join's kind byte).
//
// A tree is not usable between a walk's start and its end (links are reversed), and must not be walked by
// two walks at once. Every caller that stops early finishes the walk. Walk states are stack objects of one
// thread.
#pragma once

#include <cstdint>

class CVExprNode;
class CVRowSource;

// Shape seen by the expression walks: CVOperator and a '(' list item have two links (`first`, `second`);
// CASE (its condition), unary operators and other list items have one (`first`, so a walk started on a list
// element never reaches the next elements); everything else is a leaf.
struct CVExprWalk {
    CVExprNode* parent = nullptr;     // top of the chain of reversed links
    CVExprNode* current = nullptr;    // the node the walk stands on (null at the end)
    CVExprNode** rootLink = nullptr;  // where the root is held; set by a caller that replaces nodes
    uint8_t fresh = 0;
};

// Post-order: children before parents, the `first` subtree, then the `second`, then the node.
void cvWalkStart(CVExprWalk* walk, CVExprNode* root);
// The next node, or null at the end (every link is restored then).
CVExprNode* cvWalkNext(CVExprWalk* walk);
// Makes node the current node (stored through rootLink when the current node is the root); the parent's link
// is restored to the replacement when the walk leaves it.
void cvWalkReplace(CVExprWalk* walk, CVExprNode* node);
void cvWalkFinish(CVExprWalk* walk);

// Pre-order: parents before children. The first call returns the root.
void cvWalkStartPre(CVExprWalk* walk, CVExprNode* root);
CVExprNode* cvWalkNextPre(CVExprWalk* walk);
// As cvWalkNextPre, without entering the current node's children.
CVExprNode* cvWalkSkipPre(CVExprWalk* walk);
void cvWalkFinishPre(CVExprWalk* walk);

// Plan-walk mode bits.
constexpr uint8_t kCVPlanWalkBoth = 0x01;  // visit each row source on the way down as well as up
constexpr uint8_t kCVPlanWalkDown = 0x02;  // going down (for a visit: this is the visit on the way down)
constexpr uint8_t kCVPlanWalkFresh = 0x04;
constexpr uint8_t kCVPlanWalkLocal = 0x08;   // enter nested blocks only at the root
constexpr uint8_t kCVPlanWalkNested = 0x10;  // enter nested blocks (sub-query inputs, union-all branches)

// Inputs as the walk sees them: select, keyset, filter, group, row-limit and sub-query sources have one
// (CVSingleInputSource::input; a sub-query's is a nested block); join and left join a left and a right;
// union-all its branches (a nested block), with its current-branch index as the walk's position; everything
// else is a leaf.
struct CVPlanWalk {
    CVRowSource* parent = nullptr;
    CVRowSource* current = nullptr;
    uint8_t mode = 0;
};

// Every row source, nested blocks included, inputs before the row source.
void cvPlanWalkStart(CVPlanWalk* walk, CVRowSource* root);
// As cvPlanWalkStart, but nested blocks are entered only at the root.
void cvPlanWalkStartLocal(CVPlanWalk* walk, CVRowSource* root);
// Every row source twice: on the way down (kCVPlanWalkDown set in mode at that moment) and on the way up.
void cvPlanWalkStartBoth(CVPlanWalk* walk, CVRowSource* root);
CVRowSource* cvPlanWalkNext(CVPlanWalk* walk);
// When the current row source is a sub-query or a filter, its input is cut off and takes its place.
void cvPlanWalkDetach(CVPlanWalk* walk);
void cvPlanWalkFinish(CVPlanWalk* walk);
