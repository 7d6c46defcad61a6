// The event notifications as the database core raises them once cvInstallEventHooks() has wired them in.
#include "engine/core/events/CVEventHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/events/CVEvents.h"
#include "engine/kit/DbKit.h"
#include "engine/kit/KitDescriptor.h"

namespace {

class EventHooksTest : public DbKitTest {
  protected:
    void SetUp() override {
        cvInstallEventHooks();
        DbKitTest::SetUp();
        createDb(ctx_, "hooks.db");
        on(ctx_, [&] {
            db_ = cvCurrentDatabase();
            kitCreateTable("T", {{"id", kCVInteger}, {"v", kCVInteger, 0, true}}, {KitIndex{{0}}});
            cvCommit();
        });
        ASSERT_NE(db_, nullptr);
    }
    void TearDown() override {
        if (db_) {
            on(ctx_, [&] { cvDropAllEventState(db_); });
        }
        DbKitTest::TearDown();
    }

    int notes(const char* queue) {
        int n = 0;
        on(ctx_, [&] { n = cvEventQueueNoteCount(db_, cvCurrent().connectionSlot, queue); });
        return n;
    }

    CVDatabase* db_ = nullptr;
};

TEST_F(EventHooksTest, RowChangesThroughScansFireOneTableModifiedPerStatement) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "TableModified", "T", "Q", true));

    int32_t counted = 0;
    on(ctx_, [&] {
        EXPECT_TRUE(kitInsert("T", {int64_t{1}, int64_t{10}}));
        EXPECT_TRUE(kitInsert("T", {int64_t{2}, int64_t{20}}));
        counted = cvCurrent().context->resultWords[2];
    });
    EXPECT_EQ(notes("Q"), 1) << "two inserts of one request are one statement's worth of notes";
    EXPECT_EQ(counted, 2) << "every row is counted as affected";

    on(ctx_, [&] { EXPECT_EQ(kitUpdateWhere("T", int64_t{1}, {int64_t{1}, int64_t{11}}), 1); });
    EXPECT_EQ(notes("Q"), 2);
    on(ctx_, [&] { EXPECT_EQ(kitDeleteWhere("T", int64_t{2}), 1); });
    EXPECT_EQ(notes("Q"), 3);

    char name[32];
    ASSERT_TRUE(cvWaitForEvent(ctx_, "Q", name, sizeof name, 0));
    EXPECT_STREQ(name, "TableModified");
    char table[32];
    ASSERT_TRUE(cvGetEventParameter(ctx_, "Q", "table_name", table, sizeof table));
    EXPECT_STREQ(table, "T");
}

TEST_F(EventHooksTest, EveryCommitFiresCommitAndARollbackDoesNot) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "C"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "Commit", nullptr, "C", true));
    on(ctx_, [&] {
        kitInsert("T", {int64_t{1}, int64_t{1}});
        EXPECT_EQ(cvCommit(), 0);
    });
    EXPECT_EQ(notes("C"), 1);
    on(ctx_, [&] {
        kitInsert("T", {int64_t{2}, int64_t{2}});
        cvRollback();
        EXPECT_EQ(cvCommitNoEvent(true), 0);
    });
    EXPECT_EQ(notes("C"), 1) << "rollback and the engine's own commits stay silent";
    // A commit that fails because an error is pending raises nothing.
    on(ctx_, [&] {
        cvSetError(kCVErrRowLocked);
        EXPECT_NE(cvCommit(), 0);
    });
    EXPECT_EQ(notes("C"), 1);
}

}  // namespace
