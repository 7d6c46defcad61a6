/*
 * Serves row reads from packed copies of decoded row blocks and makes those copies on misses. A
 * hit copies the kept segments back into the caller's buffer; a miss reads the row directory,
 * decodes the record and passes the buffer to FillEntry, which appends to the current block, adds
 * a block, or sweeps and compacts an old one. Three separate slot arrays, the memos, are checked
 * against a generation per table, so one changed number forgets a whole table. Once the budget
 * refuses a chunk, noMemory_ bypasses the entries until Reset, and FetchKeys turns to its memo.
 */
#include "engine/core/tables/CVRowCache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "engine/core/CVCacheBudget.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValueTypes.h"

// In a block every entry is preceded by two words: the entry's offset (top bit once freed) and the bytes
// allocated. The entry's segments and kept bytes follow its header.
struct CVRowCache::Entry {
    uint16_t table;
    uint16_t columns;  // in storage order; kCVAllColumns = all
    uint32_t rowId;
    uint32_t stamp;  // low 29 bits: clock of the last use; top 3: hit counter
    // Next in the bucket's chain. CompactBlock moves entries and redirects these pointers, so an
    // Entry pointer must not be held across AllocEntry.
    Entry* next;
    // Sum of the segment lengths; the header and the segment pairs are not counted.
    uint16_t kept;
    uint16_t segments;

    // Pairs of offset in the row block and length, in ascending order of offset.
    uint16_t* Segments() { return reinterpret_cast<uint16_t*>(this + 1); }
    // Lies behind the pairs, so segments must be set before this is called.
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(Segments() + 2 * segments); }
};

namespace {
constexpr uint32_t kClockMask = 0x1FFFFFFF;
constexpr uint32_t kFreedBit = 0x80000000u;
constexpr uint32_t kBlockStart = 16;
constexpr uint32_t kUnusedTail = 17;
constexpr int kMaxEntrySegments = 128;

// Entry sizes pass through here so that the next prefix starts at a multiple of 8: 61 gives 64,
// and 64 stays 64.
uint32_t round8(uint32_t n) {
    return (n + 7) & ~7u;
}

// The segments of a row block to keep for its first n storage positions: everything up to the end of the
// last of them, less the unused tails of big varchar and binary slots (the first segment always starts at
// the block header). Their count, with *kept their bytes; -1 when they would be more than maxSegments.
int keptSegments(const CVRowBuffer& buffer, uint16_t n, uint16_t* segments, int maxSegments, uint32_t* kept) {
    const CVTableDescriptor* t = buffer.Table();
    const uint16_t count = std::min<uint16_t>(n, t->ColumnCount());
    int segmentCount = 0;
    uint32_t start = 0;
    // Even with n = 0 the status words and the null bytes are kept.
    uint32_t end = 4 + t->nullBytes;
    *kept = 0;
    for (uint16_t p = 0; p < count; ++p) {
        const CVColumnDescriptor& c = t->AtStorage(p);
        const uint32_t size = static_cast<uint32_t>(cvTypeStorageSize(c.DataType(), c.size));
        end = c.valueOffset + size;
        if ((c.DataType() == kCVVarchar || c.DataType() == kCVBinary) && !buffer.IsNull(c.number)) {
            const uint16_t length = cvGet16(buffer.Block() + c.valueOffset);
            // The first test keeps the unsigned subtraction from wrapping. With size 50, a length
            // of 33 leaves a tail of 17, which is cut; a length of 34 leaves 16, which stays in
            // the segment.
            if (c.size >= length && static_cast<uint32_t>(c.size - length) >= kUnusedTail) {
                if (segmentCount == maxSegments) {
                    return -1;
                }
                // The 2 covers the length word: for valueOffset 40 and length 10 the first segment
                // is {0, 52}, and the next one starts at the end of the slot.
                const uint32_t cut = c.valueOffset + 2u + length;
                segments[2 * segmentCount] = static_cast<uint16_t>(start);
                segments[2 * segmentCount + 1] = static_cast<uint16_t>(cut - start);
                ++segmentCount;
                *kept += cut - start;
                start = end;
            }
        }
    }
    // When the last column wanted was itself cut, start equals end and no closing segment is
    // needed.
    if (end > start) {
        if (segmentCount == maxSegments) {
            return -1;
        }
        segments[2 * segmentCount] = static_cast<uint16_t>(start);
        segments[2 * segmentCount + 1] = static_cast<uint16_t>(end - start);
        ++segmentCount;
        *kept += end - start;
    }
    return segmentCount;
}
}  // namespace

CVRowCache::~CVRowCache() {
    Reset();
}

void CVRowCache::Init(CVRowStore* rows) {
    rows_ = rows;
    buckets_.assign(kBuckets, nullptr);
    const uint64_t fileBytes = rows->store ? cvStoreProperty(rows->store, CVStoreProperty::kFileSize) : 0;
    // Rounded up to whole blocks: a 16 MiB file gives 2 MiB, so 32 blocks; a file of 8 MiB or less
    // gets the minimum of 16.
    blockLimit_ = std::max<uint32_t>(16, static_cast<uint32_t>((fileBytes / 8 + kBlockSize - 1) / kBlockSize));
    if (rows->store) {
        CVCacheBudget* budget = &rows->store->budget;
        // Both callbacks receive this pointer, so the cache must keep its address while it is
        // registered.
        cvCacheBudgetRegister(budget, kCVRowCacheClient, 2, GiveBackCallback, TakeCallback,
                              std::max(budget->maximum, 1u), this);
    }
}

void* CVRowCache::GiveBackCallback(void* context) {
    return static_cast<CVRowCache*>(context)->ReleaseBlock();
}

void CVRowCache::TakeCallback(void* chunk, void* context) {
    static_cast<CVRowCache*>(context)->TakeChunk(chunk);
}

// Makes the new block the current one; allocation then goes here even if the former current block
// had room left.
void CVRowCache::TakeChunk(void* chunk) {
    blocks_.push_back(Block{static_cast<uint8_t*>(chunk), kBlockStart, 0});
    current_ = blocks_.size() - 1;
}

void* CVRowCache::ReleaseBlock() {
    if (blocks_.empty()) {
        return nullptr;
    }
    // The entries must leave their bucket chains first, or the chains would lead into a chunk the
    // cache no longer holds.
    ForEachLive(0, [&](Entry* e) { FreeEntry(e); });
    void* chunk = blocks_.front().data;
    blocks_.erase(blocks_.begin());
    // Erasing the first block shifts the later indexes down by one, so both cursors follow.
    // Entries keep their addresses, because only the Block records move.
    current_ = current_ > 0 ? current_ - 1 : 0;
    sweep_ = sweep_ > 0 ? sweep_ - 1 : 0;
    if (current_ >= blocks_.size()) {
        current_ = blocks_.empty() ? 0 : blocks_.size() - 1;
    }
    // Lowering the limit to the blocks left keeps AddBlock from asking for the chunk again at the
    // next fill; Adapt may raise it later. With a limit of 16 and 9 blocks left, the limit becomes
    // 9.
    if (blocks_.empty() || blocks_.size() < blockLimit_) {
        blockLimit_ = std::max<uint32_t>(static_cast<uint32_t>(blocks_.size()), 1);
    }
    return chunk;
}

// Steps through a block by the size word in each prefix, not by the bucket chains. The size is
// read before f runs, and FreeEntry only sets a bit in the prefix, so f may free the entry it is
// given. It must not compact the block.
template <typename F>
void CVRowCache::ForEachLive(size_t index, F f) {
    Block& b = blocks_[index];
    for (uint32_t off = kBlockStart; off < b.used;) {
        const uint32_t word = cvGet32(b.data + off);
        const uint32_t bytes = cvGet32(b.data + off + 4);
        // A size of zero would leave off where it is and loop forever.
        if (bytes == 0) {
            break;
        }
        if (!(word & kFreedBit)) {
            f(reinterpret_cast<Entry*>(b.data + off + 8));
        }
        off += bytes;
    }
}

// The reference points into a vector that a later call may resize, so it should be used before the
// next call.
uint32_t& CVRowCache::LiveCount(uint16_t table) {
    // Temporary handles start at 32768 (kCVTempHandleBase); both halves grow only as far as handles are used.
    std::vector<uint32_t>& counts = (table & 0x8000u) ? liveTemporary_ : livePermanent_;
    const size_t index = table & 0x7FFFu;
    if (index >= counts.size()) {
        counts.resize(index + 1, 0);
    }
    return counts[index];
}

// Drops the chains at one stroke without unlinking entries, which works because every block is
// rewound as well. The blocks, the clock, the block limit and the hit counters stay as they are.
void CVRowCache::Clear() {
    ForgetAllKeys();
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    livePermanent_.clear();
    liveTemporary_.clear();
    for (auto& b : blocks_) {
        b.used = kBlockStart;
        b.freed = 0;
    }
    entries_ = 0;
    bytesInUse_ = 0;
}

void CVRowCache::Reset() {
    Clear();
    // The chunks stay with the budget, which frees them when the store closes.
    blocks_.clear();
    current_ = 0;
    // A refusal by the budget lasts until here; afterwards AddBlock may ask again.
    noMemory_ = false;
}

void CVRowCache::ClearAndRewind() {
    Clear();
    current_ = 0;
    clock_ = 0;
}

// Through link the caller gets the address of the pointer leading to the entry, either the bucket
// head or the predecessor's next, and can redirect it without a second walk. On a miss link is
// left untouched, so callers set it to null first. The buckets must have been made by Init.
CVRowCache::Entry* CVRowCache::Find(uint16_t table, uint32_t rowId, Entry*** link) const {
    Entry* const* l = &buckets_[BucketOf(table, rowId)];
    for (Entry* e = *l; e; l = &e->next, e = e->next) {
        if (e->table == table && e->rowId == rowId) {
            if (link) {
                *link = const_cast<Entry**>(l);
            }
            return e;
        }
    }
    return nullptr;
}

void CVRowCache::Unlink(Entry* entry) {
    Entry** link = nullptr;
    if (Find(entry->table, entry->rowId, &link) == entry) {
        *link = entry->next;
    }
}

// Takes the entry out of its chain and the counts and marks its space. The bytes stay in place
// until CompactBlock closes the gap, so the header can still be read for the live count below.
void CVRowCache::FreeEntry(Entry* entry) {
    Unlink(entry);
    uint8_t* prefix = reinterpret_cast<uint8_t*>(entry) - 8;
    const uint32_t offset = cvGet32(prefix);
    const uint32_t bytes = cvGet32(prefix + 4);
    cvPut32(prefix, offset | kFreedBit);
    // An entry does not record its block, so the block is found by address.
    for (auto& b : blocks_) {
        if (prefix >= b.data && prefix < b.data + kBlockSize) {
            b.freed += bytes;
            break;
        }
    }
    bytesInUse_ -= std::min(bytesInUse_, bytes);
    --entries_;
    uint32_t& live = LiveCount(entry->table);
    live -= live != 0 ? 1 : 0;
}

// Fails at the block limit, without a store, or after a refusal. A refusal sets noMemory_, which
// makes Serves false even for rows already cached.
bool CVRowCache::AddBlock() {
    if (noMemory_ || blocks_.size() >= blockLimit_) {
        return false;
    }
    if (!rows_ || !rows_->store) {
        return false;
    }
    uint32_t count = 1;
    void** chunks = cvCacheBudgetAcquire(&rows_->store->budget, kCVRowCacheClient, &count);
    if (!chunks || count == 0) {
        noMemory_ = true;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TakeChunk(chunks[i]);
    }
    return true;
}

// Slides the live entries down over the freed ones. With a freed entry of 104 bytes at 16 and a
// live one of 80 at 120, the live one moves to 16 and used becomes 96.
void CVRowCache::CompactBlock(size_t index) {
    Block& b = blocks_[index];
    uint32_t write = kBlockStart;
    for (uint32_t off = kBlockStart; off < b.used;) {
        const uint32_t word = cvGet32(b.data + off);
        const uint32_t bytes = cvGet32(b.data + off + 4);
        if (bytes == 0) {
            break;
        }
        if (!(word & kFreedBit)) {
            auto* e = reinterpret_cast<Entry*>(b.data + off + 8);
            Entry** link = nullptr;
            // The link must be found before the move, while the chain still leads to the old
            // address. If it lies in a neighbour in this block, that neighbour has either moved
            // already, with its chain mended, or lies above the bytes about to be written.
            Find(e->table, e->rowId, &link);
            if (write != off) {
                // Source and target may overlap when the gap is smaller than the entry.
                std::memmove(b.data + write, b.data + off, bytes);
                cvPut32(b.data + write, write);
                if (link) {
                    *link = reinterpret_cast<Entry*>(b.data + write + 8);
                }
            }
            write += bytes;
        }
        off += bytes;
    }
    b.used = write;
    b.freed = 0;
}

// Returns space with its prefix written but its header unset; FillEntry must fill the header and
// link it. The caller ensures that bytes fits an empty block. Null means that no room could be
// made, and the row then simply goes uncached.
CVRowCache::Entry* CVRowCache::AllocEntry(uint32_t bytes) {
    if (blocks_.empty() || kBlockSize - blocks_[current_].used < bytes) {
        if (!AddBlock()) {
            // Clock sweep: evict entries not used since the threshold, three blocks at a time, raising the
            // limit (so that entries with more hits go too) after every round without room.
            const uint32_t unrounded = bytes;
            // With clock 1000 and threshold 256 the limit is 744: a stamp of 700 without hits
            // goes, while one with a hit count left is above 0x20000000 and stays this round.
            uint32_t limit = clock_ > threshold_ ? clock_ - threshold_ : 0;
            bool found = false;
            for (int round = 0; !found && !blocks_.empty() && round < 8; ++round) {
                for (int visit = 0; visit < 3 && !found; ++visit) {
                    sweep_ = (sweep_ + 1) % blocks_.size();
                    ForEachLive(sweep_, [&](Entry* e) {
                        // Each visit costs an entry one hit, so a row read often in the past loses
                        // its protection unless it is read again.
                        if (e->stamp >> 29) {
                            e->stamp -= 1u << 29;
                        }
                        if (e->stamp <= limit) {
                            FreeEntry(e);
                        }
                    });
                    const Block& b = blocks_[sweep_];
                    // Counts the freed gaps too, since CompactBlock will join them to the tail.
                    const uint32_t free = kBlockSize - b.used + b.freed;
                    // Small requests still wait for 6553 bytes, about a tenth of a block, so that
                    // one compaction serves several fills.
                    found = free >= (unrounded >= 6533 ? unrounded + 20 : 6553) && free >= bytes;
                }
                // Adds one to the hit count that the limit covers. The guard stops at a count of
                // 7, beyond which the sum would wrap.
                if (!found && limit < 0xE0000000u) {
                    limit += 0x20000000u;
                }
            }
            // The age that counts as old follows the number of entries: 8000 entries give 1000,
            // and fewer than 2048 give the floor of 256.
            threshold_ = std::max<uint32_t>(static_cast<uint32_t>(entries_ / 8), 256);
            if (!found) {
                return nullptr;
            }
            CompactBlock(sweep_);
            current_ = sweep_;
            if (kBlockSize - blocks_[current_].used < bytes) {
                return nullptr;
            }
        }
    }
    Block& b = blocks_[current_];
    uint8_t* prefix = b.data + b.used;
    cvPut32(prefix, b.used);
    cvPut32(prefix + 4, bytes);
    b.used += bytes;
    bytesInUse_ += bytes;
    return reinterpret_cast<Entry*>(prefix + 8);
}

// The clock counts fills, not reads. Stamps start at 1 and stay within 29 bits, so a new entry
// begins with a hit count of 0.
uint32_t CVRowCache::NextStamp() {
    if (clock_ >= kClockMask) {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            // Before the clock restarts, old stamps lose their time but keep their hit counts;
            // otherwise they would look newer than entries filled afterwards.
            ForEachLive(i, [](Entry* e) { e->stamp &= ~kClockMask; });
        }
        clock_ = 0;
    }
    return ++clock_;
}

// Called from FillEntry when the clock reaches nextAdapt_. The reference counts move only when the
// limit may grow, so otherwise hits and misses go on adding up over a longer span.
void CVRowCache::Adapt() {
    nextAdapt_ = (nextAdapt_ + 1024) & kClockMask;
    if (hits_ < hitsRef_ || misses_ < missesRef_) {
        hits_ = misses_ = hitsRef_ = missesRef_ = 0;
        return;
    }
    const uint64_t hitsSince = hits_ - hitsRef_;
    const uint64_t missesSince = misses_ - missesRef_;
    const uint64_t blockBytes = static_cast<uint64_t>(blocks_.size()) * kBlockSize;
    // The division is whole: 950 hits to 100 misses gives 9 and passes, 1000 to 100 gives 10 and
    // does not. The blocks must also be at least 91 percent in use, as more room would not help a
    // cache that is not full.
    if (missesSince > 0 && hitsSince / missesSince <= 9 && blockBytes > 0 && bytesInUse_ * 100ull >= blockBytes * 91) {
        // Too many misses in a full cache: allow one more block.
        if (!noMemory_) {
            ++blockLimit_;
        }
        hitsRef_ = hits_;
        missesRef_ = misses_;
    }
}

// Expects no entry for the row to exist: FetchRowAt and StoreRow free the old one first. Giving up
// at any point only means that the row is decoded again next time.
void CVRowCache::FillEntry(uint16_t table, uint32_t rowId, uint16_t n, const CVRowBuffer& buffer) {
    uint16_t segments[2 * kMaxEntrySegments];
    uint32_t kept = 0;
    const int found = keptSegments(buffer, n, segments, kMaxEntrySegments, &kept);
    if (found < 0) {
        return;  // too fragmented to be worth caching
    }
    const auto segmentCount = static_cast<uint16_t>(found);
    const CVTableDescriptor* t = buffer.Table();
    const uint32_t bytes = round8(8 + sizeof(Entry) + 4u * segmentCount + kept);
    // Larger than an empty block can hold. This bound also makes kept fit its 16 bits below.
    if (bytes > kBlockSize - kBlockStart) {
        return;
    }
    Entry* e = AllocEntry(bytes);
    if (!e) {
        return;
    }
    e->table = table;
    e->rowId = rowId;
    // Marking a complete row this way lets it serve any n, even one above the column count.
    e->columns = n >= t->ColumnCount() ? kCVAllColumns : n;
    e->segments = segmentCount;
    e->kept = static_cast<uint16_t>(kept);
    std::memcpy(e->Segments(), segments, 4u * segmentCount);
    uint8_t* out = e->Bytes();
    // The segments are packed back to back, so FetchRowAt must unpack them in the same order.
    for (uint16_t s = 0; s < segmentCount; ++s) {
        std::memcpy(out, buffer.Block() + segments[2 * s], segments[2 * s + 1]);
        out += segments[2 * s + 1];
    }
    // Taken only after AllocEntry, whose sweep and compaction may have changed this chain.
    Entry*& head = buckets_[BucketOf(table, rowId)];
    e->next = head;
    head = e;
    e->stamp = NextStamp();
    if (clock_ == nextAdapt_) {
        Adapt();
    }
    ++entries_;
    ++LiveCount(table);
}

bool CVRowCache::FetchRow(CVRowBuffer* buffer, uint32_t rowId, uint16_t n) {
    return FetchRowAt(buffer, rowId, n, 0, 0, 0);
}

// A known address of 0 means that the directory is read here for the address, owner and flags. A
// hit needs neither the directory nor skip. False means that the row has no address or its record
// did not decode.
bool CVRowCache::FetchRowAt(CVRowBuffer* buffer, uint32_t rowId, uint16_t n, uint32_t known, uint8_t knownOwner,
                            uint16_t knownFlags, uint64_t skip) {
    CVTableDescriptor* t = buffer->Table();
    const uint16_t table = t->handle;
    const bool usable = Serves(table);
    if (usable) {
        if (Entry* e = Find(table, rowId, nullptr)) {
            if (e->columns == kCVAllColumns || e->columns >= n) {
                ++hits_;
                const uint8_t* in = e->Bytes();
                // Cut tails are not written, so the buffer keeps whatever it held there beyond a
                // value's length.
                for (uint16_t s = 0; s < e->segments; ++s) {
                    const uint16_t off = e->Segments()[2 * s], len = e->Segments()[2 * s + 1];
                    std::memcpy(buffer->Block() + off, in, len);
                    in += len;
                }
                // Only an entry older than the threshold is stamped anew, so a burst of reads
                // counts as one hit. With clock 1000 and threshold 256, a stamp of 700 gains a hit
                // and a stamp of 800 is left alone. The mask removes the hit count from the
                // difference.
                if (((clock_ - e->stamp) & kClockMask) > threshold_) {
                    const uint32_t hitsOf = e->stamp >> 29;
                    e->stamp = (std::min<uint32_t>(hitsOf + 1, 7) << 29) | (clock_ & kClockMask);
                }
                return true;
            }
            // The entry holds too few columns. It is freed so that the wider one made below is the
            // row's only entry.
            FreeEntry(e);
        }
        ++misses_;
    }
    uint8_t owner = knownOwner;
    uint16_t flags = knownFlags;
    const uint32_t address = known != 0 ? known : cvRowDirGet(t, rowId, &owner, &flags);
    // Only the positions wanted below n count; an entry may claim no more than those decoded before the
    // first skipped one.
    const uint16_t count = std::min<uint16_t>(n, t->ColumnCount());
    // For count 3 the mask keeps bits 0 to 2. From 64 on every bit names a wanted position, and a
    // shift by 64 would be undefined.
    if (count < 64) {
        skip &= (uint64_t{1} << count) - 1;
    }
    if (address == 0 || !buffer->DecodeRecord(address, n, skip)) {
        return false;
    }
    // Set before FillEntry, which copies the block as it stands.
    buffer->SetStatus(owner, flags);
    // With skip 0b1000 positions 0 to 2 are decoded without a gap, so the entry claims 3 columns.
    // If position 0 is skipped, held is 0 and nothing is cached.
    const auto held = skip == 0 ? n : static_cast<uint16_t>(std::countr_zero(skip));
    if (usable && held != 0) {
        FillEntry(table, rowId, held, *buffer);
    }
    return true;
}

bool CVRowCache::FetchKeys(CVRowBuffer* buffer, uint32_t rowId, uint16_t n) {
    // The memo stands in for the blocks only while the budget leaves them no memory: otherwise the entries
    // serve these reads as they serve every other.
    const CVTableDescriptor* t = buffer->Table();
    const bool keys = n != 0 && n <= t->keyDecodeCount && KeyMemoUsable(t->handle);
    if (keys && noMemory_ && ReadKeySlot(buffer, rowId, n)) {
        ++keyHits_;
        return true;
    }
    if (!FetchRowAt(buffer, rowId, n, 0, 0, 0)) {
        return false;
    }
    // Tested again because the fetch above may itself have met the budget's refusal; this same
    // read then fills the memo.
    if (keys && noMemory_) {
        FillKeySlot(rowId, n, *buffer);
    }
    return true;
}

bool CVRowCache::KeyMemoUsable(uint16_t table) const {
    // Not for temporary tables (handles from 32768, kCVTempHandleBase): a statement's result is read through
    // once, so filling slots for its rows would cost every comparison of its index and serve none.
    return enabled_ && (table & 0x8000u) == 0 && excluded_ != table && excluded_ != kAllTables;
}

// Adds missing tables with generation 0, the value KeyGenerationOf reports for them. A later call
// may move the vector, so the reference is short-lived.
uint32_t& CVRowCache::KeyGeneration(uint16_t table) {
    std::vector<uint32_t>& generations = (table & 0x8000u) ? keyGenerationTemporary_ : keyGenerationPermanent_;
    const size_t index = table & 0x7FFFu;
    if (index >= generations.size()) {
        generations.resize(index + 1, 0);
    }
    return generations[index];
}

// Each row has just one possible slot: rows 5 and 4101 of a table share one, and the later fill
// replaces the earlier. Row id 0 marks an empty slot and is never found.
CVRowCache::KeySlot* CVRowCache::FindKeySlot(uint16_t table, uint32_t rowId) {
    if (keySlots_.empty() || rowId == 0) {
        return nullptr;
    }
    KeySlot& slot = keySlots_[BucketOf(table, rowId) % kKeySlots];
    return slot.rowId == rowId && slot.table == table && slot.generation == KeyGeneration(table) ? &slot : nullptr;
}

bool CVRowCache::ReadKeySlot(CVRowBuffer* buffer, uint32_t rowId, uint16_t n) {
    const KeySlot* slot = FindKeySlot(buffer->Table()->handle, rowId);
    if (!slot || slot->columns < n) {
        return false;
    }
    const uint8_t* in = slot->bytes;
    for (uint8_t s = 0; s < slot->segmentCount; ++s) {
        const uint16_t off = slot->segments[2 * s], len = slot->segments[2 * s + 1];
        std::memcpy(buffer->Block() + off, in, len);
        in += len;
    }
    return true;
}

void CVRowCache::FillKeySlot(uint32_t rowId, uint16_t n, const CVRowBuffer& buffer) {
    uint16_t segments[2 * kKeySlotSegments];
    uint32_t kept = 0;
    const int found = keptSegments(buffer, n, segments, kKeySlotSegments, &kept);
    // A row that needs too many segments or bytes is not memoised, and whatever the slot held
    // stays.
    if (found < 0 || kept > kKeySlotBytes) {
        return;
    }
    if (keySlots_.empty()) {
        keySlots_.resize(kKeySlots);
    }
    const uint16_t table = buffer.Table()->handle;
    KeySlot& slot = keySlots_[BucketOf(table, rowId) % kKeySlots];
    slot.rowId = rowId;
    slot.table = table;
    slot.generation = KeyGeneration(table);
    slot.columns = n;
    slot.segmentCount = static_cast<uint8_t>(found);
    std::memcpy(slot.segments, segments, sizeof(uint16_t) * 2 * slot.segmentCount);
    uint8_t* out = slot.bytes;
    for (uint8_t s = 0; s < slot.segmentCount; ++s) {
        std::memcpy(out, buffer.Block() + segments[2 * s], segments[2 * s + 1]);
        out += segments[2 * s + 1];
    }
}

// Clears the row in all three memos, since a changed row may alter any of the values they hold.
void CVRowCache::ForgetKey(uint16_t table, uint32_t rowId) {
    if (KeySlot* slot = FindKeySlot(table, rowId)) {
        slot->rowId = 0;
    }
    if (TieSlot* slot = FindTieSlot(table, rowId)) {
        slot->rowId = 0;
    }
    ForgetIndexKeysOfRow(table, rowId);
}

// Only marks the slots empty; their memory is kept for later fills.
void CVRowCache::ForgetAllKeys() {
    for (KeySlot& slot : keySlots_) {
        slot.rowId = 0;
    }
    for (TieSlot& slot : tieSlots_) {
        slot.rowId = 0;
    }
    for (IndexKeySlot& slot : indexKeySlots_) {
        slot.rowId = 0;
    }
}

CVRowCache::TieSlot* CVRowCache::FindTieSlot(uint16_t table, uint32_t rowId) {
    if (tieSlots_.empty() || rowId == 0) {
        return nullptr;
    }
    TieSlot& slot = tieSlots_[BucketOf(table, rowId) % kTieSlots];
    return slot.rowId == rowId && slot.table == table && slot.generation == KeyGeneration(table) ? &slot : nullptr;
}

void CVRowCache::FillTie(uint16_t table, uint16_t column, uint32_t rowId, uint64_t bits) {
    if (rowId == 0 || !KeyMemoUsable(table)) {
        return;
    }
    if (tieSlots_.empty()) {
        try {
            tieSlots_.resize(kTieSlots);
        } catch (const std::bad_alloc&) {
            return;  // read from the records, as without the memo
        }
    }
    TieSlot& slot = tieSlots_[BucketOf(table, rowId) % kTieSlots];
    slot.rowId = rowId;
    slot.generation = KeyGeneration(table);
    slot.table = table;
    slot.column = column;
    slot.bits = bits;
}

// Calls turned away by the first test count neither as hits nor as misses.
bool CVRowCache::ReadIndexKey(uint16_t table, uint16_t index, uint32_t rowId, const uint8_t** bytes,
                              uint8_t* length) {
    if (indexKeySlots_.empty() || rowId == 0 || !KeyMemoUsable(table)) {
        return false;
    }
    const IndexKeySlot& slot = indexKeySlots_[IndexKeySlotOf(table, index, rowId)];
    if (slot.rowId != rowId || slot.table != table || slot.index != index || slot.generation != KeyGeneration(table)) {
        ++indexKeyMisses_;
        return false;
    }
    ++indexKeyHits_;
    *bytes = slot.bytes;
    *length = slot.length;
    return true;
}

// Makes or enlarges the slots when due, then lets the entry compete for its single slot by rank,
// the lower rank being the stronger.
void CVRowCache::FillIndexKey(uint16_t table, uint16_t index, uint32_t rowId, const uint8_t* bytes, uint8_t length,
                              uint8_t rank) {
    if (rowId == 0 || length > kIndexKeyBytes || !KeyMemoUsable(table)) {
        return;
    }
    // Sized by the file at the first fill, and again every so many fills while the file grows past it (a
    // first synchronisation fills a database made empty): the entries kept move to their new slots.
    if (indexKeySlots_.empty() ||
        (++indexKeyFills_ % kIndexKeyResizeFills == 0 && indexKeySlots_.size() < kMaxIndexKeySlots)) {
        const uint32_t pages = rows_ && rows_->store ? cvStorePageBound(rows_->store) : 0;
        // A power of two, because IndexKeySlotOf masks with the size less one. For 100,000 pages a
        // quarter is 25,000, which gives 32,768 slots.
        const uint32_t wanted =
            std::clamp<uint32_t>(std::bit_ceil(std::max<uint32_t>(pages / 4, 1)), kMinIndexKeySlots, kMaxIndexKeySlots);
        if (wanted > indexKeySlots_.size()) {
            std::vector<IndexKeySlot> kept(wanted);
            // The swap comes first because IndexKeySlotOf uses the current size. The larger mask
            // only adds bits to the same hash, so no two old entries meet in a new slot.
            kept.swap(indexKeySlots_);
            for (const IndexKeySlot& old : kept) {
                if (old.rowId != 0) {
                    indexKeySlots_[IndexKeySlotOf(old.table, old.index, old.rowId)] = old;
                }
            }
        }
    }
    if (indexKeyIndexes_.size() <= table) {
        indexKeyIndexes_.resize(table + 1u, 0);
    }
    // One more than the highest index number seen for the table; it bounds the walk in
    // ForgetIndexKeysOfRow.
    uint16_t& indexes = indexKeyIndexes_[table];
    indexes = std::max<uint16_t>(indexes, static_cast<uint16_t>(index + 1));
    IndexKeySlot& slot = indexKeySlots_[IndexKeySlotOf(table, index, rowId)];
    const bool same = slot.rowId == rowId && slot.table == table && slot.index == index;
    // A slot of rank 1 turns away another row's entry of rank 3 but yields to rank 0 or 1. An
    // empty slot, or one of an outdated generation, is taken whatever its rank.
    if (!same && slot.rank < rank && slot.rowId != 0 && slot.generation == KeyGeneration(slot.table)) {
        return;
    }
    // A row met again at a later step keeps its better rank.
    slot.rank = same ? std::min(slot.rank, rank) : rank;
    slot.rowId = rowId;
    slot.generation = KeyGeneration(table);
    slot.table = table;
    slot.index = index;
    slot.length = length;
    std::memcpy(slot.bytes, bytes, length);
}

// Visits one slot per index number, so the cost does not depend on the size of the memo.
void CVRowCache::ForgetIndexKeysOfRow(uint16_t table, uint32_t rowId) {
    if (indexKeySlots_.empty() || table >= indexKeyIndexes_.size()) {
        return;
    }
    for (uint16_t index = 0; index < indexKeyIndexes_[table]; ++index) {
        IndexKeySlot& slot = indexKeySlots_[IndexKeySlotOf(table, index, rowId)];
        if (slot.rowId == rowId && slot.table == table && slot.index == index) {
            slot.rowId = 0;
        }
    }
}

// Gives the table a generation no slot holds yet, which outdates its slots in all three memos
// without visiting them.
void CVRowCache::ForgetIndexKeys(uint16_t table) {
    if (++keyGenerationClock_ == 0) {
        // Generations come round again: no slot may keep one.
        ForgetAllKeys();
        // Skips 0, which is the generation of tables that were never given one.
        ++keyGenerationClock_;
    }
    KeyGeneration(table) = keyGenerationClock_;
}

void CVRowCache::StoreRow(uint16_t table, uint32_t rowId, const CVRowBuffer& buffer) {
    // Done before the early return because the key memo serves reads precisely while noMemory_ is
    // set.
    ForgetKey(table, rowId);
    if (!enabled_ || noMemory_ || excluded_ == table || excluded_ == kAllTables || buckets_.empty()) {
        return;
    }
    // Frees the old copy first, so that the row does not end up with two entries.
    Remove(table, rowId);
    FillEntry(table, rowId, kCVAllColumns, buffer);
}

void CVRowCache::Remove(uint16_t table, uint32_t rowId) {
    ForgetKey(table, rowId);
    if (buckets_.empty()) {
        return;
    }
    if (Entry* e = Find(table, rowId, nullptr)) {
        FreeEntry(e);
    }
}

// Patches the two status words in place, so a status change does not cost the cached columns. The
// tie and index key memos hold no status and need no change.
void CVRowCache::UpdateStatus(uint16_t table, uint32_t rowId, uint16_t ownerState, uint16_t rowFlags) {
    if (KeySlot* slot = FindKeySlot(table, rowId)) {
        cvPut16(slot->bytes, ownerState);
        cvPut16(slot->bytes + 2, rowFlags);
    }
    if (buckets_.empty()) {
        return;
    }
    if (Entry* e = Find(table, rowId, nullptr)) {
        // The first segment always starts at the block header.
        cvPut16(e->Bytes(), ownerState);
        cvPut16(e->Bytes() + 2, rowFlags);
    }
}

void CVRowCache::DropTable(uint16_t table) {
    if (table == kAllTables) {
        ForgetAllKeys();
    } else {
        ForgetIndexKeys(table);
    }
    // Testing kAllTables first also keeps LiveCount from growing its vector for a handle that
    // names no table.
    if (table != kAllTables && LiveCount(table) == 0) {
        return;
    }
    // The walk ends with the table's last entry.
    for (size_t i = 0; i < blocks_.size() && (table == kAllTables || LiveCount(table) != 0); ++i) {
        ForEachLive(i, [&](Entry* e) {
            if (table == kAllTables || e->table == table) {
                FreeEntry(e);
            }
        });
    }
}

// Holds one handle at a time, so a second call replaces the first. Until EndExclusion, neither the
// blocks nor the memos take new rows of the table.
void CVRowCache::ExcludeTable(uint16_t table) {
    DropTable(table);
    excluded_ = table;
}

void CVRowCache::EndExclusion() {
    excluded_ = 0xFFFE;
}

// Only looks: it changes neither the hit counters nor the stamp. A complete row reports
// kCVAllColumns, not its number of columns.
uint16_t CVRowCache::CachedColumns(uint16_t table, uint32_t rowId, uint16_t* keptBytes) const {
    if (buckets_.empty()) {
        return 0;
    }
    Entry* e = Find(table, rowId, nullptr);
    if (keptBytes) {
        *keptBytes = e ? e->kept : 0;
    }
    return e ? e->columns : 0;
}
