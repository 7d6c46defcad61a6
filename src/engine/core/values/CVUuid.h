// Uniqueidentifier values: 16 bytes in the order of the 36-character text form (lower-case hexadecimal,
// groups 8-4-4-4-12 joined by "-"; read also inside braces and in upper case). The counted arguments are
// counted strings (CVCounted.h). Engine mutex held for the functions that post.
#pragma once

#include <cstdint>

// Parses a counted text into a counted value of capacity bytes (at least 16). Returns 0; on failure posts
// that the text cannot become a uniqueidentifier (-157 with the text) and returns 1.
[[nodiscard]] int cvUuidFromText(uint16_t capacity, uint8_t* value, const uint8_t* text);
// Writes the 36-character form into a counted text of capacity bytes (a NUL follows when there is room).
// Returns 0; a capacity below 36 or a value shorter than 16 bytes posts -157 ("binary", "varchar") and
// returns 1.
[[nodiscard]] int cvUuidToText(uint16_t capacity, uint8_t* text, const uint8_t* value);
// A new random UUID from the platform's generator into a counted value (length 16). False, with length 0,
// when the generator fails.
[[nodiscard]] bool cvUuidGenerate(uint8_t* value);
// Reverses bytes 0-3 and swaps 4-5 and 6-7 in place (this order and the platform's GUID structure).
void cvGuidSwapByteOrder(uint8_t* bytes);
