// The leaves of a plan: table scans in index or row-id order, index ranges and single-row lookups, the keys
// of a LIKE prefix, the one-row dummy, COUNT(*) of a table, and the programming interface's table cursor.
//
// Each leaf keeps a CVTableScan in its state block and its row buffer at rowBufferOffset, both in the running
// cursor's storage: they are constructed there at the first Open and destroyed at Close (the storage must not
// move meanwhile). Column references read the row buffer directly.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVText.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVSubqueryCache.h"

namespace {

// Statement flag: a SELECT without FOR UPDATE (set by the compiler); its scans may run in row-id order.
constexpr uint32_t kStmtReadOnly = 0x80;
// Where an IN list's values start in its part of the cursor's state, after their count.
constexpr uint32_t kInListValuesAt = 8;

// The table leaf's state block in the cursor.
struct Leaf {
    uint8_t* block;
    CVTableScan* Scan() const { return std::launder(reinterpret_cast<CVTableScan*>(block)); }
    uint8_t& Byte(size_t n) const { return block[kCVLeafStateBytesAt + n]; }
    int State() const {
        int s = cvLoadState(&Byte(kCVLeafState));
        return s == 0 ? kCVClosed : s;  // never opened
    }
    void SetState(int s) const { cvStoreState(&Byte(kCVLeafState), s); }
    bool Live() const { return Byte(kCVLeafLive) != 0; }
};

CVRowBuffer* rowAt(uint8_t* area, uint32_t offset) {
    return std::launder(reinterpret_cast<CVRowBuffer*>(area + offset));
}

CVTableDescriptor* lookupTable(uint16_t handle) {
    CVDatabase* db = cvCurrentDatabase();
    return db != nullptr ? cvLookupTable(db, handle) : nullptr;
}

// Constructs the scan and the row buffer in the cursor's storage (once per Open after a Close); false with
// the error posted when the table is unknown.
bool makeLive(const Leaf& leaf, uint8_t* area, uint32_t rowOffset, CVTableDescriptor* table) {
    if (table == nullptr) {
        if (!cvErrorPending())
            cvSetError(kCVErrUnknownTable);
        return false;
    }
    if (!leaf.Live()) {
        ::new (leaf.block) CVTableScan();
        ::new (area + rowOffset) CVRowBuffer(table);
        leaf.Byte(kCVLeafLive) = 1;
    } else if (rowAt(area, rowOffset)->Table() != table) {
        rowAt(area, rowOffset)->Bind(table);
    }
    return true;
}

void destroyLive(const Leaf& leaf, uint8_t* area, uint32_t rowOffset) {
    if (!leaf.Live())
        return;
    leaf.Scan()->~CVTableScan();
    rowAt(area, rowOffset)->~CVRowBuffer();
    leaf.Byte(kCVLeafLive) = 0;
}

int openLeaf(const Leaf& leaf, uint8_t* area, uint32_t rowOffset, CVTableDescriptor* table, uint16_t index,
             int scanDirection, uint8_t scanKind, int direction) {
    if (!makeLive(leaf, area, rowOffset, table))
        return kCVFetchError;
    // With an error pending the scan stays closed and every fetch reports the end.
    leaf.Scan()->Open(table, index, scanDirection, rowAt(area, rowOffset), scanKind);
    leaf.SetState(cvStartState(direction));
    leaf.Byte(kCVLeafRewindPending) = 1;
    leaf.Byte(kCVLeafRangeValid) = 0;
    return cvStartState(direction);
}

int resetLeaf(const Leaf& leaf, int direction) {
    leaf.SetState(cvStartState(direction));
    leaf.Byte(kCVLeafRewindPending) = 1;
    return cvStartState(direction);
}

// Fetch and NextMatching move relative to the direction of the last Rewind or SeekKey: the argument that
// moves the scan in the operator's direction (which is relative to the scan's own direction).
int stepArg(const CVTableScan* scan, int direction) {
    return scan->Direction() * scan->EffectiveDirection() * (direction < 0 ? -1 : 1);
}

// No row in the direction: the far end, or -1 when the move itself failed.
int endOfMove(const Leaf& leaf, int direction, uint8_t errorsBefore) {
    if (cvCurrent().errorCount != errorsBefore && cvErrorPending()) {
        leaf.SetState(kCVFetchError);
        return kCVFetchError;
    }
    leaf.SetState(cvEndState(direction));
    return cvEndState(direction);
}

// A fetch on an operator that is not open.
int notOpen(int state) {
    if (state != kCVClosed)
        return state;
    if (!cvErrorPending())
        cvSetError(kCVErrInternal);
    return kCVFetchError;
}

bool rowGone(const Leaf& leaf) {
    if (!leaf.Live() || leaf.State() != kCVOnRow)
        return false;
    CVTableScan* scan = leaf.Scan();
    CVTableDescriptor* table = scan->Table();
    const uint32_t rowId = scan->CurrentRow();
    if (table == nullptr || rowId == 0)
        return true;
    uint8_t owner = 0;
    uint16_t rowFlags = 0;
    if (cvRowDirGet(table, rowId, &owner, &rowFlags) == 0)
        return true;
    return !table->rows->Visible(rowFlags, owner);
}

// The row ids an OR's branches found (CVTableSourceBase::orBranches) and the one the leaf stands on.
struct OrRowIds {
    std::vector<uint32_t> ids;
    size_t at = 0;
};

OrRowIds* orIdsAt(uint8_t* area, uint32_t offset) {
    return std::launder(reinterpret_cast<OrRowIds*>(area + offset));
}

// Every branch's row ids, gathered afresh (its bounds may read parameters or an outer row that changed), sorted
// and without repeats. False with the error posted; every branch is closed again either way.
bool gatherOrIds(CVTableSourceBase* self, CVCursor* cursor, OrRowIds* out) {
    out->ids.clear();
    out->at = 0;
    bool ok = true;
    try {
        for (uint16_t i = 0; i < self->orBranchCount && ok; ++i) {
            CVIndexScanSource* branch = self->orBranches[i];
            int r = branch->Open(cursor, 1);
            while (r != kCVFetchError && (r = branch->Fetch(cursor, 1)) == kCVOnRow)
                out->ids.push_back(branch->CurrentRowId(cursor));
            ok = r != kCVFetchError && !cvErrorPending();
            branch->Close(cursor);
        }
        std::sort(out->ids.begin(), out->ids.end());
        out->ids.erase(std::unique(out->ids.begin(), out->ids.end()), out->ids.end());
    } catch (const std::bad_alloc&) {
        for (uint16_t i = 0; i < self->orBranchCount; ++i)
            self->orBranches[i]->Close(cursor);
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    if (!ok && !cvErrorPending())
        cvSetError(kCVErrInternal);
    return ok;
}

// Whether the node is column `column` of `source` as a key (see keyValueIn).
bool isKeyColumn(CVExprNode* n, const CVRowSource* source, uint16_t column);

// The comparisons in a conjunction that bound column `column` of `source`, in the list's order, into found (at
// most count of them); how many there are.
uint16_t keyComparisonsIn(CVExprNode* list, const CVRowSource* source, uint16_t column, CVExprNode** found,
                          uint16_t count) {
    if (list == nullptr)
        return 0;
    if ((list->kind == kCVNodeOperator && list->op == kCVOpAnd) ||
        (list->kind == kCVNodeListItem && list->op == kCVOpSequence)) {
        auto* op = static_cast<CVOperator*>(list);
        const uint16_t n = keyComparisonsIn(op->first, source, column, found, count);
        return static_cast<uint16_t>(
            n + keyComparisonsIn(op->second, source, column, found + (n < count ? n : count), n < count ? count - n : 0));
    }
    if (list->kind == kCVNodeListItem)
        return keyComparisonsIn(static_cast<CVOperator*>(list)->first, source, column, found, count);
    if (list->kind != kCVNodeOperator || list->op < kCVOpGreater || list->op > kCVOpEqual)
        return 0;
    auto* op = static_cast<CVOperator*>(list);
    if (!isKeyColumn(op->first, source, column) && !isKeyColumn(op->second, source, column))
        return 0;
    if (count > 0)
        found[0] = op;
    return 1;
}

// The value expression of a comparison in a conjunction that bounds column `column` of `source`.
CVExprNode* keyValueIn(CVExprNode* list, const CVRowSource* source, uint16_t column) {
    if (list == nullptr)
        return nullptr;
    if ((list->kind == kCVNodeOperator && list->op == kCVOpAnd) ||
        (list->kind == kCVNodeListItem && list->op == kCVOpSequence)) {
        auto* op = static_cast<CVOperator*>(list);
        if (CVExprNode* found = keyValueIn(op->first, source, column))
            return found;
        return keyValueIn(op->second, source, column);
    }
    if (list->kind == kCVNodeListItem)
        return keyValueIn(static_cast<CVOperator*>(list)->first, source, column);
    if (list->kind != kCVNodeOperator || list->op < kCVOpGreater || list->op > kCVOpEqual)
        return nullptr;
    auto* op = static_cast<CVOperator*>(list);
    if (isKeyColumn(op->first, source, column))
        return op->second;
    if (isKeyColumn(op->second, source, column))
        return op->first;
    return nullptr;
}

bool isKeyColumn(CVExprNode* n, const CVRowSource* source, uint16_t column) {
    n = n != nullptr ? n->Underlying() : nullptr;
    // A text key widened to the length of a longer bound (a text parameter is typed longer than the
    // column) is the key all the same: the widening keeps every value and its order.
    if (n != nullptr && n->kind == kCVNodeUnary && n->op == kCVOpCast && (n->type & 0x1F) == kCVVarchar) {
        CVExprNode* inner = static_cast<CVUnaryOp*>(n)->first;
        inner = inner != nullptr ? inner->Underlying() : nullptr;
        if (inner != nullptr && (inner->type & 0x1F) == kCVVarchar && n->length >= inner->length)
            n = inner;
    }
    return n != nullptr && n->kind == kCVNodeColumnRef && static_cast<CVColumnRef*>(n)->source == source &&
           static_cast<CVColumnRef*>(n)->column == column;
}

// Whether a conjunction holds the key predicate NOT (column IS NULL) for column `column` of `source`: the
// start key then stands just past (or, backward, before) the column's NULL keys.
bool nullGuardIn(CVExprNode* list, const CVRowSource* source, uint16_t column) {
    if (list == nullptr)
        return false;
    if (list->kind == kCVNodeOperator && list->op == kCVOpAnd) {
        auto* op = static_cast<CVOperator*>(list);
        return nullGuardIn(op->first, source, column) || nullGuardIn(op->second, source, column);
    }
    if (list->kind != kCVNodeUnary || list->op != kCVOpNot)
        return false;
    CVExprNode* isNull = static_cast<CVOperator*>(list)->first;
    if (isNull == nullptr || isNull->kind != kCVNodeUnary || isNull->op != kCVOpIsNull)
        return false;
    CVExprNode* n = static_cast<CVOperator*>(isNull)->first;
    n = n != nullptr ? n->Underlying() : nullptr;
    return n != nullptr && n->kind == kCVNodeColumnRef && static_cast<CVColumnRef*>(n)->source == source &&
           static_cast<CVColumnRef*>(n)->column == column;
}

// Assigns a computed value (NULL included) to a column of the row buffer, converting to the column's type.
bool assignColumn(CVStatement* statement, CVRowBuffer* row, uint16_t column, CVExprNode* value) {
    if (value->flags & kCVNodeNull) {
        if (!row->SetNullChecked(column, true)) {
            cvSetRuntimeErrorPosition(statement, value->position);
            return false;
        }
        return true;
    }
    const CVColumnDescriptor& c = row->Table()->columns[column];
    const uint8_t before = cvCurrent().errorCount;
    CVValue from;
    CVValue to;
    from.Set(statement->tempTableId, value->ValueAddress(statement), value->type, value->length);
    to.Set(statement->tempTableId, row->ColumnData(column), c.DataType(), c.size);
    CVValue::ConvertTo(&to, from);
    if (cvCurrent().errorCount != before && cvErrorPending()) {
        cvSetRuntimeErrorPosition(statement, value->position);
        return false;
    }
    row->SetNull(column, false);
    return true;
}

// Whether the key column now holds a value of the key's own type (a number or a date, not NULL) exactly: the
// conversion kept it, as the value layer compares them. The walk's keys then equal the value wherever they equal
// the key, which an equality of the column with the value tests in that same comparison. Floating types are left
// out (a NaN equals every value there).
bool keptExactly(CVStatement* statement, const CVRowBuffer* row, uint16_t column, CVExprNode* value) {
    if (column >= row->Table()->ColumnCount())
        return false;
    const unsigned type = row->Table()->columns[column].DataType();
    const bool ordered = cvIntegerValueType(static_cast<uint8_t>(type)) || type == kCVNumeric || type == kCVDate ||
                         type == kCVTime || type == kCVTimestampType;
    if (!ordered || (value->type & kCVTypeMask) != type || (value->flags & kCVNodeNull) || row->NullBit(column))
        return false;
    const uint8_t* given = value->ValueAddress(statement);
    if (given == nullptr)
        return false;
    // The same stored form is the same value (the common case: a parameter of the column's own type).
    const uint8_t* kept = row->ColumnData(column);
    const size_t size = type == kCVNumeric ? size_t{2} + kept[0] : cvTypeStorageSize(type, 0);
    if ((type != kCVNumeric || given[0] == kept[0]) && std::memcmp(kept, given, size) == 0)
        return true;
    return cvCompareStoredValues(type, kept, given) == 0;
}

// A key value that is another table's non-NULL column of the key column's own integer type: its slot bytes
// are what the conversion would store, so they are copied as they are. False: the general path decides.
bool copyIntegerKey(CVStatement* statement, CVRowBuffer* row, uint16_t column, CVExprNode* value) {
    unsigned type = 0;
    const uint8_t* slot = cvIntegerColumnSlot(statement, value, &type);
    if (slot == nullptr || type != row->Table()->columns[column].DataType())
        return false;
    std::memcpy(row->ColumnData(column), slot, cvTypeStorageSize(type, 0));
    row->SetNull(column, false);
    value->flags = static_cast<uint8_t>(value->flags & ~(kCVNodeNull | kCVNodeTrue));
    return true;
}

}  // namespace

// Table leaves ---------------------------------------------------------------------------------------------

CVTableScanSource::CVTableScanSource(const CVTableScanSource& other) : CVTableSourceBase(other) {
    scanOrder = 0;
}

CVTableDescriptor* CVTableSourceBase::ResolvedTable() const {
    if (table != nullptr)
        return table;
    CVDatabase* db = cvCurrentDatabase();
    return db != nullptr ? cvLookupTable(db, tableNumber) : nullptr;
}

int CVTableSourceBase::Open(CVCursor* cursor, int direction) {
    CVTableDescriptor* t = table != nullptr ? table : lookupTable(tableNumber);
    // The scan's own direction is fixed at open (reversed for a descending range); fetches and rewinds are
    // relative to it.
    int scanDirection = 1;
    uint8_t scanKind = scanOrder;
    if (kind == kCVRsIndexScan || kind == kCVRsLikeScan) {
        if (static_cast<CVIndexScanSource*>(this)->descending)
            scanDirection = -1;
        scanKind = kCVScanIndex;
        if (kind == kCVRsLikeScan && static_cast<const CVLikeScanSource*>(this)->WalksStoredOrder(cursor)) {
            scanDirection = 1;
            scanKind = kCVScanDirectory;
        }
    } else if (kind == kCVRsTemp) {
        scanKind = kCVScanIndex;
    }
    // An OR's rows are read by their ids, from the row directory.
    if (orBranches != nullptr) {
        scanDirection = 1;
        scanKind = kCVScanDirectory;
    }
    Leaf leaf{cvStateOf(cursor, this)};
    const bool wasLive = leaf.Live();
    const int state =
        openLeaf(leaf, cursor->state.data(), rowBufferOffset, t, indexNumber, scanDirection, scanKind, direction);
    if (orBranches != nullptr && !wasLive && leaf.Live())
        ::new (cursor->state.data() + orIdsOffset) OrRowIds();
    if (state != kCVFetchError && scanKind == kCVScanIndex && kind != kCVRsTemp && ReadsIndexKeysOnly(cursor, t) &&
        leaf.Scan()->ReadKeysFromIndex(true))
        leaf.Scan()->SkipEqualKeys((accessFlags & kCVAccessDistinctKeys) != 0);
    // A range walks the rows of the key Position seeks, even where a statement changes the row it stands on.
    if (state != kCVFetchError && kind == kCVRsIndexScan)
        leaf.Scan()->MatchSeekKey(true);
    return state;
}

bool cvSameLeadingKeys(const CVIndexDescriptor& index, uint16_t n, const CVRowBuffer& a, const CVRowBuffer& b) {
    const CVTableDescriptor* table = a.Table();
    for (uint16_t i = 0; i < n && i < index.KeyCount(); ++i) {
        const uint16_t column = index.KeyColumn(i);
        const bool null = a.IsNull(column);
        if (null != b.IsNull(column))
            return false;
        if (!null && cvCompareStoredValues(table->columns[column].DataType(), a.ColumnData(column),
                                           b.ColumnData(column)) != 0)
            return false;
    }
    return true;
}

void cvCopyLeadingKeys(const CVIndexDescriptor& index, uint16_t n, const CVRowBuffer& from, CVRowBuffer* to) {
    for (uint16_t i = 0; i < n && i < index.KeyCount(); ++i)
        (void)cvCopyColumnValue(from, index.KeyColumn(i), to, index.KeyColumn(i));
}

bool cvPrefixRunsFollowKeys(unsigned type) {
    switch (type) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVBit:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint:
        case kCVDate:
        case kCVTime:
        case kCVTimestampType:
            return true;
        default:
            return false;
    }
}

uint32_t CVTableSourceBase::PassOverRuns(CVCursor* cursor, uint32_t row, uint16_t keyColumns) {
    Leaf leaf{cvStateOf(cursor, this)};
    const CVStatement* statement = cvStatementOf(cursor);
    if (!leaf.Live() || leaf.State() != kCVBeforeFirst || statement == nullptr ||
        !(statement->flags & kStmtReadOnly) || row < 2)
        return 0;
    CVTableScan* scan = leaf.Scan();
    const CVTableDescriptor* table = scan->Table();
    // The runs are those of the index's whole prefix: only where its keys are the run's.
    if (!scan->WalksIndex() || scan->Direction() != 1 || table == nullptr || indexNumber >= table->IndexCount() ||
        table->indexes[indexNumber].KeyCount() != keyColumns)
        return 0;
    for (uint16_t i = 0; i < keyColumns; ++i)
        if (!cvPrefixRunsFollowKeys(table->columns[table->indexes[indexNumber].KeyColumn(i)].DataType()))
            return 0;
    uint32_t passed = 0;
    if (!scan->PassOverRuns(row, &passed)) {
        if (cvErrorPending())
            return 0;
        scan->Rewind(1);
    }
    leaf.Byte(kCVLeafRewindPending) = 0;
    return passed;
}

bool CVTableSourceBase::ReadsIndexKeysOnly(CVCursor* cursor, const CVTableDescriptor* t) const {
    const CVStatement* statement = cvStatementOf(cursor);
    // A statement that may write through its rows, or one that reads them whole, needs the records.
    if (statement == nullptr || !(statement->flags & kStmtReadOnly) || columnsToRead == 0 ||
        columnsToRead == kCVAllColumns || columnsUsed == 0 || (columnsUsed & cvColumnUsedBit(63)) || t == nullptr ||
        indexNumber >= t->IndexCount())
        return false;
    uint64_t keys = 0;
    for (uint16_t k = 0; k < t->indexes[indexNumber].KeyCount(); ++k)
        keys |= cvColumnUsedBit(t->indexes[indexNumber].KeyColumn(k));
    return (columnsUsed & ~keys) == 0;
}

uint16_t cvStorageReadCount(const CVTableDescriptor* table, uint16_t columnsToRead) {
    if (columnsToRead == 0 || table == nullptr || columnsToRead >= table->ColumnCount())
        return kCVAllColumns;
    // Key columns are stored first, so the columns numbered below columnsToRead can lie further back.
    uint16_t count = 0;
    for (uint16_t c = 0; c < columnsToRead; ++c)
        count = std::max<uint16_t>(count, static_cast<uint16_t>(table->columns[c].storagePosition + 1));
    return count;
}

uint16_t CVTableSourceBase::StorageReadCount(CVCursor* cursor, const CVTableDescriptor* t, uint64_t* skip) const {
    if (t == nullptr || t != readCountTable_ || columnsToRead != readCountColumns_) {
        readCount_ = UsedReadCount(cursor, t, &readSkip_);
        readCountTable_ = t;
        readCountColumns_ = columnsToRead;
    }
    if (skip != nullptr)
        *skip = readSkip_;
    return readCount_;
}

bool CVTableSourceBase::ReadsIndexKeysFromRow(const CVTableDescriptor* t) const {
    // A plain scan in row-id order walks the row directory: no index key of it is tested.
    return indexNumber < t->IndexCount() && !(cvRowSourceKind(kind) == kCVRsScan && scanOrder == kCVScanDirectory);
}

uint16_t CVTableSourceBase::UsedReadCount(CVCursor* cursor, const CVTableDescriptor* t, uint64_t* skip) const {
    *skip = 0;
    const uint16_t whole = cvStorageReadCount(t, columnsToRead);
    const CVStatement* statement = cvStatementOf(cursor);
    if (whole == kCVAllColumns || statement == nullptr || !(statement->flags & kStmtReadOnly) || columnsUsed == 0 ||
        (columnsUsed & cvColumnUsedBit(63)))
        return whole;
    uint16_t count = 0;
    uint64_t wanted = 0;  // storage positions below 64 that are read
    const auto want = [&](uint16_t c) {
        const uint16_t p = t->columns[c].storagePosition;
        count = std::max<uint16_t>(count, static_cast<uint16_t>(p + 1));
        if (p < 64)
            wanted |= uint64_t{1} << p;
    };
    for (uint64_t used = columnsUsed; used != 0; used &= used - 1) {
        const auto c = static_cast<uint16_t>(std::countr_zero(used));
        if (c >= t->ColumnCount())
            return whole;
        want(c);
    }
    // The scan itself reads its index keys from the row (the like-scan's range test).
    if (ReadsIndexKeysFromRow(t)) {
        const CVIndexDescriptor& index = t->indexes[indexNumber];
        for (uint16_t k = 0; k < index.KeyCount(); ++k) {
            const uint16_t c = index.KeyColumn(k);
            if (c >= t->ColumnCount())
                return whole;
            want(c);
        }
    }
    count = std::min(count, whole);
    const uint64_t below = count < 64 ? (uint64_t{1} << count) - 1 : ~uint64_t{0};
    *skip = below & ~wanted;
    return count;
}

int CVTableSourceBase::Fetch(CVCursor* cursor, int direction) {
    return FetchReading(cursor, direction, nullptr);
}

bool CVTableSourceBase::TestsRowsInWalk(CVCursor* cursor) const {
    // A like-scan that walks the row directory (WalksStoredOrder) has no range: its steps are a plain scan's.
    const uint8_t leafKind = cvRowSourceKind(kind);
    if (leafKind != kCVRsScan && leafKind != kCVRsLikeScan)
        return false;
    Leaf leaf{cvStateOf(cursor, this)};
    return leaf.Live() && leaf.Scan()->IsOpen() && leaf.Scan()->WalksDirectory();
}

int CVTableSourceBase::FetchReading(CVCursor* cursor, int direction, const CVLeafReadSet* reading,
                                    const CVRowTest* test) {
    if (kind == kCVRsLikeScan)
        return static_cast<CVIndexScanSource*>(this)->FetchRange(cursor, direction, reading, test);
    if (orBranches != nullptr)
        return FetchOrRows(cursor, direction, reading, test);
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (!leaf.Live() || state == kCVClosed)
        return notOpen(state);
    if (cvAtFarEnd(state, direction))
        return state;
    CVTableScan* scan = leaf.Scan();
    if (leaf.Byte(kCVLeafRewindPending)) {
        scan->Rewind(direction);
        leaf.Byte(kCVLeafRewindPending) = 0;
    }
    const uint8_t before = cvCurrent().errorCount;
    uint64_t skip = 0;
    uint16_t columns = 0;
    if (reading != nullptr && reading->table == scan->Table() && !scan->KeysFromIndex()) {
        columns = reading->count;
        skip = reading->skip;
    } else {
        columns = StorageReadCount(cursor, scan->Table(), &skip);
    }
    if (test != nullptr && scan->WalksDirectory()) {
        // The test reads the row as the leaf's current one; a walk that ends sets the end state below.
        leaf.SetState(kCVOnRow);
    } else {
        test = nullptr;
    }
    if (scan->Fetch(stepArg(scan, direction), columns, skip, test)) {
        leaf.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    return endOfMove(leaf, direction, before);
}

bool CVTableSourceBase::NarrowReadSet(CVCursor* cursor, uint64_t columns, CVLeafReadSet* out) const {
    *out = CVLeafReadSet{};
    Leaf leaf{cvStateOf(cursor, this)};
    const CVStatement* statement = cvStatementOf(cursor);
    // A like-scan's steps read the row as a plain scan's do (its range test reads the key, as below).
    const uint8_t leafKind = cvRowSourceKind(kind);
    if (!leaf.Live() || (leafKind != kCVRsScan && leafKind != kCVRsLikeScan) || (columns & cvColumnUsedBit(63)) != 0 ||
        statement == nullptr || !(statement->flags & kStmtReadOnly))
        return false;
    if (!leaf.Scan()->CanReload())
        return false;
    const CVTableDescriptor* t = leaf.Scan()->Table();
    uint64_t wholeSkip = 0;
    uint16_t whole = StorageReadCount(cursor, t, &wholeSkip);
    // Only where the columns are among those the fetch reads, and fewer: every position where it reads them
    // all.
    if (t == nullptr || whole == 0)
        return false;
    if (whole == kCVAllColumns) {
        whole = static_cast<uint16_t>(std::min<size_t>(t->storageSlots.size(), kCVAllColumns - 1));
        wholeSkip = 0;
    }
    const uint64_t belowWhole = whole < 64 ? (uint64_t{1} << whole) - 1 : ~uint64_t{0};
    const uint64_t wholeRead = belowWhole & ~wholeSkip;
    uint16_t count = 0;
    uint64_t wanted = 0;
    const auto want = [&](uint16_t c) {
        if (c >= t->ColumnCount())
            return false;
        const uint16_t p = t->columns[c].storagePosition;
        if (p >= 64)
            return false;
        count = std::max<uint16_t>(count, static_cast<uint16_t>(p + 1));
        wanted |= uint64_t{1} << p;
        return true;
    };
    for (uint64_t used = columns; used != 0; used &= used - 1)
        if (!want(static_cast<uint16_t>(std::countr_zero(used))))
            return false;
    // The scan reads its index keys from the row where it walks an index (as every fetch of it does).
    if (ReadsIndexKeysFromRow(t)) {
        const CVIndexDescriptor& index = t->indexes[indexNumber];
        for (uint16_t k = 0; k < index.KeyCount(); ++k)
            if (!want(index.KeyColumn(k)))
                return false;
    }
    if ((wanted & ~wholeRead) != 0 || (wanted == wholeRead && whole <= 64))
        return false;
    out->table = t;
    out->count = count;
    out->skip = ((count < 64 ? (uint64_t{1} << count) - 1 : ~uint64_t{0})) & ~wanted;
    return true;
}

bool CVTableSourceBase::ReadRestOfRow(CVCursor* cursor, const CVLeafReadSet* reading) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Live() || leaf.State() != kCVOnRow)
        return false;
    CVTableScan* scan = leaf.Scan();
    uint64_t skip = 0;
    uint16_t columns = 0;
    if (reading != nullptr && reading->table == scan->Table()) {
        columns = reading->count;
        skip = reading->skip;
    } else {
        columns = StorageReadCount(cursor, scan->Table(), &skip);
    }
    if (scan->ReloadCurrent(columns, skip))
        return true;
    if (!cvErrorPending())
        cvSetError(kCVErrInternal);
    return false;
}

uint32_t CVTableSourceBase::RunAhead(CVCursor* cursor, uint32_t most) const {
    Leaf leaf{cvStateOf(cursor, this)};
    return leaf.Live() && leaf.State() == kCVOnRow ? leaf.Scan()->RunAhead(most) : 0;
}

uint32_t CVTableSourceBase::StepRun(CVCursor* cursor, const CVLeafReadSet& reading, uint16_t tieColumn,
                                    bool (*visit)(void*, uint32_t), void* context) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Live() || leaf.State() != kCVOnRow || reading.table != leaf.Scan()->Table() || leaf.Scan()->KeysFromIndex())
        return 0;
    const uint32_t handed = leaf.Scan()->StepRun(reading.count, reading.skip, tieColumn, visit, context);
    rowsReturned += handed;
    return handed;
}

uint32_t CVTableSourceBase::CurrentRowId(CVCursor* cursor) const {
    Leaf leaf{cvStateOf(cursor, this)};
    return leaf.Live() && leaf.State() == kCVOnRow ? leaf.Scan()->CurrentRow() : 0;
}

bool CVTableSourceBase::ReadRow(CVCursor* cursor, uint32_t rowId) {
    Leaf leaf{cvStateOf(cursor, this)};
    CVTableDescriptor* t = leaf.Live() ? leaf.Scan()->Table() : nullptr;
    uint8_t owner = 0;
    uint16_t flags = 0;
    const uint32_t address = t != nullptr && rowId != 0 ? cvRowDirGet(t, rowId, &owner, &flags) : 0;
    uint64_t skip = 0;
    const uint16_t columns = StorageReadCount(cursor, t, &skip);
    if (address != 0 &&
        cvRowFetchAt(rowAt(cursor->state.data(), rowBufferOffset), rowId, columns, address, owner, flags, skip))
        return true;
    if (!cvErrorPending())
        cvSetError(kCVErrInternal);
    return false;
}

bool CVTableSourceBase::ReadsRestOnward(CVCursor* cursor) const {
    Leaf leaf{cvStateOf(cursor, this)};
    return leaf.Live() && cvRowSourceKind(kind) == kCVRsScan && leaf.Scan()->ContinuesReads();
}

int CVTableSourceBase::Reset(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Live())
        return Open(cursor, direction);
    return resetLeaf(leaf, direction);
}

int CVTableSourceBase::Close(CVCursor* cursor) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (orBranches != nullptr && leaf.Live())
        orIdsAt(cursor->state.data(), orIdsOffset)->~OrRowIds();
    destroyLive(leaf, cursor->state.data(), rowBufferOffset);
    leaf.SetState(kCVClosed);
    return kCVClosed;
}

int CVTableSourceBase::GetState(CVCursor* cursor) {
    return Leaf{cvStateOf(cursor, this)}.State();
}

bool CVTableSourceBase::IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) {
    CVTableDescriptor* t = table != nullptr ? table : lookupTable(tableNumber);
    if (t == nullptr || column >= t->ColumnCount()) {
        cvPostUnsupported(statement, position);
        return false;
    }
    return t->columns[column].Nullable();
}

void CVTableSourceBase::Layout(CVStatement* statement) {
    rowBufferOffset = cvAllocResultBytes(statement, sizeof(CVRowBuffer), alignof(CVRowBuffer));
    if (kind == kCVRsScan && (statement->flags & kStmtReadOnly) && !(accessFlags & kCVAccessKeepIndexOrder) &&
        scanOrder == 0)
        scanOrder = 1;
    // A table without an index has no index order to read in.
    CVTableDescriptor* t = table != nullptr ? table : lookupTable(tableNumber);
    if (kind == kCVRsScan && scanOrder == 0 && t != nullptr && t->IndexCount() == 0)
        scanOrder = 1;
    if (orBranches != nullptr) {
        scanOrder = 1;
        orIdsOffset = cvAllocResultBytes(statement, sizeof(OrRowIds), alignof(OrRowIds));
        for (uint16_t i = 0; i < orBranchCount; ++i) {
            CVIndexScanSource* branch = orBranches[i];
            const uint32_t size = cvRowSourceStateSize(cvRowSourceKind(branch->kind));
            branch->stateOffset = size != 0 ? cvAllocResultBytes(statement, size, 8) : 0;
            branch->Layout(statement);
        }
    }
}

uint16_t CVTableSourceBase::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    uint16_t n = 0;
    for (uint16_t i = 0; i < orBranchCount; ++i)
        n = static_cast<uint16_t>(n + orBranches[i]->CollectOuterReferences(source, list));
    return n;
}

// The rows of the ids the branches found, in row-id order (backward: the other way), each read whole by its
// id; a row changed away meanwhile is passed over. With test (the leaf walks the row directory), only a row the
// test ends on is the fetch's.
int CVTableSourceBase::FetchOrRows(CVCursor* cursor, int direction, const CVLeafReadSet* reading,
                                   const CVRowTest* test) {
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (!leaf.Live() || state == kCVClosed)
        return notOpen(state);
    if (cvAtFarEnd(state, direction))
        return state;
    OrRowIds* ids = orIdsAt(cursor->state.data(), orIdsOffset);
    if (leaf.Byte(kCVLeafRewindPending)) {
        leaf.Byte(kCVLeafRewindPending) = 0;
        if (!gatherOrIds(this, cursor, ids)) {
            leaf.SetState(kCVFetchError);
            return kCVFetchError;
        }
    }
    CVTableScan* scan = leaf.Scan();
    CVTableDescriptor* t = scan->Table();
    const size_t n = ids->ids.size();
    // The next index in the direction: from before the first or after the last, or from the current row.
    size_t i = 0;
    if (leaf.State() == kCVOnRow)
        i = direction > 0 ? ids->at + 1 : ids->at - 1;  // wraps past 0 to a value above n: the end
    else
        i = direction > 0 ? 0 : n - 1;
    uint16_t columns = 0;
    uint64_t skip = 0;
    if (reading != nullptr && reading->table == t)
        columns = reading->count;
    else
        columns = StorageReadCount(cursor, t, &skip);
    for (; i < n; i = direction > 0 ? i + 1 : i - 1) {
        const uint32_t rowId = ids->ids[i];
        uint8_t owner = 0;
        uint16_t rowFlags = 0;
        if (t == nullptr || cvRowDirGet(t, rowId, &owner, &rowFlags) == 0 || !t->rows->Visible(rowFlags, owner))
            continue;
        scan->StandOn(rowId);
        if (!scan->ReloadCurrent(columns, skip)) {
            if (!cvErrorPending())
                cvSetError(kCVErrInternal);
            leaf.SetState(kCVFetchError);
            return kCVFetchError;
        }
        ids->at = i;
        leaf.SetState(kCVOnRow);
        if (test != nullptr && test->test != nullptr && !test->test(test->context)) {
            if (cvErrorPending()) {
                leaf.SetState(kCVFetchError);
                return kCVFetchError;
            }
            if (test->passedOver != nullptr)
                ++*test->passedOver;
            continue;
        }
        return CountRow(kCVOnRow);
    }
    leaf.SetState(cvEndState(direction));
    return cvEndState(direction);
}

int CVTableSourceBase::GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) {
    const CVRowBuffer* row = cvLiveLeafRow(statement, this);
    if (row == nullptr || column >= row->Table()->ColumnCount() || row->NullBit(column))
        node->flags |= kCVNodeNull;
    return 1;
}

bool CVTableSourceBase::CurrentRowGone(CVCursor* cursor) {
    return rowGone(Leaf{cvStateOf(cursor, this)});
}

void CVTableSourceBase::SetNullRow(CVCursor* cursor) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (leaf.Live() && rowAt(cursor->state.data(), rowBufferOffset)->Block() != nullptr)
        leaf.Scan()->ClearRow();
}

void CVTableSourceBase::LoadWholeRow(CVCursor* cursor) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Live() || leaf.State() != kCVOnRow)
        return;
    CVRowBuffer* row = rowAt(cursor->state.data(), rowBufferOffset);
    CVTableScan* scan = leaf.Scan();
    const uint32_t rowId = scan->CurrentRow();
    const bool keysOnly = scan->KeysFromIndex();
    // From here on the rows are read whole.
    scan->ReadKeysFromIndex(false);
    if (((columnsToRead != 0 && columnsToRead < row->Table()->ColumnCount()) || keysOnly) && rowId != 0)
        cvRowFetch(row, rowId, kCVAllColumns);
}

// Dummy: one row, no table ---------------------------------------------------------------------------------

int CVDummySource::Open(CVCursor* cursor, int direction) {
    Leaf{cvStateOf(cursor, this)}.SetState(cvStartState(direction));
    return cvStartState(direction);
}

int CVDummySource::Fetch(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (state == cvStartState(direction)) {
        leaf.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    if (state == kCVOnRow) {
        leaf.SetState(cvEndState(direction));
        return cvEndState(direction);
    }
    if (state == kCVBeforeFirst || state == kCVAfterLast)
        return state;
    return kCVFetchError;
}

int CVDummySource::Reset(CVCursor* cursor, int direction) {
    return Open(cursor, direction);
}

int CVDummySource::Close(CVCursor* cursor) {
    Leaf{cvStateOf(cursor, this)}.SetState(kCVClosed);
    return kCVClosed;
}

int CVDummySource::GetState(CVCursor* cursor) {
    return Leaf{cvStateOf(cursor, this)}.State();
}

bool CVDummySource::IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) {
    return CVRowSource::IsColumnNullable(statement, column, position);
}

int CVDummySource::GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) {
    return CVRowSource::GetColumnFlags(statement, column, node);
}

// Index ranges and lookups ---------------------------------------------------------------------------------

CVIndexScanSource::CVIndexScanSource(const CVTableScanSource& scan) : CVIndexScanSource(scan, kCVRsIndexScan) {}

CVIndexScanSource::CVIndexScanSource(const CVTableScanSource& scan, uint8_t k) : CVTableScanSource(scan) {
    kind = k;
}

CVIndexLookupSource::CVIndexLookupSource(const CVTableScanSource& scan) : CVIndexScanSource(scan) {
    accessFlags |= kCVAccessSingleRow;
}

void CVIndexScanSource::Layout(CVStatement* statement) {
    CVTableSourceBase::Layout(statement);
    if (DrivenByValues())
        inSetOffset = cvAllocResultBytes(statement, sizeof(uint32_t), alignof(uint32_t));
    if (inList != nullptr) {
        uint32_t count = 0;
        for (CVListItem* item = inList; item != nullptr; item = item->Next())
            ++count;
        const auto size = static_cast<uint32_t>(cvTypeStorageSize(inSetValue->type & 0x1F, inSetValue->length));
        inListOffset = cvAllocResultBytes(statement, kInListValuesAt + count * size, alignof(uint64_t));
        CVExprNode* list = inList;
        cvTreeAssignSlots(statement, &list);
    }
    cvTreeAssignSlots(statement, &lowerBound);
    if (!(accessFlags & kCVAccessSingleRow) && upperBound != lowerBound)
        cvTreeAssignSlots(statement, &upperBound);
}

CVRowSource* CVIndexScanSource::RemapReferences(CVCompiler*) {
    return this;
}

uint16_t CVIndexScanSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    uint16_t n = cvTreeCountSourceRefs(lowerBound, source, list);
    if (upperBound != lowerBound)
        n = static_cast<uint16_t>(n + cvTreeCountSourceRefs(upperBound, source, list));
    return n;
}

namespace {

// What a seek that also makes the walk's first step (seekStart with a step) found: no step made, a row, or
// none.
constexpr int kNotStepped = -1;

// Index range (not a LIKE range, which keeps its range byte there): the stop test of the direction the walk
// was positioned in (1 forward, 2 backward; 0 none) holds for every row the walk matches, so the fetch
// skips it (see stopHeldByKey).
constexpr size_t kBoundHeld = kCVLeafRangeValid;
constexpr uint8_t kBoundHeldForward = 1;
constexpr uint8_t kBoundHeldBackward = 2;
// A start value did not fit its text key column and its cut form is no bound (a character that no longer
// fits was cut off before the column's size): the walk reads the whole index, in either direction, and the
// conditions the plan keeps above the scan decide.
constexpr uint8_t kBoundsOff = 3;

bool walksAll(const Leaf& leaf, int direction) {
    const uint8_t b = leaf.Byte(kBoundHeld);
    return b == kBoundsOff || b == (direction > 0 ? kBoundHeldForward : kBoundHeldBackward);
}

enum class TextFit { kFits, kCutToSize, kCutShort };

// How a text start value fits the key column's size. A text cut to exactly the column's size (trailing
// blanks cut off included) is a safe inclusive start: a key (at most that many bytes) that compares below
// (above) the value differs from it within the cut, so it compares below (above) the cut as well, or equals
// it. A text cut before a character that no longer fits leaves no such guarantee: a shorter key may then
// stand on either side of the cut and of the value.
TextFit textFit(CVStatement* statement, const CVColumnDescriptor& c, CVExprNode* value) {
    if (c.DataType() != kCVVarchar || (value->type & 0x1F) != kCVVarchar || value->length <= c.size ||
        (value->flags & kCVNodeNull))
        return TextFit::kFits;
    const uint8_t* counted = value->ValueAddress(statement);
    const size_t length = cvCountedLength(counted);
    if (length <= c.size)
        return TextFit::kFits;
    return cvTextCutLength(counted + 2, length, c.size) == c.size ? TextFit::kCutToSize : TextFit::kCutShort;
}
constexpr uint16_t kKeptKeys = CVIndexScanSource::kKeptStartKeys;

// A text column widened to a longer text (a text parameter is typed longer than the column it is compared
// with): the column itself, whose values and their order the widening keeps; else n.
CVExprNode* widenedText(CVExprNode* n) {
    if (n != nullptr && n->kind == kCVNodeUnary && n->op == kCVOpCast && (n->type & 0x1F) == kCVVarchar) {
        CVExprNode* inner = static_cast<CVUnaryOp*>(n)->first;
        if (inner != nullptr && inner->kind == kCVNodeColumnRef && (inner->type & 0x1F) == kCVVarchar &&
            n->length >= inner->length)
            return inner;
    }
    return n;
}

// Whether every conjunct of the stop test is an equality of one of the first keys->values key columns (a
// plain column reference of the source, or a text one widened) with that key column's start value; the equalities are collected
// (at most kKeptKeys). A row the walk of a key copied from those values matches then satisfies them all.
bool stopHeldByKey(CVExprNode* list, const CVIndexScanSource* source, const CVIndexDescriptor& index,
                   CVIndexScanSource::StartKeys* keys) {
    if (list == nullptr)
        return true;
    if ((list->kind == kCVNodeOperator && list->op == kCVOpAnd) ||
        (list->kind == kCVNodeListItem && list->op == kCVOpSequence)) {
        auto* op = static_cast<CVOperator*>(list);
        return stopHeldByKey(op->first, source, index, keys) && stopHeldByKey(op->second, source, index, keys);
    }
    if (list->kind == kCVNodeListItem)
        return stopHeldByKey(static_cast<CVOperator*>(list)->first, source, index, keys);
    if (list->kind != kCVNodeOperator || list->op != kCVOpEqual || keys->equalities == kKeptKeys)
        return false;
    auto* op = static_cast<CVOperator*>(list);
    auto keyOf = [&](CVExprNode* n) -> int {
        n = widenedText(n);
        if (n == nullptr || n->kind != kCVNodeColumnRef || static_cast<CVColumnRef*>(n)->source != source)
            return -1;
        for (uint16_t k = 0; k < keys->values; ++k) {
            if (index.KeyColumn(k) == static_cast<CVColumnRef*>(n)->column)
                return k;
        }
        return -1;
    };
    // The value is fixed while the walk of this table runs: a column of another table, a parameter or a
    // literal. Whether the key holds it unchanged is told at each seek (see seekStart).
    auto otherColumn = [&](const CVExprNode* n) {
        return (n->kind == kCVNodeColumnRef && static_cast<const CVColumnRef*>(n)->source != source) ||
               n->kind == kCVNodeHostVariable || n->kind == kCVNodeConstant;
    };
    const int firstKey = keyOf(op->first);
    const int secondKey = firstKey < 0 ? keyOf(op->second) : -1;
    if ((firstKey >= 0 && keys->value[firstKey] == op->second && otherColumn(op->second)) ||
        (secondKey >= 0 && keys->value[secondKey] == op->first && otherColumn(op->first))) {
        keys->equality[keys->equalities++] = op;
        return true;
    }
    return false;
}

uint16_t conjunctCount(const CVExprNode* list) {
    if (list == nullptr)
        return 0;
    if ((list->kind == kCVNodeOperator && list->op == kCVOpAnd) ||
        (list->kind == kCVNodeListItem && list->op == kCVOpSequence)) {
        auto* op = static_cast<const CVOperator*>(list);
        return static_cast<uint16_t>(conjunctCount(op->first) + conjunctCount(op->second));
    }
    if (list->kind == kCVNodeListItem)
        return conjunctCount(static_cast<const CVOperator*>(list)->first);
    return 1;
}

// A value the walk's end can be worked out from before the first entry without an error the stop test would
// not meet: a constant, a parameter, another table's column or a derived table's, of the key column's type.
bool plainEndValue(CVExprNode* value, unsigned type) {
    CVExprNode* e = value != nullptr ? value->Underlying() : nullptr;
    if (e == nullptr || (value->type & 0x1F) != type || (e->type & 0x1F) != type)
        return false;
    return e->kind == kCVNodeConstant || e->kind == kCVNodeHostVariable || e->kind == kCVNodeColumnRef ||
           (e->kind == kCVNodeSubqueryColumn && !static_cast<CVSubqueryColumn*>(e)->scalar);
}

// The comparison read with the key on its left: its operator, and its value into *value.
uint8_t keyFirstComparison(CVExprNode* comparison, const CVRowSource* source, uint16_t column, CVExprNode** value) {
    auto* op = static_cast<CVOperator*>(comparison);
    if (isKeyColumn(op->first, source, column)) {
        *value = op->second;
        return op->op;
    }
    *value = op->first;
    switch (op->op) {
        case kCVOpGreater:
            return kCVOpLess;
        case kCVOpLess:
            return kCVOpGreater;
        case kCVOpGreaterEqual:
            return kCVOpLessEqual;
        case kCVOpLessEqual:
            return kCVOpGreaterEqual;
        default:
            return op->op;
    }
}

// The stop test's end comparisons (see StartKeys::ends).
void findEnds(const CVIndexScanSource* source, const CVIndexDescriptor& index, CVExprNode* stop,
              CVIndexScanSource::StartKeys* keys) {
    const CVTableDescriptor* t = source->ResolvedTable();
    if (source->kind != kCVRsIndexScan || source->DrivenByValues() || source->matchPrefix != 0 || t == nullptr ||
        index.KeyCount() == 0 || index.hashSize == 0 || stop == nullptr)
        return;
    const uint16_t column = index.KeyColumn(0);
    if (column >= t->ColumnCount() || t->columns[column].Nullable())
        return;
    const unsigned type = t->columns[column].DataType();
    if (!cvIntegerValueType(static_cast<uint8_t>(type)) && type != kCVNumeric && type != kCVDate && type != kCVTime &&
        type != kCVTimestampType)
        return;
    CVExprNode* found[3] = {};
    const uint16_t n = keyComparisonsIn(stop, source, column, found, 3);
    if (n == 0 || n > 2 || conjunctCount(stop) != n)
        return;
    bool upper = false;
    for (uint16_t i = 0; i < n; ++i) {
        CVExprNode* value = nullptr;
        const uint8_t op = keyFirstComparison(found[i], source, column, &value);
        const bool isUpper = op == kCVOpLess || op == kCVOpLessEqual;
        if ((!isUpper && op != kCVOpGreater && op != kCVOpGreaterEqual) || (i > 0 && isUpper != upper) ||
            !plainEndValue(value, type))
            return;
        upper = isUpper;
    }
    keys->ends = n;
    keys->endUpper = upper;
    keys->end[0] = found[0];
    keys->end[1] = found[1];
}

// The start keys of the direction, worked out again when the plan's lists or the index are not those they
// were found for.
const CVIndexScanSource::StartKeys& startKeysOf(CVIndexScanSource* source, const CVIndexDescriptor& index,
                                                bool forward) {
    CVIndexScanSource::StartKeys& keys = source->startKeys[forward ? 0 : 1];
    const CVExprNode* start = forward ? source->lowerBound : source->upperBound;
    CVExprNode* stop = forward ? source->upperBound : source->lowerBound;
    if (keys.owner == source && keys.start == start && keys.stop == stop && keys.index == &index)
        return keys;
    keys = CVIndexScanSource::StartKeys{};
    keys.owner = source;
    keys.start = start;
    keys.stop = stop;
    keys.index = &index;
    while (keys.values < kKeptKeys && keys.values < index.KeyCount()) {
        CVExprNode* value = keyValueIn(const_cast<CVExprNode*>(start), source, index.KeyColumn(keys.values));
        if (value == nullptr) {
            keys.valuesEnd = true;
            break;
        }
        keys.value[keys.values++] = value;
    }
    if (keys.values == index.KeyCount())
        keys.valuesEnd = true;
    findEnds(source, index, stop, &keys);
    for (uint16_t k = 0; k < index.KeyCount(); ++k) {
        CVExprNode* found[3] = {};
        if (keyComparisonsIn(const_cast<CVExprNode*>(start), source, index.KeyColumn(k), found, 3) == 2) {
            keys.pairKey = k;
            keys.pair[0] = found[0];
            keys.pair[1] = found[1];
            break;
        }
    }
    if (!stopHeldByKey(stop, source, index, &keys))
        keys.equalities = 0;
    return keys;
}

// A stop test the walk holds is not evaluated: its nodes get the flags its evaluation to TRUE leaves.
void markHeld(CVExprNode* const* equality, uint16_t equalities) {
    constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
    for (uint16_t e = 0; e < equalities; ++e) {
        auto* op = static_cast<CVOperator*>(equality[e]);
        op->first->flags = static_cast<uint8_t>(op->first->flags & ~kResultFlags);
        op->second->flags = static_cast<uint8_t>(op->second->flags & ~kResultFlags);
        op->flags = static_cast<uint8_t>((op->flags & ~kResultFlags) | kCVNodeTrue);
    }
}

// The start of a walk whose key column holds two bounds on one side in the start list: both values go into
// the row's key column in turn and the tighter one stays there (the greater of two lower bounds, the smaller
// of two upper bounds, the exclusive one of two equal values), into *exclusive. 1 when it is set; 0 when the
// range is empty (a NULL value, which meets no row) or an evaluation failed.
int tighterStart(CVStatement* statement, const CVRowSource* source, CVRowBuffer* row, uint16_t column,
                 CVExprNode* const* pair, bool* exclusive) {
    CVTableDescriptor* t = row->Table();
    const unsigned type = t->columns[column].DataType();
    const size_t size = cvTypeStorageSize(type, t->columns[column].size);
    uint8_t first[64];
    bool lowerSide[2] = {};
    bool strict[2] = {};
    for (int i = 0; i < 2; ++i) {
        CVExprNode* value = nullptr;
        const uint8_t cmp = keyFirstComparison(pair[i], source, column, &value);
        lowerSide[i] = cmp == kCVOpGreater || cmp == kCVOpGreaterEqual;
        strict[i] = cmp == kCVOpGreater || cmp == kCVOpLess;
        if (!copyIntegerKey(statement, row, column, value)) {
            if (!cvExprTreeVisit(statement, value) || (value->flags & kCVNodeNull))
                return 0;
            if (!assignColumn(statement, row, column, value))
                return 0;
        }
        if (i == 0 && size <= sizeof first)
            std::memcpy(first, row->ColumnData(column), size);
    }
    if (size > sizeof first || lowerSide[0] != lowerSide[1]) {
        cvSetError(kCVErrInternal);  // not made by the planner (number and time keys, one side)
        return 0;
    }
    const int c = cvCompareStoredValues(type, first, row->ColumnData(column));
    const bool firstTighter = c == 0 ? strict[0] && !strict[1] : (lowerSide[0] ? c > 0 : c < 0);
    if (firstTighter)
        std::memcpy(row->ColumnData(column), first, size);
    *exclusive = strict[firstTighter ? 0 : 1];
    return 1;
}

// Gives the index the end prefix of the walk in this direction where its stop test allows (StartKeys::ends):
// the end value (the tighter of two) goes into the row's first key column, before the start keys do. Without
// an end (a NULL value: the stop test then ends the walk at its first entry) the scan has none. False when an
// evaluation failed.
bool setRangeEnd(CVIndexScanSource* self, CVStatement* statement, CVTableScan* scan, bool forward,
                 const CVIndexScanSource::StartKeys& keys) {
    if (keys.ends == 0 || !(statement->flags & kStmtReadOnly))
        return true;
    const CVIndexDescriptor& index = *keys.index;
    // The walk must run towards the end: up the key's values to an upper bound, down them to a lower one.
    const int walk = (scan->Direction() > 0) == forward ? CVIndexScan::kForward : CVIndexScan::kBackward;
    const bool up = (walk == CVIndexScan::kForward) != index.KeyDescending(0);
    if (up != keys.endUpper)
        return true;
    CVRowBuffer* row = scan->Row();
    const uint16_t column = index.KeyColumn(0);
    if (keys.ends == 2) {
        bool exclusive = false;
        if (tighterStart(statement, self, row, column, keys.end, &exclusive) == 0)
            return !cvErrorPending();
    } else {
        CVExprNode* value = nullptr;
        keyFirstComparison(keys.end[0], self, column, &value);
        if (!copyIntegerKey(statement, row, column, value)) {
            if (!cvExprTreeVisit(statement, value))
                return false;
            if ((value->flags & kCVNodeNull) != 0)
                return true;
            if (!assignColumn(statement, row, column, value))
                return false;
        }
    }
    uint8_t prefix[kCVMaxHashSize];
    bool exact = false;
    scan->SetEndPrefix(prefix, cvBuildKeyPrefix(index, *row, 1, prefix, &exact), walk);
    return true;
}

// Position, and where the walk matches the seek's key (matchPrefix key columns, all of them set), the first
// matching step along with the seek (*stepped: 1 a row, 0 none), which lets the scan pin the leaf once.
int seekStart(CVIndexScanSource* self, CVCursor* cursor, int direction, int* stepped);

}  // namespace

int CVIndexScanSource::Position(CVCursor* cursor, int direction) {
    return seekStart(this, cursor, direction, nullptr);
}

namespace {

int seekStart(CVIndexScanSource* self, CVCursor* cursor, int direction, int* stepped) {
    const uint32_t accessFlags = self->accessFlags;
    const uint16_t indexNumber = self->indexNumber;
    CVStatement* statement = cvStatementOf(cursor);
    Leaf leaf{cvStateOf(cursor, self)};
    if (self->kind == kCVRsIndexScan)
        leaf.Byte(kBoundHeld) = 0;
    CVTableScan* scan = leaf.Scan();
    CVRowBuffer* row = scan->Row();
    const bool forward = direction > 0;
    CVExprNode* start = forward ? self->lowerBound : self->upperBound;
    bool exclusive = (accessFlags & (forward ? kCVAccessForwardExclusive : kCVAccessBackwardExclusive)) != 0;
    const bool nullPositions = forward && (accessFlags & kCVAccessNullStartPositions);
    CVTableDescriptor* t = scan->Table();
    if (t == nullptr || statement == nullptr || indexNumber >= t->IndexCount() ||
        t->indexes[indexNumber].KeyCount() == 0) {
        scan->Rewind(direction);
        return 1;
    }
    const CVIndexDescriptor& index = t->indexes[indexNumber];
    const CVIndexScanSource::StartKeys& keys = startKeysOf(self, index, forward);
    // Only a range without a matched key prefix ends by an end prefix (never a lookup).
    if (self->kind == kCVRsIndexScan && self->matchPrefix == 0) {
        scan->SetEndPrefix(nullptr, 0, CVIndexScan::kForward);
        if (!setRangeEnd(self, statement, scan, forward, keys))
            return 0;
    }
    if (start == nullptr) {
        scan->Rewind(direction);
        return 1;
    }
    uint16_t set = 0;
    // Every key value so far is held by the key as it is: copied as an integer of its column's type, a text
    // that fits its text column, or a number or date of the column's type that the conversion kept. A walk that
    // matches the key then matches the values.
    bool allCopied = true;
    for (uint16_t k = 0; k < index.KeyCount(); ++k) {
        const uint16_t column = index.KeyColumn(k);
        if (k == keys.pairKey && column < t->ColumnCount()) {
            if (tighterStart(statement, self, row, column, keys.pair, &exclusive) == 0)
                return 0;
            allCopied = false;
            ++set;
            break;  // the range ends at its column
        }
        CVExprNode* value = k < keys.values                        ? keys.value[k]
                            : (k == keys.values && keys.valuesEnd) ? nullptr
                                                                   : keyValueIn(start, self, column);
        if (value == nullptr) {
            if (column < t->ColumnCount() && t->columns[column].Nullable() && nullGuardIn(start, self, column)) {
                row->SetNull(column, true);
                ++set;
                allCopied = false;
            }
            break;
        }
        if (copyIntegerKey(statement, row, column, value)) {
            ++set;
            continue;
        }
        if (!cvExprTreeVisit(statement, value))
            return 0;
        if ((value->flags & kCVNodeNull) && !nullPositions)
            return 0;
        // A text value goes into a text key unchanged where it fits: a longer one is cut (its trailing
        // blanks, or characters the comparison still sees), and a value of another type is converted.
        const bool texts = !(value->flags & kCVNodeNull) && column < t->ColumnCount() &&
                           t->columns[column].DataType() == kCVVarchar && (value->type & 0x1F) == kCVVarchar;
        const TextFit fit = column < t->ColumnCount() ? textFit(statement, t->columns[column], value) : TextFit::kFits;
        if (column < t->ColumnCount()) {
            if (fit == TextFit::kCutShort) {
                if (self->kind != kCVRsIndexScan)
                    return 0;  // not reached: such bounds make no lookup
                leaf.Byte(kBoundHeld) = kBoundsOff;
                scan->Rewind(direction);
                return 1;
            }
            // Keys equal to the cut form may meet the comparison either way.
            if (fit == TextFit::kCutToSize)
                exclusive = false;
        }
        if (texts && fit == TextFit::kFits) {
            // What the conversion of a text that fits stores: the counted text as it is.
            const uint8_t* counted = value->ValueAddress(statement);
            std::memcpy(row->ColumnData(column), counted, 2 + cvCountedLength(counted));
            row->SetNull(column, false);
        } else if (!assignColumn(statement, row, column, value)) {
            return 0;
        } else if (!keptExactly(statement, row, column, value)) {
            allCopied = false;  // converted: a text cut to the column's size, or a value the conversion changed
        }
        ++set;
    }
    if (set == 0) {
        scan->Rewind(direction);
        return 1;
    }
    // Only a walk of the seek's key (all its columns) matches rows that hold the equalities; a statement that
    // writes may change the key in the row buffer while it walks.
    if (self->kind == kCVRsIndexScan && allCopied && keys.equalities != 0 && set == keys.values &&
        self->matchPrefix == set && (statement->flags & kStmtReadOnly)) {
        markHeld(keys.equality, keys.equalities);
        leaf.Byte(kBoundHeld) = forward ? kBoundHeldForward : kBoundHeldBackward;
    }
    if (stepped != nullptr && self->matchPrefix == set) {
        bool found = false;
        uint64_t skip = 0;
        const uint16_t columns = self->StorageReadCount(cursor, t, &skip);
        if (!scan->SeekAndMatch(direction, exclusive, set, columns, &found, skip))
            return cvErrorPending() ? 0 : 1;
        if (cvErrorPending())
            return 0;  // the step failed
        *stepped = found ? 1 : 0;
        return 1;
    }
    return scan->SeekKey(direction, exclusive, set) || !cvErrorPending() ? 1 : 0;
}

}  // namespace

CVExprNode* CVIndexScanSource::UnheldPart(CVCursor* cursor, int direction, CVExprNode* condition) {
    const bool forward = direction > 0;
    StartKeys& keys = startKeys[forward ? 0 : 1];
    if (kind != kCVRsIndexScan || condition == nullptr || (keys.held == condition && keys.heldRest == condition))
        return condition;
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Live() || leaf.Byte(kBoundHeld) != (forward ? kBoundHeldForward : kBoundHeldBackward))
        return condition;
    // The walk holds its stop test: its start keys are those seekStart worked out for this direction.
    if (keys.owner != this || keys.index == nullptr)
        return condition;
    if (keys.held != condition) {
        keys.held = condition;
        keys.heldRest = condition;
        keys.heldEqualities = 0;
        auto holds = [&](CVExprNode* part, CVExprNode* rest) {
            StartKeys found = keys;
            found.equalities = 0;
            if (part == nullptr || !stopHeldByKey(part, this, *keys.index, &found) || found.equalities == 0)
                return false;
            keys.heldRest = rest;
            keys.heldEqualities = found.equalities;
            std::copy(found.equality, found.equality + kKeptKeys, keys.heldEquality);
            return true;
        };
        if (!holds(condition, nullptr) && cvIsConjunctionLink(condition)) {
            auto* link = static_cast<CVOperator*>(condition);
            if (link->first != nullptr && link->second != nullptr && !holds(link->first, link->second))
                holds(link->second, link->first);
        }
    }
    markHeld(keys.heldEquality, keys.heldEqualities);
    return keys.heldRest;
}

bool CVIndexScanSource::Qualifies(CVCursor* cursor, int direction) {
    // An entry whose prefix differs from the end's lies on the side its bytes say (see setRangeEnd).
    if (kind == kCVRsIndexScan && startKeys[direction > 0 ? 0 : 1].ends != 0) {
        CVTableScan* scan = Leaf{cvStateOf(cursor, this)}.Scan();
        const int walk = (scan->Direction() > 0) == (direction > 0) ? CVIndexScan::kForward : CVIndexScan::kBackward;
        if (const int order = scan->EndOrder(walk); order != 0)
            return walk == CVIndexScan::kForward ? order < 0 : order > 0;
    }
    return cvEvalPredicate(cvStatementOf(cursor), direction > 0 ? upperBound : lowerBound) == 1;
}

namespace {

// The first fetch of a range runs Position; a scan it finds empty keeps the rewind pending, so that every
// fetch until the next Reset finds it empty again. 0: go on reading; else the result to return.
// An index range (not a LIKE range, whose Position differs) makes its first step with the seek where it can:
// *stepped then tells what it found (else kNotStepped).
int positionFirst(CVIndexScanSource* source, const Leaf& leaf, CVCursor* cursor, int direction, int* stepped) {
    *stepped = kNotStepped;
    if (!leaf.Byte(kCVLeafRewindPending))
        return 0;
    const int positioned = source->kind == kCVRsIndexScan ? seekStart(source, cursor, direction, stepped)
                                                          : source->Position(cursor, direction);
    if (positioned == 0) {
        *stepped = kNotStepped;
        if (cvErrorPending()) {
            leaf.SetState(kCVFetchError);
            return kCVFetchError;
        }
        // Moved and found nothing: the scan stands at the far end of the move, like any scan that ran out.
        leaf.SetState(cvEndState(direction));
        return cvEndState(direction);
    }
    leaf.Byte(kCVLeafRewindPending) = 0;
    return 0;
}

// The step of a range, with the positions of reading (for the table it names) in place of those
// StorageReadCount gives.
bool moveIndex(CVIndexScanSource* source, CVCursor* cursor, CVTableScan* scan, int direction,
               const CVLeafReadSet* reading = nullptr, const CVRowTest* test = nullptr) {
    uint64_t skip = 0;
    uint16_t columns = 0;
    if (reading != nullptr && reading->table == scan->Table() && !scan->KeysFromIndex()) {
        columns = reading->count;
        skip = reading->skip;
    } else {
        columns = source->StorageReadCount(cursor, scan->Table(), &skip);
    }
    const bool boundsOff = cvRowSourceKind(source->kind) == kCVRsIndexScan &&
                           Leaf{cvStateOf(cursor, source)}.Byte(kBoundHeld) == kBoundsOff;
    if (source->matchPrefix != 0 && !boundsOff)
        return scan->NextMatching(stepArg(scan, direction), source->matchPrefix, columns, skip);
    return scan->Fetch(stepArg(scan, direction), columns, skip, test);
}

}  // namespace

namespace {

// Puts a value of the sub-query's integer type (as cvIntegerValueBits gives it) into the constant node.
void setIntegerConstant(CVConstant* constant, uint64_t bits) {
    switch (cvTypeStorageSize(constant->type & 0x1F, constant->length)) {
        case 1: {
            const auto v = static_cast<uint8_t>(bits);
            std::memcpy(constant->value, &v, sizeof v);
            break;
        }
        case 2: {
            const auto v = static_cast<uint16_t>(bits);
            std::memcpy(constant->value, &v, sizeof v);
            break;
        }
        case 4: {
            const auto v = static_cast<uint32_t>(bits);
            std::memcpy(constant->value, &v, sizeof v);
            break;
        }
        default:
            std::memcpy(constant->value, &bits, sizeof bits);
            break;
    }
    constant->flags = static_cast<uint8_t>(constant->flags & ~kCVNodeNull);
}

// Puts the IN list's value number at (of the values read by readInList) into the constant node.
void setListConstant(CVConstant* constant, const uint8_t* values, uint32_t at) {
    const size_t size = cvTypeStorageSize(constant->type & 0x1F, constant->length);
    std::memcpy(constant->value, values + at * size, size);
    constant->flags = static_cast<uint8_t>(constant->flags & ~kCVNodeNull);
}

// Reads the IN list's values into the cursor's state at inListOffset: their count, then from kInListValuesAt
// each value that is not NULL, in the bound's type, in the keys' order and without repeats. A text value too
// long for the key column that cannot be cut to the column's size makes the seek walk the whole index: that
// value alone then drives the walk, once, and the IN tested above the scan picks the rows. False with the
// error posted.
bool readInList(CVIndexScanSource* source, CVStatement* statement, CVCursor* cursor, const CVColumnDescriptor& key) {
    CVConstant* bound = source->inSetValue;
    const auto size = static_cast<uint32_t>(cvTypeStorageSize(bound->type & 0x1F, bound->length));
    uint8_t* area = cursor->state.data() + source->inListOffset;
    try {
        std::vector<uint8_t> values;
        std::vector<uint32_t> order;
        for (CVListItem* item = source->inList; item != nullptr; item = item->Next()) {
            CVExprNode* v = item->first;
            if (!cvExprTreeVisit(statement, v))
                return false;
            if (v->flags & kCVNodeNull)
                continue;  // equal to nothing
            CVValue from;
            from.Set(statement->tempTableId, v->ValueAddress(statement), v->type, v->length);
            CVValue to(static_cast<uint8_t>(bound->type), bound->length);
            const uint8_t before = cvCurrent().errorCount;
            CVValue::ConvertTo(&to, from);
            if (cvCurrent().errorCount != before)
                return false;
            const uint8_t* value = to.data;
            if (key.DataType() == kCVVarchar && (bound->type & 0x1F) == kCVVarchar) {
                const size_t length = cvCountedLength(value);
                if (length > key.size && cvTextCutLength(value + 2, length, key.size) != key.size) {
                    values.assign(value, value + size);
                    order.assign(1, 0);
                    break;
                }
            }
            order.push_back(static_cast<uint32_t>(values.size()));
            values.insert(values.end(), value, value + size);
        }
        cvSortDistinctStoredValues(bound->type, values.data(), &order);
        const auto count = static_cast<uint32_t>(order.size());
        std::memcpy(area, &count, sizeof count);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(area + kInListValuesAt + i * size, values.data() + order[i], size);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    return true;
}

}  // namespace

// The range walked once for each value of the sub-query (or of the IN list), in the order the walk meets the
// keys: a fetch that runs off one value's range seeks the next value's. The predicate itself is still tested
// above (it also decides the NULL and empty cases); the values are read at the first fetch of an opening.
int CVIndexScanSource::FetchInSet(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (!leaf.Live() || state == kCVClosed)
        return notOpen(state);
    if (cvAtFarEnd(state, direction))
        return state;
    CVStatement* statement = cvStatementOf(cursor);
    CVTableDescriptor* t = leaf.Scan()->Table();
    const uint64_t* values = nullptr;
    size_t count = 0;
    if (statement == nullptr || t == nullptr || indexNumber >= t->IndexCount() ||
        inSetKey >= t->indexes[indexNumber].KeyCount()) {
        if (!cvErrorPending())
            cvSetError(kCVErrInternal);
        leaf.SetState(kCVFetchError);
        return kCVFetchError;
    }
    if (inList != nullptr) {
        // An IN list's values are read at each opening: its parameters may have been bound anew.
        const uint16_t column = t->indexes[indexNumber].KeyColumn(inSetKey);
        if (column >= t->ColumnCount()) {
            cvSetError(kCVErrInternal);
            leaf.SetState(kCVFetchError);
            return kCVFetchError;
        }
        if (leaf.Byte(kCVLeafRewindPending) && !readInList(this, statement, cursor, t->columns[column])) {
            leaf.SetState(kCVFetchError);
            return kCVFetchError;
        }
        uint32_t n = 0;
        std::memcpy(&n, cursor->state.data() + inListOffset, sizeof n);
        count = n;
    } else if (leaf.Byte(kCVLeafRewindPending) && !cvSubqueryLookupValuesRead(inSet)) {
        // The sub-query is read only once the table holds a row: over an empty table it never runs, as when
        // its predicate is tested on the table's rows (an error it would raise stays unraised).
        const uint8_t before = cvCurrent().errorCount;
        CVTableScan* scan = leaf.Scan();
        scan->Rewind(direction);
        const bool any = scan->Fetch(stepArg(scan, direction), StorageReadCount(cursor, t));
        if (!any) {
            if (endOfMove(leaf, direction, before) == kCVFetchError)
                return kCVFetchError;
            return cvEndState(direction);
        }
    }
    if (inList == nullptr && !cvSubqueryLookupValues(statement, inSet, &values, &count)) {
        leaf.SetState(kCVFetchError);
        return kCVFetchError;
    }
    // Ascending values when the walk in this direction meets the keys ascending.
    const bool ascending = ((direction > 0) == (descending == 0)) != t->indexes[indexNumber].KeyDescending(inSetKey);
    uint8_t* slot = cursor->state.data() + inSetOffset;
    uint32_t at = 0;
    if (leaf.Byte(kCVLeafRewindPending)) {
        if (count == 0) {
            leaf.SetState(cvEndState(direction));
            return cvEndState(direction);
        }
        at = ascending ? 0 : static_cast<uint32_t>(count - 1);
    } else {
        std::memcpy(&at, slot, sizeof at);
    }
    for (;;) {
        if (leaf.Byte(kCVLeafRewindPending)) {
            if (at >= count) {
                cvSetError(kCVErrInternal);
                leaf.SetState(kCVFetchError);
                return kCVFetchError;
            }
            if (inList != nullptr)
                setListConstant(inSetValue, cursor->state.data() + inListOffset + kInListValuesAt, at);
            else
                setIntegerConstant(inSetValue, values[at]);
            std::memcpy(slot, &at, sizeof at);
        }
        int stepped = kNotStepped;
        const int positioned = positionFirst(this, leaf, cursor, direction, &stepped);
        if (positioned == kCVFetchError)
            return kCVFetchError;
        if (positioned == 0) {
            const uint8_t before = cvCurrent().errorCount;
            const bool moved = stepped != kNotStepped ? stepped == 1 : moveIndex(this, cursor, leaf.Scan(), direction);
            if (moved && (walksAll(leaf, direction) || Qualifies(cursor, direction))) {
                leaf.SetState(kCVOnRow);
                return CountRow(kCVOnRow);
            }
            if (endOfMove(leaf, direction, before) == kCVFetchError)
                return kCVFetchError;
        }
        // This value's range is done: the next value's is sought, or the walk ends (and a fetch the other way
        // starts again from that end's value).
        leaf.Byte(kCVLeafRewindPending) = 1;
        if (ascending ? at + 1 >= count : at == 0) {
            leaf.SetState(cvEndState(direction));
            return cvEndState(direction);
        }
        at = ascending ? at + 1 : at - 1;
    }
}

int CVIndexScanSource::Fetch(CVCursor* cursor, int direction) {
    return FetchRange(cursor, direction, nullptr);
}

int CVIndexScanSource::FetchRange(CVCursor* cursor, int direction, const CVLeafReadSet* reading,
                                  const CVRowTest* test) {
    if (DrivenByValues())
        return FetchInSet(cursor, direction);
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (!leaf.Live() || state == kCVClosed)
        return notOpen(state);
    if (cvAtFarEnd(state, direction))
        return state;
    int stepped = kNotStepped;
    if (int r = positionFirst(this, leaf, cursor, direction, &stepped))
        return r;
    const uint8_t before = cvCurrent().errorCount;
    // Only a like-scan's walk of the row directory tests rows inside it (TestsRowsInWalk): the test reads the row
    // as the leaf's current one; a walk that ends sets the end state below.
    if (test != nullptr && kind == kCVRsLikeScan && stepped == kNotStepped && matchPrefix == 0 &&
        leaf.Scan()->WalksDirectory() && !leaf.Byte(kCVLeafRangeValid))
        leaf.SetState(kCVOnRow);
    else
        test = nullptr;
    const bool moved =
        stepped != kNotStepped ? stepped == 1 : moveIndex(this, cursor, leaf.Scan(), direction, reading, test);
    const bool held = kind == kCVRsIndexScan && walksAll(leaf, direction);
    if (moved && (held || Qualifies(cursor, direction))) {
        leaf.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    // An ordered index ends the range at the first row past the bound.
    return endOfMove(leaf, direction, before);
}

int CVIndexLookupSource::Fetch(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (!leaf.Live() || state == kCVClosed)
        return notOpen(state);
    if (state == kCVOnRow) {
        // At most one row: moving off it ends the output, and the next read seeks the key again.
        leaf.SetState(cvEndState(direction));
        leaf.Byte(kCVLeafRewindPending) = 1;
        return cvEndState(direction);
    }
    if (state != cvStartState(direction))
        return state;
    int stepped = kNotStepped;
    if (int r = positionFirst(this, leaf, cursor, direction, &stepped))
        return r;
    const uint8_t before = cvCurrent().errorCount;
    const bool moved = stepped != kNotStepped ? stepped == 1 : moveIndex(this, cursor, leaf.Scan(), direction);
    // Without a key-prefix match the row after the seek may hold another key: the key test decides.
    if (moved && (matchPrefix != 0 || Qualifies(cursor, direction))) {
        leaf.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    return endOfMove(leaf, direction, before);
}

// LIKE prefix ranges -------------------------------------------------------------------------------------

CVLikeScanSource::CVLikeScanSource(const CVTableScanSource& scan) : CVIndexScanSource(scan, kCVRsLikeScan) {}

void CVLikeScanSource::Layout(CVStatement* statement) {
    CVIndexScanSource::Layout(statement);
    const uint16_t size = static_cast<uint16_t>(keyLength > 32767 ? 32767 : keyLength);
    lowKeyOffset = cvAllocResultSlot(statement, kCVVarchar, size);
    highKeyOffset = cvAllocResultSlot(statement, kCVVarchar, size);
    cvTreeAssignSlots(statement, &pattern);
}

CVRowSource* CVLikeScanSource::RemapReferences(CVCompiler*) {
    return this;
}

uint16_t CVLikeScanSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    return static_cast<uint16_t>(CVIndexScanSource::CollectOuterReferences(source, list) +
                                 cvTreeCountSourceRefs(pattern, source, list));
}

namespace {

// Whether moving in this direction runs up the key column's values.
bool runsUp(const CVLikeScanSource* source, const CVTableScan* scan, int direction) {
    bool up = direction > 0;
    if (source->descending)
        up = !up;
    const CVTableDescriptor* t = scan->Table();
    if (t != nullptr && source->indexNumber < t->IndexCount() && t->indexes[source->indexNumber].KeyCount() > 0 &&
        t->indexes[source->indexNumber].KeyDescending(0))
        up = !up;
    return up;
}

// The key prefix of the bound the walk ends at, so that Qualifies decides by bytes for every entry whose
// prefix differs from it. Set only where the bound is a value of the key column as it stands (a VARCHAR
// that fits its size), so the prefix is the one an entry of that value would carry.
void setEndPrefix(CVTableScan* scan, CVTableDescriptor* t, uint16_t indexNumber, const uint8_t* bound,
                  int indexDirection) {
    const CVIndexDescriptor& index = t->indexes[indexNumber];
    const uint16_t column = index.KeyColumn(0);
    const CVColumnDescriptor& c = t->columns[column];
    const uint16_t length = cvCountedLength(bound);
    if (c.DataType() != kCVVarchar || length > c.size || index.hashSize == 0)
        return;
    CVRowBuffer row(t);
    if (row.Block() == nullptr)
        return;
    std::memcpy(row.ColumnData(column), bound, sizeof(uint16_t) + length);
    row.SetNull(column, false);
    uint8_t prefix[kCVMaxHashSize];
    bool exact = false;
    scan->SetEndPrefix(prefix, cvBuildKeyPrefix(index, row, 1, prefix, &exact), indexDirection);
}

// The direction in index order of a fetch in this direction: the scan's own direction times the fetch's.
int indexDirection(const CVTableScan* scan, int direction) {
    return (scan->Direction() > 0) == (direction > 0) ? CVIndexScan::kForward : CVIndexScan::kBackward;
}

}  // namespace

bool CVLikeScanSource::WalksStoredOrder(CVCursor* cursor) const {
    const CVStatement* statement = cvStatementOf(cursor);
    if (statement == nullptr || !(statement->flags & kStmtReadOnly) || (accessFlags & kCVAccessKeepIndexOrder) ||
        pattern == nullptr)
        return false;
    const CVExprNode* value = pattern;
    if (value->kind == kCVNodeHostVariable)
        value = static_cast<const CVHostVariable*>(value)->bound;
    if (value == nullptr || value->kind != kCVNodeConstant || (value->type & 0x1F) != kCVVarchar ||
        (value->flags & kCVNodeNull))
        return false;
    const uint8_t* text = static_cast<const CVConstant*>(value)->value;
    if (text == nullptr || cvCountedLength(text) == 0)
        return false;
    return text[2] == '%' || text[2] == '_' || text[2] == '[';
}

int CVLikeScanSource::Position(CVCursor* cursor, int direction) {
    CVStatement* statement = cvStatementOf(cursor);
    Leaf leaf{cvStateOf(cursor, this)};
    CVTableScan* scan = leaf.Scan();
    leaf.Byte(kCVLeafRangeValid) = 0;
    scan->SetEndPrefix(nullptr, 0, CVIndexScan::kForward);
    CVTableDescriptor* t = scan->Table();
    // A walk of the row directory (see WalksStoredOrder) has no range: the LIKE above it decides.
    if (pattern == nullptr || statement == nullptr || t == nullptr || indexNumber >= t->IndexCount() ||
        t->indexes[indexNumber].KeyCount() == 0 || !scan->WalksIndex()) {
        scan->Rewind(direction);
        return 1;
    }
    if (!cvExprTreeVisit(statement, pattern))
        return 0;
    uint8_t* low = statement->resultArea + lowKeyOffset;
    uint8_t* high = statement->resultArea + highKeyOffset;
    if ((pattern->flags & kCVNodeNull) ||
        !cvLikePrefixRange(keyLength, low, keyLength, high, pattern->ValueAddress(statement))) {
        // Every row qualifies: the LIKE predicate above the scan decides.
        scan->Rewind(direction);
        return 1;
    }
    const uint16_t column = t->indexes[indexNumber].KeyColumn(0);
    const CVColumnDescriptor& c = t->columns[column];
    CVRowBuffer* row = scan->Row();
    const uint8_t before = cvCurrent().errorCount;
    CVValue from;
    CVValue to;
    from.Set(statement->tempTableId, runsUp(this, scan, direction) ? low : high, kCVVarchar,
             static_cast<uint16_t>(keyLength > 32767 ? 32767 : keyLength));
    to.Set(statement->tempTableId, row->ColumnData(column), c.DataType(), c.size);
    CVValue::ConvertTo(&to, from);
    if (cvCurrent().errorCount != before && cvErrorPending())
        return 0;
    row->SetNull(column, false);
    if (!scan->SeekKey(direction, true, 1) && cvErrorPending())
        return 0;
    leaf.Byte(kCVLeafRangeValid) = 1;
    setEndPrefix(scan, t, indexNumber, runsUp(this, scan, direction) ? high : low, indexDirection(scan, direction));
    return 1;
}

bool CVLikeScanSource::Qualifies(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Byte(kCVLeafRangeValid))
        return true;
    CVTableScan* scan = leaf.Scan();
    CVStatement* statement = cvStatementOf(cursor);
    CVRowBuffer* row = scan->Row();
    const uint16_t column = scan->Table()->indexes[indexNumber].KeyColumn(0);
    if (row->NullBit(column) && row->Table()->columns[column].Nullable())
        return false;
    // An entry whose prefix differs from the bound this direction ends at lies on the side its bytes say.
    // The bound of a direction is always the same one (a walk turned round ends at the other).
    const int walk = indexDirection(scan, direction);
    if (const int order = scan->EndOrder(walk); order != 0)
        return walk == CVIndexScan::kForward ? order < 0 : order > 0;
    // Compared as the index orders its keys (the collation's order), so that the range ends where the
    // index leaves it: with a case-insensitive collation a neighbour character may be of the other case.
    const CVColumnDescriptor& c = row->Table()->columns[column];
    const uint16_t size = static_cast<uint16_t>(keyLength > 32767 ? 32767 : keyLength);
    const bool up = runsUp(this, scan, direction);
    CVValue key;
    CVValue bound;
    key.Set(statement->tempTableId, row->ColumnData(column), c.DataType(), c.size);
    bound.Set(statement->tempTableId, statement->resultArea + (up ? highKeyOffset : lowKeyOffset), kCVVarchar, size);
    const int order = cvCompareValues(key, bound);
    return up ? order < 0 : order > 0;
}

int cvLikePrefixRange(uint32_t lowSize, uint8_t* low, uint32_t highSize, uint8_t* high, const uint8_t* pattern) {
    if (pattern == nullptr)
        return 0;
    const size_t room = lowSize < highSize ? lowSize : highSize;
    CVTextCursor text;
    text.SetCounted(pattern);
    const CVChar noEscape;
    CVChar c;
    CVChar last;
    size_t used = 0;        // bytes of the prefix copied
    size_t lastAt = 0;      // where the last character copied starts
    bool haveLast = false;  // a character was copied
    while (text.GetChar(&c)) {
        if (c.IsPatternSpecial(noEscape))
            break;
        const size_t n = c.ByteLength();
        if (used + n > room)
            break;
        c.Encode(low + 2 + used);
        lastAt = used;
        last = c;
        haveLast = true;
        used += n;
    }
    if (!haveLast)
        return 0;
    // The collation neighbours of the last character: the index orders keys by the same weights.
    CVChar before = last;
    CVChar after = last;
    if (before.Prev() == 0 || after.Next() == 0)
        return 0;
    if (lastAt + before.ByteLength() > room || lastAt + after.ByteLength() > room)
        return 0;
    std::memcpy(high + 2, low + 2, lastAt);
    const size_t lowLength = lastAt + before.Encode(low + 2 + lastAt);
    const size_t highLength = lastAt + after.Encode(high + 2 + lastAt);
    cvCountedSetLength(low, static_cast<uint16_t>(lowLength));
    cvCountedSetLength(high, static_cast<uint16_t>(highLength));
    return 1;
}

// COUNT(*) ---------------------------------------------------------------------------------------------------

namespace {

struct CountState {
    uint8_t* block;
    int State() const {
        int s = cvLoadState(block);
        return s == 0 ? kCVClosed : s;
    }
    void SetState(int s) const { cvStoreState(block, s); }
};

}  // namespace

uint32_t cvTableCountVisibleRows(CVTableDescriptor* table, uint32_t limit) {
    return table == nullptr ? 0 : cvRowDirCountVisible(table, limit);
}

int CVCountStarSource::Open(CVCursor* cursor, int direction) {
    uint8_t* block = cvStateOf(cursor, this);
    CountState{block}.SetState(cvStartState(direction));
    block[1] = 1;
    cvPut32(block + 4, 0);
    return cvStartState(direction);
}

int CVCountStarSource::Fetch(CVCursor* cursor, int direction) {
    uint8_t* block = cvStateOf(cursor, this);
    CountState count{block};
    if (block[1]) {
        block[1] = 0;
        const uint8_t before = cvCurrent().errorCount;
        const uint32_t n = cvTableCountVisibleRows(lookupTable(tableNumber), 0);
        if (cvCurrent().errorCount != before && cvErrorPending()) {
            count.SetState(kCVFetchError);
            return kCVFetchError;
        }
        cvPut32(block + 4, n);
        if (CVStatement* statement = cvStatementOf(cursor); statement != nullptr && result != nullptr) {
            CVValue value;
            value.Set(statement->tempTableId, result->ValueAddress(statement), result->type, result->length);
            if (value.data != nullptr) {
                value.SetUnsignedInt(n);
                result->flags = static_cast<uint8_t>(result->flags & ~kCVNodeNull);
            }
        }
    }
    const int state = count.State();
    if (state == cvStartState(direction)) {
        count.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    if (state == kCVOnRow) {
        count.SetState(cvEndState(direction));
        return cvEndState(direction);
    }
    if (state == kCVBeforeFirst || state == kCVAfterLast)
        return state;
    return kCVFetchError;
}

int CVCountStarSource::Reset(CVCursor* cursor, int direction) {
    return Open(cursor, direction);
}

int CVCountStarSource::Close(CVCursor* cursor) {
    CountState{cvStateOf(cursor, this)}.SetState(kCVClosed);
    return kCVClosed;
}

int CVCountStarSource::GetState(CVCursor* cursor) {
    return CountState{cvStateOf(cursor, this)}.State();
}

// The programming interface's table cursor ------------------------------------------------------------------

uint32_t CVTableCursorSource::LayoutStorage() {
    stateOffset = 0;
    const uint32_t leafSize = cvRowSourceStateSize(kCVRsScan);
    rowBufferOffset = (leafSize + 7) / 8 * 8;
    return rowBufferOffset + static_cast<uint32_t>(sizeof(CVRowBuffer));
}

CVTableScan* CVTableCursorSource::Scan(CVCursor* cursor) const {
    Leaf leaf{cvStateOf(cursor, this)};
    return leaf.Live() ? leaf.Scan() : nullptr;
}

CVRowBuffer* CVTableCursorSource::Row(CVCursor* cursor) const {
    Leaf leaf{cvStateOf(cursor, this)};
    return leaf.Live() ? rowAt(cursor->state.data(), rowBufferOffset) : nullptr;
}

int CVTableCursorSource::Open(CVCursor* cursor, int direction) {
    CVTableDescriptor* t = table != nullptr ? table : lookupTable(tableNumber);
    return openLeaf(Leaf{cvStateOf(cursor, this)}, cursor->state.data(), rowBufferOffset, t, indexNumber, 1, scanKind,
                    direction);
}

int CVTableCursorSource::Fetch(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    const int state = leaf.State();
    if (!leaf.Live() || state == kCVClosed)
        return notOpen(state);
    if (cvAtFarEnd(state, direction))
        return state;
    CVTableScan* scan = leaf.Scan();
    if (leaf.Byte(kCVLeafRewindPending)) {
        scan->Rewind(direction);
        leaf.Byte(kCVLeafRewindPending) = 0;
    }
    const uint8_t before = cvCurrent().errorCount;
    if (scan->Fetch(stepArg(scan, direction), kCVAllColumns)) {
        leaf.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    return endOfMove(leaf, direction, before);
}

int CVTableCursorSource::Reset(CVCursor* cursor, int direction) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (!leaf.Live())
        return Open(cursor, direction);
    return resetLeaf(leaf, direction);
}

int CVTableCursorSource::Close(CVCursor* cursor) {
    Leaf leaf{cvStateOf(cursor, this)};
    destroyLive(leaf, cursor->state.data(), rowBufferOffset);
    leaf.SetState(kCVClosed);
    return kCVClosed;
}

int CVTableCursorSource::GetState(CVCursor* cursor) {
    return Leaf{cvStateOf(cursor, this)}.State();
}

bool CVTableCursorSource::CurrentRowGone(CVCursor* cursor) {
    return rowGone(Leaf{cvStateOf(cursor, this)});
}

void CVTableCursorSource::SetNullRow(CVCursor* cursor) {
    Leaf leaf{cvStateOf(cursor, this)};
    if (leaf.Live())
        leaf.Scan()->ClearRow();
}
