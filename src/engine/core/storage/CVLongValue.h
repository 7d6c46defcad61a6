// Long values: byte strings too long for a row, kept as a chain of records of the page cache and read and
// written through CVLongValueStream. A row refers to a value by an 8-byte reference (u32 record id of the
// first record, 0 for an empty value; u32 total length). Several rows may share a value: the first record
// holds a reference count.
//
// Record layout: bytes 0-3 link (next record id; 0 in the last record of a finished value; 0x80000000 in a
// last record not yet trimmed), byte 4 of the first record the reference count, then data. In an untrimmed
// record the last byte gives the data end: bytes in use after the link word for records up to 255 bytes,
// the unused bytes at the end for longer ones.
//
// A stream belongs to one request at a time (engine mutex held); failures are posted (-1107 too many
// references; -305 a damaged chain; the page cache's own errors) and end the operation with 0 or false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/core/storage/CVStore.h"

constexpr uint32_t kCVLongLinkUntrimmed = 0x80000000u;
constexpr uint32_t kCVLongReferenceSize = 8;
constexpr uint32_t kCVLongReferenceLength = 4;    // offset of the total length in a reference
constexpr uint32_t kCVLongLinkSize = 4;           // the link word that opens every record
constexpr uint32_t kCVLongRefCountByte = 4;       // the reference count in the first record
constexpr uint32_t kCVLongFirstDataStart = 5;     // data after link and reference count
constexpr uint32_t kCVLongShortRecord = 255;      // up to this size a trailer counts used bytes, beyond it unused ones

struct CVLongValuePosition {
    uint32_t position = 0;
    uint32_t recordId = 0;
    uint32_t offset = 0;
};

inline uint32_t cvLongValueFirst(const uint8_t* reference) {
    return cvGet32(reference);
}
inline uint32_t cvLongValueLength(const uint8_t* reference) {
    return cvGet32(reference + kCVLongReferenceLength);
}

// Whether the reference's length can be its value's: the value's records lie in the pages of the database's files,
// so it is never longer than they are. A longer one is a damaged reference: -305 (record damaged) is posted and the
// answer is false, so that nothing is allocated for the length a damaged file gives.
[[nodiscard]] bool cvLongValueLengthFits(const CVStore* store, const uint8_t* reference);

class CVLongValueStream {
  public:
    // A closed stream over the 8-byte reference (owned by the caller, e.g. inside a row buffer). clusterKey: the
    // owning table's, under which the records it writes are grouped when the database asks for it.
    CVLongValueStream(CVStore* store, uint8_t* reference, uint16_t objectHandle, uint16_t clusterKey = 0);
    ~CVLongValueStream();
    CVLongValueStream(const CVLongValueStream&) = delete;
    CVLongValueStream& operator=(const CVLongValueStream&) = delete;

    void Clear();
    // Positioned before the chain that starts at recordId.
    void InitAtPage(uint32_t recordId);
    // Starts a new value in writing mode; the reference becomes (0, 0).
    void Create(int16_t temporaryOwner);
    [[nodiscard]] bool OpenForRead(const CVLongValuePosition* saved);
    [[nodiscard]] bool OpenForWrite(const CVLongValuePosition* saved);
    // Walks to the last record, adding up the data, and pins it for writing.
    [[nodiscard]] bool OpenForAppend();
    void GetPosition(CVLongValuePosition* out) const;
    void Close();
    void ReleasePage();
    // Drop and take back the pin without losing the position (around waits that release the engine mutex).
    void Unpin() { ReleasePage(); }
    [[nodiscard]] bool Repin() { return current_ == 0 || PinCurrent(writing_); }

    // Writes n bytes (pieces of at most 65535); returns the bytes written (short when no record can be had).
    size_t Write(const void* bytes, size_t n);
    // Makes up to n contiguous bytes writable at Reserved(); returns how many.
    uint32_t Reserve(uint32_t n, bool exact);
    uint8_t* Reserved() const;
    void Advance(uint32_t n);
    // Trims the last record to the bytes used, sets its link to 0 and releases it.
    [[nodiscard]] bool Finish();

    // Reads (or skips, with a null buffer) up to n bytes; returns the bytes read.
    size_t Read(void* buffer, size_t n);
    const uint8_t* ReadSpan(uint32_t n, uint32_t* count);
    [[nodiscard]] bool HasMore();
    uint32_t BytesLeftInPage();
    [[nodiscard]] bool NextPage();

    [[nodiscard]] bool AdjustRefCount(int delta);
    [[nodiscard]] bool AddRef() { return AdjustRefCount(1); }
    // Drops one reference; the last one frees every record of the chain.
    [[nodiscard]] bool Release();

    uint32_t position() const { return position_; }

  private:
    [[nodiscard]] bool PinCurrent(bool write);
    uint32_t DataStart() const { return current_ == first() ? kCVLongFirstDataStart : kCVLongLinkSize; }
    uint32_t DataEnd();
    void WriteTrailer();
    uint32_t first() const { return cvLongValueFirst(reference_); }
    uint32_t KindId() const;

    CVStore* store_;
    uint8_t* reference_;
    uint16_t objectHandle_;
    uint16_t clusterKey_;
    int16_t temporaryOwner_ = -1;
    uint32_t current_ = 0;
    CVRecordHandle pin_;
    bool pinned_ = false;
    uint32_t position_ = 0;
    uint32_t offset_ = 0;
    bool writing_ = false;
    bool started_ = false;  // reading: positioned at the first record already
    uint64_t recordsEntered_ = 0;  // records followed since opened: bounded, so a looping chain ends
};

// The database check of one value: follows its chain to the end and compares the data bytes met with the
// length the reference records. records (may be null) collects the records of the chains checked so far,
// each marked whether a chain starts there: a chain that starts where another started is a value rows
// share (passed); a record met by two chains otherwise is damage. False with -305 (reason 12) when the
// lengths differ, the chain loops or meets another value's records, or a record is damaged.
using CVLongValueRecords = std::unordered_map<uint32_t, bool>;
[[nodiscard]] bool cvLongValueCheck(CVStore* store, const uint8_t* reference, CVLongValueRecords* records);
// Drops one reference of the value (frees it at 0).
[[nodiscard]] bool cvLongValueRelease(CVStore* store, uint16_t objectHandle, uint8_t* reference);
// Copies the chain into new records (same piece sizes, reference count 1) and points the reference at the
// copy. False when out of space (what was copied is freed again).
[[nodiscard]] bool cvLongValueCopy(CVStore* store, uint16_t objectHandle, uint8_t* reference);
