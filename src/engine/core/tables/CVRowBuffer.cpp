/*
 * Moves one table row between a row block, where values sit at fixed offsets, and the packed image
 * held in a record. Storing goes through Encode twice: a run without a target gives the length,
 * and a second fills the record allocated at that length. Reading ends in DecodeFrom, reached
 * through Decode or through ReadRecord, which decodes in the cached page when it can and pins the
 * record otherwise. A partial read from a cached page leaves its record id and stopping place in
 * the buffer, and ContinueRecord resumes there as long as no later decode has cleared them. The
 * free functions at the end fetch rows through the row cache and copy key columns between two
 * buffers.
 */
#include "engine/core/tables/CVRowBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVRowImage.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

bool isLong(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

// Whether a decode of positions from..n (all of them from the column count on) reads a long column's value: one
// that skip (bit 0 for position from) does not pass over.
bool longColumnRead(const CVTableDescriptor& table, uint16_t from, uint16_t n, uint64_t skip) {
    // Positions past the last storage slot do not exist, so a large n meaning "all" is cut to the
    // slot count here.
    const size_t end = std::min<size_t>(n, table.storageSlots.size());
    for (size_t p = from; p < end; ++p) {
        const size_t bit = p - from;
        // skip has 64 bits, so a position 64 or more after from cannot be flagged and counts as
        // read. Testing bit >= 64 first also keeps the shift in range.
        if (isLong(table.storageSlots[p].type) && (bit >= 64 || ((skip >> bit) & 1) == 0)) {
            return true;
        }
    }
    return false;
}

constexpr size_t kNullBytesAt = 4;  // after the block's owner state and row flags

// Clears the block's NULL bytes: mostly one to eight (tables of up to 63 columns), not worth a call; from three
// on two fixed stores that may overlap.
void clearNullBytes(uint8_t* block, uint16_t n) {
    // n must be at least 1, which (columns + 8) / 8 guarantees even for a table without columns.
    // The overlapping stores cover each size exactly: n = 3 writes bytes 0-1 and 1-2, n = 5 writes
    // bytes 0-3 and 1-4.
    uint8_t* const bytes = block + kNullBytesAt;
    constexpr uint32_t kZero = 0;
    if (n == 1) {
        bytes[0] = 0;
    } else if (n == 2) {
        bytes[0] = 0;
        bytes[1] = 0;
    } else if (n <= 4) {
        std::memcpy(bytes, &kZero, 2);
        std::memcpy(bytes + n - 2, &kZero, 2);
    } else if (n <= 8) {
        std::memcpy(bytes, &kZero, 4);
        std::memcpy(bytes + n - 4, &kZero, 4);
    } else {
        std::memset(bytes, 0, n);
    }
}
}  // namespace

CVRowBuffer::CVRowBuffer(CVTableDescriptor* table) : table_(table), rows_(table->rows) {
    block_ = rows_->TakeBlock(table->rowBlockSize);
}

void CVRowBuffer::Bind(CVTableDescriptor* table) {
    // The old block must go back before rows_ changes, because it belongs to the pool of the store
    // it was taken from.
    ReleaseBlock();
    table_ = table;
    rows_ = table->rows;
    block_ = rows_->TakeBlock(table->rowBlockSize);
}

void CVRowBuffer::InitEmpty(CVRowStore* rows) {
    ReleaseBlock();
    // With no table set, only the status header and the raw NULL bits are usable; IsNull,
    // ColumnData and the encode and decode methods all go through table_.
    table_ = nullptr;
    rows_ = rows;
    block_ = rows_->TakeBlock();
}

void CVRowBuffer::ReleaseBlock() {
    if (block_ && rows_) {
        rows_->GiveBlock(block_);
    }
    // Clearing the pointer makes a second call do nothing, so the destructor can run after an
    // explicit release.
    block_ = nullptr;
}

bool CVRowBuffer::SetNullChecked(uint16_t column, bool flag) {
    // Clearing the flag is accepted for any column. A refused NULL leaves the block as it was.
    if (flag && !table_->columns[column].Nullable()) {
        cvSetErrorText2(kCVErrNullNotAllowed, table_->columns[column].name.c_str(), table_->name.c_str());
        return false;
    }
    SetNull(column, flag);
    return true;
}

void CVRowBuffer::SetAllNull(bool flag) {
    // This also sets bit 0, which belongs to no column, and the bits of columns that cannot be
    // NULL. Readers such as IsNull and Encode test Nullable() before the bit, so those extra bits
    // have no effect there.
    std::memset(block_ + 4, flag ? 0xFF : 0x00, table_->nullBytes);
}

size_t CVRowBuffer::Encode(uint8_t* image) const {
    const CVTableDescriptor* t = table_;
    if (!image) {
        return EncodedLength();
    }
    if (!t->longColumns && t->storageSlots.size() == t->ColumnCount()) {
        return cvPackRowData(t, block_, image);  // no slot list to add
    }
    CVPackCursor c;
    c.Start(image, t->bitVectorBytes);
    const uint16_t n = t->ColumnCount();
    for (uint16_t p = 0; p < n; ++p) {
        // The walk follows storage order, not column order, while NULL bits are looked up by
        // column number: AtStorage translates between the two.
        const CVColumnDescriptor& col = t->AtStorage(p);
        if (col.Nullable()) {
            const bool null = NullBit(col.number);
            // Only nullable columns own a bit in the image. A NULL column costs that bit and no
            // value bytes, so a reader has to test the bit before expecting a value.
            c.PutBit(null);
            if (null) {
                continue;
            }
        }
        cvPackValue(&c, col.DataType(), col.size, block_ + col.valueOffset);
    }
    const size_t length = cvRowImageLength(t, c.bytes, c.slots);
    if (image && t->longColumns) {
        CVSlotList list;
        list.CreateInBuffer(c.slots, image, length);
        for (uint16_t p = 0; p < n; ++p) {
            const CVColumnDescriptor& col = t->AtStorage(p);
            // One entry is written per long column that is not NULL, in storage order. DecodeFrom
            // applies the same test to match entries to columns, so the two conditions must change
            // together.
            if (isLong(col.DataType()) && !(col.Nullable() && NullBit(col.number))) {
                std::memcpy(list.Next(), block_ + col.valueOffset, 8);
            }
        }
    }
    return length;
}

size_t CVRowBuffer::EncodedLength() const {
    const CVTableDescriptor* t = table_;
    if (t->storageSlots.size() == t->ColumnCount()) {
        uint16_t slots = 0;
        const size_t data = cvPackedRowLength(t, block_, &slots);
        return cvRowImageLength(t, data, slots);
    }
    // Mirrors the packing loop in Encode without writing: the bit vector is counted once in full,
    // then the values that are not NULL. StoreImage sizes its record by this result, so it must
    // agree with what Encode writes.
    size_t bytes = t->bitVectorBytes;
    uint16_t slots = 0;
    const uint16_t n = t->ColumnCount();
    for (uint16_t p = 0; p < n; ++p) {
        const CVColumnDescriptor& col = t->AtStorage(p);
        if (col.Nullable() && NullBit(col.number)) {
            continue;
        }
        bytes += cvPackedValueLength(col.DataType(), block_ + col.valueOffset, &slots);
    }
    return cvRowImageLength(t, bytes, slots);
}

uint32_t CVRowBuffer::StoreImage() const {
    const size_t length = Encode(nullptr);
    CVRecordHandle record;
    const uint32_t id = cvAllocateRowRecord(rows_->store, *table_, static_cast<uint32_t>(length), &record);
    if (id == 0) {
        return 0;
    }
    // The record was allocated for the length just computed, and the block has not changed in
    // between, so the image fits. The handle is released only after the bytes are in place.
    Encode(record.data);
    cvPageRelease(rows_->store, &record);
    return id;
}

size_t CVRowBuffer::Decode(const uint8_t* image, size_t* consumed, size_t imageLength, uint16_t n, uint64_t skip) {
    // The block is about to be overwritten, so a stopping place from an earlier partial read no
    // longer describes it.
    partialRecord_ = 0;
    // Cleared here rather than in DecodeFrom, because a continued walk must keep the flags its
    // first part has set.
    clearNullBytes(block_, table_->nullBytes);
    CVUnpackPlace place;
    const size_t used = DecodeFrom(image, imageLength, n, skip, &place);
    // On failure *consumed is left untouched, so callers must look at the return value first.
    if (used != 0 && consumed) {
        *consumed = used;
    }
    return used;
}

size_t CVRowBuffer::DecodeFrom(const uint8_t* image, size_t imageLength, uint16_t n, uint64_t skip,
                               CVUnpackPlace* place) {
    const CVTableDescriptor* t = table_;
    // n counts storage positions and is capped at the column count: with 10 columns, n = 3 reads
    // three positions and n = 200 reads ten.
    const uint16_t count = n > t->ColumnCount() ? t->ColumnCount() : n;
    // Without long columns there is no slot list to leave out: no call to find it.
    const size_t dataLength = t->longColumns ? cvRowDataLength(t, image, imageLength) : imageLength;
    if (t->longColumns && dataLength == 0) {
        cvReportStorageError(kCVStorageRowImage);
        return 0;
    }
    assert(t->storageSlots.size() == t->ColumnCount());
    if (!cvUnpackRowFrom(t, image, dataLength, count, block_, place, skip)) {
        cvReportStorageError(kCVStorageRowImage);
        return 0;
    }
    // The walk's end is taken before the slot list is read, so the result does not include the
    // list.
    const size_t used = place->offset;
    if (t->longColumns) {
        // Every position up to count, those an earlier walk read included: a long column's entry is the next
        // one of the list after those of the long columns before it that are not NULL.
        CVSlotList list;
        list.AttachRow(image, imageLength);
        for (uint16_t p = 0; p < count; ++p) {
            const CVColumnDescriptor& col = t->AtStorage(p);
            // Example: long columns at positions 2, 5 and 7, with 5 NULL, use two entries: the
            // first goes to position 2, the second to position 7.
            if (isLong(col.DataType()) && !(col.Nullable() && NullBit(col.number))) {
                const uint8_t* entry = list.Next();
                // Fewer entries than long columns holding a value means the image is damaged.
                if (!entry) {
                    cvReportStorageError(kCVStorageRowImage);
                    return 0;
                }
                std::memcpy(block_ + col.valueOffset, entry, 8);
            }
        }
    }
    return used;
}

bool CVRowBuffer::DecodeRecord(uint32_t recordId, uint16_t n, uint64_t skip) {
    // Cleared before the read, so that a failed or pinned read leaves nothing to continue from.
    // ReadRecord sets it again only after a suitable partial read.
    partialRecord_ = 0;
    return ReadRecord(recordId, n, skip, nullptr);
}

bool CVRowBuffer::DecodeTie(uint32_t rowId, uint32_t recordId, uint16_t n, uint64_t skip, uint16_t column) {
    CVRowCache* memo = rows_->rowCache.get();
    const auto type = static_cast<uint8_t>(table_->columns[column].DataType());
    // The memo carries values as integer bits, so other column types always take the full decode.
    if (memo == nullptr || !cvIntegerValueType(type)) {
        return DecodeRecord(recordId, n, skip);
    }
    if (uint64_t bits = 0; memo->ReadTie(table_->handle, column, rowId, &bits)) {
        // After a memo hit the block holds this row's value among values read from another row's
        // record, so no earlier read may be continued into it.
        partialRecord_ = 0;
        SetNull(column, false);
        cvPutIntegerValueBits(ColumnData(column), type, bits);
        return true;
    }
    if (!DecodeRecord(recordId, n, skip)) {
        return false;
    }
    // The memo entry has room for the value bits only and cannot express NULL, so a NULL is not
    // put there. That is why a hit above can clear the NULL flag outright.
    if (!IsNull(column)) {
        memo->FillTie(table_->handle, column, rowId, cvIntegerValueBits(ColumnData(column), type));
    }
    return true;
}

bool CVRowBuffer::ContinueRecord(uint32_t recordId, uint16_t n, uint64_t skip) {
    // Zero means "no partial read", so it must not match as a record id.
    if (recordId == 0 || partialRecord_ != recordId) {
        return false;
    }
    partialRecord_ = 0;
    const CVUnpackPlace place = partialPlace_;
    // The positions the earlier read stopped before keep what it read; skip's bit 0 is the first one read now.
    return ReadRecord(recordId, n, place.position < 64 ? skip >> place.position : 0, &place);
}

bool CVRowBuffer::ReadRecord(uint32_t recordId, uint16_t n, uint64_t skip, const CVUnpackPlace* from) {
    // The start is built here rather than passed: a place stored by the caller and read back at once would
    // stall the call of every row.
    const bool fresh = from == nullptr;
    CVUnpackPlace place;
    if (from) {
        place = *from;
    }
    // Without long columns the decode keeps no address into the record: a cached page is read in its frame,
    // with no record slot taken (and another's page evicted) for one read. So is a decode that reads no long
    // column (fewer positions than the row has, or the long ones walked past): none of the slot list's
    // references is used.
    if (!table_->longColumns || !longColumnRead(*table_, place.position, n, skip)) {
        CVRecordView view;
        switch (cvPagePeekRecord(rows_->store, recordId, &recordFrame_, &view)) {
            case CVRecordPeek::kRead: {
                if (fresh) {
                    clearNullBytes(block_, table_->nullBytes);
                }
                // DecodeFrom returns 0 both for damage and when nothing was consumed, so a fresh
                // read of an empty record is accepted by its length instead.
                const bool ok =
                    DecodeFrom(view.data, view.length, n, skip, &place) != 0 || (fresh && view.length == 0);
                // The positions read so far read whole: the rest can be read on from where this read stopped.
                if (ok && skip == 0 && view.length != 0 && place.position < table_->storageSlots.size()) {
                    partialRecord_ = recordId;
                    partialPlace_ = place;
                }
                // An error code set by the end of the read fails the call even where the unpacking
                // itself succeeded.
                return ok && cvCurrentSqlCode() >= 0;
            }
            case CVRecordPeek::kFailed:
                return false;
            // Not an error: the pinned read below brings the record in.
            case CVRecordPeek::kNotCached:
                break;
        }
    }
    CVRecordHandle record;
    const uint8_t* data = cvPagePinRead(rows_->store, recordId, &record);
    if (!data) {
        return false;
    }
    // A fresh read goes through Decode, which clears the NULL bytes and the partial state; a
    // continued one calls DecodeFrom directly to keep the flags already read.
    const bool ok = fresh ? Decode(data, nullptr, record.length, n, skip) != 0 || record.length == 0
                          : DecodeFrom(data, record.length, n, skip, &place) != 0;
    // data points into the pinned record, so it must not be used after this release.
    cvPageRelease(rows_->store, &record);
    return ok && cvCurrentSqlCode() >= 0;
}

bool CVRowBuffer::PeekText(uint32_t recordId, uint16_t position, const uint8_t** text, size_t* length) {
    CVRecordView view;
    // Neither the block nor the partial read state is touched, so this may be called between
    // DecodeRecord and ContinueRecord. Only the frame hint is shared with ReadRecord.
    return cvPagePeekRecord(rows_->store, recordId, &recordFrame_, &view) == CVRecordPeek::kRead &&
           cvRowImageText(table_, view.data, view.length, position, text, length);
}

bool CVRowBuffer::ColumnAsUint64(uint16_t column, uint64_t* value) const {
    if (IsNull(column)) {
        return false;
    }
    const uint8_t* p = ColumnData(column);
    switch (table_->columns[column].DataType()) {
        case kCVSmallint: {
            int16_t v;
            std::memcpy(&v, p, 2);
            *value = static_cast<uint64_t>(static_cast<int64_t>(v));
            // A negative number returns false although *value has been written: -1 stores all 64
            // bits set. Callers must not use *value after false.
            return v >= 0;
        }
        case kCVInteger: {
            int32_t v;
            std::memcpy(&v, p, 4);
            *value = static_cast<uint64_t>(static_cast<int64_t>(v));
            return v >= 0;
        }
        case kCVBigint: {
            int64_t v;
            std::memcpy(&v, p, 8);
            *value = static_cast<uint64_t>(v);
            return v >= 0;
        }
        case kCVTinyint:
        case kCVBit:
            *value = p[0];
            return true;
        case kCVUnsignedSmallint: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            *value = v;
            return true;
        }
        case kCVUnsignedInt: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            *value = v;
            return true;
        }
        case kCVUnsignedBigint:
            std::memcpy(value, p, 8);
            return true;
        default:
            return false;
    }
}

uint32_t cvRowDirGetInto(CVTableDescriptor* table, uint32_t rowId, CVRowBuffer* buffer) {
    uint8_t owner = 0;
    uint16_t flags = 0;
    const uint32_t address = cvRowDirGet(table, rowId, &owner, &flags);
    // For a free row id the header keeps its previous owner state and flags, so only the returned
    // address tells whether the status is current.
    if (address) {
        buffer->SetStatus(owner, flags);
    }
    return address;
}

bool cvRowFetch(CVRowBuffer* buffer, uint32_t rowId, uint16_t n) {
    return buffer->Table()->rows->rowCache->FetchRow(buffer, rowId, n);
}

bool cvRowFetchKeys(CVRowBuffer* buffer, uint32_t rowId, uint16_t n) {
    return buffer->Table()->rows->rowCache->FetchKeys(buffer, rowId, n);
}

bool cvRowFetchAt(CVRowBuffer* buffer, uint32_t rowId, uint16_t n, uint32_t address, uint8_t ownerState,
                  uint16_t rowFlags, uint64_t skip) {
    return buffer->Table()->rows->rowCache->FetchRowAt(buffer, rowId, n, address, ownerState, rowFlags, skip);
}

bool cvCopyColumnValue(const CVRowBuffer& from, uint16_t fromColumn, CVRowBuffer* to, uint16_t toColumn) {
    const CVColumnDescriptor& col = from.Table()->columns[fromColumn];
    // A set bit counts as NULL only where the source column is nullable.
    const bool null = from.NullBit(fromColumn) && col.Nullable();
    to->SetNull(toColumn, null);
    // The size comes from the source column and the bytes are copied even for a NULL, so the
    // target column's slot must be at least as large and of a matching type.
    std::memcpy(to->ColumnData(toColumn), from.ColumnData(fromColumn), cvTypeStorageSize(col.DataType(), col.size));
    return null;
}

int cvCopyForeignKey(const CVIndexDescriptor& fk, CVRowBuffer* target, const CVRowBuffer& source, int direction) {
    // fk belongs to the referencing table, whichever side is being filled, so its refTable is
    // looked up in that row's store. An unknown table or index returns -1 before anything is
    // copied.
    const CVRowBuffer& referencingRow = direction == 0 ? source : *target;
    const CVTableDescriptor* parent = referencingRow.Table()->rows->Table(fk.refTable);
    if (!parent || fk.refIndex >= parent->IndexCount()) {
        return -1;
    }
    const CVIndexDescriptor& key = parent->indexes[fk.refIndex];
    const size_t n = std::min(key.keys.size(), fk.keys.size());
    int anyNull = 0;
    for (size_t i = 0; i < n; ++i) {
        // Key columns pair up by their place in the key, not by column number: with fk on columns
        // 3 and 4 and the referenced key on 0 and 1, direction 0 copies 3 to 0 and 4 to 1.
        const uint16_t childColumn = fk.KeyColumn(i), parentColumn = key.KeyColumn(i);
        const bool null = direction == 0 ? cvCopyColumnValue(source, childColumn, target, parentColumn)
                                         : cvCopyColumnValue(source, parentColumn, target, childColumn);
        // The loop goes on after a NULL, so the target receives every key column whatever the
        // result.
        anyNull |= null ? 1 : 0;
    }
    return anyNull;
}

int cvForeignKeyToParentRow(const CVIndexDescriptor& fk, CVRowBuffer* parent, const CVRowBuffer& child) {
    return cvCopyForeignKey(fk, parent, child, 0);
}

int cvParentKeyToForeignRow(const CVIndexDescriptor& fk, CVRowBuffer* child, const CVRowBuffer& parent) {
    return cvCopyForeignKey(fk, child, parent, 1);
}
