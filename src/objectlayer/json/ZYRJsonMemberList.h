// ZYRJsonMemberList: the members of a ZYRJsonObject, in order, in one array.
//
// A parsed object knows its members' count when it is made, and nearly all are small: their array is made exactly
// that size in a storage cell of the parser's arena (reserveIn), so an entity record costs no malloc for it. An
// object built by hand, or grown past its parsed array, keeps the array on the heap, doubling as it grows.
//
// Threads: as the object holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "objectlayer/json/ZYRJsonText.h"
#include "objectlayer/json/ZYRJsonValueArena.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonMemberList {
  public:
    // A member: its name (read as a std::u16string_view or a std::u16string) and its value, nullptr for JSON null.
    using Member = std::pair<ZYRJsonText, platform::ObjectPtr>;

    ZYRJsonMemberList() = default;
    ZYRJsonMemberList(const ZYRJsonMemberList& other);
    ZYRJsonMemberList& operator=(const ZYRJsonMemberList& other);
    ZYRJsonMemberList(ZYRJsonMemberList&& other) noexcept { steal(other); }
    ZYRJsonMemberList& operator=(ZYRJsonMemberList&& other) noexcept;
    ~ZYRJsonMemberList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Member& operator[](std::size_t i) { return data_[i]; }
    const Member& operator[](std::size_t i) const { return data_[i]; }
    Member* begin() { return data_; }
    Member* end() { return data_ + size_; }
    const Member* begin() const { return data_; }
    const Member* end() const { return data_ + size_; }
    std::span<const Member> members() const { return {data_, size_}; }

    // Room for n members in all, on the heap. Throws std::bad_alloc.
    void reserve(std::size_t n);
    // On a list that holds no storage yet: room for exactly n members in a cell of the arena when they fit in one,
    // otherwise on the heap. Throws std::bad_alloc.
    void reserveIn(ZYRJsonValueArena& arena, std::size_t n);
    // Appends a member made from the arguments. Throws what making it throws, or std::bad_alloc; the list is then
    // unchanged.
    template <class... Args>
    Member& emplace_back(Args&&... args) {
        if (size_ < capacity_) {
            Member* member = std::construct_at(data_ + size_, std::forward<Args>(args)...);
            ++size_;
            return *member;
        }
        // The new member is made first in the new array, so arguments that refer to a member stay valid.
        const std::size_t capacity = capacity_ < 4 ? 4 : 2 * static_cast<std::size_t>(capacity_);
        Member* grown = allocateHeap(capacity);
        try {
            std::construct_at(grown + size_, std::forward<Args>(args)...);
        } catch (...) {
            // Any failure: the cleanup here runs, and the failure goes on as it came.
            deallocateHeap(grown, capacity);
            throw;
        }
        moveInto(grown, capacity, false);
        ++size_;
        return data_[size_ - 1];
    }
    // Removes the member at the index (< size()); the ones after it move down.
    void erase(std::size_t index);
    // Removes every member; the storage stays.
    void clear();

  private:
    static Member* allocateHeap(std::size_t n);
    static void deallocateHeap(Member* data, std::size_t n) noexcept;
    // Moves the members into `to` (room for `capacity`), gives back the old storage and takes the new.
    void moveInto(Member* to, std::size_t capacity, bool inCell) noexcept;
    // Destroys the members and gives back the storage; the list is left empty with none.
    void release() noexcept;
    void steal(ZYRJsonMemberList& other) noexcept;

    Member* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    bool inCell_ = false;  // data_ is an arena cell, not heap storage
};

}  // namespace objectlayer
