/*
 * Keeps one number as either an integer in i_ or a double in d_, with the unused field zero, and
 * converts, compares, prints and hashes it. Each reader asks isFloatingPoint() which field counts,
 * then casts or calls one of the free conversion functions, which test the range first because an
 * out-of-range cast is undefined in C++. compare(), isEqual() and hash() must stay in step: values
 * that are equal across kinds have to hash alike.
 */
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/core/NumberConvert.h"
#include "platform/core/Object.h"
#include "platform/decimal/DoubleText.h"
#include "platform/text/Utf.h"

namespace platform {

int64_t saturatingInt64(double d) {
    if (std::isnan(d))
        return 0;
    // The bound is 2^63, one above INT64_MAX, which no double can hold exactly; hence >= here, but
    // a strict < below, since -2^63 itself fits.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

int32_t saturatingInt32(double d) {
    if (std::isnan(d))
        return 0;
    // Truncating first lets 2147483647.9 count as 2147483647 and not as out of range.
    double t = std::trunc(d);
    if (t >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

float narrowToFloat(double d) {
    if (!std::isfinite(d) || std::fabs(d) <= static_cast<double>(FLT_MAX))
        return static_cast<float>(d);
    // Beyond FLT_MAX: round as IEEE does, to FLT_MAX within half an ulp, else to infinity.
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    // Floats just below FLT_MAX are 2^104 apart, so 2^103 is half a step. A value exactly on the
    // limit goes to infinity, because ties go to the even neighbour.
    float f = std::fabs(d) < limit ? FLT_MAX : std::numeric_limits<float>::infinity();
    return d < 0 ? -f : f;
}

std::partial_ordering compareExact(int64_t i, double d) {
    if (std::isnan(d))
        return std::partial_ordering::unordered;
    if (d >= 9223372036854775808.0)
        return std::partial_ordering::less;
    if (d < -9223372036854775808.0)
        return std::partial_ordering::greater;
    // The double becomes an integer, not the reverse: 2^53+1 cast to double would round to 2^53
    // and compare equal to it.
    auto t = static_cast<int64_t>(d);
    if (i < t)
        return std::partial_ordering::less;
    if (i > t)
        return std::partial_ordering::greater;
    // Decides when the whole parts match: for -1 against -1.5, t is -1 and frac is -0.5, so the
    // integer is greater.
    double frac = d - static_cast<double>(t);
    if (frac > 0)
        return std::partial_ordering::less;
    if (frac < 0)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

std::shared_ptr<NumberBox> NumberBox::fromBool(bool v) {
    return std::make_shared<NumberBox>(Key{}, Kind::Bool, v ? 1 : 0, 0.0);
}
std::shared_ptr<NumberBox> NumberBox::fromInt32(int32_t v) {
    return std::make_shared<NumberBox>(Key{}, Kind::Int32, v, 0.0);
}
std::shared_ptr<NumberBox> NumberBox::fromInt64(int64_t v) {
    return std::make_shared<NumberBox>(Key{}, Kind::Int64, v, 0.0);
}
std::shared_ptr<NumberBox> NumberBox::fromFloat(float v) {
    return std::make_shared<NumberBox>(Key{}, Kind::Float, 0, static_cast<double>(v));
}
std::shared_ptr<NumberBox> NumberBox::fromDouble(double v) {
    return std::make_shared<NumberBox>(Key{}, Kind::Double, 0, v);
}

bool NumberBox::boolValue() const {
    return isFloatingPoint() ? d_ != 0.0 || std::isnan(d_) : i_ != 0;
}

int32_t NumberBox::int32Value() const {
    return isFloatingPoint() ? saturatingInt32(d_) : static_cast<int32_t>(i_);
}

int64_t NumberBox::int64Value() const {
    return isFloatingPoint() ? saturatingInt64(d_) : i_;
}

float NumberBox::floatValue() const {
    return isFloatingPoint() ? narrowToFloat(d_) : static_cast<float>(i_);
}

double NumberBox::doubleValue() const {
    return isFloatingPoint() ? d_ : static_cast<double>(i_);
}

std::partial_ordering NumberBox::compare(const NumberBox& other) const {
    const bool f1 = isFloatingPoint(), f2 = other.isFloatingPoint();
    if (!f1 && !f2)
        return i_ <=> other.i_;
    if (f1 && f2)
        return d_ <=> other.d_;
    if (!f1)
        return compareExact(i_, other.d_);
    // compareExact() wants the integer first, so the operands are swapped and less and greater are
    // turned round; equivalent and unordered stay as they are.
    auto r = compareExact(other.i_, d_);
    if (r == std::partial_ordering::less)
        return std::partial_ordering::greater;
    if (r == std::partial_ordering::greater)
        return std::partial_ordering::less;
    return r;
}

std::u16string NumberBox::description() const {
    char buf[64];
    switch (kind_) {
        case Kind::Bool:
        case Kind::Int32:
        case Kind::Int64:
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(i_));
            break;
        case Kind::Float:
        case Kind::Double:
            if (std::isnan(d_))
                return u"nan";
            return u16(formatDoubleC(d_, 'g', kind_ == Kind::Float ? 7 : 16));
    }
    return u16(buf);
}

bool NumberBox::isEqual(const Object& other) const {
    auto* o = dynamic_cast<const NumberBox*>(&other);
    if (!o)
        return false;
    // compare() reports two NaNs as unordered, which would make a NaN key impossible to find
    // again.
    if (isFloatingPoint() && o->isFloatingPoint() && std::isnan(d_) && std::isnan(o->d_))
        return true;
    return compare(*o) == std::partial_ordering::equivalent;
}

std::size_t NumberBox::hash() const {
    if (!isFloatingPoint())
        return std::hash<int64_t>()(i_);
    if (std::isnan(d_))
        return 0x7ff80000u;
    // Integral values hash as the integer, so that Double 1.0 and Int32 1 agree.
    if (d_ == std::trunc(d_) && d_ >= -9223372036854775808.0 && d_ < 9223372036854775808.0) {
        // Negative zero also lands here and hashes as 0. Infinity equals its own truncation, so
        // only the range test keeps it from this cast.
        return std::hash<int64_t>()(static_cast<int64_t>(d_));
    }
    // Only fractions and values outside the int64 range get here; no integer box can equal them.
    return std::hash<double>()(d_);
}

}  // namespace platform
