// Mathematics on doubles, NUMERIC and integers.
#include <cerrno>
#include <cmath>

#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/sql/functions/CVFnSupport.h"

namespace cvfn {
namespace {

// Evaluates numeric SQL built-ins in double, 64-bit integer or CVNumeric arithmetic and stores the
// answer in the holder the caller passes as r. Arguments outside a function's domain return
// kCVFnNoResult before anything is stored. Only a zero divisor and a NUMERIC overflow also post an
// error from here. The NUMERIC rounding and remainder bodies load through numericArg, work at the
// session precision from Precision() and finish in putNumeric, which is where an invalid
// intermediate value is caught.
constexpr double kPi = 3.141592653589793;

// There is no domain check here, so only functions defined for every finite double go through it.
// The callers wrap the std functions in lambdas because those names are overloaded and a lambda
// yields one plain function pointer.
int unary(CVValue* r, const CVFnArgs& a, double (*f)(double)) {
    return PutDouble(r, f(Dbl(a[0])));
}

CVNumeric numericArg(const CVValue& v) {
    if (v.Type() == kCVNumeric)
        return cvNumericLoad(v.data);
    // Other types are converted into a temporary of 127 digits with 60 after the point, which
    // leaves 67 for the integer part.
    CVValue owned(kCVNumeric, cvNumericSize(127, 60));
    CVValue::ConvertTo(&owned, v);
    return cvNumericLoad(owned.data);
}

int putNumeric(CVValue* r, const CVNumeric& n) {
    // This test has to come before any store: the bodies do not check each arithmetic step, so an
    // overflow anywhere in the chain surfaces here.
    if (cvNumericIsInvalid(n)) {
        cvReportNumericOverflow(n);
        return kCVFnNoResult;
    }
    if (r->Type() == kCVNumeric) {
        cvNumericStore(n, r->data, r->StorageSize());
        return kCVFnResult;
    }
    // A holder of another type cannot take the NUMERIC bytes, so the value is encoded into a local
    // buffer and converted from there to the type of r.
    uint8_t storage[sizeof(CVNumeric)];
    cvNumericStore(n, storage, sizeof storage);
    CVValue source;
    source.Set(0xFFFF, storage, kCVNumeric, cvNumericSize(127, 60));
    CVValue::ConvertTo(r, source);
    return kCVFnResult;
}

// 10 to the power k (k >= 0) as a NUMERIC.
CVNumeric powerOfTen(int k) {
    CVNumeric ten, exponent, out;
    cvNumericFromInt(10, &ten, 30);
    cvNumericFromInt(k, &exponent, 30);
    cvNumericPower(&out, ten, exponent, 127);
    return out;
}

// Scales by 10^|d| (multiplying for d >= 0), applies the rounding step, scales back.
double scaled(double x, int64_t d, double (*step)(double)) {
    // The exponent is never negative, so the scale is a whole number and not an inexact fraction
    // such as 0.01. With rounding, 1.236 at d = 2 goes 123.6, 124, 1.24, and 1250 at d = -2 goes
    // 12.5, 13, 1300.
    double scale = std::pow(10.0, static_cast<double>(d < 0 ? -d : d));
    double v = d >= 0 ? x * scale : x / scale;
    v = step(v);
    return d >= 0 ? v / scale : v * scale;
}

// The sign split sends halves away from zero: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
double roundHalfAway(double v) {
    return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}
// Floor alone would move negatives away from zero: -2.7 must become -2, not -3.
double truncateTowardZero(double v) {
    return v >= 0 ? std::floor(v) : std::ceil(v);
}

}  // namespace

int Abs(CVValue* r, const CVFnArgs& a) {
    switch (a[0].Type()) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint: {
            // The negation below runs on unsigned values because negating the smallest int64_t as
            // a signed number is undefined behaviour.
            int64_t v = Int(a[0]);
            // Wraps at the width of the type like the other integer arithmetic.
            return PutInt(r, v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v);
        }
        case kCVNumeric: {
            CVNumeric n = cvNumericLoad(a[0].data);
            if (cvNumericIsNegative(n))
                cvNumericNegate(&n, n);
            return putNumeric(r, n);
        }
        default:
            return PutDouble(r, std::fabs(Dbl(a[0])));
    }
}

// Tests the range first, so a value such as 1.5 gives no result instead of the NaN std::acos would
// return.
int Acos(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    return (x < -1 || x > 1) ? kCVFnNoResult : PutDouble(r, std::acos(x));
}
int Asin(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    return (x < -1 || x > 1) ? kCVFnNoResult : PutDouble(r, std::asin(x));
}
int Atan(CVValue* r, const CVFnArgs& a) {
    return unary(r, a, [](double x) { return std::atan(x); });
}
// The first argument is y and the second x, as in std::atan2. The origin has no direction and
// gives no result, although the library would return a number for it.
int Atan2(CVValue* r, const CVFnArgs& a) {
    double y = Dbl(a[0]), x = Dbl(a[1]);
    return (y == 0 && x == 0) ? kCVFnNoResult : PutDouble(r, std::atan2(y, x));
}
int Ceiling(CVValue* r, const CVFnArgs& a) {
    return unary(r, a, [](double x) { return std::ceil(x); });
}
int Cos(CVValue* r, const CVFnArgs& a) {
    return unary(r, a, [](double x) { return std::cos(x); });
}
int Cot(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    double s = std::sin(x);
    // Only an exactly zero sine is refused, as for x = 0. The double nearest to pi has a tiny
    // non-zero sine and yields a very large result.
    return s == 0 ? kCVFnNoResult : PutDouble(r, std::cos(x) / s);
}
int Degrees(CVValue* r, const CVFnArgs& a) {
    return PutDouble(r, Dbl(a[0]) * 180 / kPi);
}
int Exp(CVValue* r, const CVFnArgs& a) {
    // Library calls never reset errno to zero, so a stale ERANGE from earlier work would otherwise
    // reject a good result.
    errno = 0;
    double v = std::exp(Dbl(a[0]));
    // The isinf test covers math libraries that do not report overflow through errno.
    if (errno == ERANGE || std::isinf(v))
        return kCVFnNoResult;
    return PutDouble(r, v);
}
int Floor(CVValue* r, const CVFnArgs& a) {
    return unary(r, a, [](double x) { return std::floor(x); });
}
int Log(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    return x <= 0 ? kCVFnNoResult : PutDouble(r, std::log(x));
}
int Log10(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    return x <= 0 ? kCVFnNoResult : PutDouble(r, std::log10(x));
}
int Power(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]), y = Dbl(a[1]);
    if (x == 0 && y == 0)
        return PutDouble(r, 1);
    // Zero to a negative power would divide by zero, and a negative base with a fractional
    // exponent has no real value. A whole exponent passes the floor test, so -2 to the power 3
    // still gives -8.
    if ((x == 0 && y < 0) || (x < 0 && y != std::floor(y)))
        return kCVFnNoResult;
    return PutDouble(r, std::pow(x, y));
}
int Radians(CVValue* r, const CVFnArgs& a) {
    return PutDouble(r, Dbl(a[0]) / 180 * kPi);
}
int SignDouble(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    return PutInt(r, x > 0 ? 1 : (x < 0 ? -1 : 0));
}
int SignInteger(CVValue* r, const CVFnArgs& a) {
    int64_t x = Int(a[0]);
    return PutInt(r, x > 0 ? 1 : (x < 0 ? -1 : 0));
}
int SignNumeric(CVValue* r, const CVFnArgs& a) {
    CVNumeric n = cvNumericLoad(a[0].data);
    // Length 0 is how a NUMERIC zero shows itself; ModNumeric tests its divisor the same way.
    return PutInt(r, n.length == 0 ? 0 : (cvNumericIsNegative(n) ? -1 : 1));
}
int Sin(CVValue* r, const CVFnArgs& a) {
    return unary(r, a, [](double x) { return std::sin(x); });
}
int Sqrt(CVValue* r, const CVFnArgs& a) {
    double x = Dbl(a[0]);
    return x < 0 ? kCVFnNoResult : PutDouble(r, std::sqrt(x));
}
int Tan(CVValue* r, const CVFnArgs& a) {
    return unary(r, a, [](double x) { return std::tan(x); });
}

int RoundDouble(CVValue* r, const CVFnArgs& a) {
    // Without a second argument d is 0, which rounds to a whole number.
    return PutDouble(r, scaled(Dbl(a[0]), a.count > 1 ? Int(a[1]) : 0, roundHalfAway));
}
int TruncateDouble(CVValue* r, const CVFnArgs& a) {
    return PutDouble(r, scaled(Dbl(a[0]), a.count > 1 ? Int(a[1]) : 0, truncateTowardZero));
}

int RoundNumeric(CVValue* r, const CVFnArgs& a) {
    CVNumeric n = numericArg(a[0]);
    int64_t d = a.count > 1 ? Int(a[1]) : 0;
    // Precision and scale come from the declared size of the result, not from the argument.
    int p = static_cast<int>(cvNumericSizePrecision(r->size)), s = static_cast<int>(cvNumericSizeScale(r->size));
    int wp = Precision();
    if (d >= 0) {
        if (s > d)
            cvNumericRound(&n, p, static_cast<int>(d), wp);
    } else if (p > -d) {
        // Rounds left of the point by dividing, rounding to a whole number and multiplying back:
        // 1260 at d = -2 goes 12.6, 13, 1300. The p > -d condition also keeps the exponent below
        // the result's precision, so the cast to int cannot lose bits.
        CVNumeric scale = powerOfTen(static_cast<int>(-d));
        cvNumericDivide(&n, n, scale, wp);
        cvNumericRound(&n, 127, 0, wp);
        cvNumericMultiply(&n, n, scale, wp);
    }
    return putNumeric(r, n);
}

int TruncateNumeric(CVValue* r, const CVFnArgs& a) {
    CVNumeric n = numericArg(a[0]);
    int64_t d = a.count > 1 ? Int(a[1]) : 0;
    int p = static_cast<int>(cvNumericSizePrecision(r->size)), s = static_cast<int>(cvNumericSizeScale(r->size));
    int wp = Precision();
    if (d < 0) {
        // 10 to the power 126 has 127 digits, the most a NUMERIC is given here, so larger requests
        // are limited before the cast to int.
        if (-d > 126)
            d = -126;
        CVNumeric scale = powerOfTen(static_cast<int>(-d));
        cvNumericDivide(&n, n, scale, wp);
        cvNumericTruncate(&n, 127, 0, wp);
        cvNumericMultiply(&n, n, scale, wp);
    } else {
        if (d > 127)
            d = 127;
        // Asking for more places than the result's scale widens p by the difference, so the
        // integer digits keep their room: p = 10, s = 2, d = 5 gives 13, still 8 before the point.
        // The total is capped at 127 below.
        if (s < d)
            p += static_cast<int>(d) - s;
        cvNumericTruncate(&n, p > 127 ? 127 : p, static_cast<int>(d), wp);
    }
    return putNumeric(r, n);
}

int ModInteger(CVValue* r, const CVFnArgs& a) {
    // The remainder takes the sign of the dividend, as % does in C++: -7 and 3 give -1.
    int64_t x = Int(a[0]), y = Int(a[1]);
    if (y == 0) {
        cvReportDivisionByZero();
        return kCVFnNoResult;
    }
    return PutInt(r, y == -1 ? 0 : x % y);  // -1 would overflow for the smallest value
}

int ModNumeric(CVValue* r, const CVFnArgs& a) {
    CVNumeric x = numericArg(a[0]), y = numericArg(a[1]);
    if (y.length == 0) {
        cvReportDivisionByZero();
        return kCVFnNoResult;
    }
    int wp = Precision();
    CVNumeric q, product, rest;
    // Computes x - trunc(x / y) * y. For 7.5 and 2 the quotient 3.75 becomes 3, the product is 6
    // and the rest 1.5.
    cvNumericDivide(&q, x, y, wp);
    cvNumericTruncate(&q, 127, 0, wp);
    cvNumericMultiply(&product, q, y, wp);
    cvNumericSubtract(&rest, x, product, wp);
    // Only a NUMERIC result has a declared scale to round to; for other types putNumeric converts
    // the unrounded rest.
    if (r->Type() == kCVNumeric) {
        cvNumericRound(&rest, static_cast<int>(cvNumericSizePrecision(r->size)),
                       static_cast<int>(cvNumericSizeScale(r->size)), wp);
    }
    return putNumeric(r, rest);
}

}  // namespace cvfn
