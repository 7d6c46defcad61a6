// CVIndexEntryBatch: the entries of one index gathered while a table that nothing reads during its fill is
// filled (a temporary result being sorted), and put into the tree in key order when the fill ends: the tree
// is then built by appends to its last leaf instead of a descent per row. It ends up holding the entries
// that inserting them one by one gives, so it is read back in the same order.
//
// Entries whose prefix holds the whole key are ordered by their prefix bytes and row ids, known without
// reading rows. The others (texts longer than the prefix) are gathered with the prefix as wide as the key
// columns allow, which orders them but where two such wide prefixes are equal without holding their keys:
// those rows are read and compared. Runs under the engine mutex; owns only its memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVTableDescriptor.h"

class CVIndexEntryBatch {
  public:
    // Entries gathered at most before they are put in (bounds the batch's memory: a sort larger than that
    // builds its tree in parts, each sorted).
    static constexpr size_t kDefaultLimit = size_t{1} << 18;

    // For the table's only index, which must not be unique (Suits).
    explicit CVIndexEntryBatch(CVTableDescriptor* table, size_t limit = kDefaultLimit);
    // For one index of the table, which must not be unique (SuitsIndex), while nothing else adds entries to
    // it: building a new index over the rows a table holds.
    CVIndexEntryBatch(CVTableDescriptor* table, uint16_t index, size_t limit);
    CVIndexEntryBatch(const CVIndexEntryBatch&) = delete;
    CVIndexEntryBatch& operator=(const CVIndexEntryBatch&) = delete;

    // Whether the table's entries may be gathered: one index, without uniqueness checks.
    static bool Suits(const CVTableDescriptor& table);
    // Whether the entries of index k may be gathered: no uniqueness checks.
    static bool SuitsIndex(const CVTableDescriptor& table, uint16_t index);
    // Takes the entry of the row stored as rowId (gathered, or inserted at once after those gathered). False
    // on failure with the error posted; the entry is then not in the index.
    [[nodiscard]] bool Add(uint32_t rowId, const CVRowBuffer& row);
    // Add in two steps, for a row whose row id comes later: whether Add would gather the row's entry among
    // those of exact prefixes were it next (after entries of prefix length *pendingLength still to be added,
    // when not null), with its prefix into prefix (room for kCVMaxHashSize bytes) and the prefix length into
    // *length; then the gathering.
    bool Gatherable(const CVRowBuffer& row, const size_t* pendingLength, uint8_t* prefix, size_t* length) const;
    [[nodiscard]] bool AddGathered(uint32_t rowId, const uint8_t* prefix, size_t length);
    // Puts the gathered entries into the index in key order and forgets them. False on failure (error posted).
    [[nodiscard]] bool Flush();
    size_t Gathered() const { return entries_.size() / entrySize_ + wide_.size() / wideEntrySize_; }
    // Whether Add takes one more row without putting the gathered entries into the tree first.
    bool HasRoom() const { return (Gathered() + 1) * entrySize_ < limitBytes_; }

  private:
    bool InsertSorted();
    // The entries of wide prefixes, sorted, then appended where they follow the one before.
    bool InsertWide();
    bool GatherWide(uint32_t rowId, const CVRowBuffer& row);

    CVTableDescriptor* table_;
    uint16_t index_ = 0;
    size_t entrySize_;          // a row id and the index's prefix bytes, as in a leaf
    size_t limitBytes_;         // the entries' bytes at the limit
    size_t prefixLength_ = 0;   // the prefix bytes an exact key of this index uses
    bool ordered_ = true;       // each entry so far above the one before: nothing to sort
    std::vector<uint8_t> entries_;
    // Entries whose prefix does not hold the key: a row id, the index's prefix, the wide prefix and whether it
    // holds the key.
    size_t wideWidth_ = 0;
    size_t wideEntrySize_;
    std::vector<uint8_t> wide_;
    // Entries a build over a table's rows will gather (its limit), room for which each list takes at its first
    // entry instead of growing, copying all it holds each time; 0 for a fill, whose rows are still to come.
    size_t expected_ = 0;
};
