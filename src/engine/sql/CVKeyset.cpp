// The compile-time side of updatable queries: which row sources a query's cursor may change, and the keyset
// that lets a cursor over a sorted result find each of its rows again in the base tables.
//
// A sort reads every input row into a temporary table before the first row comes back, so the scans of the
// base tables no longer stand on the cursor's row. For an updatable query the temporary table keeps, besides
// the sort keys, the key columns of the first index of every base table; the keyset operator above it reads
// those keys and positions one re-read scan per table on the base row, and the select list reads the
// re-read scans. Positioned updates and deletes then go through the re-read scans.
#include <cstring>

#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVExprLinks.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVUpdatableQuery.h"

namespace {

constexpr uint8_t kReadOnlySystemTable = 0x01;  // CVTableDescriptor::flags2

bool isTableLeaf(const CVRowSource* r) {
    const uint8_t k = r != nullptr ? cvRowSourceKind(r->kind) : 0xFF;
    return k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan;
}

CVTableDescriptor* tableOf(CVStatement* st, const CVRowSource* r) {
    auto* leaf = static_cast<const CVTableSourceBase*>(r);
    if (leaf->table != nullptr)
        return leaf->table;
    return st->database != nullptr ? cvLookupTable(st->database, leaf->tableNumber) : nullptr;
}

bool isReadOnlySystemScan(CVStatement* st, const CVRowSource* r) {
    if (!isTableLeaf(r))
        return false;
    const CVTableDescriptor* table = tableOf(st, r);
    return table != nullptr && (table->flags2 & kReadOnlySystemTable) != 0;
}

// A base table the keyset can read again: a table leaf over a table of the database (not a temporary one).
bool isBaseTableLeaf(CVStatement* st, const CVRowSource* r) {
    if (!isTableLeaf(r) || isReadOnlySystemScan(st, r))
        return false;
    const CVTableDescriptor* table = tableOf(st, r);
    return table != nullptr && table->handle < kCVTempHandleBase;
}

CVSelectSource* rootBlock(CVStatement* st) {
    CVRowSource* root = st->rootPlan;
    if (root == nullptr)
        return nullptr;
    const uint8_t k = cvRowSourceKind(root->kind);
    return k == kCVRsSelect || k == kCVRsSubquery ? static_cast<CVSelectSource*>(root) : nullptr;
}

void addSource(CVStatement* st, CVUpdatableTables* u, CVRowSource* source) {
    CVUpdatableEntry** tail = &u->tables;
    for (; *tail != nullptr; tail = &(*tail)->next)
        if ((*tail)->source == source)
            return;
    auto* entry = cvStatementNew<CVUpdatableEntry>(st);
    entry->source = source;
    *tail = entry;
    ++u->count;
}

// The base tables whose columns the tree reads (not entering sub-queries: their tables are their own).
void collectSources(CVStatement* st, CVUpdatableTables* u, CVExprNode* tree) {
    auto visit = [&](CVExprNode** link) {
        CVExprNode* n = *link;
        if (n->kind == kCVNodeColumnRef) {
            CVRowSource* source = static_cast<CVColumnRef*>(n)->source;
            if (isBaseTableLeaf(st, source))
                addSource(st, u, source);
            return false;
        }
        return n->kind != kCVNodeSubqueryColumn;
    };
    cvForEachLink(&tree, true, visit);
}

// The re-read scan that stands for source, or null.
struct Remap {
    CVRowSource** from;
    CVTableScanSource** to;
    uint16_t count;
    CVTableScanSource* Find(const CVRowSource* source) const {
        for (uint16_t i = 0; i < count; ++i)
            if (from[i] == source)
                return to[i];
        return nullptr;
    }
};

void remapPlan(CVStatement* st, const Remap& remap, CVRowSource* plan);

// Every column reference of a collected table in the tree is replaced by one on its re-read scan (a new
// node, so that a node the tree shares with a condition of the fill keeps reading the original scan).
void remapTree(CVStatement* st, const Remap& remap, CVExprNode** root) {
    auto visit = [&](CVExprNode** link) {
        CVExprNode* n = *link;
        if (n->kind == kCVNodeColumnRef) {
            auto* ref = static_cast<CVColumnRef*>(n);
            if (CVTableScanSource* scan = remap.Find(ref->source)) {
                auto* moved = static_cast<CVColumnRef*>(cvCloneNode(st, ref));
                moved->source = scan;
                *link = moved;
            }
            return false;
        }
        if (n->kind == kCVNodeSubqueryPredicate) {
            if (auto* block = static_cast<CVSubqueryPredicate*>(n)->block)
                remapPlan(st, remap, block);
        } else if (n->kind == kCVNodeSubqueryColumn) {
            auto* column = static_cast<CVSubqueryColumn*>(n);
            if (column->scalar && column->block != nullptr)
                remapPlan(st, remap, column->block);
            return false;
        }
        return true;
    };
    cvForEachLink(root, true, visit);
}

void remapList(CVStatement* st, const Remap& remap, CVListItem* list) {
    for (; list != nullptr; list = list->Next())
        remapTree(st, remap, &list->first);
}

// The outer references of a sub-query of the select list.
void remapPlan(CVStatement* st, const Remap& remap, CVRowSource* plan) {
    CVPlanWalk walk;
    cvPlanWalkStart(&walk, plan);
    while (CVRowSource* r = cvPlanWalkNext(&walk)) {
        switch (cvRowSourceKind(r->kind)) {
            case kCVRsSelect:
            case kCVRsSubquery: {
                auto* b = static_cast<CVSelectSource*>(r);
                remapList(st, remap, b->items);
                remapList(st, remap, b->orderBy);
                remapList(st, remap, b->groupBy);
                remapTree(st, remap, &b->having);
                break;
            }
            case kCVRsFilter:
                remapTree(st, remap, &static_cast<CVFilterSource*>(r)->condition);
                break;
            case kCVRsJoin:
            case kCVRsOuterJoin:
                remapTree(st, remap, &static_cast<CVJoinSource*>(r)->condition);
                break;
            case kCVRsIndexScan:
            case kCVRsLikeScan: {
                auto* s = static_cast<CVIndexScanSource*>(r);
                remapTree(st, remap, &s->lowerBound);
                remapTree(st, remap, &s->upperBound);
                break;
            }
            default:
                break;
        }
    }
    cvPlanWalkFinish(&walk);
}

}  // namespace

void cvFindUpdatableTables(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    st->updatable = nullptr;
    CVSelectSource* root = rootBlock(st);
    if (st->kind != kCVStmtQuery || (st->flags & kCVStmtFlagReadOnly) || root == nullptr)
        return;
    bool counts = false;
    for (CVListItem* item = root->items; item != nullptr && !counts; item = item->Next()) {
        CVExprNode* node = item->first != nullptr ? item->first->Underlying() : nullptr;
        if (node == nullptr || node->kind != kCVNodeColumnRef)
            continue;
        CVRowSource* source = static_cast<CVColumnRef*>(node)->source;
        counts = source != nullptr && !isReadOnlySystemScan(st, source);
    }
    if (!counts) {
        st->flags |= kCVStmtFlagReadOnly;
        return;
    }
    auto* u = cvStatementNew<CVUpdatableTables>(st);
    for (CVListItem* item = root->items; item != nullptr; item = item->Next())
        collectSources(st, u, item->first);
    if (root->input != nullptr && cvRowSourceKind(root->input->kind) == kCVRsFilter)
        collectSources(st, u, static_cast<CVFilterSource*>(root->input)->condition);
    if (u->count != 0)
        st->updatable = u;
}

uint16_t cvKeysetAppendKeyColumns(CVStatement* st, CVListItem** head, CVListItem** tail) {
    CVUpdatableTables* u = st->updatable;
    if (u == nullptr || u->count == 0)
        return 0;
    for (CVUpdatableEntry* e = u->tables; e != nullptr; e = e->next) {
        const CVTableDescriptor* table = tableOf(st, e->source);
        if (table == nullptr || table->IndexCount() == 0 || table->indexes[0].KeyCount() == 0) {
            // Without a key the sorted rows cannot be found again: the cursor must not change rows through
            // scans that stand elsewhere.
            st->flags |= kCVStmtFlagReadOnly;
            st->updatable = nullptr;
            return 0;
        }
    }
    uint16_t added = 0;
    for (CVUpdatableEntry* e = u->tables; e != nullptr; e = e->next) {
        const CVTableDescriptor* table = tableOf(st, e->source);
        const CVIndexDescriptor& index = table->indexes[0];
        for (uint16_t k = 0; k < index.KeyCount(); ++k) {
            const uint16_t c = index.KeyColumn(k);
            const CVColumnDescriptor& column = table->columns[c];
            auto* ref = cvNewNode<CVColumnRef>(st, e->source, c, uint16_t{0},
                                               static_cast<uint8_t>(column.type & kCVColTypeMask), column.size);
            CVListItem* item = cvMakeListItem(st, ref, kCVOpSequence);
            item->type = ref->type;
            item->length = ref->length;
            if (*tail == nullptr)
                *head = item;
            else
                (*tail)->second = item;
            *tail = item;
            ++added;
        }
    }
    return added;
}

void cvKeysetSetKeyList(CVStatement* st, CVRowSource* temp, uint16_t firstColumn, uint16_t count) {
    CVUpdatableTables* u = st->updatable;
    if (u == nullptr || temp == nullptr || cvRowSourceKind(temp->kind) != kCVRsTemp)
        return;
    auto* t = static_cast<CVTempTableSource*>(temp);
    CVListItem* value = t->columnValues;
    for (uint16_t i = 0; value != nullptr && i < firstColumn; ++i)
        value = value->Next();
    CVListItem* head = nullptr;
    CVListItem* tail = nullptr;
    for (uint16_t k = 0; k < count && value != nullptr; ++k, value = value->Next()) {
        CVExprNode* v = value->first;
        auto* ref =
            cvNewNode<CVColumnRef>(st, temp, static_cast<uint16_t>(firstColumn + k), uint16_t{0}, v->type, v->length);
        CVListItem* item = cvMakeListItem(st, ref, kCVOpSequence);
        item->type = ref->type;
        item->length = ref->length;
        if (tail == nullptr)
            head = item;
        else
            tail->second = item;
        tail = item;
    }
    // The values name the tables' operators as the analysis left them (a scan may have been replaced by an
    // index scan since the tables were collected).
    value = t->columnValues;
    for (uint16_t i = 0; value != nullptr && i < firstColumn; ++i)
        value = value->Next();
    for (CVUpdatableEntry* e = u->tables; e != nullptr && value != nullptr; e = e->next) {
        if (value->first != nullptr && value->first->kind == kCVNodeColumnRef)
            e->source = static_cast<CVColumnRef*>(value->first)->source;
        const CVTableDescriptor* table = tableOf(st, e->source);
        for (uint16_t k = 0; table != nullptr && k < table->indexes[0].KeyCount() && value != nullptr; ++k)
            value = value->Next();
    }
    u->keyList = head;
    u->temp = temp;
}

void cvBuildKeyset(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    CVUpdatableTables* u = st->updatable;
    st->updatable = nullptr;
    CVSelectSource* root = rootBlock(st);
    if (u == nullptr || u->keyList == nullptr || root == nullptr || root->input == nullptr)
        return;
    CVRowSource** link = &root->input;
    if (cvRowSourceKind((*link)->kind) == kCVRsRowLimit)
        link = &static_cast<CVRowLimitSource*>(*link)->input;
    auto* temp = static_cast<CVTempTableSource*>(u->temp);
    auto* keySource = cvStatementNew<CVTableScanSource>(st, temp->tableNumber);
    keySource->table = temp->table;
    keySource->accessFlags |= kCVAccessKeepIndexOrder;

    auto** sources = static_cast<CVRowSource**>(cvStatementAlloc(st, sizeof(CVRowSource*) * u->count));
    auto** scans = static_cast<CVTableScanSource**>(cvStatementAlloc(st, sizeof(CVTableScanSource*) * u->count));
    uint16_t i = 0;
    for (CVUpdatableEntry* e = u->tables; e != nullptr && i < u->count; e = e->next, ++i) {
        auto* leaf = static_cast<CVTableSourceBase*>(e->source);
        auto* scan = cvStatementNew<CVTableScanSource>(st, leaf->tableNumber);
        scan->table = tableOf(st, leaf);
        scan->tableName = leaf->tableName;
        scan->correlationName = leaf->correlationName;
        scan->indexNumber = 0;
        scan->scanOrder = 0;
        scan->accessFlags |= kCVAccessKeepIndexOrder;
        scan->columnsToRead = 0;  // the whole row: a positioned update writes it back
        // In the scope of the table it stands for, so that sub-queries still see it as an outer table.
        scan->nextInScope = leaf;
        sources[i] = e->source;
        scans[i] = scan;
    }
    auto* keyset = cvStatementNew<CVKeysetSource>(st, *link, keySource, u->count, scans, u->keyList, sources);
    *link = keyset;
    const Remap remap{sources, scans, u->count};
    remapList(st, remap, root->items);
    if (root->outputs != root->items)
        remapList(st, remap, root->outputs);
}
