// The group row ids of a fill by exact key prefix (see CVGroupRowIds.h).
#include "engine/sql/CVGroupRowIds.h"

#include <cassert>
#include <cstring>

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr unsigned kFoldShift = 29;                          // folds the high bits into those the slot mask keeps
constexpr uint64_t kWordMultiplier = 0xFF51AFD7ED558CCDull;  // an odd constant with well-spread bits
constexpr unsigned kWordShift = 32;

}  // namespace

size_t CVGroupRowIds::Hash(const uint8_t* prefix) const {
    // Eight bytes a step (a text key's prefix is tens of bytes: one multiply per byte cost more than the rest
    // of the look-up), the few bytes after them one at a time; the words' high bits folded down at each step
    // and at the end, since the slot mask keeps the low ones. The hash lives only in memory.
    uint64_t h = kFnvOffset;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= width_; i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, prefix + i, sizeof word);
        h = (h ^ word) * kWordMultiplier;
        h ^= h >> kWordShift;
    }
    for (; i < width_; ++i)
        h = (h ^ prefix[i]) * kFnvPrime;
    h = (h ^ (h >> kFoldShift)) * kWordMultiplier;
    return static_cast<size_t>(h ^ (h >> kWordShift));
}

size_t CVGroupRowIds::SlotOf(const uint8_t* prefix) const {
    const size_t mask = slots_.size() - 1;
    for (size_t s = Hash(prefix) & mask;; s = (s + 1) & mask) {
        const uint32_t entry = slots_[s];
        if (entry == kEmpty || std::memcmp(prefixes_.data() + (entry - 1) * width_, prefix, width_) == 0)
            return s;
    }
}

uint32_t CVGroupRowIds::Find(const uint8_t* prefix) const {
    return slots_.empty() ? kNoEntry : slots_[SlotOf(prefix)];
}

void CVGroupRowIds::Grow() {
    slots_.assign(slots_.empty() ? kFirstSlots : slots_.size() * 2, kEmpty);
    const size_t mask = slots_.size() - 1;
    for (size_t e = 0; e < rowIds_.size(); ++e) {
        size_t s = Hash(prefixes_.data() + e * width_) & mask;
        while (slots_[s] != kEmpty)
            s = (s + 1) & mask;
        slots_[s] = static_cast<uint32_t>(e + 1);
    }
}

uint32_t CVGroupRowIds::Remember(const uint8_t* prefix, uint32_t rowId) {
    if (slots_.empty())
        Grow();
    size_t s = SlotOf(prefix);
    if (const uint32_t entry = slots_[s]) {
        Forget(entry);
        rowIds_[entry - 1] = rowId;
        return entry;
    }
    if (rowIds_.size() >= kMaxGroups) {
        complete_ = false;
        return kNoEntry;
    }
    if ((rowIds_.size() + 1) * kLoadDivisor > slots_.size()) {
        Grow();
        s = SlotOf(prefix);
    }
    prefixes_.insert(prefixes_.end(), prefix, prefix + width_);
    rowIds_.push_back(rowId);
    records_.push_back(0);
    kept_.push_back(0);
    slots_[s] = static_cast<uint32_t>(rowIds_.size());
    return slots_[s];
}

uint32_t CVGroupRowIds::RememberPending(const uint8_t* prefix) {
    if (!complete_ || blockSize_ == 0 || (rowIds_.size() + 1) * blockSize_ > kMaxBlockBytes ||
        Find(prefix) != kNoEntry)
        return kNoEntry;
    const uint32_t entry = Remember(prefix, kPendingRow);
    if (entry == kNoEntry)
        return kNoEntry;
    ++pending_;
    // The block's room is taken now, so that keeping the group's row cannot fail later.
    BlockRoom(entry);
    if (kept_[entry - 1] != kUnwritten)
        ++unwritten_;
    kept_[entry - 1] = kUnwritten;
    return entry;
}

void CVGroupRowIds::Stored(uint32_t entry, uint32_t rowId) {
    assert(Pending(entry));
    --pending_;
    rowIds_[entry - 1] = rowId;
    MarkWritten(entry, 0);
}

bool CVGroupRowIds::BlockRoom(uint32_t entry) {
    if (blockSize_ == 0 || entry == kNoEntry || rowIds_[entry - 1] == 0)
        return false;
    const size_t end = entry * blockSize_;
    if (end > kMaxBlockBytes)
        return false;
    if (blocks_.size() < end)
        blocks_.resize(end);
    return true;
}

void CVGroupRowIds::Keep(uint32_t entry, const uint8_t* block, uint32_t record) {
    if (!BlockRoom(entry))
        return;
    std::memcpy(blocks_.data() + (entry - 1) * blockSize_, block, blockSize_);
    MarkWritten(entry, record);
}

bool CVGroupRowIds::KeepUnwritten(uint32_t entry, const uint8_t* block) {
    if (!BlockRoom(entry))
        return false;
    uint8_t* kept = blocks_.data() + (entry - 1) * blockSize_;
    if (kept != block)
        std::memcpy(kept, block, blockSize_);
    if (kept_[entry - 1] != kUnwritten)
        ++unwritten_;
    kept_[entry - 1] = kUnwritten;
    return true;
}

void CVGroupRowIds::MarkWritten(uint32_t entry, uint32_t record) {
    if (kept_[entry - 1] == kUnwritten)
        --unwritten_;
    kept_[entry - 1] = kWritten;
    records_[entry - 1] = record;
}

void CVGroupRowIds::Forget(uint32_t entry) {
    if (entry == kNoEntry)
        return;
    assert(kept_[entry - 1] != kUnwritten);
    rowIds_[entry - 1] = 0;
    records_[entry - 1] = 0;
    kept_[entry - 1] = 0;
}
