// A disk that fills under a running database: a commit whose write, extension or flush finds no room answers
// the no-room error (-604) with the system's text, never the damage code; the rows stored before stay, and the
// connection commits again once there is room.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "support/faultfile/FaultDbFile.h"

namespace {

class FullDiskTest : public DbKitTest {
  protected:
    void TearDown() override {
        cvDbSetTestFileWrapper(nullptr);
        DbKitTest::TearDown();
    }

    // A database with table t and row 1 committed, its file behind a fault file with the plan.
    uint8_t makeDatabase(FaultPlan plan) {
        std::filesystem::remove(path("full.db"));
        counters_ = std::make_shared<FaultCounters>();
        cvDbSetTestFileWrapper(faultWrapper(plan, counters_));
        const uint8_t slot = createDb(ctx_, "full.db");
        EXPECT_EQ(on(ctx_,
                     [] {
                         kitCreateTable("t", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                         cvCommit();
                         kitInsert("t", {int64_t{1}, std::string("uno")});
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
        return slot;
    }

    // Rows 100.. of 200 bytes, enough to extend the file, and the commit; the commit's code.
    int32_t insertAndCommit(int64_t first) {
        int32_t commit = 0;
        on(ctx_, [&] {
            for (int64_t id = first; id < first + 60; ++id) {
                if (!kitInsert("t", {id, std::string(200, 'n')})) {
                    return;
                }
            }
            commit = cvCommit();
        });
        return commit != 0 ? commit : ctx_->sqlcode;
    }

    std::shared_ptr<FaultCounters> counters_;
};

TEST_F(FullDiskTest, ACommitThatFindsNoRoomIsTheNoRoomErrorAndTheConnectionGoesOn) {
    uint64_t from = 0, to = 0;
    {
        const uint8_t slot = makeDatabase(FaultPlan{});
        from = counters_->steps;
        ASSERT_EQ(0, insertAndCommit(100)) << errorText(ctx_);
        to = counters_->steps;
        cvDisconnect(ctx_, slot);
    }
    ASSERT_GT(to, from);
    for (uint64_t step = from + 1; step <= to && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const uint8_t slot = makeDatabase(FaultPlan{FaultKind::FailEnospc, step, false});
        EXPECT_EQ(kCVErrDatabaseFull, insertAndCommit(100));
        ASSERT_TRUE(counters_->fired);
        EXPECT_NE(std::string::npos, errorText(ctx_).find("No space left on device")) << errorText(ctx_);
        // Room again: the stored row is there, and the connection commits.
        on(ctx_, [] {
            EXPECT_FALSE(cvCurrentDatabase()->damaged);
            EXPECT_FALSE(cvCurrentDatabase()->failureRecorded);
            ASSERT_FALSE(kitScan("t").empty());
            EXPECT_EQ(KitValue(int64_t{1}), kitScan("t").front()[0]);
        });
        EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
        EXPECT_EQ(0, insertAndCommit(1000)) << errorText(ctx_);
        cvDisconnect(ctx_, slot);
        cvDbSetTestFileWrapper(nullptr);

        ASSERT_LT(connect(ctx_, "full.db"), 16) << errorText(ctx_);
        EXPECT_GE(ctx_->sqlcode, 0) << errorText(ctx_);  // closed cleanly: no recovery
        on(ctx_, [] {
            const std::vector<KitRow> rows = kitScan("t");
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(KitValue(int64_t{1}), rows.front()[0]);
            EXPECT_EQ(KitValue(int64_t{1059}), rows.back()[0]);
            EXPECT_TRUE(cvStoreCheckPages(cvCurrentDatabase()->store.get()));
        });
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("full.db").c_str())) << errorText(ctx_);
    }
}

}  // namespace
