// Expression nodes: every value and condition of a statement is a tree of these, built by the parser,
// resolved and typed by the compiler and computed by the executor.
//
// Nodes live in the statement pool and are never freed one by one (they own nothing that needs a
// destructor). `first` and `second` of the operator family are the two links the tree walks follow;
// `second` also chains list elements. A tree is used by one thread at a time.
#pragma once

#include <cstdint>

#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVPool.h"

struct CVStatement;
struct CVCompiler;
struct CVSourceRefList;
struct CVPool;
struct CVEvalFrame;
struct CVTableDescriptor;
class CVRowSource;
class CVSelectSource;
class CVLikeMatcher;
struct CVInListSet;

enum CVNodeKind : uint8_t {
    kCVNodeName = 0,
    kCVNodeConstant = 1,
    kCVNodeFunctionRef = 2,
    kCVNodeAggregateRef = 3,
    kCVNodeValueRef = 4,
    kCVNodeCase = 5,
    kCVNodeHostVariable = 6,
    kCVNodeListItem = 7,
    kCVNodeIdentifier = 8,
    kCVNodeUnary = 9,
    kCVNodeOperator = 10,
    kCVNodeColumnRef = 11,
    kCVNodeSubqueryColumn = 12,
    kCVNodeAlias = 13,
    kCVNodeTypedSlot = 14,
    kCVNodeSubqueryPredicate = 15,
};

// Operator codes the parser stores in `op`.
enum CVOpCode : uint8_t {
    kCVOpNone = 0,
    kCVOpNegate = 2,
    kCVOpBitNot = 3,
    kCVOpBitAnd = 4,
    kCVOpBitOr = 5,
    kCVOpBitXor = 6,
    kCVOpMultiply = 7,
    kCVOpDivide = 8,
    kCVOpModulo = 9,
    kCVOpAdd = 10,
    kCVOpSubtract = 11,
    kCVOpConcat = 12,
    kCVOpNot = 13,
    kCVOpAnd = 14,
    kCVOpOr = 15,
    kCVOpGreater = 16,
    kCVOpLess = 17,
    kCVOpGreaterEqual = 18,
    kCVOpLessEqual = 19,
    kCVOpEqual = 20,
    kCVOpNotEqual = 21,
    kCVOpLike = 22,
    kCVOpIsFalse = 24,
    kCVOpIsNull = 26,
    kCVOpIsTrue = 28,
    kCVOpIsUnknown = 30,
    kCVOpIn = 32,
    kCVOpQuantified = 35,  // '#'
    kCVOpExists = 36,      // '$'
    kCVOpQualified = 37,   // '%'
    kCVOpCall = 38,        // '&'
    kCVOpCallDistinct = 39,
    kCVOpParenList = 40,     // '('
    kCVOpDistinctList = 41,  // ')'
    kCVOpCast = 42,
    kCVOpSequence = 43,  // '+'
};

// Whether the outcome c of comparing two values (below, at or above zero) satisfies the comparison operator op;
// any other operator is taken as "not equal".
inline bool cvComparisonHolds(uint8_t op, int c) {
    switch (op) {
        case kCVOpGreater:
            return c > 0;
        case kCVOpLess:
            return c < 0;
        case kCVOpGreaterEqual:
            return c >= 0;
        case kCVOpLessEqual:
            return c <= 0;
        case kCVOpEqual:
            return c == 0;
        default:
            return c != 0;
    }
}

// Flag bits.
constexpr uint8_t kCVNodeWalkMark = 0x01;
constexpr uint8_t kCVNodeNull = 0x02;
constexpr uint8_t kCVNodeTrue = 0x04;
constexpr uint8_t kCVNodeBit3 = 0x08;  // bound placeholder / call written with (*) / ascending ORDER BY item
constexpr uint8_t kCVNodeGroupLevel = 0x40;
// Set on a node whose value another node reads through an alias (IN lists, CASE operands, GREATER): its
// result slot is never offered to a parent, so the value stays intact until every reader has run.
constexpr uint8_t kCVNodeShared = 0x80;

constexpr uint8_t kCVTypeTruth = 15;  // type of a predicate's truth value

class CVExprNode {
  public:
    uint16_t position = 0;
    uint16_t length = 0;
    uint8_t type = 0;
    uint8_t op = 0;
    uint8_t kind = 0;
    uint8_t flags = 0;
    CVExprNode* forward = nullptr;

    // Resolves and types the node (its operands are resolved already); returns the node that takes its place.
    virtual CVExprNode* Resolve(CVCompiler*) { return this; }
    // True when the value can be NULL.
    virtual bool IsNullable(CVStatement*) const { return false; }
    // A copy in the statement pool keeping position, type and length.
    virtual CVExprNode* Clone(CVStatement* statement) const = 0;
    // A node standing for this node's value at a second place (an alias of what Underlying returns).
    virtual CVExprNode* Share(CVStatement* statement);
    // Gives the node (and what it owns) its place in the result area; the offset or 0.
    virtual uint32_t AssignSlot(CVStatement*) { return 0; }
    // Computes the value for the current row; false with an error pending.
    virtual bool Compute(CVEvalFrame*) { return true; }
    // Column references of the subtree that belong to source, each appended to list when given.
    virtual uint16_t CountSourceRefs(CVRowSource*, CVSourceRefList*) { return 0; }
    // Address of the current value (null for nodes without one).
    virtual uint8_t* ValueAddress(CVStatement*) { return nullptr; }
    // NUMERIC precision | scale << 8 needed to hold the value (-134 long types, -157 no NUMERIC form).
    virtual uint16_t Precision(CVStatement* statement);
    // An offset of this node's result space offered to a parent of that type and length, or 0.
    virtual uint32_t ReuseSlot(uint8_t, uint16_t) { return 0; }
    virtual uint32_t SlotOffset() const { return 0; }
    // The node this one stands for (itself unless an alias or a list item).
    virtual CVExprNode* Underlying() { return this; }
    // The node a value reference points at.
    virtual CVExprNode* Target() { return this; }
    // Structural equality of this node alone (children are compared by the caller's walk).
    virtual bool SameAs(CVStatement* statement, const CVExprNode* other) const;

    // Link shape seen by the tree walks: two links (`first`, `second`), one (`first`) or none.
    // Inline: the evaluator asks it of every node of every row.
    int LinkCount() const {
        switch (kind) {
            case kCVNodeOperator:
                return 2;
            case kCVNodeListItem:
                return op == kCVOpParenList ? 2 : 1;
            case kCVNodeCase:
            case kCVNodeUnary:
                return 1;
            default:
                return 0;
        }
    }

  protected:
    CVExprNode(uint8_t nodeKind, uint8_t nodeOp, uint16_t nodePosition)
        : position(nodePosition), op(nodeOp), kind(nodeKind) {}
    // Copies position, length, type, op, kind and flag bits 1-6; the walk mark and `forward` start clear.
    CVExprNode(const CVExprNode& other);
    CVExprNode& operator=(const CVExprNode&) = delete;
    ~CVExprNode() = default;
};

// Copies flag bits 1-6 and clears bit 0.
inline void CVNodeCopyFlags(CVExprNode* to, const CVExprNode* from) {
    to->flags = static_cast<uint8_t>(from->flags & 0x7E);
}

class CVNameNode final : public CVExprNode {
  public:
    const char* text;
    uint16_t textLength;
    CVExprNode* word = nullptr;  // the select-list item it names
    CVNameNode(const char* t, uint16_t n, uint16_t pos) : CVExprNode(kCVNodeName, 0, pos), text(t), textLength(n) {}
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement*, const CVExprNode*) const override { return false; }
};

class CVConstant final : public CVExprNode {
  public:
    uint8_t* value = nullptr;  // storage form of the type
    // Allocates the node and a value buffer of valueSize bytes (at least 1) and copies value into it (when
    // given). With no value and type 0 the node is the NULL literal.
    static CVConstant* Create(CVStatement* statement, uint16_t position, uint8_t type, uint16_t length,
                              const void* value, size_t valueSize);
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;
    CVExprNode* Share(CVStatement* statement) override;
    uint8_t* ValueAddress(CVStatement*) override { return value; }
    // Integer constants: the number of decimal digits of the value; the NULL literal 0.
    uint16_t Precision(CVStatement* statement) override;
    size_t valueSize = 0;
    // A select item's NULL literal, given a type of its own only because a result column needs one: beside
    // the other inputs of a UNION it takes their type.
    bool untypedNull = false;

    CVConstant(uint16_t pos) : CVExprNode(kCVNodeConstant, 0, pos) {}
    CVConstant(const CVConstant&) = default;
};

// The NULL literal: type 0, length 1, flag NULL.
CVConstant* cvMakeNullConstant(CVStatement* statement, uint16_t position);

class CVFunctionRef final : public CVExprNode {
  public:
    uint16_t argCount;
    uint16_t functionId;
    CVFunctionRef(uint16_t args, uint16_t id, uint16_t pos)
        : CVExprNode(kCVNodeFunctionRef, 0, pos), argCount(args), functionId(id) {}
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;
};

class CVAggregateRef final : public CVExprNode {
  public:
    uint16_t argCount;
    uint16_t functionId;
    uint32_t stateOffset = 0;
    uint32_t previousOffset = 0;
    uint16_t startMode = 0;
    CVRowSource* block = nullptr;
    CVAggregateRef(uint16_t args, uint16_t id, uint16_t pos)
        : CVExprNode(kCVNodeAggregateRef, 0, pos), argCount(args), functionId(id) {
        flags |= kCVNodeGroupLevel;
    }
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;

    // DISTINCT calls: the state byte at stateOffset (bit 0 a previous argument is recorded, bit 1 it was
    // NULL) and the copy of the previous argument at previousOffset, both in the statement's result area.
    bool HasValue(CVStatement* statement) const;
    // Argument NULL: whether a NULL was recorded; otherwise whether the recorded value equals the argument.
    bool IsDuplicate(CVStatement* statement, const uint8_t* argument, uint8_t argumentType, uint16_t argumentLength,
                     bool argumentNull) const;
    void ResetState(CVStatement* statement) const;
    void MarkAll(CVStatement* statement) const;
    void KeepValue(CVStatement* statement, const uint8_t* argument, uint8_t argumentType,
                   uint16_t argumentLength) const;

    // An INTEGER sum's running total, carried in 64 bits at wideOffset in the statement's result area (0: none),
    // so that a partial total outside 32 bits is no error; only the group's total must fit (see
    // cvAggregateTotalsFit).
    uint32_t wideOffset = 0;
    bool WideTotal(CVStatement* statement, int64_t* total) const;
    void SetWideTotal(CVStatement* statement, int64_t total) const;
};

class CVValueRef final : public CVExprNode {
  public:
    CVExprNode* target;
    uint32_t resultOffset = 0;
    CVValueRef(CVExprNode* t, uint16_t pos) : CVExprNode(kCVNodeValueRef, 0, pos), target(t) {}
    CVExprNode* Clone(CVStatement* statement) const override;
    CVExprNode* Target() override { return target; }
    bool IsNullable(CVStatement* statement) const override;
    uint32_t AssignSlot(CVStatement* statement) override;
    uint16_t CountSourceRefs(CVRowSource* source, CVSourceRefList* list) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    uint32_t SlotOffset() const override { return resultOffset; }
    bool SameAs(CVStatement*, const CVExprNode*) const override { return false; }
};

class CVOperator : public CVExprNode {
  public:
    uint32_t resultOffset = 0;
    uint8_t runOpcode = 0;
    CVExprNode* first;
    CVExprNode* second;
    // LIKE with a constant pattern: the pattern compiled when the statement is laid out (in its pool). With a
    // parameter: a matcher of the statement's that compiles each value the parameter is bound to when first met.
    CVLikeMatcher* likeMatcher = nullptr;
    // An IN list of constants and parameters compared in the tested value's own type: the set its values are
    // probed in, once a row (cvMakeInListSet); null where the list's OR chain is evaluated.
    CVInListSet* inListSet = nullptr;
    CVOperator(uint8_t opCode, CVExprNode* a, CVExprNode* b, uint16_t pos)
        : CVExprNode(kCVNodeOperator, opCode, pos), first(a), second(b) {}
    CVOperator(const CVOperator&) = default;
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;
    CVExprNode* Resolve(CVCompiler* compiler) override;
    bool IsNullable(CVStatement* statement) const override;
    uint32_t AssignSlot(CVStatement* statement) override;
    bool Compute(CVEvalFrame* frame) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    uint32_t ReuseSlot(uint8_t slotType, uint16_t slotLength) override;
    uint32_t SlotOffset() const override { return resultOffset; }

  protected:
    CVOperator(uint8_t nodeKind, uint8_t opCode, CVExprNode* a, CVExprNode* b, uint16_t pos)
        : CVExprNode(nodeKind, opCode, pos), first(a), second(b) {}
};

class CVUnaryOp final : public CVOperator {
  public:
    CVUnaryOp(uint8_t opCode, CVExprNode* a, uint16_t pos) : CVOperator(kCVNodeUnary, opCode, a, nullptr, pos) {}
    CVExprNode* Clone(CVStatement* statement) const override;
    CVExprNode* Resolve(CVCompiler* compiler) override;
    bool IsNullable(CVStatement* statement) const override;
    uint32_t AssignSlot(CVStatement* statement) override;
    bool Compute(CVEvalFrame* frame) override;
};

class CVListItem final : public CVOperator {
  public:
    CVListItem(uint8_t listOp, CVExprNode* expression, CVExprNode* rest, uint16_t pos)
        : CVOperator(kCVNodeListItem, listOp, expression, rest, pos) {}
    CVExprNode* Clone(CVStatement* statement) const override;
    CVExprNode* Underlying() override { return first != nullptr ? first->Underlying() : this; }
    bool SameAs(CVStatement*, const CVExprNode*) const override { return false; }
    CVListItem* Next() const { return static_cast<CVListItem*>(second); }
    CVExprNode* Resolve(CVCompiler* compiler) override;
    bool IsNullable(CVStatement* statement) const override;
    uint32_t AssignSlot(CVStatement*) override { return 0; }
    // Takes the expression's NULL and truth flags. Inline: every select-list item of every row.
    bool Compute(CVEvalFrame*) override {
        if (first != nullptr)
            flags = static_cast<uint8_t>((flags & ~(kCVNodeNull | kCVNodeTrue)) |
                                         (first->flags & (kCVNodeNull | kCVNodeTrue)));
        return true;
    }
    uint8_t* ValueAddress(CVStatement* statement) override;
    uint16_t Precision(CVStatement* statement) override;
    uint32_t ReuseSlot(uint8_t, uint16_t) override { return 0; }
};

// Appends items to a list in order. The head stays a `CVListItem*` owned by the caller and each further item is
// linked into the previous item's `second`, so no link is ever written through a pointer of another type. A list
// that already has items is appended to at its end.
class CVListBuilder {
  public:
    explicit CVListBuilder(CVListItem*& head) : head_(head), last_(head) {
        while (last_ != nullptr && last_->second != nullptr)
            last_ = last_->Next();
    }
    void Append(CVListItem* item) {
        if (last_ == nullptr)
            head_ = item;
        else
            last_->second = item;
        last_ = item;
    }

  private:
    CVListItem*& head_;
    CVListItem* last_;
};

class CVCaseExpr final : public CVOperator {
  public:
    CVExprNode* thenValue;
    CVExprNode* elseValue = nullptr;
    CVExprNode* caseOperand = nullptr;
    CVExprNode* caseValue = nullptr;
    uint8_t unknownTakesElse;
    CVCaseExpr(CVExprNode* condition, CVExprNode* thenV, uint8_t takesElse, uint16_t pos)
        : CVOperator(kCVNodeCase, 0, condition, nullptr, pos), thenValue(thenV), unknownTakesElse(takesElse) {
        type = kCVTypeTruth;
    }
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;
    CVExprNode* Resolve(CVCompiler* compiler) override;
    bool IsNullable(CVStatement* statement) const override;
    uint32_t AssignSlot(CVStatement* statement) override;
    bool Compute(CVEvalFrame* frame) override;
};

class CVHostVariable final : public CVExprNode {
  public:
    CVHostVariable* nextHostVariable = nullptr;
    CVExprNode* bound = nullptr;
    uint16_t nameOffset;
    uint16_t nameLength;
    void* targetColumn = nullptr;
    // Appends the node to the statement's host-variable list.
    CVHostVariable(CVStatement* statement, uint16_t nameOff, uint16_t nameLen, uint16_t pos);
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement*, const CVExprNode* other) const override { return other == this; }
    CVExprNode* Resolve(CVCompiler* compiler) override;
    bool IsNullable(CVStatement*) const override { return true; }
    uint32_t AssignSlot(CVStatement* statement) override;
    bool Compute(CVEvalFrame* frame) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    // The marker's name has that length and equals it by the name comparison.
    bool NameEquals(CVStatement* statement, const char* name, uint16_t length) const;
};

class CVIdentifier final : public CVExprNode {
  public:
    const char* text;
    uint16_t textLength;
    CVIdentifier(const char* t, uint16_t n, uint16_t pos)
        : CVExprNode(kCVNodeIdentifier, 0, pos), text(t), textLength(n) {}
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement*, const CVExprNode*) const override { return false; }
};

// What reading a column reference in place needs that stays fixed while its source reads one table: found on
// the first read for that source and table, so that a later read only looks up the live row and its NULL bit.
struct CVColumnSlotCache {
    const CVRowSource* source = nullptr;       // the source it was found for (null: nothing found yet)
    const CVTableDescriptor* table = nullptr;  // the table whose layout it holds
    uint16_t valueOffset = 0;                  // the column's slot in the row block
    uint16_t nullByte = 0;                     // the byte of the row block holding the column's NULL flag
    uint8_t nullMask = 0;                      // and its bit there
    uint8_t integerType = 0;                   // the column's data type, when an integer type
    uint8_t storageSize = 0;                   // bytes of that type's slot; 0 when not an integer column
    bool readsLeaf = false;                    // the source reads a table leaf's row buffer
};

class CVColumnRef final : public CVExprNode {
  public:
    CVRowSource* source;
    uint16_t column;
    CVColumnSlotCache slotCache;
    // Raises the source's count of needed leading columns when it reads a table.
    CVColumnRef(CVRowSource* rowSource, uint16_t columnNumber, uint16_t pos, uint8_t columnType, uint16_t columnLength);
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;
    CVExprNode* Share(CVStatement* statement) override { return Clone(statement); }
    bool IsNullable(CVStatement* statement) const override;
    bool Compute(CVEvalFrame* frame) override;
    uint16_t CountSourceRefs(CVRowSource* rowSource, CVSourceRefList* list) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
};

class CVSubqueryColumn : public CVExprNode {
  public:
    CVSelectSource* block;
    uint16_t column;
    uint8_t scalar = 0;
    // Marks the statement as holding sub-queries.
    CVSubqueryColumn(CVStatement* statement, CVSelectSource* subquery, uint16_t columnNumber, uint16_t pos);
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement* statement, const CVExprNode* other) const override;
    // A column of a derived table or union input: the block's select item, evaluated by the block's fetch.
    bool IsNullable(CVStatement* statement) const override;
    bool Compute(CVEvalFrame* frame) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    CVSubqueryColumn(const CVSubqueryColumn&) = default;

  private:
    CVExprNode* SelectItem() const;
};

struct CVSubqueryCache;

class CVScalarSubquery final : public CVSubqueryColumn {
  public:
    uint32_t resultOffset = 0;
    // An aggregate of an enclosing block is read inside: the value changes from one group to the next.
    bool readsOuterAggregate = false;
    // Whether the value depends on nothing outside the sub-query (0 not known yet, 1 it does not, 2 it does),
    // and the opening of the statement's cursor the value in its slot was computed in: a query's sub-query
    // that reads no outer value is computed once per opening (its tables stand still while the query runs).
    uint8_t independence = 0;
    uint32_t computedInOpening = 0;
    // A query's sub-query that reads outer values: a value cache without rows whose entries hold the outer
    // values the kept value was computed with (CVSubqueryCache.cpp), so that a row of the same opening with
    // the same ones keeps the value (0 not set up yet, 1 kept, 2 not kept).
    uint8_t memoState = 0;
    CVSubqueryCache* memo = nullptr;
    CVScalarSubquery(CVStatement* statement, CVSelectSource* subquery, uint16_t pos)
        : CVSubqueryColumn(statement, subquery, 0, pos) {
        scalar = 1;
    }
    CVExprNode* Clone(CVStatement* statement) const override;
    CVExprNode* Resolve(CVCompiler* compiler) override;
    uint32_t AssignSlot(CVStatement* statement) override;
    bool Compute(CVEvalFrame* frame) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    uint32_t SlotOffset() const override { return resultOffset; }
    uint16_t CountSourceRefs(CVRowSource* source, CVSourceRefList* list) override;
};

class CVAlias final : public CVExprNode {
  public:
    CVExprNode* target;
    CVAlias(CVExprNode* t, uint16_t pos) : CVExprNode(kCVNodeAlias, 0, pos), target(t) {
        if (t != nullptr) {
            type = t->type;
            length = t->length;
        }
    }
    CVExprNode* Clone(CVStatement* statement) const override;
    CVExprNode* Underlying() override { return target; }
    bool SameAs(CVStatement*, const CVExprNode*) const override { return false; }
    CVExprNode* Resolve(CVCompiler* compiler) override;
    bool IsNullable(CVStatement* statement) const override;
    uint32_t AssignSlot(CVStatement* statement) override;
    bool Compute(CVEvalFrame* frame) override;
    uint16_t CountSourceRefs(CVRowSource* source, CVSourceRefList* list) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    uint16_t Precision(CVStatement* statement) override;
};

class CVTypedSlot final : public CVExprNode {
  public:
    uint32_t resultOffset = 0;
    CVTypedSlot(uint8_t slotType, uint16_t slotLength, uint16_t pos) : CVExprNode(kCVNodeTypedSlot, 0, pos) {
        type = slotType;
        length = slotLength;
    }
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement*, const CVExprNode*) const override { return false; }
    uint32_t AssignSlot(CVStatement* statement) override;
    uint8_t* ValueAddress(CVStatement* statement) override;
    uint32_t SlotOffset() const override { return resultOffset; }
};

class CVSubqueryPredicate final : public CVOperator {
  public:
    CVSelectSource* block;
    CVSubqueryCache* cache = nullptr;
    // An aggregate of an enclosing block is read inside: the value cache cannot see it change.
    bool readsOuterAggregate = false;
    // op '$' (EXISTS) or '#' (quantified comparison in `first`). Marks the statement as holding sub-queries.
    CVSubqueryPredicate(CVStatement* statement, uint8_t opCode, CVExprNode* comparison, CVSelectSource* subquery,
                        uint16_t pos);
    CVExprNode* Clone(CVStatement* statement) const override;
    bool SameAs(CVStatement*, const CVExprNode* other) const override { return other == this; }
    CVExprNode* Resolve(CVCompiler* compiler) override;
    uint32_t AssignSlot(CVStatement* statement) override;
    uint8_t* ValueAddress(CVStatement*) override { return nullptr; }
    uint32_t ReuseSlot(uint8_t, uint16_t) override { return 0; }
    // The references inside the sub-query too: a sub-query around this one depends on them.
    uint16_t CountSourceRefs(CVRowSource* source, CVSourceRefList* list) override;
};

// Storage for nodes comes from the statement pool (leaves through the error exit when memory is short).
template <typename T, typename... Args>
T* cvNewNode(CVStatement* statement, Args&&... args) {
    return cvStatementNew<T>(statement, std::forward<Args>(args)...);
}

// Column references collected by CountSourceRefs: cells taken from pool.
struct CVSourceRefList {
    CVPool* pool = nullptr;
    CVCircularList cells;
};

// The result area: offsets handed out in increasing order, each aligned to the storage of the type (or the
// given alignment); the area's size is the end of the last slot. The executor allocates resultSize bytes
// (statement->resultArea) once the slots are assigned.
uint32_t cvAllocResultSlot(CVStatement* statement, uint8_t type, uint16_t length);
uint32_t cvAllocResultBytes(CVStatement* statement, uint32_t size, uint32_t alignment);
// Gives every node of the tree its slot (post-order); a host variable whose bound node is not a constant is
// replaced in the tree by that bound node after its slots are assigned.
void cvTreeAssignSlots(CVStatement* statement, CVExprNode** link);
// Gives `to` the NULL and TRUE flags of `from`.
void cvCopyNullAndTrue(CVExprNode* to, const CVExprNode* from);
// Sum of CountSourceRefs over the nodes of the tree.
uint16_t cvTreeCountSourceRefs(CVExprNode* tree, CVRowSource* source, CVSourceRefList* list);
