// The entries of a table filled through a batch against the same rows inserted one by one: the same index
// in the same order (ties by row id, NULL keys, descending and mixed orders, texts longer than the prefix and
// than the widest prefix, many leaves), and a sound tree.
#include <algorithm>
#include <random>
#include <string>

#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVDefaultKinds.h"
#include "engine/core/tables/CVIndexEntryBatch.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/tables/TablesFixture.h"

namespace {

// Columns: k INTEGER, d DOUBLE, s VARCHAR(40), t VARCHAR(200), all nullable.
constexpr uint16_t kK = 0;
constexpr uint16_t kD = 1;
constexpr uint16_t kS = 2;
constexpr uint16_t kT = 3;

struct BatchCase {
    const char* name;
    std::vector<uint16_t> keys;
    uint8_t hashSize;  // at most the key's width
    int rows;
    bool ascendingInput;  // rows arrive in key order (nothing to sort)
    int nullEvery;        // a NULL key column in one row of this many (0: none)
    size_t limit = CVIndexEntryBatch::kDefaultLimit;  // entries gathered before they are put in
};

class IndexEntryBatchTest : public TablesTest, public ::testing::WithParamInterface<BatchCase> {
  protected:
    CVTableDescriptor* make(const std::string& name, const BatchCase& c) {
        CVTableDescriptor* t = makeTable(name, {{"k", kCVInteger, 0, true}, {"d", kCVDouble, 0, true},
                                                {"s", kCVVarchar, 40, true}, {"t", kCVVarchar, 200, true}},
                                         {{c.keys, kCVIndexRealKeys, c.hashSize, "ix"}});
        EXPECT_EQ(c.hashSize, std::min<uint8_t>(c.hashSize, cvKeyPrefixWidth(*t, t->indexes.front())));
        return t;
    }

    // The row for input position i; the same on both tables.
    void fill(CVRowBuffer& row, const BatchCase& c, int i, std::mt19937& g) {
        const int key = c.ascendingInput ? i / 3 : static_cast<int>(g() % 50) - 20;  // ties either way
        put<int32_t>(row, kK, key);
        put<double>(row, kD, c.ascendingInput ? i * 0.5 : static_cast<double>(g() % 17) - 8.25);
        static const char* const words[] = {"b", "ab", "a", "abc", "zz",
                                            "a long text that runs past its prefix 1",
                                            "a long text that runs past its prefix 2"};
        putText(row, kS, c.ascendingInput ? std::string(1, static_cast<char>('a' + i % 26)) : words[g() % 7]);
        // Texts past any prefix: one long head, then endings that differ in case and accents or not at all.
        static const std::string head(150, 'x');
        static const char* const endings[] = {"Pe\xC3\xB1" "alver", "PENALVER", "penalver", "Pe\xC3\xB1" "alvez", "a", ""};
        putText(row, kT, head + endings[g() % 6]);
        if (c.nullEvery && static_cast<int>(g() % c.nullEvery) == 0) {
            row.SetNull(static_cast<uint16_t>(g() % 3), true);
        }
    }

    uint32_t store(CVTableDescriptor* t, const CVRowBuffer& row) {
        const uint32_t record = row.StoreImage();
        return record ? cvRowDirInsert(t, record, 15, 0) : 0;
    }

    std::vector<uint32_t> scanAll(CVTableDescriptor* t) {
        std::vector<uint32_t> ids;
        CVIndexScan scan;
        scan.Init(t, 0);
        scan.Start(CVIndexScan::kForward);
        while (uint32_t id = scan.Step(CVIndexScan::kForward, nullptr, 0)) {
            ids.push_back(id);
        }
        return ids;
    }
};

TEST_P(IndexEntryBatchTest, GivesTheIndexThatInsertingOneByOneGives) {
    const BatchCase& c = GetParam();
    openStore(1024);
    CVTableDescriptor* one = make("one", c);
    CVTableDescriptor* batched = make("batched", c);
    ASSERT_TRUE(CVIndexEntryBatch::Suits(*batched));
    CVRowBuffer a(one), b(batched);
    std::mt19937 ga(static_cast<uint32_t>(c.rows)), gb(static_cast<uint32_t>(c.rows));
    CVIndexEntryBatch batch(batched, c.limit);
    for (int i = 0; i < c.rows; ++i) {
        a.SetAllNull(false);
        b.SetAllNull(false);
        fill(a, c, i, ga);
        fill(b, c, i, gb);
        const uint32_t ida = store(one, a);
        const uint32_t idb = store(batched, b);
        ASSERT_NE(0u, ida) << errorText();
        ASSERT_EQ(ida, idb);
        ASSERT_TRUE(cvIndexInsert(one, 0, ida, a)) << errorText();
        ASSERT_TRUE(batch.Add(idb, b)) << errorText();
    }
    ASSERT_TRUE(batch.Flush()) << errorText();
    EXPECT_EQ(0u, batch.Gathered());
    const std::vector<uint32_t> expected = scanAll(one);
    ASSERT_EQ(static_cast<size_t>(c.rows), expected.size());
    EXPECT_EQ(expected, scanAll(batched));
    EXPECT_TRUE(cvValidateIndexes(batched, true)) << errorText();
    // The tree takes further entries the usual way, above and below what the batch put in.
    for (int key : {1000, -1000, 3}) {
        b.SetAllNull(false);
        put<int32_t>(b, kK, key);
        put<double>(b, kD, key);
        putText(b, kS, "m");
        const uint32_t id = store(batched, b);
        ASSERT_NE(0u, id) << errorText();
        ASSERT_TRUE(cvIndexInsert(batched, 0, id, b)) << errorText();
    }
    EXPECT_EQ(expected.size() + 3, scanAll(batched).size());
    EXPECT_TRUE(cvValidateIndexes(batched, true)) << errorText();
}

const uint16_t kDesc = kCVKeyDescending;

INSTANTIATE_TEST_SUITE_P(
    Shapes, IndexEntryBatchTest,
    ::testing::Values(BatchCase{"IntegerTies", {kK}, 4, 600, false, 0},
                      BatchCase{"IntegerTiesWithNulls", {kK}, 4, 600, false, 9},
                      BatchCase{"AscendingInputManyLeaves", {kK, kD}, 12, 3000, true, 0},
                      BatchCase{"DoubleDescendingThenInteger", {static_cast<uint16_t>(kD | kDesc), kK}, 12, 2500,
                                false, 0},
                      BatchCase{"MixedDirectionsWithNulls",
                                {static_cast<uint16_t>(kK | kDesc), kD, static_cast<uint16_t>(kS | kDesc)}, 32, 2500,
                                false, 7},
                      BatchCase{"TextLongerThanThePrefix", {kS, kK}, 32, 1500, false, 0},
                      BatchCase{"TextCutByASmallPrefix", {kS}, 6, 1500, false, 11},
                      BatchCase{"EmptyFill", {kK}, 4, 0, false, 0},
                      // Keys past the widest prefix: equal wide prefixes ordered by reading the rows.
                      BatchCase{"LongTextsPastEveryPrefix", {kT}, 4, 1500, false, 0},
                      BatchCase{"LongTextsThenIntegerWithNulls", {kT, kK}, 8, 2500, false, 5},
                      BatchCase{"LongTextsInPartsOfAHundred", {static_cast<uint16_t>(kT | kDesc), kK}, 8, 2500,
                                false, 9, 100},
                      // Put in by parts: each part's entries go into a tree that already holds the earlier ones.
                      BatchCase{"PartsOfAHundred", {static_cast<uint16_t>(kD | kDesc), kK}, 12, 2500, false, 13, 100},
                      BatchCase{"AscendingPartsOfAHundred", {kK, kD}, 12, 2500, true, 0, 100}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

}  // namespace
