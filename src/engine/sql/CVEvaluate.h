// Expression evaluation: computes the trees of a compiled statement for the current row.
//
// Every node's value lives in its preassigned result slot (or in the node itself for constants); nothing is
// allocated per row. Errors are posted into the current request (engine mutex held, inside cvEngineEnter)
// with the failing operand's position; the first error of a row ends the evaluation.
#pragma once

#include <cstddef>
#include <cstdint>

struct CVStatement;
struct CVTextEnv;
class CVExprNode;
class CVLikeMatcher;
class CVListItem;
class CVOperator;

// What a node's Compute receives: the node's own value location and its operands' locations.
struct CVEvalFrame {
    CVStatement* statement = nullptr;
    CVExprNode* node = nullptr;
    uint8_t* result = nullptr;
    uint8_t* left = nullptr;
    uint8_t* right = nullptr;  // null for unary nodes
};

// The values of an IN list (x IN (v1, v2, ...), typed into x = v1 OR x = v2 ...) where every equality compares
// x itself, in its own type, with a constant or a parameter: sorted without repeats and probed by binary search,
// so that a row costs a logarithm of the list rather than the list. The values are read again in each opening
// of the statement's cursor (its parameters may be bound anew); a list with parameters in a statement without
// openings is evaluated as its chain. Lives in the statement's pool; owns nothing.
struct CVInListSet {
    CVExprNode** values = nullptr;     // the equalities' values, in the written order
    const uint8_t** sorted = nullptr;  // the addresses of those not NULL, in order, without repeats
    uint32_t count = 0;                // values
    uint32_t distinct = 0;             // entries of sorted
    uint32_t opening = 0;              // the statement's opening the set was read in; 0 not read
    bool anyNull = false;              // a value is NULL: a value found in no entry compares as UNKNOWN
    bool parameters = false;           // a value is a parameter
};
// The set for the IN list operator (the typing's kCVOpInList over its OR chain) when its chain has that form
// and enough values to gain by it; else null.
CVInListSet* cvMakeInListSet(CVStatement* statement, const CVOperator* inList);

// Evaluates the tree for the current row (children before parents); false when a node failed, with the
// error pending. The tree's links are restored in every case.
bool cvExprTreeVisit(CVStatement* statement, CVExprNode* tree);
// Whether the node is a column of a table's row, read in place by the node above it: computing it only sets
// its NULL flag.
bool cvReadsRowInPlace(const CVExprNode* node);
// Evaluates the expression of every element of a '+' list in turn; false at the first that fails (the
// remaining ones are not evaluated, so no second error of the row is posted over the first).
bool cvExprListVisit(CVStatement* statement, CVListItem* list);
// Computes one operator node from its operands' values; false when an error is pending.
bool cvApplyOperator(uint8_t code, CVEvalFrame* frame);
// The LIKE of a text of length bytes (not a long value) with a counted pattern, both not NULL, by the matcher
// the node compiled or one kept for the pattern: 1 matched, 0 not; -2 when the pattern does not fit a matcher
// (the general evaluation decides).
int cvLikeText(const CVOperator* like, const uint8_t* text, size_t length, const uint8_t* pattern);
// The matcher of the LIKE's counted pattern (not NULL) under env: the one the node compiled (for a parameter,
// compiled here for each value first met), or else one of this thread's (compiled here the first time); null
// when the pattern may not fit a matcher's program. Valid while its Generation stays the same.
const CVLikeMatcher* cvLikeMatcherFor(const CVOperator* like, const uint8_t* pattern, const CVTextEnv& env);
// Computes a built-in function call (run-time code 74) into result; false when an error is pending.
bool cvEvaluate(CVStatement* statement, CVOperator* call, uint8_t* result);
// The same for a call of one argument whose value the caller has computed, at argument (null: no value).
bool cvEvaluateWithArgument(CVStatement* statement, CVOperator* call, uint8_t* result, uint8_t* argument);
// Whether the node is an INTEGER sum call (of an average too), whose total is carried in 64 bits.
bool cvIntegerSumCall(const CVExprNode* node);
// An aggregate call's total once its group is complete: false, with -158 posted, for an INTEGER sum whose total
// (carried wide while the rows came) does not fit its type.
bool cvAggregateTotalFits(CVStatement* statement, CVOperator* call);
// The aggregate calls whose row step is taken directly, from an argument already computed: COUNT(*), COUNT of
// a value, SUM or AVG of a NUMERIC giving a NUMERIC; every other call is general (cvEvaluate).
enum class CVAggregateStep : uint8_t { kGeneral, kCountRows, kCountValues, kSumNumeric, kMinInteger, kMaxInteger };
CVAggregateStep cvAggregateStepOf(const CVOperator* call);
// That step (not kGeneral) over the running value at result, with the argument's value at argument (null or
// the argument's NULL flag: no value); false when an error is pending.
bool cvAggregateStepWith(CVOperator* call, CVAggregateStep step, uint8_t* result, uint8_t* argument);
// One row's step of an aggregate call (COUNT of a value, SUM or AVG of a NUMERIC, MIN or MAX of an integer) over the running value at
// state instead of the call's slot, where state holds a value of exactly the call's type and declared size
// (a group row's column): 1 computed, -1 failed (error pending), 0 a call of another shape (nothing computed).
int cvAggregateStepAt(CVStatement* statement, CVOperator* call, uint8_t* state);
// One step of max (wantMaximum) or min: a NULL argument is skipped, the first value is taken, a later one
// replaces it only when strictly greater (smaller).
void cvAggregateMinMaxStep(uint8_t* result, CVStatement* statement, CVOperator* call, CVExprNode* argument,
                           bool wantMaximum);

// Records a run-time error position (0-based offset into the statement text): in the statement and,
// 1-based, in the current context's error-position word.
void cvSetRuntimeErrorPosition(CVStatement* statement, uint16_t position);
// Copies a value of (type, length) at source into destination of the node's type and length (a conversion
// when they differ); false with the error posted.
bool cvCopyNodeValue(CVStatement* statement, CVExprNode* node, uint8_t* destination, const uint8_t* source,
                     uint8_t sourceType, uint16_t sourceLength);

// The built-in scalar functions, by function id, for the ids without a rule of their own here. The
// implementation computes into result (the call's slot) from the argument locations; it returns false
// when it has no result (the call is then NULL) and posts its own errors.
struct CVFunctionArgs {
    uint8_t* const* values;
    const bool* nulls;
    const uint8_t* types;
    const uint16_t* lengths;
    uint16_t count;
};
using CVScalarFunctionFn = bool (*)(CVStatement* statement, CVOperator* call, uint16_t functionId,
                                    const CVFunctionArgs& args, uint8_t* result);
// Installs the implementation of the scalar functions (null: none; such calls then report -749).
void cvSetScalarFunctions(CVScalarFunctionFn implementation);
CVScalarFunctionFn cvScalarFunctionsInstalled();
