// CVRowCache: decoded row blocks kept per open database, so that repeated reads by row id need neither the
// page nor the decoder. Entries live in 64 KiB blocks and are found through 16,384 buckets keyed by
// (table handle, row id); an entry keeps the row block up to its last cached column, less the unused tails
// of varchar and binary slots of 17 bytes or more. A clock with a 3-bit hit counter per entry chooses what
// a full cache evicts. Blocks are chunks of the store's cache memory budget (client 1, giving way to the
// page cache), so the cache must be reset before its store closes. Used under the engine mutex; no lock of
// its own.
//
// Beside the blocks, a key memo of its own memory (kKeySlots slots of up to kKeySlotBytes, made at the first
// use) keeps, while the budget leaves the blocks no memory (its page cache holds it all), the leading storage
// positions of stored tables' rows read for an index comparison: a seek over keys whose prefixes are equal
// compares the same separator and leaf rows again and again, and must not decode each of them every time.
// It is kept as the entries are: by row id through Remove, StoreRow and UpdateStatus, by table through
// DropTable, and whole through Clear.
//
// An index key memo, kept the same way, holds the key prefixes of stored tables' rows built wider than their
// indexes store them (a 4-byte prefix of three text columns is the same for most rows): a search compares
// an entry whose stored prefix equals the probe's by these bytes, and reads the row only where they are
// equal too or the memo has none. Its slots are made at the first use, a quarter as many as the file has
// pages (a power of two from kMinIndexKeySlots to kMaxIndexKeySlots), and made more as the file grows.
//
// A tie memo, kept the same way, holds the value of one integer column of stored tables' rows that a sort
// reads to order the rows of an index's equal keys (a page walk by the index's key and the primary key reads
// the same day's rows for each of its pages): such a read takes the value from here and not from the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CVRowStore;
class CVRowBuffer;

class CVRowCache {
  public:
    static constexpr uint32_t kBuckets = 16384;
    static constexpr uint32_t kBlockSize = 65536;
    static constexpr uint16_t kAllTables = 0xFFFF;

    CVRowCache() = default;
    ~CVRowCache();
    CVRowCache(const CVRowCache&) = delete;
    CVRowCache& operator=(const CVRowCache&) = delete;

    // Registers with the store's memory budget and sizes the cache: one eighth of the database file in
    // blocks, at least 16. Blocks are acquired when first needed; none granted means no caching.
    void Init(CVRowStore* rows);
    // The budget's give-back: the first block is released with its entries; its chunk, or null.
    void* ReleaseBlock();
    void Clear();
    // Clear at close: the blocks are given back.
    void Reset();
    void ClearAndRewind();
    // The body of cvRowFetch.
    bool FetchRow(CVRowBuffer* buffer, uint32_t rowId, uint16_t n);
    // The same for a row whose directory entry the caller has just read (address non-zero).
    bool FetchRowAt(CVRowBuffer* buffer, uint32_t rowId, uint16_t n, uint32_t address, uint8_t owner,
                    uint16_t flags, uint64_t skip = 0);
    // The body of cvRowFetchKeys: FetchRow through the key memo.
    bool FetchKeys(CVRowBuffer* buffer, uint32_t rowId, uint16_t n);
    // Caches a freshly stored row with all its columns.
    void StoreRow(uint16_t table, uint32_t rowId, const CVRowBuffer& buffer);
    void Remove(uint16_t table, uint32_t rowId);
    void UpdateStatus(uint16_t table, uint32_t rowId, uint16_t ownerState, uint16_t rowFlags);
    void DropTable(uint16_t table);
    // The wide key prefix memoised for the row's entry in the table's index (length bytes at *bytes, valid
    // until the next call that changes the cache), or false.
    bool ReadIndexKey(uint16_t table, uint16_t index, uint32_t rowId, const uint8_t** bytes, uint8_t* length);
    // Starts loading the memo's slot of that entry into the processor's cache, for a search that reads it
    // next (a slot is one of many megabytes: its read otherwise waits on memory).
    void PrefetchIndexKey(uint16_t table, uint16_t index, uint32_t rowId) const {
        if (!indexKeySlots_.empty()) {
            const IndexKeySlot* slot = &indexKeySlots_[IndexKeySlotOf(table, index, rowId)];
            __builtin_prefetch(slot);
            __builtin_prefetch(&slot->bytes[kIndexKeyBytes - 1]);
        }
    }
    // Memoises it (a prefix of all the index's key columns, at most kCVMaxHashSize bytes). rank: 0 for an
    // inner page's entry, else the step of a leaf's search that compared it (1 the first). An entry never
    // takes the slot of another row's entry of a lower rank: every search of the index compares the
    // separators, every search that ends in a leaf compares its first step's entry, half of them its second
    // step's, and so on; where the memo holds fewer entries than the leaves' first steps name, entries that
    // few searches meet again would otherwise push out those that most do.
    static constexpr uint8_t kSeparatorRank = 0;
    void FillIndexKey(uint16_t table, uint16_t index, uint32_t rowId, const uint8_t* bytes, uint8_t length,
                      uint8_t rank = kSeparatorRank);
    // The integer column's value memoised for the row (its cvIntegerValueBits), or false where the memo holds
    // none.
    bool ReadTie(uint16_t table, uint16_t column, uint32_t rowId, uint64_t* bits) {
        if (tieSlots_.empty() || !KeyMemoUsable(table)) {
            return false;
        }
        const TieSlot& slot = tieSlots_[BucketOf(table, rowId) % kTieSlots];
        if (slot.rowId != rowId || rowId == 0 || slot.table != table || slot.column != column ||
            slot.generation != KeyGenerationOf(table)) {
            return false;
        }
        *bits = slot.bits;
        return true;
    }
    // Memoises it (a value that is not NULL).
    void FillTie(uint16_t table, uint16_t column, uint32_t rowId, uint64_t bits);
    // Forgets the table's memoised keys (of every index: one was made or dropped, or its entries rebuilt).
    void ForgetIndexKeys(uint16_t table);
    // Whether the index key memo serves the table (a stored table, the cache enabled and not bypassed).
    bool IndexKeysUsable(uint16_t table) const { return KeyMemoUsable(table); }
    // Searches the index key memo served, and those it could not.
    uint64_t IndexKeyHits() const { return indexKeyHits_; }
    uint64_t IndexKeyMisses() const { return indexKeyMisses_; }
    // Drops the table's entries (all with kAllTables) and bypasses the cache for it until EndExclusion.
    void ExcludeTable(uint16_t table);
    void EndExclusion();
    void SetEnabled(bool on) { enabled_ = on; }
    // Whether reads of the table's rows go through the cache (enabled, memory granted, the table not bypassed).
    bool Serves(uint16_t table) const {
        return enabled_ && !noMemory_ && excluded_ != table && excluded_ != kAllTables && !buckets_.empty();
    }

    uint64_t Hits() const { return hits_; }
    // Reads of key columns the key memo served.
    uint64_t KeyHits() const { return keyHits_; }
    uint64_t Misses() const { return misses_; }
    uint64_t Entries() const { return entries_; }
    // Columns cached for the row (0 when it is not cached) and the bytes of row block it keeps.
    uint16_t CachedColumns(uint16_t table, uint32_t rowId, uint16_t* keptBytes = nullptr) const;
    uint32_t BlockLimit() const { return blockLimit_; }
    void SetBlockLimit(uint32_t blocks) { blockLimit_ = blocks ? blocks : 1; }

  private:
    struct Entry;
    struct Block {
        uint8_t* data = nullptr;
        uint32_t used = 0;
        uint32_t freed = 0;
    };

    static uint32_t BucketOf(uint16_t table, uint32_t rowId) { return (rowId + 1929u * table) % kBuckets; }
    Entry* Find(uint16_t table, uint32_t rowId, Entry*** link) const;
    void Unlink(Entry* entry);
    void FreeEntry(Entry* entry);
    Entry* AllocEntry(uint32_t bytes);
    bool AddBlock();
    void TakeChunk(void* chunk);
    static void* GiveBackCallback(void* context);
    static void TakeCallback(void* chunk, void* context);
    void CompactBlock(size_t index);
    uint32_t NextStamp();
    void Adapt();
    void FillEntry(uint16_t table, uint32_t rowId, uint16_t n, const CVRowBuffer& buffer);

    // The key memo: one slot per (table, row id) bucket, valid while its generation is its table's.
    static constexpr uint32_t kKeySlots = 4096;
    static constexpr uint32_t kKeySlotBytes = 96;
    static constexpr int kKeySlotSegments = 4;
    struct KeySlot {
        uint32_t rowId = 0;  // 0: empty
        uint32_t generation = 0;
        uint16_t table = 0;
        uint16_t columns = 0;  // storage positions held
        uint16_t segments[2 * kKeySlotSegments] = {};
        uint8_t segmentCount = 0;
        uint8_t bytes[kKeySlotBytes] = {};
    };
    bool KeyMemoUsable(uint16_t table) const;
    uint32_t& KeyGeneration(uint16_t table);
    // The same without making room: a table beyond the generations kept has generation 0.
    uint32_t KeyGenerationOf(uint16_t table) const {
        const std::vector<uint32_t>& generations = (table & 0x8000u) ? keyGenerationTemporary_ : keyGenerationPermanent_;
        const size_t index = table & 0x7FFFu;
        return index < generations.size() ? generations[index] : 0;
    }
    KeySlot* FindKeySlot(uint16_t table, uint32_t rowId);
    // Restores the first n storage positions of the row from its slot; false when none holds them.
    bool ReadKeySlot(CVRowBuffer* buffer, uint32_t rowId, uint16_t n);
    void FillKeySlot(uint32_t rowId, uint16_t n, const CVRowBuffer& buffer);
    void ForgetKey(uint16_t table, uint32_t rowId);
    void ForgetAllKeys();
    // The index key memo: one slot per (table, index, row id) hash, valid while its generation is its
    // table's; the indexes of a table that ever had one (their numbers below indexKeyIndexes_[table]), so
    // that forgetting a row's keys looks at those only.
    static constexpr uint32_t kMinIndexKeySlots = 4096;
    // At most 14 MiB of slots (a file past 1 GiB at 4 KiB pages): an index of 10 million rows has some
    // 25,000 separators, and its leaves' first two steps name 75,000 entries more.
    static constexpr uint32_t kMaxIndexKeySlots = 131072;
    static constexpr uint32_t kIndexKeyResizeFills = 4096;
    static constexpr uint8_t kIndexKeyBytes = 96;
    struct IndexKeySlot {
        uint32_t rowId = 0;  // 0: empty
        uint32_t generation = 0;
        uint16_t table = 0;
        uint16_t index = 0;
        uint8_t length = 0;
        uint8_t rank = 0;  // see FillIndexKey
        uint8_t bytes[kIndexKeyBytes] = {};
    };
    uint32_t IndexKeySlotOf(uint16_t table, uint16_t index, uint32_t rowId) const {
        return ((rowId * 2654435761u) ^ (table * 40503u + index * 977u)) & static_cast<uint32_t>(indexKeySlots_.size() - 1);
    }
    void ForgetIndexKeysOfRow(uint16_t table, uint32_t rowId);
    // The tie memo: one slot per (table, row id) bucket, valid while its generation is its table's.
    static constexpr uint32_t kTieSlots = 8192;
    struct TieSlot {
        uint32_t rowId = 0;  // 0: empty
        uint32_t generation = 0;
        uint16_t table = 0;
        uint16_t column = 0;
        uint64_t bits = 0;
    };
    TieSlot* FindTieSlot(uint16_t table, uint32_t rowId);
    template <typename F>
    void ForEachLive(size_t block, F f);
    // Live entries per table handle (permanent handles and temporary ones counted apart), so that dropping
    // a table with nothing cached, as every temporary result does when its statement closes, need not walk
    // every block.
    uint32_t& LiveCount(uint16_t table);

    CVRowStore* rows_ = nullptr;
    std::vector<Entry*> buckets_;
    std::vector<Block> blocks_;
    std::vector<uint32_t> livePermanent_, liveTemporary_;
    std::vector<KeySlot> keySlots_;
    std::vector<uint32_t> keyGenerationPermanent_, keyGenerationTemporary_;
    uint32_t keyGenerationClock_ = 0;
    uint64_t keyHits_ = 0;
    std::vector<IndexKeySlot> indexKeySlots_;
    std::vector<uint16_t> indexKeyIndexes_;  // by permanent table handle
    uint64_t indexKeyHits_ = 0;
    uint64_t indexKeyMisses_ = 0;
    uint32_t indexKeyFills_ = 0;
    std::vector<TieSlot> tieSlots_;
    size_t current_ = 0;
    size_t sweep_ = 0;
    uint64_t entries_ = 0, hits_ = 0, misses_ = 0, hitsRef_ = 0, missesRef_ = 0;
    uint32_t clock_ = 0;
    uint32_t threshold_ = 256;
    uint32_t nextAdapt_ = 1024;
    uint32_t bytesInUse_ = 0;
    uint32_t blockLimit_ = 16;
    bool enabled_ = true;
    bool noMemory_ = false;
    uint16_t excluded_ = 0xFFFE;  // 0xFFFE: none
};
