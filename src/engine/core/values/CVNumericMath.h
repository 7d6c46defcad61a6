// Exact decimal arithmetic on CVNumeric (see CVValueTypes.h for the format).
//
// Every operation takes a working precision p in decimal digits and keeps at most p / 2 + 1 digit bytes
// (lower ones are cut, not rounded). Overflow, division by zero and domain errors give the invalid value,
// which every operation propagates; nothing here reports an error except cvTextToNumeric and
// cvNumericRoundChecked. Results may alias operands. All scratch space is on the stack; no lock needed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/values/CVValueTypes.h"

void cvNumericSetZero(CVNumeric* value);
void cvNumericSetInvalid(CVNumeric* value);

void cvNumericAdd(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p);
void cvNumericSubtract(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p);
void cvNumericMultiply(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p);
// Truncated quotient; b zero gives invalid (callers report -628).
void cvNumericDivide(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p);
void cvNumericNegate(CVNumeric* result, const CVNumeric& a);
// The same over two stored values (storage bytes as cvNumericLoad reads them), without loading them.
void cvNumericAddStored(CVNumeric* result, const uint8_t* a, const uint8_t* b, int p);
void cvNumericSubtractStored(CVNumeric* result, const uint8_t* a, const uint8_t* b, int p);
void cvNumericMultiplyStored(CVNumeric* result, const uint8_t* a, const uint8_t* b, int p);
// As the stored forms followed by cvNumericStore of the result into storage of capacity bytes, without the
// record between; storage may be an operand's.
void cvNumericAddStoredInto(uint8_t* storage, size_t capacity, const uint8_t* a, const uint8_t* b, int p);
void cvNumericSubtractStoredInto(uint8_t* storage, size_t capacity, const uint8_t* a, const uint8_t* b, int p);
void cvNumericMultiplyStoredInto(uint8_t* storage, size_t capacity, const uint8_t* a, const uint8_t* b, int p);
// Negative, zero or positive; zero and invalid values count as zero.
[[nodiscard]] int cvNumericCompare(const CVNumeric& a, const CVNumeric& b);
[[nodiscard]] int cvNumericCompareStored(const uint8_t* a, const uint8_t* b);

// In place to a declared precision and scale; a value that does not fit becomes invalid.
void cvNumericTruncate(CVNumeric* value, int precision, int scale, int p);
// Halves are rounded away from zero.
void cvNumericRound(CVNumeric* value, int precision, int scale, int p);
// Copies source into result rounded; when the result is invalid reports -158 with the source's text and
// returns true. Does nothing (returns false) while an error is pending.
[[nodiscard]] bool cvNumericRoundChecked(int precision, int scale, CVNumeric* result, const CVNumeric& source);

void cvNumericPower(CVNumeric* result, const CVNumeric& base, const CVNumeric& exponent, int p);
void cvNumericExp10(CVNumeric* result, const CVNumeric& x, int p);
void cvNumericLog10(CVNumeric* result, const CVNumeric& x, int p);

void cvNumericFromInt(int32_t value, CVNumeric* result, int p);
void cvNumericFromUint(uint32_t value, CVNumeric* result, int p);
void cvNumericFromInt64(int64_t value, CVNumeric* result, int p);
void cvNumericFromUint64(uint64_t value, CVNumeric* result, int p);
// The integer part (fraction dropped, sign kept); 0 beyond 5 (10) base-100 integer positions.
int32_t cvNumericToInt32(const CVNumeric& value);
int64_t cvNumericToInt64(const CVNumeric& value);
// The 64-bit magnitude of the integer part (for unsigned bigint; callers test the fit first).
uint64_t cvNumericToUint64(const CVNumeric& value);
bool cvNumericFitsInt32(const CVNumeric& value);
bool cvNumericFitsUint32(const CVNumeric& value);
bool cvNumericFitsInt64(const CVNumeric& value);
bool cvNumericFitsUint64(const CVNumeric& value);

// Parses a number at the start of text (blanks, sign, digits with one ".", exponent "e"/"E" with at least
// one digit when two characters remain); m digit bytes are kept. Returns the characters taken.
size_t cvNumericParse(const char* text, size_t length, CVNumeric* result, int m, bool* sawDigits = nullptr);
// Text to NUMERIC(precision, scale): 0 on success; a text that is not a number or has too many integer
// digits reports -157 with the text and "numeric" and returns 1. An empty text gives zero.
[[nodiscard]] int cvTextToNumeric(int precision, int scale, CVNumeric* result, const char* text, size_t length);
// The decimal 0.d1 d2 ... dn x 10^exponent (digits without a leading 0; none for zero) as cvTextToNumeric
// reads any text of exactly that value, without the text: 0 on success, 1 where that read fails. Reports
// nothing: the caller reports with its text.
[[nodiscard]] int cvDigitsToNumeric(int precision, int scale, CVNumeric* result, bool negative, const char* digits,
                                    size_t count, int exponent);
// Fixed notation with exactly scale fraction digits (all of them for scale 0); "?" for invalid; the
// exponent form when the integer part does not fit; nothing when size is below 9 and it does not fit.
// Writes no NUL; returns the length.
size_t cvNumericToText(const CVNumeric& value, char* buffer, size_t size, int scale);
// The double that strtod reads from cvNumericToText(value, ..., scale) in a 128-byte buffer, without the text,
// where one correctly rounded product or quotient of exact doubles gives it (up to 14 significant digits, a
// power of ten up to 10^22, every digit shown): true and *out set; false where the text must be read.
[[nodiscard]] bool cvNumericToDoubleDirect(const CVNumeric& value, int scale, double* out);
// Decimal text of 64-bit integers, NUL-terminated (buffer of at least 21 bytes); returns the length.
size_t cvUint64ToText(uint64_t value, char* buffer);
size_t cvInt64ToText(int64_t value, char* buffer);

// Packed decimal of (precision, scale): precision / 2 + 1 bytes, sign nibble 0xC, 0xD or 0xF last.
// From: false (and the invalid value) for another sign nibble.
[[nodiscard]] bool cvNumericFromPacked(const uint8_t* packed, int precision, int scale, CVNumeric* result, int m);
// To: false when the value has more integer digits than precision - scale.
[[nodiscard]] bool cvNumericToPacked(const CVNumeric& value, uint8_t* packed, int precision, int scale);

// Significant decimal digits in fixed notation, and how many of them lie after the point.
[[nodiscard]] int cvNumericDigits(const CVNumeric& value, int* fractionDigits);
// Decimal digits before the point (0 for a value below 1), and the fraction digits.
[[nodiscard]] int cvNumericIntegerDigits(const CVNumeric& value, int* fractionDigits);

// The bytes of the stored NUMERIC at storage that its conversion to a NUMERIC of the declared size (precision
// in the low byte, scale in the high; precision 0 takes the options' shape) and capacity would write
// unchanged: the value is valid, in normal form, has no digit below the scale, fits the precision and the
// room. 0 where the conversion has work to do (rounding, an error to report) or an error is pending.
[[nodiscard]] size_t cvNumericStoredAsIs(const uint8_t* storage, uint16_t size, size_t capacity);
