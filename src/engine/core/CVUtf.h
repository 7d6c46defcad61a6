// UTF-8 and UTF-16 (native byte order) conversion with the engine's lenient rules. No lock needed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCVNulTerminated = 0x7FFFFFFF;

// 1 below 0x80, 2 for 0x80-0xDF, 3 for 0xE0-0xEF, 4 from 0xF0.
unsigned cvUtf8SequenceLength(uint8_t lead);
// n in 1-4, the lead byte of the right form for n and each continuation byte 10xxxxxx.
bool cvUtf8SequenceValid(const uint8_t* bytes, size_t n);

// UTF-8 to UTF-16. sourceLength kCVNulTerminated means NUL-terminated; the terminator is then written and
// counted. Returns the bytes written, or the bytes needed when destination is null. Not strict: continuation
// bytes and surrogates are not checked; a byte 0x80-0xBF or 0xF8-0xFF where a lead byte is due becomes
// U+003F; a sequence cut short by a NUL or the end ends the conversion; a four-byte sequence becomes a
// surrogate pair only when 4 destination bytes remain. Conversion stops when the destination is full.
size_t cvUtf8ToUtf16(uint16_t* destination, const uint8_t* source, size_t destinationBytes, size_t sourceLength);
// UTF-16 to UTF-8 (sourceBytes kCVNulTerminated: NUL-terminated). Same return convention. A high surrogate
// is combined with the unit after it without checking it.
size_t cvUtf16ToUtf8(uint8_t* destination, const uint16_t* source, size_t destinationBytes, size_t sourceBytes);
// Units before the NUL.
size_t cvUtf16Length(const uint16_t* text);
