/*
 * Answers what a type code is called, how many bytes it stores, how it aligns and how long its
 * text gets, all from one constant table indexed by the code, and packs NUMERIC records into
 * storage bytes and back. The table lookups first mask the code to its low five bits, which still
 * lets 30 and 31 through, so each checks the range before indexing. Nothing here changes shared
 * state, so the functions can be called in any order.
 */
#include "engine/core/values/CVValueTypes.h"

#include <cstring>

namespace {

struct TypeInfo {
    const char* name;
    uint8_t storage;  // fixed storage bytes; 0xFF: from the declared size
    uint8_t alignment;
    uint16_t textLength;  // 0xFFFF: the declared size
};

constexpr uint8_t kSized = 0xFF;
constexpr uint16_t kDeclared = 0xFFFF;

// The position of a row is its type code, so rows must not be moved or removed. Codes without a
// type keep a "?" row, and cvTypeExists recognises them by that name.
constexpr TypeInfo kTypes[30] = {
    {"?", 0, 1, 0},                            // 0
    {"smallint", 2, 2, 32},                    // 1
    {"integer", 4, 4, 32},                     // 2
    {"numeric", kSized, 1, 128},               // 3
    {"float", 4, 4, 32},                       // 4
    {"double", 8, 8, 32},                      // 5
    {"date", 12, 4, 100},                      // 6
    {"?", 0, 1, 0},                            // 7
    {"?", 0, 1, 0},                            // 8
    {"varchar", kSized, 2, kDeclared},         // 9
    {"long varchar", 8, 8, 32767},             // 10
    {"binary", kSized, 2, kDeclared},          // 11
    {"long binary", 8, 8, 32767},              // 12
    {"date\\time\\timestamp", 12, 4, 100},     // 13
    {"time", 12, 4, 100},                      // 14
    {"?", 0, 1, 0},                            // 15
    {"st_geometry", 28, 4, 75},                // 16
    {"?", 0, 1, 0},                            // 17
    {"?", 0, 1, 0},                            // 18
    {"tinyint", 1, 1, 32},                     // 19
    {"bigint", 8, 8, 32},                      // 20
    {"unsigned int", 4, 4, 32},                // 21
    {"unsigned smallint", 2, 2, 32},           // 22
    {"unsigned bigint", 8, 8, 32},             // 23
    {"bit", 1, 1, 32},                         // 24
    {"?", 0, 1, 0},                            // 25
    {"timestamp with time zone", 12, 4, 100},  // 26
    {"?", 0, 1, 0},                            // 27
    {"?", 0, 1, 0},                            // 28
    {"uniqueidentifier", kSized, 2, 36},       // 29
};

}  // namespace

const char* cvTypeName(unsigned type) {
    type &= kCVTypeMask;
    return type < 30 ? kTypes[type].name : "?";
}

size_t cvTypeStorageSize(unsigned type, uint16_t size) {
    type &= kCVTypeMask;
    if (type >= 30) {
        return 0;
    }
    if (kTypes[type].storage != kSized) {
        return kTypes[type].storage;
    }
    // The declared size of a NUMERIC packs precision and scale, so it can't be used as a byte
    // count: precision 30 needs 30 / 2 + 3 = 18 bytes whatever the scale.
    if (type == kCVNumeric) {
        return cvNumericStorageSize(size);
    }
    if (type == kCVUniqueIdentifier) {
        // A stored value always fills 16 bytes, whatever size a damaged catalog gives the column.
        constexpr size_t kUuidBytes = 16;
        return kUuidBytes + 2;
    }
    return static_cast<size_t>(size) + 2;
}

size_t cvTypeAlignment(unsigned type) {
    type &= kCVTypeMask;
    return type < 30 ? kTypes[type].alignment : 1;
}

uint16_t cvTypeTextLength(unsigned type) {
    type &= kCVTypeMask;
    if (type >= 30) {
        return 0;
    }
    // Strings without a size of their own are turned into text at the widest varchar.
    return kTypes[type].textLength == kDeclared ? 32767 : kTypes[type].textLength;
}

bool cvTypeExists(unsigned type) {
    type &= kCVTypeMask;
    return type < 30 && type != 0 && std::strcmp(kTypes[type].name, "?") != 0;
}

CVNumeric cvNumericLoad(const uint8_t* storage) {
    CVNumeric n;
    n.length = storage[0];
    n.signExp = storage[1];
    // Cutting the length before the copy keeps memcpy inside the digits array; digits beyond the
    // length stay zero.
    if (n.length > kCVNumericMaxDigits) {
        n.length = kCVNumericMaxDigits;
    }
    std::memcpy(n.digits, storage + 2, n.length);
    return n;
}

void cvNumericStore(const CVNumeric& value, uint8_t* storage, size_t capacity) {
    if (capacity < 2) {
        return;
    }
    size_t room = capacity - 2;
    size_t length = value.length;
    // Digits are stored least significant first, so skipping the first drop bytes loses the lowest
    // ones, without rounding.
    size_t drop = length > room ? length - room : 0;
    uint8_t signExp = value.signExp;
    if (drop != 0) {
        // Each dropped byte is one base-100 digit, so the exponent rises by one for it. With 5
        // digits, capacity 5 and exponent 65, room is 3, two digits go and the exponent becomes
        // 67.
        unsigned e = (signExp & 0x7F) + static_cast<unsigned>(drop);
        signExp = static_cast<uint8_t>((signExp & 0x80) | (e > 127 ? 0 : e));
        // An exponent past seven bits can't be stored; the value is written as invalid, with
        // exponent 0 and no digits.
        if (e > 127) {
            length = drop = 0;
        }
    }
    storage[0] = static_cast<uint8_t>(length - drop);
    storage[1] = signExp;
    std::memcpy(storage + 2, value.digits + drop, length - drop);
}

// Compares the whole code without masking, so a code with higher bits set gives false; so does
// BIT, though it is stored in one byte like TINYINT.
bool cvIntegerValueType(uint8_t type) {
    switch (type) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint:
            return true;
        default:
            return false;
    }
}
