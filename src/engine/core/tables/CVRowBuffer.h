// CVRowBuffer: one row of a table in its working form, a row block with an aligned slot and a NULL flag
// per column, and its moves to and from the stored row image.
//
// Row block: u16 owner state (15 = no owner), u16 row flags, NULL flags ((columns + 8) / 8 bytes; column c
// owns bit c + 1), then the value slots in storage order at the offsets of the table's layout. Blocks come
// from the row store's pool and go back to it; encoding and decoding allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/tables/CVUnpackPlace.h"
#include "engine/core/tables/CVTableDescriptor.h"

class CVRowBuffer {
  public:
    CVRowBuffer() = default;
    // Binds to the table and takes a row block from its row store (none, with -78 posted, when memory is
    // short: Block() is then null).
    explicit CVRowBuffer(CVTableDescriptor* table);
    ~CVRowBuffer() { ReleaseBlock(); }
    CVRowBuffer(const CVRowBuffer&) = delete;
    CVRowBuffer& operator=(const CVRowBuffer&) = delete;

    // Binds to the table (giving back any block held) and takes a block of its row store.
    void Bind(CVTableDescriptor* table);
    // A block of the row store without a table.
    void InitEmpty(CVRowStore* rows);
    void ReleaseBlock();

    CVTableDescriptor* Table() const { return table_; }
    uint8_t* Block() const { return block_; }
    uint16_t OwnerState() const { return cvGet16(block_); }
    uint16_t RowFlags() const { return cvGet16(block_ + 2); }
    void SetStatus(uint16_t ownerState, uint16_t rowFlags) {
        cvPut16(block_, ownerState);
        cvPut16(block_ + 2, rowFlags);
    }

    bool IsNull(uint16_t column) const { return table_->columns[column].Nullable() && NullBit(column); }
    // Where the column's NULL flag lies in a row block: its byte and the bit in that byte.
    static constexpr uint16_t NullByteOf(uint16_t column) { return static_cast<uint16_t>(4 + (column + 1) / 8); }
    static constexpr uint8_t NullMaskOf(uint16_t column) { return static_cast<uint8_t>(1u << ((column + 1) % 8)); }
    bool NullBit(uint16_t column) const { return (block_[NullByteOf(column)] & NullMaskOf(column)) != 0; }
    void SetNull(uint16_t column, bool flag) {
        uint8_t& byte = block_[NullByteOf(column)];
        const uint8_t mask = NullMaskOf(column);
        byte = flag ? (byte | mask) : (byte & static_cast<uint8_t>(~mask));
    }
    // As SetNull; NULL for a column that cannot be NULL posts -195 (column, table) and returns false.
    bool SetNullChecked(uint16_t column, bool flag);
    void SetAllNull(bool flag);
    uint8_t* ColumnData(uint16_t column) const { return block_ + table_->columns[column].valueOffset; }

    // Packs the row into image (or only counts with null) and returns the image length, slot list included.
    size_t Encode(uint8_t* image) const;
    // The image length Encode returns, computed from the values without packing them.
    size_t EncodedLength() const;
    // Stores the row as a new record of kind 0x10000 + table handle; its record id, 0 when no record could
    // be had (error posted).
    uint32_t StoreImage() const;
    // Unpacks the first n storage positions (kCVAllColumns or above the count: all) of an image of
    // imageLength bytes; the long columns' references are taken from the slot list. Returns the bytes
    // consumed before the slot list, or 0 with -305 posted when the image is damaged (it never reads past
    // imageLength). The positions flagged in skip (bit p for position p below 64) get their NULL flag but
    // keep their value slot as it was (cvUnpackRow).
    size_t Decode(const uint8_t* image, size_t* consumed, size_t imageLength, uint16_t n, uint64_t skip = 0);
    // Reads the record (in its cached page, or pinned and released), decodes it; false when it cannot be read
    // or is damaged.
    bool DecodeRecord(uint32_t recordId, uint16_t n, uint64_t skip = 0);
    // DecodeRecord of row rowId's record for a walk of one run of equal index keys that needs, of the first n
    // positions, only the integer column `column` anew (the block holds the run's keys already): its value
    // comes from the row cache's tie memo where that holds it, the rest of the block as it was.
    bool DecodeTie(uint32_t rowId, uint32_t recordId, uint16_t n, uint64_t skip, uint16_t column);
    // Where the last decode was DecodeRecord's read of the record's first positions from its cached page,
    // without skip: reads the positions after them up to n (skip as Decode takes it, bit p for position p) from
    // where that read stopped, the others kept as it read them. False, with nothing read, for any other record
    // or after any other decode: the caller then decodes the record as usual. Only for a reader whose row block
    // nothing else has written since (a scan's narrow read and its rest).
    bool ContinueRecord(uint32_t recordId, uint16_t n, uint64_t skip = 0);
    // The bytes of the VARCHAR at storage position `position` in the record, where they lie in its cached
    // page (cvRowImageText), to be read before the next call into the store; false where they cannot be had
    // so (a NULL, a page not cached, a record it cannot read that way): the record is then decoded as usual.
    bool PeekText(uint32_t recordId, uint16_t position, const uint8_t** text, size_t* length);
    // The column as an unsigned 64-bit number (integer types; false for NULL and other types).
    bool ColumnAsUint64(uint16_t column, uint64_t* value) const;

    // Fills a column the statement did not set from its default kind (NULL, autoincrement, global
    // autoincrement, current date, time, timestamp or UTC timestamp, a new UUID, or the default text
    // converted). A missing value of a column that cannot be NULL reports -195 (column, table), except in
    // mode 1, where it gets the zero value of its type. False when an error is set.
    bool ApplyColumnDefault(uint16_t column, int mode);
    // For an autoincrement or global-autoincrement column given a value: raises the table's counter to it
    // and decrements *counter (may be null). Other columns: nothing.
    void ApplyAutoIncrement(uint16_t column, uint32_t* counter);
    // Defaults for every column flagged in missing (one byte per column, cleared once filled), counters
    // raised for the others. Stops with false at the first failure.
    bool CompleteForInsert(uint8_t* missing, int mode);

  private:
    // Decode's walk from *place (the NULL bytes cleared before a walk from the start), leaving *place where it
    // stopped.
    size_t DecodeFrom(const uint8_t* image, size_t imageLength, uint16_t n, uint64_t skip, CVUnpackPlace* place);
    // DecodeRecord's and ContinueRecord's read of the record from *from (null: its start, the NULL bytes
    // cleared first), in its cached page where no long column is read, else pinned.
    bool ReadRecord(uint32_t recordId, uint16_t n, uint64_t skip, const CVUnpackPlace* from);

    CVTableDescriptor* table_ = nullptr;
    CVRowStore* rows_ = nullptr;
    uint8_t* block_ = nullptr;
    uint16_t recordFrame_ = 0;  // the cache frame that held the last record read: tried first
    uint32_t partialRecord_ = 0;  // ContinueRecord's record (0: none) and where its read stopped
    CVUnpackPlace partialPlace_;
};

// Loads row id's first n storage positions through the row cache, with its owner state and row flags in the
// block header. False when the row id has no directory entry or its record cannot be read.
bool cvRowFetch(CVRowBuffer* buffer, uint32_t rowId, uint16_t n);
// cvRowFetch for an index comparison, n at most the positions that hold the table's key columns: served by the
// row cache's key memo where it holds them (see CVRowCache.h).
bool cvRowFetchKeys(CVRowBuffer* buffer, uint32_t rowId, uint16_t n);
// The same for a row whose directory entry the caller has just read: its record address (non-zero), owner
// state and flags. The storage positions flagged in skip (bit p for position p below 64) need not be
// loaded: a read from the record leaves their value slots as they were (NULL flags set) and caches only the
// positions before the first of them; a cached row holding all n positions is copied whole.
bool cvRowFetchAt(CVRowBuffer* buffer, uint32_t rowId, uint16_t n, uint32_t address, uint8_t ownerState,
                  uint16_t rowFlags, uint64_t skip = 0);
// The record address of the row, its owner state and flags copied into the buffer's header (0 when free).
uint32_t cvRowDirGetInto(CVTableDescriptor* table, uint32_t rowId, CVRowBuffer* buffer);
// Copies one column's value and NULL flag between row blocks of the two tables; true when it was NULL.
bool cvCopyColumnValue(const CVRowBuffer& from, uint16_t fromColumn, CVRowBuffer* to, uint16_t toColumn);

// Foreign-key column copies. For each key column of the referenced index: from the referencing row (source)
// into a buffer of the referenced table (direction 0), or the other way (direction 1). Returns 1 when any
// copied value was NULL, else 0; -1 when the foreign key's referenced table or index is unknown.
int cvCopyForeignKey(const CVIndexDescriptor& foreignKey, CVRowBuffer* target, const CVRowBuffer& source,
                     int direction);
int cvForeignKeyToParentRow(const CVIndexDescriptor& foreignKey, CVRowBuffer* parent, const CVRowBuffer& child);
int cvParentKeyToForeignRow(const CVIndexDescriptor& foreignKey, CVRowBuffer* child, const CVRowBuffer& parent);
