// ZYRJsonValue: the conversions between the basic attribute types and JSON values, used by the typed getters and
// setters of ZYRJsonObject and ZYRJsonArray.
//
//   Type       from<Type> takes       get<Type> gives        nullable form (in / out)            JSON kind
//   Boolean    bool                   bool                   ObjectPtr box / NumberBox 0 or 1    boolean
//   String     optional<u16string>    u16string              optional<u16string>                 string
//   Binary     optional<bytes>        bytes                  optional<bytes>                     string (Base64)
//   Char       char16_t               char16_t               optional<u16string> (1 char)        string
//   Byte, Short, Int, Long            int8/16/32/64          ObjectPtr box / NumberBox           number
//   Integer, Decimal  optional<Decimal>  Decimal             optional<Decimal>                   number
//   Float, Double     float / double                         ObjectPtr box / NumberBox           number, 10 decimals
//   Date, Time, DateTime  optional<Date>  Date               optional<Date>                      string
//   Array, Object     the container, absent allowed (stores null)                                  array / object
//
// Writing: from<Type> of an absent String, Binary, Date, Time or DateTime throws ZYRJsonException "missing required
// value"; of an absent Integer or Decimal the string utilities' "NullArgumentException". fromNullable<Type> gives
// nullptr (JSON null) for absent.
// Reading: a value of another kind throws ZYRJsonException "expected <kind>, found " + the value's text form (a
// string quoted and escaped); a missing or null value throws "missing required value" from the non-nullable getters
// (except getArray / getObject, which give nullptr) and gives absent from the nullable ones. Number literals are
// converted by ZYRNumberUtil; an Integer or Decimal literal that is not a number ("1-2") throws ZYRJsonException
// "expected integer, found 1-2" (decimal), a Float or Double one beyond the type's range "expected float, found
// 1e39" (double); Base64 errors (ZYRBase64EncodingException) pass through; a date, time or date-time text that
// does not read throws ZYRJsonException "expected date, found " (time, dateTime) + the quoted text.
//
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRJsonArray;
class ZYRJsonObject;

namespace json_types {
using platform::ObjectPtr;
using OptionalText = std::optional<std::u16string>;
using Binary = std::vector<uint8_t>;
using OptionalBinary = std::optional<Binary>;
using OptionalDecimal = std::optional<platform::Decimal>;
using OptionalDate = std::optional<platform::Date>;
using NumberPtr = std::shared_ptr<platform::NumberBox>;
}  // namespace json_types

// The typed accessors of the scalar types: X(Type, In, Out, NullableIn, NullableOut), where In is what
// from<Type> / set<Type> / add<Type> take, Out what get<Type> gives, and the nullable pair the same for the
// nullable forms.
#define ZYR_JSON_SCALAR_TYPES(X)                                                                          \
    X(Boolean, bool, bool, const json_types::ObjectPtr&, json_types::NumberPtr)                           \
    X(String, const json_types::OptionalText&, std::u16string, const json_types::OptionalText&,           \
      json_types::OptionalText)                                                                           \
    X(Binary, const json_types::OptionalBinary&, json_types::Binary, const json_types::OptionalBinary&,   \
      json_types::OptionalBinary)                                                                         \
    X(Char, char16_t, char16_t, const json_types::OptionalText&, json_types::OptionalText)                \
    X(Byte, int8_t, int8_t, const json_types::ObjectPtr&, json_types::NumberPtr)                          \
    X(Short, int16_t, int16_t, const json_types::ObjectPtr&, json_types::NumberPtr)                       \
    X(Int, int32_t, int32_t, const json_types::ObjectPtr&, json_types::NumberPtr)                         \
    X(Long, int64_t, int64_t, const json_types::ObjectPtr&, json_types::NumberPtr)                        \
    X(Integer, const json_types::OptionalDecimal&, platform::Decimal, const json_types::OptionalDecimal&, \
      json_types::OptionalDecimal)                                                                        \
    X(Decimal, const json_types::OptionalDecimal&, platform::Decimal, const json_types::OptionalDecimal&, \
      json_types::OptionalDecimal)                                                                        \
    X(Float, float, float, const json_types::ObjectPtr&, json_types::NumberPtr)                           \
    X(Double, double, double, const json_types::ObjectPtr&, json_types::NumberPtr)                        \
    X(Date, const json_types::OptionalDate&, platform::Date, const json_types::OptionalDate&,             \
      json_types::OptionalDate)                                                                           \
    X(Time, const json_types::OptionalDate&, platform::Date, const json_types::OptionalDate&,             \
      json_types::OptionalDate)                                                                           \
    X(DateTime, const json_types::OptionalDate&, platform::Date, const json_types::OptionalDate&,         \
      json_types::OptionalDate)

class ZYRJsonValue {
  public:
    enum class Kind : uint8_t { Null, Object, Array, String, Number, Boolean, Other };

    // The kind of a value: Null for nullptr and for the null markers (ZYRNull, platform::NullBox); Other for any
    // object outside the JSON model (written with its description()).
    static Kind kindOf(const platform::Object* value);
    static Kind kindOf(const platform::ObjectPtr& value) { return kindOf(value.get()); }

#define ZYR_JSON_VALUE_CONVERSIONS(Type, In, Out, NIn, NOut)  \
    static platform::ObjectPtr from##Type(In value);          \
    static platform::ObjectPtr fromNullable##Type(NIn value); \
    static Out get##Type(const platform::ObjectPtr& value);   \
    static NOut getNullable##Type(const platform::ObjectPtr& value);
    ZYR_JSON_SCALAR_TYPES(ZYR_JSON_VALUE_CONVERSIONS)
#undef ZYR_JSON_VALUE_CONVERSIONS

    // The container itself (absent stays absent).
    static platform::ObjectPtr fromArray(const std::shared_ptr<ZYRJsonArray>& value);
    static platform::ObjectPtr fromObject(const std::shared_ptr<ZYRJsonObject>& value);
    // The container; nullptr for a missing or null value; another kind throws "expected array|object, found ...".
    static std::shared_ptr<ZYRJsonArray> getArray(const platform::ObjectPtr& value);
    static std::shared_ptr<ZYRJsonObject> getObject(const platform::ObjectPtr& value);

    // The value itself when it is of that kind; nullptr for a missing or null value; another kind throws
    // "expected boolean|number|string, found " + its text.
    static std::shared_ptr<ZYRJsonBoolean> getJsonBoolean(const platform::ObjectPtr& value);
    static std::shared_ptr<ZYRJsonNumber> getJsonNumber(const platform::ObjectPtr& value);
    static std::shared_ptr<ZYRJsonString> getJsonString(const platform::ObjectPtr& value);

    static std::shared_ptr<ZYRJsonBoolean> jsonBooleanWithValue(bool value);
    static std::shared_ptr<ZYRJsonString> jsonStringWithValue(std::u16string value);
    static std::shared_ptr<ZYRJsonNumber> jsonNumberWithValue(std::u16string literal);

    // Made, not thrown: code 0 with the message / "missing required value".
    static ZYRJsonException jsonExceptionWithMessage(std::u16string message);
    static ZYRJsonException unexpectedNull();
};

}  // namespace objectlayer
