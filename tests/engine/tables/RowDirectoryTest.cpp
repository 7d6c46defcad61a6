// Row directory geometry, growth, reuse of ids, the changed-page chain, walks and damage.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/tables/TablesFixture.h"

namespace {

class RowDirectoryTest : public TablesTest {
  protected:
    uint32_t lastLeaf(CVTableDescriptor* t) { return cvGet32(t->DirHeader() + kCVDirLastLeaf); }
    uint8_t depth(CVTableDescriptor* t) { return t->DirHeader()[kCVDirDepth]; }
    uint32_t changedPages(CVTableDescriptor* t) { return cvGet32(t->DirHeader() + kCVDirChangedPages); }

    std::vector<uint32_t> walk(CVTableDescriptor* t, bool changedOnly, bool backward = false) {
        std::vector<uint32_t> ids;
        CVRowDirCursor c;
        if (!cvRowDirOpen(t, &c, changedOnly)) {
            return ids;
        }
        uint32_t id, address;
        uint16_t state;
        while (backward ? cvRowDirPrevious(&c, &id, &address, &state) : cvRowDirNext(&c, &id, &address, &state)) {
            ids.push_back(id);
        }
        cvRowDirRelease(&c);
        return ids;
    }
};

TEST_F(RowDirectoryTest, Row677StartsTheSecondLeafWith4KiBPages) {
    openStore(4096);
    EXPECT_EQ(676u, rows_.dirEntriesPerLeaf);
    EXPECT_EQ(1360u, rows_.dirPagesPerInterior);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    for (uint32_t i = 1; i <= 676; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(t, 1000 + i, 15, 0)) << errorText();
    }
    const uint32_t first = lastLeaf(t);
    EXPECT_EQ(1, depth(t));
    ASSERT_EQ(677u, cvRowDirInsert(t, 5000, 15, 0));
    EXPECT_NE(first, lastLeaf(t));
    EXPECT_EQ(2, depth(t));
    CVPageHandle h;
    const uint8_t* leaf = cvPageGet(store_.get(), lastLeaf(t), &h);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(677u, cvGetUint24(leaf + kCVLeafFirstRow));
    EXPECT_EQ(5000u, cvGet32(leaf + kCVLeafEntries));  // entry 0
    EXPECT_EQ(first, cvGetUint24(leaf + kCVLeafPrevious));
    cvPagePut(store_.get(), &h);
    EXPECT_EQ(1676u, cvRowDirGet(t, 676, nullptr, nullptr));
    EXPECT_EQ(677u, cvRowDirCount(t));
}

TEST_F(RowDirectoryTest, DepthGrowsToThreeAndEveryRowIsFound) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    const uint32_t e = rows_.dirEntriesPerLeaf, p = rows_.dirPagesPerInterior;
    const uint32_t total = e * p + 1;  // the first row of leaf number p
    for (uint32_t i = 1; i <= total; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(t, i * 2, 15, 0)) << errorText();
        if (i == e) {
            EXPECT_EQ(1, depth(t));
        } else if (i == e + 1 || i == e * p) {
            EXPECT_EQ(2, depth(t));
        }
    }
    EXPECT_EQ(3, depth(t));
    for (uint32_t i = 1; i <= total; i += 997) {
        EXPECT_EQ(i * 2, cvRowDirGet(t, i, nullptr, nullptr));
    }
    EXPECT_EQ(total * 2, cvRowDirGet(t, total, nullptr, nullptr));
    EXPECT_EQ(0u, cvRowDirGet(t, total + 1, nullptr, nullptr));
    EXPECT_EQ(total, cvRowDirCount(t));
    EXPECT_EQ(total, walk(t, false).size());
    EXPECT_EQ(total, walk(t, false, true).front());
}

// The leaf pages found through the interior pages are remembered: they stay right while the tree gains a
// level above them, and after every row is dropped and the leaves are made again on other pages.
TEST_F(RowDirectoryTest, RememberedLeafPagesSurviveGrowthAndDroppingAll) {
    openStore(1024);
    const uint32_t e = rows_.dirEntriesPerLeaf, p = rows_.dirPagesPerInterior;
    // Every leaf's first row, the last row and the row a leaf past it, against the addresses stored.
    const auto everyLeafFound = [&](CVTableDescriptor* t, const std::vector<uint32_t>& addresses) {
        const auto rows = static_cast<uint32_t>(addresses.size());
        for (uint32_t i = 1; i <= rows; i += e) {
            if (cvRowDirGet(t, i, nullptr, nullptr) != addresses[i - 1])
                return false;
        }
        return cvRowDirGet(t, rows, nullptr, nullptr) == addresses.back() &&
               cvRowDirGet(t, rows + e, nullptr, nullptr) == 0;
    };
    auto* t = makeTable("t", {{"a", kCVInteger}});
    std::vector<uint32_t> addresses;
    const uint32_t twoLevels = e * (p - 1);
    while (addresses.size() < twoLevels) {
        addresses.push_back(static_cast<uint32_t>(addresses.size() + 1));
        ASSERT_EQ(addresses.size(), cvRowDirInsert(t, addresses.back(), 15, 0)) << errorText();
    }
    ASSERT_EQ(2, depth(t));
    EXPECT_TRUE(everyLeafFound(t, addresses));
    while (addresses.size() < e * (p + 2)) {
        addresses.push_back(static_cast<uint32_t>(addresses.size() + 1));
        ASSERT_EQ(addresses.size(), cvRowDirInsert(t, addresses.back(), 15, 0)) << errorText();
    }
    ASSERT_EQ(3, depth(t));
    EXPECT_TRUE(everyLeafFound(t, addresses));

    // Dropping every row frees real records: a table of its own with stored rows.
    auto* u = makeTable("u", {{"a", kCVInteger}});
    CVRowBuffer row(u);
    const auto fill = [&](std::vector<uint32_t>* stored) {
        for (uint32_t i = 1; i <= 3 * e; ++i) {
            put<int32_t>(row, 0, static_cast<int32_t>(i));
            stored->push_back(row.StoreImage());
            ASSERT_EQ(i, cvRowDirInsert(u, stored->back(), 15, 0)) << errorText();
        }
    };
    std::vector<uint32_t> first;
    fill(&first);
    EXPECT_TRUE(everyLeafFound(u, first));
    ASSERT_TRUE(cvRowDirDropAll(u)) << errorText();
    EXPECT_EQ(0u, cvRowDirGet(u, 1, nullptr, nullptr));
    // Filling another table first moves the new leaves of u to other pages than the freed ones.
    auto* v = makeTable("v", {{"a", kCVInteger}});
    for (uint32_t i = 1; i <= 2 * e; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(v, i, 15, 0)) << errorText();
    }
    std::vector<uint32_t> second;
    fill(&second);
    EXPECT_TRUE(everyLeafFound(u, second));
    EXPECT_EQ(3 * e, cvRowDirCount(u));
}

TEST_F(RowDirectoryTest, FreedIdsAreReusedAndAFullDirectoryGives604) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    const uint32_t e = rows_.dirEntriesPerLeaf;
    rows_.dirRowIdLimit = 3 * e;  // two leaves, then the directory is full
    for (uint32_t i = 1; i <= 2 * e; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(t, i, 15, 0)) << errorText();
    }
    EXPECT_EQ(0u, cvRowDirInsert(t, 9999, 15, 0));
    EXPECT_EQ(kCVErrDatabaseFull, sqlcode());
    resetRequest();
    // A full leaf with a freed entry goes back into the free-entry chain.
    EXPECT_EQ(5u, cvRowDirDelete(t, 5));
    EXPECT_EQ(e + 7, cvRowDirDelete(t, e + 7));
    EXPECT_EQ(0u, cvRowDirDelete(t, 5));
    std::set<uint32_t> again = {cvRowDirInsert(t, 77, 15, 0), cvRowDirInsert(t, 78, 15, 0)};
    EXPECT_EQ((std::set<uint32_t>{5, e + 7}), again);
    EXPECT_EQ(0u, cvRowDirInsert(t, 79, 15, 0));
    EXPECT_EQ(kCVErrDatabaseFull, sqlcode());
}

TEST_F(RowDirectoryTest, ChangedPageChainAndChangedOnlyWalks) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    const uint32_t e = rows_.dirEntriesPerLeaf;
    for (uint32_t i = 1; i <= 3 * e; ++i) {
        ASSERT_NE(0u, cvRowDirInsert(t, i, 15, 0));
    }
    EXPECT_FALSE(cvRowDirHasChangedRows(t));
    EXPECT_TRUE(walk(t, true).empty());

    ASSERT_TRUE(cvRowDirSet(t, 3, 2, 17));
    ASSERT_TRUE(cvRowDirSet(t, 2 * e + 4, 15, 32));
    ASSERT_TRUE(cvRowDirSet(t, 2 * e + 5, 15, 16));
    EXPECT_EQ(2u, changedPages(t));
    uint8_t owner = 0;
    uint16_t flags = 0;
    EXPECT_EQ(3u, cvRowDirGet(t, 3, &owner, &flags));
    EXPECT_EQ(2, owner);
    EXPECT_EQ(17, flags);
    std::vector<uint32_t> changed = walk(t, true);
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ((std::vector<uint32_t>{3, 2 * e + 4, 2 * e + 5}), changed);

    // Back to zero: the page's count drops at once; the page leaves the chain at the next changed walk.
    ASSERT_TRUE(cvRowDirSet(t, 3, 15, 0));
    EXPECT_EQ(1u, changedPages(t));
    CVPageHandle h;
    EXPECT_EQ((std::vector<uint32_t>{2 * e + 4, 2 * e + 5}), walk(t, true));
    const uint32_t chain = cvGet32(t->DirHeader() + kCVDirChangedChain);
    const uint8_t* leaf = cvPageGet(store_.get(), chain, &h);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(2 * e + 1, cvGetUint24(leaf + kCVLeafFirstRow));
    EXPECT_EQ(kCVNoPage, cvGetUint24(leaf + kCVLeafNextChanged));  // the first leaf was unlinked
    cvPagePut(store_.get(), &h);

    // Deleting a changed row counts it out.
    EXPECT_NE(0u, cvRowDirDelete(t, 2 * e + 4));
    EXPECT_NE(0u, cvRowDirDelete(t, 2 * e + 5));
    EXPECT_FALSE(cvRowDirHasChangedRows(t));
}

TEST_F(RowDirectoryTest, RowWalkersVisitAndMayRemoveRows) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    auto* u = makeTable("u", {{"a", kCVInteger}});
    const uint32_t e = rows_.dirEntriesPerLeaf;
    for (uint32_t i = 1; i <= 2 * e + 3; ++i) {
        ASSERT_NE(0u, cvRowDirInsert(t, i, 15, i % 3 == 0 ? 16 : 0));
    }
    ASSERT_NE(0u, cvRowDirInsert(u, 1, 15, 32));
    struct Seen {
        std::vector<uint32_t> ids;
        uint32_t stopAt = 0;
    } seen;
    auto visitor = [](CVRowVisit* v) {
        auto* s = static_cast<Seen*>(v->data);
        s->ids.push_back(v->rowId);
        if (v->rowFlags != 0) {
            cvRowDirDelete(v->table, v->rowId);  // the walk goes on over a changed directory
        }
        return v->rowId == s->stopAt ? 1 : 0;
    };
    EXPECT_EQ(0, cvForEachTableRow(t, visitor, &seen, kCVWalkChangedOnly));
    EXPECT_EQ((2 * e + 3) / 3, seen.ids.size());
    EXPECT_FALSE(cvRowDirHasChangedRows(t));
    EXPECT_EQ(2 * e + 3 - (2 * e + 3) / 3, cvRowDirCount(t));
    seen = {};
    seen.stopAt = 5;
    EXPECT_EQ(1, cvForEachTable(&rows_, visitor, &seen, 0));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4, 5}), seen.ids);
    seen = {};
    EXPECT_EQ(0, cvForEachTable(&rows_, visitor, &seen, kCVWalkChangedOnly));
    EXPECT_EQ((std::vector<uint32_t>{1}), seen.ids);  // only u's row is still changed
}

TEST_F(RowDirectoryTest, DroppingAllRowsFreesTheirLongValues) {
    openStore(1024);
    auto* t = makeTable("t", {{"id", kCVInteger}, {"doc", kCVLongVarchar, 0, true}});
    const uint64_t before = cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount);
    CVRowBuffer row(t);
    for (int i = 0; i < 5; ++i) {
        put<int32_t>(row, 0, i);
        uint8_t* ref = row.ColumnData(1);
        CVLongValueStream stream(store_.get(), ref, t->handle);
        stream.Create(-1);
        const std::string text(3000, static_cast<char>('a' + i));
        ASSERT_EQ(text.size(), stream.Write(text.data(), text.size())) << errorText();
        ASSERT_TRUE(stream.Finish());
        row.SetNull(1, i == 3);
        ASSERT_NE(0u, cvRowDirInsert(t, row.StoreImage(), 15, 0)) << errorText();
        if (i == 3) {
            ASSERT_TRUE(cvLongValueRelease(store_.get(), t->handle, ref));  // its row keeps no reference
        }
    }
    EXPECT_GT(cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount), before + 5);
    ASSERT_TRUE(cvRowDirDropAll(t)) << errorText();
    EXPECT_EQ(before, cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount));
}

// The rows of a table as a map from row id to row flags, beside the directory, for walks to be checked against.
class RowDirectoryModelTest : public RowDirectoryTest {
  protected:
    void SetUp() override {
        RowDirectoryTest::SetUp();
        openStore(1024);
        t_ = makeTable("t", {{"a", kCVInteger}});
        perLeaf_ = rows_.dirEntriesPerLeaf;
    }

    void insert(uint16_t flags) {
        const uint32_t id = cvRowDirInsert(t_, 100 + next_++, 15, flags);
        ASSERT_NE(0u, id) << errorText();
        ASSERT_EQ(0u, model_.count(id));
        model_[id] = flags;
    }
    void remove(uint32_t id) {
        ASSERT_NE(0u, cvRowDirDelete(t_, id));
        model_.erase(id);
    }
    void setFlags(uint32_t id, uint16_t flags) {
        ASSERT_TRUE(cvRowDirSet(t_, id, flags ? 2 : 15, flags));
        model_[id] = flags;
    }
    uint32_t anyRow() {
        auto it = model_.begin();
        std::advance(it, random_() % model_.size());
        return it->first;
    }
    // A random change: a new row (while the leaves have room for it), a row removed, or new flags (a
    // delete mark kept for upload among them).
    void change() {
        static constexpr uint16_t kFlags[] = {0, 16, 0x08, 0x0C, 0x24};
        const uint32_t r = random_() % 3;
        const uint16_t flags = kFlags[random_() % std::size(kFlags)];
        if (model_.empty() || (r == 0 && model_.size() < leaves_ * perLeaf_)) {
            insert(flags);
        } else if (r == 1) {
            remove(anyRow());
        } else {
            setFlags(anyRow(), flags);
        }
    }

    std::vector<uint32_t> modelRows(bool changedOnly) const {
        std::vector<uint32_t> ids;
        for (const auto& [id, flags] : model_) {
            if (!changedOnly || flags != 0) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    void expectWalksMatch() {
        EXPECT_EQ(modelRows(false), walk(t_, false));
        std::vector<uint32_t> backward = walk(t_, false, true);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(modelRows(false), backward);
        std::vector<uint32_t> changed = walk(t_, true);
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(modelRows(true), changed);
        EXPECT_EQ(model_.size(), cvRowDirCount(t_));
    }

    CVTableDescriptor* t_ = nullptr;
    uint32_t perLeaf_ = 0;
    uint32_t leaves_ = 4;  // inserts stay within this many leaves
    uint32_t next_ = 0;
    std::map<uint32_t, uint16_t> model_;
    std::mt19937 random_{2718};
};

// Walks stop at the end of the rows of each leaf: every row is still met, over holes, freed and reused
// entries, several leaves and rows that keep delete marks, whether or not the ends were learnt before.
TEST_F(RowDirectoryModelTest, WalksMeetEveryRowAsEntriesComeAndGo) {
    expectWalksMatch();
    insert(0);
    expectWalksMatch();
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 40; ++i) {
            ASSERT_NO_FATAL_FAILURE(change());
        }
        if (round % 7 == 3) {
            cvRowDirForget(t_);  // as after loading the table again: the ends are learnt from the pages
        }
        ASSERT_NO_FATAL_FAILURE(expectWalksMatch()) << "round " << round;
    }
    // Emptied from the top of each leaf down and filled again.
    while (!model_.empty()) {
        remove(std::prev(model_.end())->first);
    }
    expectWalksMatch();
    for (uint32_t i = 0; i < perLeaf_ + 3; ++i) {
        insert(0);
    }
    expectWalksMatch();
}

// A walk that changes the directory as it goes meets the rows that lie ahead of it at each step: a row
// stored past the end of the leaf it stands on, and not a row removed before the walk reaches it.
TEST_F(RowDirectoryModelTest, WalksMeetTheRowsAheadWhileTheDirectoryChanges) {
    for (uint32_t i = 0; i < leaves_ * perLeaf_; ++i) {
        insert(0);
    }
    for (uint32_t id = 1; id <= leaves_ * perLeaf_; ++id) {
        if (random_() % 3 != 0) {
            remove(id);  // holes everywhere, and room in every leaf
        }
    }
    for (const bool backward : {false, true}) {
        for (int pass = 0; pass < 4; ++pass) {
            CVRowDirCursor c;
            ASSERT_TRUE(cvRowDirOpen(t_, &c, false));
            uint32_t last = backward ? UINT32_MAX : 0;
            for (;;) {
                for (uint32_t k = random_() % 4; k > 0; --k) {
                    ASSERT_NO_FATAL_FAILURE(change());
                }
                uint32_t id = 0, address = 0;
                uint16_t state = 0;
                const bool got = backward ? cvRowDirPrevious(&c, &id, &address, &state)
                                          : cvRowDirNext(&c, &id, &address, &state);
                const auto ahead = backward ? (model_.lower_bound(last) == model_.begin()
                                                   ? model_.end()
                                                   : std::prev(model_.lower_bound(last)))
                                            : model_.upper_bound(last);
                if (ahead == model_.end()) {
                    EXPECT_FALSE(got) << "row " << id << " after " << last;
                    break;
                }
                ASSERT_TRUE(got) << "row " << ahead->first << " missed after " << last;
                ASSERT_EQ(ahead->first, id);
                EXPECT_EQ(ahead->second, state >> 4);
                last = id;
            }
            cvRowDirRelease(&c);
            ASSERT_NO_FATAL_FAILURE(expectWalksMatch());
        }
    }
}

// Emptying reads each leaf only up to its last used entry: a row kept in the last entry of a full leaf, in the
// first of the next and in the middle of a third has its record freed like every other.
TEST_F(RowDirectoryTest, DroppingAllRowsFreesEveryRecordUpToTheLastEntryOfALeaf) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    auto records = [this] { return cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount); };
    const uint64_t before = records();
    const uint32_t perLeaf = rows_.dirEntriesPerLeaf;
    auto insert = [&](uint32_t* id) {
        CVRecordHandle r;
        const uint32_t record = cvPageAllocate(store_.get(), cvKindId(CVKind::kRows, t->handle), 16, &r);
        ASSERT_NE(0u, record) << errorText();
        cvPageRelease(store_.get(), &r);
        *id = cvRowDirInsert(t, record, 15, 0);
        ASSERT_NE(0u, *id) << errorText();
    };
    const uint32_t rows = 2 * perLeaf + perLeaf / 2 + 1;
    for (uint32_t i = 1; i <= rows; ++i) {
        uint32_t id = 0;
        insert(&id);
        ASSERT_EQ(i, id);
    }
    const std::set<uint32_t> kept = {perLeaf, perLeaf + 1, 2 * perLeaf + perLeaf / 2};
    for (uint32_t id = 1; id <= rows; ++id) {
        if (!kept.count(id)) {
            const uint32_t record = cvRowDirDelete(t, id);
            ASSERT_NE(0u, record);
            cvPageFree(store_.get(), record);
        }
    }
    EXPECT_EQ(before + kept.size(), records());
    ASSERT_TRUE(cvRowDirDropAll(t)) << errorText();
    EXPECT_EQ(before, records());
    EXPECT_EQ(0u, cvRowDirCount(t));
    EXPECT_EQ(kCVNoPage, lastLeaf(t));
    uint32_t id = 0;
    insert(&id);
    EXPECT_EQ(1u, id);  // the emptied directory starts again
    ASSERT_TRUE(cvRowDirDropAll(t)) << errorText();
    EXPECT_EQ(before, records());
}

// Emptying a directory of one leaf keeps the leaf as if every row had been deleted: rows and their records go,
// the changed-page chain is empty, and new rows start again at id 1 on the same page.
TEST_F(RowDirectoryTest, EmptyingKeepsALoneLeafAndForgetsItsRows) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    auto records = [this] { return cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount); };
    const uint64_t before = records();
    auto insert = [&](uint16_t flags) {
        CVRecordHandle r;
        const uint32_t record = cvPageAllocate(store_.get(), cvKindId(CVKind::kRows, t->handle), 16, &r);
        EXPECT_NE(0u, record) << errorText();
        cvPageRelease(store_.get(), &r);
        return cvRowDirInsert(t, record, 15, flags);
    };
    for (uint32_t i = 1; i <= 6; ++i) {
        ASSERT_EQ(i, insert(i % 2 ? 0x8 : 0)) << errorText();
    }
    ASSERT_TRUE(cvRowDirHasChangedRows(t));
    const uint32_t leaf = lastLeaf(t);
    ASSERT_TRUE(cvRowDirEmpty(t)) << errorText();
    EXPECT_EQ(before, records());
    EXPECT_EQ(leaf, lastLeaf(t));
    EXPECT_EQ(1, depth(t));
    EXPECT_EQ(0u, cvRowDirCount(t));
    EXPECT_FALSE(cvRowDirHasChangedRows(t));
    EXPECT_TRUE(walk(t, false).empty());
    EXPECT_EQ(0u, cvRowDirGet(t, 3, nullptr, nullptr));
    EXPECT_EQ(1u, insert(0));
    EXPECT_EQ(2u, insert(0x8));
    EXPECT_EQ(leaf, lastLeaf(t));
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), walk(t, false));
    EXPECT_EQ((std::vector<uint32_t>{2}), walk(t, true));
    // A directory of more than one leaf is dropped whole.
    const uint32_t perLeaf = rows_.dirEntriesPerLeaf;
    for (uint32_t i = 3; i <= perLeaf + 1; ++i) {
        ASSERT_EQ(i, insert(0)) << errorText();
    }
    ASSERT_TRUE(cvRowDirEmpty(t)) << errorText();
    EXPECT_EQ(kCVNoPage, lastLeaf(t));
    EXPECT_EQ(before, records());
    EXPECT_EQ(1u, insert(0));
    ASSERT_TRUE(cvRowDirDropAll(t)) << errorText();
    EXPECT_EQ(before, records());
}

// Emptying a lone leaf finds its rows by the leaf's used count: with rows deleted before it (the last one,
// some in the middle, a full leaf less one) every remaining row's record is freed and the leaf reads empty.
TEST_F(RowDirectoryTest, EmptyingALeafWithDeletedRowsFreesEveryRemainingRecord) {
    openStore(1024);
    const uint32_t perLeaf = rows_.dirEntriesPerLeaf;
    struct Case {
        const char* name;
        uint32_t rows;
        std::vector<uint32_t> deleted;
    };
    const std::vector<Case> cases = {
        {"last deleted", 8, {8}},
        {"holes", 8, {2, 5, 7}},
        {"all but the last deleted", 4, {1, 2, 3}},
        {"full leaf less its first", perLeaf, {1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* t = makeTable("t" + std::to_string(++n), {{"a", kCVInteger}});
        auto records = [this] { return cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount); };
        const uint64_t before = records();
        auto insert = [&] {
            CVRecordHandle r;
            const uint32_t record = cvPageAllocate(store_.get(), cvKindId(CVKind::kRows, t->handle), 16, &r);
            EXPECT_NE(0u, record) << errorText();
            cvPageRelease(store_.get(), &r);
            return cvRowDirInsert(t, record, 15, 0);
        };
        for (uint32_t i = 1; i <= c.rows; ++i) {
            ASSERT_EQ(i, insert()) << errorText();
        }
        for (uint32_t id : c.deleted) {
            const uint32_t record = cvRowDirDelete(t, id);
            ASSERT_NE(0u, record) << errorText();
            cvPageFree(store_.get(), record);
        }
        ASSERT_EQ(1, depth(t));
        ASSERT_TRUE(cvRowDirEmpty(t)) << errorText();
        EXPECT_EQ(before, records());
        EXPECT_EQ(0u, cvRowDirCount(t));
        EXPECT_TRUE(walk(t, false).empty());
        for (uint32_t id = 1; id <= c.rows; ++id) {
            EXPECT_EQ(0u, cvRowDirGet(t, id, nullptr, nullptr)) << id;
        }
        EXPECT_EQ(1u, insert());
        EXPECT_EQ(2u, insert());
        EXPECT_EQ((std::vector<uint32_t>{1, 2}), walk(t, false));
        ASSERT_TRUE(cvRowDirDropAll(t)) << errorText();
        EXPECT_EQ(before, records());
        EXPECT_EQ(0, sqlcode()) << errorText();
    }
}

TEST_F(RowDirectoryTest, DamagedLeafIsAnError) {
    openStore(1024);
    auto* t = makeTable("t", {{"a", kCVInteger}});
    ASSERT_EQ(1u, cvRowDirInsert(t, 10, 15, 0));
    CVPageHandle h;
    uint8_t* leaf = cvPageGetForWrite(store_.get(), lastLeaf(t), &h);
    ASSERT_NE(nullptr, leaf);
    cvPut16(leaf + kCVLeafUsed, 0xFFFF);
    cvPagePut(store_.get(), &h);
    EXPECT_EQ(0u, cvRowDirGet(t, 1, nullptr, nullptr));
    EXPECT_EQ(kCVErrStorage, sqlcode());
}

// The count of a table read from its directory's leaves (what COUNT(*) answers, and the tally it keeps): a leaf
// whose used count disagrees with its entries is damage, reported as a scan of the rows would, never a wrong count.
TEST_F(RowDirectoryTest, CountReportsLeavesWhoseUsedCountDisagreesWithTheirEntries) {
    openStore(1024);
    const uint32_t perLeaf = rows_.dirEntriesPerLeaf;
    struct Case {
        const char* name;
        bool changedRows;  // rows with flags: the leaf's entries are read one by one
        void (*damage)(uint8_t* leaf, uint32_t perLeaf);
    };
    constexpr size_t kUsed = kCVLeafUsed;
    const Case cases[] = {
        {"sound", false, nullptr},
        {"sound with changed rows", true, nullptr},
        {"used count above the entries", false,
         [](uint8_t* leaf, uint32_t) { cvPut16(leaf + kUsed, static_cast<uint16_t>(cvGet16(leaf + kUsed) + 1)); }},
        {"used count below the entries", false,
         [](uint8_t* leaf, uint32_t) { cvPut16(leaf + kUsed, static_cast<uint16_t>(cvGet16(leaf + kUsed) - 1)); }},
        {"entry lost", false, [](uint8_t* leaf, uint32_t) { cvPut32(leaf + kCVLeafEntries + 6 * 2, 0); }},
        {"entry past the used ones", false,
         [](uint8_t* leaf, uint32_t perLeaf) { cvPut32(leaf + kCVLeafEntries + 6 * (perLeaf - 1), 77); }},
        {"changed rows, used count above the entries", true,
         [](uint8_t* leaf, uint32_t) { cvPut16(leaf + kUsed, static_cast<uint16_t>(cvGet16(leaf + kUsed) + 1)); }},
        {"changed rows, entry past the used ones", true,
         [](uint8_t* leaf, uint32_t perLeaf) { cvPut32(leaf + kCVLeafEntries + 6 * (perLeaf - 1), 77); }},
    };
    const uint32_t rows = perLeaf / 2;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* t = makeTable("t" + std::to_string(n++), {{"a", kCVInteger}});
        for (uint32_t i = 1; i <= rows; ++i)
            ASSERT_EQ(i, cvRowDirInsert(t, 1000 + i, 15, c.changedRows ? static_cast<uint16_t>(i % 3) : 0));
        if (c.damage != nullptr) {
            CVPageHandle h;
            uint8_t* leaf = cvPageGetForWrite(store_.get(), lastLeaf(t), &h);
            ASSERT_NE(nullptr, leaf);
            c.damage(leaf, perLeaf);
            cvPageMarkDirty(store_.get(), &h);
            cvPagePut(store_.get(), &h);
        }
        t->dirTally = CVRowDirTally{};  // as after opening the file: the count is read from the leaves
        const uint32_t count = cvRowDirCountVisible(t, 0);
        if (c.damage == nullptr) {
            EXPECT_EQ(rows, count);
            EXPECT_EQ(0, sqlcode()) << errorText();
            EXPECT_EQ(rows, cvRowDirCountVisible(t, 0)) << "from the tally it established";
        } else {
            EXPECT_EQ(kCVErrStorage, sqlcode()) << "counted " << count;
            EXPECT_FALSE(t->dirTally.known) << "a damaged leaf establishes no tally";
        }
        resetRequest();
    }
}

// Entries are read in the frame their leaf was last found in while it still holds the leaf: after the
// leaves went through a small cache to other frames, and after a leaf was damaged in its frame.
TEST_F(RowDirectoryTest, EntriesReadThroughALeafsLastFrameStayRightAsFramesChangeHands) {
    openStore(1024, 256 * 1024);
    const uint32_t e = rows_.dirEntriesPerLeaf;
    auto* t = makeTable("t", {{"a", kCVInteger}});
    const uint32_t rows = 8 * e;
    for (uint32_t i = 1; i <= rows; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(t, 1000 + i, 15, static_cast<uint16_t>(i % 7))) << errorText();
    }
    const auto everyRowRight = [&] {
        for (uint32_t i = 1; i <= rows; i += 37) {
            uint8_t owner = 0;
            uint16_t flags = 0;
            if (cvRowDirGet(t, i, &owner, &flags) != 1000 + i || owner != 15 || flags != i % 7)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(everyRowRight());
    EXPECT_TRUE(everyRowRight());  // through the frames found the first time
    // Pages of another object through the cache: the leaves' frames go to them.
    for (int i = 0; i < 400; ++i) {
        CVPageHandle h;
        ASSERT_NE(kCVNoPage, cvPageNew(store_.get(), 0, 0x2000, &h)) << errorText();
        cvPut32(h.data + 100, 0xFFFFFFFF);
        cvPagePut(store_.get(), &h);
    }
    EXPECT_TRUE(everyRowRight());
    EXPECT_EQ(0u, cvStoreProperty(store_.get(), CVStoreProperty::kOutstandingPins));

    CVPageHandle h;
    uint8_t* leaf = cvPageGetForWrite(store_.get(), lastLeaf(t), &h);
    ASSERT_NE(nullptr, leaf);
    cvPutUint24(leaf + kCVLeafFirstRow, 1);  // another leaf's first row
    cvPagePut(store_.get(), &h);
    EXPECT_EQ(0u, cvRowDirGet(t, rows, nullptr, nullptr));
    EXPECT_EQ(kCVErrStorage, sqlcode());
}

TEST_F(RowDirectoryTest, RowCacheKeepsRowsWithoutBigVarcharTails) {
    openStore(4096);
    auto* t = makeTable("t", {{"id", kCVInteger}, {"big", kCVVarchar, 100}, {"small", kCVVarchar, 20}},
                        {{{0}, kCVIndexUniqueKey}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 42);
    putText(row, 1, "0123456789");
    putText(row, 2, "abcdefghij");
    const uint32_t record = row.StoreImage();
    ASSERT_NE(0u, record);
    const uint32_t id = cvRowDirInsert(t, record, 15, 0);
    ASSERT_NE(0u, id);

    CVRowCache& cache = *rows_.rowCache;
    CVRowBuffer out(t);
    ASSERT_TRUE(cvRowFetch(&out, id, 2)) << errorText();
    EXPECT_EQ(1u, cache.Misses());
    uint16_t kept = 0;
    EXPECT_EQ(2, cache.CachedColumns(t->handle, id, &kept));
    // Up to the end of big, less its 90-byte unused tail.
    EXPECT_EQ(t->columns[1].valueOffset + 102u - 90u, kept);

    ASSERT_TRUE(cvRowFetch(&out, id, kCVAllColumns));
    EXPECT_EQ(2u, cache.Misses());  // the partial entry was replaced
    EXPECT_EQ(kCVAllColumns, cache.CachedColumns(t->handle, id, &kept));
    // small keeps its 10-byte tail (under 17 bytes).
    EXPECT_EQ(t->columns[1].valueOffset + 12u + 22u, kept);

    CVRowBuffer again(t);
    ASSERT_TRUE(cvRowFetch(&again, id, kCVAllColumns));
    EXPECT_EQ(1u, cache.Hits());
    EXPECT_EQ(42, get<int32_t>(again, 0));
    EXPECT_EQ("0123456789", getText(again, 1));
    EXPECT_EQ("abcdefghij", getText(again, 2));

    // A status change reaches the cached header; a removed row is fetched from the page again.
    ASSERT_TRUE(cvRowDirSet(t, id, 3, 17));
    ASSERT_TRUE(cvRowFetch(&again, id, kCVAllColumns));
    EXPECT_EQ(3, again.OwnerState());
    EXPECT_EQ(17, again.RowFlags());
    cache.Remove(t->handle, id);
    EXPECT_EQ(0, cache.CachedColumns(t->handle, id));
    EXPECT_FALSE(cvRowFetch(&again, id + 1, kCVAllColumns));
}

// Reads of key columns for an index comparison are served by the key memo while the page cache holds the
// whole budget, and the memo follows every change of the row under its id: a status change reaches the held
// header, a new record, a delete and the id's reuse, a dropped table and a cleared cache make the next read
// decode the record again.
TEST_F(RowDirectoryTest, KeyMemoServesKeyReadsAndFollowsEveryChangeOfTheRow) {
    openStore(4096, 1);  // the smallest budget, all the page cache's from the start
    auto* t = makeTable("t", {{"k", kCVVarchar, 40}, {"v", kCVVarchar, 100}}, {{{0}, kCVIndexUniqueKey}});
    auto* other = makeTable("u", {{"k", kCVVarchar, 40}}, {{{0}, kCVIndexUniqueKey}});
    const uint16_t keyPositions = t->indexes[0].keyDecodeCount;
    ASSERT_EQ(1, keyPositions);
    auto record = [&](const std::string& key) {
        CVRowBuffer row(t);
        putText(row, 0, key);
        putText(row, 1, "value of " + key);
        return row.StoreImage();
    };
    const uint32_t id = cvRowDirInsert(t, record("alpha"), 15, 0);
    ASSERT_EQ(1u, id);
    // The first leaf full, so that a freed id is handed out again.
    for (uint32_t i = 2; i <= rows_.dirEntriesPerLeaf; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(t, record("filler"), 15, 0));
    }
    CVRowCache& cache = *rows_.rowCache;
    CVRowBuffer out(t);
    auto readKey = [&] {
        EXPECT_TRUE(cvRowFetchKeys(&out, id, keyPositions)) << errorText();
        return getText(out, 0);
    };

    struct Case {
        const char* change;
        std::function<void()> apply;
        const char* key;  // the key read afterwards
        bool memoServes;  // whether that read comes from the memo
    };
    const Case cases[] = {
        {"status", [&] { ASSERT_TRUE(cvRowDirSet(t, id, 3, 17)); }, "alpha", true},
        {"another table dropped", [&] { cache.DropTable(other->handle); }, "alpha", true},
        {"new record", [&] { ASSERT_TRUE(cvRowDirSetAddress(t, id, record("beta"))); }, "beta", false},
        {"deleted, id reused",
         [&] {
             ASSERT_NE(0u, cvRowDirDelete(t, id));
             ASSERT_EQ(id, cvRowDirInsert(t, record("gamma"), 3, 17));
         },
         "gamma", false},
        {"table dropped", [&] { cache.DropTable(t->handle); }, "gamma", false},
        {"cache cleared", [&] { cache.Clear(); }, "gamma", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        readKey();
        uint64_t hits = cache.KeyHits();
        readKey();
        ASSERT_EQ(hits + 1, cache.KeyHits());  // held before the change
        c.apply();
        hits = cache.KeyHits();
        EXPECT_EQ(c.key, readKey());
        EXPECT_EQ(c.memoServes ? hits + 1 : hits, cache.KeyHits());
        EXPECT_EQ(3, out.OwnerState());
        EXPECT_EQ(17, out.RowFlags());
    }
    // A fetch of more than the key positions never comes from the memo, nor a plain fetch of the keys.
    const uint64_t hits = cache.KeyHits();
    CVRowBuffer whole(t);
    ASSERT_TRUE(cvRowFetchKeys(&whole, id, kCVAllColumns));
    EXPECT_EQ("value of gamma", getText(whole, 1));
    ASSERT_TRUE(cvRowFetch(&whole, id, keyPositions));
    EXPECT_EQ(hits, cache.KeyHits());
    // Nor anything while the cache is off.
    cache.SetEnabled(false);
    EXPECT_EQ("gamma", readKey());
    EXPECT_EQ("gamma", readKey());
    EXPECT_EQ(hits, cache.KeyHits());
}

// Fills and reads the index key memo of index 0 of a table for ranges of row ids, each row's prefix made
// from its id.
struct IndexKeyMemoRows {
    CVRowCache& cache;
    uint16_t table;

    static std::string PrefixOf(uint32_t rowId) {
        std::string bytes = "3100" + std::to_string(rowId);
        bytes.resize(24, ' ');
        return bytes;
    }
    void Fill(uint32_t from, uint32_t to, uint8_t rank = CVRowCache::kSeparatorRank) {
        for (uint32_t rowId = from; rowId <= to; ++rowId) {
            const std::string bytes = PrefixOf(rowId);
            cache.FillIndexKey(table, 0, rowId, reinterpret_cast<const uint8_t*>(bytes.data()),
                               static_cast<uint8_t>(bytes.size()), rank);
        }
    }
    uint32_t Served(uint32_t from, uint32_t to) {
        uint32_t count = 0;
        for (uint32_t rowId = from; rowId <= to; ++rowId) {
            const uint8_t* bytes = nullptr;
            uint8_t length = 0;
            if (cache.ReadIndexKey(table, 0, rowId, &bytes, &length)) {
                EXPECT_EQ(PrefixOf(rowId), std::string(reinterpret_cast<const char*>(bytes), length)) << rowId;
                ++count;
            }
        }
        return count;
    }
};

// The index key memo is sized by the file when it is first filled, which may be while a first
// synchronisation has only begun to fill an empty database: it takes more slots as the file grows, and the
// prefixes it held before are still served from the larger memo.
TEST_F(RowDirectoryTest, IndexKeyMemoGrowsWithTheFileAndKeepsWhatItHeld) {
    openStore(4096, 1);
    auto* t = makeTable("t", {{"k", kCVVarchar, 40}}, {{{0}, kCVIndexUniqueKey}});
    IndexKeyMemoRows memo{*rows_.rowCache, t->handle};
    memo.Fill(1, 3000);  // the file has a few pages: the fewest slots
    ASSERT_EQ(3000u, memo.Served(1, 3000));
    // The file as large as one that needs the most slots (its map's page count only, put back before the store
    // closes).
    CVPageMap& map = *store_->maps[0];
    const uint32_t high = map.logicalHigh;
    map.logicalHigh = high + 4 * 131072;
    memo.Fill(3001, 40000);
    const uint32_t kept = memo.Served(1, 3000);
    const uint32_t later = memo.Served(3001, 40000);
    map.logicalHigh = high;
    EXPECT_EQ(3000u, kept);
    EXPECT_EQ(37000u, later);  // far more than the memo first made room for
}

// Every search of an index compares its inner pages' separators; a seek also memoises the entries of the
// first steps of its leaf's search, which only the searches that end in that leaf compare: those take the
// slots that no separator holds and never one that does.
TEST_F(RowDirectoryTest, IndexKeyMemoKeepsSeparatorsOverLeafEntries) {
    openStore(4096, 1);
    auto* t = makeTable("t", {{"k", kCVVarchar, 40}}, {{{0}, kCVIndexUniqueKey}});
    IndexKeyMemoRows memo{*rows_.rowCache, t->handle};
    memo.Fill(1, 2000);
    const uint32_t separators = memo.Served(1, 2000);
    ASSERT_GT(separators, 1000u);
    memo.Fill(2001, 40000, 1);  // every slot met many times over
    EXPECT_EQ(separators, memo.Served(1, 2000));
    const uint32_t leafEntries = memo.Served(2001, 40000);
    EXPECT_GT(leafEntries, 1000u);  // the slots the separators left
    EXPECT_LE(separators + leafEntries, 4096u);
    // A separator still takes any slot.
    memo.Fill(40001, 80000);
    EXPECT_LT(memo.Served(1, 2000), separators / 2);
}

// Leaf entries rank by the step of the search that compared them: every search that ends in a leaf compares
// its first step's entry, only some its later steps'. An entry keeps its slot against those of later steps
// and of its own, and gives it up to those of earlier steps and to separators.
TEST_F(RowDirectoryTest, IndexKeyMemoKeepsEarlierStepsOverLaterOnes) {
    struct Case {
        uint8_t held;    // the rank of the entries filled first
        uint8_t filler;  // the rank of the many filled after them
        bool kept;       // whether every one filled first is still served
    };
    const Case cases[] = {{1, 3, true}, {2, 4, true}, {3, 1, false}, {2, 2, false}, {1, CVRowCache::kSeparatorRank, false}};
    openStore(4096, 1);
    auto* t = makeTable("t", {{"k", kCVVarchar, 40}}, {{{0}, kCVIndexUniqueKey}});
    IndexKeyMemoRows memo{*rows_.rowCache, t->handle};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << int{c.held} << ", filler " << int{c.filler});
        rows_.rowCache->ForgetIndexKeys(t->handle);  // every slot free again
        memo.Fill(1, 2000, c.held);
        const uint32_t held = memo.Served(1, 2000);
        ASSERT_GT(held, 1000u);
        memo.Fill(2001, 40000, c.filler);  // every slot met many times over
        if (c.kept) {
            EXPECT_EQ(held, memo.Served(1, 2000));
            EXPECT_GT(memo.Served(2001, 40000), 1000u);  // the slots the held entries left
        } else {
            EXPECT_LT(memo.Served(1, 2000), held / 2);
        }
    }
}

// A fetch that walks past some positions caches only those before the first one it skipped: a later fetch of
// more columns reads the record again and gets every value, and a fetch that skips the first position caches
// nothing. A whole cached row serves a skipping fetch.
TEST_F(RowDirectoryTest, RowCacheHoldsNoPositionAFetchWalkedPast) {
    openStore(4096);
    auto* t = makeTable("t",
                        {{"id", kCVInteger},
                         {"n", kCVNumeric, cvNumericSize(10, 2), true},
                         {"v", kCVVarchar, 20, true},
                         {"d", kCVDate, 0, true}},
                        {{{0}, kCVIndexUniqueKey}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 42);
    const uint8_t numeric[] = {2, 0xC1, 12, 7};
    std::memcpy(row.ColumnData(1), numeric, sizeof numeric);
    putText(row, 2, "shipped");
    row.SetNull(3, true);
    const uint32_t id = cvRowDirInsert(t, row.StoreImage(), 15, 0);
    ASSERT_NE(0u, id);
    CVRowCache& cache = *rows_.rowCache;

    struct Case {
        uint16_t n;
        uint64_t skip;
        uint16_t cached;  // columns the entry claims afterwards
    };
    const Case cases[] = {
        {kCVAllColumns, 0b0010, 1},  // n skipped: only id is held
        {kCVAllColumns, 0b0100, 2},
        {3, 0b1000, 3},               // a skip past n changes nothing
        {kCVAllColumns, 0b0001, 0},  // nothing before the first skipped position
        {kCVAllColumns, 0b1110, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        cache.Remove(t->handle, id);
        CVRowBuffer out(t);
        ASSERT_TRUE(cvRowFetchAt(&out, id, c.n, cvRowDirGetInto(t, id, &out), 15, 0, c.skip)) << errorText();
        EXPECT_EQ(c.cached, cache.CachedColumns(t->handle, id));
        if ((c.skip & 1) == 0) {
            EXPECT_EQ(42, get<int32_t>(out, 0));
        }
        EXPECT_TRUE(out.IsNull(3) || c.n == 3);

        CVRowBuffer whole(t);
        ASSERT_TRUE(cvRowFetch(&whole, id, kCVAllColumns));
        EXPECT_EQ(42, get<int32_t>(whole, 0));
        EXPECT_EQ(0, std::memcmp(numeric, whole.ColumnData(1), sizeof numeric));
        EXPECT_EQ("shipped", getText(whole, 2));
        EXPECT_TRUE(whole.IsNull(3));
        EXPECT_EQ(kCVAllColumns, cache.CachedColumns(t->handle, id));
    }
    // The whole row now cached serves a fetch that skips, with every value.
    const uint64_t hits = cache.Hits();
    CVRowBuffer out(t);
    ASSERT_TRUE(cvRowFetchAt(&out, id, kCVAllColumns, cvRowDirGetInto(t, id, &out), 15, 0, 0b0110));
    EXPECT_EQ(hits + 1, cache.Hits());
    EXPECT_EQ("shipped", getText(out, 2));
}

// Rows fetched past the row cache from records on more pages than the record-page slots: rows without long
// columns are read in their pages' frames, leaving the slots as they were; rows with long columns come through
// the slots with their references; a record pinned for write meanwhile reads as it stands.
TEST_F(RowDirectoryTest, FetchedRowsReadRightWithAndWithoutLongColumns) {
    openStore(1024);
    rows_.rowCache->SetEnabled(false);
    auto* plain = makeTable("plain", {{"id", kCVInteger}, {"name", kCVVarchar, 60, true}});
    auto* withLong = makeTable("withlong", {{"id", kCVInteger}, {"doc", kCVLongVarchar, 0, true}});
    constexpr int kRows = 120;  // 60-byte records of 1 KiB pages: more pages than record slots
    std::vector<uint32_t> plainIds, longIds;
    std::vector<std::vector<uint8_t>> references;
    CVRowBuffer row(plain);
    CVRowBuffer longRow(withLong);
    for (int i = 0; i < kRows; ++i) {
        put<int32_t>(row, 0, i);
        putText(row, 1, std::string(50, static_cast<char>('a' + i % 26)));
        row.SetNull(1, i % 5 == 0);
        plainIds.push_back(cvRowDirInsert(plain, row.StoreImage(), 15, 0));
        ASSERT_NE(0u, plainIds.back()) << errorText();

        put<int32_t>(longRow, 0, 1000 + i);
        uint8_t* ref = longRow.ColumnData(1);
        CVLongValueStream stream(store_.get(), ref, withLong->handle);
        stream.Create(-1);
        const std::string text(100 + i, static_cast<char>('A' + i % 26));
        ASSERT_EQ(text.size(), stream.Write(text.data(), text.size())) << errorText();
        ASSERT_TRUE(stream.Finish());
        references.emplace_back(ref, ref + 8);
        longIds.push_back(cvRowDirInsert(withLong, longRow.StoreImage(), 15, 0));
        ASSERT_NE(0u, longIds.back()) << errorText();
    }
    uint8_t owner = 0;
    const uint32_t first = cvRowDirGet(plain, plainIds.front(), &owner, nullptr);
    const uint32_t last = cvRowDirGet(plain, plainIds.back(), &owner, nullptr);
    ASSERT_GT((last >> (store_->log2 - 1)) - (first >> (store_->log2 - 1)), uint32_t{kCVRecordSlots});

    CVRowBuffer out(plain);
    CVRowBuffer longOut(withLong);
    uint32_t slotPages[kCVRecordSlots] = {};
    for (int k = 0; k < kRows; ++k) {
        const int i = (k * 37) % kRows;  // jumps between pages
        for (int s = 0; s < kCVRecordSlots; ++s) {
            slotPages[s] = store_->recordSlots[s].page;
        }
        ASSERT_TRUE(cvRowFetch(&out, plainIds[i], kCVAllColumns)) << i << errorText();
        for (int s = 0; s < kCVRecordSlots; ++s) {
            EXPECT_EQ(slotPages[s], store_->recordSlots[s].page) << i;
        }
        EXPECT_EQ(i, get<int32_t>(out, 0));
        EXPECT_EQ(i % 5 == 0, out.IsNull(1));
        if (i % 5 != 0) {
            EXPECT_EQ(std::string(50, static_cast<char>('a' + i % 26)), getText(out, 1));
        }
        ASSERT_TRUE(cvRowFetch(&longOut, longIds[i], kCVAllColumns)) << i << errorText();
        EXPECT_EQ(1000 + i, get<int32_t>(longOut, 0));
        EXPECT_EQ(references[i], std::vector<uint8_t>(longOut.ColumnData(1), longOut.ColumnData(1) + 8));
        EXPECT_EQ(100u + i, cvLongValueLength(longOut.ColumnData(1)));
    }
    EXPECT_EQ(0u, cvStoreProperty(store_.get(), CVStoreProperty::kPinsOutsideRecordSlots));

    // The record pinned for write, changed in place: a fetch meanwhile reads the change.
    CVRecordHandle record;
    uint8_t* data = cvPagePinWrite(store_.get(), cvRowDirGet(plain, plainIds[7], &owner, nullptr), &record);
    ASSERT_TRUE(data) << errorText();
    CVRowBuffer changed(plain);
    put<int32_t>(changed, 0, 7);
    putText(changed, 1, std::string(50, 'z'));
    ASSERT_EQ(record.length, changed.Encode(nullptr));
    changed.Encode(data);
    ASSERT_TRUE(cvRowFetch(&out, plainIds[7], kCVAllColumns)) << errorText();
    EXPECT_EQ(std::string(50, 'z'), getText(out, 1));
    cvPageRelease(store_.get(), &record);
    EXPECT_EQ(0u, cvStoreProperty(store_.get(), CVStoreProperty::kPinsOutsideRecordSlots));
}

TEST_F(RowDirectoryTest, RowCacheEvictsWhenFull) {
    openStore(4096);
    auto* t = makeTable("t", {{"id", kCVInteger}, {"pad", kCVVarchar, 200}});
    CVRowCache& cache = *rows_.rowCache;
    cache.SetBlockLimit(1);
    CVRowBuffer row(t);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 600; ++i) {
        put<int32_t>(row, 0, i);
        putText(row, 1, std::string(190, static_cast<char>('a' + i % 26)));
        const uint32_t id = cvRowDirInsert(t, row.StoreImage(), 15, 0);
        ASSERT_NE(0u, id) << errorText();
        ids.push_back(id);
    }
    CVRowBuffer out(t);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 600; ++i) {
            ASSERT_TRUE(cvRowFetch(&out, ids[i], kCVAllColumns)) << errorText();
            ASSERT_EQ(i, get<int32_t>(out, 0));
            ASSERT_EQ(std::string(190, static_cast<char>('a' + i % 26)), getText(out, 1));
        }
    }
    EXPECT_LT(cache.Entries(), 600u);  // one 64 KiB block cannot hold them all
    EXPECT_GT(cache.Entries(), 0u);

    // The memory budget takes the block back: its entries go, the rows still read.
    EXPECT_NE(nullptr, cache.ReleaseBlock());
    EXPECT_EQ(0u, cache.Entries());
    ASSERT_TRUE(cvRowFetch(&out, ids[17], kCVAllColumns));
    EXPECT_EQ(17, get<int32_t>(out, 0));

    // Dropping everything frees the records and pages and forgets the cached rows.
    const uint64_t records = cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount);
    ASSERT_TRUE(cvRowDirDropAll(t)) << errorText();
    EXPECT_EQ(records - 600, cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount));
    EXPECT_EQ(0, t->DirHeader()[kCVDirDepth]);
    EXPECT_EQ(0u, cache.Entries());
    EXPECT_FALSE(cvRowFetch(&out, ids[0], kCVAllColumns));
    EXPECT_EQ(1u, cvRowDirInsert(t, 77, 15, 0));
}

// Dropping one table's rows from the cache forgets every one of them, however many were evicted or given
// back in between, and leaves the other table's rows; a table with nothing cached drops nothing.
TEST_F(RowDirectoryTest, RowCacheDropsOneTablesRowsThroughEvictions) {
    openStore(4096);
    auto* a = makeTable("a", {{"id", kCVInteger}, {"pad", kCVVarchar, 200}});
    auto* b = makeTable("b", {{"id", kCVInteger}, {"pad", kCVVarchar, 200}});
    auto* none = makeTable("none", {{"id", kCVInteger}});
    CVRowCache& cache = *rows_.rowCache;
    cache.SetBlockLimit(1);
    std::vector<uint32_t> aIds, bIds;
    for (int i = 0; i < 400; ++i) {
        for (auto* t : {a, b}) {
            CVRowBuffer row(t);
            put<int32_t>(row, 0, i);
            putText(row, 1, std::string(190, 'x'));
            const uint32_t id = cvRowDirInsert(t, row.StoreImage(), 15, 0);
            ASSERT_NE(0u, id) << errorText();
            (t == a ? aIds : bIds).push_back(id);
        }
    }
    CVRowBuffer aOut(a), bOut(b);
    const auto cachedOf = [&](const CVTableDescriptor* t, const std::vector<uint32_t>& ids) {
        int n = 0;
        for (uint32_t id : ids)
            n += cache.CachedColumns(t->handle, id) != 0 ? 1 : 0;
        return n;
    };
    // Interleaved reads of both tables overflow the one block again and again.
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(cvRowFetch(&aOut, aIds[i], kCVAllColumns)) << errorText();
        ASSERT_TRUE(cvRowFetch(&bOut, bIds[(i * 7) % 400], kCVAllColumns)) << errorText();
    }
    ASSERT_GT(cachedOf(a, aIds), 0);
    const int bCached = cachedOf(b, bIds);
    ASSERT_GT(bCached, 0);
    const uint64_t entries = cache.Entries();
    cache.DropTable(none->handle);
    EXPECT_EQ(entries, cache.Entries());
    cache.DropTable(a->handle);
    EXPECT_EQ(0, cachedOf(a, aIds));
    EXPECT_EQ(bCached, cachedOf(b, bIds));
    EXPECT_EQ(static_cast<uint64_t>(bCached), cache.Entries());

    // After the block was given back and taken again, and after a clear, the counts start afresh.
    EXPECT_NE(nullptr, cache.ReleaseBlock());
    EXPECT_EQ(0u, cache.Entries());
    cache.SetBlockLimit(1);
    ASSERT_TRUE(cvRowFetch(&aOut, aIds[3], kCVAllColumns)) << errorText();
    ASSERT_NE(0, cache.CachedColumns(a->handle, aIds[3]));
    cache.DropTable(a->handle);
    EXPECT_EQ(0, cache.CachedColumns(a->handle, aIds[3]));
    ASSERT_TRUE(cvRowFetch(&bOut, bIds[5], kCVAllColumns)) << errorText();
    cache.Clear();
    ASSERT_TRUE(cvRowFetch(&bOut, bIds[6], kCVAllColumns)) << errorText();
    ASSERT_NE(0, cache.CachedColumns(b->handle, bIds[6]));
    cache.DropTable(b->handle);
    EXPECT_EQ(0, cache.CachedColumns(b->handle, bIds[6]));
    EXPECT_EQ(0u, cache.Entries());
}

}  // namespace

namespace {

// A walk holds its leaf pinned between steps: left before its end, let go without a release, or opened
// again for another walk, it gives the pin back, and a pause (unpin, repin) keeps its place.
TEST_F(RowDirectoryTest, AWalkGivesBackItsLeafOnEveryWayOut) {
    openStore(1024);
    const uint32_t e = rows_.dirEntriesPerLeaf;
    auto* t = makeTable("t", {{"a", kCVInteger}});
    const uint32_t rows = 3 * e;
    for (uint32_t i = 1; i <= rows; ++i) {
        ASSERT_EQ(i, cvRowDirInsert(t, 1000 + i, 15, 0)) << errorText();
    }
    auto pins = [&] { return cvStoreProperty(store_.get(), CVStoreProperty::kPinsOutsideRecordSlots); };
    uint32_t id = 0, address = 0;
    uint16_t state = 0;
    {
        CVRowDirCursor c;
        ASSERT_TRUE(cvRowDirOpen(t, &c, false));
        ASSERT_TRUE(cvRowDirNext(&c, &id, &address, &state));
        EXPECT_EQ(1u, pins());  // the walk's leaf
        // Opened again for a walk from the end: the first walk's leaf goes back.
        ASSERT_TRUE(cvRowDirOpen(t, &c, false));
        EXPECT_EQ(0u, pins());
        ASSERT_TRUE(cvRowDirPrevious(&c, &id, &address, &state));
        EXPECT_EQ(rows, id);
        cvRowDirUnpin(&c);
        EXPECT_EQ(0u, pins());
        ASSERT_TRUE(cvRowDirRepin(&c));
        ASSERT_TRUE(cvRowDirPrevious(&c, &id, &address, &state));
        EXPECT_EQ(rows - 1, id);
        ASSERT_TRUE(cvRowDirNext(&c, &id, &address, &state));
        EXPECT_EQ(1u, pins());
    }  // left in the middle, without a release
    EXPECT_EQ(0u, pins());
    CVRowDirCursor c;
    ASSERT_TRUE(cvRowDirOpen(t, &c, false));
    uint32_t seen = 0;
    while (cvRowDirNext(&c, &id, &address, &state)) {
        ++seen;
    }
    EXPECT_EQ(rows, seen);
    EXPECT_EQ(0, sqlcode()) << errorText();
    EXPECT_EQ(0u, pins());
    cvRowDirRelease(&c);
    EXPECT_EQ(0u, pins());
}

}  // namespace
