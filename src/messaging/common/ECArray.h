// ECArray<T>: the messaging layer's growable array. Storage grows by doubling on appends and access past the end;
// an explicit SetLength allocates exactly; InsertAt always reallocates to the exact new length. Elements are
// copied in and out (T must be default-constructible and copy-assignable). One thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/MessagingTypes.h"

template <typename T>
class ECArray {
  public:
    ECArray() = default;
    explicit ECArray(ETINT32 n) { (void)SetLength(n, false); }
    ECArray(ETINT32 n, const T* source) {
        if (SetLength(n, false) == ERR_Success && source != nullptr)
            std::copy(source, source + n, data_.get());
    }
    ECArray(const ECArray& other) { *this = other; }
    ECArray& operator=(const ECArray& other) {
        if (this != &other) {
            RemoveAll();
            (void)InsertAt(0, other);
        }
        return *this;
    }
    ECArray(ECArray&& other) noexcept
        : data_(std::move(other.data_)), length_(other.length_), capacity_(other.capacity_) {
        other.length_ = other.capacity_ = 0;
    }
    ECArray& operator=(ECArray&& other) noexcept {
        data_ = std::move(other.data_);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    // Sets the length; see the class comment for the capacity. -500 when the storage cannot be had (nothing
    // changes then).
    [[nodiscard]] ETINT32 SetLength(ETINT32 size, ETBOOLEAN grow) {
        if (!QDAssertFunc(size >= 0))
            return ERR_Failure;
        if (size == capacity_) {
            length_ = size;
            return ERR_Success;
        }
        ETINT32 capacity = size;
        if (size > capacity_ && grow && capacity_ > size / 2)
            capacity = capacity_ * 2;
        if (capacity == 0) {
            data_.reset();
            length_ = capacity_ = 0;
            return ERR_Success;
        }
        std::unique_ptr<T[]> fresh = TryAllocateArray<T>(static_cast<size_t>(capacity));
        if (!qdipAssert(fresh != nullptr, "pnew", __PRETTY_FUNCTION__, __FILE__, __LINE__))
            return ERR_OutOfMemory;
        ETINT32 keep = std::min(length_, size);
        std::copy(data_.get(), data_.get() + keep, fresh.get());
        data_ = std::move(fresh);
        capacity_ = capacity;
        length_ = size;
        return ERR_Success;
    }

    ETINT32 GetLength() const { return length_; }
    T* GetRawBufferPtr() { return data_.get(); }
    const T* GetRawBufferPtr() const { return data_.get(); }

    // Element i, extending the array when i is at or past the end.
    T& GetAt(ETINT32 i) {
        if (i >= length_) {
            if (i < capacity_) {
                length_ = i + 1;
            } else if (SetLength(i + 1, true) != ERR_Success) {
                // No storage for it (asserted by SetLength): a scratch element instead of a write past the end.
                static thread_local T scratch{};
                scratch = T();
                return scratch;
            }
        }
        return data_[static_cast<size_t>(i)];
    }
    T& operator[](ETINT32 i) { return GetAt(i); }
    // Read-only access within the length (no extension of a const array).
    const T& operator[](ETINT32 i) const { return data_[static_cast<size_t>(i)]; }

    [[nodiscard]] ETINT32 SetAt(ETINT32 i, const T* source, ETINT32 n) {
        if (i < 0 || n < 0)
            return ERR_Failure;
        ETINT32 end = i + n;
        if (end > capacity_) {
            if (ETINT32 rc = SetLength(end, true); rc != ERR_Success)
                return rc;
        } else if (end > length_) {
            length_ = end;
        }
        std::copy(source, source + n, data_.get() + i);
        return ERR_Success;
    }
    ETINT32 Add(const T& x) { return SetAt(length_, &x, 1); }
    // Copies n elements by assignment from source[sourceIndex..] to destination[destinationIndex..] (nothing for
    // n < 1); both ranges lie within their storage. 0.
    static ETINT32 SetAt(T* destination, ETINT32 destinationIndex, const T* source, ETINT32 sourceIndex,
                         ETINT32 n) {
        if (n < 1 || destination == nullptr || source == nullptr)
            return ERR_Success;
        std::copy(source + sourceIndex, source + sourceIndex + n, destination + destinationIndex);
        return ERR_Success;
    }

    ETINT32 InsertAt(ETINT32 i, const T* source, ETINT32 n) {
        if (n < 1)
            return ERR_Success;
        if (i < 0)
            return ERR_Failure;
        // The new length must be an ETINT32 (and the sum must not overflow on the way).
        if (std::max(i, length_) > std::numeric_limits<ETINT32>::max() - n)
            return ERR_OutOfMemory;
        const ETINT32 length = std::max(i, length_) + n;
        std::unique_ptr<T[]> fresh = TryAllocateArray<T>(static_cast<size_t>(length));
        if (!qdipAssert(fresh != nullptr, "parray", __PRETTY_FUNCTION__, __FILE__, __LINE__))
            return ERR_OutOfMemory;
        const ETINT32 before = std::min(i, length_);
        if (before > 0)
            std::copy(data_.get(), data_.get() + before, fresh.get());
        if (i < length_)
            std::copy(data_.get() + i, data_.get() + length_, fresh.get() + i + n);
        if (source != nullptr)
            std::copy(source, source + n, fresh.get() + i);
        data_ = std::move(fresh);
        length_ = capacity_ = length;
        return ERR_Success;
    }
    // n copies of one value.
    ETINT32 InsertAt(ETINT32 i, const T& value, ETINT32 n) {
        if (ETINT32 rc = InsertAt(i, static_cast<const T*>(nullptr), n); rc != ERR_Success || n < 1)
            return rc;
        std::fill(data_.get() + i, data_.get() + i + n, value);
        return ERR_Success;
    }
    ETINT32 InsertAt(ETINT32 i, const ECArray& other) {
        if (&other == this) {
            ECArray copy(other);
            return InsertAt(i, copy.data_.get(), copy.length_);
        }
        return InsertAt(i, other.data_.get(), other.length_);
    }

    ETINT32 RemoveAll() {
        data_.reset();
        length_ = capacity_ = 0;
        return ERR_Success;
    }

    bool operator==(const ECArray& other) const {
        if (this == &other)
            return true;
        if (length_ != other.length_)
            return false;
        return std::equal(data_.get(), data_.get() + length_, other.data_.get());
    }

  private:
    std::unique_ptr<T[]> data_;
    ETINT32 length_ = 0;
    ETINT32 capacity_ = 0;
};
