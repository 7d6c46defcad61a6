// CVGroupRowIds: the row ids of a grouping's rows in its temporary table, found by their exact key prefixes,
// for the duration of one fill. An input row whose key prefix holds its whole key (cvBuildKeyPrefix told it
// exact) finds its group here without a descent of the table's index: equal exact prefixes are equal keys,
// as the index itself decides. Prefixes are all of one width (the index's prefix size, zero-filled), kept end
// to end; an open-addressing table of entry numbers finds them. Where the table has no long columns, the
// group's row block as it was last written is kept too (within a budget), so that a group met again is copied
// back into the row buffer instead of read and decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CVGroupRowIds {
  public:
    // Groups remembered at most; beyond it further groups are found by the index alone.
    static constexpr size_t kMaxGroups = size_t{1} << 20;

    // Bytes of kept row blocks at most.
    static constexpr size_t kMaxBlockBytes = size_t{4} << 20;

    // blockSize: the bytes of the table's row block, 0 where blocks are not to be kept.
    CVGroupRowIds(size_t prefixWidth, size_t blockSize) : width_(prefixWidth), blockSize_(blockSize) {}

    // The row id remembered for the prefix (width bytes), or 0; *block the kept row block, or null.
    uint32_t Find(const uint8_t* prefix, const uint8_t** block) const;
    // Remembers (or replaces) the row id of the prefix, without a kept block; nothing once kMaxGroups are held.
    void Remember(const uint8_t* prefix, uint32_t rowId);
    // Keeps a copy of the row block of the remembered prefix, written just now as its group's row.
    void Keep(const uint8_t* prefix, const uint8_t* block);
    size_t Width() const { return width_; }
    // Counts a key whose prefix was (not) exact. Keys whose prefixes mostly are not (texts longer than the
    // prefix, say) gain nothing from the ids, so a fill stops building prefixes for them.
    void NoteKey(bool exact) { ++(exact ? exactKeys_ : otherKeys_); }
    bool Worthwhile() const { return otherKeys_ <= kTrialKeys || otherKeys_ <= exactKeys_; }

  private:
    static constexpr uint32_t kEmpty = 0;          // a free slot; slots hold entry number + 1
    static constexpr size_t kFirstSlots = 64;      // a power of two
    static constexpr size_t kLoadDivisor = 2;      // the table grows when half full
    static constexpr uint32_t kTrialKeys = 16;     // inexact keys tolerated before the exact ones must lead

    size_t Hash(const uint8_t* prefix) const;
    // The slot holding the prefix, or the free slot where it would go.
    size_t SlotOf(const uint8_t* prefix) const;
    void Grow();

    size_t width_ = 0;
    size_t blockSize_ = 0;
    std::vector<uint8_t> blocks_;  // entry e's block at e * blockSize_, for the entries within the budget
    std::vector<uint8_t> kept_;    // per entry: whether its block is kept
    std::vector<uint8_t> prefixes_;
    std::vector<uint32_t> rowIds_;
    std::vector<uint32_t> slots_;
    uint32_t exactKeys_ = 0;
    uint32_t otherKeys_ = 0;
};
