#include "messaging/client/transport/TMUInt.h"

#include "messaging/client/transport/TMReadFunction.h"

namespace {
constexpr UI8 kMoreBit = 0x80;   // set on every byte but the last
constexpr UI8 kGroupMask = 0x7F;  // seven bits of value per byte
}  // namespace

size_t TMUIntSize(UI32 value) {
    size_t n = 1;
    while (value > kGroupMask) {
        value >>= 7;
        ++n;
    }
    return n;
}

size_t TMEncodeUInt(UI32 value, UI8* out) {
    const size_t n = TMUIntSize(value);
    for (size_t i = 0; i < n; ++i) {
        const size_t shift = 7 * (n - 1 - i);
        UI8 byte = static_cast<UI8>((value >> shift) & kGroupMask);
        if (i + 1 < n)
            byte |= kMoreBit;
        out[i] = byte;
    }
    return n;
}

I32 TMUIntDecoder::Push(UI8 byte) {
    if (count_ >= kTMUIntMaxBytes)
        return TLERR_Fail;
    value_ = (value_ << 7) | (byte & kGroupMask);
    ++count_;
    if (value_ > 0xFFFFFFFFu)
        return TLERR_Fail;
    if ((byte & kMoreBit) != 0)
        return count_ >= kTMUIntMaxBytes ? TLERR_Fail : 0;
    return 1;
}

I32 TMDecodeUInt(const UI8* data, size_t size, UI32* value, size_t* used) {
    if (data == nullptr && size != 0)
        return TLERR_Fail;
    TMUIntDecoder decoder;
    for (size_t i = 0; i < size; ++i) {
        const I32 r = decoder.Push(data[i]);
        if (r < 0)
            return r;
        if (r == 1) {
            if (value != nullptr)
                *value = decoder.value();
            if (used != nullptr)
                *used = i + 1;
            return TL_Success;
        }
    }
    return TLERR_Fail;
}
