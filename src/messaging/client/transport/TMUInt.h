// The unsigned numbers of TM messages: seven bits a byte, most significant group first, the high bit set on every
// byte but the last, at most five bytes (the multi-byte integer of binary XML).
#pragma once

#include <cstddef>

#include "messaging/common/MessagingTypes.h"

inline constexpr size_t kTMUIntMaxBytes = 5;  // 35 bits hold every 32-bit value

// Bytes that `value` takes: 1 to 5.
[[nodiscard]] size_t TMUIntSize(UI32 value);
// Writes `value` to out (room for TMUIntSize(value) bytes); returns the count written.
size_t TMEncodeUInt(UI32 value, UI8* out);
// Reads one number from data[0..size): 0 and the value and the bytes used, or -9 when the bytes end first, more than
// five bytes are met, or the value does not fit 32 bits.
[[nodiscard]] I32 TMDecodeUInt(const UI8* data, size_t size, UI32* value, size_t* used);

// Incremental decoder for numbers arriving byte by byte (each byte possibly decrypted first).
class TMUIntDecoder {
  public:
    // 1 when the number is complete (value()), 0 when more bytes are needed, -9 when malformed.
    [[nodiscard]] I32 Push(UI8 byte);
    UI32 value() const { return static_cast<UI32>(value_); }
    void Reset() { value_ = 0, count_ = 0; }

  private:
    UI64 value_ = 0;
    size_t count_ = 0;
};
