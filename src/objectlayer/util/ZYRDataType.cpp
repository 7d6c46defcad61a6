/*
 * Turns type codes and type names into descriptors. Codes and names of basic types lead to the
 * shared descriptors of ZYRBasicTypes, as do the shortcut accessors, while list names and other
 * names produce a new object on each call. Since descriptors compare by identity, two lookups of
 * "int*" are not equal, though both lists share one item descriptor.
 */
#include "objectlayer/util/ZYRDataType.h"

#include <array>

#include "objectlayer/util/ZYRBasicTypes.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Exception.h"

namespace objectlayer {

const ZYRDataType::Ptr& ZYRDataType::forCode(int32_t code, bool nullable) {
    using B = ZYRBasicTypes;
    using Accessor = const Ptr& (*)();
    // The position in the table is the type code, so entry 8 must be t_int because INT is 8. Both
    // tables have to keep the order of the codes from VOID to DATE_TIME. They hold accessor
    // functions, so only the chosen descriptor is fetched.
    static constexpr std::array<Accessor, 17> kPlain = {
        &B::t_void,  &B::t_object, &B::t_boolean, &B::t_string, &B::t_binary,  &B::t_char,
        &B::t_byte,  &B::t_short,  &B::t_int,     &B::t_long,   &B::t_integer, &B::t_decimal,
        &B::t_float, &B::t_double, &B::t_date,    &B::t_time,   &B::t_dateTime};
    static constexpr std::array<Accessor, 17> kNullable = {
        &B::n_void,  &B::n_object, &B::n_boolean, &B::n_string, &B::n_binary,  &B::n_char,
        &B::n_byte,  &B::n_short,  &B::n_int,     &B::n_long,   &B::n_integer, &B::n_decimal,
        &B::n_float, &B::n_double, &B::n_date,    &B::n_time,   &B::n_dateTime};
    // Keeps the index within the 17 entries. LIST (17) has no shared descriptor, since it depends
    // on an item type, and so ends in the exception like a negative code.
    if (code >= VOID && code <= DATE_TIME) {
        return (nullable ? kNullable : kPlain)[static_cast<std::size_t>(code)]();
    }
    if (code == BIG_BINARY)
        return B::n_bigBinary();
    if (code == BIG_STRING)
        return B::n_bigString();
    throw platform::Exception(u"ZYRDataType", u"for type code : " + ZYRStringUtil::toString_int(code));
}

ZYRDataType::Ptr ZYRDataType::forName(std::u16string_view name) {
    if (name.empty())
        platform::throwRange(u"ZYRDataType forName: empty type name");
    // The table is asked before any suffix is examined, so a basic name that ends in "?" is found
    // whole.
    if (Ptr basic = ZYRBasicTypes::instance().item(name))
        return basic;
    if (ZYRBasicTypes::instance().containsKey(name))
        return nullptr;  // a name stored with a null marker
    // Takes off one "*" per call: "Order**" becomes a list of "Order*", which is itself a list of
    // "Order". A bare "*" or "?*" leaves an empty rest, which the recursive call refuses.
    if (name.back() == u'*') {
        std::u16string_view rest = name.substr(0, name.size() - 1);
        // The nullability of the items is dropped: "int?*" is the list "int*".
        if (!rest.empty() && rest.back() == u'?')
            rest.remove_suffix(1);
        return listOf(forName(rest));
    }
    // Both suffix characters go at once, so "int*?" gives a list named "int*", just as "int*"
    // does.
    if (name.back() == u'?' && name.size() >= 2 && name[name.size() - 2] == u'*') {
        return listOf(forName(name.substr(0, name.size() - 2)));
    }
    return std::make_shared<ZYRDataType>(OBJECT, std::u16string(name), true);
}

ZYRDataType::Ptr ZYRDataType::listOf(const Ptr& itemType) {
    // A null item type is accepted, as forName() can return one, and the list is then named
    // "null*".
    std::u16string name = itemType ? itemType->toString() : u"null";
    name += u'*';
    return std::make_shared<ZYRDataType>(LIST, std::move(name), true, itemType);
}

const ZYRDataType::Ptr& ZYRDataType::getZYRDataTypeString() {
    return ZYRBasicTypes::t_string();
}

// Defines each shortcut as a plain forward that returns the reference it gets from ZYRBasicTypes.
// The two large types at the end use the n_ accessors, as forCode() does.
#define ZYR_DATA_TYPE_SHORTCUT(accessor, basic)       \
    const ZYRDataType::Ptr& ZYRDataType::accessor() { \
        return ZYRBasicTypes::basic();                \
    }
ZYR_DATA_TYPE_SHORTCUT(objectType, t_object)
ZYR_DATA_TYPE_SHORTCUT(nullableObjectType, n_object)
ZYR_DATA_TYPE_SHORTCUT(booleanType, t_boolean)
ZYR_DATA_TYPE_SHORTCUT(nullableBooleanType, n_boolean)
ZYR_DATA_TYPE_SHORTCUT(stringType, t_string)
ZYR_DATA_TYPE_SHORTCUT(nullableStringType, n_string)
ZYR_DATA_TYPE_SHORTCUT(binaryType, t_binary)
ZYR_DATA_TYPE_SHORTCUT(nullableBinaryType, n_binary)
ZYR_DATA_TYPE_SHORTCUT(charType, t_char)
ZYR_DATA_TYPE_SHORTCUT(nullableCharType, n_char)
ZYR_DATA_TYPE_SHORTCUT(byteType, t_byte)
ZYR_DATA_TYPE_SHORTCUT(nullableByteType, n_byte)
ZYR_DATA_TYPE_SHORTCUT(shortType, t_short)
ZYR_DATA_TYPE_SHORTCUT(nullableShortType, n_short)
ZYR_DATA_TYPE_SHORTCUT(intType, t_int)
ZYR_DATA_TYPE_SHORTCUT(nullableIntType, n_int)
ZYR_DATA_TYPE_SHORTCUT(longType, t_long)
ZYR_DATA_TYPE_SHORTCUT(nullableLongType, n_long)
ZYR_DATA_TYPE_SHORTCUT(integerType, t_integer)
ZYR_DATA_TYPE_SHORTCUT(nullableIntegerType, n_integer)
ZYR_DATA_TYPE_SHORTCUT(decimalType, t_decimal)
ZYR_DATA_TYPE_SHORTCUT(nullableDecimalType, n_decimal)
ZYR_DATA_TYPE_SHORTCUT(floatType, t_float)
ZYR_DATA_TYPE_SHORTCUT(nullableFloatType, n_float)
ZYR_DATA_TYPE_SHORTCUT(doubleType, t_double)
ZYR_DATA_TYPE_SHORTCUT(nullableDoubleType, n_double)
ZYR_DATA_TYPE_SHORTCUT(dateType, t_date)
ZYR_DATA_TYPE_SHORTCUT(nullableDateType, n_date)
ZYR_DATA_TYPE_SHORTCUT(timeType, t_time)
ZYR_DATA_TYPE_SHORTCUT(nullableTimeType, n_time)
ZYR_DATA_TYPE_SHORTCUT(dateTimeType, t_dateTime)
ZYR_DATA_TYPE_SHORTCUT(nullableDateTimeType, n_dateTime)
ZYR_DATA_TYPE_SHORTCUT(bigBinaryType, n_bigBinary)
ZYR_DATA_TYPE_SHORTCUT(bigStringType, n_bigString)
#undef ZYR_DATA_TYPE_SHORTCUT

}  // namespace objectlayer
