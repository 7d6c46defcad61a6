// B-tree indexes against a model, uniqueness errors, scans through splits, key prefixes and damage.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVBTreeInternal.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/tables/TablesFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class BTreeTest : public TablesTest {
  protected:
    // A stored row with its index entries; 0 when an index refused it (the row is then removed again).
    uint32_t insertRow(CVTableDescriptor* t, CVRowBuffer& row) {
        const uint32_t record = row.StoreImage();
        if (!record) {
            return 0;
        }
        const uint32_t id = cvRowDirInsert(t, record, 15, 0);
        if (!id) {
            return 0;
        }
        for (uint16_t i = 0; i < t->IndexCount(); ++i) {
            if (!cvIndexInsert(t, i, id, row)) {
                for (uint16_t j = 0; j < i; ++j) {
                    cvIndexDelete(t, j, id, row);
                }
                cvRowDirDelete(t, id);
                cvPageFree(store_.get(), record);
                return 0;
            }
        }
        return id;
    }

    bool deleteRow(CVTableDescriptor* t, uint32_t id) {
        CVRowBuffer row(t);
        if (!cvRowFetch(&row, id, kCVAllColumns)) {
            return false;
        }
        for (uint16_t i = 0; i < t->IndexCount(); ++i) {
            if (!cvIndexDelete(t, i, id, row)) {
                return false;
            }
        }
        cvPageFree(store_.get(), cvRowDirDelete(t, id));
        return true;
    }

    std::vector<uint32_t> scanAll(CVTableDescriptor* t, uint16_t index, int direction = CVIndexScan::kForward) {
        std::vector<uint32_t> ids;
        CVIndexScan scan;
        scan.Init(t, index);
        scan.Start(direction);
        while (uint32_t id = scan.Step(direction, nullptr, 0)) {
            ids.push_back(id);
        }
        return ids;
    }

    uint8_t rootDepth(CVTableDescriptor* t, uint16_t index) {
        uint8_t depth = 0;
        uint32_t page = t->indexes[index].root;
        while (page != kCVNoPage) {
            ++depth;
            CVPageHandle h;
            const uint8_t* p = cvPageGet(store_.get(), page, &h);
            const bool leaf = cvGet16(p + kCVPgFlags) & kCVIndexLeafFlag;
            const uint32_t child = cvGetUint24(p + 20);
            cvPagePut(store_.get(), &h);
            page = leaf ? kCVNoPage : child;
        }
        return depth;
    }
};

class BTreeModelTest : public BTreeTest, public ::testing::WithParamInterface<int> {};

TEST_P(BTreeModelTest, RandomInsertsAndDeletesMatchAMultimap) {
    openStore(1024);
    const uint8_t h = static_cast<uint8_t>(GetParam());
    auto* t = makeTable("t", {{"k", kCVInteger}, {"s", kCVVarchar, 20, true}, {"pad", kCVInteger}},
                        {{{0, 1}, 0, h, "ks"}, {{0 | kCVKeyDescending}, 0, h, "kdesc"}});
    ASSERT_TRUE(cvIndexCreateHeader(t, 0));
    ASSERT_TRUE(cvIndexCreateHeader(t, 1));
    std::multimap<std::pair<int, std::string>, uint32_t> model;  // (k, s) -> row ids, ascending within a key
    std::map<uint32_t, std::pair<int, std::string>> byId;
    std::mt19937 random(1234 + h);
    const char* words[] = {"", "a", "abc", "b", "zz"};
    uint8_t maxDepth = 0;
    for (int step = 0; step < 6000; ++step) {
        const bool insert = byId.empty() || random() % 100 < 62;
        if (insert) {
            CVRowBuffer row(t);
            const int k = static_cast<int>(random() % 120) - 60;
            const std::string s = words[random() % 5];
            put<int32_t>(row, 0, k);
            putText(row, 1, s);
            put<int32_t>(row, 2, step);
            const uint32_t id = insertRow(t, row);
            ASSERT_NE(0u, id) << errorText();
            model.emplace(std::make_pair(k, s), id);
            byId[id] = {k, s};
        } else {
            auto it = byId.begin();
            std::advance(it, random() % byId.size());
            ASSERT_TRUE(deleteRow(t, it->first)) << errorText();
            auto range = model.equal_range(it->second);
            for (auto m = range.first; m != range.second; ++m) {
                if (m->second == it->first) {
                    model.erase(m);
                    break;
                }
            }
            byId.erase(it);
        }
        maxDepth = std::max(maxDepth, rootDepth(t, 0));
        if (step % 500 == 499) {
            // Expected order: key, then row id.
            std::vector<std::pair<std::pair<int, std::string>, uint32_t>> expected(model.begin(), model.end());
            std::sort(expected.begin(), expected.end());
            std::vector<uint32_t> ids;
            for (const auto& e : expected) {
                ids.push_back(e.second);
            }
            ASSERT_EQ(ids, scanAll(t, 0)) << "step " << step;
            std::vector<uint32_t> backward(ids.rbegin(), ids.rend());
            ASSERT_EQ(backward, scanAll(t, 0, CVIndexScan::kBackward));
            // The descending index: k descending, then row id ascending.
            std::vector<std::pair<int, uint32_t>> desc;
            for (const auto& [id, key] : byId) {
                desc.push_back({-key.first, id});
            }
            std::sort(desc.begin(), desc.end());
            std::vector<uint32_t> descIds;
            for (const auto& d : desc) {
                descIds.push_back(d.second);
            }
            ASSERT_EQ(descIds, scanAll(t, 1));
            ASSERT_TRUE(cvValidateIndexes(t, true)) << errorText();
        }
    }
    EXPECT_GE(maxDepth, h == 32 ? 3 : 2);
    // Delete everything: the tree collapses back to one empty root leaf.
    while (!byId.empty()) {
        ASSERT_TRUE(deleteRow(t, byId.begin()->first)) << errorText();
        byId.erase(byId.begin());
    }
    EXPECT_EQ(1, rootDepth(t, 0));
    EXPECT_TRUE(scanAll(t, 0).empty());
    EXPECT_TRUE(cvValidateIndexes(t, true)) << errorText();
    // The root reference reached the header record.
    const uint32_t root = t->indexes[0].root;
    t->indexes[0].flags |= kCVIndexRootUnread;
    t->indexes[0].root = 0;
    ASSERT_TRUE(cvIndexLoadRoot(t, 0));
    EXPECT_EQ(root, t->indexes[0].root);
}

// New versions of rows go in beside their old entries (keys kept, moved a little or far, row ids above and below
// the old one), and the old versions are removed by row id among many equal prefixes: the trees stay what
// inserting and removing by key gives.
TEST_P(BTreeModelTest, NewVersionsInsertedBesideTheirOldEntriesMatchAMultimap) {
    openStore(1024);
    const uint8_t h = static_cast<uint8_t>(GetParam());
    auto* t = makeTable("t", {{"k", kCVInteger}, {"s", kCVVarchar, 20, true}},
                        {{{1}, 0, h, "s"}, {{0, 1}, 0, h, "ks"}});
    ASSERT_TRUE(cvIndexCreateHeader(t, 0));
    ASSERT_TRUE(cvIndexCreateHeader(t, 1));
    // Texts sharing their first bytes, so that most entries of the text index have equal prefixes.
    const char* words[] = {"abcdefgh1", "abcdefgh2", "abcdefgh3", "abcdefgz", "abcdeg", "b"};
    std::map<uint32_t, std::pair<int, std::string>> byId;
    std::mt19937 random(77 + h);
    auto store = [&](int k, const std::string& text, uint32_t replaced) -> uint32_t {
        CVRowBuffer row(t);
        put<int32_t>(row, 0, k);
        putText(row, 1, text);
        const uint32_t record = row.StoreImage();
        const uint32_t id = record ? cvRowDirInsert(t, record, 15, 0) : 0;
        for (uint16_t i = 0; id && i < t->IndexCount(); ++i) {
            if (!(replaced ? cvIndexInsertBeside(t, i, id, row, replaced) : cvIndexInsert(t, i, id, row))) {
                return 0;
            }
        }
        return id;
    };
    for (int i = 0; i < 900; ++i) {
        const int k = static_cast<int>(random() % 8);
        const std::string text = words[random() % 6];
        const uint32_t id = store(k, text, 0);
        ASSERT_NE(0u, id) << errorText();
        byId[id] = {k, text};
    }
    auto expectOrder = [&](int step) {
        std::vector<std::pair<std::pair<std::string, uint32_t>, uint32_t>> byText;
        std::vector<std::pair<std::pair<int, std::string>, uint32_t>> byBoth;
        for (const auto& [id, key] : byId) {
            byText.push_back({{key.second, id}, id});
            byBoth.push_back({key, id});
        }
        std::sort(byText.begin(), byText.end());
        std::sort(byBoth.begin(), byBoth.end());
        std::vector<uint32_t> textIds, bothIds;
        for (const auto& e : byText) {
            textIds.push_back(e.second);
        }
        for (const auto& e : byBoth) {
            bothIds.push_back(e.second);
        }
        ASSERT_EQ(textIds, scanAll(t, 0)) << "step " << step;
        ASSERT_EQ(bothIds, scanAll(t, 1)) << "step " << step;
        ASSERT_TRUE(cvValidateIndexes(t, true)) << errorText();
    };
    for (int step = 0; step < 3000; ++step) {
        auto old = byId.begin();
        std::advance(old, random() % byId.size());
        const uint32_t oldId = old->first;
        auto [k, text] = old->second;
        switch (random() % 4) {
            case 0:
                text = words[random() % 6];  // often a neighbour of equal prefix
                break;
            case 1:
                k = static_cast<int>(random() % 8);
                break;
            default:
                break;  // the key stays: the new entry sits next to the old one
        }
        // Freed row ids are taken again, so a new version's id is sometimes below its old one's.
        if (random() % 3 == 0) {
            auto other = byId.begin();
            std::advance(other, random() % byId.size());
            if (other->first != oldId) {
                const auto kept = other->second;
                ASSERT_TRUE(deleteRow(t, other->first)) << errorText();
                byId.erase(other);
                const uint32_t again = store(kept.first, kept.second, 0);
                ASSERT_NE(0u, again) << errorText();
                byId[again] = kept;
            }
        }
        const uint32_t newId = store(k, text, oldId);
        ASSERT_NE(0u, newId) << errorText();
        ASSERT_TRUE(deleteRow(t, oldId)) << errorText();
        byId.erase(oldId);
        byId[newId] = {k, text};
        if (step % 300 == 299) {
            expectOrder(step);
        }
    }
    expectOrder(-1);
}

INSTANTIATE_TEST_SUITE_P(HashSizes, BTreeModelTest, ::testing::Values(0, 4, 32));

TEST_F(BTreeTest, UniqueKeyAndUniqueIndexErrors) {
    openStore(1024);
    auto* t = makeTable("orders", {{"a", kCVInteger}, {"b", kCVInteger}, {"c", kCVInteger, 0, true}},
                        {{{0, 1}, kCVIndexUniqueKey, 8, "pk"}, {{0, 2}, kCVIndexUnique, 8, "uix"}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 1);
    put<int32_t>(row, 1, 2);
    row.SetNull(2, true);
    ASSERT_NE(0u, insertRow(t, row)) << errorText();
    EXPECT_EQ(0u, insertRow(t, row));
    EXPECT_EQ(kCVErrDuplicateKey, sqlcode());
    CVError e;
    e.CopyFromContext(&ctx_);
    char parm[80];
    cvErrorGetParameter(&e, 1, parm, sizeof parm);
    EXPECT_STREQ("orders", parm);
    cvErrorGetParameter(&e, 2, parm, sizeof parm);
    EXPECT_STREQ("1,...", parm);

    // (1, NULL) twice in the unique index is fine; (1, 5) twice is not.
    resetRequest();
    put<int32_t>(row, 1, 3);
    ASSERT_NE(0u, insertRow(t, row)) << errorText();
    put<int32_t>(row, 1, 4);
    put<int32_t>(row, 2, 5);
    ASSERT_NE(0u, insertRow(t, row)) << errorText();
    put<int32_t>(row, 1, 6);
    EXPECT_EQ(0u, insertRow(t, row));
    EXPECT_EQ(kCVErrDuplicateIndexKey, sqlcode());
    e.CopyFromContext(&ctx_);
    cvErrorGetParameter(&e, 1, parm, sizeof parm);
    EXPECT_STREQ("uix", parm);
    resetRequest();
    EXPECT_EQ(3u, scanAll(t, 0).size());
    EXPECT_TRUE(cvValidateIndexes(t, true)) << errorText();

    // A deleted duplicate of the own connection no longer blocks; one of another connection does.
    const uint32_t id = scanAll(t, 0).back();
    ASSERT_TRUE(cvRowDirSet(t, id, 15, 4));
    bool conflict = true;
    CVRowBuffer again(t);
    ASSERT_TRUE(cvRowFetch(&again, id, kCVAllColumns));
    const uint32_t newId = cvRowDirInsert(t, again.StoreImage(), 15, 0);
    EXPECT_TRUE(cvIndexInsert(t, 0, newId, again, &conflict)) << errorText();
    EXPECT_TRUE(conflict);  // an equal key whose deletion still waits for upload
    ASSERT_TRUE(cvIndexDelete(t, 0, newId, again));
    ASSERT_TRUE(cvRowDirSet(t, id, 3, 4));
    EXPECT_FALSE(cvIndexInsert(t, 0, newId, again));
    EXPECT_EQ(kCVErrDuplicateKey, sqlcode());
}

TEST_F(BTreeTest, ScansFollowTheirEntryThroughSplitsAndMerges) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 32, "k"}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 100000);
    const uint32_t target = insertRow(t, row);
    ASSERT_NE(0u, target);
    CVIndexScan scan;
    scan.Init(t, 0);
    CVEqualMarks marks;
    ASSERT_TRUE(scan.SeekKey(target, &marks, 1, row, false));
    EXPECT_EQ(target, scan.CurrentRow(nullptr, 0));
    std::vector<uint32_t> ids;
    for (int i = 0; i < 1500; ++i) {
        put<int32_t>(row, 0, i);
        ids.push_back(insertRow(t, row));
        ASSERT_NE(0u, ids.back()) << errorText();
        ASSERT_EQ(target, scan.CurrentRow(nullptr, 0)) << i;
    }
    EXPECT_GE(rootDepth(t, 0), 3);
    for (uint32_t id : ids) {
        ASSERT_TRUE(deleteRow(t, id)) << errorText();
        ASSERT_EQ(target, scan.CurrentRow(nullptr, 0));
    }
    EXPECT_EQ(1, rootDepth(t, 0));
    EXPECT_EQ(0u, scan.Step(CVIndexScan::kForward, nullptr, 0));
}

TEST_F(BTreeTest, RowsPerKeyOfEachKeyPrefixComeFromASampleOfTheLeaves) {
    // 12,000 rows in random order: 120 values of k with 100 rows each, each with 10 values of s (10 rows per
    // (k, s)); a text key that the prefix holds whole gives 40 rows per word. A tree of many leaves is sampled,
    // so the figures come within a margin of the counts; a single leaf is read whole, so they are exact.
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}, {"s", kCVInteger}, {"w", kCVVarchar, 6, true}},
                        {{{0, 1}, 0, 16, "ks"}, {{2}, 0, 8, "w"}, {{2, 0}, 0, 8, "wk"}});
    for (uint16_t i = 0; i < 3; ++i)
        ASSERT_TRUE(cvIndexCreateHeader(t, i));
    std::vector<int> order(12000);
    for (int i = 0; i < 12000; ++i)
        order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(77));
    for (int i : order) {
        CVRowBuffer row(t);
        put<int32_t>(row, 0, i / 100);
        put<int32_t>(row, 1, i % 10);
        putText(row, 2, "w" + std::to_string(i % 300));
        ASSERT_NE(0u, insertRow(t, row)) << errorText();
    }
    ASSERT_GE(rootDepth(t, 0), 3);
    const double k = cvIndexRowsPerKey(t, 0, 1);
    const double ks = cvIndexRowsPerKey(t, 0, 2);
    EXPECT_GE(k, 60.0);
    EXPECT_LE(k, 170.0);
    EXPECT_GE(ks, 6.0);
    EXPECT_LE(ks, 17.0);
    EXPECT_GE(cvIndexRowsPerKey(t, 1, 1), 24.0);
    EXPECT_LE(cvIndexRowsPerKey(t, 1, 1), 68.0);
    // A varchar(6) and an integer take 10 bytes: more than that index's 8 hold, so only its first column is told.
    EXPECT_GT(cvIndexRowsPerKey(t, 2, 1), 0.0);
    EXPECT_EQ(0.0, cvIndexRowsPerKey(t, 2, 2));
    EXPECT_EQ(0.0, cvIndexRowsPerKey(t, 0, 3));  // past the key
    EXPECT_EQ(0, cvCurrentSqlCode());

    // A small table's one leaf is counted exactly: 3 keys of 5 rows, taken again once the rows have changed.
    auto* small = makeTable("small", {{"k", kCVInteger}}, {{{0}, 0, 8, "k"}});
    ASSERT_TRUE(cvIndexCreateHeader(small, 0));
    EXPECT_EQ(0.0, cvIndexRowsPerKey(small, 0, 1));  // empty
    std::vector<uint32_t> ids;
    for (int i = 0; i < 15; ++i) {
        CVRowBuffer row(small);
        put<int32_t>(row, 0, i % 3);
        ids.push_back(insertRow(small, row));
        ASSERT_NE(0u, ids.back()) << errorText();
    }
    EXPECT_DOUBLE_EQ(5.0, cvIndexRowsPerKey(small, 0, 1));
    for (size_t i = 0; i < 12; ++i)
        ASSERT_TRUE(deleteRow(small, ids[i])) << errorText();
    EXPECT_DOUBLE_EQ(1.0, cvIndexRowsPerKey(small, 0, 1));  // rows 12, 13, 14: keys 0, 1, 2
}

TEST_F(BTreeTest, SeekLandsBeforeAndOnEqualKeysAndSkipsThem) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}, {"v", kCVInteger}}, {{{0}, kCVIndexForeignKey, 4, "fk"}});
    CVRowBuffer row(t);
    std::vector<uint32_t> fives;
    for (int i = 0; i < 300; ++i) {
        put<int32_t>(row, 0, i % 10);
        put<int32_t>(row, 1, i);
        const uint32_t id = insertRow(t, row);
        ASSERT_NE(0u, id);
        if (i % 10 == 5) {
            fives.push_back(id);
        }
    }
    CVIndexScan scan;
    scan.Init(t, 0);
    CVRowBuffer key(t), out(t);
    put<int32_t>(key, 0, 5);
    ASSERT_TRUE(scan.SeekKey(0, nullptr, 1, key, false));
    std::vector<uint32_t> got;
    while (uint32_t id = scan.StepRow(CVIndexScan::kForward, key, 1, &out)) {
        got.push_back(id);
    }
    EXPECT_EQ(fives, got);
    ASSERT_TRUE(scan.SeekKey(0xFFFFFF, nullptr, 1, key, false));
    EXPECT_EQ(fives.back(), scan.CurrentRow(nullptr, 0));

    CVEqualMarks marks;
    ASSERT_TRUE(scan.SeekKey(0, &marks, 1, key, true));
    EXPECT_TRUE(marks.liveDuplicate);  // a foreign key stops at the first live duplicate
    put<int32_t>(key, 0, -1);
    ASSERT_TRUE(scan.SeekKey(0, &marks, 1, key, false));
    EXPECT_EQ(0u, scan.Step(CVIndexScan::kBackward, nullptr, 0));  // nothing below the smallest key
}

// Seeks over text keys that share their 4-byte prefix compare rows at every step, and with the whole budget
// the page cache's the key memo serves them from the second round on; rows whose keys then change (a new
// record, the entry moved) are found by their new keys only, and uniqueness is judged by the keys the rows
// hold now.
TEST_F(BTreeTest, SeeksOverSharedPrefixesFollowRowsWhoseKeysChange) {
    openStore(1024, 1);
    auto* t = makeTable("t", {{"k", kCVVarchar, 40}, {"v", kCVInteger}}, {{{0}, kCVIndexUniqueKey, 4, "uk"}});
    auto keyOf = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "31%08d", i * 7);
        return std::string(text);
    };
    std::map<std::string, uint32_t> model;
    CVRowBuffer row(t);
    for (int i = 0; i < 1500; ++i) {
        putText(row, 0, keyOf(i));
        put<int32_t>(row, 1, i);
        const uint32_t id = insertRow(t, row);
        ASSERT_NE(0u, id) << errorText();
        model[keyOf(i)] = id;
    }
    ASSERT_GE(rootDepth(t, 0), 2);  // separators above the leaves
    auto seek = [&](const std::string& k) -> uint32_t {
        CVIndexScan scan;
        scan.Init(t, 0);
        CVRowBuffer key(t), out(t);
        putText(key, 0, k);
        EXPECT_TRUE(scan.SeekKey(0, nullptr, 1, key, false)) << errorText();
        return scan.StepRow(CVIndexScan::kForward, key, 1, &out);
    };
    auto everyKeyFound = [&] {
        for (const auto& [k, id] : model) {
            if (seek(k) != id) {
                return testing::AssertionFailure() << k << " not found as row " << id;
            }
        }
        return testing::AssertionSuccess();
    };
    ASSERT_TRUE(everyKeyFound());
    const uint64_t hits = rows_.rowCache->KeyHits();
    ASSERT_TRUE(everyKeyFound());
    EXPECT_GT(rows_.rowCache->KeyHits(), hits);

    // Every third row takes a key of its own past all others.
    std::vector<std::pair<std::string, std::string>> changed;  // old key, new key
    for (int i = 0; i < 1500; i += 3) {
        const uint32_t id = model[keyOf(i)];
        CVRowBuffer current(t);
        ASSERT_TRUE(cvRowFetch(&current, id, kCVAllColumns));
        ASSERT_TRUE(cvIndexDelete(t, 0, id, current));
        const uint32_t oldRecord = cvRowDirGet(t, id, nullptr, nullptr);
        putText(current, 0, keyOf(i + 5000));
        ASSERT_TRUE(cvRowDirSetAddress(t, id, current.StoreImage()));
        cvPageFree(store_.get(), oldRecord);
        ASSERT_TRUE(cvIndexInsert(t, 0, id, current)) << errorText();
        model.erase(keyOf(i));
        model[keyOf(i + 5000)] = id;
        changed.emplace_back(keyOf(i), keyOf(i + 5000));
    }
    EXPECT_TRUE(everyKeyFound());
    for (const auto& [before, after] : changed) {
        EXPECT_EQ(0u, seek(before)) << before;
    }
    // A row may take a key a changed row gave up, not one it holds now.
    putText(row, 0, changed.front().second);
    EXPECT_EQ(0u, insertRow(t, row));
    resetRequest();
    putText(row, 0, changed.front().first);
    EXPECT_NE(0u, insertRow(t, row)) << errorText();
    EXPECT_TRUE(cvValidateIndexes(t, true)) << errorText();
}

// Walks of equal keys stop at the first entry whose prefix differs without reading its row, and take an
// exact prefix as the key; they must still give what comparing the rows gives. Small pages put equal keys
// across leaf boundaries; rows hidden from the reader sit among them; an inexact text prefix (two bytes)
// leaves different keys with equal prefixes to the rows.
TEST_F(BTreeTest, EqualKeyWalksMatchTheRowsInBothDirections) {
    openStore(1024);
    auto* t =
        makeTable("t", {{"k", kCVInteger, 0, true}, {"s", kCVVarchar, 8}},
                  {{{0}, 0, 4, "k"}, {{static_cast<uint16_t>(0 | kCVKeyDescending)}, 0, 4, "kd"}, {{1}, 0, 2, "s"}});
    const std::vector<std::string> texts = {"aa", "aab", "aac", "ab", "b", "baaa", "bab"};
    struct Stored {
        std::optional<int32_t> k;
        std::string s;
        bool visible;
    };
    std::map<uint32_t, Stored> model;
    CVRowBuffer row(t);
    std::mt19937 random(27);
    for (int i = 0; i < 700; ++i) {
        const int key = static_cast<int>(random() % 40);
        if (key == 0) {
            row.SetNull(0, true);
        } else {
            put<int32_t>(row, 0, key);
        }
        putText(row, 1, texts[random() % texts.size()]);
        const uint32_t id = insertRow(t, row);
        ASSERT_NE(0u, id) << errorText();
        const bool hidden = random() % 5 == 0;
        if (hidden) {
            ASSERT_TRUE(cvRowDirSet(t, id, 3, 1));  // another connection's insert
        }
        model[id] = {key == 0 ? std::nullopt : std::optional<int32_t>(key), getText(row, 1), !hidden};
    }
    EXPECT_GE(rootDepth(t, 0), 2);
    cvCurrent().transactionSlot = 2;
    CVIndexScan scan;
    CVRowBuffer key(t), out(t);
    const auto walk = [&](uint16_t index, int direction) {
        std::vector<uint32_t> ids;
        scan.Init(t, index);
        EXPECT_TRUE(scan.SeekKey(direction == CVIndexScan::kForward ? 0 : 0xFFFFFF, nullptr, 1, key, false));
        if (direction == CVIndexScan::kBackward) {
            scan.Step(CVIndexScan::kForward, nullptr, 0);  // a backward walk meets the entry the seek stands on
        }
        while (uint32_t id = scan.StepRow(direction, key, 1, &out)) {
            ids.push_back(id);
        }
        if (direction == CVIndexScan::kBackward) {
            std::reverse(ids.begin(), ids.end());
        }
        return ids;
    };
    for (int k = 0; k <= 41; ++k) {
        if (k == 0) {
            key.SetNull(0, true);
        } else {
            put<int32_t>(key, 0, k);
        }
        std::vector<uint32_t> expected;
        for (const auto& [id, stored] : model) {
            if (stored.visible && (k == 0 ? !stored.k : stored.k == k)) {
                expected.push_back(id);
            }
        }
        for (uint16_t index : {0, 1}) {
            // A seek that notes marks reads row states; one that does not decides by bytes: same place.
            for (uint32_t rowId : {0u, 0xFFFFFFu, expected.empty() ? 1u : expected[expected.size() / 2]}) {
                CVEqualMarks marks;
                scan.Init(t, index);
                ASSERT_TRUE(scan.SeekKey(rowId, &marks, 1, key, false));
                const std::pair<uint32_t, int> noted{scan.Page(), scan.Position()};
                ASSERT_TRUE(scan.SeekKey(rowId, nullptr, 1, key, false));
                EXPECT_EQ(noted, std::make_pair(scan.Page(), static_cast<int>(scan.Position())))
                    << "key " << k << " index " << index << " row " << rowId;
            }
            EXPECT_EQ(expected, walk(index, CVIndexScan::kForward)) << "key " << k << " index " << index;
            EXPECT_EQ(expected, walk(index, CVIndexScan::kBackward)) << "key " << k << " index " << index;
        }
    }
    for (const char* text : {"a", "aa", "aaa", "aab", "aaba", "aac", "aad", "ab", "b", "baaa", "bab", "c"}) {
        putText(key, 1, text);
        std::vector<uint32_t> expected;
        for (const auto& [id, stored] : model) {
            if (stored.visible && stored.s == text) {
                expected.push_back(id);
            }
        }
        EXPECT_EQ(expected, walk(2, CVIndexScan::kForward)) << text;
        EXPECT_EQ(expected, walk(2, CVIndexScan::kBackward)) << text;
        // A finder's walk keeps the seek's prefix, and ends where the seek's search found a key above.
        std::vector<uint32_t> found;
        scan.Init(t, 2);
        EXPECT_TRUE(scan.SeekKey(0, nullptr, 1, key, false));
        while (uint32_t id = scan.StepSeekRow(CVIndexScan::kForward, key, 1, &out)) {
            found.push_back(id);
        }
        EXPECT_EQ(expected, found) << text;
    }
    scan.Close();
    cvCurrent().transactionSlot = kCVNoTransactionSlot;
}

// Prefixes are compared by words read big-endian: the sign must be memcmp's for every length and for a
// first difference at every position, with the bytes whose high bit is set.
TEST(BTreePrefixOrder, ComparesAsMemcmp) {
    std::mt19937 random(5);
    for (size_t n = 0; n <= 20; ++n) {
        for (size_t at = 0; at <= n; ++at) {
            for (int trial = 0; trial < 20; ++trial) {
                Bytes a(n + 1), b(n + 1);  // never empty: memcmp takes no null pointer, even for 0 bytes
                for (size_t i = 0; i < n; ++i) {
                    a[i] = b[i] = static_cast<uint8_t>(trial < 3 ? trial * 0x7F : random());
                }
                if (at < n) {
                    b[at] = static_cast<uint8_t>(random());
                }
                const int expected = std::memcmp(a.data(), b.data(), n);
                const int sign = expected < 0 ? -1 : (expected > 0 ? 1 : 0);
                ASSERT_EQ(sign, cvbtree::comparePrefix(a.data(), b.data(), n)) << n << " " << at;
                ASSERT_EQ(-sign, cvbtree::comparePrefix(b.data(), a.data(), n)) << n << " " << at;
            }
        }
    }
}

TEST_F(BTreeTest, HiddenRowsAreSkippedByScansWithARowBuffer) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    CVRowBuffer row(t);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i) {
        put<int32_t>(row, 0, i);
        ids.push_back(insertRow(t, row));
    }
    ASSERT_TRUE(cvRowDirSet(t, ids[1], 3, 1));   // another connection's insert
    ASSERT_TRUE(cvRowDirSet(t, ids[3], 15, 4));  // a committed delete
    cvCurrent().transactionSlot = 2;
    CVIndexScan scan;
    scan.Init(t, 0);
    scan.Start(CVIndexScan::kForward);
    std::vector<int> seen;
    CVRowBuffer out(t);
    while (scan.Step(CVIndexScan::kForward, &out, 1)) {
        seen.push_back(get<int32_t>(out, 0));
    }
    cvCurrent().transactionSlot = kCVNoTransactionSlot;
    EXPECT_EQ((std::vector<int>{0, 2, 4}), seen);
    EXPECT_EQ(5u, scanAll(t, 0).size());
}

TEST_F(BTreeTest, KeyPrefixes) {
    openStore(1024);
    auto* t = makeTable("t", {{"s", kCVSmallint},
                              {"i", kCVInteger, 0, true},
                              {"b", kCVBigint},
                              {"n", kCVNumeric, cvNumericSize(6, 2)},
                              {"v", kCVVarchar, 3},
                              {"d", kCVDouble}});
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        uint8_t h;
        std::function<void(CVRowBuffer&)> fill;
        Bytes expected;
        bool exact;
    };
    const Case cases[] = {
        {"smallint -2", {0}, 4, [](CVRowBuffer& r) { put<int16_t>(r, 0, -2); }, {0x7F, 0xFE, 0, 0}, true},
        {"integer 1", {1}, 4, [](CVRowBuffer& r) { put<int32_t>(r, 1, 1); }, {0x80, 0, 0, 1}, true},
        {"bigint -1",
         {2},
         8,
         [](CVRowBuffer& r) { put<int64_t>(r, 2, -1); },
         {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         true},
        {"integer cut", {1}, 2, [](CVRowBuffer& r) { put<int32_t>(r, 1, 1); }, {0x80, 0}, false},
        {"NULL", {1, 0}, 6, [](CVRowBuffer& r) { r.SetNull(1, true); }, {0, 0, 0, 0, 0, 0}, false},
        {"descending", {0 | kCVKeyDescending}, 2, [](CVRowBuffer& r) { put<int16_t>(r, 0, 1); }, {0x7F, 0xFE}, true},
        // A NULL in a descending key orders below every value, so last: the highest bytes.
        {"descending NULL",
         {0, 1 | kCVKeyDescending},
         6,
         [](CVRowBuffer& r) {
             put<int16_t>(r, 0, 1);
             r.SetNull(1, true);
         },
         {0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF},
         false},
        {"descending lowest",
         {1 | kCVKeyDescending},
         4,
         [](CVRowBuffer& r) { put<int32_t>(r, 1, INT32_MIN); },
         {0xFF, 0xFF, 0xFF, 0xFF},
         false},
        {"numeric 5.07",
         {3},
         6,
         [](CVRowBuffer& r) {
             const uint8_t n[] = {2, 0xC1, 7, 5};
             std::memcpy(r.ColumnData(3), n, sizeof n);
         },
         {0xC3, 0x85, 0x87, 0x00, 0x00, 0x00},
         true},
        {"numeric -5",
         {3},
         6,
         [](CVRowBuffer& r) {
             const uint8_t n[] = {1, 0x41, 5};
             std::memcpy(r.ColumnData(3), n, sizeof n);
         },
         {0x3D, 0x7A, 0xFF, 0xFF, 0xFF, 0xFF},
         true},
        {"numeric 0",
         {3},
         6,
         [](CVRowBuffer& r) {
             const uint8_t n[] = {0, 0x81};
             std::memcpy(r.ColumnData(3), n, sizeof n);
         },
         {0x80, 0x00, 0, 0, 0, 0},
         true},
        {"varchar", {4}, 4, [](CVRowBuffer& r) { putText(r, 4, "ab"); }, {}, true},
        {"double", {5, 0}, 4, [](CVRowBuffer& r) { put<double>(r, 5, 1.5); }, {0, 0, 0, 0}, false},
        {"two columns",
         {0, 1},
         4,
         [](CVRowBuffer& r) {
             put<int16_t>(r, 0, 0);
             put<int32_t>(r, 1, 0);
         },
         {0x80, 0x00, 0x80, 0x00},
         false},
        {"three columns in a wide prefix",
         {0 | kCVKeyDescending, 1, 2},
         14,
         [](CVRowBuffer& r) {
             put<int16_t>(r, 0, 1);
             put<int32_t>(r, 1, -1);
             put<int64_t>(r, 2, 2);
         },
         {0x7F, 0xFE, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 2},
         true},
        {"cut after a wide column",
         {2, 1},
         10,
         [](CVRowBuffer& r) {
             put<int64_t>(r, 2, -1);
             put<int32_t>(r, 1, 1);
         },
         {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00},
         false},
        {"descending bigint in a wide prefix",
         {2 | kCVKeyDescending, 0},
         12,
         [](CVRowBuffer& r) {
             put<int64_t>(r, 2, 0);
             put<int16_t>(r, 0, -1);
         },
         {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0, 0},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVIndexDescriptor x;
        x.keys = c.keys;
        x.hashSize = c.h;
        CVRowBuffer row(t);
        c.fill(row);
        Bytes out(c.h, 0xEE);
        bool exact = !c.exact;
        const size_t used = cvBuildKeyPrefix(x, row, x.KeyCount(), out.data(), &exact);
        EXPECT_EQ(c.exact, exact);
        if (c.expected.empty()) {
            // The collation's sort key: "ab" orders below "b" and like "AB".
            EXPECT_EQ(3u, used);
            CVRowBuffer other(t);
            putText(other, 4, "b");
            Bytes second(c.h, 0);
            cvBuildKeyPrefix(x, other, 1, second.data(), &exact);
            EXPECT_LT(out, second);
            putText(other, 4, "AB");
            cvBuildKeyPrefix(x, other, 1, second.data(), &exact);
            EXPECT_EQ(out, second);
        } else {
            EXPECT_EQ(c.expected, out);
        }
    }
}

// A seek takes its probe's prefix from the first bytes of the wide prefix it builds for the key memo: at every
// width the prefix is the wider one's first bytes, ends where it does (or at the width), and holds the whole key
// exactly where the wider one does and ends within the width.
TEST_F(BTreeTest, KeyPrefixesAreTheFirstBytesOfWiderOnes) {
    openStore(1024);
    auto* t = makeTable("t", {{"s", kCVSmallint},
                              {"i", kCVInteger, 0, true},
                              {"n", kCVNumeric, cvNumericSize(6, 2)},
                              {"v", kCVVarchar, 16, true},
                              {"w", kCVVarchar, 4},
                              {"d", kCVDouble}});
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::function<void(CVRowBuffer&)> fill;
    };
    const Case cases[] = {
        {"short text in a long column", {3}, [](CVRowBuffer& r) { putText(r, 3, "ZA10"); }},
        {"text with trailing blanks", {3}, [](CVRowBuffer& r) { putText(r, 3, "ab  "); }},
        {"empty text", {3}, [](CVRowBuffer& r) { putText(r, 3, ""); }},
        {"NULL text", {3, 0}, [](CVRowBuffer& r) { r.SetNull(3, true); }},
        {"text that fills its column", {4}, [](CVRowBuffer& r) { putText(r, 4, "wxyz"); }},
        {"descending text, then an integer",
         {4 | kCVKeyDescending, 1},
         [](CVRowBuffer& r) {
             putText(r, 4, "ab");
             put<int32_t>(r, 1, 7);
         }},
        {"integer that reads as a NULL's fill, then text",
         {1, 4},
         [](CVRowBuffer& r) {
             put<int32_t>(r, 1, INT32_MIN);
             putText(r, 4, "q");
         }},
        {"smallint, numeric and text",
         {0, 2, 3},
         [](CVRowBuffer& r) {
             put<int16_t>(r, 0, -2);
             const uint8_t n[] = {2, 0xC1, 7, 5};
             std::memcpy(r.ColumnData(2), n, sizeof n);
             putText(r, 3, "k");
         }},
        {"a double ends the prefix", {0, 5}, [](CVRowBuffer& r) { put<int16_t>(r, 0, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVIndexDescriptor x;
        x.keys = c.keys;
        CVRowBuffer row(t);
        c.fill(row);
        Bytes wide(kCVMaxHashSize, 0xEE);
        bool wideExact = false;
        const size_t wideUsed =
            cvBuildKeyPrefixOfWidth(x, row, x.KeyCount(), wide.size(), wide.data(), &wideExact);
        for (uint8_t h = 1; h <= 24; ++h) {
            SCOPED_TRACE(static_cast<int>(h));
            x.hashSize = h;
            Bytes out(h, 0xEE);
            bool exact = false;
            const size_t used = cvBuildKeyPrefix(x, row, x.KeyCount(), out.data(), &exact);
            EXPECT_EQ(Bytes(wide.begin(), wide.begin() + h), out);
            EXPECT_EQ(std::min<size_t>(wideUsed, h), used);
            EXPECT_EQ(wideExact && wideUsed <= h, exact);
        }
    }
}

TEST_F(BTreeTest, DamagedIndexPageIsAnError) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    CVRowBuffer row(t);
    for (int i = 0; i < 10; ++i) {
        put<int32_t>(row, 0, i);
        ASSERT_NE(0u, insertRow(t, row));
    }
    CVPageHandle h;
    uint8_t* p = cvPageGetForWrite(store_.get(), t->indexes[0].root, &h);
    ASSERT_NE(nullptr, p);
    cvPut16(p + 16, 5000);
    cvPagePut(store_.get(), &h);
    EXPECT_TRUE(scanAll(t, 0).empty());
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
    EXPECT_EQ(0u, insertRow(t, row));
    EXPECT_NE(0, sqlcode());
}

// A walk reads its leaf in the frame the leaf was last found in: after the leaves' frames went to other pages
// of a small cache between steps it still meets every row in order, and a leaf damaged in its frame
// between two steps is an error, not a walk over garbage.
TEST_F(BTreeTest, AWalkReadsItsLeafRightAfterTheLeafsFrameChangesHands) {
    openStore(1024, 256 * 1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    CVRowBuffer row(t);
    constexpr int kRows = 600;  // several leaves
    for (int i = 0; i < kRows; ++i) {
        put<int32_t>(row, 0, i);
        ASSERT_NE(0u, insertRow(t, row)) << errorText();
    }
    CVIndexScan scan;
    scan.Init(t, 0);
    scan.Start(CVIndexScan::kForward);
    CVRowBuffer out(t);
    for (int i = 0; i < kRows; ++i) {
        ASSERT_NE(0u, scan.Step(CVIndexScan::kForward, &out, kCVAllColumns)) << i << errorText();
        ASSERT_EQ(i, get<int32_t>(out, 0));
        if (i % 97 == 0) {
            for (int n = 0; n < 300; ++n) {  // more pages than the cache holds
                CVPageHandle h;
                ASSERT_NE(kCVNoPage, cvPageNew(store_.get(), 0, 0x2000, &h)) << errorText();
                std::memset(h.data + 16, 0x55, 64);
                cvPagePut(store_.get(), &h);
            }
        }
    }
    EXPECT_EQ(0u, scan.Step(CVIndexScan::kForward, &out, kCVAllColumns));
    EXPECT_EQ(0, sqlcode());

    scan.Start(CVIndexScan::kForward);
    ASSERT_NE(0u, scan.Step(CVIndexScan::kForward, &out, kCVAllColumns)) << errorText();
    CVPageHandle h;
    uint8_t* p = cvPageGetForWrite(store_.get(), scan.Page(), &h);
    ASSERT_NE(nullptr, p);
    cvPut16(p + 16, 5000);  // a count no leaf can hold
    cvPagePut(store_.get(), &h);
    EXPECT_EQ(0u, scan.Step(CVIndexScan::kForward, &out, kCVAllColumns));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
    EXPECT_EQ(0u, cvStoreProperty(store_.get(), CVStoreProperty::kPinsOutsideRecordSlots));
}

TEST_F(BTreeTest, AWalkSeesEntriesAddedAndRemovedOnItsLeafBetweenSteps) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    CVRowBuffer row(t);
    constexpr int kRows = 400;  // even keys over several leaves
    std::vector<uint32_t> ids(2 * kRows, 0);
    for (int k = 0; k < 2 * kRows; k += 2) {
        put<int32_t>(row, 0, k);
        ids[k] = insertRow(t, row);
        ASSERT_NE(0u, ids[k]) << errorText();
    }
    // At each key divisible by 4 the odd key after it is added, and at that odd key the next key goes: the
    // walk meets what was added ahead of it on its leaf and not what was removed.
    CVIndexScan scan;
    scan.Init(t, 0);
    scan.Start(CVIndexScan::kForward);
    CVRowBuffer out(t);
    std::vector<int32_t> met;
    while (scan.Step(CVIndexScan::kForward, &out, kCVAllColumns)) {
        const int32_t k = get<int32_t>(out, 0);
        met.push_back(k);
        if (k % 4 == 0 && k + 1 < 2 * kRows) {
            put<int32_t>(row, 0, k + 1);
            ASSERT_NE(0u, insertRow(t, row)) << errorText();
        } else if (k % 2 == 1) {
            ASSERT_TRUE(deleteRow(t, ids[k + 1])) << errorText();
        }
    }
    EXPECT_EQ(0, sqlcode()) << errorText();
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 2 * kRows; k += 4) {
        expected.push_back(k);
        expected.push_back(k + 1);
    }
    EXPECT_EQ(expected, met);
    EXPECT_EQ(met.size(), scanAll(t, 0).size());
}

// An index written when a NULL in a descending key took zero bytes is reported for rebuilding; an entry
// garbled otherwise stays a key mismatch.
TEST_F(BTreeTest, DescendingNullsInTheFormerLayoutAreReported) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger, 0, true}}, {{{0 | kCVKeyDescending}, 0, 4, "k"}});
    CVRowBuffer row(t);
    for (int i = 0; i < 6; ++i) {
        put<int32_t>(row, 0, i);
        row.SetNull(0, i % 3 == 0);
        ASSERT_NE(0u, insertRow(t, row));
    }
    ASSERT_TRUE(cvValidateIndexes(t, true)) << errorText();
    ASSERT_EQ(1, rootDepth(t, 0));
    // NULLs last, after the values in descending order.
    EXPECT_EQ((std::vector<uint32_t>{6, 5, 3, 2, 1, 4}), scanAll(t, 0));
    const size_t entry = 3 + t->indexes[0].hashSize;
    auto rewriteLast = [&](uint8_t fill) {
        CVPageHandle h;
        uint8_t* p = cvPageGetForWrite(store_.get(), t->indexes[0].root, &h);
        ASSERT_NE(nullptr, p);
        std::memset(p + 26 + 5 * entry + 3, fill, entry - 3);
        cvPagePut(store_.get(), &h);
    };
    rewriteLast(0x00);
    EXPECT_FALSE(cvValidateIndexes(t, true));
    EXPECT_NE(std::string::npos, errorText().find("125")) << errorText();
    resetRequest();
    rewriteLast(0x01);
    EXPECT_FALSE(cvValidateIndexes(t, true));
    EXPECT_NE(std::string::npos, errorText().find("122")) << errorText();
}

TEST_F(BTreeTest, CountMismatchIsReported) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 1);
    ASSERT_NE(0u, insertRow(t, row));
    ASSERT_NE(0u, cvRowDirInsert(t, row.StoreImage(), 15, 0));  // a row without its index entry
    EXPECT_FALSE(cvValidateIndexes(t, false));
    EXPECT_EQ(kCVErrCheckTable, sqlcode());
    EXPECT_NE(std::string::npos, errorText().find("120"));
    resetRequest();
    EXPECT_FALSE(cvValidateAllIndexes(&rows_, false));
    resetRequest();
    // An entry whose row is gone from the directory.
    auto* u = makeTable("u", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    CVRowBuffer other(u);
    put<int32_t>(other, 0, 1);
    const uint32_t id = insertRow(u, other);
    ASSERT_NE(0u, id);
    ASSERT_NE(0u, cvRowDirInsert(u, 99, 15, 0));  // keeps the count equal
    ASSERT_NE(0u, cvRowDirDelete(u, id));
    EXPECT_FALSE(cvValidateIndexes(u, true));
    EXPECT_NE(std::string::npos, errorText().find("121"));
}

TEST_F(BTreeTest, AscendingKeysFillLeavesFromTheLeftThroughTheLastLeaf) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, kCVIndexUniqueKey, 4, "k"}});
    const uint32_t capacity = (1024 - 26) / 7;
    CVRowBuffer row(t);
    int appended = 0;
    for (uint32_t i = 0; i < 3 * capacity + 5; ++i) {
        put<int32_t>(row, 0, static_cast<int32_t>(i));
        ASSERT_NE(0u, insertRow(t, row)) << errorText();
        appended += (t->indexes[0].flags & kCVIndexAppending) ? 1 : 0;
    }
    // Every insertion but the first of each leaf went straight to the remembered last leaf, which ascending keys
    // fill to all but a tenth: room for keys later inserted between.
    EXPECT_EQ(static_cast<int>(3 * capacity + 5 - 4), appended);
    const uint32_t filled = capacity - capacity / 10;
    std::vector<uint32_t> counts;
    CVPageHandle h;
    uint32_t page = t->indexes[0].lastLeaf;
    while (page != kCVPageBeforeFirst) {
        const uint8_t* p = cvPageGet(store_.get(), page, &h);
        ASSERT_NE(nullptr, p);
        counts.insert(counts.begin(), cvGet16(p + 16));
        page = cvGetUint24(p + 20);
        cvPagePut(store_.get(), &h);
    }
    EXPECT_EQ((std::vector<uint32_t>{filled, filled, filled, 3 * capacity + 5 - 3 * filled}), counts);
    // A key that is not above the last one still gets its uniqueness check.
    put<int32_t>(row, 0, 7);
    EXPECT_EQ(0u, insertRow(t, row));
    EXPECT_EQ(kCVErrDuplicateKey, sqlcode());
    resetRequest();
    put<int32_t>(row, 0, static_cast<int32_t>(3 * capacity + 4));
    EXPECT_EQ(0u, insertRow(t, row));  // equal to the last key
    EXPECT_EQ(kCVErrDuplicateKey, sqlcode());
    resetRequest();
    EXPECT_TRUE(cvValidateIndexes(t, true)) << errorText();
}

// A page is written back at the next checkpoint only when it changed: an entry that goes into or out of a leaf
// without a split, merge or separator change leaves the pages above the leaf as they were.
TEST_F(BTreeTest, AnEntryThatSplitsOrMergesNothingChangesOnlyItsLeaf) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, kCVIndexUniqueKey, 4, "k"}});
    const uint32_t capacity = (1024 - 26) / 7;
    CVRowBuffer row(t);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 10 * capacity; ++i) {
        put<int32_t>(row, 0, static_cast<int32_t>(2 * i));  // even keys, leaves filled to all but a tenth
        ids.push_back(insertRow(t, row));
        ASSERT_NE(0u, ids.back()) << errorText();
    }
    ASSERT_EQ(2, rootDepth(t, 0));
    auto dirtyAfterCheckpoint = [&] {
        EXPECT_TRUE(cvStoreCommit(store_.get())) << errorText();
        return cvStoreProperty(store_.get(), CVStoreProperty::kDirtyFrames);
    };
    ASSERT_EQ(0u, dirtyAfterCheckpoint());

    // Entries inside the fifth leaf: neither its first (a separator may equal it) nor enough to underfill it.
    const uint32_t inside = 4 * capacity + 3;
    put<int32_t>(row, 0, static_cast<int32_t>(2 * inside));
    ASSERT_TRUE(cvIndexDelete(t, 0, ids[inside], row)) << errorText();
    EXPECT_EQ(1u, cvStoreProperty(store_.get(), CVStoreProperty::kDirtyFrames)) << "a removal";
    ASSERT_EQ(0u, dirtyAfterCheckpoint());

    // A refused duplicate (in the leaf with room: a full one splits on the way down) changes nothing.
    put<int32_t>(row, 0, static_cast<int32_t>(2 * (inside + 1)));
    EXPECT_FALSE(cvIndexInsert(t, 0, ids[inside], row));
    EXPECT_EQ(kCVErrDuplicateKey, sqlcode());
    resetRequest();
    EXPECT_EQ(0u, cvStoreProperty(store_.get(), CVStoreProperty::kDirtyFrames)) << "a duplicate";

    put<int32_t>(row, 0, static_cast<int32_t>(2 * inside));
    ASSERT_TRUE(cvIndexInsert(t, 0, ids[inside], row)) << errorText();  // back into the room it left
    EXPECT_EQ(1u, cvStoreProperty(store_.get(), CVStoreProperty::kDirtyFrames)) << "an insertion";
    ASSERT_EQ(0u, dirtyAfterCheckpoint());

    // Rows with odd keys take the first leaf's free tenth; then a row whose entry splits the full leaf: its
    // record and directory entry, both halves and the parent.
    const uint32_t room = capacity / 10;
    for (uint32_t i = 0; i < room; ++i) {
        put<int32_t>(row, 0, static_cast<int32_t>(2 * i + 1));
        ASSERT_NE(0u, insertRow(t, row)) << errorText();
    }
    ASSERT_EQ(0u, dirtyAfterCheckpoint());
    put<int32_t>(row, 0, static_cast<int32_t>(2 * room + 1));
    ASSERT_NE(0u, insertRow(t, row)) << errorText();
    EXPECT_GE(cvStoreProperty(store_.get(), CVStoreProperty::kDirtyFrames), 5u) << "a split";
    EXPECT_TRUE(cvValidateIndexes(t, true)) << errorText();
}

// The synchronisation's look-up skips its seek only for a key above every entry, which must stay true as the last
// entries go and come back.
TEST_F(BTreeTest, KeyAboveTheLastEntryIsKnownOnlyWhenItIsTrue) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, kCVIndexUniqueKey, 4, "k"}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 5);
    EXPECT_TRUE(cvIndexKeyAboveLast(t, 0, row));  // an empty index
    std::vector<uint32_t> ids;
    for (int32_t k = 1; k <= 300; ++k) {  // several leaves
        put<int32_t>(row, 0, k);
        ids.push_back(insertRow(t, row));
        ASSERT_NE(0u, ids.back()) << errorText();
    }
    struct Case {
        int32_t key;
        bool above;
    };
    for (const Case& c : {Case{301, true}, Case{1000, true}, Case{300, false}, Case{150, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.key);
        put<int32_t>(row, 0, c.key);
        EXPECT_EQ(c.above, cvIndexKeyAboveLast(t, 0, row));
    }
    // With the last entries removed, the key of the new last one is no longer above.
    ASSERT_TRUE(deleteRow(t, ids[299]));
    ASSERT_TRUE(deleteRow(t, ids[298]));
    put<int32_t>(row, 0, 299);
    EXPECT_TRUE(cvIndexKeyAboveLast(t, 0, row));
    put<int32_t>(row, 0, 298);
    EXPECT_FALSE(cvIndexKeyAboveLast(t, 0, row));
    put<int32_t>(row, 0, 400);
    ASSERT_NE(0u, insertRow(t, row));
    put<int32_t>(row, 0, 399);
    EXPECT_FALSE(cvIndexKeyAboveLast(t, 0, row));
    EXPECT_EQ(0, sqlcode()) << errorText();
}

TEST_F(BTreeTest, TruncateAndDrop) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
    ASSERT_TRUE(cvIndexCreateHeader(t, 0));
    CVRowBuffer row(t);
    for (int i = 0; i < 800; ++i) {
        put<int32_t>(row, 0, i);
        ASSERT_NE(0u, insertRow(t, row));
    }
    const uint64_t pages = cvStoreProperty(store_.get(), CVStoreProperty::kPagesInUse);
    ASSERT_TRUE(cvIndexTruncate(t, 0)) << errorText();
    EXPECT_LT(cvStoreProperty(store_.get(), CVStoreProperty::kPagesInUse), pages);
    EXPECT_TRUE(scanAll(t, 0).empty());
    EXPECT_EQ(1, rootDepth(t, 0));
    ASSERT_TRUE(cvIndexDrop(t, 0));
    EXPECT_EQ(kCVNoPage, t->indexes[0].root);
    EXPECT_EQ(0u, t->indexes[0].headerRecord);
}

// Truncation clears only what the old entries used; whether the root was a leaf or an inner page over several
// levels, the emptied index reads as empty and fills again correctly, and the bytes of the old entries are zero.
TEST_F(BTreeTest, TruncatedRootReadsEmptyAndRefills) {
    struct Case {
        const char* name;
        const char* table;
        int rows;
        bool leafRoot;
    };
    openStore(1024);
    for (const Case& c : {Case{"leaf root", "t1", 10, true}, Case{"inner root", "t2", 800, false}}) {
        SCOPED_TRACE(c.name);
        auto* t = makeTable(c.table, {{"k", kCVInteger}}, {{{0}, 0, 4, "k"}});
        ASSERT_TRUE(cvIndexCreateHeader(t, 0));
        CVRowBuffer row(t);
        std::vector<uint32_t> ids;
        for (int i = 0; i < c.rows; ++i) {
            put<int32_t>(row, 0, i);
            ids.push_back(insertRow(t, row));
            ASSERT_NE(0u, ids.back()) << errorText();
        }
        // A removal leaves the bytes of the former last entry behind the count.
        ASSERT_TRUE(deleteRow(t, ids.back()));
        ids.pop_back();
        ASSERT_TRUE(cvIndexTruncate(t, 0)) << errorText();
        EXPECT_TRUE(scanAll(t, 0).empty());
        EXPECT_EQ(1, rootDepth(t, 0));
        {
            CVPageHandle h;
            const uint8_t* p = cvPageGet(store_.get(), t->indexes[0].root, &h);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0, cvGet16(p + 16));
            // Entries of a row id and a 4-byte prefix from offset 26: those a leaf root counted are zero.
            const uint32_t oldEnd = c.leafRoot ? 26 + static_cast<uint32_t>(ids.size()) * 7 : 26;
            for (uint32_t at = 26; at < oldEnd; ++at) {
                ASSERT_EQ(0, p[at]) << at;
            }
            cvPagePut(store_.get(), &h);
        }
        // The table's rows are gone from the index only; new rows with other keys fill it again.
        for (uint32_t id : ids) {
            cvPageFree(store_.get(), cvRowDirDelete(t, id));
        }
        std::vector<uint32_t> again;
        for (int i = 0; i < 5; ++i) {
            put<int32_t>(row, 0, 1000 - i);
            again.push_back(insertRow(t, row));
            ASSERT_NE(0u, again.back()) << errorText();
        }
        std::reverse(again.begin(), again.end());
        EXPECT_EQ(again, scanAll(t, 0));
        EXPECT_EQ(0, sqlcode()) << errorText();
        resetRequest();
    }
}


}  // namespace

// Every way out of a scan gives its pins back: a seek, a seek that hands its leaf to the first step, a walk
// that turns to the next leaf, a skip over equal keys, each when it ends on a row, runs off the index or
// meets damage on the way.
TEST_F(BTreeTest, EveryWayOutOfAScanGivesItsPinsBack) {
    openStore(1024);
    auto* t = makeTable("t", {{"k", kCVInteger}}, {{{0}, kCVIndexUnique, 4, "k"}});
    CVRowBuffer row(t);
    constexpr int kRows = 600;  // several leaves under an inner root
    for (int i = 0; i < kRows; ++i) {
        put<int32_t>(row, 0, i);
        ASSERT_NE(0u, insertRow(t, row)) << errorText();
    }
    ASSERT_GE(rootDepth(t, 0), 2);
    auto pins = [&] { return cvStoreProperty(store_.get(), CVStoreProperty::kPinsOutsideRecordSlots); };
    std::vector<uint32_t> leaves;  // in chain order
    {
        CVIndexScan scan;
        scan.Init(t, 0);
        scan.Start(CVIndexScan::kForward);
        while (scan.Step(CVIndexScan::kForward, nullptr, 0)) {
            if (leaves.empty() || leaves.back() != scan.Page()) {
                leaves.push_back(scan.Page());
            }
        }
    }
    ASSERT_GE(leaves.size(), 3u);
    const uint32_t root = t->indexes[0].root;

    // Each way through the index, run on the sound index and then on damaged ones; each returns whether it
    // met every row it looked for.
    CVRowBuffer key(t), out(t);
    auto seekAndStep = [&](int k) {
        CVIndexScan scan;
        scan.Init(t, 0);
        put<int32_t>(key, 0, k);
        bool stepped = false;
        uint32_t id = 0;
        return scan.SeekAndStep(0, 1, key, &out, kCVAllColumns, &stepped, &id) && stepped && id != 0;
    };
    const std::vector<std::pair<const char*, std::function<bool()>>> ways = {
        {"seek and step", [&] { return seekAndStep(300); }},
        {"seek and step past the last key", [&] { return !seekAndStep(kRows + 5); }},
        {"seek skipping equal keys",
         [&] {
             CVIndexScan scan;
             scan.Init(t, 0);
             put<int32_t>(key, 0, 10);
             CVEqualMarks marks;
             return scan.SeekKey(0, &marks, 1, key, true) && marks.equalKey;
         }},
        {"walk forward", [&] { return scanAll(t, 0).size() == static_cast<size_t>(kRows); }},
        {"walk backward", [&] { return scanAll(t, 0, CVIndexScan::kBackward).size() == static_cast<size_t>(kRows); }},
        {"walk of equal keys",
         [&] {
             CVIndexScan scan;
             scan.Init(t, 0);
             put<int32_t>(key, 0, 450);
             return scan.SeekKey(0, nullptr, 1, key, false) && scan.StepRow(CVIndexScan::kForward, key, 1, &out) != 0 &&
                    scan.StepRow(CVIndexScan::kForward, key, 1, &out) == 0;
         }},
        {"current row",
         [&] {
             CVIndexScan scan;
             scan.Init(t, 0);
             put<int32_t>(key, 0, 123);
             return scan.SeekKey(0, nullptr, 1, key, false) && scan.CurrentRow(&out, 0) != 0;
         }},
    };
    for (const auto& [name, way] : ways) {
        EXPECT_TRUE(way()) << name << ": " << errorText();
        EXPECT_EQ(0, sqlcode()) << name;
        EXPECT_EQ(0u, pins()) << name;
    }

    // Damage: a count no page holds at the root, then a broken back link of a leaf in the middle of the chain.
    struct Damage {
        const char* what;
        uint32_t page;
        size_t at;
        uint32_t value;
        bool word;  // 16-bit, else a 24-bit link
    };
    for (const Damage& d :
         {Damage{"root count", root, 16, 5000, true}, Damage{"leaf back link", leaves[1], 20, leaves[2], false},
          Damage{"leaf forward link", leaves[1], 23, leaves[1], false}}) {
        uint8_t saved[3] = {};
        {
            CVPagePin pin(store_.get());
            uint8_t* p = pin.GetForWrite(d.page);
            ASSERT_NE(nullptr, p);
            std::memcpy(saved, p + d.at, sizeof saved);
            if (d.word) {
                cvPut16(p + d.at, static_cast<uint16_t>(d.value));
            } else {
                cvPutUint24(p + d.at, d.value);
            }
        }
        bool anyFailed = false;
        for (const auto& [name, way] : ways) {
            const bool met = way();
            anyFailed = anyFailed || !met;
            if (!met) {
                EXPECT_EQ(kCVErrStorage, sqlcode()) << d.what << ", " << name;
            }
            resetRequest();
            EXPECT_EQ(0u, pins()) << d.what << ", " << name;
        }
        EXPECT_TRUE(anyFailed) << d.what;
        CVPagePin pin(store_.get());
        uint8_t* p = pin.GetForWrite(d.page);
        ASSERT_NE(nullptr, p);
        std::memcpy(p + d.at, saved, sizeof saved);
    }
}
