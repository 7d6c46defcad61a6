// ZYRTypedList: the one template behind the object layer's 31 typed lists (ZYRObjectList, ZYRStringList, ZYRIntList,
// ZYRNullableIntList ...), each a thin final class over ZYRTypedList<Self, Items>.
//
// Items describes one element type: Element (what the typed operations take and return), store() (the form kept in
// the inherited backing array: a box, or the argument unchanged) and load() (the element read back from a stored
// item; an absent item arrives as nullptr). Every typed operation goes through the inherited ZYRArrayList
// operations, so absent items, equality, indexes and RangeException are those of ZYRArrayList.
//
// Ownership: factories return new lists owned by the caller. Threads: no lock; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/util/ZYRArrayList.h"

namespace objectlayer {

template <class Self, class Items>
class ZYRTypedList : public ZYRArrayList {
  public:
    using Element = typename Items::Element;
    using ItemTraits = Items;
    // The type code (as ZYRDataType) of the elements, and whether the list is a nullable member.
    static constexpr int32_t kTypeCode = Items::kTypeCode;
    static constexpr bool kNullable = Items::kNullable;

    ZYRTypedList() = default;
    // The capacity is a size hint only.
    explicit ZYRTypedList(int32_t capacity) : ZYRArrayList(capacity) {}

    // New empty lists of exactly this member.
    static std::shared_ptr<Self> getInstance() { return std::make_shared<Self>(); }
    static std::shared_ptr<Self> newInstance() { return getInstance(); }
    static std::shared_ptr<Self> listWithCapacity(int32_t capacity) { return std::make_shared<Self>(capacity); }

    // Appends the element in its stored form.
    void add(const Element& element) { addObject(Items::store(element)); }
    // Whether an item equals the element in its stored form.
    bool contains(const Element& element) const { return indexOf(element) != -1; }
    // First index of an item equal to the element in its stored form, -1 if none.
    int32_t indexOf(const Element& element) const { return indexOfObject(Items::store(element)); }
    // The item at the index, unboxed. RangeException outside 0..size()-1.
    Element item(int32_t index) const { return Items::load(objectAtIndex(index)); }
    // Replaces the item at the index (element first, index second). RangeException outside 0..size()-1.
    void setItemAt(const Element& element, int32_t index) { setObjectAt(Items::store(element), index); }
    // Inserts before the index, or appends at index == size(). RangeException outside 0..size().
    void insertItemAt(const Element& element, int32_t index) { insertObjectAt(Items::store(element), index); }
    void removeItemAt(int32_t index) { removeObjectAt(index); }
    // Removes the first equal item; false, with nothing changed, when there is none.
    bool removeItem(const Element& element) { return removeObject(Items::store(element)); }
    bool remove(const Element& element) { return removeItem(element); }
    // add(), then the list itself, for chaining: list->addThis(a).addThis(b).
    Self& addThis(const Element& element) {
        add(element);
        return static_cast<Self&>(*this);
    }
    // add(), then the new length.
    int32_t push(const Element& element) {
        add(element);
        return size();
    }
    // Reads the last item with item(), removes it and returns it. On an empty list RangeException, nothing removed.
    Element pop() {
        const int32_t last = size() - 1;
        Element value = item(last);
        removeItemAt(last);
        return value;
    }
    // A new list of this member with the items from start up to, not including, end, clipped to the length, in
    // their stored form. Any pair of bounds is safe: slice(INT_MIN, INT_MAX) copies the whole list.
    std::shared_ptr<Self> slice(int32_t start, int32_t end) const {
        auto result = listWithCapacity(sliceLength(size(), start, end));
        result->addSlice(*this, start, end);
        return result;
    }
};

// Declares a typed list class with nothing of its own beyond the template.
#define ZYR_TYPED_LIST_CLASS(Name, Items)                 \
    class Name final : public ZYRTypedList<Name, Items> { \
      public:                                             \
        using ZYRTypedList<Name, Items>::ZYRTypedList;    \
    }

}  // namespace objectlayer
