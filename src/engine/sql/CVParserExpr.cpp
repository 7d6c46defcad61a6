// Expressions: from the condition level down to primaries, with the rewrites the actions make on the spot
// (BETWEEN, quantified comparisons, IN with a sub-query, date-part arguments, CASE and IF chains).
#include <cstring>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVFunctionTable.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVParserImpl.h"

#if KOLVAET_SQL_HAVE_VALUES
#include "engine/core/values/CVNumericMath.h"
#endif

namespace {

// One accepted date part in its long and short spelling; its place in kDateParts, not a stored
// field, supplies its numeric code.
struct DatePart {
    const char* longName;
    const char* shortName;
};
// The order is significant: makeDatePartArgument() turns index i into code i + 1, so "year" is 1
// and "weekday" is 7. Inserting or moving an entry renumbers all those behind it and would also
// put kMicrosecondCode out of step.
constexpr DatePart kDateParts[] = {
    {"year", "yy"},           {"month", "mm"},          {"day", "dd"},           {"hour", "hh"},
    {"minute", "mi"},         {"second", "ss"},         {"weekday", "dw"},       {"quarter", "qq"},
    {"week", "wk"},           {"dayofyear", "dy"},      {"millisecond", "ms"},   {"microsecond", "mcs"},
    {"calweekofyear", "cwk"}, {"calyearofweek", "cyr"}, {"caldayofweek", "cdw"}, {"tzoffset", "tz"},
};
// One-based position of "microsecond" in kDateParts. The word is recognised there but then refused
// with the same error as an unknown one.
constexpr unsigned kMicrosecondCode = 12;

// text is counted and needs no terminator, while word must be zero-terminated because its length
// is measured here.
bool equalsWord(const char* text, size_t length, const char* word) {
    return cvNameEqualsAscii(text, length, word, std::strlen(word));
}

// Logical complement, not the mirrored operator: ">" becomes "<=", not "<". makeQuantified() needs
// this to express ALL through a negated ANY. The default branch serves "<>", so only comparison
// operators may be passed in.
uint8_t complementOf(uint8_t op) {
    switch (op) {
        case kCVOpGreater:
            return kCVOpLessEqual;
        case kCVOpLess:
            return kCVOpGreaterEqual;
        case kCVOpGreaterEqual:
            return kCVOpLess;
        case kCVOpLessEqual:
            return kCVOpGreater;
        case kCVOpEqual:
            return kCVOpNotEqual;
        default:
            return kCVOpEqual;
    }
}

// Maps several spellings to one operator, "not less" becoming ">=" for instance. Zero means the
// token is no comparison, and parsePredicate() relies on that to move on to its other forms.
uint8_t comparisonOf(uint8_t token) {
    switch (token) {
        case kTokGreater:
            return kCVOpGreater;
        case kTokLess:
            return kCVOpLess;
        case kTokGreaterEqual:
        case kTokNotLess:
            return kCVOpGreaterEqual;
        case kTokLessEqual:
        case kTokNotGreater:
            return kCVOpLessEqual;
        case kTokEqual:
            return kCVOpEqual;
        case kTokNotEqual:
        case kTokNotEqualBang:
            return kCVOpNotEqual;
        default:
            return 0;
    }
}

}  // namespace

// Entry point for a complete expression; parentheses, arguments, CASE parts and list items all
// come back through here, so Depth is taken at this point of the recursion. A truth test applies
// to everything parseOr() has read: in a = 1 OR b = 2 IS TRUE the whole OR is tested. At most one
// test is taken, and a second one is left for the caller to meet.
CVExprNode* CVParser::parseCondition() {
    Depth depth(this);
    CVExprNode* e = parseOr();
    uint8_t op = 0;
    bool negate = false;
    switch (kind()) {
        case kTokIsFalse:
            op = kCVOpIsFalse;
            break;
        case kTokIsNotFalse:
            op = kCVOpIsFalse, negate = true;
            break;
        case kTokIsTrue:
            op = kCVOpIsTrue;
            break;
        case kTokIsNotTrue:
            op = kCVOpIsTrue, negate = true;
            break;
        case kTokIsUnknown:
            op = kCVOpIsUnknown;
            break;
        case kTokIsNotUnknown:
            op = kCVOpIsUnknown, negate = true;
            break;
        default:
            return e;
    }
    advance();
    e = cvMakeUnaryOperator(st_, e, op);
    // The negated tests have no operator of their own: IS NOT TRUE is built as NOT over IS TRUE.
    if (negate)
        e = cvMakeUnaryOperator(st_, e, kCVOpNot);
    return e;
}

// Groups to the left, unlike parseAnd(): a OR b OR c becomes (a OR b) OR c. Each further OR adds a
// tree level without a deeper parser call, hence the separate countLink().
CVExprNode* CVParser::parseOr() {
    CVExprNode* e = parseAnd();
    while (accept(kTokOr)) {
        countLink();
        e = cvMakeOperator(st_, kCVOpOr, e, parseAnd());
    }
    return e;
}

// AND groups to the right: a AND b AND c is a AND (b AND c). Built in a loop through the open link.
CVExprNode* CVParser::parseAnd() {
    // hole is the address of the link still waiting for an operand, at first head itself. For a
    // AND b AND c, the first round stores AND(a, -) in head, the second puts AND(b, -) into its
    // open side, and the third fills the last gap with c.
    CVExprNode* head = nullptr;
    CVExprNode** hole = &head;
    for (;;) {
        CVExprNode* n = parseNegation();
        if (kind() != kTokAnd) {
            *hole = n;
            return head;
        }
        countLink();
        advance();
        // The second operand stays null until the next round fills it, so the node must not be
        // examined or copied before then.
        CVOperator* andNode = cvMakeOperator(st_, kCVOpAnd, n, nullptr);
        *hole = andNode;
        hole = &andNode->second;
    }
}

// NOT binds looser than a comparison, so NOT a = b is NOT (a = b). Its operand is an EXISTS or a
// predicate but not another NOT; a doubled NOT needs parentheses.
CVExprNode* CVParser::parseNegation() {
    if (accept(kTokNot)) {
        CVExprNode* e = nullptr;
        if (kind() == kTokExists) {
            // The token is copied because advance() moves on, and the predicate should carry the
            // position of the word EXISTS.
            CVToken exists = tok();
            advance();
            CVSelectSource* q = parseParenthesisedQuery();
            e = cvNewNode<CVSubqueryPredicate>(st_, st_, kCVOpExists, nullptr, q, exists.offset);
        } else {
            e = parsePredicate();
        }
        return cvMakeUnaryOperator(st_, e, kCVOpNot);
    }
    if (kind() == kTokExists) {
        CVToken exists = tok();
        advance();
        CVSelectSource* q = parseParenthesisedQuery();
        return cvNewNode<CVSubqueryPredicate>(st_, st_, kCVOpExists, nullptr, q, exists.offset);
    }
    return parsePredicate();
}

// Operands are read from level 6 down, so they contain no AND, OR or comparison unless
// parenthesised. Only one predicate is taken per call: in a < b < c the second "<" stays unread.
// The token kind is saved in k because the branches still ask for the NOT variant after advance().
CVExprNode* CVParser::parsePredicate() {
    CVExprNode* a = parseBinary(6);
    uint8_t k = kind();
    if (uint8_t cmp = comparisonOf(k); cmp != 0) {
        advance();
        if (kind() == kTokAll || kind() == kTokAny) {
            bool all = kind() == kTokAll;
            advance();
            uint16_t at = tok().offset;
            CVSelectSource* q = parseParenthesisedQuery();
            // negate is false here, as a quantified comparison has no NOT form of its own; a
            // leading NOT is added by parseNegation().
            return makeQuantified(a, cmp, all, q, false, at);
        }
        return cvMakeOperator(st_, cmp, a, parseBinary(6));
    }
    switch (k) {
        case kTokLike:
        case kTokNotLike: {
            advance();
            CVExprNode* e = cvMakeOperator(st_, kCVOpLike, a, parseBinary(6));
            return k == kTokNotLike ? cvMakeUnaryOperator(st_, e, kCVOpNot) : e;
        }
        case kTokIn:
        case kTokNotIn: {
            advance();
            bool negate = k == kTokNotIn;
            if (kind() != kTokLParen)
                syntaxError();
            // The current token is the parenthesis, so the word behind it decides between
            // sub-query and value list. parseSubquery() is entered with the parenthesis still
            // unread, whereas the list branch consumes it itself.
            if (peekKind() == kTokSelect) {
                uint16_t at = tok().offset;
                CVSelectSource* q = parseSubquery();
                // IN with a sub-query is rewritten as "= ANY", and NOT IN as NOT over that same
                // predicate.
                return makeQuantified(a, kCVOpEqual, false, q, negate, at);
            }
            advance();
            // Requires at least one item: with an empty list parseCondition() meets ")" and ends
            // in a syntax error.
            CVListItem* list = parseConditionList(kCVOpParenList);
            expect(kTokRParen);
            CVExprNode* e = cvMakeOperator(st_, kCVOpIn, a, list);
            return negate ? cvMakeUnaryOperator(st_, e, kCVOpNot) : e;
        }
        case kTokIsNull:
        case kTokIsNotNull: {
            advance();
            CVExprNode* e = cvMakeUnaryOperator(st_, a, kCVOpIsNull);
            return k == kTokIsNotNull ? cvMakeUnaryOperator(st_, e, kCVOpNot) : e;
        }
        case kTokBetween:
        case kTokNotBetween: {
            advance();
            // The bounds must be read with parseBinary() and not parseCondition(), which would
            // take the AND between them as a logical operator and leave nothing for expect().
            CVExprNode* low = parseBinary(6);
            expect(kTokAnd);
            CVExprNode* high = parseBinary(6);
            // The rewrite uses the left operand twice, and each comparison gets a tree of its own
            // so that no node has two parents. x BETWEEN 1 AND 5 becomes x >= 1 AND x <= 5; NOT
            // BETWEEN becomes x < 1 OR x > 5. The copy is taken before a is linked into a new
            // node.
            CVExprNode* copy = cvCloneNode(st_, a);
            if (k == kTokBetween)
                return cvMakeOperator(st_, kCVOpAnd, cvMakeOperator(st_, kCVOpGreaterEqual, a, low),
                                      cvMakeOperator(st_, kCVOpLessEqual, copy, high));
            return cvMakeOperator(st_, kCVOpOr, cvMakeOperator(st_, kCVOpLess, a, low),
                                  cvMakeOperator(st_, kCVOpGreater, copy, high));
        }
        default:
            return a;
    }
}

// Only an ANY form exists in the tree. ALL is turned round: x > ALL (q) becomes NOT (x <= ANY
// (q)), true when no row breaks the comparison. all and negate must not both be set, since a
// single NOT is added for either; parsePredicate() keeps to this by passing all as false for IN
// and negate as false for ALL and ANY.
CVExprNode* CVParser::makeQuantified(CVExprNode* left, uint8_t compareOp, bool all, CVSelectSource* query, bool negate,
                                     uint16_t position) {
    // The sub-query must name its first select item; a "*" list names none.
    CVSelectSource* block = cvFirstSelectBlock(query);
    if ((block->selectFlags & kCVSelectStar) || block->items == nullptr)
        cvCompileFail(st_, kCVErrSubqueryItems, position);
    // Stands for the first select item, index 0, of the first block. The check above has to come
    // first because items is dereferenced here.
    auto* column = cvNewNode<CVSubqueryColumn>(st_, st_, block, 0, block->items->position);
    uint8_t op = all ? complementOf(compareOp) : compareOp;
    CVExprNode* cmp = cvMakeOperator(st_, op, left, column);
    // The comparison becomes a child of the predicate, next to the query whose column it refers
    // to, and the predicate takes the position of the left operand.
    CVExprNode* pred = cvNewNode<CVSubqueryPredicate>(st_, st_, kCVOpQuantified, cmp, query, left->position);
    return (all || negate) ? cvMakeUnaryOperator(st_, pred, kCVOpNot) : pred;
}

// Levels: 6 "||", 7 "+" "-", 8 "*" "/" "%", 9 "&" "|" "^"; all left to right.
CVExprNode* CVParser::parseBinary(int level) {
    // Past the tightest level the recursion ends in the unary operators. "~" takes a signed
    // operand, so ~-5 is accepted, while -~5 is not, because parseSigned() goes straight on to
    // parsePrimary().
    if (level > 9) {
        if (kind() == kTokTilde) {
            advance();
            return cvMakeUnaryOperator(st_, parseSigned(), kCVOpBitNot);
        }
        return parseSigned();
    }
    CVExprNode* left = parseBinary(level + 1);
    for (;;) {
        // Stays 0 when the token is no operator or belongs to another level. The loop then returns
        // and a looser level gets its turn: for a * b + c, level 8 stops at "+" and hands a * b to
        // level 7.
        uint8_t op = 0;
        switch (kind()) {
            case kTokConcat:
                op = level == 6 ? kCVOpConcat : 0;
                break;
            case kTokPlus:
                op = level == 7 ? kCVOpAdd : 0;
                break;
            case kTokMinus:
                op = level == 7 ? kCVOpSubtract : 0;
                break;
            case kTokStar:
                op = level == 8 ? kCVOpMultiply : 0;
                break;
            case kTokSlash:
                op = level == 8 ? kCVOpDivide : 0;
                break;
            case kTokPercent:
                op = level == 8 ? kCVOpModulo : 0;
                break;
            case kTokAmp:
                // The bit operators bind tighter than multiplication here, unlike in C: 2 * 6 & 3
                // is 2 * (6 & 3), which gives 4.
                op = level == 9 ? kCVOpBitAnd : 0;
                break;
            case kTokBar:
                op = level == 9 ? kCVOpBitOr : 0;
                break;
            case kTokCaret:
                op = level == 9 ? kCVOpBitXor : 0;
                break;
            default:
                break;
        }
        if (op == 0)
            return left;
        countLink();
        advance();
        // The right operand is read one level tighter, so an operator of the same level returns to
        // this loop and groups to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3. Passing level itself
        // would give 10 - (4 - 3) = 9.
        left = cvMakeOperator(st_, op, left, parseBinary(level + 1));
    }
}

// Unary signs repeat; "+" builds nothing, each "-" one negation (counted against the stack limit).
CVExprNode* CVParser::parseSigned() {
    uint32_t minus = 0;
    uint32_t signs = 0;
    while (kind() == kTokPlus || kind() == kTokMinus) {
        // The test runs before the sign is consumed, so the error points at the sign that crosses
        // the limit. Plus signs count too, although they leave no node.
        if (++signs + depth_ > kCVParseStackLimit) {
            static constexpr char kName[] = "parse stack";
            cvCompileFail(st_, kCVErrResourceLimit, tok().offset, kName, sizeof(kName) - 1);
        }
        if (kind() == kTokMinus)
            ++minus;
        advance();
    }
    CVExprNode* e = parsePrimary();
    // The last test wraps minus past zero, so the counter must not be used after this loop.
    while (minus-- != 0)
        e = cvMakeUnaryOperator(st_, e, kCVOpNegate);
    return e;
}

// Works on a copy of the token, since most branches advance first and then still need its text and
// offset. Number literals arrive without a sign; parseSigned() wraps the negation around them
// afterwards.
CVExprNode* CVParser::parsePrimary() {
    const CVToken t = tok();
    switch (t.kind) {
        case kTokNull:
            advance();
            return cvMakeNullConstant(st_, t.offset);
        case kTokStringLit:
            advance();
            return makeStringConstant(t);
        case kTokHexLit:
            advance();
            return makeHexLiteral(t);
        case kTokFloatLit:
            advance();
            return cvMakeDoubleConstant(st_, t.text, t.length, t.offset);
        case kTokIntLit:
            advance();
            return makeIntLiteral(t);
        case kTokDecLit:
            advance();
            return makeDecLiteral(t);
        case kTokParam: {
            advance();
            // A parameter without a marker gets name offset and length 0.
            uint16_t nameOffset = t.marker != nullptr ? t.marker->nameOffset : 0;
            uint16_t nameLength = t.marker != nullptr ? t.marker->nameLength : 0;
            return cvNewNode<CVHostVariable>(st_, st_, nameOffset, nameLength, t.offset);
        }
        case kTokSqlcode: {
            advance();
            // SQLCODE is a call without arguments, typed already: varchar long enough for any 32-bit code.
            auto* fn = cvNewNode<CVFunctionRef>(st_, 0, kCVFnSyncProfileParm, t.offset);
            CVOperator* call = cvNewNode<CVOperator>(st_, kCVOpCall, fn, nullptr, t.offset);
            call->type = kCVVarchar;
            call->length = kCVSqlcodeTextLength;
            call->runOpcode = kCVRunCall;
            return call;
        }
        case kTokCurrentDate:
            advance();
            return makeCallNamed("today", t.offset);
        // Both keywords become the same call, so the tree no longer tells which of the two was
        // written.
        case kTokCurrentTime:
        case kTokCurrentTimestamp:
            advance();
            return makeCallNamed("now", t.offset);
        case kTokCurrentUtcTimestamp:
            advance();
            return makeCallNamed("now_utc", t.offset);
        case kTokCast: {
            advance();
            expect(kTokLParen);
            CVExprNode* e = parseCondition();
            expect(kTokAs);
            CVTypeWord type = parseDataType();
            expect(kTokRParen);
            // The target type is stored on the cast node itself and not as a second operand.
            CVUnaryOp* cast = cvMakeUnaryOperator(st_, e, kCVOpCast);
            cast->type = type.code;
            cast->length = type.length;
            return cast;
        }
        case kTokLParen: {
            if (peekKind() == kTokSelect) {
                CVSelectSource* q = parseSubquery();
                // A star list may have no items to take a position from, so the position of the
                // star is used instead.
                uint16_t at = q->items != nullptr ? q->items->position : q->starPosition;
                return cvNewNode<CVScalarSubquery>(st_, st_, q, at);
            }
            advance();
            CVExprNode* e = parseCondition();
            expect(kTokRParen);
            // Parentheses leave no node behind; the grouping survives only in the shape of the
            // tree.
            return e;
        }
        case kTokCase:
            return parseCase();
        case kTokIf:
            return parseIf();
        case kTokConvert:
            return parseConvert();
        case kTokIdent:
            if (peekKind() == kTokLParen)
                return parseFunctionCall();
            return parseColumnReference();
        // These keywords double as function names and are accepted only with "(" right behind
        // them, so none of them can serve as a bare column name here.
        case kTokLeft:
        case kTokChar:
        case kTokDate:
        case kTokDatetime:
            if (peekKind() == kTokLParen)
                return parseFunctionCall();
            syntaxError();
        default:
            syntaxError();
    }
}

// Yields the same nodes as parseFunctionCall() does for name(), so a keyword such as CURRENT DATE
// and a written today() look alike apart from their positions. name must be zero-terminated.
CVExprNode* CVParser::makeCallNamed(const char* name, uint16_t position) {
    CVIdentifier* id = cvMakeIdentifier(st_, name, static_cast<uint16_t>(std::strlen(name)), position);
    return cvNewNode<CVOperator>(st_, kCVOpCall, id, nullptr, position);
}

// Reads one or more conditions and stops before the token that is not a comma, leaving the closing
// parenthesis to the caller. Items count towards the list limit only when listOp is
// kCVOpParenList.
CVListItem* CVParser::parseConditionList(uint8_t listOp) {
    CVListItem* head = nullptr;
    CVListBuilder list(head);
    for (;;) {
        if (listOp == kCVOpParenList)
            countListItem();
        list.Append(cvMakeListItem(st_, parseCondition(), listOp));
        if (!accept(kTokComma))
            return head;
    }
}

// Reads name(*), name() and name(arguments). The name is kept as a plain identifier and is not
// looked up here, except for the four date functions, whose first argument is rewritten at once.
CVExprNode* CVParser::parseFunctionCall() {
    const CVToken name = tok();
    advance();
    expect(kTokLParen);
    CVIdentifier* id = cvMakeIdentifier(st_, name.text, name.length, name.offset);
    if (accept(kTokStar)) {
        expect(kTokRParen);
        CVOperator* call = cvNewNode<CVOperator>(st_, kCVOpCall, id, nullptr, name.offset);
        // The flag is what separates name(*) from name(), as both have a null argument list.
        call->flags |= kCVNodeBit3;
        return call;
    }
    CVListItem* head = nullptr;
    CVListBuilder list(head);
    bool distinct = false;
    if (kind() != kTokRParen) {
        for (;;) {
            countListItem();
            bool itemDistinct = accept(kTokDistinct);
            // One DISTINCT before any argument makes the whole call distinct: f(a, DISTINCT b)
            // gets kCVOpCallDistinct.
            distinct = distinct || itemDistinct;
            CVListItem* item = cvMakeListItem(st_, parseCondition(), itemDistinct ? kCVOpDistinctList : kCVOpParenList);
            list.Append(item);
            if (!accept(kTokComma))
                break;
        }
    }
    expect(kTokRParen);
    CVOperator* call = cvNewNode<CVOperator>(st_, distinct ? kCVOpCallDistinct : kCVOpCall, id, head, name.offset);
    // Once the call's own operator records DISTINCT, the items go back to the ordinary list
    // operator, so finished argument lists look the same in both cases.
    if (distinct)
        for (CVListItem* item = head; item != nullptr; item = item->Next())
            item->op = kCVOpParenList;
    // The call already points at head, and the rewrite replaces the first item's expression in
    // place, so the returned constant is not needed.
    if (equalsWord(name.text, name.length, "dateadd") || equalsWord(name.text, name.length, "datediff") ||
        equalsWord(name.text, name.length, "datename") || equalsWord(name.text, name.length, "datepart"))
        makeDatePartArgument(name, head);
    return call;
}

// The date part was parsed like any argument and therefore arrives as a column name. It is
// replaced by a smallint code: in datepart(month, d) the word is found at index 1 and becomes the
// constant 2, and "mm" gives the same. An empty list, an argument other than a bare identifier and
// an unlisted word are errors.
CVExprNode* CVParser::makeDatePartArgument(const CVToken& name, CVListItem* args) {
    if (args == nullptr)
        failAt(kCVErrInvalidArgument, name, false);
    CVExprNode* arg = args->first;
    if (arg->kind != kCVNodeIdentifier)
        cvCompileFail(st_, kCVErrInvalidArgument, arg->position);
    auto* id = static_cast<CVIdentifier*>(arg);
    // Zero is kept for "not found", which is why the codes start at 1.
    unsigned code = 0;
    for (unsigned i = 0; i < sizeof kDateParts / sizeof kDateParts[0]; ++i)
        if (equalsWord(id->text, id->textLength, kDateParts[i].longName) ||
            equalsWord(id->text, id->textLength, kDateParts[i].shortName)) {
            code = i + 1;
            break;
        }
    if (code == 0 || code == kMicrosecondCode)
        cvCompileFail(st_, kCVErrInvalidArgument, arg->position);
    args->first = cvMakeIntegerConstant(st_, code, arg->position, kCVSmallint);
    return args->first;
}

// The target type comes first in the source but does not enter the argument list; it is stored as
// the type and length of the call. In convert(type, x, 1) the list therefore starts with x.
CVExprNode* CVParser::parseConvert() {
    const CVToken convert = tok();
    advance();
    expect(kTokLParen);
    CVTypeWord type = parseDataType();
    expect(kTokComma);
    CVIdentifier* id = cvMakeIdentifier(st_, "convert", 7, convert.offset);
    CVOperator* call = cvNewNode<CVOperator>(st_, kCVOpCall, id, nullptr, convert.offset);
    call->type = type.code;
    call->length = type.length;
    if (accept(kTokStar)) {
        call->flags |= kCVNodeBit3;
    } else if (kind() != kTokRParen) {
        CVListItem* head = nullptr;
        CVListBuilder list(head);
        bool distinct = false;
        for (;;) {
            countListItem();
            bool itemDistinct = accept(kTokDistinct);
            distinct = distinct || itemDistinct;
            // Unlike in parseFunctionCall(), the items get the ordinary list operator straight
            // away, so no pass is needed to reset it.
            CVListItem* item = cvMakeListItem(st_, parseCondition(), kCVOpParenList);
            list.Append(item);
            if (!accept(kTokComma))
                break;
        }
        // The call was created before its arguments were read, so the list is attached only now.
        call->second = head;
        if (distinct)
            call->op = kCVOpCallDistinct;
    }
    expect(kTokRParen);
    return call;
}

// Both forms give a chain of nodes in which each elseValue leads to the next WHEN. elseLink is the
// open end of that chain; both branches set it before it is used below, as each reads at least one
// WHEN.
CVExprNode* CVParser::parseCase() {
    const CVToken caseToken = tok();
    advance();
    CVCaseExpr* first = nullptr;
    CVExprNode** elseLink = nullptr;
    if (kind() == kTokWhen) {
        // Searched CASE: one node per WHEN, chained through elseValue.
        while (kind() == kTokWhen) {
            countLink();
            const CVToken when = tok();
            advance();
            CVExprNode* c = parseCondition();
            expect(kTokThen);
            CVExprNode* r = parseCondition();
            // The first node carries the position of CASE, the later ones that of their own WHEN.
            // The argument 1 sets CASE nodes apart from the node of parseIf(), which passes 0.
            auto* node = cvNewNode<CVCaseExpr>(st_, c, r, 1, first == nullptr ? caseToken.offset : when.offset);
            if (first == nullptr)
                first = node;
            else
                *elseLink = node;
            elseLink = &node->elseValue;
        }
    } else {
        CVExprNode* x = parseCondition();
        expect(kTokWhen);
        CVExprNode* w = parseCondition();
        expect(kTokThen);
        CVExprNode* r = parseCondition();
        // Only the first WHEN of a simple CASE gets a real condition. CASE x WHEN 1 THEN a WHEN 2
        // THEN b starts with a node testing x = 1.
        first = cvNewNode<CVCaseExpr>(st_, cvMakeOperator(st_, kCVOpEqual, x, w), r, 1, caseToken.offset);
        elseLink = &first->elseValue;
        while (kind() == kTokWhen) {
            countLink();
            const CVToken when = tok();
            advance();
            CVExprNode* w2 = parseCondition();
            expect(kTokThen);
            CVExprNode* r2 = parseCondition();
            // Later nodes have a null condition and keep just the value to compare, here 2, with
            // caseOperand pointing to the first node, where x is found. Thus x is neither parsed
            // nor cloned again. Since the first node also reaches this one through elseValue, a
            // tree walk must not follow caseOperand as if it were a child, or it would run in a
            // circle.
            auto* node = cvNewNode<CVCaseExpr>(st_, nullptr, r2, 1, when.offset);
            node->caseOperand = first;
            node->caseValue = w2;
            *elseLink = node;
            elseLink = &node->elseValue;
        }
    }
    // Without ELSE the last node keeps the elseValue its constructor gave it.
    if (accept(kTokElse))
        *elseLink = parseCondition();
    expect(kTokEndWord);
    // The word CASE after END is optional, so END and END CASE both close the expression.
    accept(kTokCase);
    return first;
}

// Builds a single node with no chain: a further IF after ELSE is an ordinary nested expression and
// needs its own closing words.
CVExprNode* CVParser::parseIf() {
    const CVToken ifToken = tok();
    advance();
    CVExprNode* c = parseCondition();
    expect(kTokThen);
    CVExprNode* a = parseCondition();
    auto* node = cvNewNode<CVCaseExpr>(st_, c, a, 0, ifToken.offset);
    if (accept(kTokElse))
        node->elseValue = parseCondition();
    // ENDIF may be one token or the two words END IF; unlike CASE after END, the IF is then
    // required.
    if (!accept(kTokEndif)) {
        expect(kTokEndWord);
        expect(kTokIf);
    }
    return node;
}

// Accepts x, t.x and o.t.x. With three parts the names shift by one, so o is read and then
// dropped, and the node holds t and x with the position of the second dot.
CVExprNode* CVParser::parseColumnReference() {
    CVToken a = expectIdent();
    if (kind() != kTokDot)
        return cvMakeIdentifier(st_, a.text, a.length, a.offset);
    CVToken dot = tok();
    advance();
    CVToken b = expectIdent();
    if (kind() == kTokDot) {
        dot = tok();
        advance();
        CVToken c = expectIdent();
        a = b;
        b = c;
    }
    return cvNewNode<CVOperator>(st_, kCVOpQualified, cvMakeIdentifier(st_, a.text, a.length, a.offset),
                                 cvMakeIdentifier(st_, b.text, b.length, b.offset), dot.offset);
}

CVExprNode* CVParser::makeIntLiteral(const CVToken& t) {
    auto value = static_cast<int32_t>(t.value);
    // The smallest fitting type is chosen: 32767 is a smallint, 32768 an integer. Since the sign
    // is applied later, -32768 is a negation over an integer constant.
    uint8_t type = (value >= -32768 && value <= 32767) ? kCVSmallint : kCVInteger;
    return cvMakeIntegerConstant(st_, value, t.offset, type);
}

// The value is a two-byte length followed by the text. t.length serves as declared length, prefix
// and destination size alike, so it has to be the length after unescaping.
CVExprNode* CVParser::makeStringConstant(const CVToken& t) {
    CVConstant* c = CVConstant::Create(st_, t.offset, kCVVarchar, t.length, nullptr, size_t{t.length} + 2);
    uint16_t n = t.length;
    std::memcpy(c->value, &n, 2);
    cvUnescapeString(lx_, reinterpret_cast<char*>(c->value) + 2, t.text, n);
    return c;
}

CVExprNode* CVParser::makeHexLiteral(const CVToken& t) {
    // Digits after "0x" two by two; an odd last digit is the high half of the last byte.
    const char* digits = t.text + 2;
    // The token must include its "0x" prefix, or this subtraction would wrap. For 0xABC the count
    // is 3, n is 2 and the stored bytes are AB C0.
    size_t count = t.length - 2u;
    auto n = static_cast<uint16_t>((count + 1) / 2);
    CVConstant* c = CVConstant::Create(st_, t.offset, kCVBinary, n, nullptr, size_t{n} + 2);
    std::memcpy(c->value, &n, 2);
    // Whatever is neither a decimal digit nor a to f is taken as A to F, so the token may hold hex
    // digits only.
    auto hex = [](char ch) -> unsigned {
        if (ch >= '0' && ch <= '9')
            return static_cast<unsigned>(ch - '0');
        if (ch >= 'a' && ch <= 'f')
            return static_cast<unsigned>(ch - 'a' + 10);
        return static_cast<unsigned>(ch - 'A' + 10);
    };
    for (size_t i = 0; i < count; ++i) {
        unsigned v = hex(digits[i]);
        // An even digit assigns the byte and so clears its low half; the odd digit after it is
        // then merged in. The digits must therefore be handled in order, but the storage need not
        // be zeroed first.
        uint8_t& byte = c->value[2 + i / 2];
        byte = (i % 2 == 0) ? static_cast<uint8_t>(v << 4) : static_cast<uint8_t>(byte | v);
    }
    return c;
}

CVExprNode* CVParser::makeDecLiteral(const CVToken& t) {
    // Precision and scale of the literal as written: leading zeros and trailing fraction zeros dropped.
    const char* p = t.text;
    const char* end = t.text + t.length;
    const char* point = static_cast<const char*>(std::memchr(p, '.', t.length));
    const char* intEnd = point != nullptr ? point : end;
    const char* firstDigit = p;
    // Worked through for 007.2500: the integer part shrinks to 7 and the fraction to 25, which
    // gives precision 3 and scale 2. For 0.05 no integer digit remains, so precision and scale are
    // both 2.
    while (firstDigit < intEnd && *firstDigit == '0')
        ++firstDigit;
    size_t intDigits = static_cast<size_t>(intEnd - firstDigit);
    size_t fracDigits = 0;
    if (point != nullptr) {
        const char* fracEnd = end;
        // Stops right behind the point, so a fraction of zeros alone, or none at all, counts as 0
        // digits.
        while (fracEnd > point + 1 && fracEnd[-1] == '0')
            --fracEnd;
        fracDigits = static_cast<size_t>(fracEnd - point - 1);
    }
    size_t precision = intDigits + fracDigits;
    size_t scale = fracDigits;
    // A literal such as 0.00 loses all its digits above, yet a numeric needs at least one, so it
    // becomes precision 1, scale 0.
    if (precision == 0)
        precision = 1, scale = 0;
    // The limit applies after trimming, so padding zeros do not count against it.
    if (precision > 255)
        cvCompileFail(st_, kCVErrOutOfRange, t.offset, t.text, t.length);
    uint16_t length = cvNumericSize(static_cast<unsigned>(precision), static_cast<unsigned>(scale));
    size_t storage = precision / 2 + 3;
#if KOLVAET_SQL_HAVE_VALUES
    CVNumeric value;
    if (cvTextToNumeric(static_cast<int>(precision), static_cast<int>(scale), &value, t.text, t.length) != 0)
        cvCompileFail(st_, kCVErrNotConvertible, t.offset, t.text, t.length);
    // Only the bytes in use are copied, not the whole CVNumeric. The storage is the larger of this
    // size and the one worked out from the precision, so the copy fits either way.
    size_t used = size_t{value.length} + 2;
    CVConstant* c = CVConstant::Create(st_, t.offset, kCVNumeric, length, nullptr, storage < used ? used : storage);
    std::memcpy(c->value, &value, used);
#else
    // TODO(engine-values): convert with cvTextToNumeric once the values library links; until then the
    // value bytes hold the literal's text as a counted string.
    CVConstant* c = CVConstant::Create(st_, t.offset, kCVNumeric, length, nullptr,
                                       storage < size_t{t.length} + 2 ? size_t{t.length} + 2 : storage);
    // The text can outgrow the numeric size: 007.2500 has precision 3 and so storage 4, but its 8
    // characters and the prefix take 10 bytes, which is why the larger size was allocated.
    uint16_t n = t.length;
    std::memcpy(c->value, &n, 2);
    std::memcpy(c->value + 2, t.text, n);
#endif
    return c;
}
