/*
 * Checks that a download kept after an interruption can be undone completely, along with the
 * keep-alive calls and the stream environment that a synchronisation uses. The fixture commits two
 * tables; KeepAPartialDownload() then changes them under the internal slot and records that in the
 * restart state, which the rollback has to find and clear. Work on the current database runs
 * inside on(ctx_, ...), and the result is examined both before and after a reconnect.
 */
#include <gtest/gtest.h>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/sync/CVSyncStreamEnv.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/kit/DbKit.h"

namespace {

CVDatabase* db() {
    return cvCurrentDatabase();
}

struct CountingStream : CVSyncKeepAliveStream {
    int calls = 0;
    bool KeepAlive() override {
        ++calls;
        return true;
    }
};

// Counts the row versions owned by the internal slot. The lambda captures nothing and reaches n
// through the visit's data pointer, adding the comparison as 0 or 1.
int internalRows(const char* table) {
    int n = 0;
    cvForEachTableRow(
        kitTable(table),
        [](CVRowVisit* v) {
            *static_cast<int*>(v->data) += v->ownerState == kCVOwnerInternal;
            return 0;
        },
        &n, 0);
    return n;
}

class PartialDownloadTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "pd.db");
        on(ctx_, [] {
            kitCreateTable("T", {{"id", kCVInteger}, {"v", kCVInteger}}, {KitIndex{{0}}});
            kitCreateTable("U", {{"id", kCVInteger}}, {KitIndex{{0}}});
            kitInsert("T", {int64_t{1}, int64_t{10}});
            kitInsert("T", {int64_t{2}, int64_t{20}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // Rows a download stored on the internal slot and kept when it was interrupted: an insert, an update
    // and a delete.
    void KeepAPartialDownload() {
        on(ctx_, [] {
            uint8_t previous = 0;
            ASSERT_TRUE(cvDbTakeInternalSlot(db(), &previous));
            kitInsert("T", {int64_t{3}, int64_t{30}});
            kitUpdateWhere("T", int64_t{1}, {int64_t{1}, int64_t{11}});
            kitDeleteWhere("T", int64_t{2});
            kitInsert("U", {int64_t{7}});
            // Leaving the slot before cvCommit() lets the commit run for the connection. The rows
            // above stay owned by the internal slot, which the rollback test confirms first.
            cvDbLeaveInternalSlot(db(), previous);
            CVRestartState s;
            s.partialDownloadKept = 1;
            s.checkpointStore = 1;
            cvSyncStateStore(s);
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
};

TEST_F(PartialDownloadTest, RollingBackAKeptDownloadUndoesEveryRowOfTheInternalSlot) {
    KeepAPartialDownload();
    // Without this precondition the zero counts after the rollback would prove nothing.
    on(ctx_, [] { ASSERT_GT(internalRows("T"), 0); });
    CountingStream stream;
    CVSyncRun run{&stream};
    on(ctx_, [&] { db()->syncRun = &run; });
    EXPECT_TRUE(cvRollbackPartialDownload(ctx_));
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    // `run` is a local of this test, so the database must let go of its address before it ends.
    on(ctx_, [] { db()->syncRun = nullptr; });
    EXPECT_GE(stream.calls, 2) << "the stream is kept alive between tables";
    // Used twice: on the open database, and after the reconnect, where it shows that the rollback
    // was stored.
    const auto expectRolledBack = [] {
        EXPECT_FALSE(cvReadSyncState(false, nullptr));
        EXPECT_EQ(internalRows("T"), 0);
        EXPECT_EQ(internalRows("U"), 0);
        EXPECT_EQ(kitScan("T"), (std::vector<KitRow>{{int64_t{1}, int64_t{10}}, {int64_t{2}, int64_t{20}}}));
        EXPECT_TRUE(kitScan("U").empty());
    };
    on(ctx_, expectRolledBack);
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    EXPECT_EQ(cvCheckDatabase(ctx_, dbf("pd.db").c_str()), 0) << errorText(ctx_);
    connect(ctx_, "pd.db");
    on(ctx_, expectRolledBack);
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);

    // The first rollback cleared the restart state, so a second one finds nothing to undo and
    // fails with its own code.
    EXPECT_FALSE(cvRollbackPartialDownload(ctx_));
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoPartialDownload);
}

TEST_F(PartialDownloadTest, KeepAliveWithoutASynchronisationDoesNothing) {
    on(ctx_, [] {
        cvSyncKeepAlive(nullptr);
        CVSyncRun empty;
        cvSyncKeepAlive(&empty);
    });
    CountingStream stream;
    CVSyncRun run{&stream};
    cvSyncKeepAlive(&run);
    EXPECT_EQ(stream.calls, 1);
}

TEST_F(PartialDownloadTest, TheStreamEnvironmentStartsClearAndClosesWithoutAStream) {
    auto env = std::make_unique<CVSyncStreamEnv>();
    // A nonzero value set beforehand makes the 0 below proof that the initialisation clears the
    // field.
    env->head[0] = 5;
    cvSyncStreamEnvInit(env.get());
    EXPECT_EQ(env->head[0], 0u);
    EXPECT_NE(env->allocator.alloc, nullptr);
    EXPECT_FALSE(env->error.IsSet());
    env->error.SetWithText(kCVStreamErrRead, "host");
    env->stream = std::make_unique<CVSyncStream>();
    cvSyncStreamEnvClose(std::move(env));
    cvSyncStreamEnvClose(nullptr);
}

}  // namespace
