/*
 * Converts between plain C++ values, boxed values, value objects and texts. For each type,
 * value_traits supplies a start value, a text form and the two boxing directions; the conversion
 * macro then builds the from and get functions of ZYRDataValue on top of them, once for each entry
 * of ZYR_DATA_VALUE_TYPES. parse() goes from text to value object by choosing a parser from the
 * type code and passing its result to the matching from function. Nothing here keeps state between
 * calls.
 */
#include "objectlayer/util/ZYRDataValue.h"

#include "objectlayer/util/ZYRBinaryUtil.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRDataValues.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"

namespace objectlayer {

using namespace value_types;

namespace value_traits {

namespace {

// After this an absent value and the text "null" look the same, so the text form can't be used to
// tell them apart.
std::u16string orNull(const OptionalText& text) {
    return text ? *text : u"null";
}

}  // namespace

// Boolean.
bool Boolean::initial() {
    return false;
}
std::u16string Boolean::text(const bool& value) {
    return ZYRStringUtil::toString_boolean(value);
}
bool Boolean::unbox(const ObjectPtr& boxed) {
    return ZYRBooleanUtil::getBoolean(boxed);
}
// A boolean is boxed as a NumberPtr, the box type the fixed-size numbers use, whereas unbox()
// takes the more general ObjectPtr.
NumberPtr Boolean::box(const bool& value) {
    return ZYRBooleanUtil::getNullableBoolean(value);
}

// String.
OptionalText String::initial() {
    // The start value is an empty text that is present, not an absent one.
    return std::u16string();
}
std::u16string String::text(const OptionalText& value) {
    return orNull(ZYRStringUtil::toString_string(value));
}
OptionalText String::unbox(const OptionalText& boxed) {
    return ZYRStringUtil::toString_nullableString(boxed);
}
OptionalText String::box(const OptionalText& value) {
    return ZYRStringUtil::toString_string(value);
}

// Binary.
OptionalBinary Binary::initial() {
    return ZYRBinaryUtil::emptyBinary();
}
std::u16string Binary::text(const OptionalBinary& value) {
    return orNull(ZYRStringUtil::toString_binary(value));
}
OptionalBinary Binary::unbox(const OptionalBinary& boxed) {
    return ZYRBinaryUtil::getBinary(boxed);
}
OptionalBinary Binary::box(const OptionalBinary& value) {
    return ZYRBinaryUtil::getNullableBinary(value);
}

// Char.
char16_t Char::initial() {
    return 0;
}
std::u16string Char::text(const char16_t& value) {
    return ZYRStringUtil::toString_char(value);
}
// A character is boxed as a text, so it is ZYRStringUtil that decides what an empty or longer text
// means here.
char16_t Char::unbox(const OptionalText& boxed) {
    return ZYRStringUtil::getChar(boxed);
}
OptionalText Char::box(const char16_t& value) {
    return ZYRStringUtil::getNullableChar(value);
}

// The fixed-size numbers.
#define ZYR_NUMBER_VALUE_TRAITS(Word, CType, ToText)    \
    CType Word::initial() {                             \
        return 0;                                       \
    }                                                   \
    std::u16string Word::text(const CType& value) {     \
        return ZYRStringUtil::ToText(value);            \
    }                                                   \
    CType Word::unbox(const ObjectPtr& boxed) {         \
        return ZYRNumberUtil::get##Word##_n(boxed);     \
    }                                                   \
    NumberPtr Word::box(const CType& value) {           \
        return ZYRNumberUtil::getNullable##Word(value); \
    }
// The first argument is pasted into the helper names: Byte calls getByte_n() and
// getNullableByte(). Float and Double are written out below because their boxing helpers carry the
// suffix _d.
ZYR_NUMBER_VALUE_TRAITS(Byte, int8_t, toString_byte)
ZYR_NUMBER_VALUE_TRAITS(Short, int16_t, toString_short)
ZYR_NUMBER_VALUE_TRAITS(Int, int32_t, toString_int)
ZYR_NUMBER_VALUE_TRAITS(Long, int64_t, toString_long)
#undef ZYR_NUMBER_VALUE_TRAITS

float Float::initial() {
    return 0;
}
std::u16string Float::text(const float& value) {
    return ZYRStringUtil::toString_float(value);
}
float Float::unbox(const ObjectPtr& boxed) {
    return ZYRNumberUtil::getFloat_n(boxed);
}
NumberPtr Float::box(const float& value) {
    return ZYRNumberUtil::getNullableFloat_d(value);
}

double Double::initial() {
    return 0;
}
std::u16string Double::text(const double& value) {
    return ZYRStringUtil::toString_double(value);
}
double Double::unbox(const ObjectPtr& boxed) {
    return ZYRNumberUtil::getDouble_n(boxed);
}
NumberPtr Double::box(const double& value) {
    return ZYRNumberUtil::getNullableDouble_d(value);
}

// Integer and decimal.
OptionalDecimal Integer::initial() {
    // Integer has the same C++ type as Decimal, an optional decimal, so its zero is made by
    // parsing a text rather than from a literal.
    return ZYRNumberUtil::getInteger_s(u"0");
}
std::u16string Integer::text(const OptionalDecimal& value) {
    return value ? value->toU16String() : u"null";
}
// The boxed and the plain form are one type here, so boxing and unboxing hand the value through
// and an absent value stays absent. Decimal and the three date and time types do the same.
OptionalDecimal Integer::unbox(const OptionalDecimal& boxed) {
    return boxed;
}
OptionalDecimal Integer::box(const OptionalDecimal& value) {
    return value;
}

OptionalDecimal Decimal::initial() {
    return ZYRNumberUtil::getDecimal_s(u"0");
}
std::u16string Decimal::text(const OptionalDecimal& value) {
    return value ? value->toU16String() : u"null";
}
OptionalDecimal Decimal::unbox(const OptionalDecimal& boxed) {
    return boxed;
}
OptionalDecimal Decimal::box(const OptionalDecimal& value) {
    return value;
}

// Date, time and date-time: instants in GMT.
OptionalDate Date::initial() {
    // The start value is a real date, 1 January 2000, so a new value is never absent and prints as
    // a date, not as "null".
    return ZYRDateUtil::getDate3(2000, 1, 1);
}
std::u16string Date::text(const OptionalDate& value) {
    return value ? ZYRDateUtil::toString(*value) : u"null";
}
OptionalDate Date::unbox(const OptionalDate& boxed) {
    return boxed;
}
OptionalDate Date::box(const OptionalDate& value) {
    return value;
}

OptionalDate Time::initial() {
    return ZYRTimeUtil::getTime3(0, 0, 0);
}
// Date, Time and DateTime share one C++ type. Only the choice of trait decides whether an instant
// is written as a date, a time or both, so calling the wrong one compiles without complaint.
std::u16string Time::text(const OptionalDate& value) {
    return value ? ZYRTimeUtil::toString(*value) : u"null";
}
OptionalDate Time::unbox(const OptionalDate& boxed) {
    return boxed;
}
OptionalDate Time::box(const OptionalDate& value) {
    return value;
}

OptionalDate DateTime::initial() {
    // Uses the same day as Date::initial(), at midnight.
    return ZYRDateTimeUtil::getDateTime6(2000, 1, 1, 0, 0, 0);
}
std::u16string DateTime::text(const OptionalDate& value) {
    return value ? ZYRDateTimeUtil::toString(*value) : u"null";
}
OptionalDate DateTime::unbox(const OptionalDate& boxed) {
    return boxed;
}
OptionalDate DateTime::box(const OptionalDate& value) {
    return value;
}

}  // namespace value_traits

namespace {

// The value object of the exact class, or the typed getters' exceptions.
template <class V>
const V* valueObject(const ObjectPtr& value) {
    // Null is tested before the cast, because a failed cast also gives a null pointer; this keeps
    // error 36000 (no value) apart from 37000 (a value of another class).
    if (!value)
        throw ZYRNullDataValueException::nullDataValueExceptionWithErrorCode(36000);
    // Numbers are not widened: getLong() on an Int value throws instead of converting it.
    const auto* typed = dynamic_cast<const V*>(value.get());
    if (!typed)
        throw ZYRWrongDataTypeException::wrongDataTypeExceptionWithErrorCode(37000);
    // The pointer is borrowed from the caller's shared pointer and is valid only while that keeps
    // the object alive. The getters read the value from it at once.
    return typed;
}

// Differs from valueObject() only in passing null on to the caller; a value of the wrong class
// still throws 37000.
template <class V>
const V* nullableValueObject(const ObjectPtr& value) {
    if (!value)
        return nullptr;
    const auto* typed = dynamic_cast<const V*>(value.get());
    if (!typed)
        throw ZYRWrongDataTypeException::wrongDataTypeExceptionWithErrorCode(37000);
    return typed;
}

// An absent boxed value: nullptr for object boxes, nullopt for optionals.
template <class T>
bool isAbsent(const T& boxed) {
    // Looks at the box and not at what is inside, so a boxed 0 or an empty text counts as present.
    return !boxed;
}

}  // namespace

// Generates four functions per type. For Int, fromInt(5) makes a ZYRIntValue, fromNullableInt() of
// an absent box returns nullptr, getInt() of null throws 36000 and getNullableInt() of null
// returns an empty box. The plain from function builds an object without testing its argument;
// only the nullable one maps absence to nullptr. The parameters must agree in number and order
// with what ZYR_DATA_VALUE_TYPES passes.
#define ZYR_DATA_VALUE_CONVERSIONS(Word, Code, Letter, V, NIn, NOut)                \
    std::shared_ptr<ZYR##Word##Value> ZYRDataValue::from##Word(V value) {           \
        return std::make_shared<ZYR##Word##Value>(std::move(value));                \
    }                                                                               \
    std::shared_ptr<ZYR##Word##Value> ZYRDataValue::fromNullable##Word(NIn value) { \
        if (isAbsent(value))                                                        \
            return nullptr;                                                         \
        return from##Word(value_traits::Word::unbox(value));                        \
    }                                                                               \
    V ZYRDataValue::get##Word(const ObjectPtr& value) {                             \
        return valueObject<ZYR##Word##Value>(value)->value();                       \
    }                                                                               \
    NOut ZYRDataValue::getNullable##Word(const ObjectPtr& value) {                  \
        const auto* typed = nullableValueObject<ZYR##Word##Value>(value);           \
        if (!typed)                                                                 \
            return NOut();                                                          \
        return value_traits::Word::box(typed->value());                             \
    }
// A type added to that list also needs its value class and the unbox() and box() traits, or this
// expansion won't compile.
ZYR_DATA_VALUE_TYPES(ZYR_DATA_VALUE_CONVERSIONS)
#undef ZYR_DATA_VALUE_CONVERSIONS

std::shared_ptr<ZYRDataValue> ZYRDataValue::parse(int32_t typeCode, const std::optional<std::u16string>& text) {
    // Only an absent text gives nullptr; an empty one goes on to the parser of its type.
    if (!text)
        return nullptr;
    // LIKE patterns stay texts whatever the attribute's type.
    if (text->find(u'%') != std::u16string::npos)
        return fromString(text);
    // Reached only by texts without "%". With INT, "10" gives an Int value but "10%" has already
    // become a String value, even if the code is one the switch would refuse. Callers therefore
    // can't take the result's class from the type code: getInt() on the second would throw 37000.
    switch (typeCode) {
        case ZYRDataType::BOOLEAN:
            // Here and in the cases below the "_s" helper interprets the text. Nothing is caught,
            // so whatever a helper throws reaches the caller of parse().
            return fromBoolean(ZYRBooleanUtil::getBoolean_s(text));
        case ZYRDataType::STRING:
            return fromString(text);
        case ZYRDataType::BINARY:
            return fromBinary(ZYRBinaryUtil::getBinary_s(text));
        case ZYRDataType::CHAR:
            return fromChar(ZYRStringUtil::getChar_s(text));
        case ZYRDataType::BYTE:
            return fromByte(ZYRNumberUtil::getByte_s(text));
        case ZYRDataType::SHORT:
            return fromShort(ZYRNumberUtil::getShort_s(text));
        case ZYRDataType::INT:
            return fromInt(ZYRNumberUtil::getInt_s(text));
        case ZYRDataType::LONG:
            return fromLong(ZYRNumberUtil::getLong_s(text));
        // INTEGER is not INT: it is held as an optional decimal, whereas INT is a 32-bit number.
        case ZYRDataType::INTEGER:
            return fromInteger(ZYRNumberUtil::getInteger_s(text));
        case ZYRDataType::DECIMAL:
            return fromDecimal(ZYRNumberUtil::getDecimal_s(text));
        case ZYRDataType::FLOAT:
            return fromFloat(ZYRNumberUtil::getFloat_s(text));
        case ZYRDataType::DOUBLE:
            return fromDouble(ZYRNumberUtil::getDouble_s(text));
        case ZYRDataType::DATE:
            return fromDate(ZYRDateUtil::getDate_s(text));
        case ZYRDataType::TIME:
            return fromTime(ZYRTimeUtil::getTime_s(text));
        case ZYRDataType::DATE_TIME:
            return fromDateTime(ZYRDateTimeUtil::getDateTime_s(text));
        // Takes in VOID, OBJECT, LIST and the two large types as well as unknown codes. A new type
        // code ends here until it gets a case of its own.
        default:
            throw ZYRInvalidDataTypeException::invalidDataTypeExceptionWithErrorCode(31000);
    }
}

}  // namespace objectlayer
