// Counted strings (a u16 byte length, then the bytes, no NUL), integers as text and as big-endian binary,
// and text comparison by the database's collation. Counted strings live in caller memory; the length
// word is read and written unaligned. Comparisons never fail; the checked copy reports -157.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t cvCountedLength(const uint8_t* counted) {
    return static_cast<uint16_t>(counted[0] | (counted[1] << 8));
}
inline const uint8_t* cvCountedBytes(const uint8_t* counted) {
    return counted + 2;
}
inline uint8_t* cvCountedBytes(uint8_t* counted) {
    return counted + 2;
}
inline void cvCountedSetLength(uint8_t* counted, uint16_t length) {
    counted[0] = static_cast<uint8_t>(length & 0xFF);
    counted[1] = static_cast<uint8_t>(length >> 8);
}

// Sets length and bytes, no check.
void cvCountedSet(uint16_t length, uint8_t* counted, const void* bytes);
// Copies a counted string cut to capacity bytes (at a byte).
void cvCountedCopyN(uint16_t capacity, uint8_t* destination, const uint8_t* source);
// Copies a NUL-terminated text into a counted string of that capacity, cut between characters; returns
// the length.
uint16_t cvCountedFromCString(uint16_t capacity, uint8_t* counted, const char* text);
// When the text fits the capacity copies it and returns 0; otherwise reports -157 with the text and
// "varchar", leaves the counted string unchanged and returns 1.
[[nodiscard]] int cvCountedFromCStringChecked(uint16_t capacity, uint8_t* counted, const char* text);

// Length in bytes of the longest prefix of text (length bytes) that ends between characters of the
// database character set and is at most limit bytes. UTF-8 is assumed for bytes 0x80 and above.
size_t cvTextCutLength(const uint8_t* text, size_t length, size_t limit);

// Digits of value in base 2..16 ("0123456789abcdef"), at most size - 1 (a longer number keeps its leading
// digits), NUL-terminated; returns the length. cvIntToTextN writes "-" first for a negative value.
size_t cvUintToTextSized(size_t size, char* buffer, uint32_t value, unsigned base);
size_t cvIntToTextN(size_t size, char* buffer, int32_t value, unsigned base);
// Low-order min(capacity, width) bytes of the 64-bit number (low, high words), big-endian, as a counted
// string.
void cvIntToBinary(uint16_t capacity, uint8_t* counted, uint32_t low, uint32_t high, unsigned width);
// First min(length, width) bytes as a big-endian number, stored as int32 (width 4) or int64 (width 8).
void cvBinaryToInt(unsigned width, void* result, const uint8_t* counted);
// Value of a decimal text with an optional sign; characters taken as digits unchecked.
int64_t cvParseDecimalInt(const char* text);

// Collation compare (blank-padded): negative, zero or positive.
[[nodiscard]] int cvCompareText(const uint8_t* a, const uint8_t* b, size_t lengthA, size_t lengthB, bool caseSensitive);
// With the database's own case sensitivity: the varchar comparison.
[[nodiscard]] int cvCompareBytesDb(const uint8_t* a, const uint8_t* b, size_t lengthA, size_t lengthB);
// A hash of a text that agrees with cvCompareBytesDb: texts it finds equal (another case under a case-blind
// database, trailing blanks, characters of one weight) hash alike. Built on the collation's sort key with its
// trailing blank weights dropped.
[[nodiscard]] uint64_t cvHashTextDb(const uint8_t* text, size_t length);
// Case-insensitive, for names.
[[nodiscard]] int cvNameCompare(const uint8_t* a, const uint8_t* b, size_t lengthA, size_t lengthB);
// Same byte length as the text and equal ignoring case.
[[nodiscard]] bool cvCountedEqualsCString(const char* text, const uint8_t* counted);
// Bytes as unsigned numbers up to the shorter length; then the longer is greater only when one of its
// remaining bytes is not zero. Both arguments are counted strings.
[[nodiscard]] int cvCompareBinaryPadded(const uint8_t* a, const uint8_t* b);
// A hash that agrees with cvCompareBinaryPadded (trailing zero bytes do not count).
[[nodiscard]] uint64_t cvHashBinaryPadded(const uint8_t* counted);
