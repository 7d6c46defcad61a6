// Built-in function calls at run time: argument collection, the NULL rule, the functions whose evaluation
// rule lives here (choices, aggregates, constants of the clock), and dispatch to the scalar functions.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"

#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVFunctionTable.h"
#include "engine/sql/CVLongBytes.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVTypePromotion.h"

namespace {

// Calls with up to this many arguments gather them on the stack; a longer one (up to kCVMaxCallArguments) gets
// arrays of its own size.
constexpr uint16_t kInlineArguments = 16;

// Holds a call's arguments as five parallel arrays, where index i in each describes argument i.
// Code reads them through the pointers values, nulls, types, lengths and nodes, which lead either
// to the inline arrays or to the spill arrays, so readers needn't know which storage is in use.
struct Arguments {
    explicit Arguments(uint16_t capacity) : capacity(std::max(capacity, kInlineArguments)) {
        // The member initialisers have already aimed the pointers at the inline arrays when this
        // body runs; a longer call only redirects them. make_unique zeroes its arrays, so both
        // kinds of storage start with null addresses and false flags.
        if (capacity > kInlineArguments) {
            spillValues = std::make_unique<uint8_t*[]>(capacity);
            spillNulls = std::make_unique<bool[]>(capacity);
            spillTypes = std::make_unique<uint8_t[]>(capacity);
            spillLengths = std::make_unique<uint16_t[]>(capacity);
            spillNodes = std::make_unique<CVExprNode*[]>(capacity);
            values = spillValues.get();
            nulls = spillNulls.get();
            types = spillTypes.get();
            lengths = spillLengths.get();
            nodes = spillNodes.get();
        }
    }
    // A copied object would keep pointers into the inline arrays of the object it came from, so
    // copying is ruled out.
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // Upper bound for collect, never below 16: a call of 3 arguments has capacity 16 and one of 20
    // has capacity 20.
    uint16_t capacity;
    uint8_t* inlineValues[kInlineArguments] = {};
    bool inlineNulls[kInlineArguments] = {};
    uint8_t inlineTypes[kInlineArguments] = {};
    uint16_t inlineLengths[kInlineArguments] = {};
    // The expression nodes themselves, kept because the MIN and MAX step takes the node and asks
    // it for its own address, type and NULL flag.
    CVExprNode* inlineNodes[kInlineArguments] = {};
    std::unique_ptr<uint8_t*[]> spillValues;
    std::unique_ptr<bool[]> spillNulls;
    std::unique_ptr<uint8_t[]> spillTypes;
    std::unique_ptr<uint16_t[]> spillLengths;
    std::unique_ptr<CVExprNode*[]> spillNodes;
    uint8_t** values = inlineValues;
    bool* nulls = inlineNulls;
    uint8_t* types = inlineTypes;
    uint16_t* lengths = inlineLengths;
    CVExprNode** nodes = inlineNodes;
    // Number of arguments actually gathered, which can be lower than the count the call declares
    // when its list ends early. The function cases test this number before they index.
    uint16_t count = 0;
    // True once one gathered argument is NULL. The default rule of cvEvaluate turns it into a NULL
    // result without looking at the single flags.
    bool anyNull = false;
};

// Walks the argument list once and records address, NULL flag, type and length for each entry. It
// stops at the declared count, the end of the list or the capacity, whichever comes first.
void collect(CVStatement* st, CVOperator* call, uint16_t count, Arguments* args) {
    auto* item = static_cast<CVListItem*>(call->second);
    for (uint16_t i = 0; i < count && item != nullptr && i < args->capacity; ++i, item = item->Next()) {
        // An entry without a wrapped expression is itself the argument.
        CVExprNode* e = item->first != nullptr ? item->first : item;
        args->nodes[i] = e;
        args->values[i] = e->ValueAddress(st);
        // A missing address counts as NULL too, so an argument whose flag is false can be
        // dereferenced by the functions below.
        args->nulls[i] = (e->flags & kCVNodeNull) != 0 || args->values[i] == nullptr;
        args->types[i] = e->type;
        args->lengths[i] = e->length;
        args->anyNull = args->anyNull || args->nulls[i];
        args->count = static_cast<uint16_t>(i + 1);
    }
}

// Many steps below post an error and return nothing useful, so callers ask this afterwards to
// learn whether the evaluation succeeded. It sees whatever error is posted at that moment, not
// just one from the last call.
bool errorPending() {
    return cvCurrent().errorPosted != 0;
}

void setNull(CVExprNode* n) {
    n->flags |= kCVNodeNull | kCVNodeTrue;
}

// For an aggregate, clearing kCVNodeNull also records that the result slot now holds a running
// value. The steps read a set flag as "no row has contributed yet" and then ignore the slot's
// bytes, so the flag must change only after the slot is written.
void setValue(CVExprNode* n) {
    n->flags = static_cast<uint8_t>((n->flags & ~kCVNodeNull) | kCVNodeTrue);
}

// The value of argument i converted into the call's slot; false with the error posted.
bool take(CVStatement* st, CVOperator* call, uint8_t* result, const Arguments& args, uint16_t i) {
    // On failure the call's flags stay as they were, and the posted error tells the caller.
    if (!cvCopyNodeValue(st, call, result, args.values[i], args.types[i], args.lengths[i]))
        return false;
    setValue(call);
    return true;
}

// Gives the length of the value as byte_length reports it, which need not be the size of its slot:
// a date counts 4 here, while the date cases of cvEvaluate store a whole CVTimestamp. The argument
// must not be NULL, as the counted and numeric cases read its first bytes.
size_t byteLength(const Arguments& args, uint16_t i) {
    const uint8_t* v = args.values[i];
    switch (args.types[i]) {
        case kCVSmallint:
        case kCVUnsignedSmallint:
            return 2;
        case kCVInteger:
        case kCVFloat:
        case kCVDate:
        case kCVUnsignedInt:
            return 4;
        case kCVDouble:
        case kCVTimestampType:
        case kCVTime:
        case kCVBigint:
        case kCVUnsignedBigint:
            return 8;
        case kCVTinyint:
        case kCVBit:
            return 1;
        case kCVTimestampTz:
            return 10;
        case kCVUniqueIdentifier:
            return 16;
        case kCVGeometry:
            return 25;
        case kCVVarchar:
        case kCVBinary:
            return cvCountedLength(v);
        case kCVLongVarchar:
        case kCVLongBinary: {
            CVValue value;
            value.Set(0xFFFF, args.values[i], args.types[i], args.lengths[i]);
            return value.ByteLength();
        }
        case kCVNumeric:
            // The first byte of a stored NUMERIC gives its variable part, and two more bytes are
            // added: a first byte of 3 makes 5.
            return size_t{v[0]} + 2;
        default:
            return 0;
    }
}

// Adds one row's value to the running total in the result slot, by the arithmetic of the call's
// type. The averages of cvEvaluate come through here as well. A NULL row returns early and leaves
// both slot and flags alone, so a group of only NULLs keeps its NULL flag.
bool sumStep(CVStatement* st, CVOperator* call, uint8_t* result, const Arguments& args) {
    if (args.count == 0 || args.nulls[0])
        return true;
    bool empty = (call->flags & kCVNodeNull) != 0;
    switch (call->type) {
        case kCVInteger: {
            int32_t a = 0;
            std::memcpy(&a, result, 4);
            CVValue v;
            v.Set(st->tempTableId, args.values[0], args.types[0], args.lengths[0]);
            const int32_t add = v.GetInteger();
            if (errorPending())
                return false;
            // The total goes on in 64 bits where the call has room for it; the result slot holds it while it
            // fits. A total restored into the slot alone (a group kept in a temporary row) starts from the slot.
            const auto* aggregate = call->first != nullptr && call->first->kind == kCVNodeAggregateRef
                                        ? static_cast<const CVAggregateRef*>(call->first)
                                        : nullptr;
            int64_t total = 0;
            const bool wide = aggregate != nullptr && aggregate->WideTotal(st, &total);
            // The wide total is used only while its low 32 bits agree with the slot. After
            // 2147483647 + 1 the total is 2147483648 and the slot reads -2147483648, which agree,
            // so adding goes on in 64 bits. If the slot says 40 and the total says 12, the slot
            // wins and the total restarts at 40.
            if (empty || !wide || static_cast<int32_t>(total) != a)
                total = empty ? 0 : a;
            const bool overflow = __builtin_add_overflow(total, int64_t{add}, &total);  // past 2^32 rows only
            const bool fits = !overflow && total >= INT32_MIN && total <= INT32_MAX;
            // Without a wide total, leaving the 32-bit range fails at once. With one, the sum may
            // leave the range and return, as in 2147483647 + 1 - 5 = 2147483643;
            // cvAggregateTotalFits tests the total that remains.
            if (overflow || (!fits && !wide)) {
                cvReportTypedOverflow(kCVInteger, nullptr);
                cvSetRuntimeErrorPosition(st, call->position);
                return false;
            }
            if (wide)
                aggregate->SetWideTotal(st, total);
            // The casts through unsigned types take the low 32 bits, the same bits the next step
            // compares with the wide total.
            const auto sum = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(total)));
            std::memcpy(result, &sum, 4);
            break;
        }
        case kCVDouble: {
            double a = 0;
            // The slot is read only when it holds a total; for the first row its bytes have no
            // meaning and the sum starts at 0.
            if (!empty)
                std::memcpy(&a, result, 8);
            CVValue v;
            v.Set(st->tempTableId, args.values[0], args.types[0], args.lengths[0]);
            a += v.GetDouble();
            // The conversion may fail, so the slot is written only after this test and keeps the
            // previous total on an error.
            if (errorPending())
                return false;
            std::memcpy(result, &a, 8);
            break;
        }
        case kCVNumeric: {
            const int p = static_cast<int>(cvNumericSizePrecision(call->length));
            // A length that gives no precision of its own falls back to the precision set in the
            // value options.
            const int precision = p == 0 ? static_cast<int>(cvValueOptions().precision) : p;
            if (args.types[0] == kCVNumeric) {
                // Read where both are stored: the step of every row of a NUMERIC sum.
                static constexpr uint8_t kZero[2] = {0, kCVNumericZero};
                // The result slot is both an operand and the target. For the first row the
                // constant zero stands in as the operand, because the slot holds no number yet.
                cvNumericAddStoredInto(result, cvNumericStorageSize(call->length), empty ? kZero : result,
                                       args.values[0], precision);
                break;
            }
            CVNumeric a;
            if (!empty)
                a = cvNumericLoad(result);
            // A reference over stack storage: an owned NUMERIC of a high precision would take the heap.
            alignas(8) uint8_t storage[sizeof(CVNumeric)] = {};
            CVValue converted;
            // ConvertTo writes through this value into storage, which is why b is loaded from
            // storage afterwards and not from the CVValue.
            converted.Set(st->tempTableId, storage, kCVNumeric, call->length);
            CVValue v;
            v.Set(st->tempTableId, args.values[0], args.types[0], args.lengths[0]);
            CVValue::ConvertTo(&converted, v);
            if (errorPending())
                return false;
            const CVNumeric b = cvNumericLoad(storage);
            cvNumericAdd(&a, a, b, precision);
            cvNumericStore(a, result, cvTypeStorageSize(kCVNumeric, call->length));
            break;
        }
        default:
            return true;
    }
    // Reached only after a successful addition; from here on the next row reads the slot as a
    // total.
    setValue(call);
    return true;
}

// Adds one to the 32-bit count in the slot, starting from 0 while the call is flagged NULL. Used
// by both the general path and the direct steps.
bool countOne(CVOperator* call, uint8_t* result) {
    int32_t n = 0;
    if (!(call->flags & kCVNodeNull))
        std::memcpy(&n, result, 4);
    n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1);
    std::memcpy(result, &n, 4);
    setValue(call);
    return true;
}

bool countStep(CVOperator* call, uint8_t* result, const Arguments& args) {
    if (args.count != 0 && args.nulls[0])
        return true;
    return countOne(call, result);
}

// Appends one row's text to the list in the result slot, with the separator in front of it unless
// the list is empty. For 'a' then 'b' with separator ',' the slot goes from "a" to "a,b". A NULL
// row adds neither text nor separator.
bool listStep(CVOperator* call, uint8_t* result, const Arguments& args) {
    if (args.count == 0 || args.nulls[0])
        return true;
    bool empty = (call->flags & kCVNodeNull) != 0 || cvCountedLength(result) == 0;
    // The stored length may be left over when the call is flagged NULL, so it is reset before
    // append reads it.
    if (empty)
        cvCountedSetLength(result, 0);
    auto append = [&](const uint8_t* counted) {
        uint16_t have = cvCountedLength(result);
        // Text beyond the declared length is cut, not reported: with length 10 and 8 bytes
        // present, at most 2 more are taken. The guard keeps the unsigned subtraction from
        // wrapping when the slot is already full.
        size_t room = call->length > have ? call->length - have : 0;
        size_t n = cvTextCutLength(cvCountedBytes(counted), cvCountedLength(counted), room);
        std::memmove(cvCountedBytes(result) + have, cvCountedBytes(counted), n);
        cvCountedSetLength(result, static_cast<uint16_t>(have + n));
    };
    // A NULL separator joins the values with nothing between them.
    if (!empty && args.count > 1 && !args.nulls[1])
        append(args.values[1]);
    append(args.values[0]);
    setValue(call);
    return true;
}

// string() typed long: every argument that is not NULL is read whole into a new long value of the statement.
bool stringConcatLong(CVStatement* st, CVOperator* call, uint8_t* result, const Arguments& args) {
    std::vector<uint8_t> whole;
    bool any = false;
    for (uint16_t i = 0; i < args.count; ++i) {
        if (args.nulls[i])
            continue;
        any = true;
        CVValue v;
        v.Set(st->tempTableId, args.values[i], args.types[i], args.lengths[i]);
        // The result is written only after every argument has been read, so a failure here leaves
        // it untouched.
        if (!cvAppendWholeBytes(v, &whole))
            return false;
    }
    // NULL arguments are skipped, and the result is NULL only if all of them are. One empty text
    // that is not NULL is enough to give an empty value instead.
    if (!any) {
        setNull(call);
        return true;
    }
    CVValue out;
    out.Set(st->tempTableId, result, call->type, call->length);
    out.WriteLongText(whole.data(), whole.size(), nullptr);
    if (errorPending())
        return false;
    setValue(call);
    return true;
}

// The bounded form of string(): joins the arguments in the result slot and cuts at the call's
// length. It reads each one as counted text whatever its recorded type, so the arguments must
// already be text when they arrive. NULLs follow the rule of the long form.
bool stringConcat(CVOperator* call, uint8_t* result, const Arguments& args) {
    bool any = false;
    cvCountedSetLength(result, 0);
    for (uint16_t i = 0; i < args.count; ++i) {
        if (args.nulls[i])
            continue;
        any = true;
        uint16_t have = cvCountedLength(result);
        size_t room = call->length > have ? call->length - have : 0;
        const uint8_t* v = args.values[i];
        size_t n = cvTextCutLength(cvCountedBytes(v), cvCountedLength(v), room);
        std::memmove(cvCountedBytes(result) + have, cvCountedBytes(v), n);
        cvCountedSetLength(result, static_cast<uint16_t>(have + n));
    }
    if (!any)
        setNull(call);
    else
        setValue(call);
    return true;
}

// Splits the microsecond count of the time source into the two fields of CVTimestamp: minutes
// since the calendar's day 0, and microseconds within that minute, from 0 to 59999999. Day 0 of
// the time source becomes day 719469.
void nowUtc(CVTimestamp* t) {
    int64_t micros = cvTimeSource().NowMicros();
    int64_t seconds = micros / 1000000, fraction = micros % 1000000;
    // C++ division rounds toward zero, so a time before the source's zero leaves negative
    // remainders that must be borrowed from the next larger unit. For -1 microsecond the fraction
    // becomes 999999 and seconds -1; then rest becomes 86399 and days -1, the last minute of the
    // day before.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    *t = CVTimestamp{};
    t->minutes = static_cast<uint32_t>((719469 + days) * 1440 + rest / 60);
    t->micros = static_cast<uint32_t>((rest % 60) * 1000000 + fraction);
}

// CONVERT with a style between text and dates.
bool convertStyled(CVStatement* st, CVOperator* call, uint8_t* result, const Arguments& args) {
    // A missing or NULL style counts as 0; otherwise the second argument is read as a 4-byte
    // integer.
    int32_t style = 0;
    if (args.count > 1 && !args.nulls[1])
        std::memcpy(&style, args.values[1], 4);
    const char* format = cvConvertStyleFormat(style);
    uint8_t from = args.types[0];
    if (call->type == kCVVarchar && format != nullptr &&
        (from == kCVDate || from == kCVTimestampType || from == kCVTime)) {
        CVTimestamp t;
        // Dates, times and timestamps are all read as a full CVTimestamp, so their storage must be
        // that large.
        std::memcpy(&t, args.values[0], sizeof t);
        cvTimestampToText(call->length, result, t, format, 0);
        setValue(call);
        return !errorPending();
    }
    if (from == kCVVarchar && format != nullptr &&
        (call->type == kCVDate || call->type == kCVTimestampType || call->type == kCVTime)) {
        // Text read by the style's format; a text that does not follow it goes through the plain conversion.
        CVDateParts parts;
        const uint8_t* text = args.values[0];
        if (cvDateTimeParse(reinterpret_cast<const char*>(cvCountedBytes(text)), cvCountedLength(text), &parts, format,
                            static_cast<int>(cvValueOptions().nearestCentury))) {
            // A time keeps no day, so the date the parser found is cleared before the parts are
            // stored.
            if (call->type == kCVTime)
                parts.year = parts.month = parts.day = 0;
            CVValue value;
            value.Set(st->tempTableId, result, call->type, call->length);
            value.SetFromDateParts(parts);
            if (errorPending())
                return false;
            // The text may have carried a time of day. For a date the minutes are cut back to the
            // day and the microseconds cleared, so that nothing of the time stays in the stored
            // value.
            if (call->type == kCVDate) {
                CVTimestamp t;
                std::memcpy(&t, result, sizeof t);
                t.minutes = cvTimestampDateOnly(t.minutes);
                t.micros = 0;
                std::memcpy(result, &t, sizeof t);
            }
            setValue(call);
            return true;
        }
    }
    // All other pairs of types, and styles without a format, use the ordinary conversion of the
    // first argument.
    return take(st, call, result, args, 0);
}

}  // namespace

// Keeps the smaller or larger of the value in the result slot and the argument's value. The call's
// NULL flag marks the first row, which is taken without a comparison. There is no return value, so
// callers check for a posted error.
void cvAggregateMinMaxStep(uint8_t* result, CVStatement* statement, CVOperator* call, CVExprNode* argument,
                           bool wantMaximum) {
    if (argument == nullptr || (argument->flags & kCVNodeNull))
        return;
    uint8_t* value = argument->ValueAddress(statement);
    if (!(call->flags & kCVNodeNull)) {
        CVValue kept, candidate;
        kept.Set(statement->tempTableId, result, call->type, call->length);
        candidate.Set(statement->tempTableId, value, argument->type, argument->length);
        int c = cvCompareValues(candidate, kept);
        // Equal values leave the slot alone: for a maximum of 7 and another 7 the comparison gives
        // 0 and nothing is copied.
        if (wantMaximum ? c <= 0 : c >= 0)
            return;
    }
    if (cvCopyNodeValue(statement, call, result, value, argument->type, argument->length))
        setValue(call);
}

// Picks a direct step when the shape of the call permits one, otherwise kGeneral. The direct steps
// skip the checks done here, so a step may only be used with the call it was chosen for. DISTINCT
// calls have another run opcode and therefore stay on the general path, which drops repeats.
CVAggregateStep cvAggregateStepOf(const CVOperator* call) {
    const CVExprNode* ref = call->first;
    if (call->runOpcode != kCVRunCall || ref == nullptr || ref->kind != kCVNodeAggregateRef)
        return CVAggregateStep::kGeneral;
    const auto* aggregate = static_cast<const CVAggregateRef*>(ref);
    const auto* item = static_cast<const CVListItem*>(call->second);
    if (item == nullptr)
        return aggregate->argCount == 0 && aggregate->functionId == kCVFnCount ? CVAggregateStep::kCountRows
                                                                               : CVAggregateStep::kGeneral;
    // Requires exactly one argument wrapped in a list item; cvAggregateStepWith follows
    // call->second->first without testing it.
    if (item->kind != kCVNodeListItem || item->first == nullptr || item->Next() != nullptr || aggregate->argCount != 1)
        return CVAggregateStep::kGeneral;
    switch (aggregate->functionId) {
        case kCVFnCount:
            return CVAggregateStep::kCountValues;
        case kCVFnAvgNumeric:
        case kCVFnSumInteger:
            // Only a NUMERIC total over NUMERIC values can be added as stored. Integer sums need
            // the 64-bit total and mixed types need a conversion, both of which sumStep provides.
            return call->type == kCVNumeric && item->first->type == kCVNumeric ? CVAggregateStep::kSumNumeric
                                                                               : CVAggregateStep::kGeneral;
        case kCVFnMin:
        case kCVFnMax:
            // An integer kept in the argument's own type: compared and copied as the machine's integer.
            if (call->type != item->first->type || (call->type != kCVInteger && call->type != kCVBigint))
                return CVAggregateStep::kGeneral;
            return aggregate->functionId == kCVFnMax ? CVAggregateStep::kMaxInteger : CVAggregateStep::kMinInteger;
        default:
            return CVAggregateStep::kGeneral;
    }
}

// Recognises the calls that reach the integer branch of sumStep. The average ids are included
// because they run through the same step when the call's type is integer.
bool cvIntegerSumCall(const CVExprNode* node) {
    if (node == nullptr || node->kind != kCVNodeOperator || node->type != kCVInteger)
        return false;
    const CVExprNode* head = static_cast<const CVOperator*>(node)->first;
    if (head == nullptr || head->kind != kCVNodeAggregateRef)
        return false;
    const uint16_t id = static_cast<const CVAggregateRef*>(head)->functionId;
    return id == kCVFnSumInteger || id == kCVFnAvgDouble || id == kCVFnAvgNumeric;
}

// Checks the 64-bit total of an integer sum against the 32-bit range and reports an overflow if it
// lies outside. Calls that are no aggregate, have no value yet or keep no wide total pass.
bool cvAggregateTotalFits(CVStatement* st, CVOperator* call) {
    if (call->first == nullptr || call->first->kind != kCVNodeAggregateRef || (call->flags & kCVNodeNull))
        return true;
    int64_t total = 0;
    if (!static_cast<const CVAggregateRef*>(call->first)->WideTotal(st, &total) ||
        (total >= INT32_MIN && total <= INT32_MAX))
        return true;
    cvReportTypedOverflow(kCVInteger, nullptr);
    cvSetRuntimeErrorPosition(st, call->position);
    return false;
}

namespace {

// As cvAggregateMinMaxStep for an integer of type T: the first value is taken, a later one only when strictly
// greater (smaller).
template <typename T>
void minMaxInteger(uint8_t* result, const uint8_t* argument, bool wantMaximum, bool first) {
    T v;
    std::memcpy(&v, argument, sizeof v);
    // The first value is stored without reading the slot, which holds nothing to compare with yet.
    if (!first) {
        T kept;
        std::memcpy(&kept, result, sizeof kept);
        if (wantMaximum ? v <= kept : v >= kept)
            return;
    }
    std::memcpy(result, &v, sizeof v);
}

}  // namespace

// Runs one step chosen by cvAggregateStepOf for one row. The argument's address comes from the
// caller, so no argument list is gathered. NULL rows leave the slot and flags unchanged, as on the
// general path.
bool cvAggregateStepWith(CVOperator* call, CVAggregateStep step, uint8_t* result, uint8_t* argument) {
    // The kCountRows test must come first: that step belongs to calls without an argument list,
    // where call->second is null.
    const bool null =
        step != CVAggregateStep::kCountRows &&
        ((static_cast<CVListItem*>(call->second)->first->flags & kCVNodeNull) != 0 || argument == nullptr);
    switch (step) {
        case CVAggregateStep::kCountRows:
            return countOne(call, result);
        case CVAggregateStep::kCountValues:
            return null || countOne(call, result);
        case CVAggregateStep::kSumNumeric: {
            if (null)
                return !errorPending();
            // As sumStep: both read where they are stored.
            const int p = static_cast<int>(cvNumericSizePrecision(call->length));
            const int precision = p == 0 ? static_cast<int>(cvValueOptions().precision) : p;
            static constexpr uint8_t kZero[2] = {0, kCVNumericZero};
            cvNumericAddStoredInto(result, cvNumericStorageSize(call->length),
                                   (call->flags & kCVNodeNull) != 0 ? kZero : result, argument, precision);
            setValue(call);
            return !errorPending();
        }
        case CVAggregateStep::kMinInteger:
        case CVAggregateStep::kMaxInteger: {
            if (null)
                return !errorPending();
            const bool wantMaximum = step == CVAggregateStep::kMaxInteger;
            const bool first = (call->flags & kCVNodeNull) != 0;
            if (call->type == kCVInteger)
                minMaxInteger<int32_t>(result, argument, wantMaximum, first);
            else
                minMaxInteger<int64_t>(result, argument, wantMaximum, first);
            // Set even when the kept value won; the slot held a value already, so the flag does
            // not change its meaning.
            setValue(call);
            return !errorPending();
        }
        case CVAggregateStep::kGeneral:
            break;
    }
    // kGeneral has no direct step, so a caller passing it gets an internal error.
    cvSetError(kCVErrInternal);
    return false;
}

// Evaluates a call whose argument address is already known. The general path ignores that address
// and gathers the arguments itself.
bool cvEvaluateWithArgument(CVStatement* st, CVOperator* call, uint8_t* result, uint8_t* argument) {
    // The steps of the common aggregates, which every row of a grouping computes once per call; every other
    // call, and these of another shape, take the general path.
    const CVAggregateStep step = cvAggregateStepOf(call);
    return step == CVAggregateStep::kGeneral ? cvEvaluate(st, call, result)
                                             : cvAggregateStepWith(call, step, result, argument);
}

// Evaluates one function or aggregate call into result and returns false when an error is posted.
// It gathers the arguments, drops DISTINCT repeats and handles the functions with rules of their
// own; a case that breaks out of the switch goes on to the installed scalar functions.
bool cvEvaluate(CVStatement* st, CVOperator* call, uint8_t* result) {
    CVExprNode* ref = call->first;
    uint16_t count = 0, id = 0;
    CVAggregateRef* aggregate = nullptr;
    if (ref != nullptr && ref->kind == kCVNodeFunctionRef) {
        count = static_cast<CVFunctionRef*>(ref)->argCount;
        id = static_cast<CVFunctionRef*>(ref)->functionId;
    } else if (ref != nullptr && ref->kind == kCVNodeAggregateRef) {
        aggregate = static_cast<CVAggregateRef*>(ref);
        count = aggregate->argCount;
        id = aggregate->functionId;
    } else {
        setNull(call);
        return !errorPending();
    }
    // list records one argument, but its separator (given or appended by the typing) follows it.
    if (id == kCVFnList && count < 2)
        count = 2;
    Arguments args(count);
    collect(st, call, count, &args);
    if (call->runOpcode == kCVRunCallDistinct && aggregate != nullptr && args.count != 0) {
        // DISTINCT: the input comes ordered by the argument, so a repeat of the recorded value is skipped.
        if (aggregate->HasValue(st) &&
            aggregate->IsDuplicate(st, args.values[0], args.types[0], args.lengths[0], args.nulls[0]))
            return true;
        if (args.nulls[0])
            aggregate->MarkAll(st);
        else
            aggregate->KeepValue(st, args.values[0], args.types[0], args.lengths[0]);
    }
    if (id > 149) {
        setNull(call);
        return !errorPending();
    }
    switch (id) {
        // The first argument is a 1-based index into those after it: argn(2, 'a', 'b') has count 3
        // and takes values[2], 'b'. An index of 3 would be out of range and gives NULL. The range
        // is tested before nulls[n] is read.
        case kCVFnArgn: {
            int32_t n = 0;
            if (args.count == 0 || args.nulls[0]) {
                setNull(call);
                return true;
            }
            std::memcpy(&n, args.values[0], 4);
            if (n < 1 || n >= args.count || args.nulls[n]) {
                setNull(call);
                return true;
            }
            take(st, call, result, args, static_cast<uint16_t>(n));
            return !errorPending();
        }
        case kCVFnAvgDouble:
        case kCVFnAvgNumeric:
        case kCVFnSumInteger:
            // The step's own result is dropped, as an overflow or failed conversion shows up as a
            // posted error.
            sumStep(st, call, result, args);
            return !errorPending();
        case kCVFnByteLength: {
            if (args.count == 0 || args.nulls[0]) {
                setNull(call);
                return true;
            }
            auto n = static_cast<int32_t>(byteLength(args, 0));
            std::memcpy(result, &n, 4);
            setValue(call);
            return !errorPending();
        }
        case kCVFnCoalesce:
            for (uint16_t i = 0; i < args.count; ++i)
                if (!args.nulls[i]) {
                    take(st, call, result, args, i);
                    return !errorPending();
                }
            setNull(call);
            return true;
        case kCVFnConvert:
            // A NULL style makes the result NULL, just as a NULL value does.
            if (args.anyNull) {
                setNull(call);
                return true;
            }
            // One conversion path: the function body reads and writes styled dates when it is installed.
            if (cvScalarFunctionsInstalled() != nullptr)
                break;
            convertStyled(st, call, result, args);
            return !errorPending();
        case kCVFnCount:
            countStep(call, result, args);
            return true;
        // With a NULL argument the previous result and flags stay in place instead of becoming
        // NULL.
        case kCVFnCountUploadRows:
            if (args.anyNull)
                return true;
            break;
        case kCVFnGetdate: {
            CVTimestamp t;
            cvCurrentTimestamp(&t);
            std::memcpy(result, &t, sizeof t);
            setValue(call);
            return true;
        }
        case kCVFnNowUtc: {
            CVTimestamp t;
            nowUtc(&t);
            std::memcpy(result, &t, sizeof t);
            setValue(call);
            return true;
        }
        case kCVFnToday: {
            CVTimestamp t;
            t.minutes = cvCurrentDate();
            std::memcpy(result, &t, sizeof t);
            setValue(call);
            return true;
        }
        case kCVFnGreater:
        case kCVFnLesser:
            setNull(call);
            return true;
        case kCVFnIfnull: {
            if (args.count < 3) {
                setNull(call);
                return true;
            }
            // The first argument selects only and is never returned: ifnull(NULL, 5, 7) gives 5
            // and ifnull(1, 5, 7) gives 7.
            uint16_t chosen = args.nulls[0] ? 1 : 2;
            if (args.nulls[chosen]) {
                setNull(call);
                return true;
            }
            take(st, call, result, args, chosen);
            return !errorPending();
        }
        case kCVFnIsdate:
            // NULL is answered with 0, not NULL, so this test must come before the dispatch.
            if (args.count == 0 || args.nulls[0]) {
                int32_t zero = 0;
                std::memcpy(result, &zero, 4);
                setValue(call);
                return true;
            }
            break;
        case kCVFnList:
            listStep(call, result, args);
            return true;
        case kCVFnMax:
        case kCVFnMin:
            cvAggregateMinMaxStep(result, st, call, args.count != 0 ? args.nodes[0] : nullptr, id == kCVFnMax);
            return !errorPending();
        case kCVFnServerNotification:
            if (args.count < 2 || args.nulls[0] || args.nulls[1]) {
                setNull(call);
                return true;
            }
            break;
        case kCVFnNullif: {
            if (args.count < 2 || args.nulls[0]) {
                setNull(call);
                return true;
            }
            // A NULL second argument equals nothing, so nullif(5, NULL) gives 5, while nullif(5,
            // 5) gives NULL.
            if (!args.nulls[1]) {
                CVValue a, b;
                a.Set(st->tempTableId, args.values[0], args.types[0], args.lengths[0]);
                b.Set(st->tempTableId, args.values[1], args.types[1], args.lengths[1]);
                if (cvCompareValues(a, b) == 0) {
                    setNull(call);
                    return !errorPending();
                }
            }
            take(st, call, result, args, 0);
            return !errorPending();
        }
        case kCVFnPi: {
            uint64_t bits = 0x400921FB54442D18ull;
            std::memcpy(result, &bits, 8);
            setValue(call);
            return true;
        }
        case kCVFnString:
            // The long and bounded forms store their results differently: a long result is written
            // as a long value, a bounded one as counted text within the slot.
            if (cvIsLongType(call->type)) {
                if (stringConcatLong(st, call, result, args))
                    return true;
                cvSetRuntimeErrorPosition(st, call->position);
                return false;
            }
            stringConcat(call, result, args);
            return true;
        // Leaves the switch without the default NULL rule, so the scalar function receives NULL
        // arguments and sees them in the nulls array.
        case kCVFnStuff:
            break;
        default:
            // For functions without a case of their own one NULL argument makes the result NULL,
            // and the function body is not called.
            if (args.anyNull) {
                setNull(call);
                return true;
            }
            break;
    }
    CVScalarFunctionFn functions = cvScalarFunctionsInstalled();
    if (functions == nullptr) {
        uint8_t before = cvCurrent().errorCount;
        cvSetError(kCVErrNotAvailable);
        // The position is attached only if cvSetError really added an error; otherwise it could be
        // put on one posted earlier.
        if (cvCurrent().errorCount != before)
            cvSetRuntimeErrorPosition(st, call->position);
        return false;
    }
    // The view points into args and owns nothing, so it is valid only until this function returns.
    CVFunctionArgs view{args.values, args.nulls, args.types, args.lengths, args.count};
    // A false return makes the result NULL and is not a failure in itself; only a posted error
    // makes the evaluation fail.
    if (functions(st, call, id, view, result))
        setValue(call);
    else
        setNull(call);
    return !errorPending();
}
