/*
 * Converts typed data values to and from JSON objects that hold a type letter and the value. The
 * table ZYR_DATA_VALUE_TYPES is expanded into the cases of three switches: writeJson and readJson
 * choose by type code, fromJsonObject by letter. fromJsonObject creates the letter's class and
 * passes the new instance to readJson, and the array functions apply the single-value ones item by
 * item. No state is kept between calls.
 */
#include "objectlayer/json/ZYRDataValueJson.h"

#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

namespace {

constexpr char16_t kLetterKey[] = u"?";
constexpr char16_t kValueKey[] = u"=";

}  // namespace

// A value whose code is known but whose class fails the cast gives an empty object, as an unknown
// code does; fromJsonObject refuses such an object because it has no letter.
std::shared_ptr<ZYRJsonObject> ZYRDataValueJson::writeJson(const ZYRDataValue& value, bool) {
    auto object = ZYRJsonObject::getInstance();
    object->reserve(2);
    switch (value.typeCode()) {
#define ZYR_WRITE_VALUE(Word, Code, Letter, V, NIn, NOut)                    \
    case Code: {                                                             \
        const auto* typed = dynamic_cast<const ZYR##Word##Value*>(&value);   \
        if (!typed)                                                          \
            break;                                                           \
        /* converted first, so that a failure leaves nothing half written */ \
        platform::ObjectPtr json = ZYRJsonValue::from##Word(typed->value()); \
        object->setString(kLetterKey, std::u16string(1, Letter));            \
        object->add(kValueKey, std::move(json));                             \
        break;                                                               \
    }
        // Codes must differ between table rows, and so must letters in fromJsonObject, because
        // duplicate case labels do not compile.
        ZYR_DATA_VALUE_TYPES(ZYR_WRITE_VALUE)
#undef ZYR_WRITE_VALUE
        default:
            break;  // not a value class of this layer: an empty object
    }
    return object;
}

void ZYRDataValueJson::readJson(ZYRDataValue& value, const ZYRJsonObject& object, bool) {
    // An absent member returns before the typed getter runs, so the value stays as it was; a null
    // member passes this test and fails in the getter.
    if (!object.containsKey(kValueKey))
        return;
    switch (value.typeCode()) {
#define ZYR_READ_VALUE(Word, Code, Letter, V, NIn, NOut)             \
    case Code:                                                       \
        if (auto* typed = dynamic_cast<ZYR##Word##Value*>(&value)) { \
            typed->setValue(object.get##Word(kValueKey));            \
        }                                                            \
        break;
        ZYR_DATA_VALUE_TYPES(ZYR_READ_VALUE)
#undef ZYR_READ_VALUE
        default:
            break;
    }
}

std::shared_ptr<ZYRDataValue> ZYRDataValueJson::fromJsonObject(const std::shared_ptr<ZYRJsonObject>& object,
                                                               bool flag) {
    if (!object)
        return nullptr;
    // Read as nullable so that an absent or null letter ends in the 2002 exception below, not in a
    // missing-value failure.
    const std::optional<std::u16string> letter = object->getNullableString(kLetterKey);
    // An empty text has no first unit to switch on, and a longer one such as "NN" must not pass
    // for "N".
    if (letter && letter->size() == 1) {
        switch ((*letter)[0]) {
#define ZYR_VALUE_OF_LETTER(Word, Code, Letter, V, NIn, NOut) \
    case Letter: {                                            \
        auto value = ZYR##Word##Value::getInstance();         \
        readJson(*value, *object, flag);                      \
        return value;                                         \
    }
            ZYR_DATA_VALUE_TYPES(ZYR_VALUE_OF_LETTER)
#undef ZYR_VALUE_OF_LETTER
            default:
                break;
        }
    }
    throw ZYRAbstractOperationException::abstractOperationExceptionWithErrorCode(2002, u"unknown type");
}

std::shared_ptr<ZYRJsonObject> ZYRDataValueJson::toJsonObject(const std::shared_ptr<ZYRDataValue>& value, bool flag) {
    return value ? writeJson(*value, flag) : nullptr;
}

std::shared_ptr<ZYRDataValueList> ZYRDataValueJson::fromJsonArray(const std::shared_ptr<ZYRJsonArray>& array,
                                                                  bool flag) {
    if (!array)
        return nullptr;
    const int32_t n = array->size();
    auto list = ZYRDataValueList::listWithCapacity(n);
    // One element that cannot be read throws out of the loop, and the partly filled list is
    // dropped with it.
    for (int32_t i = 0; i < n; ++i)
        list->add(fromJsonObject(array->getObject(i), flag));
    return list;
}

std::shared_ptr<ZYRJsonArray> ZYRDataValueJson::toJsonArray(const std::shared_ptr<ZYRDataValueList>& list, bool flag) {
    if (!list)
        return nullptr;
    const int32_t n = list->size();
    auto array = ZYRJsonArray::listWithCapacity(n);
    for (int32_t i = 0; i < n; ++i)
        array->add(toJsonObject(list->item(i), flag));
    return array;
}

}  // namespace objectlayer
