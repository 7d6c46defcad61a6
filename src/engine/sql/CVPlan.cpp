// The operations every plan operator shares: the run-time entries the statement layer drives a plan with,
// the layout of the operators' state blocks, and the three-valued conjunction.
#include <algorithm>
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVPattern.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVSubqueryCache.h"

namespace {

// The table leaves' state block: the scan position, then the state, rewind-pending, range-valid, live and
// keep-rows bytes. The scan object holds pointers, so the block is aligned to 8.
constexpr uint32_t kLeafScanSize = kCVLeafStateBytesAt;
constexpr uint32_t kLeafBlockSize = kLeafScanSize + 5;
static_assert(alignof(CVTableScan) <= 8);

// The inputs of an operator, as the plan walk sees them.
template <typename F>
void forEachInput(CVRowSource* source, F f) {
    switch (cvRowSourceKind(source->kind)) {
        case kCVRsSelect:
        case kCVRsKeyset:
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
        case kCVRsSubquery:
            f(static_cast<CVSingleInputSource*>(source)->input);
            break;
        case kCVRsTemp:
            f(static_cast<CVTempTableSource*>(source)->input);
            break;
        case kCVRsJoin:
        case kCVRsOuterJoin:
            f(static_cast<CVJoinSource*>(source)->left);
            f(static_cast<CVJoinSource*>(source)->right);
            break;
        case kCVRsUnionAll: {
            auto* u = static_cast<CVUnionAllSource*>(source);
            for (uint16_t i = 0; i < u->branchCount; ++i)
                f(u->branches[i]);
            break;
        }
        default:
            break;
    }
}

void layoutTree(CVStatement* statement, CVRowSource* source) {
    if (source == nullptr)
        return;
    const uint32_t size = cvRowSourceStateSize(cvRowSourceKind(source->kind));
    source->stateOffset = size != 0 ? cvAllocResultBytes(statement, size, 8) : 0;
    source->Layout(statement);
    forEachInput(source, [&](CVRowSource* input) { layoutTree(statement, input); });
}

}  // namespace

size_t cvLeafStateAt() {
    return kLeafScanSize;
}

void cvPostUnsupported(CVStatement* statement, uint16_t position) {
    if (cvErrorPending())
        return;
    cvSetError(kCVErrNotSupported);
    if (statement != nullptr)
        cvSetRuntimeErrorPosition(statement, position);
}

// Operators that lack a run-time operation of their own fail clearly rather than return a wrong result.
int CVRowSource::Open(CVCursor*, int) {
    cvSetError(kCVErrInternal);
    return kCVFetchError;
}
int CVRowSource::Fetch(CVCursor*, int) {
    cvSetError(kCVErrInternal);
    return kCVFetchError;
}
int CVRowSource::Reset(CVCursor*, int) {
    cvSetError(kCVErrInternal);
    return kCVFetchError;
}
int CVRowSource::Close(CVCursor*) {
    return kCVClosed;
}
int CVRowSource::GetState(CVCursor*) {
    cvSetError(kCVErrInternal);
    return kCVFetchError;
}
bool CVRowSource::IsColumnNullable(CVStatement* statement, uint16_t, uint16_t position) {
    cvPostUnsupported(statement, position);
    return false;
}
void CVRowSource::Layout(CVStatement*) {}
int CVRowSource::GetColumnFlags(CVStatement* statement, uint16_t, CVExprNode* node) {
    cvPostUnsupported(statement, node != nullptr ? node->position : 0);
    return 0;
}
bool CVRowSource::CurrentRowGone(CVCursor*) {
    return false;
}
void CVRowSource::SetNullRow(CVCursor*) {}
void CVRowSource::LoadWholeRow(CVCursor*) {}

int cvRowSourceOpen(CVRowSource* source, CVCursor* cursor, int direction) {
    if (source == nullptr || cursor == nullptr)
        return kCVFetchError;
    CVRowSource** end = cursor->openSources + 3;
    if (std::find(cursor->openSources, end, source) == end) {
        CVRowSource** slot = std::find(cursor->openSources, end, nullptr);
        if (slot != end)
            *slot = source;
    }
    if (cvErrorPending())
        return kCVFetchError;
    // The operators keep their state in the cursor's storage, which is the statement's result area while the
    // plan runs: a storage smaller than the area would be written past its end.
    if (CVStatement* statement = cursor->statement) {
        if (cursor->state.size() < statement->resultSize) {
            cvSetError(kCVErrInternal);
            return kCVFetchError;
        }
        statement->resultArea = cursor->state.data();
    }
    int result = source->Open(cursor, direction);
    cursor->ResetSkipCache(direction);
    return result;
}

int cvRowSourceClose(CVRowSource* source, CVCursor* cursor) {
    if (source == nullptr)
        return kCVFetchError;
    int result = source->Close(cursor);
    cursor->ResetSkipCache(1);
    for (int i = 2; i >= 0; --i) {
        if (cursor->openSources[i] == source) {
            cursor->openSources[i] = nullptr;
            break;
        }
    }
    return result;
}

int cvRowSourceReset(CVRowSource* source, CVCursor* cursor, int direction) {
    return source->Reset(cursor, direction);
}

int cvRowSourceGetState(CVRowSource* source, CVCursor* cursor) {
    return source->GetState(cursor);
}

int cvRowSourceSkip(CVRowSource* source, CVCursor* cursor, int direction, uint32_t count, bool absolute) {
    if (absolute) {
        uint32_t n = count;
        int d = direction;
        if (cursor->UseSkipCache(&n, &d)) {
            count = n;
            direction = d;
        } else {
            int reset = source->Reset(cursor, direction);
            if (reset != cvStartState(direction))
                return reset == kCVFetchError ? kCVFetchError : 0;
        }
    }
    const int state = source->GetState(cursor);
    if (cvAtFarEnd(state, direction))
        return 0;
    if (count == 0)
        return state == kCVOnRow ? 1 : 0;
    uint32_t made = 0;
    int result = kCVOnRow;
    while (made < count) {
        result = source->Fetch(cursor, direction);
        ++made;
        if (result != kCVOnRow)
            break;
    }
    cursor->AdjustSkipCache(direction, made);
    if (result == kCVFetchError)
        return kCVFetchError;
    return result == kCVOnRow ? 1 : 0;
}

bool cvRowSourceExists(CVRowSource* source, CVCursor* cursor) {
    int opened = cvRowSourceOpen(source, cursor, 1);
    bool found = false;
    if (opened == kCVBeforeFirst)
        found = source->Fetch(cursor, 1) == kCVOnRow;
    cvRowSourceClose(source, cursor);
    return found;
}

uint32_t cvRowSourceStateSize(uint8_t kind) {
    switch (kind) {
        case kCVRsScan:
        case kCVRsDummy:
        case kCVRsIndexScan:
        case kCVRsLikeScan:
        case kCVRsTemp:
            return kLeafBlockSize;
        case kCVRsKeyset:
            return 2;  // state, reposition
        case kCVRsJoin:
            return 1;  // state
        case kCVRsOuterJoin:
            return 2;  // state, matched
        case kCVRsRowLimit:
            return 8;  // u32 position, state, first fetch
        case kCVRsUnionAll:
            return 4;  // i16 current input, state
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
            return 2;  // state, first fetch / last direction
        case kCVRsCount:
            return 8;  // state, first fetch, u32 counted rows at 4
        default:
            return 0;  // query blocks and filters report their input's state
    }
}

void cvPlanLayout(CVStatement* statement, CVRowSource* root) {
    layoutTree(statement, root);
}

namespace {

void cacheColumnLayout(CVColumnSlotCache* cache, const CVTableDescriptor* table, uint16_t column) {
    cache->table = table;
    cache->integerType = 0;
    cache->storageSize = 0;
    if (column >= table->ColumnCount())
        return;
    const CVColumnDescriptor& c = table->columns[column];
    switch (c.DataType()) {
        case kCVTinyint:
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint:
            break;
        default:
            return;
    }
    cache->integerType = static_cast<uint8_t>(c.DataType());
    cache->storageSize = static_cast<uint8_t>(cvTypeStorageSize(c.DataType(), 0));
    cache->valueOffset = c.valueOffset;
    cache->nullByte = CVRowBuffer::NullByteOf(column);
    cache->nullMask = CVRowBuffer::NullMaskOf(column);
}

// The slot of a non-NULL integer column read in place, with the cache that describes it; null when the general
// evaluation must decide. The reference's leaf and the column's layout come from the node's cache, so what
// remains per read is the leaf's live row and the column's NULL flag. Inline: two reads for every joined pair.
[[gnu::always_inline]] inline const uint8_t* integerColumnSlot(CVStatement* statement, CVExprNode* node,
                                                               const CVColumnSlotCache** found) {
    if (node->kind != kCVNodeColumnRef)
        return nullptr;
    auto* ref = static_cast<CVColumnRef*>(node);
    CVColumnSlotCache& cache = ref->slotCache;
    if (cache.source != ref->source) [[unlikely]] {
        cache = CVColumnSlotCache{};
        cache.source = ref->source;
        cache.readsLeaf = ref->source != nullptr && cvReadsTableLeaf(ref->source);
    }
    if (!cache.readsLeaf)
        return nullptr;
    const CVRowBuffer* row = cvLiveLeafRow(statement, static_cast<const CVTableSourceBase*>(ref->source));
    if (row == nullptr || row->Table() == nullptr)
        return nullptr;
    const uint8_t* block = row->Block();
    if (row->Table() != cache.table) [[unlikely]]
        cacheColumnLayout(&cache, row->Table(), ref->column);
    if (cache.storageSize == 0 || (block[cache.nullByte] & cache.nullMask) != 0)
        return nullptr;
    *found = &cache;
    return block + cache.valueOffset;
}

// The slot bytes of two values of one integer type T, loaded as integers.
template <typename T>
inline bool sameSlotValue(const uint8_t* a, const uint8_t* b) {
    T x = 0;
    T y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Slot bytes of one integer type compared as the integer they hold (both of size bytes).
inline bool sameSlotBytes(const uint8_t* a, const uint8_t* b, unsigned size) {
    switch (size) {
        case sizeof(uint8_t):
            return *a == *b;
        case sizeof(uint16_t):
            return sameSlotValue<uint16_t>(a, b);
        case sizeof(uint32_t):
            return sameSlotValue<uint32_t>(a, b);
        case sizeof(uint64_t):
            return sameSlotValue<uint64_t>(a, b);
        default:
            return std::memcmp(a, b, size) == 0;
    }
}

}  // namespace

const uint8_t* cvIntegerColumnSlot(CVStatement* statement, CVExprNode* node, unsigned* type) {
    if (node == nullptr || statement->resultArea == nullptr)
        return nullptr;
    const CVColumnSlotCache* cache = nullptr;
    const uint8_t* slot = integerColumnSlot(statement, node, &cache);
    if (slot != nullptr)
        *type = cache->integerType;
    return slot;
}

namespace {

// An equality of two non-NULL columns of one integer type read in place (the usual join condition): their
// slots are compared byte for byte, the flags left as the evaluation would leave them. 1 TRUE, -1 FALSE, 0
// when the general evaluation must decide.
[[gnu::always_inline]] inline int equalIntegerColumns(CVStatement* statement, CVExprNode* node) {
    if (node->kind != kCVNodeOperator || node->op != kCVOpEqual)
        return 0;
    auto* op = static_cast<CVOperator*>(node);
    if (statement->resultArea == nullptr || op->first == nullptr || op->second == nullptr)
        return 0;
    const CVColumnSlotCache* leftCache = nullptr;
    const CVColumnSlotCache* rightCache = nullptr;
    const uint8_t* left = integerColumnSlot(statement, op->first, &leftCache);
    if (left == nullptr)
        return 0;
    const uint8_t* right = integerColumnSlot(statement, op->second, &rightCache);
    if (right == nullptr || leftCache->integerType != rightCache->integerType)
        return 0;
    constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
    op->first->flags = static_cast<uint8_t>(op->first->flags & ~kResultFlags);
    op->second->flags = static_cast<uint8_t>(op->second->flags & ~kResultFlags);
    const bool equal = sameSlotBytes(left, right, leftCache->storageSize);
    node->flags = static_cast<uint8_t>((node->flags & ~kResultFlags) | (equal ? kCVNodeTrue : 0));
    return equal ? 1 : -1;
}

// The text constant that a term's second operand stands for (itself, or the value bound to a parameter), with its
// text; null for none, NULL or of another type.
[[gnu::always_inline]] inline const CVExprNode* boundTextConstant(const CVExprNode* value) {
    const CVExprNode* constant = value;
    if (constant != nullptr && constant->kind == kCVNodeHostVariable)
        constant = static_cast<const CVHostVariable*>(constant)->bound;
    if (constant == nullptr || constant->kind != kCVNodeConstant || (constant->type & kCVTypeMask) != kCVVarchar ||
        (constant->flags & kCVNodeNull) != 0 || static_cast<const CVConstant*>(constant)->value == nullptr)
        return nullptr;
    return constant;
}

// The operands of a comparison or a LIKE of a text column of a table's row with a text constant or a parameter
// bound to one, both not NULL: the column's counted text in its slot and the constant. False when the general
// evaluation must decide.
[[gnu::always_inline]] inline bool textColumnOperands(CVStatement* statement, CVOperator* op, const uint8_t** text,
                                                      const CVExprNode** bound) {
    CVExprNode* const column = op->first;
    CVExprNode* const value = op->second;
    if (value == nullptr || column->kind != kCVNodeColumnRef || !cvIsRowColumn(statement, column))
        return false;
    const CVExprNode* constant = boundTextConstant(value);
    if (constant == nullptr)
        return false;
    auto* ref = static_cast<CVColumnRef*>(column);
    const CVRowBuffer* row = cvLiveLeafRow(statement, static_cast<const CVTableSourceBase*>(ref->source));
    if (row == nullptr || row->Table() == nullptr || ref->column >= row->Table()->ColumnCount() ||
        row->NullBit(ref->column))
        return false;
    *text = row->ColumnData(ref->column);
    *bound = constant;
    return true;
}

// The flags of the operands and of the operator as the general evaluation leaves them for a truth value.
[[gnu::always_inline]] inline void setTextColumnFlags(CVOperator* op, const CVExprNode* constant, bool yes) {
    constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
    op->first->flags = static_cast<uint8_t>(op->first->flags & ~kResultFlags);
    if (op->second != constant)
        op->second->flags =
            static_cast<uint8_t>((op->second->flags & ~kResultFlags) | (constant->flags & kResultFlags));
    op->flags = static_cast<uint8_t>((op->flags & ~kResultFlags) | (yes ? kCVNodeTrue : 0));
}

// Such a comparison (the usual filter of a finder, a dashboard or a range of codes): the value layer compares
// the column's slot with the constant in place, and the flags are left as the general evaluation (compare in
// CVEvaluate.cpp) leaves them. 1 TRUE, -1 FALSE, 0 when the general evaluation must decide.
// The comparison of a stored counted text with a text constant (not NULL), as cvCompareStoredValues compares two
// texts, without its walk through the types; the flags set as the general evaluation sets them. 1 TRUE, -1 FALSE,
// 0 on an error (the general evaluation then decides).
int compareCountedTexts(CVOperator* op, const uint8_t* text, const CVExprNode* constant) {
    const uint8_t* const value = static_cast<const CVConstant*>(constant)->value;
    const int c = cvCompareBytesDb(cvCountedBytes(text), cvCountedBytes(value), cvCountedLength(text),
                                   cvCountedLength(value));
    if (cvCurrent().errorPosted != 0)
        return 0;
    const bool yes = cvComparisonHolds(op->op, c);
    setTextColumnFlags(op, constant, yes);
    return yes ? 1 : -1;
}

// Out of line, behind the inline test of its operands' kinds and first type below: the other predicates keep
// the lean entry they had.
[[gnu::noinline]] int compareTextColumnSlot(CVStatement* statement, CVOperator* op) {
    const uint8_t* text = nullptr;
    const CVExprNode* constant = nullptr;
    if (!textColumnOperands(statement, op, &text, &constant))
        return 0;
    return compareCountedTexts(op, text, constant);
}

// Such a LIKE (a search): the pattern's matcher tests the column's slot in place.
[[gnu::noinline]] int likeTextColumnSlot(CVStatement* statement, CVOperator* op) {
    const uint8_t* text = nullptr;
    const CVExprNode* constant = nullptr;
    if (!textColumnOperands(statement, op, &text, &constant))
        return 0;
    const int matched =
        cvLikeText(op, cvCountedBytes(text), cvCountedLength(text), static_cast<const CVConstant*>(constant)->value);
    if (matched < 0)
        return 0;
    setTextColumnFlags(op, constant, matched == 1);
    return matched == 1 ? 1 : -1;
}

[[gnu::always_inline]] inline int compareTextColumn(CVStatement* statement, CVExprNode* node) {
    if (node->kind != kCVNodeOperator)
        return 0;
    auto* op = static_cast<CVOperator*>(node);
    if (op->first == nullptr || (op->first->type & kCVTypeMask) != kCVVarchar || op->second == nullptr ||
        (op->second->kind != kCVNodeConstant && op->second->kind != kCVNodeHostVariable))
        return 0;
    if (op->runOpcode == kCVRunCompare)
        return compareTextColumnSlot(statement, op);
    return op->runOpcode == kCVRunLike ? likeTextColumnSlot(statement, op) : 0;
}

// A comparison of the IN list's column (text, the row's, not NULL) with a text constant or a parameter bound to
// one, in place: 1 TRUE, -1 FALSE, 0 when the general evaluation must decide. Flags as compareTextColumnSlot's.
int compareListedText(const CVColumnRef* column, const uint8_t* text, CVExprNode* node) {
    if (node->kind != kCVNodeOperator)
        return 0;
    auto* op = static_cast<CVOperator*>(node);
    if (op->runOpcode != kCVRunCompare || op->first == nullptr || op->first->kind != kCVNodeColumnRef ||
        op->second == nullptr)
        return 0;
    const auto* ref = static_cast<const CVColumnRef*>(op->first);
    if (ref->source != column->source || ref->column != column->column)
        return 0;
    const CVExprNode* constant = boundTextConstant(op->second);
    return constant != nullptr ? compareCountedTexts(op, text, constant) : 0;
}

// The text constant of such a comparison or LIKE (a constant, or the value bound to a parameter), not NULL; null
// when there is none.
const uint8_t* textTermValue(const CVOperator* op) {
    const CVExprNode* constant = boundTextConstant(op->second);
    return constant != nullptr ? static_cast<const CVConstant*>(constant)->value : nullptr;
}

}  // namespace

bool cvTextColumnTerm(const CVExprNode* term, const CVRowSource* source, uint16_t* column) {
    if (term == nullptr || term->kind != kCVNodeOperator)
        return false;
    const auto* op = static_cast<const CVOperator*>(term);
    if (op->runOpcode != kCVRunCompare && op->runOpcode != kCVRunLike)
        return false;
    const CVExprNode* first = op->first;
    if (first == nullptr || first->kind != kCVNodeColumnRef || (first->type & kCVTypeMask) != kCVVarchar ||
        static_cast<const CVColumnRef*>(first)->source != source || op->second == nullptr ||
        (op->second->kind != kCVNodeConstant && op->second->kind != kCVNodeHostVariable))
        return false;
    *column = static_cast<const CVColumnRef*>(first)->column;
    return true;
}

int cvTextTermTestText(CVTextTermTest* test, const uint8_t* text, size_t length) {
    if (!test->ready || (test->matcher != nullptr && test->matcher->Generation() != test->generation)) {
        const auto* op = static_cast<const CVOperator*>(test->term);
        test->ready = true;
        test->value = textTermValue(op);
        test->matcher = nullptr;
        test->env = cvTextEnv();
        if (test->value != nullptr && op->runOpcode == kCVRunLike) {
            test->matcher = cvLikeMatcherFor(op, test->value, test->env);
            if (test->matcher == nullptr)
                test->value = nullptr;  // a pattern no matcher takes
            else
                test->generation = test->matcher->Generation();
        }
    }
    if (test->value == nullptr)
        return 0;
    if (test->matcher != nullptr)
        return !test->matcher->MatchesNothing() && test->matcher->Matches(text, length, test->env) ? 1 : -1;
    // As compareTextColumnSlot compares the column's slot.
    const int c = cvCompareBytesDb(text, cvCountedBytes(test->value), length, cvCountedLength(test->value));
    if (cvCurrent().errorPosted != 0)
        return 0;
    return cvComparisonHolds(test->term->op, c) ? 1 : -1;
}

namespace {

// A disjunction of such comparisons (an IN list of texts, `x."a" in (?, ?, ...)`, which the parser makes an OR
// of equalities): the terms compared in place until one holds, which makes the OR TRUE whatever the others are;
// each OR node's flags set as the general evaluation sets them (the terms after a TRUE one, which nothing else
// reads, keep theirs). 1 TRUE, -1 FALSE, 0 when the general evaluation must decide (no term TRUE, and one of
// another kind, a NULL operand, or a chain too deep).
int textColumnDisjunction(const CVColumnRef* column, const uint8_t* text, CVExprNode* node, int depth = 0) {
    constexpr int kMaxDepth = 64;
    if (depth > kMaxDepth || node == nullptr || node->kind != kCVNodeOperator)
        return 0;
    if (node->op != kCVOpOr)
        return compareListedText(column, text, node);
    auto* op = static_cast<CVOperator*>(node);
    int truth = textColumnDisjunction(column, text, op->first, depth + 1);
    if (truth <= 0) {
        const int right = textColumnDisjunction(column, text, op->second, depth + 1);
        truth = right > 0 ? 1 : (truth < 0 && right < 0 ? -1 : 0);
    }
    if (truth == 0)
        return 0;
    constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
    node->flags = static_cast<uint8_t>((node->flags & ~kResultFlags) | (truth > 0 ? kCVNodeTrue : 0));
    return truth;
}

// An IN list of texts on a text column of the row: the operator the typing leaves (its first the column, its second
// the OR of the column's equalities with each element, its truth that of the OR), its disjunction compared in
// place. 1 TRUE, -1 FALSE, 0 when the general evaluation must decide.
int textColumnInList(CVStatement* statement, CVExprNode* node) {
    if (node->kind != kCVNodeOperator || node->op != kCVOpInList)
        return 0;
    auto* op = static_cast<CVOperator*>(node);
    if (op->runOpcode != kCVRunInList || op->inListSet != nullptr || op->first == nullptr ||
        op->first->kind != kCVNodeColumnRef || (op->first->type & kCVTypeMask) != kCVVarchar || op->second == nullptr ||
        !cvIsRowColumn(statement, op->first))
        return 0;
    // The column's text, read once for every element.
    const auto* column = static_cast<const CVColumnRef*>(op->first);
    const CVRowBuffer* row = cvLiveLeafRow(statement, static_cast<const CVTableSourceBase*>(column->source));
    if (row == nullptr || row->Table() == nullptr || column->column >= row->Table()->ColumnCount() ||
        row->NullBit(column->column))
        return 0;
    const int truth = textColumnDisjunction(column, row->ColumnData(column->column), op->second);
    if (truth == 0)
        return 0;
    // The column, read for every equality, is not NULL; the operator takes the OR's truth.
    constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
    op->first->flags = static_cast<uint8_t>(op->first->flags & ~kResultFlags);
    node->flags = static_cast<uint8_t>((node->flags & ~kResultFlags) | (truth > 0 ? kCVNodeTrue : 0));
    return truth;
}

// The kinds of node truthWithoutRow may decide: the comparisons of the other terms cost no call.
[[gnu::always_inline]] inline bool mayBeKnownWithoutRow(const CVExprNode* node) {
    return node->kind == kCVNodeSubqueryPredicate || (node->kind == kCVNodeUnary && node->op == kCVOpNot) ||
           (node->kind == kCVNodeOperator && (node->op == kCVOpOr || node->op == kCVOpAnd));
}

// The truth of a term that EXISTS predicates over tables without rows decide without the row: NOT, AND and OR
// over such predicates. The pending filter `"pending" = 1 or not exists (select .. from "T_os" ..)` is TRUE for
// every row while nothing is pending, its comparison not evaluated. 1 TRUE, -1 FALSE, 0 when the row must be
// read. The nodes it decides get the flags the general evaluation gives them; an operand it passes over keeps
// the flags of an earlier row (none is shared with another place: that one would read them).
int truthWithoutRow(CVStatement* statement, CVExprNode* node, int depth = 0) {
    constexpr int kMaxDepth = 4;  // the pending filter is three deep; longer OR chains are IN lists
    int truth = 0;
    switch (node->kind) {
        case kCVNodeSubqueryPredicate:
            if (!cvSubqueryExistsFindsNothing(statement, static_cast<const CVSubqueryPredicate*>(node)))
                return 0;
            truth = -1;
            break;
        case kCVNodeUnary: {
            CVExprNode* operand = static_cast<CVOperator*>(node)->first;
            if (node->op != kCVOpNot || operand == nullptr || depth >= kMaxDepth)
                return 0;
            truth = -truthWithoutRow(statement, operand, depth + 1);
            break;
        }
        case kCVNodeOperator: {
            auto* op = static_cast<CVOperator*>(node);
            if ((op->op != kCVOpOr && op->op != kCVOpAnd) || op->first == nullptr || op->second == nullptr ||
                depth >= kMaxDepth)
                return 0;
            // TRUE decides an OR, FALSE an AND, whatever the other operand is.
            const int decisive = op->op == kCVOpOr ? 1 : -1;
            const int first = truthWithoutRow(statement, op->first, depth + 1);
            if (first == decisive && !(op->second->flags & kCVNodeShared)) {
                truth = decisive;
                break;
            }
            const int second = truthWithoutRow(statement, op->second, depth + 1);
            if (second == decisive && !(op->first->flags & kCVNodeShared))
                truth = decisive;
            else if (first == -decisive && second == -decisive)
                truth = -decisive;
            break;
        }
        default:
            return 0;
    }
    if (truth != 0) {
        constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
        node->flags = static_cast<uint8_t>((node->flags & ~kResultFlags) | (truth > 0 ? kCVNodeTrue : 0));
    }
    return truth;
}

// The conjunction walk and the general evaluation, apart from the single join equality so that the common
// case pays for no more than its comparison.
[[gnu::noinline]] int evalConjunction(CVStatement* statement, CVExprNode* list) {
    int running = 1;
    CVExprNode* node = list;
    while (cvIsConjunctionLink(node)) {
        auto* op = static_cast<CVOperator*>(node);
        int left = cvEvalPredicate(statement, op->first);
        if (cvErrorPending())
            return 0;
        if (left < 0)
            return -1;
        if (left != 1)
            running = 0;
        node = op->second;
        if (node == nullptr)
            return running;
    }
    if (int fast = equalIntegerColumns(statement, node); fast != 0)
        return fast < 0 ? -1 : running;
    if (int fast = compareTextColumn(statement, node); fast != 0)
        return fast < 0 ? -1 : running;
    if (int fast = textColumnInList(statement, node); fast != 0)
        return fast < 0 ? -1 : running;
    if ((statement->flags & kCVStmtFlagSubqueries) && mayBeKnownWithoutRow(node)) {
        if (int known = truthWithoutRow(statement, node); known != 0)
            return known < 0 ? -1 : running;
    }
    if (!cvExprTreeVisit(statement, node))
        return 0;
    if (node->flags & kCVNodeNull)
        return 0;
    if (!(node->flags & kCVNodeTrue))
        return -1;
    return running;
}

}  // namespace

int cvTruthWithoutRow(CVStatement* statement, CVExprNode* node) {
    if (node == nullptr || !(statement->flags & kCVStmtFlagSubqueries) || !mayBeKnownWithoutRow(node))
        return 0;
    return truthWithoutRow(statement, node);
}

int cvEvalPredicate(CVStatement* statement, CVExprNode* list) {
    if (list == nullptr)
        return 1;
    if (int fast = equalIntegerColumns(statement, list); fast != 0)
        return fast;
    if (int fast = compareTextColumn(statement, list); fast != 0)
        return fast;
    return evalConjunction(statement, list);
}

void cvExprListSetNull(CVListItem* list) {
    for (CVListItem* item = list; item != nullptr; item = item->Next()) {
        item->flags |= kCVNodeNull;
        if (item->first != nullptr)
            item->first->flags |= kCVNodeNull;
    }
}

uint16_t cvExprListCountOuterRefs(CVRowSource* plan, CVListItem* list, CVSourceRefList* out) {
    uint16_t n = 0;
    for (CVListItem* item = list; item != nullptr; item = item->Next())
        n = static_cast<uint16_t>(n + cvTreeCountSourceRefs(item->first, plan, out));
    return n;
}
