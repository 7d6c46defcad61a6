// Key prefixes: the normalised bytes of an index entry.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/CVCollation.h"
#include "engine/core/CVCurrent.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

template <typename T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The prefix width of a key column whose prefix bytes give its value back exactly (the integer types); 0
// for the others (texts are collation weights, dates and numbers keep only part of their slot).
size_t reversibleWidth(unsigned type) {
    switch (type) {
        case kCVSmallint:
        case kCVUnsignedSmallint:
        case kCVInteger:
        case kCVUnsignedInt:
        case kCVBigint:
        case kCVUnsignedBigint:
        case kCVTinyint:
        case kCVBit:
            return cvTypeStorageSize(type, 0);  // the whole slot, big-endian
        default:
            return 0;
    }
}

uint64_t fromBigEndian(const uint8_t* in, size_t width, bool inverted) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        v = (v << 8) | static_cast<uint8_t>(inverted ? ~in[i] : in[i]);
    }
    return v;
}

// Bit patterns that order as the values compare: every NaN one value above infinity, -0 the same as +0.
uint64_t orderedDouble(double d) {
    if (std::isnan(d)) {
        return 0xFFF8000000000000ull;
    }
    if (d == 0) {
        d = 0;
    }
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return (bits & 0x8000000000000000ull) ? ~bits : bits ^ 0x8000000000000000ull;
}

uint32_t orderedFloat(float f) {
    if (std::isnan(f)) {
        return 0xFFC00000u;
    }
    if (f == 0) {
        f = 0;
    }
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    return (bits & 0x80000000u) ? ~bits : bits ^ 0x80000000u;
}

// The byte a NULL fills the rest of the prefix with at key column i. NULL orders below every value, as
// the comparison of rows has it: first in an ascending key (zero bytes), last in a descending one (the
// highest bytes). A value whose bytes read as that is not exact: the rows decide.
uint8_t nullFill(const CVIndexDescriptor& index, size_t i) {
    return index.KeyDescending(i) ? 0xFF : 0x00;
}

const CVCollation* databaseCollation(bool* utf8, bool* caseSensitive) {
    const CVDbState* db = cvCurrent().database;
    *utf8 = db && db->utf8;
    *caseSensitive = db && db->caseSensitive;
    static const CVCollation* fallback = cvCollationByName("1252LATIN1");
    return db && db->collation ? db->collation : fallback;
}

// The prefix bytes of a fixed-width key column as one number of *width bytes (ordered as the values
// compare, before any inversion for a descending column); false for the types whose bytes are built
// otherwise (numbers, texts, binaries) or that have none.
bool fixedKey(const CVIndexDescriptor& index, unsigned type, const uint8_t* v, uint64_t* key, unsigned* width) {
    switch (type) {
        case kCVSmallint:
            *key = static_cast<uint16_t>(load<int16_t>(v)) ^ 0x8000u;
            *width = 2;
            return true;
        case kCVInteger:
            *key = static_cast<uint32_t>(load<int32_t>(v)) ^ 0x80000000u;
            *width = 4;
            return true;
        case kCVBigint:
            *key = static_cast<uint64_t>(load<int64_t>(v)) ^ 0x8000000000000000ull;
            *width = 8;
            return true;
        case kCVUnsignedSmallint:
            *key = load<uint16_t>(v);
            *width = 2;
            return true;
        case kCVUnsignedInt:
        case kCVDate:
            *key = load<uint32_t>(v);
            *width = 4;
            return true;
        case kCVUnsignedBigint:
            *key = load<uint64_t>(v);
            *width = 8;
            return true;
        case kCVTinyint:
        case kCVBit:
            *key = v[0];
            *width = 1;
            return true;
        case kCVTime:
        case kCVTimestampType:
            *key = (static_cast<uint64_t>(load<uint32_t>(v)) << 32) | load<uint32_t>(v + 4);
            *width = 8;
            return true;
        case kCVTimestampTz: {
            const uint32_t utc = load<uint32_t>(v) - static_cast<uint32_t>(load<int16_t>(v + 8));
            *key = (static_cast<uint64_t>(utc) << 32) | load<uint32_t>(v + 4);
            *width = 8;
            return true;
        }
        case kCVFloat:
        case kCVDouble:
            if (!(index.flags & kCVIndexRealKeys)) {
                return false;
            }
            *width = type == kCVDouble ? 8 : 4;
            *key = type == kCVDouble ? orderedDouble(load<double>(v)) : orderedFloat(load<float>(v));
            return true;
        default:
            return false;
    }
}

void storeBigEndian64(uint8_t* out, uint64_t v) {
    const uint64_t be = __builtin_bswap64(v);
    std::memcpy(out, &be, sizeof be);
}

// The low `width` bytes (1, 2, 4 or 8) of v, big-endian.
void storeBigEndian(uint8_t* out, uint64_t v, unsigned width) {
    switch (width) {
        case 1:
            out[0] = static_cast<uint8_t>(v);
            break;
        case 2: {
            const uint16_t be = __builtin_bswap16(static_cast<uint16_t>(v));
            std::memcpy(out, &be, sizeof be);
            break;
        }
        case 4: {
            const uint32_t be = __builtin_bswap32(static_cast<uint32_t>(v));
            std::memcpy(out, &be, sizeof be);
            break;
        }
        default:
            storeBigEndian64(out, v);
            break;
    }
}

}  // namespace

size_t cvBuildKeyPrefix(const CVIndexDescriptor& index, const CVRowBuffer& row, uint16_t k, uint8_t* out, bool* exact) {
    return cvBuildKeyPrefixOfWidth(index, row, k, index.hashSize, out, exact);
}

size_t cvBuildKeyPrefixOfWidth(const CVIndexDescriptor& index, const CVRowBuffer& row, uint16_t k, size_t h,
                               uint8_t* out, bool* exact) {
    // The bytes past those written are zeroed on the way out (a prefix of integer keys is mostly all written).
    *exact = true;
    const CVTableDescriptor* t = row.Table();
    size_t used = 0;
    const uint16_t count = std::min<uint16_t>(k, index.KeyCount());
    uint16_t i = 0;
    for (; i < count && used < h; ++i) {
        const CVColumnDescriptor& col = t->columns[index.KeyColumn(i)];
        const bool nullable = col.Nullable();
        if (nullable && row.NullBit(col.number)) {
            *exact = false;
            std::memset(out + used, nullFill(index, i), h - used);
            return used;
        }
        const uint8_t* v = row.ColumnData(col.number);
        uint64_t key = 0;
        unsigned keyWidth = 0;
        if (fixedKey(index, col.DataType(), v, &key, &keyWidth)) {
            // Built as one number and stored at once, inverted for a descending column.
            const bool descending = index.KeyDescending(i);
            const unsigned bits = 8 * keyWidth;
            const uint64_t all = keyWidth == 8 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
            if (descending) {
                key ^= all;
            }
            const size_t room = h - used;
            size_t take = keyWidth;
            if (room >= sizeof key) {
                storeBigEndian64(out + used, key << (64 - bits));  // the bytes after it stay zero
            } else if (room >= keyWidth) {
                storeBigEndian(out + used, key, keyWidth);
            } else {
                take = room;
                for (size_t j = 0; j < take; ++j) {
                    out[used + j] = static_cast<uint8_t>(key >> (bits - 8 * (j + 1)));
                }
                *exact = false;
            }
            if (nullable) {
                // Bytes that all read as a NULL's fill (zeros ascending, 0xFF descending) could be taken for one.
                bool asNull = true;
                if (take == keyWidth) {
                    asNull = key == (descending ? all : 0);
                } else {
                    const uint8_t nullByte = nullFill(index, i);
                    for (size_t j = 0; j < take && asNull; ++j) {
                        asNull = out[used + j] == nullByte;
                    }
                }
                if (asNull) {
                    *exact = false;
                }
            }
            used += take;
            continue;
        }
        uint8_t bytes[512];
        size_t width = 0;
        bool stop = false;
        bool direct = false;  // the key bytes were written to out already
        switch (col.DataType()) {
            case kCVNumeric: {
                width = cvTypeStorageSize(kCVNumeric, col.size);
                const uint8_t n = std::min<uint8_t>(v[0], static_cast<uint8_t>(width - 2));
                const uint8_t se = v[1];
                const uint8_t b = (se & 0x80) ? 0x00 : 0xFF;
                std::memset(bytes, b, width);
                if (n == 0) {
                    bytes[0] = 0x80;
                    bytes[1] = 0x00;
                } else {
                    bytes[0] = static_cast<uint8_t>(((se + n) | 0x80) ^ b);
                    for (uint8_t d = 0; d < n; ++d) {
                        bytes[1 + d] = static_cast<uint8_t>((v[2 + n - 1 - d] | 0x80) ^ b);
                    }
                }
                break;
            }
            case kCVVarchar: {
                width = std::min<size_t>({col.size, sizeof bytes, h - used});
                bool utf8 = false, cs = false;
                // Read the database's settings before binding: the flags are outputs of that call.
                const CVCollation* collation = databaseCollation(&utf8, &cs);
                CVCollationBinding binding;
                cvCollationBind(&binding, collation, utf8);
                const uint16_t length = load<uint16_t>(v);
                // An ascending column's key that the prefix holds whole goes straight to its place.
                direct = !index.KeyDescending(i) && col.size <= h - used;
                uint8_t* const to = direct ? out + used : bytes;
                if (binding.utf8) {
                    cvCollationKeyUtf8(&binding, v + 2, length, to, width, cs);
                } else {
                    cvCollationKeyBytes(&binding, v + 2, length, to, width, cs);
                }
                if (col.size > h - used) {
                    width = col.size;  // cut below
                }
                break;
            }
            case kCVBinary:
            case kCVUniqueIdentifier: {
                width = col.DataType() == kCVUniqueIdentifier ? 16 : col.size;
                const size_t length = std::min<size_t>(load<uint16_t>(v), width);
                const size_t take = std::min<size_t>(width, sizeof bytes);
                std::memset(bytes, 0, take);
                std::memcpy(bytes, v + 2, std::min(length, take));
                break;
            }
            default:  // float and double (in a stored index), geometry, long columns: no prefix bytes
                stop = true;
                break;
        }
        if (stop) {
            *exact = false;
            std::memset(out + used, 0, h - used);
            return used;
        }
        const size_t take = std::min({width, h - used, sizeof bytes});
        if (take < width) {
            *exact = false;
        }
        if (!direct) {
            for (size_t j = 0; j < take; ++j) {
                out[used + j] = index.KeyDescending(i) ? static_cast<uint8_t>(~bytes[j]) : bytes[j];
            }
        }
        if (col.Nullable()) {
            const uint8_t nullByte = nullFill(index, i);
            bool asNull = true;
            for (size_t j = 0; j < take && asNull; ++j) {
                asNull = out[used + j] == nullByte;
            }
            if (asNull) {
                *exact = false;  // could be taken for a NULL
            }
        }
        used += take;
    }
    if (i < count) {
        *exact = false;
    }
    if (used < h) {
        std::memset(out + used, 0, h - used);
    }
    return used;
}

bool cvKeyPrefixReversible(const CVTableDescriptor& table, const CVIndexDescriptor& index) {
    size_t used = 0;
    for (uint16_t i = 0; i < index.KeyCount(); ++i) {
        const uint16_t column = index.KeyColumn(i);
        if (column >= table.ColumnCount()) {
            return false;
        }
        const size_t width = reversibleWidth(table.columns[column].DataType());
        if (width == 0) {
            return false;
        }
        used += width;
    }
    return index.KeyCount() > 0 && used <= index.hashSize;
}

bool cvDecodeKeyPrefix(const CVIndexDescriptor& index, const uint8_t* prefix, CVRowBuffer* row) {
    const CVTableDescriptor* t = row->Table();
    size_t used = 0;
    for (uint16_t i = 0; i < index.KeyCount(); ++i) {
        const CVColumnDescriptor& col = t->columns[index.KeyColumn(i)];
        const size_t width = reversibleWidth(col.DataType());
        const uint8_t* in = prefix + used;
        const bool inverted = index.KeyDescending(i);
        if (col.Nullable()) {
            // A NULL fills the rest of the prefix, and a value whose bytes are all that byte reads the same.
            const uint8_t nullByte = nullFill(index, i);
            bool asNull = true;
            for (size_t j = 0; j < width && asNull; ++j) {
                asNull = in[j] == nullByte;
            }
            if (asNull) {
                return false;
            }
        }
        const uint64_t v = fromBigEndian(in, width, inverted);
        uint8_t* slot = row->ColumnData(col.number);
        switch (col.DataType()) {
            case kCVSmallint: {
                const auto x = static_cast<int16_t>(static_cast<uint16_t>(v ^ 0x8000u));
                std::memcpy(slot, &x, sizeof x);
                break;
            }
            case kCVInteger: {
                const auto x = static_cast<int32_t>(static_cast<uint32_t>(v ^ 0x80000000u));
                std::memcpy(slot, &x, sizeof x);
                break;
            }
            case kCVBigint: {
                const auto x = static_cast<int64_t>(v ^ 0x8000000000000000ull);
                std::memcpy(slot, &x, sizeof x);
                break;
            }
            case kCVUnsignedSmallint: {
                const auto x = static_cast<uint16_t>(v);
                std::memcpy(slot, &x, sizeof x);
                break;
            }
            case kCVUnsignedInt: {
                const auto x = static_cast<uint32_t>(v);
                std::memcpy(slot, &x, sizeof x);
                break;
            }
            case kCVUnsignedBigint:
                std::memcpy(slot, &v, sizeof v);
                break;
            default:  // tinyint, bit
                slot[0] = static_cast<uint8_t>(v);
                break;
        }
        row->SetNull(col.number, false);
        used += width;
    }
    return true;
}

namespace {

// The bytes the prefix gives key column i of the index (0: none, the prefix ends before it).
size_t keyColumnWidth(const CVTableDescriptor& table, const CVIndexDescriptor& index, uint16_t i) {
    const uint16_t column = index.KeyColumn(i);
    if (column >= table.ColumnCount()) {
        return 0;
    }
    const CVColumnDescriptor& col = table.columns[column];
    switch (col.DataType()) {
        case kCVFloat:
        case kCVDouble:
            return (index.flags & kCVIndexRealKeys) ? (col.DataType() == kCVDouble ? 8 : 4) : 0;
        case kCVDate:
            return 4;
        case kCVTime:
        case kCVTimestampType:
        case kCVTimestampTz:
            return 8;
        case kCVNumeric:
            return cvTypeStorageSize(kCVNumeric, col.size);
        case kCVVarchar:
        case kCVBinary:
            return col.size;
        case kCVUniqueIdentifier:
            return 16;
        default:
            return reversibleWidth(col.DataType());
    }
}

}  // namespace

size_t cvKeyColumnsPrefixWidth(const CVTableDescriptor& table, const CVIndexDescriptor& index, uint16_t k) {
    size_t used = 0;
    for (uint16_t i = 0; i < k && i < index.KeyCount(); ++i) {
        const size_t width = keyColumnWidth(table, index, i);
        if (width == 0) {
            return 0;
        }
        used += width;
    }
    return used <= index.hashSize ? used : 0;
}

uint8_t cvKeyPrefixWidth(const CVTableDescriptor& table, const CVIndexDescriptor& index) {
    size_t used = 0;
    for (uint16_t i = 0; i < index.KeyCount() && used < kCVMaxHashSize; ++i) {
        const size_t width = keyColumnWidth(table, index, i);
        if (width == 0) {
            break;  // the prefix ends at a key column it cannot hold
        }
        used += width;
    }
    return static_cast<uint8_t>(std::min<size_t>(used, kCVMaxHashSize));
}
