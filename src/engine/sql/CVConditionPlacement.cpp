// Condition placement and index choice of one query block.
//
// One walk over the block's operator tree, down and up again. On the way down every filter's condition and
// every join's ON condition becomes the pending condition of its depth. On the way up each table operator
// takes from the pending levels every AND-conjunct whose columns are all readable once the table's row is
// there (the tables completed before it, enclosing blocks, the table itself) and tests them in a filter
// directly above it; before that, the column ranges of the pending conditions choose an index for the
// table, which is rebuilt in place as an index scan, a single-row lookup or a like-scan, and the conjuncts
// its key bounds already guarantee are dropped. What is left of a filter stays in it (a filter left with
// nothing disappears); what is left of a join's ON condition stays on the join.
//
// Two numbers keep conditions where they must be tested:
//   - the row-limit number is raised below a row limit and in the inner input of a left outer join, and a
//     table only takes conditions (and ranges) from levels with the current number: a WHERE condition never
//     moves below a row limit (it would change which rows the limit counts) nor into an outer join's inner
//     input (b.z IS NULL must see the NULL row the outer join makes);
//   - the barrier, the depth of the last temporary table or group entered: conditions above it are tested
//     on the results of the grouping or sorting, never on the rows below.
//
// The state lives on the stack in fixed arrays (64 levels, 64 available operators); the new nodes and
// filters come from the statement's pool.
#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVColumnRanges.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVExprLinks.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVPlanner.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatement.h"

namespace {

constexpr int kMaxLevels = 64;
constexpr uint16_t kMaxAvailable = 64;
constexpr uint16_t kNoIndex = 65535;
constexpr uint8_t kRunAnd = 7;

struct Level {
    CVExprNode* condition = nullptr;
    uint8_t rowLimit = 0;
};

// The candidate indexes of a table: every index, or, for a scan already bound to an index that delivers
// the block's order, that index and the later ones whose leading key columns are its key columns in the
// same positions and directions (they deliver the same order).
bool indexHasOrderPrefix(const CVIndexDescriptor& ordering, const CVIndexDescriptor& candidate, uint16_t n) {
    if (candidate.KeyCount() < n || ordering.KeyCount() < n)
        return false;
    for (uint16_t i = 0; i < n; ++i)
        if (candidate.keys[i] != ordering.keys[i])
            return false;
    return true;
}

struct IndexIteration {
    const CVTableDescriptor* table;
    uint16_t ordering;  // kNoIndex: none
    uint16_t next;

    uint16_t Next() {
        const uint16_t current = next;
        if (current == kNoIndex)
            return kNoIndex;
        next = kNoIndex;
        for (uint16_t i = static_cast<uint16_t>(current + 1); i < table->IndexCount(); ++i) {
            const CVIndexDescriptor& o = table->indexes[ordering == kNoIndex ? i : ordering];
            if (ordering == kNoIndex || indexHasOrderPrefix(o, table->indexes[i], o.KeyCount())) {
                next = i;
                break;
            }
        }
        return current;
    }
};

IndexIteration indexStart(const CVTableDescriptor* table, const CVTableSourceBase* scan) {
    IndexIteration it{table, kNoIndex, 0};
    if ((scan->accessFlags & kCVAccessKeepIndexOrder) && scan->indexNumber < table->IndexCount()) {
        it.ordering = scan->indexNumber;
        it.next = scan->indexNumber;
    }
    if (table->IndexCount() == 0)
        it.next = kNoIndex;
    return it;
}

static_assert(sizeof(CVIndexLookupSource) == sizeof(CVIndexScanSource), "a lookup replaces an index scan in place");

// Rebuilds the scan in place as another table leaf (the parser made it large enough); an index scan being
// rebuilt keeps its direction.
template <typename Leaf>
Leaf* rebuildInPlace(CVTableScanSource* scan) {
    const bool wasIndexScan = cvRowSourceKind(scan->kind) == kCVRsIndexScan;
    const uint8_t descending = wasIndexScan ? static_cast<CVIndexScanSource*>(scan)->descending : 0;
    CVTableScanSource fields(*scan);
    fields.scanOrder = scan->scanOrder;
    Leaf* leaf = ::new (static_cast<void*>(scan)) Leaf(fields);
    leaf->matchPrefix = 0;
    leaf->descending = descending;
    leaf->lowerBound = nullptr;
    leaf->upperBound = nullptr;
    return leaf;
}

class BlockPlacement {
  public:
    BlockPlacement(CVStatementCompiler* compiler, CVSelectSource* block)
        : compiler_(compiler), st_(compiler->statement), block_(block) {}

    void Run() {
        levels_[0] = Level{};
        Walk(&block_->input, 1);
    }

  private:
    // AND of two conditions (either may be none).
    CVExprNode* And(CVExprNode* a, CVExprNode* b) {
        if (a == nullptr)
            return b;
        if (b == nullptr)
            return a;
        auto* node = cvNewNode<CVOperator>(st_, kCVOpAnd, a, b, a->position < b->position ? a->position : b->position);
        node->type = kCVTypeTruth;
        node->length = 1;
        node->runOpcode = kRunAnd;
        return node;
    }

    // Where a conjunct of a table's filter goes in the test order, or -1 for one that might fail or costs more
    // than a comparison: 0 a fixed-width column (an integer, a date or time) compared with a constant, 1 any
    // other column compared with a constant, 2 an IN list, an OR of such comparisons or a LIKE of a text column,
    // 3 two columns compared, 4 an EXISTS test (or its negation, or an OR holding one) whose sub-query cannot fail.
    static constexpr int kRankExists = 4;
    static constexpr int kMostNestedExists = 4;  // sub-queries inside sub-queries looked into

    // Whether every test that finds the rows of an EXISTS sub-query cannot fail: one block without grouping,
    // over tables read whole or between index bounds, with filters and joins of ranked conjuncts.
    static bool ExistsCannotFail(CVSubqueryPredicate* p, int nesting) {
        return p->op == kCVOpExists && p->first == nullptr && BlockCannotFail(p->block, nesting);
    }

    // Whether every test that finds the rows of a sub-query block cannot fail (ExistsCannotFail's block).
    static bool BlockCannotFail(CVSelectSource* block, int nesting) {
        if (block == nullptr || nesting > kMostNestedExists || block->groupBy != nullptr || block->having != nullptr ||
            block->distinctCall != nullptr)
            return false;
        for (CVListItem* item = block->items; item != nullptr; item = item->Next()) {
            CVExprNode* e = item->first;
            if (e != nullptr && e->kind != kCVNodeColumnRef && e->kind != kCVNodeConstant)
                return false;
        }
        std::vector<CVRowSource*> sources{block->input};
        while (!sources.empty()) {
            CVRowSource* r = sources.back();
            sources.pop_back();
            if (r == nullptr)
                return false;
            switch (r->kind) {
                case kCVRsScan:
                case kCVRsDummy:
                    break;
                case kCVRsIndexScan: {
                    auto* x = static_cast<const CVIndexScanSource*>(r);
                    if (x->DrivenByValues() || !BoundsCannotFail(x->lowerBound, nesting) ||
                        !BoundsCannotFail(x->upperBound, nesting))
                        return false;
                    break;
                }
                case kCVRsFilter: {
                    auto* f = static_cast<const CVFilterSource*>(r);
                    if (!ConjunctsCannotFail(f->condition, nesting))
                        return false;
                    sources.push_back(f->input);
                    break;
                }
                case kCVRsJoin: {
                    auto* j = static_cast<const CVJoinSource*>(r);
                    if (!ConjunctsCannotFail(j->condition, nesting))
                        return false;
                    sources.push_back(j->left);
                    sources.push_back(j->right);
                    break;
                }
                default:
                    return false;
            }
        }
        return true;
    }

    // An index bound: an AND of ranked comparisons and of the NULL tests that the bounds add (NOT k IS NULL).
    static bool BoundsCannotFail(CVExprNode* n, int nesting) {
        if (n == nullptr)
            return true;
        auto* op = static_cast<CVOperator*>(n);
        if (n->kind == kCVNodeOperator && op->op == kCVOpAnd)
            return cvEachChainTerm(n, kCVOpAnd, [nesting](CVExprNode* t) { return BoundsCannotFail(t, nesting); });
        if (n->kind == kCVNodeUnary && op->op == kCVOpNot && op->first != nullptr)
            op = static_cast<CVOperator*>(op->first);
        if ((op->kind == kCVNodeUnary || op->kind == kCVNodeOperator) && op->op == kCVOpIsNull)
            return op->first != nullptr && op->first->kind == kCVNodeColumnRef;
        return ConjunctRank(n, nesting) >= 0;
    }

    // An AND of ranked conjuncts.
    static bool ConjunctsCannotFail(CVExprNode* n, int nesting) {
        if (n == nullptr)
            return true;
        if (n->kind == kCVNodeOperator && static_cast<CVOperator*>(n)->op == kCVOpAnd)
            return cvEachChainTerm(n, kCVOpAnd, [nesting](CVExprNode* t) { return ConjunctsCannotFail(t, nesting); });
        return ConjunctRank(n, nesting) >= 0;
    }

  public:
    static bool BlockRowsCannotFail(CVSelectSource* block) { return BlockCannotFail(block, 1); }

    static int ConjunctRank(CVExprNode* n, int nesting = 0) {
        cvCompileStackCheck(n);
        if (n != nullptr && n->kind == kCVNodeSubqueryPredicate)
            return ExistsCannotFail(static_cast<CVSubqueryPredicate*>(n), nesting + 1) ? kRankExists : -1;
        if (n != nullptr && n->kind == kCVNodeUnary && static_cast<CVOperator*>(n)->op == kCVOpNot) {
            CVExprNode* inner = static_cast<CVOperator*>(n)->first;
            return inner != nullptr && inner->kind == kCVNodeSubqueryPredicate ? ConjunctRank(inner, nesting) : -1;
        }
        // A column, a constant or a bound parameter, or a conversion of one that keeps every value (the typing's
        // widening of the narrower side of a comparison).
        const auto read = [](CVExprNode* e) -> CVExprNode* {
            while (e != nullptr && e->kind == kCVNodeUnary && static_cast<CVOperator*>(e)->op == kCVOpCast) {
                CVExprNode* inner = static_cast<CVOperator*>(e)->first;
                if (inner == nullptr || !cvCastKeepsEveryValue(inner, e))
                    return nullptr;
                e = inner;
            }
            if (e == nullptr ||
                (e->kind != kCVNodeColumnRef && e->kind != kCVNodeConstant && e->kind != kCVNodeHostVariable))
                return nullptr;
            const unsigned type = e->type & kCVTypeMask;
            return type != kCVLongVarchar && type != kCVLongBinary && type != kCVGeometry ? e : nullptr;
        };
        const auto plain = [&read](CVExprNode* e) { return read(e) != nullptr; };
        if (n == nullptr || n->kind != kCVNodeOperator)
            return -1;
        auto* op = static_cast<CVOperator*>(n);
        if (op->op >= kCVOpGreater && op->op <= kCVOpNotEqual) {
            if (!plain(op->first) || !plain(op->second) ||
                (op->first->type & kCVTypeMask) != (op->second->type & kCVTypeMask))
                return -1;
            if (read(op->first)->kind == kCVNodeColumnRef && read(op->second)->kind == kCVNodeColumnRef)
                return 3;
            switch (op->first->type & kCVTypeMask) {
                case kCVSmallint:
                case kCVInteger:
                case kCVTinyint:
                case kCVBigint:
                case kCVDate:
                case kCVTime:
                case kCVTimestampType:
                    return 0;
                default:
                    return 1;
            }
        }
        // A text column matched with a pattern: a match fails only where memory does.
        if (op->op == kCVOpLike) {
            CVExprNode* text = read(op->first);
            return text != nullptr && text->kind == kCVNodeColumnRef && (text->type & kCVTypeMask) == kCVVarchar &&
                           plain(op->second) && (op->second->type & kCVTypeMask) == kCVVarchar
                       ? 2
                       : -1;
        }
        if (op->op == kCVOpOr) {
            // The highest rank of the chain's terms, at least 2; -1 when one has none.
            int rank = 2;
            const bool ranked = cvEachChainTerm(n, kCVOpOr, [&rank, nesting](CVExprNode* t) {
                const int r = ConjunctRank(t, nesting);
                rank = std::max(rank, r);
                return r >= 0;
            });
            return ranked ? rank : -1;
        }
        if (op->op == 45) {  // a rewritten IN list: its OR chain, walked link by link
            if (!plain(op->first))
                return -1;
            const bool ranked = cvEachChainTerm(
                op->second, kCVOpOr, [nesting](CVExprNode* t) { return ConjunctRank(t, nesting) >= 0; });
            return ranked ? 2 : -1;
        }
        return -1;
    }

  private:
    // A table's filter with its cheap and usually selective comparisons first (a date range before an IN list
    // of texts, both before a comparison of two columns, all of them before an EXISTS test), each rank in the
    // written order, so that most rows fail on the first test. Only when no conjunct can fail: the order then
    // changes no error and, AND being commutative in three-valued logic, no row.
    CVExprNode* CheapFirst(CVExprNode* condition) {
        std::vector<CVExprNode*> conjuncts;
        std::vector<CVExprNode*> pending{condition};
        while (!pending.empty()) {
            CVExprNode* n = pending.back();
            pending.pop_back();
            if (n != nullptr && n->kind == kCVNodeOperator && static_cast<CVOperator*>(n)->op == kCVOpAnd) {
                pending.push_back(static_cast<CVOperator*>(n)->second);
                pending.push_back(static_cast<CVOperator*>(n)->first);
            } else {
                conjuncts.push_back(n);
            }
        }
        if (conjuncts.size() < 2)
            return condition;
        std::vector<std::pair<int, CVExprNode*>> ranked;
        for (CVExprNode* c : conjuncts) {
            const int rank = ConjunctRank(c);
            if (rank < 0)
                return condition;
            ranked.emplace_back(rank, c);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        bool moved = false;
        for (size_t i = 0; i < ranked.size(); ++i)
            moved = moved || ranked[i].second != conjuncts[i];
        if (!moved)
            return condition;
        CVExprNode* out = nullptr;
        for (const auto& r : ranked)
            out = And(out, r.second);
        return out;
    }

    CVAvailability Availability(CVRowSource* target) {
        CVAvailability a;
        a.compiler = compiler_;
        a.target = target;
        a.available = available_;
        a.count = availableCount_;
        a.block = block_;
        a.valueLists = true;
        return a;
    }

    // The levels whose conditions apply to an operator at depth: from the deepest down to just above the
    // barrier, while the row-limit number is the current one (it never rises towards the root).
    template <typename F>
    void ForEachApplicableLevel(int depth, F f) {
        for (int d = depth < kMaxLevels ? depth : kMaxLevels - 1; d > barrier_ && d >= 1; --d) {
            Level& level = levels_[d];
            if (level.rowLimit != rowLimit_)
                break;
            if (level.condition != nullptr && !(level.condition->flags & kCVNodeGroupLevel))
                f(level);
        }
    }

    // Moves the conjuncts of *link that are testable at the availability's point into *result.
    void TakeUsable(CVAvailability* a, CVExprNode** link, CVExprNode** result) {
        cvCutAndTerms(link, [&](CVExprNode* n) {
            if (!cvExprAvailable(a, n))
                return false;
            *result = And(*result, n);
            return true;
        });
    }

    // cvPullUsableConditions: every pending conjunct testable at the operator, joined by AND.
    CVExprNode* PullUsable(CVRowSource* target, int depth) {
        CVAvailability a = Availability(target);
        CVExprNode* result = nullptr;
        ForEachApplicableLevel(depth, [&](Level& level) { TakeUsable(&a, &level.condition, &result); });
        return result;
    }

    // cvMakeKeyComparison: the table's column compared with the bound, typed.
    CVExprNode* KeyComparison(CVTableSourceBase* table, const CVTableDescriptor* descriptor, uint16_t column,
                              CVExprNode* bound, uint8_t op) {
        const CVColumnDescriptor& c = descriptor->columns[column];
        auto* ref =
            cvNewNode<CVColumnRef>(st_, table, column, bound->position, static_cast<uint8_t>(c.DataType()), c.size);
        auto* cmp = cvNewNode<CVOperator>(st_, op, ref, bound, bound->position);
        cvTypeBinary(compiler_, cmp);
        return cmp;
    }

    // NOT (column IS NULL): keeps a key bound on one side from running into the column's NULL keys.
    CVExprNode* NotNullGuard(CVTableSourceBase* table, const CVTableDescriptor* descriptor, uint16_t column,
                             uint16_t position) {
        const CVColumnDescriptor& c = descriptor->columns[column];
        auto* ref = cvNewNode<CVColumnRef>(st_, table, column, position, static_cast<uint8_t>(c.DataType()), c.size);
        auto* isNull = cvNewNode<CVUnaryOp>(st_, kCVOpIsNull, ref, position);
        cvTypeUnary(compiler_, isNull);
        auto* notNull = cvNewNode<CVUnaryOp>(st_, kCVOpNot, isNull, position);
        cvTypeUnary(compiler_, notNull);
        return notNull;
    }

    // column >= the least value of its integer type (SMALLINT, INTEGER, BIGINT), or null for another type.
    CVExprNode* LeastIntegerBound(CVTableSourceBase* table, const CVTableDescriptor* descriptor, uint16_t column) {
        const CVColumnDescriptor& c = descriptor->columns[column];
        const auto type = static_cast<uint8_t>(c.DataType());
        CVConstant* least = nullptr;
        if (type == kCVSmallint) {
            const int16_t v = INT16_MIN;
            least = CVConstant::Create(st_, 0, type, c.size, &v, sizeof v);
        } else if (type == kCVInteger) {
            const int32_t v = INT32_MIN;
            least = CVConstant::Create(st_, 0, type, c.size, &v, sizeof v);
        } else if (type == kCVBigint) {
            const int64_t v = INT64_MIN;
            least = CVConstant::Create(st_, 0, type, c.size, &v, sizeof v);
        }
        return least != nullptr ? KeyComparison(table, descriptor, column, least, kCVOpGreaterEqual) : nullptr;
    }

    // cvRangeConditions: the conditions that enforce the ranges the index does not use.
    CVExprNode* RangeConditions(CVTableSourceBase* table, const CVTableDescriptor* descriptor, const CVRangeSet& set,
                                const bool* used) {
        CVExprNode* result = nullptr;
        for (uint16_t i = 0; i < set.count; ++i) {
            const CVColumnRange& r = set.entries[i];
            if (used[i] || r.IsLike() || r.IsInSet())
                continue;
            if (r.IsEquality()) {
                result = And(result, KeyComparison(table, descriptor, r.column, r.lower, kCVOpEqual));
                continue;
            }
            result = And(result, BoundComparisons(table, descriptor, r, false));
            result = And(result, BoundComparisons(table, descriptor, r, true));
        }
        return result;
    }

    // The comparisons of the column with the bounds of one side of its range (upper: the upper side), the
    // second bound's after the first's; null without bounds.
    CVExprNode* BoundComparisons(CVTableSourceBase* table, const CVTableDescriptor* descriptor, const CVColumnRange& r,
                                 bool upper) {
        CVExprNode* first = upper ? r.upper : r.lower;
        CVExprNode* second = upper ? r.upper2 : r.lower2;
        const bool firstInclusive = (r.flags & (upper ? kCVRangeUpperInclusive : kCVRangeLowerInclusive)) != 0;
        const bool secondInclusive = (r.flags & (upper ? kCVRangeUpper2Inclusive : kCVRangeLower2Inclusive)) != 0;
        auto op = [&](bool inclusive) {
            return upper ? (inclusive ? kCVOpLessEqual : kCVOpLess) : (inclusive ? kCVOpGreaterEqual : kCVOpGreater);
        };
        CVExprNode* result = nullptr;
        if (first != nullptr)
            result = KeyComparison(table, descriptor, r.column, first, op(firstInclusive));
        if (first != nullptr && second != nullptr)
            result = And(result, KeyComparison(table, descriptor, r.column, second, op(secondInclusive)));
        return result;
    }

    // Whether an enforced range guarantees the comparison (a conjunct that is not a comparison of a table
    // column with the very bound of its range is never implied).
    bool Implied(CVAvailability* a, const CVRangeSet& set, CVExprNode* n) {
        cvCompileStackCheck(n);
        if (n == nullptr || n->kind != kCVNodeOperator)
            return false;
        auto* op = static_cast<CVOperator*>(n);
        switch (op->op) {
            case kCVOpAnd:
                return cvEachChainTerm(n, kCVOpAnd, [&](CVExprNode* t) { return Implied(a, set, t); });
            case kCVOpOr:
                return !cvEachChainTerm(n, kCVOpOr, [&](CVExprNode* t) { return !Implied(a, set, t); });
            case 45:
                // The list whose values drive the scan seeks exactly its rows (the placement's drivingList_).
                if (drivingList_ != nullptr && op->second == drivingList_)
                    return true;
                // Else one of its equalities.
                return !cvEachChainTerm(op->second, kCVOpOr, [&](CVExprNode* t) { return !Implied(a, set, t); });
            case kCVOpGreater:
            case kCVOpLess:
            case kCVOpGreaterEqual:
            case kCVOpLessEqual:
            case kCVOpEqual:
                break;
            default:
                return false;
        }
        uint8_t cmp = op->op;
        int column = cvRangeColumnOf(a, op->first);
        CVExprNode* columnSide = op->first;
        CVExprNode* x = op->second;
        if (column < 0) {
            column = cvRangeColumnOf(a, op->second);
            columnSide = op->second;
            x = op->first;
            if (cmp == kCVOpGreater || cmp == kCVOpLess)
                cmp = cmp == kCVOpGreater ? kCVOpLess : kCVOpGreater;
            else if (cmp == kCVOpGreaterEqual || cmp == kCVOpLessEqual)
                cmp = cmp == kCVOpGreaterEqual ? kCVOpLessEqual : kCVOpGreaterEqual;
        }
        uint16_t at = 0;
        if (column < 0 || x == nullptr || !cvRangeFind(&set, static_cast<uint16_t>(column), false, &at))
            return false;
        const CVColumnRange& r = set.entries[at];
        if (r.IsInSet())
            return false;
        // The bound itself, or the constant of the column's type that a constant of another type became.
        auto same = [&](CVExprNode* bound) {
            return bound != nullptr && (cvExprSameAs(st_, bound, x) || cvBoundStandsFor(a, columnSide, bound, x));
        };
        // A side's second bound is enforced with its first (BoundComparisons).
        switch (cmp) {
            case kCVOpGreater:
                return (!(r.flags & kCVRangeLowerInclusive) && same(r.lower)) ||
                       (r.lower != nullptr && !(r.flags & kCVRangeLower2Inclusive) && same(r.lower2));
            case kCVOpLess:
                return (!(r.flags & kCVRangeUpperInclusive) && same(r.upper)) ||
                       (r.upper != nullptr && !(r.flags & kCVRangeUpper2Inclusive) && same(r.upper2));
            case kCVOpGreaterEqual:
                return same(r.lower) || (r.lower != nullptr && same(r.lower2));
            case kCVOpLessEqual:
                return same(r.upper) || (r.upper != nullptr && same(r.upper2));
            default:
                return r.IsEquality() && same(r.lower);
        }
    }

    // cvDropImpliedConditions over one pending condition: removes the conjuncts the ranges guarantee.
    void DropImplied(CVAvailability* a, const CVRangeSet& set, CVExprNode** link) {
        cvCutAndTerms(link, [&](CVExprNode* n) { return Implied(a, set, n); });
    }

    // The tables of an UPDATE, DELETE or INSERT ... SELECT are read by index too, the one written
    // included: the row versions a statement stores join the indexes only when it ends, so a walk in index
    // order never meets a row the statement changed or inserted. A temporary table's indexes change at
    // once: one that the statement writes is read without a chosen index. A query opened for update
    // reads by index as well: each of its positioned changes ends a statement of its own, and its scans
    // leave the versions those changes store out of the rest of their walks (cvQueryUpdateBegin).
    bool IndexChoiceAllowed(CVTableScanSource* scan, const CVTableDescriptor* table) {
        if (!(scan->flags & kCVRsRoomForLeaf) || (table->flags2 & 0x01) || table->IndexCount() == 0)
            return false;
        if ((st_->flags & kCVStmtFlagReadOnly) || st_->kind == kCVStmtQuery)
            return true;
        if (st_->kind != kCVStmtUpdate && st_->kind != kCVStmtDelete && st_->kind != kCVStmtInsertSelect)
            return false;
        CVTableScanSource* target = st_->targetScan;
        if (target == nullptr)
            return false;
        CVTableDescriptor* written = target->ResolvedTable();
        if (written == nullptr)
            return false;
        const bool readsWritten = target == scan || written == table || target->tableNumber == scan->tableNumber;
        return !readsWritten || written->handle < kCVTempHandleBase;
    }

    // The access-path decision for a table scan at depth; returns the range conditions that must be tested
    // above it (or none).
    CVExprNode* ChooseAccessPath(CVTableScanSource* scan, int depth) {
        CVTableDescriptor* table = scan->ResolvedTable();
        if (table == nullptr || !IndexChoiceAllowed(scan, table))
            return nullptr;
        CVAvailability a = Availability(scan);
        // A table the join reads once into a keyed copy is bound by nothing of the tables before it.
        if (scan->accessFlags & kCVAccessKeyedInner)
            a.count = 0;
        CVRangeSet ranges;
        ForEachApplicableLevel(depth, [&](Level& level) {
            CVRangeSet one;
            cvRangesFromCondition(&a, &one, level.condition);
            cvRangesAnd(&ranges, compiler_, &one);
        });
        // A lone MIN or MAX read from its index's end is bound to that index, with conditions or without.
        const bool firstValue = (scan->accessFlags & kCVAccessFirstValue) != 0 &&
                                (scan->accessFlags & kCVAccessKeepIndexOrder) != 0 &&
                                scan->indexNumber < table->IndexCount();
        if (ranges.count == 0 && !firstValue) {
            OrBranches(scan, table, depth, &a);
            return nullptr;
        }
        uint16_t best = BestIndex(scan, table, ranges);
        if (best == kNoIndex && firstValue)
            best = scan->indexNumber;
        if (best == kNoIndex) {
            OrBranches(scan, table, depth, &a);
            return nullptr;
        }
        return BuildAccess(scan, table, best, ranges, depth, &a);
    }

    // Score: the leading key columns with a range, while every counted column has a lower bound or every
    // counted column has an upper bound. Of indexes with the same score, the one whose statistics tell
    // it reads clearly fewer rows wins; otherwise the earlier index. kNoIndex when no index scores.
    uint16_t BestIndex(CVTableScanSource* scan, CVTableDescriptor* table, const CVRangeSet& ranges) {
        uint16_t best = kNoIndex;
        uint16_t bestScore = 0;
        double bestRows = 0.0;
        IndexIteration it = indexStart(table, scan);
        for (uint16_t x = it.Next(); x != kNoIndex; x = it.Next()) {
            const CVIndexDescriptor& index = table->indexes[x];
            uint16_t score = 0;
            bool allLower = true, allUpper = true;
            for (uint16_t k = 0; k < index.KeyCount(); ++k) {
                uint16_t at = 0;
                if (!cvRangeFind(&ranges, index.KeyColumn(k), false, &at) &&
                    !cvRangeFind(&ranges, index.KeyColumn(k), true, &at))
                    break;
                const bool lower = allLower && ranges.entries[at].lower != nullptr;
                const bool upper = allUpper && ranges.entries[at].upper != nullptr;
                if (!lower && !upper)
                    break;
                allLower = lower;
                allUpper = upper;
                ++score;
            }
            if (score > bestScore) {
                best = x;
                bestScore = score;
                bestRows = -1.0;  // worked out only when another index ties
            } else if (score != 0 && score == bestScore) {
                if (bestRows < 0.0)
                    bestRows = RowsPerEqualKey(table, best, score, ranges);
                const double rows = RowsPerEqualKey(table, x, score, ranges);
                // Sampled figures are rough: only a clear difference decides.
                if (rows > 0.0 && bestRows > 0.0 && 2.0 * rows <= bestRows) {
                    best = x;
                    bestRows = rows;
                }
            }
        }
        return best;
    }

    // The most branches an OR read by its indexes may have.
    static constexpr uint16_t kMostOrBranches = 8;

    // Appends the branches of an OR (its operands, through nested ORs) to out; false past kMostOrBranches. A
    // long chain costs no stack: it is walked by cvEachChainTerm and given up at its ninth branch.
    static bool OrOperands(CVExprNode* n, CVExprNode** out, uint16_t* count) {
        return cvEachChainTerm(n, kCVOpOr, [out, count](CVExprNode* t) {
            if (*count >= kMostOrBranches)
                return false;
            out[(*count)++] = t;
            return true;
        });
    }

    // A plain scan that no index bounds, under a conjunct that is an OR every branch of which bounds an index
    // (a range of its leading key column, after equalities of the key columns before it): the scan reads the
    // rows those ranges find, each once (CVTableSourceBase::orBranches). Every condition stays to be tested
    // above it, the OR included. Not for a scan whose order or ends the operators above rely on.
    void OrBranches(CVTableScanSource* scan, CVTableDescriptor* table, int depth, CVAvailability* a) {
        // A query opened for update re-reads its rows through their scans' indexes (a keyset): only a read-only
        // statement, an UPDATE or a DELETE.
        const bool readsOnly = (st_->flags & kCVStmtFlagReadOnly) != 0;
        if ((!readsOnly && st_->kind != kCVStmtUpdate && st_->kind != kCVStmtDelete) ||
            cvRowSourceKind(scan->kind) != kCVRsScan || !(scan->flags & kCVRsRoomForLeaf) ||
            scan->orBranches != nullptr ||
            (scan->accessFlags & (kCVAccessKeepIndexOrder | kCVAccessKeyedInner | kCVAccessFirstValue |
                                  kCVAccessDistinctKeys)) != 0)
            return;
        CVExprNode* found = nullptr;
        ForEachApplicableLevel(depth, [&](Level& level) {
            if (found == nullptr)
                found = FirstIndexedOr(level.condition, a, table, scan);
        });
        if (found == nullptr)
            return;
        CVExprNode* operands[kMostOrBranches] = {};
        uint16_t count = 0;
        (void)OrOperands(found, operands, &count);
        auto** branches = static_cast<CVIndexScanSource**>(
            cvStatementAlloc(st_, sizeof(CVIndexScanSource*) * count, alignof(CVIndexScanSource*)));
        for (uint16_t i = 0; i < count; ++i) {
            CVRangeSet ranges;
            cvRangesFromCondition(a, &ranges, operands[i]);
            const uint16_t best = BestIndex(scan, table, ranges);
            void* storage = cvStatementAlloc(st_, kCVTableLeafRoom, std::max(alignof(CVLikeScanSource), size_t{8}));
            auto* copy = ::new (storage) CVTableScanSource(*scan);
            copy->flags |= kCVRsRoomForLeaf;
            copy->accessFlags = 0;
            copy->nextInScope = nullptr;
            (void)BuildAccess(copy, table, best, ranges, depth, a, false);
            // The ids are all a branch gives: a read-only statement reads them from the index's entries.
            CVIndexScanSource* branch = std::launder(static_cast<CVIndexScanSource*>(static_cast<CVTableScanSource*>(storage)));
            uint64_t keys = 0;
            const CVIndexDescriptor& index = table->indexes[branch->indexNumber];
            for (uint16_t k = 0; k < index.KeyCount(); ++k)
                keys |= cvColumnUsedBit(index.KeyColumn(k));
            branch->columnsUsed = keys;
            branches[i] = branch;
        }
        scan->orBranches = branches;
        scan->orBranchCount = count;
    }

    // The first AND-conjunct of the condition that is an OR whose every branch bounds an index of the table
    // by ranges of the target's own columns (not driven by a sub-query's values), or null.
    CVExprNode* FirstIndexedOr(CVExprNode* n, CVAvailability* a, CVTableDescriptor* table, CVTableScanSource* scan) {
        if (n == nullptr)
            return nullptr;
        CVExprNode* found = nullptr;
        cvEachChainTerm(n, kCVOpAnd, [&](CVExprNode* term) {
            found = IndexedOr(term, a, table, scan);
            return found == nullptr;
        });
        return found;
    }

    // The conjunct itself when it is an OR every branch of which bounds an index as FirstIndexedOr says, or null.
    CVExprNode* IndexedOr(CVExprNode* n, CVAvailability* a, CVTableDescriptor* table, CVTableScanSource* scan) {
        if (n == nullptr || n->kind != kCVNodeOperator || static_cast<CVOperator*>(n)->op != kCVOpOr)
            return nullptr;
        CVExprNode* operands[kMostOrBranches] = {};
        uint16_t count = 0;
        if (!OrOperands(n, operands, &count) || count < 2)
            return nullptr;
        for (uint16_t i = 0; i < count; ++i) {
            CVRangeSet ranges;
            cvRangesFromCondition(a, &ranges, operands[i]);
            for (uint16_t r = 0; r < ranges.count; ++r)
                if (ranges.entries[r].inSet != nullptr)
                    return nullptr;
            if (ranges.count == 0 || BestIndex(scan, table, ranges) == kNoIndex)
                return nullptr;
        }
        return n;
    }

    // About how many rows the index gives per value of its first keyColumns key columns when each of them is
    // bound by an equality (one unique key bound whole: one row); 0 when not known or not all equalities.
    static double RowsPerEqualKey(CVTableDescriptor* table, uint16_t x, uint16_t keyColumns,
                                  const CVRangeSet& ranges) {
        const CVIndexDescriptor& index = table->indexes[x];
        for (uint16_t k = 0; k < keyColumns; ++k) {
            uint16_t at = 0;
            if (!cvRangeFind(&ranges, index.KeyColumn(k), false, &at) || !ranges.entries[at].IsEquality() ||
                ranges.entries[at].IsInSet())
                return 0.0;
        }
        if (keyColumns == index.KeyCount() && (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0)
            return 1.0;
        return cvIndexRowsPerKey(table, x, keyColumns);
    }

    // dropImplied: the pending conjuncts the index's bounds guarantee are dropped (never for an OR's branch).
    CVExprNode* BuildAccess(CVTableScanSource* scan, const CVTableDescriptor* table, uint16_t indexNumber,
                            const CVRangeSet& ranges, int depth, CVAvailability* a, bool dropImplied = true) {
        const CVIndexDescriptor& index = table->indexes[indexNumber];
        bool used[kCVMaxRanges] = {};
        CVExprNode* equalities[2] = {};  // the equality prefix, once for each bound list
        uint16_t matchPrefix = 0;
        CVExprNode* lowList = nullptr;
        CVExprNode* highList = nullptr;
        bool lowExclusive = false, highExclusive = false;
        const CVColumnRange* like = nullptr;
        const CVColumnRange* inSet = nullptr;  // the one value-set equality the scan is driven by
        uint16_t inSetKey = 0;
        bool approximate = false;  // a bound that may not fit its key column: the seek may find more rows
        for (uint16_t k = 0; k < index.KeyCount(); ++k) {
            const uint16_t column = index.KeyColumn(k);
            uint16_t at = 0;
            if (cvRangeFind(&ranges, column, true, &at)) {
                if (k == 0) {
                    like = &ranges.entries[at];
                    used[at] = true;
                }
                break;
            }
            if (!cvRangeFind(&ranges, column, false, &at)) {
                // The argument of a lone MIN or MAX read from this index: its NULL keys, which the aggregate
                // passes over, are not walked (they sort first in an ascending column, last in a descending one).
                const bool nullable = column < table->ColumnCount() && table->columns[column].Nullable();
                if ((scan->accessFlags & kCVAccessFirstValue) && k + 1 == scan->orderedKeyColumns && nullable) {
                    // An integer column is not NULL where it is at least its type's least value: a bound whose
                    // seek the entries' key prefixes decide, where a NULL's does not.
                    CVExprNode* least = LeastIntegerBound(scan, table, column);
                    CVExprNode* guard = least != nullptr ? least : NotNullGuard(scan, table, column, uint16_t{0});
                    const bool exclusive = least == nullptr;
                    if (index.KeyDescending(k)) {
                        highList = guard;
                        highExclusive = exclusive;
                    } else {
                        lowList = guard;
                        lowExclusive = exclusive;
                    }
                }
                break;
            }
            const CVColumnRange& r = ranges.entries[at];
            // A walk that a bound not fitting its column may widen to the whole index is not driven by a value
            // set as well (each value would walk it again).
            if ((r.IsApproximate() && inSet != nullptr) || (r.IsInSet() && approximate))
                break;
            if (r.IsInSet()) {
                if (inSet != nullptr)
                    break;
                inSet = &r;
                inSetKey = k;
            }
            approximate = approximate || r.IsApproximate();
            used[at] = true;
            if (r.IsEquality()) {
                equalities[0] = And(equalities[0], KeyComparison(scan, table, column, r.lower, kCVOpEqual));
                equalities[1] = And(equalities[1], KeyComparison(scan, table, column, r.lower, kCVOpEqual));
                ++matchPrefix;
                continue;
            }
            // The prefix ends here: this column's bounds close both lists.
            const bool descendingKey = index.KeyDescending(k);
            // A side with two bounds puts both in its list: the stop test tests both, and the seek starts at
            // the tighter one, which it works out at each opening (exclusive or not as that one is).
            CVExprNode* lowerCmp = BoundComparisons(scan, table, r, false);
            CVExprNode* upperCmp = BoundComparisons(scan, table, r, true);
            const bool lowerExclusive = r.lower != nullptr && !(r.flags & kCVRangeLowerInclusive);
            const bool upperExclusive = r.upper != nullptr && !(r.flags & kCVRangeUpperInclusive);
            CVExprNode* low = descendingKey ? upperCmp : lowerCmp;
            CVExprNode* high = descendingKey ? lowerCmp : upperCmp;
            lowExclusive = descendingKey ? upperExclusive : lowerExclusive;
            highExclusive = descendingKey ? lowerExclusive : upperExclusive;
            // NULL keys sort first in the key order of an ascending column and last for a descending one: a
            // column bounded only on the other side gets a guard there, or the scan would stop at them.
            const bool nullable = column < table->ColumnCount() && table->columns[column].Nullable();
            if (nullable && !descendingKey && low == nullptr && high != nullptr) {
                low = NotNullGuard(scan, table, column, high->position);
                lowExclusive = true;
            } else if (nullable && descendingKey && high == nullptr && low != nullptr) {
                high = NotNullGuard(scan, table, column, low->position);
                highExclusive = true;
            }
            lowList = low;
            highList = high;
            break;
        }
        lowList = And(equalities[0], lowList);
        highList = And(equalities[1], highList);

        const bool unique = (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0;
        // An operator that is an index scan already may have been made without room for a like-scan.
        if (like != nullptr && cvRowSourceKind(scan->kind) != kCVRsScan)
            return nullptr;
        if (like != nullptr) {
            auto* leaf = rebuildInPlace<CVLikeScanSource>(scan);
            const CVColumnDescriptor& c = table->columns[like->column];
            leaf->pattern = like->lower;
            leaf->keyLength = c.size < like->lower->length ? c.size : like->lower->length;
            leaf->indexNumber = indexNumber;
        } else if (unique && matchPrefix == index.KeyCount() && matchPrefix > 0 && inSet == nullptr && !approximate) {
            auto* leaf = rebuildInPlace<CVIndexLookupSource>(scan);
            leaf->lowerBound = equalities[0];
            leaf->upperBound = equalities[0];
            leaf->matchPrefix = matchPrefix;
            leaf->indexNumber = indexNumber;
        } else {
            auto* leaf = rebuildInPlace<CVIndexScanSource>(scan);
            leaf->matchPrefix = matchPrefix;
            leaf->indexNumber = indexNumber;
            leaf->accessFlags &= static_cast<uint8_t>(
                ~(kCVAccessForwardExclusive | kCVAccessBackwardExclusive | kCVAccessNullStartPositions));
            if (leaf->descending) {
                leaf->lowerBound = highList;
                leaf->upperBound = lowList;
                std::swap(lowExclusive, highExclusive);
            } else {
                leaf->lowerBound = lowList;
                leaf->upperBound = highList;
            }
            if (lowExclusive)
                leaf->accessFlags |= kCVAccessForwardExclusive;
            if (highExclusive)
                leaf->accessFlags |= kCVAccessBackwardExclusive;
            if (inSet != nullptr) {
                leaf->inSet = inSet->inSet;
                leaf->inList = inSet->inList;
                leaf->inSetValue = static_cast<CVConstant*>(inSet->lower);
                leaf->inSetKey = inSetKey;
            }
        }

        // The ranges the bounds do not use are tested above the table; every pending conjunct that an
        // enforced range guarantees is dropped.
        // With a bound that may not fit, the seek may find more rows than the ranges hold (or the whole
        // index): every condition then stays.
        if (!dropImplied)
            return nullptr;
        CVExprNode* rest = RangeConditions(scan, table, ranges, used);
        if (!approximate) {
            drivingList_ = inSet != nullptr && inSet->inList != nullptr ? inSet->inListChain : nullptr;
            ForEachApplicableLevel(depth, [&](Level& level) { DropImplied(a, ranges, &level.condition); });
            drivingList_ = nullptr;
        }
        return rest;
    }

    static bool KeyedInner(const CVRowSource* r) {
        const uint8_t k = cvRowSourceKind(r->kind);
        return (k == kCVRsScan || k == kCVRsIndexScan) &&
               (static_cast<const CVTableSourceBase*>(r)->accessFlags & kCVAccessKeyedInner) != 0;
    }

    // The filters of a table the join reads once into a keyed copy (just made available): the conjuncts that
    // read only its own row (and constants, parameters, enclosing blocks) in a filter directly above it, which
    // the copy keeps the rows of, and those that read the tables before it in one above that, tested at each
    // lookup. Two filters only where no conjunct can fail (the order of the tests then changes nothing);
    // otherwise one, as for any table.
    void PlaceKeyedInner(CVRowSource* r, CVRowSource** link, int depth, CVExprNode* rangeConditions) {
        CVExprNode* condition = And(PullUsable(r, depth), rangeConditions);
        if (condition == nullptr)
            return;
        if (!ConjunctsCannotFail(condition, 0)) {
            *link = cvStatementNew<CVFilterSource>(st_, r, CheapFirst(condition));
            return;
        }
        CVAvailability own = Availability(r);
        own.available = &available_[availableCount_ - 1];
        own.count = 1;
        CVExprNode* ownConditions = nullptr;
        TakeUsable(&own, &condition, &ownConditions);
        CVRowSource* top = r;
        if (ownConditions != nullptr)
            top = cvStatementNew<CVFilterSource>(st_, top, CheapFirst(ownConditions));
        if (condition != nullptr)
            top = cvStatementNew<CVFilterSource>(st_, top, CheapFirst(condition));
        *link = top;
    }

    void MakeAvailable(CVRowSource* r) {
        if (availableCount_ < kMaxAvailable)
            available_[availableCount_++] = r;
    }

    void Walk(CVRowSource** link, int depth) {
        CVRowSource* r = *link;
        if (r == nullptr)
            return;
        const uint8_t k = cvRowSourceKind(r->kind);
        const bool tracked = depth < kMaxLevels;
        const int savedBarrier = barrier_;
        if (tracked)
            levels_[depth] = Level{nullptr, rowLimit_};

        // Down.
        switch (k) {
            case kCVRsFilter:
                if (tracked)
                    levels_[depth].condition = static_cast<CVFilterSource*>(r)->condition;
                break;
            case kCVRsJoin:
                if (tracked)
                    levels_[depth].condition = static_cast<CVJoinSource*>(r)->condition;
                break;
            case kCVRsTemp:
            case kCVRsGroupSingle:
            case kCVRsGroupBy:
                barrier_ = depth < kMaxLevels ? depth : kMaxLevels - 1;
                break;
            case kCVRsRowLimit:
                ++rowLimit_;
                if (tracked)
                    levels_[depth].rowLimit = rowLimit_;
                break;
            default:
                break;
        }

        // The inputs. Nested blocks (derived tables, union inputs) are analysed as blocks of their own.
        switch (k) {
            case kCVRsJoin: {
                auto* j = static_cast<CVJoinSource*>(r);
                Walk(&j->left, depth + 1);
                Walk(&j->right, depth + 1);
                break;
            }
            case kCVRsOuterJoin: {
                auto* j = static_cast<CVJoinSource*>(r);
                Walk(&j->left, depth + 1);
                // The inner input may test the ON condition, and nothing from outside the outer join.
                ++rowLimit_;
                if (tracked)
                    levels_[depth] = Level{j->condition, rowLimit_};
                Walk(&j->right, depth + 1);
                break;
            }
            case kCVRsFilter:
            case kCVRsRowLimit:
            case kCVRsGroupSingle:
            case kCVRsGroupBy:
            case kCVRsTemp:
                if (CVRowSource** input = cvSingleInputLink(r); input != nullptr)
                    Walk(input, depth + 1);
                break;
            default:
                break;
        }

        // Up.
        switch (k) {
            case kCVRsScan:
            case kCVRsIndexScan:
            case kCVRsLikeScan:
            case kCVRsDummy:
            case kCVRsSubquery:
            case kCVRsUnionAll:
            case kCVRsCount: {
                CVExprNode* rangeConditions = nullptr;
                if (k == kCVRsScan || k == kCVRsIndexScan)
                    rangeConditions = ChooseAccessPath(static_cast<CVTableScanSource*>(r), depth);
                MakeAvailable(r);
                CVExprNode* condition = rangeConditions;
                if (availableCount_ < kMaxAvailable - 1) {
                    if (KeyedInner(r)) {
                        PlaceKeyedInner(r, link, depth, rangeConditions);
                        break;
                    }
                    condition = And(PullUsable(r, depth), rangeConditions);
                }
                if (condition != nullptr)
                    *link = cvStatementNew<CVFilterSource>(st_, r, CheapFirst(condition));
                break;
            }
            case kCVRsFilter:
                if (tracked) {
                    auto* f = static_cast<CVFilterSource*>(r);
                    f->condition = levels_[depth].condition;
                    if (f->condition == nullptr)
                        *link = f->input;
                }
                break;
            case kCVRsJoin:
                if (tracked) {
                    auto* j = static_cast<CVJoinSource*>(r);
                    j->condition = And(PullUsable(j, depth), levels_[depth].condition);
                    j->noPredicate = j->condition == nullptr ? 1 : 0;
                }
                break;
            case kCVRsOuterJoin: {
                auto* j = static_cast<CVJoinSource*>(r);
                if (tracked) {
                    j->condition = levels_[depth].condition;
                    j->noPredicate = j->condition == nullptr ? 1 : 0;
                }
                --rowLimit_;
                break;
            }
            case kCVRsRowLimit:
                --rowLimit_;
                break;
            case kCVRsTemp:
            case kCVRsGroupSingle:
            case kCVRsGroupBy:
                MakeAvailable(r);
                break;
            default:
                break;
        }
        barrier_ = savedBarrier;
        if (tracked)
            levels_[depth] = Level{};
    }

    // While the conditions an access path enforces are dropped: the OR chain of the IN list whose values drive
    // the index scan, without an approximate bound (its rows are exactly those the list holds), else null.
    const CVExprNode* drivingList_ = nullptr;
    CVStatementCompiler* compiler_;
    CVStatement* st_;
    CVSelectSource* block_;
    Level levels_[kMaxLevels];
    CVRowSource* available_[kMaxAvailable] = {};
    uint16_t availableCount_ = 0;
    int barrier_ = 0;
    uint8_t rowLimit_ = 0;
};

}  // namespace

bool cvConditionCannotFail(CVExprNode* condition) {
    return BlockPlacement::ConjunctRank(condition) >= 0;
}

bool cvSubqueryRowsCannotFail(CVSelectSource* block) {
    return BlockPlacement::BlockRowsCannotFail(block);
}

void cvPlaceConditions(CVStatementCompiler* compiler, CVSelectSource* block) {
    if (compiler == nullptr || block == nullptr || block->input == nullptr)
        return;
    BlockPlacement(compiler, block).Run();
}
