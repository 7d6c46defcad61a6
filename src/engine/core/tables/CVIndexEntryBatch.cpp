#include "engine/core/tables/CVIndexEntryBatch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVBTree.h"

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

uint64_t headOf(const uint8_t* prefix, size_t length) {
    uint64_t v = 0;
    for (size_t i = 0; i < kHeadBytes; ++i) {
        v = (v << 8) | (i < length ? prefix[i] : 0);
    }
    return v;
}

// (prefix, row id): the order of entries whose prefixes hold their whole keys.
bool entryBelow(const uint8_t* a, const uint8_t* b, size_t h) {
    const int d = std::memcmp(a + kRowIdSize, b + kRowIdSize, h);
    return d < 0 || (d == 0 && cvGetUint24(a) < cvGetUint24(b));
}

}  // namespace

CVIndexEntryBatch::CVIndexEntryBatch(CVTableDescriptor* table, size_t limit) : CVIndexEntryBatch(table, 0, limit) {}

CVIndexEntryBatch::CVIndexEntryBatch(CVTableDescriptor* table, uint16_t index, size_t limit)
    : table_(table),
      index_(index),
      entrySize_(kRowIdSize + table->indexes[index].hashSize),
      limitBytes_(std::max<size_t>(limit, 1) * entrySize_) {}

bool CVIndexEntryBatch::Suits(const CVTableDescriptor& table) {
    return table.IndexCount() == 1 && SuitsIndex(table, 0);
}

bool CVIndexEntryBatch::SuitsIndex(const CVTableDescriptor& table, uint16_t index) {
    return index < table.IndexCount() && !(table.indexes[index].flags & (kCVIndexUnique | kCVIndexUniqueKey));
}

bool CVIndexEntryBatch::Add(uint32_t rowId, const CVRowBuffer& row) {
    uint8_t prefix[kCVMaxHashSize];
    size_t used = 0;
    if (!Gatherable(row, nullptr, prefix, &used)) {
        // Ordered only by reading rows: what was gathered goes in first, then this entry the usual way.
        return Flush() && cvIndexInsert(table_, index_, rowId, row);
    }
    return AddGathered(rowId, prefix, used);
}

bool CVIndexEntryBatch::Gatherable(const CVRowBuffer& row, const size_t* pendingLength, uint8_t* prefix,
                                   size_t* length) const {
    const CVIndexDescriptor& x = table_->indexes[index_];
    bool exact = false;
    *length = cvBuildKeyPrefix(x, row, x.KeyCount(), prefix, &exact);
    const size_t gatheredLength = pendingLength != nullptr ? *pendingLength
                                  : entries_.empty()       ? *length
                                                           : prefixLength_;
    return exact && *length == gatheredLength;
}

bool CVIndexEntryBatch::AddGathered(uint32_t rowId, const uint8_t* prefix, size_t length) {
    uint8_t entry[kRowIdSize + kCVMaxHashSize];
    cvPutUint24(entry, rowId);
    std::memcpy(entry + kRowIdSize, prefix, entrySize_ - kRowIdSize);
    const size_t at = entries_.size();
    try {
        entries_.insert(entries_.end(), entry, entry + entrySize_);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    const uint8_t* e = entries_.data() + at;
    prefixLength_ = length;
    if (ordered_ && at > 0 && !entryBelow(e - entrySize_, e, entrySize_ - kRowIdSize)) {
        ordered_ = false;
    }
    return entries_.size() < limitBytes_ || Flush();
}

bool CVIndexEntryBatch::Flush() {
    if (entries_.empty()) {
        return true;
    }
    const bool ok = ordered_ ? cvIndexInsertSortedExact(table_, index_, entries_.data(), Gathered(), prefixLength_)
                             : InsertSorted();
    entries_.clear();
    ordered_ = true;
    return ok;
}

bool CVIndexEntryBatch::InsertSorted() {
    const size_t h = entrySize_ - kRowIdSize;
    const size_t n = Gathered();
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
