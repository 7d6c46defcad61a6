// ZYRDataValue: one typed value held in an object, the abstract base of the fifteen value classes (ZYRBooleanValue
// ... ZYRDateTimeValue, one per basic type code 2 to 16, see ZYRDataValues.h), and the home of the conversions
// between plain values, boxed (nullable) values, texts and value objects.
//
// A null is never a value object: it is nullptr, in a list slot, a factory result or a getter argument.
//
//   word      code letter  value (plain)          boxed form (nullable factories and getters)
//   Boolean   2    Z       bool                   ObjectPtr number box 0/1 (NumberPtr out)
//   String    3    S       optional<u16string>    optional<u16string>
//   Binary    4    B       optional<bytes>        optional<bytes>
//   Char      5    C       char16_t               optional<u16string> of one character
//   Byte      6    Y       int8_t                 ObjectPtr number box (NumberPtr out)
//   Short     7    H       int16_t                  "
//   Int       8    I       int32_t                  "
//   Long      9    L       int64_t                  "
//   Integer   10   N       optional<Decimal>      optional<Decimal>
//   Decimal   11   M       optional<Decimal>      optional<Decimal>
//   Float     12   F       float                  ObjectPtr number box (NumberPtr out)
//   Double    13   G       double                   "
//   Date      14   D       optional<Date>         optional<Date>
//   Time      15   T       optional<Date>         optional<Date>
//   DateTime  16   W       optional<Date>         optional<Date>
//
// Errors: get<Word>(nullptr) throws ZYRNullDataValueException (36000, no message); get<Word> / getNullable<Word> of
// a value of another class throw ZYRWrongDataTypeException (37000, no message); there is no conversion between
// types. parse() of a code without a value class throws ZYRInvalidDataTypeException (31000, no message).
// The JSON form ({"?": letter, "=": value}) is ZYRDataValueJson in objectlayer/json.
//
// Threads: a value object is used by one thread at a time, or not changed after it is made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

namespace value_types {
using platform::ObjectPtr;
using OptionalText = std::optional<std::u16string>;
using OptionalBinary = std::optional<std::vector<uint8_t>>;
using OptionalDecimal = std::optional<platform::Decimal>;
using OptionalDate = std::optional<platform::Date>;
using NumberPtr = std::shared_ptr<platform::NumberBox>;
}  // namespace value_types

// The fifteen value types: X(Word, Code, Letter, Value, NullableIn, NullableOut).
#define ZYR_DATA_VALUE_TYPES(X)                                                                                      \
    X(Boolean, 2, u'Z', bool, const value_types::ObjectPtr&, value_types::NumberPtr)                                 \
    X(String, 3, u'S', value_types::OptionalText, const value_types::OptionalText&, value_types::OptionalText)       \
    X(Binary, 4, u'B', value_types::OptionalBinary, const value_types::OptionalBinary&, value_types::OptionalBinary) \
    X(Char, 5, u'C', char16_t, const value_types::OptionalText&, value_types::OptionalText)                          \
    X(Byte, 6, u'Y', int8_t, const value_types::ObjectPtr&, value_types::NumberPtr)                                  \
    X(Short, 7, u'H', int16_t, const value_types::ObjectPtr&, value_types::NumberPtr)                                \
    X(Int, 8, u'I', int32_t, const value_types::ObjectPtr&, value_types::NumberPtr)                                  \
    X(Long, 9, u'L', int64_t, const value_types::ObjectPtr&, value_types::NumberPtr)                                 \
    X(Integer, 10, u'N', value_types::OptionalDecimal, const value_types::OptionalDecimal&,                          \
      value_types::OptionalDecimal)                                                                                  \
    X(Decimal, 11, u'M', value_types::OptionalDecimal, const value_types::OptionalDecimal&,                          \
      value_types::OptionalDecimal)                                                                                  \
    X(Float, 12, u'F', float, const value_types::ObjectPtr&, value_types::NumberPtr)                                 \
    X(Double, 13, u'G', double, const value_types::ObjectPtr&, value_types::NumberPtr)                               \
    X(Date, 14, u'D', value_types::OptionalDate, const value_types::OptionalDate&, value_types::OptionalDate)        \
    X(Time, 15, u'T', value_types::OptionalDate, const value_types::OptionalDate&, value_types::OptionalDate)        \
    X(DateTime, 16, u'W', value_types::OptionalDate, const value_types::OptionalDate&, value_types::OptionalDate)

#define ZYR_DATA_VALUE_FORWARD(Word, Code, Letter, V, NIn, NOut) class ZYR##Word##Value;
ZYR_DATA_VALUE_TYPES(ZYR_DATA_VALUE_FORWARD)
#undef ZYR_DATA_VALUE_FORWARD

class ZYRDataValue : public platform::Object {
  public:
    ~ZYRDataValue() override = default;

    // The type code of the value's class (2 to 16).
    virtual int32_t typeCode() const = 0;
    // The value's text form: "true"/"false", the text, lower-case hex for binaries, decimal for integers, ten
    // decimals for float and double, GMT date, time and date-time texts; "null" for an absent object value.
    virtual std::u16string toString() const = 0;
    std::u16string description() const override { return toString(); }

    // from<Word>(value): a new value object holding the value (an absent object value is kept as absent).
    // fromNullable<Word>(boxed): nullptr for absent, else from<Word> of the unboxed value.
    // get<Word>(object): the plain value; getNullable<Word>(object): the boxed value, nullptr/nullopt for nullptr.
#define ZYR_DATA_VALUE_CONVERSIONS(Word, Code, Letter, V, NIn, NOut)        \
    static std::shared_ptr<ZYR##Word##Value> from##Word(V value);           \
    static std::shared_ptr<ZYR##Word##Value> fromNullable##Word(NIn value); \
    static V get##Word(const platform::ObjectPtr& value);                   \
    static NOut getNullable##Word(const platform::ObjectPtr& value);
    ZYR_DATA_VALUE_TYPES(ZYR_DATA_VALUE_CONVERSIONS)
#undef ZYR_DATA_VALUE_CONVERSIONS

    // The value of the text for the type code: nullptr for an absent text; a ZYRStringValue of the text unchanged
    // whenever it contains "%" (LIKE patterns), whatever the code; otherwise the text converted for the code (2 to
    // 16, as the string, number, boolean, binary and date utilities read texts). Any other code throws
    // ZYRInvalidDataTypeException 31000.
    static std::shared_ptr<ZYRDataValue> parse(int32_t typeCode, const std::optional<std::u16string>& text);
};

}  // namespace objectlayer
