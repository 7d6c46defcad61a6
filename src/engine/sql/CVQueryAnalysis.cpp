// Ordering, grouping and duplicate removal of each query block, built as operators over the block's input:
//
//   block <- row limit (TOP / START AT) <- temporary table (ORDER BY and/or DISTINCT) <- HAVING filter
//         <- group-by over a temporary table sorted by the group keys, or group-single <- the block's input
//
// Aggregate calls of the block are collected once (equal calls share one accumulator) and every use becomes
// an alias of the collected call; uses of a GROUP BY expression become aliases of its value reference, whose
// slot the group-by operator keeps for the current group. A temporary table stores the values the operators
// above it need; the expressions above it are re-pointed at its columns.
//
// The indexes of the block's tables take the place of a temporary table where their order delivers what
// is needed. The tables are read in walk order (the nested loops' outer table first); each one bound to an
// index keeps its index order (kCVAccessKeepIndexOrder) and records how many leading key columns the
// operators above rely on, which the choice of access paths must keep:
//   - GROUP BY of plain columns whose groups the tables' indexes give one after the other (a group-by over
//     the scans, no temporary table); the argument of a DISTINCT aggregate joins the wanted order;
//   - DISTINCT whose rows are unique already (every table's share of the select items holds a unique key
//     that cannot be NULL: DISTINCT is dropped) or whose equal rows come together (a group-by keeps one);
//   - ORDER BY of leading key columns, all with the keys' directions or all against them (the table's index
//     is then read backward), continuing into the next table only after a unique key.
// Otherwise one temporary table sorts: the grouping's (keyed by the ORDER BY first when every ORDER BY item
// is a group key), or the ORDER BY's, which also removes the duplicates of a DISTINCT. What is not built
// here is still marked, so that running it reports -134 rather than answering wrongly.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprLinks.h"
#include "engine/sql/CVFunctionTable.h"
#include "engine/sql/CVKeyedJoin.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVPlanner.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVTypePromotion.h"
#include "engine/sql/CVUpdatableQuery.h"

namespace {

constexpr uint16_t kMaxTempColumns = 250;

void refuse(CVStatement* st, uint16_t position, const char* what) {
    if (st->unsupportedFeature != nullptr)
        return;
    st->unsupportedFeature = what;
    st->unsupportedPosition = position;
}

bool isAggregateCall(const CVExprNode* n) {
    if (n == nullptr || n->kind != kCVNodeOperator || (n->op != kCVOpCall && n->op != kCVOpCallDistinct))
        return false;
    const CVExprNode* head = static_cast<const CVOperator*>(n)->first;
    return head != nullptr && head->kind == kCVNodeAggregateRef;
}

// A copy of a whole expression (the clone of a node shares its children); null for kinds it cannot copy.
CVExprNode* deepClone(CVStatement* st, CVExprNode* n) {
    if (n == nullptr)
        return nullptr;
    switch (n->kind) {
        case kCVNodeConstant:
        case kCVNodeFunctionRef:
        case kCVNodeHostVariable:
        case kCVNodeColumnRef:
            return cvCloneNode(st, n);
        case kCVNodeValueRef:
            return deepClone(st, static_cast<CVValueRef*>(n)->target);
        case kCVNodeAlias:
            return deepClone(st, static_cast<CVAlias*>(n)->target);
        case kCVNodeOperator:
        case kCVNodeListItem:
        case kCVNodeUnary: {
            auto* from = static_cast<CVOperator*>(n);
            if (from->kind == kCVNodeOperator && isAggregateCall(from))
                return nullptr;
            auto* copy = static_cast<CVOperator*>(cvCloneNode(st, n));
            copy->first = deepClone(st, from->first);
            copy->second = deepClone(st, from->second);
            if ((from->first != nullptr && copy->first == nullptr) ||
                (from->second != nullptr && copy->second == nullptr))
                return nullptr;
            return copy;
        }
        default:
            return nullptr;
    }
}

CVListItem* appendItem(CVStatement* st, CVListItem** head, CVListItem** tail, CVExprNode* expression) {
    CVListItem* item = cvMakeListItem(st, expression, kCVOpSequence);
    if (expression != nullptr) {
        item->type = expression->type;
        item->length = expression->length;
    }
    if (*tail == nullptr)
        *head = item;
    else
        (*tail)->second = item;
    *tail = item;
    return item;
}

uint16_t listCount(CVListItem* list) {
    uint16_t n = 0;
    for (; list != nullptr; list = list->Next())
        ++n;
    return n;
}

CVTableDescriptor* tableOf(CVTableScanSource* scan) {
    if (scan->table != nullptr)
        return scan->table;
    CVDatabase* db = cvCurrentDatabase();
    return db != nullptr ? cvLookupTable(db, scan->tableNumber) : nullptr;
}

bool isUnique(const CVIndexDescriptor& index) {
    return (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0;
}

// A unique index whose key columns cannot be NULL: no two rows have equal keys (a unique index may hold
// any number of rows whose key is NULL).
bool isUniqueNotNull(const CVTableDescriptor& table, const CVIndexDescriptor& index) {
    if (!isUnique(index) || index.KeyCount() == 0)
        return false;
    for (uint16_t i = 0; i < index.KeyCount(); ++i) {
        const uint16_t column = index.KeyColumn(i);
        if (column >= table.ColumnCount() || table.columns[column].Nullable())
            return false;
    }
    return true;
}

// The plain column reference an expression stands for (looking through aliases and value references).
CVColumnRef* plainColumnOf(CVExprNode* e) {
    while (e != nullptr && (e->kind == kCVNodeAlias || e->kind == kCVNodeValueRef))
        e = e->kind == kCVNodeAlias ? static_cast<CVAlias*>(e)->target : static_cast<CVValueRef*>(e)->target;
    return e != nullptr && e->kind == kCVNodeColumnRef ? static_cast<CVColumnRef*>(e) : nullptr;
}

bool contains(const std::vector<uint16_t>& columns, uint16_t column) {
    for (uint16_t c : columns)
        if (c == column)
            return true;
    return false;
}

// The table operators of a block's input in the order the nested loops read them (outer before inner);
// false when the input holds an operator whose row order no table index predicts (a left outer join, a
// union, a derived table, a temporary result).
// With `inner` given, a left outer join counts too: it walks its outer input in order and brings each outer
// row's inner rows (or its one row of NULLs) together, so an order of outer columns holds through it; the
// tables of its inner input also go to `inner`, whose columns give no order (their NULL rows sort nowhere).
bool tablesInWalkOrder(CVRowSource* r, std::vector<CVTableScanSource*>* out,
                       std::vector<CVTableScanSource*>* inner = nullptr) {
    if (r == nullptr)
        return false;
    switch (cvRowSourceKind(r->kind)) {
        case kCVRsFilter:
            return tablesInWalkOrder(static_cast<CVFilterSource*>(r)->input, out, inner);
        case kCVRsJoin:
            return tablesInWalkOrder(static_cast<CVJoinSource*>(r)->left, out, inner) &&
                   tablesInWalkOrder(static_cast<CVJoinSource*>(r)->right, out, inner);
        case kCVRsOuterJoin: {
            if (inner == nullptr || !tablesInWalkOrder(static_cast<CVJoinSource*>(r)->left, out, inner))
                return false;
            const size_t from = out->size();
            if (!tablesInWalkOrder(static_cast<CVJoinSource*>(r)->right, out, inner))
                return false;
            inner->insert(inner->end(), out->begin() + static_cast<std::ptrdiff_t>(from), out->end());
            return true;
        }
        case kCVRsScan:
        case kCVRsIndexScan:
        case kCVRsLikeScan:
            out->push_back(static_cast<CVTableScanSource*>(r));
            return true;
        case kCVRsDummy:
            return true;
        default:
            return false;
    }
}

// The indexes of the scan's table that may give its order, best first: the index the scan is already bound
// to, then the indexes whose leading key columns are that index's ordered columns; every index when the
// scan is not bound yet.
std::vector<uint16_t> candidateIndexes(CVTableScanSource* scan, const CVTableDescriptor& table) {
    std::vector<uint16_t> out;
    const bool bound = (scan->accessFlags & kCVAccessKeepIndexOrder) != 0 && scan->indexNumber < table.IndexCount();
    if (!bound) {
        for (uint16_t x = 0; x < table.IndexCount(); ++x)
            out.push_back(x);
        return out;
    }
    const CVIndexDescriptor& current = table.indexes[scan->indexNumber];
    out.push_back(scan->indexNumber);
    for (uint16_t x = 0; x < table.IndexCount(); ++x) {
        const CVIndexDescriptor& other = table.indexes[x];
        if (x == scan->indexNumber || other.KeyCount() < scan->orderedKeyColumns)
            continue;
        bool same = true;
        for (uint16_t i = 0; i < scan->orderedKeyColumns && same; ++i)
            same = other.keys[i] == current.keys[i];
        if (same)
            out.push_back(x);
    }
    return out;
}

// What a scan bound to an index delivers: it is read in the order of the index and the operators above rely
// on the first `ordered` key columns of that order (a binding made before keeps its longer order).
struct IndexBinding {
    CVTableScanSource* scan;
    uint16_t index;
    uint16_t ordered;
    bool descending;
};

// The binding fields of a scan, to be put back when a decision is undone.
struct BoundScan {
    explicit BoundScan(CVTableScanSource* s)
        : scan(s), index(s->indexNumber), ordered(s->orderedKeyColumns), access(s->accessFlags), order(s->scanOrder) {}
    void Restore() const {
        scan->indexNumber = index;
        scan->orderedKeyColumns = ordered;
        scan->accessFlags = access;
        scan->scanOrder = order;
    }
    CVTableScanSource* scan;
    uint16_t index;
    uint16_t ordered;
    uint8_t access;
    uint8_t order;
};

void bindScanToIndex(const IndexBinding& b) {
    CVTableScanSource* scan = b.scan;
    const bool bound = (scan->accessFlags & kCVAccessKeepIndexOrder) != 0;
    const uint16_t before = bound ? scan->orderedKeyColumns : 0;
    scan->indexNumber = b.index;
    scan->scanOrder = 0;
    scan->accessFlags |= kCVAccessKeepIndexOrder;
    scan->orderedKeyColumns = b.ordered > before ? b.ordered : before;
}

// Whether an expression holds no function call and no sub-query (looking through value references and
// aliases).
bool exprIsPlain(CVExprNode* e) {
    bool plain = true;
    auto visit = [&](CVExprNode** link) {
        CVExprNode* n = *link;
        if ((n->kind == kCVNodeOperator && (n->op == kCVOpCall || n->op == kCVOpCallDistinct)) ||
            n->kind == kCVNodeSubqueryColumn || n->kind == kCVNodeSubqueryPredicate)
            plain = false;
        return plain;
    };
    cvForEachLink(&e, true, visit);
    return plain;
}

// The decisions on one query block, in this order: aggregates and GROUP BY (by an index, or a temporary table
// sorted by the group keys, which may also give the ORDER BY), DISTINCT (dropped when the rows are unique,
// by an index's order, or a temporary table), ORDER BY (by the indexes of the tables in walk order, or a
// sort), the row window.
class BlockPlanner {
  public:
    BlockPlanner(CVStatementCompiler* compiler, CVSelectSource* block)
        : compiler_(compiler), st_(compiler->statement), b_(block) {}

    void Run() {
        const uint16_t position = b_->items != nullptr ? b_->items->position : b_->starPosition;
        tables_ = b_->input;
        MatchOrderToSelect();
        const bool grouped = (b_->selectFlags & kCVSelectGrouped) || b_->groupBy != nullptr || b_->having != nullptr;
        bool distinct = (b_->selectFlags & kCVSelectDistinct) != 0;
        if (b_->input != nullptr && cvRowSourceKind(b_->input->kind) == kCVRsUnionAll &&
            static_cast<CVUnionAllSource*>(b_->input)->distinct)
            distinct = true;
        if (grouped) {
            // Distinct groups are distinct rows when every group key is selected.
            if (distinct && b_->groupBy != nullptr && GroupKeysSelected()) {
                distinct = false;
                b_->selectFlags &= static_cast<uint16_t>(~kCVSelectDistinct);
            }
            const bool counted = CountStar();
            CVExprNode* firstValue = counted ? nullptr : MinMaxByIndex();
            if (!counted && !PlanGrouping(position))
                return;
            if (firstValue != nullptr && cvRowSourceKind(b_->input->kind) == kCVRsGroupSingle)
                static_cast<CVGroupSingleSource*>(b_->input)->firstValue = firstValue;
            // One row of aggregates is in every order.
            if (b_->groupBy == nullptr && groupedBlockRows_ == 1)
                b_->orderBy = nullptr;
        }
        bool distinctByOrder = false;
        if (distinct && !grouped) {
            switch (DistinctByIndex()) {
                case kDeliveredUnique:
                    distinct = false;
                    b_->selectFlags &= static_cast<uint16_t>(~kCVSelectDistinct);
                    break;
                case kDeliveredOrder:
                    distinctByOrder = true;
                    break;
                case kNotDelivered:
                    break;
            }
        }
        if (b_->orderBy != nullptr && (!distinct || distinctByOrder) && !groupingSorted_ && OrderByIndex())
            b_->orderBy = nullptr;
        if (b_->orderBy != nullptr && !distinct && !grouped)
            orderedRunItems_ = OrderPrefixByIndex();
        if (distinctByOrder && b_->orderBy != nullptr) {
            // The sort that the ORDER BY needs removes the duplicates too: the scans need no index order.
            for (const BoundScan& before : distinctBindings_)
                before.Restore();
            distinctByOrder = false;
        }
        if (distinctByOrder) {
            // Equal rows come one after the other: a group per run of equal select items keeps one of each.
            DistinctOverOrder();
            distinct = false;
        }
        if ((b_->orderBy != nullptr || distinct) && !PlanSort(distinct, position))
            return;
        if (b_->startRow != 0 && b_->input != nullptr) {
            uint32_t first = b_->startRow < 1 ? 1 : b_->startRow;
            b_->input = cvStatementNew<CVRowLimitSource>(st_, b_->input, first, b_->rowCount);
            b_->startRow = 0;
        }
    }

  private:
    enum Delivered { kNotDelivered, kDeliveredOrder, kDeliveredUnique };

    // Which select item each ORDER BY item stands for (-1: an expression of its own), found before any
    // expression is rewritten.
    void MatchOrderToSelect() {
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next()) {
            int found = -1;
            CVExprNode* e = o->first;
            int k = 0;
            for (CVListItem* s = b_->items; s != nullptr && e != nullptr && found < 0; s = s->Next(), ++k) {
                if (s->first == nullptr)
                    continue;
                if ((e->kind == kCVNodeAlias && static_cast<CVAlias*>(e)->target == s->first->Underlying()) ||
                    cvExprSameAs(st_, s->first, e))
                    found = k;
            }
            orderSelect_.push_back(found);
        }
    }

    // Every GROUP BY item is also a select item (the select item is the GROUP BY expression or stands for it).
    bool GroupKeysSelected() {
        for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next()) {
            bool found = false;
            for (CVListItem* s = b_->items; s != nullptr && !found; s = s->Next()) {
                CVExprNode* e = s->first;
                if (e == nullptr || g->first == nullptr)
                    continue;
                CVExprNode* key =
                    g->first->kind == kCVNodeValueRef ? static_cast<CVValueRef*>(g->first)->target : g->first;
                found = e == g->first || (e->kind == kCVNodeAlias && static_cast<CVAlias*>(e)->target == g->first) ||
                        e->Underlying() == key || cvExprSameAs(st_, e, key);
            }
            if (!found)
                return false;
        }
        return true;
    }

    // Uses of an aggregate call of this block become aliases of one collected call per distinct call.
    // The block's aggregate calls, also those standing inside its sub-queries (an aggregate over an outer
    // column of a grouped block belongs to that block): each enters the list once and its uses read it.
    void CollectAggregates(CVExprNode** root) {
        auto visit = [&](CVExprNode** link) {
            CVExprNode* n = *link;
            if (n->kind == kCVNodeAlias)
                return false;
            if (n->kind == kCVNodeSubqueryColumn) {
                auto* c = static_cast<CVSubqueryColumn*>(n);
                if (c->scalar && c->block != nullptr) {
                    scalarPath_.push_back(static_cast<CVScalarSubquery*>(c));
                    ForEachPlanTree(c->block, [&](CVExprNode** t) { CollectAggregates(t); });
                    scalarPath_.pop_back();
                }
                return false;
            }
            if (n->kind == kCVNodeSubqueryPredicate && static_cast<CVSubqueryPredicate*>(n)->block != nullptr) {
                auto* predicate = static_cast<CVSubqueryPredicate*>(n);
                predicatePath_.push_back(predicate);
                ForEachPlanTree(predicate->block, [&](CVExprNode** t) { CollectAggregates(t); });
                predicatePath_.pop_back();
            }
            if (!isAggregateCall(n))
                return true;
            auto* ref = static_cast<CVAggregateRef*>(static_cast<CVOperator*>(n)->first);
            if (ref->block != nullptr && ref->block != b_)
                return false;
            CVExprNode* entry = nullptr;
            for (CVListItem* a = aggregates_; a != nullptr && entry == nullptr; a = a->Next())
                if (a->first == n || cvExprSameAs(st_, a->first, n))
                    entry = a->first;
            if (entry == nullptr) {
                appendItem(st_, &aggregates_, &aggregatesTail_, n);
                entry = n;
            }
            // The sub-query predicates around this use cannot keep their values from one group to the next.
            for (CVSubqueryPredicate* p : predicatePath_)
                p->readsOuterAggregate = true;
            for (CVScalarSubquery* q : scalarPath_)
                q->readsOuterAggregate = true;
            CVExprNode* share = cvShareOf(st_, entry);
            share->position = n->position;
            share->flags = static_cast<uint8_t>(share->flags & ~kCVNodeGroupLevel);
            *link = share;
            return false;
        };
        cvForEachLink(root, false, visit);
    }

    // Uses of a GROUP BY expression become aliases of its value reference (the kept key of the group), also
    // inside the sub-queries of the tree: a correlated sub-query must read the group's key, not whatever row
    // the input stands on once the group is complete.
    void ReplaceGroupExpressions(CVExprNode** root) {
        auto visit = [&](CVExprNode** link) {
            CVExprNode* n = *link;
            if (n->kind == kCVNodeAlias || n->kind == kCVNodeValueRef || n->kind == kCVNodeConstant ||
                n->kind == kCVNodeHostVariable)
                return false;
            if (n->kind == kCVNodeListItem)
                return true;
            for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next()) {
                if (g->first != nullptr && g->first->kind == kCVNodeValueRef && cvExprSameAs(st_, g->first, n)) {
                    auto* alias = cvNewNode<CVAlias>(st_, g->first, n->position);
                    *link = alias;
                    return false;
                }
            }
            if (n->kind == kCVNodeSubqueryColumn) {
                auto* c = static_cast<CVSubqueryColumn*>(n);
                if (c->scalar && c->block != nullptr)
                    ReplaceGroupExpressionsIn(c->block);
                return false;
            }
            if (n->kind == kCVNodeSubqueryPredicate && static_cast<CVSubqueryPredicate*>(n)->block != nullptr)
                ReplaceGroupExpressionsIn(static_cast<CVSubqueryPredicate*>(n)->block);
            return true;
        };
        cvForEachLink(root, false, visit);
    }

    // ReplaceGroupExpressions over every expression of a sub-query's plan.
    void ReplaceGroupExpressionsIn(CVRowSource* r) {
        ForEachPlanTree(r, [&](CVExprNode** t) { ReplaceGroupExpressions(t); });
    }

    // Calls f for every expression tree of a sub-query's plan: select lists, conditions, nested blocks.
    template <typename F>
    void ForEachPlanTree(CVRowSource* r, const F& f) {
        if (r == nullptr)
            return;
        switch (cvRowSourceKind(r->kind)) {
            case kCVRsSelect:
            case kCVRsSubquery: {
                auto* block = static_cast<CVSelectSource*>(r);
                for (CVListItem* i = block->items; i != nullptr; i = i->Next())
                    f(&i->first);
                f(&block->having);
                for (CVListItem* i = block->orderBy; i != nullptr; i = i->Next())
                    f(&i->first);
                ForEachPlanTree(block->input, f);
                break;
            }
            case kCVRsFilter:
                f(&static_cast<CVFilterSource*>(r)->condition);
                ForEachPlanTree(static_cast<CVFilterSource*>(r)->input, f);
                break;
            case kCVRsJoin:
            case kCVRsOuterJoin: {
                auto* join = static_cast<CVJoinSource*>(r);
                f(&join->condition);
                ForEachPlanTree(join->left, f);
                ForEachPlanTree(join->right, f);
                break;
            }
            case kCVRsUnionAll: {
                auto* u = static_cast<CVUnionAllSource*>(r);
                for (uint16_t i = 0; i < u->branchCount; ++i)
                    ForEachPlanTree(u->branches[i], f);
                break;
            }
            default:
                break;
        }
    }

    template <typename F>
    void ForEachBlockTree(F f) {
        for (CVListItem* i = b_->items; i != nullptr; i = i->Next())
            f(&i->first);
        f(&b_->having);
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next())
            f(&o->first);
    }

    // The column references of the block's own tables in the tree, each recorded once (or re-pointed at the
    // temporary table's column that holds it when `temp` is given).
    void ColumnRefs(CVExprNode** root, CVRowSource* scope, CVTempTableSource* temp) {
        auto visit = [&](CVExprNode** link) {
            CVExprNode* n = *link;
            if (n->kind == kCVNodeSubqueryColumn)
                return false;
            if (n->kind != kCVNodeColumnRef)
                return true;
            auto* ref = static_cast<CVColumnRef*>(n);
            if (!cvScopeContains(scope, ref->source))
                return false;
            uint16_t k = 0;
            for (; k < needed_.size(); ++k)
                if (needed_[k]->source == ref->source && needed_[k]->column == ref->column)
                    break;
            if (temp == nullptr) {
                if (k == needed_.size())
                    needed_.push_back(static_cast<CVColumnRef*>(cvCloneNode(st_, ref)));
            } else if (k < needed_.size()) {
                ref->source = temp;
                ref->column = k;
            }
            return false;
        };
        cvForEachLink(root, true, visit);
    }

    // Whether the block's tables, read through their indexes in walk order, deliver the wanted columns: for a
    // GROUP BY (distinct == false) equal values one after the other, for a DISTINCT unique rows or at least
    // equal rows one after the other. Each table in turn takes its share of the wanted columns, which an
    // index must deliver: its leading key columns are the share, or (DISTINCT) its key columns are all in
    // the share and unique. A table whose share is followed by another table's must give each share value
    // once (a unique key that cannot be NULL), or the rows of one value would be split by the next table's
    // order. The bindings are made only when the whole check succeeds.
    // endsWith, when given, is a wanted column that must come after all the others: the last key column that
    // the index of its table delivers, in the last table.
    // costed: the bound tables would hold the join order to their written order; when that order reads many
    // times more rows than the free one (a table read whole where another order reaches a small part of it
    // through its index), the check fails and the rows are grouped in a temporary table instead.
    Delivered CheckIndexDelivers(const std::vector<CVColumnRef*>& wanted, bool distinct,
                                 const CVColumnRef* endsWith = nullptr, bool costed = false) {
        std::vector<CVTableScanSource*> tables;
        std::vector<CVTableScanSource*> inner;
        if (wanted.empty() || wanted.size() > 10 || !tablesInWalkOrder(tables_, &tables, &inner))
            return kNotDelivered;
        for (const CVColumnRef* c : wanted)
            if (std::find(inner.begin(), inner.end(), c->source) != inner.end())
                return kNotDelivered;
        std::vector<CVColumnRef*> remaining = wanted;
        std::vector<IndexBinding> bindings;
        bool orderOnly = false;
        for (CVTableScanSource* scan : tables) {
            if (remaining.empty()) {
                if (distinct)
                    return kNotDelivered;  // each row of the table may repeat the earlier tables' rows
                break;
            }
            std::vector<uint16_t> share;
            for (size_t i = 0; i < remaining.size();) {
                if (remaining[i]->source == scan) {
                    if (!contains(share, remaining[i]->column))
                        share.push_back(remaining[i]->column);
                    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            CVTableDescriptor* table = tableOf(scan);
            if (share.empty() || table == nullptr || table->IndexCount() == 0)
                return kNotDelivered;
            const bool last = remaining.empty();
            int chosen = -1;
            uint16_t chosenTaken = 0;
            bool chosenUnique = false;
            for (uint16_t x : candidateIndexes(scan, *table)) {
                const CVIndexDescriptor& index = table->indexes[x];
                uint16_t taken = 0;
                while (taken < index.KeyCount() && contains(share, index.KeyColumn(taken)))
                    ++taken;
                bool delivers = taken == share.size();
                if (endsWith != nullptr && endsWith->source == scan)
                    delivers = delivers && last && taken > 0 && index.KeyColumn(taken - 1) == endsWith->column;
                const bool wholeKey = taken == index.KeyCount();
                const bool unique = wholeKey && isUniqueNotNull(*table, index);
                const bool qualifies = distinct ? (delivers || unique) : delivers;
                if (!qualifies || (!last && !unique))
                    continue;
                if (chosen < 0 || (unique && !chosenUnique)) {
                    chosen = x;
                    chosenTaken = taken;
                    chosenUnique = unique;
                }
                if (chosenUnique || !distinct)
                    break;
            }
            if (chosen < 0)
                return kNotDelivered;
            if (!distinct || !chosenUnique) {
                orderOnly = orderOnly || distinct;
                bindings.push_back({scan, static_cast<uint16_t>(chosen), chosenTaken, false});
            }
        }
        if (!remaining.empty())
            return kNotDelivered;
        if (costed && !bindings.empty() && !(st_->kind == kCVStmtForObject && b_ == st_->rootPlan)) {
            std::vector<CVTableScanSource*> kept;
            for (const IndexBinding& b : bindings)
                kept.push_back(b.scan);
            if (cvKeptOrderMuchDearer(compiler_, b_, kept.data(), static_cast<unsigned>(kept.size())))
                return kNotDelivered;
            // One table: the same rule as for an ORDER BY, without TOP n, which counts groups.
            if (tables.size() == 1 && !(compiler_->planFlags & kCVPlanForUpdate) &&
                cvOrderIndexMuchDearer(compiler_, b_, bindings[0].scan, bindings[0].index, /*windowCounts=*/false))
                return kNotDelivered;
        }
        for (const IndexBinding& b : bindings) {
            if (distinct)
                distinctBindings_.push_back(BoundScan(b.scan));
            bindScanToIndex(b);
        }
        return orderOnly ? kDeliveredOrder : kDeliveredUnique;
    }

    // GROUP BY items that are plain columns of the block's tables (and the DISTINCT aggregate's argument
    // after them, so that equal arguments also come together within a group), delivered by indexes.
    bool GroupingByIndex() {
        std::vector<CVColumnRef*> wanted;
        for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next()) {
            CVColumnRef* c = plainColumnOf(g->first);
            if (c == nullptr)
                return false;
            wanted.push_back(c);
        }
        // The DISTINCT aggregate's argument runs within each group: after every group key.
        CVColumnRef* endsWith = nullptr;
        if (distinctArgument_ != nullptr) {
            CVColumnRef* c = plainColumnOf(distinctArgument_);
            if (c == nullptr)
                return false;
            bool isKey = false;
            for (CVColumnRef* k : wanted)
                isKey = isKey || (k->source == c->source && k->column == c->column);
            wanted.push_back(c);
            if (!isKey)
                endsWith = c;
        }
        return CheckIndexDelivers(wanted, false, endsWith, /*costed=*/true) != kNotDelivered;
    }

    // DISTINCT over select items that are all plain columns of the block's tables.
    Delivered DistinctByIndex() {
        std::vector<CVColumnRef*> wanted;
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next()) {
            CVColumnRef* c = plainColumnOf(s->first);
            if (c == nullptr)
                return kNotDelivered;
            wanted.push_back(c);
        }
        return CheckIndexDelivers(wanted, true);
    }

    // ORDER BY items that are, table after table in walk order, the leading key columns of an index of that
    // table, every item of a table running with its key column or every one against it (that table's index
    // is then read backward). The order may go on into the next table only when the columns matched so far
    // are a unique key that cannot be NULL: otherwise rows with equal values of the first table would each
    // bring the next table's rows in their order again, and the whole would not be ordered.
    bool OrderByIndex() {
        std::vector<CVTableScanSource*> tables;
        if (b_->orderBy == nullptr || !tablesInWalkOrder(tables_, &tables))
            return false;
        std::vector<CVColumnRef*> columns;
        std::vector<bool> ascending;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next()) {
            CVColumnRef* c = plainColumnOf(o->first);
            if (c == nullptr)
                return false;
            columns.push_back(c);
            ascending.push_back((o->flags & kCVNodeBit3) != 0);
        }
        std::vector<IndexBinding> bindings;
        size_t next = 0;
        for (size_t t = 0; t < tables.size() && next < columns.size(); ++t) {
            CVTableScanSource* scan = tables[t];
            if (columns[next]->source != scan)
                return false;
            size_t end = next;
            while (end < columns.size() && columns[end]->source == scan)
                ++end;
            CVTableDescriptor* table = tableOf(scan);
            if (table == nullptr)
                return false;
            const uint16_t run = static_cast<uint16_t>(end - next);
            int chosen = -1;
            bool backward = false;
            for (uint16_t x : candidateIndexes(scan, *table)) {
                const CVIndexDescriptor& index = table->indexes[x];
                if (index.KeyCount() < run)
                    continue;
                bool matches = true;
                int with = 0;
                for (uint16_t i = 0; i < run && matches; ++i) {
                    matches = index.KeyColumn(i) == columns[next + i]->column;
                    with += ascending[next + i] != index.KeyDescending(i) ? 1 : 0;
                }
                if (!matches || (with != 0 && with != run))
                    continue;
                if (end < columns.size()) {
                    // Some unique key that cannot be NULL must lie within the matched columns.
                    std::vector<uint16_t> matched;
                    for (uint16_t i = 0; i < run; ++i)
                        matched.push_back(index.KeyColumn(i));
                    bool unique = false;
                    for (const CVIndexDescriptor& u : table->indexes) {
                        if (!isUniqueNotNull(*table, u))
                            continue;
                        bool within = true;
                        for (uint16_t i = 0; i < u.KeyCount() && within; ++i)
                            within = contains(matched, u.KeyColumn(i));
                        unique = unique || within;
                    }
                    if (!unique)
                        continue;
                }
                chosen = x;
                backward = with == 0;
                break;
            }
            if (chosen < 0)
                return false;
            // Reading backward needs an index scan, made in the scan's own storage.
            if (backward && cvRowSourceKind(scan->kind) != kCVRsIndexScan &&
                (cvRowSourceKind(scan->kind) != kCVRsScan || !(scan->flags & kCVRsRoomForLeaf)))
                return false;
            if (backward && cvRowSourceKind(scan->kind) == kCVRsIndexScan &&
                static_cast<CVIndexScanSource*>(scan)->matchPrefix != 0)
                return false;
            bindings.push_back({scan, static_cast<uint16_t>(chosen), run, backward});
            next = end;
        }
        if (next < columns.size())
            return false;
        // One table read in the order of an index to spare the sort: given up where it would read many times
        // the rows that its conditions bound through another index, and sorting those is possible (no DISTINCT,
        // which the index order may be delivering too).
        if (bindings.size() == 1 && tables.size() == 1 && !(bindings[0].scan->accessFlags & kCVAccessKeepIndexOrder) &&
            !(b_->selectFlags & kCVSelectDistinct) && !(compiler_->planFlags & kCVPlanForUpdate) &&
            !(st_->kind == kCVStmtForObject && b_ == st_->rootPlan) && SortPossible() &&
            cvOrderIndexMuchDearer(compiler_, b_, bindings[0].scan, bindings[0].index))
            return false;
        for (const IndexBinding& b : bindings) {
            bindScanToIndex(b);
            if (b.descending) {
                CVIndexScanSource* rebuilt = cvRebuildAsIndexScan(b.scan);
                rebuilt->descending = 1;
                rebuilt->matchPrefix = 0;
            }
        }
        return true;
    }

    // ORDER BY under TOP n (START AT k) whose first items, but not all, are the leading key columns of an index
    // of the block's one table in the index's directions (a tie-breaker after them, say): the table is read in
    // that order and the sort stops taking rows after the window's last run of equal leading values, so that
    // a page costs the rows up to its end instead of a sort of the table. The count of ORDER BY items the
    // index gives (0: none, nothing bound).
    uint16_t OrderPrefixByIndex() {
        std::vector<CVTableScanSource*> tables;
        if (b_->rowCount == 0 || !tablesInWalkOrder(tables_, &tables) || tables.size() != 1)
            return 0;
        CVTableScanSource* scan = tables[0];
        CVTableDescriptor* table = tableOf(scan);
        if (table == nullptr || (scan->accessFlags & kCVAccessKeepIndexOrder) || (compiler_->planFlags & kCVPlanForUpdate) ||
            (st_->kind == kCVStmtForObject && b_ == st_->rootPlan) || !SortPossible())
            return 0;
        std::vector<uint16_t> columns;
        std::vector<bool> ascending;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next()) {
            CVColumnRef* c = plainColumnOf(o->first);
            if (c == nullptr || c->source != scan)
                break;
            columns.push_back(c->column);
            ascending.push_back((o->flags & kCVNodeBit3) != 0);
        }
        int chosen = -1;
        uint16_t best = 0;
        for (uint16_t x = 0; x < table->IndexCount(); ++x) {
            const CVIndexDescriptor& index = table->indexes[x];
            uint16_t run = 0;
            while (run < index.KeyCount() && run < columns.size() && index.KeyColumn(run) == columns[run] &&
                   ascending[run] != index.KeyDescending(run))
                ++run;
            if (run > best) {
                chosen = x;
                best = run;
            }
        }
        if (chosen < 0 || best >= listCount(b_->orderBy) ||
            cvOrderIndexMuchDearer(compiler_, b_, scan, static_cast<uint16_t>(chosen)))
            return 0;
        bindScanToIndex({scan, static_cast<uint16_t>(chosen), best, false});
        return best;
    }

    // DISTINCT over an input whose equal rows come together: a group-by whose keys are the select items keeps
    // the first row of each run; the select items read the kept keys.
    void DistinctOverOrder() {
        auto* group = cvStatementNew<CVGroupBySource>(st_, b_->input);
        CVListItem* keys = nullptr;
        CVListItem* tail = nullptr;
        std::vector<uint16_t> keyColumns;  // the input table's columns among the keys
        const uint8_t inputKind = cvRowSourceKind(b_->input->kind);
        const bool readsTable = inputKind == kCVRsScan || inputKind == kCVRsIndexScan;
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next()) {
            if (const CVColumnRef* c = plainColumnOf(s->first); c != nullptr && c->source == b_->input)
                keyColumns.push_back(c->column);
            CVListItem* key = appendItem(st_, &keys, &tail, cvCloneNode(st_, s->first->Underlying()));
            CVValueRef* kept = cvMakeValueRefItem(st_, key);
            auto* alias = cvNewNode<CVAlias>(st_, kept, s->first->position);
            alias->flags = static_cast<uint8_t>(s->first->flags & 0x30);
            s->first = alias;
        }
        group->groupKeys = keys;
        // A table read straight into the grouping: rows with the key of the one kept add nothing. Where every
        // key column of its index is a key, a row of another index key is another group.
        if (readsTable) {
            auto* scan = static_cast<CVTableScanSource*>(b_->input);
            scan->accessFlags |= kCVAccessDistinctKeys;
            const CVTableDescriptor* table = tableOf(scan);
            if (table != nullptr && scan->indexNumber < table->IndexCount() &&
                (scan->accessFlags & kCVAccessKeepIndexOrder)) {
                const CVIndexDescriptor& index = table->indexes[scan->indexNumber];
                bool all = index.KeyCount() > 0;
                for (uint16_t i = 0; i < index.KeyCount() && all; ++i)
                    all = contains(keyColumns, index.KeyColumn(i));
                if (all)
                    group->newKeysIndex = scan->indexNumber;
            }
        }
        b_->input = group;
        b_->selectFlags &= static_cast<uint16_t>(~kCVSelectDistinct);
    }

    // SELECT MIN(c) or MAX(c) alone over one table whose conditions are equalities of the key columns of an
    // index before c (with constants or parameters) and comparisons of c: the table is read in the order of
    // that index from the end where the answer lies, past c's NULL keys, and the grouping stops at the first
    // value (kCVAccessFirstValue). Returns the call's argument, which the grouping watches; null when the
    // query is not of that form.
    CVExprNode* MinMaxByIndex() {
        if (b_->groupBy != nullptr || b_->having != nullptr || b_->items == nullptr || b_->items->Next() != nullptr ||
            (compiler_->planFlags & kCVPlanForUpdate))
            return nullptr;
        CVExprNode* e = b_->items->first;
        if (!isAggregateCall(e) || e->op != kCVOpCall)
            return nullptr;
        auto* ref = static_cast<CVAggregateRef*>(static_cast<CVOperator*>(e)->first);
        auto* args = static_cast<CVOperator*>(e)->second;
        if (ref->block != b_ || (ref->functionId != kCVFnMin && ref->functionId != kCVFnMax) || args == nullptr ||
            args->kind != kCVNodeListItem || static_cast<CVListItem*>(args)->Next() != nullptr)
            return nullptr;
        CVExprNode* argument = static_cast<CVListItem*>(args)->first;
        if (argument == nullptr || argument->kind != kCVNodeColumnRef)
            return nullptr;
        auto* column = static_cast<CVColumnRef*>(argument);
        // The block's input: filters over one table scan.
        std::vector<CVExprNode*> conjuncts;
        CVRowSource* r = b_->input;
        while (r != nullptr && cvRowSourceKind(r->kind) == kCVRsFilter) {
            std::vector<CVExprNode*> pending{static_cast<CVFilterSource*>(r)->condition};
            while (!pending.empty()) {
                CVExprNode* n = pending.back();
                pending.pop_back();
                if (n != nullptr && n->kind == kCVNodeOperator && n->op == kCVOpAnd) {
                    pending.push_back(static_cast<CVOperator*>(n)->first);
                    pending.push_back(static_cast<CVOperator*>(n)->second);
                } else {
                    conjuncts.push_back(n);
                }
            }
            r = static_cast<CVFilterSource*>(r)->input;
        }
        if (r == nullptr || column->source != r || cvRowSourceKind(r->kind) != kCVRsScan ||
            !(r->flags & kCVRsRoomForLeaf))
            return nullptr;
        auto* scan = static_cast<CVTableScanSource*>(r);
        CVTableDescriptor* table = tableOf(scan);
        if (table == nullptr || (scan->accessFlags & kCVAccessKeepIndexOrder))
            return nullptr;
        // The table a statement changes moves under it: its sub-queries read it as the plans made for it do.
        if (st_->targetScan != nullptr && st_->kind != kCVStmtQuery &&
            (st_->targetScan == scan || tableOf(st_->targetScan) == nullptr || tableOf(st_->targetScan) == table))
            return nullptr;
        // The columns the conjuncts set equal to a constant, a parameter or an enclosing block's column (which
        // stands still while this block runs); any other conjunct must compare the argument's column itself.
        const auto value = [scan](CVExprNode* n) {
            n = n != nullptr ? n->Underlying() : nullptr;
            return n != nullptr && (n->kind == kCVNodeConstant || n->kind == kCVNodeHostVariable ||
                                    (n->kind == kCVNodeColumnRef && static_cast<CVColumnRef*>(n)->source != scan));
        };
        std::vector<uint16_t> equal;
        for (CVExprNode* n : conjuncts) {
            if (n == nullptr || n->kind != kCVNodeOperator || n->op < kCVOpGreater || n->op > kCVOpEqual)
                return nullptr;
            auto* op = static_cast<CVOperator*>(n);
            CVExprNode* side = value(op->second) ? op->first : value(op->first) ? op->second : nullptr;
            CVColumnRef* c =
                side != nullptr && side->kind == kCVNodeColumnRef ? static_cast<CVColumnRef*>(side) : nullptr;
            if (c == nullptr || c->source != scan)
                return nullptr;
            if (c->column == column->column)
                continue;
            if (n->op != kCVOpEqual)
                return nullptr;
            equal.push_back(c->column);
        }
        for (uint16_t x = 0; x < table->IndexCount(); ++x) {
            const CVIndexDescriptor& index = table->indexes[x];
            uint16_t k = 0;
            while (k < index.KeyCount() && index.KeyColumn(k) != column->column && contains(equal, index.KeyColumn(k)))
                ++k;
            if (k == index.KeyCount() || index.KeyColumn(k) != column->column)
                continue;
            bool all = true;
            for (uint16_t c : equal) {
                bool found = false;
                for (uint16_t i = 0; i < k && !found; ++i)
                    found = index.KeyColumn(i) == c;
                all = all && found;
            }
            if (!all)
                continue;
            const bool backward = (ref->functionId == kCVFnMax) != index.KeyDescending(k);
            bindScanToIndex({scan, x, static_cast<uint16_t>(k + 1), backward});
            if (backward) {
                CVIndexScanSource* rebuilt = cvRebuildAsIndexScan(scan);
                rebuilt->descending = 1;
                rebuilt->matchPrefix = 0;
            }
            scan->accessFlags |= kCVAccessFirstValue;
            return argument;
        }
        return nullptr;
    }

    // SELECT count(*) over a whole table without conditions: the table's row count, read without a scan.
    bool CountStar() {
        if (b_->groupBy != nullptr || b_->having != nullptr || b_->items == nullptr || b_->items->Next() != nullptr ||
            b_->input == nullptr || cvRowSourceKind(b_->input->kind) != kCVRsScan)
            return false;
        CVExprNode* e = b_->items->first;
        if (!isAggregateCall(e) || e->op != kCVOpCall || static_cast<CVOperator*>(e)->second != nullptr ||
            static_cast<CVAggregateRef*>(static_cast<CVOperator*>(e)->first)->block != b_)
            return false;
        auto* scan = static_cast<CVTableScanSource*>(b_->input);
        CVTableDescriptor* table = tableOf(scan);
        if (table == nullptr || table->IndexCount() == 0)
            return false;
        // The row count moves while a statement changes the table (new versions are counted as they are
        // made); its sub-queries must see the rows as they were, which the scan does.
        if (st_->targetScan != nullptr && st_->kind != kCVStmtQuery &&
            (st_->targetScan == scan || tableOf(st_->targetScan) == nullptr || tableOf(st_->targetScan) == table))
            return false;
        auto* count = cvStatementNew<CVCountStarSource>(st_, table->handle);
        count->result = cvMakeTypedSlot(st_, kCVInteger, 4, e->position);
        b_->items->first = count->result;
        b_->input = count;
        groupedBlockRows_ = 1;
        return true;
    }

    // The GROUP BY key each ORDER BY item stands for, with its direction, when every item stands for one;
    // then the sort of the grouping also gives the ORDER BY.
    bool OrderByGroupKeys(std::vector<std::pair<uint16_t, bool>>* order) {
        if (b_->orderBy == nullptr)
            return false;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next()) {
            if (o->first == nullptr || !exprIsPlain(o->first))
                return false;
            CVExprNode* e = o->first;
            while (e->kind == kCVNodeAlias && static_cast<CVAlias*>(e)->target != nullptr &&
                   static_cast<CVAlias*>(e)->target->kind != kCVNodeValueRef)
                e = static_cast<CVAlias*>(e)->target;
            int found = -1;
            uint16_t k = 0;
            for (CVListItem* g = b_->groupBy; g != nullptr && found < 0; g = g->Next(), ++k)
                if (g->first != nullptr && ((e->kind == kCVNodeAlias && static_cast<CVAlias*>(e)->target == g->first) ||
                                            cvExprSameAs(st_, g->first, e)))
                    found = k;
            if (found < 0)
                return false;
            order->push_back({static_cast<uint16_t>(found), (o->flags & kCVNodeBit3) == 0});
        }
        return true;
    }

    bool PlanGrouping(uint16_t position) {
        if (b_->distinctCall != nullptr && b_->distinctCall->kind == kCVNodeOperator) {
            auto* args = static_cast<CVOperator*>(b_->distinctCall)->second;
            distinctArgument_ =
                args != nullptr && args->kind == kCVNodeListItem ? static_cast<CVListItem*>(args)->first : args;
        }
        ForEachBlockTree([&](CVExprNode** t) { CollectAggregates(t); });
        ForEachBlockTree([&](CVExprNode** t) { ReplaceGroupExpressions(t); });
        CVRowSource* input = b_->input;
        // A grouped derived table joined to other tables is accumulated into its temporary table even where an
        // index would deliver its groups in order: on the inner side of the join that table is computed once
        // and looked up by the join's keys, where the grouping over the index would run again for every row.
        if (b_->groupBy != nullptr && distinctArgument_ == nullptr && JoinedDerivedTable() && Accumulable())
            return PlanAccumulated(position);
        const bool ordered = (b_->groupBy == nullptr && distinctArgument_ == nullptr) || GroupingByIndex();
        if (!ordered && distinctArgument_ == nullptr && Accumulable())
            return PlanAccumulated(position);
        if (!ordered) {
            // The input sorted by the group keys (and the DISTINCT aggregate's argument, whose equal
            // neighbours the aggregate skips): the referenced columns, then the keys. When every ORDER BY item
            // is a group key, the keys start with those in their directions, and this sort is also the order.
            std::vector<std::pair<uint16_t, bool>> order;
            const bool sortsOrder = distinctArgument_ == nullptr && OrderByGroupKeys(&order);
            for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
                ColumnRefs(&g->first, input, nullptr);
            for (CVListItem* a = aggregates_; a != nullptr; a = a->Next())
                ColumnRefs(&a->first, input, nullptr);
            CVListItem* values = nullptr;
            CVListItem* tail = nullptr;
            for (CVColumnRef* ref : needed_)
                appendItem(st_, &values, &tail, ref);
            std::vector<CVListItem*> groupItems = GroupItems();
            const std::vector<std::pair<uint16_t, bool>> keyOrder =
                GroupKeyOrder(sortsOrder ? order : std::vector<std::pair<uint16_t, bool>>{});
            std::vector<uint16_t> keys;
            uint16_t column = static_cast<uint16_t>(needed_.size());
            // A key column holds a copy of the key expression computed over the input row; an expression
            // that cannot be copied (a CASE, a sub-query) moves into the temporary table itself, and its
            // value reference reads the key column instead.
            std::vector<std::pair<CVValueRef*, uint16_t>> moved;
            auto addKey = [&](CVExprNode* expression, bool descending) {
                CVExprNode* copy = deepClone(st_, expression);
                if (copy == nullptr) {
                    if (expression->kind != kCVNodeValueRef)
                        return false;
                    auto* ref = static_cast<CVValueRef*>(expression);
                    copy = ref->target;
                    moved.push_back({ref, column});
                }
                appendItem(st_, &values, &tail, copy);
                keys.push_back(static_cast<uint16_t>(column++ | (descending ? kCVKeyDescending : 0)));
                return true;
            };
            for (const auto& k : keyOrder) {
                CVListItem* g = groupItems[k.first];
                if (g->first == nullptr || !addKey(g->first, k.second)) {
                    refuse(st_, g->position, "GROUP BY");
                    return false;
                }
            }
            if (distinctArgument_ != nullptr && !addKey(distinctArgument_, false)) {
                refuse(st_, distinctArgument_->position, "DISTINCT");
                return false;
            }
            CVTempTableSource* temp = MakeTemp(values, keys, cvTempRowInsert, input, position);
            if (temp == nullptr)
                return false;
            for (const auto& m : moved) {
                CVExprNode* key = m.first->target;
                m.first->target = cvNewNode<CVColumnRef>(st_, temp, m.second, key->position, key->type, key->length);
            }
            for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
                ColumnRefs(&g->first, input, temp);
            for (CVListItem* a = aggregates_; a != nullptr; a = a->Next())
                ColumnRefs(&a->first, input, temp);
            input = temp;
            groupingSorted_ = true;
            if (sortsOrder)
                b_->orderBy = nullptr;
        }
        CVGroupSingleSource* group;
        if (b_->groupBy != nullptr) {
            group = cvStatementNew<CVGroupBySource>(st_, input);
            group->groupKeys = b_->groupBy;
        } else {
            group = cvStatementNew<CVGroupSingleSource>(st_, input, kCVRsGroupSingle);
            groupedBlockRows_ = 1;
        }
        group->aggregates = aggregates_;
        b_->input = group;
        if (b_->having != nullptr) {
            b_->input = cvStatementNew<CVFilterSource>(st_, b_->input, b_->having);
            b_->having = nullptr;
        }
        return true;
    }

    std::vector<CVListItem*> GroupItems() {
        std::vector<CVListItem*> items;
        for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
            items.push_back(g);
        return items;
    }

    // The group keys as the temporary table's key columns (GROUP BY item, descending): those the ORDER BY
    // names first, in its order and directions, then the others ascending.
    std::vector<std::pair<uint16_t, bool>> GroupKeyOrder(const std::vector<std::pair<uint16_t, bool>>& order) {
        std::vector<std::pair<uint16_t, bool>> keyOrder;
        auto seen = [&](uint16_t g) {
            for (const auto& k : keyOrder)
                if (k.first == g)
                    return true;
            return false;
        };
        for (const auto& o : order)
            if (!seen(o.first))
                keyOrder.push_back(o);
        const auto count = static_cast<uint16_t>(listCount(b_->groupBy));
        for (uint16_t g = 0; g < count; ++g)
            if (!seen(g))
                keyOrder.push_back({g, false});
        return keyOrder;
    }

    // The group items whose value follows from the other group items, so that they need not be keys: a table's
    // row follows from the group items when one of its unique indexes that admit no NULL has every key column
    // a group item of that table (kept as a key) or equal, by a top-level WHERE equality of two integer
    // columns of one type, to a column of a table whose row already follows; the table's other group items
    // then follow too (c.id decides c.name, and c.nation = n.id with n.id n's key decides n.name). A group
    // item that decides a row stays a key. Only over inner joins (the tables in walk order).
    std::vector<bool> DeterminedGroupItems(const std::vector<CVListItem*>& groupItems) {
        std::vector<bool> determined(groupItems.size(), false);
        std::vector<CVTableScanSource*> tables;
        if (groupItems.size() < 2 || !tablesInWalkOrder(tables_, &tables))
            return determined;
        std::vector<CVColumnRef*> columns(groupItems.size(), nullptr);
        for (size_t i = 0; i < groupItems.size(); ++i)
            columns[i] = groupItems[i]->first != nullptr ? plainColumnOf(groupItems[i]->first) : nullptr;
        std::vector<std::pair<CVColumnRef*, CVColumnRef*>> equal;
        if (cvRowSourceKind(b_->input->kind) == kCVRsFilter) {
            std::vector<CVExprNode*> pending{static_cast<CVFilterSource*>(b_->input)->condition};
            while (!pending.empty()) {
                CVExprNode* n = pending.back();
                pending.pop_back();
                if (n == nullptr || n->kind != kCVNodeOperator)
                    continue;
                auto* op = static_cast<CVOperator*>(n);
                if (op->op == kCVOpAnd) {
                    pending.push_back(op->first);
                    pending.push_back(op->second);
                    continue;
                }
                const auto integerColumn = [](const CVExprNode* e) {
                    return e != nullptr && e->kind == kCVNodeColumnRef &&
                           (e->type == kCVTinyint || e->type == kCVSmallint || e->type == kCVInteger ||
                            e->type == kCVBigint);
                };
                if (op->op == kCVOpEqual && integerColumn(op->first) && integerColumn(op->second) &&
                    op->first->type == op->second->type && op->first->length == op->second->length)
                    equal.emplace_back(static_cast<CVColumnRef*>(op->first), static_cast<CVColumnRef*>(op->second));
            }
        }
        std::vector<bool> key(groupItems.size(), false);
        std::vector<const CVRowSource*> decided;
        const auto isDecided = [&](const CVRowSource* source) {
            return std::find(decided.begin(), decided.end(), source) != decided.end();
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (CVTableScanSource* scan : tables) {
                const CVTableDescriptor* table = tableOf(scan);
                if (isDecided(scan) || table == nullptr)
                    continue;
                for (uint16_t x = 0; x < table->IndexCount() && !isDecided(scan); ++x) {
                    const CVIndexDescriptor& index = table->indexes[x];
                    if (!isUniqueNotNull(*table, index))
                        continue;
                    std::vector<size_t> uses;
                    bool follows = true;
                    for (uint16_t k = 0; k < index.KeyCount() && follows; ++k) {
                        const uint16_t column = index.KeyColumn(k);
                        bool found = false;
                        for (size_t i = 0; i < columns.size() && !found; ++i)
                            if (columns[i] != nullptr && !determined[i] && columns[i]->source == scan &&
                                columns[i]->column == column) {
                                uses.push_back(i);
                                found = true;
                            }
                        for (const auto& e : equal) {
                            if (found)
                                break;
                            for (int side = 0; side < 2 && !found; ++side) {
                                const CVColumnRef* mine = side == 0 ? e.first : e.second;
                                const CVColumnRef* other = side == 0 ? e.second : e.first;
                                found = mine->source == scan && mine->column == column && other->source != scan &&
                                        isDecided(other->source);
                            }
                        }
                        follows = found;
                    }
                    if (!follows)
                        continue;
                    decided.push_back(scan);
                    changed = true;
                    for (size_t i : uses)
                        key[i] = true;
                    for (size_t i = 0; i < columns.size(); ++i)
                        if (columns[i] != nullptr && columns[i]->source == scan && !key[i])
                            determined[i] = true;
                }
            }
        }
        return determined;
    }

    // Whether the groups can accumulate in a temporary table: every group key is kept in a value reference
    // and every aggregate can be stored between rows.
    // The block is a derived table (not a union's input) that its enclosing block joins with other tables.
    bool JoinedDerivedTable() const {
        if ((b_->selectFlags & (kCVSelectDerived | kCVSelectUnion)) != kCVSelectDerived || b_->previousBlock == nullptr)
            return false;
        return joinedBelow(b_->previousBlock->input, b_, false);
    }
    static bool joinedBelow(const CVRowSource* r, const CVRowSource* target, bool underJoin) {
        for (int depth = 0; r != nullptr && depth < 64; ++depth) {
            if (r == target)
                return underJoin;
            const uint8_t k = cvRowSourceKind(r->kind);
            if (k == kCVRsJoin || k == kCVRsOuterJoin) {
                const auto* join = static_cast<const CVJoinSource*>(r);
                return joinedBelow(join->left, target, true) || joinedBelow(join->right, target, true);
            }
            if (k != kCVRsFilter)
                return false;
            r = static_cast<const CVFilterSource*>(r)->input;
        }
        return false;
    }

    bool Accumulable() {
        for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
            if (g->first == nullptr || g->first->kind != kCVNodeValueRef || !Storable(g->first))
                return false;
        for (CVListItem* a = aggregates_; a != nullptr; a = a->Next())
            if (a->first == nullptr || !isAggregateCall(a->first) || a->first->op == kCVOpCallDistinct ||
                !Storable(a->first))
                return false;
        return true;
    }

    // GROUP BY without an index that delivers it: a temporary table keyed by the group keys holds one row
    // per group, the running aggregates first; each input row finds its group (or starts one) and steps
    // the aggregates from their stored values. The rows read back restore the keys and the aggregates that
    // the block's expressions read. When every ORDER BY item is a group key, the keys start with those in
    // their directions and the table also gives the order.
    bool PlanAccumulated(uint16_t position) {
        std::vector<std::pair<uint16_t, bool>> order;
        const bool sortsOrder = OrderByGroupKeys(&order);
        const std::vector<CVListItem*> groupItems = GroupItems();
        const std::vector<std::pair<uint16_t, bool>> unique =
            GroupKeyOrder(sortsOrder ? order : std::vector<std::pair<uint16_t, bool>>{});
        CVListItem* values = nullptr;
        CVListItem* valuesTail = nullptr;
        CVListItem* restore = nullptr;
        CVListItem* restoreTail = nullptr;
        uint16_t column = 0;
        for (CVListItem* a = aggregates_; a != nullptr; a = a->Next(), ++column) {
            appendItem(st_, &values, &valuesTail, a->first);
            appendItem(st_, &restore, &restoreTail, a->first);
        }
        const uint16_t aggregateColumns = column;
        // A group item that follows from the others is stored with its group's first row, not keyed (the
        // keys then stay the deciding integers); the ORDER BY the keys give needs them all.
        const std::vector<bool> determined =
            sortsOrder ? std::vector<bool>(groupItems.size(), false) : DeterminedGroupItems(groupItems);
        std::vector<uint16_t> keys;
        for (const auto& k : unique) {
            auto* kept = static_cast<CVValueRef*>(groupItems[k.first]->first);
            appendItem(st_, &values, &valuesTail, kept->target);
            appendItem(st_, &restore, &restoreTail, kept);
            if (determined[k.first])
                ++column;
            else
                keys.push_back(static_cast<uint16_t>(column++ | (k.second ? kCVKeyDescending : 0)));
        }
        CVTempTableSource* temp = MakeTemp(values, keys, cvTempRowAccumulate, b_->input, position);
        if (temp == nullptr)
            return false;
        temp->restoreInto = restore;
        temp->aggregateColumns = aggregateColumns;
        cvShareRepeatedArguments(st_, aggregates_);
        b_->input = temp;
        groupingSorted_ = true;
        if (sortsOrder)
            b_->orderBy = nullptr;
        if (b_->having != nullptr) {
            b_->input = cvStatementNew<CVFilterSource>(st_, b_->input, b_->having);
            b_->having = nullptr;
        }
        return true;
    }

    // Whether an ORDER BY item's value follows from the select items: every column it reads is a select item.
    bool DeterminedBySelect(CVExprNode* e) {
        bool determined = true;
        auto visit = [&](CVExprNode** link) {
            CVExprNode* n = *link;
            if (n->kind == kCVNodeSubqueryColumn || n->kind == kCVNodeSubqueryPredicate || isAggregateCall(n)) {
                determined = false;
                return false;
            }
            if (n->kind != kCVNodeColumnRef)
                return determined;
            auto* ref = static_cast<CVColumnRef*>(n);
            bool found = false;
            for (CVListItem* s = b_->items; s != nullptr && !found; s = s->Next()) {
                CVColumnRef* c = plainColumnOf(s->first);
                found = c != nullptr && c->source == ref->source && c->column == ref->column;
            }
            determined = determined && found;
            return false;
        };
        cvForEachLink(&e, true, visit);
        return determined;
    }

    // Whether PlanSort can sort the block's rows without DISTINCT: a plain temporary table (not the keyed sort
    // of an updatable cursor) that can store every select item and ORDER BY expression.
    bool SortPossible() {
        if ((b_ == st_->rootPlan && st_->updatable != nullptr) || b_->items == nullptr ||
            listCount(b_->items) > kMaxTempColumns)
            return false;
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next())
            if (s->first == nullptr || !StorableValue(s->first))
                return false;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next())
            if (o->first == nullptr || !Storable(o->first))
                return false;
        return true;
    }

    // ORDER BY and DISTINCT: one temporary table holding the select items (then the order expressions that
    // are not select items), keyed by the order and, for DISTINCT, by every select item, which a row with an
    // equal key does not enter twice.
    bool PlanSort(bool distinct, uint16_t position) {
        if (!distinct && b_ == st_->rootPlan && st_->updatable != nullptr)
            return PlanKeyedSort(position);
        const uint16_t itemCount = listCount(b_->items);
        if (b_->items == nullptr || itemCount > kMaxTempColumns) {
            refuse(st_, position, distinct ? "DISTINCT" : "ORDER BY");
            return false;
        }
        // A long value travels through the table by its reference; it cannot be a key (it has no order).
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next())
            if (s->first == nullptr || !(distinct ? Storable(s->first) : StorableValue(s->first))) {
                refuse(st_, s->position, distinct ? "DISTINCT" : "ORDER BY");
                return false;
            }
        CVListItem* values = nullptr;
        CVListItem* tail = nullptr;
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next())
            appendItem(st_, &values, &tail, s->first);
        std::vector<uint16_t> keys;
        std::vector<bool> used(itemCount, false);
        uint16_t column = itemCount;
        size_t orderedKeys = 0;  // the keys the input's order gives (OrderPrefixByIndex)
        size_t i = 0;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next(), ++i) {
            const uint16_t descending = (o->flags & kCVNodeBit3) ? 0 : kCVKeyDescending;
            const int k = orderSelect_[i];
            if (k >= 0) {
                if (!used[k])
                    keys.push_back(static_cast<uint16_t>(k | descending));
                used[k] = true;
                if (i + 1 == orderedRunItems_)
                    orderedKeys = keys.size();
                continue;
            }
            // Distinct rows are only their select items: an order by anything else has no one value per row.
            if (distinct && (o->first == nullptr || !DeterminedBySelect(o->first)))
                cvCompileFail(st_, kCVErrOrderBy, o->position);
            if (o->first == nullptr || !Storable(o->first)) {
                refuse(st_, o->position, distinct ? "DISTINCT" : "ORDER BY");
                return false;
            }
            appendItem(st_, &values, &tail, o->first);
            keys.push_back(static_cast<uint16_t>(column++ | descending));
            if (i + 1 == orderedRunItems_)
                orderedKeys = keys.size();
        }
        if (distinct)
            for (uint16_t k = 0; k < itemCount; ++k)
                if (!used[k])
                    keys.push_back(k);
        CVTempTableSource* temp =
            MakeTemp(values, keys, distinct ? cvTempRowFind : cvTempRowInsert, b_->input, position);
        if (temp == nullptr)
            return false;
        if (!distinct && orderedKeys != 0) {
            const uint64_t window = uint64_t{b_->startRow < 1 ? 1 : b_->startRow} - 1 + b_->rowCount;
            temp->fillRows = static_cast<uint32_t>(std::min<uint64_t>(window, UINT32_MAX));
            temp->orderedKeys = static_cast<uint16_t>(orderedKeys);
            temp->windowStart = b_->startRow < 1 ? 0 : b_->startRow - 1;
        }
        uint16_t k = 0;
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next(), ++k) {
            CVExprNode* e = s->first;
            auto* ref = cvNewNode<CVColumnRef>(st_, temp, k, e->position, e->type, e->length);
            ref->flags = static_cast<uint8_t>(e->flags & 0x30);
            s->first = ref;
        }
        b_->input = temp;
        b_->orderBy = nullptr;
        b_->selectFlags &= static_cast<uint16_t>(~kCVSelectDistinct);
        if (cvRowSourceKind(temp->input->kind) == kCVRsUnionAll)
            static_cast<CVUnionAllSource*>(temp->input)->distinct = false;
        return true;
    }

    // ORDER BY of an updatable query: the temporary table keeps the key columns of the base tables, then
    // copies of the order expressions as its keys; the select list stays on the base tables, where the
    // keyset built over the temporary table positions them row by row.
    bool PlanKeyedSort(uint16_t position) {
        CVListItem* values = nullptr;
        CVListItem* tail = nullptr;
        const uint16_t keyColumns = cvKeysetAppendKeyColumns(st_, &values, &tail);
        if (keyColumns == 0)
            return PlanSort(false, position);
        std::vector<uint16_t> keys;
        uint16_t column = keyColumns;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next()) {
            CVExprNode* copy = o->first != nullptr && Storable(o->first) ? deepClone(st_, o->first) : nullptr;
            if (copy == nullptr) {
                refuse(st_, o->position, "ORDER BY");
                return false;
            }
            appendItem(st_, &values, &tail, copy);
            keys.push_back(static_cast<uint16_t>(column++ | ((o->flags & kCVNodeBit3) ? 0 : kCVKeyDescending)));
        }
        CVTempTableSource* temp = MakeTemp(values, keys, cvTempRowInsert, b_->input, position);
        if (temp == nullptr)
            return false;
        cvKeysetSetKeyList(st_, temp, 0, keyColumns);
        b_->input = temp;
        b_->orderBy = nullptr;
        return true;
    }

    static bool StorableValue(const CVExprNode* e) { return e->type != kCVTypeTruth && e->type != 0; }
    static bool Storable(const CVExprNode* e) { return StorableValue(e) && !cvIsLongType(e->type); }

    // Registers a temporary table with a column per value (nullable, of the value's type) and one index on
    // the key columns, and puts its operator over input.
    CVTempTableSource* MakeTemp(CVListItem* values, const std::vector<uint16_t>& keys, CVTempRowFn fill,
                                CVRowSource* input, uint16_t position) {
        CVDatabase* db = st_->database != nullptr ? st_->database : cvCurrentDatabase();
        if (db == nullptr || listCount(values) > kMaxTempColumns) {
            refuse(st_, position, "temporary result");
            return nullptr;
        }
        auto table = std::make_unique<CVTableDescriptor>();
        table->name = "temp";
        uint16_t k = 0;
        for (CVListItem* v = values; v != nullptr; v = v->Next(), ++k) {
            CVColumnDescriptor c;
            c.id = static_cast<uint16_t>(k + 1);
            c.name = "c" + std::to_string(k);
            c.type = static_cast<uint8_t>((v->first->type & kCVColTypeMask) | kCVColNullable);
            c.size = v->first->length;
            if (fill == cvTempRowAccumulate && cvIntegerSumCall(v->first)) {
                // A group's INTEGER sum is kept as its wide total: only the total read back must fit.
                c.type = static_cast<uint8_t>(kCVBigint | kCVColNullable);
                c.size = 0;
            }
            table->columns.push_back(c);
        }
        CVIndexDescriptor index;
        index.keys = keys;
        index.name = "order";
        // A prefix that holds the whole key where it can: the tree then orders its entries by their bytes
        // alone instead of reading both rows at each comparison.
        index.flags |= kCVIndexRealKeys;
        index.hashSize = cvKeyPrefixWidth(*table, index);
        table->indexes.push_back(index);
        const uint16_t handle = cvDbAddTempTable(db, std::move(table));
        if (handle == kCVNoTable) {
            if (cvCurrentSqlCode() >= 0)
                cvCompileFail(st_, kCVErrTooManyCursors, position);
            cvCompileFail(st_, cvCurrentSqlCode(), position);
        }
        auto* temp = cvStatementNew<CVTempTableSource>(st_, handle, fill, values, 0u, uint16_t{0});
        temp->table = cvLookupTable(db, handle);
        temp->input = input;
        temp->nextTemp = st_->tempResults;
        st_->tempResults = temp;
        return temp;
    }

    CVStatementCompiler* compiler_;
    CVStatement* st_;
    CVSelectSource* b_;
    CVRowSource* tables_ = nullptr;            // the block's input as the parser built it: its tables give the orders
    std::vector<BoundScan> distinctBindings_;  // the scans as they were before DISTINCT bound them
    std::vector<int> orderSelect_;
    CVListItem* aggregates_ = nullptr;
    CVListItem* aggregatesTail_ = nullptr;
    std::vector<CVSubqueryPredicate*> predicatePath_;  // the sub-query predicates CollectAggregates is inside
    std::vector<CVScalarSubquery*> scalarPath_;        // and the scalar sub-queries
    CVExprNode* distinctArgument_ = nullptr;
    std::vector<CVColumnRef*> needed_;
    bool groupingSorted_ = false;  // the grouping reads a temporary table sorted by the group keys
    uint16_t orderedRunItems_ = 0;  // the leading ORDER BY items the input's index order gives to the sort
    int groupedBlockRows_ = 0;     // 1 when the grouping gives one row (no GROUP BY)
};

}  // namespace

namespace {

// The blocks of sub-queries written in an expression (predicates and scalar sub-queries), appended to roots.
void collectSubqueries(CVExprNode* tree, std::vector<CVRowSource*>* roots) {
    auto visit = [&](CVExprNode** link) {
        CVExprNode* n = *link;
        if (n->kind == kCVNodeSubqueryPredicate && static_cast<CVSubqueryPredicate*>(n)->block != nullptr)
            roots->push_back(static_cast<CVSubqueryPredicate*>(n)->block);
        else if (n->kind == kCVNodeSubqueryColumn && static_cast<CVSubqueryColumn*>(n)->scalar &&
                 static_cast<CVSubqueryColumn*>(n)->block != nullptr)
            roots->push_back(static_cast<CVSubqueryColumn*>(n)->block);
        return true;
    };
    cvForEachLink(&tree, true, visit);
}

void collectListSubqueries(CVListItem* list, std::vector<CVRowSource*>* roots) {
    for (; list != nullptr; list = list->Next())
        collectSubqueries(list->first, roots);
}

}  // namespace

void cvAnalyseQuery(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    if (st->rootPlan == nullptr)
        return;
    // The blocks are collected first (the walk must not see the plan change under it), from the statement's
    // plan and from the plans of the sub-queries its expressions hold.
    std::vector<CVSelectSource*> blocks;
    std::vector<CVRowSource*> roots{st->rootPlan};
    for (size_t next = 0; next < roots.size(); ++next) {
        bool seen = false;
        for (size_t i = 0; i < next && !seen; ++i)
            seen = roots[i] == roots[next];
        if (seen)
            continue;
        CVPlanWalk walk;
        cvPlanWalkStart(&walk, roots[next]);
        for (CVRowSource* r = cvPlanWalkNext(&walk); r != nullptr; r = cvPlanWalkNext(&walk)) {
            switch (cvRowSourceKind(r->kind)) {
                case kCVRsSelect:
                case kCVRsSubquery: {
                    auto* b = static_cast<CVSelectSource*>(r);
                    blocks.push_back(b);
                    collectListSubqueries(b->items, &roots);
                    collectSubqueries(b->having, &roots);
                    collectListSubqueries(b->orderBy, &roots);
                    collectListSubqueries(b->groupBy, &roots);
                    break;
                }
                case kCVRsFilter:
                    collectSubqueries(static_cast<CVFilterSource*>(r)->condition, &roots);
                    break;
                case kCVRsJoin:
                case kCVRsOuterJoin:
                    collectSubqueries(static_cast<CVJoinSource*>(r)->condition, &roots);
                    break;
                default:
                    break;
            }
        }
        cvPlanWalkFinish(&walk);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = blocks[j] == blocks[i];
        if (!seen)
            BlockPlanner(compiler, blocks[i]).Run();
    }
    // Access paths are chosen once every block's ordering and grouping is settled.
    for (size_t i = 0; i < blocks.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = blocks[j] == blocks[i];
        // The row filter of a publication tests rows put into its table's leaf by the filter above it: its
        // root block keeps the plan as written.
        if (seen || (st->kind == kCVStmtForObject && blocks[i] == st->rootPlan))
            continue;
        cvReorderJoins(compiler, blocks[i]);
        cvPlaceConditions(compiler, blocks[i]);
    }
    // A join's inner input may be a derived table of another block: every block's conditions are placed
    // before any join is keyed.
    for (size_t i = 0; i < blocks.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = blocks[j] == blocks[i];
        if (seen || (st->kind == kCVStmtForObject && blocks[i] == st->rootPlan))
            continue;
        cvChooseKeyedJoins(compiler, blocks[i]);
    }
}
