// ECList<T>: the common library's list with a cursor. Elements are copied in. GetFirst / GetNext / GetLast move
// the cursor and return a pointer to the element there (null at the end, which also clears the cursor). Pointers
// stay valid until their element is removed. One thread at a time.
#pragma once

#include <iterator>
#include <list>

#include "messaging/common/MessagingTypes.h"

template <typename T>
class ECList {
  public:
    ECList() = default;
    // A copy has the same elements, and its cursor on the copy of the source's cursor element (none without one).
    ECList(const ECList& other) : items_(other.items_), cursor_(cursorLike(other)) {}
    ECList& operator=(const ECList& other) {
        if (this != &other) {
            items_ = other.items_;
            cursor_ = cursorLike(other);
        }
        return *this;
    }

    ETINT32 AddFirst(const T& x) {
        items_.push_front(x);
        return ERR_Success;
    }
    // Appends; the cursor does not move.
    ETINT32 AddLast(const T& x) {
        items_.push_back(x);
        return ERR_Success;
    }
    // After the cursor (the head without one; AddFirst on an empty list); the cursor moves to the new element.
    ETINT32 InsertAfter(const T& x) {
        if (items_.empty()) {
            items_.push_front(x);
            return ERR_Success;
        }
        if (cursor_ == items_.end())
            cursor_ = items_.begin();
        cursor_ = items_.insert(std::next(cursor_), x);
        return ERR_Success;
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
    T* current() { return cursor_ == items_.end() ? nullptr : &*cursor_; }
    // The position in this list's (already copied) elements that matches the cursor of `source`.
    typename std::list<T>::iterator cursorLike(const ECList& source) {
        if (source.cursor_ == source.items_.end())
            return items_.end();
        typename std::list<T>::const_iterator sourceCursor = source.cursor_;
        return std::next(items_.begin(), std::distance(source.items_.cbegin(), sourceCursor));
    }

    std::list<T> items_;
    typename std::list<T>::iterator cursor_ = items_.end();
};
