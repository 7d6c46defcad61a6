#include "engine/sql/CVExprNode.h"

#include <cstring>

#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

CVExprNode::CVExprNode(const CVExprNode& other)
    : position(other.position), length(other.length), type(other.type), op(other.op), kind(other.kind) {
    CVNodeCopyFlags(this, &other);
}

bool CVExprNode::SameAs(CVStatement*, const CVExprNode* other) const {
    return other != nullptr && other->kind == kind && other->type == type && other->length == length && other->op == op;
}

int CVExprNode::LinkCount() const {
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

namespace {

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

CVConstant* CVConstant::Create(CVStatement* statement, uint16_t position, uint8_t type, uint16_t length,
                               const void* value, size_t valueSize) {
    auto* node = cvNewNode<CVConstant>(statement, position);
    node->type = type;
    node->length = length;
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

CVExprNode* CVConstant::Clone(CVStatement* statement) const {
    CVConstant* copy =
        Create(statement, position, type, length, (flags & kCVNodeNull) && type == 0 ? nullptr : value, valueSize);
    CVNodeCopyFlags(copy, this);
    return copy;
}

bool CVConstant::SameAs(CVStatement*, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kCVNodeConstant)
        return false;
    auto* o = static_cast<const CVConstant*>(other);
    bool nullA = (flags & kCVNodeNull) != 0, nullB = (o->flags & kCVNodeNull) != 0;
    if (nullA || nullB)
        return nullA && nullB;
    // TODO(engine-values): compare by the type's comparison (a NUMERIC 1.0 equals 1.00) once it links.
    return o->type == type && o->length == length && o->valueSize == valueSize &&
           std::memcmp(o->value, value, valueSize) == 0;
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

CVExprNode* CVAggregateRef::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->stateOffset = 0;
    copy->previousOffset = 0;
    return copy;
}

bool CVAggregateRef::SameAs(CVStatement*, const CVExprNode* other) const {
    if (other == nullptr || other->kind != kind)
        return false;
    auto* o = static_cast<const CVAggregateRef*>(other);
    return o->argCount == argCount && o->functionId == functionId && o->startMode == startMode;
}

CVExprNode* CVValueRef::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVValueRef*>(this), position);
}

CVExprNode* CVOperator::Clone(CVStatement* statement) const {
    auto* copy = copyOf(statement, *this);
    copy->resultOffset = 0;
    copy->first = cloneOrNull(statement, first);
    copy->second = cloneOrNull(statement, second);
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
    auto same = [statement](const CVExprNode* a, const CVExprNode* b) {
        return (a == nullptr && b == nullptr) || (a != nullptr && a->SameAs(statement, b));
    };
    return same(thenValue, o->thenValue) && same(elseValue, o->elseValue);
}

CVHostVariable::CVHostVariable(CVStatement* statement, uint16_t nameOff, uint16_t nameLen, uint16_t pos)
    : CVExprNode(kCVNodeHostVariable, 0, pos), nameOffset(nameOff), nameLength(nameLen) {
    flags |= kCVNodeNull;
    if (statement->lastHostVariable != nullptr)
        statement->lastHostVariable->nextHostVariable = this;
    else
        statement->hostVariables = this;
    statement->lastHostVariable = this;
}

CVExprNode* CVHostVariable::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVHostVariable*>(this), position);
}

CVExprNode* CVIdentifier::Clone(CVStatement* statement) const {
    return copyOf(statement, *this);
}

CVColumnRef::CVColumnRef(CVRowSource* rowSource, uint16_t columnNumber, uint16_t pos, uint8_t columnType,
                         uint16_t columnLength)
    : CVExprNode(kCVNodeColumnRef, 0, pos), source(rowSource), column(columnNumber) {
    type = columnType;
    length = columnLength;
    if (rowSource != nullptr && rowSource->kind == kCVRsScan) {
        auto* scan = static_cast<CVTableScanSource*>(rowSource);
        if (scan->columnsToRead < columnNumber + 1)
            scan->columnsToRead = static_cast<uint16_t>(columnNumber + 1);
    }
}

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

CVExprNode* CVScalarSubquery::Clone(CVStatement* statement) const {
    auto* copy = cvNewNode<CVScalarSubquery>(statement, statement, block, position);
    copy->type = type;
    copy->length = length;
    return copy;
}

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

CVExprNode* CVSubqueryPredicate::Clone(CVStatement* statement) const {
    return cvNewNode<CVAlias>(statement, const_cast<CVSubqueryPredicate*>(this), position);
}
