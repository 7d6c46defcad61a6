// The WBXML global tokens and multi-byte integers (mb_u_int32) that the writer and the tokenizer share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wbxml {

inline constexpr uint8_t kVersion12 = 0x02;    // WBXML 1.2
inline constexpr uint8_t kSwitchPage = 0x00;
inline constexpr uint8_t kEnd = 0x01;
inline constexpr uint8_t kEntity = 0x02;
inline constexpr uint8_t kStrI = 0x03;
inline constexpr uint8_t kLiteral = 0x04;
inline constexpr uint8_t kStrT = 0x83;
inline constexpr uint8_t kOpaque = 0xC3;
inline constexpr uint8_t kHasAttributes = 0x80;  // bit of a tag token
inline constexpr uint8_t kHasContent = 0x40;     // bit of a tag token
inline constexpr uint8_t kOneByteLengthLimit = 0x80;  // lengths below it fit one byte
inline constexpr size_t kMaxMbUint32Bytes = 5;

// Appends value as mb_u_int32: 7 bits a byte, most significant first, 0x80 on all but the last.
inline void appendMbUint32(std::string& out, uint32_t value) {
    uint8_t bytes[kMaxMbUint32Bytes] = {};
    size_t n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out += static_cast<char>(bytes[--n] | 0x80);
    out += static_cast<char>(bytes[0]);
}

enum class MbResult { kOk, kIncomplete, kInvalid };

// Reads an mb_u_int32 at data[pos] (pos < end means bytes are there) into value, moving pos past it. kInvalid
// for more than five bytes or a value above INT32_MAX (lengths and offsets are signed 32-bit in this layer).
inline MbResult readMbUint32(const uint8_t* data, size_t end, size_t& pos, uint32_t& value) {
    uint64_t v = 0;
    for (size_t i = 0; i < kMaxMbUint32Bytes; ++i) {
        if (pos + i >= end)
            return MbResult::kIncomplete;
        uint8_t b = data[pos + i];
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            if (v > 0x7FFFFFFF)
                return MbResult::kInvalid;
            value = static_cast<uint32_t>(v);
            pos += i + 1;
            return MbResult::kOk;
        }
    }
    return MbResult::kInvalid;
}

}  // namespace wbxml
