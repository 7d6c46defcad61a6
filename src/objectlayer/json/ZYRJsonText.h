// ZYRJsonText: the code units that a string or number value holds, in 24 bytes.
//
// A text of up to kInlineUnits code units is kept inline (no allocation at all: most numbers, flags and codes).
// A longer one that a parser made lives in a storage cell of the parser's arena (ZYRJsonValueArena::allocateStorage),
// given back when the text goes: a tree of entity records holds such a text in nearly every value, and in the arena
// those cost no malloc and no free of their own. Any other text (made by hand, or longer than kMaxCellUnits, so
// that a cell never pins a block for more) is kept in heap storage of its own.
//
// Copying a text gives one in inline or heap storage; moving one moves its storage. Threads: as the value holding
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRJsonValueArena.h"

namespace objectlayer {

class ZYRJsonText {
  public:
    // Up to this many code units a text is kept inline.
    static constexpr std::size_t kInlineUnits = 8;
    // Above this many code units a text is kept on the heap.
    static constexpr std::size_t kMaxCellUnits = ZYRJsonValueArena::kMaxStorageBytes / sizeof(char16_t);

    ZYRJsonText() noexcept = default;
    // A copy of the text, inline or on the heap. Throws std::bad_alloc, or std::length_error past 2^32 code units.
    explicit ZYRJsonText(std::u16string_view text);
    ZYRJsonText(const ZYRJsonText& other) : ZYRJsonText(other.view()) {}
    ZYRJsonText(ZYRJsonText&& other) noexcept { takeFrom(other); }
    ZYRJsonText& operator=(const ZYRJsonText& other) {
        if (this != &other)
            *this = ZYRJsonText(other.view());
        return *this;
    }
    ZYRJsonText& operator=(ZYRJsonText&& other) noexcept {
        if (this != &other) {
            giveBack();
            takeFrom(other);
        }
        return *this;
    }
    ~ZYRJsonText() { giveBack(); }

    // A text that fill(char16_t* out) writes: at most `room` code units, fill giving how many it wrote. Kept where
    // its length says (see the header comment). Throws std::bad_alloc or std::length_error; what fill throws passes
    // through, leaving nothing behind.
    template <class Fill>
    static ZYRJsonText make(ZYRJsonValueArena& arena, std::size_t room, Fill&& fill) {
        ZYRJsonText text;
        if (room <= kInlineUnits) {
            text.size_ = static_cast<uint32_t>(fill(text.storage_.units));
            return text;
        }
        char16_t* data = room <= kMaxCellUnits ? cellFor(arena, room) : heapFor(room);
        const Where where = room <= kMaxCellUnits ? Where::Cell : Where::Heap;
        try {
            const std::size_t size = fill(data);
            text.storage_.data = data;
            text.size_ = static_cast<uint32_t>(size);
            text.where_ = where;
        } catch (...) {
            giveBack(data, where);
            throw;
        }
        return text;
    }
    // The same text, made as make() does.
    static ZYRJsonText copyOf(ZYRJsonValueArena& arena, std::u16string_view text) {
        return make(arena, text.size(), [text](char16_t* out) { return text.copy(out, text.size()); });
    }

    std::u16string_view view() const noexcept {
        return {where_ == Where::Inline ? storage_.units : storage_.data, size_};
    }
    // A member name reads as the text it holds wherever a view or a string of the text is taken.
    operator std::u16string_view() const noexcept { return view(); }  // NOLINT: implicit by design
    operator std::u16string() const { return std::u16string(view()); }  // NOLINT: implicit by design
    friend bool operator==(const ZYRJsonText& a, std::u16string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const ZYRJsonText& a, const ZYRJsonText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const ZYRJsonText& a, const char16_t* b) noexcept { return a.view() == b; }

  private:
    enum class Where : uint8_t { Inline, Cell, Heap };

    // Room for n code units (n > kInlineUnits), uninitialised: in a cell of the arena, or on the heap. Throw
    // std::bad_alloc, or std::length_error past 2^32 code units.
    static char16_t* cellFor(ZYRJsonValueArena& arena, std::size_t n);
    static char16_t* heapFor(std::size_t n);
    static void giveBack(char16_t* data, Where where) noexcept;
    void giveBack() noexcept { giveBack(where_ == Where::Inline ? nullptr : storage_.data, where_); }
    // Takes other's storage while this text holds none; other is left the empty text.
    void takeFrom(ZYRJsonText& other) noexcept {
        storage_ = other.storage_;
        size_ = other.size_;
        where_ = other.where_;
        other.size_ = 0;
        other.where_ = Where::Inline;
    }

    union Storage {
        char16_t units[kInlineUnits];  // Where::Inline
        char16_t* data;                // Where::Cell, Where::Heap
    };
    Storage storage_{};
    uint32_t size_ = 0;
    Where where_ = Where::Inline;
};

}  // namespace objectlayer
