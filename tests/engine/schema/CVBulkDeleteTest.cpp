/*
 * Exercises the two ways to empty a table, cvDeleteAllRows and cvTruncateTable, and what each
 * leaves for the next upload. Download fills T with committed rows whose upload flags are cleared,
 * so upload records counted afterwards come from the deletion itself. A second connection with an
 * uncommitted change shows that the delete is all or nothing.
 */
#include "engine/core/schema/CVBulkDelete.h"

#include <gtest/gtest.h>

#include "engine/core/CVErrorPost.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/kit/DbKit.h"

namespace {

class BulkDeleteTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "bulk.db");
        on(ctx_, [&] {
            kitCreateTable("T", {{"id", kCVInteger}}, {KitIndex{{0}}});
            handle_ = kitTable("T")->handle;
        });
    }
    // Rows as a download leaves them: committed, with nothing to upload (flags cleared as the
    // synchronisation client does once the server has them).
    static int settle(CVRowVisit* visit) {
        cvRowDirSet(visit->table, visit->rowId, kCVOwnerCommitted, 0);
        return 0;
    }
    // Ids run from 0 to rows - 1 under a unique key, so a second call needs the earlier rows
    // deleted first. The commit comes before settle, which then overwrites the flags the inserts
    // left behind.
    void Download(int rows) {
        on(ctx_, [&] {
            for (int i = 0; i < rows; ++i)
                kitInsert("T", {int64_t{i}});
            cvCommit();
            cvForEachTableRow(kitTable("T"), settle, nullptr, 0);
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    uint32_t UploadRows() {
        uint32_t n = 0;
        on(ctx_, [&] { n = cvTableCountUploadRows(kitTable("T")); });
        return n;
    }
    size_t Visible() {
        size_t n = 0;
        on(ctx_, [&] { n = kitScan("T").size(); });
        return n;
    }
    uint16_t handle_ = 0;
};

TEST_F(BulkDeleteTest, DeleteRecordsEachRowForUploadTruncateNone) {
    Download(5);
    EXPECT_EQ(UploadRows(), 0u);
    ASSERT_TRUE(cvDeleteAllRows(ctx_, handle_)) << errorText(ctx_);
    on(ctx_, [] { cvCommit(); });
    EXPECT_EQ(Visible(), 0u);
    EXPECT_EQ(UploadRows(), 5u) << "a DELETE uploads one deletion per row";

    Download(4);
    // The baseline is read here and not taken as zero, so the comparison holds whatever the first
    // half still adds to the count.
    uint32_t before = UploadRows();
    ASSERT_TRUE(cvTruncateTable(ctx_, handle_)) << errorText(ctx_);
    on(ctx_, [] { cvCommit(); });
    EXPECT_EQ(Visible(), 0u);
    EXPECT_EQ(UploadRows(), before) << "TRUNCATE leaves no upload records";
    // The connection's own setting is back: deletions are uploaded again.
    on(ctx_, [] { EXPECT_EQ(cvCurrentTransactionEntry()->flags & kCVTxDeletesNotUploaded, 0); });
}

TEST_F(BulkDeleteTest, AnotherConnectionsUncommittedRowFailsTheWholeDelete) {
    Download(3);
    CVContext* other = newContext();
    connect(other, "bulk.db");
    // The open change moves key 1 to 50. The other connection still counts three visible rows
    // below, because the change is uncommitted and the failed delete removed none.
    on(other, [] { EXPECT_EQ(kitUpdateWhere("T", int64_t{1}, {int64_t{50}}), 1); });  // not committed
    EXPECT_FALSE(cvDeleteAllRows(ctx_, handle_));
    EXPECT_EQ(ctx_->sqlcode, kCVErrRowLocked) << errorText(ctx_);
    EXPECT_EQ(Visible(), 3u);
    on(other, [] { cvRollback(); });
}

}  // namespace
