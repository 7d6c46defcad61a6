// ZYRJsonText: the code units that a string or number value holds, in 16 bytes.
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
#include <cstring>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRJsonValueArena.h"

namespace objectlayer {

class ZYRJsonText {
  public:
    // Up to this many code units a text is kept inline.
    static constexpr std::size_t kInlineUnits = 7;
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
            text.setInline(fill(text.units_));
            return text;
        }
        char16_t* data = room <= kMaxCellUnits ? cellFor(arena, room) : heapFor(room);
        const Where where = room <= kMaxCellUnits ? Where::Cell : Where::Heap;
        try {
            text.setOutside(data, fill(data), where);
        } catch (...) {
            // Any failure: the cleanup here runs, and the failure goes on as it came.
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
        if (where() == Where::Inline)
            return {units_, static_cast<std::size_t>(units_[kTagUnit] >> 8)};
        return {outsideData(), outsideSize()};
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
    void giveBack() noexcept {
        if (where() != Where::Inline)
            giveBack(outsideData(), where());
    }
    // Takes other's storage while this text holds none; other is left the empty text.
    void takeFrom(ZYRJsonText& other) noexcept {
        std::memcpy(units_, other.units_, sizeof units_);
        other.units_[kTagUnit] = 0;  // inline and empty
    }

    // The layout, in the 8 code units of units_: the last one is the tag, its low byte the Where and its high byte
    // an inline text's length; an inline text's code units come first, while a text kept elsewhere has its address
    // (bytes 0-7) and its length (bytes 8-11) copied in.
    static constexpr std::size_t kTagUnit = kInlineUnits;
    static constexpr std::size_t kSizeOffset = sizeof(char16_t*);
    Where where() const noexcept { return static_cast<Where>(units_[kTagUnit] & 0xFF); }
    void setInline(std::size_t size) noexcept { units_[kTagUnit] = static_cast<char16_t>(size << 8); }
    void setOutside(char16_t* data, std::size_t size, Where where) noexcept {
        const auto size32 = static_cast<uint32_t>(size);
        std::memcpy(units_, &data, sizeof data);
        std::memcpy(reinterpret_cast<unsigned char*>(units_) + kSizeOffset, &size32, sizeof size32);
        units_[kTagUnit] = static_cast<char16_t>(where);
    }
    char16_t* outsideData() const noexcept {
        char16_t* data = nullptr;
        std::memcpy(&data, units_, sizeof data);
        return data;
    }
    std::size_t outsideSize() const noexcept {
        uint32_t size = 0;
        std::memcpy(&size, reinterpret_cast<const unsigned char*>(units_) + kSizeOffset, sizeof size);
        return size;
    }

    alignas(char16_t*) char16_t units_[kInlineUnits + 1] = {};
};
static_assert(sizeof(ZYRJsonText) == 16, "a text is two words");

}  // namespace objectlayer
