// Words of 4 or 8 bytes read from unaligned memory in a chosen byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The sizeof(T) bytes at p (T is uint32_t or uint64_t) as a number in Order: read big-endian, words compare as
// their bytes do; read little-endian, the lowest bit in which two words differ marks their first differing byte.
template <typename T, std::endian Order>
[[gnu::always_inline]] inline T cvLoadWord(const uint8_t* p) {
    static_assert(sizeof(T) == sizeof(uint32_t) || sizeof(T) == sizeof(uint64_t));
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native != Order) {
        if constexpr (sizeof(T) == sizeof(uint64_t)) {
            v = __builtin_bswap64(v);
        } else {
            v = __builtin_bswap32(v);
        }
    }
    return v;
}
