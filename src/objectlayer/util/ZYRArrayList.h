// ZYRArrayList: the ordered list on which every list of the object layer is built.
//
// Items are shared objects (platform::ObjectPtr); an absent item (nullptr) is stored as the platform's null marker
// (platform::NullBox::null()) and every indexed read turns the marker back into nullptr. Indexes and counts are
// signed 32-bit; -1 means "not found". Equality of items is platform::isEqual (value equality of boxes, identity of
// other objects; the null marker equals only itself).
//
// Subclasses (typed lists, JSON arrays, result sets, request queues) may override the virtual operations; the
// operations documented as "through the receiver" call them, so an override changes those too.
//
// Errors: an index out of range throws platform::Exception named "RangeException" and leaves the list unchanged.
// Threads: no lock; one thread at a time, or shared read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRArrayList : public platform::Object {
  public:
    // init: an empty list with a new backing array.
    ZYRArrayList();
    // initWithCapacity: the capacity is a size hint only; a negative one counts as 0.
    explicit ZYRArrayList(int32_t capacity);
    // A list over the given backing array (nullptr gives a new empty one), as setArray() would share it.
    explicit ZYRArrayList(std::shared_ptr<platform::ArrayBox> array);
    ~ZYRArrayList() override;

    static std::shared_ptr<ZYRArrayList> getInstance() { return std::make_shared<ZYRArrayList>(); }
    static std::shared_ptr<ZYRArrayList> listWithCapacity(int32_t capacity) {
        return std::make_shared<ZYRArrayList>(capacity);
    }

    // The live backing array (null markers in place of absent items): changing it changes the list.
    const std::shared_ptr<platform::ArrayBox>& array() const { return array_; }
    // Shares the given array (nullptr gives a new empty one); later changes by its owner are seen by the list.
    void setArray(std::shared_ptr<platform::ArrayBox> array);

    // Number of items, absent ones included.
    int32_t length() const;
    virtual int32_t size() const;

    // The item at the index; nullptr for an absent item. Throws RangeException outside 0..size()-1.
    virtual platform::ObjectPtr objectAtIndex(int32_t index) const;
    // objectAtIndex through the receiver.
    platform::ObjectPtr getObject(int32_t index) const { return objectAtIndex(index); }
    // First index of an item equal to the object, or -1. For nullptr: the first absent item, found through the
    // receiver's size() and objectAtIndex().
    virtual int32_t indexOfObject(const platform::ObjectPtr& object) const;
    // indexOfObject through the receiver is not -1.
    bool containsObject(const platform::ObjectPtr& object) const { return indexOfObject(object) != -1; }

    // "[a, null, 1]": the items' toString_object texts between brackets, separated by ", ".
    virtual std::u16string toString() const;
    std::u16string description() const override { return toString(); }

    // Appends; nullptr appends the null marker.
    virtual void addObject(platform::ObjectPtr object);
    // Replaces the item at the index (0..size()-1).
    void setObjectAt(platform::ObjectPtr object, int32_t index);
    // Inserts before the index, or appends when the index equals the length (0..size()).
    void insertObjectAt(platform::ObjectPtr object, int32_t index);
    // Removes the item at the index (0..size()-1); later items move down.
    virtual void removeObjectAt(int32_t index);
    // Removes the first item equal to the object (indexOfObject and removeObjectAt through the receiver);
    // false, with nothing changed, when there is none.
    bool removeObject(const platform::ObjectPtr& object);
    virtual void clear();
    // Appends the source's items from start up to, not including, end, read with the source's size() and
    // objectAtIndex() and appended with the receiver's addObject(). Bounds are clamped: a negative start counts as
    // 0, an end beyond the source stops at its end, and an empty or inverted range appends nothing.
    void addSlice(const ZYRArrayList& source, int32_t start, int32_t end);
    // How many items addSlice() copies from start to end out of `length` items: the range clamped to 0..length and
    // worked out in 64 bits, so that no pair of bounds overflows or reserves more than the source holds.
    static int32_t sliceLength(int32_t length, int32_t start, int32_t end);
    // Reverses the order; the list gets a new backing array (one obtained earlier keeps the old order).
    void reverse();

    // Walks the stored references in order (the null marker itself for an absent item). The walk re-reads the
    // length at every step, so changing the list while walking it never reads beyond the end.
    class Iterator {
      public:
        Iterator(const ZYRArrayList* list, std::size_t index) : list_(list), index_(index) {}
        platform::ObjectPtr operator*() const;
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator&) const;

      private:
        const ZYRArrayList* list_;
        std::size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, 0); }

  protected:
    // Throws RangeException unless 0 <= index < limit.
    static void checkIndex(int32_t index, std::size_t limit);

  private:
    std::shared_ptr<platform::ArrayBox> array_;
};

}  // namespace objectlayer
