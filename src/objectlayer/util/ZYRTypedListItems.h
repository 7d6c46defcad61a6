// Element descriptions of the typed lists (the Items parameter of ZYRTypedList): for each element type what a list
// stores for an element and what it gives back for a stored item.
//
// Plain-value lists box through the number, boolean and string utilities (a boolean as an Int32 box of 0 or 1, a
// byte or short widened into an Int32 box, a character as its one-character text); an absent stored item reads as
// false / 0 / 0.0, except in a character list, where it raises "NullArgumentException". Integer and decimal lists
// keep ZYRDecimalBox items and read any number back as a new decimal. Every other list stores its argument as is
// (texts as StringBox, binaries as DataBox, dates as DateBox; absent as the null marker).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDecimalBox.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer::list_items {

using platform::ObjectPtr;
using OptionalText = std::optional<std::u16string>;
using OptionalBinary = std::optional<std::vector<uint8_t>>;
using OptionalDecimal = std::optional<platform::Decimal>;
using OptionalDate = std::optional<platform::Date>;

// The text of a stored text item; a non-text object gives its text form, nullptr gives nullopt.
OptionalText textOf(const ObjectPtr& item);
OptionalBinary binaryOf(const ObjectPtr& item);
OptionalDate dateOf(const ObjectPtr& item);

template <int32_t Code, bool Nullable>
struct ItemsBase {
    static constexpr int32_t kTypeCode = Code;
    static constexpr bool kNullable = Nullable;
};

// Any object, stored unchanged (code 1); also the nullable members of the boxed types.
template <int32_t Code>
struct BoxedItems : ItemsBase<Code, true> {
    using Element = ObjectPtr;
    static ObjectPtr store(const ObjectPtr& element) { return element; }
    static ObjectPtr load(const ObjectPtr& item) { return item; }
};

struct BooleanItems : ItemsBase<2, false> {
    using Element = bool;
    static ObjectPtr store(bool element) { return ZYRBooleanUtil::getNullableBoolean(element); }
    static bool load(const ObjectPtr& item) { return ZYRBooleanUtil::getBoolean(item); }
};

template <int32_t Code, bool Nullable>
struct TextItems : ItemsBase<Code, Nullable> {
    using Element = OptionalText;
    static ObjectPtr store(const OptionalText& element) {
        return element ? ObjectPtr(platform::box(*element)) : nullptr;
    }
    static OptionalText load(const ObjectPtr& item) { return textOf(item); }
};

template <bool Nullable>
struct BinaryItems : ItemsBase<4, Nullable> {
    using Element = OptionalBinary;
    static ObjectPtr store(const OptionalBinary& element) {
        return element ? ObjectPtr(platform::box(*element)) : nullptr;
    }
    static OptionalBinary load(const ObjectPtr& item) { return binaryOf(item); }
};

struct CharItems : ItemsBase<5, false> {
    using Element = char16_t;
    static ObjectPtr store(char16_t element) { return platform::box(ZYRStringUtil::getNullableChar(element)); }
    // An absent item raises "NullArgumentException".
    static char16_t load(const ObjectPtr& item) { return ZYRStringUtil::getChar(textOf(item)); }
};

struct ByteItems : ItemsBase<6, false> {
    using Element = int8_t;
    static ObjectPtr store(int8_t element) { return ZYRNumberUtil::getNullableByte(element); }
    static int8_t load(const ObjectPtr& item) { return ZYRNumberUtil::getByte_n(item); }
};

struct ShortItems : ItemsBase<7, false> {
    using Element = int16_t;
    static ObjectPtr store(int16_t element) { return ZYRNumberUtil::getNullableShort(element); }
    static int16_t load(const ObjectPtr& item) { return ZYRNumberUtil::getShort_n(item); }
};

struct IntItems : ItemsBase<8, false> {
    using Element = int32_t;
    static ObjectPtr store(int32_t element) { return ZYRNumberUtil::getNullableInt(element); }
    static int32_t load(const ObjectPtr& item) { return ZYRNumberUtil::getInt_n(item); }
};

struct LongItems : ItemsBase<9, false> {
    using Element = int64_t;
    static ObjectPtr store(int64_t element) { return ZYRNumberUtil::getNullableLong(element); }
    static int64_t load(const ObjectPtr& item) { return ZYRNumberUtil::getLong_n(item); }
};

// Integer (10) and decimal (11), plain and nullable alike: kept as ZYRDecimalBox, read back through the item's
// decimal text so that a number put in through the untyped operations reads as a decimal too.
template <int32_t Code, bool Nullable>
struct DecimalItems : ItemsBase<Code, Nullable> {
    using Element = OptionalDecimal;
    static ObjectPtr store(const OptionalDecimal& element) { return ZYRDecimalBox::box(element); }
    static OptionalDecimal load(const ObjectPtr& item) {
        if (const auto* d = dynamic_cast<const ZYRDecimalBox*>(item.get()))
            return d->value();
        return ZYRNumberUtil::getDecimal_n(item);
    }
};

struct FloatItems : ItemsBase<12, false> {
    using Element = float;
    static ObjectPtr store(float element) { return ZYRNumberUtil::getNullableFloat_d(element); }
    static float load(const ObjectPtr& item) { return ZYRNumberUtil::getFloat_n(item); }
};

struct DoubleItems : ItemsBase<13, false> {
    using Element = double;
    static ObjectPtr store(double element) { return ZYRNumberUtil::getNullableDouble_d(element); }
    static double load(const ObjectPtr& item) { return ZYRNumberUtil::getDouble_n(item); }
};

// Dates (14), times (15) and date-times (16): instants kept as DateBox.
template <int32_t Code, bool Nullable>
struct DateItems : ItemsBase<Code, Nullable> {
    using Element = OptionalDate;
    static ObjectPtr store(const OptionalDate& element) {
        return element ? ObjectPtr(platform::box(*element)) : nullptr;
    }
    static OptionalDate load(const ObjectPtr& item) { return dateOf(item); }
};

// Named instances, so that the list classes can be declared with one macro each.
using NullableCharItems = TextItems<5, true>;
using IntegerItems = DecimalItems<10, false>;
using NullableIntegerItems = DecimalItems<10, true>;
using DecimalValueItems = DecimalItems<11, false>;
using NullableDecimalItems = DecimalItems<11, true>;
using DateValueItems = DateItems<14, false>;
using NullableDateItems = DateItems<14, true>;
using TimeItems = DateItems<15, false>;
using NullableTimeItems = DateItems<15, true>;
using DateTimeItems = DateItems<16, false>;
using NullableDateTimeItems = DateItems<16, true>;

}  // namespace objectlayer::list_items
