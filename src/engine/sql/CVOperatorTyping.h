// Operator typing and coercion: gives operator nodes their SQL type and length and the run-time operator
// code by a rule table, and inserts conversions where an operand's type differs from what the rule needs
// (constants are converted at once).
//
// Compile thread only, under the engine mutex; every error leaves through the statement's error exit with
// the position of the node concerned.
#pragma once

#include <cstdint>

struct CVCompiler;
struct CVStatement;
class CVExprNode;
class CVOperator;
class CVUnaryOp;
class CVListItem;
class CVHostVariable;

// Run-time operator codes the compiler sets directly.
constexpr uint8_t kCVRunCast = 17;
constexpr uint8_t kCVRunConvert = 64;
constexpr uint8_t kCVRunCall = 74;
constexpr uint8_t kCVRunCallDistinct = 75;
// Run-time codes of the rule tables that the evaluator computes without its dispatch for an operator over
// two leaves: comparisons and LIKE.
constexpr uint8_t kCVRunCompare = 6;
constexpr uint8_t kCVRunLike = 65;
// An IN list as the typing leaves it: its operator, and its run code, whose truth is that of its OR chain.
constexpr uint8_t kCVOpInList = 45;
constexpr uint8_t kCVRunInList = 73;

// The length of SQLCODE's text: "-2147483648".
constexpr uint16_t kCVSqlcodeTextLength = 11;

// Types a binary (unary) operator node by the rule table; -134 when its operator has no rules.
void cvTypeBinary(CVCompiler* compiler, CVOperator* node);
void cvTypeUnary(CVCompiler* compiler, CVUnaryOp* node);

// Makes the node in link deliver type: the length from cvCoerceLength for the length-carrying types, the
// default length for the others.
void cvCoerce(CVCompiler* compiler, CVExprNode** link, uint8_t type);
// Makes the node in link deliver exactly type and length.
void cvCoerceTo(CVCompiler* compiler, CVExprNode** link, uint8_t type, uint16_t length);
// With the type's default length; nothing when a node that is not a marker already has the type.
void cvCoerceFixed(CVCompiler* compiler, CVExprNode** link, uint8_t type);
// For a comparison: nothing when the node has the type or the target is varchar.
void cvCoerceForCompare(CVCompiler* compiler, CVExprNode** link, uint8_t type, uint16_t length);
// Coerces the expression of an argument and copies the resulting type and length to the list item.
void cvCoerceArgument(CVCompiler* compiler, CVListItem* item, uint8_t type);
void cvCoerceChecked(CVCompiler* compiler, CVExprNode** link, uint8_t currentType, uint16_t currentLength, uint8_t type,
                     uint16_t length);
// Length used when coercing node to a length-carrying type.
uint16_t cvCoerceLength(CVStatement* statement, CVExprNode* node, uint8_t type);
// The conversion of node to (type, length): a CAST node above it, or for a constant the converted
// constant (a conversion error leaves through the error exit).
CVExprNode* cvMakeConversion(CVCompiler* compiler, CVExprNode* node, uint8_t type, uint16_t length);
// Gives a parameter marker the type and length of the other operand of op (null: no operator context).
void cvTypeHostFromContext(CVHostVariable* host, CVExprNode* other, CVOperator* op);

// True for a constant of an integer type whose value fits a 32-bit signed integer (bigint never).
bool cvIntegerConstantValue(const CVExprNode* node, int32_t* value);
bool cvIsIntegerConstant(const CVExprNode* node);
bool cvIsBoolean(const CVExprNode* node);
bool cvIsParameterMarker(const CVExprNode* node);
// Precision and scale of a NUMERIC remainder from the operands' precisions and scales.
uint16_t cvNumericResultOfMod(uint16_t first, uint16_t second);
// Name resolution of the statement compiler on one operand link (nothing without a resolver).
void cvResolveNamesIn(CVCompiler* compiler, CVExprNode** link);
