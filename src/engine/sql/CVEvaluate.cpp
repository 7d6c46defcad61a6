// The evaluator: operator codes computed from the operands' value locations, with the NULL and truth rules.
#include "engine/sql/CVEvaluate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVPattern.h"
#include "engine/core/CVText.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVLongBytes.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVSubqueryCache.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

template <typename T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

bool isNull(const CVExprNode* n) {
    return n != nullptr && (n->flags & kCVNodeNull) != 0;
}

// 1 TRUE, 0 UNKNOWN, -1 FALSE.
int truthOf(const CVExprNode* n) {
    if (n->flags & kCVNodeNull)
        return 0;
    return (n->flags & kCVNodeTrue) ? 1 : -1;
}

void setTruth(CVExprNode* n, int truth) {
    n->flags = static_cast<uint8_t>(n->flags & ~(kCVNodeNull | kCVNodeTrue));
    if (truth > 0)
        n->flags |= kCVNodeTrue;
    else if (truth == 0)
        n->flags |= kCVNodeNull;
}

void setNull(CVExprNode* n) {
    n->flags |= kCVNodeNull | kCVNodeTrue;
}

void setValue(CVExprNode* n) {
    n->flags = static_cast<uint8_t>((n->flags & ~kCVNodeNull) | kCVNodeTrue);
}

bool errorPending() {
    return cvCurrent().errorPosted != 0;
}

// Posts through post() and records the position when that post became the request's error.
template <typename Post>
bool failAt(CVStatement* st, uint16_t position, bool withPosition, Post post) {
    uint8_t before = cvCurrent().errorCount;
    post();
    if (withPosition && cvCurrent().errorCount != before)
        cvSetRuntimeErrorPosition(st, position);
    return false;
}

bool overflow(CVEvalFrame* f) {
    return failAt(f->statement, f->node->position, true, [&] { cvReportTypedOverflow(f->node->type, nullptr); });
}

bool divisionByZero(CVEvalFrame* f, const CVExprNode* divisor) {
    return failAt(f->statement, divisor->position, true, [] { cvReportDivisionByZero(); });
}

CVOperator* asOperator(CVExprNode* node) {
    return static_cast<CVOperator*>(node);
}

// Integer arithmetic in the width and signedness of the result type; overflow is -158.
enum class Arith { Add, Subtract, Multiply };

template <typename T>
bool arith(CVEvalFrame* f, Arith kind) {
    T a = load<T>(f->left), b = load<T>(f->right), r;
    bool over = kind == Arith::Add        ? __builtin_add_overflow(a, b, &r)
                : kind == Arith::Subtract ? __builtin_sub_overflow(a, b, &r)
                                          : __builtin_mul_overflow(a, b, &r);
    if (over)
        return overflow(f);
    store(f->result, r);
    return true;
}

bool integerArith(CVEvalFrame* f, Arith kind) {
    switch (f->node->type) {
        case kCVSmallint:
            return arith<int16_t>(f, kind);
        case kCVUnsignedSmallint:
            return arith<uint16_t>(f, kind);
        case kCVInteger:
            return arith<int32_t>(f, kind);
        case kCVUnsignedInt:
            return arith<uint32_t>(f, kind);
        case kCVBigint:
            return arith<int64_t>(f, kind);
        case kCVUnsignedBigint:
            return arith<uint64_t>(f, kind);
        default:
            return true;
    }
}

template <typename T>
bool divide(CVEvalFrame* f, bool remainder) {
    T a = load<T>(f->left), b = load<T>(f->right);
    if (b == 0)
        return divisionByZero(f, asOperator(f->node)->second);
    if constexpr (std::numeric_limits<T>::is_signed) {
        // The one quotient that leaves the type is out of range rather than a trap of the hardware divide;
        // its remainder is 0, as for every divisor -1 (and as the wider types give it).
        if (b == T(-1) && a == std::numeric_limits<T>::min()) {
            if (remainder) {
                store(f->result, T(0));
                return true;
            }
            return overflow(f);
        }
    }
    store(f->result, static_cast<T>(remainder ? a % b : a / b));
    return true;
}

bool integerDivide(CVEvalFrame* f, bool remainder) {
    switch (f->node->type) {
        case kCVSmallint:
            return divide<int16_t>(f, remainder);
        case kCVUnsignedSmallint:
            return divide<uint16_t>(f, remainder);
        case kCVInteger:
            return divide<int32_t>(f, remainder);
        case kCVUnsignedInt:
            return divide<uint32_t>(f, remainder);
        case kCVBigint:
            return divide<int64_t>(f, remainder);
        case kCVUnsignedBigint:
            return divide<uint64_t>(f, remainder);
        default:
            return true;
    }
}

template <typename T>
bool negate(CVEvalFrame* f) {
    T a = load<T>(f->left);
    if (a == std::numeric_limits<T>::min())
        return overflow(f);
    store(f->result, static_cast<T>(-a));
    return true;
}

template <typename T>
bool floating(CVEvalFrame* f, char op) {
    T a = load<T>(f->left), b = load<T>(f->right);
    T r = 0;
    switch (op) {
        case '+':
            r = a + b;
            break;
        case '-':
            r = a - b;
            break;
        case '*':
            r = a * b;
            break;
        default:
            if (b == 0)
                return divisionByZero(f, asOperator(f->node)->second);
            r = a / b;
            break;
    }
    store(f->result, r);
    return true;
}

size_t numericCapacity(const CVExprNode* node) {
    return cvNumericStorageSize(node->length);
}

int nodePrecision(const CVExprNode* node) {
    int p = static_cast<int>(cvNumericSizePrecision(node->length));
    return p == 0 ? static_cast<int>(cvValueOptions().precision) : p;
}

bool numericArith(CVEvalFrame* f, char op) {
    const int p = nodePrecision(f->node);
    // Sums, differences and products read their operands and write the result where they are stored (the
    // result slot may be an operand's).
    switch (op) {
        case '+':
            cvNumericAddStoredInto(f->result, numericCapacity(f->node), f->left, f->right, p);
            return true;
        case '-':
            cvNumericSubtractStoredInto(f->result, numericCapacity(f->node), f->left, f->right, p);
            return true;
        case '*':
            cvNumericMultiplyStoredInto(f->result, numericCapacity(f->node), f->left, f->right, p);
            return true;
        default:
            break;
    }
    CVNumeric a = cvNumericLoad(f->left), b = cvNumericLoad(f->right), r;
    if (b.length == 0)
        return divisionByZero(f, asOperator(f->node)->second);
    cvNumericDivide(&r, a, b, p);
    cvNumericStore(r, f->result, numericCapacity(f->node));
    return true;
}

bool numericRemainder(CVEvalFrame* f) {
    CVNumeric a = cvNumericLoad(f->left), b = cvNumericLoad(f->right);
    if (b.length == 0) {
        setNull(f->node);
        return true;
    }
    int p = static_cast<int>(cvValueOptions().precision);
    CVNumeric q, product, r;
    cvNumericDivide(&q, a, b, p);
    cvNumericTruncate(&q, 127, 0, p);
    cvNumericMultiply(&product, q, b, p);
    cvNumericSubtract(&r, a, product, p);
    cvNumericRound(&r, static_cast<int>(cvNumericSizePrecision(f->node->length)),
                   static_cast<int>(cvNumericSizeScale(f->node->length)), p);
    cvNumericStore(r, f->result, numericCapacity(f->node));
    return true;
}

template <typename T>
int orderOf(const uint8_t* a, const uint8_t* b) {
    const T x = load<T>(a), y = load<T>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// The order of two signed integers of the given type into *order; false for every other type.
bool integerOrder(uint8_t type, const uint8_t* a, const uint8_t* b, int* order) {
    if (a == nullptr || b == nullptr)
        return false;
    switch (type & kCVTypeMask) {
        case kCVSmallint:
            *order = orderOf<int16_t>(a, b);
            return true;
        case kCVInteger:
            *order = orderOf<int32_t>(a, b);
            return true;
        case kCVBigint:
            *order = orderOf<int64_t>(a, b);
            return true;
        default:
            return false;
    }
}

// The order two values of the type have in a comparison (what compare below works out).
int storedOrder(uint8_t type, const uint8_t* a, const uint8_t* b) {
    int c = 0;
    if (!integerOrder(type, a, b, &c))
        c = cvCompareStoredValues(type, a, b);
    return c;
}

bool compare(CVEvalFrame* f) {
    auto* node = asOperator(f->node);
    if (isNull(node->first) || isNull(node->second)) {
        setTruth(node, 0);
        return true;
    }
    // Integer keys (ids, foreign keys) are the common operands: compared in place, in the order the value
    // layer gives them (the first operand's type decides, as there).
    // Every other type is compared by the value layer over the operands' storage, as over holders set on it.
    int c = 0;
    if (!integerOrder(node->first->type, f->left, f->right, &c))
        c = cvCompareStoredValues(node->first->type, f->left, f->right);
    if (errorPending())
        return false;
    const bool yes = cvComparisonHolds(node->op, c);
    setTruth(node, yes ? 1 : -1);
    return true;
}

// Appends counted text at the end of the counted result, cut between characters at capacity.
void appendCounted(uint8_t* result, uint16_t capacity, const uint8_t* counted) {
    uint16_t have = cvCountedLength(result);
    uint16_t add = cvCountedLength(counted);
    size_t room = capacity > have ? capacity - have : 0;
    size_t n = cvTextCutLength(cvCountedBytes(counted), add, room);
    std::memmove(cvCountedBytes(result) + have, cvCountedBytes(counted), n);
    cvCountedSetLength(result, static_cast<uint16_t>(have + n));
}

// A concatenation typed long: both operands are read whole and the result is a new long value of the
// statement (a row that stores it adopts it).
bool concatenateLong(CVEvalFrame* f, bool nullA, bool nullB) {
    auto* node = asOperator(f->node);
    uint16_t owner = f->statement->tempTableId;
    std::vector<uint8_t> whole;
    CVValue a, b;
    a.Set(owner, f->left, node->first->type, node->first->length);
    b.Set(owner, f->right, node->second->type, node->second->length);
    if ((!nullA && !cvAppendWholeBytes(a, &whole)) || (!nullB && !cvAppendWholeBytes(b, &whole))) {
        cvSetRuntimeErrorPosition(f->statement, node->position);
        return false;
    }
    CVValue out;
    out.Set(owner, f->result, node->type, node->length);
    std::memset(f->result, 0, out.StorageSize());
    out.WriteLongText(whole.data(), whole.size(), nullptr);
    if (errorPending()) {
        cvSetRuntimeErrorPosition(f->statement, node->position);
        return false;
    }
    setValue(node);
    return true;
}

bool concatenate(CVEvalFrame* f) {
    auto* node = asOperator(f->node);
    bool nullA = isNull(node->first), nullB = isNull(node->second);
    if (nullA && nullB) {
        setNull(node);
        return true;
    }
    if (cvIsLongType(node->type))
        return concatenateLong(f, nullA, nullB);
    if (f->result != f->left) {
        cvCountedSetLength(f->result, 0);
        if (!nullA)
            appendCounted(f->result, node->length, f->left);
    } else if (nullA) {
        cvCountedSetLength(f->result, 0);
    } else if (cvCountedLength(f->result) > node->length) {
        cvCountedSetLength(f->result, static_cast<uint16_t>(cvTextCutLength(cvCountedBytes(f->result),
                                                                            cvCountedLength(f->result), node->length)));
    }
    if (!nullB)
        appendCounted(f->result, node->length, f->right);
    setValue(node);
    return true;
}

// The text operand of a LIKE: a counted value in place, or a long value's text read in full into whole.
bool likeText(CVEvalFrame* f, const CVOperator* node, CVTextCursor* text, std::vector<uint8_t>* whole) {
    if ((node->first->type & 0x1F) == kCVLongVarchar) {
        CVValue value;
        value.Set(f->statement->tempTableId, f->left, node->first->type, node->first->length);
        if (!cvAppendWholeBytes(value, whole) || errorPending())
            return false;
        text->Set(whole->data(), whole->size());
    } else {
        text->SetCounted(f->left);
    }
    return true;
}

// 1 the text matches, 0 not, -1 an error pending (reading a long value). Inlined into both callers: the
// per-row test of a scan.
[[gnu::always_inline]] inline int likeMatch(CVEvalFrame* f, const CVOperator* node, const CVLikeMatcher& matcher,
                                            const CVTextEnv& env) {
    if (matcher.MatchesNothing())
        return 0;
    if ((node->first->type & 0x1F) != kCVLongVarchar)
        return matcher.Matches(cvCountedBytes(f->left), cvCountedLength(f->left), env) ? 1 : 0;
    CVTextCursor text;
    std::vector<uint8_t> whole;
    if (!likeText(f, node, &text, &whole))
        return -1;
    return matcher.Matches(whole.data(), whole.size(), env) ? 1 : 0;
}

// The patterns the LIKEs compiled last on this thread from values known only at run time (parameters,
// expressions), kept so that a scan testing one pattern, or two in turn (a name and a street searched
// together), against every row compiles each once. A program depends on the pattern's bytes and on how the
// database's character set splits them into characters.
struct LikePatternCache {
    struct Entry {
        std::vector<uint8_t> counted;  // the pattern compiled, as a counted value
        CVLikeMatcher matcher;
        bool valid = false;
    };
    Entry entries[2];
    size_t replace = 0;  // the entry a pattern found in neither takes
};

}  // namespace

const CVLikeMatcher* cvLikeMatcherFor(const CVOperator* node, const uint8_t* pattern, const CVTextEnv& env) {
    CVLikeMatcher* own = node->likeMatcher;
    if (own != nullptr && own->Holds(pattern) && own->CompiledFor(env))
        return own;
    if (!CVLikeMatcher::Fits(pattern))
        return nullptr;
    // A parameter's matcher compiles the value now bound.
    if (own != nullptr && own->KeepsCopies())
        return own->Compile(pattern) ? own : nullptr;
    thread_local LikePatternCache cache;
    const size_t size = sizeof(uint16_t) + cvCountedLength(pattern);
    for (LikePatternCache::Entry& e : cache.entries) {
        if (e.valid && e.matcher.CompiledFor(env) && e.counted.size() == size &&
            std::equal(e.counted.begin(), e.counted.end(), pattern))
            return &e.matcher;
    }
    LikePatternCache::Entry& e = cache.entries[cache.replace];
    cache.replace = (cache.replace + 1) % std::size(cache.entries);
    e.counted.assign(pattern, pattern + size);
    e.valid = e.matcher.Compile(e.counted.data());
    return e.valid ? &e.matcher : nullptr;
}

namespace {

// What that matcher answers: 1 matched, 0 not, -1 an error pending; -2 when the pattern may not fit a matcher's
// program.
int likeByMatcher(CVEvalFrame* f, const CVOperator* node) {
    const CVTextEnv env = cvTextEnv();
    const CVLikeMatcher* matcher = cvLikeMatcherFor(node, f->right, env);
    return matcher != nullptr ? likeMatch(f, node, *matcher, env) : -2;
}

}  // namespace

int cvLikeText(const CVOperator* like, const uint8_t* text, size_t length, const uint8_t* pattern) {
    const CVTextEnv env = cvTextEnv();
    const CVLikeMatcher* matcher = cvLikeMatcherFor(like, pattern, env);
    if (matcher == nullptr)
        return -2;
    return !matcher->MatchesNothing() && matcher->Matches(text, length, env) ? 1 : 0;
}

namespace {

bool like(CVEvalFrame* f) {
    auto* node = asOperator(f->node);
    if (isNull(node->first) || isNull(node->second)) {
        setTruth(node, 0);
        return true;
    }
    if (const int byMatcher = likeByMatcher(f, node); byMatcher != -2) {
        if (byMatcher < 0)
            return false;
        setTruth(node, byMatcher == 1 ? 1 : -1);
        return true;
    }
    // A long pattern: compiled into a block of its size for this row.
    CVLikeProgram program;
    CVTextCursor pattern;
    pattern.SetCounted(f->right);
    const int compiled = program.Compile(pattern, CVChar{}, false, nullptr);
    if (compiled < 0)
        return false;  // out of memory, posted
    bool match = false;
    if (compiled == 1) {
        CVTextCursor text;
        std::vector<uint8_t> whole;  // a long value's text, read in full
        if (!likeText(f, node, &text, &whole))
            return false;
        match = program.Matches(text);
    }
    setTruth(node, match ? 1 : -1);
    return true;
}

template <typename T>
bool bitwise(CVEvalFrame* f, char op) {
    T a = load<T>(f->left);
    T r;
    if (op == '~') {
        r = static_cast<T>(~a);
    } else {
        T b = load<T>(f->right);
        r = static_cast<T>(op == '&' ? (a & b) : op == '|' ? (a | b) : (a ^ b));
    }
    store(f->result, r);
    return true;
}

bool integerBitwise(CVEvalFrame* f, char op) {
    switch (f->node->type) {
        case kCVSmallint:
        case kCVUnsignedSmallint:
            return bitwise<uint16_t>(f, op);
        case kCVInteger:
        case kCVUnsignedInt:
            return bitwise<uint32_t>(f, op);
        case kCVBigint:
        case kCVUnsignedBigint:
            return bitwise<uint64_t>(f, op);
        case kCVTinyint:
            return bitwise<uint8_t>(f, op);
        case kCVBit:
            bitwise<uint8_t>(f, op);
            f->result[0] &= 1;
            return true;
        default:
            return true;
    }
}

// Binary strings: cut to the result length, aligned at their last byte, the shorter padded in front.
bool binaryBitwise(CVEvalFrame* f, char op) {
    auto* node = asOperator(f->node);
    uint16_t la = cvCountedLength(f->left);
    uint16_t lb = op == '~' ? 0 : cvCountedLength(f->right);
    uint16_t n = la > lb ? la : lb;
    if (n > node->length)
        n = node->length;
    if (la > n)
        la = n;
    if (lb > n)
        lb = n;
    const uint8_t* a = cvCountedBytes(f->left);
    const uint8_t* b = op == '~' ? nullptr : cvCountedBytes(f->right);
    uint8_t* r = cvCountedBytes(f->result);
    // From the last byte down: the result may be the first operand's storage, read at or before each write.
    for (size_t k = n; k-- > 0;) {
        size_t padA = n - la, padB = n - lb;
        uint8_t x = k >= padA ? a[k - padA] : 0;
        if (op == '~') {
            r[k] = static_cast<uint8_t>(~x);
            continue;
        }
        uint8_t y = k >= padB ? b[k - padB] : 0;
        r[k] = static_cast<uint8_t>(op == '&' ? (x & y) : op == '|' ? (x | y) : (x ^ y));
    }
    cvCountedSetLength(f->result, n);
    return true;
}

bool castValue(CVEvalFrame* f, bool always) {
    auto* node = asOperator(f->node);
    if (isNull(node->first)) {
        setNull(node);
        return true;
    }
    if ((always || f->left != f->result) && f->left != f->result) {
        uint8_t before = cvCurrent().errorCount;
        if (!cvCopyNodeValue(f->statement, node, f->result, f->left, node->first->type, node->first->length)) {
            if (cvCurrent().errorCount != before)
                cvSetRuntimeErrorPosition(f->statement, node->first->position);
            return false;
        }
    }
    setValue(node);
    return true;
}

bool timestampPlusNumeric(CVEvalFrame* f, bool subtract) {
    CVTimestamp t = load<CVTimestamp>(f->left);
    CVNumeric days = cvNumericLoad(f->right);
    if (subtract)
        cvNumericNegate(&days, days);
    uint32_t micros = 0, minutes = 0;
    if (!cvNumericDaysToTimestamp(days, &micros, &minutes)) {
        // Out of range: reported without a position, and the row's evaluation ends here.
        cvReportTypedOverflow(kCVTimestampType, nullptr);
        return false;
    }
    cvTimestampShiftMinutes(&t, static_cast<int32_t>(minutes));
    cvTimestampShiftMicroseconds(&t, static_cast<int32_t>(micros));
    store(f->result, t);
    return true;
}

CVScalarFunctionFn gScalarFunctions = nullptr;

}  // namespace

void cvSetScalarFunctions(CVScalarFunctionFn implementation) {
    gScalarFunctions = implementation;
}

CVScalarFunctionFn cvScalarFunctionsInstalled() {
    return gScalarFunctions;
}

void cvSetRuntimeErrorPosition(CVStatement* statement, uint16_t position) {
    statement->errorPosition = position;
    if (CVContext* ctx = cvCurrent().context; ctx != nullptr)
        ctx->SetErrorPosition(int32_t{position} + 1);
}

bool cvCopyNodeValue(CVStatement* statement, CVExprNode* node, uint8_t* destination, const uint8_t* source,
                     uint8_t sourceType, uint16_t sourceLength) {
    if (destination == source)
        return true;
    if (sourceType == node->type && sourceLength == node->length) {
        size_t size = cvTypeStorageSize(node->type, node->length);
        if (node->type == kCVVarchar || node->type == kCVBinary || node->type == kCVUniqueIdentifier) {
            size_t used = size_t{cvCountedLength(source)} + 2;
            size = used < size ? used : size;
        } else if (node->type == kCVNumeric) {
            size_t used = size_t{source[0]} + 2;
            size = used < size ? used : size;
        }
        std::memmove(destination, source, size);
        return true;
    }
    uint8_t before = cvCurrent().errorCount;
    CVValue from, to;
    from.Set(statement->tempTableId, const_cast<uint8_t*>(source), sourceType, sourceLength);
    to.Set(statement->tempTableId, destination, node->type, node->length);
    CVValue::ConvertTo(&to, from);
    return cvCurrent().errorCount == before && !errorPending();
}

// A column of a table's row is read in place by the node above it: its own compute only sets its NULL flag,
// so the address is not worked out twice.
bool cvReadsRowInPlace(const CVExprNode* node) {
    if (node->kind != kCVNodeColumnRef)
        return false;
    const CVRowSource* source = static_cast<const CVColumnRef*>(node)->source;
    return source != nullptr && cvReadsTableLeaf(source);
}

namespace {

bool computeNode(CVStatement* statement, CVExprNode* node) {
    CVEvalFrame frame{statement, node, cvReadsRowInPlace(node) ? nullptr : node->ValueAddress(statement), nullptr,
                      nullptr};
    return node->Compute(&frame);
}

// Computes a leaf for the current row as its Compute does; false with an error pending. For a constant
// (which computes nothing) and a column of a table's row *address receives the value's address and *known
// is set; for other leaves the caller asks ValueAddress once every operand is computed.
[[gnu::always_inline]] inline bool computeLeaf(CVStatement* statement, CVExprNode* leaf, uint8_t** address,
                                               bool* known) {
    if (leaf->kind == kCVNodeConstant) {
        *address = static_cast<CVConstant*>(leaf)->value;
        *known = true;
        return true;
    }
    if (cvIsRowColumn(statement, leaf)) {
        *address = cvComputeRowColumn(statement, static_cast<CVColumnRef*>(leaf));
        *known = true;
        return true;
    }
    // The function of a call (its first operand) computes nothing and has no value of its own.
    if (leaf->kind == kCVNodeFunctionRef || leaf->kind == kCVNodeAggregateRef) {
        *address = nullptr;
        *known = true;
        return true;
    }
    // A parameter bound to a constant (its value as executed): what its Compute and ValueAddress give.
    if (leaf->kind == kCVNodeHostVariable) {
        auto* host = static_cast<CVHostVariable*>(leaf);
        if (CVExprNode* bound = host->bound; bound != nullptr && bound->kind == kCVNodeConstant) {
            host->flags = static_cast<uint8_t>((host->flags & ~(kCVNodeNull | kCVNodeTrue)) |
                                               (bound->flags & (kCVNodeNull | kCVNodeTrue)));
            *address = static_cast<CVConstant*>(bound)->value;
            *known = true;
            return true;
        }
    }
    *known = false;
    return computeNode(statement, leaf);
}

// The types whose stored values compare in one total order, as the index keys do.
bool inListSetType(unsigned type) {
    switch (type & kCVTypeMask) {
        case kCVTinyint:
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVNumeric:
        case kCVVarchar:
        case kCVDate:
        case kCVTime:
        case kCVTimestampType:
            return true;
        default:
            return false;
    }
}

// Reads the list's values into the set for this opening; false with an error pending, or (none pending) when
// the values cannot be read now.
bool readInListSet(CVStatement* statement, const CVOperator* inList, CVInListSet* set) {
    if (set->parameters && statement->openings == 0)
        return false;
    if (set->opening != 0 && (!set->parameters || set->opening == statement->openings))
        return true;
    const uint8_t type = inList->first->type;
    uint32_t n = 0;
    set->anyNull = false;
    for (uint32_t i = 0; i < set->count; ++i) {
        CVExprNode* v = set->values[i];
        if (!cvExprTreeVisit(statement, v))
            return false;
        if (v->flags & kCVNodeNull) {
            set->anyNull = true;
            continue;
        }
        set->sorted[n++] = v->ValueAddress(statement);
    }
    const uint8_t before = cvCurrent().errorCount;
    std::sort(set->sorted, set->sorted + n,
              [type](const uint8_t* a, const uint8_t* b) { return storedOrder(type, a, b) < 0; });
    const uint8_t** end = std::unique(set->sorted, set->sorted + n, [type](const uint8_t* a, const uint8_t* b) {
        return storedOrder(type, a, b) == 0;
    });
    if (cvCurrent().errorCount != before || errorPending())
        return false;
    set->distinct = static_cast<uint32_t>(end - set->sorted);
    set->opening = statement->openings != 0 ? statement->openings : 1;
    return true;
}

bool computeTree(CVStatement* statement, CVExprNode* node, uint8_t** address, bool* known, int depth);

// x IN (...) by its set: x computed, then looked up among the values. 1 done, 0 when the OR chain must decide
// (the values cannot be read now), -1 with an error pending.
int probeInList(CVStatement* statement, CVOperator* node, int depth) {
    CVInListSet* set = node->inListSet;
    if (!readInListSet(statement, node, set))
        return errorPending() ? -1 : 0;
    CVExprNode* x = node->first;
    uint8_t* value = nullptr;
    bool known = false;
    if (!computeTree(statement, x, &value, &known, depth + 1))
        return -1;
    if (!known)
        value = x->ValueAddress(statement);
    int truth = 0;
    if (x->flags & kCVNodeNull) {
        truth = set->count == 0 ? -1 : 0;
    } else {
        const uint8_t type = x->type;
        const uint8_t** end = set->sorted + set->distinct;
        const uint8_t** at = std::lower_bound(set->sorted, end, value, [type](const uint8_t* a, const uint8_t* b) {
            return storedOrder(type, a, b) < 0;
        });
        if (errorPending())
            return -1;
        truth = at != end && storedOrder(type, *at, value) == 0 ? 1 : (set->anyNull ? 0 : -1);
    }
    setTruth(node, truth);
    return 1;
}

// The nodes below this depth are computed by the walk, which needs no stack: the recursion's frames stay
// small on any thread, and expressions of written SQL are far shallower.
constexpr int kRecursionDepth = 48;

bool walkTree(CVStatement* statement, CVExprNode* tree) {
    CVExprWalk walk;
    cvWalkStart(&walk, tree);
    while (CVExprNode* node = cvWalkNext(&walk)) {
        if (!computeNode(statement, node)) {
            cvWalkFinish(&walk);
            return false;
        }
    }
    return true;
}

// Computes the tree in the walk's order (the `first` subtree, then the `second` where the node has two links,
// then the node) by recursion, without reversing and restoring links, and an operator without the virtual
// calls of a generic node: every row of a scan or a grouping computes its expressions here. *address
// receives the node's value address and *known is set where it is known without asking the node (a constant,
// a column of a table's row, an operator's result slot); otherwise the caller asks ValueAddress once every
// operand is computed, as the operator's Compute does.
bool computeTree(CVStatement* statement, CVExprNode* node, uint8_t** address, bool* known, int depth) {
    const int links = node->LinkCount();
    if (links == 0)
        return computeLeaf(statement, node, address, known);
    *known = false;
    if (depth >= kRecursionDepth)
        return walkTree(statement, node);
    auto* op = static_cast<CVOperator*>(node);  // every node with links is of the operator family
    if (node->kind != kCVNodeOperator) {
        uint8_t* firstAddress = nullptr;
        bool firstKnown = false;
        if (op->first != nullptr && !computeTree(statement, op->first, &firstAddress, &firstKnown, depth + 1))
            return false;
        uint8_t* ignored = nullptr;
        bool ignoredKnown = false;
        if (links == 2 && op->second != nullptr &&
            !computeTree(statement, op->second, &ignored, &ignoredKnown, depth + 1))
            return false;
        if (node->kind == kCVNodeListItem && op->first != nullptr && firstKnown) {
            // A list element (a call's argument) stands for its expression: its flags and its value's address.
            static_cast<CVListItem*>(node)->CVListItem::Compute(nullptr);
            *address = firstAddress;
            *known = true;
            return true;
        }
        return computeNode(statement, node);
    }
    if (op->inListSet != nullptr) {
        if (const int probed = probeInList(statement, op, depth); probed != 0) {
            *address = op->CVOperator::ValueAddress(statement);
            *known = true;
            return probed > 0;
        }
    }
    CVEvalFrame frame{statement, op, op->CVOperator::ValueAddress(statement), nullptr, nullptr};
    bool leftKnown = false;
    bool rightKnown = false;
    // Most operands are leaves (a column, a constant): computed here, without a call of their own.
    if (CVExprNode* a = op->first;
        a != nullptr && !(a->LinkCount() == 0 ? computeLeaf(statement, a, &frame.left, &leftKnown)
                                              : computeTree(statement, a, &frame.left, &leftKnown, depth + 1)))
        return false;
    if (CVExprNode* b = op->second;
        b != nullptr && !(b->LinkCount() == 0 ? computeLeaf(statement, b, &frame.right, &rightKnown)
                                              : computeTree(statement, b, &frame.right, &rightKnown, depth + 1)))
        return false;
    if (!leftKnown)
        frame.left = op->first != nullptr ? op->first->ValueAddress(statement) : nullptr;
    if (!rightKnown)
        frame.right = op->second != nullptr ? op->second->ValueAddress(statement) : nullptr;
    *address = frame.result;
    *known = true;
    switch (op->runOpcode) {
        case kCVRunCompare:
            return compare(&frame);
        case kCVRunLike:
            return like(&frame);
        case kCVRunCall:
            if (rightKnown || op->second == nullptr)
                return cvEvaluateWithArgument(statement, op, frame.result, frame.right);
            return cvEvaluate(statement, op, frame.result);
        case kCVRunCallDistinct:
            return cvEvaluate(statement, op, frame.result);
        default:
            return cvApplyOperator(op->runOpcode, &frame);
    }
}

}  // namespace

CVInListSet* cvMakeInListSet(CVStatement* statement, const CVOperator* inList) {
    // Shorter lists are decided by their first equalities about as fast.
    constexpr uint32_t kSmallestSet = 6;
    const CVExprNode* x = inList->first;
    if (x == nullptr || inList->second == nullptr || !inListSetType(x->type))
        return nullptr;
    uint32_t count = 0;
    bool parameters = false;
    for (const CVExprNode* n = inList->second; n != nullptr; ++count) {
        const CVExprNode* equality = n;
        n = nullptr;
        if (equality->kind == kCVNodeOperator && equality->op == kCVOpOr) {
            n = static_cast<const CVOperator*>(equality)->second;
            equality = static_cast<const CVOperator*>(equality)->first;
        }
        if (equality == nullptr || equality->kind != kCVNodeOperator || equality->op != kCVOpEqual)
            return nullptr;
        const auto* cmp = static_cast<const CVOperator*>(equality);
        const CVExprNode* left = cmp->first;
        const CVExprNode* v = cmp->second;
        // x itself on the left (its copy or an alias of it, not a conversion), a value of x's type on the right.
        if (cmp->runOpcode != kCVRunCompare || left == nullptr || v == nullptr || left->type != x->type ||
            (left->kind != kCVNodeColumnRef && left->kind != kCVNodeAlias && left->kind != kCVNodeConstant) ||
            (v->kind != kCVNodeConstant && v->kind != kCVNodeHostVariable) ||
            (v->type & kCVTypeMask) != (x->type & kCVTypeMask))
            return nullptr;
        parameters = parameters || v->kind == kCVNodeHostVariable;
    }
    if (count < kSmallestSet)
        return nullptr;
    auto* set = cvStatementNew<CVInListSet>(statement);
    set->values = static_cast<CVExprNode**>(cvStatementAlloc(statement, count * sizeof(CVExprNode*)));
    set->sorted = static_cast<const uint8_t**>(cvStatementAlloc(statement, count * sizeof(const uint8_t*)));
    set->count = count;
    set->parameters = parameters;
    uint32_t i = 0;
    for (CVExprNode* n = inList->second; n != nullptr; ++i) {
        CVExprNode* equality = n;
        n = nullptr;
        if (equality->kind == kCVNodeOperator && equality->op == kCVOpOr) {
            n = static_cast<CVOperator*>(equality)->second;
            equality = static_cast<CVOperator*>(equality)->first;
        }
        set->values[i] = static_cast<CVOperator*>(equality)->second;
    }
    return set;
}

bool cvExprTreeVisit(CVStatement* statement, CVExprNode* tree) {
    if (tree == nullptr)
        return true;
    // Nested evaluations enter here (a CASE's branch inside a CASE's, a sub-query's expressions): each asks
    // for room on the thread's stack, which may be smaller than the one the statement was compiled on.
    if (cvStackNearlyFull())
        return cvRunFailStackDepth(statement, tree->position);
    uint8_t* address = nullptr;
    bool known = false;
    return computeTree(statement, tree, &address, &known, 0);
}

int cvAggregateStepAt(CVStatement* statement, CVOperator* call, uint8_t* state) {
    const CVAggregateStep step = cvAggregateStepOf(call);
    if (step == CVAggregateStep::kGeneral)
        return 0;
    // The walk of the call itself: its function computes nothing, its argument list is its one item.
    uint8_t* argument = nullptr;
    if (step != CVAggregateStep::kCountRows) {
        auto* item = static_cast<CVListItem*>(call->second);
        bool known = false;
        if (!computeTree(statement, item, &argument, &known, 1))
            return -1;
        if (!known)
            argument = item->first->ValueAddress(statement);
    }
    return cvAggregateStepWith(call, step, state, argument) ? 1 : -1;
}

bool cvExprListVisit(CVStatement* statement, CVListItem* list) {
    // A select list of a table's columns is the common one: each read in place, without a call, the leaf's
    // row looked up once for the columns of one leaf that follow each other.
    CVLeafRowReader reader;
    for (CVListItem* item = list; item != nullptr; item = item->Next()) {
        CVExprNode* value = item->first;
        if (value != nullptr && reader.IsRowColumn(statement, value)) {
            cvComputeRowColumn(statement, static_cast<CVColumnRef*>(value), &reader);
        } else {
            reader.Forget();
            if (!cvExprTreeVisit(statement, value))
                return false;
        }
        item->Compute(nullptr);
    }
    return true;
}

bool cvApplyOperator(uint8_t code, CVEvalFrame* f) {
    CVExprNode* node = f->node;
    auto* op = asOperator(node);
    // Codes with their own NULL handling.
    switch (code) {
        case kCVRunCompare:
            return compare(f);
        case 7:
        case 8: {
            int a = truthOf(op->first), b = truthOf(op->second);
            int r = code == 7 ? (a < 0 || b < 0 ? -1 : (a > 0 && b > 0 ? 1 : 0))
                              : (a > 0 || b > 0 ? 1 : (a < 0 && b < 0 ? -1 : 0));
            setTruth(node, r);
            return true;
        }
        case 9:
            setTruth(node, -truthOf(op->first));
            return true;
        case 17:
            return castValue(f, false);
        case 60:
            return concatenate(f);
        case 64:
            return castValue(f, true);
        case kCVRunLike:
            return like(f);
        case 66:
            setTruth(node, truthOf(op->first) > 0 ? 1 : -1);
            return true;
        case 67:
            setTruth(node, truthOf(op->first) < 0 ? 1 : -1);
            return true;
        case 68:
        case 69:
            setTruth(node, isNull(op->first) ? 1 : -1);
            return true;
        case 70:
            return true;
        case 71:
            return cvSubqueryQuantified(f);
        case 72:
            return cvSubqueryExists(f);
        case 73:
            setTruth(node, truthOf(op->second));
            return true;
        case 74:
        case 75:
            return cvEvaluate(f->statement, op, f->result);
        default:
            if (code > 75)
                return true;
            break;
    }
    // The NULL rule of ordinary operators.
    if (isNull(op->first) || (node->kind != kCVNodeUnary && isNull(op->second))) {
        setNull(node);
        return true;
    }
    setValue(node);
    switch (code) {
        case 0:
            return negate<int16_t>(f);
        case 1:
            return negate<int32_t>(f);
        case 2:
            return negate<int64_t>(f);
        case 3: {
            CVNumeric a = cvNumericLoad(f->left);
            cvNumericNegate(&a, a);
            cvNumericStore(a, f->result, numericCapacity(node));
            return true;
        }
        case 4:
            store(f->result, -load<float>(f->left));
            return true;
        case 5:
            store(f->result, -load<double>(f->left));
            return true;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return integerArith(f, Arith::Add);
        case 16: {
            CVTimestamp date = load<CVTimestamp>(f->left), time = load<CVTimestamp>(f->right), r;
            cvTimestampCombine(date.minutes, time, &r);
            store(f->result, r);
            return true;
        }
        case 18:
        case 29: {
            CVTimestamp t = load<CVTimestamp>(f->left);
            int64_t days = load<int32_t>(f->right);
            cvTimestampShiftDays(&t, code == 18 ? days : -days);
            store(f->result, t);
            return true;
        }
        case 19:
        case 31:
            return timestampPlusNumeric(f, code == 31);
        case 20:
            return floating<float>(f, '+');
        case 21:
            return floating<double>(f, '+');
        case 22:
            return numericArith(f, '+');
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
            return integerArith(f, Arith::Subtract);
        case 30: {
            CVTimestamp a = load<CVTimestamp>(f->left), b = load<CVTimestamp>(f->right);
            store(f->result, static_cast<int32_t>(cvTimestampDaysBetween(b, a)));
            return true;
        }
        case 32:
            return floating<float>(f, '-');
        case 33:
            return floating<double>(f, '-');
        case 34:
            return numericArith(f, '-');
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
            return integerArith(f, Arith::Multiply);
        case 40:
            return floating<float>(f, '*');
        case 41:
            return floating<double>(f, '*');
        case 42:
            return numericArith(f, '*');
        case 43:
        case 44:
        case 45:
        case 46:
        case 47:
        case 48:
            return integerDivide(f, false);
        case 49:
            return floating<float>(f, '/');
        case 50:
            return floating<double>(f, '/');
        case 51:
            return numericArith(f, '/');
        case 52:
            return binaryBitwise(f, '&');
        case 54:
            return binaryBitwise(f, '|');
        case 56:
            return binaryBitwise(f, '^');
        case 58:
            return binaryBitwise(f, '~');
        case 53:
            return integerBitwise(f, '&');
        case 55:
            return integerBitwise(f, '|');
        case 57:
            return integerBitwise(f, '^');
        case 59:
            return integerBitwise(f, '~');
        case 61:
        case 62:
            return integerDivide(f, true);
        case 63:
            return numericRemainder(f);
        default:
            return true;
    }
}
