// str(x, length, decimals): a double right-aligned in exactly length characters.
#include <cstring>

#include "engine/core/CVNumbers.h"
#include "engine/sql/functions/CVFnSupport.h"

namespace cvfn {
namespace {

constexpr int kMaxStrLength = 128;

// The decimal digits of x (no leading zeros) and where the point falls: value = 0.d1d2... x 10^point.
struct Digits {
    bool negative = false;
    char d[64] = {};
    int count = 0;
    int point = 0;
};

bool decompose(double x, Digits* out) {
    char text[64];
    size_t n = cvDoubleToText(x, text, sizeof text);
    if (n == 0)
        return false;
    size_t i = 0;
    if (text[i] == '-') {
        out->negative = true;
        ++i;
    }
    int integerDigits = 0;
    bool inFraction = false;
    for (; i < n && text[i] != 'E' && text[i] != 'e'; ++i) {
        char c = text[i];
        if (c == '.') {
            inFraction = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (out->count == 0 && c == '0') {
            if (inFraction)
                --out->point;  // a zero right after the point moves it
            continue;
        }
        if (out->count < static_cast<int>(sizeof out->d))
            out->d[out->count++] = c;
        if (!inFraction)
            ++integerDigits;
    }
    int exponent = 0;
    if (i < n) {
        ++i;
        bool minus = false;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            minus = text[i++] == '-';
        for (; i < n; ++i)
            exponent = exponent * 10 + (text[i] - '0');
        if (minus)
            exponent = -exponent;
    }
    if (out->count == 0) {
        out->point = 0;
        out->negative = false;
        return true;
    }
    out->point += integerDigits + exponent;
    return true;
}

int stars(CVValue* r, int64_t length) {
    Out out(r);
    for (int64_t i = 0; i < length; ++i)
        out.Bytes("*", 1);
    return out.Done();
}

}  // namespace

int Str(CVValue* r, const CVFnArgs& a) {
    int64_t length = a.count > 1 ? Int(a[1]) : 10;
    int64_t decimals = a.count > 2 ? Int(a[2]) : 0;
    if (length < 1 || length > kMaxStrLength || length > r->size)
        return kCVFnNoResult;
    Digits v;
    if (!decompose(Dbl(a[0]), &v))
        return stars(r, length);
    int sign = v.negative ? 1 : 0;
    int integerDigits = v.point > 0 ? v.point : 1;  // below 1 a leading 0 is written
    if (integerDigits + sign > length)
        return stars(r, length);
    int64_t room = length - sign - integerDigits - 1;
    if (decimals < 0 || decimals > room)
        decimals = room > 0 ? room : 0;
    // Digits at positions point-1 (units) down to -decimals, rounded half up on the first dropped digit.
    char buffer[kMaxStrLength + 2];
    int positions = (v.point > 0 ? v.point : 0) + static_cast<int>(decimals);  // digits kept
    int lead = v.point > 0 ? 0 : -v.point;  // zeros between the point and the first significant digit
    auto digitAt = [&](int k) -> int {      // k-th digit after the integer part start (0-based)
        int index = v.point > 0 ? k : k - lead;
        return (index >= 0 && index < v.count) ? v.d[index] - '0' : 0;
    };
    int kept[kMaxStrLength + 2];
    for (int k = 0; k < positions; ++k)
        kept[k] = digitAt(k);
    bool carry = digitAt(positions) >= 5;
    for (int k = positions - 1; k >= 0 && carry; --k) {
        kept[k] += 1;
        carry = kept[k] == 10;
        if (carry)
            kept[k] = 0;
    }
    int integerCount = v.point > 0 ? v.point : 0;
    int n = 0;
    if (carry) {
        buffer[n++] = '1';  // 9.96 -> 10.0: one more integer digit
        integerCount += 1;
    }
    for (int k = 0; k < (v.point > 0 ? v.point : 0); ++k)
        buffer[n++] = static_cast<char>('0' + kept[k]);
    if (integerCount == 0)
        buffer[n++] = '0';
    if (decimals > 0) {
        buffer[n++] = '.';
        for (int k = v.point > 0 ? v.point : 0; k < positions; ++k)
            buffer[n++] = static_cast<char>('0' + kept[k]);
    }
    bool allZero = !carry;
    for (int k = 0; k < positions && allZero; ++k)
        allZero = kept[k] == 0;
    sign = v.negative && !allZero ? 1 : 0;
    if (n + sign > length)
        return stars(r, length);
    Out out(r);
    for (int64_t i = n + sign; i < length; ++i)
        out.Bytes(" ", 1);
    if (sign)
        out.Bytes("-", 1);
    out.Bytes(buffer, static_cast<size_t>(n));
    return out.Done();
}

}  // namespace cvfn
