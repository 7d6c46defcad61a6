/*
 * Manages the one array that holds an object's members, either on the heap or in an arena cell,
 * with inCell_ recording which. Growth goes through moveInto, which shifts the members and frees
 * the old array, while assignment releases first and then steals. A list without storage has a
 * null data_ and zero size and capacity.
 */
#include "objectlayer/json/ZYRJsonMemberList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace objectlayer {

using Member = ZYRJsonMemberList::Member;

// The copy is on the heap and exactly as large as the source's size, even when the source sits in
// an arena cell.
ZYRJsonMemberList::ZYRJsonMemberList(const ZYRJsonMemberList& other) {
    if (other.size_ == 0)
        return;
    Member* copy = allocateHeap(other.size_);
    try {
        std::uninitialized_copy(other.data_, other.data_ + other.size_, copy);
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        deallocateHeap(copy, other.size_);
        // The destructor does not run for a constructor that throws, so the array had to be freed
        // here.
        throw;
    }
    data_ = copy;
    size_ = other.size_;
    capacity_ = other.size_;
}

ZYRJsonMemberList& ZYRJsonMemberList::operator=(const ZYRJsonMemberList& other) {
    if (this != &other) {
        // Copying comes first, so a failure leaves this list unchanged; steal then empties the
        // local copy, whose destructor frees nothing.
        ZYRJsonMemberList copy(other);
        release();
        steal(copy);
    }
    return *this;
}

ZYRJsonMemberList& ZYRJsonMemberList::operator=(ZYRJsonMemberList&& other) noexcept {
    if (this != &other) {
        release();
        steal(other);
    }
    return *this;
}

Member* ZYRJsonMemberList::allocateHeap(std::size_t n) {
    // Size and capacity are kept in 32 bits, so a larger count would be truncated.
    if (n > std::numeric_limits<uint32_t>::max())
        throw std::length_error("JSON object too large");
    return std::allocator<Member>().allocate(n);
}

void ZYRJsonMemberList::deallocateHeap(Member* data, std::size_t n) noexcept {
    std::allocator<Member>().deallocate(data, n);
}

void ZYRJsonMemberList::moveInto(Member* to, std::size_t capacity, bool inCell) noexcept {
    std::uninitialized_move(data_, data_ + size_, to);
    // Saved because release() zeroes size_, which it first needs to destroy the moved-from
    // members.
    const uint32_t size = size_;
    release();
    data_ = to;
    size_ = size;
    capacity_ = static_cast<uint32_t>(capacity);
    inCell_ = inCell;
}

void ZYRJsonMemberList::release() noexcept {
    if (data_ == nullptr)
        return;
    std::destroy(data_, data_ + size_);
    if (inCell_)
        ZYRJsonValueArena::releaseStorage(data_);
    else
        deallocateHeap(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    inCell_ = false;
}

// Overwrites the fields without freeing, so this list must hold no storage when it is called.
void ZYRJsonMemberList::steal(ZYRJsonMemberList& other) noexcept {
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    inCell_ = std::exchange(other.inCell_, false);
}

void ZYRJsonMemberList::reserve(std::size_t n) {
    if (n <= capacity_)
        return;
    moveInto(allocateHeap(n), n, false);
}

void ZYRJsonMemberList::reserveIn(ZYRJsonValueArena& arena, std::size_t n) {
    if (data_ != nullptr || n == 0)
        return reserve(n);
    if (n * sizeof(Member) > ZYRJsonValueArena::kMaxStorageBytes)
        return reserve(n);
    static_assert(alignof(Member) <= alignof(void*), "arena cells are aligned as pointers");
    data_ = static_cast<Member*>(arena.allocateStorage(n * sizeof(Member)));
    capacity_ = static_cast<uint32_t>(n);
    inCell_ = true;
}

void ZYRJsonMemberList::erase(std::size_t index) {
    // Erasing index 1 of four members moves 2 and 3 down to 1 and 2; slot 3 is then destroyed as
    // surplus.
    std::move(data_ + index + 1, data_ + size_, data_ + index);
    --size_;
    std::destroy_at(data_ + size_);
}

void ZYRJsonMemberList::clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
}

}  // namespace objectlayer
