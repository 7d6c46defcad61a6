#include "engine/core/tables/CVRowImage.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

constexpr size_t kGeometryWkb = 21;
constexpr size_t kGeometryWkbOffset = 4;  // row-block slot: i32 spatial reference id, then the point

template <typename T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

bool cvTypeHasImageBit(unsigned type) {
    switch (type & 0x1F) {
        case kCVSmallint:
        case kCVInteger:
        case kCVGeometry:
        case kCVBigint:
        case kCVBit:
        case kCVTimestampTz:
            return true;
        default:
            return false;
    }
}

void CVPackCursor::Start(uint8_t* image, uint16_t bitBytes) {
    bits = image;
    out = image ? image + bitBytes : nullptr;
    bit = 0;
    bytes = bitBytes;
    slots = 0;
    if (image && bitBytes) {
        image[bitBytes - 1] = 0;
    }
}

void CVPackCursor::PutBigEndian(uint64_t v, unsigned width) {
    if (out && width == sizeof v) {
        // A double's bits: one byte-swapped store.
        const uint64_t be = __builtin_bswap64(v);
        std::memcpy(out, &be, sizeof be);
        out += sizeof be;
        bytes += sizeof be;
        return;
    }
    for (unsigned i = width; i-- > 0;) {
        PutByte(static_cast<uint8_t>(v >> (8 * i)));
    }
}

namespace {

// Bytes of a 7-bit variable-length integer: one per started group of seven bits, at least one.
size_t varintLength(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

size_t signedLength(int64_t v) {
    return varintLength(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
}

}  // namespace

namespace {

// Mirrors packValue byte for byte without writing: measuring a row costs no second pack.
[[gnu::always_inline]] inline size_t packedValueLength(unsigned type, const uint8_t* slot, uint16_t* slots) {
    constexpr size_t kFloatBytes = 4;
    constexpr size_t kDoubleBytes = 8;
    constexpr size_t kUniqueIdentifierBytes = 16;
    constexpr size_t kNumericHeadBytes = 2;  // digit count and sign/exponent byte
    constexpr size_t kGeometryHeadBytes = 2;  // the zero byte and the WKB length byte
    switch (type & 0x1F) {
        case kCVSmallint:
            return signedLength(load<int16_t>(slot));
        case kCVInteger:
            return signedLength(load<int32_t>(slot));
        case kCVBigint:
            return signedLength(load<int64_t>(slot));
        case kCVNumeric:
            return static_cast<size_t>(slot[0]) + kNumericHeadBytes;
        case kCVFloat:
            return kFloatBytes;
        case kCVDouble:
            return kDoubleBytes;
        case kCVDate:
            return varintLength(load<uint32_t>(slot));
        case kCVTimestampType:
        case kCVTime:
            return varintLength(load<uint32_t>(slot + 4)) + varintLength(load<uint32_t>(slot));
        case kCVTimestampTz: {
            const int16_t offset = load<int16_t>(slot + 8);
            return varintLength(offset < 0 ? 0u - static_cast<uint32_t>(offset) : static_cast<uint32_t>(offset)) +
                   varintLength(load<uint32_t>(slot + 4)) +
                   varintLength(static_cast<uint32_t>(load<uint32_t>(slot) - static_cast<uint32_t>(offset)));
        }
        case kCVVarchar:
        case kCVBinary: {
            const uint16_t length = load<uint16_t>(slot);
            return varintLength(length) + length;
        }
        case kCVUniqueIdentifier:
            return kUniqueIdentifierBytes;
        case kCVLongVarchar:
        case kCVLongBinary:
            ++*slots;
            return 0;
        case kCVGeometry:
            return signedLength(load<int32_t>(slot)) + kGeometryHeadBytes + kGeometryWkb;
        case kCVTinyint:
            return varintLength(slot[0]);
        case kCVUnsignedSmallint:
            return varintLength(load<uint16_t>(slot));
        case kCVUnsignedInt:
            return varintLength(load<uint32_t>(slot));
        case kCVUnsignedBigint:
            return varintLength(load<uint64_t>(slot));
        default:
            return 0;
    }
}

// Writes straight into an image that has room (its length measured first): no counting mode to test per
// byte. The same operations as CVPackCursor's.
struct ImageWriter {
    uint8_t* out = nullptr;
    uint8_t* bits = nullptr;
    uint16_t bit = 0;

    void PutBit(bool set) {
        bits[bit >> 3] |= static_cast<uint8_t>((set ? 1u : 0u) << (bit & 7));
        ++bit;
    }
    void PutByte(uint8_t b) { *out++ = b; }
    void PutBytes(const uint8_t* p, size_t n) {
        std::memcpy(out, p, n);
        out += n;
    }
    void PutVarint(uint64_t v) {
        while (v >= 0x80) {
            PutByte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        PutByte(static_cast<uint8_t>(v));
    }
    void PutSigned(int64_t v) {
        PutBit(v < 0);
        PutVarint(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    }
    void PutBigEndian(uint64_t v, unsigned width) {
        if (width == sizeof v) {
            const uint64_t be = __builtin_bswap64(v);
            std::memcpy(out, &be, sizeof be);
            out += sizeof be;
            return;
        }
        for (unsigned i = width; i-- > 0;) {
            PutByte(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void CountSlot() {}
};

// The one packing of a value, for either cursor.
template <typename Cursor>
[[gnu::always_inline]] inline void packValue(Cursor* c, unsigned type, const uint8_t* slot) {
    switch (type & 0x1F) {
        case kCVSmallint:
            c->PutSigned(load<int16_t>(slot));
            break;
        case kCVInteger:
            c->PutSigned(load<int32_t>(slot));
            break;
        case kCVBigint:
            c->PutSigned(load<int64_t>(slot));
            break;
        case kCVNumeric: {
            const uint8_t n = slot[0];
            c->PutBytes(slot, static_cast<size_t>(n) + 2);
            break;
        }
        case kCVFloat: {
            uint32_t bitsOf = load<uint32_t>(slot);
            c->PutBigEndian(bitsOf, 4);
            break;
        }
        case kCVDouble:
            c->PutBigEndian(load<uint64_t>(slot), 8);
            break;
        case kCVDate:
            c->PutVarint(load<uint32_t>(slot));
            break;
        case kCVTimestampType:
        case kCVTime:
            c->PutVarint(load<uint32_t>(slot + 4));
            c->PutVarint(load<uint32_t>(slot));
            break;
        case kCVTimestampTz: {
            const int16_t offset = load<int16_t>(slot + 8);
            c->PutBit(offset < 0);
            c->PutVarint(offset < 0 ? 0u - static_cast<uint32_t>(offset) : static_cast<uint32_t>(offset));
            c->PutVarint(load<uint32_t>(slot + 4));
            // Stored in UTC: minus the offset, added in minutes (wrapping like the minute word does).
            c->PutVarint(static_cast<uint32_t>(load<uint32_t>(slot) - static_cast<uint32_t>(offset)));
            break;
        }
        case kCVVarchar:
        case kCVBinary: {
            const uint16_t length = load<uint16_t>(slot);
            c->PutVarint(length);
            c->PutBytes(slot + 2, length);
            break;
        }
        case kCVUniqueIdentifier:
            c->PutBytes(slot + 2, 16);
            break;
        case kCVLongVarchar:
        case kCVLongBinary:
            c->CountSlot();
            break;
        case kCVGeometry:
            c->PutSigned(load<int32_t>(slot));
            c->PutByte(0);
            c->PutByte(static_cast<uint8_t>(kGeometryWkb));
            c->PutBytes(slot + kGeometryWkbOffset, kGeometryWkb);
            break;
        case kCVTinyint:
            c->PutVarint(slot[0]);
            break;
        case kCVUnsignedSmallint:
            c->PutVarint(load<uint16_t>(slot));
            break;
        case kCVUnsignedInt:
            c->PutVarint(load<uint32_t>(slot));
            break;
        case kCVUnsignedBigint:
            c->PutVarint(load<uint64_t>(slot));
            break;
        case kCVBit:
            c->PutBit(slot[0] != 0);
            break;
        default:
            break;
    }
}

bool nullInBlock(const uint8_t* block, uint16_t column) {
    constexpr size_t kNullBytesAt = 4;  // after the block's owner state and row flags
    const unsigned bit = column + 1u;
    return (block[kNullBytesAt + bit / 8] >> (bit % 8)) & 1;
}

}  // namespace

size_t cvPackedValueLength(unsigned type, const uint8_t* slot, uint16_t* slots) {
    return packedValueLength(type, slot, slots);
}

void cvPackValue(CVPackCursor* c, unsigned type, uint16_t declaredSize, const uint8_t* slot) {
    (void)declaredSize;
    packValue(c, type, slot);
}

size_t cvPackedRowLength(const CVTableDescriptor* table, const uint8_t* block, uint16_t* slotCount) {
    size_t bytes = table->bitVectorBytes;
    uint16_t slots = 0;
    for (const CVStorageSlot& s : table->storageSlots) {
        if (!(s.nullable && nullInBlock(block, s.number))) {
            bytes += packedValueLength(s.type, block + s.valueOffset, &slots);
        }
    }
    *slotCount = slots;
    return bytes;
}

size_t cvPackRowData(const CVTableDescriptor* table, const uint8_t* block, uint8_t* image) {
    // Every bit is set by OR, so the vector starts cleared (its unused bits end up zero).
    std::memset(image, 0, table->bitVectorBytes);
    ImageWriter w{image + table->bitVectorBytes, image, 0};
    for (const CVStorageSlot& s : table->storageSlots) {
        if (s.nullable) {
            const bool null = nullInBlock(block, s.number);
            w.PutBit(null);
            if (null) {
                continue;
            }
        }
        packValue(&w, s.type, block + s.valueOffset);
    }
    return static_cast<size_t>(w.out - image);
}

namespace {

// The body of cvUnpackValue, inlined into the row loop: a row's decoding is mostly this switch.
[[gnu::always_inline]] inline void unpackValue(CVReadCursor* c, unsigned type, uint16_t declaredSize,
                                               uint8_t* slot) {
    switch (type & 0x1F) {
        case kCVSmallint:
            store<int16_t>(slot, static_cast<int16_t>(c->GetSigned(5, 16)));
            break;
        case kCVInteger:
            store<int32_t>(slot, static_cast<int32_t>(c->GetSigned(5, 32)));
            break;
        case kCVBigint:
            store<int64_t>(slot, c->GetSigned(10, 64));
            break;
        case kCVNumeric: {
            const size_t capacity = cvTypeStorageSize(kCVNumeric, declaredSize);
            const uint8_t n = c->GetByte();
            if (static_cast<size_t>(n) + 2 > capacity) {
                c->bad = true;
                std::memset(slot, 0, capacity);
                return;
            }
            slot[0] = n;
            c->GetBytes(slot + 1, static_cast<size_t>(n) + 1);
            break;
        }
        case kCVFloat:
            store<uint32_t>(slot, static_cast<uint32_t>(c->GetBigEndian(4)));
            break;
        case kCVDouble:
            store<uint64_t>(slot, c->GetBigEndian(8));
            break;
        case kCVDate:
            store<uint32_t>(slot, static_cast<uint32_t>(c->GetVarint(5)));
            store<uint32_t>(slot + 4, 0);
            store<uint32_t>(slot + 8, 0);
            break;
        case kCVTimestampType:
        case kCVTime: {
            const uint32_t micros = static_cast<uint32_t>(c->GetVarint(5));
            store<uint32_t>(slot, static_cast<uint32_t>(c->GetVarint(5)));
            store<uint32_t>(slot + 4, micros);
            store<uint32_t>(slot + 8, 0);
            break;
        }
        case kCVTimestampTz: {
            const int16_t offset = static_cast<int16_t>(c->GetSigned(5, 16));
            const uint32_t micros = static_cast<uint32_t>(c->GetVarint(5));
            const uint32_t utc = static_cast<uint32_t>(c->GetVarint(5));
            store<uint32_t>(slot, utc + static_cast<uint32_t>(offset));
            store<uint32_t>(slot + 4, micros);
            store<int16_t>(slot + 8, offset);
            store<uint16_t>(slot + 10, 0);
            break;
        }
        case kCVVarchar:
        case kCVBinary: {
            const uint64_t length = c->GetVarint(5);
            if (length > declaredSize) {
                c->bad = true;
                store<uint16_t>(slot, 0);
                return;
            }
            store<uint16_t>(slot, static_cast<uint16_t>(length));
            c->GetBytes(slot + 2, static_cast<size_t>(length));
            break;
        }
        case kCVUniqueIdentifier:
            store<uint16_t>(slot, 16);
            c->GetBytes(slot + 2, 16);
            break;
        case kCVLongVarchar:
        case kCVLongBinary:
            ++c->slots;
            break;
        case kCVGeometry: {
            store<int32_t>(slot, static_cast<int32_t>(c->GetSigned(5, 32)));
            c->GetByte();
            const uint64_t length = c->GetVarint(5);
            if (length == kGeometryWkb) {
                c->GetBytes(slot + kGeometryWkbOffset, kGeometryWkb);
            } else {
                std::memset(slot + kGeometryWkbOffset, 0, kGeometryWkb);
                c->Skip(static_cast<size_t>(length));
            }
            break;
        }
        case kCVTinyint:
            slot[0] = static_cast<uint8_t>(c->GetVarint(5));
            break;
        case kCVUnsignedSmallint:
            store<uint16_t>(slot, static_cast<uint16_t>(c->GetVarint(5)));
            break;
        case kCVUnsignedInt:
            store<uint32_t>(slot, static_cast<uint32_t>(c->GetVarint(5)));
            break;
        case kCVUnsignedBigint:
            store<uint64_t>(slot, c->GetVarint(10));
            break;
        case kCVBit:
            slot[0] = c->GetBit() ? 1 : 0;
            break;
        default:
            break;
    }
}

}  // namespace

void cvUnpackValue(CVReadCursor* c, unsigned type, uint16_t declaredSize, uint8_t* slot) {
    unpackValue(c, type, declaredSize, slot);
}

namespace {

constexpr size_t kNullBytesAt = 4;  // after the block's owner state and row flags
constexpr unsigned kNarrowVarintBytes = 5;
constexpr unsigned kWideVarintBytes = 10;
constexpr size_t kNumericSlotExtra = 3;  // a numeric slot: digit bytes of its precision plus three

void setNullBit(uint8_t* block, const CVStorageSlot& s) {
    const unsigned bit = s.number + 1u;
    block[kNullBytesAt + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

// The state of a row's decoding that the common column types are read with directly: the image position and
// the bit vector as a word. Where a value may be damaged or its bytes may reach the image's end, the column
// goes through the cursor instead, from where it started.
struct RowWalk {
    const uint8_t* pos;
    const uint8_t* end;
    uint64_t word;
    uint32_t wordBits;
    uint32_t bit;

    bool HasBits(uint32_t n) const { return bit + n <= wordBits; }
    bool TakeBit() { return (word >> bit++) & 1; }
    // A varint read as CVReadCursor::GetVarint reads one lying wholly inside the image; false (nothing read)
    // when its bytes might reach the end.
    bool Varint(unsigned maxBytes, uint64_t* value) {
        if (pos < end && *pos < 0x80) {
            *value = *pos++;
            return true;
        }
        if (static_cast<size_t>(end - pos) < maxBytes) {
            return false;
        }
        // Two and three bytes (row ids, keys, dates) unrolled: every form is at least five bytes long, so
        // neither is the longest one.
        assert(maxBytes >= kNarrowVarintBytes);
        const uint64_t b0 = pos[0] & 0x7F;
        if (pos[1] < 0x80) {
            *value = b0 | static_cast<uint64_t>(pos[1]) << 7;
            pos += 2;
            return true;
        }
        if (pos[2] < 0x80) {
            *value = b0 | static_cast<uint64_t>(pos[1] & 0x7F) << 7 | static_cast<uint64_t>(pos[2]) << 14;
            pos += 3;
            return true;
        }
        *value = cvVarintInside(pos, maxBytes);
        return true;
    }
    // As CVReadCursor::GetSigned.
    bool Signed(unsigned maxBytes, unsigned width, int64_t* value) {
        if (!HasBits(1)) {
            return false;
        }
        const bool negative = TakeBit();
        uint64_t magnitude = 0;
        if (!Varint(maxBytes, &magnitude)) {
            return false;
        }
        if (width < 64) {
            magnitude &= (uint64_t{1} << width) - 1;
        }
        *value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
        return true;
    }
};

// Copies a text's length bytes from the image into its slot. Most texts are codes and keys of a few bytes:
// where both the slot (room bytes) and the image (available bytes) hold 16 bytes, those are copied in two
// fixed moves instead of a call; the slot's bytes past the length carry no meaning.
[[gnu::always_inline]] inline void copyText(uint8_t* slot, size_t room, const uint8_t* from, size_t available,
                                            size_t length) {
    constexpr size_t kShort = 2 * sizeof(uint64_t);
    if (length <= kShort && room >= kShort && available >= kShort) {
        uint64_t low = 0;
        uint64_t high = 0;
        std::memcpy(&low, from, sizeof low);
        std::memcpy(&high, from + sizeof low, sizeof high);
        std::memcpy(slot, &low, sizeof low);
        std::memcpy(slot + sizeof low, &high, sizeof high);
        return;
    }
    std::memcpy(slot, from, length);
}

// One column read the direct way (Store) or walked past without storing its value (its NULL bit is set all the
// same), or false with nothing stored (the walk then goes back to where the column started and reads it through
// the cursor, storing it: for a skipped column harmless, only slower). Both make the same checks, so that a
// damaged image is refused whether or not the column is wanted.
// With MarkNull false (a look at the image that fills no row block) a NULL sets no bit: block may be null.
template <bool Store, bool MarkNull = true>
[[gnu::always_inline]] inline bool walkDirect(RowWalk* w, const CVStorageSlot& s, uint8_t* block) {
    if (s.nullable) {
        if (!w->HasBits(1)) {
            return false;
        }
        if (w->TakeBit()) {
            if constexpr (MarkNull) {
                setNullBit(block, s);
            }
            return true;
        }
    }
    // Only a walk that stores a value has a slot (a look at the image has no block).
    uint8_t* slot = nullptr;
    if constexpr (Store) {
        slot = block + s.valueOffset;
    }
    switch (s.type & 0x1F) {
        case kCVSmallint: {
            int64_t v = 0;
            if (!w->Signed(kNarrowVarintBytes, 16, &v)) {
                return false;
            }
            if constexpr (Store) {
                store<int16_t>(slot, static_cast<int16_t>(v));
            }
            return true;
        }
        case kCVInteger: {
            int64_t v = 0;
            if (!w->Signed(kNarrowVarintBytes, 32, &v)) {
                return false;
            }
            if constexpr (Store) {
                store<int32_t>(slot, static_cast<int32_t>(v));
            }
            return true;
        }
        case kCVBigint: {
            int64_t v = 0;
            if (!w->Signed(kWideVarintBytes, 64, &v)) {
                return false;
            }
            if constexpr (Store) {
                store<int64_t>(slot, v);
            }
            return true;
        }
        case kCVTinyint:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint: {
            const unsigned type = s.type & 0x1F;
            uint64_t v = 0;
            if (!w->Varint(type == kCVUnsignedBigint ? kWideVarintBytes : kNarrowVarintBytes, &v)) {
                return false;
            }
            if constexpr (Store) {
                if (type == kCVTinyint) {
                    slot[0] = static_cast<uint8_t>(v);
                } else if (type == kCVUnsignedSmallint) {
                    store<uint16_t>(slot, static_cast<uint16_t>(v));
                } else if (type == kCVUnsignedInt) {
                    store<uint32_t>(slot, static_cast<uint32_t>(v));
                } else {
                    store<uint64_t>(slot, v);
                }
            }
            return true;
        }
        case kCVBit: {
            if (!w->HasBits(1)) {
                return false;
            }
            const bool set = w->TakeBit();
            if constexpr (Store) {
                slot[0] = set ? 1 : 0;
            }
            return true;
        }
        case kCVDate: {
            uint64_t v = 0;
            if (!w->Varint(kNarrowVarintBytes, &v)) {
                return false;
            }
            if constexpr (Store) {
                store<uint32_t>(slot, static_cast<uint32_t>(v));
                store<uint32_t>(slot + 4, 0);
                store<uint32_t>(slot + 8, 0);
            }
            return true;
        }
        case kCVNumeric: {
            // A length byte n, then n + 1 bytes, within the slot's capacity and the image.
            const size_t capacity = cvNumericSizePrecision(s.size) / 2 + kNumericSlotExtra;
            if (w->pos >= w->end) {
                return false;
            }
            const size_t n = *w->pos;
            if (n + 2 > capacity || static_cast<size_t>(w->end - w->pos) < n + 2) {
                return false;
            }
            if constexpr (Store) {
                slot[0] = static_cast<uint8_t>(n);
                std::memcpy(slot + 1, w->pos + 1, n + 1);
            }
            w->pos += n + 2;
            return true;
        }
        case kCVDouble: {
            uint64_t v = 0;
            if (static_cast<size_t>(w->end - w->pos) < sizeof v) {
                return false;
            }
            if constexpr (Store) {
                std::memcpy(&v, w->pos, sizeof v);
                if constexpr (std::endian::native == std::endian::little) {
                    v = __builtin_bswap64(v);
                }
                store<uint64_t>(slot, v);
            }
            w->pos += sizeof v;
            return true;
        }
        case kCVVarchar:
        case kCVBinary: {
            uint64_t length = 0;
            if (!w->Varint(kNarrowVarintBytes, &length) || length > s.size ||
                static_cast<size_t>(w->end - w->pos) < length) {
                return false;
            }
            if constexpr (Store) {
                store<uint16_t>(slot, static_cast<uint16_t>(length));
                copyText(slot + 2, s.size, w->pos, static_cast<size_t>(w->end - w->pos), static_cast<size_t>(length));
            }
            w->pos += length;
            return true;
        }
        default:
            return false;
    }
}

// The row walk, with or without positions to walk past: the plain one keeps its loop as lean as before. It starts
// at *place (the row's first position, or where an earlier walk of the same image stopped) and leaves there
// where it stopped.
template <bool Skipping>
bool unpackRowWith(const CVTableDescriptor* table, const uint8_t* image, size_t dataLength, uint16_t count,
                   uint8_t* block, CVUnpackPlace* place, uint64_t skip) {
    CVReadCursor c;
    c.Start(image, dataLength, table->bitVectorBytes);
    if (place->position != 0 && !c.bad) {
        // A place another image's walk left is refused, not followed.
        if (place->offset < table->bitVectorBytes || place->offset > dataLength || place->bit > 8u * c.bitBytes) {
            return false;
        }
        c.pos = image + place->offset;
        c.bit = place->bit;
    }
    const CVStorageSlot* const slots = table->storageSlots.data();
    const size_t n = std::min<size_t>(count, table->storageSlots.size());
    // Only the bits the word holds are read directly; a longer vector's later bits come through the cursor.
    RowWalk w{c.pos, c.end, c.word, c.wordBits, c.bit};
    const CVStorageSlot* const stop = c.bad ? slots : slots + n;
    const CVStorageSlot* s = slots + std::min<size_t>(place->position, n);
    for (; s < stop; ++s) {
        const RowWalk before = w;
        if constexpr (Skipping) {
            // Bit 0 of skip stands for the position at hand; the positions from 64 on are all stored.
            const bool pass = (skip & 1) != 0;
            skip >>= 1;
            if (pass ? walkDirect<false>(&w, *s, block) : walkDirect<true>(&w, *s, block)) {
                continue;
            }
        } else {
            if (walkDirect<true>(&w, *s, block)) {
                continue;
            }
        }
        w = before;
        c.pos = w.pos;
        c.bit = w.bit;
        if (s->nullable && c.GetBit()) {
            setNullBit(block, *s);
        } else {
            unpackValue(&c, s->type, s->size, block + s->valueOffset);
        }
        w.pos = c.pos;
        w.bit = c.bit;
        if (c.bad) {
            break;
        }
    }
    c.pos = w.pos;
    place->position = static_cast<uint16_t>(s - slots);
    place->offset = static_cast<uint32_t>(c.Consumed(image));
    place->bit = w.bit;
    return !c.bad;
}

}  // namespace

bool cvUnpackRowFrom(const CVTableDescriptor* table, const uint8_t* image, size_t dataLength, uint16_t count,
                     uint8_t* block, CVUnpackPlace* place, uint64_t skip) {
    return skip == 0 ? unpackRowWith<false>(table, image, dataLength, count, block, place, 0)
                     : unpackRowWith<true>(table, image, dataLength, count, block, place, skip);
}

bool cvUnpackRow(const CVTableDescriptor* table, const uint8_t* image, size_t dataLength, uint16_t count,
                 uint8_t* block, size_t* consumed, uint64_t skip) {
    CVUnpackPlace place;
    const bool ok = cvUnpackRowFrom(table, image, dataLength, count, block, &place, skip);
    *consumed = place.offset;
    return ok;
}

bool cvRowImageText(const CVTableDescriptor* table, const uint8_t* image, size_t length, uint16_t position,
                    const uint8_t** text, size_t* textLength) {
    if (position >= table->storageSlots.size() || (table->storageSlots[position].type & 0x1F) != kCVVarchar) {
        return false;
    }
    const size_t dataLength = table->longColumns ? cvRowDataLength(table, image, length) : length;
    if (dataLength == 0) {
        return false;
    }
    CVReadCursor c;
    c.Start(image, dataLength, table->bitVectorBytes);
    if (c.bad) {
        return false;
    }
    RowWalk w{c.pos, c.end, c.word, c.wordBits, 0};
    const CVStorageSlot* const slots = table->storageSlots.data();
    // The positions before it as unpackRowWith walks past them; one it would read through the cursor (a bit
    // past the word, a value near the image's end, a long or rare type, damage) leaves the row to be decoded.
    for (uint16_t p = 0; p < position; ++p) {
        if (!walkDirect<false, false>(&w, slots[p], nullptr)) {
            return false;
        }
    }
    const CVStorageSlot& s = slots[position];
    if (s.nullable && (!w.HasBits(1) || w.TakeBit())) {
        return false;
    }
    uint64_t n = 0;
    if (!w.Varint(kNarrowVarintBytes, &n) || n > s.size || static_cast<size_t>(w.end - w.pos) < n) {
        return false;
    }
    *text = w.pos;
    *textLength = static_cast<size_t>(n);
    return true;
}

size_t cvRowDataLength(const CVTableDescriptor* table, const uint8_t* image, size_t length) {
    if (table->longColumns == 0) {
        return length;
    }
    if (length == 0) {
        return 0;
    }
    const size_t n = image[length - 1];
    if (8 * n + 1 > length) {
        return 0;
    }
    return length - 1 - 8 * n;
}

size_t cvRowImageLength(const CVTableDescriptor* table, size_t dataLength, unsigned slotCount) {
    return table->longColumns ? dataLength + 8 * static_cast<size_t>(slotCount) + 1 : dataLength;
}

void CVSlotList::Release() {
    if (store_ && record_.data) {
        cvPageRelease(store_, &record_);
    }
    image_ = nullptr;
    first_ = nullptr;
}

bool CVSlotList::Place(uint8_t* image, size_t length) {
    if (length == 0 || 8 * static_cast<size_t>(count_) + 1 > length) {
        return false;
    }
    image_ = image;
    length_ = length;
    first_ = image + length - 1 - 8 * static_cast<size_t>(count_);
    return true;
}

bool CVSlotList::CreateOnPage(CVStore* store, unsigned n, uint32_t recordId) {
    Release();
    store_ = store;
    recordId_ = recordId;
    writing_ = true;
    count_ = n;
    next_ = 0;
    uint8_t* data = cvPagePinWrite(store, recordId, &record_);
    if (!data) {
        return false;
    }
    if (!Place(data, record_.length)) {
        Release();
        cvReportStorageError(kCVStorageRowImage);
        return false;
    }
    data[record_.length - 1] = static_cast<uint8_t>(n);
    return true;
}

uint8_t* CVSlotList::PinPage() {
    if (!store_ || recordId_ == 0) {
        return nullptr;
    }
    if (!record_.data) {
        uint8_t* data =
            writing_ ? cvPagePinWrite(store_, recordId_, &record_) : cvPagePinRead(store_, recordId_, &record_);
        if (!data) {
            return nullptr;
        }
        if (!writing_) {
            count_ = record_.length ? data[record_.length - 1] : 0;
        }
        if (!Place(data, record_.length) || next_ > count_) {
            Release();
            return nullptr;
        }
    }
    return first_ + 8 * static_cast<ptrdiff_t>(next_) - 8;
}

void CVSlotList::CreateInBuffer(unsigned n, uint8_t* image, size_t length) {
    Release();
    store_ = nullptr;
    recordId_ = 0;
    writing_ = true;
    count_ = n;
    next_ = 0;
    if (Place(image, length)) {
        image[length - 1] = static_cast<uint8_t>(n);
    } else {
        count_ = 0;
    }
}

bool CVSlotList::AttachRow(const uint8_t* image, size_t length) {
    Release();
    store_ = nullptr;
    recordId_ = 0;
    writing_ = false;
    next_ = 0;
    count_ = length ? image[length - 1] : 0;
    // The list only reads through this pointer in reading mode.
    if (!Place(const_cast<uint8_t*>(image), length)) {
        count_ = 0;
        return false;
    }
    return true;
}

bool CVSlotList::OpenPage(CVStore* store, const CVTableDescriptor* table, uint32_t recordId) {
    Release();
    count_ = 0;
    next_ = 0;
    if (table->longColumns == 0) {
        store_ = nullptr;
        recordId_ = 0;
        return false;
    }
    store_ = store;
    recordId_ = recordId;
    writing_ = false;
    if (!PinPage()) {
        if (cvCurrentSqlCode() >= 0) {
            cvReportStorageError(kCVStorageRowImage);
        }
        return false;
    }
    return count_ != 0;
}

uint8_t* CVSlotList::Next() {
    if (!first_ || next_ >= count_) {
        return nullptr;
    }
    return first_ + 8 * static_cast<size_t>(next_++);
}
