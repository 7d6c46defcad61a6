// Collations: how text of a database compares and sorts, what counts as a letter, digit or blank, the case
// maps, which bytes start a multibyte character, and how Unicode characters of a UTF-8 database map to the
// collation's single-byte code page. The 29 built-in tables are generated at build time from rules over
// the published code pages; they are immutable and may be read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kCVClassBlank = 0x80;  // tab, line feed, vertical tab, form feed, carriage return, space
constexpr uint8_t kCVClassDigit = 0x40;
constexpr uint8_t kCVClassLetter = 0x20;
constexpr uint8_t kCVClassTrailMask = 0x03;  // trail bytes that follow a lead byte
constexpr uint32_t kCVCharsetUtf8 = 0xFFFFFFFC;

// The collation table (1820 bytes; the catalog stores its fields separately).
struct CVCollation {
    uint32_t zero;
    uint8_t weightCase[256];    // case-sensitive sort weight of each byte
    uint8_t weightNoCase[256];  // case-insensitive sort weight
    uint8_t lower[256];
    uint8_t upper[256];
    uint8_t charClass[256];
    uint16_t codePoints[128];     // code points of bytes 0x80-0xFF, sorted ascending
    uint8_t codePointBytes[128];  // the byte of each entry of codePoints
    uint8_t byteIndex[128];       // for each byte 0x80-0xFF, the index of its code point in codePoints
    uint32_t charset;
    char name[20];

    const uint8_t* Weights(bool caseSensitive) const { return caseSensitive ? weightCase : weightNoCase; }
    unsigned TrailBytes(uint8_t lead) const { return charClass[lead] & kCVClassTrailMask; }
    bool IsUtf8Bin() const { return charset == kCVCharsetUtf8; }
};
static_assert(sizeof(CVCollation) == 1820, "collation table layout");

constexpr size_t kCVBuiltinCollationCount = 29;
// The built-in collations in their table order.
const CVCollation* cvBuiltinCollation(size_t index);
// Looks a built-in collation up by name, ignoring case; null when there is none.
const CVCollation* cvCollationByName(const char* name);

// A collation plus the UTF-8 flag: texts are UTF-8 and compared through the code page's code points.
struct CVCollationBinding {
    const CVCollation* collation = nullptr;
    bool utf8 = false;
};
// The UTF-8 flag is set when the database stores UTF-8 and the collation is not UTF8BIN. Inline: every
// text comparison binds.
inline void cvCollationBind(CVCollationBinding* binding, const CVCollation* collation, bool databaseUtf8) {
    binding->collation = collation;
    binding->utf8 = databaseUtf8 && collation && !collation->IsUtf8Bin();
}

// Code-page texts (single-byte or multibyte): -1, 0, 1. A text that has ended contributes blanks, so
// trailing blanks never decide; trail bytes of a multibyte character compare by byte value. The result
// always agrees with memcmp of the sort keys of cvCollationKeyBytes.
[[nodiscard]] int cvCollationCompareBytes(const CVCollationBinding* binding, const uint8_t* text1, size_t length1,
                            const uint8_t* text2, size_t length2, bool caseSensitive);
// UTF-8 texts by the weights of their characters; a code point outside the code page weighs its value
// + 256, after every character of the code page. Agrees with cvCollationKeyUtf8.
int cvCollationCompareUtf8(const CVCollationBinding* binding, const uint8_t* text1, size_t length1,
                           const uint8_t* text2, size_t length2, bool caseSensitive);
[[nodiscard]] int cvCollationCompareChars(const CVCollationBinding* binding, uint32_t codePoint1, uint32_t codePoint2,
                            bool caseSensitive);
// Weight of one UTF-8 character (cut sequences use the bytes present); *consumed receives its byte count
// (0 past the end, where the weight is the blank's).
uint32_t cvCollationUtf8Weight(const CVCollationBinding* binding, const uint8_t* text, size_t length,
                               bool caseSensitive, size_t* consumed);
// Weight of a code point under the binding's code page (below 0x80 its own byte).
uint32_t cvCollationCodePointWeight(const CVCollation* collation, uint32_t codePoint, bool caseSensitive);
// Byte of the code page for a code point (found in the code-point list or below 0x80), or -1.
[[nodiscard]] int cvCollationByteOf(const CVCollation* collation, uint32_t codePoint);

// Sort keys of exactly keyLength bytes (cut or filled with the blank's weight); return keyLength.
size_t cvCollationKeyBytes(const CVCollationBinding* binding, const uint8_t* text, size_t length, uint8_t* out,
                           size_t keyLength, bool caseSensitive);
// Per character weight w: w <= 252 one byte; 253-255 0xFD w; 256-65791 0xFE and w - 256 in two bytes;
// larger 0xFF and w - 256 in three bytes (high byte first). cvCollationEncodeUtf8Weight writes one weight
// (at most 4 bytes) and returns its length.
size_t cvCollationEncodeUtf8Weight(uint32_t weight, uint8_t out[4]);
size_t cvCollationKeyUtf8(const CVCollationBinding* binding, const uint8_t* text, size_t length, uint8_t* out,
                          size_t keyLength, bool caseSensitive);
