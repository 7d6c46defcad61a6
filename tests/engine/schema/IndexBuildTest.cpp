// A new index over a column stored after the key, on a table larger than the page cache: every row is laid out
// again (the new key column moves forward), the cache's changed pages are written back while the rows are, and
// the index is built from the keys gathered on the way. The rows, the index's order and the file stay sound
// beside another connection's uncommitted changes, and through a crash at any write or flush of the build; each
// of the table's pages is read and written once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVSchemaLayout.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/CrashKit.h"
#include "engine/kit/DbKit.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/ForkedChild.h"

// Named: the test files of a program are compiled together.
namespace indexbuild {
namespace {

constexpr int kRows = 3000;
// The smallest cache (four chunks of 64 KiB) against some 600 KiB of rows.
constexpr char kSmallCache[] = "cache_max_size=262144";

// Row i: a text before the column the index takes (NULL every 9th row), and that column: NULL every 7th row,
// repeated values, and texts longer than the index's prefix that differ only at their ends.
KitRow rowOf(int i) {
    const KitValue v = i % 9 == 0 ? KitValue{} : KitValue{"row " + std::to_string(i) + std::string(120, 'a' + i % 26)};
    const KitValue c =
        i % 7 == 0 ? KitValue{} : KitValue{std::string(i % 2 == 0 ? "same start " : "x") + std::to_string(i % 97)};
    return KitRow{int64_t{i}, v, c};
}

void createTable() {
    kitCreateTable("t", {{"id", kCVInteger}, {"v", kCVVarchar, 160, true}, {"c", kCVVarchar, 40, true}}, {{{0}}});
}

CVIndexDescriptor indexOnC() {
    CVIndexDescriptor x;
    x.name = "by_c";
    x.keys = {2};
    x.hashSize = 4;
    return x;
}

// The rows in the order an index on c lists them: NULLs first, then by c, ties by id (the order of their rows).
std::vector<KitRow> byC(std::vector<KitRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const KitRow& a, const KitRow& b) {
        const bool an = std::holds_alternative<std::monostate>(a[2]);
        const bool bn = std::holds_alternative<std::monostate>(b[2]);
        if (an || bn) {
            return an && !bn;
        }
        return std::get<std::string>(a[2]) < std::get<std::string>(b[2]);
    });
    return rows;
}

class DbIndexBuildTest : public DbKitTest {};

// Another connection has deleted rows, updated the column the index takes and inserted rows, none committed,
// when the index is built. Whether that connection then commits or rolls back, the index lists exactly the
// rows the table has, in key order.
TEST_F(DbIndexBuildTest, AnotherConnectionsUncommittedChangesEndUpInTheIndexAsTheyEnd) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        const std::string file = commit ? "committed.db" : "rolledback.db";
        CVContext b;
        cvRegisterContext(&b);
        createDb(ctx_, file, kSmallCache);
        on(ctx_, [] {
            createTable();
            for (int i = 1; i <= kRows; ++i) {
                kitInsert("t", rowOf(i));
            }
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
        connect(&b, file, kSmallCache);
        std::vector<KitRow> after;
        for (int i = 1; i <= kRows; ++i) {
            after.push_back(rowOf(i));
        }
        on(&b, [&] {
            for (int i = 5; i <= kRows; i += 50) {
                kitDeleteWhere("t", int64_t{i});
            }
            for (int i = 8; i <= kRows; i += 40) {
                kitUpdateWhere("t", int64_t{i}, {int64_t{i}, std::string("changed"), std::string("b changed ") + std::to_string(i)});
            }
            kitInsert("t", {int64_t{kRows + 1}, std::monostate{}, std::string("b inserted")});
        });
        ASSERT_EQ(b.sqlcode, 0) << errorText(&b);
        if (commit) {
            std::vector<KitRow> kept;
            for (KitRow& r : after) {
                const int i = static_cast<int>(std::get<int64_t>(r[0]));
                if ((i - 5) % 50 == 0 && i >= 5) {
                    continue;
                }
                if (i >= 8 && (i - 8) % 40 == 0) {
                    r = {int64_t{i}, std::string("changed"), std::string("b changed ") + std::to_string(i)};
                }
                kept.push_back(r);
            }
            kept.push_back({int64_t{kRows + 1}, std::monostate{}, std::string("b inserted")});
            after = kept;
        }
        on(ctx_, [] { ASSERT_TRUE(cvDbAddIndex(cvCurrentDatabase(), kitTable("t")->handle, indexOnC())); });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
        on(&b, [&] { commit ? (void)cvCommit() : cvRollback(); });
        ASSERT_EQ(b.sqlcode, 0) << errorText(&b);
        on(ctx_, [&] {
            CVTableDescriptor* t = kitTable("t");
            ASSERT_EQ(t->IndexCount(), 2);
            EXPECT_TRUE(cvValidateIndexes(t, true));
            EXPECT_EQ(kitScan("t"), after);
            EXPECT_EQ(kitScan("t", 1), byC(after));
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
        cvDisconnect(&b, b.ConnectionSlot());
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf(file).c_str())) << errorText(ctx_);
    }
}

// Rows that grew by an update moved to pages of their own, rows far apart on each, so the directory's order comes
// back to those pages again and again, all through the table. An index over an integer stored after a text (its keys need no row
// read to be sorted), built through a cache far smaller than the table, still reads and writes each page once:
// no page is written back and then changed again, nor dropped from the cache and read again.
TEST_F(DbIndexBuildTest, EachPageIsReadAndWrittenOnceThoughTheRowsLieOutOfOrder) {
    createDb(ctx_, "moved.db", kSmallCache);
    on(ctx_, [] {
        kitCreateTable("m", {{"id", kCVInteger}, {"v", kCVVarchar, 400, true}, {"n", kCVInteger}}, {{{0}}});
        for (int i = 1; i <= kRows; ++i) {
            kitInsert("m", {int64_t{i}, std::string(120, 'a' + i % 26), int64_t{i * 7919 % kRows}});
        }
        cvCommit();
        // Every fourth row, those that move together far apart in the table.
        constexpr int kMoved = kRows / 4;
        for (int j = 0; j < kMoved; ++j) {
            const int i = 4 * (j * 331 % kMoved + 1);
            kitUpdateWhere("m", int64_t{i}, {int64_t{i}, std::string(300, 'g'), int64_t{i * 7919 % kRows}});
        }
        cvCommit();
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    uint64_t reads = 0;
    uint64_t writes = 0;
    uint64_t pages = 0;
    on(ctx_, [&] {
        CVStore* store = cvCurrentDatabase()->store.get();
        (void)cvStoreProperty(store, CVStoreProperty::kPageReads);
        (void)cvStoreProperty(store, CVStoreProperty::kPageWrites);
        CVIndexDescriptor byN;
        byN.name = "by_n";
        byN.keys = {2};
        byN.hashSize = 4;
        ASSERT_TRUE(cvDbAddIndex(cvCurrentDatabase(), kitTable("m")->handle, byN));
        reads = cvStoreProperty(store, CVStoreProperty::kPageReads);
        writes = cvStoreProperty(store, CVStoreProperty::kPageWrites);
        pages = cvStoreProperty(store, CVStoreProperty::kPagesInUse);
        EXPECT_TRUE(cvValidateIndexes(kitTable("m"), true));
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    EXPECT_LE(reads, pages) << "pages read";
    EXPECT_LE(writes, pages) << "pages written";
}

// A crash, a power loss (its unflushed sectors lost or garbled) or a torn write at any write or flush of the
// build and its commit leaves the table with every row as it was, without the index or with all of it.
class DbIndexBuildCrashTest : public DbCrashKitTest, public ::testing::WithParamInterface<FaultKind> {
  protected:
    // The child, ending at step n (none with 0): the filled table made durable (ack 0), the index built and
    // committed (ack 1).
    int child(uint64_t n, const std::shared_ptr<FaultCounters>& counters) {
        FaultPlan plan;
        plan.kind = n == 0 ? FaultKind::None : GetParam();
        plan.atStep = n;
        plan.seed = static_cast<uint32_t>(n);
        cvDbSetTestFileWrapper(faultWrapper(plan, counters));
        CVContext a;
        cvRegisterContext(&a);
        bool created = false;
        cvCreateDatabase(&a, dbf("build.db", std::string("CON=a;commit_flush=immediate;") + kSmallCache).c_str(),
                         nullptr, &created);
        if (!created) {
            return 2;
        }
        cvOnConnection(&a, [] {
            createTable();
            for (int i = 1; i <= kRows; ++i) {
                kitInsert("t", rowOf(i));
            }
            cvCommit();
        });
        ack_(0);
        if (cvOnConnection(&a, [] { (void)cvDbAddIndex(cvCurrentDatabase(), kitTable("t")->handle, indexOnC()); }) !=
            0) {
            return 5;
        }
        ack_(1);
        return 0;
    }
    AckFn ack_;
};

TEST_P(DbIndexBuildCrashTest, ACrashLeavesTheRowsWithNoIndexOrAWholeOne) {
    std::vector<KitRow> all;
    for (int i = 1; i <= kRows; ++i) {
        all.push_back(rowOf(i));
    }
    crashAtEveryStep(
        "build.db", "t",
        [&](uint64_t n, const AckFn& ack, const std::shared_ptr<FaultCounters>& counters) {
            ack_ = ack;
            return child(n, counters);
        },
        [&](int32_t lastAck, uint64_t n, CVTableDescriptor& t) {
            if (lastAck == 1) {
                EXPECT_EQ(t.IndexCount(), 2) << "an acknowledged build, step " << n;
            }
            EXPECT_EQ(kitScan("t"), all) << "step " << n;
            if (t.IndexCount() == 2) {
                EXPECT_EQ(kitScan("t", 1), byC(all)) << "step " << n;
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Faults, DbIndexBuildCrashTest,
                         ::testing::Values(FaultKind::Crash, FaultKind::PowerLoss, FaultKind::PowerLossGarbled,
                                           FaultKind::Tear),
                         [](const ::testing::TestParamInfo<FaultKind>& info) { return faultKindName(info.param); });

}  // namespace
}  // namespace indexbuild
