// The upload side of a synchronisation: the table descriptions (or their digest), the rows to upload with their
// actions, and what the server's answer about an upload does to the rows.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowImage.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sync/CVSyncSession.h"

using namespace cvsync;

namespace {

// These codes form the byte in front of each row image. None may be 0, because WriteUpload ends a
// table's rows with a zero byte. Results of cvRowSyncOperation are compared with them and sent
// unchanged.
enum : uint8_t { kActionInsert = 1, kActionDelete = 2, kActionBeforeImage = 3, kActionInsertOther = 6 };

struct Row {
    uint32_t id = 0, record = 0;
    uint8_t owner = 0;
    uint16_t flags = 0;
};

// Lists the rows before the caller touches one, so that callers can change marks or remove rows
// while looping without an open cursor. The entries may be stale by the time they are used.
std::vector<Row> tableRows(CVTableDescriptor* table, bool changedOnly) {
    std::vector<Row> rows;
    CVRowDirCursor c;
    if (!cvRowDirOpen(table, &c, changedOnly))
        return rows;
    uint32_t id = 0, record = 0;
    uint16_t state = 0;
    // The low four bits of state are the owner, the rest the flags: 0x0123 gives owner 3 and flags
    // 0x012.
    while (cvRowDirNext(&c, &id, &record, &state))
        rows.push_back({id, record, static_cast<uint8_t>(state & 0xF), static_cast<uint16_t>(state >> 4)});
    cvRowDirRelease(&c);
    return rows;
}

bool isLong(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

// Sees every version of a row, whatever its owner and marks: engine-internal work runs without a transaction slot.
class AllVersions {
  public:
    AllVersions() : saved_(cvCurrent().transactionSlot) { cvCurrent().transactionSlot = kCVNoTransactionSlot; }
    ~AllVersions() { cvCurrent().transactionSlot = saved_; }

  private:
    uint8_t saved_;
};

}  // namespace

// The versions whose primary key equals that of row (its own id excluded), in key order, into *ids (the caller's,
// reused from row to row).
void cvSyncSameKeyRows(CVTableDescriptor* table, const CVRowBuffer& row, uint32_t self, std::vector<uint32_t>* ids) {
    // Cleared before the early returns, so the caller never sees the ids of the previous row.
    ids->clear();
    // Rows downloaded or inserted in key order lie above every key already stored: no seek needed.
    if (table->IndexCount() == 0 || cvIndexKeyAboveLast(table, 0, row))
        return;
    // Declared before the scan and the row buffer, hence destroyed after them: the caller's slot
    // comes back on every return, once the scan is gone.
    AllVersions all;
    const uint16_t keys = table->indexes[0].KeyCount();
    CVIndexScan scan;
    scan.Init(table, 0);
    CVEqualMarks marks;
    if (!scan.SeekKey(0, &marks, keys, row, false))
        return;
    CVRowBuffer other(table);
    if (!other.Block())
        return;
    for (uint32_t id; (id = scan.StepRow(CVIndexScan::kForward, row, keys, &other)) != 0;)
        if (id != self)
            ids->push_back(id);
}

// Serves both the full description record and the digest, so any change to the bytes or their
// order changes both.
void CVSyncSession::WriteDescriptionPayload() {
    for (CVTableDescriptor* t : tables_) {
        records_.WriteString16(t->name.c_str());
        uint64_t bits = 0;
        for (size_t i = 0; i < publications_.size(); ++i) {
            const size_t p = publications_[i];
            // Renumbers the table's publication bits from database positions to positions in
            // record 2. With publications_ = {3, 40} and a table only in 40, p = 40 tests bit 8 of
            // the second mask word and sets bit 1, so bits is 2.
            if (p < 64 && ((p < 32 ? t->publicationMask[0] >> p : t->publicationMask[1] >> (p - 32)) & 1))
                bits |= uint64_t{1} << i;
        }
        records_.WriteBitMask(static_cast<uint16_t>(publications_.size()), bits);
        records_.WriteU16(t->ColumnCount());
        // The key marks of the type byte, as the row layout sets them: they tell the server where each column
        // stands in the row images that follow, so that it can refuse a table keyed otherwise than its own.
        std::vector<uint8_t> keyMarks(t->ColumnCount(), 0);
        // A column can belong to several indexes, so the marks are combined: index number 0 adds
        // the primary key mark, any other the other-key mark.
        for (const CVIndexDescriptor& x : t->indexes)
            for (size_t k = 0; k < x.KeyCount(); ++k)
                if (x.KeyColumn(k) < keyMarks.size())
                    keyMarks[x.KeyColumn(k)] |= x.number == 0 ? kCVColPrimaryKey : kCVColOtherKey;
        for (size_t i = 0; i < t->columns.size(); ++i) {
            const CVColumnDescriptor& c = t->columns[i];
            records_.WriteString16(c.name.c_str());
            records_.WriteU8(static_cast<uint8_t>(c.type & kCVColTypeMask));
            records_.WriteU8(static_cast<uint8_t>((c.type & ~kCVColTypeMask) | keyMarks[i]));
            records_.WriteU16(c.size);
        }
    }
}

// Sends the timestamp precision first, as a count of decimal digits: six, less one for each factor
// of ten in the increment. An increment of 1 gives 6, 1000 gives 3, and the count stops at 0.
bool CVSyncSession::WriteTableDescriptions(bool digestOnly) {
    uint16_t digits = 6;
    for (uint32_t step = db_->timestampIncrement; step >= 10 && digits > 0; step /= 10)
        --digits;
    records_.BeginRecord(kReqTimestampPrecision);
    records_.WriteU8(34);
    records_.WriteU16(digits);
    if (digestOnly) {
        records_.BeginRecord(kReqDigest);
        // The digest is taken over the payload the full record would carry. Its 16 bytes are
        // written after the capture has ended, so they are not part of their own input.
        records_.BeginCapture();
        WriteDescriptionPayload();
        uint8_t digest[16];
        records_.EndCapture(digest);
        records_.WriteBytes(digest, sizeof digest);
    } else {
        records_.BeginRecord(kReqDescriptions);
        WriteDescriptionPayload();
        for (CVTableDescriptor* t : tables_) {
            Notify(kCVSyncSendingData, t);
            if (errorSet())
                return false;
        }
    }
    return !StreamFailed();
}

// Sends each long value that is not null as chunks, each behind a two-byte length, high byte
// first, and ends it with a zero length. If Read fills the buffer, 5000 bytes go out as 10 00,
// 4096 bytes, 03 88, 904 bytes, 00 00.
bool CVSyncSession::WriteLongValues(CVTableDescriptor* table, CVRowBuffer& row) {
    std::vector<uint8_t> chunk(4096);
    for (uint16_t p = 0; p < table->ColumnCount(); ++p) {
        // Values follow storage order, not column order; p is a storage position and must be
        // translated before it is used as a column number.
        const uint16_t column = table->columns[p].columnAtStorage;
        if (!isLong(table->columns[column].DataType()) || row.IsNull(column))
            continue;
        CVLongValueStream value(db_->store.get(), row.ColumnData(column), table->handle);
        if (cvLongValueLength(row.ColumnData(column)) > 0 && value.OpenForRead(nullptr)) {
            for (size_t n; (n = value.Read(chunk.data(), chunk.size())) > 0;) {
                if (records_.Room() < 2)
                    records_.FlushFragment();  // a chunk length never straddles two fragments
                records_.WriteU8(static_cast<uint8_t>(n >> 8));
                records_.WriteU8(static_cast<uint8_t>(n));
                records_.WriteBytes(chunk.data(), n);
            }
            value.Close();
        }
        if (records_.Room() < 2)
            records_.FlushFragment();
        // An empty value consists of this terminator alone, while a null one sends nothing at all.
        records_.WriteU8(0);
        records_.WriteU8(0);
    }
    return !error_->IsSet();
}

bool CVSyncSession::WriteRowEntry(CVTableDescriptor* table, uint8_t action, uint32_t rowId, uint32_t record) {
    (void)rowId;
    CVRowBuffer row(table);
    if (!row.Block() || !row.DecodeRecord(record, kCVAllColumns))
        return false;
    // The first Encode call has no target and only yields the length for the buffer; the second
    // one fills it.
    std::vector<uint8_t> image(row.Encode(nullptr) + 16);
    const size_t length = row.Encode(image.data());
    const size_t data = cvRowDataLength(table, image.data(), length);
    records_.WriteU8(action);
    records_.WriteBytes(image.data(), data);
    // A deletion goes without its long values; a before image carries them like an insert.
    if (action != kActionDelete && table->longColumns && !WriteLongValues(table, row))
        return false;
    return !StreamFailed();
}

// Works in two passes over one list: inserts and updates first, deletions after them. False means
// that the upload must stop; a table with nothing to send returns true.
bool CVSyncSession::WriteTableRows(CVTableDescriptor* table) {
    if (table->flags & kCVTableDownloadOnly)
        return true;
    const bool allRows = (table->flags & kCVTableAllSync) != 0;
    if (!allRows && !cvRowDirHasChangedRows(table))
        return true;
    // Replaces only the transaction mark. The history and delete marks must survive, since
    // SettleUpload decides by them what becomes of the row. Callers mark before writing, so a row
    // whose writing fails halfway is already known as sent.
    auto markSent = [&](const Row& r, uint16_t flags) {
        cvRowDirSet(table, r.id, r.owner, static_cast<uint16_t>((flags & ~kCVRowTxMask) | kCVRowTxSending));
        uploadMarked_ = true;
    };
    // The observer may set an error, which ends the upload after the row just written.
    auto counted = [&](uint32_t* counter) {
        ++*counter;
        Notify(kCVSyncSendingData, table);
        return !errorSet();
    };
    // A table published only through articles with a row predicate sends the rows the predicates select;
    // the others stay pending (another publication may take them).
    std::unique_ptr<CVRowFilter> filter;
    if (cvTableNeedsRowFilter(db_, table, mask_)) {
        filter = cvEngineGlobals().rowFilterFactory(mask_);
        if (filter == nullptr || !filter->Prepare(table))
            return false;
    }
    CVRowBuffer tested(table);
    auto selected = [&](uint32_t record) {
        if (filter == nullptr)
            return true;
        return tested.Block() != nullptr && tested.DecodeRecord(record, kCVAllColumns) && filter->IsRowSelected(tested);
    };

    const std::vector<Row> rows = tableRows(table, !allRows);
    for (const Row& listed : rows) {
        Row r = listed;
        // Read again because earlier rounds may have marked this row as someone's before image,
        // and the observer has run since the list was made. A zero record means that the row is
        // gone.
        r.record = cvRowDirGet(table, r.id, &r.owner, &r.flags);
        if (!r.record)
            continue;
        const int action = cvRowSyncOperation(r.flags, r.owner, allRows);
        if (action == 0 || action == kActionDelete)
            continue;
        // Nothing is sent for these rows, but the mark lets SettleUpload clear their pending
        // history when the upload is committed.
        if (allRows && action != kActionInsert) {
            markSent(r, r.flags);
            continue;
        }
        uint32_t before = 0;
        bool awaiting = false;
        // An update is stored as two versions with the same primary key. This looks for the old
        // one, which goes up as the before image.
        if (!allRows && (r.flags & kCVRowHistoryMask) == kCVRowHistoryUpdated) {
            CVRowBuffer row(table);
            if (!row.Block() || !row.DecodeRecord(r.record, kCVAllColumns))
                return false;
            std::vector<uint32_t> sameKey;
            cvSyncSameKeyRows(table, row, r.id, &sameKey);
            for (uint32_t other : sameKey) {
                uint8_t owner = 0;
                uint16_t flags = 0;
                if (!cvRowDirGet(table, other, &owner, &flags))
                    continue;
                // A version still waiting for an answer rules out a before image, even if a
                // candidate was found earlier in the list.
                if ((flags & kCVRowTxMask) == kCVRowTxSending) {
                    awaiting = true;
                    break;
                }
                if (owner == kCVOwnerInternal)
                    continue;  // replaced by a download
                // Without history bits a version has no pending change, so it is the one last
                // synchronised. The first such version is taken.
                if (!before && (flags & kCVRowHistoryMask) == 0)
                    before = other;
            }
            if (awaiting)
                before = 0;
        }
        const bool rowSelected = selected(r.record);
        Row b;
        if (before) {
            b.id = before;
            b.record = cvRowDirGet(table, before, &b.owner, &b.flags);
            // An updated row that leaves the publications goes up as its before image alone; when neither
            // image is selected the row is not the server's business.
            if (!rowSelected && !selected(b.record))
                continue;
        }
        // The before image goes first and the pair counts as one update. It is sent even if only
        // the new version is selected.
        if (before) {
            markSent(b, b.flags);
            if (!WriteRowEntry(table, kActionBeforeImage, b.id, b.record) || !counted(&status_.sentUpdates))
                return false;
            // Marked even when it is not sent, so that both versions are settled by the same
            // answer.
            markSent(r, r.flags);
            if (rowSelected && !WriteRowEntry(table, static_cast<uint8_t>(action), r.id, r.record))
                return false;
        } else if (!rowSelected) {
            continue;
        } else {
            // Without a before image the row is recorded as inserted. If the upload is not
            // committed, SettleUpload keeps that history and the row stays pending as an insert.
            uint16_t flags = r.flags;
            if (!allRows && (flags & kCVRowHistoryMask) == kCVRowHistoryUpdated)
                flags = static_cast<uint16_t>((flags & ~kCVRowHistoryMask) | kCVRowHistoryInserted);
            markSent(r, flags);
            if (!WriteRowEntry(table, static_cast<uint8_t>(action), r.id, r.record) || !counted(&status_.sentInserts))
                return false;
        }
    }
    if (allRows)
        return true;
    // Deletes go last, so that the server never sees a key deleted after it was inserted again.
    for (const Row& listed : rows) {
        Row r = listed;
        r.record = cvRowDirGet(table, r.id, &r.owner, &r.flags);
        // Marks are checked afresh, as the first pass has changed some of them.
        if (!r.record || cvRowSyncOperation(r.flags, r.owner, false) != kActionDelete || !selected(r.record))
            continue;
        markSent(r, r.flags);
        if (!WriteRowEntry(table, kActionDelete, r.id, r.record) || !counted(&status_.sentDeletes))
            return false;
    }
    return true;
}

// The data record holds the tables in the order of tables_, each closed by a zero byte, even when
// it sends no rows. Three tables with one insert in the second give 0, then 1 with the row image,
// then 0, 0.
bool CVSyncSession::WriteUpload() {
    records_.BeginRecord(kReqUploadBegin);
    records_.BeginRecord(kReqUploadData);
    for (size_t i = 0; i < tables_.size(); ++i) {
        status_.syncTableIndex = static_cast<uint16_t>(i);
        Notify(kCVSyncSendingTable, tables_[i]);
        if (errorSet() || !WriteTableRows(tables_[i]))
            return false;
        records_.WriteU8(0);
    }
    records_.BeginRecord(kReqUploadEnd);
    records_.WriteU64(0);
    return !StreamFailed() && !errorSet();
}

// Walks every table below the catalog handles rather than tables_, so it depends on the stored
// marks alone and can also settle an upload left by an earlier synchronisation.
void CVSyncSession::SettleUpload(bool committed) {
    for (uint16_t h = cvFirstTableHandle(db_); h != kCVNoTable && h < kCVCatalogTableHandle;
         h = cvNextTableHandle(db_, h)) {
        CVTableDescriptor* t = cvLookupTable(db_, h);
        if (!t || !cvRowDirHasChangedRows(t))
            continue;
        for (const Row& r : tableRows(t, true)) {
            const bool sent = (r.flags & kCVRowTxMask) == kCVRowTxSending;
            if (sent && committed && (r.flags & kCVRowDeleteMask)) {
                cvRowRemove(t, r.id);  // the server has the deletion (or the before image) now
            } else if (sent) {
                // The history bits are what make a row pending. They are cleared only on commit;
                // otherwise the row keeps them and is uploaded again. For a committed update, the
                // old version is removed above and the new one becomes synchronised here.
                uint16_t clear = kCVRowTxMask | kCVRowSyncCommitMask;
                if (committed)
                    clear |= kCVRowHistoryMask;
                cvRowDirSet(t, r.id, r.owner, static_cast<uint16_t>(r.flags & ~clear));
            } else if (r.flags & kCVRowSyncCommitMask) {
                // Changed during the synchronisation: the change itself is still to be uploaded.
                cvRowDirSet(t, r.id, r.owner, static_cast<uint16_t>(r.flags & ~kCVRowSyncCommitMask));
            }
        }
    }
    // Reset only after all rows are settled, when no upload is left in doubt.
    uploadMarked_ = false;
    db_->uploadUnknown = 0;
}
