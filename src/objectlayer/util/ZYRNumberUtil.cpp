#include "objectlayer/util/ZYRNumberUtil.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "objectlayer/util/ZYRDecimalBox.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/NumberParse.h"
#include "platform/text/TextOps.h"

namespace objectlayer {

namespace {

using platform::Decimal;
using platform::NumberBox;

int32_t truncateToInt32(double d) {
    if (std::isnan(d))
        return 0;
    if (!(d < 2147483648.0))
        return std::numeric_limits<int32_t>::max();
    if (!(d > -2147483649.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

int64_t truncateToInt64(double d) {
    if (std::isnan(d))
        return 0;
    if (!(d < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::max();
    if (!(d >= -9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

float toFloat(double d) {
    if (d > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (d < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

int8_t low8(int64_t v) {
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xffu));
}
int16_t low16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xffffu));
}
int32_t low32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

const NumberBox* asNumber(const platform::ObjectPtr& o) {
    return dynamic_cast<const NumberBox*>(o.get());
}
const ZYRDecimalBox* asDecimal(const platform::ObjectPtr& o) {
    return dynamic_cast<const ZYRDecimalBox*>(o.get());
}
const platform::StringBox* asText(const platform::ObjectPtr& o) {
    return dynamic_cast<const platform::StringBox*>(o.get());
}

// The int, long, float and double values of a boxed number; 0 for nullptr and for objects that are not numbers.
int32_t intOf(const platform::ObjectPtr& o) {
    if (const auto* n = asNumber(o))
        return n->int32Value();
    if (const auto* d = asDecimal(o))
        return low32(d->value().toInt64());
    if (const auto* s = asText(o))
        return platform::readInt32(s->value());
    return 0;
}

int64_t longOf(const platform::ObjectPtr& o) {
    if (const auto* n = asNumber(o))
        return n->int64Value();
    if (const auto* d = asDecimal(o))
        return d->value().toInt64();
    if (const auto* s = asText(o))
        return platform::readInt64(s->value());
    return 0;
}

double doubleOf(const platform::ObjectPtr& o) {
    if (const auto* n = asNumber(o))
        return n->doubleValue();
    if (const auto* d = asDecimal(o))
        return d->value().toDouble();
    if (const auto* s = asText(o))
        return platform::readDouble(s->value());
    return 0.0;
}

float floatOf(const platform::ObjectPtr& o) {
    if (const auto* n = asNumber(o))
        return n->floatValue();
    return toFloat(doubleOf(o));
}

// Numeric order of two boxes; decimals take part through their decimal value.
std::partial_ordering compareBoxes(const platform::ObjectPtr& a, const platform::ObjectPtr& b) {
    const auto* na = asNumber(a);
    const auto* nb = asNumber(b);
    if (na && nb)
        return na->compare(*nb);
    if (asDecimal(a) || asDecimal(b)) {
        auto da = ZYRNumberUtil::getInteger_n(a);
        auto db = ZYRNumberUtil::getInteger_n(b);
        if (da && db)
            return da->compare(*db);
        return std::partial_ordering::unordered;
    }
    const double x = doubleOf(a), y = doubleOf(b);
    return x <=> y;
}

ZYRNumberUtil::Box int32Box(int32_t v) {
    return NumberBox::fromInt32(v);
}

}  // namespace

int8_t ZYRNumberUtil::getByte(int64_t value) {
    return low8(value);
}
int8_t ZYRNumberUtil::getByte_d(double value) {
    return low8(truncateToInt32(value));
}
int8_t ZYRNumberUtil::getByte_n(const ObjectPtr& value) {
    return low8(intOf(value));
}
int8_t ZYRNumberUtil::getByte_s(const OptionalText& value) {
    return low8(getInt_s(value));
}

int16_t ZYRNumberUtil::getShort(int64_t value) {
    return low16(value);
}
int16_t ZYRNumberUtil::getShort_d(double value) {
    return low16(truncateToInt32(value));
}
int16_t ZYRNumberUtil::getShort_n(const ObjectPtr& value) {
    return low16(intOf(value));
}
int16_t ZYRNumberUtil::getShort_s(const OptionalText& value) {
    return low16(getInt_s(value));
}

int32_t ZYRNumberUtil::getInt(int64_t value) {
    return low32(value);
}
int32_t ZYRNumberUtil::getInt_d(double value) {
    return truncateToInt32(value);
}
int32_t ZYRNumberUtil::getInt_n(const ObjectPtr& value) {
    return intOf(value);
}
int32_t ZYRNumberUtil::getInt_s(const OptionalText& value) {
    return value ? platform::readInt32(*value) : 0;
}

int64_t ZYRNumberUtil::getLong_d(double value) {
    return truncateToInt64(value);
}
int64_t ZYRNumberUtil::getLong_n(const ObjectPtr& value) {
    return longOf(value);
}
int64_t ZYRNumberUtil::getLong_s(const OptionalText& value) {
    return value ? platform::readInt64(*value) : 0;
}

platform::Decimal ZYRNumberUtil::getInteger(int64_t value) {
    return Decimal(value);
}

platform::Decimal ZYRNumberUtil::getInteger_d(double value) {
    if (!std::isfinite(value))
        return Decimal::notANumber();
    return Decimal::fromString(platform::trim(platform::format(u"%20.10f", value)));
}

ZYRNumberUtil::OptionalDecimal ZYRNumberUtil::getInteger_n(const ObjectPtr& value) {
    if (!value)
        return std::nullopt;
    if (const auto* d = asDecimal(value))
        return d->value();
    if (const auto* n = asNumber(value))
        return Decimal::fromString(n->description());
    if (const auto* s = asText(value))
        return getInteger_s(s->value());
    return std::nullopt;
}

ZYRNumberUtil::OptionalDecimal ZYRNumberUtil::getInteger_s(const OptionalText& value) {
    if (!value || value->empty())
        return std::nullopt;
    return Decimal::fromString(std::u16string_view(*value));
}

float ZYRNumberUtil::getFloat(int64_t value) {
    return static_cast<float>(value);
}
float ZYRNumberUtil::getFloat_d(double value) {
    return toFloat(value);
}
float ZYRNumberUtil::getFloat_n(const ObjectPtr& value) {
    return floatOf(value);
}
float ZYRNumberUtil::getFloat_s(const OptionalText& value) {
    return toFloat(getDouble_s(value));
}

double ZYRNumberUtil::getDouble_n(const ObjectPtr& value) {
    return doubleOf(value);
}
double ZYRNumberUtil::getDouble_s(const OptionalText& value) {
    return value ? platform::readDouble(*value) : 0.0;
}

ZYRNumberUtil::Box ZYRNumberUtil::getNullableByte(int64_t value) {
    return int32Box(getByte(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableByte_d(double value) {
    return int32Box(getByte_d(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableByte_n(const ObjectPtr& value) {
    return value ? int32Box(getInt_n(value)) : nullptr;
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableByte_s(const OptionalText& value) {
    return value ? int32Box(getInt_s(value)) : nullptr;
}

ZYRNumberUtil::Box ZYRNumberUtil::getNullableShort(int64_t value) {
    return int32Box(getShort(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableShort_d(double value) {
    return int32Box(getShort_d(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableShort_n(const ObjectPtr& value) {
    return value ? int32Box(getInt_n(value)) : nullptr;
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableShort_s(const OptionalText& value) {
    return value ? int32Box(getInt_s(value)) : nullptr;
}

ZYRNumberUtil::Box ZYRNumberUtil::getNullableInt(int64_t value) {
    return int32Box(getInt(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableInt_d(double value) {
    return int32Box(getInt_d(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableInt_n(const ObjectPtr& value) {
    return value ? int32Box(getInt_n(value)) : nullptr;
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableInt_s(const OptionalText& value) {
    return value ? int32Box(low32(platform::readInt64(*value))) : nullptr;
}

ZYRNumberUtil::Box ZYRNumberUtil::getNullableLong(int64_t value) {
    return NumberBox::fromInt64(value);
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableLong_d(double value) {
    return NumberBox::fromInt64(getLong_d(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableLong_n(const ObjectPtr& value) {
    return value ? NumberBox::fromInt64(getLong_n(value)) : nullptr;
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableLong_s(const OptionalText& value) {
    return value ? NumberBox::fromInt64(getLong_s(value)) : nullptr;
}

ZYRNumberUtil::Box ZYRNumberUtil::getNullableFloat(int64_t value) {
    return NumberBox::fromFloat(getFloat(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableFloat_d(double value) {
    return NumberBox::fromFloat(getFloat_d(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableFloat_n(const ObjectPtr& value) {
    return value ? NumberBox::fromFloat(getFloat_n(value)) : nullptr;
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableFloat_s(const OptionalText& value) {
    return value ? NumberBox::fromFloat(getFloat_s(value)) : nullptr;
}

ZYRNumberUtil::Box ZYRNumberUtil::getNullableDouble(int64_t value) {
    return NumberBox::fromDouble(getDouble(value));
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableDouble_d(double value) {
    return NumberBox::fromDouble(value);
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableDouble_n(const ObjectPtr& value) {
    return value ? NumberBox::fromDouble(getDouble_n(value)) : nullptr;
}
ZYRNumberUtil::Box ZYRNumberUtil::getNullableDouble_s(const OptionalText& value) {
    return value ? NumberBox::fromDouble(getDouble_s(value)) : nullptr;
}

ZYRNumberUtil::Box ZYRNumberUtil::add(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    return NumberBox::fromInt64(
        static_cast<int64_t>(static_cast<uint64_t>(longOf(a)) + static_cast<uint64_t>(longOf(b))));
}

ZYRNumberUtil::Box ZYRNumberUtil::subtract(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    return NumberBox::fromInt64(
        static_cast<int64_t>(static_cast<uint64_t>(longOf(a)) - static_cast<uint64_t>(longOf(b))));
}

ZYRNumberUtil::Box ZYRNumberUtil::multiply(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    return NumberBox::fromInt64(
        static_cast<int64_t>(static_cast<uint64_t>(longOf(a)) * static_cast<uint64_t>(longOf(b))));
}

ZYRNumberUtil::Box ZYRNumberUtil::divide(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    const int64_t x = longOf(a), y = longOf(b);
    if (y == 0)
        return nullptr;
    if (x == std::numeric_limits<int64_t>::min() && y == -1)
        return NumberBox::fromInt64(x);
    return NumberBox::fromInt64(x / y);
}

ZYRNumberUtil::Box ZYRNumberUtil::add_d(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    return NumberBox::fromDouble(doubleOf(a) + doubleOf(b));
}

ZYRNumberUtil::Box ZYRNumberUtil::subtract_d(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    return NumberBox::fromDouble(doubleOf(a) - doubleOf(b));
}

ZYRNumberUtil::Box ZYRNumberUtil::multiply_d(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    return NumberBox::fromDouble(doubleOf(a) * doubleOf(b));
}

ZYRNumberUtil::Box ZYRNumberUtil::divide_d(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return nullptr;
    const double x = doubleOf(a), y = doubleOf(b);
    if (y == 0.0) {
        // IEEE result, computed without a floating division by zero.
        if (std::isnan(x) || x == 0.0)
            return NumberBox::fromDouble(std::numeric_limits<double>::quiet_NaN());
        const bool negative = std::signbit(x) != std::signbit(y);
        return NumberBox::fromDouble(negative ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity());
    }
    return NumberBox::fromDouble(x / y);
}

ZYRNumberUtil::OptionalDecimal ZYRNumberUtil::add_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    if (!a || !b)
        return std::nullopt;
    return Decimal::add(*a, *b);
}

ZYRNumberUtil::OptionalDecimal ZYRNumberUtil::subtract_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    if (!a || !b)
        return std::nullopt;
    return Decimal::subtract(*a, *b);
}

ZYRNumberUtil::OptionalDecimal ZYRNumberUtil::multiply_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    if (!a || !b)
        return std::nullopt;
    return Decimal::multiply(*a, *b);
}

ZYRNumberUtil::OptionalDecimal ZYRNumberUtil::divide_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    if (!a || !b)
        return std::nullopt;
    platform::DecimalStatus status = platform::DecimalStatus::Ok;
    Decimal result = Decimal::divide(*a, *b, &status);
    if (status == platform::DecimalStatus::DivideByZero) {
        throw platform::Exception(u"DecimalNumberDivideByZeroException", u"Decimal division by zero");
    }
    return result;
}

bool ZYRNumberUtil::equal(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return false;
    const auto* na = asNumber(a);
    const auto* nb = asNumber(b);
    if (na && nb)
        return na->isEqual(*nb);
    return compareBoxes(a, b) == std::partial_ordering::equivalent;
}

bool ZYRNumberUtil::notEqual(const ObjectPtr& a, const ObjectPtr& b) {
    return a && b && !equal(a, b);
}

bool ZYRNumberUtil::lessThan(const ObjectPtr& a, const ObjectPtr& b) {
    return a && b && compareBoxes(a, b) == std::partial_ordering::less;
}

bool ZYRNumberUtil::lessEqual(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return false;
    const auto order = compareBoxes(a, b);
    return order == std::partial_ordering::less || order == std::partial_ordering::equivalent;
}

bool ZYRNumberUtil::greaterThan(const ObjectPtr& a, const ObjectPtr& b) {
    return a && b && compareBoxes(a, b) == std::partial_ordering::greater;
}

bool ZYRNumberUtil::greaterEqual(const ObjectPtr& a, const ObjectPtr& b) {
    if (!a || !b)
        return false;
    const auto order = compareBoxes(a, b);
    return order == std::partial_ordering::greater || order == std::partial_ordering::equivalent;
}

bool ZYRNumberUtil::equal_d(const ObjectPtr& a, const ObjectPtr& b) {
    return a && b && doubleOf(a) == doubleOf(b);
}

bool ZYRNumberUtil::equal_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    return a && b && *a == *b;
}
bool ZYRNumberUtil::notEqual_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    return a && b && !(*a == *b);
}
bool ZYRNumberUtil::lessThan_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    return a && b && *a < *b;
}
bool ZYRNumberUtil::lessEqual_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    return a && b && *a <= *b;
}
bool ZYRNumberUtil::greaterThan_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    return a && b && *a > *b;
}
bool ZYRNumberUtil::greaterEqual_m(const OptionalDecimal& a, const OptionalDecimal& b) {
    return a && b && *a >= *b;
}

}  // namespace objectlayer
