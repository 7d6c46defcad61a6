// ZYRJsonValueArena: where the reader and the stream parser make the value objects of a tree.
//
// A tree of entity JSON is hundreds of thousands of small shared objects; made one malloc each, the allocator's
// bookkeeping (and the consolidation of its free lists when the tree goes) costs more than the parsing. The arena
// carves them, control block and object in one cell as make_shared lays them out, from blocks that grow from
// kFirstBlockBytes (a small message costs one small block) to kBlockBytes.
//
// Each block counts the cells still alive in it and frees itself when the last one goes, so values outlive the
// arena and may be released on any thread; a value kept from a tree holds at most its own block (kBlockBytes), not
// the tree. Each cell is preceded by the address of its block. A thread keeps the first block it gives up for the
// next arena it starts, so a small message costs no allocation for its values.
//
// Besides value objects, the arena carves the storage that the values of a tree keep beside them (the code units of a
// string or a number, the members of an object): allocateStorage() gives such a cell and releaseStorage() gives it
// back, on any thread, with the same accounting.
//
// Threads: one arena is used by one thread at a time; the values it made are ordinary shared objects.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace objectlayer {

class ZYRJsonValueArena {
  public:
    // Size and alignment of a block: small enough that one kept value holds little, large enough that blocks are
    // rare next to cells (a few hundred cells each).
    static constexpr std::size_t kBlockBytes = 16 * 1024;
    // The first block of an arena; each next one doubles up to kBlockBytes.
    static constexpr std::size_t kFirstBlockBytes = 1024;

    ZYRJsonValueArena() = default;
    ZYRJsonValueArena(const ZYRJsonValueArena&) = delete;
    ZYRJsonValueArena& operator=(const ZYRJsonValueArena&) = delete;
    ~ZYRJsonValueArena() { leaveBlock(); }

    // A new T, shared, made in one of the arena's cells. Throws std::bad_alloc when no block can be had.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        static_assert(alignof(T) <= alignof(void*), "cells are aligned as pointers");
        static_assert(std::is_empty_v<Allocator<T>>, "control blocks store no allocator state");
        const Making making(this);
        return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
    }

    // The largest storage cell allocateStorage() hands out; larger storage belongs on the heap, where it pins no block.
    static constexpr std::size_t kMaxStorageBytes = 4 * 1024;

    // A cell of `bytes` (at most kMaxStorageBytes), aligned as pointers, uninitialised, to be given back with
    // releaseStorage() once whatever was made in it is destroyed. Throws std::bad_alloc when no block can be had.
    void* allocateStorage(std::size_t bytes) { return allocate(bytes, alignof(void*)); }
    // Gives back a cell from allocateStorage() (of any arena, alive or not); any thread.
    static void releaseStorage(void* cell) noexcept { release(cell); }

  private:
    struct Block;

    // The allocator that allocate_shared stores in each control block: empty, so that it costs the control block no
    // room (a tree holds hundreds of thousands of them). Giving a cell back goes through the cell's own block; the
    // one allocation, made inside make(), carves from the arena that make() names for this thread while it runs.
    template <class T>
    struct Allocator {
        using value_type = T;
        Allocator() = default;
        template <class U>
        Allocator(const Allocator<U>&) noexcept {}  // NOLINT: rebinding, as allocators do
        T* allocate(std::size_t n) { return static_cast<T*>(making_->allocate(n * sizeof(T), alignof(T))); }
        void deallocate(T* cell, std::size_t) noexcept { release(cell); }
        template <class U>
        bool operator==(const Allocator<U>&) const {
            return true;  // any cell can be given back through any of them
        }
    };

    // Names the arena that allocations on this thread carve from, for as long as it lives; the one named before
    // comes back after (a value made while another is being made).
    class Making {
      public:
        explicit Making(ZYRJsonValueArena* arena) noexcept : previous_(making_) { making_ = arena; }
        ~Making() { making_ = previous_; }
        Making(const Making&) = delete;
        Making& operator=(const Making&) = delete;

      private:
        ZYRJsonValueArena* previous_;
    };
    static inline thread_local ZYRJsonValueArena* making_ = nullptr;

    void* allocate(std::size_t bytes, std::size_t alignment);
    // Gives back one cell; the last one out frees its block.
    static void release(void* cell) noexcept;
    // Settles the current block's count of cells and gives up the arena's hold on it.
    void leaveBlock() noexcept;

    Block* block_ = nullptr;   // where cells are carved now
    std::size_t size_ = 0;     // bytes of the block
    std::size_t used_ = 0;     // bytes of the block taken, header included
    uint32_t carved_ = 0;      // cells carved from the block and not yet added to its count
};

}  // namespace objectlayer
