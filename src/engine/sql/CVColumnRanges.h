// Column ranges: the search conditions that apply to one table operator condensed into, per column, an
// optional lower and an optional upper bound, each an expression that can be computed before the table is
// read. The condition placement uses them to choose an index and its key bounds, the join orderer to judge
// what a table costs in a given join position. The conditions themselves are never changed here.
//
// A range is always implied by the conditions it was built from (every row that satisfies them lies in
// the range), never the other way round: a caller that enforces a range must still test every condition the
// range does not provably replace.
//
// Compile thread only, under the engine mutex. The availability tests read the block's operator tree
// without reversing links, so they must not run while a plan walk (CVTreeWalk.h) is inside that block.
// Conversion errors while comparing constant bounds leave through the statement's error exit.
#pragma once

#include <cstdint>

struct CVCompiler;
class CVExprNode;
class CVListItem;
class CVRowSource;
class CVSelectSource;
class CVSubqueryPredicate;

// Flags of a range entry.
constexpr uint8_t kCVRangeLowerInclusive = 0x01;  // lower bound is >=
constexpr uint8_t kCVRangeUpperInclusive = 0x02;  // upper bound is <=
constexpr uint8_t kCVRangeLikePrefix = 0x04;      // lower holds a LIKE pattern; no upper bound
// An equality with each value of an uncorrelated x IN (SELECT ...) in turn: lower and upper are the same
// constant node, which only an index scan driven by the sub-query's values (inSet) fills; it is never merged
// with another range, never tested above a table and implies no other condition. An IN list of constants and
// parameters makes the same entry with inList in place of inSet: the list of its values, which the scan
// reads, sorts and rids of repeats at each opening.
constexpr uint8_t kCVRangeInSet = 0x08;
// A bound that may not fit the column (a text longer than the column's size): where a value does not fit,
// the index scan seeks by its cut form inclusively, or walks the whole index, so the conditions the ranges
// stand for stay to be tested above the scan.
constexpr uint8_t kCVRangeApproximate = 0x10;
// A second bound on one side (lower2, upper2) is >= (<=).
constexpr uint8_t kCVRangeLower2Inclusive = 0x20;
constexpr uint8_t kCVRangeUpper2Inclusive = 0x40;

// A side may hold a second bound of the column's type (lower2, upper2, never without the first): two bounds
// that cannot be ordered before the table is read (a constant and an outer table's column, say). Both hold;
// an index scan works out the tighter one at each opening. A caller that reads only lower and upper sees a
// wider range, which is still implied by the conditions.
struct CVColumnRange {
    CVExprNode* lower = nullptr;
    CVExprNode* upper = nullptr;
    CVExprNode* lower2 = nullptr;
    CVExprNode* upper2 = nullptr;
    CVSubqueryPredicate* inSet = nullptr;  // with kCVRangeInSet: the sub-query's values
    CVListItem* inList = nullptr;          // with kCVRangeInSet: the IN list's values, each of the bound's type
    const CVExprNode* inListChain = nullptr;  // and the OR chain of equalities they come from
    uint16_t column = 0;                   // column number in the target's table
    uint8_t flags = 0;

    bool IsLike() const { return (flags & kCVRangeLikePrefix) != 0; }
    bool IsInSet() const { return (flags & kCVRangeInSet) != 0; }
    bool IsApproximate() const { return (flags & kCVRangeApproximate) != 0; }
    // Both bounds the same expression, both inclusive.
    bool IsEquality() const {
        return !IsLike() && lower != nullptr && lower == upper && lower2 == nullptr && upper2 == nullptr &&
               (flags & (kCVRangeLowerInclusive | kCVRangeUpperInclusive)) ==
                   (kCVRangeLowerInclusive | kCVRangeUpperInclusive);
    }
};

constexpr uint16_t kCVMaxRanges = 8;

// At most one entry per column; a range beyond the eighth column is not recorded.
struct CVRangeSet {
    CVColumnRange entries[kCVMaxRanges];
    uint16_t count = 0;
};

// What an availability test needs: the operator the ranges are built for (the target), the operators whose
// columns can be read at this point (completed earlier in the placement walk, or the tables already placed
// by the join orderer) and the query block the target belongs to. A column of an operator of that block is
// available only when its operator is in the list; the target's own columns count only through the list.
// A column of any other operator (an enclosing block's table, whose row stands still while this block runs,
// or a sub-query's own table) is available.
struct CVAvailability {
    CVCompiler* compiler = nullptr;
    CVRowSource* target = nullptr;
    CVRowSource* const* available = nullptr;
    uint16_t count = 0;
    CVSelectSource* block = nullptr;
    // Whether an IN list of constants and parameters makes a value-list range (kCVRangeInSet with inList),
    // which only the condition placement turns into a scan; else it gives the union of its equalities.
    bool valueLists = false;
};

// Adds to an empty range set the ranges that the condition implies for the target's table: comparisons
// (>, <, >=, <=, =) of a target column with an available expression of the column's own type (or a number
// constant that type holds exactly), LIKE with an available pattern that does not start with a wildcard,
// their AND, OR and rewritten IN lists, and (in a query) an integer column IN an available sub-query that
// reads nothing outside itself, or (with valueLists) a column IN a list of constants and parameters
// (kCVRangeInSet).
void cvRangesFromCondition(CVAvailability* availability, CVRangeSet* set, CVExprNode* condition);

// Merges the ranges of a conjunct (other) into the accumulated set.
void cvRangesAnd(CVRangeSet* set, CVCompiler* compiler, const CVRangeSet* other);

// Keeps in the accumulated set only what both sides of a disjunction imply.
void cvRangesOr(CVRangeSet* set, CVCompiler* compiler, const CVRangeSet* other);

// Compares two constant bound expressions by value: <0, 0, >0. A NULL constant sorts before every value;
// constants of different types are compared in their common type.
int32_t cvCompareConstantBounds(CVCompiler* compiler, CVExprNode* a, CVExprNode* b);

// Whether the expression can be computed at the availability's point of the plan (true for none).
bool cvExprAvailable(CVAvailability* availability, CVExprNode* expression);

// Whether every expression of the sub-query (a query block, nested blocks and union inputs included) can be
// computed there.
bool cvSubqueryAvailable(CVAvailability* availability, CVSelectSource* subquery);

// Finds the entry for the column whose LIKE bit equals like, searching from the last entry back; its index
// goes to *index.
bool cvRangeFind(const CVRangeSet* set, uint16_t column, bool like, uint16_t* index);

// The column number of the target's table that the expression stands for as a range column (looking
// through aliases and conversions that keep the value), or -1.
int cvRangeColumnOf(const CVAvailability* availability, CVExprNode* expression);

// Whether the conversion cast of the expression column keeps every value as it is, and their order (a text
// widened to a longer text, a date to the timestamp of its midnight, an integer to a type that holds it).
[[nodiscard]] bool cvCastKeepsEveryValue(const CVExprNode* column, const CVExprNode* cast);

// Whether the constant x, compared with the range column the expression columnSide stands for, is met by
// the column exactly where the bound (a constant of the column's type) is: x is a constant of another type
// that the column's type holds exactly, with the bound's value (d >= '1995-09-01' on a date column against
// the date bound 1995-09-01). Such a comparison is implied by the range as the bound's own would be.
bool cvBoundStandsFor(CVAvailability* availability, CVExprNode* columnSide, CVExprNode* bound, CVExprNode* x);
