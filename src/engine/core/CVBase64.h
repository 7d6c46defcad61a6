// Base64 with the RFC 4648 alphabet and "=" padding, in the engine's own line and group rules.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the encoding of data (no NUL); after every lineLength output characters a CR LF follows (0: one
// line). Returns the characters written, or -1 when lineLength is not a multiple of 4. out needs
// 4 * ceil(length / 3) characters plus 2 per line.
long cvBase64Encode(char* out, const uint8_t* data, size_t length, size_t lineLength);
// Decodes groups of four characters; CR and LF are skipped anywhere. A group may end in "==" (one byte) or
// "=" (two bytes) and decoding goes on with the next group. Returns the bytes written, or -1 for a
// character outside the alphabet, a misplaced "=" or an incomplete final group. out needs 3 bytes per group.
long cvBase64Decode(uint8_t* out, const char* text, size_t length);
