// Column ranges of one table operator, and the availability test that decides whether an expression can be
// computed at a given point of the plan.
//
// A range column is a target column compared as it is stored: a conversion above it is looked through only
// when it keeps every value and its order (an integer widened, CAST(x AS BIGINT), a text widened to a longer
// text); CAST(price AS INTEGER) = 5 holds for a price of 5.7, so it bounds nothing. The bound must have the
// column's type and fit the column (a NUMERIC with more digits would change when it is put into a key), so
// that an index seek by the bound finds exactly the rows the comparison accepts. A text bound longer than
// the column (a text parameter is typed one character longer) is the exception: its range is approximate
// (kCVRangeApproximate), the seek by a value that does not fit finds more rows, and the comparison stays. A constant number of another
// type that the column's type holds exactly (5.0 for an integer column) becomes a constant of that type;
// the comparison is then implied by the range as well (cvBoundStandsFor): the conversion above the column
// keeps every value and its order, and the constant converts to the bound and back unchanged, so the
// column meets the constant exactly where it meets the bound.
#include "engine/sql/CVColumnRanges.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVValue.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVSubqueryCache.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

constexpr unsigned kTypeMask = 0x1F;

bool isNullConstant(const CVExprNode* n) {
    return n != nullptr && n->kind == kCVNodeConstant && (n->flags & kCVNodeNull) != 0;
}

// The operators of a block reached without entering nested blocks (derived tables, union inputs).
bool planContains(CVRowSource* r, const CVRowSource* wanted, bool root) {
    if (r == nullptr)
        return false;
    if (r == wanted)
        return true;
    const uint8_t k = cvRowSourceKind(r->kind);
    if ((k == kCVRsSubquery && !root) || k == kCVRsUnionAll)
        return false;
    if (k == kCVRsJoin || k == kCVRsOuterJoin) {
        auto* j = static_cast<CVJoinSource*>(r);
        return planContains(j->left, wanted, false) || planContains(j->right, wanted, false);
    }
    CVRowSource** input = cvSingleInputLink(r);
    return input != nullptr && planContains(*input, wanted, false);
}

bool inList(const CVAvailability* a, const CVRowSource* r) {
    for (uint16_t i = 0; i < a->count; ++i)
        if (a->available[i] == r)
            return true;
    return false;
}

// A column (or derived-table column) of operator r: available when r is in the list; otherwise only when r
// is not one of the block's own operators (nor the target).
bool sourceAvailable(const CVAvailability* a, const CVRowSource* r) {
    if (inList(a, r))
        return true;
    if (r == nullptr || r == a->target)
        return false;
    return a->block != nullptr && !planContains(a->block, r, true);
}

bool listAvailable(CVAvailability* a, CVExprNode* list) {
    return cvExprAvailable(a, list);
}

// Every expression the operators of a sub-query's tree hold, nested blocks and union inputs included.
bool operatorsAvailable(CVAvailability* a, CVRowSource* r) {
    if (r == nullptr)
        return true;
    const uint8_t k = cvRowSourceKind(r->kind);
    switch (k) {
        case kCVRsSelect:
        case kCVRsSubquery:
            return cvSubqueryAvailable(a, static_cast<CVSelectSource*>(r));
        case kCVRsScan:
        case kCVRsDummy:
        case kCVRsCount:
            return true;
        case kCVRsIndexScan:
        case kCVRsLikeScan: {
            auto* s = static_cast<CVIndexScanSource*>(r);
            if (!cvExprAvailable(a, s->lowerBound) || !cvExprAvailable(a, s->upperBound))
                return false;
            return k != kCVRsLikeScan || cvExprAvailable(a, static_cast<CVLikeScanSource*>(r)->pattern);
        }
        case kCVRsFilter:
            return cvExprAvailable(a, static_cast<CVFilterSource*>(r)->condition) &&
                   operatorsAvailable(a, static_cast<CVFilterSource*>(r)->input);
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(r);
            return cvExprAvailable(a, j->condition) && operatorsAvailable(a, j->left) &&
                   operatorsAvailable(a, j->right);
        }
        case kCVRsTemp: {
            auto* t = static_cast<CVTempTableSource*>(r);
            return listAvailable(a, t->columnValues) && operatorsAvailable(a, t->input);
        }
        case kCVRsGroupSingle:
        case kCVRsGroupBy: {
            auto* g = static_cast<CVGroupSingleSource*>(r);
            return listAvailable(a, g->aggregates) && listAvailable(a, g->groupKeys) &&
                   listAvailable(a, g->extraAggregates) && operatorsAvailable(a, g->input);
        }
        case kCVRsUnionAll: {
            auto* u = static_cast<CVUnionAllSource*>(r);
            for (uint16_t i = 0; i < u->branchCount; ++i)
                if (!operatorsAvailable(a, u->branches[i]))
                    return false;
            return true;
        }
        case kCVRsRowLimit:
        case kCVRsDistinct:
            return operatorsAvailable(a, static_cast<CVSingleInputSource*>(r)->input);
        default:
            // Keysets and anything unknown: not judged, so not available.
            return false;
    }
}

// Decimal digits of the largest value of an integer type, or 0 for any other type.
int integerDigits(unsigned type) {
    switch (type) {
        case kCVTinyint:
            return 3;
        case kCVSmallint:
        case kCVUnsignedSmallint:
            return 5;
        case kCVInteger:
        case kCVUnsignedInt:
            return 10;
        case kCVBigint:
            return 19;
        case kCVUnsignedBigint:
            return 20;
        default:
            return 0;
    }
}

// Whether every value of the integer type `from` is a value of the integer type `to`.
bool integerWithin(unsigned from, unsigned to) {
    struct Range {
        unsigned type;
        int64_t low;  // smallest value
        uint64_t high;  // largest value
    };
    static constexpr Range kRanges[] = {
        {kCVTinyint, 0, 255},
        {kCVSmallint, -32768, 32767},
        {kCVUnsignedSmallint, 0, 65535},
        {kCVInteger, -2147483648LL, 2147483647},
        {kCVUnsignedInt, 0, 4294967295ULL},
        {kCVBigint, INT64_MIN, INT64_MAX},
        {kCVUnsignedBigint, 0, UINT64_MAX},
    };
    const Range* a = nullptr;
    const Range* b = nullptr;
    for (const Range& r : kRanges) {
        if (r.type == from)
            a = &r;
        if (r.type == to)
            b = &r;
    }
    return a != nullptr && b != nullptr && a->low >= b->low && a->high <= b->high;
}

// Whether the conversion `cast` of `column` keeps every value of the column, in the same order: the
// column's own type and length, or an integer widened to an integer type, a NUMERIC with room for all of
// its digits, or a double (for types whose values a double holds exactly).
bool keepsEveryValue(const CVExprNode* column, const CVExprNode* cast) {
    const unsigned from = column->type & kTypeMask;
    const unsigned to = cast->type & kTypeMask;
    if (from == to && cast->length == column->length)
        return true;
    // A text widened to a longer text of the same collation: the same value, in the same order.
    if (from == kCVVarchar && to == kCVVarchar && cast->length >= column->length)
        return true;
    // A date compared with a timestamp or a text (a date constant written as text, say) meets it as the
    // timestamp of its midnight: one value per date, in the dates' order.
    if (from == kCVDate && to == kCVTimestampType)
        return true;
    const int digits = integerDigits(from);
    if (digits == 0)
        return false;
    if (integerDigits(to) != 0)
        return integerWithin(from, to);
    if (to == kCVNumeric)
        return (cast->length & 0xFF) - (cast->length >> 8) >= digits;
    if (to == kCVDouble)
        return digits <= 10;  // below 2^53
    return false;
}

// Whether the type is a number type whose values an index key orders (integers and NUMERIC).
bool keyNumberType(unsigned type) {
    return integerDigits(type) != 0 || type == kCVNumeric;
}

bool numberType(unsigned type) {
    return keyNumberType(type) || type == kCVFloat || type == kCVDouble;
}

// The value of a constant number bound of another type in the column's type, into *converted, when the
// column's type holds it exactly (x = 5.0 on an integer column bounds x by 5; x = 2.5 bounds nothing), and
// likewise a timestamp constant at midnight on a date column (d >= '1995-09-01' bounds d by that date).
bool exactBoundValue(CVAvailability* a, const CVColumnRef* column, CVExprNode* bound, CVValue* converted) {
    const unsigned type = column->type & kTypeMask;
    if (bound == nullptr || bound->kind != kCVNodeConstant || (bound->flags & kCVNodeNull))
        return false;
    const bool numbers = keyNumberType(type) && numberType(bound->type & kTypeMask);
    const bool dates = type == kCVDate && (bound->type & kTypeMask) == kCVTimestampType;
    if (!numbers && !dates)
        return false;
    CVStatement* st = a->compiler->statement;
    auto* constant = static_cast<CVConstant*>(bound);
    CVValue original;
    original.Set(st->tempTableId, constant->value, constant->type, constant->length);
    CVValue back(static_cast<uint8_t>(constant->type), constant->length);
    const uint8_t before = cvCurrent().errorCount;
    CVValue::ConvertTo(converted, original);
    if (cvCurrent().errorCount == before)
        CVValue::ConvertTo(&back, *converted);
    if (cvCurrent().errorCount != before) {
        // Out of the column's range: no bound, and not a failure of the statement.
        cvErrorFlushPending();
        return false;
    }
    return cvCompareValues(back, original) == 0;
}

// exactBoundValue as a constant of the column's type; null when there is none.
CVExprNode* exactBound(CVAvailability* a, const CVColumnRef* column, CVExprNode* bound) {
    CVValue converted(static_cast<uint8_t>(column->type), column->length);
    if (!exactBoundValue(a, column, bound, &converted))
        return nullptr;
    const unsigned type = column->type & kTypeMask;
    const size_t size = cvTypeStorageSize(type, column->length);
    return CVConstant::Create(a->compiler->statement, bound->position, static_cast<uint8_t>(column->type),
                              column->length, converted.data, size);
}

// The target's column reference that the expression stands for as a range column, or null.
CVColumnRef* rangeColumn(const CVAvailability* a, CVExprNode* e) {
    while (e != nullptr) {
        CVExprNode* u = e->Underlying();
        if (u != e) {
            e = u;
            continue;
        }
        if (e->kind == kCVNodeUnary && e->op == kCVOpCast) {
            CVExprNode* inner = static_cast<CVUnaryOp*>(e)->first;
            CVExprNode* column = inner != nullptr ? inner->Underlying() : nullptr;
            // Only a conversion that keeps every value as it is, and so keeps their order.
            if (column == nullptr || !keepsEveryValue(column, e))
                return nullptr;
            e = inner;
            continue;
        }
        break;
    }
    if (e == nullptr || e->kind != kCVNodeColumnRef)
        return nullptr;
    auto* ref = static_cast<CVColumnRef*>(e);
    if (ref->source != a->target || cvIsLongType(ref->type & kTypeMask))
        return nullptr;
    return ref;
}

// Whether an index seek by the bound's value finds exactly what comparing the column with it accepts: the
// bound has the column's type and every value of it fits the column unchanged.
bool boundFits(const CVColumnRef* column, const CVExprNode* bound) {
    if (isNullConstant(bound))
        return true;
    const unsigned type = column->type & kTypeMask;
    if ((bound->type & kTypeMask) != type)
        return false;
    switch (type) {
        case kCVVarchar:
        case kCVBinary:
            return bound->length <= column->length;
        case kCVNumeric: {
            const int precision = column->length & 0xFF, scale = column->length >> 8;
            const int boundPrecision = bound->length & 0xFF, boundScale = bound->length >> 8;
            return boundScale <= scale && boundPrecision - boundScale <= precision - scale;
        }
        default:
            return true;
    }
}

void comparisonRange(CVAvailability* a, CVRangeSet* set, CVOperator* cmp) {
    uint8_t op = cmp->op;
    CVColumnRef* column = rangeColumn(a, cmp->first);
    CVExprNode* bound = cmp->second;
    if (column == nullptr) {
        column = rangeColumn(a, cmp->second);
        bound = cmp->first;
        switch (op) {
            case kCVOpGreater:
                op = kCVOpLess;
                break;
            case kCVOpLess:
                op = kCVOpGreater;
                break;
            case kCVOpGreaterEqual:
                op = kCVOpLessEqual;
                break;
            case kCVOpLessEqual:
                op = kCVOpGreaterEqual;
                break;
            default:
                break;
        }
    }
    if (column == nullptr || bound == nullptr || !cvExprAvailable(a, bound))
        return;
    bool approximate = false;
    if (!boundFits(column, bound)) {
        if ((column->type & kTypeMask) == kCVVarchar && (bound->type & kTypeMask) == kCVVarchar) {
            // A text that may be longer than the column (a parameter is typed one character longer): the seek
            // is made by the value as it fits the column, widened where it does not, and the comparison stays.
            approximate = true;
        } else {
            // The condition itself then stays to be tested: its bound is not the one the index uses.
            bound = exactBound(a, column, bound);
            if (bound == nullptr)
                return;
        }
    }
    CVColumnRange& r = set->entries[0];
    r = CVColumnRange{};
    r.column = column->column;
    if (approximate)
        r.flags = kCVRangeApproximate;
    switch (op) {
        case kCVOpGreater:
            r.lower = bound;
            break;
        case kCVOpLess:
            r.upper = bound;
            break;
        case kCVOpGreaterEqual:
            r.lower = bound;
            r.flags |= kCVRangeLowerInclusive;
            break;
        case kCVOpLessEqual:
            r.upper = bound;
            r.flags |= kCVRangeUpperInclusive;
            break;
        default:
            r.lower = r.upper = bound;
            r.flags |= kCVRangeLowerInclusive | kCVRangeUpperInclusive;
            break;
    }
    set->count = 1;
}

void likeRange(CVAvailability* a, CVRangeSet* set, CVOperator* like) {
    CVColumnRef* column = rangeColumn(a, like->first);
    CVExprNode* pattern = like->second;
    if (column == nullptr || (column->type & kTypeMask) != kCVVarchar || pattern == nullptr ||
        !cvExprAvailable(a, pattern))
        return;
    if (pattern->kind == kCVNodeConstant && !(pattern->flags & kCVNodeNull)) {
        // A counted text: two bytes of length, then the characters.
        const uint8_t* text = static_cast<CVConstant*>(pattern)->value;
        uint16_t length = 0;
        if (text != nullptr)
            std::memcpy(&length, text, sizeof length);
        if (length > 0 && (text[2] == '%' || text[2] == '_' || text[2] == '['))
            return;
    }
    uint16_t found = 0;
    if (cvRangeFind(set, column->column, true, &found))
        return;
    CVColumnRange& r = set->entries[0];
    r = CVColumnRange{};
    r.column = column->column;
    r.lower = pattern;
    r.flags = kCVRangeLikePrefix;
    set->count = 1;
}

// x IN (SELECT ...) with x a target column of the sub-query's integer type, the sub-query able to run
// here and reading nothing outside itself: an equality with each of its values, which only an index scan
// driven by those values can enforce (kCVRangeInSet). Its bound is a constant node of its own that the scan
// fills with each value in turn.
void inSetRange(CVAvailability* a, CVRangeSet* set, CVSubqueryPredicate* predicate) {
    CVStatement* st = a->compiler->statement;
    if (!cvSubqueryCanDriveLookup(st, predicate) || !cvSubqueryAvailable(a, predicate->block))
        return;
    CVExprNode* x = static_cast<CVOperator*>(predicate->first)->first;
    if (x == nullptr || x->Underlying() == nullptr || x->Underlying()->kind != kCVNodeColumnRef)
        return;
    CVColumnRef* column = rangeColumn(a, x);
    if (column == nullptr || column->type != x->type)
        return;
    const size_t size = cvTypeStorageSize(column->type & kTypeMask, column->length);
    const uint8_t zero[8] = {};
    if (size > sizeof zero)
        return;
    CVColumnRange& r = set->entries[0];
    r = CVColumnRange{};
    r.column = column->column;
    r.lower = r.upper =
        CVConstant::Create(st, predicate->position, static_cast<uint8_t>(column->type), column->length, zero, size);
    r.flags = kCVRangeLowerInclusive | kCVRangeUpperInclusive | kCVRangeInSet;
    r.inSet = predicate;
    set->count = 1;
}

bool findColumn(const CVRangeSet* set, uint16_t column, uint16_t* index) {
    for (uint16_t i = set->count; i-- > 0;)
        if (set->entries[i].column == column) {
            *index = i;
            return true;
        }
    return false;
}

void removeEntry(CVRangeSet* set, uint16_t i) {
    set->entries[i] = set->entries[set->count - 1];
    --set->count;
}

bool bothConstants(const CVExprNode* x, const CVExprNode* y) {
    return x->kind == kCVNodeConstant && y->kind == kCVNodeConstant;
}

bool sameExpression(CVCompiler* compiler, CVExprNode* x, CVExprNode* y) {
    return x == y || cvExprSameAs(compiler->statement, x, y);
}

// Merges a bound into one bound of a side (*slot, its inclusive bit in *flags) where the two can be ordered
// now: of two constants the looser one stays (the range must hold for every row of either side alone, and
// the conditions it does not replace are tested anyway); the same expression keeps its exclusive form.
// False when they cannot.
bool mergeBound(CVCompiler* compiler, CVExprNode** slot, uint8_t* flags, uint8_t inclusiveBit, CVExprNode* bound,
                bool inclusive, bool upper) {
    if (bothConstants(*slot, bound)) {
        const int32_t c = cvCompareConstantBounds(compiler, *slot, bound);
        if (upper ? c < 0 : c > 0) {
            *slot = bound;
            *flags = static_cast<uint8_t>((*flags & ~inclusiveBit) | (inclusive ? inclusiveBit : 0));
        } else if (c == 0 && !inclusive) {
            *flags &= static_cast<uint8_t>(~inclusiveBit);
        }
        return true;
    }
    if (sameExpression(compiler, *slot, bound)) {
        if (!inclusive)
            *flags &= static_cast<uint8_t>(~inclusiveBit);
        return true;
    }
    return false;
}

// Adds a bound to the lower or upper side of an accumulated range. One that cannot be ordered against the
// side's bound before the table is read becomes the side's second bound where seconds are allowed and it has
// the first one's type, a number or time type whose stored values the index orders as they compare (the scan
// compares the two as they are stored); otherwise it is left out.
void addBound(CVCompiler* compiler, CVColumnRange* r, CVExprNode* bound, bool inclusive, bool upper, bool seconds) {
    if (bound == nullptr)
        return;
    CVExprNode** first = upper ? &r->upper : &r->lower;
    CVExprNode** second = upper ? &r->upper2 : &r->lower2;
    const uint8_t firstBit = upper ? kCVRangeUpperInclusive : kCVRangeLowerInclusive;
    const uint8_t secondBit = upper ? kCVRangeUpper2Inclusive : kCVRangeLower2Inclusive;
    if (*first == nullptr) {
        *first = bound;
        r->flags = static_cast<uint8_t>((r->flags & ~firstBit) | (inclusive ? firstBit : 0));
        return;
    }
    if (mergeBound(compiler, first, &r->flags, firstBit, bound, inclusive, upper))
        return;
    if (*second != nullptr) {
        mergeBound(compiler, second, &r->flags, secondBit, bound, inclusive, upper);
        return;
    }
    const unsigned type = (*first)->type & kTypeMask;
    if (seconds && (bound->type & kTypeMask) == type &&
        (integerDigits(type) != 0 || type == kCVNumeric || type == kCVDate || type == kCVTime ||
         type == kCVTimestampType)) {
        *second = bound;
        r->flags = static_cast<uint8_t>((r->flags & ~secondBit) | (inclusive ? secondBit : 0));
    }
}

void dropSeconds(CVColumnRange* r) {
    r->lower2 = r->upper2 = nullptr;
    r->flags &= static_cast<uint8_t>(~(kCVRangeLower2Inclusive | kCVRangeUpper2Inclusive));
}

// The most values, and bytes of them, of an IN list that drives an index scan (each cursor keeps them all).
constexpr uint16_t kInListMostValues = 32767;
constexpr size_t kInListMostBytes = size_t{4} << 20;

// Whether an index's order of the type is the order the scan sorts an IN list's values in (and finds
// their repeats by): the stored values' comparison, as the index keys are compared.
bool inListType(unsigned type) {
    return integerDigits(type) != 0 || type == kCVNumeric || type == kCVVarchar || type == kCVDate || type == kCVTime ||
           type == kCVTimestampType;
}

// x IN (v1, v2, ...) in a query, with x a target column and each v a constant or a parameter that bounds x
// as x = v alone would: an equality with each value in turn, which only an index scan driven by the values
// enforces (kCVRangeInSet with inList). The bound is a constant node of the column's type, as long as the
// longest text value, that the scan fills with each value; the list holds each equality's bound. A text
// value that may not fit the column makes the range approximate, as it does the equality's. Left alone:
// an equality the OR of the list's ranges gives (one value, or one written again and again).
void inListRange(CVAvailability* a, CVRangeSet* set, CVExprNode* chain) {
    CVStatement* st = a->compiler->statement;
    if (!a->valueLists || st->kind != kCVStmtQuery || chain == nullptr || chain->kind != kCVNodeOperator ||
        chain->op != kCVOpOr)
        return;
    CVColumnRef* column = nullptr;
    uint16_t length = 0;
    uint16_t count = 0;
    bool approximate = false;
    CVListItem* values = nullptr;
    CVListBuilder builder(values);
    for (CVExprNode* n = chain; n != nullptr;) {
        CVExprNode* equality = n;
        n = nullptr;
        if (equality->kind == kCVNodeOperator && equality->op == kCVOpOr) {
            n = static_cast<CVOperator*>(equality)->second;
            equality = static_cast<CVOperator*>(equality)->first;
        }
        if (equality == nullptr || equality->kind != kCVNodeOperator || equality->op != kCVOpEqual)
            return;
        auto* op = static_cast<CVOperator*>(equality);
        CVColumnRef* c = rangeColumn(a, op->first);
        if (c == nullptr)
            c = rangeColumn(a, op->second);
        if (c == nullptr || (column != nullptr && c->column != column->column) || !inListType(c->type & kTypeMask))
            return;
        CVRangeSet one;
        comparisonRange(a, &one, op);
        CVExprNode* bound = one.count == 1 ? one.entries[0].lower : nullptr;
        if (bound == nullptr || !one.entries[0].IsEquality() || one.entries[0].column != c->column ||
            (bound->kind != kCVNodeConstant && bound->kind != kCVNodeHostVariable) ||
            (bound->type & kTypeMask) != (c->type & kTypeMask) || count == kInListMostValues)
            return;
        column = c;
        approximate = approximate || one.entries[0].IsApproximate();
        if (length < bound->length && (c->type & kTypeMask) == kCVVarchar)
            length = bound->length;
        builder.Append(cvMakeListItem(st, bound, kCVOpSequence));
        ++count;
    }
    uint16_t at = 0;
    if (column == nullptr || (findColumn(set, column->column, &at) && set->entries[at].IsEquality()))
        return;
    if (length < column->length || (column->type & kTypeMask) != kCVVarchar)
        length = column->length;
    const size_t size = cvTypeStorageSize(column->type & kTypeMask, length);
    if (size * count > kInListMostBytes)
        return;
    std::vector<uint8_t> zero(size);
    CVColumnRange& r = set->entries[0];
    r = CVColumnRange{};
    r.column = column->column;
    r.lower = r.upper =
        CVConstant::Create(st, chain->position, static_cast<uint8_t>(column->type), length, zero.data(), size);
    r.flags = kCVRangeLowerInclusive | kCVRangeUpperInclusive | kCVRangeInSet;
    if (approximate)
        r.flags |= kCVRangeApproximate;
    r.inList = values;
    r.inListChain = chain;
    set->count = 1;
}

}  // namespace

bool cvCastKeepsEveryValue(const CVExprNode* column, const CVExprNode* cast) {
    return keepsEveryValue(column, cast);
}

bool cvRangeFind(const CVRangeSet* set, uint16_t column, bool like, uint16_t* index) {
    for (uint16_t i = set->count; i-- > 0;)
        if (set->entries[i].column == column && set->entries[i].IsLike() == like) {
            *index = i;
            return true;
        }
    return false;
}

int cvRangeColumnOf(const CVAvailability* availability, CVExprNode* expression) {
    CVColumnRef* ref = rangeColumn(availability, expression);
    return ref != nullptr ? ref->column : -1;
}

bool cvBoundStandsFor(CVAvailability* availability, CVExprNode* columnSide, CVExprNode* bound, CVExprNode* x) {
    CVColumnRef* column = rangeColumn(availability, columnSide);
    if (column == nullptr || bound == nullptr || bound->kind != kCVNodeConstant || (bound->flags & kCVNodeNull) ||
        (bound->type & kTypeMask) != (column->type & kTypeMask) || x == nullptr || boundFits(column, x))
        return false;
    CVValue converted(static_cast<uint8_t>(column->type), column->length);
    if (!exactBoundValue(availability, column, x, &converted))
        return false;
    auto* b = static_cast<CVConstant*>(bound);
    CVValue boundValue;
    boundValue.Set(availability->compiler->statement->tempTableId, b->value, b->type, b->length);
    return cvCompareValues(converted, boundValue) == 0;
}

namespace {

bool sameOperator(const CVExprNode* e, const CVOperator* op) {
    return e != nullptr && e->kind == op->kind && static_cast<const CVOperator*>(e)->op == op->op;
}

bool isJunction(const CVExprNode* e) {
    return e != nullptr && e->kind == kCVNodeOperator &&
           (static_cast<const CVOperator*>(e)->op == kCVOpAnd || static_cast<const CVOperator*>(e)->op == kCVOpOr);
}

void combineRanges(CVRangeSet* set, CVCompiler* compiler, const CVRangeSet* other, const CVOperator* junction) {
    if (junction->op == kCVOpAnd)
        cvRangesAnd(set, compiler, other);
    else
        cvRangesOr(set, compiler, other);
}

// A chain of AND and OR through `second` (an IN list's equalities, an AND chain): what the recursion
// R(j) = R(j.first) combined with R(j.second) gives, each link combined from the innermost out, with two
// sets of room however long the chain.
void rangesOfRightChain(CVAvailability* availability, CVRangeSet* set, CVOperator* top) {
    std::vector<CVOperator*> links;
    for (CVExprNode* e = top; isJunction(e); e = static_cast<CVOperator*>(e)->second)
        links.push_back(static_cast<CVOperator*>(e));
    CVRangeSet inner;
    cvRangesFromCondition(availability, &inner, links.back()->second);
    for (size_t i = links.size(); i-- > 0;) {
        CVRangeSet outer;
        CVRangeSet* into = i == 0 ? set : &outer;
        cvRangesFromCondition(availability, into, links[i]->first);
        combineRanges(into, availability->compiler, &inner, links[i]);
        if (i != 0)
            inner = outer;
    }
}

// A chain through `first` (an OR chain as written, a + b + c): the innermost link's first operand, then
// each link's second operand combined in, outwards.
void rangesOfLeftChain(CVAvailability* availability, CVRangeSet* set, CVOperator* top) {
    std::vector<CVOperator*> links;
    for (CVExprNode* e = top; isJunction(e); e = static_cast<CVOperator*>(e)->first)
        links.push_back(static_cast<CVOperator*>(e));
    cvRangesFromCondition(availability, set, links.back()->first);
    for (size_t i = links.size(); i-- > 0;) {
        CVRangeSet other;
        cvRangesFromCondition(availability, &other, links[i]->second);
        combineRanges(set, availability->compiler, &other, links[i]);
    }
}

}  // namespace

void cvRangesFromCondition(CVAvailability* availability, CVRangeSet* set, CVExprNode* condition) {
    cvCompileStackCheck(condition);
    if (condition != nullptr && condition->kind == kCVNodeSubqueryPredicate) {
        inSetRange(availability, set, static_cast<CVSubqueryPredicate*>(condition));
        return;
    }
    if (condition == nullptr || condition->kind != kCVNodeOperator)
        return;
    auto* op = static_cast<CVOperator*>(condition);
    switch (op->op) {
        case kCVOpAnd:
        case kCVOpOr: {
            if (isJunction(op->second)) {
                rangesOfRightChain(availability, set, op);
            } else {
                // A lone link is the left chain of one.
                rangesOfLeftChain(availability, set, op);
            }
            break;
        }
        case 45: {  // IN list rewritten into an OR chain of equalities, walked link by link
            CVExprNode* n = op->second;
            bool first = true;
            while (n != nullptr) {
                CVExprNode* equality = n;
                n = nullptr;
                if (equality->kind == kCVNodeOperator && equality->op == kCVOpOr) {
                    n = static_cast<CVOperator*>(equality)->second;
                    equality = static_cast<CVOperator*>(equality)->first;
                }
                CVRangeSet one;
                cvRangesFromCondition(availability, first ? set : &one, equality);
                if (!first)
                    cvRangesOr(set, availability->compiler, &one);
                first = false;
            }
            inListRange(availability, set, op->second);
            break;
        }
        case kCVOpGreater:
        case kCVOpLess:
        case kCVOpGreaterEqual:
        case kCVOpLessEqual:
        case kCVOpEqual:
            comparisonRange(availability, set, op);
            break;
        case kCVOpLike:
            likeRange(availability, set, op);
            break;
        default:
            break;
    }
}

void cvRangesAnd(CVRangeSet* set, CVCompiler* compiler, const CVRangeSet* other) {
    for (uint16_t i = other->count; i-- > 0;) {
        const CVColumnRange& o = other->entries[i];
        uint16_t at = 0;
        if (!findColumn(set, o.column, &at)) {
            if (set->count < kCVMaxRanges)
                set->entries[set->count++] = o;
            continue;
        }
        CVColumnRange& r = set->entries[at];
        if (!r.IsLike() && !o.IsLike() && !r.IsInSet() && !o.IsInSet())
            r.flags |= o.flags & kCVRangeApproximate;
        // A value-set equality is never merged: another range of the column is preferred to it (the scan is
        // then bounded as without the sub-query, which stays a condition), and the one not kept is tested.
        // An IN list's values are preferred to a range that is not an equality: they seek their rows alone.
        if (r.IsInSet() && !o.IsLike() && !o.IsInSet()) {
            if (r.inList == nullptr || o.IsEquality())
                r = o;
            continue;
        }
        if (o.IsInSet() && o.inList != nullptr && !r.IsLike() && !r.IsInSet() && !r.IsEquality()) {
            r = o;
            continue;
        }
        if (r.IsLike() || o.IsLike() || r.IsInSet() || o.IsInSet())
            continue;
        // A side's bounds that can be ordered now merge (see mergeBound); a second one that cannot is kept
        // beside the first, except in an equality (whose scan seeks by its value alone) and an approximate
        // range (whose seek may widen to the whole index).
        const bool seconds = !r.IsEquality() && !o.IsEquality();
        addBound(compiler, &r, o.lower, (o.flags & kCVRangeLowerInclusive) != 0, false, seconds);
        addBound(compiler, &r, o.lower2, (o.flags & kCVRangeLower2Inclusive) != 0, false, seconds);
        addBound(compiler, &r, o.upper, (o.flags & kCVRangeUpperInclusive) != 0, true, seconds);
        addBound(compiler, &r, o.upper2, (o.flags & kCVRangeUpper2Inclusive) != 0, true, seconds);
        if (r.IsApproximate())
            dropSeconds(&r);
    }
}

void cvRangesOr(CVRangeSet* set, CVCompiler* compiler, const CVRangeSet* other) {
    for (uint16_t i = set->count; i-- > 0;) {
        CVColumnRange& r = set->entries[i];
        uint16_t at = 0;
        if (!findColumn(other, r.column, &at) || r.IsLike() != other->entries[at].IsLike() || r.IsInSet() ||
            other->entries[at].IsInSet()) {
            removeEntry(set, i);
            continue;
        }
        const CVColumnRange& o = other->entries[at];
        r.flags |= o.flags & kCVRangeApproximate;
        // Without their second bounds both sides are wider, and so is their union.
        dropSeconds(&r);
        if (r.IsLike()) {
            if (!sameExpression(compiler, r.lower, o.lower))
                removeEntry(set, i);
            continue;
        }
        // The union of both ranges: the lower of the two lower bounds, the higher of the upper bounds. A NULL
        // constant bound (a range that holds no row) gives no bound, which is always wide enough.
        if (r.lower == nullptr || o.lower == nullptr) {
            r.lower = nullptr;
        } else if (bothConstants(r.lower, o.lower)) {
            if (isNullConstant(r.lower) || isNullConstant(o.lower)) {
                r.lower = nullptr;
            } else {
                const int32_t c = cvCompareConstantBounds(compiler, o.lower, r.lower);
                if (c < 0) {
                    r.lower = o.lower;
                    r.flags =
                        static_cast<uint8_t>((r.flags & ~kCVRangeLowerInclusive) | (o.flags & kCVRangeLowerInclusive));
                } else if (c == 0) {
                    r.flags |= o.flags & kCVRangeLowerInclusive;
                }
            }
        } else if (sameExpression(compiler, r.lower, o.lower)) {
            r.flags |= o.flags & kCVRangeLowerInclusive;
        } else {
            r.lower = nullptr;
        }
        if (r.upper == nullptr || o.upper == nullptr) {
            r.upper = nullptr;
        } else if (bothConstants(r.upper, o.upper)) {
            if (isNullConstant(r.upper) || isNullConstant(o.upper)) {
                r.upper = nullptr;
            } else {
                const int32_t c = cvCompareConstantBounds(compiler, o.upper, r.upper);
                if (c > 0) {
                    r.upper = o.upper;
                    r.flags =
                        static_cast<uint8_t>((r.flags & ~kCVRangeUpperInclusive) | (o.flags & kCVRangeUpperInclusive));
                } else if (c == 0) {
                    r.flags |= o.flags & kCVRangeUpperInclusive;
                }
            }
        } else if (sameExpression(compiler, r.upper, o.upper)) {
            r.flags |= o.flags & kCVRangeUpperInclusive;
        } else {
            r.upper = nullptr;
        }
        if (r.lower == nullptr)
            r.flags &= static_cast<uint8_t>(~kCVRangeLowerInclusive);
        if (r.upper == nullptr)
            r.flags &= static_cast<uint8_t>(~kCVRangeUpperInclusive);
        if (r.lower == nullptr && r.upper == nullptr)
            removeEntry(set, i);
    }
}

int32_t cvCompareConstantBounds(CVCompiler* compiler, CVExprNode* a, CVExprNode* b) {
    const bool nullA = (a->flags & kCVNodeNull) != 0, nullB = (b->flags & kCVNodeNull) != 0;
    if (nullA || nullB)
        return cvCompareNulls(nullA, nullB);
    CVStatement* st = compiler->statement;
    auto* ca = static_cast<CVConstant*>(a);
    auto* cb = static_cast<CVConstant*>(b);
    CVValue va, vb;
    va.Set(st->tempTableId, ca->value, ca->type, ca->length);
    vb.Set(st->tempTableId, cb->value, cb->type, cb->length);
    if ((ca->type & kTypeMask) == (cb->type & kTypeMask))
        return cvCompareValues(va, vb);
    uint16_t length = 0;
    const auto type = static_cast<uint8_t>(
        cvCommonTypeAndLength(st, ca->type, cb->type, ca->length, cb->length, &length, b->position));
    const uint8_t before = cvCurrent().errorCount;
    CVValue xa(type, length), xb(type, length);
    CVValue::ConvertTo(&xa, va);
    if (cvCurrent().errorCount == before)
        CVValue::ConvertTo(&xb, vb);
    if (cvCurrent().errorCount != before && cvErrorPending())
        cvCompileFail(st, cvCurrentSqlCode(), b->position);
    return cvCompareValues(xa, xb);
}

// The operand that goes on a chain of the node's own operator (an IN list's ORs, an AND chain, a + b + c) is
// followed in the loop, the other by a call: a chain costs no stack however long it is.
bool cvExprAvailable(CVAvailability* availability, CVExprNode* e) {
    for (;;) {
        cvCompileStackCheck(e);
        if (e == nullptr)
            return true;
        switch (e->kind) {
            case kCVNodeConstant:
            case kCVNodeFunctionRef:
            case kCVNodeHostVariable:
                return true;
            case kCVNodeColumnRef:
                return sourceAvailable(availability, static_cast<CVColumnRef*>(e)->source);
            case kCVNodeValueRef:
                e = static_cast<CVValueRef*>(e)->target;
                continue;
            case kCVNodeAlias:
                e = static_cast<CVAlias*>(e)->target;
                continue;
            case kCVNodeOperator:
            case kCVNodeUnary:
            case kCVNodeListItem: {
                auto* op = static_cast<CVOperator*>(e);
                // An aggregate call of the block is computed by its group operator, never where a condition stands;
                // one of another block (a sub-query's own, or an enclosing block's) is there wherever that block
                // runs or stands still.
                if (op->first != nullptr && op->first->kind == kCVNodeAggregateRef) {
                    const CVRowSource* owner = static_cast<CVAggregateRef*>(op->first)->block;
                    if (owner == nullptr || owner == availability->block)
                        return false;
                    e = op->second;  // the arguments
                    continue;
                }
                const bool chainOnFirst = !sameOperator(op->second, op) && sameOperator(op->first, op);
                if (!cvExprAvailable(availability, chainOnFirst ? op->second : op->first))
                    return false;
                e = chainOnFirst ? op->first : op->second;
                continue;
            }
            case kCVNodeCase: {
                auto* c = static_cast<CVCaseExpr*>(e);
                // caseOperand: a link back up the CASE. The later WHENs are a chain through elseValue.
                if (!cvExprAvailable(availability, c->first) || !cvExprAvailable(availability, c->second) ||
                    !cvExprAvailable(availability, c->thenValue) || !cvExprAvailable(availability, c->caseValue))
                    return false;
                e = c->elseValue;
                continue;
            }
            case kCVNodeSubqueryColumn: {
                auto* s = static_cast<CVSubqueryColumn*>(e);
                // A derived table's column is read from its block's current row; a scalar sub-query runs where
                // it stands.
                if (!s->scalar)
                    return sourceAvailable(availability, s->block);
                return cvSubqueryAvailable(availability, s->block);
            }
            case kCVNodeSubqueryPredicate: {
                auto* p = static_cast<CVSubqueryPredicate*>(e);
                if (!cvSubqueryAvailable(availability, p->block))
                    return false;
                // x IN (SELECT ...): the comparison's second operand stands for the sub-query's value (directly or
                // under a unary node), which is there wherever the sub-query runs; x decides where it can stand.
                if (p->first != nullptr && p->first->kind == kCVNodeOperator) {
                    auto* comparison = static_cast<CVOperator*>(p->first);
                    CVExprNode* value = comparison->second;
                    if (value != nullptr && value->kind == kCVNodeUnary)
                        value = static_cast<CVUnaryOp*>(value)->first;
                    if (value != nullptr && value->kind == kCVNodeSubqueryColumn &&
                        static_cast<CVSubqueryColumn*>(value)->block == p->block)
                        return cvExprAvailable(availability, comparison->first) &&
                               cvExprAvailable(availability, p->second);
                }
                return cvExprAvailable(availability, p->first) && cvExprAvailable(availability, p->second);
            }
            default:
                // Names not resolved, aggregate references, typed slots filled by other operators.
                return false;
        }
    }
}

bool cvSubqueryAvailable(CVAvailability* availability, CVSelectSource* subquery) {
    if (subquery == nullptr)
        return false;
    const uint8_t k = cvRowSourceKind(subquery->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return false;
    return listAvailable(availability, subquery->items) && cvExprAvailable(availability, subquery->having) &&
           listAvailable(availability, subquery->groupBy) && listAvailable(availability, subquery->orderBy) &&
           operatorsAvailable(availability, subquery->input);
}
