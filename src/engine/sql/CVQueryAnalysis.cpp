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
// An index takes the place of a temporary table when one table's scan delivers what is needed: the groups
// of a GROUP BY of its leading key columns, an ORDER BY that is the whole key of a unique index, a DISTINCT
// that includes a unique key whose columns cannot be NULL. Conditions stay where the parser put them. What
// is not built here is still marked, so that running it reports -134 rather than answering wrongly.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVPlanner.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

constexpr int32_t kErrTooManyTempTables = -1230;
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

// Calls visit(link) for every link below *link in pre-order; visit returns true to enter the node the link
// holds (after it may have replaced it). Value references and aliases are entered only when `throughRefs`.
template <typename Visit>
void forEachLink(CVExprNode** link, bool throughRefs, Visit& visit) {
    if (*link == nullptr || !visit(link))
        return;
    CVExprNode* n = *link;
    switch (n->kind) {
        case kCVNodeOperator:
        case kCVNodeListItem:
        case kCVNodeUnary:
        case kCVNodeSubqueryPredicate: {
            auto* op = static_cast<CVOperator*>(n);
            forEachLink(&op->first, throughRefs, visit);
            forEachLink(&op->second, throughRefs, visit);
            break;
        }
        case kCVNodeCase: {
            auto* c = static_cast<CVCaseExpr*>(n);
            forEachLink(&c->first, throughRefs, visit);
            forEachLink(&c->second, throughRefs, visit);
            forEachLink(&c->thenValue, throughRefs, visit);
            forEachLink(&c->elseValue, throughRefs, visit);
            forEachLink(&c->caseOperand, throughRefs, visit);
            forEachLink(&c->caseValue, throughRefs, visit);
            break;
        }
        case kCVNodeValueRef:
            if (throughRefs)
                forEachLink(&static_cast<CVValueRef*>(n)->target, throughRefs, visit);
            break;
        case kCVNodeAlias:
            if (throughRefs)
                forEachLink(&static_cast<CVAlias*>(n)->target, throughRefs, visit);
            break;
        default:
            break;
    }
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

// The plain table scan that the block's input reads, through the filters above it (they keep its order).
CVTableScanSource* plainScanOf(CVRowSource* r) {
    while (r != nullptr && cvRowSourceKind(r->kind) == kCVRsFilter)
        r = static_cast<CVFilterSource*>(r)->input;
    return r != nullptr && cvRowSourceKind(r->kind) == kCVRsScan ? static_cast<CVTableScanSource*>(r) : nullptr;
}

CVTableDescriptor* tableOf(CVTableScanSource* scan) {
    if (scan->table != nullptr)
        return scan->table;
    CVDatabase* db = cvCurrentDatabase();
    return db != nullptr ? cvLookupTable(db, scan->tableNumber) : nullptr;
}

// The column of the scan that the expression is (looking through aliases and value references), or -1.
int scanColumn(CVTableScanSource* scan, CVExprNode* e) {
    while (e != nullptr && (e->kind == kCVNodeAlias || e->kind == kCVNodeValueRef))
        e = e->kind == kCVNodeAlias ? static_cast<CVAlias*>(e)->target : static_cast<CVValueRef*>(e)->target;
    if (e == nullptr || e->kind != kCVNodeColumnRef || static_cast<CVColumnRef*>(e)->source != scan)
        return -1;
    return static_cast<CVColumnRef*>(e)->column;
}

bool isUnique(const CVIndexDescriptor& index) {
    return (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0;
}

// Reads the scan in the order of the index.
void bindScanToIndex(CVTableScanSource* scan, uint16_t index) {
    scan->indexNumber = index;
    scan->scanOrder = 0;
    scan->accessFlags |= kCVAccessKeepIndexOrder;
}

class BlockPlanner {
  public:
    BlockPlanner(CVStatement* st, CVSelectSource* block) : st_(st), b_(block) {}

    void Run() {
        const uint16_t position = b_->items != nullptr ? b_->items->position : b_->starPosition;
        MatchOrderToSelect();
        const bool grouped = (b_->selectFlags & kCVSelectGrouped) || b_->groupBy != nullptr || b_->having != nullptr;
        if (grouped && !CountStar() && !PlanGrouping(position))
            return;
        bool distinct = (b_->selectFlags & kCVSelectDistinct) != 0;
        if (b_->input != nullptr && cvRowSourceKind(b_->input->kind) == kCVRsUnionAll &&
            static_cast<CVUnionAllSource*>(b_->input)->distinct)
            distinct = true;
        if (distinct && !grouped && DistinctByUniqueKey())
            distinct = false;
        if (b_->orderBy != nullptr && !distinct && !grouped && OrderByIndex())
            b_->orderBy = nullptr;
        if ((b_->orderBy != nullptr || distinct) && !PlanSort(distinct, position))
            return;
        if (b_->startRow != 0 && b_->input != nullptr) {
            uint32_t first = b_->startRow < 1 ? 1 : b_->startRow;
            b_->input = cvStatementNew<CVRowLimitSource>(st_, b_->input, first, b_->rowCount);
            b_->startRow = 0;
        }
    }

  private:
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

    // Uses of an aggregate call of this block become aliases of one collected call per distinct call.
    void CollectAggregates(CVExprNode** root) {
        auto visit = [&](CVExprNode** link) {
            CVExprNode* n = *link;
            if (n->kind == kCVNodeAlias || n->kind == kCVNodeSubqueryColumn)
                return false;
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
            CVExprNode* share = cvShareOf(st_, entry);
            share->position = n->position;
            share->flags = static_cast<uint8_t>(share->flags & ~kCVNodeGroupLevel);
            *link = share;
            return false;
        };
        forEachLink(root, false, visit);
    }

    // Uses of a GROUP BY expression become aliases of its value reference (the kept key of the group).
    void ReplaceGroupExpressions(CVExprNode** root) {
        auto visit = [&](CVExprNode** link) {
            CVExprNode* n = *link;
            if (n->kind == kCVNodeAlias || n->kind == kCVNodeValueRef || n->kind == kCVNodeConstant ||
                n->kind == kCVNodeHostVariable || n->kind == kCVNodeSubqueryColumn)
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
            return true;
        };
        forEachLink(root, false, visit);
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
        forEachLink(root, true, visit);
    }

    // DISTINCT over one table whose select items include every column of a unique key that cannot be NULL:
    // the rows are distinct already (a key column that may be NULL would allow repeated NULL keys).
    bool DistinctByUniqueKey() {
        CVTableScanSource* scan = plainScanOf(b_->input);
        CVTableDescriptor* table = scan != nullptr && scan == b_->input ? tableOf(scan) : nullptr;
        if (table == nullptr)
            return false;
        for (const CVIndexDescriptor& index : table->indexes) {
            if (!isUnique(index) || index.KeyCount() == 0)
                continue;
            bool covered = true;
            for (uint16_t i = 0; i < index.KeyCount() && covered; ++i) {
                const uint16_t column = index.KeyColumn(i);
                bool found = false;
                for (CVListItem* s = b_->items; s != nullptr && !found; s = s->Next())
                    found = scanColumn(scan, s->first) == column;
                covered = found && column < table->ColumnCount() && !table->columns[column].Nullable();
            }
            if (covered) {
                b_->selectFlags &= static_cast<uint16_t>(~kCVSelectDistinct);
                return true;
            }
        }
        return false;
    }

    // ORDER BY columns of one table that are, in order and direction, the whole key of a unique index: the
    // scan reads that index instead of a sort.
    bool OrderByIndex() {
        CVTableScanSource* scan = plainScanOf(b_->input);
        CVTableDescriptor* table = scan != nullptr ? tableOf(scan) : nullptr;
        if (table == nullptr)
            return false;
        for (uint16_t x = 0; x < table->IndexCount(); ++x) {
            const CVIndexDescriptor& index = table->indexes[x];
            if (!isUnique(index) || index.KeyCount() != listCount(b_->orderBy))
                continue;
            uint16_t i = 0;
            bool matches = true;
            for (CVListItem* o = b_->orderBy; o != nullptr && matches; o = o->Next(), ++i) {
                const bool ascending = (o->flags & kCVNodeBit3) != 0;
                matches = scanColumn(scan, o->first) == index.KeyColumn(i) && ascending != index.KeyDescending(i);
            }
            if (matches) {
                bindScanToIndex(scan, x);
                return true;
            }
        }
        return false;
    }

    // GROUP BY columns of one table that are the leading key columns of an index (in any order): the scan
    // reads that index and delivers the groups one after the other.
    bool GroupByIndex() {
        CVTableScanSource* scan = plainScanOf(b_->input);
        CVTableDescriptor* table = scan != nullptr ? tableOf(scan) : nullptr;
        if (table == nullptr || distinctArgument_ != nullptr)
            return false;
        std::vector<uint16_t> columns;
        for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next()) {
            const int c = scanColumn(scan, g->first);
            if (c < 0)
                return false;
            bool seen = false;
            for (uint16_t have : columns)
                seen = seen || have == c;
            if (!seen)
                columns.push_back(static_cast<uint16_t>(c));
        }
        for (uint16_t x = 0; x < table->IndexCount(); ++x) {
            const CVIndexDescriptor& index = table->indexes[x];
            if (index.KeyCount() < columns.size())
                continue;
            bool leading = true;
            for (size_t i = 0; i < columns.size() && leading; ++i) {
                bool inGroup = false;
                for (uint16_t c : columns)
                    inGroup = inGroup || c == index.KeyColumn(i);
                leading = inGroup;
            }
            if (leading) {
                bindScanToIndex(scan, x);
                return true;
            }
        }
        return false;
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
        auto* count = cvStatementNew<CVCountStarSource>(st_, table->handle);
        count->result = cvMakeTypedSlot(st_, kCVInteger, 4, e->position);
        b_->items->first = count->result;
        b_->input = count;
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
        if ((b_->groupBy != nullptr && !GroupByIndex()) || distinctArgument_ != nullptr) {
            // The input sorted by the group keys (and the DISTINCT aggregate's argument, whose equal
            // neighbours the aggregate skips): the referenced columns, then the keys.
            for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
                ColumnRefs(&g->first, input, nullptr);
            for (CVListItem* a = aggregates_; a != nullptr; a = a->Next())
                ColumnRefs(&a->first, input, nullptr);
            CVListItem* values = nullptr;
            CVListItem* tail = nullptr;
            for (CVColumnRef* ref : needed_)
                appendItem(st_, &values, &tail, ref);
            std::vector<uint16_t> keys;
            uint16_t column = static_cast<uint16_t>(needed_.size());
            auto addKey = [&](CVExprNode* expression) {
                CVExprNode* copy = deepClone(st_, expression);
                if (copy == nullptr)
                    return false;
                appendItem(st_, &values, &tail, copy);
                keys.push_back(column++);
                return true;
            };
            for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
                if (!addKey(g->first)) {
                    refuse(st_, g->position, "GROUP BY");
                    return false;
                }
            if (distinctArgument_ != nullptr && !addKey(distinctArgument_)) {
                refuse(st_, distinctArgument_->position, "DISTINCT");
                return false;
            }
            CVTempTableSource* temp = MakeTemp(values, keys, cvTempRowInsert, input, position);
            if (temp == nullptr)
                return false;
            for (CVListItem* g = b_->groupBy; g != nullptr; g = g->Next())
                ColumnRefs(&g->first, input, temp);
            for (CVListItem* a = aggregates_; a != nullptr; a = a->Next())
                ColumnRefs(&a->first, input, temp);
            input = temp;
        }
        CVGroupSingleSource* group;
        if (b_->groupBy != nullptr) {
            group = cvStatementNew<CVGroupBySource>(st_, input);
            group->groupKeys = b_->groupBy;
        } else {
            group = cvStatementNew<CVGroupSingleSource>(st_, input, kCVRsGroupSingle);
        }
        group->aggregates = aggregates_;
        b_->input = group;
        if (b_->having != nullptr) {
            b_->input = cvStatementNew<CVFilterSource>(st_, b_->input, b_->having);
            b_->having = nullptr;
        }
        return true;
    }

    // ORDER BY and DISTINCT: one temporary table holding the select items (then the order expressions that
    // are not select items), keyed by the order and, for DISTINCT, by every select item, which a row with an
    // equal key does not enter twice.
    bool PlanSort(bool distinct, uint16_t position) {
        const uint16_t itemCount = listCount(b_->items);
        if (b_->items == nullptr || itemCount > kMaxTempColumns) {
            refuse(st_, position, distinct ? "DISTINCT" : "ORDER BY");
            return false;
        }
        for (CVListItem* s = b_->items; s != nullptr; s = s->Next())
            if (s->first == nullptr || !Storable(s->first)) {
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
        size_t i = 0;
        for (CVListItem* o = b_->orderBy; o != nullptr; o = o->Next(), ++i) {
            const uint16_t descending = (o->flags & kCVNodeBit3) ? 0 : kCVKeyDescending;
            const int k = orderSelect_[i];
            if (k >= 0) {
                if (!used[k])
                    keys.push_back(static_cast<uint16_t>(k | descending));
                used[k] = true;
                continue;
            }
            if (distinct || o->first == nullptr || !Storable(o->first)) {
                // With DISTINCT an order that is not in the select list has no single value per row.
                refuse(st_, o->position, distinct ? "DISTINCT" : "ORDER BY");
                return false;
            }
            appendItem(st_, &values, &tail, o->first);
            keys.push_back(static_cast<uint16_t>(column++ | descending));
        }
        if (distinct)
            for (uint16_t k = 0; k < itemCount; ++k)
                if (!used[k])
                    keys.push_back(k);
        CVTempTableSource* temp =
            MakeTemp(values, keys, distinct ? cvTempRowFind : cvTempRowInsert, b_->input, position);
        if (temp == nullptr)
            return false;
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

    static bool Storable(const CVExprNode* e) {
        return e->type != kCVTypeTruth && e->type != 0 && !cvIsLongType(e->type);
    }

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
            table->columns.push_back(c);
        }
        CVIndexDescriptor index;
        index.keys = keys;
        index.name = "order";
        table->indexes.push_back(index);
        const uint16_t handle = cvDbAddTempTable(db, std::move(table));
        if (handle == kCVNoTable) {
            if (cvCurrentSqlCode() >= 0)
                cvCompileFail(st_, kErrTooManyTempTables, position);
            cvCompileFail(st_, cvCurrentSqlCode(), position);
        }
        auto* temp = cvStatementNew<CVTempTableSource>(st_, handle, fill, values, 0u, uint16_t{0});
        temp->table = cvLookupTable(db, handle);
        temp->input = input;
        temp->nextTemp = st_->tempResults;
        st_->tempResults = temp;
        return temp;
    }

    CVStatement* st_;
    CVSelectSource* b_;
    std::vector<int> orderSelect_;
    CVListItem* aggregates_ = nullptr;
    CVListItem* aggregatesTail_ = nullptr;
    CVExprNode* distinctArgument_ = nullptr;
    std::vector<CVColumnRef*> needed_;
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
    forEachLink(&tree, true, visit);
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
            BlockPlanner(st, blocks[i]).Run();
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
}
