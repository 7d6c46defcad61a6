/*
 * Gives expression nodes their type, length and run-time code, and inserts the conversions their
 * operands need. cvResolveTree walks a tree and calls Resolve on the nodes; an operator settles
 * names and parameter markers, tries its rewrites, then lets cvTypeBinary or cvTypeUnary pick a
 * rule from a table by operand type and carry out the rule's action. A plain constant is converted
 * at once, a marker is simply retyped, and other expressions get a cast node. Operands must be
 * typed before their parent, because the rules read their types. Failures leave by exception.
 */
#include "engine/sql/CVOperatorTyping.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVFunctionTable.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

constexpr uint8_t kCVRunQuantified = 71;
constexpr uint8_t kCVRunExists = 72;

// One typing rule: operand types (0 any), result type, typing action, run-time code and arity.
struct Rule {
    uint8_t first;
    uint8_t second;
    uint8_t result;
    // Selects the case in applyAction, which decides how the operands are coerced and how the
    // result length is found.
    uint8_t action;
    uint8_t code;
    uint8_t arity;
};

// These numbers are passed to cvCoerce and stored in node->type as they are, so they must agree
// with the engine's type codes. For 0, action 0 skips the coercion.
enum : uint8_t {
    A = 0,
    S = 1,
    I = 2,
    N = 3,
    F = 4,
    D = 5,
    DT = 6,
    V = 9,
    B = 11,
    TS = 13,
    TM = 14,
    T = 15,  // truth value
    G = 16,
    TI = 19,
    BI = 20,
    UI = 21,
    US = 22,
    UB = 23,
    BT = 24,
    TZ = 26,
    U = 29,
};

// The macro takes the code before the action, while the struct stores the action first. R1(N, N,
// 3, 1) therefore means code 3 with action 1, and the operand type is repeated in second.
#define R1(a, r, code, act) \
    { a, a, r, act, code, 1 }
#define R2(a, b, r, code, act) \
    { a, b, r, act, code, 2 }

// The codes 0 to 5 are also the case labels in foldNegation, which uses them to know how the
// constant's bytes are stored. Change both together.
constexpr Rule kNegate[] = {R1(S, S, 0, 0), R1(I, I, 1, 0), R1(BI, BI, 2, 0),
                            R1(N, N, 3, 1), R1(F, F, 4, 0), R1(D, D, 5, 0)};
// All entries carry the same result, code and action, so it makes no difference to the outcome
// which one is chosen. Action 2 works out the common type from the operands themselves.
constexpr Rule kCompare[] = {R2(UI, UI, T, 6, 2), R2(I, I, T, 6, 2),   R2(UB, UB, T, 6, 2), R2(BI, BI, T, 6, 2),
                             R2(D, D, T, 6, 2),   R2(V, V, T, 6, 2),   R2(B, B, T, 6, 2),   R2(DT, DT, T, 6, 2),
                             R2(TM, TM, T, 6, 2), R2(TZ, TZ, T, 6, 2), R2(DT, TS, T, 6, 2), R2(TM, TS, T, 6, 2),
                             R2(TS, TS, T, 6, 2), R2(I, BI, T, 6, 2),  R2(UI, BI, T, 6, 2), R2(S, I, T, 6, 2),
                             R2(US, I, T, 6, 2),  R2(I, D, T, 6, 2),   R2(D, D, T, 6, 2),   R2(N, D, T, 6, 2),
                             R2(D, D, T, 6, 2),   R2(N, N, T, 6, 2),   R2(U, U, T, 6, 2),   R2(G, G, T, 6, 2)};
// With a single entry the choice cannot go elsewhere, because the last entry is also the fallback.
// The operand check is made by action 3, not by the types here.
constexpr Rule kAnd[] = {R2(A, A, T, 7, 3)};
constexpr Rule kOr[] = {R2(A, A, T, 8, 3)};
constexpr Rule kNot[] = {R1(A, T, 9, 3)};
// The order of entries matters in three ways. The first full match wins, a later partial match
// replaces an earlier one, and the last entry is the fallback. An entry with action 4 must also
// stand directly after the one it mirrors, because applyAction steps back by one: (I, TS) follows
// (TS, I), and both end with code 18.
constexpr Rule kAdd[] = {
    R2(S, S, S, 10, 0),    R2(I, I, I, 11, 0),    R2(BI, BI, BI, 12, 0), R2(US, US, US, 13, 0), R2(UI, UI, UI, 14, 0),
    R2(UB, UB, UB, 15, 0), R2(DT, TM, TS, 16, 0), R2(TM, DT, TS, 16, 4), R2(TM, A, TM, 17, 5),  R2(A, TM, TM, 17, 5),
    R2(TS, I, TS, 18, 0),  R2(I, TS, TS, 18, 4),  R2(TS, V, TS, 19, 6),  R2(V, TS, TS, 19, 4),  R2(TS, N, TS, 19, 6),
    R2(N, TS, TS, 19, 4),  R2(TS, A, TM, 17, 7),  R2(A, TS, TM, 17, 7),  R2(F, F, F, 20, 0),    R2(D, D, D, 21, 0),
    R2(UI, I, BI, 12, 8),  R2(I, UI, BI, 12, 8),  R2(US, S, I, 11, 9),   R2(S, US, I, 11, 9),   R2(D, I, D, 21, 10),
    R2(I, D, D, 21, 10),   R2(D, N, D, 21, 10),   R2(N, D, D, 21, 10),   R2(N, N, N, 22, 11)};
constexpr Rule kSubtract[] = {
    R2(S, S, S, 23, 0),    R2(I, I, I, 24, 0),   R2(BI, BI, BI, 25, 0), R2(US, US, US, 26, 0), R2(UI, UI, UI, 27, 0),
    R2(UB, UB, UB, 28, 0), R2(TM, A, TM, 17, 5), R2(A, TM, TM, 17, 5),  R2(TS, I, TS, 29, 0),  R2(TS, TS, I, 30, 0),
    R2(TS, V, TS, 31, 6),  R2(TS, N, TS, 31, 6), R2(F, F, F, 32, 0),    R2(D, D, D, 33, 0),    R2(UI, I, BI, 25, 8),
    R2(I, UI, BI, 25, 8),  R2(US, S, I, 24, 9),  R2(S, US, I, 24, 9),   R2(D, I, D, 33, 10),   R2(I, D, D, 33, 10),
    R2(D, N, D, 33, 10),   R2(N, D, D, 33, 10),  R2(N, N, N, 34, 11)};
constexpr Rule kMultiply[] = {
    R2(I, I, I, 35, 0),    R2(BI, BI, BI, 36, 0), R2(US, US, US, 37, 0), R2(UI, UI, UI, 38, 0),
    R2(UB, UB, UB, 39, 0), R2(F, F, F, 40, 0),    R2(D, D, D, 41, 0),    R2(UI, I, BI, 36, 8),
    R2(I, I, BI, 36, 8),   R2(US, S, I, 35, 9),   R2(S, S, I, 35, 9),    R2(D, I, D, 41, 10),
    R2(I, D, D, 41, 10),   R2(N, D, D, 41, 10),   R2(D, N, D, 41, 10),   R2(N, N, N, 42, 12)};
constexpr Rule kDivide[] = {R2(S, S, S, 43, 0),    R2(I, I, I, 44, 0),    R2(BI, BI, BI, 45, 0), R2(US, US, US, 46, 0),
                            R2(UI, UI, UI, 47, 0), R2(UB, UB, UB, 48, 0), R2(F, F, F, 49, 0),    R2(D, D, D, 50, 0),
                            R2(UI, I, BI, 45, 8),  R2(I, UI, BI, 45, 8),  R2(US, S, I, 44, 9),   R2(S, US, I, 44, 9),
                            R2(D, I, D, 50, 10),   R2(I, D, D, 50, 10),   R2(D, N, D, 50, 10),   R2(N, D, D, 50, 10),
                            R2(N, N, N, 51, 13)};
// One code covers all eight types, since the operation keeps the operand type and the node's type
// tells the widths apart.
#define INTEGER_LIST(code)                                                                           \
    R2(BT, BT, BT, code, 0), R2(TI, TI, TI, code, 0), R2(S, S, S, code, 0), R2(US, US, US, code, 0), \
        R2(I, I, I, code, 0), R2(UI, UI, UI, code, 0), R2(UB, UB, UB, code, 0), R2(BI, BI, BI, code, 0)
constexpr Rule kBitAnd[] = {R2(B, B, B, 52, 14), INTEGER_LIST(53)};
constexpr Rule kBitOr[] = {R2(B, B, B, 54, 14), INTEGER_LIST(55)};
constexpr Rule kBitXor[] = {R2(B, B, B, 56, 14), INTEGER_LIST(57)};
constexpr Rule kBitNot[] = {R1(B, B, 58, 14), R1(BT, BT, 59, 0), R1(TI, TI, 59, 0), R1(S, S, 59, 0),  R1(US, US, 59, 0),
                            R1(I, I, 59, 0),  R1(UI, UI, 59, 0), R1(UB, UB, 59, 0), R1(BI, BI, 59, 0)};
constexpr Rule kConcat[] = {R2(V, V, V, 60, 15)};
constexpr Rule kModulo[] = {R2(S, S, S, 61, 0), R2(I, I, I, 62, 0), R2(N, N, N, 63, 16)};
constexpr Rule kCast[] = {R1(A, A, 64, 17)};
constexpr Rule kLike[] = {R2(V, V, V, 65, 18)};
constexpr Rule kIsTrue[] = {R1(A, T, 66, 19)};
constexpr Rule kIsFalse[] = {R1(A, T, 67, 19)};
constexpr Rule kIsUnknown[] = {R1(A, T, 68, 19)};
constexpr Rule kIsNull[] = {R1(A, T, 69, 20)};
constexpr Rule kIn[] = {R2(A, A, T, 70, 21)};
// Used when a list already rewritten by rewriteInList is typed again. Its action copies type and
// length from the comparison chain and does not rewrite a second time.
constexpr Rule kInHolder[] = {R2(A, A, T, kCVRunInList, 24)};
constexpr Rule kUnaryPlus[] = {R1(A, A, 76, 27)};
#undef INTEGER_LIST
#undef R1
#undef R2

struct Group {
    const Rule* rules;
    size_t count;
};

// Takes the array by reference so the entry count comes from its type and follows the table when
// rules are added.
template <size_t K>
constexpr Group group(const Rule (&rules)[K]) {
    return {rules, K};
}

// Maps an operator to its rule table. An operator without one gets a null table with count 0, and
// callers must test for that before choosing, since the choosers fall back to rules[count - 1].
Group groupOf(uint8_t op) {
    switch (op) {
        case 2:
            return group(kNegate);
        case 3:
            return group(kBitNot);
        case 4:
            return group(kBitAnd);
        case 5:
            return group(kBitOr);
        case 6:
            return group(kBitXor);
        case 7:
            return group(kMultiply);
        case 8:
            return group(kDivide);
        case 9:
            return group(kModulo);
        case 10:
            return group(kAdd);
        case 11:
            return group(kSubtract);
        case 12:
            return group(kConcat);
        case 13:
            return group(kNot);
        case 14:
            return group(kAnd);
        case 15:
            return group(kOr);
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return group(kCompare);
        case 22:
            return group(kLike);
        case 24:
            return group(kIsFalse);
        case 26:
            return group(kIsNull);
        case 28:
            return group(kIsTrue);
        case 30:
            return group(kIsUnknown);
        case 32:
            return group(kIn);
        case 42:
            return group(kCast);
        case 43:
            return group(kUnaryPlus);
        case kCVOpInList:
            return group(kInHolder);
        default:
            return {nullptr, 0};
    }
}

// Accepts widening in either direction, so it matches more loosely than the test that ends the
// search in chooseBinary.
bool related(unsigned entryType, unsigned operandType) {
    return cvTypeWidensTo(entryType, operandType) || cvTypeWidensTo(operandType, entryType);
}

// Returns the first entry whose two types both pass cvTypeWidensTo against the operands. Failing
// that, it returns the last entry related to both operands, and failing that, the table's final
// entry. It never returns null for a non-empty table, so an unsuitable pair of types comes to
// light only when the action coerces or checks the operands.
const Rule* chooseBinary(const Group& g, unsigned a, unsigned b) {
    const Rule* candidate = nullptr;
    for (size_t i = 0; i < g.count; ++i) {
        const Rule& e = g.rules[i];
        if (e.arity != 2)
            continue;
        if (cvTypeWidensTo(e.first, a) && cvTypeWidensTo(e.second, b))
            return &e;
        // The search goes on after a partial match, because a full match further down must still
        // win.
        if (related(e.first, a) && related(e.second, b))
            candidate = &e;
    }
    return candidate != nullptr ? candidate : &g.rules[g.count - 1];
}

// Works like chooseBinary for one operand, except that the weaker match is tested only in the
// opposite direction, since the forward direction has already returned.
const Rule* chooseUnary(const Group& g, unsigned a) {
    const Rule* candidate = nullptr;
    for (size_t i = 0; i < g.count; ++i) {
        const Rule& e = g.rules[i];
        if (e.arity != 1)
            continue;
        if (cvTypeWidensTo(e.first, a))
            return &e;
        if (cvTypeWidensTo(a, e.first))
            candidate = &e;
    }
    return candidate != nullptr ? candidate : &g.rules[g.count - 1];
}

// Without a node, the error is placed at the position the statement has already recorded.
[[noreturn]] void fail(CVCompiler* compiler, int32_t code, const CVExprNode* at) {
    cvCompileFail(compiler->statement, code, at != nullptr ? at->position : compiler->statement->errorPosition);
}

// Reports with both type names as arguments and then throws here itself. The node at must not be
// null, because its position is read without a test.
[[noreturn]] void failCannotConvert(CVCompiler* compiler, unsigned sourceType, unsigned target, const CVExprNode* at) {
    const char* source = cvTypeName(sourceType);
    const char* name = cvTypeName(target);
    cvCompileReport(compiler->statement, kCVErrNotConvertible, at->position, source, std::strlen(source), name,
                    std::strlen(name));
    throw CVCompileAbort{};
}

// Accepts a missing node, whereas requireBoolean rejects one.
void requireValue(CVCompiler* compiler, const CVExprNode* node) {
    if (node != nullptr && cvIsBoolean(node))
        fail(compiler, kCVErrWrongKind, node);
}

void requireBoolean(CVCompiler* compiler, const CVExprNode* node) {
    if (node == nullptr || !cvIsBoolean(node))
        fail(compiler, kCVErrWrongKind, node);
}

void setBoolean(CVExprNode* node) {
    node->type = kCVTypeTruth;
    node->length = 1;
}

uint8_t clampPrecision(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// Precisions of both operands, for the NUMERIC actions.
struct NumericPair {
    unsigned p1, s1, p2, s2;
    uint16_t l1, l2;
};
// Splits each operand's packed size into precision and scale and also keeps the packed form. This
// must be read before the operands are coerced, because coercion can replace the nodes.
NumericPair numericPair(CVStatement* statement, CVOperator* node) {
    uint16_t l1 = node->first->Precision(statement), l2 = node->second->Precision(statement);
    return {
        cvNumericSizePrecision(l1), cvNumericSizeScale(l1), cvNumericSizePrecision(l2), cvNumericSizeScale(l2), l1, l2};
}

void applyAction(CVCompiler* compiler, CVOperator* node, const Rule* e, bool binary);

// A concatenation with a long operand holds the whole of both operands: a long binary when both are binary,
// else a long varchar. The long operands stay as they are (the evaluator reads them whole); the others are
// coerced to the short form of the result at their display width.
void typeLongConcatenation(CVCompiler* compiler, CVOperator* node) {
    auto binaryKind = [](uint8_t t) { return t == kCVBinary || t == kCVLongBinary; };
    bool binary = binaryKind(node->first->type) && binaryKind(node->second->type);
    uint8_t shortForm = binary ? kCVBinary : kCVVarchar;
    for (CVExprNode** link : {&node->first, &node->second}) {
        if (!cvIsLongType((*link)->type) && (*link)->type != shortForm)
            cvCoerceTo(compiler, link, shortForm, cvDisplayWidthOf(compiler->statement, *link));
    }
    node->type = binary ? kCVLongBinary : kCVLongVarchar;
    node->length = kCVLongDeclaredLength;
}

void rewriteInList(CVCompiler* compiler, CVOperator* node);

// Carries out one rule on a node: checks and coerces the operands, then sets type, length and
// run-time code. For a unary node binary is false and second must not be touched. Actions that
// delegate, 4 and 21, return early because the code they call has set runOpcode already.
void applyAction(CVCompiler* compiler, CVOperator* node, const Rule* e, bool binary) {
    CVStatement* st = compiler->statement;
    switch (e->action) {
        case 0:
            if (e->first != 0)
                cvCoerce(compiler, &node->first, e->first);
            if (binary && e->second != 0)
                cvCoerce(compiler, &node->second, e->second);
            node->type = e->result;
            // A binary result takes the default length of its type, while a unary result keeps the
            // operand's length after coercion.
            node->length = binary ? cvDefaultLength(e->result) : node->first->length;
            break;
        case 1: {
            // The packed precision is read before the coercion and kept for the result, since
            // changing the sign needs no further digits.
            uint16_t p = node->first->Precision(st);
            cvCoerceTo(compiler, &node->first, e->result, p);
            node->type = e->result;
            node->length = p;
            break;
        }
        case 2: {
            CVExprNode* a = node->first;
            CVExprNode* b = node->second;
            requireValue(compiler, a);
            requireValue(compiler, b);
            if (cvIsLongType(a->type))
                fail(compiler, kCVErrNotSupported, a);
            if (cvIsLongType(b->type))
                fail(compiler, kCVErrNotSupported, b);
            // Operands of equal type are compared as they are, even when their lengths differ.
            if (a->type != b->type) {
                // An untyped NULL literal has no type to search a common one with, so it is
                // matched to the other side without a conversion.
                bool nullA = a->kind == kCVNodeConstant && a->type == 0;
                bool nullB = b->kind == kCVNodeConstant && b->type == 0;
                if (nullA) {
                    cvCopyTypeAndLength(b, a);
                } else if (nullB) {
                    cvCopyTypeAndLength(a, b);
                } else {
                    uint16_t length = 0;
                    // Each side is then converted on its own: cvCoerceForCompare leaves an operand
                    // alone when it already has the common type or when that type is varchar.
                    auto type = static_cast<uint8_t>(
                        cvCommonTypeAndLength(st, a->type, b->type, a->length, b->length, &length, node->position));
                    cvCoerceForCompare(compiler, &node->first, type, length);
                    cvCoerceForCompare(compiler, &node->second, type, length);
                }
            }
            setBoolean(node);
            break;
        }
        case 3:
            requireBoolean(compiler, node->first);
            if (binary)
                requireBoolean(compiler, node->second);
            setBoolean(node);
            break;
        case 4: {
            // Mirror entry: operands swapped, then the entry before it applies.
            CVExprNode* t = node->first;
            node->first = node->second;
            node->second = t;
            applyAction(compiler, node, e - 1, binary);
            return;
        }
        case 5:
        case 7: {
            // Rules with these two actions exist only to be refused. The operand blamed is the one
            // whose entry type is not the wanted one, so for an entry with the wanted type on the
            // left the right operand is reported.
            uint8_t wanted = e->action == 5 ? kCVTime : kCVTimestampType;
            CVExprNode* bad = e->first != wanted ? node->first : node->second;
            failCannotConvert(compiler, bad->type, wanted, bad);
        }
        case 6:
            cvCoerce(compiler, &node->first, kCVTimestampType);
            // Whichever entry led here, V or N on the right, the second operand is converted to
            // NUMERIC, with the size its own Precision gives.
            cvCoerceTo(compiler, &node->second, kCVNumeric, node->second->Precision(st));
            node->type = e->result;
            node->length = cvDefaultLength(e->result);
            break;
        case 8:
        case 9:
        case 10: {
            // Mixed operands are raised to one type that both sides share, so the run-time code of
            // the matching unmixed rule can be used.
            uint8_t to = e->action == 8 ? kCVBigint : e->action == 9 ? kCVInteger : kCVDouble;
            cvCoerce(compiler, &node->first, to);
            cvCoerce(compiler, &node->second, to);
            node->type = e->action == 10 ? static_cast<uint8_t>(kCVDouble) : e->result;
            node->length = cvDefaultLength(node->type);
            break;
        }
        case 11:
        case 12:
        case 13: {
            NumericPair n = numericPair(st, node);
            unsigned precision, scale;
            // Addition and subtraction keep the larger scale and the larger count of integer
            // digits, plus one digit for a carry. NUMERIC(10,2) + NUMERIC(8,4) has scale 4 and
            // integer digits 8 and 4, which gives precision 8 + 4 + 1 = 13.
            if (e->action == 11) {
                scale = n.s1 > n.s2 ? n.s1 : n.s2;
                int i1 = static_cast<int>(n.p1) - static_cast<int>(n.s1);
                int i2 = static_cast<int>(n.p2) - static_cast<int>(n.s2);
                precision = clampPrecision((i1 > i2 ? i1 : i2) + static_cast<int>(scale) + 1);
            } else if (e->action == 12) {
                // A product needs the digits of both factors: (10,2) times (8,4) gives precision
                // 18 and scale 6.
                precision = clampPrecision(static_cast<int>(n.p1 + n.p2));
                scale = clampPrecision(static_cast<int>(n.s1 + n.s2));
            } else {
                // For (10,2) divided by (8,4) the scale is 8 + 2 - 4 + 1 = 7 and the precision is
                // 10 + 8 + 1 = 19.
                scale = clampPrecision(static_cast<int>(n.p2 + n.s1) - static_cast<int>(n.s2) + 1);
                precision = clampPrecision(static_cast<int>(n.p1 + n.p2 + 1));
            }
            // Each operand is converted at its own precision and scale, not at the result's, which
            // goes on the node alone.
            cvCoerceTo(compiler, &node->first, e->first, n.l1);
            cvCoerceTo(compiler, &node->second, e->second, n.l2);
            node->type = e->result;
            node->length = cvNumericSize(precision, scale);
            break;
        }
        case 14: {
            if (node->first->type != kCVBinary)
                cvCoerce(compiler, &node->first, kCVBinary);
            // The length is read after the coercion, since a converted operand has a new one. The
            // result is as long as the longer operand, so lengths 4 and 8 give 8.
            uint16_t length = node->first->length;
            if (binary) {
                if (node->second->type != kCVBinary)
                    cvCoerce(compiler, &node->second, kCVBinary);
                if (node->second->length > length)
                    length = node->second->length;
            }
            node->type = kCVBinary;
            node->length = length;
            break;
        }
        case 15: {
            requireValue(compiler, node->first);
            requireValue(compiler, node->second);
            if (cvIsLongType(node->first->type) || cvIsLongType(node->second->type)) {
                typeLongConcatenation(compiler, node);
                break;
            }
            // Both widths are taken before either operand is converted, because the conversion
            // replaces the node they are measured on.
            uint16_t l1 = cvDisplayWidthOf(st, node->first), l2 = cvDisplayWidthOf(st, node->second);
            if (e->result == kCVVarchar) {
                cvCoerceTo(compiler, &node->first, kCVVarchar, l1);
                cvCoerceTo(compiler, &node->second, kCVVarchar, l2);
            }
            // The sum is formed in 32 bits so that it cannot wrap before the limit applies: 20000
            // + 20000 gives 32767.
            uint32_t total = uint32_t{l1} + l2;
            node->type = e->result;
            node->length = static_cast<uint16_t>(total > 32767 ? 32767 : total);
            break;
        }
        case 16: {
            // Both packed sizes are saved first, because the result's size is computed from the
            // operands as they were before conversion.
            uint16_t l1 = node->first->Precision(st), l2 = node->second->Precision(st);
            cvCoerceTo(compiler, &node->first, kCVNumeric, l1);
            cvCoerceTo(compiler, &node->second, kCVNumeric, l2);
            node->type = kCVNumeric;
            node->length = cvNumericResultOfMod(l1, l2);
            break;
        }
        case 17: {
            requireValue(compiler, node->first);
            // The target type is already on the node when it gets here. The operand is only
            // checked, not coerced, since the cast itself is the conversion.
            if (cvIsLongType(node->type))
                failCannotConvert(compiler, node->first->type, node->type, node);
            // Length 0 means that none was given. A varchar target then takes the operand's
            // display width and an unsized type its default, while other sized types keep 0.
            if (node->length == 0) {
                if (node->type == kCVVarchar)
                    node->length = cvDisplayWidthOf(st, node->first);
                else if (!cvIsSizedType(node->type))
                    node->length = cvDefaultLength(node->type);
            }
            break;
        }
        case 18:
            requireValue(compiler, node->first);
            requireValue(compiler, node->second);
            // A marker typed by its context (the pattern's length) keeps that length. A long varchar is
            // matched over its whole length, as it is stored.
            if (node->first->type != e->first && (node->first->type & 0x1F) != kCVLongVarchar)
                cvCoerce(compiler, &node->first, e->first);
            if (node->second->type != e->second)
                cvCoerce(compiler, &node->second, e->second);
            setBoolean(node);
            break;
        case 19:
            requireBoolean(compiler, node->first);
            setBoolean(node);
            break;
        case 20:
            requireValue(compiler, node->first);
            setBoolean(node);
            break;
        case 21:
            rewriteInList(compiler, node);
            return;
        case 24:
            // The chain in second was typed when the list was rewritten, so its type and length
            // are simply taken over.
            node->type = node->second->type;
            node->length = node->second->length;
            break;
        default:
            break;
    }
    // Set last, after the checks that can throw. A non-zero value also tells CVOperator::Resolve
    // that the node is finished.
    node->runOpcode = e->code;
}

// Turns x IN (1, 2, 3) into x = 1 OR (x = 2 OR x = 3) and hangs that chain under the node in place
// of the list. x itself stays in first. Every comparison is typed separately, so elements of
// different types each find their own common type with x. Through cvTypeBinary this calls
// applyAction again, but only for the equalities it has built.
void rewriteInList(CVCompiler* compiler, CVOperator* node) {
    CVStatement* st = compiler->statement;
    CVExprNode* x = node->first;
    requireValue(compiler, x);
    CVExprNode* chain = nullptr;
    // Address of the link the next comparison goes into: at first the chain itself, later the open
    // second operand of the newest OR.
    CVExprNode** hole = &chain;
    for (auto* item = static_cast<CVListItem*>(node->second); item != nullptr; item = item->Next()) {
        CVExprNode* element = item->kind == kCVNodeListItem ? item->first : item;
        requireValue(compiler, element);
        // Each comparison needs an operand link of its own, because typing may put a conversion
        // there. cvShareOf supplies a copy or an alias, so x in node->first is not affected.
        CVOperator* cmp = cvNewNode<CVOperator>(st, kCVOpEqual, cvShareOf(st, x), element, element->position);
        // A marker is typed by the equality it stands in, as in x = ?.
        if (cvIsParameterMarker(element))
            cvTypeHostFromContext(static_cast<CVHostVariable*>(element), x, cmp);
        cvTypeBinary(compiler, cmp);
        if (item->Next() == nullptr) {
            *hole = cmp;
        } else {
            CVOperator* orNode = cvNewNode<CVOperator>(st, kCVOpOr, cmp, nullptr, element->position);
            // The OR is finished by hand, with the code 8 that the kOr rule carries, because its
            // second operand is still empty and typing it would read that operand.
            setBoolean(orNode);
            orNode->runOpcode = 8;
            *hole = orNode;
            hole = &orNode->second;
        }
        if (item->kind != kCVNodeListItem)
            break;
    }
    // Changing the operator moves the node to the kInHolder table, so typing it again leaves the
    // chain as it is.
    node->op = kCVOpInList;
    node->second = chain;
    node->type = chain->type;
    node->length = chain->length;
    node->runOpcode = kCVRunInList;
    // Called last, when the node already holds the typed chain and its final operator.
    node->inListSet = cvMakeInListSet(st, node);
}

// With c on the right: does "F cmp c" ask whether F is true?
bool asksTrue(uint8_t op, int32_t c, bool constantOnRight) {
    // This relies on F yielding just 0 or 1. F > 0, F <> 0, F >= 1 and F = 1 then ask for true,
    // and with the constant on the left the inequalities turn round: 0 < F and 1 <= F. Forms such
    // as F = 0 ask for false and are refused.
    if (constantOnRight)
        return (c == 0 && (op == kCVOpGreater || op == kCVOpNotEqual)) ||
               (c == 1 && (op == kCVOpGreaterEqual || op == kCVOpEqual));
    return (c == 0 && (op == kCVOpLess || op == kCVOpNotEqual)) ||
           (c == 1 && (op == kCVOpLessEqual || op == kCVOpEqual));
}

// Returns 0xFFFF for anything that is not a call through a function reference, so that number
// cannot serve as a real function id here.
uint16_t calledFunctionId(const CVExprNode* node) {
    if (node->kind != kCVNodeOperator || (node->op != kCVOpCall && node->op != kCVOpCallDistinct))
        return 0xFFFF;
    const CVExprNode* ref = static_cast<const CVOperator*>(node)->first;
    if (ref == nullptr || ref->kind != kCVNodeFunctionRef)
        return 0xFFFF;
    return static_cast<const CVFunctionRef*>(ref)->functionId;
}

// The index counts from 0. The result is the argument's expression, not its list item, and is null
// when the call has fewer arguments.
CVExprNode* argumentAt(CVExprNode* call, int index) {
    auto* item = static_cast<CVListItem*>(static_cast<CVOperator*>(call)->second);
    for (int i = 0; item != nullptr && i < index; ++i)
        item = item->Next();
    return item != nullptr ? item->first : nullptr;
}

// st_equals(a, b) = 1 becomes a = b; st_intersectsrect(g, low, high) = 1 gains the range g >= low AND
// g <= high that an index can use. Returns the replacement, or null when the comparison is not of that form.
CVExprNode* spatialRewrite(CVCompiler* compiler, CVOperator* node) {
    // The range test relies on the comparison operators having consecutive codes from kCVOpGreater
    // to kCVOpNotEqual.
    if (node->op < kCVOpGreater || node->op > kCVOpNotEqual)
        return nullptr;
    int32_t c = 0;
    CVExprNode* f = nullptr;
    bool right = false;
    // The constant on the right is tried first. The side is remembered because it decides which
    // way asksTrue reads an inequality.
    if (cvIntegerConstantValue(node->second, &c)) {
        f = node->first;
        right = true;
    } else if (cvIntegerConstantValue(node->first, &c)) {
        f = node->second;
    } else {
        return nullptr;
    }
    uint16_t id = calledFunctionId(f);
    if (id == 0xFFFF || !asksTrue(node->op, c, right))
        return nullptr;
    CVStatement* st = compiler->statement;
    if (id == kCVFnStEquals) {
        // The comparison node is reused, so st_equals(a, b) = 1 turns into a = b in place. The
        // caller gets the same pointer back and has nothing to replace.
        node->op = kCVOpEqual;
        node->first = argumentAt(f, 0);
        node->second = argumentAt(f, 1);
        cvTypeBinary(compiler, node);
        return node;
    }
    if (id != kCVFnStIntersectsRect || argumentAt(f, 2) == nullptr)
        return nullptr;
    CVExprNode* g = argumentAt(f, 0);
    // Both range conditions are typed here, because they are new nodes made while their parent is
    // being resolved. g is used directly in the first and through cvShareOf in the second.
    CVOperator* low = cvNewNode<CVOperator>(st, kCVOpGreaterEqual, g, argumentAt(f, 1), node->position);
    CVOperator* high = cvNewNode<CVOperator>(st, kCVOpLessEqual, cvShareOf(st, g), argumentAt(f, 2), node->position);
    cvTypeBinary(compiler, low);
    cvTypeBinary(compiler, high);
    CVOperator* range = cvNewNode<CVOperator>(st, kCVOpAnd, low, high, node->position);
    setBoolean(range);
    // 7 is the code of the kAnd rule. Being non-zero, it makes Resolve leave this node alone.
    range->runOpcode = 7;
    // The original test is kept and typed as well: the range is an added condition and does not
    // replace it.
    cvTypeBinary(compiler, node);
    CVOperator* both = cvNewNode<CVOperator>(st, kCVOpAnd, node, range, node->position);
    setBoolean(both);
    both->runOpcode = 7;
    return both;
}

// Once cvCoerceTo has given such a constant a non-zero type, it no longer counts as an untyped
// NULL.
bool constantIsNullLiteral(const CVExprNode* node) {
    return node->kind == kCVNodeConstant && node->type == 0;
}

// Converts a constant now. The conversion posts into the request, so it runs against a private error block
// and the result is moved into the statement: the compile's own error exit reports it.
CVExprNode* foldConstant(CVCompiler* compiler, CVConstant* constant, uint8_t type, uint16_t length) {
    CVStatement* st = compiler->statement;
    CVCurrent& current = cvCurrent();
    // All the error state that the conversion may change is saved here and put back below before
    // the result is examined, so the request looks untouched on success and on failure alike.
    CVContext* saved = current.context;
    uint8_t savedPosted = current.errorPosted;
    uint8_t savedCount = current.errorCount;
    CVError savedPrevious = current.previousError;
    CVContext scratch;
    scratch.Init();
    current.context = &scratch;
    current.errorPosted = 0;

    CVValue source;
    source.Set(st->tempTableId, constant->value, constant->type, constant->length);
    CVValue converted(type, length);
    // The conversion is skipped when loading the source value has already posted an error, so that
    // first error is the one reported.
    if (scratch.sqlcode >= 0)
        CVValue::ConvertTo(&converted, source);

    current.context = saved;
    current.errorPosted = savedPosted;
    current.errorCount = savedCount;
    current.previousError = savedPrevious;
    if (scratch.sqlcode < 0) {
        CVError block;
        block.CopyFromContext(&scratch);
        // An error already in the statement wins over this one. The block's position is one higher
        // than the statement's: a constant at offset 17 is recorded as 17 in errorPosition and as
        // 18 in the block.
        if (st->error.sqlcode >= 0) {
            st->error = block;
            st->errorPosition = constant->position;
            st->error.errorPosition = constant->position + 1;
        }
        throw CVCompileAbort{};
    }
    size_t size = converted.StorageSize();
    return CVConstant::Create(st, constant->position, type, length, converted.data, size);
}

// A negated literal becomes a constant (-7 is a constant of precision 1); a negation that overflows is
// left to run time, where it reports -158.
CVExprNode* foldNegation(CVCompiler* compiler, CVUnaryOp* node) {
    CVExprNode* operand = node->first;
    if (operand->kind != kCVNodeConstant || (operand->flags & (kCVNodeNull | kCVNodeBit3)))
        return nullptr;
    const uint8_t* v = static_cast<CVConstant*>(operand)->value;
    uint8_t bytes[sizeof(CVNumeric)] = {};
    size_t size = 0;
    switch (node->runOpcode) {
        case 0: {
            int16_t x;
            std::memcpy(&x, v, 2);
            // The smallest value has no positive counterpart of the same width, since -(-32768)
            // does not fit in 16 bits. The wider cases below have the same limit.
            if (x == INT16_MIN)
                return nullptr;
            x = static_cast<int16_t>(-x);
            std::memcpy(bytes, &x, size = 2);
            break;
        }
        case 1: {
            int32_t x;
            std::memcpy(&x, v, 4);
            if (x == INT32_MIN)
                return nullptr;
            x = -x;
            std::memcpy(bytes, &x, size = 4);
            break;
        }
        case 2: {
            int64_t x;
            std::memcpy(&x, v, 8);
            if (x == INT64_MIN)
                return nullptr;
            x = -x;
            std::memcpy(bytes, &x, size = 8);
            break;
        }
        case 3: {
            CVNumeric n = cvNumericLoad(v);
            cvNumericNegate(&n, n);
            // A literal's precision can ask for more storage than a loaded value's digits take.
            size = cvTypeStorageSize(kCVNumeric, node->length);
            std::vector<uint8_t> storage(size);
            cvNumericStore(n, storage.data(), size);
            return CVConstant::Create(compiler->statement, node->position, node->type, node->length, storage.data(),
                                      size);
        }
        case 4: {
            float x;
            std::memcpy(&x, v, 4);
            x = -x;
            std::memcpy(bytes, &x, size = 4);
            break;
        }
        case 5: {
            double x;
            std::memcpy(&x, v, 8);
            x = -x;
            std::memcpy(bytes, &x, size = 8);
            break;
        }
        default:
            return nullptr;
    }
    return CVConstant::Create(compiler->statement, node->position, node->type, node->length, bytes, size);
}

}  // namespace

bool cvIsBoolean(const CVExprNode* node) {
    return node != nullptr && node->type == kCVTypeTruth;
}

bool cvIsParameterMarker(const CVExprNode* node) {
    return node != nullptr && node->kind == kCVNodeHostVariable;
}

bool cvIsIntegerConstant(const CVExprNode* node) {
    return node != nullptr && node->kind == kCVNodeConstant && cvIsIntegerType(node->type);
}

// Leaves value untouched when it returns false. That happens for NULL, for unsigned values from
// 2147483648 upwards, and for integer types without a case here, so a caller cannot take false to
// mean that the node is no integer constant.
bool cvIntegerConstantValue(const CVExprNode* node, int32_t* value) {
    if (!cvIsIntegerConstant(node) || (node->flags & kCVNodeNull))
        return false;
    const uint8_t* v = static_cast<const CVConstant*>(node)->value;
    switch (node->type) {
        case kCVTinyint:
        case kCVBit:
            *value = v[0];
            return true;
        case kCVUnsignedSmallint: {
            uint16_t x;
            std::memcpy(&x, v, 2);
            *value = x;
            return true;
        }
        case kCVSmallint: {
            int16_t x;
            std::memcpy(&x, v, 2);
            *value = x;
            return true;
        }
        case kCVInteger:
            std::memcpy(value, v, 4);
            return true;
        case kCVUnsignedInt: {
            uint32_t x;
            std::memcpy(&x, v, 4);
            if (x >= 0x80000000u)
                return false;
            *value = static_cast<int32_t>(x);
            return true;
        }
        default:
            return false;
    }
}

// The remainder needs the divisor's integer digits and the larger of the two scales. With a
// divisor scale at least as large, the divisor's size already fits. Otherwise (10,4) modulo (5,2)
// gives precision 5 + 4 - 2 = 7 and scale 4, keeping three integer digits.
uint16_t cvNumericResultOfMod(uint16_t first, uint16_t second) {
    unsigned s1 = cvNumericSizeScale(first);
    unsigned p2 = cvNumericSizePrecision(second), s2 = cvNumericSizeScale(second);
    if (s1 <= s2)
        return second;
    return cvFitNumeric(cvNumericSize((p2 + s1 - s2) & 0xFF, s1));
}

// The resolver is optional and receives the link, so it can put another node in place. Callers
// must read the child again afterwards.
void cvResolveNamesIn(CVCompiler* compiler, CVExprNode** link) {
    if (compiler->resolveNames != nullptr && *link != nullptr)
        compiler->resolveNames(compiler, link);
}

uint16_t cvCoerceLength(CVStatement* statement, CVExprNode* node, uint8_t type) {
    // A marker has no value to measure, so it gets a general size: the configured precision and
    // scale for NUMERIC, and 2000 for varchar and binary.
    if (cvIsParameterMarker(node)) {
        switch (type) {
            case kCVNumeric: {
                const CVValueOptions& options = cvValueOptions();
                return cvNumericSize(options.precision, options.scale);
            }
            case kCVVarchar:
            case kCVBinary:
                return 2000;
            case kCVLongVarchar:
            case kCVLongBinary:
            case kCVGeometry:
                return 0;
            default:
                return 32;
        }
    }
    switch (type) {
        case kCVNumeric:
        case kCVGeometry:
            return node->Precision(statement);
        case kCVVarchar:
        case kCVBinary:
            return cvDisplayWidthOf(statement, node);
        case kCVLongVarchar:
        case kCVLongBinary:
            return 0;
        default:
            return 32;
    }
}

// The result is a new node, and the caller must store it in place of the old one. A cast made here
// gets type, length and code directly and needs no typing of its own. Folding a constant can throw
// when its value does not convert.
CVExprNode* cvMakeConversion(CVCompiler* compiler, CVExprNode* node, uint8_t type, uint16_t length) {
    if (node->kind == kCVNodeConstant && !(node->flags & kCVNodeBit3))
        return foldConstant(compiler, static_cast<CVConstant*>(node), type, length);
    CVUnaryOp* cast = cvNewNode<CVUnaryOp>(compiler->statement, kCVOpCast, node, node->position);
    cast->type = type;
    cast->length = length;
    cast->runOpcode = kCVRunConvert;
    // The flag has to move up to the cast, because parents look only at the flags of their direct
    // operands.
    if (node->flags & kCVNodeGroupLevel)
        cast->flags |= kCVNodeGroupLevel;
    return cast;
}

// Gives the expression in the link exactly this type and length. The link may hold a different
// node afterwards, so pointers read from it earlier are out of date. Node kinds not listed in the
// switch cannot be converted and are reported as not supported.
void cvCoerceTo(CVCompiler* compiler, CVExprNode** link, uint8_t type, uint16_t length) {
    CVExprNode* n = *link;
    switch (n->kind) {
        case kCVNodeValueRef:
        case kCVNodeCase:
        case kCVNodeListItem:
        case kCVNodeUnary:
        case kCVNodeOperator:
        case kCVNodeColumnRef:
        case kCVNodeSubqueryColumn:
        case kCVNodeAlias:
        case kCVNodeSubqueryPredicate:
        case kCVNodeFunctionRef:
        case kCVNodeConstant:
        case kCVNodeHostVariable:
            break;
        default:
            fail(compiler, kCVErrNotSupported, n);
    }
    // A marker takes the wanted type itself, with no cast above it. A later coercion simply
    // overwrites an earlier one.
    if (n->kind == kCVNodeHostVariable) {
        n->type = type;
        n->length = length;
        return;
    }
    // An untyped NULL is also changed in place, with length 0, so there is no value for
    // foldConstant to convert.
    if (constantIsNullLiteral(n)) {
        n->type = type;
        n->length = 0;
        return;
    }
    if (n->type == type && n->length == length)
        return;
    // Checked only when a conversion is really needed, so a truth value that already has the
    // wanted type and length passes.
    requireValue(compiler, n);
    *link = cvMakeConversion(compiler, n, type, length);
}

// For types whose length follows from the type: an operand of the right type is accepted whatever
// its length says. A marker always goes on, because the type it shows may come from its context.
void cvCoerceFixed(CVCompiler* compiler, CVExprNode** link, uint8_t type) {
    CVExprNode* n = *link;
    if (!cvIsParameterMarker(n) && n->type == type)
        return;
    if (n->kind == kCVNodeConstant && n->type == kCVVarchar && type == kCVVarchar)
        return;
    cvCoerceTo(compiler, link, type, cvDefaultLength(type));
}

// Sized types need a length worked out from the operand, while the others use the default length
// of the type.
void cvCoerce(CVCompiler* compiler, CVExprNode** link, uint8_t type) {
    if (cvIsSizedType(type))
        cvCoerceTo(compiler, link, type, cvCoerceLength(compiler->statement, *link, type));
    else
        cvCoerceFixed(compiler, link, type);
}

void cvCoerceForCompare(CVCompiler* compiler, CVExprNode** link, uint8_t type, uint16_t length) {
    CVExprNode* n = *link;
    // A varchar target leaves the operand with its own type, so after typing the two sides of a
    // comparison may still differ in type.
    if (n->type == type || type == kCVVarchar)
        return;
    if (!cvIsSizedType(type))
        cvCoerceFixed(compiler, link, type);
    else if (type == kCVNumeric)
        cvCoerceTo(compiler, link, type, n->Precision(compiler->statement));
    else
        cvCoerceTo(compiler, link, type, length);
}

// The current type and length are passed separately from the node. For unsized types the length
// plays no part, while for sized ones a difference in length alone is enough to convert.
void cvCoerceChecked(CVCompiler* compiler, CVExprNode** link, uint8_t currentType, uint16_t currentLength, uint8_t type,
                     uint16_t length) {
    bool marker = cvIsParameterMarker(*link);
    if (!cvIsSizedType(type)) {
        if (!marker && currentType == type)
            return;
        cvCoerceFixed(compiler, link, type);
        return;
    }
    if (!marker && (type == kCVNumeric || type == kCVVarchar || type == kCVBinary) && currentType == type &&
        currentLength == length)
        return;
    cvCoerceTo(compiler, link, type, length);
}

void cvCoerceArgument(CVCompiler* compiler, CVListItem* item, uint8_t type) {
    // Type 0 puts no demand on the argument, which then stays as it is, as does a missing one.
    if (type == 0 || item->first == nullptr)
        return;
    uint16_t length = cvIsSizedType(type) ? cvCoerceLength(compiler->statement, item->first, type) : 0;
    cvCoerceChecked(compiler, &item->first, item->first->type, item->first->length, type, length);
    // The item repeats its expression's type and length, so it must be brought up to date after
    // the expression was converted or replaced.
    item->type = item->first->type;
    item->length = item->first->length;
}

// A marker takes the type and length of the operand opposite. Only varchar lengths are adjusted
// further, and only when the operator is given, so passing null for op gives a plain copy.
void cvTypeHostFromContext(CVHostVariable* host, CVExprNode* other, CVOperator* op) {
    host->type = other->type;
    host->length = other->length;
    if (other->type != kCVVarchar || op == nullptr)
        return;
    if (op->op >= kCVOpGreater && op->op <= kCVOpNotEqual) {
        // One byte more than the other side, so that a value too long by one is not cut into a
        // false match: against a varchar of 20 the marker gets 21. From 1999 on the length stays
        // as it is.
        if (other->length < 1999)
            host->length = static_cast<uint16_t>(other->length + 1);
    } else if (op->op == kCVOpConcat) {
        host->length = 256;
    } else if (op->op == kCVOpLike && op->second == host) {
        // A pattern may need more room than the text it is matched against, so it gets twice the
        // length, up to 256: 40 gives 80 and 200 gives 256.
        uint32_t twice = uint32_t{other->length} * 2;
        host->length = static_cast<uint16_t>(twice > 256 ? 256 : twice);
    }
}

// Both operands must be present and already typed. The operands may be replaced by conversions,
// and with a mirrored rule they may also change sides.
void cvTypeBinary(CVCompiler* compiler, CVOperator* node) {
    Group g = groupOf(node->op);
    if (g.rules == nullptr)
        fail(compiler, kCVErrNotSupported, node);
    const Rule* e = chooseBinary(g, node->first->type, node->second->type);
    applyAction(compiler, node, e, true);
}

void cvTypeUnary(CVCompiler* compiler, CVUnaryOp* node) {
    Group g = groupOf(node->op);
    if (g.rules == nullptr)
        fail(compiler, kCVErrNotSupported, node);
    const Rule* e = chooseUnary(g, node->first->type);
    applyAction(compiler, node, e, false);
}

// Resolve of the operator family ----------------------------------------------------------------------

CVExprNode* CVOperator::Resolve(CVCompiler* compiler) {
    // The early exits come before any child is touched: a qualified name is not typed here, and a
    // call is typed from the function table.
    if (op == kCVOpQualified)
        return this;
    if (op == kCVOpCall || op == kCVOpCallDistinct)
        return cvTypeFunctionCall(compiler, this);
    if (runOpcode != 0 || op == 45)
        return this;  // typed already (a rewrite resolved it)
    // Names come first because they may replace the operands. The marker tests and the typing
    // below depend on the final nodes.
    cvResolveNamesIn(compiler, &first);
    cvResolveNamesIn(compiler, &second);
    if (first == nullptr || second == nullptr)
        fail(compiler, kCVErrSyntax, this);
    bool markerA = cvIsParameterMarker(first), markerB = cvIsParameterMarker(second);
    // Two markers give each other no type, so ? = ? is refused.
    if (markerA && markerB)
        fail(compiler, kCVErrWrongKind, second);
    if (markerA)
        cvTypeHostFromContext(static_cast<CVHostVariable*>(first), second, this);
    else if (markerB)
        cvTypeHostFromContext(static_cast<CVHostVariable*>(second), first, this);
    if (op == kCVOpAdd) {
        // The kAdd table has no entry for two texts, so + has to become a concatenation before the
        // rule is chosen. Markers were typed just above, so 'abc' + ? is recognized as well.
        auto text = [](uint8_t t) { return t == kCVVarchar || t == kCVUniqueIdentifier; };
        if (text(first->type) && text(second->type))
            op = kCVOpConcat;
    }
    if (CVExprNode* rewritten = spatialRewrite(compiler, this); rewritten != nullptr)
        return rewritten;
    cvTypeBinary(compiler, this);
    // Read after typing, when the operands may be cast nodes. cvMakeConversion passes the flag on
    // to those.
    if ((first->flags | second->flags) & kCVNodeGroupLevel)
        flags |= kCVNodeGroupLevel;
    return this;
}

CVExprNode* CVUnaryOp::Resolve(CVCompiler* compiler) {
    cvResolveNamesIn(compiler, &first);
    if (first == nullptr)
        fail(compiler, kCVErrSyntax, this);
    if (cvIsParameterMarker(first)) {
        // Only a cast states a type of its own, which the marker can then take. Under other unary
        // operators nothing would type it.
        if (op != kCVOpCast)
            fail(compiler, kCVErrWrongKind, first);
        first->type = type;
        first->length = length;
    }
    cvTypeUnary(compiler, this);
    if (first->flags & kCVNodeGroupLevel)
        flags |= kCVNodeGroupLevel;
    // Folding waits until typing has converted the operand and set the run-time code it switches
    // on.
    if (op == kCVOpNegate)
        if (CVExprNode* folded = foldNegation(compiler, this); folded != nullptr)
            return folded;
    return this;
}

CVExprNode* CVListItem::Resolve(CVCompiler* compiler) {
    if (op == kCVOpDistinctList)
        fail(compiler, kCVErrWrongKind, this);
    if (op != kCVOpParenList && op != kCVOpSequence)
        fail(compiler, kCVErrNotSupported, this);
    // In a query, a bare marker as an element of such a list has nothing to take a type from.
    if (op == kCVOpSequence && cvIsParameterMarker(first) && compiler->statement->kind == kCVStmtQuery)
        fail(compiler, kCVErrWrongKind, first);
    cvResolveNamesIn(compiler, &first);
    if (first != nullptr) {
        type = first->type;
        length = first->length;
        // The bits under 0x70 are replaced by the expression's, and the item's other flag bits are
        // kept.
        flags = static_cast<uint8_t>((flags & ~0x70) | (first->flags & 0x70));
    }
    runOpcode = kCVRunCast;
    return this;
}

CVExprNode* CVCaseExpr::Resolve(CVCompiler* compiler) {
    // The WHENs after the first are CASE nodes in the else branch, each resolved from here.
    cvCompileStackCheck(this);
    CVStatement* st = compiler->statement;
    if (first == nullptr && caseOperand != nullptr) {
        // Later WHEN of a simple CASE: the operand of the first WHEN compared with this WHEN's value.
        CVExprNode* operand = caseOperand;
        if (operand->kind == kCVNodeCase && static_cast<CVCaseExpr*>(operand)->first != nullptr &&
            static_cast<CVCaseExpr*>(operand)->first->kind == kCVNodeOperator)
            operand = static_cast<CVOperator*>(static_cast<CVCaseExpr*>(operand)->first)->first;
        // For CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' END the second WHEN arrives without a
        // condition and gets x = 2 here. x is shared through cvShareOf, because it still belongs
        // to the first WHEN.
        first = cvNewNode<CVOperator>(st, kCVOpEqual, cvShareOf(st, operand), caseValue, caseValue->position);
        // The value now lives in the condition; the links would otherwise reach it twice.
        caseValue = nullptr;
        caseOperand = nullptr;
        // The new comparison was not part of the tree when the walk started, so it is resolved
        // here explicitly.
        cvResolveTree(compiler, &first);
    }
    cvResolveNamesIn(compiler, &first);
    if (!cvIsBoolean(first))
        fail(compiler, kCVErrSyntax, first != nullptr ? first : this);
    cvResolveTree(compiler, &thenValue);
    if (cvIsBoolean(thenValue))
        fail(compiler, kCVErrSyntax, thenValue);
    if (elseValue != nullptr) {
        // A further WHEN is resolved in this call, so by the time the common type is sought, the
        // else side already stands for all the branches after this one.
        cvResolveTree(compiler, &elseValue);
        if (cvIsBoolean(elseValue))
            fail(compiler, kCVErrSyntax, elseValue);
        uint16_t commonLength = 0;
        auto common = static_cast<uint8_t>(cvCommonTypeAndLength(
            st, thenValue->type, elseValue->type, thenValue->length, elseValue->length, &commonLength, position));
        // Both branches are converted to the common type, since either of them can be the result.
        // Without an ELSE, the THEN value alone gives type and length.
        cvCoerceChecked(compiler, &thenValue, thenValue->type, thenValue->length, common, commonLength);
        cvCoerceChecked(compiler, &elseValue, elseValue->type, elseValue->length, common, commonLength);
        type = common;
        length = commonLength;
    } else {
        type = thenValue->type;
        length = thenValue->length;
    }
    if ((thenValue->flags | (elseValue != nullptr ? elseValue->flags : 0) | first->flags) & kCVNodeGroupLevel)
        flags |= kCVNodeGroupLevel;
    return this;
}

// A marker is left untyped here. The node that contains it gives it a type from the context.
CVExprNode* CVHostVariable::Resolve(CVCompiler* compiler) {
    if (compiler->statement->kind == kCVStmtCreatePublication)
        fail(compiler, kCVErrSyntax, this);
    return this;
}

// Only type and length are copied, so the target must have been resolved before the alias.
CVExprNode* CVAlias::Resolve(CVCompiler*) {
    if (target != nullptr) {
        type = target->type;
        length = target->length;
    }
    return this;
}

CVExprNode* CVScalarSubquery::Resolve(CVCompiler* compiler) {
    // Sub-queries are compiled by the statement compiler over the plan tree; without it they cannot stand.
    if (compiler->compileSubquery == nullptr)
        fail(compiler, kCVErrNotSupported, this);
    // Has to run first, because the block's items and their types are read right after it. A
    // scalar sub-query must then have exactly one item.
    compiler->compileSubquery(compiler, block);
    if (block->items == nullptr)
        fail(compiler, kCVErrSyntax, this);
    if (block->items->Next() != nullptr)
        fail(compiler, kCVErrSubqueryItems, this);
    type = block->items->type;
    length = block->items->length;
    return this;
}

CVExprNode* CVSubqueryPredicate::Resolve(CVCompiler* compiler) {
    if (compiler->compileSubquery == nullptr)
        fail(compiler, kCVErrNotSupported, this);
    compiler->compileSubquery(compiler, block);
    type = kCVTypeTruth;
    length = 1;
    // EXISTS asks only whether there are rows, so the number and types of the items are not
    // checked.
    if (op == kCVOpExists) {
        runOpcode = kCVRunExists;
        return this;
    }
    if (block->items == nullptr || block->items->Next() != nullptr)
        fail(compiler, kCVErrSubqueryItems, this);
    // The comparison's second operand stands for the sub-query's value (directly or under a unary node).
    if (first != nullptr && first->kind == kCVNodeOperator) {
        CVExprNode* value = static_cast<CVOperator*>(first)->second;
        if (value != nullptr && value->kind == kCVNodeUnary)
            value = static_cast<CVUnaryOp*>(value)->first;
        if (value != nullptr && value->kind == kCVNodeSubqueryColumn) {
            // The placeholder must have its type before the comparison is resolved below, because
            // the typing rule is chosen from it.
            value->type = block->items->type;
            value->length = block->items->length;
        }
    }
    cvResolveTree(compiler, &first);
    if (!cvIsBoolean(first))
        fail(compiler, kCVErrWrongKind, first != nullptr ? first : this);
    runOpcode = kCVRunQuantified;
    return this;
}

// Resolves every node the walk delivers and replaces those for which Resolve returns another node.
// Since the root may be replaced too, callers must read the link again afterwards. A null link is
// accepted and left alone.
void cvResolveTree(CVCompiler* compiler, CVExprNode** link) {
    if (*link == nullptr)
        return;
    CVExprWalk walk;
    cvWalkStart(&walk, *link);
    // Gives the walk the caller's link, since the root has no parent node whose link could be
    // changed.
    walk.rootLink = link;
    try {
        while (CVExprNode* node = cvWalkNext(&walk)) {
            CVExprNode* replacement = node->Resolve(compiler);
            if (replacement != node)
                cvWalkReplace(&walk, replacement);
        }
    } catch (const CVCompileAbort&) {
        // An abort can come out of any Resolve, so the walk is ended here before the exception
        // goes on to the statement's error exit.
        cvWalkFinish(&walk);
        throw;
    }
    // Parents resolve the names in their children, and the root has no parent, so its own name is
    // handled here, after the walk.
    cvResolveNamesIn(compiler, link);
}
