/*
 * Checks how errors are formatted into a CVError block, copied into a CVContext and ranked against
 * one another. The block tests need no engine; the posting tests run inside a request from
 * EngineRequestTest and look at both ctx_ and the saved error code. The rule running through them
 * is that the first error stays, an error displaces a warning, and a warning never displaces an
 * error. Recovery, save and restore, and the worst-error record are the cases that bend or extend
 * that rule.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngineFixture.h"
#include "engine/core/CVError.h"
#include "engine/core/CVErrorPost.h"

namespace {

// A result of 0 from cvErrorGetParameter means there is no such parameter and the buffer was not
// written, so it must not be read; "(none)" stands for that case. 80 bytes are enough, since the
// parameter area holds 70.
std::string parameter(const CVError& block, size_t n) {
    char buffer[80];
    return cvErrorGetParameter(&block, n, buffer, sizeof buffer) ? std::string(buffer) : std::string("(none)");
}

TEST(CVContextTest, InitLaysOutTheCommunicationArea) {
    CVContext ctx;
    // The nonzero fill makes Init prove itself: a field it skipped would hold 0x5A bytes, not a
    // zero that passes by luck.
    std::memset(&ctx, 0x5A, sizeof ctx);
    ctx.Init();
    // The eight characters are blank-padded and compared by count, without relying on a terminator
    // after them.
    EXPECT_EQ(std::memcmp(ctx.eyeCatcher, "SQLCA   ", 8), 0);
    EXPECT_EQ(ctx.length, 136);
    EXPECT_EQ(ctx.sqlcode, 0);
    EXPECT_EQ(ctx.ErrorPosition(), -1);
    EXPECT_EQ(ctx.state[5], 0);
}

TEST(CVErrorBlockTest, BuildWritesParametersByLetter) {
    CVError block;
    // Each letter decides what is taken from the arguments: s a terminated text, d a signed and u
    // an unsigned number, S a text followed by its length. Here S takes "abcdef" and 3 and stores
    // "abc".
    block.Format(-1053, "sdSu", "value", -42, "abcdef", 3, 7u);
    EXPECT_EQ(block.sqlcode, -1053);
    EXPECT_EQ(cvErrorGetParameterCount(&block), 4u);
    EXPECT_EQ(parameter(block, 1), "value");
    EXPECT_EQ(parameter(block, 2), "-42");
    EXPECT_EQ(parameter(block, 3), "abc");
    EXPECT_EQ(parameter(block, 4), "7");
    // Parameters lie one after another, each with its terminator: 12 characters plus 4 terminators
    // make 16.
    EXPECT_EQ(block.parmLength, static_cast<int16_t>(std::strlen("value-42abc7") + 4));
}

TEST(CVErrorBlockTest, NullTextsAreWrittenAsNullMarker) {
    CVError block;
    // S takes its length argument even when the text is null. If the 5 were left behind, the
    // following s would pick it up as its text.
    block.Format(-95, "Ss", static_cast<const char*>(nullptr), 5, static_cast<const char*>(nullptr));
    EXPECT_EQ(parameter(block, 1), "<NULL>");
    EXPECT_EQ(parameter(block, 2), "<NULL>");
}

TEST(CVErrorBlockTest, LongParametersAreCutAtTheArea) {
    std::string eighty(80, 'x');
    CVError block;
    block.Format(-95, "ss", "first", eighty.c_str());
    EXPECT_EQ(block.parmLength, 70);
    EXPECT_EQ(block.parms[69], '\0');
    EXPECT_EQ(cvErrorGetParameterCount(&block), 2u);
    // "first" and its terminator use 6 of the 70 bytes. Of the remaining 64 one is the terminator,
    // so 63 of the 80 characters survive.
    EXPECT_EQ(parameter(block, 2), std::string(70 - 6 - 1, 'x'));
}

TEST(CVErrorBlockTest, GetParameterOutsideTheCountLeavesTheBuffer) {
    CVError block;
    block.Format(-140, "s", "dba");
    char buffer[8] = "keep";
    // Parameters are numbered from 1. Both 0 and one past the count return 0 and leave the buffer
    // as it was.
    EXPECT_EQ(cvErrorGetParameter(&block, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(cvErrorGetParameter(&block, 2, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "keep");
    char small[3];
    // The result is the size needed for the whole parameter, 3 + 1, while the buffer gets a cut
    // but terminated "db".
    EXPECT_EQ(cvErrorGetParameter(&block, 1, small, sizeof small), 4u);
    EXPECT_STREQ(small, "db");
}

// Codes without a name of their own are labelled by sign: positive is a warning, negative an
// error. The returned size includes the terminator.
TEST(CVErrorBlockTest, TextFormNamesCodeAndParameters) {
    struct Case {
        int32_t code;
        const char* expected;
    } cases[] = {
        {0, "0 (OK)"},
        {139, "139 (WARNING) %1:name %2:7"},
        {-954, "-954 (CORVALDEN_DATABASE_NOT_FOUND) %1:name %2:7"},
        {-956, "-956 (SYNC_INFO_INVALID) %1:name %2:7"},
        {-1305, "-1305 (TESSARO_COMMUNICATIONS_ERROR) %1:name %2:7"},
        {-1053, "-1053 (ERROR) %1:name %2:7"},
    };
    for (const Case& c : cases) {
        CVError block;
        if (c.code == 0) {
            block.Format(0, "");
        } else {
            block.Format(c.code, "sd", "name", 7);
        }
        char text[100];
        size_t needed = cvErrorGetString(&block, text, sizeof text);
        EXPECT_STREQ(text, c.expected);
        EXPECT_EQ(needed, std::strlen(c.expected) + 1);
    }
}

TEST(CVErrorBlockTest, TextFormIntoOneByteStillReportsFullSize) {
    CVError block;
    block.Format(-1002, "s", "cache_sizee");
    char one[1] = {'z'};
    size_t needed = cvErrorGetString(&block, one, 1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(needed, std::strlen("-1002 (ERROR) %1:cache_sizee") + 1);
    // A null buffer with size 0 is the way to ask for the size before allocating.
    EXPECT_EQ(cvErrorGetString(&block, nullptr, 0), needed);
}

TEST(CVErrorBlockTest, ParametersTextStopsAtFirstThatDoesNotFit) {
    CVContext ctx;
    ctx.Init();
    CVError block;
    block.Format(-1053, "sss", "ab", "cdef", "g");
    // cvErrorParametersText reads from the context, so the block has to be copied there first.
    block.CopyToContext(&ctx);
    char buffer[16];
    EXPECT_EQ(cvErrorParametersText(&ctx, buffer, sizeof buffer), 9u);
    EXPECT_STREQ(buffer, "ab,cdef,g");
    char small[7];
    // "ab,cdef" with its terminator needs 8 bytes and only 7 are there, so the text ends after
    // "ab". "g" is not tried, although it would fit. Unlike cvErrorGetString, the result is the
    // length actually written, without the terminator.
    EXPECT_EQ(cvErrorParametersText(&ctx, small, sizeof small), 2u);
    EXPECT_STREQ(small, "ab");
}

using CVErrorPostTest = EngineRequestTest;

TEST_F(CVErrorPostTest, SecondErrorKeepsTheFirst) {
    cvSetErrorText(-1002, "first");
    cvSetErrorText(-95, "second");
    EXPECT_EQ(ctx_.sqlcode, -1002);
    EXPECT_EQ(errorText(), "-1002 (ERROR) %1:first");
    EXPECT_EQ(cvSavedErrorCode(), -1002);
}

TEST_F(CVErrorPostTest, WarningNeverReplacesErrorOrItsPosition) {
    cvSetErrorText(-95, "bad");
    ctx_.SetErrorPosition(17);
    cvSetErrorText(139, "dup");
    EXPECT_EQ(ctx_.sqlcode, -95);
    EXPECT_EQ(ctx_.ErrorPosition(), 17);
}

TEST_F(CVErrorPostTest, WarningReplacesWarningButKeepsPosition) {
    ctx_.SetErrorPosition(5);
    cvSetErrorText(139, "one");
    EXPECT_EQ(ctx_.ErrorPosition(), 5);
    cvSetErrorText(143, "two");
    EXPECT_EQ(ctx_.sqlcode, 143);
    EXPECT_EQ(ctx_.ErrorPosition(), 5);
    // Warnings do not count as a saved error, so the saved code is still 0 after two of them.
    EXPECT_EQ(cvSavedErrorCode(), 0);
    cvSetError(-78);
    EXPECT_EQ(ctx_.sqlcode, -78);
    // The error shows in ctx_ only until the flush, which puts the warning 143 back.
    cvErrorFlushPending();
    EXPECT_EQ(ctx_.sqlcode, 143);
}

// During recovery the order is reversed: the failure of the undo matters more than the statement's
// error, so -305 replaces -1002 and is recorded in db as its first failure. The parameter 200020
// is 200000 plus the 20 passed in.
TEST_F(CVErrorPostTest, InRecoveryTheNewErrorBecomesTheRecordedFailure) {
    CVDbState db;
    useDatabase(&db);
    cvSetErrorText(-1002, "statement");
    cvDbRecoveryEnter();
    cvReportStorageError(20);  // undo fails
    EXPECT_EQ(ctx_.sqlcode, -305);
    EXPECT_EQ(errorText(), "-305 (ERROR) %1:200020");
    ASSERT_EQ(db.failureRecorded, 1);
    EXPECT_EQ(db.firstFailure.sqlcode, -305);
    cvSetError(-78);  // once recorded, nothing replaces it
    EXPECT_EQ(ctx_.sqlcode, -305);
    cvDbRecoveryLeave();

    // A later request on the failed database reports the failure instead of running.
    cvEngineLeave();
    cvEngineEnter(&ctx_);
    useDatabase(&db);
    // Entering a request on the failed database does not by itself set an error;
    // cvErrorReportDbFailure copies the recorded failure into the context.
    EXPECT_EQ(ctx_.sqlcode, 0);
    cvErrorReportDbFailure();
    EXPECT_EQ(ctx_.sqlcode, -305);
    EXPECT_EQ(cvSavedErrorCode(), -305);
}

TEST_F(CVErrorPostTest, InRecoveryAWarningStillNeverReplacesAnError) {
    CVDbState db;
    useDatabase(&db);
    cvDbRecoveryEnter();
    cvSetErrorText(-1002, "first");
    cvDbRecoveryLeave();
    db.failureRecorded = 0;  // forget the failure, so only the warning rule is at stake
    db.damaged = 1;
    cvSetErrorText(139, "warn");
    EXPECT_EQ(ctx_.sqlcode, -1002);
    EXPECT_EQ(cvSavedErrorCode(), -1002);
}

TEST_F(CVErrorPostTest, WithoutRecoveryAnErrorIsNotRecordedAsFailure) {
    CVDbState db;
    useDatabase(&db);
    cvSetErrorText(-1002, "x");
    EXPECT_EQ(db.failureRecorded, 0);
    // Posting alone leaves the database unmarked. This call marks it damaged and records the
    // current error as its first failure.
    cvDbSaveFirstError();
    EXPECT_EQ(db.damaged, 1);
    EXPECT_EQ(db.failureRecorded, 1);
    EXPECT_EQ(db.firstFailure.sqlcode, -1002);
}

TEST_F(CVErrorPostTest, SaveAndRestoreKeepTheFirstErrorAcrossCleanUp) {
    cvSetErrorText(-840, "k");
    uint8_t countBefore = cvCurrent().errorCount;
    cvErrorSave();
    // Saving also clears the context, so the clean-up starts without an error and can post its
    // own. Restoring then discards that one in favour of -840.
    EXPECT_EQ(ctx_.sqlcode, 0);
    cvSetErrorInt(-305, 200021);  // clean-up fails too
    cvErrorRestore();
    EXPECT_EQ(ctx_.sqlcode, -840);
    EXPECT_EQ(cvSavedErrorCode(), -840);
    // The count is not rolled back by the restore, so a caller can still tell that something was
    // posted. Testing for inequality also holds when the 8-bit count wraps.
    EXPECT_NE(cvCurrent().errorCount, countBefore);
}

// Each note compares the current error with the worst so far. -108 beats the warning and is kept;
// the later -305 only ties with it at level 2, so the earlier one stays and is what the final
// apply posts.
TEST_F(CVErrorPostTest, WorstErrorAcrossClosingsWins) {
    CVDbState damaged;
    CVErrorWorst worst;
    cvErrorWorstInit(&worst);
    cvSetErrorText(139, "warn");
    cvErrorWorstNote(&worst);
    cvSetErrorText(-108, "plain");
    cvErrorWorstNote(&worst);
    EXPECT_EQ(ctx_.sqlcode, 139);  // reverted for the next closing
    ctx_.ClearError();
    useDatabase(&damaged);
    damaged.damaged = 1;
    damaged.failureRecorded = 1;  // recorded: rated 2, not worse than the kept error
    cvSetErrorText(-305, "late");
    cvErrorWorstNote(&worst);
    // Detaching the database and clearing the context leaves the record in worst as the only
    // source for the code checked below.
    useDatabase(nullptr);
    ctx_.ClearError();
    cvErrorWorstApply(&worst);
    EXPECT_EQ(worst.level, 2);
    EXPECT_EQ(ctx_.sqlcode, -108);
    EXPECT_EQ(cvSavedErrorCode(), -108);
}

TEST_F(CVErrorPostTest, InternalErrorReachesTheFatalHandler) {
    cvSetErrorText(-1002, "pending");
    try {
        // The fixture's fatal handler throws, which is what brings control back here. The text
        // carries 100000 + 7 and code -301; the pending -1002 does not appear in it.
        cvInternalError(7);
        FAIL() << "cvInternalError returned";
    } catch (const CVFatalReached& fatal) {
        EXPECT_STREQ(fatal.what(), "FATAL ERROR: SQLCODE=-301 [100007]");
    }
}

TEST_F(CVErrorPostTest, ApiEntriesPostIntoTheirContext) {
    CVContext other;
    other.Init();
    other.SetConnectionSlot(kCVNoConnectionSlot);
    cvApiPostError(&other, -108, "d", 3);
    EXPECT_EQ(other.sqlcode, -108);
    EXPECT_EQ(ctx_.sqlcode, 0);
    // The entry switches to the caller's context for the posting and must switch back, or the
    // surrounding request would go on writing into other.
    EXPECT_EQ(cvCurrent().context, &ctx_);
}

// Uses no fixture, so no request is active and the test has to set up and take down the engine
// mutex itself.
TEST(CVErrorApiTest, ApiEntryOutsideAnyRequestStartsOne) {
    CVContext ctx;
    ctx.Init();
    ctx.SetConnectionSlot(kCVNoConnectionSlot);
    ASSERT_EQ(cvEngineInitMutex(&ctx), 1);
    cvEngineMutexUnlock();
    ctx.sqlcode = -1;  // stale error of an earlier call
    cvApiSetError(&ctx, -108);
    EXPECT_EQ(ctx.sqlcode, -108);
    // The request that the call started has also been ended, so nesting is back to 0.
    EXPECT_EQ(cvCurrent().nestingCount, 0);
    // The context is unregistered from within a request, and afterwards the global mutex is gone,
    // so later tests start from a clean engine.
    cvEngineEnter(&ctx);
    cvUnregisterContext();
    EXPECT_EQ(cvEngineGlobals().engineMutex, nullptr);
}

}  // namespace
