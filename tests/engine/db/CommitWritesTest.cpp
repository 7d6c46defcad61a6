// What a commit writes, counted at the file layer: a transaction that changed nothing (a reader's commit) writes
// no page, header or flush when the store holds nothing newer than its last checkpoint; a commit that changed a
// row, or one that comes after another connection's change still in the cache, checkpoints as before.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/db/CVDatabase.h"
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

TEST_F(CommitWritesTest, AWritersCommitFlushesTwice) {
    // Once before the header names the new pages, once after it: the second header copy catches up with the
    // last checkpoint before the first flush instead of needing a flush of its own.
    for (int i = 0; i < 3; ++i) {
        const uint64_t flushes = counters_->flushes;
        const uint64_t headers = counters_->headerWrites;
        ASSERT_EQ(on(ctx_,
                     [i] {
                         kitInsert("t", {int64_t{10 + i}, std::string("fila")});
                         cvCommit();
                     }),
                  0);
        EXPECT_EQ(counters_->flushes - flushes, 2u) << "commit " << i;
        EXPECT_EQ(counters_->headerWrites - headers, 2u) << "commit " << i;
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

}  // namespace
