// ZYRJsonText: the code units that a string or number value holds.
//
// A text is either a std::u16string of its own or, for a value that a parser made, code units in a storage cell of
// the parser's arena (ZYRJsonValueArena::allocateStorage), given back when the text goes. A tree of entity records
// holds a text of 8 to a few hundred code units in nearly every value; made in the arena, those cost no malloc and
// no free of their own. Short texts stay in the string's own inline storage, long ones on the heap, so that a cell
// never pins a block for more than kMaxCellUnits.
//
// Copying a text gives a std::u16string of its own; moving one moves the cell. Threads: as the value holding it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "objectlayer/json/ZYRJsonValueArena.h"

namespace objectlayer {

class ZYRJsonText {
  public:
    // Up to this many code units a std::u16string keeps its text inline (no allocation at all).
    static constexpr std::size_t kInlineUnits = 7;
    // Above this many code units a text is kept on the heap.
    static constexpr std::size_t kMaxCellUnits = ZYRJsonValueArena::kMaxStorageBytes / sizeof(char16_t);

    ZYRJsonText() noexcept : owned_() {}
    explicit ZYRJsonText(std::u16string text) noexcept : owned_(std::move(text)) {}
    ZYRJsonText(const ZYRJsonText& other) : owned_(other.view()) {}
    ZYRJsonText(ZYRJsonText&& other) noexcept { constructFrom(other); }
    ZYRJsonText& operator=(const ZYRJsonText& other) {
        if (this != &other)
            assign(std::u16string(other.view()));
        return *this;
    }
    ZYRJsonText& operator=(ZYRJsonText&& other) noexcept {
        if (this != &other) {
            destroyActive();
            constructFrom(other);
        }
        return *this;
    }
    ~ZYRJsonText() { destroyActive(); }

    // A text that fill(char16_t* out) writes: at most `room` code units, fill giving how many it wrote. Kept where
    // its length says (see the header comment). Throws std::bad_alloc when no memory can be had; what fill throws
    // passes through, leaving nothing behind.
    template <class Fill>
    static ZYRJsonText make(ZYRJsonValueArena& arena, std::size_t room, Fill&& fill) {
        if (room <= kInlineUnits || room > kMaxCellUnits) {
            std::u16string text(room, u'\0');
            text.resize(fill(text.data()));
            return ZYRJsonText(std::move(text));
        }
        void* cell = arena.allocateStorage(room * sizeof(char16_t));
        // The cell's code units begin their lifetime here; fill writes them.
        char16_t* data = std::uninitialized_default_construct_n(static_cast<char16_t*>(cell), room) - room;
        std::size_t size = 0;
        try {
            size = fill(data);
        } catch (...) {
            ZYRJsonValueArena::releaseStorage(cell);
            throw;
        }
        return ZYRJsonText(data, size);
    }
    // The same text, made as make() does.
    static ZYRJsonText copyOf(ZYRJsonValueArena& arena, std::u16string_view text) {
        return make(arena, text.size(), [text](char16_t* out) { return text.copy(out, text.size()); });
    }

    std::u16string_view view() const noexcept {
        return inCell_ ? std::u16string_view(cell_.data, cell_.size) : std::u16string_view(owned_);
    }
    // Replaces the text with a string of its own.
    void assign(std::u16string text) noexcept {
        destroyActive();
        std::construct_at(&owned_, std::move(text));
        inCell_ = false;
    }

  private:
    ZYRJsonText(char16_t* data, std::size_t size) noexcept : cell_{data, size}, inCell_(true) {}

    // Ends the member alive (a cell goes back to its block); one must be made again before any other use.
    void destroyActive() noexcept {
        if (inCell_)
            ZYRJsonValueArena::releaseStorage(cell_.data);
        else
            std::destroy_at(&owned_);
    }
    // Makes this text's member from other's while none of this text's is alive; other is left an empty string.
    void constructFrom(ZYRJsonText& other) noexcept {
        if (other.inCell_) {
            std::construct_at(&cell_, other.cell_);
            inCell_ = true;
            other.inCell_ = false;
            std::construct_at(&other.owned_);
        } else {
            std::construct_at(&owned_, std::move(other.owned_));
            inCell_ = false;
        }
    }

    struct Cell {
        char16_t* data;
        std::size_t size;
    };
    union {
        std::u16string owned_;  // alive while !inCell_
        Cell cell_;             // alive while inCell_
    };
    bool inCell_ = false;
};

}  // namespace objectlayer
