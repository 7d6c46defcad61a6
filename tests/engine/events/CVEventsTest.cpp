#include "engine/core/events/CVEvents.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "engine/core/CVErrorPost.h"
#include "engine/kit/DbKit.h"

namespace {

class EventsTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "events.db");
        on(ctx_, [&] { db_ = cvCurrentDatabase(); });
        ASSERT_NE(db_, nullptr);
    }
    void TearDown() override {
        if (db_) {
            on(ctx_, [&] { cvDropAllEventState(db_); });
        }
        DbKitTest::TearDown();
    }

    // qkevent as one request on ctx; the result text, with the request's sqlcode in *code.
    std::string Qk(CVContext* ctx, const std::string& command, const std::string& a1, const std::string& a2 = "",
                   int32_t* code = nullptr) {
        std::string result;
        int32_t rc = on(
            ctx, [&] { qkevent(command.data(), command.size(), a1.data(), a1.size(), a2.data(), a2.size(), &result); });
        if (code)
            *code = rc;
        return result;
    }

    CVDatabase* db_ = nullptr;
};

TEST_F(EventsTest, QueueAndEventNamesFollowTheNameRules) {
    const std::string n32(32, 'q'), n33(33, 'q');
    struct Case {
        std::string name;
        int32_t code;
    } cases[] = {{n32, 0},
                 {n33, kCVErrEventBadName},
                 {"@x", kCVErrEventBadName},
                 {"*x", kCVErrEventBadName},
                 {"", kCVErrEventBadName},
                 {"Q1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cvCreateEventQueue(ctx_, c.name.c_str()), c.code == 0);
        EXPECT_EQ(ctx_->sqlcode, c.code);
        EXPECT_EQ(cvAddEventName(ctx_, c.name.c_str()), c.code == 0);
        EXPECT_EQ(ctx_->sqlcode, c.code);
    }
    // Names compare without regard to case.
    EXPECT_FALSE(cvCreateEventQueue(ctx_, "q1"));
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventNameExists);
    EXPECT_FALSE(cvAddEventName(ctx_, "q1"));
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventNameExists);
    EXPECT_FALSE(cvDropEventQueue(ctx_, "missing"));
    EXPECT_EQ(ctx_->sqlcode, kCVWarnEventNoQueue);
    EXPECT_TRUE(cvDropEventQueue(ctx_, "Q1"));
}

TEST_F(EventsTest, AFullQueueRefusesTheHundredAndFirstNoteWithAnError) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(cvPostToEventQueue(ctx_, "Q", ("E" + std::to_string(i)).c_str(), nullptr), 1u) << i;
    }
    EXPECT_EQ(cvPostToEventQueue(ctx_, "Q", "E100", nullptr), 0u);
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventQueueFull) << "the sender learns that its note was not kept";
    char name[40];
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(cvWaitForEvent(ctx_, "Q", name, sizeof name, 0)) << errorText(ctx_);
        EXPECT_EQ(std::string(name), "E" + std::to_string(i));
    }
    EXPECT_FALSE(cvWaitForEvent(ctx_, "Q", name, sizeof name, 0));
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventTimeout);
}

TEST_F(EventsTest, EngineEventsIntoAFullQueueOnlyWarn) {
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "Commit", nullptr, "", true));
    on(ctx_, [&] {
        for (int i = 0; i < 100; ++i)
            cvFireCommit(db_);
    });
    EXPECT_EQ(on(ctx_, [&] { cvFireCommit(db_); }), kCVWarnEventQueueFull);
}

TEST_F(EventsTest, TooLongParameterTextIsAnErrorAndReachesNoQueue) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    std::string ok(468, 'a'), tooLong(469, 'a');
    EXPECT_EQ(cvPostToEventQueue(ctx_, "Q", "E", ("x=" + ok.substr(2)).c_str()), 1u);
    EXPECT_EQ(cvPostToEventQueue(ctx_, "Q", "E", tooLong.c_str()), 0u);
    EXPECT_EQ(ctx_->sqlcode, kCVErrInvalidArgument);
    on(ctx_, [&] { EXPECT_EQ(cvEventQueueNoteCount(db_, cvCurrent().connectionSlot, "Q"), 1); });
}

TEST_F(EventsTest, ReadWithoutWaitOnAnEmptyQueueTimesOutAtOnce) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    EXPECT_FALSE(cvWaitForEvent(ctx_, "Q", nullptr, 0, 0));
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventTimeout);
    EXPECT_FALSE(cvWaitForEvent(ctx_, "nope", nullptr, 0, 0));
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventQueueNotFound);
}

TEST_F(EventsTest, SendReadAndParametersThroughQkevent) {
    int32_t code = 0;
    EXPECT_EQ(Qk(ctx_, "CREATE_QUEUE", "Q"), "OK");
    EXPECT_EQ(Qk(ctx_, "get_parm", "Q", "b", &code), "FAIL");
    EXPECT_EQ(code, kCVErrEventNoParameter);
    EXPECT_EQ(Qk(ctx_, "send", "Q", "E:a=1;b=2"), "1");
    EXPECT_EQ(Qk(ctx_, "send", "Q", "F"), "1");
    EXPECT_EQ(Qk(ctx_, "read", "Q", "0"), "E");
    EXPECT_EQ(Qk(ctx_, "get_parm", "Q", "b"), "2");
    EXPECT_EQ(Qk(ctx_, "get_parm", "Q", "*"), "a=1;b=2");
    EXPECT_EQ(Qk(ctx_, "get_parm", "Q", "c", &code), "FAIL");
    EXPECT_EQ(code, kCVErrEventNoParameter);
    EXPECT_EQ(Qk(ctx_, "get_note", "Q", "0"), "F") << "the next read removes the note in hand";
    EXPECT_EQ(Qk(ctx_, "get_parm", "Q", "*", &code), "FAIL") << "a note without parameters";
    EXPECT_EQ(Qk(ctx_, "read", "Q", "0", &code), "FAIL");
    EXPECT_EQ(code, kCVErrEventTimeout);
    EXPECT_EQ(Qk(ctx_, "read", "Q", "soon", &code), "FAIL");
    EXPECT_EQ(code, kCVErrNotConvertible);
    EXPECT_EQ(Qk(ctx_, "send", "nobody", "E", &code), "0");
    EXPECT_EQ(code, kCVWarnEventNoQueue);
    EXPECT_EQ(Qk(ctx_, "explode", "Q", "", &code), "?");
    EXPECT_EQ(code, kCVErrUnknownFunction);
    // A duplicated parameter: the last one counts, with warning 139.
    EXPECT_EQ(Qk(ctx_, "send", "Q", "G:k=1;k=2"), "1");
    EXPECT_EQ(Qk(ctx_, "read", "Q", ""), "G");
    EXPECT_EQ(Qk(ctx_, "get_parm", "Q", "K", &code), "2");
    EXPECT_EQ(code, kCVWarnParmIgnored);
    EXPECT_EQ(Qk(ctx_, "destroy_queue", "Q"), "OK");
}

TEST_F(EventsTest, DeclaredEventsReachEveryRegistration) {
    EXPECT_EQ(Qk(ctx_, "trigger", "Ev", ""), "0");
    EXPECT_EQ(Qk(ctx_, "declare_event", "Ev"), "OK");
    int32_t code = 0;
    EXPECT_EQ(Qk(ctx_, "register", "Other", "", &code), "FAIL");
    EXPECT_EQ(code, kCVErrEventUndeclared);
    EXPECT_EQ(Qk(ctx_, "register", "Ev", ""), "OK");  // creates the default queue
    EXPECT_EQ(Qk(ctx_, "register", "Ev", ""), "OK");
    EXPECT_EQ(Qk(ctx_, "trigger", "Ev", "x=1"), "2") << "a queue registered twice gets each note twice";
    EXPECT_EQ(Qk(ctx_, "unregister", "Ev", ""), "OK");
    EXPECT_EQ(Qk(ctx_, "trigger", "Ev", ""), "1");
    EXPECT_EQ(Qk(ctx_, "read", "", "0"), "Ev");
    EXPECT_EQ(Qk(ctx_, "get_parm", "", "x"), "1");
}

TEST_F(EventsTest, CommitRegisteredTwiceGivesTwoNotesPerCommit) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "Commit", nullptr, "Q", true));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "Commit", nullptr, "Q", true));
    on(ctx_, [&] { cvFireCommit(db_); });
    on(ctx_, [&] { EXPECT_EQ(cvEventQueueNoteCount(db_, cvCurrent().connectionSlot, "Q"), 2); });
    // Destroying a queue that still holds notes discards them with warning 147 and unregisters it.
    EXPECT_TRUE(cvDropEventQueue(ctx_, "Q"));
    EXPECT_EQ(ctx_->sqlcode, kCVWarnEventNotesDiscarded);
    EXPECT_EQ(on(ctx_, [&] { cvFireCommit(db_); }), 0);
}

TEST_F(EventsTest, TableModifiedFiresOncePerStatementForTheFirstTable) {
    uint16_t t = 0, u = 0;
    on(ctx_, [&] {
        t = kitCreateTable("T", {{"id", kCVInteger}}, {KitIndex{{0}}});
        u = kitCreateTable("U", {{"id", kCVInteger}}, {KitIndex{{0}}});
    });
    ASSERT_NE(t, kCVNoTable);
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "TableModified", "T", "Q", true));
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "All"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "TableModified", "*", "All", true));
    EXPECT_FALSE(cvSubscribeQueueToEvent(ctx_, "TableModified", "Nope", "Q", true));
    EXPECT_EQ(ctx_->sqlcode, kCVErrUnknownTable);

    // One statement that inserts ten rows into T.
    on(ctx_, [&] {
        cvCurrent().context->SetErrorPosition(0);
        for (int i = 0; i < 10; ++i)
            cvFireTableModified(db_, t, 1);
    });
    // A statement that changes U: only the all-tables queue hears of it.
    on(ctx_, [&] {
        cvCurrent().context->SetErrorPosition(0);
        cvFireTableModified(db_, u, 1);
        cvFireTableModified(db_, t, 1);  // not the first table of this statement
    });
    // System tables and changes made while an error is set raise nothing.
    on(ctx_, [&] { cvFireTableModified(db_, kCVCatalogTableHandle, 1); });
    on(ctx_, [&] {
        cvSetError(kCVErrRowLocked);
        cvFireTableModified(db_, t, 1);
    });

    char name[40];
    ASSERT_TRUE(cvWaitForEvent(ctx_, "Q", name, sizeof name, 0));
    EXPECT_STREQ(name, "TableModified");
    char table[40];
    ASSERT_TRUE(cvGetEventParameter(ctx_, "Q", "table_name", table, sizeof table));
    EXPECT_STREQ(table, "T");
    EXPECT_FALSE(cvGetEventParameter(ctx_, "Q", "other", table, sizeof table));
    EXPECT_EQ(ctx_->sqlcode, kCVErrEventNoParameter);
    EXPECT_FALSE(cvWaitForEvent(ctx_, "Q", name, sizeof name, 0));

    ASSERT_TRUE(cvWaitForEvent(ctx_, "All", name, sizeof name, 0));
    ASSERT_TRUE(cvGetEventParameter(ctx_, "All", "table_name", table, sizeof table));
    EXPECT_STREQ(table, "T");
    ASSERT_TRUE(cvWaitForEvent(ctx_, "All", name, sizeof name, 0));
    ASSERT_TRUE(cvGetEventParameter(ctx_, "All", "*", table, sizeof table));
    EXPECT_STREQ(table, "U");
    EXPECT_FALSE(cvWaitForEvent(ctx_, "All", name, sizeof name, 0));
}

TEST_F(EventsTest, CancelCountsAQueueWithNotesButDoesNotWakeIt) {
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    ASSERT_EQ(cvPostToEventQueue(ctx_, "Q", "E", nullptr), 1u);
    EXPECT_EQ(cvWakeEventQueue(ctx_, "Q"), 1u);
    char name[8];
    EXPECT_TRUE(cvWaitForEvent(ctx_, "Q", name, sizeof name, 0));
    EXPECT_STREQ(name, "E");
    EXPECT_EQ(cvWakeEventQueue(ctx_, "none"), 0u);
    EXPECT_EQ(ctx_->sqlcode, kCVWarnEventNoQueue);
}

// The reader waits with the engine mutex released: another connection sends, or cancels, meanwhile. The
// waits are bounded: a reader that kept the mutex would time out and fail the test instead of hanging it.
TEST_F(EventsTest, AWaitingReaderLetsOtherConnectionsWork) {
    CVContext* other = newContext();
    connect(other, "events.db");
    ASSERT_EQ(other->sqlcode, 0) << errorText(other);
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));

    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "send");
        std::promise<void> waiting;
        auto reader = std::async(std::launch::async, [&] {
            char name[16] = {};
            waiting.set_value();
            bool got = cvWaitForEvent(ctx_, "Q", name, sizeof name, 20000);
            return std::make_pair(got, std::string(name));
        });
        waiting.get_future().wait();
        // The sender's request can only run while the reader waits without the mutex; repeat until the
        // reader has taken the note (or been woken), never longer than the reader's own bound.
        std::future_status status = std::future_status::timeout;
        for (int i = 0; i < 2000 && status != std::future_status::ready; ++i) {
            if (cancel) {
                cvWakeEventQueue(other, "Q");
            } else if (i == 0) {
                EXPECT_EQ(cvPostToEventQueue(other, "Q", "Hello", nullptr), 1u);
            }
            status = reader.wait_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(status, std::future_status::ready);
        auto [got, name] = reader.get();
        if (cancel) {
            EXPECT_FALSE(got);
            EXPECT_EQ(ctx_->sqlcode, kCVErrEventTimeout);
        } else {
            EXPECT_TRUE(got) << errorText(ctx_);
            EXPECT_EQ(name, "Hello");
        }
    }
}

TEST_F(EventsTest, ClosingAConnectionDropsItsQueues) {
    CVContext* other = newContext();
    uint8_t slot = connect(other, "events.db");
    ASSERT_TRUE(cvCreateEventQueue(other, "Mine"));
    EXPECT_EQ(cvPostToEventQueue(ctx_, "Mine", "E", nullptr), 1u) << "sending reaches queues of any owner";
    on(ctx_, [&] {
        cvDropConnectionQueues(db_, slot);
        EXPECT_EQ(cvEventQueueNoteCount(db_, slot, "Mine"), -1);
    });
}

}  // namespace
