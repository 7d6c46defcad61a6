// CVTempRowAppend: stores the rows of a temporary table filled for a sort, whose index entries a
// CVIndexEntryBatch gathers (nothing reads the table before the fill ends, and no transaction sees its rows).
// Each row is packed straight into a record as it comes; the row-directory entries of a run of rows are then
// made together, one pin per leaf, and their index entries handed to the batch in row order. The rows, row
// ids and index entries are those that storing the rows one by one gives. A row whose entry the batch would
// not gather ends the run before it and is stored the usual way.
//
// Holds no pin between calls. Records of a run not finished (a failed fill) are freed by Abandon or the
// destructor. Runs under the engine mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/tables/CVIndexEntryBatch.h"
#include "engine/core/tables/CVTableDescriptor.h"

class CVTableScan;

class CVTempRowAppend {
  public:
    static constexpr size_t kRunRows = 128;  // rows whose directory entries are made together

    // For a temporary table without long columns (Suits) and the batch gathering its index entries.
    CVTempRowAppend(CVTableDescriptor* table, CVIndexEntryBatch* batch) : table_(table), batch_(batch) {}
    ~CVTempRowAppend() { Abandon(); }
    CVTempRowAppend(const CVTempRowAppend&) = delete;
    CVTempRowAppend& operator=(const CVTempRowAppend&) = delete;

    static bool Suits(const CVTableDescriptor& table);
    // Stores the scan's row buffer as a new row (as CVTableScan::InsertRow with the batch). False with the
    // error posted.
    [[nodiscard]] bool Add(CVTableScan* scan);
    // Makes the entries of the rows still in the run. False with the error posted.
    [[nodiscard]] bool Finish();
    // Frees the records of the rows still in the run, which get no entries.
    void Abandon();

  private:
    bool FinishRun();
    void FreeRecords(size_t from);

    CVTableDescriptor* table_;
    CVIndexEntryBatch* batch_;
    size_t count_ = 0;         // rows in the run
    size_t prefixLength_ = 0;  // of the run's index entries
    uint32_t records_[kRunRows] = {};
    uint8_t prefixes_[kRunRows][kCVMaxHashSize] = {};
};
