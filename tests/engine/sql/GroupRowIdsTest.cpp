// The row ids a grouping's fill remembers by exact key prefix: found again after the table grows, replaced and
// forgotten by entry, and kept blocks only within their budget (beyond it the row is read instead).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sql/CVGroupRowIds.h"

namespace {

constexpr size_t kWidth = 9;  // not a multiple of a word, as index prefixes may be

std::vector<uint8_t> prefixOf(uint32_t n) {
    std::vector<uint8_t> p(kWidth, 0);
    // Big-endian and zero-filled like a key prefix; many prefixes share their first bytes.
    p[1] = static_cast<uint8_t>(n >> 16);
    p[2] = static_cast<uint8_t>(n >> 8);
    p[3] = static_cast<uint8_t>(n);
    return p;
}

TEST(GroupRowIdsTest, PrefixesAreFoundAgainAsTheTableGrows) {
    CVGroupRowIds ids(kWidth, 0);
    EXPECT_EQ(ids.Find(prefixOf(1).data()), CVGroupRowIds::kNoEntry);
    constexpr uint32_t kGroups = 5000;
    std::vector<uint32_t> entries;
    for (uint32_t n = 0; n < kGroups; ++n) {
        entries.push_back(ids.Remember(prefixOf(n).data(), 1000 + n));
        ASSERT_NE(entries.back(), CVGroupRowIds::kNoEntry);
    }
    for (uint32_t n = 0; n < kGroups; ++n) {
        const uint32_t entry = ids.Find(prefixOf(n).data());
        ASSERT_EQ(entry, entries[n]) << n;
        EXPECT_EQ(ids.RowId(entry), 1000 + n);
        EXPECT_EQ(ids.Block(entry), nullptr) << "no block is kept where the table keeps none";
    }
    EXPECT_EQ(ids.Find(prefixOf(kGroups).data()), CVGroupRowIds::kNoEntry);
}

TEST(GroupRowIdsTest, ForgottenAndReplacedEntriesGiveNoStaleRowOrBlock) {
    constexpr size_t kBlock = 24;
    CVGroupRowIds ids(kWidth, kBlock);
    const std::vector<uint8_t> key = prefixOf(7);
    const uint32_t entry = ids.Remember(key.data(), 42);
    std::vector<uint8_t> block(kBlock, 0xAB);
    ids.Keep(entry, block.data(), 99);
    ASSERT_NE(ids.Block(entry), nullptr);
    EXPECT_EQ(std::memcmp(ids.Block(entry), block.data(), kBlock), 0);
    EXPECT_EQ(ids.Record(entry), 99u);

    ids.Forget(entry);
    EXPECT_EQ(ids.Find(key.data()), entry) << "the key keeps its entry";
    EXPECT_EQ(ids.RowId(entry), 0u);
    EXPECT_EQ(ids.Block(entry), nullptr);
    EXPECT_EQ(ids.Record(entry), 0u);
    ids.Keep(entry, block.data(), 99);
    EXPECT_EQ(ids.Block(entry), nullptr) << "a forgotten row keeps no block";

    EXPECT_EQ(ids.Remember(key.data(), 43), entry);
    ids.Keep(entry, block.data(), 100);
    EXPECT_EQ(ids.Remember(key.data(), 44), entry);
    EXPECT_EQ(ids.RowId(entry), 44u);
    EXPECT_EQ(ids.Block(entry), nullptr) << "a new row id drops the old row's block";
}

TEST(GroupRowIdsTest, BlocksAreKeptOnlyWithinTheBudget) {
    constexpr size_t kBlock = 256;
    constexpr size_t kWithin = CVGroupRowIds::kMaxBlockBytes / kBlock;
    CVGroupRowIds ids(kWidth, kBlock);
    std::vector<uint8_t> block(kBlock);
    for (uint32_t n = 0; n < kWithin + 10; ++n) {
        const uint32_t entry = ids.Remember(prefixOf(n).data(), n + 1);
        std::memcpy(block.data(), &n, sizeof n);
        ids.Keep(entry, block.data(), n + 1);
    }
    for (uint32_t n : {uint32_t{0}, static_cast<uint32_t>(kWithin - 1)}) {
        const uint8_t* kept = ids.Block(ids.Find(prefixOf(n).data()));
        ASSERT_NE(kept, nullptr) << n;
        uint32_t stored = 0;
        std::memcpy(&stored, kept, sizeof stored);
        EXPECT_EQ(stored, n);
    }
    const uint32_t beyond = ids.Find(prefixOf(static_cast<uint32_t>(kWithin)).data());
    EXPECT_EQ(ids.Block(beyond), nullptr);
    EXPECT_EQ(ids.RowId(beyond), kWithin + 1) << "a group beyond the budget is still found by its row id";
}

// A new group kept only in its block: found again by its prefix while pending, stored later under a real row
// id; none where blocks are not kept, past the budget, for a prefix already there, or once the ids no longer
// hold every group (full, or told so).
TEST(GroupRowIdsTest, PendingGroupsWaitInTheirBlocksUntilStored) {
    constexpr size_t kBlock = 256;
    constexpr size_t kWithin = CVGroupRowIds::kMaxBlockBytes / kBlock;
    CVGroupRowIds noBlocks(kWidth, 0);
    EXPECT_EQ(noBlocks.RememberPending(prefixOf(1).data()), CVGroupRowIds::kNoEntry);

    CVGroupRowIds ids(kWidth, kBlock);
    const uint32_t first = ids.RememberPending(prefixOf(1).data());
    ASSERT_NE(first, CVGroupRowIds::kNoEntry);
    EXPECT_TRUE(ids.Pending(first));
    EXPECT_TRUE(ids.AnyPending());
    EXPECT_TRUE(ids.Unwritten(first));
    EXPECT_NE(ids.Block(first), nullptr);
    EXPECT_EQ(ids.Find(prefixOf(1).data()), first);
    EXPECT_EQ(ids.RememberPending(prefixOf(1).data()), CVGroupRowIds::kNoEntry) << "the prefix is there";
    std::vector<uint8_t> block(kBlock, 0x5A);
    ASSERT_TRUE(ids.KeepUnwritten(first, block.data()));
    ids.Stored(first, 77);
    EXPECT_FALSE(ids.Pending(first));
    EXPECT_FALSE(ids.AnyPending());
    EXPECT_FALSE(ids.AnyUnwritten());
    EXPECT_EQ(ids.RowId(first), 77u);
    EXPECT_EQ(std::memcmp(ids.Block(first), block.data(), kBlock), 0);

    uint32_t n = 2;
    for (; ids.Entries() < kWithin; ++n)
        ASSERT_NE(ids.RememberPending(prefixOf(n).data()), CVGroupRowIds::kNoEntry) << n;
    EXPECT_EQ(ids.RememberPending(prefixOf(n).data()), CVGroupRowIds::kNoEntry) << "past the blocks' budget";
    EXPECT_NE(ids.Remember(prefixOf(n).data(), 5), CVGroupRowIds::kNoEntry) << "a stored group is still remembered";

    CVGroupRowIds told(kWidth, kBlock);
    told.NoteUnremembered();
    EXPECT_FALSE(told.Complete());
    EXPECT_EQ(told.RememberPending(prefixOf(1).data()), CVGroupRowIds::kNoEntry);

    CVGroupRowIds full(kWidth, 8);
    for (uint32_t k = 0; k < CVGroupRowIds::kMaxGroups; ++k)
        ASSERT_NE(full.Remember(prefixOf(k).data(), k + 1), CVGroupRowIds::kNoEntry);
    EXPECT_TRUE(full.Complete());
    EXPECT_EQ(full.Remember(prefixOf(CVGroupRowIds::kMaxGroups).data(), 1), CVGroupRowIds::kNoEntry);
    EXPECT_FALSE(full.Complete()) << "a group stored without an entry";
    EXPECT_EQ(full.RememberPending(prefixOf(CVGroupRowIds::kMaxGroups + 1).data()), CVGroupRowIds::kNoEntry);
}

}  // namespace
