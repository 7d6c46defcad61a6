// What a commit writes, counted at the file layer: a transaction that changed nothing (a reader's commit) writes
// no page, header or flush when the store holds nothing newer than its last checkpoint; a commit that changed a
// row, or one that comes after another connection's change still in the cache, checkpoints as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVStoreInternal.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "support/faultfile/FaultDbFile.h"

namespace {

class CommitWritesTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        counters_ = std::make_shared<FaultCounters>();
        cvDbSetTestFileWrapper(faultWrapper(FaultPlan{}, counters_));
        createDb(ctx_, "w.db");
        ASSERT_EQ(on(ctx_, [] {
                      kitCreateTable("t", {{"id", kCVInteger}, {"v", kCVVarchar, 20, true}}, {{{0}}});
                      cvCommit();
                      kitInsert("t", {int64_t{1}, std::string("uno")});
                      cvCommit();
                  }),
                  0)
            << errorText(ctx_);
    }
    void TearDown() override {
        cvDbSetTestFileWrapper(nullptr);
        DbKitTest::TearDown();
    }
    // Writes and flushes of the file layer since the last call.
    uint64_t steps() {
        const uint64_t now = counters_->headerWrites + counters_->pageWrites + counters_->flushes + counters_->extends;
        const uint64_t since = now - seen_;
        seen_ = now;
        return since;
    }
    // The main file's pages, as its page map counts them.
    uint64_t physicalPages() {
        uint64_t pages = 0;
        EXPECT_EQ(on(ctx_, [&] { pages = cvStoreProperty(cvCurrentDatabase()->store.get(), CVStoreProperty::kPhysicalPages); }),
                  0);
        return pages;
    }
    // The main file's pages that hold something (neither free nor the last checkpoint's copies).
    uint64_t pagesInUse() {
        uint64_t pages = 0;
        EXPECT_EQ(on(ctx_, [&] { pages = cvStoreProperty(cvCurrentDatabase()->store.get(), CVStoreProperty::kPagesInUse); }),
                  0);
        return pages;
    }
    // A table of kFullPages pages filled by a load (about 16 rows of 200 bytes a page: rows kPerPage apart lie on
    // different pages), committed.
    static constexpr int64_t kFullPages = 100;
    static constexpr int64_t kPerPage = 19;
    void loadFullPages(const char* table) {
        ASSERT_EQ(on(ctx_,
                     [table] {
                         kitCreateTable(table, {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                         for (int64_t i = 1; i <= kFullPages * kPerPage; ++i)
                             kitInsert(table, {i, std::string(200, 'a')});
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
    }
    std::shared_ptr<FaultCounters> counters_;
    uint64_t seen_ = 0;
};

TEST_F(CommitWritesTest, AReadersCommitWritesNothingAWritersCommitCheckpoints) {
    (void)steps();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(on(ctx_, [] {
                      EXPECT_EQ(kitScan("t").size(), 1u);
                      cvCommit();
                  }),
                  0);
        EXPECT_EQ(steps(), 0u) << "reader's commit " << i;
    }
    ASSERT_EQ(on(ctx_, [] { cvCommit(); }), 0);
    EXPECT_EQ(steps(), 0u) << "an empty transaction";

    ASSERT_EQ(on(ctx_, [] {
                  kitInsert("t", {int64_t{2}, std::string("dos")});
                  cvCommit();
              }),
              0);
    const uint64_t writer = steps();
    EXPECT_GT(writer, 0u) << "a changed row is made durable";
    EXPECT_GT(counters_->headerWrites, 0u);

    // Right after the writer's checkpoint, a reader's commit is again free.
    ASSERT_EQ(on(ctx_, [] { cvCommit(); }), 0);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CommitWritesTest, AWritersCommitFlushesOnce) {
    // The pages and the header that names them (in the copy the last commit left alone, with their proof) go
    // out together, then one flush.
    for (int i = 0; i < 3; ++i) {
        const uint64_t flushes = counters_->flushes;
        const uint64_t headers = counters_->headerWrites;
        ASSERT_EQ(on(ctx_,
                     [i] {
                         kitInsert("t", {int64_t{10 + i}, std::string("fila")});
                         cvCommit();
                     }),
                  0);
        EXPECT_EQ(counters_->flushes - flushes, 1u) << "commit " << i;
        EXPECT_EQ(counters_->headerWrites - headers, 1u) << "commit " << i;
    }
}

TEST_F(CommitWritesTest, AnotherConnectionsUnflushedChangeStillCheckpointsAtTheNextCommit) {
    // Another connection's uncommitted row lies in the cache: the reader's commit writes it out as before.
    CVContext* other = newContext();
    connect(other, "w.db");
    ASSERT_EQ(on(other, [] { kitInsert("t", {int64_t{50}, std::string("pendiente")}); }), 0);
    (void)steps();
    ASSERT_EQ(on(ctx_, [] { cvCommit(); }), 0);
    EXPECT_GT(steps(), 0u) << "dirty pages are checkpointed";
    ASSERT_EQ(on(other, [] { cvRollback(); }), 0);

    ASSERT_EQ(on(ctx_, [] { cvCommit(); }), 0);
    (void)steps();
    ASSERT_EQ(on(ctx_, [] { cvCommit(); }), 0);
    EXPECT_EQ(steps(), 0u) << "once written, nothing is new";
}

// The dirty frames of the main file's pages of one type (the pages the next checkpoint writes).
uint64_t dirtyFrames(uint16_t pageType) {
    const CVPageCache& cache = cvCurrentDatabase()->store->cache;
    uint64_t n = 0;
    for (uint32_t f = 0; f < cache.frames; ++f) {
        const uint32_t word = cache.frameWord[f];
        const bool mainDirty = (word & (kCVFrameValid | kCVFrameDirty)) == (kCVFrameValid | kCVFrameDirty) &&
                               (word & (1u << 23)) == 0;
        n += mainDirty && (cvGet16(cache.data[f] + kCVPgFlags) & kCVPageTypeMask) == pageType;
    }
    return n;
}

// Index pages an update changes.
uint64_t dirtyIndexFrames() {
    return dirtyFrames(kCVIndexPageType);
}

uint64_t dirtyRecordFrames() {
    return dirtyFrames(kCVPageTypeRecord);
}

// Rows updated far apart: each update frees its old version on that row's page, which the commit writes, and
// the new versions share a few pages. The pages an earlier commit left with one freed record's room do not take
// them (each would be one more page to write).
TEST_F(CommitWritesTest, UpdatesOfRowsFarApartWriteTheirOwnPagesAndAFewMore) {
    constexpr int64_t kRows = 3000;
    constexpr int64_t kStep = 150;  // rows this far apart lie on different pages
    ASSERT_EQ(on(ctx_,
                 [] {
                     kitCreateTable("r", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                     for (int64_t i = 1; i <= kRows; ++i) {
                         kitInsert("r", {i, std::string(200, 'a')});
                     }
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    // Rounds on rows of other pages, so that the new versions fill the last page and need more while the pages
    // of the rounds before hold one freed record each.
    for (int64_t round = 0; round < 3; ++round) {
        ASSERT_EQ(on(ctx_,
                     [round] {
                         int64_t updated = 0;
                         for (int64_t id = 1 + round * 50; id <= kRows; id += kStep, ++updated) {
                             const std::string note(200, static_cast<char>('b' + round));
                             EXPECT_EQ(1, kitUpdateWhere("r", id, {id, note}));
                         }
                         EXPECT_EQ(0, cvCommitNoEvent(false));
                         // The new versions' pages and the catalog's: a few (one more page a version would be 40).
                         EXPECT_LE(dirtyRecordFrames(), static_cast<uint64_t>(updated + 5)) << "round " << round;
                         EXPECT_GE(dirtyRecordFrames(), static_cast<uint64_t>(updated)) << "round " << round;
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
    }
    ASSERT_EQ(on(ctx_,
                 [] {
                     const std::vector<KitRow> rows = kitScan("r");
                     ASSERT_EQ(static_cast<size_t>(kRows), rows.size());
                     EXPECT_EQ((KitRow{int64_t{1}, std::string(200, 'b')}), rows[0]);
                     EXPECT_EQ((KitRow{int64_t{51}, std::string(200, 'c')}), rows[50]);
                     EXPECT_EQ((KitRow{int64_t{101}, std::string(200, 'd')}), rows[100]);
                     EXPECT_EQ((KitRow{int64_t{151}, std::string(200, 'b')}), rows[150]);
                     EXPECT_EQ((KitRow{int64_t{2}, std::string(200, 'a')}), rows[1]);
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
}

TEST_F(CommitWritesTest, AnUpdateOfAColumnNoIndexHoldsChangesNoIndexPage) {
    ASSERT_EQ(on(ctx_,
                 [] {
                     kitCreateTable("u", {{"id", kCVInteger}, {"k", kCVInteger}, {"note", kCVVarchar, 20, true}},
                                    {{{0}}, {{1}, 0, 8, "by_k"}});
                     for (int64_t i = 1; i <= 300; ++i) {
                         kitInsert("u", {i, 1000 - i, std::string("n")});
                     }
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    // Several statements and a commit without flush (the pages stay in the cache to be counted).
    ASSERT_EQ(on(ctx_,
                 [] {
                     EXPECT_EQ(0u, dirtyIndexFrames());
                     for (int64_t i = 10; i <= 300; i += 40) {
                         EXPECT_EQ(1, kitUpdateWhere("u", i, {i, 1000 - i, std::string("cambiada")}));
                     }
                     EXPECT_EQ(0u, dirtyIndexFrames()) << "statements";
                     EXPECT_EQ(0, cvCommitNoEvent(false));
                     EXPECT_EQ(0u, dirtyIndexFrames()) << "commit";
                     EXPECT_TRUE(cvValidateIndexes(kitTable("u"), true));
                     const std::vector<KitRow> byK = kitScan("u", 1);
                     ASSERT_EQ(300u, byK.size());
                     EXPECT_EQ((KitRow{int64_t{290}, int64_t{710}, std::string("cambiada")}), byK[10]);
                     EXPECT_EQ((KitRow{int64_t{289}, int64_t{711}, std::string("n")}), byK[11]);
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    // A changed key moves the entries as before.
    ASSERT_EQ(on(ctx_,
                 [] {
                     EXPECT_EQ(1, kitUpdateWhere("u", int64_t{5}, {int64_t{5}, int64_t{1}, std::string("n")}));
                     EXPECT_GE(dirtyIndexFrames(), 1u);
                     cvCommit();
                     EXPECT_TRUE(cvValidateIndexes(kitTable("u"), true));
                     EXPECT_EQ((KitRow{int64_t{5}, int64_t{1}, std::string("n")}), kitScan("u", 1).front());
                 }),
              0)
        << errorText(ctx_);
}

// A text key's prefix under its collation does not hold the whole key: the key columns' stored values decide.
TEST_F(CommitWritesTest, AnUpdateBesideATextKeyChangesNoIndexPageButACaseChangeMovesItsEntry) {
    ASSERT_EQ(on(ctx_,
                 [] {
                     kitCreateTable("codes", {{"id", kCVInteger}, {"code", kCVVarchar, 20}, {"note", kCVVarchar, 20, true}},
                                    {{{0}}, {{1}, 0, 8, "by_code"}});
                     char code[16];
                     for (int64_t i = 1; i <= 300; ++i) {
                         std::snprintf(code, sizeof code, "codigo-%03d", static_cast<int>(i));
                         kitInsert("codes", {i, std::string(code), std::string("n")});
                     }
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    ASSERT_EQ(on(ctx_,
                 [] {
                     for (int64_t i = 10; i <= 300; i += 40) {
                         char code[16];
                         std::snprintf(code, sizeof code, "codigo-%03d", static_cast<int>(i));
                         EXPECT_EQ(1, kitUpdateWhere("codes", i, {i, std::string(code), std::string("cambiada")}));
                     }
                     EXPECT_EQ(0, cvCommitNoEvent(false));
                     EXPECT_EQ(0u, dirtyIndexFrames()) << "an unindexed column";
                     EXPECT_TRUE(cvValidateIndexes(kitTable("codes"), true));
                     EXPECT_EQ((KitRow{int64_t{50}, std::string("codigo-050"), std::string("cambiada")}),
                               kitScan("codes", 1)[49]);
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    // Equal under the collation, other bytes: the row is stored with its new text and found through the index.
    ASSERT_EQ(on(ctx_,
                 [] {
                     EXPECT_EQ(1, kitUpdateWhere("codes", int64_t{5}, {int64_t{5}, std::string("CODIGO-005"), std::string("n")}));
                     EXPECT_GE(dirtyIndexFrames(), 1u);
                     cvCommit();
                     EXPECT_TRUE(cvValidateIndexes(kitTable("codes"), true));
                     const std::vector<KitRow> byCode = kitScan("codes", 1);
                     ASSERT_EQ(300u, byCode.size());
                     EXPECT_EQ((KitRow{int64_t{5}, std::string("CODIGO-005"), std::string("n")}), byCode[4]);
                 }),
              0)
        << errorText(ctx_);
}

TEST_F(CommitWritesTest, PagesFreedByDeletesServeTheNextFillBeforeTheFileGrows) {
    // Rows with a text index, written and deleted in commits of 200, as a synchronisation writes: the record
    // pages and the index leaves that the deletes merge come free, and filling the table again takes them. The
    // file may hold the copies of one commit's pages more (shadow pages until the next checkpoint), never the
    // table a second time.
    constexpr int64_t kRows = 1200;
    constexpr int64_t kCommitEvery = 200;
    // Letters that do not repeat in runs, so that the text takes its length in the file.
    const auto text = [](int64_t seed, size_t length) {
        std::string out(length, 'a');
        uint64_t x = static_cast<uint64_t>(seed) * 2654435761u + 1;
        for (char& c : out) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            c = static_cast<char>('a' + (x >> 59) % 26);
        }
        return out;
    };
    const auto fill = [this, text](int64_t first) {
        return on(ctx_, [first, text] {
            for (int64_t i = first; i < first + kRows; ++i) {
                kitInsert("f", {i, text(i, 180), text(-i, 1200)});
                if ((i - first + 1) % kCommitEvery == 0)
                    cvCommit();
            }
            cvCommit();
        });
    };
    const auto empty = [this](int64_t first) {
        return on(ctx_, [first] {
            for (int64_t i = first; i < first + kRows; ++i) {
                EXPECT_EQ(1, kitDeleteWhere("f", i));
                if ((i - first + 1) % kCommitEvery == 0)
                    cvCommit();
            }
            cvCommit();
        });
    };
    ASSERT_EQ(on(ctx_,
                 [] {
                     kitCreateTable("f",
                                    {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}, {"body", kCVVarchar, 1200, true}},
                                    {{{0}}, {{1}, 0, 8, "fnote"}});
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    ASSERT_EQ(fill(1), 0) << errorText(ctx_);
    const uint64_t first = physicalPages();
    for (int64_t round = 1; round <= 2; ++round) {
        ASSERT_EQ(empty(1 + (round - 1) * kRows), 0) << errorText(ctx_);
        ASSERT_EQ(fill(1 + round * kRows), 0) << errorText(ctx_);
        const uint64_t size = physicalPages();
        EXPECT_LE(size, first + first / 4) << "round " << round << ": " << size << " pages after " << first;
    }
    ASSERT_EQ(on(ctx_,
                 [] {
                     const std::vector<KitRow> rows = kitScan("f");
                     ASSERT_EQ(static_cast<size_t>(kRows), rows.size());
                     EXPECT_EQ(int64_t{2 * kRows + 1}, std::get<int64_t>(rows.front()[0]));
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
}

TEST_F(CommitWritesTest, UpdatedRowsTakeTheRoomTheirPagesFreedInsteadOfNewPages) {
    // About 16 rows fill a page. Each round updates rows 19 apart (about one on every page) in one commit, as a
    // synchronisation's scattered updates do: the first round's new versions find no room and go to new pages,
    // then the room each old version frees at commit takes the next round's new version of a row of the same
    // page (a page written anyway, as its old version goes). Placed by room alone, they took new pages until
    // the holes of several rounds made a clean page worth writing (11 pages more here, against 6).
    constexpr int64_t kPages = kFullPages;
    ASSERT_NO_FATAL_FAILURE(loadFullPages("u"));
    const uint64_t first = pagesInUse();
    constexpr int64_t kRounds = 8;
    for (int64_t round = 0; round < kRounds; ++round) {
        ASSERT_EQ(on(ctx_,
                     [round] {
                         for (int64_t page = 0; page < kPages; ++page) {
                             const int64_t id = page * kPerPage + 1 + round;
                             EXPECT_EQ(1, kitUpdateWhere("u", id, {id, std::string(200, 'b')}));
                         }
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
    }
    // The first round's versions take about 100 / 16 pages; the later rounds' none.
    EXPECT_LE(pagesInUse(), first + 8) << first << " pages after the load";
    ASSERT_EQ(on(ctx_,
                 [] {
                     const std::vector<KitRow> rows = kitScan("u");
                     ASSERT_EQ(static_cast<size_t>(kPages * kPerPage), rows.size());
                     EXPECT_EQ((KitRow{int64_t{1}, std::string(200, 'b')}), rows[0]);
                     EXPECT_EQ((KitRow{int64_t{kRounds + 1}, std::string(200, 'a')}), rows[kRounds]);
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
}

TEST_F(CommitWritesTest, NewVersionsMadeElsewhereGoBackIntoTheRoomTheirOldVersionsLeave) {
    // Full pages (a load leaves no room on them), each round updating one row of every page in one commit, each
    // round a different row and each version a byte longer than the last, so that no new version fits beside
    // its old one while that still stands: they are made on new pages. At commit each old version goes, and its
    // page takes the new version back: the new pages drain and come free. Left on them, the versions kept about
    // 100 / 16 pages more than the table needs, and the room their old versions left stayed unused.
    constexpr int64_t kPages = kFullPages;
    ASSERT_NO_FATAL_FAILURE(loadFullPages("g"));
    const uint64_t first = pagesInUse();
    constexpr int64_t kRounds = 6;
    for (int64_t round = 0; round < kRounds; ++round) {
        ASSERT_EQ(on(ctx_,
                     [round] {
                         for (int64_t page = 0; page < kPages; ++page) {
                             const int64_t id = page * kPerPage + 1 + round;
                             const std::string note(static_cast<size_t>(201 + round), 'b');
                             EXPECT_EQ(1, kitUpdateWhere("g", id, {id, note}));
                         }
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
        // A few pages beside the table's own (row-directory and catalog pages), the same after every round.
        EXPECT_LE(pagesInUse(), first + 4) << "round " << round << ", " << first << " pages after the load";
    }
    ASSERT_EQ(on(ctx_,
                 [] {
                     const std::vector<KitRow> rows = kitScan("g");
                     ASSERT_EQ(static_cast<size_t>(kPages * kPerPage), rows.size());
                     EXPECT_EQ((KitRow{int64_t{1}, std::string(201, 'b')}), rows[0]);
                     EXPECT_EQ((KitRow{int64_t{kRounds}, std::string(200 + kRounds, 'b')}), rows[kRounds - 1]);
                     EXPECT_EQ((KitRow{int64_t{kRounds + 1}, std::string(200, 'a')}), rows[kRounds]);
                     EXPECT_EQ((KitRow{int64_t{kPages * kPerPage}, std::string(200, 'a')}), rows.back());
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
}

}  // namespace
