// ZYRJsonArray: a JSON array, a ZYRArrayList of JSON values; a null element is the list's null marker and reads
// back as nullptr.
//
// Typed access (see ZYRJsonValue): get<Type>(index), getNullable<Type>(index), add<Type>(value),
// addNullable<Type>(value) for every scalar type, plus getArray / getObject (index) and addArray. A JSON object is
// appended with add() or the inherited addObject(). Note that getObject(index) here is the typed JSON getter: it
// hides ZYRArrayList::getObject. An index outside the array throws RangeException; an adder converts before it
// appends, so a failed adder leaves the array unchanged.
//
// Ownership: the array shares its elements. Threads: not synchronised; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/util/ZYRArrayList.h"

namespace objectlayer {

class ZYRJsonObject;

class ZYRJsonArray : public ZYRArrayList {
  public:
    ZYRJsonArray() = default;
    explicit ZYRJsonArray(int32_t capacity) : ZYRArrayList(capacity) {}
    // Over the given backing array, which must hold null markers, never nullptr, for null elements.
    explicit ZYRJsonArray(std::shared_ptr<platform::ArrayBox> array) : ZYRArrayList(std::move(array)) {}
    static std::shared_ptr<ZYRJsonArray> getInstance() { return std::make_shared<ZYRJsonArray>(); }
    static std::shared_ptr<ZYRJsonArray> listWithCapacity(int32_t capacity) {
        return std::make_shared<ZYRJsonArray>(capacity);
    }

    // Appends; nullptr and the ZYRNull marker append a null element.
    void addObject(platform::ObjectPtr value) override;
    void add(platform::ObjectPtr value) { addObject(std::move(value)); }
    ZYRJsonArray& addThis(platform::ObjectPtr value) {
        addObject(std::move(value));
        return *this;
    }
    // Appends and returns the new size.
    int32_t push(platform::ObjectPtr value) {
        addObject(std::move(value));
        return size();
    }
    platform::ObjectPtr item(int32_t index) const { return objectAtIndex(index); }
    // Removes the last element and returns it (nullptr for a null element). RangeException on an empty array.
    platform::ObjectPtr pop();
    // Whether this very value (JSON values equal only themselves) is an element; nullptr is never found.
    bool contains(const platform::ObjectPtr& value) const { return value && indexOfObject(value) != -1; }
    // A new array of the elements from start up to, not including, end, clipped to the size.
    std::shared_ptr<ZYRJsonArray> slice(int32_t start, int32_t end) const;

#define ZYR_JSON_ARRAY_ACCESSORS(Type, In, Out, NIn, NOut)         \
    Out get##Type(int32_t index) const {                           \
        return ZYRJsonValue::get##Type(elementRef(index));         \
    }                                                              \
    NOut getNullable##Type(int32_t index) const {                  \
        return ZYRJsonValue::getNullable##Type(elementRef(index)); \
    }                                                              \
    void add##Type(In value) {                                     \
        addObject(ZYRJsonValue::from##Type(value));                \
    }                                                              \
    void addNullable##Type(NIn value) {                            \
        addObject(ZYRJsonValue::fromNullable##Type(value));        \
    }
    ZYR_JSON_SCALAR_TYPES(ZYR_JSON_ARRAY_ACCESSORS)
#undef ZYR_JSON_ARRAY_ACCESSORS

    std::shared_ptr<ZYRJsonArray> getArray(int32_t index) const {
        return ZYRJsonValue::getArray(elementRef(index));
    }
    std::shared_ptr<ZYRJsonObject> getObject(int32_t index) const {
        return ZYRJsonValue::getObject(elementRef(index));
    }
    void addArray(const std::shared_ptr<ZYRJsonArray>& value) {
        addObject(ZYRJsonValue::fromArray(value));
    }

    // The compact JSON text.
    std::u16string toString() const override;

  private:
    // The stored element (the null marker for a null element); RangeException outside 0..size()-1.
    const platform::ObjectPtr& elementRef(int32_t index) const {
        checkIndex(index, array()->size());
        return array()->items()[static_cast<std::size_t>(index)];
    }
};

}  // namespace objectlayer
