#include "objectlayer/json/ZYRJsonValueArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace objectlayer {

namespace {

// Cells are aligned as pointers, which is all that the value types and their control blocks need.
constexpr std::size_t kCellAlignment = alignof(void*);
// The count a block starts with while the arena carves from it: far above any number of cells, so cells released
// during the carving never bring it to zero; the arena swaps it for the real number when it moves on.
constexpr uint32_t kArenaHold = uint32_t{1} << 31;
// Every cell starts with the address of its block.
constexpr std::size_t kCellHeaderBytes = sizeof(void*);

constexpr std::size_t roundUp(std::size_t bytes) {
    return (bytes + kCellAlignment - 1) & ~(kCellAlignment - 1);
}

}  // namespace

struct ZYRJsonValueArena::Block {
    Block(uint32_t count, std::size_t size) : alive(count), bytes(static_cast<uint32_t>(size)) {}
    std::atomic<uint32_t> alive;  // cells alive in the block (plus kArenaHold while the arena carves from it)
    const uint32_t bytes;         // the block's size, header included
};

namespace {

constexpr std::size_t kBlockHeaderBytes = roundUp(sizeof(std::atomic<uint32_t>) + sizeof(uint32_t));
static_assert(ZYRJsonValueArena::kBlockBytes / kCellAlignment < kArenaHold, "the hold must exceed any cell count");

// The first block that a thread gives up is kept for the next arena that the thread starts (a small message, the
// common case, then costs no allocation at all), and freed when the thread ends. After that (a value released by a
// later destructor of the thread) blocks are freed at once.
struct SpareBlock {
    ~SpareBlock() {
        std::free(memory);
        memory = nullptr;
        ended = true;
    }
    void* memory = nullptr;
    bool ended = false;
};

SpareBlock& spareBlock() {
    static thread_local SpareBlock spare;
    return spare;
}

void* takeBlockMemory(std::size_t size) {
    if (size == ZYRJsonValueArena::kFirstBlockBytes) {
        if (void* spare = std::exchange(spareBlock().memory, nullptr))
            return spare;
    }
    void* memory = std::malloc(size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void giveBlockMemory(void* memory, std::size_t size) noexcept {
    if (size == ZYRJsonValueArena::kFirstBlockBytes) {
        SpareBlock& spare = spareBlock();
        if (spare.memory == nullptr && !spare.ended) {
            spare.memory = memory;
            return;
        }
    }
    std::free(memory);
}

}  // namespace

void* ZYRJsonValueArena::allocate(std::size_t bytes, std::size_t alignment) {
    if (alignment > kCellAlignment || bytes > kBlockBytes)
        throw std::bad_alloc();  // no value type comes near this; refused rather than carved wrong
    static_assert(sizeof(Block) <= kBlockHeaderBytes, "cells begin after the block's header");
    const std::size_t size = kCellHeaderBytes + roundUp(bytes);
    if (block_ == nullptr || used_ + size > size_) {
        const std::size_t next = block_ == nullptr ? kFirstBlockBytes : std::min(size_ * 2, kBlockBytes);
        leaveBlock();
        const std::size_t blockSize = std::max(next, kBlockHeaderBytes + size);
        void* memory = takeBlockMemory(blockSize);
        block_ = std::construct_at(static_cast<Block*>(memory), kArenaHold, blockSize);
        size_ = blockSize;
        used_ = kBlockHeaderBytes;
        carved_ = 0;
    }
    std::byte* cell = reinterpret_cast<std::byte*>(block_) + used_;
    std::memcpy(cell, &block_, sizeof block_);
    used_ += size;
    ++carved_;
    return cell + kCellHeaderBytes;
}

namespace {

template <class Block>
void settle(Block* block, uint32_t drop) noexcept {
    if (block->alive.fetch_sub(drop, std::memory_order_acq_rel) == drop) {
        const std::size_t size = block->bytes;
        std::destroy_at(block);
        giveBlockMemory(block, size);
    }
}

}  // namespace

void ZYRJsonValueArena::release(void* cell) noexcept {
    Block* block = nullptr;
    std::memcpy(&block, static_cast<std::byte*>(cell) - kCellHeaderBytes, sizeof block);
    settle(block, 1);
}

void ZYRJsonValueArena::leaveBlock() noexcept {
    if (block_ == nullptr)
        return;
    Block* block = block_;
    block_ = nullptr;
    settle(block, kArenaHold - carved_);
}

}  // namespace objectlayer
