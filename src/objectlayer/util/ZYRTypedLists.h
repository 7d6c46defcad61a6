// The object layer's 31 typed lists: ZYRObjectList, ZYRStringList and, for every other basic type, a list of plain
// values and a nullable list of boxed values. All share the twenty operations of ZYRTypedList; five add their own.
//
//   class                     element (add / item)           stored as
//   ZYRObjectList             ObjectPtr                      unchanged
//   ZYRBooleanList            bool                           Int32 box 0/1       absent reads false
//   ZYRNullableBooleanList    ObjectPtr (boxed)              unchanged
//   ZYRStringList             optional<u16string>            StringBox
//   ZYRNullableStringList     optional<u16string>            StringBox
//   ZYR[Nullable]BinaryList   optional<vector<uint8_t>>      DataBox
//   ZYRCharList               char16_t                       one-char StringBox  absent raises NullArgument
//   ZYRNullableCharList       optional<u16string> (1 char)   StringBox
//   ZYRByteList / Short / Int / Long / Float / Double        number box          absent reads 0
//   ZYRNullableByteList ... ZYRNullableDoubleList  ObjectPtr (boxed)  unchanged
//   ZYR[Nullable]IntegerList, ZYR[Nullable]DecimalList  optional<Decimal>  ZYRDecimalBox
//   ZYR[Nullable]DateList / TimeList / DateTimeList  optional<Date>   DateBox
//
// The JSON conversion of the lists (fromJsonArray / toJsonArray) is ZYRListJson in objectlayer/json.
// Ownership: factories return new lists owned by the caller. Threads: no lock; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/util/ZYRTypedList.h"
#include "objectlayer/util/ZYRTypedListItems.h"

namespace objectlayer {

class ZYRObjectList final : public ZYRTypedList<ZYRObjectList, list_items::BoxedItems<1>> {
  public:
    using ZYRTypedList::ZYRTypedList;
    // Appends every stored reference of the other list's backing array, null markers included.
    void addAll(const ZYRArrayList& other);
    // Appends every element of the array (nullptr as the null marker).
    void addAllFromArray(const std::vector<platform::ObjectPtr>& array);
};

class ZYRStringList final : public ZYRTypedList<ZYRStringList, list_items::TextItems<3, false>> {
  public:
    using ZYRTypedList::ZYRTypedList;
    // The items in order with nothing between them; "" for an empty list. Absent items add nothing.
    std::u16string concat() const;
    // The items with the separator between neighbours; "" for an empty list.
    std::u16string join(std::u16string_view separator) const;
    // splitWithLimit with no limit on the cuts.
    static std::shared_ptr<ZYRStringList> split(std::u16string_view text, std::u16string_view separator);
    // The pieces of the text between separators: "a,,b" gives a, "", b; ",a" gives "", a; "a," gives the single
    // item a (no empty last item); "" gives an empty list; a text without separator itself. At most `limit` cuts;
    // a limit of 0 or less cuts nothing (the whole text is the only item). An empty separator cuts nothing.
    static std::shared_ptr<ZYRStringList> splitWithLimit(std::u16string_view text, std::u16string_view separator,
                                                         int32_t limit);
};

class ZYRNullableStringList final : public ZYRTypedList<ZYRNullableStringList, list_items::TextItems<3, true>> {
  public:
    using ZYRTypedList::ZYRTypedList;
    std::u16string concat() const;
    std::u16string join(std::u16string_view separator) const;
};

class ZYRCharList final : public ZYRTypedList<ZYRCharList, list_items::CharItems> {
  public:
    using ZYRTypedList::ZYRTypedList;
    // The characters in order as one text.
    std::u16string concat() const;
};

class ZYRByteList final : public ZYRTypedList<ZYRByteList, list_items::ByteItems> {
  public:
    using ZYRTypedList::ZYRTypedList;
    // One byte per item: the low 8 bits of its value (an absent item gives 0).
    std::vector<uint8_t> concat() const;
};

ZYR_TYPED_LIST_CLASS(ZYRBooleanList, list_items::BooleanItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableBooleanList, list_items::BoxedItems<2>);
ZYR_TYPED_LIST_CLASS(ZYRBinaryList, list_items::BinaryItems<false>);
ZYR_TYPED_LIST_CLASS(ZYRNullableBinaryList, list_items::BinaryItems<true>);
ZYR_TYPED_LIST_CLASS(ZYRNullableCharList, list_items::NullableCharItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableByteList, list_items::BoxedItems<6>);
ZYR_TYPED_LIST_CLASS(ZYRShortList, list_items::ShortItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableShortList, list_items::BoxedItems<7>);
ZYR_TYPED_LIST_CLASS(ZYRIntList, list_items::IntItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableIntList, list_items::BoxedItems<8>);
ZYR_TYPED_LIST_CLASS(ZYRLongList, list_items::LongItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableLongList, list_items::BoxedItems<9>);
ZYR_TYPED_LIST_CLASS(ZYRIntegerList, list_items::IntegerItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableIntegerList, list_items::NullableIntegerItems);
ZYR_TYPED_LIST_CLASS(ZYRDecimalList, list_items::DecimalValueItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableDecimalList, list_items::NullableDecimalItems);
ZYR_TYPED_LIST_CLASS(ZYRFloatList, list_items::FloatItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableFloatList, list_items::BoxedItems<12>);
ZYR_TYPED_LIST_CLASS(ZYRDoubleList, list_items::DoubleItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableDoubleList, list_items::BoxedItems<13>);
ZYR_TYPED_LIST_CLASS(ZYRDateList, list_items::DateValueItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableDateList, list_items::NullableDateItems);
ZYR_TYPED_LIST_CLASS(ZYRTimeList, list_items::TimeItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableTimeList, list_items::NullableTimeItems);
ZYR_TYPED_LIST_CLASS(ZYRDateTimeList, list_items::DateTimeItems);
ZYR_TYPED_LIST_CLASS(ZYRNullableDateTimeList, list_items::NullableDateTimeItems);

// The 30 members with a JSON form, with the word of their ZYRJsonArray accessors (getInt / addInt, getNullableInt /
// addNullableInt ...): X(ListClass, JsonWord).
#define ZYR_JSON_TYPED_LISTS(X)                \
    X(ZYRBooleanList, Boolean)                 \
    X(ZYRNullableBooleanList, NullableBoolean) \
    X(ZYRStringList, String)                   \
    X(ZYRNullableStringList, NullableString)   \
    X(ZYRBinaryList, Binary)                   \
    X(ZYRNullableBinaryList, NullableBinary)   \
    X(ZYRCharList, Char)                       \
    X(ZYRNullableCharList, NullableChar)       \
    X(ZYRByteList, Byte)                       \
    X(ZYRNullableByteList, NullableByte)       \
    X(ZYRShortList, Short)                     \
    X(ZYRNullableShortList, NullableShort)     \
    X(ZYRIntList, Int)                         \
    X(ZYRNullableIntList, NullableInt)         \
    X(ZYRLongList, Long)                       \
    X(ZYRNullableLongList, NullableLong)       \
    X(ZYRIntegerList, Integer)                 \
    X(ZYRNullableIntegerList, NullableInteger) \
    X(ZYRDecimalList, Decimal)                 \
    X(ZYRNullableDecimalList, NullableDecimal) \
    X(ZYRFloatList, Float)                     \
    X(ZYRNullableFloatList, NullableFloat)     \
    X(ZYRDoubleList, Double)                   \
    X(ZYRNullableDoubleList, NullableDouble)   \
    X(ZYRDateList, Date)                       \
    X(ZYRNullableDateList, NullableDate)       \
    X(ZYRTimeList, Time)                       \
    X(ZYRNullableTimeList, NullableTime)       \
    X(ZYRDateTimeList, DateTime)               \
    X(ZYRNullableDateTimeList, NullableDateTime)

}  // namespace objectlayer
