// Node makers and tree utilities shared by the parser's actions and the compile phases.
//
// Everything is allocated from the statement's pool; allocation failure leaves through the statement's
// error exit. Used on the compiling thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/sql/CVExprNode.h"

struct CVStatement;

CVOperator* cvMakeOperator(CVStatement* statement, uint8_t op, CVExprNode* first, CVExprNode* second);
CVUnaryOp* cvMakeUnaryOperator(CVStatement* statement, CVExprNode* operand, uint8_t op);
// A list item with the expression's position and no next element.
CVListItem* cvMakeListItem(CVStatement* statement, CVExprNode* expression, uint8_t listOp);
CVIdentifier* cvMakeIdentifier(CVStatement* statement, const char* text, uint16_t length, uint16_t position);
CVAlias* cvMakeAlias(CVStatement* statement, CVExprNode* node);
CVTypedSlot* cvMakeTypedSlot(CVStatement* statement, uint8_t type, uint16_t length, uint16_t position);

// Constants. Integers are stored in host order in the type's storage size.
CVConstant* cvMakeIntegerConstant(CVStatement* statement, int64_t value, uint16_t position, uint8_t type);
// VARCHAR of bytes that need no unescaping (a counted string in storage form).
CVConstant* cvMakeTextConstant(CVStatement* statement, const char* bytes, uint16_t length, uint16_t position);
CVConstant* cvMakeBinaryConstant(CVStatement* statement, const uint8_t* bytes, uint16_t length, uint16_t position);
// DOUBLE read from text by the standard conversion (locale independent).
CVConstant* cvMakeDoubleConstant(CVStatement* statement, const char* text, size_t length, uint16_t position);

// Clone keeping the source's position, type and length.
CVExprNode* cvCloneNode(CVStatement* statement, const CVExprNode* node);
// For each item of a list, a clone of its expression in a new '+' list item, appended at *tail; returns the
// new tail link.
CVExprNode** cvCloneListAsItems(CVStatement* statement, const CVListItem* list, CVExprNode** tail);
// A node standing for the node's value at a second place: a copy of a plain constant or a column reference,
// otherwise an alias of what the node stands for.
CVExprNode* cvShareOf(CVStatement* statement, CVExprNode* node);
// Replaces the item's expression by a value reference over it and returns the reference.
CVValueRef* cvMakeValueRefItem(CVStatement* statement, CVListItem* item);

// Equal lengths and equal bytes after folding ASCII letters to lower case.
bool cvNameEqualsAscii(const char* a, size_t lengthA, const char* b, size_t lengthB);

// Equal under the current database collation's name comparison (blank-padded, case-insensitive).
bool cvNameEquals(const char* a, size_t lengthA, const char* b, size_t lengthB);

// Number of nodes along the `second` links starting at node (0 for null).
uint16_t cvListLength(const CVExprNode* node);
// Address of the last `second` link of the list held in link (where an element is appended).
CVExprNode** cvListTail(CVExprNode** link);

// Structural equality: both sides reduced through Underlying and Target, then walked in post-order in step.
bool cvExprSameAs(CVStatement* statement, CVExprNode* a, CVExprNode* b);
