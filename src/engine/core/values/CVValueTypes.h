// SQL data type codes of the engine, their storage forms and the small records that values travel in.
//
// Only the low five bits of a type code are significant; every function here masks with 0x1F. The records
// (CVTimestamp, CVDateParts, CVNumeric) are plain data: no lock, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr unsigned kCVTypeMask = 0x1F;  // the significant bits of a type code

enum CVType : uint8_t {
    kCVTypeNone = 0,
    kCVSmallint = 1,
    kCVInteger = 2,
    kCVNumeric = 3,
    kCVFloat = 4,
    kCVDouble = 5,
    kCVDate = 6,
    kCVVarchar = 9,
    kCVLongVarchar = 10,
    kCVBinary = 11,
    kCVLongBinary = 12,
    kCVTimestampType = 13,
    kCVTime = 14,
    kCVGeometry = 16,
    kCVTinyint = 19,
    kCVBigint = 20,
    kCVUnsignedInt = 21,
    kCVUnsignedSmallint = 22,
    kCVUnsignedBigint = 23,
    kCVBit = 24,
    kCVTimestampTz = 26,
    kCVUniqueIdentifier = 29,
};

// Name of a type code in error parameters ("?" for codes without a type and above 29).
const char* cvTypeName(unsigned type);
// Storage bytes of a value of the type with the given declared size (NUMERIC: precision in the low byte).
size_t cvTypeStorageSize(unsigned type, uint16_t size);
// Alignment that a row buffer gives the type.
size_t cvTypeAlignment(unsigned type);
// Size of the varchar used when the value becomes text and the caller gave no size.
uint16_t cvTypeTextLength(unsigned type);
// True for the integer types (TINYINT to BIGINT, signed or unsigned): the types cvIntegerValueBits reads.
[[nodiscard]] bool cvIntegerValueType(uint8_t type);
// True for the codes that have values (1..6, 9..14, 16, 19..24, 26, 29).
[[nodiscard]] bool cvTypeExists(unsigned type);

// Declared size of a NUMERIC: precision in the low byte, scale in the high byte.
inline uint16_t cvNumericSize(unsigned precision, unsigned scale) {
    return static_cast<uint16_t>((precision & 0xFF) | ((scale & 0xFF) << 8));
}
inline unsigned cvNumericSizePrecision(uint16_t size) {
    return size & 0xFF;
}
inline unsigned cvNumericSizeScale(uint16_t size) {
    return size >> 8;
}
// Storage bytes of a NUMERIC of the declared size: length, sign and exponent, precision / 2 + 1 digit bytes
// (what cvTypeStorageSize gives for it, without the type table: every row's arithmetic asks it).
inline size_t cvNumericStorageSize(uint16_t size) {
    return cvNumericSizePrecision(size) / 2 + 3;
}

// The 12-byte storage form of date (6), timestamp (13), time (14) and timestamp with time zone (26).
// minutes: day number x 1440 + minute of the day, or 0xF8000000 | day number (date-only form, no time).
// micros: microseconds within the minute, 0..59,999,999. offset: minutes east of UTC, type 26 only.
struct CVTimestamp {
    uint32_t minutes = 0;
    uint32_t micros = 0;
    int16_t offset = 0;
    uint16_t pad = 0;  // keeps the record 12 bytes; always 0
};
static_assert(sizeof(CVTimestamp) == 12);

constexpr uint32_t kCVDateOnlyFlag = 0xF8000000u;

// Broken-down date and time; month 0..11, day of the week 0 = Sunday, day of the year 0-based.
struct CVDateParts {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t weekday = 0;
    uint16_t yearDay = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t micro = 0;

    // Minute word and second word from the parts, unchecked (defined with the calendar).
    static void ToTimestamp(const CVDateParts& parts, CVTimestamp* timestamp);
    // The same after the range checks of a date and time (30 February is rejected); false and the
    // timestamp untouched when they fail.
    [[nodiscard]] static bool ToTimestampChecked(const CVDateParts& parts, CVTimestamp* timestamp);
    // Breaks a timestamp down, day of the week and day of the year included.
    static void FromTimestamp(const CVTimestamp& timestamp, CVDateParts* parts);
};

inline void cvDatePartsClear(CVDateParts* parts) {
    *parts = CVDateParts{};
}

// Decimal floating number: value = (digits as base-100 integer, least significant first) x 100^(e - 64),
// e = signExp & 0x7F; bit 7 of signExp set for zero and positive. Zero: length 0, 0x81. Invalid: exponent 0.
// In storage only the first length + 2 bytes are kept; this record has room for the widest value.
constexpr int kCVNumericMaxDigits = 66;
struct CVNumeric {
    uint8_t length = 0;
    uint8_t signExp = 0x81;
    uint8_t digits[kCVNumericMaxDigits] = {};
};

constexpr uint8_t kCVNumericZero = 0x81;
constexpr uint8_t kCVNumericInvalid = 0x80;

[[nodiscard]] inline bool cvNumericIsInvalid(const CVNumeric& n) {
    return (n.signExp & 0x7F) == 0;
}
[[nodiscard]] inline bool cvNumericIsNegative(const CVNumeric& n) {
    return (n.signExp & 0x80) == 0;
}
[[nodiscard]] inline bool cvNumericIsZero(const CVNumeric& n) {
    return n.length == 0 && !cvNumericIsInvalid(n);
}

// Reads a NUMERIC from its storage bytes (length byte, sign and exponent, digits). A stored length above
// the record's room is cut (storage written by this engine never has one).
CVNumeric cvNumericLoad(const uint8_t* storage);
// Writes the NUMERIC into storage of capacity bytes; digits that do not fit are dropped from the bottom.
void cvNumericStore(const CVNumeric& value, uint8_t* storage, size_t capacity);

// The bits of a stored integer value of any integer type (TINYINT to BIGINT, signed or unsigned), sign-extended
// to 64: equal values of two integer types give the same bits, so they key one hash or one sorted set.
// Inline: a sort's tie-breaker reads it for every row of a run.
inline uint64_t cvIntegerValueBits(const uint8_t* value, uint8_t type) {
    switch (type) {
        case kCVSmallint: {
            int16_t v;
            std::memcpy(&v, value, sizeof v);
            return static_cast<uint64_t>(int64_t{v});
        }
        case kCVInteger: {
            int32_t v;
            std::memcpy(&v, value, sizeof v);
            return static_cast<uint64_t>(int64_t{v});
        }
        case kCVTinyint:
            return value[0];
        case kCVUnsignedSmallint: {
            uint16_t v;
            std::memcpy(&v, value, sizeof v);
            return v;
        }
        case kCVUnsignedInt: {
            uint32_t v;
            std::memcpy(&v, value, sizeof v);
            return v;
        }
        default: {
            uint64_t v;
            std::memcpy(&v, value, sizeof v);
            return v;
        }
    }
}

// The other way: stores bits (as cvIntegerValueBits gives them) as a value of the integer type.
inline void cvPutIntegerValueBits(uint8_t* value, uint8_t type, uint64_t bits) {
    switch (type) {
        case kCVTinyint:
            value[0] = static_cast<uint8_t>(bits);
            return;
        case kCVSmallint:
        case kCVUnsignedSmallint: {
            const auto v = static_cast<uint16_t>(bits);
            std::memcpy(value, &v, sizeof v);
            return;
        }
        case kCVInteger:
        case kCVUnsignedInt: {
            const auto v = static_cast<uint32_t>(bits);
            std::memcpy(value, &v, sizeof v);
            return;
        }
        default:
            std::memcpy(value, &bits, sizeof bits);
    }
}
