/*
 * Carries the nodes of an expression tree through their life in a statement: copying and comparing
 * them, giving them places for their results, and computing them for a row. AssignSlot hands out
 * byte offsets in the statement's result area, and ValueAddress turns an offset into a pointer
 * once that area exists, with offset 0 meaning no slot. Compute then leaves NULL and truth in the
 * node's flags and the value at its address, so slots must be assigned before rows are evaluated.
 * Aliases, bound host variables and sub-query columns own no slot and pass on the address and
 * flags of the node they stand for. DISTINCT state, wide sums and sub-query plans are laid out in
 * the same area.
 */
#include "engine/sql/CVExprNode.h"

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVPattern.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVSubqueryCache.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVTypePromotion.h"

// Copies just the fields named here, plus the flags that CVNodeCopyFlags takes over; a field added
// to the base class does not reach clones until it is added here as well.
CVExprNode::CVExprNode(const CVExprNode& other)
    : position(other.position), length(other.length), type(other.type), op(other.op), kind(other.kind) {
    CVNodeCopyFlags(this, &other);
}

// Looks at the node alone: operands are not visited, and a null other is never the same.
bool CVExprNode::SameAs(CVStatement*, const CVExprNode* other) const {
    return other != nullptr && other->kind == kind && other->type == type && other->length == length && other->op == op;
}

namespace {

// A shallow copy through T's copy constructor. Links and slot offsets come along as they are, so
// the Clone methods of nodes with operands replace the links and zero the offset afterwards.
template <typename T>
T* copyOf(CVStatement* statement, const T& node) {
    return cvNewNode<T>(statement, node);
}

CVExprNode* cloneOrNull(CVStatement* statement, const CVExprNode* node) {
    return node != nullptr ? node->Clone(statement) : nullptr;
}

}  // namespace

CVExprNode* CVNameNode::Clone(CVStatement* statement) const {
    return copyOf(statement, *this);
}

// Builds a constant whose bytes are its own, held in memory taken from the statement, so the
// caller's buffer may go away. Without a value the bytes are zeroed: for a real type that makes a
// zero-filled value that is not NULL, and for type 0 it makes the NULL constant.
CVConstant* CVConstant::Create(CVStatement* statement, uint16_t position, uint8_t type, uint16_t length,
                               const void* value, size_t valueSize) {
    auto* node = cvNewNode<CVConstant>(statement, position);
    node->type = type;
    node->length = length;
    // An empty value still gets one byte, so that value points at real memory, while valueSize
    // keeps the 0 that was passed. cvMakeNullConstant takes this path: size 0 becomes one zeroed
    // byte.
    size_t size = valueSize == 0 ? 1 : valueSize;
    node->value = static_cast<uint8_t*>(cvStatementAlloc(statement, size));
    node->valueSize = valueSize;
    if (value != nullptr)
        std::memcpy(node->value, value, valueSize);
    else
        std::memset(node->value, 0, size);
    if (value == nullptr && type == 0)
        node->flags |= kCVNodeNull;
    return node;
}

CVConstant* cvMakeNullConstant(CVStatement* statement, uint16_t position) {
    return CVConstant::Create(statement, position, 0, 1, nullptr, 0);
}

// An untyped NULL is passed on as a null pointer so that Create flags it again. A NULL of a real
// type goes through as bytes and gets its flag from CVNodeCopyFlags. Either way the copy has a
// buffer of its own.
CVExprNode* CVConstant::Clone(CVStatement* statement) const {
    CVConstant* copy =
        Create(statement, position, type, length, (flags & kCVNodeNull) && type == 0 ? nullptr : value, valueSize);
    CVNodeCopyFlags(copy, this);
    copy->untypedNull = untypedNull;
    return copy;
}

// Sameness of expressions, not SQL equality: two NULLs are the same here even when their types
// differ, and a NULL never matches a value. Otherwise the types must be identical, so an INTEGER 1
// and a SMALLINT 1 are different constants.
bool CVConstant::SameAs(CVStatement* statement, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kCVNodeConstant)
        return false;
    auto* o = static_cast<const CVConstant*>(other);
    bool nullA = (flags & kCVNodeNull) != 0, nullB = (o->flags & kCVNodeNull) != 0;
    if (nullA || nullB)
        return nullA && nullB;
    if (o->type != type)
        return false;
    // By the type's comparison, so that NUMERIC 1.0 equals 1.00 and 'a' equals 'a '.
    CVValue a, b;
    // Also works without a statement, with 0xFFFF then passed in place of its temporary table id.
    a.Set(statement != nullptr ? statement->tempTableId : 0xFFFF, value, type, length);
    b.Set(statement != nullptr ? statement->tempTableId : 0xFFFF, o->value, o->type, o->length);
    return cvCompareValues(a, b) == 0;
}

CVExprNode* CVFunctionRef::Clone(CVStatement* statement) const {
    return copyOf(statement, *this);
}

bool CVFunctionRef::SameAs(CVStatement*, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kind)
        return false;
    auto* o = static_cast<const CVFunctionRef*>(other);
    return o->argCount == argCount && o->functionId == functionId;
}

// The copy starts without run-time state. With the old offsets it would share the DISTINCT record
// and the wide total of the original call, and the two would disturb each other; the operator that
// holds the copy assigns new offsets in AssignSlot.
CVExprNode* CVAggregateRef::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->stateOffset = 0;
    copy->previousOffset = 0;
    copy->wideOffset = 0;
    return copy;
}

bool CVAggregateRef::SameAs(CVStatement*, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kind)
        return false;
    auto* o = static_cast<const CVAggregateRef*>(other);
    return o->argCount == argCount && o->functionId == functionId && o->startMode == startMode;
}

// A clone is an alias of this very node rather than a second one, so both places read the one kept
// value.
CVExprNode* CVValueRef::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVValueRef*>(this), position);
}

// Copies the subtree in depth. The offset must go back to 0, because AssignSlot returns at once
// for a node that already has one and the copy would then write into the original's slot.
CVExprNode* CVOperator::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->resultOffset = 0;
    // The operands are cloned before the IN set is made, as cvMakeInListSet collects the values
    // from the chain under the copy.
    copy->first = cloneOrNull(statement, first);
    copy->second = cloneOrNull(statement, second);
    // The copy's set holds the copy's own values.
    if (inListSet != nullptr)
        copy->inListSet = cvMakeInListSet(statement, copy);
    return copy;
}

bool CVOperator::SameAs(CVStatement* statement, const CVExprNode* other) const {
    return CVExprNode::SameAs(statement, other);
}

CVExprNode* CVUnaryOp::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->resultOffset = 0;
    copy->first = cloneOrNull(statement, first);
    return copy;
}

CVExprNode* CVListItem::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->first = cloneOrNull(statement, first);
    copy->second = cloneOrNull(statement, second);
    return copy;
}

CVExprNode* CVCaseExpr::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->resultOffset = 0;
    copy->first = cloneOrNull(statement, first);
    copy->thenValue = cloneOrNull(statement, thenValue);
    copy->elseValue = cloneOrNull(statement, elseValue);
    return copy;
}

bool CVCaseExpr::SameAs(CVStatement* statement, const CVExprNode* other) const {
    if (!CVExprNode::SameAs(statement, other))
        return false;
    auto* o = static_cast<const CVCaseExpr*>(other);
    // Two absent branches match; an absent and a present one do not. When only b is null, the
    // SameAs overrides here answer false for it.
    auto same = [statement](const CVExprNode* a, const CVExprNode* b) {
        return (a == nullptr && b == nullptr) || (a != nullptr && a->SameAs(statement, b));
    };
    return same(thenValue, o->thenValue) && same(elseValue, o->elseValue);
}

// Creating a host variable also appends it to the statement's list, which therefore keeps the
// order of creation. The node starts out NULL and stays so until a bound value has been computed.
CVHostVariable::CVHostVariable(CVStatement* statement, uint16_t nameOff, uint16_t nameLen, uint16_t pos)
    : CVExprNode(kCVNodeHostVariable, 0, pos), nameOffset(nameOff), nameLength(nameLen) {
    flags |= kCVNodeNull;
    if (statement->lastHostVariable != nullptr)
        statement->lastHostVariable->nextHostVariable = this;
    else
        statement->hostVariables = this;
    statement->lastHostVariable = this;
}

// An alias, because constructing a second host variable would enter the same parameter into the
// statement's list twice.
CVExprNode* CVHostVariable::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVHostVariable*>(this), position);
}

CVExprNode* CVIdentifier::Clone(CVStatement* statement) const {
    return copyOf(statement, *this);
}

// Creating a reference to a scanned table also tells the scan what to read: the column's bit is
// set in columnsUsed and columnsToRead is raised to cover it. A reference to column 4 makes
// columnsToRead at least 5, and a later one to column 2 leaves it at 5.
CVColumnRef::CVColumnRef(CVRowSource* rowSource, uint16_t columnNumber, uint16_t pos, uint8_t columnType,
                         uint16_t columnLength)
    : CVExprNode(kCVNodeColumnRef, 0, pos), source(rowSource), column(columnNumber) {
    type = columnType;
    length = columnLength;
    uint8_t k = rowSource != nullptr ? cvRowSourceKind(rowSource->kind) : 0;
    if (rowSource != nullptr && (k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan)) {
        auto* scan = static_cast<CVTableSourceBase*>(rowSource);
        if (scan->columnsToRead < columnNumber + 1)
            scan->columnsToRead = static_cast<uint16_t>(columnNumber + 1);
        scan->columnsUsed |= cvColumnUsedBit(columnNumber);
    }
}

// The copy constructor does not mark the scan again, and need not: the column was marked when the
// first reference was made.
CVExprNode* CVColumnRef::Clone(CVStatement* statement) const {
    return copyOf(statement, *this);
}

bool CVColumnRef::SameAs(CVStatement*, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kind)
        return false;
    auto* o = static_cast<const CVColumnRef*>(other);
    return o->source == source && o->column == column;
}

CVSubqueryColumn::CVSubqueryColumn(CVStatement* statement, CVSelectSource* subquery, uint16_t columnNumber,
                                   uint16_t pos)
    : CVExprNode(kCVNodeSubqueryColumn, 0, pos), block(subquery), column(columnNumber) {
    statement->flags |= kCVStmtFlagSubqueries;
}

CVExprNode* CVSubqueryColumn::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVSubqueryColumn*>(this), position);
}

bool CVSubqueryColumn::SameAs(CVStatement*, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kCVNodeSubqueryColumn)
        return false;
    auto* o = static_cast<const CVSubqueryColumn*>(other);
    return o->block == block && o->column == column;
}

// The new node runs the same block, which is shared and not cloned, so the type, the length and
// the outer aggregate mark are carried over by hand.
CVExprNode* CVScalarSubquery::Clone(CVStatement* statement) const {
    auto* copy = cvNewNode<CVScalarSubquery>(statement, statement, block, position);
    copy->type = type;
    copy->length = length;
    copy->readsOuterAggregate = readsOuterAggregate;
    return copy;
}

// Points at the target rather than at this alias, so that cloning clones does not build a growing
// chain.
CVExprNode* CVAlias::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, target, position);
}

CVExprNode* CVTypedSlot::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVTypedSlot*>(this), position);
}

CVSubqueryPredicate::CVSubqueryPredicate(CVStatement* statement, uint8_t opCode, CVExprNode* comparison,
                                         CVSelectSource* subquery, uint16_t pos)
    : CVOperator(kCVNodeSubqueryPredicate, opCode, comparison, nullptr, pos), block(subquery) {
    statement->flags |= kCVStmtFlagSubqueries;
}

// The sub-query stays with the original node. The alias just reads its outcome, so the original
// has to be computed earlier in the row.
CVExprNode* CVSubqueryPredicate::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVSubqueryPredicate*>(this), position);
}

// Operations of the node classes ----------------------------------------------------------------------

namespace {

// The one place where an offset becomes a pointer. It answers null both before the area exists and
// for offset 0, and the methods below read that null as "no value" or "no state".
uint8_t* areaAt(CVStatement* statement, uint32_t offset) {
    return statement->resultArea != nullptr && offset != 0 ? statement->resultArea + offset : nullptr;
}

// Computes a tree that the walk of the enclosing tree does not reach (a CASE branch, a marker's value).
bool computeTree(CVStatement* statement, CVExprNode* tree) {
    return tree == nullptr || cvExprTreeVisit(statement, tree);
}

}  // namespace

// Replaces both bits and leaves the others of the receiving node alone; merely adding the source's
// bits would let a NULL of an earlier row stick.
void cvCopyNullAndTrue(CVExprNode* to, const CVExprNode* from) {
    to->flags =
        static_cast<uint8_t>((to->flags & ~(kCVNodeNull | kCVNodeTrue)) | (from->flags & (kCVNodeNull | kCVNodeTrue)));
}

// Hands out offsets and not pointers, so slots can be planned before the area is allocated. With
// resultSize 0, a request for 4 bytes aligned to 4 gives 8 and sets resultSize to 12; a following
// one for 8 bytes aligned to 8 gives 16 and sets it to 24. A request for 0 bytes takes one, so no
// two slots share an offset.
uint32_t cvAllocResultBytes(CVStatement* statement, uint32_t size, uint32_t alignment) {
    // Offset 0 means "no slot", so the area starts with a few unused bytes.
    uint32_t end = statement->resultSize < 8 ? 8 : statement->resultSize;
    if (alignment > 1)
        end = (end + alignment - 1) / alignment * alignment;
    statement->resultSize = end + (size == 0 ? 1 : size);
    return end;
}

uint32_t cvAllocResultSlot(CVStatement* statement, uint8_t type, uint16_t length) {
    return cvAllocResultBytes(statement, static_cast<uint32_t>(cvTypeStorageSize(type, length)),
                              static_cast<uint32_t>(cvTypeAlignment(type)));
}

// Gives slots to the nodes of the tree at link. The link itself may be changed: a root that is a
// host variable bound to something other than a constant is replaced by what it is bound to.
void cvTreeAssignSlots(CVStatement* statement, CVExprNode** link) {
    if (*link == nullptr)
        return;
    CVExprWalk walk;
    cvWalkStart(&walk, *link);
    walk.rootLink = link;
    try {
        while (CVExprNode* node = cvWalkNext(&walk)) {
            // Comes before the replacement below, since a host variable's AssignSlot is what gives
            // the bound tree its slots.
            node->AssignSlot(statement);
            if (node->kind == kCVNodeHostVariable) {
                auto* host = static_cast<CVHostVariable*>(node);
                if (host->bound != nullptr && host->bound->kind != kCVNodeConstant)
                    cvWalkReplace(&walk, host->bound);
            }
        }
    } catch (const CVCompileAbort&) {
        // An abort leaves the walk half way through the tree, so it is finished before the
        // exception travels on.
        cvWalkFinish(&walk);
        throw;
    }
}

// Adds up what the nodes of the tree report for source and, when a list is given, lets them append
// themselves to it. Nodes that stand for another tree start a nested walk of their target, so
// references behind them are counted too.
uint16_t cvTreeCountSourceRefs(CVExprNode* tree, CVRowSource* source, CVSourceRefList* list) {
    if (tree == nullptr)
        return 0;
    uint16_t n = 0;
    CVExprWalk walk;
    cvWalkStart(&walk, tree);
    while (CVExprNode* node = cvWalkNext(&walk))
        n = static_cast<uint16_t>(n + node->CountSourceRefs(source, list));
    return n;
}

// Marks the node behind any indirection as shared before aliasing it. CVOperator::ReuseSlot
// refuses a shared node's slot, and without the mark a parent could build its own result over a
// value the alias still has to read.
CVExprNode* CVExprNode::Share(CVStatement* statement) {
    CVExprNode* target = Underlying();
    target->flags |= kCVNodeShared;
    return cvNewNode<CVAlias>(statement, target, position);
}

uint16_t CVExprNode::Precision(CVStatement* statement) {
    return cvNumericPrecisionOf(statement, type, length, position);
}

// A plain constant is cheaper to copy than to share, having nothing to compute; one that carries
// kCVNodeBit3 is aliased like other nodes.
CVExprNode* CVConstant::Share(CVStatement* statement) {
    if (flags & kCVNodeBit3)
        return CVExprNode::Share(statement);
    return Clone(statement);
}

// Measures an integer constant by its value and not by its type: an INTEGER constant 250 has
// precision 3. NULL has 0, and constants of other types get the precision of their type.
uint16_t CVConstant::Precision(CVStatement* statement) {
    if (type == 0 || (flags & kCVNodeNull))
        return 0;
    if (!cvIsIntegerType(type))
        return CVExprNode::Precision(statement);
    uint64_t magnitude = 0;
    switch (type) {
        case kCVTinyint:
        case kCVBit:
            magnitude = value[0];
            break;
        case kCVSmallint: {
            int16_t v;
            std::memcpy(&v, value, 2);
            magnitude = static_cast<uint64_t>(v < 0 ? -int64_t{v} : v);
            break;
        }
        case kCVUnsignedSmallint: {
            uint16_t v;
            std::memcpy(&v, value, 2);
            magnitude = v;
            break;
        }
        case kCVInteger: {
            int32_t v;
            std::memcpy(&v, value, 4);
            // Widened before the sign is turned, because the negation of -2147483648 does not fit
            // in 32 bits.
            magnitude = static_cast<uint64_t>(v < 0 ? -int64_t{v} : v);
            break;
        }
        case kCVUnsignedInt: {
            uint32_t v;
            std::memcpy(&v, value, 4);
            magnitude = v;
            break;
        }
        case kCVBigint: {
            int64_t v;
            std::memcpy(&v, value, 8);
            // Negated in unsigned arithmetic, as the lowest BIGINT has no positive counterpart in
            // int64_t; its magnitude comes out as 9223372036854775808.
            magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            break;
        }
        // The integer types without a case above are read as eight unsigned bytes.
        default: {
            std::memcpy(&magnitude, value, 8);
            break;
        }
    }
    // Starts at one digit so that 0 has precision 1; 250 goes to 25 and then 2, which gives 3.
    uint16_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

// Aggregate state for DISTINCT calls.
bool CVAggregateRef::HasValue(CVStatement* statement) const {
    // In the state byte, bit 1 says that an argument has been recorded and bit 2 that the recorded
    // argument was a NULL. The methods below leave the other bits as they are.
    uint8_t* state = areaAt(statement, stateOffset);
    return state != nullptr && (*state & 1) != 0;
}

bool CVAggregateRef::IsDuplicate(CVStatement* statement, const uint8_t* argument, uint8_t argumentType,
                                 uint16_t argumentLength, bool argumentNull) const {
    // Compares with the last recorded argument alone, so repeats are found when equal arguments
    // arrive next to each other: in 5, 5, 7 the second 5 is a duplicate, in 5, 7, 5 the last one
    // is not. Bit 1 is not looked at here; the answer has a meaning once HasValue is true. Without
    // a state slot nothing counts as a duplicate.
    uint8_t* state = areaAt(statement, stateOffset);
    if (state == nullptr)
        return false;
    // NULL repeats NULL and nothing else, and no value is compared with a recorded NULL, whose
    // bytes were not kept.
    if (argumentNull)
        return (*state & 2) != 0;
    if (*state & 2)
        return false;
    CVValue a, b;
    a.Set(statement->tempTableId, const_cast<uint8_t*>(argument), argumentType, argumentLength);
    b.Set(statement->tempTableId, areaAt(statement, previousOffset), argumentType, argumentLength);
    return cvCompareValues(a, b) == 0;
}

// False when the call has no wide slot, which AssignSlot gives to INTEGER sums. Carrying the total
// in 64 bits lets it leave the INTEGER range on the way: 2000000000 + 2000000000 - 3000000000
// passes through 4000000000 and still ends at 1000000000, which fits.
bool CVAggregateRef::WideTotal(CVStatement* statement, int64_t* total) const {
    const uint8_t* wide = areaAt(statement, wideOffset);
    if (wide == nullptr)
        return false;
    std::memcpy(total, wide, sizeof *total);
    return true;
}

void CVAggregateRef::SetWideTotal(CVStatement* statement, int64_t total) const {
    if (uint8_t* wide = areaAt(statement, wideOffset); wide != nullptr)
        std::memcpy(wide, &total, sizeof total);
}

// Forgets the recorded argument by clearing both bits; the bytes at previousOffset remain but no
// longer count.
void CVAggregateRef::ResetState(CVStatement* statement) const {
    if (uint8_t* state = areaAt(statement, stateOffset); state != nullptr)
        *state = static_cast<uint8_t>(*state & ~3);
}

// With both bits set the record reads as a NULL: a further NULL is then a duplicate, while a value
// is not.
void CVAggregateRef::MarkAll(CVStatement* statement) const {
    if (uint8_t* state = areaAt(statement, stateOffset); state != nullptr)
        *state = static_cast<uint8_t>(*state | 3);
}

void CVAggregateRef::KeepValue(CVStatement* statement, const uint8_t* argument, uint8_t argumentType,
                               uint16_t argumentLength) const {
    uint8_t* state = areaAt(statement, stateOffset);
    uint8_t* previous = areaAt(statement, previousOffset);
    if (state == nullptr || previous == nullptr)
        return;
    // The recorded argument is now this value, no longer a NULL (or every later value would count again).
    *state = static_cast<uint8_t>((*state | 1) & ~2);
    // Counted types copy the two count bytes and the content instead of the whole slot: a
    // VARCHAR(20) holding 'abc' needs 5 bytes. The result is capped at the storage size, so a
    // count larger than the declared length cannot write past the slot.
    size_t size = cvTypeStorageSize(argumentType, argumentLength);
    if (argumentType == kCVVarchar || argumentType == kCVBinary || argumentType == kCVUniqueIdentifier) {
        uint16_t n = static_cast<uint16_t>(argument[0] | (argument[1] << 8));
        size = size_t{n} + 2 < size ? size_t{n} + 2 : size;
    }
    std::memmove(previous, argument, size);
}

bool CVValueRef::IsNullable(CVStatement* statement) const {
    return target != nullptr && target->IsNullable(statement);
}

// The reference has a slot apart from its target's, so the kept value can stay while the target is
// computed for a later row.
uint32_t CVValueRef::AssignSlot(CVStatement* statement) {
    cvTreeAssignSlots(statement, &target);
    if (resultOffset == 0)
        resultOffset = cvAllocResultSlot(statement, type, length);
    return resultOffset;
}

uint16_t CVValueRef::CountSourceRefs(CVRowSource* source, CVSourceRefList* list) {
    // Asked for the grouping that keeps this key (a grouping operator, or the temporary table that groups):
    // a sub-query that reads the key depends on the kept value (the group's), not on the input row the
    // grouping has moved past.
    const uint8_t kind = source != nullptr ? cvRowSourceKind(source->kind) : 0;
    CVListItem* kept = kind == kCVRsGroupBy || kind == kCVRsGroupSingle
                           ? static_cast<CVGroupSingleSource*>(source)->groupKeys
                       : kind == kCVRsTemp ? static_cast<CVTempTableSource*>(source)->restoreInto
                                           : nullptr;
    if (kept != nullptr) {
        // The key is matched by identity, not by SameAs: it is this very node that the grouping
        // keeps. A match counts once, however many columns the target reads.
        for (CVListItem* k = kept; k != nullptr; k = k->Next()) {
            if (k->first == this) {
                if (list != nullptr)
                    cvListAppend(list->pool, &list->cells, this);
                return 1;
            }
        }
    }
    return cvTreeCountSourceRefs(target, source, list);
}

uint8_t* CVValueRef::ValueAddress(CVStatement* statement) {
    return areaAt(statement, resultOffset);
}

bool CVOperator::IsNullable(CVStatement* statement) const {
    return (first != nullptr && first->IsNullable(statement)) || (second != nullptr && second->IsNullable(statement));
}

namespace {

// A LIKE whose pattern is a constant compiles it once, not for every row it tests; one whose pattern is a
// parameter compiles each value bound to it once.
void compileConstantPattern(CVStatement* statement, CVOperator* like) {
    const CVExprNode* pattern = like->second;
    if (like->likeMatcher != nullptr || pattern == nullptr)
        return;
    // The value is not known yet when slots are assigned, so the node gets an empty matcher, to be
    // filled as values are met.
    if (pattern->kind == kCVNodeHostVariable) {
        like->likeMatcher = cvStatementNew<CVLikeMatcher>(statement);
        like->likeMatcher->KeepCopies();
        return;
    }
    if (pattern->kind != kCVNodeConstant || pattern->type != kCVVarchar || (pattern->flags & kCVNodeNull))
        return;
    const uint8_t* value = static_cast<const CVConstant*>(pattern)->value;
    // A pattern that does not fit, or does not compile below, leaves likeMatcher null, and the
    // LIKE is then evaluated without a matcher of its own.
    if (value == nullptr || !CVLikeMatcher::Fits(value))
        return;
    auto* matcher = cvStatementNew<CVLikeMatcher>(statement);
    if (matcher->Compile(value))
        like->likeMatcher = matcher;
}

}  // namespace

// Relies on the operands having their slots already, because it tries to take one over before
// allocating. In a chain of INTEGER additions each sum can write over the partial sum below it, so
// the chain needs one slot for them. A node that already has a slot keeps it, which makes a second
// visit harmless.
uint32_t CVOperator::AssignSlot(CVStatement* statement) {
    if (resultOffset != 0)
        return resultOffset;
    // A truth value has no bytes: its outcome lives in the NULL and TRUE flags, so the offset
    // stays 0.
    if (type == kCVTypeTruth) {
        if (op == kCVOpLike)
            compileConstantPattern(statement, this);
        return 0;
    }
    uint32_t offset = first != nullptr ? first->ReuseSlot(type, length) : 0;
    // Text and binary results are built while the second operand is still read, so they never take its slot.
    bool builtInPlace = type == kCVVarchar || type == kCVBinary || type == kCVLongVarchar || type == kCVLongBinary;
    if (offset == 0 && second != nullptr && !builtInPlace)
        offset = second->ReuseSlot(type, length);
    if (offset == 0)
        offset = cvAllocResultSlot(statement, type, length);
    // The running total of an INTEGER sum is kept in a BIGINT slot of its own, next to the result
    // slot of the declared type.
    if (cvIntegerSumCall(this))
        static_cast<CVAggregateRef*>(first)->wideOffset = cvAllocResultSlot(statement, kCVBigint, 8);
    // DISTINCT needs a state byte and room for the previous argument, sized by the type of the
    // first entry in the argument list. COUNT(DISTINCT name) over a VARCHAR(20), for instance,
    // reserves a second VARCHAR(20).
    if (op == kCVOpCallDistinct && first != nullptr && first->kind == kCVNodeAggregateRef) {
        auto* aggregate = static_cast<CVAggregateRef*>(first);
        aggregate->stateOffset = cvAllocResultSlot(statement, kCVTinyint, 1);
        CVExprNode* argument = second != nullptr ? static_cast<CVOperator*>(second)->first : nullptr;
        if (argument != nullptr)
            aggregate->previousOffset = cvAllocResultSlot(statement, argument->type, argument->length);
    }
    resultOffset = offset;
    return offset;
}

// Operand addresses are asked for anew in each call, since a column's address points into the
// current row buffer and may differ from row to row. An operand that is a truth value has no
// address.
bool CVOperator::Compute(CVEvalFrame* frame) {
    frame->left = first != nullptr ? first->ValueAddress(frame->statement) : nullptr;
    frame->right = second != nullptr ? second->ValueAddress(frame->statement) : nullptr;
    return cvApplyOperator(runOpcode, frame);
}

uint8_t* CVOperator::ValueAddress(CVStatement* statement) {
    if (type == kCVTypeTruth)
        return nullptr;
    return areaAt(statement, resultOffset);
}

// Offers the slot to the parent if type and length match exactly. A shared or group-level node
// keeps its slot to itself, because its value is still read after the parent has been computed.
uint32_t CVOperator::ReuseSlot(uint8_t slotType, uint16_t slotLength) {
    if (resultOffset == 0 || type != slotType || length != slotLength)
        return 0;
    if (flags & (kCVNodeGroupLevel | kCVNodeShared))
        return 0;
    return resultOffset;
}

bool CVUnaryOp::IsNullable(CVStatement* statement) const {
    return first != nullptr && first->IsNullable(statement);
}

uint32_t CVUnaryOp::AssignSlot(CVStatement* statement) {
    if (resultOffset != 0)
        return resultOffset;
    if (type == kCVTypeTruth)
        return 0;
    // The operand's slot may be taken for text as well, there being no second operand that could
    // be overwritten while it is still needed.
    uint32_t offset = first != nullptr ? first->ReuseSlot(type, length) : 0;
    if (offset == 0)
        offset = cvAllocResultSlot(statement, type, length);
    resultOffset = offset;
    return offset;
}

bool CVUnaryOp::Compute(CVEvalFrame* frame) {
    frame->left = first != nullptr ? first->ValueAddress(frame->statement) : nullptr;
    frame->right = nullptr;
    return cvApplyOperator(runOpcode, frame);
}

bool CVListItem::IsNullable(CVStatement* statement) const {
    return first != nullptr && first->IsNullable(statement);
}

uint8_t* CVListItem::ValueAddress(CVStatement* statement) {
    return first != nullptr ? first->ValueAddress(statement) : nullptr;
}

uint16_t CVListItem::Precision(CVStatement* statement) {
    return first != nullptr ? first->Precision(statement) : CVExprNode::Precision(statement);
}

// Without an ELSE a row may find no branch to take, and the result is then NULL.
bool CVCaseExpr::IsNullable(CVStatement* statement) const {
    return elseValue == nullptr || (thenValue != nullptr && thenValue->IsNullable(statement)) ||
           elseValue->IsNullable(statement);
}

// The walk of the enclosing tree does not enter the branches, so they get their slots here. The
// CASE may then take over a branch's slot: one branch runs per row, and when it is the one that
// lent the slot, Compute finds source and destination equal and copies nothing.
uint32_t CVCaseExpr::AssignSlot(CVStatement* statement) {
    if (resultOffset != 0)
        return resultOffset;
    cvTreeAssignSlots(statement, &thenValue);
    cvTreeAssignSlots(statement, &elseValue);
    uint32_t offset = thenValue != nullptr ? thenValue->ReuseSlot(type, length) : 0;
    if (offset == 0 && elseValue != nullptr)
        offset = elseValue->ReuseSlot(type, length);
    if (offset == 0)
        offset = cvAllocResultSlot(statement, type, length);
    resultOffset = offset;
    return offset;
}

// Expects the condition to have been computed already and evaluates the chosen branch alone, so an
// error in the other one, such as a division by zero, is not raised for this row.
bool CVCaseExpr::Compute(CVEvalFrame* frame) {
    CVStatement* st = frame->statement;
    flags = static_cast<uint8_t>(flags & ~(kCVNodeNull | kCVNodeTrue));
    CVExprNode* branch = nullptr;
    if (first->flags & kCVNodeNull) {
        // IF yields NULL on UNKNOWN; CASE goes on to its ELSE.
        branch = unknownTakesElse ? elseValue : nullptr;
    } else {
        branch = (first->flags & kCVNodeTrue) ? thenValue : elseValue;
    }
    if (branch == nullptr) {
        flags |= kCVNodeNull | kCVNodeTrue;
        return true;
    }
    if (!computeTree(st, branch))
        return false;
    if (branch->flags & kCVNodeNull) {
        flags |= kCVNodeNull | kCVNodeTrue;
        return true;
    }
    uint8_t* from = branch->ValueAddress(st);
    uint8_t* to = frame->result;
    // The branch may differ from the CASE in type or length, in which case the copy converts. A
    // failed conversion is reported at the branch's position, not at that of the CASE.
    if (from != to && !cvCopyNodeValue(st, this, to, from, branch->type, branch->length)) {
        cvSetRuntimeErrorPosition(st, branch->position);
        return false;
    }
    flags |= kCVNodeTrue;
    return true;
}

bool CVHostVariable::NameEquals(CVStatement* statement, const char* name, uint16_t nameLen) const {
    if (nameLen != nameLength || statement->text == nullptr)
        return false;
    return cvNameEquals(statement->text + nameOffset, nameLength, name, nameLen);
}

// The variable has no slot of its own; its address is that of the bound tree, which the enclosing
// walk does not enter.
uint32_t CVHostVariable::AssignSlot(CVStatement* statement) {
    if (bound != nullptr)
        cvTreeAssignSlots(statement, &bound);
    return 0;
}

bool CVHostVariable::Compute(CVEvalFrame* frame) {
    if (bound == nullptr)
        return true;  // no value bound: stays NULL
    if (!computeTree(frame->statement, bound))
        return false;
    cvCopyNullAndTrue(this, bound);
    return true;
}

uint8_t* CVHostVariable::ValueAddress(CVStatement* statement) {
    return bound != nullptr ? bound->ValueAddress(statement) : nullptr;
}

// Finds the entry by stepping along the list, column being 0-based: column 2 takes two steps to
// the third entry. The outputs list goes before items when there is one, and a list that is too
// short gives null.
CVExprNode* CVSubqueryColumn::SelectItem() const {
    CVListItem* item = block != nullptr ? (block->outputs != nullptr ? block->outputs : block->items) : nullptr;
    for (uint16_t i = 0; item != nullptr && i < column; ++i)
        item = item->Next();
    return item != nullptr ? item->first : nullptr;
}

bool CVSubqueryColumn::IsNullable(CVStatement* statement) const {
    // A scalar sub-query without a row is NULL whatever its select item.
    CVExprNode* e = SelectItem();
    return scalar != 0 || e == nullptr || e->IsNullable(statement);
}

// Does not compute the select item: it takes over the flags the item has for the block's current
// row, and ValueAddress reads the value where the item left it.
bool CVSubqueryColumn::Compute(CVEvalFrame* frame) {
    CVExprNode* e = SelectItem();
    if (e == nullptr) {
        cvPostUnsupported(frame->statement, position);
        return false;
    }
    flags = static_cast<uint8_t>((flags & ~(kCVNodeNull | kCVNodeTrue)) | (e->flags & (kCVNodeNull | kCVNodeTrue)));
    // Under the NULL row of an outer join a computed item (an aggregate, an expression, a constant) still
    // holds the last row's value.
    if (block->nullRow)
        flags = static_cast<uint8_t>(flags | kCVNodeNull);
    return true;
}

uint8_t* CVSubqueryColumn::ValueAddress(CVStatement* statement) {
    CVExprNode* e = SelectItem();
    return e != nullptr ? e->ValueAddress(statement) : nullptr;
}

bool CVColumnRef::IsNullable(CVStatement* statement) const {
    return source != nullptr && source->IsColumnNullable(statement, column, position);
}

// Settles the NULL flag and nothing more; the value is read in place through ValueAddress.
bool CVColumnRef::Compute(CVEvalFrame* frame) {
    flags = static_cast<uint8_t>(flags & ~(kCVNodeNull | kCVNodeTrue));
    if (source == nullptr || frame->statement->resultArea == nullptr) {
        cvSetError(kCVErrNotSupported);
        cvSetRuntimeErrorPosition(frame->statement, position);
        return false;
    }
    if (cvReadsTableLeaf(source)) {
        // What the table leaves' GetColumnFlags does, without the call for every column read.
        const CVRowBuffer* row = cvLiveLeafRow(frame->statement, static_cast<CVTableSourceBase*>(source));
        // A missing row reads as NULL, and so does a column the table does not have. The range
        // test has to stand before NullBit, which would otherwise be asked for a column that does
        // not exist.
        if (row == nullptr || column >= row->Table()->ColumnCount() || row->NullBit(column))
            flags |= kCVNodeNull;
        return true;
    }
    return source->GetColumnFlags(frame->statement, column, this) != 0;
}

// Null means that there is no value to read, either because no row is live or because the column
// is out of range.
uint8_t* CVColumnRef::ValueAddress(CVStatement* statement) {
    if (source == nullptr || statement->resultArea == nullptr)
        return nullptr;
    switch (cvRowSourceKind(source->kind)) {
        case kCVRsScan:
        case kCVRsIndexScan:
        case kCVRsLikeScan:
        case kCVRsTemp: {
            // The value is read in place: a row buffer slot has the storage form the evaluator reads.
            const CVRowBuffer* row = cvLiveLeafRow(statement, static_cast<CVTableSourceBase*>(source));
            if (row == nullptr || row->Table() == nullptr || column >= row->Table()->ColumnCount())
                return nullptr;
            return row->ColumnData(column);
        }
        case kCVRsUnionAll: {
            // The union keeps its current input's index at the start of its state block.
            auto* u = static_cast<CVUnionAllSource*>(source);
            // Read as a signed number, so that a negative index can stand for no current input;
            // the bounds are tested before the index reaches outputLists. The address is then that
            // of the matching item in the current input's list.
            const int index = static_cast<int16_t>(cvGet16(statement->resultArea + u->stateOffset));
            if (u->outputLists == nullptr || index < 0 || index >= u->branchCount)
                return nullptr;
            CVListItem* item = u->outputLists[index];
            for (uint16_t i = 0; item != nullptr && i < column; ++i)
                item = item->Next();
            return item != nullptr && item->first != nullptr ? item->first->ValueAddress(statement) : nullptr;
        }
        default:
            // The error is posted here because a null address by itself does not tell a failure
            // from an absent value.
            cvPostUnsupported(statement, position);
            return nullptr;
    }
}

// Answers how often this column depends on rowSource or on a source reachable from it.
uint16_t CVColumnRef::CountSourceRefs(CVRowSource* rowSource, CVSourceRefList* list) {
    if (source != nullptr && cvRowSourceKind(source->kind) == kCVRsUnionAll) {
        // A union column stands for the same column of every input's select list.
        auto* u = static_cast<CVUnionAllSource*>(source);
        // The counts of all inputs are added: over three inputs that each select one column of
        // rowSource, the union column counts as 3.
        uint16_t n = 0;
        for (uint16_t i = 0; u->outputLists != nullptr && i < u->branchCount; ++i) {
            CVListItem* item = u->outputLists[i];
            for (uint16_t c = 0; item != nullptr && c < column; ++c)
                item = item->Next();
            if (item != nullptr)
                n = static_cast<uint16_t>(n + cvTreeCountSourceRefs(item->first, rowSource, list));
        }
        return n;
    }
    // Goes down from rowSource, along nextInScope for table sources and into the input for selects
    // and sub-queries, until it meets the column's own source. Any other kind ends the search with
    // 0.
    for (CVRowSource* r = rowSource; r != nullptr;) {
        if (r == source) {
            if (list != nullptr)
                cvListAppend(list->pool, &list->cells, this);
            return 1;
        }
        switch (cvRowSourceKind(r->kind)) {
            case kCVRsScan:
            case kCVRsDummy:
            case kCVRsIndexScan:
            case kCVRsLikeScan:
            case kCVRsTemp:
                r = static_cast<CVTableSourceBase*>(r)->nextInScope;
                break;
            case kCVRsSelect:
            case kCVRsSubquery:
                r = static_cast<CVSingleInputSource*>(r)->input;
                break;
            default:
                return 0;
        }
    }
    return 0;
}

namespace {

// A sub-query's plan keeps its run-time state in the statement's result area like the main plan: it is laid
// out once, when the node that runs it gets its slots.
void layOutSubquery(CVStatement* statement, CVSelectSource* block) {
    // Cloned scalar sub-queries share one block, so the flag is tested to keep a block that
    // already has its place from being laid out again.
    if (block != nullptr && !(block->blockFlags & kCVBlockLaidOut))
        cvPlanLayout(statement, block);
}

}  // namespace

uint32_t CVScalarSubquery::AssignSlot(CVStatement* statement) {
    layOutSubquery(statement, block);
    if (resultOffset == 0)
        resultOffset = cvAllocResultSlot(statement, type, length);
    return resultOffset;
}

bool CVScalarSubquery::Compute(CVEvalFrame* frame) {
    return cvScalarSubqueryCompute(frame);
}

uint8_t* CVScalarSubquery::ValueAddress(CVStatement* statement) {
    return areaAt(statement, resultOffset);
}

bool CVAlias::IsNullable(CVStatement* statement) const {
    return target != nullptr && target->IsNullable(statement);
}

// Moves on to the replacement when the target has been given one, so that later reads go to the
// node that is really computed. The alias takes no slot and does not assign the target's.
uint32_t CVAlias::AssignSlot(CVStatement*) {
    if (target != nullptr && target->forward != nullptr)
        target = target->forward;
    return 0;
}

// Takes over the flags without computing the target, which must therefore have been computed
// earlier in the row.
bool CVAlias::Compute(CVEvalFrame*) {
    if (target != nullptr)
        cvCopyNullAndTrue(this, target);
    return true;
}

// The walk sees the alias as a single node, so the target's references are counted by a walk of
// their own.
uint16_t CVAlias::CountSourceRefs(CVRowSource* source, CVSourceRefList* list) {
    return cvTreeCountSourceRefs(target, source, list);
}

uint8_t* CVAlias::ValueAddress(CVStatement* statement) {
    return target != nullptr ? target->ValueAddress(statement) : nullptr;
}

uint16_t CVAlias::Precision(CVStatement* statement) {
    return target != nullptr ? target->Precision(statement) : CVExprNode::Precision(statement);
}

uint32_t CVTypedSlot::AssignSlot(CVStatement* statement) {
    if (resultOffset == 0)
        resultOffset = cvAllocResultSlot(statement, type, length);
    return resultOffset;
}

uint8_t* CVTypedSlot::ValueAddress(CVStatement* statement) {
    return areaAt(statement, resultOffset);
}

uint32_t CVSubqueryPredicate::AssignSlot(CVStatement* statement) {
    layOutSubquery(statement, block);
    // The comparison's operand that stands for the sub-query's value (directly or under a unary node) gets a
    // slot of its own: each value of the sub-query, fetched or cached, is copied into it before the
    // comparison runs.
    if (op == kCVOpQuantified && first != nullptr && first->kind == kCVNodeOperator) {
        // In x > ANY (SELECT c ...) the comparison's second operand is the sub-query column, and a
        // slot node of the same type, length and position takes its place. A unary node in between
        // stays and works on the slot. On a second visit the link no longer holds a sub-query
        // column, so the replacement happens once.
        CVExprNode** link = &static_cast<CVOperator*>(first)->second;
        if (*link != nullptr && (*link)->kind == kCVNodeUnary)
            link = &static_cast<CVOperator*>(*link)->first;
        if (*link != nullptr && (*link)->kind == kCVNodeSubqueryColumn)
            *link = cvNewNode<CVTypedSlot>(statement, (*link)->type, (*link)->length, (*link)->position);
    }
    // Runs after the replacement, so that the new slot node gets its offset in the same walk. The
    // predicate itself needs none, its result being a truth value.
    if (op == kCVOpQuantified && first != nullptr)
        cvTreeAssignSlots(statement, &first);
    return 0;
}
