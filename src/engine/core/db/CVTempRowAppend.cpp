#include "engine/core/db/CVTempRowAppend.h"

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

// A new row of a temporary table: no transaction owns it, and it counts as inserted.
constexpr uint8_t kNewTempRowOwner = kCVOwnerCommitted;
constexpr uint16_t kNewTempRowFlags = kCVRowHistoryInserted;

// Where cvStoreRowVersion stops before storing anything.
bool storingRefused() {
    return cvCurrent().errorPosted && cvCurrentSqlCode() < 0;
}

}  // namespace

bool CVTempRowAppend::Suits(const CVTableDescriptor& table) {
    return table.handle >= kCVTempHandleBase && table.handle != kCVNoTable && table.longColumns == 0 &&
           CVIndexEntryBatch::Suits(table);
}

bool CVTempRowAppend::Add(CVTableScan* scan) {
    CVRowBuffer* row = scan->Row();
    if (!scan->IsOpen() || errorSet() || storingRefused() || row == nullptr) {
        return false;
    }
    size_t length = 0;
    if (!batch_->Gatherable(*row, count_ > 0 ? &prefixLength_ : nullptr, prefixes_[count_], &length)) {
        // Its entry goes into the index the usual way, after those of the rows before it.
        return FinishRun() && scan->InsertRow(batch_);
    }
    auto* db = static_cast<CVDatabase*>(table_->rows->database);
    if (!cvCheckTableWritable(db, table_)) {
        return false;
    }
    CVRecordHandle record;
    const uint32_t id =
        cvAllocateRowRecord(table_->rows->store, *table_, static_cast<uint32_t>(row->EncodedLength()), &record);
    if (id == 0) {
        return false;
    }
    row->Encode(record.data);
    cvPageRelease(table_->rows->store, &record);
    row->SetStatus(kNewTempRowOwner, kNewTempRowFlags);
    records_[count_] = id;
    prefixLength_ = length;
    ++count_;
    // What a stored row tells the transaction and the table's listeners.
    cvPromotePendingTableHandle();
    if (auto modified = cvDbHooks().tableModified) {
        modified(db, table_->handle, 1);
    }
    return count_ < kRunRows || FinishRun();
}

bool CVTempRowAppend::Finish() {
    return FinishRun();
}

void CVTempRowAppend::Abandon() {
    if (count_ == 0) {
        return;
    }
    cvErrorSave();
    FreeRecords(0);
    cvErrorRestore();
}

bool CVTempRowAppend::FinishRun() {
    if (count_ == 0) {
        return true;
    }
    uint32_t rowIds[kRunRows];
    const size_t placed = cvRowDirInsertRun(table_, records_, count_, kNewTempRowOwner, kNewTempRowFlags, rowIds);
    for (size_t i = 0; i < placed; ++i) {
        if (!batch_->AddGathered(rowIds[i], prefixes_[i], prefixLength_)) {
            // As for a row stored alone whose entry could not be had: it goes, and so do the rows after it.
            cvErrorSave();
            for (size_t j = i; j < placed; ++j) {
                cvRowRemove(table_, rowIds[j]);
            }
            FreeRecords(placed);
            cvErrorRestore();
            return false;
        }
    }
    if (placed < count_) {
        // The directory could not take them (error posted): their records go.
        cvErrorSave();
        FreeRecords(placed);
        cvErrorRestore();
        return false;
    }
    count_ = 0;
    return true;
}

void CVTempRowAppend::FreeRecords(size_t from) {
    if (from < count_) {
        cvPageFreeRecords(table_->rows->store, records_ + from, count_ - from);
    }
    count_ = 0;
}
