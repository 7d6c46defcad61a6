/*
 * Holds the out-of-line storage side of the text class: copying a view in, obtaining room in an
 * arena cell or on the heap, and returning that room to wherever it came from.
 */
#include "objectlayer/json/ZYRJsonText.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace objectlayer {

namespace {

void checkLength(std::size_t n) {
    if (n > std::numeric_limits<uint32_t>::max())
        throw std::length_error("JSON text too long");
}

// The code units of a block of n of them begin their lifetime here; the caller writes them.
char16_t* unitsIn(void* memory, std::size_t n) {
    return std::uninitialized_default_construct_n(static_cast<char16_t*>(memory), n) - n;
}

}  // namespace

ZYRJsonText::ZYRJsonText(std::u16string_view text) {
    // Seven code units still fit inline; an eighth moves the text to the heap, since no arena is
    // at hand here.
    if (text.size() <= kInlineUnits) {
        setInline(text.copy(units_, text.size()));
    } else {
        char16_t* data = heapFor(text.size());
        setOutside(data, text.copy(data, text.size()), Where::Heap);
    }
}

char16_t* ZYRJsonText::cellFor(ZYRJsonValueArena& arena, std::size_t n) {
    return unitsIn(arena.allocateStorage(n * sizeof(char16_t)), n);
}

char16_t* ZYRJsonText::heapFor(std::size_t n) {
    checkLength(n);
    void* memory = std::malloc(n * sizeof(char16_t));
    if (memory == nullptr)
        throw std::bad_alloc();
    return unitsIn(memory, n);
}

// The tag must be the one stored with the address, because cells and malloc blocks are released
// differently. Inline needs no release.
void ZYRJsonText::giveBack(char16_t* data, Where where) noexcept {
    if (where == Where::Cell)
        ZYRJsonValueArena::releaseStorage(data);
    else if (where == Where::Heap)
        std::free(data);
}

}  // namespace objectlayer
