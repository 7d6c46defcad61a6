/*
 * Keeps an object's attribute values in a map keyed by attribute id and converts them between
 * typed values, boxes, text and JSON, guided by the class metadata. The typed members go through
 * slot(), which creates the entry on first use and refuses an accessor that does not fit the
 * attribute's type code. Ordinary writes then pass through store(), which marks the object dirty
 * when the value really changes. The boxed, text and JSON methods switch on the type code and call
 * those typed members, so they share the same checks. Metadata has to be set before any value,
 * because setting it empties the map.
 */
#include "objectlayer/persistence/ZYRAbstractStructure.h"

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/json/ZYRListJson.h"
#include "objectlayer/persistence/ZYRJsonBigValues.h"
#include "objectlayer/persistence/ZYRPersistenceShared.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRDecimalBox.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using platform::ObjectPtr;
using Text = std::optional<std::u16string>;
using Binary = std::vector<uint8_t>;

// Null comes in two forms, an empty pointer and a NullBox. Code that tests just the pointer would
// treat a NullBox as a real value.
bool isNullObject(const ObjectPtr& value) {
    return !value || platform::NullBox::isNull(value);
}

using persistence_shared::codeOf;

// Takes nullability from the data type, while readJson and writeJson ask the attribute's own
// isNullable(). An attribute without a data type counts as not nullable.
bool typeNullable(const ZYRAttributeMetaDataRBS& attribute) {
    return attribute.dataType() && attribute.dataType()->nullable();
}

// Returns a reference, so the fallback has to be a static string. The other reference belongs to
// the attribute and is good for as long as that attribute lives.
const std::u16string& keyOf(const ZYRAttributeMetaDataRBS& attribute) {
    static const std::u16string empty;
    const auto& key = attribute.shortName();
    return key ? *key : empty;
}

// A boolean read from a box: a number's truth, a text's "true" ignoring case.
bool boolOf(const ObjectPtr& value) {
    if (const auto* number = dynamic_cast<const platform::NumberBox*>(value.get()))
        return number->boolValue();
    if (const auto* text = dynamic_cast<const platform::StringBox*>(value.get()))
        return ZYRBooleanUtil::getBoolean_s(text->value());
    // A null pointer fails both casts and ends here too, so null reads as false, as does a box of
    // any other kind.
    return false;
}

// Accepts any object: a text box gives its text, everything else its description, so a number box
// can be set on a STRING attribute. The result is empty only for a null input, which
// setAttributeValue relies on when it dereferences it.
Text structureTextOf(const ObjectPtr& value) {
    if (isNullObject(value))
        return std::nullopt;
    if (const auto* text = dynamic_cast<const platform::StringBox*>(value.get()))
        return text->value();
    return value->description();
}

// Marked noreturn so that bytesOf and dateOf can end with this call without returning a value.
[[noreturn]] void wrongKind() {
    throw ZYRWrongDataTypeException::getInstance();
}

// Does no conversion: null gives no value, a DataBox gives its bytes, and any other object throws.
// A non-null input therefore yields bytes or an exception, so a caller that has ruled out null may
// dereference the result.
std::optional<Binary> bytesOf(const ObjectPtr& value) {
    if (isNullObject(value))
        return std::nullopt;
    if (const auto* data = dynamic_cast<const platform::DataBox*>(value.get()))
        return data->bytes();
    wrongKind();
}

// Follows the same contract as bytesOf. One function serves dates, times and date-times because
// all three are held as platform::Date; a text is refused here and has to go through
// setAttributeValueUsingString.
std::optional<platform::Date> dateOf(const ObjectPtr& value) {
    if (isNullObject(value))
        return std::nullopt;
    if (const auto* date = dynamic_cast<const platform::DateBox*>(value.get()))
        return date->date();
    wrongKind();
}

// A character from a box: a text's first character, a number's signed 8-bit value widened (-1 gives 0xFFFF).
std::optional<char16_t> charOf(const ObjectPtr& value) {
    if (isNullObject(value))
        return std::nullopt;
    if (const auto* text = dynamic_cast<const platform::StringBox*>(value.get())) {
        // An empty text has no first character, so it counts as null rather than as character
        // zero.
        if (text->value().empty())
            return std::nullopt;
        return text->value()[0];
    }
    // The casts carry the sign into the upper byte: -56 becomes 0xFFC8, where a step through
    // uint8_t would give 0x00C8. Values from 0 to 127 come out unchanged, so 65 is 'A'.
    const int8_t narrow = ZYRNumberUtil::getByte_n(value);
    return static_cast<char16_t>(static_cast<uint16_t>(static_cast<int16_t>(narrow)));
}

// A missing value becomes a null pointer, not a NullBox; the three helpers below do the same.
ObjectPtr boxText(const Text& text) {
    return text ? ObjectPtr(platform::box(*text)) : nullptr;
}
ObjectPtr boxBytes(const std::optional<Binary>& bytes) {
    return bytes ? ObjectPtr(platform::box(*bytes)) : nullptr;
}
ObjectPtr boxDate(const std::optional<platform::Date>& date) {
    return date ? ObjectPtr(platform::box(*date)) : nullptr;
}
// Decimals travel in their own box class instead of a NumberBox.
ObjectPtr boxDecimal(const std::optional<platform::Decimal>& value) {
    return value ? ObjectPtr(ZYRDecimalBox::box(*value)) : nullptr;
}

// The typed list of the item type read from a JSON array; nullptr for an item type without a list class.
template <class Plain, class Nullable>
ObjectPtr readList(bool nullable, const std::shared_ptr<ZYRJsonArray>& array) {
    // Whether the items may be null decides the list class, so a nullable INT item gives a
    // ZYRNullableIntList and a plain one a ZYRIntList.
    if (nullable)
        return ZYRListJson<Nullable>::fromJsonArray(array);
    return ZYRListJson<Plain>::fromJsonArray(array);
}

// Looks at the item type's code and nullability, not at those of the list attribute. Objects,
// nested lists and big values have no case here and give nullptr, which setAttributeJson takes as
// a sign to keep the raw array.
ObjectPtr typedListFromJson(const ZYRDataType& itemType, const std::shared_ptr<ZYRJsonArray>& array) {
    const bool n = itemType.nullable();
    switch (itemType.code()) {
        case ZYRDataType::BOOLEAN:
            return readList<ZYRBooleanList, ZYRNullableBooleanList>(n, array);
        case ZYRDataType::STRING:
            return readList<ZYRStringList, ZYRNullableStringList>(n, array);
        case ZYRDataType::BINARY:
            return readList<ZYRBinaryList, ZYRNullableBinaryList>(n, array);
        case ZYRDataType::CHAR:
            return readList<ZYRCharList, ZYRNullableCharList>(n, array);
        case ZYRDataType::BYTE:
            return readList<ZYRByteList, ZYRNullableByteList>(n, array);
        case ZYRDataType::SHORT:
            return readList<ZYRShortList, ZYRNullableShortList>(n, array);
        case ZYRDataType::INT:
            return readList<ZYRIntList, ZYRNullableIntList>(n, array);
        case ZYRDataType::LONG:
            return readList<ZYRLongList, ZYRNullableLongList>(n, array);
        case ZYRDataType::INTEGER:
            return readList<ZYRIntegerList, ZYRNullableIntegerList>(n, array);
        case ZYRDataType::DECIMAL:
            return readList<ZYRDecimalList, ZYRNullableDecimalList>(n, array);
        case ZYRDataType::FLOAT:
            return readList<ZYRFloatList, ZYRNullableFloatList>(n, array);
        case ZYRDataType::DOUBLE:
            return readList<ZYRDoubleList, ZYRNullableDoubleList>(n, array);
        case ZYRDataType::DATE:
            return readList<ZYRDateList, ZYRNullableDateList>(n, array);
        case ZYRDataType::TIME:
            return readList<ZYRTimeList, ZYRNullableTimeList>(n, array);
        case ZYRDataType::DATE_TIME:
            return readList<ZYRDateTimeList, ZYRNullableDateTimeList>(n, array);
        default:
            return nullptr;
    }
}

// The JSON form of an attribute's object: a structure's object, a list's array, a JSON value as it is.
ObjectPtr jsonFormOf(const ObjectPtr& value) {
    if (isNullObject(value))
        return nullptr;
    // A structure writes itself into a fresh object, so an attribute that holds another structure
    // nests that structure's JSON.
    if (const auto structure = std::dynamic_pointer_cast<ZYRAbstractStructure>(value)) {
        auto json = ZYRJsonObject::getInstance();
        structure->writeJson(*json);
        return json;
    }
    // Items of an object list are converted one by one through this same function, so structures
    // and lists inside it are converted too. A null item still adds an entry, which keeps the
    // positions of the items after it.
    if (const auto objects = std::dynamic_pointer_cast<ZYRObjectList>(value)) {
        auto array = ZYRJsonArray::listWithCapacity(objects->size());
        for (int32_t i = 0; i < objects->size(); ++i)
            array->add(jsonFormOf(objects->item(i)));
        return array;
    }
// Expanded once for each typed list class named by ZYR_JSON_TYPED_LISTS; the second parameter is
// not used here. The first class that matches returns its array, and a value that matches none
// falls through to be returned unchanged.
#define ZYR_LIST_TO_JSON(ListClass, Word)                              \
    if (const auto list = std::dynamic_pointer_cast<ListClass>(value)) \
        return ZYRListJson<ListClass>::toJsonArray(list);
    ZYR_JSON_TYPED_LISTS(ZYR_LIST_TO_JSON)
#undef ZYR_LIST_TO_JSON
    return value;
}

// Null stays an absent text instead of becoming a JSON null literal, so callers can still tell
// that there was no value.
Text jsonText(const ObjectPtr& json) {
    if (isNullObject(json))
        return std::nullopt;
    return ZYRJsonWriter::write(json);
}

}  // namespace

ZYRAbstractStructure::~ZYRAbstractStructure() = default;

// Works without metadata as well, because error messages need a name even before setClassMetaData
// has been called.
std::u16string ZYRAbstractStructure::className() const {
    if (classMetaData_ && classMetaData_->name())
        return *classMetaData_->name();
    return u"ZYRAbstractStructure";
}

// Drops all stored values and does not mark the object dirty. References obtained from slot() must
// not be kept across this call.
void ZYRAbstractStructure::setClassMetaData(std::shared_ptr<ZYRClassMetaDataRBS> metadata) {
    classMetaData_ = std::move(metadata);
    // Slots remember the records of the old metadata.
    values_.clear();
}

// The delegate belongs to the metadata, not to the object, so an object without metadata has none.
std::shared_ptr<ZYRClassDelegate> ZYRAbstractStructure::getClassDelegate() const {
    return classMetaData_ ? classMetaData_->delegate() : nullptr;
}

// Writes into the metadata, so every object that holds the same metadata instance sees the new
// delegate. Without metadata the call does nothing.
void ZYRAbstractStructure::setClassDelegate(const std::shared_ptr<ZYRClassDelegate>& delegate) {
    if (classMetaData_)
        classMetaData_->setDelegate(delegate);
}

// Throws with a message such as "-[Order getAttributeInt:]: unrecognized selector" for class
// Order. slot() depends on this not returning, since it uses the attribute straight afterwards.
void ZYRAbstractStructure::unrecognized(std::u16string_view member) const {
    platform::throwInvalidArgument(platform::format(u"-[%@ %@]: unrecognized selector", className(), member));
}

// A linear search that returns the first attribute with the id and skips entries of other metadata
// classes. slot() keeps the result with the value, so the search runs once per attribute until the
// metadata is replaced.
ZYRAbstractStructure::AttributePtr ZYRAbstractStructure::attributeById(int32_t id) const {
    if (!classMetaData_ || !classMetaData_->attributes())
        return nullptr;
    const auto& attributes = *classMetaData_->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        if (attribute && attribute->ident() == id)
            return attribute;
    }
    return nullptr;
}

// The single entry to the value map: finds or creates the entry for the id, then checks that the
// attribute's code is among those the calling member accepts. The member name is used just for the
// error message.
ZYRAbstractStructure::Slot& ZYRAbstractStructure::slot(int32_t id, std::initializer_list<int32_t> codes,
                                                       std::u16string_view member) {
    auto it = values_.find(id);
    if (it == values_.end()) {
        auto attribute = attributeById(id);
        if (!attribute)
            unrecognized(member);
        // A new entry starts as monostate, which means unset. Reading creates it as well, which is
        // why the getters are not const.
        it = values_.emplace(id, Slot{std::move(attribute), Stored{}}).first;
    }
    // The code is checked on every call, not only when the entry is created, because the same id
    // can later be asked for through a member of another type. Without this a getter would find a
    // different variant alternative and return its zero.
    const int32_t code = codeOf(*it->second.attribute);
    for (int32_t allowed : codes) {
        if (code == allowed)
            return it->second;
    }
    unrecognized(member);
}

// Decides what counts as a change. Values of different kinds always differ, so unset and a stored
// 0 are not the same here; the plain setters handle that pair themselves.
bool ZYRAbstractStructure::sameValue(const Stored& a, const Stored& b) {
    if (a.index() != b.index())
        return false;
    // Objects are compared by content through isEqual, so setting another object that is equal to
    // the stored one keeps the old pointer and marks nothing dirty.
    if (const auto* x = std::get_if<platform::ObjectPtr>(&a))
        return platform::isEqual(*x, std::get<platform::ObjectPtr>(b));
    // Only an equivalent result counts as the same number; an unordered comparison counts as a
    // change.
    if (const auto* x = std::get_if<platform::Decimal>(&a))
        return x->compare(std::get<platform::Decimal>(b)) == std::partial_ordering::equivalent;
    // The remaining kinds use their own ==. For floats this means that NaN differs from NaN and
    // marks the object dirty each time, while -0.0 equals 0.0 and does not replace it.
    return a == b;
}

// Every setter but the large-object one writes through here, apart from the plain setters' case of
// a zero stored over an unset value. An equal value leaves both the slot and the dirty state
// alone.
void ZYRAbstractStructure::store(Slot& slot, Stored value) {
    if (sameValue(slot.value, value))
        return;
    // Runs before the assignment, so setDirty() still finds the old value in the slot, and the
    // slot keeps it if setDirty() throws.
    setDirty();
    slot.value = std::move(value);
}

// The typed members of codes 2 to 16 over the value store.
#define ZYR_SCALAR_MEMBERS(Type, Plain, PlainIn, Nullable, NullableIn, Code, StoredT, Zero, ToNullable, FromNullable) \
    Plain ZYRAbstractStructure::getAttribute##Type(int32_t id) {                                                      \
        const Slot& s = slot(id, {Code}, u"getAttribute" #Type ":");                                                  \
        if (const auto* p = std::get_if<StoredT>(&s.value))                                                           \
            return Plain(*p);                                                                                         \
        return Zero;                                                                                                  \
    }                                                                                                                 \
    void ZYRAbstractStructure::setAttribute##Type(int32_t id, PlainIn value) {                                        \
        Slot& s = slot(id, {Code}, u"setAttribute" #Type "::");                                                       \
        Stored next(std::in_place_type<StoredT>, value);                                                              \
        /* An unset value reads as the zero: storing the zero is no change. */                                        \
        if (std::holds_alternative<std::monostate>(s.value) &&                                                        \
            sameValue(Stored(std::in_place_type<StoredT>, Zero), next)) {                                             \
            s.value = std::move(next);                                                                                \
            return;                                                                                                   \
        }                                                                                                             \
        store(s, std::move(next));                                                                                    \
    }                                                                                                                 \
    Nullable ZYRAbstractStructure::getAttributeNullable##Type(int32_t id) {                                           \
        const Slot& s = slot(id, {Code}, u"getAttributeNullable" #Type ":");                                          \
        if (const auto* p = std::get_if<StoredT>(&s.value))                                                           \
            return ToNullable(*p);                                                                                    \
        return Nullable{};                                                                                            \
    }                                                                                                                 \
    void ZYRAbstractStructure::setAttributeNullable##Type(int32_t id, NullableIn value) {                             \
        Slot& s = slot(id, {Code}, u"setAttributeNullable" #Type "::");                                               \
        const auto plain = FromNullable(value);                                                                       \
        store(s, plain ? Stored(std::in_place_type<StoredT>, *plain) : Stored{});                                     \
    }

namespace {
// Nullable forms to and from the stored value.
ObjectPtr boolToBox(bool v) {
    // These small functions give the macro one name per conversion, so that the types can share
    // one body: the ToBox, ToText and wrap forms serve the nullable getters, the others the
    // nullable setters.
    return platform::NumberBox::fromBool(v);
}
// Any non-null object yields a value through boolOf, so a text box "true" is accepted and an
// unsuitable box is stored as false, not as null.
std::optional<bool> boolFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<bool>(boolOf(v));
}
// Used by the setters of types whose nullable form already is an optional of the stored type;
// there is nothing to convert.
template <class T>
std::optional<T> same(const std::optional<T>& v) {
    return v;
}
// The getters' counterpart of same: puts the stored value into an optional.
template <class T>
std::optional<T> wrap(const T& v) {
    return v;
}
// Always gives a text of length one, even for character zero, so a stored zero character does not
// read back as null.
Text charToText(char16_t c) {
    return std::u16string(1, c);
}
// Keeps just the first character: setting "AB" stores 'A' and reads back as "A". Empty text means
// null.
std::optional<char16_t> charFromText(const Text& v) {
    if (!v || v->empty())
        return std::nullopt;
    return (*v)[0];
}
// Serves bytes and shorts too. The sign is kept, so a stored byte -1 leaves
// getAttributeNullableByte as -1, unlike the plain byte case of getAttributeValue.
ObjectPtr int32ToBox(int32_t v) {
    return platform::NumberBox::fromInt32(v);
}
ObjectPtr int64ToBox(int64_t v) {
    return platform::NumberBox::fromInt64(v);
}
ObjectPtr floatToBox(float v) {
    return platform::NumberBox::fromFloat(v);
}
ObjectPtr doubleToBox(double v) {
    return platform::NumberBox::fromDouble(v);
}
// The null test has to come first, because the number readers return plain values that cannot
// express null. The same holds for the five functions that follow.
std::optional<int8_t> byteFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<int8_t>(ZYRNumberUtil::getByte_n(v));
}
std::optional<int16_t> shortFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<int16_t>(ZYRNumberUtil::getShort_n(v));
}
std::optional<int32_t> intFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<int32_t>(ZYRNumberUtil::getInt_n(v));
}
std::optional<int64_t> longFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<int64_t>(ZYRNumberUtil::getLong_n(v));
}
std::optional<float> floatFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<float>(ZYRNumberUtil::getFloat_n(v));
}
std::optional<double> doubleFromBox(const ObjectPtr& v) {
    return isNullObject(v) ? std::nullopt : std::optional<double>(ZYRNumberUtil::getDouble_n(v));
}
}  // namespace

// Each use defines a plain and a nullable getter and setter over one slot. Setting a plain 0 on an
// unset INT stores the 0 without marking the object dirty, because it already read as 0;
// afterwards the nullable getter returns 0 instead of null. The nullable setter has no such
// shortcut: a boxed 0 on an unset slot does mark it dirty. A null there puts the slot back to
// unset, which plain getters read as the zero passed to the macro.
ZYR_SCALAR_MEMBERS(Boolean, bool, bool, ObjectPtr, const ObjectPtr&, ZYRDataType::BOOLEAN, bool, false, boolToBox,
                   boolFromBox)
ZYR_SCALAR_MEMBERS(String, std::u16string, const std::u16string&, Text, const Text&, ZYRDataType::STRING,
                   std::u16string, std::u16string(), wrap, same)
ZYR_SCALAR_MEMBERS(Binary, Binary, const Binary&, std::optional<Binary>, const std::optional<Binary>&,
                   ZYRDataType::BINARY, Binary, Binary(), wrap, same)
ZYR_SCALAR_MEMBERS(Char, char16_t, char16_t, Text, const Text&, ZYRDataType::CHAR, char16_t, char16_t{0}, charToText,
                   charFromText)
ZYR_SCALAR_MEMBERS(Byte, int8_t, int8_t, ObjectPtr, const ObjectPtr&, ZYRDataType::BYTE, int8_t, int8_t{0}, int32ToBox,
                   byteFromBox)
ZYR_SCALAR_MEMBERS(Short, int16_t, int16_t, ObjectPtr, const ObjectPtr&, ZYRDataType::SHORT, int16_t, int16_t{0},
                   int32ToBox, shortFromBox)
ZYR_SCALAR_MEMBERS(Int, int32_t, int32_t, ObjectPtr, const ObjectPtr&, ZYRDataType::INT, int32_t, 0, int32ToBox,
                   intFromBox)
ZYR_SCALAR_MEMBERS(Long, int64_t, int64_t, ObjectPtr, const ObjectPtr&, ZYRDataType::LONG, int64_t, int64_t{0},
                   int64ToBox, longFromBox)
ZYR_SCALAR_MEMBERS(Integer, platform::Decimal, const platform::Decimal&, std::optional<platform::Decimal>,
                   const std::optional<platform::Decimal>&, ZYRDataType::INTEGER, platform::Decimal,
                   platform::Decimal(), wrap, same)
ZYR_SCALAR_MEMBERS(Decimal, platform::Decimal, const platform::Decimal&, std::optional<platform::Decimal>,
                   const std::optional<platform::Decimal>&, ZYRDataType::DECIMAL, platform::Decimal,
                   platform::Decimal(), wrap, same)
ZYR_SCALAR_MEMBERS(Float, float, float, ObjectPtr, const ObjectPtr&, ZYRDataType::FLOAT, float, 0.0f, floatToBox,
                   floatFromBox)
ZYR_SCALAR_MEMBERS(Double, double, double, ObjectPtr, const ObjectPtr&, ZYRDataType::DOUBLE, double, 0.0, doubleToBox,
                   doubleFromBox)
ZYR_SCALAR_MEMBERS(Date, platform::Date, platform::Date, std::optional<platform::Date>,
                   const std::optional<platform::Date>&, ZYRDataType::DATE, platform::Date, platform::Date(), wrap,
                   same)
ZYR_SCALAR_MEMBERS(Time, platform::Date, platform::Date, std::optional<platform::Date>,
                   const std::optional<platform::Date>&, ZYRDataType::TIME, platform::Date, platform::Date(), wrap,
                   same)
ZYR_SCALAR_MEMBERS(DateTime, platform::Date, platform::Date, std::optional<platform::Date>,
                   const std::optional<platform::Date>&, ZYRDataType::DATE_TIME, platform::Date, platform::Date(), wrap,
                   same)
#undef ZYR_SCALAR_MEMBERS

platform::ObjectPtr ZYRAbstractStructure::getAttributeObject(int32_t id, bool load) {
    (void)load;  // the base holds every value itself
    // The big types are allowed here as well, and they share the slot with
    // getAttributeLargeObject, so both members see the same handle.
    const Slot& s = slot(id, {ZYRDataType::OBJECT, ZYRDataType::LIST, ZYRDataType::BIG_BINARY, ZYRDataType::BIG_STRING},
                         u"getAttributeObject::");
    if (const auto* p = std::get_if<platform::ObjectPtr>(&s.value))
        return *p;
    return nullptr;
}

void ZYRAbstractStructure::setAttributeObject(int32_t id, platform::ObjectPtr value) {
    Slot& s = slot(id, {ZYRDataType::OBJECT, ZYRDataType::LIST, ZYRDataType::BIG_BINARY, ZYRDataType::BIG_STRING},
                   u"setAttributeObject::");
    // Both forms of null are stored as unset. Setting null on an unset attribute is therefore no
    // change, and a NullBox is not handed back by the getter.
    store(s, isNullObject(value) ? Stored{} : Stored(std::move(value)));
}

// Converts anew on each call for structures and lists. A value that already is JSON is returned as
// the stored object itself, so a caller that modifies it changes the attribute without marking it
// dirty.
platform::ObjectPtr ZYRAbstractStructure::getAttributeJson(int32_t id) {
    const Slot& s = slot(id, {ZYRDataType::OBJECT, ZYRDataType::LIST}, u"getAttributeJson:");
    if (const auto* p = std::get_if<platform::ObjectPtr>(&s.value))
        return jsonFormOf(*p);
    return nullptr;
}

// Turns JSON into a typed list where the metadata names an item type with a list class; in other
// cases it keeps the JSON object itself as the value. getAttributeJson handles both forms.
void ZYRAbstractStructure::setAttributeJson(int32_t id, platform::ObjectPtr json) {
    Slot& s = slot(id, {ZYRDataType::OBJECT, ZYRDataType::LIST}, u"setAttributeJson::");
    if (isNullObject(json)) {
        store(s, Stored{});
        return;
    }
    const auto& type = s.attribute->dataType();
    // For a list of INT items the array [1, 2] is stored as a ZYRIntList. The store happens only
    // if the JSON is an array and a list comes back; otherwise control drops to the last line.
    if (type->code() == ZYRDataType::LIST && type->itemType()) {
        if (auto array = std::dynamic_pointer_cast<ZYRJsonArray>(json)) {
            if (auto list = typedListFromJson(*type->itemType(), array)) {
                store(s, Stored(std::move(list)));
                return;
            }
        }
    }
    // The cast above made its own pointer, so json is still intact here even after a failed
    // attempt at a typed list.
    store(s, Stored(std::move(json)));
}

// The type check comes first, so an attribute of another type throws whatever loadFromDB says.
platform::ObjectPtr ZYRAbstractStructure::getAttributeLargeObject(int32_t id, bool loadFromDB) {
    const Slot& s =
        slot(id, {ZYRDataType::BIG_BINARY, ZYRDataType::BIG_STRING}, u"getAttributeLargeObject:loadFromDB:");
    // Without loading the answer is null even when a handle is stored, so a null result does not
    // prove that the attribute is empty.
    if (!loadFromDB)
        return nullptr;
    if (const auto* p = std::get_if<platform::ObjectPtr>(&s.value))
        return *p;
    return nullptr;
}

// Assigns the slot directly instead of using store(), so there is no comparison and the object
// does not become dirty. setAttributeObject on the same attribute does mark it.
void ZYRAbstractStructure::setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) {
    Slot& s = slot(id, {ZYRDataType::BIG_BINARY, ZYRDataType::BIG_STRING}, u"setAttributeLargeObject::");
    // A reset handle is no change of the object's own values.
    s.value = isNullObject(handle) ? Stored{} : Stored(std::move(handle));
}

// Gives a text such as "Order{number=5, note=null}", in metadata order. Without metadata it is the
// class name with empty braces.
std::u16string ZYRAbstractStructure::toString() {
    std::u16string text = className() + u"{";
    if (classMetaData_ && classMetaData_->attributes()) {
        const auto& attributes = *classMetaData_->attributes();
        for (int32_t i = 0; i < attributes.size(); ++i) {
            auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
            // This has to come before the separator is added, or a skipped attribute would leave
            // an extra comma behind.
            if (!attribute || attribute->isAssociation() || attribute->isBigAttribute())
                continue;
            if (text.back() != u'{')
                text += u", ";
            // Null values are spelled out as null and strings are not quoted, so the result is
            // meant for reading and cannot be parsed back reliably.
            text += attribute->name().value_or(u"") + u"=" + getAttributeValueToString(*attribute).value_or(u"null");
        }
    }
    return text + u"}";
}

std::u16string ZYRAbstractStructure::description() const {
    // toString() reads through the typed members, which are not const.
    return const_cast<ZYRAbstractStructure*>(this)->toString();
}

// Boxes the attribute's value. A nullable attribute that is unset gives nullptr; a plain scalar
// one gives a box of its zero, so an unset plain INT comes back as 0. Object types return the
// stored object itself.
platform::ObjectPtr ZYRAbstractStructure::getAttributeValue(const ZYRAttributeMetaDataRBS& attribute) {
    const int32_t id = attribute.ident();
    const bool nullable = typeNullable(attribute);
    switch (codeOf(attribute)) {
        case ZYRDataType::OBJECT:
        case ZYRDataType::BIG_BINARY:
        case ZYRDataType::BIG_STRING:
            // Big attributes ask for their handle with loading switched on, because without it
            // getAttributeLargeObject returns null.
            return attribute.isBigAttribute() ? getAttributeLargeObject(id, true) : getAttributeObject(id);
        case ZYRDataType::BOOLEAN:
            return nullable ? getAttributeNullableBoolean(id) : platform::NumberBox::fromBool(getAttributeBoolean(id));
        case ZYRDataType::STRING:
            return nullable ? boxText(getAttributeNullableString(id)) : platform::box(getAttributeString(id));
        case ZYRDataType::BINARY:
            return nullable ? boxBytes(getAttributeNullableBinary(id)) : platform::box(getAttributeBinary(id));
        // Characters are boxed as a text of length one, the form that charOf reads back in
        // setAttributeValue.
        case ZYRDataType::CHAR:
            return nullable ? boxText(getAttributeNullableChar(id))
                            : platform::box(std::u16string(1, getAttributeChar(id)));
        case ZYRDataType::BYTE:
            // The byte's unsigned value: -1 reads back as 255.
            return nullable ? getAttributeNullableByte(id)
                            : platform::NumberBox::fromInt32(static_cast<uint8_t>(getAttributeByte(id)));
        case ZYRDataType::SHORT:
            return nullable ? getAttributeNullableShort(id) : platform::NumberBox::fromInt32(getAttributeShort(id));
        case ZYRDataType::INT:
            return nullable ? getAttributeNullableInt(id) : platform::NumberBox::fromInt32(getAttributeInt(id));
        case ZYRDataType::LONG:
            return nullable ? getAttributeNullableLong(id) : platform::NumberBox::fromInt64(getAttributeLong(id));
        // INTEGER is held as a Decimal and is a different type from INT, which is an int32_t. Both
        // decimal types come out in a ZYRDecimalBox.
        case ZYRDataType::INTEGER:
            return nullable ? boxDecimal(getAttributeNullableInteger(id)) : ZYRDecimalBox::box(getAttributeInteger(id));
        case ZYRDataType::DECIMAL:
            return nullable ? boxDecimal(getAttributeNullableDecimal(id)) : ZYRDecimalBox::box(getAttributeDecimal(id));
        case ZYRDataType::FLOAT:
            return nullable ? getAttributeNullableFloat(id) : platform::NumberBox::fromFloat(getAttributeFloat(id));
        case ZYRDataType::DOUBLE:
            return nullable ? getAttributeNullableDouble(id) : platform::NumberBox::fromDouble(getAttributeDouble(id));
        case ZYRDataType::DATE:
            return nullable ? boxDate(getAttributeNullableDate(id)) : platform::box(getAttributeDate(id));
        case ZYRDataType::TIME:
            return nullable ? boxDate(getAttributeNullableTime(id)) : platform::box(getAttributeTime(id));
        case ZYRDataType::DATE_TIME:
            return nullable ? boxDate(getAttributeNullableDateTime(id)) : platform::box(getAttributeDateTime(id));
        case ZYRDataType::LIST:
            return attribute.isBigAttribute() ? getAttributeLargeObject(id, false) : getAttributeObject(id);
        default:
            throw ZYRPersistenceException(kErrUnsupportedCode, std::nullopt);
    }
}

// Stores a boxed value after converting it to the attribute's type. Conversion happens before the
// setter runs, so an object of the wrong kind throws and leaves the old value in place.
void ZYRAbstractStructure::setAttributeValue(const platform::ObjectPtr& value,
                                             const ZYRAttributeMetaDataRBS& attribute) {
    const int32_t id = attribute.ident();
    const int32_t code = codeOf(attribute);
    const bool nullable = typeNullable(attribute);
    const bool isNull = isNullObject(value);
    // Types whose plain value cannot be null take a null through their nullable member.
    const bool viaNullable = nullable || isNull;
    switch (code) {
        // A null for a plain boolean does not go through the nullable member: boolOf turns it into
        // false, and false is stored.
        case ZYRDataType::BOOLEAN:
            if (nullable)
                setAttributeNullableBoolean(id, value);
            else
                setAttributeBoolean(id, boolOf(value));
            return;
        // The dereference relies on viaNullable having caught null, the only input for which
        // structureTextOf gives no text. A null on a plain string makes it unset, which reads as
        // an empty string.
        case ZYRDataType::STRING:
            if (viaNullable)
                setAttributeNullableString(id, structureTextOf(value));
            else
                setAttributeString(id, *structureTextOf(value));
            return;
        // A non-null object that is not a DataBox throws inside bytesOf, so the dereference always
        // finds bytes.
        case ZYRDataType::BINARY:
            if (viaNullable)
                setAttributeNullableBinary(id, bytesOf(value));
            else
                setAttributeBinary(id, *bytesOf(value));
            return;
        case ZYRDataType::CHAR: {
            // Null and an empty text both give no character. A nullable attribute then becomes
            // null, a plain one takes character zero.
            const auto c = charOf(value);
            if (nullable)
                setAttributeNullableChar(id, c ? Text(std::u16string(1, *c)) : std::nullopt);
            else
                setAttributeChar(id, c.value_or(char16_t{0}));
            return;
        }
// A number box as it is, or its plain value.
#define ZYR_SET_VALUE_NUMBER(Type, Code)                                 \
    case Code:                                                           \
        if (nullable)                                                    \
            setAttributeNullable##Type(id, value);                       \
        else                                                             \
            setAttribute##Type(id, ZYRNumberUtil::get##Type##_n(value)); \
        return;
// A date, time or date-time: a null goes through the nullable member.
#define ZYR_SET_VALUE_DATE(Type, Code)                     \
    case Code:                                             \
        if (viaNullable)                                   \
            setAttributeNullable##Type(id, dateOf(value)); \
        else                                               \
            setAttribute##Type(id, *dateOf(value));        \
        return;
            // Nullable attributes pass the box on, and byteFromBox and its siblings catch the null
            // in it. Plain attributes convert the box here with the reader of their own type.
            ZYR_SET_VALUE_NUMBER(Byte, ZYRDataType::BYTE)
            ZYR_SET_VALUE_NUMBER(Short, ZYRDataType::SHORT)
            ZYR_SET_VALUE_NUMBER(Int, ZYRDataType::INT)
            ZYR_SET_VALUE_NUMBER(Long, ZYRDataType::LONG)
        case ZYRDataType::INTEGER:
        // Both decimal types share the conversion, but the code still selects the member, because
        // slot() refuses an INTEGER attribute through the Decimal members although both store the
        // same C++ type.
        case ZYRDataType::DECIMAL: {
            const auto decimal = isNull ? std::nullopt : ZYRNumberUtil::getDecimal_n(value);
            if (code == ZYRDataType::INTEGER) {
                // The second test covers a non-null object from which no decimal could be read. It
                // is stored as null, even for an attribute that is not nullable.
                if (viaNullable || !decimal)
                    setAttributeNullableInteger(id, decimal);
                else
                    setAttributeInteger(id, *decimal);
            } else if (viaNullable || !decimal) {
                setAttributeNullableDecimal(id, decimal);
            } else {
                setAttributeDecimal(id, *decimal);
            }
            return;
        }
            // The date types take only a DateBox or null; dateOf throws for anything else, texts
            // included.
            ZYR_SET_VALUE_NUMBER(Float, ZYRDataType::FLOAT)
            ZYR_SET_VALUE_NUMBER(Double, ZYRDataType::DOUBLE)
            ZYR_SET_VALUE_DATE(Date, ZYRDataType::DATE)
            ZYR_SET_VALUE_DATE(Time, ZYRDataType::TIME)
            ZYR_SET_VALUE_DATE(DateTime, ZYRDataType::DATE_TIME)
#undef ZYR_SET_VALUE_DATE
#undef ZYR_SET_VALUE_NUMBER
        default:
            // Objects, lists and big values end here as well, although getAttributeValue can read
            // them; they are set through setAttributeObject, setAttributeJson or
            // setAttributeLargeObject.
            throw ZYRPersistenceException(kErrUnsupportedType,
                                          std::u16string(u"unsupported type to get attribute value."));
    }
}

// Parses the default text from the metadata into a box and does not store it. No text means no
// default and gives nullptr; a type that cannot have a default throws instead.
platform::ObjectPtr ZYRAbstractStructure::getDefaultValue(const ZYRAttributeMetaDataRBS& attribute) {
    const auto& text = attribute.defaultValue();
    if (!text)
        return nullptr;
    switch (codeOf(attribute)) {
        case ZYRDataType::BOOLEAN:
            return platform::NumberBox::fromBool(ZYRBooleanUtil::getBoolean_s(text));
        case ZYRDataType::STRING:
            return platform::box(*text);
        // Binary defaults are written in Base64, as in setAttributeValueUsingString.
        case ZYRDataType::BINARY:
            return platform::box(ZYRBase64Encoding::decode(text));
        case ZYRDataType::CHAR:
            return platform::box(std::u16string(1, ZYRStringUtil::getChar_s(text)));
        // This reader already returns a box, so nothing is wrapped around it, unlike in the
        // neighbouring number cases.
        case ZYRDataType::BYTE:
            return ZYRNumberUtil::getNullableByte_s(text);
        case ZYRDataType::SHORT:
            return platform::NumberBox::fromInt32(ZYRNumberUtil::getShort_s(text));
        case ZYRDataType::INT:
            return platform::NumberBox::fromInt32(ZYRNumberUtil::getInt_s(text));
        case ZYRDataType::LONG:
            return platform::NumberBox::fromInt64(ZYRNumberUtil::getLong_s(text));
        case ZYRDataType::FLOAT:
            return platform::NumberBox::fromFloat(ZYRNumberUtil::getFloat_s(text));
        case ZYRDataType::DOUBLE:
            return platform::NumberBox::fromDouble(ZYRNumberUtil::getDouble_s(text));
        case ZYRDataType::INTEGER:
            // The decimal and date readers return optionals, and a missing result becomes nullptr.
            // The caller then sees the same answer as for an attribute without a default.
            return boxDecimal(ZYRNumberUtil::getInteger_s(text));
        case ZYRDataType::DECIMAL:
            return boxDecimal(ZYRNumberUtil::getDecimal_s(text));
        case ZYRDataType::DATE:
            return boxDate(ZYRDateUtil::getDate_s(text));
        case ZYRDataType::TIME:
            return boxDate(ZYRTimeUtil::getTime_s(text));
        case ZYRDataType::DATE_TIME: {
            // The model writes date-times with a "T" between date and time.
            std::u16string spaced = *text;
            // The reader gets a space as separator, so a time part "T10:30:00" is passed on as "
            // 10:30:00". setAttributeValueUsingString does no such replacement and hands its text
            // over as it is.
            for (char16_t& c : spaced) {
                if (c == u'T')
                    c = u' ';
            }
            return boxDate(ZYRDateTimeUtil::getDateTime_s(spaced));
        }
        // A list default is the text of a JSON array, for example [1, 2, 3] for INT items, and
        // becomes the matching typed list.
        case ZYRDataType::LIST: {
            const auto& itemType = attribute.dataType()->itemType();
            // A list without an item type gets -1, which lies below the accepted range and so
            // leads to the exception at the end. The range test expects the scalar codes to lie
            // between BOOLEAN and DATE_TIME without gaps.
            const int32_t item = itemType ? itemType->code() : -1;
            if (item < ZYRDataType::BOOLEAN || item > ZYRDataType::DATE_TIME)
                break;
            // itemType cannot be null here, because -1 has already left the switch.
            return typedListFromJson(*itemType, ZYRJsonValue::getArray(ZYRJsonReader::read(*text)));
        }
        default:
            break;
    }
    // Reached by types without a case and by lists whose item type was refused.
    throw ZYRPersistenceException(kErrUnknownAttribute, std::nullopt);
}

// This class knows no default keys; ZYRAbstractLocalEntity has a version that looks them up in the
// package parameters.
platform::ObjectPtr ZYRAbstractStructure::getDefaultKey(const ZYRAttributeMetaDataRBS& attribute) {
    (void)attribute;
    return nullptr;
}

// The way back from getAttributeValueToString: it parses the text by type and stores the result
// through the typed members, so an unchanged value does not mark the object dirty.
void ZYRAbstractStructure::setAttributeValueUsingString(const Text& text, const ZYRAttributeMetaDataRBS& attribute) {
    const int32_t id = attribute.ident();
    const bool nullable = typeNullable(attribute);
    switch (codeOf(attribute)) {
        case ZYRDataType::BOOLEAN:
            if (nullable)
                setAttributeNullableBoolean(id, ZYRBooleanUtil::getNullableBoolean_s(text));
            else
                setAttributeBoolean(id, ZYRBooleanUtil::getBoolean_s(text));
            return;
        case ZYRDataType::STRING:
            // An absent text makes even a plain string unset, while an empty text is stored as an
            // empty string.
            if (nullable || !text)
                setAttributeNullableString(id, text);
            else
                setAttributeString(id, *text);
            return;
        case ZYRDataType::BINARY:
            // For a nullable binary an empty text means null, not zero bytes, so it is tested
            // before decoding.
            if (!nullable)
                setAttributeBinary(id, ZYRBase64Encoding::decode(text));
            else if (!text || text->empty())
                setAttributeNullableBinary(id, std::nullopt);
            else
                setAttributeNullableBinary(id, ZYRBase64Encoding::decode(text));
            return;
        case ZYRDataType::CHAR:
            if (nullable)
                setAttributeNullableChar(id, ZYRStringUtil::getNullableChar_s(text));
            else
                setAttributeChar(id, ZYRStringUtil::getChar_s(text));
            return;
// A number parsed by its own reader, nullable or plain.
#define ZYR_SET_STRING_NUMBER(Type, Code)                                               \
    case Code:                                                                          \
        if (nullable)                                                                   \
            setAttributeNullable##Type(id, ZYRNumberUtil::getNullable##Type##_s(text)); \
        else                                                                            \
            setAttribute##Type(id, ZYRNumberUtil::get##Type##_s(text));                 \
        return;
// A value whose reader gives an optional: an unreadable one is stored as null.
#define ZYR_SET_STRING_OPTIONAL(Type, Code, Read)  \
    case Code: {                                   \
        const auto value = Read;                   \
        if (nullable || !value)                    \
            setAttributeNullable##Type(id, value); \
        else                                       \
            setAttribute##Type(id, *value);        \
        return;                                    \
    }
            // The integer and floating types store whatever their reader returns. INTEGER, DECIMAL
            // and the date types have readers that may return nothing, and that is stored as null
            // even for a plain attribute. For the date types nullability also selects the reader.
            ZYR_SET_STRING_NUMBER(Byte, ZYRDataType::BYTE)
            ZYR_SET_STRING_NUMBER(Short, ZYRDataType::SHORT)
            ZYR_SET_STRING_NUMBER(Int, ZYRDataType::INT)
            ZYR_SET_STRING_NUMBER(Long, ZYRDataType::LONG)
            ZYR_SET_STRING_OPTIONAL(Integer, ZYRDataType::INTEGER, ZYRNumberUtil::getInteger_s(text))
            ZYR_SET_STRING_OPTIONAL(Decimal, ZYRDataType::DECIMAL, ZYRNumberUtil::getDecimal_s(text))
            ZYR_SET_STRING_NUMBER(Float, ZYRDataType::FLOAT)
            ZYR_SET_STRING_NUMBER(Double, ZYRDataType::DOUBLE)
            ZYR_SET_STRING_OPTIONAL(Date, ZYRDataType::DATE,
                                    nullable ? ZYRDateUtil::getNullableDate_s(text) : ZYRDateUtil::getDate_s(text))
            ZYR_SET_STRING_OPTIONAL(Time, ZYRDataType::TIME,
                                    nullable ? ZYRTimeUtil::getNullableTime_s(text) : ZYRTimeUtil::getTime_s(text))
            ZYR_SET_STRING_OPTIONAL(
                DateTime, ZYRDataType::DATE_TIME,
                nullable ? ZYRDateTimeUtil::getNullableDateTime_s(text) : ZYRDateTimeUtil::getDateTime_s(text))
#undef ZYR_SET_STRING_OPTIONAL
#undef ZYR_SET_STRING_NUMBER
        default:
            // Objects, lists and big values arrive here, and their text is read as JSON. Null goes
            // through setAttributeObject, which also accepts the big types; setAttributeJson takes
            // only OBJECT and LIST and throws for the others.
            if (!text)
                setAttributeObject(id, nullptr);
            else
                setAttributeJson(id, ZYRJsonReader::read(*text));
            return;
    }
}

// An absent result stands for null. A plain scalar that is unset prints its zero value, so the two
// cases stay apart only for nullable attributes.
ZYRAbstractStructure::Text ZYRAbstractStructure::getAttributeValueToString(const ZYRAttributeMetaDataRBS& attribute) {
    const int32_t id = attribute.ident();
    const bool nullable = typeNullable(attribute);
    switch (codeOf(attribute)) {
        case ZYRDataType::OBJECT:
        case ZYRDataType::BIG_BINARY:
        case ZYRDataType::BIG_STRING:
            // Big values are not turned into text and their handle is not read, so no text here
            // does not mean that there is no content.
            if (attribute.isBigAttribute())
                return std::nullopt;
            return jsonText(getAttributeJson(id));
        case ZYRDataType::BOOLEAN: {
            if (!nullable)
                return ZYRStringUtil::toString_boolean(getAttributeBoolean(id));
            // The nullable getter returns a box, so the null test has to come before boolOf, which
            // would turn null into false.
            const auto value = getAttributeNullableBoolean(id);
            return value ? Text(ZYRStringUtil::toString_boolean(boolOf(value))) : std::nullopt;
        }
        case ZYRDataType::STRING:
            return nullable ? getAttributeNullableString(id) : Text(getAttributeString(id));
        case ZYRDataType::BINARY: {
            // Both branches are brought to one optional type, so the encoding below is written
            // once. An empty optional can come only from the nullable branch.
            const auto bytes =
                nullable ? getAttributeNullableBinary(id) : std::optional<Binary>(getAttributeBinary(id));
            return bytes ? Text(ZYRBase64Encoding::encode(*bytes)) : std::nullopt;
        }
        case ZYRDataType::CHAR:
            return nullable ? getAttributeNullableChar(id) : Text(std::u16string(1, getAttributeChar(id)));
        case ZYRDataType::BYTE:
        case ZYRDataType::SHORT:
        case ZYRDataType::INT:
        case ZYRDataType::LONG: {
            // The nullable forms share one path through getAttributeValue, whose nullable cases
            // keep the sign, so a byte -1 prints as -1. A plain byte must not take this path: it
            // would arrive as 255.
            if (nullable) {
                const auto value = getAttributeValue(attribute);
                return value ? Text(ZYRStringUtil::toString_long(ZYRNumberUtil::getLong_n(value))) : std::nullopt;
            }
            // The outer labels let four codes in, so the default here can only be LONG.
            switch (codeOf(attribute)) {
                case ZYRDataType::BYTE:
                    return ZYRStringUtil::toString_byte(getAttributeByte(id));
                case ZYRDataType::SHORT:
                    return ZYRStringUtil::toString_short(getAttributeShort(id));
                case ZYRDataType::INT:
                    return ZYRStringUtil::toString_int(getAttributeInt(id));
                default:
                    return ZYRStringUtil::toString_long(getAttributeLong(id));
            }
        }
        case ZYRDataType::INTEGER: {
            const auto value =
                nullable ? getAttributeNullableInteger(id) : std::optional<platform::Decimal>(getAttributeInteger(id));
            // Keeps a null from reaching toString_nullableInteger. A plain attribute always has a
            // value here, because its getter returns a Decimal.
            if (nullable && !value)
                return std::nullopt;
            return ZYRStringUtil::toString_nullableInteger(value);
        }
        case ZYRDataType::DECIMAL: {
            const auto value =
                nullable ? getAttributeNullableDecimal(id) : std::optional<platform::Decimal>(getAttributeDecimal(id));
            return value ? Text(ZYRStringUtil::toString_decimal(value)) : std::nullopt;
        }
        case ZYRDataType::FLOAT: {
            if (!nullable)
                return ZYRStringUtil::toString_float(getAttributeFloat(id));
            // The value comes back in a box and is unwrapped with the reader of the same type, so
            // it is printed with float precision, not as a double.
            const auto value = getAttributeNullableFloat(id);
            return value ? Text(ZYRStringUtil::toString_float(ZYRNumberUtil::getFloat_n(value))) : std::nullopt;
        }
        case ZYRDataType::DOUBLE: {
            if (!nullable)
                return ZYRStringUtil::toString_double(getAttributeDouble(id));
            const auto value = getAttributeNullableDouble(id);
            return value ? Text(ZYRStringUtil::toString_double(ZYRNumberUtil::getDouble_n(value))) : std::nullopt;
        }
        case ZYRDataType::DATE: {
            // std::optional around the plain value gives both branches the same type; an unset
            // plain date prints as the default platform::Date. Times and date-times below work
            // alike.
            const auto value = nullable ? getAttributeNullableDate(id) : std::optional(getAttributeDate(id));
            return value ? Text(ZYRDateUtil::toString(*value)) : std::nullopt;
        }
        case ZYRDataType::TIME: {
            const auto value = nullable ? getAttributeNullableTime(id) : std::optional(getAttributeTime(id));
            return value ? Text(ZYRTimeUtil::toString(*value)) : std::nullopt;
        }
        case ZYRDataType::DATE_TIME: {
            const auto value = nullable ? getAttributeNullableDateTime(id) : std::optional(getAttributeDateTime(id));
            return value ? Text(ZYRDateTimeUtil::toString(*value)) : std::nullopt;
        }
        default:
            // Lists end here and print as JSON. A code that is neither OBJECT nor LIST is refused
            // inside getAttributeJson, which throws.
            return jsonText(getAttributeJson(id));
    }
}

// The copying itself is left to the class delegate, with this object passed first and the other
// second. An object without metadata has no delegate either and throws here.
void ZYRAbstractStructure::copyAll(ZYRAbstractStructure& other) {
    const auto delegate = getClassDelegate();
    if (!delegate)
        throw ZYRPersistenceException(0, platform::format(u"copyAll: %@ has no class delegate", className()));
    delegate->copyAll(*this, other);
}

// Sets the attributes whose key occurs in the JSON and leaves the others as they are, so a partial
// object updates only part of the values. The ordinary setters are used, so real changes mark the
// object dirty. Without metadata nothing is read.
void ZYRAbstractStructure::readJson(const ZYRJsonObject& json) {
    if (!classMetaData_ || !classMetaData_->attributes())
        return;
    const auto& attributes = *classMetaData_->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        if (!attribute)
            continue;
        // JSON keys are the attributes' short names, not the names that toString() prints.
        // writeJson uses the same function, so the two agree.
        const std::u16string& key = keyOf(*attribute);
        // Separates a missing key from a null value: a missing one keeps the current value, while
        // a null one generally resets it.
        if (!json.containsKey(key))
            continue;
        const int32_t id = attribute->ident();
        // Associated objects are built by the delegate of the target entity, found through this
        // object's own delegate and its database delegate.
        if (attribute->isAssociation()) {
            const auto relation = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(attribute);
            const auto own = getClassDelegate();
            const auto dbDelegate = own ? own->dbDelegate() : nullptr;
            // If any link to the target delegate is missing, target is null and the association is
            // set to null below, even though the JSON has data under its key.
            const auto target = dbDelegate && relation && relation->inverseEntity()
                                    ? dbDelegate->getDelegate(*relation->inverseEntity())
                                    : nullptr;
            if (attribute->isList())
                setAttributeObject(id, target ? target->fromJsonArray(json.getArray(key)) : nullptr);
            else
                setAttributeObject(id, target ? target->fromJsonObject(json.getObject(key)) : nullptr);
            continue;
        }
        // Here the attribute's own flag counts, not the type's as in the boxed and text methods.
        const bool nullable = attribute->isNullable();
        switch (codeOf(*attribute)) {
            case ZYRDataType::OBJECT:
            case ZYRDataType::BIG_BINARY:
            case ZYRDataType::BIG_STRING:
                // Large values never come from JSON: they are streamed.
                if (!attribute->isBigAttribute())
                    setAttributeJson(id, json.getObject(key));
                break;
            case ZYRDataType::LIST:
                if (!attribute->isBigAttribute())
                    setAttributeJson(id, json.getArray(key));
                break;
            case ZYRDataType::BOOLEAN:
                if (nullable)
                    setAttributeNullableBoolean(id, json.getNullableBoolean(key));
                else
                    setAttributeBoolean(id, json.getBoolean(key));
                break;
// A value JSON may omit: an absent one is always stored as null.
#define ZYR_READ_JSON_OPTIONAL(Type, Code)              \
    case Code: {                                        \
        const auto value = json.getNullable##Type(key); \
        if (nullable || !value)                         \
            setAttributeNullable##Type(id, value);      \
        else                                            \
            setAttribute##Type(id, *value);             \
        break;                                          \
    }
// A number: an absent one is stored as zero unless the attribute is nullable.
#define ZYR_READ_JSON_NUMBER(Type, Code, Plain)                          \
    case Code:                                                           \
        if (nullable)                                                    \
            setAttributeNullable##Type(id, json.getNullable##Type(key)); \
        else                                                             \
            setAttribute##Type(id, Plain(json.getNullable##Type(key)));  \
        break;
// Takes the place of a number reader in the macro. The JSON getters for the two decimal types
// return an optional instead of a box, so the ZYRNumberUtil functions do not fit.
#define ZYR_DECIMAL_OR_ZERO(value) (value).value_or(platform::Decimal())
                // The key is known to be present, so no value here means a null in the JSON. That
                // makes even a plain string unset, whereas a plain number is set to zero.
                ZYR_READ_JSON_OPTIONAL(String, ZYRDataType::STRING)
                ZYR_READ_JSON_OPTIONAL(Binary, ZYRDataType::BINARY)
            case ZYRDataType::CHAR: {
                // Null or empty text leaves a plain character at its current value, unlike the
                // other plain types, which are reset. From a longer text only the first character
                // is taken.
                const auto value = json.getNullableChar(key);
                if (nullable)
                    setAttributeNullableChar(id, value);
                else if (value && !value->empty())
                    setAttributeChar(id, (*value)[0]);
                break;
            }
                ZYR_READ_JSON_NUMBER(Byte, ZYRDataType::BYTE, ZYRNumberUtil::getByte_n)
                ZYR_READ_JSON_NUMBER(Short, ZYRDataType::SHORT, ZYRNumberUtil::getShort_n)
                ZYR_READ_JSON_NUMBER(Int, ZYRDataType::INT, ZYRNumberUtil::getInt_n)
                ZYR_READ_JSON_NUMBER(Long, ZYRDataType::LONG, ZYRNumberUtil::getLong_n)
                ZYR_READ_JSON_NUMBER(Integer, ZYRDataType::INTEGER, ZYR_DECIMAL_OR_ZERO)
                ZYR_READ_JSON_NUMBER(Decimal, ZYRDataType::DECIMAL, ZYR_DECIMAL_OR_ZERO)
                ZYR_READ_JSON_NUMBER(Float, ZYRDataType::FLOAT, ZYRNumberUtil::getFloat_n)
                ZYR_READ_JSON_NUMBER(Double, ZYRDataType::DOUBLE, ZYRNumberUtil::getDouble_n)
                ZYR_READ_JSON_OPTIONAL(Date, ZYRDataType::DATE)
                ZYR_READ_JSON_OPTIONAL(Time, ZYRDataType::TIME)
                ZYR_READ_JSON_OPTIONAL(DateTime, ZYRDataType::DATE_TIME)
#undef ZYR_DECIMAL_OR_ZERO
#undef ZYR_READ_JSON_NUMBER
#undef ZYR_READ_JSON_OPTIONAL
            default:
                // Attributes read before this point keep their new values; nothing is rolled back.
                throw ZYRPersistenceException(kErrUnsupportedType, std::u16string(u"Unsupported type to read JSON."));
        }
    }
}

// Adds one entry per attribute under its short name and reads the values through the typed
// members. Entries already in the object come from the caller, so it can be filled in several
// steps. Without metadata nothing is added.
void ZYRAbstractStructure::writeJson(ZYRJsonObject& json, bool isOld) {
    (void)isOld;  // for subclasses
    if (!classMetaData_ || !classMetaData_->attributes())
        return;
    const auto& attributes = *classMetaData_->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        // Associations are left out here, although readJson accepts them.
        if (!attribute || attribute->isAssociation())
            continue;
        const std::u16string& key = keyOf(*attribute);
        const int32_t id = attribute->ident();
        const bool nullable = attribute->isNullable();
        switch (codeOf(*attribute)) {
            case ZYRDataType::OBJECT:
            case ZYRDataType::BIG_BINARY:
            case ZYRDataType::BIG_STRING:
                // Big values take a separate route, because getAttributeJson does not accept their
                // type codes and would throw.
                if (attribute->isBigAttribute())
                    writeJsonLargeValue(json, key, *attribute);
                else
                    json.add(key, getAttributeJson(id));
                break;
            case ZYRDataType::LIST:
                json.add(key, getAttributeJson(id));
                break;
#define ZYR_WRITE_JSON_CASE(Type, Code)                                  \
    case Code:                                                           \
        if (nullable)                                                    \
            json.setNullable##Type(key, getAttributeNullable##Type(id)); \
        else                                                             \
            json.set##Type(key, getAttribute##Type(id));                 \
        break;
                // Nullable attributes pass their null on to the JSON object. Plain ones write
                // their zero when unset, so after reading the JSON back an unset plain INT is a
                // stored 0.
                ZYR_WRITE_JSON_CASE(Boolean, ZYRDataType::BOOLEAN)
                ZYR_WRITE_JSON_CASE(String, ZYRDataType::STRING)
                ZYR_WRITE_JSON_CASE(Binary, ZYRDataType::BINARY)
                ZYR_WRITE_JSON_CASE(Char, ZYRDataType::CHAR)
                ZYR_WRITE_JSON_CASE(Byte, ZYRDataType::BYTE)
                ZYR_WRITE_JSON_CASE(Short, ZYRDataType::SHORT)
                ZYR_WRITE_JSON_CASE(Int, ZYRDataType::INT)
                ZYR_WRITE_JSON_CASE(Long, ZYRDataType::LONG)
                ZYR_WRITE_JSON_CASE(Integer, ZYRDataType::INTEGER)
                ZYR_WRITE_JSON_CASE(Decimal, ZYRDataType::DECIMAL)
                ZYR_WRITE_JSON_CASE(Float, ZYRDataType::FLOAT)
                ZYR_WRITE_JSON_CASE(Double, ZYRDataType::DOUBLE)
                ZYR_WRITE_JSON_CASE(Date, ZYRDataType::DATE)
                ZYR_WRITE_JSON_CASE(Time, ZYRDataType::TIME)
                ZYR_WRITE_JSON_CASE(DateTime, ZYRDataType::DATE_TIME)
#undef ZYR_WRITE_JSON_CASE
            default:
                // The object passed in already holds the attributes written so far when this is
                // thrown.
                throw ZYRPersistenceException(kErrUnsupportedType, std::u16string(u"unsupported type to write JSON."));
        }
    }
    // The earlier state goes in as a nested object under "old", through the same method with isOld
    // set, so that an override can tell the two apart. It is omitted when oldValueForJson() has
    // nothing to give.
    if (classMetaData_->useOldValue()) {
        if (const auto old = oldValueForJson()) {
            auto oldJson = ZYRJsonObject::getInstance();
            old->writeJson(*oldJson, true);
            json.setObject(u"old", oldJson);
        }
    }
    // Adds the class name under "?" when a superclass is defined, so the output tells which class
    // wrote it. readJson does not look for this entry.
    if (classMetaData_->superClassDefined())
        json.setString(u"?", classMetaData_->name());
}

void ZYRAbstractStructure::writeJsonLargeValue(ZYRJsonObject& json, const std::u16string& key,
                                               const ZYRAttributeMetaDataRBS& attribute) {
    // A large value goes in as its handle; the record writer streams the content. An object that has no handle
    // (never saved) shows null.
    const auto handle = getAttributeValue(attribute);
    // The casts select the JSON setter by the kind of handle. A null handle fails both of them and
    // is added as null in the last branch, so the key is written either way.
    if (auto text = std::dynamic_pointer_cast<ZYRBigString>(handle))
        json_big::setBigString(json, key, std::move(text));
    else if (auto bytes = std::dynamic_pointer_cast<ZYRBigBinary>(handle))
        json_big::setBigBinary(json, key, std::move(bytes));
    else
        json.add(key, handle);
}

// Writes nothing: in this class associations do not appear in the JSON.
void ZYRAbstractStructure::writeJsonAssociation(ZYRJsonObject& json, const ZYRAttributeMetaDataRBS& attribute) {
    (void)json;
    (void)attribute;
}

// There are no operations at this level, so every name throws, whatever the arguments are.
platform::ObjectPtr ZYRAbstractStructure::invokeOperation(std::u16string_view name, const platform::ObjectPtr& args) {
    (void)name;
    (void)args;
    throw ZYRNoSuchOperationException::withDefaultCode();
}

}  // namespace objectlayer
