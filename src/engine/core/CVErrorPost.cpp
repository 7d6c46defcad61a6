/*
 * Decides whether a new error or warning may replace the one in the current context, and keeps
 * what is needed to take it back. The setters build a block and hand it to cvPostError, which
 * saves the replaced block in previousError, copies the new one in and lets a failing database
 * record its first failure. Other functions revert a post, carry an error across clean-up or
 * several closings, or end the process through a replaceable handler. They share the state behind
 * cvCurrent(), where errorPosted marks an error that can be reverted and failurePosted one that
 * also became the database's failure.
 */
#include "engine/core/CVErrorPost.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/CVTextBuilder.h"

namespace {

// The flush comes before abort(), which need not write out buffered streams.
void defaultFatalHandler(const char* text) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::abort();
}

CVFatalHandler gFatalHandler = defaultFatalHandler;

// Puts the previous error back into the context and forgets that an error was posted.
void revertPosted(CVCurrent& current) {
    if (current.context) {
        current.previousError.CopyToContext(current.context);
    }
    current.errorPosted = 0;
    current.failurePosted = 0;
}

// Turns the arguments of the fixed setters into a va_list. The compiler does not check them
// against the letters, so count, order and types must match: "S" takes a pointer and then an int
// length.
void postFormat(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    cvSetErrorV(code, format, args);
    va_end(args);
}

}  // namespace

int cvPostError(const CVError* block) {
    CVCurrent& current = cvCurrent();
    CVContext* ctx = current.context;
    if (!ctx) {
        return 0;
    }
    CVDbState* db = current.database;
    if (ctx->sqlcode < 0) {
        // Only an error of a database in recovery (or damaged) that has not recorded its failure replaces
        // an earlier error; a warning never does, not even then.
        if (block->sqlcode >= 0 || !db || !db->InRecoveryOrDamaged() || db->failureRecorded) {
            return 0;
        }
        // Reverting first makes previousError below hold the state from before the replaced error.
        // With the context at 0, a posted -78 and then a -305 that may replace it, a later revert
        // leads back to 0, not to -78.
        if (current.errorPosted) {
            revertPosted(current);
        }
    }
    // The snapshot must precede the copy, which overwrites the context it is taken from.
    current.previousError.CopyFromContext(ctx);
    block->CopyToContext(ctx);
    if (block->sqlcode < 0) {
        current.errorPosted = 1;
        ++current.errorCount;
    } else {
        // The copy replaced the whole block, so a warning puts the earlier error position back
        // from the snapshot.
        ctx->SetErrorPosition(current.previousError.errorPosition);
    }
    // Runs last because it tests errorPosted and copies the failure out of the context, both set
    // just above.
    cvErrorRecordDbFailure();
    return 0;
}

void cvSetError(int32_t code) {
    // What Build makes of a format without parameters (a fetch past the last row posts one per query).
    CVError block;
    block.sqlcode = code;
    cvPostError(&block);
}

void cvSetErrorFmt(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    cvSetErrorV(code, format, args);
    va_end(args);
}

void cvSetErrorV(int32_t code, const char* format, va_list args) {
    CVError block;
    block.Build(code, format, args);
    cvPostError(&block);
}

void cvSetErrorCounted(int32_t code, const char* text, int length) {
    postFormat(code, "S", text, length);
}
void cvSetErrorText(int32_t code, const char* text) {
    postFormat(code, "s", text);
}
void cvSetErrorCounted2(int32_t code, const char* text1, int length1, const char* text2, int length2) {
    postFormat(code, "SS", text1, length1, text2, length2);
}
void cvSetErrorText2(int32_t code, const char* text1, const char* text2) {
    postFormat(code, "ss", text1, text2);
}
void cvSetErrorInt(int32_t code, int value) {
    postFormat(code, "d", value);
}
void cvSetErrorInt2(int32_t code, int value1, int value2) {
    postFormat(code, "dd", value1, value2);
}
void cvSetErrorIntCounted(int32_t code, int value, const char* text, int length) {
    postFormat(code, "dS", value, text, length);
}
void cvSetErrorText2Uint(int32_t code, const char* text1, const char* text2, unsigned value) {
    postFormat(code, "ssu", text1, text2, value);
}

void cvApiPostErrorV(CVContext* ctx, int32_t code, const char* format, va_list args) {
    CVError block;
    block.Build(code, format, args);
    CVEngineGlobals& globals = cvEngineGlobals();
    // The spin lock covers only the look at engineMutex. It is released before CVEngineRequest,
    // since it must not be held while waiting for the engine mutex.
    cvSpinLock();
    bool registered = globals.engineMutex != nullptr;
    cvSpinUnlock();
    if (!registered) {
        // No engine yet: the block rules still hold for the lone context.
        if (ctx->sqlcode < 0) {
            return;
        }
        // Read before the copy overwrites it; a code of 0 or above gets it back, as in
        // cvPostError.
        int32_t position = ctx->ErrorPosition();
        block.CopyToContext(ctx);
        if (code >= 0) {
            ctx->SetErrorPosition(position);
        }
        return;
    }
    CVEngineRequest request(ctx);
    CVCurrent& current = cvCurrent();
    // Inside a running request the current context may be another one, so it is put back after the
    // post.
    CVContext* outer = current.context;
    current.context = ctx;
    cvPostError(&block);
    current.context = outer;
}

void cvApiPostError(CVContext* ctx, int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    cvApiPostErrorV(ctx, code, format, args);
    va_end(args);
}

void cvApiSetError(CVContext* ctx, int32_t code) {
    cvApiPostError(ctx, code, "");
}

void cvErrorFlushPending() {
    CVCurrent& current = cvCurrent();
    if (current.errorPosted) {
        // The work the error would have failed went on without it (a read that took a clean frame when a
        // write-back found no room): the database is not failed by an error taken back.
        if (current.failurePosted && current.database) {
            // Must come before revertPosted, which clears failurePosted. Only a failure recorded
            // by the post itself is forgotten; one recorded earlier stays.
            current.database->failureRecorded = 0;
            current.database->firstFailure = CVError{};
        }
        revertPosted(current);
    }
}

// Copies the error aside, then reverts it so that errors posted by the clean-up are not refused
// because of it. When the database has recorded a failure, the error stays in the context.
void cvErrorSave() {
    CVCurrent& current = cvCurrent();
    current.savedFlag = 1;
    if (current.context) {
        current.savedError.CopyFromContext(current.context);
    }
    cvErrorRestoreIfSaved();
}

void cvErrorRestoreIfSaved() {
    CVCurrent& current = cvCurrent();
    if (current.database && current.database->failureRecorded) {
        return;
    }
    if (current.errorPosted) {
        revertPosted(current);
    }
}

// Copies the saved block straight into the context, over whatever the clean-up posted, without the
// rules of cvPostError. A recorded database failure takes precedence and leaves the context as it
// is.
void cvErrorRestore() {
    CVCurrent& current = cvCurrent();
    current.savedFlag = 0;
    if (current.database && current.database->failureRecorded) {
        return;
    }
    if (current.context) {
        current.savedError.CopyToContext(current.context);
    }
    current.errorPosted = 1;
    ++current.errorCount;
}

void cvErrorWorstInit(CVErrorWorst* tracker) {
    *tracker = CVErrorWorst{};
}

void cvErrorWorstNote(CVErrorWorst* tracker) {
    CVCurrent& current = cvCurrent();
    CVContext* ctx = current.context;
    if (!ctx) {
        return;
    }
    int level = 0;
    if (ctx->sqlcode > 0) {
        level = 1;
    } else if (ctx->sqlcode < 0) {
        CVDbState* db = current.database;
        level = db && db->InRecoveryOrDamaged() && !db->failureRecorded ? 3 : 2;
    }
    // The strict comparison keeps the first of equals: a warning, then -305, then -78, the errors
    // both at level 2, ends with -305 kept.
    if (level > tracker->level) {
        tracker->block.CopyFromContext(ctx);
        tracker->level = level;
    }
    // Without the revert, this error would normally keep the next closing from posting its own.
    if (current.errorPosted) {
        revertPosted(current);
    }
}

// Level 0 means nothing was noted, and the context is left untouched. Otherwise the block is
// copied in directly, replacing even an error already there.
void cvErrorWorstApply(CVErrorWorst* tracker) {
    CVCurrent& current = cvCurrent();
    if (tracker->level == 0 || !current.context) {
        return;
    }
    tracker->block.CopyToContext(current.context);
    if (tracker->block.sqlcode < 0) {
        current.errorPosted = 1;
        ++current.errorCount;
    }
}

void cvDbRecoveryEnter() {
    if (CVDbState* db = cvCurrent().database) {
        ++db->recoveryDepth;
    }
}

// Calls nest, so two enters need two leaves. A leave at depth 0 does nothing, which keeps the
// count from dropping below zero.
void cvDbRecoveryLeave() {
    CVDbState* db = cvCurrent().database;
    if (db && db->recoveryDepth > 0) {
        --db->recoveryDepth;
    }
}

void cvDbMarkDamaged() {
    if (CVDbState* db = cvCurrent().database) {
        db->damaged = 1;
    }
}

// Does not depend on errorPosted and does not set failurePosted, unlike cvErrorRecordDbFailure, so
// the failure is not tied to a post that may be reverted.
void cvDbSaveFirstError() {
    CVCurrent& current = cvCurrent();
    CVDbState* db = current.database;
    if (!db) {
        return;
    }
    db->damaged = 1;
    if (!db->failureRecorded && current.context) {
        db->failureRecorded = 1;
        db->firstFailure.CopyFromContext(current.context);
    }
}

// An error already in the context wins over the recorded failure, while a warning is overwritten
// by it.
void cvErrorReportDbFailure() {
    CVCurrent& current = cvCurrent();
    CVDbState* db = current.database;
    CVContext* ctx = current.context;
    if (!db || !ctx || !db->failureRecorded || ctx->sqlcode < 0) {
        return;
    }
    db->firstFailure.CopyToContext(ctx);
    current.errorPosted = 1;
    ++current.errorCount;
}

// Records only the first failure; later errors leave it alone. Setting failurePosted lets
// cvErrorFlushPending undo the record together with the post.
void cvErrorRecordDbFailure() {
    CVCurrent& current = cvCurrent();
    CVDbState* db = current.database;
    if (current.errorPosted && db && db->InRecoveryOrDamaged() && !db->failureRecorded && current.context) {
        db->failureRecorded = 1;
        db->firstFailure.CopyFromContext(current.context);
        current.failurePosted = 1;
    }
}

// The mark must come first: cvPostError then sees a damaged database, so -305 can replace an
// earlier error and become the recorded failure. Reason 7 is reported as 200007.
void cvReportStorageError(int reason) {
    cvDbMarkDamaged();
    cvSetErrorInt(kCVErrStorage, reason + kCVStorageReasonBase);
}

// The default handler is reported as null, so passing the result back in later reinstates
// whichever handler was there.
CVFatalHandler cvSetFatalHandler(CVFatalHandler handler) {
    CVFatalHandler previous = gFatalHandler;
    gFatalHandler = handler ? handler : defaultFatalHandler;
    return previous == defaultFatalHandler ? nullptr : previous;
}

void cvFatalError() {
    char parameters[80];
    char text[120];
    CVContext* ctx = cvCurrent().context;
    // Starts empty so that without a context the text is still well formed: "FATAL ERROR:
    // SQLCODE=0 []".
    parameters[0] = '\0';
    if (ctx) {
        cvErrorParametersText(ctx, parameters, sizeof parameters);
    }
    CVTextBuilder builder;
    builder.Init(text, sizeof text);
    builder.AppendFormat("FATAL ERROR: SQLCODE=%d [%s]", ctx ? ctx->sqlcode : 0, parameters);
    gFatalHandler(text);
    std::abort();
}

void cvInternalError(int code) {
    // An error posted earlier in this request would otherwise make cvPostError refuse the -301,
    // and the fatal text would show the old code. Code 12 is reported as 100012.
    cvErrorFlushPending();
    cvSetErrorInt(kCVErrInternal, code + kCVInternalReasonBase);
    cvFatalError();
}
