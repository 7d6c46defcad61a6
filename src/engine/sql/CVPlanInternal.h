// What the plan operators' files share: where an operator's state lives in the running cursor, the state
// values by direction, and the pending-error test.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVText.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

// A text term (cvTextColumnTerm) made ready to test many texts of its column before their rows are read (a walk
// of a table): its constant and, for a LIKE, the matcher of its pattern under the text settings, had once and
// had again only where that matcher compiled another pattern since (its Generation). The constant itself does not
// change while a fetch runs.
struct CVTextTermTest {
    const CVExprNode* term = nullptr;
    bool ready = false;
    const uint8_t* value = nullptr;          // the counted constant; null: every row's evaluation decides
    const CVLikeMatcher* matcher = nullptr;  // a LIKE's; null: the row's evaluation decides
    uint32_t generation = 0;
    CVTextEnv env{};
};
// The term's test of a text of its column (length bytes, not counted): 1 TRUE, -1 FALSE, 0 when the evaluation of
// the row must decide (a NULL constant, a pattern too long for a matcher, an error). Sets no flags.
int cvTextTermTestText(CVTextTermTest* test, const uint8_t* text, size_t length);

// The operator's state block in the cursor's storage (the statement's result area while the cursor runs).
inline uint8_t* cvStateOf(CVCursor* cursor, const CVRowSource* source) {
    return cursor->state.data() + source->stateOffset;
}
inline uint8_t* cvStateIn(CVStatement* statement, const CVRowSource* source) {
    return statement->resultArea + source->stateOffset;
}

// Stored states are bytes: -1 is kept as 255.
inline int cvLoadState(const uint8_t* at) {
    return static_cast<int8_t>(*at);
}
inline void cvStoreState(uint8_t* at, int state) {
    *at = static_cast<uint8_t>(static_cast<int8_t>(state));
}

// Open and Reset leave an operator before the first row (forward) or after the last (backward); a move that
// finds no row ends at the far side.
inline int cvStartState(int direction) {
    return direction < 0 ? kCVAfterLast : kCVBeforeFirst;
}
inline int cvEndState(int direction) {
    return direction < 0 ? kCVBeforeFirst : kCVAfterLast;
}
// A move that cannot leave the state: backward from before the first row, forward from after the last.
inline bool cvAtFarEnd(int state, int direction) {
    return (state == kCVBeforeFirst && direction < 0) || (state == kCVAfterLast && direction > 0);
}

inline bool cvErrorPending() {
    return cvCurrentSqlCode() < 0;
}

// The running statement of the cursor (the statement layer sets it before opening the plan).
inline CVStatement* cvStatementOf(CVCursor* cursor) {
    return cursor->statement;
}

// -134 (operation not supported by the row source) at position, unless an error is already pending.
void cvPostUnsupported(CVStatement* statement, uint16_t position);

// Where the state bytes of a table leaf's state block start (cvLeafStateAt): after the scan object, which
// holds pointers, at a multiple of 8.
constexpr size_t kCVLeafStateBytesAt = (sizeof(CVTableScan) + 7) / 8 * 8;

// Whether two rows of one table hold equal values (NULL equal to NULL) in the first n key columns of the index,
// as the index compares them.
bool cvSameLeadingKeys(const CVIndexDescriptor& index, uint16_t n, const CVRowBuffer& a, const CVRowBuffer& b);
// Whether equal values of the type always give equal key prefix bytes (the types whose prefix is the value as
// one number, in the value's order): the runs of equal prefixes then hold whole runs of equal keys.
bool cvPrefixRunsFollowKeys(unsigned type);
// Copies the first n key columns of the index from one row buffer of a table to another.
void cvCopyLeadingKeys(const CVIndexDescriptor& index, uint16_t n, const CVRowBuffer& from, CVRowBuffer* to);
// The table leaf's scan position and state byte in the cursor (the scan only while the leaf is open).
inline CVTableScan* cvLeafScan(CVCursor* cursor, const CVRowSource* leaf) {
    uint8_t* block = cvStateOf(cursor, leaf);
    return block[kCVLeafStateBytesAt + kCVLeafLive] ? std::launder(reinterpret_cast<CVTableScan*>(block)) : nullptr;
}
inline uint8_t* cvLeafStateByte(CVCursor* cursor, const CVRowSource* leaf) {
    return cvStateOf(cursor, leaf) + kCVLeafStateBytesAt + kCVLeafState;
}

// The row buffer of a table leaf (a table scan, an index or LIKE range, a temporary table) in the running
// statement's storage, which column references read in place: null unless the leaf is open (its scan and
// row buffer constructed) and the buffer has a block.
inline CVRowBuffer* cvLiveLeafRow(CVStatement* statement, const CVTableSourceBase* leaf) {
    uint8_t* area = statement->resultArea;
    if (area[leaf->stateOffset + kCVLeafStateBytesAt + kCVLeafLive] == 0)
        return nullptr;
    CVRowBuffer* row = std::launder(reinterpret_cast<CVRowBuffer*>(area + leaf->rowBufferOffset));
    return row->Block() != nullptr ? row : nullptr;
}

// Whether node links a conjunction's terms (an AND, or an item of a sequence of conditions): its first is a
// term, its second the rest of the conjunction.
inline bool cvIsConjunctionLink(const CVExprNode* node) {
    return node != nullptr && ((node->kind == kCVNodeOperator && node->op == kCVOpAnd) ||
                               (node->kind == kCVNodeListItem && node->op == kCVOpSequence));
}

// Whether the leaf is a column of a table's row, read in place.
inline bool cvIsRowColumn(const CVStatement* statement, const CVExprNode* leaf) {
    if (leaf->kind != kCVNodeColumnRef)
        return false;
    const CVRowSource* source = static_cast<const CVColumnRef*>(leaf)->source;
    return source != nullptr && statement->resultArea != nullptr && cvReadsTableLeaf(source);
}

// The row of the table leaf that a run of column reads last came from. A list of columns (a select list, a
// sort's columns) mostly reads one leaf's row: it is looked up once for the run, not once per column. A run
// ends (Forget) wherever anything but such a read is computed between two reads.
struct CVLeafRowReader {
    const CVRowSource* source = nullptr;  // the leaf looked up last; null when none is known
    const CVRowBuffer* row = nullptr;     // its live row, null when it has none
    uint16_t columnCount = 0;             // the row's table's columns; 0 when it has no row

    // Whether leaf is a column of a table's row (cvIsRowColumn), answered at once for the leaf of the run.
    bool IsRowColumn(const CVStatement* statement, const CVExprNode* leaf) const {
        return leaf->kind == kCVNodeColumnRef &&
               ((source != nullptr && static_cast<const CVColumnRef*>(leaf)->source == source) ||
                cvIsRowColumn(statement, leaf));
    }
    void Forget() { source = nullptr; }
    void Look(CVStatement* statement, const CVRowSource* leaf) {
        if (leaf == source)
            return;
        source = leaf;
        row = cvLiveLeafRow(statement, static_cast<const CVTableSourceBase*>(leaf));
        const CVTableDescriptor* table = row != nullptr ? row->Table() : nullptr;
        columnCount = table != nullptr ? table->ColumnCount() : 0;
    }
};

// A column of a table's row: its NULL flag (what its Compute sets) and its slot (what its ValueAddress
// gives) in one step; a leaf without a row, or a column past its table's, reads as NULL.
inline uint8_t* cvComputeRowColumn(CVStatement* statement, CVColumnRef* column, CVLeafRowReader* reader) {
    reader->Look(statement, column->source);
    uint8_t flags = static_cast<uint8_t>(column->flags & ~(kCVNodeNull | kCVNodeTrue));
    if (column->column >= reader->columnCount) {
        column->flags = static_cast<uint8_t>(flags | kCVNodeNull);
        return nullptr;
    }
    if (reader->row->NullBit(column->column))
        flags |= kCVNodeNull;
    column->flags = flags;
    return reader->row->ColumnData(column->column);
}
inline uint8_t* cvComputeRowColumn(CVStatement* statement, CVColumnRef* column) {
    column->flags = static_cast<uint8_t>(column->flags & ~(kCVNodeNull | kCVNodeTrue));
    const CVRowBuffer* row = cvLiveLeafRow(statement, static_cast<CVTableSourceBase*>(column->source));
    const CVTableDescriptor* table = row != nullptr ? row->Table() : nullptr;
    if (table == nullptr || column->column >= table->ColumnCount()) {
        column->flags |= kCVNodeNull;
        return nullptr;
    }
    if (row->NullBit(column->column))
        column->flags |= kCVNodeNull;
    return row->ColumnData(column->column);
}

// The slot of a column reference that reads a table leaf's row in place, when the column holds a non-NULL
// value of an integer type (whose slot bytes are its value); null otherwise (the general evaluation then
// decides). *type: the column's data type, whose storage size (cvTypeStorageSize) is the slot's.
const uint8_t* cvIntegerColumnSlot(CVStatement* statement, CVExprNode* node, unsigned* type);
