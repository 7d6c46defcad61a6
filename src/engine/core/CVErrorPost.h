// Posting errors into the current request, the failure state of the current database and the fatal path.
//
// Rules, applied by cvPostError (every setter ends there):
//  - an error never replaces an earlier error of the same request, except while the current database is in
//    recovery or damaged and has not yet recorded its failure: then the new error replaces the one posted in
//    this request and becomes the database's recorded failure;
//  - a warning replaces a warning or success but never an error, and never changes the error position.
// All functions here act on cvCurrent() and need the engine mutex, except the cvApi* entries, which take it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"

// Setters: no parameters / parameters from a format (letters as CVError::Build).
void cvSetError(int32_t code);
void cvSetErrorFmt(int32_t code, const char* format, ...);
void cvSetErrorV(int32_t code, const char* format, va_list args);
// Fixed formats: "S", "s", "SS", "ss", "d", "dd", "dS", "ssu". A length of -1 means NUL-terminated.
void cvSetErrorCounted(int32_t code, const char* text, int length);
void cvSetErrorText(int32_t code, const char* text);
void cvSetErrorCounted2(int32_t code, const char* text1, int length1, const char* text2, int length2);
void cvSetErrorText2(int32_t code, const char* text1, const char* text2);
void cvSetErrorInt(int32_t code, int value);
void cvSetErrorInt2(int32_t code, int value1, int value2);
void cvSetErrorIntCounted(int32_t code, int value, const char* text, int length);
void cvSetErrorText2Uint(int32_t code, const char* text1, const char* text2, unsigned value);
// Posts a built block; returns 0.
int cvPostError(const CVError* block);

// Entries of the programming interface: take the engine mutex themselves and post into ctx. When no request
// is running this starts one (ctx's earlier error is cleared first); inside a request ctx is made current
// for the duration of the post.
void cvApiSetError(CVContext* ctx, int32_t code);
void cvApiPostError(CVContext* ctx, int32_t code, const char* format, ...);
void cvApiPostErrorV(CVContext* ctx, int32_t code, const char* format, va_list args);

// sqlcode of the current context; sqlcode when an error was posted in this request, else 0.
// Inline: every request asks both, often several times.
[[nodiscard]] inline int32_t cvCurrentSqlCode() {
    const CVContext* ctx = cvCurrent().context;
    return ctx ? ctx->sqlcode : 0;
}
// Whether an error is posted in the current context (a negative sqlcode).
inline bool errorSet() {
    return cvCurrentSqlCode() < 0;
}
[[nodiscard]] inline int32_t cvSavedErrorCode() {
    const CVCurrent& current = cvCurrent();
    return current.errorPosted && current.context ? current.context->sqlcode : 0;
}
// Reverts an error posted in this request: the previous error goes back into the context, flag cleared.
void cvErrorFlushPending();

// Keep the first error across clean-up: on failure cvErrorSave, run the clean-up (which may post), then
// cvErrorRestore. cvErrorRestoreIfSaved reverts a posted error unless the database recorded a failure.
void cvErrorSave();
void cvErrorRestore();
void cvErrorRestoreIfSaved();

// Worst error across several closings (a context closing all its connections).
struct CVErrorWorst {
    CVError block;
    int level = 0;  // 0 none, 1 warning, 2 error, 3 error of a database in recovery without a recorded failure
};
void cvErrorWorstInit(CVErrorWorst* tracker);
// Rates the context's error, keeps it when strictly worse, then reverts a posted error.
void cvErrorWorstNote(CVErrorWorst* tracker);
// Puts the kept block back into the context (an error sets the posted flag and counts).
void cvErrorWorstApply(CVErrorWorst* tracker);

// Failure state of the current database (each does nothing without a current database).
void cvDbRecoveryEnter();
void cvDbRecoveryLeave();
void cvDbMarkDamaged();
// Marks damaged and records the context's error as the failure if none is recorded yet.
void cvDbSaveFirstError();
// At the start of a request on a connection: a clean context of a failed database gets the failure.
void cvErrorReportDbFailure();
void cvErrorRecordDbFailure();
// cvDbMarkDamaged, then -305 with the parameter reason + 200000.
void cvReportStorageError(int reason);

// The fatal path. The handler receives "FATAL ERROR: SQLCODE=<code> [<parameters>]" (at most 120 bytes). The
// default writes it and "\n" to standard error, flushes and aborts. A handler that returns is followed by
// abort(); tests install one that throws or jumps away. Returns the previous handler; null restores the
// default. Any thread may install a handler, but not while engine work runs.
using CVFatalHandler = void (*)(const char* text);
CVFatalHandler cvSetFatalHandler(CVFatalHandler handler);
[[noreturn]] void cvFatalError();
// Reverts an error posted in this request, posts -301 with code + 100000, then cvFatalError.
[[noreturn]] void cvInternalError(int code);
