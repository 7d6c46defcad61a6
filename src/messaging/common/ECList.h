// ECList<T>: the common library's list with a cursor. Elements are copied in. GetFirst / GetNext / GetLast move
// the cursor and return a pointer to the element there (null at the end, which also clears the cursor). Pointers
// stay valid until their element is removed. One thread at a time.
#pragma once

#include <iterator>
#include <list>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/MessagingTypes.h"

template <typename T>
class ECList {
  public:
    ECList() = default;
    // A copy has the same elements, and its cursor on the copy of the source's cursor element (none without one).
    // When a node cannot be had the copy stops there, after the assertion "EVFALSE" (no cursor then, unless its
    // element was copied already).
    ECList(const ECList& other) { copyFrom(other); }
    ECList& operator=(const ECList& other) {
        if (this != &other) {
            (void)RemoveAll();
            copyFrom(other);
        }
        return *this;
    }

    // Each insertion: 0, or -500 (assertion "pnew", the list unchanged) when the node cannot be had.
    ETINT32 AddFirst(const T& x) { return link(items_.begin(), x, false); }
    // Appends; the cursor does not move.
    ETINT32 AddLast(const T& x) { return link(items_.end(), x, false); }
    // After the cursor (the head without one; AddFirst on an empty list); the cursor moves to the new element.
    ETINT32 InsertAfter(const T& x) {
        if (items_.empty())
            return AddFirst(x);
        if (cursor_ == items_.end())
            cursor_ = items_.begin();
        return link(std::next(cursor_), x, true);
    }
    ETINT32 RemoveFirst() {
        if (items_.empty())
            return ERR_Success;
        if (cursor_ == items_.begin())
            ++cursor_;
        items_.pop_front();
        return ERR_Success;
    }
    ETINT32 RemoveAll() {
        items_.clear();
        cursor_ = items_.end();
        return ERR_Success;
    }

    T* GetFirst() {
        cursor_ = items_.begin();
        return current();
    }
    T* GetNext() {
        if (cursor_ != items_.end())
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

    // Plain iteration for C++ callers.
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
    // The position in this list's (already copied) elements that matches the cursor of `source`.
    void copyFrom(const ECList& source) {
        cursor_ = items_.end();
        for (auto from = source.items_.begin(); from != source.items_.end(); ++from) {
            std::list<T> node = TryMakeNode(*from);
            if (!qdipAssert(!node.empty(), "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__))
                return;
            auto fresh = node.begin();
            items_.splice(items_.end(), node);
            if (from == typename std::list<T>::const_iterator(source.cursor_))
                cursor_ = fresh;
        }
    }

    std::list<T> items_;
    typename std::list<T>::iterator cursor_ = items_.end();
};
