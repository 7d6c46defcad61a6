// Crash safety with rows, indexes and the catalog: a forked child does scripted work and dies at a write or
// flush of the database file (with or without its unflushed writes); the parent reopens through recovery and
// checks that exactly the durable commits exist, that no uncommitted version survived and that pages and
// indexes are sound.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/CrashKit.h"
#include "engine/kit/DbKit.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/ForkedChild.h"

namespace {

struct CrashCase {
    const char* mode;
    int commits;
    FaultKind fault;  // Crash: the process ends at the step; PowerLoss: its unflushed writes are lost too
};
// Test names show the mode (GoogleTest would otherwise print the bytes, padding included).
void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.mode << "/" << c.commits << (c.fault == FaultKind::PowerLoss ? "/power-loss" : "/crash");
}

class DbCrashTest : public DbKitTest, public ::testing::WithParamInterface<CrashCase> {
  protected:
    // The child: creates the database, commits `commits` single-row transactions (acknowledging each), with a
    // second connection holding uncommitted changes all along. The file layer ends the process at step n.
    // Commit i inserts row i, changes the indexed v of row i - 1 and, from the fourth on, the unindexed n of
    // row i - 2 to i (an update that leaves every index as it is); the other connection's uncommitted work
    // includes such an update too (of row 2, once the fourth commit is done with it).
    int child(int n, const AckFn& ack) {
        FaultPlan plan;
        plan.kind = GetParam().fault;
        plan.atStep = static_cast<uint64_t>(n);
        cvDbSetTestFileWrapper(faultWrapper(plan, std::make_shared<FaultCounters>()));
        CVContext a, b;
        cvRegisterContext(&a);
        cvRegisterContext(&b);
        bool created = false;
        const std::string mode = std::string("commit_flush=") + GetParam().mode;
        cvCreateDatabase(&a, dbf("crash.db", "CON=a;" + mode).c_str(), nullptr, &created);
        if (!created) {
            return 2;
        }
        cvOnConnection(&a, [] {
            kitCreateTable("t", {{"id", kCVInteger}, {"v", kCVVarchar, 20, true}, {"n", kCVInteger, 0, true}},
                           {{{0}}, {{1}, 0, 4, "by_v"}});
            cvCommit();
            cvDbSetOption(cvCurrentDatabase(), 4, "10", 0xFFFF);
            cvDbSetOption(cvCurrentDatabase(), 3, "0", 0xFFFF);
        });
        cvConnect(&b, dbf("crash.db", "CON=b;" + mode).c_str(), nullptr, nullptr, nullptr);
        ack(0);
        for (int i = 1; i <= GetParam().commits; ++i) {
            cvOnConnection(&a, [&] {
                kitInsert("t", {int64_t{i}, std::string("v") + std::to_string(i), std::monostate{}});
                if (i > 2) {
                    kitUpdateWhere("t", int64_t{i - 1}, {int64_t{i - 1}, std::string("u") + std::to_string(i)});
                }
                if (i > 3) {
                    kitUpdateWhere("t", int64_t{i - 2},
                                   {int64_t{i - 2}, std::string("u") + std::to_string(i - 1), int64_t{i}});
                }
                cvCommit();
            });
            // The other connection's work stays uncommitted and is written by a's checkpoints.
            cvOnConnection(&b, [&] {
                kitInsert("t", {int64_t{1000 + i}, std::string("b"), std::monostate{}});
                if (i == 2) {
                    kitDeleteWhere("t", int64_t{1});
                }
                if (i == 4) {
                    kitUpdateWhere("t", int64_t{2}, {int64_t{2}, std::string("u3"), int64_t{77}});
                }
            });
            ack(i);
        }
        return 0;  // no close: the file is as the last checkpoint left it
    }
};

TEST_P(DbCrashTest, ReopenKeepsExactlyTheDurableCommits) {
    const bool full = std::getenv("KOLVAET_CRASH_FULL") != nullptr;
    const int step = full ? 1 : 8;
    bool finished = false;
    for (int n = 1; n < 400 && !finished; n += step) {
        std::filesystem::remove(path("crash.db"));
        const ChildEnd end = runForkedChild([&](const AckFn& ack) { return child(n, ack); });
        const int last = end.lastAck;
        ASSERT_TRUE(end.exited) << "signal " << end.signal << " at point " << n;
        finished = end.exitCode == 0;
        if (!finished) {
            ASSERT_EQ(FaultPlan{}.exitCode, end.exitCode) << "at point " << n;
        }
        if (!std::filesystem::exists(path("crash.db"))) {
            EXPECT_LT(last, 0) << "a database that reported work must exist, point " << n;
            continue;  // killed while it was being created: nothing appears
        }
        const uint8_t slot = connect(ctx_, "crash.db");
        ASSERT_LT(slot, 16) << "point " << n << ": " << errorText(ctx_);
        EXPECT_EQ(kCVWarnRecovered, ctx_->sqlcode) << "point " << n;
        on(ctx_, [&] {
            CVDatabase* db = cvCurrentDatabase();
            EXPECT_TRUE(cvStoreCheckPages(db->store.get())) << "point " << n;
            std::vector<KitRow> rows = kitScan("t");
            CVTableDescriptor* t = kitTable("t");
            if (t) {
                EXPECT_TRUE(cvValidateIndexes(t, true)) << "point " << n;
                EXPECT_EQ(rows.size(), kitScan("t", 1).size());
            }
            int ids = 0;
            for (const KitRow& r : rows) {
                const int64_t id = std::get<int64_t>(r[0]);
                EXPECT_LT(id, 1000) << "an uncommitted row survived, point " << n;
                EXPECT_EQ(++ids, id) << "commits must be a prefix, point " << n;
            }
            const int durable = static_cast<int>(rows.size());
            // Row r's n was set by commit r + 2 (from row 2 on), durable exactly when row r + 2 is.
            for (const KitRow& r : rows) {
                const int64_t id = std::get<int64_t>(r[0]);
                const KitValue expected = id >= 2 && id + 2 <= durable ? KitValue(id + 2) : KitValue();
                EXPECT_EQ(expected, r[2]) << "n of row " << id << ", point " << n;
            }
            if (std::string(GetParam().mode) == "immediate") {
                EXPECT_GE(durable, std::max(last, 0)) << "point " << n;
                EXPECT_LE(durable, std::max(last, 0) + 1) << "point " << n;
            } else if (std::string(GetParam().mode) == "grouped") {
                // The table's creation is the first commit, so the tenth commit is that of row 9.
                EXPECT_TRUE(durable == 0 || durable == 9) << durable << " rows, point " << n;
            } else {
                EXPECT_EQ(0, durable) << "point " << n;
            }
        });
        cvDisconnect(ctx_, slot);
        EXPECT_EQ(1, fileState("crash.db"));
        EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("crash.db").c_str())) << "point " << n << ": " << errorText(ctx_);
    }
    EXPECT_TRUE(finished) << "the child never ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Modes, DbCrashTest,
                         ::testing::Values(CrashCase{"immediate", 4, FaultKind::Crash},
                                           CrashCase{"grouped", 12, FaultKind::Crash},
                                           CrashCase{"on_checkpoint", 3, FaultKind::Crash},
                                           CrashCase{"immediate", 4, FaultKind::PowerLoss},
                                           CrashCase{"grouped", 12, FaultKind::PowerLoss}));

}  // namespace

namespace {

// A child process opens the file through two connections, a (which creates it) and b, runs the test's work on
// them and dies without closing anything; the test goes on once the child has exited cleanly.
class TwoConnectionCrashTest : public DbKitTest {
  protected:
    void crashAfter(const char* file, const std::function<void(CVContext& a, CVContext& b)>& work) {
        const ChildEnd end = runForkedChild([&](const AckFn&) {
            CVContext a, b;
            cvRegisterContext(&a);
            cvRegisterContext(&b);
            bool created = false;
            cvCreateDatabase(&a, dbf(file, "CON=a").c_str(), nullptr, &created);
            cvConnect(&b, dbf(file, "CON=b").c_str(), nullptr, nullptr, nullptr);
            work(a, b);
            return created ? 0 : 1;
        });
        ASSERT_TRUE(end.exited && end.exitCode == 0);
    }
};

class DbCatalogCrashTest : public TwoConnectionCrashTest {};

// A table defined but not committed when the process dies is no part of the schema after the restart,
// although another connection's checkpoint wrote its catalog row to the file.
TEST_F(DbCatalogCrashTest, UncommittedDefinitionDoesNotSurviveACrash) {
    ASSERT_NO_FATAL_FAILURE(crashAfter("cat.db", [](CVContext& a, CVContext& b) {
        cvOnConnection(&b, [] {
            kitCreateTable("kept", {{"id", kCVInteger}}, {{{0}}});
            cvCommit();
        });
        cvOnConnection(&a, [] { kitCreateTable("lost", {{"id", kCVInteger}}, {{{0}}}); });
        cvOnConnection(&b, [] {
            kitInsert("kept", {int64_t{1}});
            cvCommit();
        });
    }));
    ASSERT_LT(connect(ctx_, "cat.db"), 16) << errorText(ctx_);
    EXPECT_EQ(kCVWarnRecovered, ctx_->sqlcode);
    on(ctx_, [] {
        EXPECT_NE(nullptr, kitTable("kept"));
        EXPECT_EQ(nullptr, kitTable("lost"));
        EXPECT_EQ(1u, kitScan("kept").size());
        // The lost table's object id is free again.
        kitCreateTable("again", {{"id", kCVInteger}}, {{{0}}});
        EXPECT_EQ(22, kitTable("again")->objectId);
        cvCommit();
    });
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("cat.db").c_str())) << errorText(ctx_);
}

}  // namespace

namespace {

class DbDownloadCrashTest : public TwoConnectionCrashTest {};

// A download being applied (state 3) when the process died: the rows of the internal slot are committed
// at the next open, while an ordinary connection's uncommitted rows are undone.
TEST_F(DbDownloadCrashTest, RowsOfTheInternalSlotAreKept) {
    ASSERT_NO_FATAL_FAILURE(crashAfter("dl.db", [](CVContext& a, CVContext& b) {
        cvOnConnection(&a, [] {
            kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
            cvCommit();
        });
        cvOnConnection(&b, [] { kitInsert("t", {int64_t{100}}); });
        cvOnConnection(&a, [&] {
            uint8_t previous = 0;
            cvEnterSystemSlot(&a, &previous);
            kitInsert("t", {int64_t{1}});
            kitInsert("t", {int64_t{2}});
            cvSetStoreState(cvCurrentDatabase(), kCVStateOpenSync);
            cvCheckpoint(cvCurrentDatabase());
            cvLeaveSystemSlot(&a, previous);
        });
    }));
    ASSERT_LT(connect(ctx_, "dl.db"), 16) << errorText(ctx_);
    EXPECT_EQ(kCVWarnRecovered, ctx_->sqlcode);
    on(ctx_, [] {
        EXPECT_EQ((std::vector<KitRow>{{int64_t{1}}, {int64_t{2}}}), kitScan("t"));
        EXPECT_TRUE(cvValidateIndexes(kitTable("t"), true));
        EXPECT_EQ(kCVStateOpen, cvStoreState(cvCurrentDatabase()));
    });
}

}  // namespace

namespace {

// One transaction many times the page cache: its changed pages leave the cache before its commit, written to
// places no checkpoint holds, and the commit writes the rest in runs of adjacent places. A crash, a power loss
// (its unflushed sectors lost or garbled) or a write torn halfway (a run: its first half) at any of those
// writes or at any step of the commit leaves either none of its rows or every one of them, with sound pages and
// indexes.
class DbSpillCrashTest : public DbCrashKitTest, public ::testing::WithParamInterface<FaultKind> {
  protected:
    static constexpr int kRows = 3000;
    static std::string text(int i) { return "row " + std::to_string(i) + std::string(140, 'a' + i % 26); }

    // The child, ending at step n (none with 0): a table made durable (ack 0), the transaction's rows inserted
    // (ack 1; the child ends with 3 when the file was not written before the commit: no page was spilled), the
    // commit (ack 2; without a fault the child ends with 6 when the commit wrote no run of pages).
    int child(uint64_t n, const std::shared_ptr<FaultCounters>& counters) {
        FaultPlan plan;
        plan.kind = n == 0 ? FaultKind::None : GetParam();
        plan.atStep = n;
        plan.seed = static_cast<uint32_t>(n);  // which sectors a garbling power loss keeps, loses or garbles
        cvDbSetTestFileWrapper(faultWrapper(plan, counters));
        CVContext a;
        cvRegisterContext(&a);
        bool created = false;
        // The smallest cache: four chunks of 64 KiB.
        cvCreateDatabase(&a, dbf("spill.db", "CON=a;commit_flush=immediate;cache_max_size=262144").c_str(), nullptr,
                         &created);
        if (!created) {
            return 2;
        }
        cvOnConnection(&a, [] {
            kitCreateTable("t", {{"id", kCVInteger}, {"v", kCVVarchar, 160}}, {{{0}}, {{1}, 0, 8, "by_v"}});
            cvCommit();
        });
        ack_(0);
        uint64_t writesBefore = 0;
        cvOnConnection(&a, [&] {
            const uint64_t atStart = counters->pageWrites;
            for (int i = 1; i <= kRows; ++i) {
                kitInsert("t", {int64_t{i}, text(i)});
            }
            writesBefore = counters->pageWrites - atStart;
        });
        if (writesBefore == 0) {
            return 3;
        }
        ack_(1);
        const uint64_t runsBefore = counters->pageRuns;
        if (cvOnConnection(&a, [] { cvCommit(); }) != 0) {
            return 5;
        }
        ack_(2);
        return n == 0 && counters->pageRuns == runsBefore ? 6 : 0;
    }
    AckFn ack_;
};

TEST_P(DbSpillCrashTest, ACrashLeavesNoneOrAllOfTheTransaction) {
    // The steps of the whole run, counted once without a fault: a crash at every one of them in the long run,
    // at about forty spread over them otherwise.
    crashAtEveryStep(
        "spill.db", "t",
        [&](uint64_t n, const AckFn& ack, const std::shared_ptr<FaultCounters>& counters) {
            ack_ = ack;
            return child(n, counters);
        },
        [&](int32_t lastAck, uint64_t n, CVTableDescriptor&) {
            const std::vector<KitRow> rows = kitScan("t");
            EXPECT_EQ(rows.size(), kitScan("t", 1).size()) << "step " << n;
            if (lastAck == 2) {
                EXPECT_EQ(static_cast<size_t>(kRows), rows.size()) << "an acknowledged commit, step " << n;
            } else {
                EXPECT_TRUE(rows.empty() || rows.size() == static_cast<size_t>(kRows))
                    << rows.size() << " rows, step " << n;
            }
            for (size_t i = 0; i < rows.size(); ++i) {
                const int id = static_cast<int>(i) + 1;
                ASSERT_EQ((KitRow{int64_t{id}, text(id)}), rows[i]) << "step " << n;
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Faults, DbSpillCrashTest,
                         ::testing::Values(FaultKind::Crash, FaultKind::PowerLoss, FaultKind::PowerLossGarbled,
                                           FaultKind::Tear),
                         [](const ::testing::TestParamInfo<FaultKind>& info) { return faultKindName(info.param); });

}  // namespace
