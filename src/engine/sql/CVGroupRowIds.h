// CVGroupRowIds: the row ids of a grouping's rows in its temporary table, found by their exact key prefixes,
// for the duration of one fill. An input row whose key prefix holds its whole key (cvBuildKeyPrefix told it
// exact) finds its group here without a descent of the table's index: equal exact prefixes are equal keys,
// as the index itself decides. Prefixes are all of one width (the index's prefix size, zero-filled), kept end
// to end; an open-addressing table of entry numbers finds them. Where the table has no long columns, the
// group's row block as it was last written in place is kept too (within a budget), with its record id, so
// that a group met again is copied back into the row buffer instead of read and decoded, and rewritten
// without a look-up of its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CVGroupRowIds {
  public:
    // Groups remembered at most; beyond it further groups are found by the index alone.
    static constexpr size_t kMaxGroups = size_t{1} << 18;
    // Bytes of kept row blocks at most.
    static constexpr size_t kMaxBlockBytes = size_t{4} << 20;
    // Entry numbers start at 1; this one is no entry.
    static constexpr uint32_t kNoEntry = 0;
    // The row id of a group that only its kept block holds so far, not yet stored in the table (above every
    // row id a table hands out).
    static constexpr uint32_t kPendingRow = 0xFFFFFFFF;

    // blockSize: the bytes of the table's row block, 0 where blocks are not to be kept.
    CVGroupRowIds(size_t prefixWidth, size_t blockSize) : width_(prefixWidth), blockSize_(blockSize) {}

    // The entry of the prefix (width bytes), or kNoEntry.
    uint32_t Find(const uint8_t* prefix) const;
    // The entry's row id (0 once forgotten), kept row block (or null) and that block's record id.
    uint32_t RowId(uint32_t entry) const { return rowIds_[entry - 1]; }
    const uint8_t* Block(uint32_t entry) const {
        return kept_[entry - 1] != kNotKept ? blocks_.data() + (entry - 1) * blockSize_ : nullptr;
    }
    uint32_t Record(uint32_t entry) const { return records_[entry - 1]; }
    // Remembers the row id of the prefix (replacing what its entry held); its entry, or kNoEntry once
    // kMaxGroups are held.
    uint32_t Remember(const uint8_t* prefix, uint32_t rowId);
    // A new group of the prefix (not remembered yet) that only its kept block holds until the fill stores it
    // (Stored): its entry, whose row id is kPendingRow and whose block is unwritten; kNoEntry (nothing changed)
    // where blocks are not kept, the budget has no room for one more, the prefix has an entry, or the ids do
    // not hold every group (Complete).
    uint32_t RememberPending(const uint8_t* prefix);
    bool Pending(uint32_t entry) const { return rowIds_[entry - 1] == kPendingRow; }
    // Whether every group stored with a prefix that holds its key is remembered: a key of that kind not
    // found here is then a new group (none is stored once kMaxGroups are held, or a fill looked a key up
    // otherwise: NoteUnremembered).
    bool Complete() const { return complete_; }
    void NoteUnremembered() { complete_ = false; }
    bool AnyPending() const { return pending_ != 0; }
    // The pending entry's row is stored now as rowId (its block equal to the record).
    void Stored(uint32_t entry, uint32_t rowId);
    // Keeps a copy of the entry's row block, just written in place into its record.
    void Keep(uint32_t entry, const uint8_t* block, uint32_t record);
    // Keeps the entry's row block as the group's row, not yet written to its record (WriteBack writes it);
    // false, nothing kept, where no block may be kept for it (the caller writes the row itself).
    [[nodiscard]] bool KeepUnwritten(uint32_t entry, const uint8_t* block);
    // Whether the entry's kept block is newer than its record.
    bool Unwritten(uint32_t entry) const { return kept_[entry - 1] == kUnwritten; }
    void MarkWritten(uint32_t entry, uint32_t record);
    // Whether any kept block is newer than its record.
    bool AnyUnwritten() const { return unwritten_ != 0; }
    // Entries are numbered 1 to Entries().
    uint32_t Entries() const { return static_cast<uint32_t>(rowIds_.size()); }
    // The entry's row moved (or may have): the next look-up of its key searches the index. Its block must
    // have been written.
    void Forget(uint32_t entry);

    // Counts a key whose prefix was (not) exact. Keys whose prefixes mostly are not (texts longer than the
    // prefix, say) gain nothing from the ids, so a fill stops building prefixes for them.
    void NoteKey(bool exact) { ++(exact ? exactKeys_ : otherKeys_); }
    bool Worthwhile() const { return otherKeys_ <= kTrialKeys || otherKeys_ <= exactKeys_; }
    // Whether groups' row blocks are kept (a key whose prefix is not exact can then be checked against one).
    bool KeepsBlocks() const { return blockSize_ != 0; }

  private:
    static constexpr uint32_t kEmpty = 0;          // a free slot; slots hold entry numbers
    // Per entry: no block kept, a block equal to the record, a block newer than the record.
    static constexpr uint8_t kNotKept = 0;
    static constexpr uint8_t kWritten = 1;
    static constexpr uint8_t kUnwritten = 2;
    // Room for the entry's block within the budget (false where no block may be kept).
    bool BlockRoom(uint32_t entry);
    static constexpr size_t kFirstSlots = 64;      // a power of two
    static constexpr size_t kLoadDivisor = 2;      // the table grows when half full
    static constexpr uint32_t kTrialKeys = 16;     // inexact keys tolerated before the exact ones must lead

    size_t Hash(const uint8_t* prefix) const;
    // The slot holding the prefix, or the free slot where it would go.
    size_t SlotOf(const uint8_t* prefix) const;
    void Grow();

    size_t width_ = 0;
    size_t blockSize_ = 0;
    std::vector<uint8_t> prefixes_;
    std::vector<uint32_t> rowIds_;
    std::vector<uint32_t> records_;
    std::vector<uint8_t> kept_;    // per entry: kNotKept, kWritten or kUnwritten
    std::vector<uint8_t> blocks_;  // entry e's block at (e - 1) * blockSize_, for the entries within the budget
    std::vector<uint32_t> slots_;
    uint32_t exactKeys_ = 0;
    uint32_t otherKeys_ = 0;
    uint32_t unwritten_ = 0;  // entries in state kUnwritten
    uint32_t pending_ = 0;    // entries whose row id is kPendingRow
    bool complete_ = true;
};
