// Table scans over an index or the row directory.
#include "engine/core/db/CVTableScan.h"

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/tables/CVRowCache.h"

namespace {

bool isSystemKind(uint8_t kind) {
    return kind >= kCVScanSystemFirst && kind <= kCVScanSystemLast;
}

// The system tables are produced from the schema: a change of their rows is refused (-121).
bool refusedSystemWrite(uint8_t kind, const CVTableDescriptor* table) {
    if (!isSystemKind(kind)) {
        return false;
    }
    cvSetErrorText(kCVErrNotPermitted, table->name.c_str());
    return true;
}

// One changed row of the running statement; the events library counts it and notes the table once.
void tellModified(CVTableDescriptor* table) {
    if (auto fn = cvDbHooks().tableModified) {
        fn(static_cast<CVDatabase*>(table->rows->database), table->handle, 1);
    }
}

}  // namespace

CVTableScan* cvTableScans(CVTableDescriptor* table) {
    return table->openTableScans.head;
}

bool cvScanOnRow(CVTableDescriptor* table, uint32_t rowId) {
    for (CVTableScan* s = cvTableScans(table); s; s = s->nextOfTable) {
        if (s->CurrentRow() == rowId) {
            return true;
        }
    }
    return false;
}

void cvTellScansMoved(CVTableDescriptor* table, uint32_t rowId, uint32_t newRowId) {
    for (CVTableScan* s = cvTableScans(table); s; s = s->nextOfTable) {
        s->RowMoved(rowId, newRowId);
    }
}

void CVTableScan::RowMoved(uint32_t rowId, uint32_t newRowId) {
    if (loadedRow_ == rowId) {
        loadedRow_ = 0;
    }
    if (currentRow_ != rowId) {
        return;
    }
    changed_ = true;
    if (updatingOwnRow_) {
        return;
    }
    if (kind_ == kCVScanIndex) {
        if (newRowId && KeyKept(rowId, newRowId)) {
            KeepInPlace(newRowId);
        } else {
            movedAway_ = true;
        }
        // The scan stands on the row's replacement: a positioned change writes that version.
        if (newRowId) {
            currentRow_ = newRowId;
        }
        return;
    }
    // A walk in row order meets the new version again further on, where new row ids go.
    pendingRow_ = newRowId;
    if (keepStoredOut_ && newRowId) {
        storedInWalk_.insert(newRowId);
    }
}

bool CVTableScan::KeyKept(uint32_t oldRowId, uint32_t newRowId) {
    CVRowBuffer before(table_);
    CVRowBuffer after(table_);
    if (!before.Block() || !after.Block() || !cvRowFetch(&before, oldRowId, kCVAllColumns) ||
        !cvRowFetch(&after, newRowId, kCVAllColumns)) {
        return true;
    }
    return cvIndexKeysEqual(*table_, indexNumber_, before, after);
}

void CVTableScan::StartWalk() {
    currentRow_ = 0;
    movedAway_ = false;
    seekWalk_ = false;
    matchKeyOfSeek_ = false;
    if (!storedInWalk_.empty()) {
        storedInWalk_.clear();  // clearing an empty set still wipes its buckets
    }
    if (!inPlace_.empty()) {
        inPlace_.clear();
    }
    walkKey_.reset();
}

void CVTableScan::Open(CVTableDescriptor* table, uint16_t index, int direction, CVRowBuffer* row, uint8_t kind) {
    Close();
    if (errorSet() || !table) {
        return;
    }
    table_ = table;
    row_ = row;
    indexNumber_ = index;
    direction_ = static_cast<int8_t>(direction < 0 ? -1 : 1);
    effective_ = direction_;
    kind_ = kind;
    currentRow_ = 0;
    pendingRow_ = 0;
    changed_ = false;
    keepStoredOut_ = false;
    matchWalkKey_ = false;
    matchSeekKey_ = false;
    keysFromIndex_ = false;
    StartWalk();
    if (isSystemKind(kind_)) {
        // Produced rows, not stored ones: no index, and nothing for the row-change rules to tell.
        if (auto make = cvDbHooks().systemScan) {
            source_ = make(static_cast<CVDatabase*>(table->rows->database), kind_);
            if (!source_) {
                return;
            }
            source_->Rewind(effective_);
        }
        open_ = true;
        return;
    }
    if (kind_ == kCVScanIndex) {
        if (index >= table->IndexCount()) {
            cvSetErrorText(kCVErrUnknownIndex, table->name.c_str());
            return;
        }
        if (!cvIndexLoadRoot(table, index)) {
            return;
        }
        index_.Init(table, index);
        index_.Start(effective_ > 0 ? CVIndexScan::kForward : CVIndexScan::kBackward);
    }
    CVTableScan*& head = table->openTableScans.head;
    nextOfTable = head;
    head = this;
    open_ = true;
}

bool CVTableScan::ReadKeysFromIndex(bool on) {
    keysFromIndex_ = open_ && kind_ == kCVScanIndex && index_.ReadKeysFromEntries(on);
    return keysFromIndex_;
}

void CVTableScan::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    StartWalk();
    matchKey_.ReleaseBlock();
    keysFromIndex_ = false;
    if (isSystemKind(kind_)) {
        source_.reset();
        return;
    }
    if (dirOpen_) {
        cvRowDirRelease(&dir_);
        dirOpen_ = false;
    }
    index_.Close();
    for (CVTableScan** link = &table_->openTableScans.head; *link; link = &(*link)->nextOfTable) {
        if (*link == this) {
            *link = nextOfTable;
            break;
        }
    }
    nextOfTable = nullptr;
    if (table_ && table_->handle >= kCVTempHandleBase && table_->handle != kCVNoTable && !cvTableScans(table_)) {
        cvTableEmptyStorage(table_, false);
    }
}

void CVTableScan::Reset() {
    Rewind(1);
}

void CVTableScan::Rewind(int direction) {
    StartWalk();
    pendingRow_ = 0;
    changed_ = false;
    effective_ = static_cast<int8_t>(direction_ * (direction < 0 ? -1 : 1));
    if (source_) {
        source_->Rewind(effective_);
    } else if (kind_ == kCVScanIndex) {
        index_.Start(effective_ > 0 ? CVIndexScan::kForward : CVIndexScan::kBackward);
    } else if (dirOpen_) {
        cvRowDirRelease(&dir_);
        dirOpen_ = false;
    }
    dirRow_ = 0;
    skipThrough_ = 0;
}

bool CVTableScan::Load(uint32_t rowId, uint16_t columns) {
    continuable_ = false;
    if (!cvRowFetch(row_, rowId, columns)) {
        currentRow_ = 0;
        return false;
    }
    currentRow_ = rowId;
    changed_ = false;
    return true;
}

bool CVTableScan::LoadAt(uint32_t rowId, uint16_t columns, uint32_t address, uint16_t state, uint64_t skip) {
    const auto owner = static_cast<uint8_t>(state & 0xF);
    const auto flags = static_cast<uint16_t>(state >> 4);
    // A table the row cache does not serve (its memory given to the page cache, as a large file's scan finds it)
    // is read from its record straight away: the walk has the entry's address and state.
    const CVRowCache* cache = table_->rows->rowCache.get();
    bool read = false;
    continuable_ = false;
    if (cache && !cache->Serves(table_->handle)) {
        read = row_->DecodeRecord(address, columns, skip);
        if (read) {
            row_->SetStatus(owner, flags);
            continuable_ = skip == 0;
        }
    } else {
        read = cvRowFetchAt(row_, rowId, columns, address, owner, flags, skip);
    }
    if (!read) {
        currentRow_ = 0;
        return false;
    }
    currentRow_ = rowId;
    changed_ = false;
    return true;
}

bool CVTableScan::Fetch(int direction, uint16_t columns, uint64_t skip, const CVRowTest* test) {
    if (!open_ || errorSet()) {
        return false;
    }
    const int step = effective_ * (direction < 0 ? -1 : 1);
    if (isSystemKind(kind_)) {
        return source_ && source_->Fetch(step, row_, columns);
    }
    movedAway_ = false;
    for (;;) {
        uint32_t rowId = 0;
        if (kind_ == kCVScanIndex) {
            seekWalk_ = false;
            StepInPlace(step);
            rowId = index_.Step(step > 0 ? CVIndexScan::kForward : CVIndexScan::kBackward, row_, columns, skip);
            if (rowId && SkipRow(rowId)) {
                continue;
            }
            pendingRow_ = 0;  // the one fetch after the scan's own change is over
            walkKey_.reset();
            currentRow_ = rowId;
            changed_ = false;
            return rowId != 0;
        }
        if (dirOpen_ && step != dirStep_) {
            skipThrough_ = dirRow_;
            cvRowDirRelease(&dir_);
            dirOpen_ = false;
        }
        if (!dirOpen_) {
            dirStep_ = static_cast<int8_t>(step);
            dirOpen_ = cvRowDirOpen(table_, &dir_, false);
            if (!dirOpen_) {
                currentRow_ = 0;
                return false;
            }
        }
        uint32_t address = 0;
        uint16_t state = 0;
        const bool got = step > 0 ? cvRowDirNext(&dir_, &rowId, &address, &state)
                                  : cvRowDirPrevious(&dir_, &rowId, &address, &state);
        if (!got) {
            currentRow_ = 0;
            dirRow_ = 0;
            return false;
        }
        if (SkipRow(rowId)) {
            continue;
        }
        if (skipThrough_ != 0) {
            // Row ids ascend along the directory.
            if (step > 0 ? rowId <= skipThrough_ : rowId >= skipThrough_) {
                continue;
            }
            skipThrough_ = 0;
        }
        dirRow_ = rowId;
        if (!table_->rows->Visible(static_cast<uint16_t>(state >> 4), static_cast<uint8_t>(state & 0xF))) {
            continue;
        }
        if (test != nullptr && test->textTest != nullptr) {
            const uint8_t* text = nullptr;
            size_t length = 0;
            if (row_->PeekText(address, test->textPosition, &text, &length) &&
                test->textTest(test->context, text, length) < 0) {
                if (test->passedOver != nullptr) {
                    ++*test->passedOver;
                }
                continue;
            }
        }
        loadedRow_ = rowId;
        loadedAddress_ = address;
        loadedState_ = state;
        if (!LoadAt(rowId, columns, address, state, skip)) {
            return false;
        }
        if (test == nullptr || test->test(test->context)) {
            return true;
        }
        if (test->passedOver != nullptr) {
            ++*test->passedOver;
        }
    }
}

bool CVTableScan::ContinuesReads() const {
    const CVRowCache* cache = table_ != nullptr ? table_->rows->rowCache.get() : nullptr;
    return open_ && kind_ == kCVScanDirectory && cache != nullptr && !cache->Serves(table_->handle);
}

bool CVTableScan::ReloadCurrent(uint16_t columns, uint64_t skip) {
    if (!open_ || errorSet() || currentRow_ == 0 || isSystemKind(kind_)) {
        return false;
    }
    const uint32_t rowId = currentRow_;
    if (kind_ != kCVScanIndex && rowId == loadedRow_ && loadedAddress_ != 0) {
        // The row's first positions were read from its record just now: the rest is read on from there.
        if (continuable_) {
            continuable_ = false;
            if (row_->ContinueRecord(loadedAddress_, columns, skip)) {
                continuable_ = skip == 0;
                return true;
            }
            if (errorSet()) {
                currentRow_ = 0;
                return false;
            }
        }
        return LoadAt(rowId, columns, loadedAddress_, loadedState_, skip);
    }
    return Load(rowId, columns);
}

bool CVTableScan::PassOverRuns(uint32_t row, uint32_t* passed) {
    *passed = 0;
    if (!open_ || kind_ != kCVScanIndex || errorSet() || direction_ != 1 || keepStoredOut_) {
        return false;
    }
    Rewind(1);
    return index_.PassOverRuns(row, passed);
}

uint32_t CVTableScan::RunAhead(uint32_t most) {
    if (!open_ || kind_ != kCVScanIndex || errorSet() || effective_ != 1 || currentRow_ == 0) {
        return 0;
    }
    return index_.RunAhead(most);
}

uint32_t CVTableScan::StepRun(uint16_t columns, uint64_t skip, uint16_t tieColumn, CVIndexScan::RunVisit visit,
                              void* context) {
    if (!open_ || kind_ != kCVScanIndex || errorSet() || effective_ != 1 || currentRow_ == 0 || pendingRow_ != 0 ||
        !inPlace_.empty() || !storedInWalk_.empty()) {
        return 0;
    }
    seekWalk_ = false;
    movedAway_ = false;
    uint32_t last = 0;
    const uint32_t handed = index_.StepRun(row_, columns, skip, tieColumn, visit, context, &last);
    if (last != 0) {
        walkKey_.reset();
        currentRow_ = last;
        changed_ = false;
    }
    return handed;
}

bool CVTableScan::SeekKey(int direction, bool afterEqual, uint16_t keyColumns) {
    if (!open_ || kind_ != kCVScanIndex || errorSet()) {
        return false;
    }
    effective_ = static_cast<int8_t>(direction_ * (direction < 0 ? -1 : 1));
    StartWalk();
    const bool backward = effective_ < 0;
    // Row id 0 lands before the equal keys, 0xFFFFFF on the last of them.
    const uint32_t rowId = (backward != afterEqual) ? 0xFFFFFF : 0;
    if (!index_.SeekKey(rowId, nullptr, keyColumns, *row_, false)) {
        return false;
    }
    if (backward) {
        // A backward step must meet the entry the seek stands on.
        index_.Step(CVIndexScan::kForward, nullptr, 0);
    }
    return StartSeekWalk(keyColumns);
}

bool CVTableScan::StartSeekWalk(uint16_t keyColumns) {
    seekWalk_ = true;
    if (!matchSeekKey_ || index_.SeekProbeExact(keyColumns)) {
        return true;  // an exact prefix is the walk's key by itself
    }
    // The rows decide: the seek's key, copied once, is the key of every step of the walk. The walk compares
    // the index's key columns alone, so only those are copied.
    if (matchKey_.Table() != table_ || !matchKey_.Block()) {
        matchKey_.Bind(table_);
        if (!matchKey_.Block()) {
            return false;
        }
    }
    const CVIndexDescriptor& index = table_->indexes[indexNumber_];
    for (uint16_t k = 0; k < index.KeyCount(); ++k) {
        cvCopyColumnValue(*row_, index.KeyColumn(k), &matchKey_, index.KeyColumn(k));
    }
    matchKeyOfSeek_ = true;
    return true;
}

bool CVTableScan::NextMatching(int direction, uint16_t keyColumns, uint16_t columns, uint64_t skip) {
    if (!open_ || kind_ != kCVScanIndex || errorSet()) {
        return false;
    }
    const int step = effective_ * (direction < 0 ? -1 : 1);
    // Without index-only reads the step decodes the columns asked for along with the key columns, so the row
    // is read once.
    const uint16_t stepColumns = keysFromIndex_ ? 0 : columns;
    const int indexStep = step > 0 ? CVIndexScan::kForward : CVIndexScan::kBackward;
    const bool seekKey = matchSeekKey_ && seekWalk_;
    StepInPlace(step);
    movedAway_ = false;
    if (seekKey && index_.SeekProbeExact(keyColumns)) {
        walkKey_.reset();
        for (;;) {
            const uint32_t rowId = index_.StepSeekKey(indexStep, row_, stepColumns, skip);
            if (rowId && SkipRow(rowId)) {
                continue;
            }
            pendingRow_ = 0;
            changed_ = false;
            currentRow_ = rowId;
            return rowId != 0;
        }
    }
    const bool keyOfSeek = seekKey && matchKeyOfSeek_;
    if (!keyOfSeek) {
        // The key is kept in a block taken once per open scan, not once per step.
        if (matchKey_.Table() != table_ || !matchKey_.Block()) {
            matchKey_.Bind(table_);
            if (!matchKey_.Block()) {
                return false;
            }
        }
        std::memcpy(matchKey_.Block(), (walkKey_ ? walkKey_.get() : row_)->Block(), table_->rows->maxRowBlock);
    }
    CVRowBuffer& key = matchKey_;
    walkKey_.reset();
    for (;;) {
        const uint32_t rowId = keyOfSeek ? index_.StepSeekRow(indexStep, key, keyColumns, row_, stepColumns, skip)
                                         : index_.StepRow(indexStep, key, keyColumns, row_, stepColumns, skip);
        if (rowId && SkipRow(rowId)) {
            continue;
        }
        pendingRow_ = 0;
        changed_ = false;
        if (!rowId) {
            currentRow_ = 0;
            if (!keyOfSeek) {
                std::memcpy(row_->Block(), key.Block(), table_->rows->maxRowBlock);
            }
            return false;
        }
        currentRow_ = rowId;
        return true;
    }
}

bool CVTableScan::SeekAndMatch(int direction, bool afterEqual, uint16_t keyColumns, uint16_t columns, bool* found,
                               uint64_t skip) {
    *found = false;
    const bool forward = direction_ * (direction < 0 ? -1 : 1) > 0;
    if (!matchSeekKey_ || !forward || !open_ || kind_ != kCVScanIndex || errorSet()) {
        if (!SeekKey(direction, afterEqual, keyColumns)) {
            return false;
        }
        *found = NextMatching(1, keyColumns, columns, skip);
        return true;
    }
    effective_ = static_cast<int8_t>(direction_ * (direction < 0 ? -1 : 1));
    StartWalk();
    // As SeekKey places a forward seek: row id 0 before the equal keys, 0xFFFFFF on the last of them.
    const uint32_t seekRow = afterEqual ? 0xFFFFFF : 0;
    bool stepped = false;
    uint32_t rowId = 0;
    if (!index_.SeekAndStep(seekRow, keyColumns, *row_, row_, keysFromIndex_ ? 0 : columns, &stepped, &rowId,
                            skip)) {
        return false;
    }
    if (!StartSeekWalk(keyColumns)) {
        return false;
    }
    if (!stepped || (rowId && SkipRow(rowId))) {
        *found = NextMatching(1, keyColumns, columns, skip);
        return true;
    }
    changed_ = false;
    currentRow_ = rowId;
    *found = rowId != 0;
    return true;
}

bool CVTableScan::SeekAndFetch(int direction, uint16_t keyColumns) {
    return SeekKey(direction, false, keyColumns) && NextMatching(direction, keyColumns, kCVAllColumns);
}

bool CVTableScan::FindKey(CVRowBuffer* key) {
    if (!open_ || kind_ != kCVScanIndex) {
        return false;
    }
    CVRowBuffer* saved = row_;
    row_ = key;
    const bool found = SeekAndFetch(1, table_->indexes[indexNumber_].KeyCount());
    row_ = saved;
    if (!found && !errorSet()) {
        cvSetError(kCVErrNoCurrentRow);
    }
    return found;
}

bool CVTableScan::SeekFirst() {
    if (!open_ || refusedSystemWrite(kind_, table_)) {
        return false;
    }
    // A search that finds nothing leaves the row buffer as it was (NextMatching puts its key copy back).
    if (SeekAndFetch(1, table_->indexes[indexNumber_].KeyCount())) {
        return true;
    }
    if (errorSet()) {
        return false;
    }
    const uint32_t rowId = cvStoreRowVersion(table_, row_, 0);
    if (rowId) {
        currentRow_ = rowId;
        pendingRow_ = rowId;
        if (keepStoredOut_) {
            storedInWalk_.insert(rowId);
        }
        tellModified(table_);
    }
    return false;
}

void CVTableScan::ClearRow() {
    row_->SetAllNull(true);
    currentRow_ = 0;
}

bool CVTableScan::InsertRow(CVIndexEntryBatch* batch) {
    loadedRow_ = 0;  // the row the scan read last may change: ReloadCurrent looks it up
    if (!open_ || errorSet()) {
        return false;
    }
    if (refusedSystemWrite(kind_, table_)) {
        return false;
    }
    const uint32_t rowId = cvStoreRowVersion(table_, row_, 0, batch);
    if (!rowId) {
        return false;
    }
    // A forward scan over the table must not meet the row it just stored.
    pendingRow_ = rowId;
    if (keepStoredOut_) {
        storedInWalk_.insert(rowId);
    }
    cvPromotePendingTableHandle();
    tellModified(table_);
    return true;
}

bool CVTableScan::UpdateRow() {
    loadedRow_ = 0;  // the row the scan read last may change: ReloadCurrent looks it up
    if (!open_ || errorSet()) {
        return false;
    }
    if (refusedSystemWrite(kind_, table_)) {
        return false;
    }
    if (currentRow_ == 0) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    const uint32_t old = currentRow_;
    // A walk whose changes end statements of their own meets its new versions; one that keeps its key stays in
    // the row's place (see KeepInPlace), one whose key moved is left out of the rest of the walk.
    bool keyKept = false;
    if (keepStoredOut_ && kind_ == kCVScanIndex) {
        // The row buffer holds the changed key by now; the stored version still has the one the walk is on.
        auto replaced = std::make_unique<CVRowBuffer>(table_);
        if (replaced->Block() && cvRowFetch(replaced.get(), old, kCVAllColumns)) {
            keyKept = cvIndexKeysEqual(*table_, indexNumber_, *replaced, *row_);
            if (matchWalkKey_ && !walkKey_) {
                walkKey_ = std::move(replaced);  // a second change of the row keeps the key the walk is on
            }
        } else if (errorSet()) {
            return false;
        }
    }
    updatingOwnRow_ = true;
    const uint32_t newId = cvUpdateRow(table_, old, row_);
    updatingOwnRow_ = false;
    if (newId && newId != old) {
        changed_ = false;
        if (kind_ == kCVScanIndex) {
            currentRow_ = newId;  // a second change of the row writes its new version
        }
        if (keyKept) {
            KeepInPlace(newId);
        } else {
            movedAway_ = true;
            // The fetch after the change passes over the new version.
            pendingRow_ = newId;
            if (keepStoredOut_) {
                storedInWalk_.insert(newId);
            }
        }
    }
    if (newId) {
        tellModified(table_);
    }
    return newId != 0;
}

bool CVTableScan::DeleteRow() {
    loadedRow_ = 0;  // the row the scan read last may change: ReloadCurrent looks it up
    if (!open_ || errorSet()) {
        return false;
    }
    if (refusedSystemWrite(kind_, table_)) {
        return false;
    }
    CVDatabase* db = static_cast<CVDatabase*>(table_->rows->database);
    if (!cvCheckTableWritable(db, table_)) {
        return false;
    }
    if (currentRow_ == 0) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    if (!cvDeleteRowChecked(table_, currentRow_)) {
        return false;
    }
    tellModified(table_);
    return true;
}

bool cvTableEmptyStorage(CVTableDescriptor* table, bool resetIndexes) {
    for (uint16_t k = 0; k < table->IndexCount(); ++k) {
        if (table->indexes[k].root != kCVNoPage || table->indexes[k].headerRecord) {
            cvIndexTruncate(table, k);
        }
    }
    if (table->rows->rowCache) {
        table->rows->rowCache->DropTable(table->handle);
    }
    // A table emptied to be filled again keeps its directory leaf; one that goes drops every page.
    return resetIndexes ? cvRowDirDropAll(table) : cvRowDirEmpty(table);
}
