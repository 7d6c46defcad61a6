// Column default kinds and the descending mark of a key column: shared by the table descriptors and the SQL
// statement descriptors, so that code working with both sees one definition.
#pragma once

#include <cstdint>

enum CVDefaultKind : uint8_t {
    kCVDefaultNone = 0,
    kCVDefaultAutoincrement = 1,
    kCVDefaultGlobalAutoincrement = 2,
    kCVDefaultCurrentDate = 3,
    kCVDefaultCurrentTime = 4,
    kCVDefaultCurrentTimestamp = 5,
    kCVDefaultNewId = 6,
    kCVDefaultNewid = kCVDefaultNewId,  // the parser's spelling
    kCVDefaultNull = 7,
    kCVDefaultCurrentUtcTimestamp = 8,
    kCVDefaultConstant = 255,
    kCVDefaultLiteral = kCVDefaultConstant,  // the parser's spelling
};

// Order word of a key column: the column number with this bit for a descending column.
constexpr uint16_t kCVKeyDescending = 0x4000;
