/*
 * Writes a double as decimal text within a character limit and reads integers from text under a
 * loose blank and sign rule. Significant turns a double into at most 18 digits and a decimal
 * exponent; cvValueDoubleToText then counts how many digits fixed and exponent notation could
 * show, picks one and lets RoundTo cut the digits before writing. The integer reader works
 * separately: it gathers an unsigned magnitude under overflow checks and compares it with the
 * target's range at the end.
 */
#include "engine/core/values/CVNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/values/CVValueTypes.h"

namespace {

// Digits 1..18 of the significand in [1e8, 1e9) scaled, most significant first.
struct Digits {
    char d[24];
    int count = 0;
    int exponent = 0;  // digits before the point of the original magnitude
};

// Expects a finite v above zero; zero would never leave the first loop. Steps of 1e9 bring v near
// the range, steps of ten finish, and e follows. 1234.5 is multiplied by ten five times to
// 123450000, so e falls from 9 to 4, the digits before the point.
Digits Significant(double v) {
    Digits r;
    int e = 9;
    while (v < 1.0) {
        v *= 1e9;
        e -= 9;
    }
    while (v > 1e17) {
        v /= 1e9;
        e += 9;
    }
    while (v >= 1e9) {
        v /= 10;
        e += 1;
    }
    while (v < 1e8) {
        v *= 10;
        e -= 1;
    }
    double hiPart = std::floor(v);
    uint64_t hi = static_cast<uint64_t>(hiPart);
    // The fraction of v supplies digits 10 to 18. Rounding it up to 1000000000 has to carry into
    // hi, which may then reach ten digits itself and becomes 1 with a higher exponent.
    uint64_t lo = static_cast<uint64_t>((v - hiPart) * 1e9 + 0.5);
    if (lo >= 1000000000u) {
        lo = 0;
        ++hi;
    }
    if (hi >= 1000000000u) {
        hi = 100000000u;
        ++e;
    }
    char text[19];
    for (int i = 8; i >= 0; --i) {
        text[i] = static_cast<char>('0' + hi % 10);
        hi /= 10;
    }
    for (int i = 17; i >= 9; --i) {
        text[i] = static_cast<char>('0' + lo % 10);
        lo /= 10;
    }
    int n = 18;
    while (n > 1 && text[n - 1] == '0') {
        --n;
    }
    std::memcpy(r.d, text, n);
    r.count = n;
    r.exponent = e;
    return r;
}

// Rounds to keep digits (half up), dropping trailing zeros; may raise the exponent.
void RoundTo(Digits& g, int keep) {
    if (keep >= g.count) {
        return;
    }
    // The first dropped digit decides. A carry runs left over nines: 9996 kept to three digits
    // becomes 1 with the exponent raised, so callers must read the exponent again afterwards.
    bool up = g.d[keep] >= '5';
    g.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9') {
            g.d[i] = '0';
            --i;
        }
        if (i < 0) {
            g.d[0] = '1';
            g.count = 1;
            g.exponent += 1;
        } else {
            g.d[i] = static_cast<char>(g.d[i] + 1);
        }
    }
    while (g.count > 1 && g.d[g.count - 1] == '0') {
        --g.count;
    }
}

int DigitCount(int v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

}  // namespace

size_t cvValueDoubleToText(double value, char* out, size_t size) {
    if (size == 0 || std::isinf(value) || std::isnan(value)) {
        return 0;
    }
    if (value == 0.0) {
        out[0] = '0';
        return 1;
    }
    size_t n = 0;
    if (value < 0) {
        if (size == 1) {
            return 0;
        }
        out[n++] = '-';
        value = -value;
        --size;
    }
    Digits g = Significant(value);
    int s = static_cast<int>(size);
    int e = g.exponent;
    // Digits that fixed notation can show: the point costs one position unless the integer part
    // fills the size, and a negative e costs -e zeros more. 1234.5 in 5 characters gets min(5, 4)
    // = 4 digits, written 1235.
    int fixed;
    if (e > s) {
        fixed = 0;
    } else if (e >= 0 && e < s) {
        fixed = std::min(g.count, s - 1);
    } else if (e == s) {
        fixed = std::min(g.count, e);
    } else {
        fixed = std::min(g.count, std::max(s + e - 1, 0));
    }
    int expValue = e - 1;
    int room = s - 2 - (expValue < 0 ? 1 : 0) - DigitCount(expValue < 0 ? -expValue : expValue);
    int expo;
    if (g.count < room) {
        expo = g.count;
    } else {
        expo = std::max(room, 0);
        // Digits that rounding would turn into trailing zeros say nothing, so they do not count in
        // favour of the exponent form.
        if (expo < g.count && expo > 0) {
            bool up = g.d[expo] >= '5';
            char drop = up ? '9' : '0';
            while (expo > 0 && g.d[expo - 1] == drop) {
                --expo;
            }
        }
    }
    if (fixed >= expo) {
        if (fixed == 0) {
            return 0;
        }
        RoundTo(g, fixed);
        e = g.exponent;
        if (e < 0) {
            out[n++] = '.';
            for (int i = 0; i < -e; ++i) {
                out[n++] = '0';
            }
            std::memcpy(out + n, g.d, g.count);
            return n + g.count;
        }
        for (int i = 0; i < e; ++i) {
            out[n++] = i < g.count ? g.d[i] : '0';
        }
        if (g.count > e) {
            out[n++] = '.';
            for (int i = e; i < g.count; ++i) {
                out[n++] = g.d[i];
            }
        }
        return n;
    }
    // Exponent notation.
    while (true) {
        int ev = g.exponent - 1;
        char et[12];
        int el = 0;
        int mag = ev < 0 ? -ev : ev;
        if (ev < 0) {
            et[el++] = '-';
        }
        int dc = DigitCount(mag);
        for (int i = dc - 1; i >= 0; --i) {
            et[el + i] = static_cast<char>('0' + mag % 10);
            mag /= 10;
        }
        el += dc;
        // Positions left for digits beside the point, the E and the exponent. 1e20 in 5 characters
        // leaves 5 - 3 - 1 = 1, written 1.E20.
        int positions = s - (el + 1) - 1;
        if (positions < 1) {
            return 0;
        }
        if (g.count > positions) {
            int before = g.exponent;
            RoundTo(g, positions);
            if (g.exponent != before) {
                continue;  // the exponent changed: measure again
            }
        }
        out[n++] = g.d[0];
        out[n++] = '.';
        for (int i = 1; i < g.count; ++i) {
            out[n++] = g.d[i];
        }
        out[n++] = 'E';
        std::memcpy(out + n, et, el);
        return n + el;
    }
}

int cvValueTextToInteger(const char* text, size_t length, uint64_t* value, unsigned targetType) {
    *value = 0;
    bool signedTarget = targetType == kCVInteger || targetType == kCVBigint;
    bool neg = false, sign = false;
    uint64_t v = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ' ' || (c >= 9 && c <= 13)) {
            continue;
        }
        if (c == '+' || c == '-') {
            // The sign may also follow digits, so 5- reads as -5; a second sign is refused.
            if (sign || (c == '-' && !signedTarget)) {
                return 1;
            }
            sign = true;
            neg = c == '-';
            continue;
        }
        if (c < '0' || c > '9') {
            return 1;
        }
        unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently.
        if (v > (UINT64_MAX - d) / 10) {
            return 1;
        }
        v = v * 10 + d;
    }
    bool ok;
    switch (targetType) {
        case kCVInteger:
            ok = neg ? v <= 2147483648u : v <= 2147483647u;
            break;
        case kCVBigint:
            ok = neg ? v <= 9223372036854775808u : v <= 9223372036854775807u;
            break;
        case kCVUnsignedInt:
            ok = v <= 4294967295u;
            break;
        default:
            ok = true;
            break;
    }
    if (!ok) {
        return 2;
    }
    *value = neg ? 0 - v : v;
    return 0;
}
