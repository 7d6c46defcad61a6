// Applying the server's download to the database. Downloaded rows are new versions owned by the internal slot 14
// (transaction mark 1, invisible to other connections until committed); the versions they replace or delete get
// owner 14 and delete mark 8. Committing turns both into committed state in one pass; discarding removes the new
// versions and gives the old ones back their state, so a failed download leaves the database as it was.
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sync/CVSyncSession.h"

// Fills ids with the rows that share the key of row; lookUp passes 0 for self and sorts the result
// by owner and delete mark.
void cvSyncSameKeyRows(CVTableDescriptor* table, const CVRowBuffer& row, uint32_t self, std::vector<uint32_t>* ids);

namespace {

// Zero in either id means there is no such version. After an upsert has replaced a committed row,
// a second upsert of that key finds just the downloaded version, because the replaced one then
// carries a delete mark.
struct Found {
    uint32_t existing = 0;  // the committed live version
    uint16_t existingFlags = 0;
    uint32_t downloaded = 0;  // a version stored by this download
};

Found lookUp(CVTableDescriptor* table, const CVRowBuffer& row, std::vector<uint32_t>* ids) {
    Found f;
    cvSyncSameKeyRows(table, row, 0, ids);
    for (uint32_t id : *ids) {
        uint8_t owner = 0;
        uint16_t flags = 0;
        if (!cvRowDirGet(table, id, &owner, &flags) || (flags & kCVRowDeleteMask))
            continue;
        // Live versions of other owners match neither branch and are passed over.
        if (owner == kCVOwnerInternal && (flags & kCVRowTxMask) == kCVRowTxInserted)
            f.downloaded = id;
        else if (owner == kCVOwnerCommitted && !f.existing) {
            f.existing = id;
            f.existingFlags = flags;
        }
    }
    return f;
}

// Keeps the row's other flag bits, so that DiscardDownloadRows can restore them by clearing the
// delete mask. The former owner is not recorded: pass only committed rows without a delete mark,
// since the undo hands marked rows back to the committed owner.
void markReplaced(CVTableDescriptor* table, uint32_t id, uint16_t flags) {
    cvRowDirSet(table, id, kCVOwnerInternal, static_cast<uint16_t>(flags | kCVRowDeletedNoUpload));
}

bool isLong(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

constexpr uint16_t kAnySrid = 32767;

// Every non-NULL point of the row must be a sound point and carry the identifier its column declares (any, when
// the column declares 32767); else -1382 with the column's name. A point that arrived with a length other than
// that of a point was decoded as zero bytes, which no check accepts.
bool pointsAcceptable(const CVTableDescriptor* table, const CVRowBuffer& row) {
    if (!table->geometryColumns)
        return true;
    CVPointCodec* codec = cvPointCodec();
    for (uint16_t c = 0; c < table->ColumnCount(); ++c) {
        const CVColumnDescriptor& column = table->columns[c];
        if (column.DataType() != kCVGeometry || row.IsNull(c))
            continue;
        const uint8_t* point = row.ColumnData(c);
        // Tested inside the loop, so a row whose points are all NULL is accepted even when there
        // is no codec.
        if (!codec) {
            cvSetError(kCVErrNotAvailable);
            return false;
        }
        // For a geometry column, size holds the declared identifier. Validity is tested first, so
        // the identifier is read only from a sound point.
        if (!codec->Valid(point) || (column.size != kAnySrid && codec->Srid(point) != column.size)) {
            cvSetErrorText(kCVErrBadSpatialValue, column.name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Reads the header, or takes up the saved position, and then lets ReadTables call back into this
// session for each table and operation. It neither commits nor discards: the applied rows stay
// with the internal owner until CommitDownload or DiscardDownloadRows runs.
bool CVSyncSession::ApplyDownload(bool resuming) {
    (void)resuming;
    downloadSeen_ = true;
    CVSyncDownloadReader reader(records_, tables_);
    size_t first = 0;
    // SetRowLimit adds one to its argument, hence the minus one: a buffer size of 5000 is passed
    // as 4999 and allows 5000 bytes. Zero is passed as it is, because subtracting from it would
    // wrap.
    if (!reader.SetRowLimit(readBufferSize_ ? readBufferSize_ - 1 : 0))
        return false;
    if (resuming_) {
        // The server resumes the record where the kept download stopped: no header, the saved position.
        first = restartTable_;
        // BeforeOperation adds this base to the fragment number from records_, so a position saved
        // during a resumed download still counts from the original start: base 3 and fragment 2
        // give 5.
        resumeFragmentBase_ = restartFragment_;
        records_.SetResumeOffset(restartOffset_);
        if (rowLimit_ && !reader.SetRowLimit(rowLimit_ - 1))
            return false;
    } else {
        CVSyncDownloadHeader header;
        if (!reader.ReadHeader(&header))
            return false;
        serverMinutes_ = header.minutes;
        serverMicros_ = header.micros;
        headerKept_ = header.kept;
        downloadTimeReceived_ = true;
    }
    const bool ok = reader.ReadTables(*this, first);
    // Taken over before the result is looked at, because a broken download needs the limit too:
    // SaveRestartState stores it, and the resumed reader starts from it.
    rowLimit_ = reader.RowLimit();
    if (ok)
        restartTable_ = 0;
    return ok;
}

bool CVSyncSession::BeginTable(size_t position) {
    status_.syncTableIndex = static_cast<uint16_t>(position);
    Notify(kCVSyncReceivingTable, tables_[position]);
    return !errorSet();
}

// Runs before the operation byte is read, so the saved position is the start of an operation. A
// row cut off in the middle is therefore read again as a whole on resuming.
void CVSyncSession::BeforeOperation(size_t position) {
    uint32_t fragment = 0;
    uint16_t offset = 0;
    records_.GetPosition(0, &fragment, &offset);
    restartTable_ = position;
    restartFragment_ = resumeFragmentBase_ + fragment;
    restartOffset_ = offset;
}

// Stores the row as a new uncommitted version and marks the committed one it replaces. A failure
// part of the way leaves what was done so far in place; DiscardDownloadRows takes it back.
bool CVSyncSession::Upsert(size_t position, CVSyncDownloadRow& r) {
    CVTableDescriptor* table = tables_[position];
    CVRowBuffer& row = *r.row;
    Notify(kCVSyncReceivingData, table);
    if (errorSet() || !pointsAcceptable(table, row))
        return false;
    const Found found = lookUp(table, row, &sameKeyRows_);
    if (found.downloaded) {
        // The key came twice in this download. If that is allowed, the earlier version is removed
        // and the later row wins.
        if (!extra_.allowDownloadDupRows) {
            cvSetErrorText(kCVErrDuplicateKey, table->name.c_str());
            return false;
        }
        cvSetErrorText(kCVWarnDuplicateDownloadRow, table->name.c_str());
        cvRowRemove(table, found.downloaded);
    }
    // Tables with long columns are left out, since the row's long references are still empty here
    // and the image says nothing about their contents. An equal row returns before anything is
    // stored, so the old version and its index entries stay untouched.
    if (found.existing && !table->longColumns && !found.downloaded) {
        // Only a replacement can be unchanged: a new row skips the image.
        compareImage_.resize(row.Encode(nullptr) + 16);
        const size_t length = row.Encode(compareImage_.data());
        if (cvRowImageEquals(table, compareImage_.data(), length, found.existing)) {
            ++status_.receivedUnchanged;
            return true;
        }
    }
    // Long values first: the stored image refers to them.
    size_t next = 0;
    // Walks the columns in storage order because the reader counted the long values in that order,
    // and skips NULLs because they have no entry. With long columns A, B (NULL) and C, A takes
    // entry 0 and C entry 1.
    for (uint16_t p = 0; p < table->ColumnCount() && r.longs; ++p) {
        const uint16_t column = table->columns[p].columnAtStorage;
        if (!isLong(table->columns[column].DataType()) || row.IsNull(column))
            continue;
        const std::string& value = next < r.longs->size() ? (*r.longs)[next] : std::string();
        ++next;
        uint8_t* reference = row.ColumnData(column);
        std::memset(reference, 0, 8);
        // An empty value keeps the zeroed reference and gets no stream.
        if (value.empty())
            continue;
        CVLongValueStream out(db_->store.get(), reference, table->handle, table->ClusterKey());
        out.Create(-1);
        if (out.Write(value.data(), value.size()) != value.size() || !out.Finish())
            return false;
    }
    const uint32_t record = row.StoreImage();
    if (!record)
        return false;
    const uint32_t id = cvRowDirInsert(table, record, kCVOwnerInternal, kCVRowTxInserted);
    if (!id)
        return false;
    // Done before the index loop, so the old version already carries its delete mark when the
    // checked inserts run.
    if (found.existing)
        markReplaced(table, found.existing, found.existingFlags);
    for (uint16_t i = 0; i < table->IndexCount(); ++i) {
        // Index 0 needs no check because lookUp has already dealt with the rows of the same key.
        // The other indexes can still refuse the row, and that ends the download.
        const bool ok = i == 0 ? cvIndexInsertUnchecked(table, i, id, row) : cvIndexInsert(table, i, id, row);
        if (!ok)
            return false;
    }
    // Scans standing on the old version are pointed to the new id. A new key that arrives twice
    // counts as one insert and then one update.
    if (found.existing) {
        cvTellScansMoved(table, found.existing, id);
        ++status_.receivedUpdates;
    } else if (found.downloaded) {
        ++status_.receivedUpdates;
    } else {
        ++status_.receivedInserts;
    }
    return !errorSet();
}

// The row holds just the key columns. A version stored by this download is removed outright, while
// a committed one is only marked so that it can be restored. For an upsert followed by a delete of
// the same key, the old version keeps the mark the upsert gave it. A key that is not found is
// counted, not reported as an error.
bool CVSyncSession::Remove(size_t position, CVSyncDownloadRow& key) {
    CVTableDescriptor* table = tables_[position];
    Notify(kCVSyncReceivingData, table);
    if (errorSet())
        return false;
    const Found found = lookUp(table, *key.row, &sameKeyRows_);
    if (found.downloaded)
        cvRowRemove(table, found.downloaded);
    if (found.existing) {
        markReplaced(table, found.existing, found.existingFlags);
        cvTellScansMoved(table, found.existing, 0);
    }
    if (found.existing || found.downloaded)
        ++status_.receivedDeletes;
    else
        ++status_.receivedMissingDeletes;
    return !errorSet();
}

bool CVSyncSession::Truncate(size_t position) {
    CVTableDescriptor* table = tables_[position];
    // The rows are collected first, because the second loop changes the directory that the cursor
    // walks.
    std::vector<std::pair<uint32_t, uint16_t>> rows;
    CVRowDirCursor c;
    if (cvRowDirOpen(table, &c, false)) {
        uint32_t id = 0, record = 0;
        uint16_t state = 0;
        while (cvRowDirNext(&c, &id, &record, &state))
            rows.emplace_back(id, state);
        cvRowDirRelease(&c);
    }
    for (const auto& [id, state] : rows) {
        // The low four bits of the state are the owner and the rest are the flags: 0x8E is owner
        // 14 with flags 8.
        const uint8_t owner = state & 0xF;
        const uint16_t flags = static_cast<uint16_t>(state >> 4);
        if (flags & kCVRowDeleteMask)
            continue;
        if (owner == kCVOwnerInternal && (flags & kCVRowTxMask) == kCVRowTxInserted) {
            cvRowRemove(table, id);
        } else if (owner == kCVOwnerCommitted) {
            markReplaced(table, id, flags);
            cvTellScansMoved(table, id, 0);
        } else {
            continue;
        }
        ++status_.receivedTruncated;
    }
    return !errorSet();
}

// Runs after each applied upsert, delete and truncation, so rowsReceived_ counts operations: a
// truncation adds one, however many rows it removes.
bool CVSyncSession::AfterRow() {
    ++rowsReceived_;
    if (extra_.checkpointStore && cvStoreProperty(db_->store.get(), CVStoreProperty::kCheckpointWorthwhile))
        cvCheckpoint(db_);
    // Tested only between operations: after a keep-alive at byte 5000 the next one comes at the
    // first operation that ends at byte 6024 or later.
    if (records_.BytesRead() - bytesAtKeepAlive_ >= 1024) {
        bytesAtKeepAlive_ = records_.BytesRead();
        records_.KeepAlive();
    }
    return !errorSet() && !error_->IsSet();
}

void CVSyncSession::CommitDownload() {
    cvSetStoreState(db_, 3);
    cvDbCommitInternalRows(db_);
    // Without a header or a restored state there is no server time, and the stored download time
    // is left alone.
    if (downloadTimeReceived_) {
        CVDownloadTime time;
        time.minutes = serverMinutes_;
        time.micros = serverMicros_;
        cvDbSetLastDownloadTime(db_, mask_, time);
    }
    if (resuming_)
        cvReadSyncState(true, nullptr);
    cvEndStatement();
    cvCommit();
}

// Undoes markReplaced and the inserts of Upsert, table by table. It works from the row directory
// alone and needs no list of what the download did.
void CVSyncSession::DiscardDownloadRows(CVDatabase* db) {
    for (uint16_t h = cvFirstTableHandle(db); h != kCVNoTable && h < kCVCatalogTableHandle;
         h = cvNextTableHandle(db, h)) {
        CVTableDescriptor* t = cvLookupTable(db, h);
        if (!t || !cvRowDirHasChangedRows(t))
            continue;
        std::vector<std::pair<uint32_t, uint16_t>> rows;
        CVRowDirCursor c;
        if (cvRowDirOpen(t, &c, true)) {
            uint32_t id = 0, record = 0;
            uint16_t state = 0;
            while (cvRowDirNext(&c, &id, &record, &state))
                if ((state & 0xF) == kCVOwnerInternal)
                    rows.emplace_back(id, static_cast<uint16_t>(state >> 4));
            cvRowDirRelease(&c);
        }
        for (const auto& [id, flags] : rows) {
            // Only rows that were committed get marked; versions stored by the download are
            // removed instead. So a delete mark under the internal owner means an old row to
            // restore, and no mark means a new one to drop.
            if (flags & kCVRowDeleteMask)
                cvRowDirSet(t, id, kCVOwnerCommitted, static_cast<uint16_t>(flags & ~kCVRowDeleteMask));
            else
                cvRowRemove(t, id);
        }
    }
}

// The fields are paired by name with those LoadRestartState reads, so change both together. The
// position is the one BeforeOperation noted last.
void CVSyncSession::SaveRestartState() {
    CVRestartState s;
    s.partialDownloadKept = 1;
    std::memcpy(s.clientId, token_, sizeof token_);
    s.client17 = tokenLength_;
    s.client6 = restartFragment_;
    s.client14 = restartOffset_;
    s.client16 = static_cast<uint16_t>(restartTable_);
    s.client19 = serverMinutes_;
    s.client20 = serverMicros_;
    s.client21 = rowsReceived_;
    s.client22 = rowLimit_;
    s.client7 = downloadTimeReceived_ ? 1 : 0;
    s.client8 = mask_;
    s.checkpointStore = extra_.checkpointStore;
    if (stack_)
        s.clientText = stack_->top->GetTextOption(0, kCVGetRelayCookies);
    cvSyncStateStore(s);
}

// tables_ must be filled before this is called, since the saved table position is checked against
// its size.
bool CVSyncSession::LoadRestartState() {
    CVRestartState s;
    if (!cvSyncStateLoad(&s) || !s.partialDownloadKept) {
        cvSetError(kCVErrNoPartialDownload);
        return false;
    }
    tokenLength_ = s.client17 > sizeof token_ ? sizeof token_ : s.client17;
    std::memcpy(token_, s.clientId, sizeof token_);
    restartToken_ = true;
    restartFragment_ = s.client6;
    restartOffset_ = s.client14;
    // A position beyond the list becomes its end, and ReadTables then reads no table: 16 saved
    // with 10 tables gives 10.
    restartTable_ = s.client16 < tables_.size() ? s.client16 : tables_.size();
    serverMinutes_ = s.client19;
    serverMicros_ = s.client20;
    downloadTimeReceived_ = s.client7 != 0;
    rowsReceived_ = s.client21;
    rowLimit_ = s.client22;
    CVSyncResult last;
    // The counters go on from the stored result, so the totals cover both parts of the download.
    // If there is no result they stay as they are, which is not an error.
    if (cvSyncResultLoad(&last, nullptr, nullptr)) {
        status_.receivedInserts = last.receivedInserts;
        status_.receivedUpdates = last.receivedUpdates;
        status_.receivedUnchanged = last.receivedIgnoredUpdates;
        status_.receivedDeletes = last.receivedDeletes;
        status_.receivedMissingDeletes = last.receivedIgnoredDeletes;
        status_.receivedTruncated = last.receivedTruncateDeletes;
        status_.sentInserts = last.sentInserts;
        status_.sentUpdates = last.sentUpdates;
        status_.sentDeletes = last.sentDeletes;
        outcome_.uploadOk = last.uploadOk;
        outcome_.authStatus = last.authStatus;
        outcome_.authValue = last.authValue;
    }
    // Hands the saved relay cookies back to the connection before it is used for resuming.
    if (s.clientText && stack_)
        stack_->top->SetOption(0, kCVOptRelayCookies, 0, s.clientText->c_str());
    return true;
}
