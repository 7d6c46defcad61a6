// The engine's text forms of numbers used by value conversion: doubles in at most n characters, and the
// integer text rule (blanks anywhere, one sign, digits). Kept here until the core's number text offers them.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes value in at most size characters (no NUL), fixed notation when it shows at least as many digits
// as the exponent form, else "d.dddE<exp>". Returns the characters written, 0 when nothing fits (size 0,
// infinity, NaN, or a negative value with size 1).
size_t cvValueDoubleToText(double value, char* out, size_t size);

// The integer text rule: blanks and control characters 9..13 skipped anywhere; one sign ("-" only for
// integer (2) and bigint (20)); digits into an unsigned 64-bit number. Returns 0 and the value on success;
// 1 for a bad character or a 64-bit overflow (value 0); 2 when the number lies outside the target's range
// (integer, bigint, unsigned int (21); any other target: unsigned 64-bit). An empty text gives 0.
int cvValueTextToInteger(const char* text, size_t length, uint64_t* value, unsigned targetType);
