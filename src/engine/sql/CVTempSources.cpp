// The temporary-table operator: drains its input into a temporary table on the first Fetch after Open or
// Reset and reads the table back in the order of its index, like a table scan. The table is registered
// with the database when the plan is compiled and released when the statement is dropped; its rows live
// only while the operator's scan is open (closing the last scan of a temporary table frees its rows).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/db/CVTempRowAppend.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVIndexEntryBatch.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVGroupRowIds.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVPlanInternal.h"

namespace {

// The leaf byte that like-scans use for their range; a temporary table keeps there whether it was filled.
constexpr size_t kFilled = kCVLeafRangeValid;

uint8_t* leafByte(CVCursor* cursor, const CVRowSource* source, size_t n) {
    return cvStateOf(cursor, source) + cvLeafStateAt() + n;
}

CVRowBuffer* tempRow(CVTempTableSource* temp, CVCursor* cursor) {
    return std::launder(reinterpret_cast<CVRowBuffer*>(cursor->state.data() + temp->rowBufferOffset));
}

// Computes one column value. A column of a table's row, the usual item, is computed as the evaluator
// computes such a leaf (only its NULL flag is set) and its value is then read in place.
bool computeItem(CVStatement* st, CVExprNode* value) {
    if (cvReadsRowInPlace(value)) {
        auto* column = static_cast<CVColumnRef*>(value);
        CVEvalFrame frame{st, column, nullptr, nullptr, nullptr};
        return column->Compute(&frame);
    }
    return cvExprTreeVisit(st, value);
}

// Fills one column from a column of a table leaf's row read in place, in one step: its NULL flag (a leaf with
// no row reads as NULL, as its Compute does), then its slot copied when the temporary column has its type and
// declared size. False when the general fill must decide (a slot that converts).
bool fillFromRowColumn(CVStatement* st, CVColumnRef* ref, CVRowBuffer* row, uint16_t column, CVLeafRowReader* reader) {
    const uint8_t* value = cvComputeRowColumn(st, ref, reader);
    if (ref->flags & kCVNodeNull) {
        row->SetNull(column, true);
        return true;
    }
    const CVColumnDescriptor& c = row->Table()->columns[column];
    if (!cvStoreSameShape(ref->type, ref->length, value, c, row->ColumnData(column)))
        return false;
    row->SetNull(column, false);
    return true;
}

// Evaluates the column values over the input row and stores them into the row buffer, item k in column k.
bool fillRow(CVTempTableSource* temp, CVCursor* cursor) {
    CVStatement* st = cvStatementOf(cursor);
    CVRowBuffer* row = tempRow(temp, cursor);
    if (row->Block() == nullptr || row->Table() == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    const uint16_t columns = row->Table()->ColumnCount();
    CVLeafRowReader reader;
    uint16_t column = 0;
    for (CVListItem* item = temp->columnValues; item != nullptr; item = item->Next(), ++column) {
        CVExprNode* value = item->first;
        if (value == nullptr || column >= columns)
            return false;
        if (reader.IsRowColumn(st, value) &&
            fillFromRowColumn(st, static_cast<CVColumnRef*>(value), row, column, &reader))
            continue;
        reader.Forget();
        if (!computeItem(st, value))
            return false;
        if (value->flags & kCVNodeNull) {
            row->SetNull(column, true);
            continue;
        }
        const uint8_t* source = value->ValueAddress(st);
        if (source == nullptr) {
            // A truth value has no stored form: refuse rather than store something else.
            cvPostUnsupported(st, value->position);
            return false;
        }
        const CVColumnDescriptor& c = row->Table()->columns[column];
        if (const size_t width = cvIdentityCopyBytes(value->type, source, c)) {
            std::memcpy(row->ColumnData(column), source, width);
            row->SetNull(column, false);
            continue;
        }
        CVValue from, to;
        from.Set(st->tempTableId, const_cast<uint8_t*>(source), value->type, value->length);
        to.Set(st->tempTableId, row->ColumnData(column), c.DataType(), c.size);
        const uint8_t before = cvCurrent().errorCount;
        CVValue::ConvertTo(&to, from);
        if (cvCurrent().errorCount != before && cvErrorPending()) {
            cvSetRuntimeErrorPosition(st, value->position);
            return false;
        }
        row->SetNull(column, false);
    }
    return true;
}

}  // namespace

namespace {

// The leading keys of a sort's row (the first orderedKeys key columns of its index) kept in *keys, a buffer
// of the temporary table made on the first call; false with the error posted.
bool keepRunKeys(const CVTempTableSource* temp, const CVRowBuffer& row, std::optional<CVRowBuffer>* keys) {
    if (!*keys)
        keys->emplace(row.Table());
    if ((*keys)->Block() == nullptr)
        return false;
    cvCopyLeadingKeys(row.Table()->indexes[temp->indexNumber], temp->orderedKeys, row, &**keys);
    return true;
}

bool insertRow(CVTempTableSource* temp, CVCursor* cursor, CVIndexEntryBatch* batch) {
    CVTableScan* scan = cvLeafScan(cursor, temp);
    if (scan == nullptr || !fillRow(temp, cursor))
        return false;
    return scan->InsertRow(batch) && !cvErrorPending();
}

bool appendRow(CVTempTableSource* temp, CVCursor* cursor, CVTempRowAppend* append) {
    CVTableScan* scan = cvLeafScan(cursor, temp);
    if (scan == nullptr || !fillRow(temp, cursor))
        return false;
    return append->Add(scan) && !cvErrorPending();
}

// A sort of few rows: their blocks kept in input order with their key prefixes, read back in the order of
// (prefix, input position), which is the order of the table's index over them (rows stored in input order
// take increasing row ids). Only rows whose prefix holds the whole key, all of one prefix length, are kept;
// past a count or a size, or at any other row, the rows kept go into the table in input order and the fill
// goes on there. Lives in the result area from the first fill to Close.
class SmallSort {
  public:
    static constexpr size_t kMaxRows = 2048;
    static constexpr size_t kMaxBytes = size_t{512} << 10;

    void Clear() {
        blocks_.clear();
        prefixes_.clear();
        order_.clear();
        count_ = 0;
        position = 0;
        active_ = false;
    }
    bool Active() const { return active_; }
    // rows: how many a window keeps (0: not known), room made for them at once.
    void Start(size_t blockSize, size_t prefixWidth, uint64_t rows) {
        Clear();
        blockSize_ = blockSize;
        prefixWidth_ = prefixWidth;
        active_ = true;
        const size_t room = static_cast<size_t>(std::min<uint64_t>(rows, kMaxRows));
        if (room != 0 && room * blockSize <= kMaxBytes) {
            try {
                blocks_.reserve(room * blockSize);
                prefixes_.reserve(room * prefixWidth);
            } catch (const std::bad_alloc&) {
                // Room made row by row, as without a window.
            }
        }
    }
    // Keeps the row; false when it cannot be kept (the caller then stores what was kept and this row).
    bool Keep(const CVRowBuffer& row) {
        uint8_t prefix[kCVMaxHashSize] = {};
        bool exact = false;
        const CVIndexDescriptor& x = row.Table()->indexes[0];
        const size_t length = cvBuildKeyPrefix(x, row, x.KeyCount(), prefix, &exact);
        if (!exact || length > prefixWidth_ || (count_ > 0 && length != prefixLength_) || count_ >= kMaxRows ||
            (count_ + 1) * blockSize_ > kMaxBytes)
            return false;
        prefixLength_ = length;
        try {
            blocks_.insert(blocks_.end(), row.Block(), row.Block() + blockSize_);
            prefixes_.insert(prefixes_.end(), prefix, prefix + prefixWidth_);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++count_;
        return true;
    }
    // Puts the rows in key order for reading.
    bool Sort() {
        try {
            order_.resize(count_);
        } catch (const std::bad_alloc&) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
        for (size_t i = 0; i < count_; ++i)
            order_[i] = static_cast<uint32_t>(i);
        const uint8_t* p = prefixes_.data();
        std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            return std::memcmp(p + a * prefixWidth_, p + b * prefixWidth_, prefixLength_) < 0;
        });
        return true;
    }
    size_t Count() const { return count_; }
    const uint8_t* Block(size_t i) const { return blocks_.data() + i * blockSize_; }
    size_t BlockSize() const { return blockSize_; }
    // Where reading stands: 0 before the first row, Count() + 1 after the last.
    size_t position = 0;
    const uint8_t* SortedBlock(size_t k) const { return Block(order_[k]); }

  private:
    std::vector<uint8_t> blocks_;
    std::vector<uint8_t> prefixes_;
    std::vector<uint32_t> order_;
    size_t blockSize_ = 0;
    size_t prefixWidth_ = 0;
    size_t prefixLength_ = 0;
    size_t count_ = 0;
    bool active_ = false;
};

// The leading keys of a run, copied from the input's row buffer (as cvCopyLeadingKeys would, without a row
// buffer of their own to make for each fill).
class RunKeys {
  public:
    static constexpr size_t kBytes = 64;
    static constexpr uint16_t kColumns = 8;
    // Whether the keys of a row fit.
    static bool Fit(const CVTableDescriptor& table, const CVIndexDescriptor& order, uint16_t leading) {
        size_t bytes = 0;
        for (uint16_t i = 0; i < leading && i < order.KeyCount(); ++i) {
            const CVColumnDescriptor& c = table.columns[order.KeyColumn(i)];
            bytes += cvTypeStorageSize(c.DataType(), c.size);
        }
        return leading <= kColumns && bytes <= kBytes;
    }
    void Take(const CVRowBuffer& row, const CVIndexDescriptor& order, uint16_t leading) {
        size_t at = 0;
        for (uint16_t i = 0; i < leading && i < order.KeyCount(); ++i) {
            const CVColumnDescriptor& c = row.Table()->columns[order.KeyColumn(i)];
            const size_t size = cvTypeStorageSize(c.DataType(), c.size);
            null_[i] = row.IsNull(c.number);
            std::memcpy(bytes_ + at, row.ColumnData(c.number), size);
            at += size;
        }
    }
    bool Same(const CVRowBuffer& row, const CVIndexDescriptor& order, uint16_t leading) const {
        size_t at = 0;
        for (uint16_t i = 0; i < leading && i < order.KeyCount(); ++i) {
            const CVColumnDescriptor& c = row.Table()->columns[order.KeyColumn(i)];
            const bool null = row.IsNull(c.number);
            if (null != null_[i] ||
                (!null && cvCompareStoredValues(c.DataType(), bytes_ + at, row.ColumnData(c.number)) != 0))
                return false;
            at += cvTypeStorageSize(c.DataType(), c.size);
        }
        return true;
    }

  private:
    alignas(8) uint8_t bytes_[kBytes] = {};
    bool null_[kColumns] = {};
};

// A sort under a window whose input is a table read in the order of an index, with one key after those the
// index gives: an integer column of that table (a tie-breaker such as the primary key). Each run of equal
// leading keys is read with those keys and the tie-breaker alone, and only the run's rows that fall in the
// window are read whole, in the sort's order; stored in that order they sort as the whole run would (rows of
// equal keys keep their input order).
struct TieBreak {
    CVTableSourceBase* leaf = nullptr;
    uint16_t column = 0;  // the tie-breaker's column of the input table
    bool descending = false;
    // Where the index's prefixes hold its whole key and its keys are the leading ones, a run's rows after its
    // first are stepped through at once (CVTableSourceBase::StepRun).
    bool prefixRuns = false;
    CVLeafReadSet reading;
};

bool isTieBreakType(unsigned type) {
    return type == kCVSmallint || type == kCVInteger || type == kCVBigint;
}

bool tieBreakOf(const CVTempTableSource* temp, CVCursor* cursor, TieBreak* out) {
    if (temp->fillRows == 0 || temp->orderedKeys == 0 || temp->fill != cvTempRowInsert ||
        temp->restoreInto != nullptr || (temp->tempFlags & kCVTempRowIdsRead) || temp->input == nullptr ||
        cvRowSourceKind(temp->input->kind) != kCVRsScan || cvStatementOf(cursor)->updatable != nullptr)
        return false;
    auto* leaf = static_cast<CVTableSourceBase*>(temp->input);
    CVTableScan* scan = cvLeafScan(cursor, leaf);
    CVTableScan* own = cvLeafScan(cursor, temp);
    if (scan == nullptr || own == nullptr || !scan->WalksIndex() || scan->Direction() != 1 ||
        scan->Table() == nullptr || own->Table() == nullptr || leaf->orderedKeyColumns == 0 ||
        leaf->indexNumber >= scan->Table()->IndexCount() || temp->indexNumber >= own->Table()->IndexCount())
        return false;
    const CVTableDescriptor& table = *scan->Table();
    const CVIndexDescriptor& keys = own->Table()->indexes[temp->indexNumber];
    if (keys.KeyCount() != temp->orderedKeys + 1)
        return false;
    const uint16_t tempColumn = keys.KeyColumn(temp->orderedKeys);
    const CVListItem* item = temp->columnValues;
    for (uint16_t k = 0; item != nullptr && k < tempColumn; ++k)
        item = item->Next();
    if (item == nullptr || item->first == nullptr || item->first->kind != kCVNodeColumnRef ||
        !cvReadsRowInPlace(item->first))
        return false;
    const auto* ref = static_cast<const CVColumnRef*>(item->first);
    if (ref->source != leaf || ref->column >= table.ColumnCount() ||
        !isTieBreakType(table.columns[ref->column].DataType()) || ref->type != table.columns[ref->column].DataType() ||
        own->Table()->columns[tempColumn].DataType() != ref->type)
        return false;
    uint64_t columns = cvColumnUsedBit(ref->column);
    const CVIndexDescriptor& order = table.indexes[leaf->indexNumber];
    if (!RunKeys::Fit(table, order, leaf->orderedKeyColumns))
        return false;
    for (uint16_t i = 0; i < leaf->orderedKeyColumns && i < order.KeyCount(); ++i)
        columns |= cvColumnUsedBit(order.KeyColumn(i));
    // Where the keys need as many positions as the whole row, reading the rows again gains nothing.
    if (!leaf->NarrowReadSet(cursor, columns, &out->reading))
        return false;
    out->prefixRuns = order.KeyCount() == leaf->orderedKeyColumns;
    for (uint16_t i = 0; i < order.KeyCount(); ++i)
        out->prefixRuns = out->prefixRuns && cvPrefixRunsFollowKeys(table.columns[order.KeyColumn(i)].DataType());
    out->leaf = leaf;
    out->column = ref->column;
    out->descending = keys.KeyDescending(temp->orderedKeys);
    return true;
}

// The tie-breaker of the input row, false where it is NULL.
bool tieValue(const CVRowBuffer& row, uint16_t column, int64_t* value) {
    if (row.IsNull(column))
        return false;
    *value = static_cast<int64_t>(
        cvIntegerValueBits(row.ColumnData(column), static_cast<uint8_t>(row.Table()->columns[column].DataType())));
    return true;
}

struct RunRow {
    int64_t value;
    uint32_t position;  // in input order
    uint32_t rowId;
};

// What a step through a run gathers: each row's tie-breaker, up to a NULL one (nullAt: its row id).
struct RunGather {
    const CVRowBuffer* row;
    uint16_t column;
    std::vector<RunRow>* run;
    uint32_t* position;
    uint32_t nullAt = 0;
    bool failed = false;

    static bool Visit(void* context, uint32_t rowId) {
        auto* g = static_cast<RunGather*>(context);
        int64_t value = 0;
        if (!tieValue(*g->row, g->column, &value)) {
            g->nullAt = rowId;
            return false;
        }
        try {
            g->run->push_back({value, (*g->position)++, rowId});
        } catch (const std::bad_alloc&) {
            cvSetError(kCVErrOutOfMemory);
            g->failed = true;
            return false;
        }
        return true;
    }
};

// The rows of a run room is made for at once (a day's notes, say): growing the run row by row would allocate
// again and again in every execution.
constexpr size_t kRunRoom = 256;

// Reads the input by runs of equal leading keys (TieBreak) through offer, which stores the row in the input's
// buffer; a run whose rows reach past the window has only those within it read whole. Returns what the loop
// of row by row goes on from: kCVAfterLast where the window or the input ended, kCVOnRow on a row it takes
// from there (read whole: a NULL tie-breaker, or a run that the window takes most of), kCVFetchError from the
// input; 0 with *stored false on failure (error posted), or where nothing was read.
template <typename Offer>
int readByRuns(CVTempTableSource* temp, const TieBreak& ties, CVCursor* cursor, uint32_t* filledRows, Offer offer,
               bool* stored) {
    CVTableSourceBase* leaf = ties.leaf;
    CVStatement* st = cvStatementOf(cursor);
    const CVRowBuffer* row = cvLiveLeafRow(st, leaf);
    if (row == nullptr)
        return 0;
    const CVIndexDescriptor& order = row->Table()->indexes[leaf->indexNumber];
    const uint16_t leading = leaf->orderedKeyColumns;
    RunKeys keys[2];  // the run's leading keys (keys[current]), and the next run's
    size_t current = 0;
    std::vector<RunRow> run;
    try {
        run.reserve(kRunRoom);
    } catch (const std::bad_alloc&) {
        // Room made as the rows come.
    }
    const auto before = [&](const RunRow& a, const RunRow& b) {
        if (a.value != b.value)
            return ties.descending ? a.value > b.value : a.value < b.value;
        return a.position < b.position;
    };
    bool ended = false;
    // Whether the input's buffer holds the row last fetched, read whole.
    bool whole = false;
    // The run's rows: the first `take` in the sort's order (or all, in input order), read whole and offered.
    const auto flush = [&](bool sorted) {
        size_t take = run.size();
        if (sorted) {
            take = std::min<size_t>(take, temp->fillRows - std::min(*filledRows, temp->fillRows));
            const auto end = run.begin() + static_cast<std::ptrdiff_t>(take);
            if (take < run.size())
                std::nth_element(run.begin(), end, run.end(), before);
            std::sort(run.begin(), end, before);
        }
        for (size_t i = 0; i < take && !ended; ++i) {
            whole = false;
            if (!leaf->ReadRow(cursor, run[i].rowId) || !offer(&ended))
                return false;
        }
        run.clear();
        return true;
    };
    // A NULL tie-breaker on row rowId (in the buffer): the run so far and that row go row by row, as the loop
    // reads on.
    const auto rowByRow = [&](uint32_t rowId) -> int {
        if (!flush(false) || (!ended && !whole && !leaf->ReadRow(cursor, rowId))) {
            *stored = false;
            return 0;
        }
        return ended ? kCVAfterLast : kCVOnRow;
    };
    uint32_t position = 0;
    for (;;) {
        // A run's first row is read whole where it may be the first the loop below takes (a run that the
        // window takes most of); where a step goes through the rest of each run, every fetch meets a first.
        whole = ties.prefixRuns || run.empty();
        const int r = leaf->FetchReading(cursor, 1, whole ? nullptr : &ties.reading);
        if (r != kCVOnRow || cvInterruptPosted()) {
            if (r == kCVAfterLast && !flush(true))
                *stored = false;
            return r == kCVOnRow || r == kCVAfterLast ? r : kCVFetchError;
        }
        const uint32_t rowId = leaf->CurrentRowId(cursor);
        if (rowId == 0) {
            cvSetError(kCVErrInternal);
            *stored = false;
            return 0;
        }
        int64_t value = 0;
        if (!tieValue(*row, ties.column, &value))
            return rowByRow(rowId);
        if (!run.empty() && !keys[current].Same(*row, order, leading)) {
            // This row starts the next run: the window ends before it where the run fills it.
            keys[1 - current].Take(*row, order, leading);
            if (!flush(true)) {
                *stored = false;
                return 0;
            }
            if (ended || *filledRows >= temp->fillRows)
                return kCVAfterLast;
            current = 1 - current;
        } else if (run.empty()) {
            keys[current].Take(*row, order, leading);
        }
        if (run.empty()) {
            // A run that the window takes most of is read row by row as it comes: reading its rows again
            // would cost more than reading the others' keys alone saves.
            const uint64_t remaining = temp->fillRows - std::min(*filledRows, temp->fillRows);
            const auto enough = static_cast<uint32_t>(std::min<uint64_t>(2 * remaining, UINT32_MAX - 1));
            if (leaf->RunAhead(cursor, enough + 1) <= enough) {
                if (cvErrorPending() || (!whole && !leaf->ReadRow(cursor, rowId))) {
                    *stored = false;
                    return 0;
                }
                return kCVOnRow;
            }
        }
        try {
            run.push_back({value, position++, rowId});
        } catch (const std::bad_alloc&) {
            cvSetError(kCVErrOutOfMemory);
            *stored = false;
            return 0;
        }
        RunGather gather{row, ties.column, &run, &position};
        if (ties.prefixRuns) {
            // The rest of the run at once; the next fetch meets the next run's first row.
            if (leaf->StepRun(cursor, ties.reading, ties.column, RunGather::Visit, &gather) != 0)
                whole = false;
            if (gather.failed || cvErrorPending()) {
                *stored = false;
                return 0;
            }
            if (gather.nullAt != 0)
                return rowByRow(gather.nullAt);
        }
    }
}

// The small sort's place in the result area: a byte that tells whether it is constructed, then the object.
constexpr uint32_t kSmallSortAt = 8;
static_assert(alignof(SmallSort) <= 8);

SmallSort* smallSortOf(CVCursor* cursor, const CVTempTableSource* temp, bool make) {
    if (temp->smallSortOffset == 0)
        return nullptr;
    uint8_t* at = cursor->state.data() + temp->smallSortOffset;
    if (*at == 0) {
        if (!make)
            return nullptr;
        ::new (at + kSmallSortAt) SmallSort();
        *at = 1;
    }
    return std::launder(reinterpret_cast<SmallSort*>(at + kSmallSortAt));
}

// A fetch of a sort whose rows are kept in memory: the next row in the direction copied into the row buffer,
// where column references read it as they read a row of the table.
int fetchKept(CVTempTableSource* temp, CVCursor* cursor, int direction, SmallSort* small) {
    uint8_t* stateByte = leafByte(cursor, temp, kCVLeafState);
    const int state = cvLoadState(stateByte);
    if (state == kCVClosed || state == kCVFetchError || state == 0) {
        if (!cvErrorPending())
            cvSetError(kCVErrInternal);
        return kCVFetchError;
    }
    if (cvAtFarEnd(state, direction))
        return state;
    uint8_t* rewind = leafByte(cursor, temp, kCVLeafRewindPending);
    if (*rewind) {
        small->position = direction < 0 ? small->Count() + 1 : 0;
        *rewind = 0;
    }
    const size_t count = small->Count();
    if (direction < 0 ? small->position <= 1 : small->position >= count) {
        small->position = direction < 0 ? 0 : count + 1;
        cvStoreState(stateByte, cvEndState(direction));
        return cvEndState(direction);
    }
    small->position = direction < 0 ? small->position - 1 : small->position + 1;
    CVRowBuffer* row = tempRow(temp, cursor);
    std::memcpy(row->Block(), small->SortedBlock(small->position - 1), small->BlockSize());
    cvStoreState(stateByte, kCVOnRow);
    return temp->CountRow(kCVOnRow);
}

void dropSmallSort(CVCursor* cursor, const CVTempTableSource* temp) {
    if (SmallSort* sort = smallSortOf(cursor, temp, false)) {
        sort->~SmallSort();
        cursor->state[temp->smallSortOffset] = 0;
    }
}

// Gives an accumulated grouping's fill, and a duplicate removal's, its row ids while it runs (where its index
// has prefix bytes to key them by), and puts back what the operator had before.
class GroupRowIdsScope {
  public:
    GroupRowIdsScope(CVTempTableSource* temp, std::optional<CVGroupRowIds>* ids, CVTableScan* scan)
        : temp_(temp), saved_(temp->groupRowIds) {
        const CVTableDescriptor* t = scan->Table();
        const bool accumulates = temp->fill == cvTempRowAccumulate;
        if ((!accumulates && temp->fill != cvTempRowFind) || t == nullptr || temp->indexNumber >= t->IndexCount())
            return;
        const uint8_t width = t->indexes[temp->indexNumber].hashSize;
        if (width == 0)
            return;
        // Blocks are kept only where they hold the whole row (no long column stored beside it), and only for
        // a grouping, whose rows are read back and rewritten.
        ids->emplace(width, accumulates && t->longColumns == 0 ? t->rowBlockSize : 0);
        temp->groupRowIds = &**ids;
    }
    ~GroupRowIdsScope() { temp_->groupRowIds = saved_; }
    GroupRowIdsScope(const GroupRowIdsScope&) = delete;
    GroupRowIdsScope& operator=(const GroupRowIdsScope&) = delete;

  private:
    CVTempTableSource* temp_;
    CVGroupRowIds* saved_;
};

}  // namespace

bool cvTempRowInsert(CVTempTableSource* temp, CVCursor* cursor) {
    return insertRow(temp, cursor, nullptr);
}

bool cvTempRowFind(CVTempTableSource* temp, CVCursor* cursor) {
    CVTableScan* scan = cvLeafScan(cursor, temp);
    if (scan == nullptr || !fillRow(temp, cursor))
        return false;
    // A row whose whole key its prefix holds, and whose prefix is stored already, is a duplicate: no search
    // of the index (most rows of a DISTINCT over few values are).
    CVGroupRowIds* ids = temp->groupRowIds;
    uint8_t prefix[kCVMaxHashSize];
    bool exact = false;
    if (ids != nullptr && ids->Worthwhile()) {
        const CVRowBuffer* row = tempRow(temp, cursor);
        const CVIndexDescriptor& index = row->Table()->indexes[temp->indexNumber];
        cvBuildKeyPrefix(index, *row, index.KeyCount(), prefix, &exact);
        ids->NoteKey(exact);
        if (exact) {
            const uint32_t entry = ids->Find(prefix);
            if (entry != CVGroupRowIds::kNoEntry && ids->RowId(entry) != 0)
                return true;
        }
    }
    // A scan skips the row it stored last (so that a scan never meets its own insert again); the rewind
    // lets the search see it, or a key stored by the previous row would be stored twice.
    scan->Rewind(1);
    scan->SeekFirst();  // stores the row when its key is not there yet
    if (cvErrorPending())
        return false;
    if (exact && scan->CurrentRow() != 0)
        ids->Remember(prefix, scan->CurrentRow());
    return true;
}

namespace {

// The exact key prefix of an input row's group, when it has one, and its entry in the fill's row ids.
struct GroupKey {
    uint8_t prefix[kCVMaxHashSize] = {};
    bool exact = false;
    uint32_t entry = CVGroupRowIds::kNoEntry;
};

// Whether the kept row block holds the row's group key: the index's key columns compared as the index
// compares them (NULLs equal to each other only, values by cvCompareValues, collation included).
bool sameGroupKey(const CVIndexDescriptor& index, const CVRowBuffer& row, const uint8_t* kept) {
    const CVTableDescriptor* t = row.Table();
    for (uint16_t i = 0; i < index.KeyCount(); ++i) {
        const CVColumnDescriptor& col = t->columns[index.KeyColumn(i)];
        const uint16_t c = col.number;
        const bool rowNull = row.IsNull(c);
        const bool keptNull = col.Nullable() && (kept[CVRowBuffer::NullByteOf(c)] & CVRowBuffer::NullMaskOf(c)) != 0;
        if (rowNull || keptNull) {
            if (rowNull != keptNull)
                return false;
            continue;
        }
        CVValue a, b;
        a.Set(0xFFFF, row.ColumnData(c), col.DataType(), col.size);
        b.Set(0xFFFF, const_cast<uint8_t*>(kept) + col.valueOffset, col.DataType(), col.size);
        if (cvCompareValues(a, b) != 0)
            return false;
    }
    return true;
}

bool writeBackGroup(CVGroupRowIds* ids, uint32_t entry, CVTableScan* scan, CVRowBuffer* row);

// Stores every group that only its kept block holds, with the aggregates it has reached, so that the table
// and its index hold every group (before a search of the index, and at the fill's end); false with the error
// posted. Goes through the row buffer.
bool storePendingGroups(CVGroupRowIds* ids, CVTableScan* scan, CVRowBuffer* row) {
    if (ids == nullptr || !ids->AnyPending())
        return true;
    CVTableDescriptor* t = scan->Table();
    std::optional<CVIndexEntryBatch> batch;
    if (CVIndexEntryBatch::Suits(*t))
        batch.emplace(t);
    for (uint32_t entry = 1; entry <= ids->Entries() && ids->AnyPending(); ++entry) {
        if (!ids->Pending(entry))
            continue;
        std::memcpy(row->Block(), ids->Block(entry), t->rowBlockSize);
        const uint32_t rowId = cvStoreRowVersion(t, row, 0, batch ? &*batch : nullptr);
        if (rowId == 0) {
            if (!cvErrorPending())
                cvSetError(kCVErrInternal);
            return false;
        }
        ids->Stored(entry, rowId);
    }
    return (!batch || batch->Flush()) && !cvErrorPending();
}

// Finds the input row's group (its key in the row buffer) and loads it into the row buffer, or stores the
// row as a new group; *found tells which. With the fill's row ids, a key whose prefix is exact and already
// met is loaded by its row id (or copied from its kept block) without a search of the index, and one not met
// yet, while the ids hold every such group, is a new group that only its kept block holds until a search of
// the index or the fill's end (storePendingGroups): its row is stored once, with its aggregates, where it was
// stored at once and then rewritten, mostly in a record of another length. A key whose prefix is not exact
// (a text longer than the prefix holds) is taken from the kept block of the group first met with that prefix
// when that block holds the same key; other groups of the prefix are searched in the index, and only a
// prefix with no group yet remembers one.
bool findGroup(CVTempTableSource* temp, CVTableScan* scan, CVRowBuffer* row, GroupKey* key, bool* found) {
    CVGroupRowIds* ids = temp->groupRowIds;
    bool checked = false;  // the prefix is not exact: a remembered group must show the same key
    if (ids != nullptr && !ids->Worthwhile())
        ids->NoteUnremembered();  // the groups stored from here on are not all remembered
    if (ids != nullptr && ids->Worthwhile()) {
        const CVIndexDescriptor& index = row->Table()->indexes[temp->indexNumber];
        cvBuildKeyPrefix(index, *row, index.KeyCount(), key->prefix, &key->exact);
        checked = !key->exact && ids->KeepsBlocks();
        key->entry = key->exact || checked ? ids->Find(key->prefix) : CVGroupRowIds::kNoEntry;
        if (checked && key->entry != CVGroupRowIds::kNoEntry && ids->RowId(key->entry) != 0) {
            const uint8_t* block = ids->Block(key->entry);
            const bool same = block != nullptr && sameGroupKey(index, *row, block);
            // Another group of the prefix: counted as a key the ids do not serve, so that many such keys
            // end the look-ups by prefix.
            ids->NoteKey(same);
            if (!same) {
                // Its row goes to its record first, so that the index search finds every group as it stands
                // (the row buffer keeps the input row's values meanwhile).
                if (ids->Unwritten(key->entry) || ids->AnyPending()) {
                    std::vector<uint8_t> input(row->Block(), row->Block() + row->Table()->rowBlockSize);
                    const bool written = storePendingGroups(ids, scan, row) &&
                                         (!ids->Unwritten(key->entry) || writeBackGroup(ids, key->entry, scan, row));
                    std::memcpy(row->Block(), input.data(), input.size());
                    if (!written)
                        return false;
                }
                const uint32_t other = ids->RowId(key->entry);
                scan->Rewind(1);
                *found = scan->SeekFirst();
                if (cvErrorPending())
                    return false;
                if (other == 0 || scan->CurrentRow() != other)
                    key->entry = CVGroupRowIds::kNoEntry;
                return true;
            }
        } else {
            ids->NoteKey(key->exact || checked);
        }
        if (key->entry != CVGroupRowIds::kNoEntry && ids->Pending(key->entry)) {
            std::memcpy(row->Block(), ids->Block(key->entry), row->Table()->rowBlockSize);
            *found = true;
            return true;
        }
        if (key->exact && key->entry == CVGroupRowIds::kNoEntry) {
            key->entry = ids->RememberPending(key->prefix);
            if (key->entry != CVGroupRowIds::kNoEntry) {
                *found = false;
                return true;
            }
        }
        if (const uint32_t known = key->entry != CVGroupRowIds::kNoEntry ? ids->RowId(key->entry) : 0) {
            if (const uint8_t* block = ids->Block(key->entry)) {
                std::memcpy(row->Block(), block, row->Table()->rowBlockSize);
            } else if (!cvRowFetch(row, known, kCVAllColumns)) {
                if (!cvErrorPending())
                    cvSetError(kCVErrInternal);
                return false;
            }
            scan->StandOn(known);
            *found = true;
            return true;
        }
    }
    // The index holds every group before it is searched.
    if (ids != nullptr && ids->AnyPending()) {
        std::vector<uint8_t> input(row->Block(), row->Block() + row->Table()->rowBlockSize);
        const bool stored = storePendingGroups(ids, scan, row);
        std::memcpy(row->Block(), input.data(), input.size());
        if (!stored)
            return false;
    }
    // Rewound, so that the search also sees the group stored by the previous row.
    scan->Rewind(1);
    *found = scan->SeekFirst();
    if (cvErrorPending())
        return false;
    if ((key->exact || checked) && scan->CurrentRow() != 0)
        key->entry = ids->Remember(key->prefix, scan->CurrentRow());
    return true;
}

// Writes the group row kept newer than its record, through the row buffer; false with the error posted.
bool writeBackGroup(CVGroupRowIds* ids, uint32_t entry, CVTableScan* scan, CVRowBuffer* row) {
    const uint32_t rowId = ids->RowId(entry);
    std::memcpy(row->Block(), ids->Block(entry), row->Table()->rowBlockSize);
    uint32_t record = ids->Record(entry);
    if (cvRewriteTempRowInPlace(row->Table(), rowId, row, &record)) {
        ids->MarkWritten(entry, record);
        return true;
    }
    scan->StandOn(rowId);
    if (cvErrorPending() || !scan->UpdateRow() || cvErrorPending())
        return false;
    // The image grew or shrank: the row may have moved.
    ids->MarkWritten(entry, 0);
    ids->Forget(entry);
    return true;
}

// Writes every group row kept newer than its record, through the row buffer; false with the error posted.
bool writeBackGroups(CVGroupRowIds* ids, CVTableScan* scan, CVRowBuffer* row) {
    if (!storePendingGroups(ids, scan, row))
        return false;
    for (uint32_t entry = 1; entry <= ids->Entries() && ids->AnyUnwritten(); ++entry) {
        if (ids->Unwritten(entry) && !writeBackGroup(ids, entry, scan, row))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// A value computed the same way on every row, from constants and the row's columns by operators: no call,
// sub-query, parameter, CASE or condition, which might compute a part of it only on some rows or differ
// between two computations.
bool plainValue(const CVExprNode* n) {
    switch (n->kind) {
        case kCVNodeConstant:
            return (n->flags & kCVNodeNull) == 0 && (n->type == kCVNumeric || n->type == kCVInteger ||
                                                      n->type == kCVSmallint || n->type == kCVBigint ||
                                                      n->type == kCVDouble);
        case kCVNodeColumnRef:
            return true;
        case kCVNodeOperator: {
            const auto* op = static_cast<const CVOperator*>(n);
            return op->runOpcode != kCVRunCall && op->runOpcode != kCVRunCallDistinct && op->op != kCVOpCall &&
                   op->op != kCVOpCallDistinct && op->type != kCVTypeTruth &&
                   op->first != nullptr && op->second != nullptr && plainValue(op->first) &&
                   plainValue(op->second);
        }
        default:
            return false;
    }
}

// Whether two plain values are the same computation: the same operators over the same columns and constants
// of the same type, declared size and stored bytes, each node typed alike.
bool sameComputation(const CVExprNode* a, const CVExprNode* b) {
    if (a->kind != b->kind || a->type != b->type || a->length != b->length || a->op != b->op)
        return false;
    switch (a->kind) {
        case kCVNodeConstant: {
            const auto* x = static_cast<const CVConstant*>(a);
            const auto* y = static_cast<const CVConstant*>(b);
            size_t size = cvTypeStorageSize(a->type, a->length);
            if (a->type == kCVNumeric)
                size = std::min<size_t>(size, size_t{x->value[0]} + 2);
            return std::memcmp(x->value, y->value, size) == 0;
        }
        case kCVNodeColumnRef: {
            const auto* x = static_cast<const CVColumnRef*>(a);
            const auto* y = static_cast<const CVColumnRef*>(b);
            return x->source == y->source && x->column == y->column;
        }
        default: {
            const auto* x = static_cast<const CVOperator*>(a);
            const auto* y = static_cast<const CVOperator*>(b);
            return x->runOpcode == y->runOpcode && sameComputation(x->first, y->first) &&
                   sameComputation(x->second, y->second);
        }
    }
}

// The operator in tree (walked through operators and list items only, all of which are computed whenever
// the tree is) that computes what value does; null when none.
CVExprNode* findComputation(CVExprNode* tree, const CVExprNode* value) {
    if (tree == nullptr)
        return nullptr;
    if (tree->kind == kCVNodeOperator && plainValue(tree) && sameComputation(tree, value))
        return tree;
    if (tree->kind != kCVNodeOperator && tree->kind != kCVNodeListItem)
        return nullptr;
    auto* op = static_cast<CVOperator*>(tree);
    if (op->runOpcode == kCVRunCallDistinct)
        return nullptr;
    if (CVExprNode* found = findComputation(op->first, value))
        return found;
    return findComputation(op->second, value);
}

// Replaces, below *link, each operator that an earlier call's arguments compute as well by a reference to
// that earlier one (largest first).
void shareEarlier(CVStatement* statement, CVExprNode** link, CVListItem* calls, CVListItem* stop) {
    CVExprNode* node = *link;
    if (node == nullptr)
        return;
    if (node->kind == kCVNodeOperator && plainValue(node)) {
        for (CVListItem* c = calls; c != stop; c = c->Next()) {
            auto* call = static_cast<CVOperator*>(c->first);
            if (call == stop->first)
                continue;  // the same call listed twice computes its argument once
            if (CVExprNode* earlier = findComputation(call->second, node); earlier != nullptr && earlier != node) {
                *link = earlier->Share(statement);
                return;
            }
        }
    }
    if (node->kind != kCVNodeOperator && node->kind != kCVNodeListItem)
        return;
    auto* op = static_cast<CVOperator*>(node);
    shareEarlier(statement, &op->first, calls, stop);
    shareEarlier(statement, &op->second, calls, stop);
}

}  // namespace

void cvShareRepeatedArguments(CVStatement* statement, CVListItem* calls) {
    for (CVListItem* c = calls; c != nullptr; c = c->Next()) {
        auto* call = static_cast<CVOperator*>(c->first);
        if (call == nullptr || call->kind != kCVNodeOperator || call->runOpcode != kCVRunCall ||
            call->first == nullptr || call->first->kind != kCVNodeAggregateRef)
            return;
    }
    for (CVListItem* c = calls; c != nullptr; c = c->Next())
        shareEarlier(statement, &static_cast<CVOperator*>(c->first)->second, calls, c);
}

namespace {

// A running NUMERIC aggregate is kept in its column as the call's slot keeps it while a single group or a
// grouping over ordered rows steps it: every digit its storage holds, rounded to the result's scale only
// where the value is shown. Rounded at every row, a sum of quotients would differ with the plan. A value
// past the column's precision is refused as its store refuses it.
bool storeRunningValue(CVStatement* st, CVOperator* call, const CVColumnDescriptor& target, CVRowBuffer* row) {
    if (!cvStoreColumnValue(st, call, target, row))
        return false;
    if (call->type != kCVNumeric || (call->flags & kCVNodeNull) != 0 || target.DataType() != kCVNumeric ||
        target.size != call->length)
        return true;
    const uint8_t* slot = call->ValueAddress(st);
    if (slot != nullptr && (slot[1] & 0x7F) != 0 && size_t{slot[0]} + 2 <= cvNumericStorageSize(target.size))
        std::memcpy(row->ColumnData(target.number), slot, size_t{slot[0]} + 2);
    return true;
}

}  // namespace

bool cvTempRowAccumulate(CVTempTableSource* temp, CVCursor* cursor) {
    CVTableScan* scan = cvLeafScan(cursor, temp);
    CVStatement* st = cvStatementOf(cursor);
    CVRowBuffer* row = tempRow(temp, cursor);
    if (scan == nullptr || row->Block() == nullptr || row->Table() == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    // Keys that stop being looked up by prefix are searched in the index, which must then hold every group.
    if (temp->groupRowIds != nullptr && !temp->groupRowIds->Worthwhile() && temp->groupRowIds->AnyUnwritten() &&
        !writeBackGroups(temp->groupRowIds, scan, row))
        return false;
    const std::vector<CVColumnDescriptor>& columns = row->Table()->columns;
    uint16_t column = 0;
    for (CVListItem* item = temp->columnValues; item != nullptr; item = item->Next(), ++column) {
        if (column >= columns.size() || item->first == nullptr)
            return false;
        if (column < temp->aggregateColumns)
            row->SetNull(column, true);
        else if (!computeItem(st, item->first) || !cvStoreColumnValue(st, item->first, columns[column], row))
            return false;
    }
    GroupKey key;
    bool found = false;
    if (!findGroup(temp, scan, row, &key, &found))
        return false;
    column = 0;
    for (CVListItem* item = temp->columnValues; column < temp->aggregateColumns; item = item->Next(), ++column) {
        auto* call = static_cast<CVOperator*>(item->first);
        const CVColumnDescriptor& target = columns[column];
        if (found && !row->IsNull(column) && target.DataType() == call->type && target.size == call->length) {
            // The group's running value steps where it is stored, without the copy into the call's slot and
            // back, when the column keeps the result as it is.
            call->flags = static_cast<uint8_t>((call->flags & ~kCVNodeNull) | kCVNodeTrue);
            uint8_t* state = row->ColumnData(column);
            const int stepped = cvAggregateStepAt(st, call, state);
            if (stepped < 0)
                return false;
            if (stepped > 0) {
                if (call->flags & kCVNodeNull) {
                    if (!row->SetNullChecked(target.number, true))
                        return false;
                    continue;
                }
                if (call->type != kCVNumeric ||
                    cvNumericStoredAsIs(state, target.size, cvNumericStorageSize(target.size)) != 0) {
                    if (cvCurrentSqlCode() < 0)
                        return false;
                    continue;
                }
                // Refused as the store of the call's value would refuse it; kept unrounded otherwise.
                uint8_t* slot = call->ValueAddress(st);
                std::memcpy(slot, state, cvNumericStorageSize(target.size));
                if (!storeRunningValue(st, call, target, row))
                    return false;
                continue;
            }
        }
        const auto* aggregate = static_cast<const CVAggregateRef*>(call->first);
        const bool wide = cvIntegerSumCall(call) && aggregate->wideOffset != 0 && target.DataType() == kCVBigint;
        if (found && !row->IsNull(column) && wide) {
            // The group's wide total goes on from the row; the call's slot holds its low half, as sumStep keeps it.
            int64_t total = 0;
            std::memcpy(&total, row->ColumnData(column), sizeof total);
            aggregate->SetWideTotal(st, total);
            const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(total)));
            std::memcpy(call->ValueAddress(st), &low, sizeof low);
            call->flags = static_cast<uint8_t>((call->flags & ~kCVNodeNull) | kCVNodeTrue);
        } else if (found && !row->IsNull(column)) {
            if (!cvCopyNodeValue(st, call, call->ValueAddress(st), row->ColumnData(column), columns[column].DataType(),
                                 columns[column].size))
                return false;
            call->flags = static_cast<uint8_t>((call->flags & ~kCVNodeNull) | kCVNodeTrue);
        } else {
            cvAggregateReset(st, call);
        }
        if (!cvExprTreeVisit(st, call))
            return false;
        int64_t total = 0;
        if (wide && !(call->flags & kCVNodeNull) && aggregate->WideTotal(st, &total)) {
            // Read back into the call's type when the groups are given, where a total that does not fit is refused.
            row->SetNull(column, false);
            std::memcpy(row->ColumnData(column), &total, sizeof total);
        } else if (!storeRunningValue(st, call, columns[column], row)) {
            return false;
        }
    }
    // A remembered group's row waits in its kept block until the fill ends (the table is read only then).
    CVGroupRowIds* ids = key.entry != CVGroupRowIds::kNoEntry ? temp->groupRowIds : nullptr;
    if (ids != nullptr && ids->RowId(key.entry) != 0 && ids->KeepUnwritten(key.entry, row->Block()))
        return true;
    // The key stays as it is: most steps leave the row's length unchanged too and rewrite it where it is.
    uint32_t record = ids != nullptr ? ids->Record(key.entry) : 0;
    if (found && cvRewriteTempRowInPlace(row->Table(), scan->CurrentRow(), row, &record)) {
        if (ids != nullptr)
            ids->Keep(key.entry, row->Block(), record);
        return true;
    }
    if (cvErrorPending() || !scan->UpdateRow() || cvErrorPending())
        return false;
    // A new group, or one whose image grew or shrank, may have moved to another row id.
    if (ids != nullptr)
        ids->Forget(key.entry);
    return true;
}

namespace {

// The group row just read back becomes the values of the aggregate calls and group keys above.
bool restoreGroup(CVTempTableSource* temp, CVCursor* cursor) {
    CVStatement* st = cvStatementOf(cursor);
    CVRowBuffer* row = tempRow(temp, cursor);
    uint16_t column = 0;
    for (CVListItem* item = temp->restoreInto; item != nullptr; item = item->Next(), ++column) {
        CVExprNode* node = item->first;
        if (node == nullptr || column >= row->Table()->ColumnCount())
            return false;
        if (row->IsNull(column)) {
            node->flags = static_cast<uint8_t>(node->flags | kCVNodeNull | kCVNodeTrue);
            continue;
        }
        const CVColumnDescriptor& c = row->Table()->columns[column];
        if (!cvCopyNodeValue(st, node, node->ValueAddress(st), row->ColumnData(column), c.DataType(), c.size))
            return false;
        node->flags = static_cast<uint8_t>((node->flags & ~kCVNodeNull) | kCVNodeTrue);
    }
    return true;
}

}  // namespace

bool cvTempRestoreRow(CVTempTableSource* temp, CVCursor* cursor) {
    if (temp->restoreInto == nullptr || restoreGroup(temp, cursor))
        return true;
    if (!cvErrorPending())
        cvSetError(kCVErrInternal);
    return false;
}

int CVTempTableSource::Open(CVCursor* cursor, int direction) {
    const int opened = input->Open(cursor, 1);
    if (opened != kCVBeforeFirst)
        return opened;
    const int result = CVTableSourceBase::Open(cursor, direction);
    *leafByte(cursor, this, kFilled) = 0;
    *leafByte(cursor, this, kCVLeafKeepRows) = 0;
    if (SmallSort* small = smallSortOf(cursor, this, false))
        small->Clear();
    return result;
}

int CVTempTableSource::Fetch(CVCursor* cursor, int direction) {
    uint8_t* filled = leafByte(cursor, this, kFilled);
    CVTableScan* scan = *filled ? nullptr : cvLeafScan(cursor, this);
    if (scan != nullptr) {
        *filled = 1;
        // Rows stored in any order are read only after the fill: their index entries are gathered and put
        // into the tree sorted at its end.
        std::optional<CVIndexEntryBatch> batch;
        // Such rows are stored in runs (the batch outlives the runs that feed it). The run's state is some
        // kilobytes: made only for a fill that uses it, not for every fill of a statement executed again.
        std::unique_ptr<CVTempRowAppend> append;
        const auto startTable = [&] {
            if (fill == cvTempRowInsert && scan->Table() != nullptr && CVIndexEntryBatch::Suits(*scan->Table()))
                batch.emplace(scan->Table());
            if (batch && CVTempRowAppend::Suits(*scan->Table()))
                append = std::make_unique<CVTempRowAppend>(scan->Table(), &*batch);
        };
        // An accumulated grouping remembers its groups' row ids for the fill (a fill started inside this one,
        // by a subquery, keeps its own).
        std::optional<CVGroupRowIds> groupRowIds;
        const GroupRowIdsScope scope(this, &groupRowIds, scan);
        // A sort's rows are kept in memory while they are few (nothing reads them back by row id); the table
        // is written only past that.
        SmallSort* small = nullptr;
        const CVTableDescriptor* t = scan->Table();
        if (fill == cvTempRowInsert && restoreInto == nullptr && !(tempFlags & kCVTempRowIdsRead) &&
            cvStatementOf(cursor)->updatable == nullptr && t != nullptr && t->IndexCount() == 1 &&
            t->rowBlockSize != 0 && (small = smallSortOf(cursor, this, true)) != nullptr)
            small->Start(t->rowBlockSize, t->indexes[0].hashSize, fillRows);
        else
            startTable();
        // The row in the row buffer, computed already, into the table.
        const auto storeFilled = [&] {
            return (append ? append->Add(scan) : scan->InsertRow(batch ? &*batch : nullptr)) && !cvErrorPending();
        };
        // The rows kept in memory, and then the one in the row buffer, into the table: the fill goes on there.
        const auto spill = [&] {
            startTable();
            CVRowBuffer* row = tempRow(this, cursor);
            std::vector<uint8_t> current(row->Block(), row->Block() + small->BlockSize());
            bool ok = true;
            for (size_t i = 0; ok && i < small->Count(); ++i) {
                std::memcpy(row->Block(), small->Block(i), small->BlockSize());
                ok = storeFilled();
            }
            small->Clear();
            std::memcpy(row->Block(), current.data(), current.size());
            return ok && storeFilled();
        };
        // A sort whose input comes in the order of its leading keys, under a window of the first fillRows rows:
        // the fill ends at the first row past those whose leading keys differ from the last one's, as every
        // row after it sorts after the window.
        std::optional<CVRowBuffer> runKeys;
        uint32_t filledRows = 0;
        if (passedOverOffset != 0) {
            uint32_t passed = 0;
            if (fillRows != 0 && windowStart != 0 && cvRowSourceKind(input->kind) == kCVRsScan) {
                auto* leaf = static_cast<CVTableSourceBase*>(input);
                passed = leaf->PassOverRuns(cursor, windowStart + 1, leaf->orderedKeyColumns);
                if (cvErrorPending()) {
                    cvStoreState(leafByte(cursor, this, kCVLeafState), kCVFetchError);
                    return kCVFetchError;
                }
            }
            cvPut32(cursor->state.data() + passedOverOffset, passed);
            filledRows = passed;
        }
        // The input's row under the window: stored, or the fill's end (*ended) at the first row past the window
        // whose leading keys differ from those of its last row.
        const auto offer = [&](bool* ended) {
            if (!fillRow(this, cursor))
                return false;
            if (filledRows >= fillRows &&
                !cvSameLeadingKeys(t->indexes[indexNumber], orderedKeys, *runKeys, *tempRow(this, cursor))) {
                *ended = true;
                return true;
            }
            if (++filledRows == fillRows && !keepRunKeys(this, *tempRow(this, cursor), &runKeys))
                return false;
            return small != nullptr && small->Active() ? small->Keep(*tempRow(this, cursor)) || spill()
                                                       : storeFilled();
        };
        bool stored = true;
        // What a read by runs of the tie-breaker leaves to the loop below: the fetch that ended it, or none (0).
        int handed = 0;
        if (TieBreak ties; tieBreakOf(this, cursor, &ties))
            handed = readByRuns(this, ties, cursor, &filledRows, offer, &stored);
        while (stored) {
            int r = handed != 0 ? handed : input->Fetch(cursor, 1);
            handed = 0;
            if (r == kCVOnRow && fillRows != 0 && !cvInterruptPosted()) {
                bool ended = false;
                stored = offer(&ended);
                if (!stored)
                    break;
                if (!ended)
                    continue;
                r = kCVAfterLast;
            }
            if (r == kCVAfterLast) {
                stored = (small == nullptr || !small->Active() || small->Sort()) && (!append || append->Finish()) &&
                         (!batch || batch->Flush()) &&
                         (groupRowIds == std::nullopt || writeBackGroups(&*groupRowIds, scan, tempRow(this, cursor)));
                break;
            }
            if (r == kCVOnRow && small != nullptr && small->Active() && !cvInterruptPosted()) {
                stored = fillRow(this, cursor) && (small->Keep(*tempRow(this, cursor)) || spill());
                if (!stored)
                    break;
                continue;
            }
            stored = r == kCVOnRow && !cvInterruptPosted() && (append  ? appendRow(this, cursor, append.get())
                                       : batch ? insertRow(this, cursor, &*batch)
                                               : fill(this, cursor));
            if (!stored)
                break;
        }
        if (!stored) {
            if (small != nullptr)
                small->Clear();
            if (!cvErrorPending())
                cvSetError(kCVErrInternal);
            cvStoreState(leafByte(cursor, this, kCVLeafState), kCVFetchError);
            return kCVFetchError;
        }
        // The fill moved the table's position: the first read starts from the end again.
        *leafByte(cursor, this, kCVLeafRewindPending) = 1;
        // Rows without duplicates whose every column is a key column: read back from the index entries where
        // their prefixes hold them (integers), not from the records, which matters most where a join reads
        // them again for each of its outer rows.
        if (fill == cvTempRowFind && restoreInto == nullptr && t != nullptr && indexNumber < t->IndexCount() &&
            t->indexes[indexNumber].KeyCount() == t->ColumnCount())
            scan->ReadKeysFromIndex(true);
    }
    if (SmallSort* small = smallSortOf(cursor, this, false); small != nullptr && small->Active())
        return fetchKept(this, cursor, direction, small);
    const int result = CVTableSourceBase::Fetch(cursor, direction);
    if (result == kCVOnRow && restoreInto != nullptr && !restoreGroup(this, cursor)) {
        if (!cvErrorPending())
            cvSetError(kCVErrInternal);
        cvStoreState(leafByte(cursor, this, kCVLeafState), kCVFetchError);
        return kCVFetchError;
    }
    return result;
}

int CVTempTableSource::Reset(CVCursor* cursor, int direction) {
    // Rows computed once for a join's every outer row: read again from the first.
    if (*leafByte(cursor, this, kCVLeafKeepRows) && *leafByte(cursor, this, kFilled) && cvLeafScan(cursor, this) &&
        GetState(cursor) != kCVFetchError)
        return CVTableSourceBase::Reset(cursor, direction);
    const int reset = input->Reset(cursor, 1);
    if (reset != kCVBeforeFirst)
        return reset;
    // Closing the table's only scan frees its rows: the next Fetch fills it again.
    CVTableSourceBase::Close(cursor);
    const int result = CVTableSourceBase::Open(cursor, direction);
    *leafByte(cursor, this, kFilled) = 0;
    if (SmallSort* small = smallSortOf(cursor, this, false))
        small->Clear();
    return result;
}

int CVTempTableSource::Close(CVCursor* cursor) {
    dropSmallSort(cursor, this);
    input->Close(cursor);
    return CVTableSourceBase::Close(cursor);
}

void CVTempTableSource::Layout(CVStatement* statement) {
    CVTableSourceBase::Layout(statement);
    if (fill == cvTempRowInsert)
        smallSortOffset = cvAllocResultBytes(statement, kSmallSortAt + sizeof(SmallSort), 8);
    if (windowStart != 0)
        passedOverOffset = cvAllocResultBytes(statement, 4, 4);
    for (CVListItem* item = columnValues; item != nullptr; item = item->Next())
        cvTreeAssignSlots(statement, &item->first);
    for (CVListItem* item = restoreInto; item != nullptr; item = item->Next())
        cvTreeAssignSlots(statement, &item->first);
}

uint32_t CVTempTableSource::RowsPassedOver(CVCursor* cursor) {
    return passedOverOffset != 0 ? cvGet32(cursor->state.data() + passedOverOffset) : 0;
}

void CVTempTableSource::SetNullRow(CVCursor* cursor) {
    CVTableSourceBase::SetNullRow(cursor);
    cvExprListSetNull(restoreInto);
}

uint16_t CVTempTableSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    return cvExprListCountOuterRefs(source, columnValues, list);
}

void cvReleaseTempResults(CVStatement* statement) {
    CVDatabase* db = statement->database != nullptr ? statement->database : cvCurrentDatabase();
    for (CVTempTableSource* t = statement->tempResults; t != nullptr; t = t->nextTemp) {
        if (t->tableNumber != kCVNoTable && db != nullptr)
            cvDbReleaseTable(db, t->tableNumber);
        t->tableNumber = kCVNoTable;
        t->table = nullptr;
    }
    statement->tempResults = nullptr;
}

CVRowSource** cvSingleInputLink(CVRowSource* source) {
    switch (cvRowSourceKind(source->kind)) {
        case kCVRsSelect:
        case kCVRsKeyset:
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
        case kCVRsSubquery:
            return &static_cast<CVSingleInputSource*>(source)->input;
        case kCVRsTemp:
            return &static_cast<CVTempTableSource*>(source)->input;
        default:
            return nullptr;
    }
}
