// The sub-query value cache and the run time of sub-query predicates and scalar sub-queries.
#include "engine/sql/CVSubqueryCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"

namespace {

uint16_t padded4(size_t n) {
    return static_cast<uint16_t>((n + 3) & ~size_t{3});
}

bool errorPending() {
    return cvCurrentSqlCode() < 0;
}

CVCursor* statementCursor(CVStatement* statement) {
    return static_cast<CVCursor*>(statement->cursor);
}

CVListItem* selectList(CVSelectSource* block) {
    if (block == nullptr)
        return nullptr;
    return block->outputs != nullptr ? block->outputs : block->items;
}

CVExprNode* firstSelectItem(CVSelectSource* block) {
    CVListItem* list = selectList(block);
    return list != nullptr ? list->first : nullptr;
}

// Offset of outer-reference entry i in the area.
uint16_t entryOffset(const CVSubqueryCache* cache, uint16_t i) {
    uint16_t at = 0;
    for (uint16_t k = 0; k < i; ++k) {
        const uint8_t type = cache->area[at + 1];
        uint16_t length;
        std::memcpy(&length, cache->area + at + 2, 2);
        at = static_cast<uint16_t>(at + 4 + padded4(cvTypeStorageSize(type, length)));
    }
    return at;
}

// Saves the current outer values into entries from..last.
bool saveOuterValues(CVSubqueryCache* cache, uint16_t from) {
    if (cache->flags & kCVCacheOverflow)
        return true;
    uint16_t at = entryOffset(cache, from);
    for (uint16_t i = from; i < cache->entryCount; ++i) {
        const uint8_t type = cache->area[at + 1];
        uint16_t length;
        std::memcpy(&length, cache->area + at + 2, 2);
        const size_t size = cvTypeStorageSize(type, length);
        uint8_t* value = nullptr;
        int valueLength = 0;
        if (!cache->getValue(cache, &value, &valueLength, i))
            return false;
        if (valueLength < 0 || value == nullptr) {
            cache->area[at] |= 1;
        } else {
            cache->area[at] &= static_cast<uint8_t>(~1);
            std::memcpy(cache->area + at + 4, value, size);
        }
        at = static_cast<uint16_t>(at + 4 + padded4(size));
    }
    return true;
}

// The first entry whose saved value differs from the current outer value; entryCount when all are equal,
// -1 when an evaluation failed.
int firstChangedEntry(CVSubqueryCache* cache) {
    uint16_t at = 0;
    for (uint16_t i = 0; i < cache->entryCount; ++i) {
        const uint8_t type = cache->area[at + 1];
        uint16_t length;
        std::memcpy(&length, cache->area + at + 2, 2);
        uint8_t* value = nullptr;
        int valueLength = 0;
        if (!cache->getValue(cache, &value, &valueLength, i))
            return -1;
        const bool nowNull = valueLength < 0 || value == nullptr;
        const bool savedNull = (cache->area[at] & 1) != 0;
        if (cvCompareWithNulls(nowNull, savedNull, value, cache->area + at + 4, type, length) != 0)
            return i;
        at = static_cast<uint16_t>(at + 4 + padded4(cvTypeStorageSize(type, length)));
    }
    return cache->entryCount;
}

void restartReading(CVSubqueryCache* cache, bool forgetRows) {
    if (forgetRows) {
        cache->position = 0;
        cache->cachedRows = 0;
    }
    cache->readIndex = 0;
    cache->flags &= static_cast<uint8_t>(~kCVCacheAtEnd);
}

void linkOpen(CVSubqueryCache* cache) {
    CVStatement* statement = cache->statement;
    for (CVSubqueryCache* c = statement->subqueryCaches; c != nullptr; c = c->nextOpen)
        if (c == cache)
            return;
    cache->nextOpen = statement->subqueryCaches;
    statement->subqueryCaches = cache;
}

void unlinkOpen(CVSubqueryCache* cache) {
    for (CVSubqueryCache** link = &cache->statement->subqueryCaches; *link != nullptr; link = &(*link)->nextOpen) {
        if (*link == cache) {
            *link = cache->nextOpen;
            break;
        }
    }
    cache->nextOpen = nullptr;
}

bool nullBit(const CVSubqueryCache* cache, uint16_t row) {
    return (cache->area[kCVCacheAreaSize - 1 - row / 8] >> (row % 8)) & 1;
}

void setNullBit(CVSubqueryCache* cache, uint16_t row, bool null) {
    uint8_t& byte = cache->area[kCVCacheAreaSize - 1 - row / 8];
    const uint8_t bit = static_cast<uint8_t>(1u << (row % 8));
    byte = static_cast<uint8_t>(null ? (byte | bit) : (byte & ~bit));
}

// Row r's slot ends before the byte that holds its NULL bit.
bool slotFits(const CVSubqueryCache* cache, uint16_t row) {
    const uint32_t end = uint32_t{cache->entryBytes} + (uint32_t{row} + 1) * cache->slotSize;
    return end <= static_cast<uint32_t>(kCVCacheAreaSize - 1 - row / 8);
}

bool resetToStart(CVSubqueryCache* cache) {
    if (cvRowSourceReset(cache->source, cache->cursor, 1) != kCVBeforeFirst)
        return false;
    cache->position = 0;
    return true;
}

void setTruth(CVExprNode* n, int truth) {
    n->flags = static_cast<uint8_t>(n->flags & ~(kCVNodeNull | kCVNodeTrue));
    if (truth > 0)
        n->flags |= kCVNodeTrue;
    else if (truth == 0)
        n->flags |= kCVNodeNull;
}

int truthOf(const CVExprNode* n) {
    if (n->flags & kCVNodeNull)
        return 0;
    return (n->flags & kCVNodeTrue) ? 1 : -1;
}

// The placeholder that receives the sub-query's value: the comparison's second operand, directly or under
// a unary node.
CVExprNode* valuePlaceholder(CVExprNode* comparison) {
    if (comparison == nullptr || (comparison->kind != kCVNodeOperator && comparison->kind != kCVNodeUnary))
        return nullptr;
    CVExprNode* p = static_cast<CVOperator*>(comparison)->second;
    if (p != nullptr && p->kind == kCVNodeUnary)
        p = static_cast<CVOperator*>(p)->first;
    return p;
}

}  // namespace

CVSubqueryCache* cvSubqueryCacheCreate(CVStatement* statement, CVSubqueryPredicate* predicate, CVRowSource* source,
                                       CVCursor* cursor, CVSubqueryValueFn callback, uint8_t type, uint16_t length) {
    void* memory = cvPoolAlloc(&statement->pool, sizeof(CVSubqueryCache), alignof(CVSubqueryCache));
    if (memory == nullptr)
        return nullptr;
    auto* cache = new (memory) CVSubqueryCache;
    cache->statement = statement;
    cache->predicate = predicate;
    cache->source = source;
    cache->cursor = cursor;
    cache->getValue = callback;
    cache->type = type;
    cache->length = length;
    cache->valueSize = static_cast<uint16_t>(cvTypeStorageSize(type, length));
    const size_t align = cvTypeAlignment(type) == 0 ? 1 : cvTypeAlignment(type);
    cache->slotSize = static_cast<uint16_t>((cache->valueSize + align - 1) / align * align);
    if (cache->slotSize == 0)
        cache->slotSize = 1;
    return cache;
}

bool cvSubqueryCacheAddEntry(CVSubqueryCache* cache, uint8_t type, uint16_t length) {
    const uint32_t size = 4u + padded4(cvTypeStorageSize(type, length));
    if (cache->entryBytes + size >= kCVCacheAreaSize) {
        cache->flags |= kCVCacheOverflow;
        return false;
    }
    uint8_t* entry = cache->area + cache->entryBytes;
    entry[0] = 0;
    entry[1] = type;
    std::memcpy(entry + 2, &length, 2);
    cache->entryBytes = static_cast<uint16_t>(cache->entryBytes + size);
    ++cache->entryCount;
    return true;
}

int cvSubqueryCacheOpen(CVSubqueryCache* cache) {
    if (!(cache->flags & kCVCacheSourceOpen)) {
        // The statement's cursor of this execution holds the sources' state.
        if (CVCursor* current = statementCursor(cache->statement); current != nullptr)
            cache->cursor = current;
        const int state = cvRowSourceOpen(cache->source, cache->cursor, 1);
        restartReading(cache, true);
        if (state != kCVBeforeFirst && state != kCVAfterLast)
            return state;
        cache->flags |= kCVCacheSourceOpen;
        linkOpen(cache);
        if (!saveOuterValues(cache, 0))
            return kCVFetchError;
        return state;
    }
    if (cache->flags & kCVCacheOverflow) {
        const int state = cvRowSourceReset(cache->source, cache->cursor, 1);
        restartReading(cache, true);
        return state;
    }
    const int changed = firstChangedEntry(cache);
    if (changed < 0)
        return kCVFetchError;
    if (changed < cache->entryCount) {
        if (!saveOuterValues(cache, static_cast<uint16_t>(changed)))
            return kCVFetchError;
        cvRowSourceClose(cache->source, cache->cursor);
        const int state = cvRowSourceOpen(cache->source, cache->cursor, 1);
        restartReading(cache, true);
        if (state != kCVBeforeFirst && state != kCVAfterLast) {
            cache->flags &= static_cast<uint8_t>(~kCVCacheSourceOpen);
            unlinkOpen(cache);
        }
        return state;
    }
    restartReading(cache, false);
    return kCVBeforeFirst;
}

bool cvSubqueryCacheNext(CVSubqueryCache* cache, uint8_t** value, bool* isNull) {
    *value = nullptr;
    *isNull = false;
    if (cache->readIndex < cache->cachedRows) {
        const auto row = static_cast<uint16_t>(cache->readIndex++);
        if (nullBit(cache, row))
            *isNull = true;
        else
            *value = cache->area + cache->entryBytes + row * cache->slotSize;
        return true;
    }
    if (cache->flags & kCVCacheAtEnd)
        return false;
    const auto w = static_cast<int32_t>(cache->readIndex + 1);
    int32_t p = cache->position;
    int32_t steps = 0;
    int direction = 1;
    if (p == 0) {
        steps = w;
    } else if (cache->cursor->flags & kCVCursorPositionInvalid) {
        if (!resetToStart(cache))
            return false;
        p = 0;
        steps = w;
    } else if (w >= p) {
        steps = w - p;
    } else if (w > p - w) {
        steps = p - w;
        direction = -1;
    } else {
        if (!resetToStart(cache))
            return false;
        p = 0;
        steps = w;
    }
    const int state = cache->source->GetState(cache->cursor);
    // Without a step the source must stand on the row: a failed step counts in position too, so after the
    // last row w = p names the end, not a row.
    if ((steps == 0 && state != kCVOnRow) || (steps > 0 && direction < 0 && state == kCVBeforeFirst) ||
        (steps > 0 && direction > 0 && state == kCVAfterLast)) {
        cache->flags |= kCVCacheAtEnd;
        return false;
    }
    for (int32_t i = 0; i < steps; ++i) {
        cache->position += direction;
        if (cache->source->Fetch(cache->cursor, direction) != kCVOnRow) {
            cache->flags |= kCVCacheAtEnd;
            return false;
        }
    }
    uint8_t* current = nullptr;
    int currentLength = 0;
    if (!cache->getValue(cache, &current, &currentLength, -1))
        return false;
    const bool null = currentLength < 0 || current == nullptr;
    const uint32_t row = cache->readIndex;
    if (steps > 0 && !(cache->flags & kCVCacheOverflow) && row == cache->cachedRows &&
        slotFits(cache, static_cast<uint16_t>(row))) {
        if (!null)
            std::memcpy(cache->area + cache->entryBytes + row * cache->slotSize, current, cache->valueSize);
        setNullBit(cache, row, null);
        ++cache->cachedRows;
    }
    *isNull = null;
    *value = null ? nullptr : current;
    ++cache->readIndex;
    return true;
}

int cvSubqueryCacheClose(CVSubqueryCache*) {
    return kCVClosed;
}

struct CVSubqueryValueSet {
    std::vector<uint64_t> values;    // integers: sorted, without repeats
    std::vector<uint64_t> keyOrder;  // the values in their type's order (made on first use by a look-up)
    // Every other type: the values' storage, one slot of the cache's value size each, and the slots' offsets
    // in the order of the type's comparison, one for each run of equal values.
    std::vector<uint8_t> slots;
    std::vector<uint32_t> sorted;
    bool keyOrderMade = false;
    bool anyRow = false;
    bool anyNull = false;
};

int cvSubqueryCacheRelease(CVSubqueryCache* cache) {
    delete cache->valueSet;
    cache->valueSet = nullptr;
    cache->flags &= static_cast<uint8_t>(~kCVCacheNoSet);
    if (!(cache->flags & kCVCacheSourceOpen))
        return kCVClosed;
    cache->flags &= static_cast<uint8_t>(~kCVCacheSourceOpen);
    unlinkOpen(cache);
    return cvRowSourceClose(cache->source, cache->cursor);
}

void cvSubqueryCacheReleaseAll(CVStatement* statement) {
    while (CVSubqueryCache* cache = statement->subqueryCaches)
        cvSubqueryCacheRelease(cache);
}

// ---- set-up and value callback ----

namespace {

// The first table leaf of a scope: the column-reference chains start there and run through the scope's
// tables (nextInScope) to its query block.
CVRowSource* firstLeafOf(CVRowSource* r) {
    for (int guard = 0; r != nullptr && guard < 256; ++guard) {
        switch (cvRowSourceKind(r->kind)) {
            case kCVRsSelect:
            case kCVRsKeyset:
            case kCVRsFilter:
            case kCVRsRowLimit:
            case kCVRsGroupSingle:
            case kCVRsGroupBy:
            case kCVRsSubquery:
                r = static_cast<CVSingleInputSource*>(r)->input;
                break;
            case kCVRsJoin:
            case kCVRsOuterJoin:
                r = static_cast<CVJoinSource*>(r)->left;
                break;
            default:
                return r;
        }
    }
    return r;
}

// Calls f for every operator of a scope that a column reference can name: its table leaves, temporary
// tables, unions and derived tables (whose insides are scopes of their own). The references of one scope may
// name any of them, not only the first.
template <typename F>
void forEachScopeSource(CVRowSource* r, bool top, F& f, int depth = 0) {
    if (r == nullptr || depth > 256)
        return;
    switch (cvRowSourceKind(r->kind)) {
        case kCVRsSelect:
        case kCVRsSubquery:
            if (!top) {
                f(r);
                return;
            }
            forEachScopeSource(static_cast<CVSingleInputSource*>(r)->input, false, f, depth + 1);
            return;
        case kCVRsKeyset:
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
            forEachScopeSource(static_cast<CVSingleInputSource*>(r)->input, false, f, depth + 1);
            return;
        case kCVRsJoin:
        case kCVRsOuterJoin:
            forEachScopeSource(static_cast<CVJoinSource*>(r)->left, false, f, depth + 1);
            forEachScopeSource(static_cast<CVJoinSource*>(r)->right, false, f, depth + 1);
            return;
        case kCVRsTemp:
            f(r);
            forEachScopeSource(static_cast<CVTempTableSource*>(r)->input, false, f, depth + 1);
            return;
        default:
            f(r);
            return;
    }
}

}  // namespace

namespace {

// The references to source made anywhere in a sub-query's plan, sub-queries nested in it included.
uint16_t blockSourceRefs(CVRowSource* block, CVRowSource* source, CVSourceRefList* list) {
    if (block == nullptr)
        return 0;
    uint16_t n = 0;
    CVPlanWalk walk;
    cvPlanWalkStart(&walk, block);
    while (CVRowSource* op = cvPlanWalkNext(&walk))
        n = static_cast<uint16_t>(n + op->CollectOuterReferences(source, list));
    return n;
}

// The query block a scope's table leaf belongs to: its scope chain runs through the block's tables to the
// block; a leaf that ends the chain belongs to the innermost block around the sub-query whose tables hold it.
CVSelectSource* blockOfScope(CVRowSource* leaf, CVSelectSource* subquery) {
    if (CVSelectSource* owner = cvQueryBlockOfScope(leaf); owner != nullptr)
        return owner;
    for (CVSelectSource* b = subquery->previousBlock; b != nullptr; b = b->previousBlock) {
        bool holds = false;
        auto find = [&](CVRowSource* source) { holds = holds || source == leaf; };
        forEachScopeSource(b, true, find);
        if (holds)
            return b;
    }
    return nullptr;
}

// The grouping operator of a block, when it groups.
CVRowSource* groupingOf(CVSelectSource* block) {
    CVRowSource* r = block != nullptr ? block->input : nullptr;
    for (int guard = 0; r != nullptr && guard < 16; ++guard) {
        switch (cvRowSourceKind(r->kind)) {
            case kCVRsGroupSingle:
            case kCVRsGroupBy:
                return r;
            case kCVRsKeyset:
            case kCVRsFilter:
            case kCVRsRowLimit:
                r = static_cast<CVSingleInputSource*>(r)->input;
                break;
            case kCVRsTemp:
                // A grouping accumulated in a temporary table restores each group's keys from it.
                if (static_cast<CVTempTableSource*>(r)->restoreInto != nullptr)
                    return r;
                r = static_cast<CVTempTableSource*>(r)->input;
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

uint16_t cvScopeSourceRefs(CVSelectSource* block, CVExprNode* tree) {
    uint16_t n = 0;
    auto count = [&](CVRowSource* source) {
        n = static_cast<uint16_t>(n + cvTreeCountSourceRefs(tree, source, nullptr));
    };
    forEachScopeSource(block, true, count);
    return n;
}

uint16_t CVSubqueryPredicate::CountSourceRefs(CVRowSource* source, CVSourceRefList* list) {
    return blockSourceRefs(block, source, list);
}

uint16_t CVScalarSubquery::CountSourceRefs(CVRowSource* source, CVSourceRefList* list) {
    return blockSourceRefs(block, source, list);
}

uint16_t cvCountOuterReferences(CVStatement* statement, CVRowSource* plan, CVExprNode** out) {
    const uint8_t k = cvRowSourceKind(plan->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return 0;
    CVSourceRefList list;
    list.pool = &statement->pool;
    uint16_t total = 0;
    // Every enclosing scope in turn: a reference may name a table of any block around the sub-query.
    CVRowSource* scope = static_cast<CVSelectSource*>(plan)->outerScope;
    for (int depth = 0; scope != nullptr && depth < 64; ++depth) {
        CVRowSource* leaf = firstLeafOf(scope);
        if (leaf == nullptr)
            break;
        auto count = [&](CVRowSource* source) {
            CVPlanWalk walk;
            cvPlanWalkStart(&walk, plan);
            while (CVRowSource* op = cvPlanWalkNext(&walk))
                total =
                    static_cast<uint16_t>(total + op->CollectOuterReferences(source, out != nullptr ? &list : nullptr));
        };
        forEachScopeSource(scope, true, count);
        CVSelectSource* owner = blockOfScope(leaf, static_cast<CVSelectSource*>(plan));
        if (owner == nullptr &&
            (cvRowSourceKind(scope->kind) == kCVRsSelect || cvRowSourceKind(scope->kind) == kCVRsSubquery))
            owner = static_cast<CVSelectSource*>(scope);
        // A grouped block's sub-queries read its group keys from the grouping (which the scope, made before
        // the grouping was planned, does not name): the kept key of each group is an outer value too.
        if (CVRowSource* grouping = groupingOf(owner); grouping != nullptr)
            count(grouping);
        scope = owner != nullptr && owner != plan ? owner->outerScope : nullptr;
    }
    if (out != nullptr) {
        uint16_t i = 0;
        for (CVListCell* cell = cvListNextCell(&list.cells, nullptr); cell != nullptr && i < total;
             cell = cvListNextCell(&list.cells, cell))
            out[i++] = static_cast<CVExprNode*>(cell->value);
        while (i < total)
            out[i++] = nullptr;
    }
    return total;
}

bool cvSubqueryCacheValue(CVSubqueryCache* cache, uint8_t** address, int* length, int index) {
    CVStatement* statement = cache->statement;
    CVExprNode* node = index < 0 ? (cache->predicate != nullptr ? firstSelectItem(cache->predicate->block) : nullptr)
                       : index < cache->outerRefCount ? cache->outerRefs[index]
                                                      : nullptr;
    *address = nullptr;
    *length = -1;
    if (node == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    if (!cvExprTreeVisit(statement, node))
        return false;
    if (node->flags & kCVNodeNull)
        return true;
    *address = node->ValueAddress(statement);
    *length = *address != nullptr ? 0 : -1;
    return true;
}

bool cvSubqueryCacheSetup(CVStatement* statement, CVSubqueryPredicate* predicate) {
    CVSelectSource* block = predicate->block;
    CVExprNode* item = firstSelectItem(block);
    if (block == nullptr || item == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    const uint16_t count = cvCountOuterReferences(statement, block, nullptr);
    CVExprNode** refs = nullptr;
    if (count > 0) {
        refs = static_cast<CVExprNode**>(cvPoolAlloc(&statement->pool, sizeof(CVExprNode*) * count));
        if (refs == nullptr) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
        cvCountOuterReferences(statement, block, refs);
    }
    CVSubqueryCache* cache = cvSubqueryCacheCreate(statement, predicate, block, statementCursor(statement),
                                                   cvSubqueryCacheValue, item->type, item->length);
    if (cache == nullptr) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    cache->outerRefs = refs;
    cache->outerRefCount = count;
    if (predicate->readsOuterAggregate)
        cache->flags |= kCVCacheOverflow;
    for (uint16_t i = 0; i < count; ++i) {
        // A reference that could not be listed leaves the outer values unknown: no caching then.
        if (refs[i] == nullptr)
            cache->flags |= kCVCacheOverflow;
        else
            cvSubqueryCacheAddEntry(cache, refs[i]->type, refs[i]->length);
    }
    predicate->cache = cache;
    return true;
}

// ---- evaluator run time ----

namespace {

// The types whose values a set keeps in slots and orders by the comparison the equality makes
// (cvCompareStoredValues of the first operand's type): texts under the database's collation, dates and times.
bool slotSetType(uint8_t type) {
    switch (type & kCVTypeMask) {
        case kCVVarchar:
        case kCVDate:
        case kCVTime:
        case kCVTimestampType:
            return true;
        default:
            return false;
    }
}

// x IN (SELECT ...) and x = ANY (...) without outer references, both sides of one integer type, or of one
// text, date or time type: the sub-query's values are read once into a sorted set and each outer row looks
// its value up, instead of reading the sub-query again for every row. The truth is the loop's: TRUE on an
// equal value; otherwise UNKNOWN when x is NULL or a value is NULL and there was a row; FALSE for an empty
// sub-query.
bool usesValueSet(const CVSubqueryCache* cache, const CVSubqueryPredicate* predicate, const CVExprNode* comparison,
                  const CVExprNode* placeholder) {
    if (cache->entryCount != 0 || (cache->flags & (kCVCacheOverflow | kCVCacheNoSet)) || predicate->readsOuterAggregate)
        return false;
    if (comparison->kind != kCVNodeOperator || comparison->op != kCVOpEqual)
        return false;
    const auto* op = static_cast<const CVOperator*>(comparison);
    return op->second == placeholder && op->first != nullptr &&
           (cvIntegerValueType(cache->type) || slotSetType(cache->type)) && placeholder->type == cache->type &&
           op->first->type == cache->type;
}

// The order of two slots of a slot set (the equality's comparison).
int slotOrder(const CVSubqueryCache* cache, const uint8_t* a, const uint8_t* b) {
    return cvCompareStoredValues(cache->type, a, b);
}

// The slot set's values sorted by the type's comparison, one of each run of equal values.
void sortSlots(const CVSubqueryCache* cache, CVSubqueryValueSet* set) {
    const uint8_t* base = set->slots.data();
    std::vector<uint32_t>& order = set->sorted;
    order.resize(set->slots.size() / cache->valueSize);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i * cache->valueSize);
    cvSortDistinctStoredValues(cache->type, base, &order);
}

}  // namespace

void cvSortDistinctStoredValues(unsigned type, const uint8_t* base, std::vector<uint32_t>* order) {
    auto compare = [&](uint32_t x, uint32_t y) { return cvCompareStoredValues(type, base + x, base + y); };
    std::stable_sort(order->begin(), order->end(), [&](uint32_t x, uint32_t y) { return compare(x, y) < 0; });
    order->erase(std::unique(order->begin(), order->end(), [&](uint32_t x, uint32_t y) { return compare(x, y) == 0; }),
                 order->end());
}

namespace {

bool slotSetHolds(const CVSubqueryCache* cache, const CVSubqueryValueSet& set, const uint8_t* value) {
    const uint8_t* base = set.slots.data();
    const auto at = std::lower_bound(set.sorted.begin(), set.sorted.end(), value, [&](uint32_t slot, const uint8_t* v) {
        return slotOrder(cache, base + slot, v) < 0;
    });
    return at != set.sorted.end() && slotOrder(cache, base + *at, value) == 0;
}

constexpr size_t kDefaultSlotSetLimit = size_t{32} << 20;
size_t gSlotSetLimit = kDefaultSlotSetLimit;

// Fills the cache's value set from the sub-query; false with the error posted. Texts, dates or times beyond
// the limit leave no set (kCVCacheNoSet) and the sub-query at its start, to be read row by row.
bool fillValueSet(CVSubqueryCache* cache) {
    auto* set = new (std::nothrow) CVSubqueryValueSet;
    if (set == nullptr) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    const bool integers = cvIntegerValueType(cache->type);
    // Opened as the cache opens it (so that the statement's end releases it), then read straight through:
    // from here on the cache answers from the set alone.
    const int opened = cvSubqueryCacheOpen(cache);
    bool ok = opened == kCVBeforeFirst || opened == kCVAfterLast;
    try {
        int got = opened == kCVBeforeFirst ? kCVOnRow : kCVAfterLast;
        while (ok && got == kCVOnRow) {
            got = cache->source->Fetch(cache->cursor, 1);
            if (got != kCVOnRow) {
                ok = got != kCVFetchError;
                break;
            }
            uint8_t* value = nullptr;
            int length = 0;
            if (!cache->getValue(cache, &value, &length, -1)) {
                ok = false;
                break;
            }
            set->anyRow = true;
            if (length < 0 || value == nullptr)
                set->anyNull = true;
            else if (integers)
                set->values.push_back(cvIntegerValueBits(value, cache->type));
            else
                set->slots.insert(set->slots.end(), value, value + cache->valueSize);
            if (set->slots.size() > gSlotSetLimit) {
                delete set;
                cache->flags |= kCVCacheNoSet;
                if (!resetToStart(cache))
                    return false;
                restartReading(cache, true);
                return true;
            }
        }
        cache->flags |= kCVCacheAtEnd;
        if (integers) {
            std::sort(set->values.begin(), set->values.end());
            set->values.erase(std::unique(set->values.begin(), set->values.end()), set->values.end());
        } else {
            sortSlots(cache, set);
        }
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        ok = false;
    }
    if (!ok || errorPending()) {
        delete set;
        return false;
    }
    delete cache->valueSet;
    cache->valueSet = set;
    return true;
}

bool quantifiedBySet(CVStatement* statement, CVSubqueryPredicate* predicate, CVSubqueryCache* cache,
                     CVExprNode* comparison) {
    if (cache->valueSet == nullptr && !fillValueSet(cache))
        return false;
    CVExprNode* x = static_cast<CVOperator*>(comparison)->first;
    if (!cvExprTreeVisit(statement, x) || errorPending())
        return false;
    const CVSubqueryValueSet& set = *cache->valueSet;
    int result = -1;
    if (!set.anyRow) {
        result = -1;
    } else if (x->flags & kCVNodeNull) {
        result = 0;
    } else {
        const uint8_t* value = x->ValueAddress(statement);
        if (value == nullptr) {
            cvSetError(kCVErrInternal);
            return false;
        }
        const bool found = cvIntegerValueType(cache->type) ? std::binary_search(set.values.begin(), set.values.end(),
                                                                                cvIntegerValueBits(value, cache->type))
                                                           : slotSetHolds(cache, set, value);
        result = found ? 1 : set.anyNull ? 0 : -1;
    }
    setTruth(predicate, result);
    return true;
}

// The comparison's value placeholder and the predicate's cache, set up at the first use; null after an error.
CVExprNode* quantifiedParts(CVStatement* statement, CVSubqueryPredicate* predicate) {
    CVExprNode* placeholder = valuePlaceholder(predicate->first);
    if (placeholder == nullptr) {
        cvSetError(kCVErrInternal);
        return nullptr;
    }
    if (predicate->cache == nullptr && !cvSubqueryCacheSetup(statement, predicate))
        return nullptr;
    return placeholder;
}

}  // namespace

bool cvSubqueryQuantified(CVEvalFrame* frame) {
    CVStatement* statement = frame->statement;
    auto* predicate = static_cast<CVSubqueryPredicate*>(frame->node);
    CVExprNode* comparison = predicate->first;
    CVExprNode* placeholder = quantifiedParts(statement, predicate);
    if (placeholder == nullptr)
        return false;
    CVSubqueryCache* cache = predicate->cache;
    if (cache->valueSet != nullptr || usesValueSet(cache, predicate, comparison, placeholder)) {
        if (cache->valueSet == nullptr && !fillValueSet(cache))
            return false;
        if (cache->valueSet != nullptr)
            return quantifiedBySet(statement, predicate, cache, comparison);
    }
    const int opened = cvSubqueryCacheOpen(cache);
    if (opened != kCVBeforeFirst && opened != kCVAfterLast)
        return false;
    int result = -1;
    bool failed = false;
    uint8_t* value = nullptr;
    bool isNull = false;
    while (cvSubqueryCacheNext(cache, &value, &isNull)) {
        if (isNull) {
            placeholder->flags = static_cast<uint8_t>(placeholder->flags | kCVNodeNull | kCVNodeTrue);
        } else {
            uint8_t* slot = placeholder->ValueAddress(statement);
            if (slot == nullptr || !cvCopyNodeValue(statement, placeholder, slot, value, cache->type, cache->length)) {
                failed = true;
                break;
            }
            placeholder->flags = static_cast<uint8_t>((placeholder->flags & ~kCVNodeNull) | kCVNodeTrue);
        }
        if (!cvExprTreeVisit(statement, comparison)) {
            failed = true;
            break;
        }
        const int truth = truthOf(comparison);
        if (truth > 0) {
            result = 1;
            break;
        }
        if (truth == 0)
            result = 0;
        if (errorPending())
            break;
    }
    if (cvSubqueryCacheClose(cache) != kCVClosed || failed || errorPending())
        return false;
    setTruth(predicate, result);
    return true;
}

namespace {

bool readsOuterNames(CVSelectSource* block);

bool signedIntegerType(uint8_t type) {
    switch (type & 0x1F) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool cvSubqueryCanDriveLookup(CVStatement* statement, CVSubqueryPredicate* predicate) {
    if (statement->kind != kCVStmtQuery || predicate->op != kCVOpQuantified || predicate->readsOuterAggregate)
        return false;
    CVSelectSource* block = predicate->block;
    if (block == nullptr ||
        (cvRowSourceKind(block->kind) != kCVRsSelect && cvRowSourceKind(block->kind) != kCVRsSubquery))
        return false;
    CVExprNode* comparison = predicate->first;
    if (comparison == nullptr || comparison->kind != kCVNodeOperator || comparison->op != kCVOpEqual)
        return false;
    auto* op = static_cast<CVOperator*>(comparison);
    CVExprNode* item = firstSelectItem(block);
    CVExprNode* placeholder = op->second;
    // The shape the evaluation answers from the sorted value set (usesValueSet).
    if (item == nullptr || op->first == nullptr || placeholder == nullptr ||
        placeholder->kind != kCVNodeSubqueryColumn || static_cast<CVSubqueryColumn*>(placeholder)->block != block ||
        !cvIntegerValueType(item->type) || placeholder->type != item->type || op->first->type != item->type)
        return false;
    return !readsOuterNames(block) && cvCountOuterReferences(statement, block, nullptr) == 0;
}

void cvSubquerySetSlotSetLimit(size_t bytes) {
    gSlotSetLimit = bytes != 0 ? bytes : kDefaultSlotSetLimit;
}

bool cvSubqueryLookupValuesRead(const CVSubqueryPredicate* predicate) {
    return predicate->cache != nullptr && predicate->cache->valueSet != nullptr;
}

bool cvSubqueryLookupValues(CVStatement* statement, CVSubqueryPredicate* predicate, const uint64_t** values,
                            size_t* count) {
    CVExprNode* comparison = predicate->first;
    CVExprNode* placeholder = quantifiedParts(statement, predicate);
    if (placeholder == nullptr)
        return false;
    CVSubqueryCache* cache = predicate->cache;
    // The predicate tested above the look-up answers from this same set.
    if (cache->valueSet == nullptr && !usesValueSet(cache, predicate, comparison, placeholder)) {
        cvSetError(kCVErrInternal);
        return false;
    }
    if (cache->valueSet == nullptr && !fillValueSet(cache))
        return false;
    if (cache->valueSet == nullptr) {
        cvSetError(kCVErrInternal);  // integers always make their set
        return false;
    }
    CVSubqueryValueSet& set = *cache->valueSet;
    if (!set.keyOrderMade) {
        try {
            set.keyOrder = set.values;
        } catch (const std::bad_alloc&) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
        // Sorted as unsigned bits, a signed type's negative values come last: they go first.
        if (signedIntegerType(cache->type)) {
            const auto negative = std::lower_bound(set.keyOrder.begin(), set.keyOrder.end(), uint64_t{1} << 63);
            std::rotate(set.keyOrder.begin(), negative, set.keyOrder.end());
        }
        set.keyOrderMade = true;
    }
    *values = set.keyOrder.data();
    *count = set.keyOrder.size();
    return true;
}

namespace {

// The one table leaf under an EXISTS block made of filters over it (a table scan, or an index range or
// look-up that its Position seeks again at the first fetch after each Reset, with the outer row's values);
// null for any other plan.
CVTableSourceBase* existsLeaf(CVSelectSource* block) {
    CVRowSource* r = block->input;
    for (int guard = 0; r != nullptr && guard < 16; ++guard) {
        switch (cvRowSourceKind(r->kind)) {
            case kCVRsFilter:
                r = static_cast<CVFilterSource*>(r)->input;
                break;
            case kCVRsScan:
            case kCVRsIndexScan: {
                auto* leaf = static_cast<CVTableSourceBase*>(r);
                if (leaf->scanOrder >= kCVScanSystemFirst || (cvRowSourceKind(r->kind) == kCVRsIndexScan &&
                                                              static_cast<CVIndexScanSource*>(r)->DrivenByValues()))
                    return nullptr;
                return leaf;
            }
            default:
                return nullptr;
        }
    }
    return nullptr;
}

// Whether the leaf's table holds no row at all, known without reading it (a user table only: a system
// table's rows are made by its scan).
bool leafTableEmpty(CVTableSourceBase* leaf) {
    const CVTableDescriptor* table = leaf->ResolvedTable();
    return table != nullptr && table->rows != nullptr && !(table->flags2 & 1) && cvRowDirHoldsNoRow(table);
}

}  // namespace

bool cvSubqueryExistsFindsNothing(const CVStatement* statement, const CVSubqueryPredicate* predicate) {
    if (statement->kind != kCVStmtQuery || predicate->op != kCVOpExists || predicate->block == nullptr)
        return false;
    CVTableSourceBase* leaf = existsLeaf(predicate->block);
    return leaf != nullptr && leafTableEmpty(leaf);
}

bool cvSubqueryExists(CVEvalFrame* frame) {
    CVStatement* statement = frame->statement;
    auto* predicate = static_cast<CVSubqueryPredicate*>(frame->node);
    CVSelectSource* block = predicate->block;
    CVCursor* cursor = statementCursor(statement);
    if (block == nullptr || cursor == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    // A query's EXISTS over one table leaf keeps the leaf open from one outer row to the next (a cache that
    // only marks it open, so that the statement's end closes it) and positions it again, instead of building
    // and destroying its scan each time; over a table without rows it is FALSE without a look.
    CVTableSourceBase* leaf = statement->kind == kCVStmtQuery ? existsLeaf(block) : nullptr;
    if (leaf == nullptr) {
        const bool found = cvRowSourceExists(block, cursor);
        if (errorPending())
            return false;
        setTruth(predicate, found ? 1 : -1);
        return true;
    }
    if (leafTableEmpty(leaf)) {
        setTruth(predicate, -1);
        return true;
    }
    if (predicate->cache == nullptr) {
        predicate->cache = cvSubqueryCacheCreate(statement, predicate, block, cursor, nullptr, 0, 0);
        if (predicate->cache == nullptr) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
    }
    CVSubqueryCache* cache = predicate->cache;
    int state = 0;
    if (!(cache->flags & kCVCacheSourceOpen) || cache->cursor != cursor) {
        if (cache->flags & kCVCacheSourceOpen)
            cvSubqueryCacheRelease(cache);
        cache->cursor = cursor;
        state = cvRowSourceOpen(block, cursor, 1);
        if (state == kCVBeforeFirst || state == kCVAfterLast) {
            cache->flags |= kCVCacheSourceOpen;
            linkOpen(cache);
        } else {
            cvRowSourceClose(block, cursor);
        }
    } else {
        state = cvRowSourceReset(block, cursor, 1);
    }
    const bool found = state == kCVBeforeFirst && block->Fetch(cursor, 1) == kCVOnRow;
    if (errorPending())
        return false;
    setTruth(predicate, found ? 1 : -1);
    return true;
}

namespace {

// Whether a name of the block, or of a block nested in it, was resolved in an enclosing scope (a nested block
// may name one of the block's own tables: counted too, which only costs its caching).
bool readsOuterNames(CVSelectSource* block) {
    CVPlanWalk walk;
    cvPlanWalkStart(&walk, block);
    while (CVRowSource* op = cvPlanWalkNext(&walk)) {
        const uint8_t k = cvRowSourceKind(op->kind);
        if ((k == kCVRsSelect || k == kCVRsSubquery) &&
            (static_cast<CVSelectSource*>(op)->selectFlags & kCVSelectReadsOuter))
            return true;
    }
    return false;
}

// Sets up the outer-value memo of a correlated scalar sub-query (a value cache holding only the entries of
// its outer references); false (state 2) when its outer values cannot be kept: an outer aggregate, a
// reference that could not be listed, or values too wide for the cache's area.
bool scalarMemoUsable(CVStatement* statement, CVScalarSubquery* node) {
    if (node->memoState == 0) {
        node->memoState = 2;
        CVSelectSource* block = node->block;
        const uint16_t count = statement->kind == kCVStmtQuery && !node->readsOuterAggregate
                                   ? cvCountOuterReferences(statement, block, nullptr)
                                   : 0;
        auto** refs = count != 0 ? static_cast<CVExprNode**>(cvPoolAlloc(&statement->pool, sizeof(CVExprNode*) * count))
                                 : nullptr;
        CVSubqueryCache* memo = refs != nullptr
                                    ? cvSubqueryCacheCreate(statement, nullptr, nullptr, nullptr, cvSubqueryCacheValue,
                                                            static_cast<uint8_t>(node->type), node->length)
                                    : nullptr;
        if (memo == nullptr)
            return false;
        cvCountOuterReferences(statement, block, refs);
        memo->outerRefs = refs;
        memo->outerRefCount = count;
        for (uint16_t i = 0; i < count; ++i)
            if (refs[i] == nullptr || !cvSubqueryCacheAddEntry(memo, refs[i]->type, refs[i]->length))
                return false;
        node->memo = memo;
        node->memoState = 1;
    }
    return node->memoState == 1;
}

}  // namespace

bool cvScalarSubqueryCompute(CVEvalFrame* frame) {
    CVStatement* statement = frame->statement;
    auto* node = static_cast<CVScalarSubquery*>(frame->node);
    CVCursor* cursor = statementCursor(statement);
    CVSelectSource* block = node->block;
    CVExprNode* item = firstSelectItem(block);
    if (block == nullptr || cursor == nullptr || item == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    // A query's sub-query that reads no value from outside itself gives the same value for every row of one
    // opening: computed at its first use, its value and NULL flag then stay in the node's slot. (A change
    // statement computes it again for every row: the rows it changes may be the ones the sub-query reads.)
    if (node->independence == 0)
        node->independence = statement->kind == kCVStmtQuery && !node->readsOuterAggregate && !readsOuterNames(block) &&
                                     cvCountOuterReferences(statement, block, nullptr) == 0
                                 ? 1
                                 : 2;
    const bool once = node->independence == 1 && statement->openings != 0;
    if (once && node->computedInOpening == statement->openings)
        return true;
    // A correlated one keeps its value while the outer row brings the same outer values (NULL equal to
    // NULL, values compared as stored) within one opening: q17-like queries meet each part's value once per
    // line of the part instead of reading the sub-query again.
    CVSubqueryCache* memo =
        node->independence == 2 && statement->openings != 0 && scalarMemoUsable(statement, node) ? node->memo : nullptr;
    uint16_t changed = 0;
    if (memo != nullptr && node->computedInOpening == statement->openings) {
        const int first = firstChangedEntry(memo);
        if (first < 0)
            return false;
        if (first == memo->entryCount)
            return true;
        changed = static_cast<uint16_t>(first);
    }
    node->computedInOpening = 0;
    if (memo != nullptr && !saveOuterValues(memo, changed))
        return false;
    const int opened = cvRowSourceOpen(block, cursor, 1);
    if (opened == kCVFetchError) {
        cvRowSourceClose(block, cursor);
        return false;
    }
    bool ok = true;
    const int got = opened == kCVBeforeFirst ? block->Fetch(cursor, 1) : kCVAfterLast;
    if (got == kCVFetchError) {
        ok = false;
    } else if (got != kCVOnRow) {
        node->flags = static_cast<uint8_t>(node->flags | kCVNodeNull | kCVNodeTrue);
    } else {
        if (item->flags & kCVNodeNull) {
            node->flags = static_cast<uint8_t>(node->flags | kCVNodeNull | kCVNodeTrue);
        } else {
            uint8_t* source = item->ValueAddress(statement);
            uint8_t* slot = node->ValueAddress(statement);
            ok = source != nullptr && slot != nullptr &&
                 cvCopyNodeValue(statement, node, slot, source, item->type, item->length);
            if (ok)
                node->flags = static_cast<uint8_t>((node->flags & ~kCVNodeNull) | kCVNodeTrue);
        }
        if (ok) {
            const int second = block->Fetch(cursor, 1);
            if (second == kCVOnRow) {
                cvSetError(kCVErrSubqueryRows);
                cvSetRuntimeErrorPosition(statement, node->position);
                ok = false;
            } else if (second == kCVFetchError) {
                ok = false;
            }
        }
    }
    const bool closed = cvRowSourceClose(block, cursor) == kCVClosed;
    const bool done = ok && closed && !errorPending();
    if (done && (once || memo != nullptr))
        node->computedInOpening = statement->openings;
    return done;
}
