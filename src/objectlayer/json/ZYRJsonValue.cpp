/*
 * Converts between native values and the JSON value objects, in both directions and for each
 * supported type. Every getter first classifies its argument with kindOf, then takes the text or
 * flag out and hands it to a utility class for the actual reading. The plain getters raise
 * "missing required value" for a null, while the nullable ones answer with an absent result; both
 * raise "expected ..., found ..." for a value of another kind. Numbers are held as literal text,
 * so range and syntax matter at the time of reading, not when the value object is made. The
 * functions share no mutable state and need no call order.
 */
#include "objectlayer/json/ZYRJsonValue.h"

#include <cmath>
#include <typeinfo>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"

namespace objectlayer {

using platform::ObjectPtr;
using namespace json_types;

// Tests run from the cheapest to the most expensive: name addresses, then full type comparisons,
// then a dynamic cast. A new value class needs an entry in both comparison lists, or instances
// whose type comes from another shared object end up as Other.
ZYRJsonValue::Kind ZYRJsonValue::kindOf(const platform::Object* value) {
    if (!value)
        return Kind::Null;
    // The value classes are final (the array aside), so one type_info comparison tells each of them. Within one
    // program each type has one name string, so comparing the names' addresses settles the usual case without the
    // string comparison that type_info's equality falls back on; the full comparisons below keep types that come
    // from another shared object right.
    const std::type_info& type = typeid(*value);
    const char* name = type.name();
    if (name == typeid(ZYRJsonString).name())
        return Kind::String;
    if (name == typeid(ZYRJsonNumber).name())
        return Kind::Number;
    if (name == typeid(ZYRJsonObject).name())
        return Kind::Object;
    if (name == typeid(ZYRJsonArray).name())
        return Kind::Array;
    if (name == typeid(ZYRJsonBoolean).name())
        return Kind::Boolean;
    if (type == typeid(ZYRJsonString))
        return Kind::String;
    if (type == typeid(ZYRJsonNumber))
        return Kind::Number;
    if (type == typeid(ZYRJsonObject))
        return Kind::Object;
    if (type == typeid(ZYRJsonArray))
        return Kind::Array;
    if (type == typeid(ZYRJsonBoolean))
        return Kind::Boolean;
    // An explicit JSON null and the platform's null box count as Null just like an empty pointer,
    // so the getters treat a member set to null and a missing member alike.
    if (type == typeid(ZYRNull) || type == typeid(platform::NullBox))
        return Kind::Null;
    // The array class may be derived from, and a derived type matches none of the exact
    // comparisons above. This catches it, and it comes last because it costs the most.
    if (dynamic_cast<const ZYRJsonArray*>(value))
        return Kind::Array;
    // Objects outside the JSON model land here. No getter asks for this kind, so each of them
    // reports such an object as a mismatch.
    return Kind::Other;
}

// Builds the exception and returns it; the caller has to write the throw.
ZYRJsonException ZYRJsonValue::jsonExceptionWithMessage(std::u16string message) {
    return ZYRJsonException(0, std::move(message));
}

// Returned rather than thrown, so that a call site reads "throw unexpectedNull()" and the compiler
// sees that control does not continue past it.
ZYRJsonException ZYRJsonValue::unexpectedNull() {
    return ZYRJsonException(0, u"missing required value");
}

namespace {

// Takes the whole value, not its kind, so that the message can show what was found. Being
// noreturn, it lets the callers below end on this call without a return statement after it.
[[noreturn]] void throwExpected(std::u16string_view kind, const ObjectPtr& found) {
    std::u16string message = u"expected ";
    message += kind;
    message += u", found ";
    message += ZYRStringUtil::toString_object(found);
    throw ZYRJsonException(0, std::move(message));
}

// The checked cast behind the getJson... functions and getObject. Null gives an empty pointer, a
// wrong kind throws, and a match shares ownership with the argument instead of copying the object.
template <class T>
std::shared_ptr<T> valueOfKind(const ObjectPtr& value, ZYRJsonValue::Kind kind, std::u16string_view name) {
    const ZYRJsonValue::Kind found = ZYRJsonValue::kindOf(value);
    if (found == ZYRJsonValue::Kind::Null)
        return nullptr;
    if (found != kind)
        throwExpected(name, value);
    // The cast does no check of its own: it relies on kind and T naming the same class. A call
    // that paired Kind::String with ZYRJsonNumber would compile and then misread the object.
    return std::static_pointer_cast<T>(value);
}

// Raw views of a value of one kind (no reference count traffic on the getters' path).
template <class T>
const T* rawOfKind(const ObjectPtr& value, ZYRJsonValue::Kind kind, std::u16string_view name) {
    // Same three outcomes as valueOfKind, but the pointer that comes back owns nothing. It is
    // valid only as long as the caller's shared pointer keeps the object alive, so it must not be
    // stored.
    const ZYRJsonValue::Kind found = ZYRJsonValue::kindOf(value.get());
    if (found == ZYRJsonValue::Kind::Null)
        return nullptr;
    if (found != kind)
        throwExpected(name, value);
    return static_cast<const T*>(value.get());
}

// These three wrappers fix the pairing of class, kind and message word in one place. They return
// null for a JSON null, which each caller must test before it dereferences.
const ZYRJsonNumber* literalOf(const ObjectPtr& value) {
    return rawOfKind<ZYRJsonNumber>(value, ZYRJsonValue::Kind::Number, u"number");
}
const ZYRJsonString* stringOf(const ObjectPtr& value) {
    return rawOfKind<ZYRJsonString>(value, ZYRJsonValue::Kind::String, u"string");
}
const ZYRJsonBoolean* booleanOf(const ObjectPtr& value) {
    return rawOfKind<ZYRJsonBoolean>(value, ZYRJsonValue::Kind::Boolean, u"boolean");
}

// The literal / text of a present value; a missing or null one is "missing required value".
std::u16string numberLiteral(const ObjectPtr& value) {
    // A wrong kind throws inside literalOf, so the test below sees nothing but the null case. The
    // result is a copy of the literal and stays usable after the value object is gone.
    const ZYRJsonNumber* number = literalOf(value);
    if (!number)
        throw ZYRJsonValue::unexpectedNull();
    return std::u16string(number->value());
}

// The string counterpart of numberLiteral. An empty JSON string is a present value and comes back
// as empty text; it does not raise the missing-value error.
std::u16string stringText(const ObjectPtr& value) {
    const ZYRJsonString* text = stringOf(value);
    if (!text)
        throw ZYRJsonValue::unexpectedNull();
    return std::u16string(text->value());
}

// Both helpers make a new object per call and return it under the base pointer type, which is what
// the from... functions hand out.
ObjectPtr stringValue(std::u16string text) {
    return std::make_shared<ZYRJsonString>(std::move(text));
}
ObjectPtr numberValue(std::u16string literal) {
    return std::make_shared<ZYRJsonNumber>(std::move(literal));
}

// A date, time or date-time read from its text; text that does not read is a JSON error, not a silent null.
template <class Parse>
platform::Date parseDate(const ObjectPtr& value, std::u16string_view kind, Parse parse) {
    // stringText returns by value; binding the result to a const reference keeps that temporary
    // alive until the end of the function, so parse may read it.
    const std::u16string& text = stringText(value);
    // The parser reports text it cannot read as an empty optional, which leads to the throw below.
    // The kind word goes into the message, giving for instance "expected date, found ...".
    if (auto date = parse(text))
        return *date;
    throwExpected(kind, value);
}

// Nullable refers to the JSON value alone: a null yields an absent date, but a string that is
// present and unreadable still throws, as in parseDate. Otherwise bad input would look like a
// missing date.
template <class Parse>
OptionalDate parseNullableDate(const ObjectPtr& value, std::u16string_view kind, Parse parse) {
    const ZYRJsonString* text = stringOf(value);
    if (!text)
        return std::nullopt;
    if (auto date = parse(std::u16string(text->value())))
        return date;
    throwExpected(kind, value);
}

}  // namespace

std::shared_ptr<ZYRJsonBoolean> ZYRJsonValue::getJsonBoolean(const ObjectPtr& value) {
    return valueOfKind<ZYRJsonBoolean>(value, Kind::Boolean, u"boolean");
}

std::shared_ptr<ZYRJsonNumber> ZYRJsonValue::getJsonNumber(const ObjectPtr& value) {
    return valueOfKind<ZYRJsonNumber>(value, Kind::Number, u"number");
}

std::shared_ptr<ZYRJsonString> ZYRJsonValue::getJsonString(const ObjectPtr& value) {
    return valueOfKind<ZYRJsonString>(value, Kind::String, u"string");
}

// Follows the same steps as valueOfKind. The Array kind also covers types derived from
// ZYRJsonArray, and the returned pointer then still refers to the derived object.
std::shared_ptr<ZYRJsonArray> ZYRJsonValue::getArray(const ObjectPtr& value) {
    const Kind found = kindOf(value);
    if (found == Kind::Null)
        return nullptr;
    if (found != Kind::Array)
        throwExpected(u"array", value);
    return std::static_pointer_cast<ZYRJsonArray>(value);
}

std::shared_ptr<ZYRJsonObject> ZYRJsonValue::getObject(const ObjectPtr& value) {
    return valueOfKind<ZYRJsonObject>(value, Kind::Object, u"object");
}

// No copy is made: the result is the same array under the base pointer type, so later changes to
// it show through both pointers. A null pointer stays null. fromObject works the same way.
ObjectPtr ZYRJsonValue::fromArray(const std::shared_ptr<ZYRJsonArray>& value) {
    return value;
}
ObjectPtr ZYRJsonValue::fromObject(const std::shared_ptr<ZYRJsonObject>& value) {
    return value;
}

std::shared_ptr<ZYRJsonBoolean> ZYRJsonValue::jsonBooleanWithValue(bool value) {
    return std::make_shared<ZYRJsonBoolean>(value);
}
std::shared_ptr<ZYRJsonString> ZYRJsonValue::jsonStringWithValue(std::u16string value) {
    return std::make_shared<ZYRJsonString>(std::move(value));
}
std::shared_ptr<ZYRJsonNumber> ZYRJsonValue::jsonNumberWithValue(std::u16string literal) {
    return std::make_shared<ZYRJsonNumber>(std::move(literal));
}

// Boolean.
ObjectPtr ZYRJsonValue::fromBoolean(bool value) {
    return std::make_shared<ZYRJsonBoolean>(value);
}
// The test looks at the pointer only. Any object that is present, whatever its class, goes to the
// boolean utility to be read.
ObjectPtr ZYRJsonValue::fromNullableBoolean(const ObjectPtr& value) {
    return value ? fromBoolean(ZYRBooleanUtil::getBoolean(value)) : nullptr;
}
// There is no coercion: the string "true" or the number 1 raises "expected boolean, found ..." and
// does not read as true.
bool ZYRJsonValue::getBoolean(const ObjectPtr& value) {
    const ZYRJsonBoolean* b = booleanOf(value);
    if (!b)
        throw unexpectedNull();
    return b->value();
}
// The result is a box, so that three answers can be told apart: true, false and, as a null
// pointer, absent.
NumberPtr ZYRJsonValue::getNullableBoolean(const ObjectPtr& value) {
    const ZYRJsonBoolean* b = booleanOf(value);
    return b ? ZYRBooleanUtil::getNullableBoolean(b->value()) : nullptr;
}

// String.
ObjectPtr ZYRJsonValue::fromString(const OptionalText& value) {
    // Only an absent optional is refused. An optional holding empty text becomes an empty JSON
    // string.
    if (!value)
        throw unexpectedNull();
    return stringValue(*value);
}
ObjectPtr ZYRJsonValue::fromNullableString(const OptionalText& value) {
    return value ? stringValue(*value) : nullptr;
}
std::u16string ZYRJsonValue::getString(const ObjectPtr& value) {
    return stringText(value);
}
OptionalText ZYRJsonValue::getNullableString(const ObjectPtr& value) {
    const ZYRJsonString* s = stringOf(value);
    // Builds the text directly inside the optional from the value's contents, so the caller gets
    // its own copy.
    return s ? OptionalText(std::in_place, s->value()) : std::nullopt;
}

// Binary, as Base64 text.
ObjectPtr ZYRJsonValue::fromBinary(const OptionalBinary& value) {
    if (!value)
        throw unexpectedNull();
    return stringValue(ZYRBase64Encoding::encode(*value));
}
ObjectPtr ZYRJsonValue::fromNullableBinary(const OptionalBinary& value) {
    // Passes the optional on as it is; the absence check in fromBinary cannot fire, because
    // presence has just been tested. Zero bytes count as a present value and are encoded.
    return value ? fromBinary(value) : nullptr;
}
Binary ZYRJsonValue::getBinary(const ObjectPtr& value) {
    // The kind and null checks happen in stringText, before decoding starts. Whatever the decoder
    // throws for the text itself passes through unchanged.
    return ZYRBase64Encoding::decode(stringText(value));
}
OptionalBinary ZYRJsonValue::getNullableBinary(const ObjectPtr& value) {
    const ZYRJsonString* s = stringOf(value);
    return s ? OptionalBinary(ZYRBase64Encoding::decode(std::u16string(s->value()))) : std::nullopt;
}

// Char, as a one-character string.
ObjectPtr ZYRJsonValue::fromChar(char16_t value) {
    return stringValue(ZYRStringUtil::toString_char(value));
}
ObjectPtr ZYRJsonValue::fromNullableChar(const OptionalText& value) {
    // A nullable char travels as optional text, because char16_t has no value to spare for
    // "absent".
    return value ? fromChar(ZYRStringUtil::getChar(value)) : nullptr;
}
char16_t ZYRJsonValue::getChar(const ObjectPtr& value) {
    return ZYRStringUtil::getChar_s(stringText(value));
}
OptionalText ZYRJsonValue::getNullableChar(const ObjectPtr& value) {
    const ZYRJsonString* s = stringOf(value);
    // The helper itself returns an optional, so the result can be absent for a JSON string that is
    // present as well as for a null.
    return s ? ZYRStringUtil::getNullableChar_s(std::u16string(s->value())) : std::nullopt;
}

// The fixed-size numbers: decimal text out, the number utilities' reading of the literal in.
#define ZYR_JSON_INTEGRAL_CONVERSIONS(Type, CType, ToText)                                                         \
    ObjectPtr ZYRJsonValue::from##Type(CType value) {                                                              \
        return numberValue(ZYRStringUtil::ToText(value));                                                          \
    }                                                                                                              \
    ObjectPtr ZYRJsonValue::fromNullable##Type(const ObjectPtr& value) {                                           \
        return value ? from##Type(ZYRNumberUtil::get##Type##_n(value)) : nullptr;                                  \
    }                                                                                                              \
    CType ZYRJsonValue::get##Type(const ObjectPtr& value) {                                                        \
        return ZYRNumberUtil::get##Type##_s(numberLiteral(value));                                                 \
    }                                                                                                              \
    NumberPtr ZYRJsonValue::getNullable##Type(const ObjectPtr& value) {                                            \
        auto number = literalOf(value);                                                                            \
        return number ? ZYRNumberUtil::getNullable##Type(ZYRNumberUtil::get##Type##_s(std::u16string(number->value()))) : nullptr; \
    }
// Each use defines four functions; Int gives fromInt, fromNullableInt, getInt and getNullableInt.
// The Type argument is pasted into the names of the number utilities too, so a new type needs
// matching get..._n, get..._s and getNullable... functions there. The nullable getter reads the
// literal exactly as the plain one does and then boxes it, so a literal that makes the plain
// getter throw does the same here.
ZYR_JSON_INTEGRAL_CONVERSIONS(Byte, int8_t, toString_byte)
ZYR_JSON_INTEGRAL_CONVERSIONS(Short, int16_t, toString_short)
ZYR_JSON_INTEGRAL_CONVERSIONS(Int, int32_t, toString_int)
ZYR_JSON_INTEGRAL_CONVERSIONS(Long, int64_t, toString_long)
#undef ZYR_JSON_INTEGRAL_CONVERSIONS

// Float and double: ten decimals out. A literal beyond the type's range is the JSON error "expected float"
// (double): read as an infinity it would change the value without a word and write back as a text that no JSON
// reader takes.
namespace {
// The value is passed along for the error message only. The test refuses not-a-number as well as
// both infinities. For example, 1e39 is above the float maximum of about 3.4e38, so getFloat
// rejects it, while getDouble accepts the same literal.
template <class T>
T finiteNumber(const ObjectPtr& value, T number, std::u16string_view kind) {
    if (!std::isfinite(number))
        throwExpected(kind, value);
    return number;
}
}  // namespace

ObjectPtr ZYRJsonValue::fromFloat(float value) {
    return numberValue(ZYRStringUtil::toString_float(value));
}
ObjectPtr ZYRJsonValue::fromNullableFloat(const ObjectPtr& value) {
    return value ? fromFloat(ZYRNumberUtil::getFloat_n(value)) : nullptr;
}
float ZYRJsonValue::getFloat(const ObjectPtr& value) {
    // numberLiteral runs first, so a null value raises the missing-value error before any range
    // test.
    return finiteNumber(value, ZYRNumberUtil::getFloat_s(numberLiteral(value)), u"float");
}
NumberPtr ZYRJsonValue::getNullableFloat(const ObjectPtr& value) {
    auto number = literalOf(value);
    // Absent covers a null value only; a literal out of range throws here too and does not turn
    // into an absent result.
    return number ? ZYRNumberUtil::getNullableFloat_d(
                        finiteNumber(value, ZYRNumberUtil::getFloat_s(std::u16string(number->value())), u"float"))
                  : nullptr;
}
ObjectPtr ZYRJsonValue::fromDouble(double value) {
    return numberValue(ZYRStringUtil::toString_double(value));
}
ObjectPtr ZYRJsonValue::fromNullableDouble(const ObjectPtr& value) {
    return value ? fromDouble(ZYRNumberUtil::getDouble_n(value)) : nullptr;
}
double ZYRJsonValue::getDouble(const ObjectPtr& value) {
    return finiteNumber(value, ZYRNumberUtil::getDouble_s(numberLiteral(value)), u"double");
}
NumberPtr ZYRJsonValue::getNullableDouble(const ObjectPtr& value) {
    auto number = literalOf(value);
    return number ? ZYRNumberUtil::getNullableDouble_d(
                        finiteNumber(value, ZYRNumberUtil::getDouble_s(std::u16string(number->value())), u"double"))
                  : nullptr;
}

// Integer and decimal: the decimal's plain text; an absent value is the string utilities' NullArgumentException.
ObjectPtr ZYRJsonValue::fromInteger(const OptionalDecimal& value) {
    return numberValue(ZYRStringUtil::toString_integer(value));
}
ObjectPtr ZYRJsonValue::fromNullableInteger(const OptionalDecimal& value) {
    return value ? fromInteger(value) : nullptr;
}
namespace {

// The decimal of a number literal. The reader keeps literals unchecked, so one that is not a number ("1-2",
// "e") is the JSON error "expected <kind>": read as not-a-number it would be taken without a word and written
// back as the literal NaN, which no JSON reader takes.
OptionalDecimal literalDecimal(const ObjectPtr& value, const ZYRJsonNumber& number, std::u16string_view kind) {
    // Integers and decimals are read by this same call; their getters differ just in the kind word
    // that reaches the error message.
    auto decimal = ZYRNumberUtil::getInteger_s(std::u16string(number.value()));
    if (decimal && decimal->isNaN())
        throwExpected(kind, value);
    return decimal;  // absent only for the empty literal of a new, unset number
}

platform::Decimal requiredDecimal(const ObjectPtr& value, std::u16string_view kind) {
    const ZYRJsonNumber* number = literalOf(value);
    if (!number)
        throw ZYRJsonValue::unexpectedNull();
    auto decimal = literalDecimal(value, *number, kind);
    // A number object whose literal was never set counts as missing, so it raises the same error
    // as a JSON null.
    if (!decimal)
        throw ZYRJsonValue::unexpectedNull();
    return *decimal;
}

OptionalDecimal nullableDecimal(const ObjectPtr& value, std::u16string_view kind) {
    const ZYRJsonNumber* number = literalOf(value);
    // Absent can arise in two ways: the value is null, or its number has an empty literal. A
    // literal that is not a number throws in both the required and the nullable form.
    return number ? literalDecimal(value, *number, kind) : std::nullopt;
}

}  // namespace

platform::Decimal ZYRJsonValue::getInteger(const ObjectPtr& value) {
    return requiredDecimal(value, u"integer");
}
OptionalDecimal ZYRJsonValue::getNullableInteger(const ObjectPtr& value) {
    return nullableDecimal(value, u"integer");
}
ObjectPtr ZYRJsonValue::fromDecimal(const OptionalDecimal& value) {
    // Differs from fromInteger in the formatter it calls, so the choice between the two decides
    // how the value is written.
    return numberValue(ZYRStringUtil::toString_decimal(value));
}
ObjectPtr ZYRJsonValue::fromNullableDecimal(const OptionalDecimal& value) {
    return value ? fromDecimal(value) : nullptr;
}
platform::Decimal ZYRJsonValue::getDecimal(const ObjectPtr& value) {
    return requiredDecimal(value, u"decimal");
}
OptionalDecimal ZYRJsonValue::getNullableDecimal(const ObjectPtr& value) {
    return nullableDecimal(value, u"decimal");
}

// Date, time and date-time, as their GMT texts.
#define ZYR_JSON_DATE_CONVERSIONS(Type, Util, Kind)                                                                  \
    ObjectPtr ZYRJsonValue::from##Type(const OptionalDate& value) {                                                  \
        if (!value)                                                                                                  \
            throw unexpectedNull();                                                                                  \
        return stringValue(Util::toString(*value));                                                                  \
    }                                                                                                                \
    ObjectPtr ZYRJsonValue::fromNullable##Type(const OptionalDate& value) {                                          \
        return value ? from##Type(value) : nullptr;                                                                  \
    }                                                                                                                \
    platform::Date ZYRJsonValue::get##Type(const ObjectPtr& value) {                                                 \
        return parseDate(value, Kind, [](const std::u16string& text) { return Util::get##Type##_s(text); });         \
    }                                                                                                                \
    OptionalDate ZYRJsonValue::getNullable##Type(const ObjectPtr& value) {                                           \
        return parseNullableDate(value, Kind, [](const std::u16string& text) { return Util::get##Type##_s(text); }); \
    }
// Each use defines the four functions for one type on top of parseDate and parseNullableDate.
// Inside the macro, Kind is the word for the error message and hides the enum of the same name.
// The lambdas pick the utility's text reader, and that reader has to return an empty optional for
// unreadable text, since this is what the two helpers test.
ZYR_JSON_DATE_CONVERSIONS(Date, ZYRDateUtil, u"date")
ZYR_JSON_DATE_CONVERSIONS(Time, ZYRTimeUtil, u"time")
ZYR_JSON_DATE_CONVERSIONS(DateTime, ZYRDateTimeUtil, u"dateTime")
#undef ZYR_JSON_DATE_CONVERSIONS

}  // namespace objectlayer
