// The row image: the stored byte form of one row. A bit vector (null flags, signs, bit values), then the
// columns in storage order packed per type with 7-bit variable-length integers, and for tables with long
// columns a trailing slot list of 8-byte long-value references closed by a count byte.
//
// The cursors work on caller memory and never allocate. Reading checks every byte against the end of the
// image: a damaged image sets the cursor's `bad` flag and reads zeros, never beyond the end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVUnpackPlace.h"

struct CVTableDescriptor;

// Packing cursor. out == nullptr is counting mode: nothing is written, bytes and slots are counted.
struct CVPackCursor {
    uint8_t* out = nullptr;
    uint8_t* bits = nullptr;
    uint16_t bit = 0;
    uint32_t bytes = 0;  // starts at the bit-vector size
    uint16_t slots = 0;

    // Over an image buffer (or none) for a table whose bit vector has bitBytes bytes; clears the vector's
    // last byte.
    void Start(uint8_t* image, uint16_t bitBytes);
    // Inline: every stored row is packed through these.
    void PutBit(bool set) {
        if (bits) {
            const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
            if (set) {
                bits[bit >> 3] |= mask;
            } else {
                bits[bit >> 3] &= static_cast<uint8_t>(~mask);
            }
        }
        ++bit;
    }
    void PutByte(uint8_t b) {
        if (out) {
            *out++ = b;
        }
        ++bytes;
    }
    void PutBytes(const uint8_t* p, size_t n) {
        if (out) {
            std::memcpy(out, p, n);
            out += n;
        }
        bytes += static_cast<uint32_t>(n);
    }
    void PutVarint(uint64_t v) {
        while (v >= 0x80) {
            PutByte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        PutByte(static_cast<uint8_t>(v));
    }
    void PutSigned(int64_t v) {  // sign bit, then the magnitude
        PutBit(v < 0);
        // The magnitude of the most negative value is its own bit pattern as an unsigned number.
        PutVarint(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    }
    void PutBigEndian(uint64_t v, unsigned width);
    void CountSlot() { ++slots; }  // a long value: an entry of the slot list, no bytes here
};

// A varint at pos whose maxBytes bytes all lie inside the image, read without a test against the end per byte
// (with at most 10 bytes every group of seven bits shifts by less than 64); pos moves past it.
inline uint64_t cvVarintInside(const uint8_t*& pos, unsigned maxBytes) {
    uint64_t v = 0;
    unsigned shift = 0;
    const uint8_t* const last = pos + maxBytes - 1;
    for (const uint8_t* p = pos;; ++p, shift += 7) {
        const uint8_t b = *p;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b < 0x80 || p == last) {
            pos = p + 1;
            return v;
        }
    }
}

struct CVReadCursor {
    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;
    const uint8_t* bits = nullptr;
    uint64_t word = 0;       // the bit vector's first bytes, bit i of the vector at bit i
    uint32_t wordBits = 0;   // the bits word holds
    uint32_t bit = 0;
    uint16_t bitBytes = 0;
    uint16_t slots = 0;
    bool bad = false;

    void Start(const uint8_t* image, size_t length, uint16_t bitVectorBytes) {
        bits = image;
        end = image + length;
        bit = 0;
        slots = 0;
        bad = length < bitVectorBytes;
        pos = bad ? end : image + bitVectorBytes;
        // A damaged image has no bits to read.
        bitBytes = bad ? 0 : bitVectorBytes;
        const uint32_t wordBytes = bitBytes < sizeof word ? bitBytes : sizeof word;
        word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (length >= sizeof word) {
                // One load: the bytes past the vector are the image's own, and no bit of theirs is read.
                std::memcpy(&word, image, sizeof word);
                wordBits = 8 * wordBytes;
                return;
            }
        }
        for (uint32_t i = 0; i < wordBytes; ++i) {
            word |= static_cast<uint64_t>(image[i]) << (8 * i);
        }
        wordBits = 8 * wordBytes;
    }
    // Inline: row decoding reads every column through these.
    bool GetBit() {
        const uint32_t i = bit++;
        if (i < wordBits) {
            return (word >> i) & 1;
        }
        if ((i >> 3) >= bitBytes) {
            bad = true;
            return false;
        }
        return (bits[i >> 3] >> (i & 7)) & 1;
    }
    uint8_t GetByte() {
        if (pos >= end) {
            bad = true;
            return 0;
        }
        return *pos++;
    }
    // Copies n bytes (zeros and bad when the image ends first).
    void GetBytes(uint8_t* p, size_t n) {
        if (static_cast<size_t>(end - pos) < n) {
            bad = true;
            std::memset(p, 0, n);
            pos = end;
            return;
        }
        std::memcpy(p, pos, n);
        pos += n;
    }
    void Skip(size_t n) {
        if (static_cast<size_t>(end - pos) < n) {
            bad = true;
            pos = end;
            return;
        }
        pos += n;
    }
    // maxBytes 5 for 8-, 16- and 32-bit targets, 10 for 64-bit; bits beyond the target are dropped by the
    // caller's cast.
    uint64_t GetVarint(unsigned maxBytes) {
        // Most stored numbers are below 128: one byte.
        if (pos < end && *pos < 0x80) {
            return *pos++;
        }
        if (static_cast<size_t>(end - pos) < maxBytes) {
            return GetVarintNearEnd(maxBytes);
        }
        return cvVarintInside(pos, maxBytes);
    }
    int64_t GetSigned(unsigned maxBytes, unsigned width) {
        const bool negative = GetBit();
        uint64_t magnitude = GetVarint(maxBytes);
        if (width < 64) {
            magnitude &= (uint64_t{1} << width) - 1;
        }
        return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    }
    uint64_t GetBigEndian(unsigned width) {
        uint64_t v = 0;
        constexpr unsigned kDoubleWidth = 8;
        if (width == kDoubleWidth && static_cast<size_t>(end - pos) >= kDoubleWidth) {
            std::memcpy(&v, pos, kDoubleWidth);
            pos += kDoubleWidth;
            return __builtin_bswap64(v);
        }
        if (static_cast<size_t>(end - pos) >= width) {
            for (unsigned i = 0; i < width; ++i) {
                v = (v << 8) | pos[i];
            }
            pos += width;
            return v;
        }
        for (unsigned i = 0; i < width; ++i) {
            v = (v << 8) | GetByte();
        }
        return v;
    }
    size_t Consumed(const uint8_t* start) const { return static_cast<size_t>(pos - start); }

  private:
    // GetVarint where the image may end inside the varint: each byte read is checked.
    uint64_t GetVarintNearEnd(unsigned maxBytes) {
        uint64_t v = 0;
        for (unsigned i = 0; i < maxBytes; ++i) {
            const uint8_t b = GetByte();
            if (7 * i < 64) {
                v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            }
            if (b < 0x80) {
                break;
            }
        }
        return v;
    }
};

// Packs one value of a data type from its row-block slot (the value only: no null bit). Long columns pack
// nothing and count a slot entry.
void cvPackValue(CVPackCursor* cursor, unsigned type, uint16_t declaredSize, const uint8_t* slot);
// The bytes cvPackValue writes for one value (its bits aside), counting a long value's slot into *slots.
size_t cvPackedValueLength(unsigned type, const uint8_t* slot, uint16_t* slots);
// The row image's bytes before its slot list, measured from the row block (long columns counted into
// *slotCount), and packed into image (room for them; a table without long columns only): the same bytes as
// packing value by value through CVPackCursor, the bit vector's unused bits zero.
size_t cvPackedRowLength(const CVTableDescriptor* table, const uint8_t* block, uint16_t* slotCount);
size_t cvPackRowData(const CVTableDescriptor* table, const uint8_t* block, uint8_t* image);
// Unpacks one value into its row-block slot of the type's storage size. A varchar or binary whose stored
// length exceeds the declared size is damage (bad set).
void cvUnpackValue(CVReadCursor* cursor, unsigned type, uint16_t declaredSize, uint8_t* slot);
// Unpacks the first count storage positions of a row image's data (dataLength bytes, the slot list left
// out) into a row block of the table whose NULL bytes are clear, setting the NULL bits of the columns
// stored as NULL. Returns false when the image is damaged (the positions after the damage are left as they
// are); else the bytes read through *consumed. A position p below 64 whose bit p is set in skip is walked
// past (checked as when it is stored, its NULL bit set) with its value slot left as it was: a scan that
// reads only some of the columns need not copy the others.
bool cvUnpackRow(const CVTableDescriptor* table, const uint8_t* image, size_t dataLength, uint16_t count,
                 uint8_t* block, size_t* consumed, uint64_t skip = 0);
// cvUnpackRow from *place (a place an earlier walk of the same image left, or the start), leaving in *place where
// it stopped; bit 0 of skip stands for the place's position. Where the image is damaged, or *place is not one of
// this image, false.
bool cvUnpackRowFrom(const CVTableDescriptor* table, const uint8_t* image, size_t dataLength, uint16_t count,
                     uint8_t* block, CVUnpackPlace* place, uint64_t skip = 0);
// The bytes of the VARCHAR at storage position `position` of a row image of length bytes (slot list included)
// where they lie in the image, as cvUnpackRow would copy them into the slot: a test of the one column made
// before the row is decoded. False (nothing found) for a NULL, another type, a position before it that the
// walk past it would read the slow way, or a damaged image: the row is then decoded as usual.
bool cvRowImageText(const CVTableDescriptor* table, const uint8_t* image, size_t length, uint16_t position,
                    const uint8_t** text, size_t* textLength);
// True for the types that own a bit in the bit vector besides the null bit.
bool cvTypeHasImageBit(unsigned type);

// Length of the image without its slot list; 0 when the count byte claims more entries than the image holds
// (a damaged image).
size_t cvRowDataLength(const CVTableDescriptor* table, const uint8_t* image, size_t length);
size_t cvRowImageLength(const CVTableDescriptor* table, size_t dataLength, unsigned slotCount);

// Reader and writer of the slot list at the end of an image, in memory or on a pinned record. Never owns
// the image; holds a record pin only while open.
class CVSlotList {
  public:
    CVSlotList() = default;
    ~CVSlotList() { Release(); }
    CVSlotList(const CVSlotList&) = delete;
    CVSlotList& operator=(const CVSlotList&) = delete;

    // Releases a pinned record (the position is kept for PinPage).
    void Release();
    // Writing mode on a stored image: pins the record for writing and writes n into its last byte. False
    // (error posted) when the record cannot be pinned or is too short for n entries.
    bool CreateOnPage(CVStore* store, unsigned n, uint32_t recordId);
    // Pins the list's record again; the entry last returned by Next (8 bytes before the first entry when
    // Next was not called yet), or null when the record cannot be pinned or no longer holds the list.
    uint8_t* PinPage();
    // Writing over a buffer in memory holding an image of length L.
    void CreateInBuffer(unsigned n, uint8_t* image, size_t length);
    // Reading mode over an image in memory. False when the count byte does not fit the image (damage).
    bool AttachRow(const uint8_t* image, size_t length);
    // Reading mode on the stored image of a table with long columns: true when the list has entries.
    bool OpenPage(CVStore* store, const CVTableDescriptor* table, uint32_t recordId);
    // The next entry, or null after the last.
    uint8_t* Next();
    unsigned Count() const { return count_; }

  private:
    bool Place(uint8_t* image, size_t length);

    unsigned count_ = 0;
    unsigned next_ = 0;
    uint8_t* first_ = nullptr;
    uint8_t* image_ = nullptr;
    uint32_t recordId_ = 0;
    CVStore* store_ = nullptr;
    CVRecordHandle record_;
    size_t length_ = 0;
    bool writing_ = false;
};
