// CVValue::ConvertTo: one converter per destination type, a rule per source type inside it.

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVNumbers.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVUuid.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueInternal.h"
#include "engine/core/values/CVValueOptions.h"
#include "platform/decimal/DoubleText.h"

namespace {

// Turns one typed value into another: CVValue::ConvertTo switches on the destination's type and
// hands both values to that type's converter, which then switches on the source's type. The narrow
// integer converters build on wider ones (BIT on TINYINT, TINYINT on UNSIGNED SMALLINT, that on
// UNSIGNED INT), and the four wide ones share ToIntegerTarget. ConvertTo returns nothing: a
// failure is posted to the shared error state, which a caller reads with cvValueErrorPending. The
// destination's type and size must be set before the call, as they choose the converter and the
// room. cvValueQuoteText uses the same readers to render a value as bounded text.
template <class T>
T Load(const uint8_t* p) {
    T v;
    // memcpy reads the bytes without needing p to be aligned for T, which a cast pointer would.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Writes sizeof(T) bytes, so the T picked by the caller must match the stored width of the
// destination's type.
template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

int OptionPrecision() {
    return static_cast<int>(cvValueOptions().precision);
}

// Declared precision and scale of a NUMERIC holder; a size of 0 takes the database options.
void NumericShape(const CVValue& v, int* precision, int* scale) {
    *precision = static_cast<int>(cvNumericSizePrecision(v.size));
    *scale = static_cast<int>(cvNumericSizeScale(v.size));
    // Precision alone decides: when it is 0 the scale is replaced as well, so both numbers come
    // from the same place.
    if (*precision == 0) {
        *precision = static_cast<int>(cvValueOptions().precision);
        *scale = static_cast<int>(cvValueOptions().scale);
    }
}

CVNumeric LoadNumeric(const CVValue& v) {
    return cvNumericLoad(v.data);
}

// Posts the number as text with its length. The longest signed value, -9223372036854775808, takes
// 20 characters, so the 24-byte buffer has room to spare.
void ReportIntOverflow(int64_t value) {
    char text[24];
    size_t n = cvInt64ToText(value, text);
    cvSetErrorCounted(kCVErrOutOfRange, text, static_cast<int>(n));
}

void ReportUintOverflow(uint64_t value) {
    char text[24];
    size_t n = cvUint64ToText(value, text);
    cvSetErrorCounted(kCVErrOutOfRange, text, static_cast<int>(n));
}

// Wraps the number in a temporary DOUBLE value because cvReportValueOverflow takes a CVValue. A
// FLOAT source is reported in its widened form too, since SourceDouble has already turned it into
// a double.
void ReportDoubleOverflow(double value) {
    CVValue reference;
    reference.Set(kCVNoTempTable, &value, kCVDouble, 0);
    cvReportValueOverflow(reference);
}

// Includes BIT. This list must agree with the cases of ReadInteger: a type added here but not
// there would be read as 0 without an error.
bool IsIntegerType(unsigned t) {
    switch (t) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVBit:
        case kCVUnsignedInt:
        case kCVUnsignedSmallint:
        case kCVUnsignedBigint:
            return true;
        default:
            return false;
    }
}

// The exact number of an integer-typed source: signed magnitude in 64 bits plus a flag for values above
// the signed range (unsigned bigint).
struct IntValue {
    // Set only for a signed source below zero; the unsigned types leave it false.
    bool negative = false;
    uint64_t magnitude = 0;
    // Gives the value back in two's complement. A negative magnitude of 9223372036854775808
    // becomes the lowest int64_t, because 0 - magnitude is computed unsigned and wraps to the same
    // bits. A positive magnitude above INT64_MAX does not survive the cast, so callers check the
    // range first or use this for types that cannot reach it.
    int64_t AsSigned() const {
        return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }
};

// Widens an integer source without losing its sign or its upper half. The unsigned types, TINYINT
// and BIT return early with negative left false; the signed ones go on to the split into sign and
// magnitude at the end.
IntValue ReadInteger(const CVValue& v) {
    IntValue r;
    int64_t s = 0;
    switch (v.Type()) {
        case kCVSmallint:
            s = Load<int16_t>(v.data);
            break;
        case kCVInteger:
            s = Load<int32_t>(v.data);
            break;
        case kCVBigint:
            s = Load<int64_t>(v.data);
            break;
        case kCVTinyint:
        case kCVBit:
            r.magnitude = v.data[0];
            return r;
        case kCVUnsignedInt:
            r.magnitude = Load<uint32_t>(v.data);
            return r;
        case kCVUnsignedSmallint:
            r.magnitude = Load<uint16_t>(v.data);
            return r;
        case kCVUnsignedBigint:
            r.magnitude = Load<uint64_t>(v.data);
            return r;
        // A type that is not an integer reads as 0 with no error, so callers test the type
        // beforehand.
        default:
            return r;
    }
    r.negative = s < 0;
    // The negation is done on the unsigned form, since negating the lowest int64_t as a signed
    // number would overflow. For -5 the unsigned form is 2^64 - 5, and 0 minus that wraps to 5.
    r.magnitude = s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
    return r;
}

// Every type but FLOAT is read as an eight-byte double, so the caller must already know that the
// source is one of the two.
double SourceDouble(const CVValue& v) {
    return v.Type() == kCVFloat ? static_cast<double>(Load<float>(v.data)) : Load<double>(v.data);
}

// The NUMERIC rule: truncation to 10 (20) digits when the value does not fit, -158 when it still does not.
bool NumericToInteger(const CVValue& source, bool wide, bool isUnsigned, CVNumeric* out) {
    CVNumeric n = LoadNumeric(source);
    // Picks the range test from the target's width and sign; it is used on the loaded value and
    // again on its truncated copy.
    auto fits = [&](const CVNumeric& x) {
        if (wide) {
            return isUnsigned ? cvNumericFitsUint64(x) : cvNumericFitsInt64(x);
        }
        return isUnsigned ? cvNumericFitsUint32(x) : cvNumericFitsInt32(x);
    };
    // Truncation is a second chance, not a normal step: a value that fits at once goes out as it
    // was loaded. It is done on the copy t so that n still holds the source's number for the error
    // message.
    if (!fits(n)) {
        CVNumeric t = n;
        cvNumericTruncate(&t, wide ? 20 : 10, 0, 127);
        if (!fits(t)) {
            cvReportNumericOverflow(n);
            cvNumericSetZero(out);
            return false;
        }
        n = t;
    }
    *out = n;
    return true;
}

// The text pointer leads into the value's own buffer, past the two-byte length, and is good only
// as long as that buffer is. Callers must use the returned length as the bound.
size_t VarcharText(const CVValue& v, const char** text) {
    *text = reinterpret_cast<const char*>(v.data + 2);
    return cvCountedLength(v.data);
}

// The target type is passed down because the parser checks the range for it. The result comes back
// as 64 raw bits, which IntegerBits then reads as the target's C++ type.
bool TextToInteger(const CVValue& source, unsigned target, uint64_t* out) {
    const char* text;
    size_t length = VarcharText(source, &text);
    // Posts -157 (text, type name) for a bad text and -158 (text) out of the target's range.
    if (cvTextToInteger(text, length, out, static_cast<int>(target)) != 0) {
        *out = 0;
        return false;
    }
    return true;
}

// Takes at most width bytes from the front, first byte highest. With width 4, the bytes 01 02 give
// 258, and 01 02 03 04 05 give 16909060 with the fifth byte ignored. A short value is not padded
// on the right, and an empty one gives 0.
uint64_t BinaryBigEndian(const CVValue& source, unsigned width) {
    size_t length = cvCountedLength(source.data);
    size_t n = length < width ? length : width;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        v = (v << 8) | source.data[2 + i];
    }
    return v;
}

// ---- integer targets ----

// The double rule of each integer target: which doubles are out of range and how the rest are cut.
bool DoubleToTarget(double d, int32_t* out) {
    // A NaN fails every comparison: test it apart so that no NaN reaches the integer cast.
    if (std::isnan(d) || d < -2147483648.0 || d > 2147483647.0) {
        // Values outside the range are refused before any cutting, so 2147483647.5 is an error
        // although its whole part would fit.
        ReportDoubleOverflow(d);
        return false;
    }
    *out = static_cast<int32_t>(d);
    return true;
}

// The literal 9223372036854775807.0 has no exact double and rounds to 2^63. A source of exactly
// 2^63 therefore passes the range test and is mapped to INT64_MAX, because casting it would be
// undefined. The next lower double, 2^63 - 1024, is cast as usual.
bool DoubleToTarget(double d, int64_t* out) {
    if (std::isnan(d) || d > 9223372036854775808.0 || d < -9223372036854775808.0) {
        ReportDoubleOverflow(d);
        return false;
    }
    *out = d >= 9223372036854775807.0 ? INT64_MAX : static_cast<int64_t>(d);
    return true;
}

// The range is tested after the fraction is cut, so 4294967295.9 gives 4294967295 while
// 4294967296.0 fails. The detour through uint64_t keeps the cast defined for large input, and the
// first test catches what even 64 bits cannot hold.
bool DoubleToTarget(double d, uint32_t* out) {
    if (std::isnan(d) || d > 18446744073709551616.0) {
        ReportDoubleOverflow(d);
        return false;
    }
    // A negative double gives 0 without an error.
    uint64_t v = d <= 0.0 ? 0 : d >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(d);
    // The message shows the cut whole number here, whereas the test above reports the double
    // itself.
    if (v > 4294967295u) {
        ReportUintOverflow(v);
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

// Unlike UNSIGNED INT, a negative source is an error here: -0.5 fails. Minus zero passes, since it
// is not less than 0.0. A source of exactly 2^64 becomes UINT64_MAX instead of going through an
// undefined cast.
bool DoubleToTarget(double d, uint64_t* out) {
    if (std::isnan(d) || d > 18446744073709551616.0 || d < 0.0) {
        ReportDoubleOverflow(d);
        return false;
    }
    *out = d >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(d);
    return true;
}

// The integer target types by their C++ type: INTEGER, BIGINT, UNSIGNED INT and UNSIGNED BIGINT.
template <class T>
constexpr unsigned IntegerTargetType() {
    if constexpr (std::is_same_v<T, int32_t>) {
        return kCVInteger;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return kCVBigint;
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return kCVUnsignedInt;
    } else {
        // Stops the build for any other T, which would otherwise be taken for UNSIGNED BIGINT.
        static_assert(std::is_same_v<T, uint64_t>);
        return kCVUnsignedBigint;
    }
}

// The low bits of v as a T (two's complement for a signed T).
template <class T>
T IntegerBits(uint64_t v) {
    // The cast to the unsigned type of the same width drops the upper bits before the sign is
    // applied. For int32_t, 0xFFFFFFFF becomes 4294967295 and then -1.
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

// One converter for the four wide integer targets: an integer source is checked against the target's
// range, NUMERIC takes the truncation rule, a double its target's rule, text is parsed for the target,
// binary is read big-endian in the target's width; INTEGER alone takes dates.
template <class T>
bool ToIntegerTarget(const CVValue& s, T* out) {
    constexpr bool isUnsigned = std::is_unsigned_v<T>;
    constexpr bool wide = sizeof(T) == 8;
    constexpr unsigned target = IntegerTargetType<T>();
    *out = 0;
    // The result is 0 from here on, so a failing branch can return false without touching it
    // again.
    unsigned t = s.Type();
    if (IsIntegerType(t)) {
        IntValue v = ReadInteger(s);
        constexpr uint64_t most = static_cast<uint64_t>(std::numeric_limits<T>::max());
        // A negative source has a magnitude of at least 1, so an unsigned target takes none.
        uint64_t limit = v.negative ? (isUnsigned ? 0 : most + 1) : most;
        // Comparing magnitudes lets one test serve signed and unsigned types of either width. For
        // INTEGER, most is 2147483647: a source of -2147483648 has magnitude 2147483648, which
        // equals most + 1 and passes, while the same magnitude without a sign fails.
        if (v.magnitude > limit) {
            cvReportValueOverflow(s);
            return false;
        }
        *out = isUnsigned ? static_cast<T>(v.magnitude) : static_cast<T>(v.AsSigned());
        return true;
    }
    switch (t) {
        case kCVNumeric: {
            CVNumeric n;
            // NumericToInteger has already posted the overflow, so nothing is reported here.
            if (!NumericToInteger(s, wide, isUnsigned, &n)) {
                return false;
            }
            if constexpr (isUnsigned) {
                *out = static_cast<T>(cvNumericToUint64(n));
            } else if constexpr (wide) {
                *out = cvNumericToInt64(n);
            } else {
                *out = cvNumericToInt32(n);
            }
            return true;
        }
        case kCVFloat:
        case kCVDouble:
            // The overload is chosen by the type of out, which gives each target its own range
            // rule.
            return DoubleToTarget(SourceDouble(s), out);
        case kCVVarchar: {
            uint64_t v;
            if (!TextToInteger(s, target, &v)) {
                return false;
            }
            *out = IntegerBits<T>(v);
            return true;
        }
        // Binary input has no range error: surplus bytes are ignored and the rest are taken as
        // bits. FF FF FF FF gives -1 for INTEGER and 4294967295 for UNSIGNED INT, while a single
        // FF gives 255 for both.
        case kCVBinary:
            *out = IntegerBits<T>(BinaryBigEndian(s, sizeof(T)));
            return true;
        case kCVDate:
        case kCVTimestampType:
            // For the other three targets this branch is not compiled in, and a date drops through
            // to the error below.
            if constexpr (std::is_same_v<T, int32_t>) {
                int64_t v = cvDateToInt(Load<CVTimestamp>(s.data));
                // cvDateToInt returns 64 bits, so the number must be checked before it is cut to
                // 32.
                if (v < INT32_MIN || v > INT32_MAX) {
                    ReportIntOverflow(v);
                    return false;
                }
                *out = static_cast<int32_t>(v);
                return true;
            }
            [[fallthrough]];
        default:
            cvReportValueNotConvertible(target, s);
            return false;
    }
}

// A plain function with the exact signature StoreConverted expects, which lets it deduce T from
// the pointer. ToSmallint narrows this result further.
bool ToInteger(const CVValue& s, int32_t* out) {
    return ToIntegerTarget(s, out);
}

// Also used by ToDate, which reads its numeric sources as a 64-bit integer first.
bool ToBigint(const CVValue& s, int64_t* out) {
    return ToIntegerTarget(s, out);
}

// The base of the unsigned chain: ToUnsignedSmallint, ToTinyint and ToBit end up here for sources
// they do not read themselves, so a change of rule here reaches all three.
bool ToUnsignedInt(const CVValue& s, uint32_t* out) {
    return ToIntegerTarget(s, out);
}

// Also used by ToBinary for a NUMERIC source.
bool ToUnsignedBigint(const CVValue& s, uint64_t* out) {
    return ToIntegerTarget(s, out);
}

// Leaves out DATE and TIMESTAMP, which ToInteger accepts. Without this test ToSmallint would
// accept them too whenever their integer form is small enough.
bool IsNarrowableSource(unsigned t) {
    return IsIntegerType(t) || t == kCVNumeric || t == kCVFloat || t == kCVDouble || t == kCVVarchar || t == kCVBinary;
}

// Sources that fit or need one simple test are read directly; the others are converted to INTEGER
// and narrowed. An INTEGER of 40000 fails at the narrowing test, while a BIGINT of 3000000000
// already fails inside ToInteger.
bool ToSmallint(const CVValue& s, int16_t* out) {
    *out = 0;
    unsigned t = s.Type();
    switch (t) {
        case kCVSmallint:
            *out = Load<int16_t>(s.data);
            return true;
        case kCVTinyint:
        case kCVBit:
            *out = s.data[0];
            return true;
        case kCVUnsignedSmallint: {
            uint16_t v = Load<uint16_t>(s.data);
            if (v > 32767) {
                cvReportValueOverflow(s);
                return false;
            }
            *out = static_cast<int16_t>(v);
            return true;
        }
        default:
            break;
    }
    // Must come before the call to ToInteger, so that a refused source is reported with SMALLINT
    // as the target.
    if (!IsNarrowableSource(t)) {
        cvReportValueNotConvertible(kCVSmallint, s);
        return false;
    }
    int32_t v;
    if (!ToInteger(s, &v)) {
        return false;
    }
    // Binary sources arrive here read in four bytes, so FF FF is 65535 and fails, while FF FF FF
    // FF is -1 and fits.
    if (v < -32768 || v > 32767) {
        ReportIntOverflow(v);
        return false;
    }
    *out = static_cast<int16_t>(v);
    return true;
}

// SMALLINT has its own sign test; other wide sources go through ToUnsignedInt and take its rules.
// An INTEGER of -3 is therefore an error, but a DOUBLE of -3.7 gives 0.
bool ToUnsignedSmallint(const CVValue& s, uint16_t* out) {
    *out = 0;
    unsigned t = s.Type();
    switch (t) {
        case kCVUnsignedSmallint:
            *out = Load<uint16_t>(s.data);
            return true;
        case kCVTinyint:
        case kCVBit:
            *out = s.data[0];
            return true;
        case kCVSmallint: {
            int16_t v = Load<int16_t>(s.data);
            if (v < 0) {
                cvReportValueOverflow(s);
                return false;
            }
            *out = static_cast<uint16_t>(v);
            return true;
        }
        default:
            break;
    }
    uint32_t v;
    if (!ToUnsignedInt(s, &v)) {
        return false;
    }
    if (v > 65535) {
        ReportUintOverflow(v);
        return false;
    }
    *out = static_cast<uint16_t>(v);
    return true;
}

// Narrows in steps, and the step that fails posts the error: an INTEGER of 300 passes
// ToUnsignedSmallint and fails the test against 255 here, while 70000 fails one step earlier.
bool ToTinyint(const CVValue& s, uint8_t* out) {
    *out = 0;
    unsigned t = s.Type();
    if (t == kCVTinyint || t == kCVBit) {
        *out = s.data[0];
        return true;
    }
    uint16_t v;
    if (!ToUnsignedSmallint(s, &v)) {
        return false;
    }
    if (v > 255) {
        ReportUintOverflow(v);
        return false;
    }
    *out = static_cast<uint8_t>(v);
    return true;
}

// Accepts 0 and 1 and nothing else; a nonzero number is not turned into 1. An INTEGER of 2 is an
// error, and a DOUBLE of 0.9 gives 0 because the fraction is cut on the way.
bool ToBit(const CVValue& s, uint8_t* out) {
    *out = 0;
    if (s.Type() == kCVBit) {
        *out = s.data[0];
        return true;
    }
    uint8_t v;
    if (!ToTinyint(s, &v)) {
        return false;
    }
    // Reports the source value itself, not the narrowed byte.
    if (v > 1) {
        cvReportValueOverflow(s);
        return false;
    }
    *out = v;
    return true;
}

// ---- floating-point targets ----

// Reads the longest prefix that is a decimal number (blanks, sign, digits, point, exponent); 0.0 if none.
double ReadDecimalDouble(const char* text, size_t length) {
    // The limit keeps everything copied below within buf. Leading blanks count towards the 127
    // characters.
    length = length < 127 ? length : 127;
    size_t i = 0;
    // Characters 9 to 13 are the tab, line feed, vertical tab, form feed and carriage return. They
    // are tested by number, so the locale plays no part.
    while (i < length && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13))) {
        ++i;
    }
    char buf[130];
    size_t n = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        buf[n++] = text[i++];
    }
    // A second point ends the number, so "1.2.3" reads as 1.2. The digits flag tells "." or a lone
    // sign from a number; those give 0.0.
    bool digits = false, point = false;
    while (i < length && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point))) {
        point = point || text[i] == '.';
        digits = digits || text[i] != '.';
        buf[n++] = text[i++];
    }
    if (!digits) {
        return 0.0;
    }
    // The exponent is collected apart and joins the number only once a digit follows it. "1e" and
    // "1e+x" both read as 1, and "1.5E+3x" as 1.5e+3.
    if (i + 1 < length && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        size_t m = n;
        char e[4] = {'e'};
        size_t el = 1;
        if (text[j] == '+' || text[j] == '-') {
            e[el++] = text[j++];
        }
        if (j < length && text[j] >= '0' && text[j] <= '9') {
            std::memcpy(buf + m, e, el);
            m += el;
            while (j < length && text[j] >= '0' && text[j] <= '9' && m < sizeof buf - 1) {
                buf[m++] = text[j++];
            }
            // Moving n is what accepts the exponent; until then buf[0..n) still holds the mantissa
            // alone.
            n = m;
        }
    }
    // Never strtod: it reads the process locale's decimal point ("12.5" is 12 under es_ES).
    return platform::readDoubleValueC(std::string_view(buf, n));
}

// Text never fails here: whatever does not start with a number gives 0.0 and success. BINARY and
// the date types are not convertible.
bool ToDouble(const CVValue& s, double* out) {
    *out = 0.0;
    unsigned t = s.Type();
    switch (t) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVUnsignedInt:
        case kCVUnsignedSmallint:
        case kCVTinyint:
        case kCVBit: {
            // A BIGINT needs more bits than a double holds, so large values are rounded:
            // 9007199254740993 becomes 9007199254740992. Converting the magnitude and then
            // negating gives the lowest int64_t exactly.
            IntValue v = ReadInteger(s);
            *out = v.negative ? -static_cast<double>(v.magnitude) : static_cast<double>(v.magnitude);
            return true;
        }
        case kCVUnsignedBigint:
            *out = static_cast<double>(Load<uint64_t>(s.data));
            return true;
        case kCVFloat:
        case kCVDouble:
            *out = SourceDouble(s);
            return true;
        case kCVNumeric: {
            int precision, scale;
            NumericShape(s, &precision, &scale);
            const CVNumeric value = LoadNumeric(s);
            // The direct route may decline a value; the number is then written as text with the
            // source's scale and read back.
            if (cvNumericToDoubleDirect(value, scale, out)) {
                return true;
            }
            char text[128];
            size_t n = cvNumericToText(value, text, sizeof text, scale);
            *out = ReadDecimalDouble(text, n);
            return true;
        }
        case kCVVarchar: {
            const char* text;
            size_t length = VarcharText(s, &text);
            *out = ReadDecimalDouble(text, length);
            return true;
        }
        default:
            cvReportValueNotConvertible(kCVDouble, s);
            return false;
    }
}

bool ToFloat(const CVValue& s, float* out) {
    *out = 0.0f;
    unsigned t = s.Type();
    if (t == kCVFloat) {
        *out = Load<float>(s.data);
        return true;
    }
    if (t == kCVSmallint || t == kCVInteger) {
        *out = static_cast<float>(ReadInteger(s).AsSigned());
        return true;
    }
    if (!IsIntegerType(t) && t != kCVDouble && t != kCVNumeric && t != kCVVarchar) {
        cvReportValueNotConvertible(kCVFloat, s);
        return false;
    }
    double d;
    if (!ToDouble(s, &d)) {
        return false;
    }
    double magnitude = std::fabs(d);
    // The bounds are the largest finite float and the smallest normal one. A nonzero value too
    // close to zero is an error and not a quiet 0, and infinity fails the upper bound. A NaN
    // passes, because each comparison of its magnitude is false, and it stays a NaN.
    if (d != 0.0 && (magnitude > 3.4028234663852886e38 || magnitude < 1.1754943508222875e-38)) {
        ReportDoubleOverflow(d);
        return false;
    }
    *out = static_cast<float>(d);
    return true;
}

// ---- NUMERIC target ----

void ToNumeric(CVValue* d, const CVValue& s) {
    int precision, scale;
    NumericShape(*d, &precision, &scale);
    unsigned t = s.Type();
    // All branches fill n, and the rounding, overflow test and store happen once at the end. Every
    // early return leaves the destination's bytes as they were.
    CVNumeric n;
    cvNumericSetZero(&n);
    switch (t) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVBit:
        case kCVUnsignedInt:
        case kCVUnsignedSmallint:
        case kCVUnsignedBigint: {
            IntValue v = ReadInteger(s);
            // The magnitude is loaded unsigned and the sign applied afterwards, which covers both
            // the lowest BIGINT and the upper half of UNSIGNED BIGINT.
            cvNumericFromUint64(v.magnitude, &n, 127);
            if (v.negative) {
                cvNumericNegate(&n, n);
            }
            break;
        }
        case kCVBinary:
            // Up to eight bytes are taken as a signed 64-bit number: eight FF bytes give -1, but
            // one FF byte gives 255.
            cvNumericFromInt64(static_cast<int64_t>(BinaryBigEndian(s, 8)), &n, 127);
            break;
        case kCVNumeric:
            n = LoadNumeric(s);
            break;
        case kCVFloat:
        case kCVDouble: {
            // The value of the double's text form, read from its digits without writing and parsing the text.
            constexpr size_t kTextRoom = 32;
            const double x = SourceDouble(s);
            CVDoubleDigits shown;
            if (!cvDoubleTextDigits(x, kTextRoom, &shown)) {
                cvReportValueNotConvertible(kCVNumeric, s);  // infinity and NaN have no decimal form
                return;
            }
            if (cvDigitsToNumeric(precision, scale, &n, shown.negative, shown.digits, shown.count, shown.exponent) !=
                0) {
                // The text is built only for the error message; the normal path never needs it.
                char text[kTextRoom];
                const size_t length = cvDoubleToText(x, text, sizeof text);
                cvReportBytesNotConvertible(kCVNumeric, text, length);
                return;
            }
            break;
        }
        case kCVVarchar: {
            const char* text;
            size_t length = VarcharText(s, &text);
            if (cvTextToNumeric(precision, scale, &n, text, length) != 0) {
                return;
            }
            break;
        }
        default:
            cvReportValueNotConvertible(kCVNumeric, s);
            return;
    }
    // Any error pending at this point stops the store, whichever call posted it. An error left
    // over from an earlier conversion has the same effect.
    if (cvValueErrorPending()) {
        return;
    }
    // Brings the value to the destination's declared shape. Too many digits show as an invalid
    // value, which the next test turns into an overflow on the source.
    cvNumericRound(&n, precision, scale, OptionPrecision());
    if (cvNumericIsInvalid(n)) {
        cvReportValueOverflow(s);
        return;
    }
    cvNumericStore(n, d->data, d->StorageSize());
}

// ---- varchar target ----

void StoreText(CVValue* d, const char* text, size_t length) {
    // Text that is too long is shortened without an error. The length comes from cvTextCutLength
    // and not from a plain minimum, as it does for a BINARY source.
    size_t cut = cvTextCutLength(reinterpret_cast<const uint8_t*>(text), length, d->size);
    cvCountedSet(static_cast<uint16_t>(cut), d->data, text);
}

// The size n bounds every branch. What happens when the room is short differs by source: VARCHAR
// and BINARY are cut, while a geometry that is too long is an error.
void ToVarchar(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    uint16_t n = d->size;
    switch (t) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVBit:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint: {
            IntValue v = ReadInteger(s);
            char text[24];
            // Two routes are needed because an UNSIGNED BIGINT above INT64_MAX cannot pass through
            // AsSigned.
            if (v.negative) {
                cvInt64ToText(v.AsSigned(), text);
            } else {
                cvUint64ToText(v.magnitude, text);
            }
            (void)cvCountedFromCStringChecked(n, d->data, text);  // a failure is posted for the caller
            return;
        }
        case kCVNumeric: {
            int precision, scale;
            NumericShape(s, &precision, &scale);
            CVNumeric value = LoadNumeric(s);
            // Rounds to the source's own precision and scale, since a VARCHAR destination has
            // none.
            cvNumericRound(&value, precision, scale, OptionPrecision());
            char text[256];
            // The smaller of the declared size and the local buffer is the limit. A length of 0 is
            // the failure signal: an error is posted and the destination is not written.
            size_t length = cvNumericToText(value, text, n < sizeof text ? n : sizeof text, scale);
            if (length == 0) {
                cvReportCannotConvert(kCVVarchar, kCVNumeric);
                return;
            }
            cvCountedSet(static_cast<uint16_t>(length), d->data, text);
            return;
        }
        case kCVFloat:
        case kCVDouble: {
            char text[128];
            size_t length = cvDoubleToText(SourceDouble(s), text, n < 128 ? n : 128);
            if (length == 0) {
                cvReportCannotConvert(kCVVarchar, kCVDouble);
                return;
            }
            cvCountedSet(static_cast<uint16_t>(length), d->data, text);
            return;
        }
        case kCVDate:
            cvDateToText(n, d->data, Load<CVTimestamp>(s.data));
            return;
        case kCVTimestampType:
            cvTimestampValueToText(n, d->data, Load<CVTimestamp>(s.data));
            return;
        case kCVTime:
            cvTimeToText(n, d->data, Load<CVTimestamp>(s.data));
            return;
        case kCVTimestampTz:
            cvTimestampTzToText(n, d->data, Load<CVTimestamp>(s.data));
            return;
        case kCVVarchar:
            StoreText(d, reinterpret_cast<const char*>(s.data + 2), cvCountedLength(s.data));
            return;
        case kCVBinary: {
            uint16_t length = cvCountedLength(s.data);
            cvCountedSet(length < n ? length : n, d->data, s.data + 2);
            return;
        }
        case kCVLongVarchar: {
            size_t length = 0;
            // The text is read straight into the destination behind its length field, so no buffer
            // of the value's size is needed. The length is known only afterwards and is set last;
            // it stays 0 if nothing was read.
            s.ToText(reinterpret_cast<char*>(d->data + 2), n, &length, false);
            cvCountedSetLength(d->data, static_cast<uint16_t>(length));
            return;
        }
        case kCVGeometry: {
            CVPointCodec* codec = cvPointCodec();
            char text[128];
            size_t length = 0;
            // The three conditions run left to right: the codec must exist before it is called,
            // and length means something only after ToText succeeds.
            if (codec == nullptr || !codec->ToText(s.data, text, sizeof text, &length) || length > n) {
                cvReportCannotConvert(kCVVarchar, kCVGeometry);
                return;
            }
            cvCountedSet(static_cast<uint16_t>(length), d->data, text);
            return;
        }
        case kCVUniqueIdentifier:
            (void)cvUuidToText(n, d->data, s.data);  // a failure is posted for the caller
            return;
        default:
            cvSetError(kCVErrNotConvertible);
            return;
    }
}

// ---- binary target ----

void ToBinary(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    uint16_t n = d->size;
    // Hands the number over as its low and high 32-bit halves, with the count of bytes that belong
    // to the source's type.
    auto integer = [&](uint64_t v, unsigned width) {
        cvIntToBinary(n, d->data, static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32), width);
    };
    switch (t) {
        case kCVVarchar:
        case kCVBinary: {
            uint16_t length = cvCountedLength(s.data);
            cvCountedSet(length < n ? length : n, d->data, s.data + 2);
            return;
        }
        case kCVLongBinary: {
            size_t length = 0;
            s.GetBinary(d->data + 2, n, &length);
            cvCountedSetLength(d->data, static_cast<uint16_t>(length));
            return;
        }
        // SMALLINT is written in four bytes like INTEGER, while UNSIGNED SMALLINT takes two. The
        // value passes through AsSigned, so a negative number keeps its sign bits: -1 gives a low
        // half of 0xFFFFFFFF.
        case kCVSmallint:
        case kCVInteger:
        case kCVUnsignedInt:
            integer(static_cast<uint64_t>(ReadInteger(s).AsSigned()), 4);
            return;
        case kCVTinyint:
        case kCVBit:
            integer(s.data[0], 1);
            return;
        case kCVUnsignedSmallint:
            integer(Load<uint16_t>(s.data), 2);
            return;
        case kCVBigint:
        case kCVUnsignedBigint: {
            IntValue v = ReadInteger(s);
            // Turns sign and magnitude back into two's complement: for -2 the result is
            // 0xFFFFFFFFFFFFFFFE.
            integer(v.negative ? 0 - v.magnitude : v.magnitude, 8);
            return;
        }
        case kCVNumeric: {
            uint64_t v;
            // A NUMERIC is written as an eight-byte UNSIGNED BIGINT. If it does not fit, that
            // converter has posted the error and nothing is written.
            if (ToUnsignedBigint(s, &v)) {
                integer(v, 8);
            }
            return;
        }
        case kCVGeometry: {
            CVPointCodec* codec = cvPointCodec();
            if (codec == nullptr) {
                cvSetError(kCVErrNotAvailable);
                return;
            }
            uint8_t wkb[32];
            size_t length = codec->ToWkb(s.data, wkb, sizeof wkb);
            // A result longer than the declared size is cut without an error, unlike the
            // identifier below, which needs all 16 bytes.
            cvCountedSet(static_cast<uint16_t>(length < n ? length : n), d->data, wkb);
            return;
        }
        case kCVUniqueIdentifier:
            if (n >= 16) {
                cvCountedSet(16, d->data, s.data + 2);
                return;
            }
            cvReportValueNotConvertible(kCVBinary, s);
            return;
        default:
            cvReportValueNotConvertible(kCVBinary, s);
            return;
    }
}

// ---- long targets ----

void ToLong(CVValue* d, const CVValue& s) {
    unsigned target = d->Type();
    unsigned t = s.Type();
    CVLongValueStreams* streams = cvLongValueStreams();
    // Tested before the streams, so copying between equal long types works even when none are
    // available. Only the eight bytes in the holder are copied and no new stored value is written.
    if (t == target) {
        std::memcpy(d->data, s.data, 8);  // both name the same stored value
        return;
    }
    if (streams == nullptr) {
        cvSetError(kCVErrNotAvailable);
        return;
    }
    // The source already has the matching short form, so its bytes go to the stream without an
    // intermediate copy.
    if ((target == kCVLongVarchar && t == kCVVarchar) || (target == kCVLongBinary && t == kCVBinary)) {
        (void)streams->Write(d, s.data + 2, cvCountedLength(s.data), nullptr);  // a failure is posted by the stream
        return;
    }
    if (target == kCVLongVarchar) {
        // Other sources are first converted to a VARCHAR wide enough for their type's text. The
        // call back into ConvertTo cannot loop, because its destination is VARCHAR and never
        // reaches ToLong.
        CVValue text(kCVVarchar, cvTypeTextLength(t));
        CVValue::ConvertTo(&text, s);
        // ConvertTo returns nothing, so the error state is the only sign of failure. Without this
        // test the stream would be given an intermediate that was never filled.
        if (!cvValueErrorPending()) {
            // A failure is posted by the stream.
            (void)streams->Write(d, text.data + 2, cvCountedLength(text.data), nullptr);
        }
        return;
    }
    size_t storage = cvTypeStorageSize(t, s.size);
    // The limit must be applied before the cast: a storage size of 70000 would otherwise wrap to
    // 4464 in sixteen bits.
    CVValue binary(kCVBinary, static_cast<uint16_t>(storage < 32767 ? storage : 32767));
    CVValue::ConvertTo(&binary, s);
    if (!cvValueErrorPending()) {
        // A failure is posted by the stream.
        (void)streams->Write(d, binary.data + 2, cvCountedLength(binary.data), nullptr);
    }
}

// ---- date and time targets ----

void StoreTimestamp(CVValue* d, CVTimestamp ts) {
    // DATE, TIME, TIMESTAMP and TIMESTAMP with time zone share this one storage form, so all four
    // converters end here.
    Store(d->data, ts);
}

// On false the callers return at once and store nothing, so ts is not used after a failed parse.
bool ParseVarcharTimestamp(const CVValue& s, CVTimestamp* ts) {
    const char* text;
    size_t length = VarcharText(s, &text);
    return cvTextToTimestamp(ts, text, length, nullptr);
}

void ToTimestamp(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    CVTimestamp ts;
    switch (t) {
        case kCVDate:
        case kCVTimestampType:
        case kCVTimestampTz:
            ts = Load<CVTimestamp>(s.data);
            break;
        case kCVVarchar:
            if (!ParseVarcharTimestamp(s, &ts)) {
                return;
            }
            break;
        // A TIME has no date of its own, so the helper has to supply one.
        case kCVTime:
            cvTimeToTimestampToday(&ts, Load<CVTimestamp>(s.data));
            break;
        default:
            cvReportValueNotConvertible(kCVTimestampType, s);
            return;
    }
    StoreTimestamp(d, ts);
}

// Numbers are accepted as well as dates and text, but TINYINT, BIT, the unsigned types, TIME and
// TIMESTAMP with time zone are refused.
void ToDate(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    CVTimestamp ts;
    switch (t) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVNumeric: {
            int64_t n;
            // The order matters: cvIntToDate runs only when ToBigint succeeded. If either fails,
            // the destination is left alone.
            if (!ToBigint(s, &n) || !cvIntToDate(&ts, n)) {
                return;
            }
            break;
        }
        case kCVVarchar:
            if (!ParseVarcharTimestamp(s, &ts)) {
                return;
            }
            break;
        case kCVTimestampType:
        case kCVDate:
            ts = Load<CVTimestamp>(s.data);
            break;
        default:
            cvReportValueNotConvertible(kCVDate, s);
            return;
    }
    CVTimestamp date;
    // Only the cut minutes are carried over; the micros of ts are left behind with the time of
    // day.
    date.minutes = cvTimestampDateOnly(ts.minutes);
    StoreTimestamp(d, date);
}

// Text is parsed as a full timestamp and reduced to its time part afterwards, as a TIMESTAMP
// source is. DATE is refused.
void ToTime(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    CVTimestamp ts;
    switch (t) {
        case kCVVarchar:
            if (!ParseVarcharTimestamp(s, &ts)) {
                return;
            }
            break;
        case kCVTimestampType:
        case kCVTime:
            ts = Load<CVTimestamp>(s.data);
            break;
        default:
            cvReportValueNotConvertible(kCVTime, s);
            return;
    }
    CVTimestamp time;
    cvTimestampToTime(&time, ts);
    StoreTimestamp(d, time);
}

// Text has its own parser here, separate from the one the other three targets share. A plain
// TIMESTAMP has no zone, so the helper builds the zoned form, while a value that is already zoned
// is copied.
void ToTimestampTz(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    CVTimestamp ts;
    switch (t) {
        case kCVVarchar: {
            const char* text;
            size_t length = VarcharText(s, &text);
            if (!cvTextToTimestampTz(&ts, text, length)) {
                return;
            }
            break;
        }
        case kCVTimestampType:
            cvTimestampWithZoneFromTimestamp(&ts, Load<CVTimestamp>(s.data));
            break;
        case kCVTimestampTz:
            ts = Load<CVTimestamp>(s.data);
            break;
        default:
            cvReportValueNotConvertible(kCVTimestampTz, s);
            return;
    }
    StoreTimestamp(d, ts);
}

// ---- uniqueidentifier and st_geometry targets ----

void ToUuid(CVValue* d, const CVValue& s) {
    unsigned t = s.Type();
    // A BINARY counts as an identifier only at exactly 16 bytes; shorter or longer ones reach the
    // error at the end. Both types keep a two-byte length before their bytes, so one copy serves
    // both.
    if (t == kCVUniqueIdentifier || (t == kCVBinary && cvCountedLength(s.data) == 16)) {
        if (d->size < 16) {
            cvReportValueNotConvertible(kCVUniqueIdentifier, s);
            return;
        }
        cvCountedSet(16, d->data, s.data + 2);
        return;
    }
    if (t == kCVVarchar) {
        (void)cvUuidFromText(d->size, d->data, s.data);  // a failure is posted for the caller
        return;
    }
    cvReportValueNotConvertible(kCVUniqueIdentifier, s);
}

void ToGeometry(CVValue* d, const CVValue& s) {
    CVPointCodec* codec = cvPointCodec();
    unsigned t = s.Type();
    // The point is built in a local buffer and copied out after the SRID check, so a refused point
    // never reaches the destination.
    uint8_t point[28] = {};
    // Comes before the codec test, so a geometry can be copied to a geometry without a codec.
    if (t == kCVGeometry) {
        std::memcpy(point, s.data, 28);
    } else if (codec == nullptr) {
        cvSetError(kCVErrNotAvailable);
        return;
    } else if (t == kCVVarchar) {
        const char* text;
        size_t length = VarcharText(s, &text);
        if (!codec->FromText(text, length, point)) {
            cvReportValueNotConvertible(kCVGeometry, s);
            return;
        }
    } else if (t == kCVBinary) {
        if (!codec->FromWkb(s.data + 2, cvCountedLength(s.data), point)) {
            cvReportCannotConvert(kCVGeometry, kCVBinary);
            return;
        }
    } else {
        cvReportValueNotConvertible(kCVGeometry, s);
        return;
    }
    if (codec != nullptr) {
        int32_t srid = codec->Srid(point);
        // The destination's size field holds the SRID it requires, and 32767 there accepts any
        // SRID but -1. With a size of 4326, a point whose SRID is 0 is refused. The check covers
        // copied points too, provided a codec exists to read the SRID.
        if (srid == -1 || (d->size != 32767 && srid != d->size)) {
            cvSetErrorInt2(kCVErrSridMismatch, srid, d->size);
            return;
        }
    }
    std::memcpy(d->data, point, 28);
}

// A fixed-size target: the converter's value is stored only when it succeeds.
template <class T>
void StoreConverted(CVValue* d, const CVValue& s, bool (*convert)(const CVValue&, T*)) {
    T v;
    // T is deduced from the converter's out pointer, so the converter chosen in ConvertTo also
    // fixes how many bytes are written.
    if (convert(s, &v)) {
        Store(d->data, v);
    }
}

}  // namespace

// A source of the same type still goes through its converter, which applies the destination's own
// size, scale or SRID. No null state is tested here.
void CVValue::ConvertTo(CVValue* d, const CVValue& s) {
    switch (d->Type()) {
        case kCVSmallint:
            StoreConverted(d, s, ToSmallint);
            return;
        case kCVInteger:
            StoreConverted(d, s, ToInteger);
            return;
        case kCVBigint:
            StoreConverted(d, s, ToBigint);
            return;
        case kCVUnsignedInt:
            StoreConverted(d, s, ToUnsignedInt);
            return;
        case kCVUnsignedSmallint:
            StoreConverted(d, s, ToUnsignedSmallint);
            return;
        case kCVUnsignedBigint:
            StoreConverted(d, s, ToUnsignedBigint);
            return;
        case kCVTinyint:
            StoreConverted(d, s, ToTinyint);
            return;
        case kCVBit:
            StoreConverted(d, s, ToBit);
            return;
        case kCVFloat: {
            float v;
            // FLOAT differs from the other fixed-size targets: when a DOUBLE, NUMERIC or VARCHAR
            // source fails, 0 is stored although the error stays posted. Other failing sources
            // leave the destination unchanged.
            if (ToFloat(s, &v)) {
                Store(d->data, v);
            } else if (s.Type() == kCVDouble || s.Type() == kCVNumeric || s.Type() == kCVVarchar) {
                Store(d->data, 0.0f);
            }
            return;
        }
        case kCVDouble:
            StoreConverted(d, s, ToDouble);
            return;
        case kCVNumeric:
            ToNumeric(d, s);
            return;
        case kCVVarchar:
            ToVarchar(d, s);
            return;
        case kCVBinary:
            ToBinary(d, s);
            return;
        case kCVLongVarchar:
        case kCVLongBinary:
            ToLong(d, s);
            return;
        case kCVTimestampType:
            ToTimestamp(d, s);
            return;
        case kCVDate:
            ToDate(d, s);
            return;
        case kCVTime:
            ToTime(d, s);
            return;
        case kCVTimestampTz:
            ToTimestampTz(d, s);
            return;
        case kCVUniqueIdentifier:
            ToUuid(d, s);
            return;
        case kCVGeometry:
            ToGeometry(d, s);
            return;
        default:
            cvSetError(kCVErrNotConvertible);
            return;
    }
}

// Renders a value as text in the caller's buffer, cut to fit, and returns the length without the
// closing zero byte. A size of 0 writes nothing at all, not even that byte. This function posts no
// error itself: a type it cannot render gives an empty string.
size_t cvValueQuoteText(const CVValue& value, char* buffer, size_t size) {
    if (size == 0) {
        return 0;
    }
    // One byte is kept back for the closing zero, so every branch may use at most room bytes.
    size_t room = size - 1;
    size_t n = 0;
    unsigned t = value.Type();
    // Used for text built in a local buffer first; it sets n and cuts to room. Branches that write
    // into buffer directly set n themselves.
    auto copy = [&](const char* text, size_t length) {
        n = length < room ? length : room;
        std::memcpy(buffer, text, n);
    };
    if (IsIntegerType(t)) {
        IntValue v = ReadInteger(value);
        char text[24];
        size_t length = v.negative ? cvInt64ToText(v.AsSigned(), text) : cvUint64ToText(v.magnitude, text);
        copy(text, length);
    } else if (t == kCVFloat || t == kCVDouble) {
        double d = SourceDouble(value);
        // NaN and the infinities have no decimal digits, so they get fixed words before
        // cvDoubleToText is tried.
        if (std::isnan(d)) {
            copy("NaN", 3);
        } else if (std::isinf(d)) {
            copy(d < 0 ? "-Inf" : "Inf", d < 0 ? 4 : 3);
        } else {
            n = cvDoubleToText(d, buffer, room);
        }
    } else if (t == kCVNumeric) {
        int precision, scale;
        NumericShape(value, &precision, &scale);
        n = cvNumericToText(LoadNumeric(value), buffer, room, scale);
    } else if (t == kCVVarchar || t == kCVBinary) {
        // A BINARY value is copied byte for byte like text and not shown in hexadecimal.
        n = cvTextCutLength(value.data + 2, cvCountedLength(value.data), room);
        std::memcpy(buffer, value.data + 2, n);
    } else if (t == kCVDate || t == kCVTimestampType || t == kCVTime || t == kCVTimestampTz) {
        // The date writers produce a counted value, so the buffer has two bytes for the length and
        // 100 for the text.
        uint8_t counted[2 + 100];
        CVTimestamp ts = Load<CVTimestamp>(value.data);
        if (t == kCVDate) {
            cvDateToText(100, counted, ts);
        } else if (t == kCVTime) {
            cvTimeToText(100, counted, ts);
        } else if (t == kCVTimestampType) {
            cvTimestampValueToText(100, counted, ts);
        } else {
            cvTimestampTzToText(100, counted, ts);
        }
        copy(reinterpret_cast<const char*>(counted + 2), cvCountedLength(counted));
    } else if (t == kCVUniqueIdentifier && cvCountedLength(value.data) >= 16) {
        static const char kHex[] = "0123456789abcdef";
        char text[36];
        size_t k = 0;
        for (int i = 0; i < 16; ++i) {
            // Dashes go in before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12
            // digits: 32 digits and 4 dashes fill the 36 characters exactly.
            if (i == 4 || i == 6 || i == 8 || i == 10) {
                text[k++] = '-';
            }
            text[k++] = kHex[value.data[2 + i] >> 4];
            text[k++] = kHex[value.data[2 + i] & 15];
        }
        copy(text, 36);
    } else if (t == kCVGeometry && cvPointCodec() != nullptr) {
        char text[128];
        size_t length = 0;
        if (cvPointCodec()->ToText(value.data, text, sizeof text, &length)) {
            copy(text, length);
        }
    } else if ((t == kCVLongVarchar || t == kCVLongBinary) && cvLongValueStreams() != nullptr) {
        // Reads from the start of the long value and takes no more than room bytes, so a large
        // value is shown by its beginning.
        size_t got = 0;
        // A stream that cannot be read gives nothing: got stays 0.
        (void)cvLongValueStreams()->Read(value, 0, reinterpret_cast<uint8_t*>(buffer), room, &got);
        n = got;
    }
    // Stays inside the buffer because n is at most size - 1. A new branch must keep to that limit.
    buffer[n] = '\0';
    return n;
}
