/*
 * Entries wait in one of two byte lists until Flush puts them into the index. Add sends a row
 * whose prefix holds its whole key to entries_, where order is known from the bytes, and other
 * rows to wide_, whose records carry a second prefix and an exactness byte. Reaching the limit
 * makes the adding call itself flush, entries_ first and then wide_. What is still gathered when
 * the object goes away is dropped, so the last Add must be followed by Flush.
 */
#include "engine/core/tables/CVIndexEntryBatch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVBTreeInternal.h"
#include "engine/core/tables/CVRowBuffer.h"

namespace {

constexpr size_t kRowIdSize = 3;        // the row id before an entry's prefix
constexpr size_t kHeadBytes = 8;        // prefix bytes compared as one word while sorting
constexpr size_t kSortedChunk = 1024;   // entries handed to the tree at a time once sorted

// An entry while sorting: its first prefix bytes as a big-endian word, its row id and where it is.
struct SortItem {
    uint64_t head;
    uint32_t rowId;
    uint32_t entry;
};

// Short prefixes are filled with zeros on the right, so comparing two words as integers gives the
// order memcmp would. The two bytes 01 02 become 0x0102000000000000.
uint64_t headOf(const uint8_t* prefix, size_t length) {
    uint64_t v = 0;
    for (size_t i = 0; i < kHeadBytes; ++i) {
        v = (v << 8) | (i < length ? prefix[i] : 0);
    }
    return v;
}

// (prefix, row id): the order of entries whose prefixes hold their whole keys.
bool entryBelow(const uint8_t* a, const uint8_t* b, size_t h) {
    // The row id stands before the prefix in the entry, so one memcmp over the whole entry would
    // order by row id first.
    const int d = std::memcmp(a + kRowIdSize, b + kRowIdSize, h);
    return d < 0 || (d == 0 && cvGetUint24(a) < cvGetUint24(b));
}

}  // namespace

CVIndexEntryBatch::CVIndexEntryBatch(CVTableDescriptor* table, size_t limit) : CVIndexEntryBatch(table, 0, limit) {
    expected_ = 0;  // a fill gathers entries of rows to come, however many
}

// Members are initialised in the order the class declares them, so entrySize_ must stay declared
// before limitBytes_, and wideWidth_ before wideEntrySize_. With a hashSize of 10 and a limit of
// 1000, an entry takes 13 bytes and limitBytes_ is 13000. A limit of 0 counts as 1, which flushes
// at each entry.
CVIndexEntryBatch::CVIndexEntryBatch(CVTableDescriptor* table, uint16_t index, size_t limit)
    : table_(table),
      index_(index),
      entrySize_(kRowIdSize + table->indexes[index].hashSize),
      limitBytes_(std::max<size_t>(limit, 1) * entrySize_),
      wideWidth_(cvKeyPrefixWidth(*table, table->indexes[index])),
      wideEntrySize_(entrySize_ + wideWidth_ + 1),
      expected_(std::max<size_t>(limit, 1)) {}

bool CVIndexEntryBatch::Suits(const CVTableDescriptor& table) {
    return table.IndexCount() == 1 && SuitsIndex(table, 0);
}

bool CVIndexEntryBatch::SuitsIndex(const CVTableDescriptor& table, uint16_t index) {
    // The range test comes first because the flags are read from indexes[index].
    return index < table.IndexCount() && !(table.indexes[index].flags & (kCVIndexUnique | kCVIndexUniqueKey));
}

bool CVIndexEntryBatch::Add(uint32_t rowId, const CVRowBuffer& row) {
    uint8_t prefix[kCVMaxHashSize];
    size_t used = 0;
    if (!Gatherable(row, nullptr, prefix, &used)) {
        return GatherWide(rowId, row);
    }
    return AddGathered(rowId, prefix, used);
}

bool CVIndexEntryBatch::GatherWide(uint32_t rowId, const CVRowBuffer& row) {
    const CVIndexDescriptor& x = table_->indexes[index_];
    // Room for the row id, two prefixes of up to kCVMaxHashSize bytes and the exactness byte, so
    // wideWidth_ must not exceed kCVMaxHashSize.
    uint8_t entry[kRowIdSize + 2 * kCVMaxHashSize + 1];
    cvPutUint24(entry, rowId);
    bool exact = false;
    (void)cvBuildKeyPrefix(x, row, x.KeyCount(), entry + kRowIdSize, &exact);
    (void)cvBuildKeyPrefixOfWidth(x, row, x.KeyCount(), wideWidth_, entry + entrySize_, &exact);
    // Both builds above report into the same variable, so this keeps the answer for the wide
    // prefix, not the narrow one.
    entry[wideEntrySize_ - 1] = exact ? 1 : 0;
    try {
        if (wide_.empty()) {
            wide_.reserve(expected_ * wideEntrySize_);
        }
        wide_.insert(wide_.end(), entry, entry + wideEntrySize_);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    // Wide records count at the narrow entry size too, so the limit is a number of entries over
    // both lists and not the bytes really held.
    return Gathered() * entrySize_ < limitBytes_ || Flush();
}

bool CVIndexEntryBatch::Gatherable(const CVRowBuffer& row, const size_t* pendingLength, uint8_t* prefix,
                                   size_t* length) const {
    const CVIndexDescriptor& x = table_->indexes[index_];
    bool exact = false;
    *length = cvBuildKeyPrefix(x, row, x.KeyCount(), prefix, &exact);
    // The tree takes a whole batch with a single prefix length, so a row must match the length
    // already in use. After entries of length 8, an exact prefix of length 6 is refused here and
    // Add gathers it as a wide one. The first entry sets the length.
    const size_t gatheredLength = pendingLength != nullptr ? *pendingLength
                                  : entries_.empty()       ? *length
                                                           : prefixLength_;
    return exact && *length == gatheredLength;
}

bool CVIndexEntryBatch::AddGathered(uint32_t rowId, const uint8_t* prefix, size_t length) {
    uint8_t entry[kRowIdSize + kCVMaxHashSize];
    cvPutUint24(entry, rowId);
    // The full prefix width is copied, not just length bytes, so the caller must pass the buffer
    // as Gatherable filled it. Exactness is not checked again.
    std::memcpy(entry + kRowIdSize, prefix, entrySize_ - kRowIdSize);
    const size_t at = entries_.size();
    try {
        if (entries_.empty()) {
            entries_.reserve(expected_ * entrySize_);
        }
        entries_.insert(entries_.end(), entry, entry + entrySize_);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    // Taken after the insert, which may have moved the list's memory.
    const uint8_t* e = entries_.data() + at;
    prefixLength_ = length;
    // Comparing neighbours is enough: once one entry is not strictly above its predecessor, the
    // mark stays false until the next Flush.
    if (ordered_ && at > 0 && !entryBelow(e - entrySize_, e, entrySize_ - kRowIdSize)) {
        ordered_ = false;
    }
    return Gathered() * entrySize_ < limitBytes_ || Flush();
}

bool CVIndexEntryBatch::Flush() {
    bool ok = true;
    if (!entries_.empty()) {
        const size_t n = entries_.size() / entrySize_;
        ok = ordered_ ? cvIndexInsertSortedExact(table_, index_, entries_.data(), n, prefixLength_) : InsertSorted();
        // Forgotten even when the insertion failed, as wide_ is below: a second Flush does not try
        // the same entries again.
        entries_.clear();
        ordered_ = true;
    }
    if (ok && !wide_.empty()) {
        ok = InsertWide();
    }
    wide_.clear();
    return ok;
}

bool CVIndexEntryBatch::InsertWide() {
    const CVIndexDescriptor& x = table_->indexes[index_];
    const size_t n = wide_.size() / wideEntrySize_;
    const uint8_t* const base = wide_.data();
    const auto wideOf = [&](uint32_t i) { return base + size_t{i} * wideEntrySize_ + entrySize_; };
    const auto exactOf = [&](uint32_t i) { return base[size_t{i} * wideEntrySize_ + wideEntrySize_ - 1] != 0; };
    const auto rowIdOf = [&](uint32_t i) { return cvGetUint24(base + size_t{i} * wideEntrySize_); };
    std::vector<uint32_t> order;
    std::vector<uint8_t> sorted;
    // Both lists get their memory before the tree is touched, so running out here leaves no wide
    // entry inserted.
    try {
        order.resize(n);
        sorted.resize(n * entrySize_);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    // Wide prefixes order like their keys; equal ones that hold their keys are equal keys.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int d = std::memcmp(wideOf(a), wideOf(b), wideWidth_);
        return d != 0 ? d < 0 : rowIdOf(a) < rowIdOf(b);
    });
    // Runs of equal wide prefixes that do not all hold their keys: ordered by their rows' keys.
    CVRowBuffer left(table_);
    CVRowBuffer right(table_);
    if (!left.Block() || !right.Block()) {
        return false;
    }
    // A comparator cannot stop the sort. After a failed read each further comparison returns false
    // without reading rows, and the check after the sort gives up before any insertion.
    bool failed = false;
    for (size_t first = 0; first < n;) {
        size_t end = first + 1;
        bool exact = exactOf(order[first]);
        while (end < n && std::memcmp(wideOf(order[first]), wideOf(order[end]), wideWidth_) == 0) {
            exact = exact && exactOf(order[end]);
            ++end;
        }
        // Where all prefixes of a run hold their keys, the row id order of the first sort already
        // stands. For wide prefixes A, A, B with exactness 1, 0, 1, only the two A entries have
        // their rows read.
        if (!exact && end - first > 1) {
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                             order.begin() + static_cast<std::ptrdiff_t>(end), [&](uint32_t a, uint32_t b) {
                                 if (failed || !cvRowFetch(&left, rowIdOf(a), x.keyDecodeCount) ||
                                     !cvRowFetch(&right, rowIdOf(b), x.keyDecodeCount)) {
                                     failed = true;
                                     return false;
                                 }
                                 const int d = cvbtree::compareKeyColumns(*table_, x, x.KeyCount(), left, right);
                                 return d != 0 ? d < 0 : rowIdOf(a) < rowIdOf(b);
                             });
            if (failed) {
                return false;
            }
        }
        first = end;
    }
    for (size_t i = 0; i < n; ++i) {
        // Copies the row id and narrow prefix only, leaving out the wide prefix and its mark, as
        // the append below takes entries in leaf form.
        std::memcpy(sorted.data() + i * entrySize_, base + size_t{order[i]} * wideEntrySize_, entrySize_);
    }
    // Each entry the usual way where it does not follow the one before at the end of the last leaf (the first,
    // and the first of each new leaf), then as many as that leaf takes.
    for (size_t i = 0; i < n;) {
        const uint32_t rowId = cvGetUint24(sorted.data() + i * entrySize_);
        if (!cvRowFetch(&left, rowId, x.keyDecodeCount) || !cvIndexInsert(table_, index_, rowId, left)) {
            return false;
        }
        // If entry 0 is inserted and four are appended, i becomes 5. When the next call appends
        // none, the outer loop inserts entry 5 by its row, so each round advances by at least one.
        for (++i; i < n;) {
            size_t appended = 0;
            if (!cvIndexAppendInOrder(table_, index_, sorted.data() + (i - 1) * entrySize_,
                                      sorted.data() + i * entrySize_, n - i, &appended)) {
                return false;
            }
            if (appended == 0) {
                break;
            }
            i += appended;
        }
    }
    return true;
}

bool CVIndexEntryBatch::InsertSorted() {
    const size_t h = entrySize_ - kRowIdSize;
    const size_t n = entries_.size() / entrySize_;
    std::vector<SortItem> items;
    std::vector<uint8_t> chunk;
    try {
        items.resize(n);
        chunk.resize(std::min(n, kSortedChunk) * entrySize_);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    const uint8_t* base = entries_.data();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = base + i * entrySize_;
        items[i] = SortItem{headOf(e + kRowIdSize, h), cvGetUint24(e), static_cast<uint32_t>(i)};
    }
    // Up to eight prefix bytes fit in the head, and equal heads then mean equal prefixes. With h
    // at 10, the last two bytes are compared from offset 11 of the entry.
    const bool longer = h > kHeadBytes;
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        if (longer) {
            const size_t offset = kRowIdSize + kHeadBytes;
            const int d = std::memcmp(base + a.entry * entrySize_ + offset, base + b.entry * entrySize_ + offset,
                                      h - kHeadBytes);
            if (d != 0) {
                return d < 0;
            }
        }
        return a.rowId < b.rowId;
    });
    // Copying in pieces avoids a second full-size list: 2500 entries go in as 1024, 1024 and 452.
    // A failure in a later piece leaves the earlier ones in the index.
    for (size_t first = 0; first < n; first += kSortedChunk) {
        const size_t count = std::min(kSortedChunk, n - first);
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(chunk.data() + i * entrySize_, base + items[first + i].entry * entrySize_, entrySize_);
        }
        if (!cvIndexInsertSortedExact(table_, index_, chunk.data(), count, prefixLength_)) {
            return false;
        }
    }
    return true;
}
