/*
 * Builds expression nodes in the statement's pool and offers the small list and name helpers that
 * work on them. The makers pass a source position into every new node so that later errors can
 * point at the text. Constants are laid out here in storage form: numbers as raw host-order bytes,
 * text and binary with a two-byte length in front. Lists are chains through the second link, and
 * the helpers pass around the address of a link so that appending to an empty list needs no
 * special case.
 */
#include "engine/sql/CVNodeMakers.h"

#include <charconv>
#include <cstring>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVStatement.h"

#if KOLVAET_SQL_HAVE_VALUES
#include "engine/core/values/CVCounted.h"
#endif

// The position comes from the left operand, then from the right one when the left is null, and is
// 0 when both are null.
CVOperator* cvMakeOperator(CVStatement* statement, uint8_t op, CVExprNode* first, CVExprNode* second) {
    uint16_t position = first != nullptr ? first->position : second != nullptr ? second->position : 0;
    return cvNewNode<CVOperator>(statement, op, first, second, position);
}

CVUnaryOp* cvMakeUnaryOperator(CVStatement* statement, CVExprNode* operand, uint8_t op) {
    return cvNewNode<CVUnaryOp>(statement, op, operand, operand != nullptr ? operand->position : 0);
}

CVListItem* cvMakeListItem(CVStatement* statement, CVExprNode* expression, uint8_t listOp) {
    return cvNewNode<CVListItem>(statement, listOp, expression, nullptr,
                                 expression != nullptr ? expression->position : 0);
}

CVIdentifier* cvMakeIdentifier(CVStatement* statement, const char* text, uint16_t length, uint16_t position) {
    return cvNewNode<CVIdentifier>(statement, text, length, position);
}

// The alias points at what Underlying() returns for the node but keeps the position of the node it
// was given, so an error is reported where the alias stands.
CVAlias* cvMakeAlias(CVStatement* statement, CVExprNode* node) {
    CVExprNode* target = node->Underlying();
    return cvNewNode<CVAlias>(statement, target, node->position);
}

CVTypedSlot* cvMakeTypedSlot(CVStatement* statement, uint8_t type, uint16_t length, uint16_t position) {
    return cvNewNode<CVTypedSlot>(statement, type, length, position);
}

// The value is cut to the storage width without a range check, so the caller must pick a type that
// holds it. For example, -1 as kCVSmallint is stored as the two bytes FF FF with length 2. Types
// without a case of their own are stored in four bytes.
CVConstant* cvMakeIntegerConstant(CVStatement* statement, int64_t value, uint16_t position, uint8_t type) {
    unsigned char bytes[8] = {};
    size_t size = 0;
    uint16_t length = 0;
    switch (type) {
        case kCVSmallint:
        case kCVUnsignedSmallint: {
            auto v = static_cast<uint16_t>(value);
            std::memcpy(bytes, &v, 2);
            size = length = 2;
            break;
        }
        case kCVTinyint:
        case kCVBit: {
            bytes[0] = static_cast<unsigned char>(value);
            size = length = 1;
            break;
        }
        case kCVBigint:
        case kCVUnsignedBigint: {
            auto v = static_cast<uint64_t>(value);
            std::memcpy(bytes, &v, 8);
            size = length = 8;
            break;
        }
        default: {
            auto v = static_cast<uint32_t>(value);
            std::memcpy(bytes, &v, 4);
            size = length = 4;
            break;
        }
    }
    return CVConstant::Create(statement, position, type, length, bytes, size);
}

// The constant is created without content and then filled: "abc" takes 5 bytes, the length 3 in
// the first two and the characters after them. Nothing is copied for length 0, so bytes may then
// be null.
CVConstant* cvMakeTextConstant(CVStatement* statement, const char* bytes, uint16_t length, uint16_t position) {
    CVConstant* c = CVConstant::Create(statement, position, kCVVarchar, length, nullptr, size_t{length} + 2);
    std::memcpy(c->value, &length, 2);
    if (length != 0)
        std::memcpy(c->value + 2, bytes, length);
    return c;
}

CVConstant* cvMakeBinaryConstant(CVStatement* statement, const uint8_t* bytes, uint16_t length, uint16_t position) {
    CVConstant* c = CVConstant::Create(statement, position, kCVBinary, length, nullptr, size_t{length} + 2);
    std::memcpy(c->value, &length, 2);
    if (length != 0)
        std::memcpy(c->value + 2, bytes, length);
    return c;
}

CVConstant* cvMakeDoubleConstant(CVStatement* statement, const char* text, size_t length, uint16_t position) {
    double value = 0;
    auto result = std::from_chars(text, text + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as the C library's conversion does.
        bool negativeExponent = false;
        // from_chars leaves value unchanged when the result is out of range, so the sign of the
        // exponent decides: 1e400 becomes infinity and 1e-400 becomes 0. The bound i + 1 keeps the
        // look at the following character inside the text.
        for (size_t i = 0; i + 1 < length; ++i)
            if ((text[i] == 'e' || text[i] == 'E') && text[i + 1] == '-')
                negativeExponent = true;
        value = negativeExponent ? 0.0 : __builtin_huge_val();
    }
    return CVConstant::Create(statement, position, kCVDouble, 8, &value, sizeof value);
}

CVExprNode* cvCloneNode(CVStatement* statement, const CVExprNode* node) {
    if (node == nullptr)
        return nullptr;
    CVExprNode* copy = node->Clone(statement);
    // These are set again after Clone, so the copy matches its source whatever the node kind's own
    // Clone carries over.
    copy->position = node->position;
    copy->type = node->type;
    copy->length = node->length;
    return copy;
}

// An empty list returns tail unchanged, so calls can be chained to join several lists.
CVExprNode** cvCloneListAsItems(CVStatement* statement, const CVListItem* list, CVExprNode** tail) {
    for (; list != nullptr; list = list->Next()) {
        CVListItem* item = cvMakeListItem(statement, cvCloneNode(statement, list->first), kCVOpSequence);
        *tail = item;
        tail = &item->second;
    }
    return tail;
}

// A constant with kCVNodeBit3 set is not copied but aliased like any other expression. A copy
// keeps the target's position, while an alias takes the position of the node passed in.
CVExprNode* cvShareOf(CVStatement* statement, CVExprNode* node) {
    CVExprNode* target = node->Underlying();
    bool plainConstant = target->kind == kCVNodeConstant && !(target->flags & kCVNodeBit3);
    if (plainConstant || target->kind == kCVNodeColumnRef)
        return cvCloneNode(statement, target);
    return cvNewNode<CVAlias>(statement, target, node->position);
}

// The reference takes its type and length from the expression as it is now, so the expression
// should be typed first. The item's own type and length are left alone.
CVValueRef* cvMakeValueRefItem(CVStatement* statement, CVListItem* item) {
    auto* ref = cvNewNode<CVValueRef>(statement, item->first, item->position);
    if (item->first != nullptr) {
        ref->type = item->first->type;
        ref->length = item->first->length;
    }
    item->first = ref;
    return ref;
}

bool cvNameEqualsAscii(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    if (lengthA != lengthB)
        return false;
    for (size_t i = 0; i < lengthA; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool cvNameEquals(const char* a, size_t lengthA, const char* b, size_t lengthB) {
#if KOLVAET_SQL_HAVE_VALUES
    // The two builds differ on trailing blanks: the collation comparison pads, while the ASCII
    // fallback below rejects names of different length at once.
    return cvNameCompare(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), lengthA, lengthB) ==
           0;
#else
    return cvNameEqualsAscii(a, lengthA, b, lengthB);
#endif
}

// A node that is neither a list item nor an operator is counted and ends the walk, so a lone
// expression has length 1.
uint16_t cvListLength(const CVExprNode* node) {
    uint16_t n = 0;
    while (node != nullptr) {
        ++n;
        node = node->kind == kCVNodeListItem || node->kind == kCVNodeOperator
                   ? static_cast<const CVOperator*>(node)->second
                   : nullptr;
    }
    return n;
}

// Each node on the chain is read as a CVOperator, so the list may hold only nodes with that
// layout. For an empty list the link passed in is itself the result.
CVExprNode** cvListTail(CVExprNode** link) {
    while (*link != nullptr)
        link = &static_cast<CVOperator*>(*link)->second;
    return link;
}
