// Uint256: the unsigned 256-bit intermediate of Decimal's arithmetic (internal to platform_decimal).
//
// Holds products of two 38-digit mantissas and dividends scaled by up to 10^77 (10^77 < 2^256). Only the few
// operations Decimal needs; all wrap modulo 2^256 and callers keep values in range.
#pragma once

#include <cstdint>

namespace platform::decimal_detail {

using u128 = unsigned __int128;

struct Uint256 {
    u128 hi = 0;
    u128 lo = 0;

    constexpr Uint256() = default;
    constexpr Uint256(u128 low) : hi(0), lo(low) {}  // NOLINT(google-explicit-constructor)
    constexpr Uint256(u128 high, u128 low) : hi(high), lo(low) {}

    bool isZero() const { return hi == 0 && lo == 0; }
    bool fitsU128() const { return hi == 0; }

    friend bool operator==(const Uint256& a, const Uint256& b) { return a.hi == b.hi && a.lo == b.lo; }
    friend bool operator<(const Uint256& a, const Uint256& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
    friend bool operator>=(const Uint256& a, const Uint256& b) { return !(a < b); }

    friend Uint256 operator+(const Uint256& a, const Uint256& b) {
        Uint256 r(a.hi + b.hi, a.lo + b.lo);
        if (r.lo < a.lo) {
            ++r.hi;
        }
        return r;
    }
    friend Uint256 operator-(const Uint256& a, const Uint256& b) {
        Uint256 r(a.hi - b.hi, a.lo - b.lo);
        if (a.lo < b.lo) {
            --r.hi;
        }
        return r;
    }

    // Full product of two 128-bit values.
    static Uint256 multiply(u128 a, u128 b) {
        const u128 mask = ~uint64_t{0};
        const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
        const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const u128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
        Uint256 r;
        r.lo = (middle << 64) | (p00 & mask);
        r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
        return r;
    }

    // this × small, modulo 2^256.
    Uint256 times(uint64_t small) const {
        Uint256 low = multiply(lo, small);
        return Uint256(low.hi + hi * small, low.lo);
    }

    // Divides by a small divisor in place and returns the remainder.
    uint64_t divideSmall(uint64_t divisor) {
        uint64_t limbs[4] = {static_cast<uint64_t>(hi >> 64), static_cast<uint64_t>(hi),
                             static_cast<uint64_t>(lo >> 64), static_cast<uint64_t>(lo)};
        u128 remainder = 0;
        for (uint64_t& limb : limbs) {
            const u128 current = (remainder << 64) | limb;
            limb = static_cast<uint64_t>(current / divisor);
            remainder = current % divisor;
        }
        hi = (u128{limbs[0]} << 64) | limbs[1];
        lo = (u128{limbs[2]} << 64) | limbs[3];
        return static_cast<uint64_t>(remainder);
    }
};

}  // namespace platform::decimal_detail
