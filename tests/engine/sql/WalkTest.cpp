/*
 * Parses short SQL texts and steps the expression and plan walkers over the resulting trees,
 * turning visited nodes into labels that are compared with hand-written lists. A walk is a small
 * object on the stack: a start call, then next calls until null, or a finish call when the test
 * stops sooner. The walkers borrow the tree's own links while they run, so the tests print or
 * compare a tree once its walk has ended. Other tests replace or detach nodes in mid-walk, or
 * compare expressions by structure.
 */
#include <string>
#include <vector>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/SqlParseFixture.h"

namespace {

// A label that reads only the node itself (inner links are reversed while a walk runs).
std::string label(const CVExprNode* n) {
    switch (n->kind) {
        case kCVNodeIdentifier: {
            auto* id = static_cast<const CVIdentifier*>(n);
            return std::string(id->text, id->textLength);
        }
        case kCVNodeConstant:
            return "k";
        case kCVNodeListItem:
            return "item";
        case kCVNodeOperator:
        case kCVNodeUnary:
            // The number is the operator's enum value, so the expected lists below depend on it:
            // op10 is kCVOpAdd, and renumbering the operators changes those lists.
            return "op" + std::to_string(n->op);
        default:
            return "n" + std::to_string(n->kind);
    }
}

// Returns the expression inside the first select item, not the item node. The cast is unchecked
// and relies on the root plan being a select.
CVExprNode* firstItem(ParsedStatement& p) {
    return static_cast<CVSelectSource*>(p.statement.rootPlan)->items->first;
}

// Runs until cvWalkNext returns null, so there is no finish call and a caller may read the tree's
// links straight afterwards.
std::vector<std::string> postOrder(CVExprNode* root) {
    std::vector<std::string> out;
    CVExprWalk w;
    cvWalkStart(&w, root);
    for (CVExprNode* n = cvWalkNext(&w); n != nullptr; n = cvWalkNext(&w))
        out.push_back(label(n));
    return out;
}

using Labels = std::vector<std::string>;

TEST(ExprWalkTest, PostAndPreOrder) {
    ParsedStatement p("SELECT (a + b) * -c");
    ASSERT_TRUE(p.ok);
    CVExprNode* root = firstItem(p);
    // Operands come before their operator: a and b precede the sum op10, c precedes the negation
    // op2, and the product op7 at the root is last.
    EXPECT_EQ(postOrder(root), (Labels{"a", "b", "op10", "c", "op2", "op7"}));

    CVExprWalk w;
    cvWalkStartPre(&w, root);
    Labels pre;
    for (CVExprNode* n = cvWalkNextPre(&w); n != nullptr; n = cvWalkNextPre(&w))
        pre.push_back(label(n));
    EXPECT_EQ(pre, (Labels{"op7", "op10", "a", "b", "op2", "c"}));

    cvWalkStartPre(&w, root);
    Labels skipped;
    CVExprNode* n = cvWalkNextPre(&w);  // the root
    skipped.push_back(label(n));
    n = cvWalkNextPre(&w);  // the sum
    skipped.push_back(label(n));
    // The skip takes the place of the first next call: it passes over the operands of the sum just
    // returned and yields the negation, so a and b are missing from the list.
    for (n = cvWalkSkipPre(&w); n != nullptr; n = cvWalkNextPre(&w))
        skipped.push_back(label(n));
    EXPECT_EQ(skipped, (Labels{"op7", "op10", "op2", "c"}));
    EXPECT_EQ(cvPrintExpr(&p.statement, root), "(* (+ a b) (neg c))");
}

TEST(ExprWalkTest, ShapesAtTheEdges) {
    ParsedStatement p("SELECT x, y, z");
    auto* items = static_cast<CVSelectSource*>(p.statement.rootPlan)->items;
    // A leaf: once, then the end.
    EXPECT_EQ(postOrder(items->first), (Labels{"x"}));
    // A list element: its expression and itself, never the next elements.
    EXPECT_EQ(postOrder(items), (Labels{"x", "item"}));
    // An operator without `first`: the walk goes down `second` and restores it.
    CVOperator* lopsided = cvMakeOperator(&p.statement, kCVOpAdd, nullptr, items->first);
    // The node x now hangs under both the select list and this operator, so a link left changed
    // here would also show in the statement printed at the end.
    EXPECT_EQ(postOrder(lopsided), (Labels{"x", "op10"}));
    EXPECT_EQ(lopsided->second, items->first);
    EXPECT_EQ(lopsided->first, nullptr);
    // The mark bit must be clear again after a walk, or it would stay behind in the node's flags.
    EXPECT_EQ(lopsided->flags & kCVNodeWalkMark, 0);
    EXPECT_EQ(cvPrintStatement(&p.statement), "{select [x, y, z] from dummy}");
}

TEST(ExprWalkTest, EarlyStopRestoresEveryLink) {
    const char* text = "SELECT CASE WHEN a = 1 AND b IN (1, 2) THEN f(a, b || c) END, (x + y) * (z - -w)";
    ParsedStatement first(text);
    // A second parse of the same text that is not walked, so its printed form is an independent
    // reference for the first.
    ParsedStatement second(text);
    ASSERT_TRUE(first.ok);
    const std::string before = second.tree();
    auto* items = static_cast<CVSelectSource*>(first.statement.rootPlan)->items;
    for (CVListItem* item = items; item != nullptr; item = item->Next()) {
        // The second item has eight nodes (x, y, +, z, w, the negation, - and *), so even seven
        // steps leave its walk unfinished and cvWalkFinish has links to restore.
        for (int stop = 1; stop < 8; ++stop) {
            CVExprWalk w;
            cvWalkStart(&w, item->first);
            for (int i = 0; i < stop && cvWalkNext(&w) != nullptr; ++i) {
            }
            // This has to come before the p-order walk starts, since that one goes down through
            // the same links.
            cvWalkFinish(&w);
            cvWalkStartPre(&w, item->first);
            for (int i = 0; i < stop && cvWalkNextPre(&w) != nullptr; ++i) {
            }
            cvWalkFinishPre(&w);
        }
    }
    EXPECT_EQ(first.tree(), before);
}

TEST(ExprWalkTest, ReplacingNodes) {
    ParsedStatement p("SELECT a + b");
    auto* items = static_cast<CVSelectSource*>(p.statement.rootPlan)->items;
    CVExprWalk w;
    cvWalkStart(&w, items->first);
    // The root has no parent inside the walk, so the walk is told which field holds it. Replacing
    // the sum at the root then changes the select item itself.
    w.rootLink = &items->first;
    // Post-order visits a, b and then the sum, so b is already 7 when the sum is wrapped. The sum
    // becomes the child of its own replacement; a walk that went down into the new node would meet
    // the sum again and wrap it once more.
    for (CVExprNode* n = cvWalkNext(&w); n != nullptr; n = cvWalkNext(&w)) {
        if (n->kind == kCVNodeIdentifier && static_cast<CVIdentifier*>(n)->text[0] == 'b')
            cvWalkReplace(&w, cvMakeIntegerConstant(&p.statement, 7, n->position, kCVSmallint));
        else if (n->kind == kCVNodeOperator)
            cvWalkReplace(&w, cvMakeUnaryOperator(&p.statement, n, kCVOpNegate));
    }
    EXPECT_EQ(p.tree(), "{select [(neg (+ a 7:s))] from dummy}");
}

TEST(ExprWalkTest, StructuralEquality) {
    ParsedStatement p("SELECT 1 + 2, 1 + 2, 2 + 1, x FROM t");
    auto* root = static_cast<CVSelectSource*>(p.statement.rootPlan);
    auto* items = root->items;
    CVExprNode* a = items->first;
    CVExprNode* b = items->Next()->first;
    CVExprNode* c = items->Next()->Next()->first;
    EXPECT_TRUE(cvExprSameAs(&p.statement, a, b));
    // Operand order counts: 1 + 2 and 2 + 1 differ although their values are equal.
    EXPECT_FALSE(cvExprSameAs(&p.statement, a, c));
    EXPECT_FALSE(cvExprSameAs(&p.statement, a, nullptr));
    // An alias is looked through and compares as the expression it names.
    EXPECT_TRUE(cvExprSameAs(&p.statement, a, cvMakeAlias(&p.statement, a)));
    // Unresolved names are never the same; column references of one source and column are.
    EXPECT_FALSE(cvExprSameAs(&p.statement, items->Next()->Next()->Next()->first,
                              items->Next()->Next()->Next()->first->Clone(&p.statement)));
    CVStatement* st = &p.statement;
    auto* x1 = cvNewNode<CVColumnRef>(st, root->input, uint16_t{0}, uint16_t{0}, uint8_t{kCVInteger}, uint16_t{4});
    // Differs from x1 in one argument, 9 instead of 0, which equality must ignore; y differs in
    // the argument before it and must not match.
    auto* x2 = cvNewNode<CVColumnRef>(st, root->input, uint16_t{0}, uint16_t{9}, uint8_t{kCVInteger}, uint16_t{4});
    auto* y = cvNewNode<CVColumnRef>(st, root->input, uint16_t{1}, uint16_t{0}, uint8_t{kCVInteger}, uint16_t{4});
    auto* one = cvMakeIntegerConstant(st, 1, 0, kCVSmallint);
    EXPECT_TRUE(
        cvExprSameAs(st, cvMakeOperator(st, kCVOpAdd, x1, one), cvMakeOperator(st, kCVOpAdd, x2, one->Clone(st))));
    EXPECT_FALSE(
        cvExprSameAs(st, cvMakeOperator(st, kCVOpAdd, x1, one), cvMakeOperator(st, kCVOpAdd, y, one->Clone(st))));
    // Creating column references updates the scan they read from: three were made, but for columns
    // 0 and 1, so the result is 2.
    EXPECT_EQ(static_cast<CVTableScanSource*>(root->input)->columnsToRead, 2);
    EXPECT_EQ(p.tree(), "{select [(+ 1:s 2:s), (+ 1:s 2:s), (+ 2:s 1:s), x] from scan(t)}");
}

// Scans are labelled by table name so that the expected lists can tell one leaf from another;
// other sources get a fixed word for their kind.
std::string planLabel(const CVRowSource* r) {
    switch (cvRowSourceKind(r->kind)) {
        case kCVRsScan: {
            auto* s = static_cast<const CVTableScanSource*>(r);
            return std::string(s->tableName.text, s->tableName.length);
        }
        case kCVRsSelect:
            return "root";
        case kCVRsSubquery:
            return "sub";
        case kCVRsDummy:
            return "dummy";
        case kCVRsFilter:
            return "filter";
        case kCVRsJoin:
            return "join";
        case kCVRsOuterJoin:
            return "lojoin";
        case kCVRsUnionAll:
            return "union";
        default:
            return "?";
    }
}

TEST(PlanWalkTest, OrdersAndRestores) {
    ParsedStatement p("SELECT 1 FROM a LEFT JOIN b, c WHERE x = 1 UNION ALL SELECT 2 FROM d UNION ALL SELECT 3");
    ASSERT_TRUE(p.ok);
    const std::string before = p.tree();
    CVRowSource* root = p.statement.rootPlan;
    CVPlanWalk w;
    Labels all;
    cvPlanWalkStart(&w, root);
    for (CVRowSource* r = cvPlanWalkNext(&w); r != nullptr; r = cvPlanWalkNext(&w))
        all.push_back(planLabel(r));
    EXPECT_EQ(all,
              (Labels{"a", "b", "lojoin", "c", "join", "filter", "sub", "d", "sub", "dummy", "sub", "union", "root"}));
    // The full walk went through all three branches and must leave the union's branch position at
    // 0.
    auto* unionOp = static_cast<CVUnionAllSource*>(static_cast<CVSelectSource*>(root)->input);
    EXPECT_EQ(unionOp->currentBranch, 0);

    Labels local;
    cvPlanWalkStartLocal(&w, root);
    for (CVRowSource* r = cvPlanWalkNext(&w); r != nullptr; r = cvPlanWalkNext(&w))
        local.push_back(planLabel(r));
    // The local walk stops at the union's sub-queries, so nothing below them appears.
    EXPECT_EQ(local, (Labels{"union", "root"}));

    Labels both;
    // This walk returns a node on the way down and again on the way up, the leaf d included; the
    // walk's mode tells which. Index 1 is the second branch, SELECT 2 FROM d.
    cvPlanWalkStartBoth(&w, static_cast<CVRowSource*>(unionOp->branches[1]));
    for (CVRowSource* r = cvPlanWalkNext(&w); r != nullptr; r = cvPlanWalkNext(&w))
        both.push_back(planLabel(r) + ((w.mode & kCVPlanWalkDown) ? "+" : "-"));
    EXPECT_EQ(both, (Labels{"sub+", "d+", "d-", "sub-"}));

    // The plan has 13 nodes, so the last stop has returned the root but not yet the closing null,
    // and the finish call must cope with that too.
    for (int stop = 1; stop < 14; ++stop) {
        cvPlanWalkStart(&w, root);
        for (int i = 0; i < stop && cvPlanWalkNext(&w) != nullptr; ++i) {
        }
        cvPlanWalkFinish(&w);
    }
    EXPECT_EQ(p.tree(), before);
}

TEST(PlanWalkTest, DetachReplacesAFilterByItsInput) {
    ParsedStatement p("SELECT 1 FROM a WHERE x = 1");
    CVPlanWalk w;
    cvPlanWalkStart(&w, p.statement.rootPlan);
    CVRowSource* r = cvPlanWalkNext(&w);
    while (r != nullptr && cvRowSourceKind(r->kind) != kCVRsFilter)
        r = cvPlanWalkNext(&w);
    ASSERT_NE(r, nullptr);
    // Acts on the node the walk returned last, here the filter. The walk is then left midway, so
    // it needs the finish call before the tree is printed.
    cvPlanWalkDetach(&w);
    cvPlanWalkFinish(&w);
    EXPECT_EQ(p.tree(), "{select [1:s] from scan(a)}");
}

}  // namespace
