// ECDoubleList<T>: a doubly linked list with a cursor and an in-place insertion sort. Elements are copied in; the
// sort relinks nodes and copies no element. Pointers to elements stay valid until their element is removed. One
// thread at a time.
#pragma once

#include <iterator>
#include <list>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/MessagingTypes.h"

template <typename T>
class ECDoubleList {
  public:
    ECDoubleList() = default;
    ECDoubleList(const ECDoubleList&) = delete;
    ECDoubleList& operator=(const ECDoubleList&) = delete;

    // Each insertion: 0, or -500 (assertion "pnew", the list unchanged) when the node cannot be had.
    // Appends; the cursor does not move.
    ETINT32 AddLast(const T& x) { return link(items_.end(), x, false); }
    // Before the cursor (the head without one); the cursor moves to the new element.
    ETINT32 InsertBefore(const T& x) {
        if (cursor_ == items_.end())
            cursor_ = items_.begin();
        return link(cursor_, x, true);
    }
    // After the cursor (at the tail without one); the cursor moves to the new element.
    ETINT32 InsertAfter(const T& x) {
        if (cursor_ == items_.end() || std::next(cursor_) == items_.end())
            return link(items_.end(), x, true);
        return link(std::next(cursor_), x, true);
    }
    // At position i (the end when i is at or past the count); the cursor stays where it was.
    ETINT32 InsertAt(ETINT32 i, const T& x) {
        auto at = i >= 0 && i < GetLength() ? std::next(items_.begin(), i) : items_.end();
        return link(at, x, false);
    }
    // -5 without a cursor; the cursor moves to the following element.
    ETINT32 RemoveCur() {
        if (cursor_ == items_.end())
            return ERR_NoCurrent;
        cursor_ = items_.erase(cursor_);
        return ERR_Success;
    }
    // An index at or past the count removes nothing; a cursor on the removed element is cleared.
    ETINT32 RemoveAt(ETINT32 i) {
        if (i < 0 || i >= GetLength())
            return ERR_Success;
        auto at = std::next(items_.begin(), i);
        if (at == cursor_)
            cursor_ = items_.end();
        items_.erase(at);
        return ERR_Success;
    }
    ETINT32 RemoveAll() {
        items_.clear();
        cursor_ = items_.end();
        return ERR_Success;
    }

    // The element at index i, null (with an assertion) outside 0..count-1.
    const T* operator[](ETINT32 i) const {
        if (!qdipAssert(i >= 0 && i < GetLength(), "nIndex>=0 && nIndex<count", __PRETTY_FUNCTION__, __FILE__,
                        __LINE__))
            return nullptr;
        return &*std::next(items_.begin(), i);
    }

    // The element at index i, walking from the nearer end; null outside 0..count-1.
    T* GetAt(ETINT32 i) {
        ETINT32 count = GetLength();
        if (i < 0 || i >= count)
            return nullptr;
        if (i <= count / 2)
            return &*std::next(items_.begin(), i);
        return &*std::prev(items_.end(), count - i);
    }

    T* GetFirst() {
        cursor_ = items_.begin();
        return current();
    }
    T* GetNext() {
        if (cursor_ == items_.end())
            return nullptr;
        ++cursor_;
        return current();
    }
    T* GetCur() { return current(); }
    ETINT32 MoveLast() {
        cursor_ = items_.empty() ? items_.end() : std::prev(items_.end());
        return ERR_Success;
    }
    T* GetLast() {
        (void)MoveLast();
        return current();
    }
    ETINT32 GetLength() const { return static_cast<ETINT32>(items_.size()); }

    // Ascending insertion sort on the links: an element not less than the last placed one is appended, any other
    // goes before the first placed element that is not less than it (so before equal ones). The cursor stays on
    // its element.
    void Sort() {
        if (items_.size() < 2)
            return;
        auto sortedEnd = std::next(items_.begin());  // [begin, sortedEnd) is sorted
        while (sortedEnd != items_.end()) {
            auto node = sortedEnd++;
            if (!(*node < *std::prev(node)))
                continue;  // stays where it is: appended to the sorted part
            auto at = items_.begin();
            while (*at < *node)
                ++at;
            items_.splice(at, items_, node);
        }
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    // Links a new node holding x before `at`, moving the cursor to it when asked.
    ETINT32 link(typename std::list<T>::iterator at, const T& x, bool moveCursor) {
        std::list<T> node = TryMakeNode(x);
        if (!qdipAssert(!node.empty(), "pnew", __PRETTY_FUNCTION__, __FILE__, __LINE__))
            return ERR_OutOfMemory;
        auto fresh = node.begin();
        items_.splice(at, node);
        if (moveCursor)
            cursor_ = fresh;
        return ERR_Success;
    }
    T* current() { return cursor_ == items_.end() ? nullptr : &*cursor_; }

    std::list<T> items_;
    typename std::list<T>::iterator cursor_ = items_.end();
};
