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
        saved_ = cvDbHooks();  // the slots are process-wide: other fixtures run without them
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
        cvDbHooks() = saved_;
    }

    int notes(const char* queue) {
        int n = 0;
        on(ctx_, [&] { n = cvEventQueueNoteCount(db_, cvCurrent().connectionSlot, queue); });
        return n;
    }

    CVDatabase* db_ = nullptr;
    CVDbHooks saved_;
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

TEST_F(EventHooksTest, DisconnectingDropsTheQueuesOfThatConnectionOnly) {
    CVContext* other = newContext();
    const uint8_t slot = connect(other, "hooks.db");
    ASSERT_TRUE(cvCreateEventQueue(other, "Mine"));
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Kept"));
    cvDisconnect(other, slot);
    EXPECT_EQ(cvPostToEventQueue(ctx_, "Mine", "E", nullptr), 0u);
    EXPECT_EQ(ctx_->sqlcode, kCVWarnEventNoQueue);
    on(ctx_, [&] { EXPECT_EQ(cvEventQueueNoteCount(db_, slot, "Mine"), -1); });
    EXPECT_EQ(cvPostToEventQueue(ctx_, "Kept", "E", nullptr), 1u);
}

// Wraps an installed slot so that a test sees the core call it; restores the slot when it goes.
template <typename Fn>
class SlotSpy {
  public:
    SlotSpy(Fn* slot, Fn spy) : slot_(slot), saved_(*slot) {
        original() = saved_;
        *slot_ = spy;
    }
    ~SlotSpy() { *slot_ = saved_; }
    static Fn& original() {
        static Fn fn = nullptr;
        return fn;
    }

  private:
    Fn* slot_;
    Fn saved_;
};

std::vector<const CVDatabase*> g_released;
std::vector<uint16_t> g_dropped;

TEST_F(EventHooksTest, StoppingTheDatabaseDropsItsWholeEventState) {
    using Fn = void (*)(CVDatabase*);
    ASSERT_EQ(cvDbHooks().databaseReleased, &cvDropAllEventState);
    g_released.clear();
    SlotSpy<Fn> spy(&cvDbHooks().databaseReleased, [](CVDatabase* db) {
        g_released.push_back(db);
        SlotSpy<Fn>::original()(db);
    });
    ASSERT_TRUE(cvAddEventName(ctx_, "Declared"));
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0], db_);
    db_ = nullptr;

    connect(ctx_, "hooks.db");
    EXPECT_TRUE(cvAddEventName(ctx_, "Declared")) << "the declared name went with the released database";
    on(ctx_, [&] { db_ = cvCurrentDatabase(); });
}

TEST_F(EventHooksTest, DroppingATableForgetsItsRegistrations) {
    using Fn = void (*)(CVDatabase*, uint16_t);
    ASSERT_EQ(cvDbHooks().tableDropped, &cvEventTableDropped);
    g_dropped.clear();
    SlotSpy<Fn> spy(&cvDbHooks().tableDropped, [](CVDatabase* db, uint16_t handle) {
        g_dropped.push_back(handle);
        SlotSpy<Fn>::original()(db, handle);
    });
    // Releasing a temporary table is a drop: its handle is free for the next one.
    uint16_t scratch = kCVNoTable;
    on(ctx_, [&] {
        scratch = cvDbAddTempTable(db_, kitTableDescriptor("Scratch", std::vector<KitColumn>{{"id", kCVInteger}},
                                                           std::vector<KitIndex>{KitIndex{{0}}}));
        ASSERT_NE(scratch, kCVNoTable);
        cvDbReleaseTable(db_, scratch);
    });
    EXPECT_EQ(g_dropped, std::vector<uint16_t>{scratch});

    // A dropped user table's registrations go, so a table that later takes the handle is not reported.
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "TableModified", "T", "Q", true));
    on(ctx_, [&] { cvDbTableDropped(db_, kitTable("T")->handle); });
    on(ctx_, [&] { EXPECT_TRUE(kitInsert("T", {int64_t{1}, int64_t{1}})); });
    EXPECT_EQ(notes("Q"), 0);
    EXPECT_FALSE(cvSubscribeQueueToEvent(ctx_, "TableModified", "T", "Q", false)) << "nothing left to unregister";
}

}  // namespace
