/*
 * Does decimal arithmetic, rounding, conversion and powers on NUMERIC values held as base-100
 * digit bytes, least significant first, with the sign bit and an exponent biased by 64 sharing one
 * byte. Operands are read in place through NumView, or widened into Wide where the exponent may
 * leave its range for a while. Arithmetic results pass through NormaliseInto, which strips zero
 * bytes, cuts to the bytes the precision allows and settles zero or invalid. Add, subtract,
 * multiply and divide pass an invalid operand on as an invalid result. Logarithms and powers are
 * series built on them at a raised precision.
 */
#include "engine/core/values/CVNumericMath.h"

#include <algorithm>
#include <cstring>

#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

// Scratch form: digits least significant first, biased exponent that may leave 1..127 until normalised.
constexpr int kWide = 300;
// The value is the sum of d[i] x 100^(i + exp - 64), so exp 64 puts d[0] at the units. d is not
// cleared: bytes from len upwards are undefined.
struct Wide {
    bool neg = false;
    int exp = 64;
    int len = 0;
    uint8_t d[kWide];
};

int DigitBytes(int p) {
    int m = p / 2 + 1;
    return std::clamp(m, 1, kCVNumericMaxDigits);
}

Wide ToWide(const CVNumeric& n) {
    Wide w;
    w.neg = cvNumericIsNegative(n);
    w.exp = n.signExp & 0x7F;
    w.len = n.length;
    std::memcpy(w.d, n.digits, n.length);
    return w;
}

// Where a result goes: a record, or the storage bytes of a holder of that capacity, written as
// cvNumericStore writes the record (digits that do not fit dropped from the bottom), without the record
// between: the row-at-a-time arithmetic writes straight into its result slots.
struct NumOut {
    CVNumeric* record = nullptr;
    uint8_t* storage = nullptr;
    size_t capacity = 0;
};

NumOut ToRecord(CVNumeric* record) {
    return {record, nullptr, 0};
}

// Zero and invalid both have length 0 and differ in the sign and exponent byte. Storage with fewer
// than two bytes is left untouched.
void PutSpecial(const NumOut& out, uint8_t signExp) {
    if (out.record != nullptr) {
        out.record->length = 0;
        out.record->signExp = signExp;
    } else if (out.capacity >= 2) {
        out.storage[0] = 0;
        out.storage[1] = signExp;
    }
}

void PutZero(const NumOut& out) {
    PutSpecial(out, kCVNumericZero);
}

void PutInvalid(const NumOut& out) {
    PutSpecial(out, kCVNumericInvalid);
}

// A normalised value; d may lie inside the destination's digits (it is moved before anything else changes).
void PutValue(const NumOut& out, bool neg, int exp, const uint8_t* d, int len) {
    // The high bit is set for a value that is not negative; the low seven bits take the exponent,
    // which the caller must have brought into 1..127.
    uint8_t signExp = static_cast<uint8_t>((neg ? 0 : 0x80) | exp);
    if (out.record != nullptr) {
        std::memmove(out.record->digits, d, static_cast<size_t>(len));
        out.record->length = static_cast<uint8_t>(len);
        out.record->signExp = signExp;
        return;
    }
    if (out.capacity < 2) {
        return;
    }
    const size_t room = out.capacity - 2;
    size_t length = static_cast<size_t>(len);
    // Dropping low bytes moves the first digit up, so the exponent grows by as many: five digits
    // in a holder of 5 bytes keep the top three and gain 2. An exponent past 127 leaves length 0
    // and exponent 0, which reads as invalid.
    size_t drop = length > room ? length - room : 0;
    if (drop != 0) {
        const unsigned e = static_cast<unsigned>(exp) + static_cast<unsigned>(drop);
        signExp = static_cast<uint8_t>((signExp & 0x80) | (e > 127 ? 0 : e));
        if (e > 127) {
            length = drop = 0;
        }
    }
    std::memmove(out.storage + 2, d + drop, length - drop);
    out.storage[0] = static_cast<uint8_t>(length - drop);
    out.storage[1] = signExp;
}

// Writes the value (digits least significant first at d, len of them, biased exponent exp) to out: the top
// zero bytes dropped, cut to m digit bytes from below, the low zero bytes folded into the exponent; zero when
// nothing is left or the exponent falls below 1, invalid above 127. d may lie inside the destination.
void NormaliseInto(const NumOut& out, bool neg, int exp, const uint8_t* d, int len, int m) {
    // The top is stripped first so that m counts from the leading non-zero byte, and the range
    // test comes last because cutting and folding raise exp. The bytes 0, 0, 50, 3, 0 at exp 62
    // become 50, 3 at exp 64, the value 350. The cut truncates and does not round.
    while (len > 0 && d[len - 1] == 0) {
        --len;
    }
    if (len > m) {
        int cut = len - m;
        d += cut;
        len = m;
        exp += cut;
    }
    int low = 0;
    while (low < len && d[low] == 0) {
        ++low;
    }
    d += low;
    len -= low;
    exp += low;
    if (len == 0 || exp < 1) {
        PutZero(out);
        return;
    }
    if (exp > 127) {
        PutInvalid(out);
        return;
    }
    PutValue(out, neg, exp, d, len);
}

void NormaliseInto(CVNumeric* out, bool neg, int exp, const uint8_t* d, int len, int m) {
    NormaliseInto(ToRecord(out), neg, exp, d, len, m);
}

CVNumeric Normalise(const Wide& w, int m) {
    CVNumeric r;
    NormaliseInto(&r, w.neg, w.exp, w.d, w.len, m);
    return r;
}

// Compares magnitudes of two digit strings at the same exponent.
int CompareMagnitude(const uint8_t* a, int la, const uint8_t* b, int lb) {
    // Once zero bytes at the top are ignored, the longer string is the larger one; at equal length
    // the highest differing byte decides.
    while (la > 0 && a[la - 1] == 0) {
        --la;
    }
    while (lb > 0 && b[lb - 1] == 0) {
        --lb;
    }
    if (la != lb) {
        return la < lb ? -1 : 1;
    }
    for (int i = la - 1; i >= 0; --i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

Wide ShiftDown(const Wide& w, int k) {  // k zero digit bytes below, exponent lowered by k
    // The value stays the same while its lowest position moves down, which lines two operands up
    // byte by byte. The cap keeps the shifted digits inside kWide.
    k = std::min(k, kWide - w.len);
    Wide r;
    r.neg = w.neg;
    r.exp = w.exp - k;
    r.len = std::min(w.len + k, kWide);
    std::memset(r.d, 0, std::min(k, kWide));
    std::memcpy(r.d + k, w.d, r.len - k);
    return r;
}

// Sum of two values that have digits; the result may need normalising.
Wide AddWide(const Wide& a, const Wide& b, int m, bool* negligible) {
    // h has the higher exponent and is shifted down to that of l, which the sum then takes over.
    // When the top of h stands m or more bytes above the top of l, h is returned unchanged.
    // Opposite signs subtract the smaller magnitude from the larger, so no borrow is left at the
    // end; equal magnitudes give length 0.
    const Wide& h = a.exp >= b.exp ? a : b;
    const Wide& l = a.exp >= b.exp ? b : a;
    *negligible = false;
    if ((h.exp - l.exp) + h.len >= l.len + m) {
        *negligible = true;
        return h;
    }
    Wide x = ShiftDown(h, h.exp - l.exp);
    Wide r;
    r.exp = l.exp;
    int n = std::max(x.len, l.len);
    if (x.neg == l.neg) {
        r.neg = x.neg;
        int carry = 0;
        for (int i = 0; i < n; ++i) {
            int s = (i < x.len ? x.d[i] : 0) + (i < l.len ? l.d[i] : 0) + carry;
            carry = s > 99 ? 1 : 0;
            r.d[i] = static_cast<uint8_t>(s - 100 * carry);
        }
        r.len = n;
        if (carry != 0 && n < kWide) {
            r.d[r.len++] = 1;
        }
        return r;
    }
    int cmp = CompareMagnitude(x.d, x.len, l.d, l.len);
    if (cmp == 0) {
        r.len = 0;
        return r;
    }
    const Wide& big = cmp > 0 ? x : l;
    const Wide& small = cmp > 0 ? l : x;
    r.neg = big.neg;
    int borrow = 0;
    for (int i = 0; i < n; ++i) {
        int s = (i < big.len ? big.d[i] : 0) - (i < small.len ? small.d[i] : 0) - borrow;
        borrow = s < 0 ? 1 : 0;
        r.d[i] = static_cast<uint8_t>(s + 100 * borrow);
    }
    r.len = n;
    return r;
}

// A NUMERIC's fields as the arithmetic reads them: a loaded value's or its storage bytes' (length byte, sign
// and exponent byte, digits), so that a value is read where it is stored, without loading a copy.
struct NumView {
    const uint8_t* digits;
    uint8_t length;
    uint8_t signExp;
};

NumView ViewOf(const CVNumeric& n) {
    return {n.digits, n.length, n.signExp};
}

// A stored length above the record's room is cut, as cvNumericLoad cuts it.
NumView ViewOfStored(const uint8_t* storage) {
    return {storage + 2, std::min(storage[0], static_cast<uint8_t>(kCVNumericMaxDigits)), storage[1]};
}

// Exponent 0 is reserved for invalid; usable exponents run from 1 to 127.
bool IsInvalid(const NumView& v) {
    return (v.signExp & 0x7F) == 0;
}

bool IsNegative(const NumView& v) {
    return (v.signExp & 0x80) == 0;
}

// a + b (b's sign turned when negateB) into *out, which may be a or b. The same sum as AddWide over the two
// values' scratch forms, worked on the digit bytes in place: row-at-a-time sums and products call it for
// every row, where a copy of the scratch form costs more than the digits' arithmetic.
void AddNumericInto(const NumOut& out, const NumView& a, const NumView& b, int m, bool negateB) {
    if (IsInvalid(a) || IsInvalid(b)) {
        PutInvalid(out);
        return;
    }
    const bool negA = IsNegative(a);
    // a - b is worked as a + (-b), so addition and subtraction share the code below.
    const bool negB = IsNegative(b) != negateB;
    // An operand without digits adds nothing, but the other one still has to be cut to m bytes
    // and, for 0 - b, take the turned sign. Two zeros come through here as well and leave
    // NormaliseInto as zero.
    if (a.length == 0) {
        NormaliseInto(out, negB, b.signExp & 0x7F, b.digits, b.length, m);
        return;
    }
    if (b.length == 0) {
        NormaliseInto(out, negA, a.signExp & 0x7F, a.digits, a.length, m);
        return;
    }
    const int ea = a.signExp & 0x7F, eb = b.signExp & 0x7F;
    const bool aHigh = ea >= eb;
    const NumView& h = aHigh ? a : b;
    const NumView& l = aHigh ? b : a;
    const bool negH = aHigh ? negA : negB, negL = aHigh ? negB : negA;
    const int eh = aHigh ? ea : eb, el = aHigh ? eb : ea;
    // For 300 + 0.05, the digit 3 at exponent 65 and the digit 5 at exponent 63 give k = 2, so the
    // 3 is read at index 2. The result bytes 5, 0, 3 at exponent 63 are 300.05.
    const int k = eh - el;
    if (k + h.length >= l.length + m) {
        // The lower value lies wholly below the digits kept.
        NormaliseInto(out, negH, eh, h.digits, h.length, m);
        return;
    }
    // The higher value shifted down to the lower one's exponent reads as k zero bytes below its digits; the
    // result fits well inside the scratch room: k + h.length < l.length + m <= 2 * kCVNumericMaxDigits.
    const int lx = k + h.length;
    const int n = std::max(lx, static_cast<int>(l.length));
    auto shifted = [&](int i) -> int { return i >= k && i < lx ? h.digits[i - k] : 0; };
    auto lower = [&](int i) -> int { return i < l.length ? l.digits[i] : 0; };
    // r starts uncleared, so the stretches below must between them write each index under n,
    // including the gap of zeros that arises when the lower value ends before k.
    uint8_t r[kWide];
    int lr = n;
    bool negR = negH;
    if (negH == negL) {
        // The digit-wise sum by stretches: below k only the lower value has digits (no carry arises there),
        // then both, then whichever is longer, with the carry.
        const int ll = l.length;
        const int lowOnly = std::min(k, ll);
        int i = 0;
        for (; i < lowOnly; ++i) {
            r[i] = l.digits[i];
        }
        for (; i < k; ++i) {
            r[i] = 0;
        }
        int carry = 0;
        for (const int both = std::min(lx, ll); i < both; ++i) {
            const int s = h.digits[i - k] + l.digits[i] + carry;
            carry = s > 99 ? 1 : 0;
            r[i] = static_cast<uint8_t>(s - 100 * carry);
        }
        // At most one of these two loops has work, for the operand that reaches higher. A carry
        // can still ripple through it and add a byte at the top, as in 9999 + 1.
        for (; i < lx; ++i) {
            const int s = h.digits[i - k] + carry;
            carry = s > 99 ? 1 : 0;
            r[i] = static_cast<uint8_t>(s - 100 * carry);
        }
        for (; i < ll; ++i) {
            const int s = l.digits[i] + carry;
            carry = s > 99 ? 1 : 0;
            r[i] = static_cast<uint8_t>(s - 100 * carry);
        }
        if (carry != 0) {
            r[lr++] = 1;
        }
    } else {
        // The larger magnitude, as CompareMagnitude finds it over the shifted digits.
        int topX = lx, topL = l.length;
        while (topX > 0 && shifted(topX - 1) == 0) {
            --topX;
        }
        while (topL > 0 && l.digits[topL - 1] == 0) {
            --topL;
        }
        // The larger magnitude has to be the minuend for the borrow to end at zero, and its sign
        // becomes the sign of the result.
        int cmp = topX == topL ? 0 : (topX < topL ? -1 : 1);
        for (int i = topX - 1; cmp == 0 && i >= 0; --i) {
            if (shifted(i) != l.digits[i]) {
                cmp = shifted(i) < l.digits[i] ? -1 : 1;
            }
        }
        if (cmp == 0) {
            PutZero(out);
            return;
        }
        negR = cmp > 0 ? negH : negL;
        int borrow = 0;
        for (int i = 0; i < n; ++i) {
            int s = (cmp > 0 ? shifted(i) - lower(i) : lower(i) - shifted(i)) - borrow;
            borrow = s < 0 ? 1 : 0;
            r[i] = static_cast<uint8_t>(s + 100 * borrow);
        }
    }
    // The digits are counted from the lower operand's exponent, hence el. r is separate from both
    // operands, so out may overwrite one of them.
    NormaliseInto(out, negR, el, r, lr, m);
}

// Column i + j collects the products of bytes i and j, and the carries are settled afterwards in
// one pass. 12.5 x 4 is 50, 12 at exponent 63 times 4 at exponent 64: the columns 200, 48, 0
// become the bytes 0, 50, 0 at exponent 63, normalised to 50 at exponent 64.
void MultiplyInto(const NumOut& result, const NumView& a, const NumView& b, int p) {
    if (IsInvalid(a) || IsInvalid(b)) {
        PutInvalid(result);
        return;
    }
    if (a.length == 0 || b.length == 0) {
        PutZero(result);
        return;
    }
    // Only the positions the product fills are cleared and carried; the digits go straight into the result
    // (which may be an operand: read in full before it is written).
    const int len = a.length + b.length;
    const bool neg = IsNegative(a) != IsNegative(b);
    // Both exponents contain the bias of 64, so one is taken off. The sum may leave 1..127 here;
    // NormaliseInto settles that after the zero bytes are folded in.
    const int exp = (a.signExp & 0x7F) + (b.signExp & 0x7F) - 64;
    uint32_t acc[2 * kCVNumericMaxDigits + 1];
    std::memset(acc, 0, sizeof(uint32_t) * static_cast<size_t>(len));
    for (int i = 0; i < a.length; ++i) {
        for (int j = 0; j < b.length; ++j) {
            // Carries can wait: lengths are single bytes, so a column sums at most 255 products of
            // 99 x 99, 2499255, far below the 32-bit limit.
            acc[i + j] += static_cast<uint32_t>(a.digits[i]) * b.digits[j];
        }
    }
    uint8_t d[2 * kCVNumericMaxDigits + 4];
    uint32_t carry = 0;
    for (int i = 0; i < len; ++i) {
        uint32_t s = acc[i] + carry;
        d[i] = static_cast<uint8_t>(s % 100);
        carry = s / 100;
    }
    int lw = len;
    while (carry != 0) {
        d[lw++] = static_cast<uint8_t>(carry % 100);
        carry /= 100;
    }
    NormaliseInto(result, neg, exp, d, lw, DigitBytes(p));
}

int CompareViews(const NumView& a, const NumView& b) {
    // Zero is settled first, as its exponent says nothing about its size. Invalid is not told
    // apart: an operand of length 0 compares as zero, so a caller to whom it matters must test for
    // it beforehand.
    bool za = a.length == 0, zb = b.length == 0;
    if (za && zb) {
        return 0;
    }
    if (za) {
        return IsNegative(b) ? 1 : -1;
    }
    if (zb) {
        return IsNegative(a) ? -1 : 1;
    }
    bool na = IsNegative(a), nb = IsNegative(b);
    if (na != nb) {
        return na ? -1 : 1;
    }
    // Exponent plus length gives the position of the top byte, so a difference there decides
    // without looking at digits. This relies on normalised operands, whose top byte is not zero.
    int ta = (a.signExp & 0x7F) + a.length, tb = (b.signExp & 0x7F) + b.length;
    int mag = 0;
    if (ta != tb) {
        mag = ta < tb ? -1 : 1;
    } else {
        int i = a.length - 1, j = b.length - 1;
        while (i >= 0 && j >= 0 && mag == 0) {
            if (a.digits[i] != b.digits[j]) {
                mag = a.digits[i] < b.digits[j] ? -1 : 1;
            }
            --i;
            --j;
        }
        // Equal as far as both go: the one with low bytes left over is larger, since a normalised
        // value has no zero byte at the bottom. 1.5 against 1 leaves the byte 50 over.
        if (mag == 0 && (i >= 0 || j >= 0)) {
            mag = i >= 0 ? 1 : -1;
        }
    }
    return na ? -mag : mag;
}

// Integer part positions above the point (base-100), 0 for a value below 1.
int IntegerPositions(const CVNumeric& n) {
    // 12345.67 has four bytes at exponent 63, giving 63 - 64 + 4 = 3 positions: 1, 23 and 45.
    return std::max(0, (n.signExp & 0x7F) - 64 + n.length);
}

bool HasFraction(const CVNumeric& n) {
    // Relies on a normalised value: a zero byte below the point would count as a fraction.
    return n.length > 0 && (n.signExp & 0x7F) < 64;
}

// Magnitude of the integer part, saturating at the top of 128 bits (at most 10 positions are read).
unsigned __int128 IntegerMagnitude(const CVNumeric& n, int maxPositions, bool* tooLong) {
    *tooLong = false;
    unsigned __int128 v = 0;
    if (n.length == 0 || cvNumericIsInvalid(n)) {
        return 0;
    }
    int e = (n.signExp & 0x7F) - 64;
    if (IntegerPositions(n) > maxPositions) {
        *tooLong = true;
        return 0;
    }
    // Bytes below the point are skipped, which truncates towards zero. The loop after this one
    // appends the zero pairs that a positive exponent stands for.
    for (int i = n.length - 1; i >= 0; --i) {
        if (e + i >= 0) {
            v = v * 100 + n.digits[i];
        }
    }
    for (int i = 0; i < e; ++i) {
        v *= 100;
    }
    return v;
}

// Decimal digit at decimal position k (0 units, -1 tenths).
int DecimalDigit(const CVNumeric& n, int k) {
    int e = (n.signExp & 0x7F) - 64;
    // Halves k rounding down, where plain integer division would send -1 to pair 0. Tenths (-1)
    // and hundredths (-2) both lie in pair -1, the tenths as its tens digit. Positions outside the
    // stored bytes read as 0.
    int pair = (k >= 0 ? k / 2 : -((-k + 1) / 2));
    int index = pair - e;
    if (index < 0 || index >= n.length) {
        return 0;
    }
    int byte = n.digits[index];
    return (k - 2 * pair) == 1 ? byte / 10 : byte % 10;
}

// Highest and lowest non-zero decimal positions of a value with digits.
void DecimalRange(const CVNumeric& n, int* top, int* bottom) {
    // Needs at least one digit byte and no zero byte at either end. 12.5 is 50, 12 at exponent 63:
    // top is 2 x 0 + 1 = 1, and bottom is -2 + 1 = -1 because the 50 ends in a zero.
    int e = (n.signExp & 0x7F) - 64;
    int hi = n.digits[n.length - 1];
    *top = 2 * (e + n.length - 1) + (hi >= 10 ? 1 : 0);
    int lo = n.digits[0];
    *bottom = 2 * e + (lo % 10 == 0 ? 1 : 0);
}

Wide FromMagnitude(unsigned __int128 v, bool neg) {
    Wide w;
    w.neg = neg;
    w.exp = 64;
    w.len = 0;
    // v = 0 leaves length 0, which Normalise turns into zero whatever neg says.
    while (v != 0) {
        w.d[w.len++] = static_cast<uint8_t>(v % 100);
        v /= 100;
    }
    return w;
}

CVNumeric FromText(const char* text, int p) {
    CVNumeric n;
    cvNumericParse(text, std::strlen(text), &n, DigitBytes(p));
    return n;
}

int WorkingPrecision(int p) {
    // Twelve extra decimal digits absorb the truncation errors of many intermediate steps; the cut
    // back to p is made by the functions that deliver the final result.
    return std::min(p + 12, 128);
}

}  // namespace

void cvNumericSetZero(CVNumeric* value) {
    value->length = 0;
    value->signExp = kCVNumericZero;
}

void cvNumericSetInvalid(CVNumeric* value) {
    value->length = 0;
    value->signExp = kCVNumericInvalid;
}

void cvNumericAdd(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p) {
    AddNumericInto(ToRecord(result), ViewOf(a), ViewOf(b), DigitBytes(p), false);
}

void cvNumericSubtract(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p) {
    // The same object on both sides needs no digit work, yet an invalid value has to stay invalid
    // instead of becoming zero.
    if (&a == &b) {
        if (cvNumericIsInvalid(a)) {
            cvNumericSetInvalid(result);
        } else {
            cvNumericSetZero(result);
        }
        return;
    }
    AddNumericInto(ToRecord(result), ViewOf(a), ViewOf(b), DigitBytes(p), true);
}

void cvNumericMultiply(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p) {
    MultiplyInto(ToRecord(result), ViewOf(a), ViewOf(b), p);
}

void cvNumericAddStored(CVNumeric* result, const uint8_t* a, const uint8_t* b, int p) {
    AddNumericInto(ToRecord(result), ViewOfStored(a), ViewOfStored(b), DigitBytes(p), false);
}

void cvNumericSubtractStored(CVNumeric* result, const uint8_t* a, const uint8_t* b, int p) {
    AddNumericInto(ToRecord(result), ViewOfStored(a), ViewOfStored(b), DigitBytes(p), true);
}

void cvNumericMultiplyStored(CVNumeric* result, const uint8_t* a, const uint8_t* b, int p) {
    MultiplyInto(ToRecord(result), ViewOfStored(a), ViewOfStored(b), p);
}

// storage may be that of an operand, since digits are moved before the two leading bytes are
// written. Digits beyond capacity - 2 are lost from the bottom.
void cvNumericAddStoredInto(uint8_t* storage, size_t capacity, const uint8_t* a, const uint8_t* b, int p) {
    AddNumericInto({nullptr, storage, capacity}, ViewOfStored(a), ViewOfStored(b), DigitBytes(p), false);
}

void cvNumericSubtractStoredInto(uint8_t* storage, size_t capacity, const uint8_t* a, const uint8_t* b, int p) {
    AddNumericInto({nullptr, storage, capacity}, ViewOfStored(a), ViewOfStored(b), DigitBytes(p), true);
}

void cvNumericMultiplyStoredInto(uint8_t* storage, size_t capacity, const uint8_t* a, const uint8_t* b, int p) {
    MultiplyInto({nullptr, storage, capacity}, ViewOfStored(a), ViewOfStored(b), p);
}

// Long division over the digit bytes. A divisor without digits gives invalid, so callers learn of
// a division by zero from the result. The operands are read before result is written, so it may be
// one of them.
void cvNumericDivide(CVNumeric* result, const CVNumeric& a, const CVNumeric& b, int p) {
    if (cvNumericIsInvalid(a) || cvNumericIsInvalid(b) || b.length == 0) {
        cvNumericSetInvalid(result);
        return;
    }
    if (a.length == 0) {
        cvNumericSetZero(result);
        return;
    }
    int m = DigitBytes(p);
    int ea = a.signExp & 0x7F, eb = b.signExp & 0x7F;
    // k zero bytes below the dividend yield about m quotient bytes, while the cap ea - 1 keeps the
    // dividend's exponent at 1 or more. A negative k drops low dividend bytes instead. 1 / 8 with
    // m = 16 takes k = 16 and the quotient exponent 64 + 64 - 16 - 64 = 48, and normalises to 12
    // and 50 behind the point, 0.125.
    int k = std::min(b.length + m - a.length, ea - 1);
    // Dividend digits, most significant last, shifted by k digit bytes.
    uint8_t num[kWide] = {};
    int ln;
    if (k >= 0) {
        ln = a.length + k;
        std::memcpy(num + k, a.digits, a.length);
    } else {
        ln = a.length + k;
        if (ln <= 0) {
            cvNumericSetZero(result);
            return;
        }
        std::memcpy(num, a.digits - k, ln);
    }
    // With fewer bytes than the divisor, the dividend is the smaller integer, so the quotient has
    // no digit to keep.
    if (ln < b.length) {
        cvNumericSetZero(result);
        return;
    }
    // Long division in base 100, one quotient digit a step, chosen by bisection against the divisor.
    Wide q;
    q.neg = cvNumericIsNegative(a) != cvNumericIsNegative(b);
    q.exp = ea + 64 - k - eb;
    q.len = ln;
    uint8_t rem[kCVNumericMaxDigits + 2] = {};
    int lr = 0;
    uint8_t trial[kCVNumericMaxDigits + 2];
    // Writes digit x divisor into trial, at most one byte longer than the divisor, and leaves its
    // length in lt.
    auto times = [&](int digit, int* lt) {
        int carry = 0;
        for (int i = 0; i < b.length; ++i) {
            int s = b.digits[i] * digit + carry;
            trial[i] = static_cast<uint8_t>(s % 100);
            carry = s / 100;
        }
        *lt = b.length;
        if (carry != 0) {
            trial[(*lt)++] = static_cast<uint8_t>(carry);
        }
    };
    for (int i = ln - 1; i >= 0; --i) {
        // Between steps the remainder is smaller than the divisor. Moving it up one byte
        // multiplies it by 100 and makes room for the next dividend byte.
        std::memmove(rem + 1, rem, lr);
        rem[0] = num[i];
        ++lr;
        while (lr > 0 && rem[lr - 1] == 0) {
            --lr;
        }
        // Finds the largest digit whose product with the divisor does not exceed the remainder, in
        // at most seven trials. mid rounds up because, rounded down, lo = 98 and hi = 99 could
        // repeat for ever.
        int lo = 0, hi = 99;
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            int lt;
            times(mid, &lt);
            if (CompareMagnitude(trial, lt, rem, lr) <= 0) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        q.d[i] = static_cast<uint8_t>(lo);
        if (lo != 0) {
            int lt;
            times(lo, &lt);
            int borrow = 0;
            for (int j = 0; j < lr; ++j) {
                int s = rem[j] - (j < lt ? trial[j] : 0) - borrow;
                borrow = s < 0 ? 1 : 0;
                rem[j] = static_cast<uint8_t>(s + 100 * borrow);
            }
            while (lr > 0 && rem[lr - 1] == 0) {
                --lr;
            }
        }
    }
    *result = Normalise(q, m);
}

void cvNumericNegate(CVNumeric* result, const CVNumeric& a) {
    *result = a;
    // Zero and invalid keep their sign and exponent byte, so neither gains a second form.
    if (a.length != 0 && !cvNumericIsInvalid(a)) {
        result->signExp ^= 0x80;
    }
}

int cvNumericCompare(const CVNumeric& a, const CVNumeric& b) {
    return CompareViews(ViewOf(a), ViewOf(b));
}

int cvNumericCompareStored(const uint8_t* a, const uint8_t* b) {
    return CompareViews(ViewOfStored(a), ViewOfStored(b));
}

void cvNumericTruncate(CVNumeric* value, int precision, int scale, int) {
    if (cvNumericIsInvalid(*value) || value->length == 0) {
        return;
    }
    int e = (value->signExp & 0x7F) - 64;
    int positions = IntegerPositions(*value);
    // Integer digits are counted in pairs, and an odd number lets the top pair hold one digit.
    // NUMERIC(5,2) allows three digits, so two pairs: 234.5 passes, while 1234.5 has the top byte
    // 12 and becomes invalid.
    int allowed = (precision - scale + 1) / 2;
    bool tooLong = positions > allowed || (positions > 0 && positions == allowed && (precision - scale) % 2 == 1 &&
                                           value->digits[value->length - 1] >= 10);
    if (tooLong) {
        cvNumericSetInvalid(value);
        return;
    }
    // A value with no digit below the scale and no zero byte at either end is its own truncation: most
    // values stored into a column of their own shape.
    if (2 * e >= -scale && value->digits[0] != 0 && value->digits[value->length - 1] != 0) {
        return;
    }
    uint8_t d[kCVNumericMaxDigits];
    const int len = value->length;
    std::memcpy(d, value->digits, static_cast<size_t>(len));
    int removed = 0;
    for (int i = 0; i < len; ++i) {
        // units is the decimal position of the pair's lower digit. A pair wholly below the scale
        // is removed, a split one keeps its tens. At scale 3, 1.23456 has the pairs 1, 23, 45, 60:
        // 60 goes and 45 becomes 40, leaving 1.234.
        int units = 2 * (e + i);
        if (units + 1 < -scale) {
            removed = i + 1;
        } else if (units < -scale) {
            d[i] = static_cast<uint8_t>(d[i] / 10 * 10);
        }
    }
    NormaliseInto(value, cvNumericIsNegative(*value), (value->signExp & 0x7F) + removed, d + removed, len - removed,
                  kCVNumericMaxDigits);
}

// Adds half a unit at full width and lets cvNumericTruncate cut the rest. The precision is
// therefore checked after rounding: 99.96 as NUMERIC(3,1) becomes 100.0 and then invalid.
void cvNumericRound(CVNumeric* value, int precision, int scale, int p) {
    if (cvNumericIsInvalid(*value) || value->length == 0) {
        return;
    }
    int e = (value->signExp & 0x7F) - 64;
    // Skipped when the lowest pair ends at the scale or above it, as there is nothing to round.
    if (2 * e <= -(scale + 1)) {
        // Half a unit of the last kept position, with the value's sign: halves round away from zero.
        Wide half;
        half.neg = cvNumericIsNegative(*value);
        half.len = 1;
        // The half falls in the units of its pair, or in the tens, where it is written 50. Scale 3
        // takes 5 at exponent 62, which is 0.0005; scale 2 takes 50 at exponent 62, which is
        // 0.005.
        if ((scale + 1) % 2 == 0) {
            half.d[0] = 5;
            half.exp = 64 - (scale + 1) / 2;
        } else {
            half.d[0] = 50;
            half.exp = 64 - (scale + 2) / 2;
        }
        bool negligible;
        Wide sum = AddWide(ToWide(*value), half, kWide, &negligible);
        // Cut below the kept scale before normalising, so that no digit above it is lost.
        int drop = 0;
        // 2.345 at scale 2 sums to the bytes 0, 35, 2 at exponent 62. The lowest has its tens at
        // position -3, below the scale, so it is dropped and 2.35 remains.
        while (drop < sum.len && 2 * (sum.exp - 64 + drop) + 1 < -scale) {
            ++drop;
        }
        std::memmove(sum.d, sum.d + drop, sum.len - drop);
        sum.len -= drop;
        sum.exp += drop;
        *value = Normalise(sum, kCVNumericMaxDigits);
        if (cvNumericIsInvalid(*value) || value->length == 0) {
            return;
        }
    }
    cvNumericTruncate(value, precision, scale, p);
}

// True means that the value did not fit and the overflow was reported. False means success, but
// also that an error was already pending, in which case result is left untouched. The report takes
// source because result has become invalid by then.
bool cvNumericRoundChecked(int precision, int scale, CVNumeric* result, const CVNumeric& source) {
    if (cvValueErrorPending()) {
        return false;
    }
    *result = source;
    cvNumericRound(result, precision, scale, static_cast<int>(cvValueOptions().precision));
    if (cvNumericIsInvalid(*result)) {
        cvReportNumericOverflow(source);
        return true;
    }
    return false;
}

void cvNumericFromInt(int32_t value, CVNumeric* result, int p) {
    cvNumericFromInt64(value, result, p);
}

void cvNumericFromUint(uint32_t value, CVNumeric* result, int p) {
    cvNumericFromUint64(value, result, p);
}

void cvNumericFromInt64(int64_t value, CVNumeric* result, int p) {
    // Negated as unsigned, because the magnitude of the lowest value, 9223372036854775808, has no
    // signed 64-bit form.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    *result = Normalise(FromMagnitude(magnitude, value < 0), DigitBytes(p));
}

void cvNumericFromUint64(uint64_t value, CVNumeric* result, int p) {
    *result = Normalise(FromMagnitude(value, false), DigitBytes(p));
}

// Drops the fraction and keeps the low 32 bits without a range check: 5000000000 gives 705032704,
// and more than five integer pairs give 0. Ask cvNumericFitsInt32 first where that matters, as
// cvNumericPower does.
int32_t cvNumericToInt32(const CVNumeric& value) {
    bool tooLong;
    unsigned __int128 v = IntegerMagnitude(value, 5, &tooLong);
    uint32_t low = static_cast<uint32_t>(v);
    return static_cast<int32_t>(cvNumericIsNegative(value) ? 0u - low : low);
}

int64_t cvNumericToInt64(const CVNumeric& value) {
    bool tooLong;
    unsigned __int128 v = IntegerMagnitude(value, 10, &tooLong);
    uint64_t low = static_cast<uint64_t>(v);
    return static_cast<int64_t>(cvNumericIsNegative(value) ? 0u - low : low);
}

// Returns the magnitude without applying the sign, so -5 gives 5; cvNumericFitsUint64 rules
// negatives out beforehand.
uint64_t cvNumericToUint64(const CVNumeric& value) {
    bool tooLong;
    return static_cast<uint64_t>(IntegerMagnitude(value, 10, &tooLong));
}

// Stricter than the 64-bit tests: a value with a fraction is refused, which lets cvNumericPower
// recognise whole exponents by it.
bool cvNumericFitsInt32(const CVNumeric& value) {
    if (cvNumericIsInvalid(value) || HasFraction(value)) {
        return false;
    }
    bool tooLong;
    unsigned __int128 v = IntegerMagnitude(value, 5, &tooLong);
    if (tooLong) {
        return false;
    }
    return cvNumericIsNegative(value) ? v <= 2147483648u : v <= 2147483647u;
}

bool cvNumericFitsUint32(const CVNumeric& value) {
    if (cvNumericIsInvalid(value) || HasFraction(value) || (value.length != 0 && cvNumericIsNegative(value))) {
        return false;
    }
    bool tooLong;
    unsigned __int128 v = IntegerMagnitude(value, 5, &tooLong);
    return !tooLong && v <= 4294967295u;
}

// A fraction is accepted, since cvNumericToInt64 cuts it off. Up to nine pairs stay below 10^18
// and need no look at the digits; a tenth may pass the limit, which lies one higher for negative
// values.
bool cvNumericFitsInt64(const CVNumeric& value) {
    if (cvNumericIsInvalid(value)) {
        return false;
    }
    if (IntegerPositions(value) < 10) {
        return true;
    }
    bool tooLong;
    unsigned __int128 v = IntegerMagnitude(value, 10, &tooLong);
    if (tooLong) {
        return false;
    }
    unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (cvNumericIsNegative(value) ? 1 : 0);
    return v <= limit;
}

bool cvNumericFitsUint64(const CVNumeric& value) {
    if (cvNumericIsInvalid(value) || (value.length != 0 && cvNumericIsNegative(value))) {
        return false;
    }
    if (IntegerPositions(value) < 10) {
        return true;
    }
    bool tooLong;
    unsigned __int128 v = IntegerMagnitude(value, 10, &tooLong);
    return !tooLong && v <= UINT64_MAX;
}

namespace {

// The value digits x 10^scaleExp, m digit bytes kept: digits has no leading zero and room for one more.
void numericFromDigits(bool neg, char* digits, int count, int64_t scaleExp, int m, CVNumeric* result) {
    while (count > 0 && digits[count - 1] == '0') {
        --count;
        ++scaleExp;
    }
    if (count == 0) {
        cvNumericSetZero(result);
        return;
    }
    if (scaleExp % 2 != 0) {
        digits[count++] = '0';
        --scaleExp;
    }
    int64_t pairExp = scaleExp / 2 + 64;
    // These limits bring the exponent into the range of int before the cast; Normalise applies the
    // narrower bounds 1..127.
    if (pairExp > 1000) {
        cvNumericSetInvalid(result);
        return;
    }
    if (pairExp < -1000) {
        cvNumericSetZero(result);
        return;
    }
    Wide w;
    w.neg = neg;
    w.exp = static_cast<int>(pairExp);
    w.len = 0;
    for (int k = count; k > 0; k -= 2) {
        int units = digits[k - 1] - '0';
        int tens = k >= 2 ? digits[k - 2] - '0' : 0;
        w.d[w.len++] = static_cast<uint8_t>(tens * 10 + units);
    }
    *result = Normalise(w, m);
}

// Whether a parsed value is a NUMERIC(precision, scale): not invalid, and its integer digits, once rounded
// to the scale, within the precision.
bool parsedFits(int precision, int scale, const CVNumeric& value) {
    if (cvNumericIsInvalid(value)) {
        return false;
    }
    if (value.length == 0) {
        return true;
    }
    int fraction;
    int integer = cvNumericIntegerDigits(value, &fraction);
    if (fraction <= scale) {
        return integer + scale <= precision;
    }
    CVNumeric rounded = value;
    // One integer digit is spared so that a carry shows up in the count and does not turn the copy
    // invalid. 99.995 for NUMERIC(4,2) becomes 100.00, and 3 + 2 = 5 digits exceed 4.
    cvNumericRound(&rounded, std::min(integer + scale + 1, 255), scale, 127);
    int f2;
    return !cvNumericIsInvalid(rounded) && cvNumericIntegerDigits(rounded, &f2) + scale <= precision;
}

}  // namespace

// Returns the number of characters taken and stops at the first that cannot belong to the number;
// judging the rest is left to the caller. Without a digit the result is zero, which sawDigits
// tells apart from a written zero. m must not exceed kCVNumericMaxDigits, as the digit buffer is
// sized by it.
size_t cvNumericParse(const char* text, size_t length, CVNumeric* result, int m, bool* sawDigits) {
    size_t i = 0;
    while (i < length && text[i] == ' ') {
        ++i;
    }
    bool neg = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    // Significant digits, at most 2m + 2 kept; value = digits x 10^scaleExp.
    char digits[2 * kCVNumericMaxDigits + 4];
    int count = 0;
    int keep = 2 * m;
    int64_t scaleExp = 0;
    bool point = false, any = false;
    for (; i < length; ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        any = true;
        // Leading zeros take no room, but behind the point they still move the scale: 0.05 yields
        // the digit 5 with scaleExp -2.
        if (count == 0 && c == '0') {
            if (point) {
                --scaleExp;
            }
            continue;
        }
        // Once 2m digits are kept, further integer digits raise scaleExp and further fraction
        // digits are dropped, so the magnitude stays right.
        if (count < keep) {
            digits[count++] = c;
            if (point) {
                --scaleExp;
            }
        } else if (!point) {
            ++scaleExp;
        }
    }
    // An e without digits after it is not consumed: 12e returns 2. The exponent saturates at
    // 100000, which prevents overflow for long digit runs and still lies far outside the range of
    // a NUMERIC.
    if (any && length - i >= 2 && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool eneg = false;
        if (j < length && (text[j] == '+' || text[j] == '-')) {
            eneg = text[j] == '-';
            ++j;
        }
        if (j < length && text[j] >= '0' && text[j] <= '9') {
            int64_t x = 0;
            while (j < length && text[j] >= '0' && text[j] <= '9') {
                x = std::min<int64_t>(x * 10 + (text[j] - '0'), 100000);
                ++j;
            }
            scaleExp += eneg ? -x : x;
            i = j;
        }
    }
    if (sawDigits != nullptr) {
        *sawDigits = any;
    }
    numericFromDigits(neg, digits, count, scaleExp, m, result);
    return i;
}

// Returns 0 with the value stored, or 1 after reporting, with result left as it was. Empty text
// counts as zero, and blanks may follow the number.
int cvTextToNumeric(int precision, int scale, CVNumeric* result, const char* text, size_t length) {
    if (length == 0) {
        cvNumericSetZero(result);
        return 0;
    }
    CVNumeric value;
    bool sawDigits = false;
    size_t used =
        cvNumericParse(text, length, &value, DigitBytes(static_cast<int>(cvValueOptions().precision)), &sawDigits);
    bool ok = true;
    for (size_t i = used; i < length; ++i) {
        if (text[i] != ' ') {
            ok = false;
        }
    }
    if (ok && !sawDigits) {
        // Blanks alone read as zero; a sign or a point without digits is not a number.
        for (size_t i = 0; i < length; ++i) {
            if (text[i] != ' ') {
                ok = false;
            }
        }
    }
    ok = ok && parsedFits(precision, scale, value);
    if (!ok) {
        cvReportBytesNotConvertible(kCVNumeric, text, length);
        return 1;
    }
    *result = value;
    return 0;
}

// The value is 0.digits x 10^exponent: 12345 with exponent 3 is 123.45, so scaleExp is 3 - 5 = -2.
// digits must not begin with a zero, as numericFromDigits requires. A value that does not fit
// returns 1 without a report and leaves result alone.
int cvDigitsToNumeric(int precision, int scale, CVNumeric* result, bool negative, const char* digits, size_t count,
                      int exponent) {
    if (count == 0) {
        cvNumericSetZero(result);
        return 0;
    }
    // What the parse of a text of these digits keeps: the first 2m significant digits, the rest cut.
    const int m = DigitBytes(static_cast<int>(cvValueOptions().precision));
    char kept[2 * kCVNumericMaxDigits + 4];
    const int n = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(2 * m)));
    std::memcpy(kept, digits, static_cast<size_t>(n));
    CVNumeric value;
    numericFromDigits(negative, kept, n, static_cast<int64_t>(exponent) - n, m, &value);
    if (!parsedFits(precision, scale, value)) {
        return 1;
    }
    *result = value;
    return 0;
}

// Returns the length and adds no NUL. Digits are cut, not rounded, where the scale or the room
// runs out. A positive scale sets the number of fraction digits, so 1.5 at scale 3 gives 1.500;
// otherwise the value's own count is used. A value below 1 has no zero before the point: 0.5 gives
// .5.
size_t cvNumericToText(const CVNumeric& value, char* buffer, size_t size, int scale) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n < size) {
            buffer[n++] = c;
        }
    };
    if (cvNumericIsInvalid(value)) {
        put('?');
        return n;
    }
    if (value.length == 0) {
        put('0');
        if (scale >= 1 && size >= 3) {
            put('.');
            for (int i = 0; i < scale; ++i) {
                put('0');
            }
        }
        return n;
    }
    bool neg = cvNumericIsNegative(value);
    int top, bottom;
    DecimalRange(value, &top, &bottom);
    int integerDigits = top >= 0 ? top + 1 : 0;
    int ownFraction = bottom < 0 ? -bottom : 0;
    int shown = scale > 0 ? scale : ownFraction;
    size_t head = (neg ? 1 : 0) + static_cast<size_t>(integerDigits);
    // The integer digits do not fit. 12345678901 in 10 characters has room for 10 - 8 = 2 digits
    // after the first, giving 1.23E10. The eight positions cover the sign, first digit, point, E
    // and exponent; below 9 characters nothing is written.
    if (head > size) {
        if (size < 9) {
            return 0;
        }
        // Exponent form: first digit, up to size - 8 further significant digits, "E", exponent.
        if (neg) {
            put('-');
        }
        put(static_cast<char>('0' + DecimalDigit(value, top)));
        int further = 0;
        int room = static_cast<int>(size) - 8;
        for (int k = top - 1; k >= bottom && further < room; --k) {
            ++further;
        }
        // Zeros at the end of the cut digits are left out, and with none remaining the point goes
        // too.
        while (further > 0 && DecimalDigit(value, top - further) == 0) {
            --further;
        }
        if (further > 0) {
            put('.');
            for (int k = 1; k <= further; ++k) {
                put(static_cast<char>('0' + DecimalDigit(value, top - k)));
            }
        }
        put('E');
        char exp[24];
        size_t el = cvInt64ToText(top, exp);
        for (size_t k = 0; k < el; ++k) {
            put(exp[k]);
        }
        return n;
    }
    size_t room = size - head;
    // The point takes one position, so with fewer than two left the fraction is omitted
    // altogether.
    if (shown > 0 && static_cast<size_t>(shown) + 1 > room) {
        shown = room >= 2 ? static_cast<int>(room - 1) : 0;
    }
    if (neg) {
        put('-');
    }
    for (int k = integerDigits - 1; k >= 0; --k) {
        put(static_cast<char>('0' + DecimalDigit(value, k)));
    }
    if (shown > 0) {
        put('.');
        for (int k = 1; k <= shown; ++k) {
            put(static_cast<char>('0' + DecimalDigit(value, -k)));
        }
    }
    return n;
}

// With at most 14 digits and a power of ten that are both exact doubles, one multiplication or
// division rounds once and gives the nearest double. False leaves out unset and means that the
// caller has to convert another way.
bool cvNumericToDoubleDirect(const CVNumeric& value, int scale, double* out) {
    // Powers of ten that a double holds exactly.
    static constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMostPairs = 7;   // 14 digits: below 2^53, so the digits make a double exactly
    constexpr int kTextRoom = 127;  // what the text reader takes of its buffer
    if (cvNumericIsInvalid(value)) {
        return false;
    }
    if (value.length == 0) {
        *out = 0.0;
        return true;
    }
    if (value.length > kMostPairs) {
        return false;
    }
    int top, bottom;
    DecimalRange(value, &top, &bottom);
    // The text cuts fraction digits past the scale, and a text longer than its room.
    const int integerDigits = top >= 0 ? top + 1 : 0;
    const int shown = scale > 0 ? scale : (bottom < 0 ? -bottom : 0);
    const int textLength = (cvNumericIsNegative(value) ? 1 : 0) + integerDigits + (shown > 0 ? shown + 1 : 0);
    // Where the text form would lose digits, a direct result could differ from one read from text,
    // so the shortcut is refused.
    if (bottom < -shown || textLength > kTextRoom) {
        return false;
    }
    const int tens = 2 * ((value.signExp & 0x7F) - 64);  // decimal position of digits[0]
    if (tens > 22 || tens < -22) {
        return false;
    }
    uint64_t mantissa = 0;
    for (int i = value.length - 1; i >= 0; --i) {
        // 123.45 is 45, 23, 1 at exponent 63: the mantissa is 12345, tens is -2 and the result
        // 12345 / 100.
        mantissa = mantissa * 100 + value.digits[i];
    }
    const auto m = static_cast<double>(mantissa);
    const double magnitude = tens >= 0 ? m * kExactTens[tens] : m / kExactTens[-tens];
    *out = cvNumericIsNegative(value) ? -magnitude : magnitude;
    return true;
}

// buffer needs 21 bytes: the largest value has 20 digits, and the NUL after them is not part of
// the returned length. Digits arise lowest first, so they are collected in tmp and reversed.
size_t cvUint64ToText(uint64_t value, char* buffer) {
    char tmp[24];
    size_t n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i) {
        buffer[i] = tmp[n - 1 - i];
    }
    buffer[n] = '\0';
    return n;
}

size_t cvInt64ToText(int64_t value, char* buffer) {
    if (value < 0) {
        buffer[0] = '-';
        // Unsigned negation also covers the lowest value; its sign, 19 digits and NUL again take
        // 21 bytes.
        return 1 + cvUint64ToText(0 - static_cast<uint64_t>(value), buffer + 1);
    }
    return cvUint64ToText(static_cast<uint64_t>(value), buffer);
}

// Packed decimal has two digits a byte and the sign in the last low nibble: D is negative, C and F
// are positive, and another nibble gives invalid and false. The bytes 12 34 5C with precision 5
// and scale 2 are 123.45.
bool cvNumericFromPacked(const uint8_t* packed, int precision, int scale, CVNumeric* result, int m) {
    int bytes = precision / 2 + 1;
    int sign = packed[bytes - 1] & 0x0F;
    if (sign != 0xC && sign != 0xD && sign != 0xF) {
        cvNumericSetInvalid(result);
        return false;
    }
    Wide w;
    w.neg = sign == 0xD;
    w.exp = 64 - (scale + 1) / 2;
    w.len = 0;
    // A pair is summed from two digits in separate steps of the loop, so it has to start at zero.
    std::memset(w.d, 0, sizeof w.d);
    // Nibble k from the right (k = 0 the last digit) holds decimal position k - scale.
    int nibbles = 2 * bytes - 1;
    // Pairs are aligned to the decimal point, so an odd scale puts the last digit into the tens of
    // the lowest pair: at scale 3, lowest is -4, and digit k = 0 at position -3 has offset 1.
    int lowest = -((scale + 1) / 2) * 2;  // units position of the lowest pair
    for (int k = 0; k < nibbles; ++k) {
        int index = nibbles - 1 - k;  // digit nibble index from the left
        uint8_t byte = packed[index / 2];
        int digit = (index % 2 == 0) ? byte >> 4 : byte & 0x0F;
        // Reading a nibble above 9 as 9 keeps a pair within 0..99.
        if (digit > 9) {
            digit = 9;
        }
        int position = k - scale;
        int offset = position - lowest;
        int pair = offset / 2;
        if (pair >= kWide) {
            break;
        }
        w.d[pair] = static_cast<uint8_t>(w.d[pair] + (offset % 2 == 1 ? digit * 10 : digit));
        w.len = std::max(w.len, pair + 1);
    }
    *result = Normalise(w, m);
    return true;
}

// False leaves packed filled with zeros and without a sign nibble. Digits below the scale are not
// read and so are cut, while positions above the value read as 0 and pad the front.
bool cvNumericToPacked(const CVNumeric& value, uint8_t* packed, int precision, int scale) {
    int bytes = precision / 2 + 1;
    std::memset(packed, 0, bytes);
    if (cvNumericIsInvalid(value)) {
        return false;
    }
    int fraction;
    if (value.length != 0 && cvNumericIntegerDigits(value, &fraction) > precision - scale) {
        return false;
    }
    int nibbles = 2 * bytes - 1;
    for (int k = 0; k < nibbles; ++k) {
        int index = nibbles - 1 - k;
        int digit = value.length == 0 ? 0 : DecimalDigit(value, k - scale);
        if (index % 2 == 0) {
            packed[index / 2] = static_cast<uint8_t>(packed[index / 2] | (digit << 4));
        } else {
            packed[index / 2] = static_cast<uint8_t>(packed[index / 2] | digit);
        }
    }
    bool neg = value.length != 0 && cvNumericIsNegative(value);
    packed[bytes - 1] = static_cast<uint8_t>((packed[bytes - 1] & 0xF0) | (neg ? 0xD : 0xC));
    return true;
}

int cvNumericDigits(const CVNumeric& value, int* fractionDigits) {
    int integer = cvNumericIntegerDigits(value, fractionDigits);
    return integer + *fractionDigits;
}

// Counts decimal positions, not bytes: 0.05 has 0 integer and 2 fraction digits. Zero and invalid
// give 0 for both. fractionDigits is written in each case and must not be null.
int cvNumericIntegerDigits(const CVNumeric& value, int* fractionDigits) {
    *fractionDigits = 0;
    if (value.length == 0 || cvNumericIsInvalid(value)) {
        return 0;
    }
    int top, bottom;
    DecimalRange(value, &top, &bottom);
    *fractionDigits = bottom < 0 ? -bottom : 0;
    return top >= 0 ? top + 1 : 0;
}

// Powers, logarithms and exponentials: series evaluated at a few digits above the working precision.

namespace {

const char* const kLn2 = "0.69314718055994530941723212145817656807550013436025525412068";
const char* const kLn10 = "2.30258509299404568401799145468436420760110148862877297603333";

// Adds a series term to the sum; false once the term is zero or no longer changes the sum at this precision
// (the sum is then left as it was).
bool AddSeriesTerm(CVNumeric* sum, const CVNumeric& term, int wp) {
    if (term.length == 0) {
        return false;
    }
    CVNumeric next;
    cvNumericAdd(&next, *sum, term, wp);
    if (cvNumericCompare(next, *sum) == 0) {
        return false;
    }
    *sum = next;
    return true;
}

// ln of a positive value.
CVNumeric NaturalLog(const CVNumeric& x, int p) {
    int wp = WorkingPrecision(p);
    // x = f x 10^d with 1 <= f < 10.
    int top, bottom;
    DecimalRange(x, &top, &bottom);
    // Divide by 10^top exactly: 100^(top div 2) through the exponent, a factor 10 for the odd part. The
    // digits are cut first so that the lowest exponent stays representable.
    int pairs = top >= 0 ? top / 2 : -((-top + 1) / 2);
    int rest = top - 2 * pairs;  // 0 or 1
    Wide scaled = ToWide(Normalise(ToWide(x), 60));
    scaled.exp -= pairs;
    CVNumeric f = Normalise(scaled, 60);
    if (rest == 1) {
        CVNumeric ten;
        cvNumericFromInt(10, &ten, wp);
        cvNumericDivide(&f, f, ten, wp);
    }
    // Halve f into [1, 2) and count the halvings.
    CVNumeric one, two;
    cvNumericFromInt(1, &one, wp);
    cvNumericFromInt(2, &two, wp);
    int halvings = 0;
    // f is below 10, so at most three halvings are needed. They keep z small, on which the speed
    // of the series depends.
    while (cvNumericCompare(f, two) >= 0) {
        cvNumericDivide(&f, f, two, wp);
        ++halvings;
    }
    // ln f = 2 atanh(z), z = (f - 1) / (f + 1) <= 1/3.
    CVNumeric num, den, z, z2, term, sum, k;
    cvNumericSubtract(&num, f, one, wp);
    cvNumericAdd(&den, f, one, wp);
    cvNumericDivide(&z, num, den, wp);
    cvNumericMultiply(&z2, z, z, wp);
    sum = z;
    CVNumeric power = z;
    // power holds z^i, and z squared is at most 1/9, so a term adds nearly one decimal digit. The
    // loop is meant to end through AddSeriesTerm; 400 is the upper bound.
    for (int i = 3; i < 400; i += 2) {
        cvNumericMultiply(&power, power, z2, wp);
        cvNumericFromInt(i, &k, wp);
        cvNumericDivide(&term, power, k, wp);
        if (!AddSeriesTerm(&sum, term, wp)) {
            break;
        }
    }
    cvNumericMultiply(&sum, sum, two, wp);
    CVNumeric ln2 = FromText(kLn2, wp), ln10 = FromText(kLn10, wp), c, d;
    cvNumericFromInt(halvings, &c, wp);
    cvNumericMultiply(&c, c, ln2, wp);
    cvNumericFromInt(top, &d, wp);
    cvNumericMultiply(&d, d, ln10, wp);
    cvNumericAdd(&sum, sum, c, wp);
    cvNumericAdd(&sum, sum, d, wp);
    return sum;
}

// e^y for 0 <= y < 2.31 by its series.
CVNumeric Exp(const CVNumeric& y, int p) {
    int wp = WorkingPrecision(p);
    CVNumeric sum, term, k;
    cvNumericFromInt(1, &sum, wp);
    term = sum;
    for (int i = 1; i < 400; ++i) {
        cvNumericMultiply(&term, term, y, wp);
        cvNumericFromInt(i, &k, wp);
        cvNumericDivide(&term, term, k, wp);
        if (!AddSeriesTerm(&sum, term, wp)) {
            break;
        }
    }
    return sum;
}

}  // namespace

void cvNumericLog10(CVNumeric* result, const CVNumeric& x, int p) {
    if (cvNumericIsInvalid(x) || x.length == 0 || cvNumericIsNegative(x)) {
        cvNumericSetInvalid(result);
        return;
    }
    int top, bottom;
    DecimalRange(x, &top, &bottom);
    // A lone digit 1 is a power of ten: 1000 gives 3 and 0.01 gives -2, free of the series'
    // truncation error.
    if (top == bottom && DecimalDigit(x, top) == 1) {
        cvNumericFromInt(top, result, p);  // exact powers of ten
        return;
    }
    int wp = WorkingPrecision(p);
    CVNumeric ln = NaturalLog(x, p);
    CVNumeric ln10 = FromText(kLn10, wp), q;
    cvNumericDivide(&q, ln, ln10, wp);
    *result = Normalise(ToWide(q), DigitBytes(p));
}

// Splits the magnitude of x into a whole part k and a fraction, takes e^(fraction x ln 10) and
// scales it by 10^k; a negative x takes the reciprocal. For 10^2.5, k is 2 and the series gives
// 3.1622..., which one step of the base-100 exponent turns into 316.22....
void cvNumericExp10(CVNumeric* result, const CVNumeric& x, int p) {
    if (cvNumericIsInvalid(x)) {
        cvNumericSetInvalid(result);
        return;
    }
    int wp = WorkingPrecision(p);
    CVNumeric magnitude = x;
    bool neg = x.length != 0 && cvNumericIsNegative(x);
    if (neg) {
        cvNumericNegate(&magnitude, x);
    }
    CVNumeric whole = magnitude;
    cvNumericTruncate(&whole, 127, 0, 127);
    // The order matters: cvNumericToInt32 gives 0 for a value with too many digits, so
    // cvNumericFitsInt32 has to be asked first. A magnitude past the limit ends as zero for a
    // negative x and as invalid for a positive one.
    if (cvNumericIsInvalid(whole) || !cvNumericFitsInt32(whole) || cvNumericToInt32(whole) > 260) {
        if (neg) {
            cvNumericSetZero(result);
        } else {
            cvNumericSetInvalid(result);
        }
        return;
    }
    int k = cvNumericToInt32(whole);
    CVNumeric fraction, scaled, r;
    cvNumericSubtract(&fraction, magnitude, whole, wp);
    CVNumeric ln10 = FromText(kLn10, wp);
    cvNumericMultiply(&scaled, fraction, ln10, wp);
    r = Exp(scaled, p);
    // 10^k goes into the base-100 exponent as k / 2 without touching the digits; an odd k leaves
    // one factor 10 to multiply in.
    if (k % 2 == 1) {
        CVNumeric ten;
        cvNumericFromInt(10, &ten, wp);
        cvNumericMultiply(&r, r, ten, wp);
    }
    Wide w = ToWide(r);
    w.exp += k / 2;
    CVNumeric positive = Normalise(w, kCVNumericMaxDigits);
    if (cvNumericIsInvalid(positive) && !neg) {
        cvNumericSetInvalid(result);
        return;
    }
    if (neg) {
        CVNumeric one;
        cvNumericFromInt(1, &one, wp);
        // 10 to the magnitude is already too large to hold, so its reciprocal counts as zero.
        if (cvNumericIsInvalid(positive)) {
            cvNumericSetZero(result);
            return;
        }
        cvNumericDivide(&positive, one, positive, wp);
    }
    int e = positive.signExp & 0x7F;
    // The end exponents 1 and 127 are turned away as well: a result that low becomes zero, one
    // that high invalid.
    if (positive.length != 0 && (e < 2 || e > 126)) {
        if (e < 2) {
            cvNumericSetZero(result);
        } else {
            cvNumericSetInvalid(result);
        }
        return;
    }
    *result = Normalise(ToWide(positive), DigitBytes(p));
}

// 0 to the power 0 is invalid, and 0 to another power is 0, a negative one included. Whole
// exponents within 32 bits go through repeated squaring, which also serves negative bases; the
// rest go through cvNumericLog10 and cvNumericExp10 and need a positive base.
void cvNumericPower(CVNumeric* result, const CVNumeric& base, const CVNumeric& exponent, int p) {
    if (cvNumericIsInvalid(base) || cvNumericIsInvalid(exponent)) {
        cvNumericSetInvalid(result);
        return;
    }
    if (base.length == 0) {
        if (exponent.length == 0) {
            cvNumericSetInvalid(result);
        } else {
            cvNumericSetZero(result);
        }
        return;
    }
    if (cvNumericFitsInt32(exponent)) {
        // Held in 64 bits so that -n exists for the lowest 32-bit exponent.
        int64_t n = cvNumericToInt32(exponent);
        bool inverse = n < 0;
        uint64_t e = inverse ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
        int wp = WorkingPrecision(p);
        CVNumeric acc, square = base;
        cvNumericFromInt(1, &acc, wp);
        while (e != 0) {
            // The bits of the exponent select the squares to multiply in: 5 is binary 101, so 3^5
            // takes 3, skips 9 and takes 81, giving 243.
            if (e & 1) {
                cvNumericMultiply(&acc, acc, square, wp);
            }
            e >>= 1;
            if (e != 0) {
                cvNumericMultiply(&square, square, square, wp);
            }
            if (cvNumericIsInvalid(acc) || cvNumericIsInvalid(square)) {
                break;
            }
        }
        if (inverse) {
            CVNumeric one;
            cvNumericFromInt(1, &one, wp);
            cvNumericDivide(&acc, one, acc, wp);
        }
        *result = Normalise(ToWide(acc), DigitBytes(p));
        return;
    }
    if (cvNumericIsNegative(base)) {
        cvNumericSetInvalid(result);
        return;
    }
    int wp = WorkingPrecision(p);
    CVNumeric lg, product;
    cvNumericLog10(&lg, base, wp);
    cvNumericMultiply(&product, exponent, lg, wp);
    cvNumericExp10(result, product, p);
}

// Returns the bytes to copy, length + 2, when storing the value under size would leave it
// unchanged, and 0 when the full conversion is needed or an error is pending. 123.45 as
// NUMERIC(5,2) has three digit bytes, none below the scale, and a top byte of 1, so the answer is
// 5.
size_t cvNumericStoredAsIs(const uint8_t* storage, uint16_t size, size_t capacity) {
    const int length = storage[0];
    const uint8_t signExp = storage[1];
    if ((signExp & 0x7F) == 0 || length > kCVNumericMaxDigits || size_t(length) + 2 > capacity ||
        cvValueErrorPending()) {
        return 0;
    }
    if (length == 0) {
        return 2;
    }
    int precision = static_cast<int>(cvNumericSizePrecision(size));
    int scale = static_cast<int>(cvNumericSizeScale(size));
    // A size with precision 0 brings no shape of its own, so the current options supply both
    // numbers.
    if (precision == 0) {
        precision = static_cast<int>(cvValueOptions().precision);
        scale = static_cast<int>(cvValueOptions().scale);
    }
    const uint8_t* digits = storage + 2;
    const int e = (signExp & 0x7F) - 64;
    // Rounding to the scale and truncation to the precision leave it as it is (the rules of cvNumericRound
    // and cvNumericTruncate), and normalising changes nothing.
    if (2 * e < -scale || digits[0] == 0 || digits[length - 1] == 0) {
        return 0;
    }
    const int positions = std::max(0, e + length);
    // Has to stay in step with the test in cvNumericTruncate: a looser one here would let a value
    // with too many integer digits be copied as if it fitted.
    const int allowed = (precision - scale + 1) / 2;
    if (positions > allowed ||
        (positions > 0 && positions == allowed && (precision - scale) % 2 == 1 && digits[length - 1] >= 10)) {
        return 0;
    }
    return size_t(length) + 2;
}
