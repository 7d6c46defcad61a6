// 16-bit text of the XML stack: little-endian UTF-16 code units as they come from a stream, turned into the
// layer's 8-bit (UTF-8) text. Unpaired surrogates become U+FFFD, so any input gives valid output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Converts up to `units` code units from `bytes` (2 * units bytes, little-endian), stopping at the first zero
// unit.
std::string WideBytesToUtf8(const uint8_t* bytes, size_t units);
