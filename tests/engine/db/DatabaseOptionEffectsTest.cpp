// What database options and states do beyond recording a value: the page cache follows cache_allocation, and
// the connection that runs a synchronisation cannot be closed, and released temporary tables leave their
// storage to the next ones, and the global database id reaches the global-autoincrement values and the file,
// and cluster_mode "r" keeps each table's rows on pages of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/tables/CVAutoincrement.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/kit/DbKit.h"

namespace {

class DbOptionEffectsTest : public DbKitTest {
  protected:
    CVPageCache& cache() { return cvDatabaseOfSlot(ctx_->ConnectionSlot())->store->cache; }
};

TEST_F(DbOptionEffectsTest, CacheAllocationResizesThePageCache) {
    createDb(ctx_, "cache.db", "cache_size=262144;cache_min_size=262144;cache_max_size=2097152");
    const uint32_t minimum = cache().minFrames;
    const uint32_t maximum = cache().maxFrames;
    ASSERT_LT(minimum, maximum);
    ASSERT_GE(minimum, cache().framesPerChunk);

    ASSERT_EQ(0, setDbOption("cache_allocation", "100")) << errorText(ctx_);
    EXPECT_EQ(maximum, cache().frames);
    EXPECT_EQ("100", dbProperty("cache_allocation"));

    // Shrinking writes dirty frames back first: what was committed stays readable.
    ASSERT_EQ(0, on(ctx_,
                    [] {
                        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
                        for (int i = 0; i < 200; ++i) {
                            kitInsert("t", {int64_t{i}});
                        }
                        cvCommit();
                    }))
        << errorText(ctx_);
    ASSERT_EQ(0, setDbOption("cache_allocation", "0")) << errorText(ctx_);
    EXPECT_EQ(minimum, cache().frames);
    EXPECT_EQ("0", dbProperty("cache_allocation"));
    size_t rows = 0;
    EXPECT_EQ(0, on(ctx_, [&] { rows = kitScan("t").size(); }));
    EXPECT_EQ(200u, rows);

    ASSERT_EQ(0, setDbOption("cache_allocation", "100"));
    EXPECT_EQ(maximum, cache().frames);
    EXPECT_EQ(kCVErrBadOptionValue, setDbOption("cache_allocation", "101"));
    EXPECT_EQ(maximum, cache().frames);
}

TEST_F(DbOptionEffectsTest, ClosingTheSynchronisingConnectionIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uint8_t syncing = createDb(ctx_, "sync.db");
    CVContext* other = newContext();
    const uint8_t bystander = connect(other, "sync.db");
    ASSERT_LT(bystander, 16) << errorText(other);
    CVDatabase* db = cvDatabaseOfSlot(syncing);
    const uint8_t txSlot = cvEngineGlobals().connections[syncing].transactionSlot;
    cvDbBeginSynchronising(db, txSlot);

    EXPECT_DEATH(
        {
            cvSetFatalHandler(nullptr);
            cvDisconnect(ctx_, syncing);
        },
        "FATAL ERROR: SQLCODE=-1272");
    EXPECT_DEATH(
        {
            cvSetFatalHandler(nullptr);
            cvShutdownEngine(ctx_);
        },
        "SQLCODE=-1272");

    // Another connection of the database closes normally while the synchronisation runs.
    cvDisconnect(other, bystander);
    EXPECT_EQ(0, other->sqlcode) << errorText(other);
    EXPECT_EQ(kCVNoConnectionSlot, other->ConnectionSlot());

    cvDbEndSynchronising(db);
    EXPECT_FALSE(db->synchronising);
    cvDisconnect(ctx_, syncing);
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
    EXPECT_EQ(1, fileState("sync.db"));
}

// A temporary table of one integer key column whose first index has the given prefix size.
uint16_t addTempTable(CVDatabase* db, uint8_t hashSize) {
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
    x.hashSize = hashSize;
    d->indexes.push_back(x);
    d->indexes.push_back(x);
    d->indexes[1].name = "k2";
    return cvDbAddTempTable(db, std::move(d));
}

// Inserts keys first..first+n-1 and returns how many rows a scan of the first index finds.
int fillAndCount(CVTableDescriptor* t, int first, int n) {
    CVRowBuffer row(t);
    CVTableScan scan;
    scan.Open(t, 0, 1, &row, kCVScanIndex);
    for (int i = first; i < first + n; ++i) {
        kitSetRow(row, {int64_t{i}});
        scan.InsertRow();
    }
    scan.Rewind(1);
    int found = 0;
    while (scan.Fetch(1)) {
        EXPECT_EQ(KitValue(int64_t{first + found}), kitGetRow(row)[0]);
        ++found;
    }
    scan.Close();
    return found;
}

TEST_F(DbOptionEffectsTest, ReleasedTemporaryTablesLeaveTheirFirstIndexForReuse) {
    createDb(ctx_, "temp.db");
    ASSERT_EQ(0, on(ctx_,
                    [] {
                        CVDatabase* db = cvCurrentDatabase();
                        const uint16_t a = addTempTable(db, 4);
                        CVTableDescriptor* ta = cvLookupTable(db, a);
                        ASSERT_NE(nullptr, ta);
                        EXPECT_EQ(0, ta->indexes[0].flags & kCVIndexReused);
                        ASSERT_EQ(2000, fillAndCount(ta, 0, 2000));  // more than one leaf
                        const uint32_t header = ta->indexes[0].headerRecord;
                        const uint32_t root = ta->indexes[0].root;
                        ASSERT_NE(kCVNoPage, root);
                        cvDbReleaseTable(db, a);
                        EXPECT_EQ(header, db->tempStorageReuse[0].headerRecord);

                        // A different prefix size cannot use the kept tree.
                        const uint16_t c = addTempTable(db, 8);
                        CVTableDescriptor* tc = cvLookupTable(db, c);
                        ASSERT_NE(nullptr, tc);
                        EXPECT_NE(header, tc->indexes[0].headerRecord);
                        EXPECT_EQ(header, db->tempStorageReuse[0].headerRecord);

                        const uint16_t b = addTempTable(db, 4);
                        CVTableDescriptor* tb = cvLookupTable(db, b);
                        ASSERT_NE(nullptr, tb);
                        EXPECT_EQ(header, tb->indexes[0].headerRecord);
                        EXPECT_EQ(root, tb->indexes[0].root);
                        EXPECT_NE(0, tb->indexes[0].flags & kCVIndexReused);
                        EXPECT_NE(0u, tb->indexes[1].headerRecord);
                        EXPECT_EQ(0u, db->tempStorageReuse[0].headerRecord);
                        // The reused tree starts empty: only the new rows are found, in key order, and the indexes
                        // agree.
                        EXPECT_EQ(50, fillAndCount(tb, 1000, 50));
                        EXPECT_TRUE(cvValidateIndexes(tb, true));
                        cvDbReleaseTable(db, b);
                        cvDbReleaseTable(db, c);

                        // Four slots keep storage; a fifth released table frees its own.
                        uint16_t handles[5];
                        for (auto& h : handles) {
                            h = addTempTable(db, 4);
                            ASSERT_NE(kCVNoTable, h);
                            fillAndCount(cvLookupTable(db, h), 0, 10);
                        }
                        for (uint16_t h : handles) {
                            cvDbReleaseTable(db, h);
                        }
                        for (const auto& slot : db->tempStorageReuse) {
                            EXPECT_NE(0u, slot.headerRecord);
                        }
                    }))
        << errorText(ctx_);
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
}

TEST_F(DbOptionEffectsTest, GlobalDatabaseIdDrivesGlobalAutoincrementAndPersists) {
    createDb(ctx_, "gid.db");
    // The partition lives in the descriptor only here: enough for the counters of this connection.
    auto partitioned = [] {
        CVTableDescriptor* t = kitTable("g");
        if (!t) {
            kitCreateTable("g", {{"id", kCVBigint}}, {{{0}}});
            cvCommit();
            t = kitTable("g");
        }
        t->columns[0].defaultKind = kCVDefaultGlobalAutoincrement;
        t->gaPartition = 1000;
        return t;
    };
    auto next = [&] {
        uint64_t value = 0;
        on(ctx_, [&] {
            if (!cvGlobalAutoincNextValue(partitioned(), &value)) {
                value = 0;
            }
        });
        return value;
    };
    EXPECT_EQ(kCVNoGlobalDatabaseId, cvGetGlobalDatabaseId(ctx_));
    EXPECT_EQ(0u, next());  // no G: no value

    ASSERT_EQ(0, setDbOption("global_database_id", "5")) << errorText(ctx_);
    EXPECT_EQ(5u, cvGetGlobalDatabaseId(ctx_));
    EXPECT_EQ(5001u, next());
    EXPECT_EQ(5002u, next());
    ASSERT_EQ(0, setDbOption("global_database_id", "5"));
    EXPECT_EQ(5003u, next());  // the same id keeps the position

    // The synchronisation client's path: a new id restarts the partition and is stored with the commit.
    ASSERT_EQ(0, on(ctx_,
                    [] {
                        ASSERT_TRUE(cvDbSetGlobalDatabaseId(cvCurrentDatabase(), 7));
                        cvCommit();
                    }))
        << errorText(ctx_);
    EXPECT_EQ(7001u, next());
    EXPECT_EQ("7", dbProperty("global_database_id"));

    // The row layer's own setter goes through the same store.
    ASSERT_EQ(0, on(ctx_,
                    [] {
                        ASSERT_TRUE(cvSetGlobalDatabaseId(&cvCurrentDatabase()->rows, 9));
                        cvCommit();
                    }))
        << errorText(ctx_);
    EXPECT_EQ(9u, cvGetGlobalDatabaseId(ctx_));
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    ASSERT_LT(connect(ctx_, "gid.db"), 16) << errorText(ctx_);
    EXPECT_EQ(9u, cvGetGlobalDatabaseId(ctx_));
    EXPECT_EQ("9", dbProperty("global_database_id"));
    EXPECT_EQ(9001u, next());

    CVContext* idle = newContext();
    EXPECT_EQ(kCVNoGlobalDatabaseId, cvGetGlobalDatabaseId(idle));
    EXPECT_GT(0, idle->sqlcode);
}

// The key in the header of the page (0xFFFF when it cannot be read).
uint16_t pageKey(CVStore* store, uint32_t page) {
    CVPageHandle h;
    const uint8_t* data = cvPageGet(store, page, &h);
    if (data == nullptr) {
        ADD_FAILURE() << "page " << page << " cannot be read";
        return 0xFFFF;
    }
    const uint16_t key = cvGet16(data + kCVPgKey);
    cvPagePut(store, &h);
    return key;
}

// The page key of the page holding the row's record.
uint16_t rowPageKey(CVTableDescriptor* t, uint32_t rowId) {
    CVStore* store = t->rows->store;
    const uint32_t record = cvRowDirGet(t, rowId, nullptr, nullptr);
    EXPECT_NE(0u, record) << "row " << rowId;
    return pageKey(store, record >> (store->log2 - 1));
}

// The page key of the table's last row-directory leaf.
uint16_t directoryPageKey(CVTableDescriptor* t) {
    return pageKey(t->rows->store, cvGet32(t->DirHeader() + kCVDirLastLeaf));
}

// Rows of two tables inserted in turn: with "r" in cluster_mode (the default "rbs") every row of a table lies
// on a page of that table's cluster key, the lowest free from 10 in order of creation; without it the rows of
// both share pages of key 0. The tables' own pages (their row directories) carry their cluster keys either way.
// A table made later takes the lowest key no table holds, also after reopening.
TEST_F(DbOptionEffectsTest, ClusterModeRKeepsEachTablesRowsOnPagesOfTheirOwn) {
    struct Case {
        const char* creation;
        uint16_t firstKey, secondKey, thirdKey;
    };
    for (const Case& c : {Case{nullptr, 10, 11, 12}, Case{"cluster_mode=bs", 0, 0, 0}}) {
        SCOPED_TRACE(c.creation ? c.creation : "default");
        const std::string name = c.creation ? "unclustered.db" : "clustered.db";
        const uint8_t slot = createDb(ctx_, name, "", c.creation);
        ASSERT_EQ(0, on(ctx_, [] {
            kitCreateTable("a", {{"id", kCVInteger}, {"v", kCVVarchar, 40}}, {{{0}}});
            kitCreateTable("b", {{"id", kCVInteger}, {"v", kCVVarchar, 40}}, {{{0}}});
            for (int64_t i = 1; i <= 300; ++i) {
                kitInsert("a", {i, std::string(30, 'a')});
                kitInsert("b", {i, std::string(30, 'b')});
            }
            cvCommit();
        })) << errorText(ctx_);
        ASSERT_EQ(0, on(ctx_, [&] {
            for (uint32_t row = 1; row <= 300; row += 37) {
                EXPECT_EQ(c.firstKey, rowPageKey(kitTable("a"), row)) << "row " << row;
                EXPECT_EQ(c.secondKey, rowPageKey(kitTable("b"), row)) << "row " << row;
            }
            EXPECT_EQ(10, directoryPageKey(kitTable("a")));
            EXPECT_EQ(11, directoryPageKey(kitTable("b")));
        })) << errorText(ctx_);
        cvDisconnect(ctx_, slot);
        connect(ctx_, name);
        ASSERT_EQ(0, on(ctx_, [&] {
            kitCreateTable("c", {{"id", kCVInteger}}, {{{0}}});
            kitInsert("c", {int64_t{1}});
            cvCommit();
            EXPECT_EQ(c.thirdKey, rowPageKey(kitTable("c"), 1));
            EXPECT_EQ(c.firstKey, rowPageKey(kitTable("a"), 300));
        })) << errorText(ctx_);
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
    }
}

}  // namespace
