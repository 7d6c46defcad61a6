// ZYRStringUtil: the object layer's one place for text: the text form of every attribute type (the form used in
// JSON, trace lines, default values and toString output), characters from text, comparisons, the SQL-like pattern
// match, searching and cutting, joining lists of texts, UTF-8 conversion, the 32-bit text hash, unique identifiers
// and JSON string escaping.
//
// Texts are UTF-16 (std::u16string); lengths, indexes and characters are code units. Absent text is nullopt and is
// distinct from the empty text. Absent values of the other types: nullopt (dates, binaries, decimals) or nullptr
// (boxed numbers, objects).
//
// Errors: "NullArgumentException" (platform::Exception, empty reason) where the operation says so; index and range
// errors are platform::Exception named "RangeException". Nothing else throws.
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRArrayList;

class ZYRStringUtil {
  public:
    using OptionalText = std::optional<std::u16string>;
    using Binary = std::vector<uint8_t>;

    // Characters.
    static char16_t intToChar(int32_t value) { return static_cast<char16_t>(value & 0xffff); }
    static int32_t charToInt(char16_t c) { return c; }
    // The code unit at the index; RangeException outside 0..length-1.
    static char16_t charAt(std::u16string_view text, int32_t index);
    // The first code unit; absent throws NullArgumentException, the empty text RangeException.
    static char16_t getChar(const OptionalText& text);
    // The first code unit; the empty text gives the space (32); absent throws NullArgumentException.
    static char16_t getChar_s(const OptionalText& text);
    // The one-character text of the code unit (the boxed form of a character).
    static std::u16string getNullableChar(char16_t c);
    // nullopt for an absent or empty text, else the one-character text of its first code unit.
    static OptionalText getNullableChar_s(const OptionalText& text);

    // Text forms of plain values.
    static std::u16string toString_boolean(bool value) { return value ? u"true" : u"false"; }
    static OptionalText toString_string(const OptionalText& value) { return value; }
    // Two lower-case hexadecimal digits per byte; absent gives absent.
    static OptionalText toString_binary(const std::optional<Binary>& value);
    static std::u16string toString_char(char16_t c);
    static std::u16string toString_byte(int8_t value) { return toString_long(value); }
    static std::u16string toString_short(int16_t value) { return toString_long(value); }
    static std::u16string toString_int(int32_t value) { return toString_long(value); }
    // Plain decimal ("-129", "5000000000").
    static std::u16string toString_long(int64_t value);
    // The decimal's own text; absent throws NullArgumentException.
    static std::u16string toString_integer(const std::optional<platform::Decimal>& value);
    static std::u16string toString_decimal(const std::optional<platform::Decimal>& value);
    // "%20.10f" with the surrounding spaces stripped: always ten decimals ("1.5000000000"); a float is widened to
    // double first (0.1f gives "0.1000000015").
    static std::u16string toString_float(float value) { return toString_double(static_cast<double>(value)); }
    static std::u16string toString_double(double value);
    // The text forms of ZYRDateUtil, ZYRTimeUtil and ZYRDateTimeUtil (GMT); absent throws NullArgumentException.
    static std::u16string toString_date(const std::optional<platform::Date>& value);
    static std::u16string toString_time(const std::optional<platform::Date>& value);
    static std::u16string toString_dateTime(const std::optional<platform::Date>& value);

    // Text forms of nullable values: "null" for absent, except toString_nullableString (absent stays absent).
    // Boxed numbers are NumberBox or ZYRDecimalBox objects; another object is read as a number where one is needed.
    static OptionalText toString_nullableString(const OptionalText& value) { return value; }
    // "true" when the boxed value is non-zero.
    static std::u16string toString_nullableBoolean(const platform::ObjectPtr& value);
    static std::u16string toString_nullableBinary(const std::optional<Binary>& value);
    static std::u16string toString_nullableChar(const OptionalText& value);
    // The boxed value cut to 8 / 16 bits (signed), or read as 32 / 64 bits, then as the plain form.
    static std::u16string toString_nullableByte(const platform::ObjectPtr& value);
    static std::u16string toString_nullableShort(const platform::ObjectPtr& value);
    static std::u16string toString_nullableInt(const platform::ObjectPtr& value);
    static std::u16string toString_nullableLong(const platform::ObjectPtr& value);
    static std::u16string toString_nullableInteger(const std::optional<platform::Decimal>& value);
    static std::u16string toString_nullableDecimal(const std::optional<platform::Decimal>& value);
    static std::u16string toString_nullableFloat(const platform::ObjectPtr& value);
    static std::u16string toString_nullableDouble(const platform::ObjectPtr& value);
    static std::u16string toString_nullableDate(const std::optional<platform::Date>& value);
    static std::u16string toString_nullableTime(const std::optional<platform::Date>& value);
    static std::u16string toString_nullableDateTime(const std::optional<platform::Date>& value);

    // "null" for nullptr and the null marker; a StringBox's text unchanged; otherwise the object's description()
    // (which is toString() for the object layer's own classes).
    static std::u16string toString_object(const platform::ObjectPtr& value);
    // As toString_object, except that a date box whose type code is 14 (date), 15 (time) or 16 (date-time) is
    // written with toString_date, toString_time or toString_dateTime.
    static std::u16string toString_object(const platform::ObjectPtr& value, int32_t typeCode);

    // Comparisons by code unit (case-sensitive); false for every one of the six when either text is absent.
    static bool equal(const OptionalText& a, const OptionalText& b);
    static bool notEqual(const OptionalText& a, const OptionalText& b);
    static bool lessThan(const OptionalText& a, const OptionalText& b);
    static bool lessEqual(const OptionalText& a, const OptionalText& b);
    static bool greaterThan(const OptionalText& a, const OptionalText& b);
    static bool greaterEqual(const OptionalText& a, const OptionalText& b);

    // Search and cut. Indexes are code units; "not found" is -1. A start outside the text throws RangeException in
    // substring/substring2; the searches answer -1 (or false) for a start outside it.
    static bool startsWith(std::u16string_view text, std::u16string_view prefix);
    static bool endsWith(std::u16string_view text, std::u16string_view suffix);
    // Whether the text from the offset on begins with the prefix.
    static bool startsWith2(std::u16string_view text, std::u16string_view prefix, int32_t offset);
    static int32_t indexOf(std::u16string_view text, std::u16string_view part);
    // First occurrence at or after start.
    static int32_t indexOf2(std::u16string_view text, std::u16string_view part, int32_t start);
    static int32_t lastIndexOf(std::u16string_view text, std::u16string_view part);
    // Last occurrence starting at or before index; an index of 0 or less searches the whole text (as lastIndexOf).
    static int32_t lastIndexOf2(std::u16string_view text, std::u16string_view part, int32_t index);
    static std::u16string substring(std::u16string_view text, int32_t start);
    // Code units from start up to, not including, end; RangeException unless 0 <= start <= end <= length.
    static std::u16string substring2(std::u16string_view text, int32_t start, int32_t end);
    // Full Unicode case mapping (root locale).
    static std::u16string toLowerCase(std::u16string_view text);
    static std::u16string toUpperCase(std::u16string_view text);
    // Without white space and line ends at both ends.
    static std::u16string trim(std::u16string_view text);

    // Lists of texts (the items of a ZYRArrayList are StringBox objects; an absent item adds nothing).
    static std::u16string concat(const ZYRArrayList& list);
    static std::u16string concat(const std::vector<std::u16string>& list);
    static std::u16string join(const ZYRArrayList& list, std::u16string_view separator);
    static std::u16string join(const std::vector<std::u16string>& list, std::u16string_view separator);
    // The one-character texts of the list appended in order.
    static std::u16string fromChars(const ZYRArrayList& list);

    // UTF-8 bytes of the text up to its first U+0000; absent, or a text with an unpaired surrogate, gives absent.
    static std::optional<Binary> toUTF8(const OptionalText& text);
    // The bytes up to the first zero byte read as UTF-8; absent or malformed UTF-8 gives absent.
    static OptionalText fromUTF8(const std::optional<Binary>& bytes);
    // A stable 32-bit hash of the code units (the same on every run); absent gives 0.
    static int32_t hashCode(const OptionalText& text);

    // SQL-like match of the whole text: "_" matches one code unit, "%" any run (also empty); every other pattern
    // character matches itself exactly (case-sensitive, no escape). Runs in O(text × pattern) at worst, without
    // recursion.
    static bool like(std::u16string_view text, std::u16string_view pattern);

    // A new random UUID, "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX" in upper-case hexadecimal; guid32 without hyphens.
    static std::u16string guid36();
    static std::u16string guid32();

    // Appends one lower-case hexadecimal digit (0..15) / four digits of a code unit, most significant first.
    static void writeHex1(std::u16string& out, int32_t digit);
    static void writeHex4(std::u16string& out, int32_t value);
    // The text with '"' and '\\' escaped, \b \f \n \r \t, every other code unit outside 32..126 as \u00XX
    // (lower-case); wrapped in double quotes when quote is set.
    static std::u16string toJsonEscapedString(std::u16string_view text, bool quote);
    static std::u16string toJsonEscapedString(std::u16string_view text) { return toJsonEscapedString(text, false); }
    // Appends the text escaped as toJsonEscapedString() does, without quotes (the writer's form, with no text of its
    // own per string).
    static void appendJsonEscaped(std::u16string& out, std::u16string_view text);
};

}  // namespace objectlayer
