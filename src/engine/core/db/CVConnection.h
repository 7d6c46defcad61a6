// Engine registration, connections and database start/stop. The engine serves at most 16 connections and
// 8 running databases; a database starts with its first connection (or its creation) and stops as soon as
// no connection uses it. Each connection owns one of the 14 transaction slots of its database.
//
// Every entry takes the engine mutex (except those marked "mutex held") and posts into the caller's
// context; failures return 254, false or nothing.
#pragma once

#include <cstdint>

#include "engine/core/CVError.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDatabase.h"

constexpr uint8_t kCVMaxConnectionsPerDatabase = 14;

// Registers ctx (a context registered twice counts twice). False with sqlcode -78.
bool cvRegisterContext(CVContext* ctx);
// Installs the values layer's long-value streams over the current database (cvRegisterContext does it).
void cvInstallLongValueStreams();
// Closes every connection of ctx, stops databases without connections, drops one registration.
int cvShutdownEngine(CVContext* ctx);
// Opens a connection: the slot (0-15), or 254 with the error in ctx. user, password and name, when given,
// replace UID, PWD and CON.
uint8_t cvConnect(CVContext* ctx, const char* parameters, const char* user, const char* password,
                  const char* connectionName);
// Creates (or unpacks with deploy_file) a database and opens a connection on it. True with a connection.
bool cvCreateDatabase(CVContext* ctx, const char* parameters, const char* creationParameters, bool* created);
void cvDisconnect(CVContext* ctx, uint8_t slot);
// ctx's slot with that connection name (or ctx's own slot without a name); -108 when there is none.
bool cvGetConnectionSlot(CVContext* ctx, const char* name, uint8_t* slot);
bool cvConnectionSlotOf(CVContext* ctx, const char* name, uint8_t* slot);  // mutex held
// Mutex held: at the start of a request on a connection. True when no error was posted. Inline: every
// request asks; only a database that recorded a failure has one to report.
inline bool cvCheckConnection() {
    const CVCurrent& c = cvCurrent();
    if (c.transactionSlot == kCVNoTransactionSlot || !c.database) {
        cvSetError(kCVErrConnectionNotFound);
        return false;
    }
    if (c.database->failureRecorded)
        cvErrorReportDbFailure();
    return !errorSet();
}
bool cvEnterSystemSlot(CVContext* ctx, uint8_t* previousSlot);  // mutex held; -1110 when busy
void cvLeaveSystemSlot(CVContext* ctx, uint8_t previousSlot);   // mutex held
void cvEndTransaction(CVContext* ctx, int level);               // mutex held
void cvPurgeCommittedEntry(CVContext* ctx);
// Connection slots in use on ctx's database.
int cvCountConnections(CVContext* ctx);
// Connection slots in use on db (mutex held).
int cvCountConnectionsOn(CVDatabase* db);
// The running database of a slot (mutex held; tests and tools).
CVDatabase* cvDatabaseOfSlot(uint8_t slot);
void cvInitHook();
void cvFiniHook();
// Runs f on ctx's connection as one request: enters the engine, checks the connection, runs, ends the
// statement. Returns ctx's sqlcode afterwards.
template <typename F>
int32_t cvOnConnection(CVContext* ctx, F f) {
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        f();
    }
    cvEngineLeave();
    return ctx->sqlcode;
}
