// cvCompareValues: the order of each type, shared by index keys, sorting and the comparison operators.

#include <cmath>
#include <cstring>

#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"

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
            return Sign(cvNumericCompare(cvNumericLoad(a), cvNumericLoad(b)));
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

int cvCompareNulls(bool firstIsNull, bool secondIsNull) {
    if (firstIsNull && secondIsNull) {
        return 0;
    }
    return firstIsNull ? -1 : 1;
}
