// The keyed inner side of a join: when a join's inner input would be read whole for every outer row (no
// index of its table is bounded by the join's equalities, or the join orderer found that the lookups through
// such an index would read most of its rows: kCVAccessKeyedInner), the planner may have the join read it once
// per execution instead, keeping the row ids of its rows sorted by a hash of their equality keys, and then
// look up each outer row's keys there, as a transient index. The join still tests its whole condition on every
// row the lookup gives, so the hash only has to send equal values to the same place; NULL keys never match.
// A key may be computed (x.a + 0 = y.b); where its evaluation fails, the join falls back to the nested loop,
// which reports the failure where it would.
//
// Eligible inner inputs: filters over a chain of filters, row limits and plain (ungrouped) derived-table
// blocks ending in one base-table leaf, whose expressions read nothing outside that chain; or, in a query,
// such a chain of derived-table blocks (grouped, DISTINCT, UNION or with HAVING among them) ending in the
// temporary table that computes them, when nothing under the blocks reads outside them: the table is then
// computed once for the join instead of once per outer row. The lowest filters above the chain that read
// only its rows join it (the copy keeps the rows they pass); the filters above those (which read the outer
// row) are tested at each lookup instead of being read through. The
// kept copy is bounded (cvKeyedJoinRowLimit): past that many inner rows, or when memory runs out, the join
// reads its inner input row by row again, as it would without the copy.
//
// Compile thread under the engine mutex for the choice; the run time belongs to the cursor's thread.
#pragma once

#include <cstdint>

struct CVCursor;
struct CVStatement;
struct CVStatementCompiler;
class CVExprNode;
class CVFilterSource;
class CVJoinSource;
class CVRowSource;
class CVSelectSource;
class CVTableSourceBase;

// What the planner chose for one join (in the statement pool; owns nothing).
struct CVKeyedInner {
    static constexpr uint16_t kMaxKeys = 4;
    static constexpr uint16_t kMaxLevels = 8;
    CVRowSource* build = nullptr;       // read through once to fill the copy
    CVTableSourceBase* leaf = nullptr;  // whose row id stands for the inner row
    // The derived-table blocks between build and leaf, lowest first: their outputs are computed again for a
    // row put back into the leaf.
    CVSelectSource* blocks[kMaxLevels] = {};
    uint16_t blockCount = 0;
    // The filters between the join and build, tested on each row the lookup gives.
    CVFilterSource* probeFilters[kMaxLevels] = {};
    uint16_t probeFilterCount = 0;
    // Pairs of an equality: innerKeys read only build's rows, outerKeys nothing of them; both of integer types
    // or both of one other type the value layer hashes (cvKeyedKeyTypes), each a column, a constant, a host
    // variable or operators over them.
    CVExprNode* innerKeys[kMaxKeys] = {};
    CVExprNode* outerKeys[kMaxKeys] = {};
    uint16_t keyCount = 0;
    // Some key's evaluation can fail (an overflow, a division by zero, a conversion). A failure while the copy
    // is filled gives the copy up (the join reads its inner input row by row); one for an outer row has that
    // row read the inner input row by row. The nested loop then reports what it would.
    bool keysMayFail = false;
    uint32_t stateOffset = 0;  // the run-time state in the cursor's storage (cvKeyedLayout)
};

// Whether an equality between values of these two types can be a key of the copy: two integer types (any
// widths), or one type the value layer hashes in agreement with its order (text under the database's
// collation, NUMERIC, floating, dates and times, binary) on both sides.
[[nodiscard]] bool cvKeyedKeyTypes(uint8_t first, uint8_t second);

// Whether the statement's joins may keep keyed copies: a query (not one opened for update), INSERT ... SELECT,
// UPDATE or DELETE.
[[nodiscard]] bool cvKeyedStatementAllows(const CVStatementCompiler* compiler);

// Whether a base-table leaf may stand for the rows of a copy: its rows read by row id, in no order anything
// above relies on, and not the table the statement writes.
[[nodiscard]] bool cvKeyedLeafAllowed(const CVStatementCompiler* compiler, const CVTableSourceBase* leaf);

// Chooses the keyed inner side for every join of the block where it pays (planner pass after the condition
// placement of every block).
void cvChooseKeyedJoins(CVStatementCompiler* compiler, CVSelectSource* block);

// Run time, called by the join operators.
void cvKeyedLayout(CVJoinSource* join, CVStatement* statement);
void cvKeyedOpen(CVJoinSource* join, CVCursor* cursor);
void cvKeyedClose(CVJoinSource* join, CVCursor* cursor);
// The join is Reset: a copy that points into a temporary table of the inner side is filled again.
void cvKeyedResetJoin(CVJoinSource* join, CVCursor* cursor);
// Stands before the inner rows that may match the outer row (the copy is filled at the first call after
// Open); the start state, or -1 with the error posted.
int cvKeyedReset(CVJoinSource* join, CVCursor* cursor, int direction);
// The next such row, put back into the inner side's operators; kCVOnRow, the end state, or -1.
int cvKeyedFetch(CVJoinSource* join, CVCursor* cursor, int direction);

// The most inner rows a copy keeps (memory: 8 bytes a row); returns the previous limit. Tests lower it to
// reach the fallback with small tables.
uint32_t cvSetKeyedJoinRowLimit(uint32_t rows);
uint32_t cvKeyedJoinRowLimit();
