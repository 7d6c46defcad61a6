/*
 * Adds rows to the appids table and clears them by data store type, through two prepared
 * statements that stay cached between calls. A call that touches the table takes the store lock,
 * opens the database, registers the finalizer, then prepares, binds and steps. It leaves at the
 * first step that fails, with that step's own code. FinalizeAppIdStatements takes the same lock,
 * so a statement is not dropped while an insert or delete is using it.
 */
#include "messaging/pim/store/AppIdTable.h"

#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/StoreReport.h"

namespace {

// Null until the first call that needs the statement; read and changed only under the store lock.
sqlite3_stmt* g_pInsertAppIdStatement = nullptr;
sqlite3_stmt* g_pDeleteAppIdsStatement = nullptr;

// Runs before each prepare, so a cached statement does not exist without its finalizer being
// registered.
void registerFinalizer() {
    RegisterStoreStatementFinalizerOnce<&FinalizeAppIdStatements>();
}

}  // namespace

ETINT32 InsertAppId(ETINT32 dsType, ETINT32 dsRecId, const char* appId) {
    csLock lock(&DbCriticalSection(), "InsertAppId");
    if (appId == nullptr) {
        ClientLogPrintf(kClientLogStoreMask, "InsertAppId, iDSType=%d, lDSRecId=%d, pcAppId=NULL", dsType, dsRecId);
    } else {
        ClientLogPrintf(kClientLogStoreMask, "InsertAppId, iDSType=%d, lDSRecId=%d, pcAppId=%s", dsType, dsRecId,
                        appId);
        ETINT32 rc = OpenDb();
        if (rc != kStoreSuccess) {
            LogExecutionCode("InsertAppId - OpenDb error.", rc);
            return rc;
        }
        registerFinalizer();
        int sqlRc =
            PrepareCached(g_pInsertAppIdStatement, "INSERT INTO appids (DSType, DSRecId, AppId)\tVALUES(?, ?, ?)");
        if (sqlRc != SQLITE_OK) {
            LogSqliteError("InsertAppId - sqlite3_prepare_v2 error.", sqlRc);
            return sqlRc;
        }
        // Declared once the prepare has succeeded, so the bind and step returns below all leave
        // through its destructor.
        SQLiteStatementCleaner cleaner(g_pInsertAppIdStatement);
        rc = SqlBindInt(g_pInsertAppIdStatement, 1, dsType);
        if (rc == kStoreSuccess)
            rc = SqlBindInt(g_pInsertAppIdStatement, 2, dsRecId);
        if (rc != kStoreSuccess) {
            LogExecutionCode("InsertAppId - SqlBindInt error.", rc);
            return rc;
        }
        rc = SqlBindText(g_pInsertAppIdStatement, 3, appId);
        if (rc != kStoreSuccess) {
            LogExecutionCode("InsertAppId - SqlBindText error.", rc);
            return rc;
        }
        // An INSERT gives no rows, so SQLITE_DONE is the one good outcome. Any other code goes to
        // the caller as SQLite gave it.
        sqlRc = sqlite3_step(g_pInsertAppIdStatement);
        if (sqlRc != SQLITE_DONE) {
            LogSqliteError("InsertAppId - sqlite3_step error.", sqlRc);
            return sqlRc;
        }
    }
    ClientLogPrintf(kClientLogStoreMask, "InsertAppId, returning %d", 0);
    return kStoreSuccess;
}

ETINT32 DeleteAllAppIdsForDatastore(ETINT32 dsType) {
    csLock lock(&DbCriticalSection(), "DeleteAllAppIdsForDatastore");
    ClientLogPrintf(kClientLogStoreMask, "DeleteAllAppIdsForDatastore, DSType = %d", dsType);
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode("DeleteAllAppIdsForDatastore - OpenCalendarDb error.", rc);
        return rc;
    }
    registerFinalizer();
    int sqlRc = PrepareCached(g_pDeleteAppIdsStatement, "DELETE FROM appids WHERE DSType = ?");
    if (sqlRc != SQLITE_OK) {
        LogSqliteError("DeleteAllAppIdsForDatastore - sqlite3_prepare_v2 error.", sqlRc);
        return sqlRc;
    }
    SQLiteStatementCleaner cleaner(g_pDeleteAppIdsStatement);
    rc = SqlBindInt(g_pDeleteAppIdsStatement, 1, dsType);
    if (rc != kStoreSuccess) {
        LogExecutionCode("DeleteAllAppIdsForDatastore - SqlBindInt error.", rc);
        return rc;
    }
    // One step carries out the whole DELETE, however many rows match.
    sqlRc = sqlite3_step(g_pDeleteAppIdsStatement);
    if (sqlRc != SQLITE_DONE) {
        LogSqliteError("DeleteAllAppIdsForDatastore - sqlite3_step error.", sqlRc);
        return sqlRc;
    }
    ClientLogPrintf(kClientLogStoreMask, "DeleteAllAppIdsForDatastore, returning %d", 0);
    return kStoreSuccess;
}

// A further cached statement in this file needs its own line here.
void FinalizeAppIdStatements() {
    csLock lock(&DbCriticalSection(), "FinalizeAppIdStatements");
    DropCached(g_pInsertAppIdStatement);
    DropCached(g_pDeleteAppIdsStatement);
}
