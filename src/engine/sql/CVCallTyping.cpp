// Typing of built-in function calls: a small program per typing rule checks the argument count, picks the
// overload, coerces the arguments, builds the result type and length and fills in default arguments.
#include <cstring>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVFunctionTable.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

// Steps of the typing programs. A program runs its steps in turn until one that ends it.
enum TypingStep : uint8_t {
    kPickUnary = 0,  // the one-argument overload; one argument
    kCoerceArguments = 1,  // every argument to the overload's first (then second) argument type
    kResultOfOverload = 2,  // the overload's result type at its default length
    kRewriteAverage = 3,  // ends: the call becomes sum / count
    kEnd = 4,  // ends: the call itself is the result
    kTakeStar = 5,  // a (*) argument list becomes the star form
    kPickCountOverload = 6,  // count(*) or a call without argument: no argument; else one
    kMakeAggregate = 7,  // an aggregate; the next byte is its start mode
    kPickAtLeastOne = 8,  // at least one argument; one counted
    kResultLongest = 9,  // the overload's result type at the longest text length (2000)
    kListSeparator = 10,  // a missing separator becomes ","; at most two arguments
    kRefuseLongFirst = 11,  // a long first argument is refused (-134)
    kWidestArgument = 12,  // the result takes the widest argument and the first typed one's type
    kResultOfFirst = 13,  // the first argument's type (its short form for a long one) and length
    kWidenNumericSum = 14,  // a numeric result gains 8 digits of precision
    kPickAtLeastTwo = 15,  // at least two arguments; all counted
    kLengthArgument = 16,  // an absent length becomes the first argument's; a constant one sets the result length
    kResultOneChar = 17,  // varchar of length 1
    kCommonTypeFromFirst = 18,  // the arguments from the first on take their common type
    kCommonTypeFromSecond = 19,  // the arguments from the second on take their common type
    kCoerceFirstToResult = 20,  // the first argument to the overload's result type
    kTypeConvert = 21,  // convert(): the target type from the first argument
    kPickTernary = 22,  // the three-argument overload; three arguments
    kDateArithmeticArguments = 23,  // a part number, an integer amount and a timestamp (with time zone: the next overload)
    kResultLength9 = 24,  // the overload's result type at length 9
    kPickBinary = 25,  // the two-argument overload; two arguments
    kVarcharSecondOverload = 26,  // a varchar second argument selects the first overload
    kPickUnaryOrBinary = 27,  // one argument: the first overload; else the two-argument one
    kNullThirdArgument = 28,  // an absent third argument becomes NULL; at most three
    kResultSumOfSecondAndThird = 29,  // the overload's result type at the second and third arguments' lengths added (at most 2000)
    kResultHexText = 30,  // varchar of 8 characters for an integer, else 16
    kLocateArguments = 31,  // two texts and an integer start (0 when absent); at most three
    kCoerceRestToFirst = 32,  // the arguments after the first to the first one's type
    kResultOfMod = 33,  // the overload's result type; a numeric one sized as the remainder of the two
    kWidenForNegativePlaces = 34,  // a numeric result gains a digit for a negative constant place count
    kPickNullary = 35,  // the overload without arguments; none
    kResultConcatenation = 36,  // the arguments' lengths added (at most 2000); a long argument makes the result long
    kTwoDoublesAndInteger = 37,  // two doubles and an integer; at most three
    kResultLength128 = 38,  // the overload's result type at length 128
    kResultLength32 = 39,  // the overload's result type at length 32
    kResultLength256 = 40,  // the overload's result type at length 256
    kPickQuaternary = 41,  // the four-argument overload; four arguments
    kInsertTextArguments = 42,  // a text, two integers and a text; the texts' lengths added (at most 2000)
    kRewriteGreaterLesser = 43,  // ends: the call becomes a comparison of its two arguments
    kNumberTextArguments = 44,  // a width (default 10, length 128) and a number of decimals (default 0)
    kDefaultLengthArgument = 45,  // an absent length becomes 65535; at most three
    kResultLength16 = 46,  // the overload's result type at length 16
    kResultLength36 = 47,  // the overload's result type at length 36
};

// Step programs by typing rule.
constexpr uint8_t kPrograms[][8] = {
    /* 0 avg */ {kPickUnary, kCoerceArguments, kResultOfOverload, kRewriteAverage},
    /* 1 count */ {kTakeStar, kPickCountOverload, kResultOfOverload, kMakeAggregate, 0, kEnd},
    /* 2 list */ {kPickAtLeastOne, kCoerceArguments, kResultLongest, kMakeAggregate, 1, kListSeparator, kEnd},
    /* 3 max */ {kPickUnary, kRefuseLongFirst, kWidestArgument, kMakeAggregate, 2, kEnd},
    /* 4 min */ {kPickUnary, kRefuseLongFirst, kWidestArgument, kMakeAggregate, 3, kEnd},
    /* 5 sum */ {kPickUnary, kCoerceArguments, kResultOfFirst, kWidenNumericSum, kMakeAggregate, 4, kEnd},
    /* 6 */ {kPickAtLeastTwo, kCoerceArguments, kResultOfFirst, kLengthArgument, kEnd},
    /* 7 */ {kPickUnary, kCoerceArguments, kResultOneChar, kEnd},
    /* 8 */ {kPickAtLeastTwo, kCommonTypeFromFirst, kEnd},
    /* 9 */ {kPickAtLeastTwo, kCommonTypeFromSecond, kCoerceFirstToResult, kEnd},
    /* 10 */ {kPickAtLeastOne, kTypeConvert, kEnd},
    /* 11 */ {kPickUnary, kResultOfOverload, kEnd},
    /* 12 */ {kPickTernary, kDateArithmeticArguments, kResultOfOverload, kEnd},
    /* 13 */ {kPickUnary, kCoerceArguments, kResultLength9, kEnd},
    /* 14 */ {kPickBinary, kVarcharSecondOverload, kCoerceArguments, kResultOfOverload, kEnd},
    /* 15 */ {kPickUnaryOrBinary, kCoerceArguments, kResultOfOverload, kEnd},
    /* 16 */ {kPickAtLeastTwo, kNullThirdArgument, kCommonTypeFromSecond, kEnd},
    /* 17 */ {kPickTernary, kCoerceArguments, kResultSumOfSecondAndThird, kEnd},
    /* 18 */ {kPickUnary, kCoerceArguments, kResultHexText, kEnd},
    /* 19 */ {kPickAtLeastTwo, kResultOfOverload, kLocateArguments, kEnd},
    /* 20 */ {kPickBinary, kWidestArgument, kCoerceRestToFirst, kRefuseLongFirst, kEnd},
    /* 21 */ {kPickUnary, kCoerceArguments, kResultOfOverload, kEnd},
    /* 22 */ {kPickBinary, kCoerceArguments, kResultOfMod, kEnd},
    /* 23 */ {kPickBinary, kCoerceArguments, kResultOfFirst, kWidenForNegativePlaces, kEnd},
    /* 24 */ {kTakeStar, kPickNullary, kResultOfOverload, kEnd},
    /* 25 */ {kPickAtLeastOne, kCoerceArguments, kResultConcatenation, kEnd},
    /* 26 */ {kPickTernary, kResultOfOverload, kTwoDoublesAndInteger, kEnd},
    /* 27 */ {kPickTernary, kCoerceArguments, kResultLongest, kEnd},
    /* 28 */ {kPickUnary, kCoerceArguments, kResultLength128, kEnd},
    /* 29 */ {kPickTernary, kCoerceArguments, kResultLength128, kEnd},
    /* 30 */ {kPickTernary, kCoerceArguments, kResultOfOverload, kEnd},
    /* 31 */ {kPickBinary, kCoerceArguments, kResultOfOverload, kEnd},
    /* 32 */ {kPickBinary, kCoerceArguments, kResultLongest, kEnd},
    /* 33 */ {kPickBinary, kCoerceArguments, kResultLength32, kEnd},
    /* 34 */ {kPickUnary, kCoerceArguments, kResultLongest, kEnd},
    /* 35 */ {kPickUnary, kCoerceArguments, kResultOfFirst, kEnd},
    /* 36 */ {kPickUnary, kCoerceArguments, kResultLength256, kEnd},
    /* 37 */ {kPickQuaternary, kInsertTextArguments, kEnd},
    /* 38 */ {kPickBinary, kCoerceArguments, kResultOfFirst, kEnd},
    /* 39 */ {kPickBinary, kRefuseLongFirst, kRewriteGreaterLesser},
    /* 40 */ {kPickAtLeastOne, kCoerceArguments, kNumberTextArguments, kEnd},
    /* 41 */ {kPickAtLeastTwo, kCoerceArguments, kResultOfFirst, kDefaultLengthArgument, kEnd},
    /* 42 */ {kPickUnary, kCoerceArguments, kResultLength16, kEnd},
    /* 43 */ {kPickUnary, kCoerceArguments, kResultLength36, kEnd},
    /* 44 */ {kPickNullary, kResultOfOverload, kEnd},
    /* 45 */ {kTakeStar, kPickNullary, kResultLength16, kEnd},
    /* 46 */ {kPickTernary, kCoerceArguments, kResultLength256, kEnd},
};
constexpr size_t kProgramCount = sizeof kPrograms / sizeof kPrograms[0];

struct CallState {
    CVCompiler* compiler;
    CVStatement* statement;
    CVOperator* call;
    int nameIndex;
    const CVFunctionDescriptor* first;  // the name's first overload
    const CVFunctionDescriptor* end;
    const CVFunctionDescriptor* descriptor;
    uint8_t resultType = 0;
    uint16_t resultLength = 0;
    uint16_t count = 0;
    bool star = false;
    CVAggregateRef* aggregate = nullptr;
};

CVListItem* arguments(const CallState& s) {
    return static_cast<CVListItem*>(s.call->second);
}

CVListItem* argumentItem(const CallState& s, int index) {
    CVListItem* item = arguments(s);
    for (int i = 0; item != nullptr && i < index; ++i)
        item = item->Next();
    return item;
}

// Counted in full: a list longer than a 16-bit count must be refused, not counted round to a small number.
size_t argumentCount(const CallState& s) {
    size_t n = 0;
    for (const CVExprNode* node = s.call->second; node != nullptr;
         node = node->kind == kCVNodeListItem || node->kind == kCVNodeOperator
                    ? static_cast<const CVOperator*>(node)->second
                    : nullptr)
        ++n;
    return n;
}

[[noreturn]] void failNamed(CallState& s, int32_t code) {
    const char* name = cvFunctionNameAt(s.nameIndex).name;
    cvCompileReport(s.statement, code, s.call->position, name, std::strlen(name));
    throw CVCompileAbort{};
}

[[noreturn]] void failAt(CallState& s, int32_t code, const CVExprNode* at) {
    cvCompileFail(s.statement, code, at != nullptr ? at->position : s.call->position);
}

// Like an operator rule: with one argument over the one-argument overloads, with more on the first two types.
const CVFunctionDescriptor* chooseAmong(const CallState& s, uint16_t n) {
    if (n == 0)
        return s.first;
    CVListItem* a = arguments(s);
    unsigned t1 = a->first != nullptr ? a->first->type : 0;
    const CVFunctionDescriptor* candidate = nullptr;
    if (n == 1) {
        for (const CVFunctionDescriptor* d = s.first; d != s.end; ++d) {
            if (d->arity != 1)
                continue;
            if (cvTypeWidensTo(d->first, t1))
                return d;
            if (cvTypeWidensTo(t1, d->first))
                candidate = d;
        }
        return candidate != nullptr ? candidate : s.end - 1;
    }
    unsigned t2 = a->Next()->first != nullptr ? a->Next()->first->type : 0;
    for (const CVFunctionDescriptor* d = s.first; d != s.end; ++d) {
        if (d->arity != 2)
            continue;
        if (cvTypeWidensTo(d->first, t1) && cvTypeWidensTo(d->second, t2))
            return d;
        bool r1 = cvTypeWidensTo(d->first, t1) || cvTypeWidensTo(t1, d->first);
        bool r2 = cvTypeWidensTo(d->second, t2) || cvTypeWidensTo(t2, d->second);
        if (r1 && r2)
            candidate = d;
    }
    return candidate != nullptr ? candidate : s.end - 1;
}

// countRule >= 0: exactly that many arguments; < 0: at least -countRule.
void chooseOverload(CallState& s, int countRule) {
    const size_t n = argumentCount(s);
    bool ok = countRule >= 0 ? n == static_cast<size_t>(countRule) : n >= static_cast<size_t>(-countRule);
    if (!ok)
        failNamed(s, kCVErrArgumentCount);
    if (s.call->flags & kCVNodeBit3)
        failNamed(s, kCVErrWrongKind);
    s.descriptor = chooseAmong(s, n);
}

void noMoreThan(CallState& s, uint16_t n) {
    if (argumentCount(s) > n)
        failNamed(s, kCVErrArgumentCount);
}

CVListItem* appendArgument(CallState& s, CVExprNode* expression) {
    CVListItem* item = cvMakeListItem(s.statement, expression, kCVOpParenList);
    item->position = s.call->position;
    cvCopyTypeAndLength(expression, item);
    item->runOpcode = kCVRunCast;
    CVExprNode** tail = cvListTail(&s.call->second);
    *tail = item;
    return item;
}

CVListItem* appendInteger(CallState& s, int32_t value) {
    return appendArgument(s, cvMakeIntegerConstant(s.statement, value, s.call->position, kCVInteger));
}

// The expression of an argument seen through list and parenthesis nodes.
CVExprNode* throughLists(CVExprNode* node) {
    while (node != nullptr && node->kind == kCVNodeListItem)
        node = static_cast<CVListItem*>(node)->first;
    return node;
}

// The text bodies that read a long argument whole (the evaluator's entry reads it for them): a long
// varchar or long binary argument of theirs stays long rather than being cut to a varchar's or binary's
// length before the call.
bool readsLongArguments(unsigned id) {
    switch (id) {
        case kCVFnAscii:
        case kCVFnByteSubstrBinary:
        case kCVFnByteSubstrVarchar:
        case kCVFnCharindex:
        case kCVFnInsertstr:
        case kCVFnLower:
        case kCVFnLeft:
        case kCVFnLocate:
        case kCVFnLtrim:
        case kCVFnRepeat:
        case kCVFnReplace:
        case kCVFnRight:
        case kCVFnRtrim:
        case kCVFnStuff:
        case kCVFnSubstr:
        case kCVFnTrim:
        case kCVFnUpper:
            return true;
        default:
            return false;
    }
}

// The short form a long argument stands for (varchar, binary), or 0 for any other type.
uint8_t shortFormOf(uint8_t type) {
    return type == kCVLongVarchar ? kCVVarchar : type == kCVLongBinary ? kCVBinary : 0;
}

// A text or binary result derived from a long argument is as long as a long value's display width, the
// length a long varchar takes when it becomes a varchar (results of up to 32767 bytes would be too wide for
// the sort and temporary rows that may carry them).
constexpr uint16_t kLongResultLength = 2000;

// The length a text result derived from the node may reach.
uint16_t derivedLength(const CVExprNode* node) {
    return shortFormOf(node->type) != 0 ? kLongResultLength : node->length;
}

// Coerces an argument to type, except that a long argument of a body that reads it whole keeps its type.
void coerceArgument(CallState& s, CVListItem* item, uint8_t type) {
    CVExprNode* e = item->first;
    bool keep = e != nullptr && type != 0 &&
                ((shortFormOf(e->type) == type && readsLongArguments(s.descriptor->id)) ||
                 (shortFormOf(e->type) != 0 && s.descriptor->id == kCVFnString));
    if (keep) {
        cvCopyTypeAndLength(e, item);
        return;
    }
    cvCoerceArgument(s.compiler, item, type);
}

void commonArgumentType(CallState& s, int from) {
    uint8_t type = 0;
    for (CVListItem* item = argumentItem(s, from - 1); item != nullptr; item = item->Next()) {
        uint8_t t = item->first != nullptr ? item->first->type : 0;
        if (t == 0)
            continue;
        type = type == 0 ? t : static_cast<uint8_t>(cvCommonType(type, t));
    }
    uint16_t length = 0;
    for (CVListItem* item = argumentItem(s, from - 1); item != nullptr; item = item->Next()) {
        cvCoerceArgument(s.compiler, item, type);
        if (type == kCVNumeric) {
            uint16_t p = item->first->type == 0 ? 0 : item->first->Precision(s.statement);
            length = length == 0 ? p : cvNumericUnionPrecision(length, p);
        } else if (item->first->length > length) {
            length = item->first->length;
        }
    }
    s.resultType = type;
    s.resultLength = length;
}

void checkAggregateContext(CallState& s) {
    CVCompiler* compiler = s.compiler;
    if (compiler->aggregatesForbidden)
        failAt(s, kCVErrAggregateNotAllowed, s.call);
    if (s.call->op == kCVOpCallDistinct && compiler->block != nullptr) {
        if (compiler->block->distinctCall != nullptr && compiler->block->distinctCall != s.call)
            failAt(s, kCVErrSecondDistinct, s.call);
        compiler->block->distinctCall = s.call;
    }
}

void makeAggregate(CallState& s, uint8_t startMode) {
    checkAggregateContext(s);
    CVCompiler* compiler = s.compiler;
    CVSelectSource* owner = compiler->block;
    // The arguments' column references: one outer reference alone lets the aggregate belong to that outer
    // block when it is grouped already; outer references mixed with anything else are refused.
    if (compiler->blockOfSource != nullptr && s.call->second != nullptr) {
        unsigned refs = 0, outer = 0;
        CVSelectSource* outerBlock = nullptr;
        CVExprWalk walk;
        cvWalkStart(&walk, s.call->second);
        while (CVExprNode* node = cvWalkNext(&walk)) {
            if (node->kind != kCVNodeColumnRef)
                continue;
            ++refs;
            CVSelectSource* b = compiler->blockOfSource(compiler, static_cast<CVColumnRef*>(node)->source);
            if (b != nullptr && b != compiler->block) {
                ++outer;
                outerBlock = b;
            }
        }
        if (outer != 0) {
            if (refs != 1)
                failAt(s, kCVErrOuterAggregate, s.call->second);
            if (outerBlock->selectFlags & kCVSelectGrouped)
                owner = outerBlock;
        }
    }
    if (owner == nullptr || !(owner->selectFlags & kCVSelectAggregatesAllowed))
        failAt(s, kCVErrAggregateNotAllowed, s.call);
    s.aggregate = cvNewNode<CVAggregateRef>(s.statement, s.count, s.descriptor->id, s.call->position);
    s.aggregate->startMode = startMode;
    s.aggregate->block = owner;
    if (compiler->block != nullptr)
        compiler->block->selectFlags |= kCVSelectGrouped;
    s.call->flags |= kCVNodeGroupLevel;
}

CVOperator* newCall(CallState& s, const char* name, CVExprNode* args) {
    CVIdentifier* id = cvMakeIdentifier(s.statement, name, static_cast<uint16_t>(std::strlen(name)), s.call->position);
    return cvNewNode<CVOperator>(s.statement, s.call->op, id, args, s.call->position);
}

CVExprNode* rewriteAverage(CallState& s) {
    checkAggregateContext(s);
    CVCompiler* compiler = s.compiler;
    CVExprNode* const distinctBefore = compiler->block != nullptr ? compiler->block->distinctCall : nullptr;
    CVExprNode* copy = cvCloneNode(s.statement, s.call->second);
    if (compiler->block != nullptr)
        compiler->block->distinctCall = nullptr;
    CVOperator* sum = newCall(s, "sum", copy);
    CVExprNode* sumTyped = cvTypeFunctionCall(compiler, sum);
    sumTyped->flags |= kCVNodeNull;
    if (compiler->block != nullptr)
        compiler->block->distinctCall = nullptr;
    CVOperator* count = newCall(s, "count", s.call->second);
    CVExprNode* countTyped = cvTypeFunctionCall(compiler, count);
    // A plain avg leaves the block's DISTINCT call as it found it (an earlier count(DISTINCT x) stays the
    // one whose argument the grouping sorts by); a DISTINCT avg leaves its own count.
    if (compiler->block != nullptr && s.call->op != kCVOpCallDistinct)
        compiler->block->distinctCall = distinctBefore;
    CVOperator* call = s.call;
    call->op = kCVOpDivide;
    call->first = sumTyped;
    call->second = countTyped;
    call->runOpcode = 0;
    cvTypeBinary(compiler, call);
    call->flags |= kCVNodeNull | kCVNodeGroupLevel;
    return call;
}

CVExprNode* rewriteGreaterLesser(CallState& s) {
    CVStatement* st = s.statement;
    CVOperator* call = s.call;
    CVExprNode* a = argumentItem(s, 0)->first;
    CVExprNode* b = argumentItem(s, 1)->first;
    call->op = s.descriptor->id == kCVFnGreater ? kCVOpGreater : kCVOpLess;
    call->first = a;
    call->second = b;
    call->runOpcode = 0;
    call->type = 0;
    cvTypeBinary(s.compiler, call);
    auto* result = cvNewNode<CVCaseExpr>(st, call, cvShareOf(st, call->first), 1, call->position);
    result->elseValue = cvShareOf(st, call->second);
    result->type = result->elseValue->type;
    result->length =
        result->thenValue->length > result->elseValue->length ? result->thenValue->length : result->elseValue->length;
    if (result->elseValue->flags & kCVNodeGroupLevel)
        result->flags |= kCVNodeGroupLevel;
    CVExprNode* node = result;
    cvResolveTree(s.compiler, &node);
    return node;
}

// CONVERT: the target type and length are in the call node. Returns the replacement or null to stay a call.
CVExprNode* typeConvert(CallState& s) {
    CVListItem* arg = arguments(s);
    CVExprNode* value = arg->first;
    if (cvIsParameterMarker(value))
        failAt(s, kCVErrWrongKind, value);
    uint8_t target = s.call->type;
    uint16_t length = s.call->length;
    if (length == 0 && target == kCVVarchar)
        length = cvDisplayWidthOf(s.statement, value);
    bool textDate = (target == kCVVarchar && cvIsDateTimeType(value->type)) ||
                    (cvIsDateTimeType(target) && value->type == kCVVarchar);
    if (textDate) {
        if (arg->Next() == nullptr)
            appendInteger(s, 0);
        noMoreThan(s, 2);
        cvCoerceArgument(s.compiler, arg->Next(), kCVInteger);
        s.count = 2;
        s.resultType = target;
        s.resultLength = length;
        return nullptr;
    }
    if (cvIsLongType(target)) {
        const char* from = cvTypeName(value->type);
        const char* to = cvTypeName(target);
        cvCompileReport(s.statement, kCVErrNotConvertible, s.call->position, from, std::strlen(from), to,
                        std::strlen(to));
        throw CVCompileAbort{};
    }
    if (length == 0 && !cvIsSizedType(target))
        length = cvDefaultLength(target);
    return cvMakeConversion(s.compiler, value, target, length);
}

// Runs the rule's program; returns the replacing node, or null when the call itself is the result.
CVExprNode* runProgram(CallState& s, const uint8_t* program) {
    CVStatement* st = s.statement;
    for (size_t pc = 0;; ++pc) {
        const auto step = static_cast<TypingStep>(program[pc]);
        switch (step) {
            case kPickUnary:
                chooseOverload(s, 1);
                s.count = 1;
                break;
            case kCoerceArguments: {
                int i = 0;
                for (CVListItem* item = arguments(s); item != nullptr; item = item->Next(), ++i)
                    coerceArgument(s, item, i == 0 ? s.descriptor->first : s.descriptor->second);
                break;
            }
            case kResultOfOverload:
                s.resultType = s.descriptor->result;
                s.resultLength = cvDefaultLength(s.resultType);
                break;
            case kRewriteAverage:
                return rewriteAverage(s);
            case kEnd:
                return nullptr;
            case kTakeStar:
                if (s.call->flags & kCVNodeBit3) {
                    s.call->flags &= static_cast<uint8_t>(~kCVNodeBit3);
                    s.star = true;
                }
                break;
            case kPickCountOverload:
                if (s.star || s.call->second == nullptr) {
                    chooseOverload(s, 0);
                    s.count = 0;
                } else {
                    chooseOverload(s, 1);
                    s.count = 1;
                }
                break;
            case kMakeAggregate:
                makeAggregate(s, program[++pc]);
                break;
            case kPickAtLeastOne:
                chooseOverload(s, -1);
                s.count = 1;
                break;
            case kResultLongest:
                s.resultType = s.descriptor->result;
                s.resultLength = 2000;
                break;
            case kListSeparator:
                if (argumentCount(s) < 2) {
                    CVConstant* comma = cvMakeTextConstant(st, ",", 1, s.call->position);
                    appendArgument(s, comma);
                }
                noMoreThan(s, 2);
                s.count = 2;
                break;
            case kRefuseLongFirst:
                if (cvIsLongType(arguments(s)->first->type))
                    failAt(s, kCVErrNotSupported, arguments(s)->first);
                break;
            case kWidestArgument:
                for (CVListItem* item = arguments(s); item != nullptr; item = item->Next()) {
                    CVExprNode* e = item->first;
                    if (e == nullptr || (e->flags & kCVNodeNull) || cvIsParameterMarker(e))
                        continue;
                    if (e->length > s.resultLength)
                        s.resultLength = e->length;
                    if (s.resultType == 0)
                        s.resultType = e->type;
                }
                break;
            case kResultOfFirst: {
                const CVExprNode* first = arguments(s)->first;
                uint8_t shortForm = shortFormOf(first->type);
                s.resultType = shortForm != 0 ? shortForm : first->type;
                s.resultLength = derivedLength(first);
                break;
            }
            case kWidenNumericSum:
                if (s.resultType == kCVNumeric) {
                    unsigned p = cvNumericSizePrecision(s.resultLength), sc = cvNumericSizeScale(s.resultLength);
                    s.resultLength = cvNumericSize(p < 120 ? p + 8 : 127, sc);
                }
                break;
            case kPickAtLeastTwo:
                chooseOverload(s, -2);
                s.count = argumentCount(s);
                break;
            case kLengthArgument: {
                if (argumentCount(s) == 2) {
                    appendInteger(s, derivedLength(arguments(s)->first));
                    s.count = 3;
                }
                noMoreThan(s, 3);
                int32_t v = 0;
                if (cvIntegerConstantValue(throughLists(argumentItem(s, 2)), &v))
                    s.resultLength = static_cast<uint16_t>(v < 0 ? 0 : v > 2000 ? 2000 : v);
                break;
            }
            case kResultOneChar:
                s.resultType = kCVVarchar;
                s.resultLength = 1;
                break;
            case kCommonTypeFromFirst:
                commonArgumentType(s, 1);
                break;
            case kCommonTypeFromSecond:
                commonArgumentType(s, 2);
                break;
            case kCoerceFirstToResult:
                cvCoerceArgument(s.compiler, arguments(s), s.descriptor->result);
                break;
            case kTypeConvert:
                if (CVExprNode* replacement = typeConvert(s); replacement != nullptr)
                    return replacement;
                break;
            case kPickTernary:
                chooseOverload(s, 3);
                s.count = 3;
                break;
            case kDateArithmeticArguments: {
                CVListItem* a = arguments(s);
                cvCoerceArgument(s.compiler, a, kCVSmallint);
                cvCoerceArgument(s.compiler, a->Next(), kCVInteger);
                CVListItem* third = a->Next()->Next();
                if (third->first->type == kCVTimestampTz) {
                    s.descriptor = s.first + 1 < s.end ? s.first + 1 : s.first;
                } else {
                    cvCoerceArgument(s.compiler, third, kCVTimestampType);
                }
                break;
            }
            case kResultLength9:
                s.resultType = s.descriptor->result;
                s.resultLength = 9;
                break;
            case kPickBinary:
                chooseOverload(s, 2);
                s.count = 2;
                break;
            case kVarcharSecondOverload:
                if (argumentItem(s, 1)->first->type == kCVVarchar)
                    s.descriptor = s.first;
                break;
            case kPickUnaryOrBinary:
                if (argumentCount(s) == 1) {
                    s.descriptor = s.first;
                    s.count = 1;
                } else {
                    chooseOverload(s, 2);
                    s.count = 2;
                }
                break;
            case kNullThirdArgument:
                if (argumentCount(s) == 2)
                    appendArgument(s, cvMakeNullConstant(st, s.call->position));
                noMoreThan(s, 3);
                s.count = 3;
                break;
            case kResultSumOfSecondAndThird: {
                uint32_t l =
                    uint32_t{derivedLength(argumentItem(s, 1)->first)} + derivedLength(argumentItem(s, 2)->first);
                s.resultType = s.descriptor->result;
                s.resultLength = static_cast<uint16_t>(l > 2000 ? 2000 : l);
                break;
            }
            case kResultHexText:
                s.resultType = kCVVarchar;
                s.resultLength = arguments(s)->first->type == kCVInteger ? 8 : 16;
                break;
            case kLocateArguments: {
                CVListItem* a = arguments(s);
                coerceArgument(s, a, kCVVarchar);
                coerceArgument(s, a->Next(), kCVVarchar);
                if (a->Next()->Next() == nullptr)
                    appendInteger(s, 0);
                else
                    cvCoerceArgument(s.compiler, a->Next()->Next(), kCVInteger);
                noMoreThan(s, 3);
                s.count = 3;
                break;
            }
            case kCoerceRestToFirst: {
                uint8_t t = arguments(s)->first->type;
                if (t != 0)
                    for (CVListItem* item = arguments(s)->Next(); item != nullptr; item = item->Next())
                        cvCoerceArgument(s.compiler, item, t);
                break;
            }
            case kResultOfMod:
                s.resultType = s.descriptor->result;
                s.resultLength = s.resultType == kCVNumeric ? cvNumericResultOfMod(argumentItem(s, 0)->first->length,
                                                                                   argumentItem(s, 1)->first->length)
                                                            : cvDefaultLength(s.resultType);
                break;
            case kWidenForNegativePlaces: {
                int32_t v = 0;
                CVExprNode* n = throughLists(argumentItem(s, 1));
                bool integerType =
                    n != nullptr && (n->type == kCVBigint || n->type == kCVInteger || n->type == kCVSmallint);
                if (s.resultType == kCVNumeric && integerType && cvIntegerConstantValue(n, &v) && v < 0)
                    s.resultLength =
                        cvNumericSize(cvNumericSizePrecision(s.resultLength) + 1, cvNumericSizeScale(s.resultLength));
                break;
            }
            case kPickNullary:
                chooseOverload(s, 0);
                s.count = 0;
                break;
            case kResultConcatenation: {
                uint32_t l = 0;
                bool anyLong = false, allBinary = true;
                for (CVListItem* item = arguments(s); item != nullptr; item = item->Next()) {
                    uint8_t t = item->first->type;
                    l += item->first->length;
                    anyLong = anyLong || shortFormOf(t) != 0;
                    allBinary = allBinary && (t == kCVBinary || t == kCVLongBinary);
                }
                s.resultType = s.descriptor->result;
                s.resultLength = static_cast<uint16_t>(l > 2000 ? 2000 : l);
                // A long argument makes the result long, holding every argument whole.
                if (anyLong) {
                    s.resultType = allBinary ? kCVLongBinary : kCVLongVarchar;
                    s.resultLength = kCVLongDeclaredLength;
                }
                s.count = argumentCount(s);
                break;
            }
            case kTwoDoublesAndInteger: {
                CVListItem* a = arguments(s);
                noMoreThan(s, 3);
                cvCoerceArgument(s.compiler, a, kCVDouble);
                cvCoerceArgument(s.compiler, a->Next(), kCVDouble);
                cvCoerceArgument(s.compiler, a->Next()->Next(), kCVInteger);
                s.count = 3;
                break;
            }
            case kResultLength128:
            case kResultLength32:
            case kResultLength256:
            case kResultLength16:
            case kResultLength36:
                s.resultType = s.descriptor->result;
                s.resultLength = step == kResultLength128 ? 128 : step == kResultLength32 ? 32 : step == kResultLength256 ? 256 : step == kResultLength16 ? 16 : 36;
                break;
            case kPickQuaternary:
                chooseOverload(s, 4);
                s.count = 4;
                break;
            case kInsertTextArguments: {
                CVListItem* a = arguments(s);
                coerceArgument(s, a, kCVVarchar);
                cvCoerceArgument(s.compiler, a->Next(), kCVInteger);
                cvCoerceArgument(s.compiler, a->Next()->Next(), kCVInteger);
                coerceArgument(s, a->Next()->Next()->Next(), kCVVarchar);
                uint32_t l = uint32_t{derivedLength(a->first)} + derivedLength(a->Next()->Next()->Next()->first);
                s.resultType = s.descriptor->result;
                s.resultLength = static_cast<uint16_t>(l > 2000 ? 2000 : l);
                break;
            }
            case kRewriteGreaterLesser:
                return rewriteGreaterLesser(s);
            case kNumberTextArguments: {
                s.resultType = kCVVarchar;
                // A width given as a constant sets the length; the default width 10 leaves it at 128.
                bool widthGiven = argumentCount(s) >= 2;
                if (!widthGiven)
                    appendInteger(s, 10);
                int32_t v = 0;
                s.resultLength = 128;
                if (widthGiven && cvIntegerConstantValue(throughLists(argumentItem(s, 1)), &v))
                    s.resultLength = static_cast<uint16_t>(v < 0 ? 0 : v > 2000 ? 2000 : v);
                if (argumentCount(s) < 3)
                    appendInteger(s, 0);
                noMoreThan(s, 3);
                s.count = 3;
                break;
            }
            case kDefaultLengthArgument:
                if (argumentCount(s) == 2) {
                    appendInteger(s, 65535);
                    s.count = 3;
                }
                noMoreThan(s, 3);
                break;
            default:
                failAt(s, kCVErrNotSupported, s.call);
        }
    }
}

}  // namespace

CVExprNode* cvTypeFunctionCall(CVCompiler* compiler, CVOperator* call) {
    if (call->first != nullptr && (call->first->kind == kCVNodeFunctionRef || call->first->kind == kCVNodeAggregateRef))
        return call;
    CVStatement* st = compiler->statement;
    if (call->first == nullptr || call->first->kind != kCVNodeIdentifier)
        cvCompileFail(st, kCVErrNotSupported, call->position);
    auto* name = static_cast<CVIdentifier*>(call->first);
    int index = cvFunctionLookup(name->text, name->textLength);
    if (index < 0) {
        cvCompileReport(st, kCVErrUnknownFunction, call->position, name->text, name->textLength);
        throw CVCompileAbort{};
    }
    CallState s{compiler, st, call, index, nullptr, nullptr, nullptr};
    if (argumentCount(s) > kCVMaxCallArguments)
        failNamed(s, kCVErrArgumentCount);
    s.first = cvFunctionOverloads(index, &s.end);
    s.descriptor = s.first;
    unsigned rule = s.first->rule;
    if (rule >= kProgramCount)
        cvCompileFail(st, kCVErrNotSupported, call->position);
    if (CVExprNode* replacement = runProgram(s, kPrograms[rule]); replacement != nullptr)
        return replacement;
    if (call->op == kCVOpCallDistinct && s.aggregate == nullptr)
        failNamed(s, kCVErrWrongKind);
    call->type = s.resultType;
    call->length = s.resultLength;
    if (s.aggregate != nullptr)
        call->first = s.aggregate;
    else
        call->first = cvNewNode<CVFunctionRef>(st, s.count, s.descriptor->id, call->position);
    call->runOpcode = call->op == kCVOpCallDistinct ? kCVRunCallDistinct : kCVRunCall;
    return call;
}
