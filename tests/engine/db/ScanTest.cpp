// Table scans, cursors and temporary tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/db/CVTempRowAppend.h"
#include "engine/core/tables/CVIndexEntryBatch.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"

namespace {

class DbScanTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "scan.db");
        on(ctx_, [] {
            kitCreateTable("t", {{"id", kCVInteger}, {"g", kCVInteger}}, {{{0}}, {{1}, 0, 4, "by_g"}});
            for (int i = 1; i <= 6; ++i) {
                kitInsert("t", {int64_t{i}, int64_t{i % 3}});
            }
            cvCommit();
        });
    }
};

TEST_F(DbScanTest, UpdatingTheCurrentRowDoesNotMeetTheNewVersion) {
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("t");
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        int visits = 0;
        while (scan.Fetch(1) && visits < 20) {
            ++visits;
            KitRow r = kitGetRow(row);
            kitSetRow(row, {r[0], int64_t{std::get<int64_t>(r[1]) + 10}});
            EXPECT_TRUE(scan.UpdateRow());
        }
        scan.Close();
        cvEndStatement();
        EXPECT_EQ(6, visits);
        cvCommit();
        for (const KitRow& r : kitScan("t")) {
            EXPECT_GE(std::get<int64_t>(r[1]), 10);
        }
        EXPECT_TRUE(cvValidateIndexes(t, true));
    });
}

// Updates whose new versions join a text index among many entries of one prefix (keys kept and changed):
// the index holds each visible version once, in key order,
// after the statement, after a rollback and after a commit.
TEST_F(DbScanTest, UpdatedVersionsJoinAnIndexOfSharedPrefixesInOrder) {
    on(ctx_, [] {
        kitCreateTable("w", {{"id", kCVInteger}, {"s", kCVVarchar, 20}, {"n", kCVInteger}},
                       {{{0}}, {{1}, 0, 4, "by_s"}});
        static const char* const texts[] = {"abcd1", "abcd2", "abcd3", "abce"};
        constexpr int kRows = 400;
        for (int i = 1; i <= kRows; ++i) {
            kitInsert("w", {int64_t{i}, std::string(texts[i % 4]), int64_t{0}});
        }
        cvCommit();
        CVTableDescriptor* t = kitTable("w");
        // Every third row keeps its text, every fifth takes the next one; the rest only change n.
        auto update = [t] {
            CVRowBuffer row(t);
            CVTableScan scan;
            scan.Open(t, 0, 1, &row, kCVScanIndex);
            while (scan.Fetch(1)) {
                KitRow r = kitGetRow(row);
                const int64_t id = std::get<int64_t>(r[0]);
                std::string text = std::get<std::string>(r[1]);
                if (id % 5 == 0) {
                    text = texts[(id + 1) % 4];
                }
                if (id % 3 == 0 || id % 5 == 0) {
                    kitSetRow(row, {r[0], text, int64_t{std::get<int64_t>(r[2]) + 1}});
                    EXPECT_TRUE(scan.UpdateRow());
                }
            }
            scan.Close();
            cvEndStatement();
        };
        auto expectIndexOrder = [t](int64_t bump) {
            ASSERT_TRUE(cvValidateIndexes(t, true));
            const std::vector<KitRow> byText = kitScan("w", 1);
            ASSERT_EQ(static_cast<size_t>(kRows), byText.size());
            for (size_t i = 1; i < byText.size(); ++i) {
                const auto& a = byText[i - 1];
                const auto& b = byText[i];
                EXPECT_LE(std::get<std::string>(a[1]), std::get<std::string>(b[1]));
            }
            for (const KitRow& r : byText) {
                const int64_t id = std::get<int64_t>(r[0]);
                const bool changed = id % 3 == 0 || id % 5 == 0;
                EXPECT_EQ(changed ? bump : 0, std::get<int64_t>(r[2])) << id;
                EXPECT_EQ(std::string(texts[(id % 5 == 0 && bump > 0 ? id + 1 : id) % 4]),
                          std::get<std::string>(r[1]))
                    << id;
            }
        };
        update();
        expectIndexOrder(1);
        cvRollback();
        expectIndexOrder(0);
        update();
        cvCommit();
        expectIndexOrder(1);
    });
}

// The open scans of each table are found by the row-change rules whatever other tables' scans open and
// close in between (the bookkeeping of a table whose scans all closed is reused for the next table).
TEST_F(DbScanTest, OpenScansOfATableStayListedWhileOtherTablesScansComeAndGo) {
    on(ctx_, [] {
        kitCreateTable("u", {{"id", kCVInteger}}, {{{0}}});
        kitInsert("u", {int64_t{1}});
        CVTableDescriptor* t = kitTable("t");
        CVTableDescriptor* u = kitTable("u");
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        ASSERT_TRUE(scan.Fetch(1));
        const uint32_t current = scan.CurrentRow();
        for (int round = 0; round < 3; ++round) {
            CVRowBuffer other(u);
            CVTableScan first;
            CVTableScan second;
            first.Open(u, 0, 1, &other, kCVScanIndex);
            second.Open(u, 0, 1, &other, kCVScanIndex);
            EXPECT_TRUE(first.Fetch(1));
            EXPECT_TRUE(cvScanOnRow(u, first.CurrentRow()));
            first.Close();
            EXPECT_EQ(cvTableScans(u), &second);
            second.Close();
            EXPECT_EQ(cvTableScans(u), nullptr);
            EXPECT_EQ(cvTableScans(t), &scan) << round;
            EXPECT_TRUE(cvScanOnRow(t, current)) << round;
        }
        // A table whose scans all closed gets its list again on the next open.
        CVRowBuffer again(u);
        CVTableScan reopened;
        reopened.Open(u, 0, 1, &again, kCVScanIndex);
        EXPECT_EQ(cvTableScans(u), &reopened);
        reopened.Close();
        scan.Close();
        EXPECT_EQ(cvTableScans(t), nullptr);
        EXPECT_FALSE(cvScanOnRow(t, current));
        cvEndStatement();
    });
}

// A copy of a descriptor (as a definition change edits) is another table to the scans: it lists none of the
// original's, and assigning one over a descriptor leaves that descriptor's open scans listed.
TEST_F(DbScanTest, ACopiedDescriptorListsNoneOfTheOriginalsScans) {
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("t");
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        ASSERT_TRUE(scan.Fetch(1));
        CVTableDescriptor copy(*t);
        EXPECT_EQ(cvTableScans(&copy), nullptr);
        EXPECT_FALSE(cvScanOnRow(&copy, scan.CurrentRow()));
        *t = copy;
        EXPECT_EQ(cvTableScans(t), &scan);
        scan.Close();
        EXPECT_EQ(cvTableScans(t), nullptr);
        cvEndStatement();
    });
}

TEST_F(DbScanTest, SeekAndDirections) {
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("t");
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 1, 1, &row, kCVScanIndex);
        kitSetRow(row, {std::monostate{}, int64_t{2}});
        std::vector<int64_t> ids;
        ASSERT_TRUE(scan.SeekAndFetch(1, 1));
        ids.push_back(std::get<int64_t>(kitGetRow(row)[0]));
        while (scan.NextMatching(1, 1)) {
            ids.push_back(std::get<int64_t>(kitGetRow(row)[0]));
        }
        EXPECT_EQ((std::vector<int64_t>{2, 5}), ids);
        scan.Close();

        CVTableScan back;
        back.Open(t, 0, -1, &row, kCVScanIndex);
        ASSERT_TRUE(back.Fetch(1));
        EXPECT_EQ(KitValue(int64_t{6}), kitGetRow(row)[0]);
        back.Rewind(1);
        ASSERT_TRUE(back.Fetch(1));
        EXPECT_EQ(KitValue(int64_t{6}), kitGetRow(row)[0]);
        back.Close();

        CVTableScan dir;
        dir.Open(t, 0, 1, &row, kCVScanDirectory);
        ASSERT_TRUE(dir.Fetch(-1));
        EXPECT_EQ(KitValue(int64_t{6}), kitGetRow(row)[0]);
        dir.Close();
    });
}

// A seek through an index decodes the key columns to compare them; the row it lands on must still come
// with every column, also when the row cache (which holds whole rows) is bypassed, as during a schema load.
TEST_F(DbScanTest, ADirectoryScanTurnsBackAtTheEndAndInTheMiddle) {
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("t");
        CVRowBuffer row(t);
        CVTableScan dir;
        dir.Open(t, 0, 1, &row, kCVScanDirectory);
        auto id = [&] { return std::get<int64_t>(kitGetRow(row)[0]); };
        std::vector<int64_t> ids;
        // Forward past the end, back over three rows, forward again, then back past the start.
        for (int step : {1, 1, 1, 1, 1, 1, 1, -1, -1, -1, 1, 1, -1, -1, -1, -1, -1, -1, 1})
            ids.push_back(dir.Fetch(step) ? id() : 0);
        EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5, 6, 0, 6, 5, 4, 5, 6, 5, 4, 3, 2, 1, 0, 1}), ids);
        dir.Close();
    });
}

TEST_F(DbScanTest, ASeekLoadsTheWholeRowWithoutTheRowCache) {
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("t");
        cvCurrentDatabase()->rows.rowCache->ExcludeTable(t->handle);
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        kitSetRow(row, {int64_t{4}, std::monostate{}});
        ASSERT_TRUE(scan.SeekAndFetch(1, 1));
        EXPECT_EQ(kitGetRow(row), (KitRow{int64_t{4}, int64_t{1}}));
        kitSetRow(row, {int64_t{5}, std::monostate{}});
        ASSERT_TRUE(scan.FindKey(&row));
        EXPECT_EQ(kitGetRow(row), (KitRow{int64_t{5}, int64_t{2}}));
        scan.Close();
        cvCurrentDatabase()->rows.rowCache->EndExclusion();
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(DbScanTest, SeekFirstFindsOrInserts) {
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("t");
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        kitSetRow(row, {int64_t{3}, int64_t{99}});
        EXPECT_TRUE(scan.SeekFirst());
        EXPECT_EQ(KitValue(int64_t{0}), kitGetRow(row)[1]);
        kitSetRow(row, {int64_t{30}, int64_t{99}});
        EXPECT_FALSE(scan.SeekFirst());
        scan.Close();
        cvEndStatement();
        EXPECT_EQ(7u, kitScan("t").size());
        CVRowBuffer key(t);
        CVTableScan find;
        find.Open(t, 0, 1, &row, kCVScanIndex);
        kitSetRow(key, {int64_t{31}, int64_t{0}});
        EXPECT_FALSE(find.FindKey(&key));
        find.Close();
    });
    EXPECT_EQ(kCVErrNoCurrentRow, ctx_->sqlcode);
}

TEST_F(DbScanTest, DeleteWithoutCurrentRowIsRefused) {
    EXPECT_EQ(kCVErrNoCurrentRow, on(ctx_, [] {
                  CVTableDescriptor* t = kitTable("t");
                  CVRowBuffer row(t);
                  CVTableScan scan;
                  scan.Open(t, 0, 1, &row, kCVScanIndex);
                  scan.DeleteRow();
              }));
}

// A temporary table "tmp" of one integer column k, indexed by it; its handle.
uint16_t addIntegerTempTable(CVDatabase* db) {
    auto d = std::make_unique<CVTableDescriptor>();
    d->name = "tmp";
    CVColumnDescriptor c;
    c.id = 1;
    c.name = "k";
    c.type = kCVInteger;
    d->columns.push_back(c);
    CVIndexDescriptor x;
    x.keys = {0};
    x.name = "k";
    x.hashSize = 4;
    d->indexes.push_back(x);
    return cvDbAddTempTable(db, std::move(d));
}

TEST_F(DbScanTest, ClosingTheLastScanOfATemporaryTableFreesItsRows) {
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        const uint16_t h = addIntegerTempTable(db);
        ASSERT_EQ(kCVTempHandleBase, h);
        CVTableDescriptor* t = cvLookupTable(db, h);
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        for (int i = 0; i < 5; ++i) {
            kitSetRow(row, {int64_t{i}});
            scan.InsertRow();
        }
        scan.Rewind(1);
        int n = 0;
        while (scan.Fetch(1)) {
            ++n;
        }
        EXPECT_EQ(5, n);
        scan.Close();
        EXPECT_EQ(0u, cvRowDirCount(t));
        cvDbReleaseTable(db, h);
        EXPECT_EQ(nullptr, cvLookupTable(db, h));
    });
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
}

// A sort's temporary table filled in runs holds what storing its rows one by one with the same batch gives:
// the same row ids in the same index order, over runs and directory leaves, ties, and keys the batch does not
// gather (zeros) in between; closed, it keeps no record.
TEST_F(DbScanTest, RowsStoredInRunsAreTheRowsStoredOneByOne) {
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        CVStore* store = db->store.get();
        auto tempRecords = [store] { return cvGet32(store->header[kCVTempFile] + kCVHdrRecordCount); };
        const uint16_t handles[2] = {addIntegerTempTable(db), addIntegerTempTable(db)};
        CVTableDescriptor* tables[2] = {cvLookupTable(db, handles[0]), cvLookupTable(db, handles[1])};
        ASSERT_TRUE(CVTempRowAppend::Suits(*tables[1]));
        const int n = static_cast<int>(tables[0]->rows->dirEntriesPerLeaf + 3 * CVTempRowAppend::kRunRows + 7);
        // Few distinct keys, so that ties are the rule; every 97th row a zero, whose prefix is not exact.
        auto valueOf = [](int i) { return i % 97 == 0 ? int64_t{0} : int64_t{(i * 7919) % 50 - 20 + (i % 50 == 20)}; };
        const uint32_t recordsBefore = tempRecords();
        std::vector<std::vector<std::pair<int64_t, uint32_t>>> walked(2);
        for (int s = 0; s < 2; ++s) {
            CVRowBuffer row(tables[s]);
            CVTableScan scan;
            scan.Open(tables[s], 0, 1, &row, kCVScanIndex);
            CVIndexEntryBatch batch(tables[s]);
            {
                CVTempRowAppend append(tables[s], &batch);
                for (int i = 0; i < n; ++i) {
                    kitSetRow(row, {valueOf(i)});
                    ASSERT_TRUE(s == 0 ? scan.InsertRow(&batch) : append.Add(&scan)) << s << " " << i;
                }
                ASSERT_TRUE(append.Finish());
            }
            ASSERT_TRUE(batch.Flush());
            EXPECT_EQ(static_cast<uint32_t>(n), cvRowDirCount(tables[s]));
            scan.Rewind(1);
            while (scan.Fetch(1)) {
                walked[s].emplace_back(std::get<int64_t>(kitGetRow(row)[0]), scan.CurrentRow());
            }
            scan.Close();
            EXPECT_EQ(0u, cvRowDirCount(tables[s]));
        }
        ASSERT_EQ(static_cast<size_t>(n), walked[0].size());
        EXPECT_TRUE(std::is_sorted(walked[0].begin(), walked[0].end()));
        EXPECT_EQ(walked[0], walked[1]);
        EXPECT_EQ(recordsBefore, tempRecords());  // the tables' own records (their index headers) only
        cvDbReleaseTable(db, handles[0]);
        cvDbReleaseTable(db, handles[1]);
    });
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
}

// A fill in runs that fails part way (a full row directory, or given up with a run not finished) leaves no
// record of the rows it held back, and the table empties as after any failed fill.
TEST_F(DbScanTest, RowsHeldInARunAreFreedWhenTheFillFails) {
    for (const bool fullDirectory : {true, false}) {
        SCOPED_TRACE(fullDirectory ? "full directory" : "given up");
        on(ctx_, [fullDirectory] {
            CVDatabase* db = cvCurrentDatabase();
            CVStore* store = db->store.get();
            auto tempRecords = [store] { return cvGet32(store->header[kCVTempFile] + kCVHdrRecordCount); };
            const uint32_t recordsBefore = tempRecords();
            const uint16_t h = addIntegerTempTable(db);
            CVTableDescriptor* t = cvLookupTable(db, h);
            const uint32_t limit = t->rows->dirRowIdLimit;
            const uint32_t perLeaf = t->rows->dirEntriesPerLeaf;
            if (fullDirectory) {
                t->rows->dirRowIdLimit = 2 * perLeaf + 1;  // one leaf, then full
            }
            CVRowBuffer row(t);
            CVTableScan scan;
            scan.Open(t, 0, 1, &row, kCVScanIndex);
            const int rows = static_cast<int>(perLeaf) + (fullDirectory ? 200 : 50);
            {
                CVIndexEntryBatch batch(t);
                CVTempRowAppend append(t, &batch);
                bool failed = false;
                for (int i = 0; i < rows && !failed; ++i) {
                    kitSetRow(row, {int64_t{i + 1}});
                    failed = !append.Add(&scan);
                }
                if (fullDirectory) {
                    EXPECT_TRUE(failed || !append.Finish());
                    EXPECT_EQ(kCVErrDatabaseFull, cvCurrentSqlCode());
                    EXPECT_EQ(perLeaf, cvRowDirCount(t));
                    cvErrorFlushPending();
                } else {
                    ASSERT_FALSE(failed);
                    // The rows of the runs finished have their entries; the rest of the fill is given up.
                    EXPECT_EQ(static_cast<uint32_t>(rows) / CVTempRowAppend::kRunRows * CVTempRowAppend::kRunRows,
                              cvRowDirCount(t));
                }
            }
            // Beside the rows stored, at most the index header record: none of the rows held back.
            const uint32_t ownRecords = tempRecords() - cvRowDirCount(t);
            EXPECT_LE(ownRecords, recordsBefore + 1);
            t->rows->dirRowIdLimit = limit;
            scan.Close();
            EXPECT_EQ(0u, cvRowDirCount(t));
            EXPECT_EQ(ownRecords, tempRecords());
            cvDbReleaseTable(db, h);
        });
        EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
    }
}

// A temporary table emptied and filled again, round after round (no rows, a few, more than a directory leaf
// holds), gives back exactly each round's rows in key order, and takes no more pages for a round than the
// same round took before; released, it leaves nothing behind but what the reuse slots keep.
TEST_F(DbScanTest, ATemporaryTableFilledAgainGivesEachRoundsRows) {
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        CVStore* store = db->store.get();
        auto tempPages = [store] { return store->maps[kCVTempFile] ? store->maps[kCVTempFile]->inUse : 0u; };
        auto tempRecords = [store] { return cvGet32(store->header[kCVTempFile] + kCVHdrRecordCount); };
        const uint32_t recordsBefore = tempRecords();
        const uint16_t h = addIntegerTempTable(db);
        ASSERT_NE(kCVNoTable, h);
        CVTableDescriptor* t = cvLookupTable(db, h);
        const int perLeaf = static_cast<int>(t->rows->dirEntriesPerLeaf);
        const int sizes[] = {10, 0, 3, perLeaf, 10, perLeaf + 5, 1, perLeaf, perLeaf + 5, 10};
        std::map<int, uint32_t> pagesAfter;
        // Distinct keys in an order unlike their own: evens rising, odds above them falling.
        auto valueOf = [](int i, int n, int round) { return int64_t{1000000} * round + (i % 2 == 0 ? i : 2 * n - i); };
        for (int round = 0; round < static_cast<int>(std::size(sizes)); ++round) {
            const int n = sizes[round];
            CVRowBuffer row(t);
            CVTableScan scan;
            scan.Open(t, 0, 1, &row, kCVScanIndex);
            for (int i = 0; i < n; ++i) {
                kitSetRow(row, {valueOf(i, n, round)});
                ASSERT_TRUE(scan.InsertRow()) << round;
            }
            EXPECT_EQ(static_cast<uint32_t>(n), cvRowDirCount(t)) << round;
            std::vector<int64_t> expected;
            for (int i = 0; i < n; ++i) {
                expected.push_back(valueOf(i, n, round));
            }
            std::sort(expected.begin(), expected.end());
            scan.Rewind(1);
            std::vector<int64_t> got;
            while (scan.Fetch(1)) {
                got.push_back(std::get<int64_t>(kitGetRow(row)[0]));
            }
            EXPECT_EQ(expected, got) << round;
            scan.Close();
            EXPECT_EQ(0u, cvRowDirCount(t)) << round;
            EXPECT_EQ(recordsBefore + 1, tempRecords()) << round;  // only the index header record
            cvStoreReleaseRecordSlots(
                store);  // record pages emptied in the slots go now, not when the slot is next needed
            auto seen = pagesAfter.find(n);
            if (seen == pagesAfter.end()) {
                pagesAfter[n] = tempPages();
            } else {
                EXPECT_EQ(seen->second, tempPages()) << round;
            }
        }
        cvDbReleaseTable(db, h);
        EXPECT_EQ(nullptr, cvLookupTable(db, h));
        cvDbFreeTempStorageReuse(db);
        EXPECT_EQ(recordsBefore, tempRecords());
    });
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
}

TEST_F(DbScanTest, CursorLimitsAreKeptPerConnection) {
    CVContext* b = newContext();
    ASSERT_LT(connect(b, "scan.db"), 16);
    on(ctx_, [] {
        for (int i = 0; i < 64; ++i) {
            ASSERT_NE(nullptr, cvCursorCreate(16));
        }
        EXPECT_EQ(nullptr, cvCursorCreate(16));
    });
    EXPECT_EQ(kCVErrTooManyCursors, ctx_->sqlcode);
    on(b, [] { EXPECT_NE(nullptr, cvCursorCreate(16)); });
    EXPECT_EQ(0, b->sqlcode);
}

TEST(DbCursorTest, SkipCacheShortensRelativeMoves) {
    CVCursor c;
    c.ResetSkipCache(1);
    c.AdjustSkipCache(1, 10);
    uint32_t n = 7;
    int dir = 1;
    EXPECT_TRUE(c.UseSkipCache(&n, &dir));
    EXPECT_EQ(3u, n);
    EXPECT_EQ(-1, dir);
    c.ResetSkipCache(1);
    c.AdjustSkipCache(1, 10);
    n = 4;
    dir = 1;
    EXPECT_FALSE(c.UseSkipCache(&n, &dir));
    EXPECT_EQ(4u, n);
    c.AdjustSkipCache(1, 10);
    n = 12;
    EXPECT_TRUE(c.UseSkipCache(&n, &dir));
    EXPECT_EQ(2u, n);
}

TEST(DbCursorTest, BitmapsFromTheEnd) {
    uint8_t bits[8] = {};
    for (unsigned i = 1; i <= 64; ++i) {
        EXPECT_EQ(i, cvBitmapAllocFromEnd(bits, sizeof bits));
    }
    EXPECT_EQ(0u, cvBitmapAllocFromEnd(bits, sizeof bits));
    cvBitmapClearFromEnd(bits, sizeof bits, 9);
    EXPECT_EQ(0xFE, bits[6]);
    EXPECT_EQ(9u, cvBitmapAllocFromEnd(bits, sizeof bits));
}

TEST_F(DbScanTest, TemporaryTableIdsOfASlot) {
    on(ctx_, [] {
        cvCurrent().transactionSlot = 2;
        cvCurrentDatabase()->transactions[2].owner = cvCurrent().context;
        EXPECT_EQ(0xF081, cvTempTableIdAlloc());
        for (int i = 2; i < 64; ++i) {
            cvTempTableIdAlloc();
        }
        EXPECT_EQ(0xF0C0, cvTempTableIdAlloc());
        EXPECT_EQ(kCVNoTable, cvTempTableIdAlloc());
        cvCurrentDatabase()->transactions[2] = CVTransactionEntry{};
    });
}

}  // namespace

namespace {

TEST_F(DbScanTest, RowBlockPoolHasFiveBlocks) {
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        ASSERT_TRUE(cvDbEnsureRowBuffers(db));
        uint8_t* blocks[5];
        for (auto& b : blocks) {
            b = cvDbTakeRowBuffer(db);
            ASSERT_NE(nullptr, b);
        }
        EXPECT_EQ(nullptr, cvDbTakeRowBuffer(db));
        cvDbReturnRowBuffer(db, blocks[2]);
        EXPECT_EQ(blocks[2], cvDbTakeRowBuffer(db));
        // A larger table replaces the pool; blocks still in use are freed when they come back.
        kitCreateTable("wide", {{"id", kCVInteger}, {"text", kCVVarchar, 2000, true}}, {{{0}}});
        ASSERT_TRUE(cvDbEnsureRowBuffers(db));
        EXPECT_GE(db->rowBlockSize, 2000);
        for (auto& b : blocks) {
            cvDbReturnRowBuffer(db, b);
        }
        EXPECT_TRUE(db->retiredBlocks.empty());
        EXPECT_NE(nullptr, cvDbTakeRowBuffer(db));
        cvCommit();
    });
}

}  // namespace
