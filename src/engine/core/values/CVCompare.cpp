// cvCompareValues: the order of each type, shared by index keys, sorting and the comparison operators.

#include <cmath>
#include <cstring>

#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A total order on doubles: NaN equals NaN and sorts above every number (infinity included), so that an
// index or a sort never meets a value that is neither below, equal to nor above another.
int CompareDouble(double a, double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) {
        return na == nb ? 0 : (na ? 1 : -1);
    }
    return Order(a, b);
}

int CompareTimestamp(const CVTimestamp& a, const CVTimestamp& b) {
    int c = Order(a.minutes, b.minutes);
    return c != 0 ? c : Order(a.micros, b.micros);
}

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

int cvCompareGeometry(const uint8_t* a, const uint8_t* b) {
    CVPointCodec* codec = cvPointCodec();
    if (codec == nullptr) {
        return Sign(std::memcmp(a, b, 28));
    }
    int c = CompareDouble(codec->Y(a), codec->Y(b));
    if (c == 0) {
        c = CompareDouble(codec->X(a), codec->X(b));
    }
    return c != 0 ? c : Order(codec->Srid(a), codec->Srid(b));
}

int cvCompareValues(const CVValue& a, const CVValue& b) {
    return cvCompareStoredValues(a.Type(), a.data, b.data);
}

int cvCompareStoredValues(unsigned type, const uint8_t* a, const uint8_t* b) {
    switch (type & kCVTypeMask) {
        case kCVSmallint:
            return Order(Load<int16_t>(a), Load<int16_t>(b));
        case kCVInteger:
            return Order(Load<int32_t>(a), Load<int32_t>(b));
        case kCVBigint:
            return Order(Load<int64_t>(a), Load<int64_t>(b));
        case kCVTinyint:
        case kCVBit:
            return Order(a[0], b[0]);
        case kCVUnsignedSmallint:
            return Order(Load<uint16_t>(a), Load<uint16_t>(b));
        case kCVUnsignedInt:
            return Order(Load<uint32_t>(a), Load<uint32_t>(b));
        case kCVUnsignedBigint:
            return Order(Load<uint64_t>(a), Load<uint64_t>(b));
        case kCVNumeric:
            return Sign(cvNumericCompareStored(a, b));
        case kCVFloat:
            return CompareDouble(Load<float>(a), Load<float>(b));
        case kCVDouble:
            return CompareDouble(Load<double>(a), Load<double>(b));
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
            return CompareTimestamp(Load<CVTimestamp>(a), Load<CVTimestamp>(b));
        case kCVTimestampTz:
            return CompareTimestamp(cvTimestampTzToUtc(Load<CVTimestamp>(a)), cvTimestampTzToUtc(Load<CVTimestamp>(b)));
        case kCVVarchar:
            return Sign(cvCompareBytesDb(a + 2, b + 2, cvCountedLength(a), cvCountedLength(b)));
        case kCVBinary:
        case kCVUniqueIdentifier:
            return Sign(cvCompareBinaryPadded(a, b));
        case kCVGeometry:
            return cvCompareGeometry(a, b);
        default:
            return 0;
    }
}

namespace {

uint64_t HashDouble(double d) {
    if (std::isnan(d))
        return 0x7FF8000000000000ull;  // every NaN equals every other
    if (d == 0)
        d = 0;  // -0 equals 0
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return cvHashMix(0, bits);
}

uint64_t HashTimestamp(const CVTimestamp& t) {
    return cvHashMix(cvHashMix(0, t.minutes), t.micros);
}

// Digits least significant first in base 100: low zero digits move into the exponent and high zero digits
// are dropped, so that every value has one form (1.5 and 1.50 alike). Zero and the invalid value compare as
// zero.
uint64_t HashNumeric(const CVNumeric& n) {
    size_t low = 0;
    size_t high = n.length;
    while (low < high && n.digits[low] == 0)
        ++low;
    while (high > low && n.digits[high - 1] == 0)
        --high;
    if (cvNumericIsInvalid(n) || low == high)
        return cvHashMix(0, 0);
    uint64_t h = cvHashMix(0, cvNumericIsNegative(n) ? 1 : 2);
    h = cvHashMix(h, static_cast<uint64_t>((n.signExp & 0x7F) + low));
    for (size_t i = low; i < high; ++i)
        h = cvHashMix(h, n.digits[i]);
    return h;
}

}  // namespace

uint64_t cvHashMix(uint64_t h, uint64_t v) {
    uint64_t z = h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool cvStoredValueHashable(unsigned type) {
    switch (type & kCVTypeMask) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVBit:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint:
        case kCVNumeric:
        case kCVFloat:
        case kCVDouble:
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
        case kCVTimestampTz:
        case kCVVarchar:
        case kCVBinary:
        case kCVUniqueIdentifier:
            return true;
        default:
            return false;
    }
}

uint64_t cvStoredValueHash(unsigned type, const uint8_t* value) {
    // Integers of every width hash their value as a 64-bit integer, so that equal values of mixed widths (which
    // an equality compares after widening) hash alike.
    if (cvIntegerValueType(static_cast<uint8_t>(type & kCVTypeMask)))
        return cvHashMix(0, cvIntegerValueBits(value, static_cast<uint8_t>(type & kCVTypeMask)));
    switch (type & kCVTypeMask) {
        case kCVBit:
            return cvHashMix(0, value[0]);
        case kCVNumeric:
            return HashNumeric(cvNumericLoad(value));
        case kCVFloat:
            return HashDouble(Load<float>(value));
        case kCVDouble:
            return HashDouble(Load<double>(value));
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
            return HashTimestamp(Load<CVTimestamp>(value));
        case kCVTimestampTz:
            return HashTimestamp(cvTimestampTzToUtc(Load<CVTimestamp>(value)));
        case kCVVarchar:
            return cvHashTextDb(value + 2, cvCountedLength(value));
        case kCVBinary:
        case kCVUniqueIdentifier:
            return cvHashBinaryPadded(value);
        default:
            return 0;
    }
}

int cvCompareNulls(bool firstIsNull, bool secondIsNull) {
    if (firstIsNull && secondIsNull) {
        return 0;
    }
    return firstIsNull ? -1 : 1;
}
