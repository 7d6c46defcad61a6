#include "messaging/pim/store/ClientQueueTable.h"

#include <cstdint>
#include <cstdlib>

#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/StoreReport.h"

namespace {

// Column positions of "SELECT *" rows.
enum RequestColumn {
    kRequestIdColumn = 0,
    kTimeoutColumn = 2,
    kObjectNameColumn = 3,
    kMethodNameColumn = 4,
    kRequestParamCountColumn = 5,
    kRetryCounterColumn = 6,
    kResponseNameColumn = 7,
    kReqDataColumn = 8,
};
enum ResponseColumn { kReqIdForRespColumn = 2, kResponseParamCountColumn = 3, kRespDataColumn = 4 };

sqlite3_stmt* g_pReadNextQDCARequestStatement = nullptr;
sqlite3_stmt* g_pReadQDCARequestCountStatement = nullptr;
sqlite3_stmt* g_pInsertQDCARequestStatement = nullptr;
sqlite3_stmt* g_pIncrementRetryCounterStatement = nullptr;
sqlite3_stmt* g_pDeleteQDCARequestStatement = nullptr;
sqlite3_stmt* g_pDeleteAllQDCARequestsStatement = nullptr;
sqlite3_stmt* g_pIsQDCAResponseInDBStatement = nullptr;
sqlite3_stmt* g_pReadQDCAResponseParamCountStatement = nullptr;
sqlite3_stmt* g_pReadQDCAResponseStatement = nullptr;
sqlite3_stmt* g_pAddQDCAResponseStatement = nullptr;
sqlite3_stmt* g_pDeleteAllQDCAResponsesStatement = nullptr;

void registerClientQueueFinalizer() {
    RegisterStoreStatementFinalizerOnce<&FinalizeClientQueueStatements>();
}

// OpenDb and the cached statement (SQLite-error reporting). SQLITE_OK, or the code to return.
ETINT32 openAndPrepare(sqlite3_stmt*& slot, const char* sql, const char* openText, const char* prepareText) {
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode(openText, rc);
        return rc;
    }
    registerClientQueueFinalizer();
    const int sqlRc = PrepareCached(slot, sql);
    if (sqlRc != SQLITE_OK) {
        LogSqliteError(prepareText, sqlRc);
        return sqlRc;
    }
    return SQLITE_OK;
}

// A byte column as the records keep it: a heap copy, or null with length 0. False when memory ran out.
bool copyBytes(sqlite3_stmt* statement, int column, UI8** data, ETINT32* length) {
    int32_t bytes = 0;
    *data = static_cast<UI8*>(CopyColumnBlob(statement, column, &bytes));
    if (*data == nullptr && bytes > 0)
        return false;
    *length = *data != nullptr ? bytes : 0;
    return true;
}

// A parameter count read back is what the caller sizes its parameter list by: it must be a whole number from 0
// to INT32_MAX, or the row is reported as damaged and not handed out.
bool countReadable(sqlite3_stmt* statement, int column, ETINT32 id) {
    const int type = sqlite3_column_type(statement, column);
    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
    if ((type == SQLITE_INTEGER || type == SQLITE_NULL) && value >= 0 && value <= INT32_MAX)
        return true;
    ClientLogPrintf(kClientLogStoreMask, "Queued row for request %d has an unusable parameter count; not read", id);
    return false;
}

ETINT32 CopyQDCARequest(sqlite3_stmt* pDbStatement, QDCARequestItem** out) {
    QDAssertFunc(pDbStatement != NULL);
    auto* item = static_cast<QDCARequestItem*>(std::calloc(1, sizeof(QDCARequestItem)));
    if (item == nullptr) {
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    item->lRequestId = sqlite3_column_int(pDbStatement, kRequestIdColumn);
    item->lTimeout = sqlite3_column_int(pDbStatement, kTimeoutColumn);
    item->pcObjectName = CopyColumnText(pDbStatement, kObjectNameColumn, 0);
    item->pcMethodName = CopyColumnText(pDbStatement, kMethodNameColumn, 0);
    item->lParamCount = sqlite3_column_int(pDbStatement, kRequestParamCountColumn);
    item->lRetryCounter = sqlite3_column_int(pDbStatement, kRetryCounterColumn);
    item->pcResponse = CopyColumnText(pDbStatement, kResponseNameColumn, 0);
    const bool bytes = copyBytes(pDbStatement, kReqDataColumn, &item->pReqData, &item->lReqDataLen);
    if (!bytes || item->pcObjectName == nullptr || item->pcMethodName == nullptr || item->pcResponse == nullptr) {
        FreeQDCARequestRecord(item, 1);
        return kStoreNoMemory;
    }
    if (!countReadable(pDbStatement, kRequestParamCountColumn, item->lRequestId)) {
        FreeQDCARequestRecord(item, 1);
        return kStoreFailure;
    }
    *out = item;
    return kStoreSuccess;
}

ETINT32 CopyQDCAResponse(sqlite3_stmt* pDbStatement, QDCAResponseItem** out) {
    QDAssertFunc(pDbStatement != NULL);
    auto* item = static_cast<QDCAResponseItem*>(std::calloc(1, sizeof(QDCAResponseItem)));
    if (item == nullptr) {
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    item->lRequestId = sqlite3_column_int(pDbStatement, kReqIdForRespColumn);
    item->lParamCount = sqlite3_column_int(pDbStatement, kResponseParamCountColumn);
    if (!copyBytes(pDbStatement, kRespDataColumn, &item->pRespData, &item->lRespDataLen)) {
        FreeQDCAResponseRecord(item, 1);
        return kStoreNoMemory;
    }
    if (!countReadable(pDbStatement, kResponseParamCountColumn, item->lRequestId)) {
        FreeQDCAResponseRecord(item, 1);
        return kStoreFailure;
    }
    *out = item;
    return kStoreSuccess;
}

// A byte count from a caller's record: a negative one is refused (SQLite would read up to a NUL).
bool validLength(const void* data, ETINT32 length) {
    return length >= 0 && (data != nullptr || length == 0);
}

}  // namespace

ETINT32 ReadNextQDCARequest(QDCARequestItem** request) {
    csLock lock(&DbCriticalSection(), "ReadNextQDCARequest");
    ClientLogPrintf(kClientLogStoreMask, "ReadNextQDCARequest");
    ETINT32 rc = openAndPrepare(
        g_pReadNextQDCARequestStatement, "SELECT * FROM qdcarequests ORDER BY QDCARequestId ASC LIMIT 1",
        "ReadNextQDCARequest - OpenQDCARequestDb error.", "ReadNextQDCARequest - sqlite3_prepare_v2 error.");
    if (rc != SQLITE_OK)
        return rc;
    SQLiteStatementCleaner cleaner(g_pReadNextQDCARequestStatement);
    const int sqlRc = sqlite3_step(g_pReadNextQDCARequestStatement);
    if (sqlRc == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (sqlRc != SQLITE_ROW) {
        LogSqliteError("g_pReadNextQDCARequestStatement - sqlite3_step error.", sqlRc);
        return sqlRc;
    }
    QDCARequestItem* item = nullptr;
    rc = CopyQDCARequest(g_pReadNextQDCARequestStatement, &item);
    if (item != nullptr) {
        ClientLogPrintf(kClientLogStoreMask, "ReadNextQDCARequest, returning %d , ReqID: %d", rc, item->lRequestId);
        if (request != nullptr)
            *request = item;
        else
            FreeQDCARequestRecord(item, 1);
    }
    return rc;
}

ETINT32 ReadQueuedRequestCount(ETINT32* count, const char* objectName, const char* methodName) {
    csLock lock(&DbCriticalSection(), "ReadQueuedRequestCount");
    ETINT32 rc = openAndPrepare(
        g_pReadQDCARequestCountStatement, "SELECT COUNT(*) FROM qdcarequests WHERE  ObjectName = ? AND MethodName = ?",
        "ReadQueuedRequestCount - OpenQDCARequestDb error.", "ReadQueuedRequestCount - sqlite3_prepare_v2 error.");
    if (rc != SQLITE_OK)
        return rc;
    SQLiteStatementCleaner cleaner(g_pReadQDCARequestCountStatement);
    rc = SqlBindText(g_pReadQDCARequestCountStatement, 1, objectName);
    if (rc == kStoreSuccess)
        rc = SqlBindText(g_pReadQDCARequestCountStatement, 2, methodName);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pReadQDCARequestCountStatement - SqlBindText error.", rc);
        return rc;
    }
    const int sqlRc = sqlite3_step(g_pReadQDCARequestCountStatement);
    if (sqlRc == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (sqlRc != SQLITE_ROW) {
        LogSqliteError("g_pReadQDCARequestCountStatement - sqlite3_step error.", sqlRc);
        return sqlRc;
    }
    const ETINT32 found = sqlite3_column_int(g_pReadQDCARequestCountStatement, 0);
    if (count != nullptr)
        *count = found;
    ClientLogPrintf(kClientLogStoreMask, "ReadQueuedRequestCount, returning %d; count %d", 0, found);
    return kStoreSuccess;
}

ETINT32 InsertQDCARequest(const QDCARequestItem* request, ETINT32* requestId) {
    csLock lock(&DbCriticalSection(), "InsertQDCARequest");
    ClientLogPrintf(kClientLogStoreMask, "InsertQDCARequest");
    if (!QDAssertFunc(request != NULL && requestId != NULL))
        return kStoreFailure;
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode("InsertQDCARequest - OpenQDCARequestDb error.", rc);
        return rc;
    }
    registerClientQueueFinalizer();
    int sqlRc = PrepareCached(g_pInsertQDCARequestStatement,
                              "INSERT INTO qdcarequests(Version, Timeout, ObjectName, MethodName, ParamCount, "
                              "RetryCounter, Response, ReqData) values(?, ?, ?, ?, ?, ?, ?, ?)");
    if (sqlRc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "InsertQDCARequest sqlite3_prepare_v2 unexpected db error %d with message '%s'", sqlRc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* statement = g_pInsertQDCARequestStatement;
    ETINT32 status = kStoreSuccess;
    if (!validLength(request->pReqData, request->lReqDataLen)) {
        ClientLogPrintf(kClientLogStoreMask, "InsertQDCARequest: request data length %d is not usable",
                        request->lReqDataLen);
        status = kStoreFailure;
    }
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 1, 1);
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 2, request->lTimeout);
    if (status == kStoreSuccess)
        status = SqlBindText(statement, 3, request->pcObjectName);
    if (status == kStoreSuccess)
        status = SqlBindText(statement, 4, request->pcMethodName);
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 5, request->lParamCount);
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 6, request->lRetryCounter);
    if (status == kStoreSuccess)
        status = SqlBindText(statement, 7, request->pcResponse);
    if (status == kStoreSuccess)
        status = SqlBindBlob(statement, 8, request->pReqData, request->pReqData != nullptr ? request->lReqDataLen : 0);
    if (status != kStoreSuccess) {
        status = kStoreFailure;
        sqlite3_clear_bindings(statement);
        sqlite3_reset(statement);
    } else {
        sqlRc = sqlite3_step(statement);
        if (sqlRc == SQLITE_DONE) {
            // The row is committed (autocommit) by the time the step is done: only then is the id handed out.
            *requestId = static_cast<ETINT32>(sqlite3_last_insert_rowid(MsgDb()));
            sqlite3_clear_bindings(statement);
            sqlite3_reset(statement);
        } else {
            ClientLogPrintf(kClientLogStoreMask, "InsertQDCARequest step unexpected db error %d and message '%s'",
                            sqlRc, StoreErrorMessage());
            DropCached(g_pInsertQDCARequestStatement);
            status = kStoreFailure;
        }
    }
    ClientLogPrintf(kClientLogStoreMask, "InsertQDCARequest, returning %d , ReqID: %d", status, *requestId);
    return status;
}

ETINT32 IncrementRetryCounterForQDCARequest(ETINT32 requestId) {
    csLock lock(&DbCriticalSection(), "IncrementRetryCounterForQDCARequest");
    ClientLogPrintf(kClientLogStoreMask, "IncrementRetryCounterForQDCARequest, lRequestId=%d", requestId);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerClientQueueFinalizer();
    int sqlRc = PrepareCached(g_pIncrementRetryCounterStatement,
                              "UPDATE qdcarequests SET Version=(Version + 1), RetryCounter=(RetryCounter + 1) WHERE "
                              "QDCARequestId = ?");
    if (sqlRc != SQLITE_OK) {
        ClientLogPrintf(
            kClientLogStoreMask,
            "IncrementRetryCounterForQDCARequest sqlite3_prepare_v2 unexpected db error %d with message '%s'", sqlRc,
            StoreErrorMessage());
        return kStoreFailure;
    }
    ETINT32 status = kStoreSuccess;
    ETINT32 rc = SqlBindInt(g_pIncrementRetryCounterStatement, 1, requestId);
    if (rc != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask,
                        "IncrementRetryCounterForQDCARequest bind unexpected db error %d and message '%s'", rc,
                        StoreErrorMessage());
        DropCached(g_pIncrementRetryCounterStatement);
        status = kStoreFailure;
    } else {
        sqlRc = sqlite3_step(g_pIncrementRetryCounterStatement);
        if (sqlRc == SQLITE_DONE) {
            const int changed = sqlite3_changes(MsgDb());
            sqlite3_reset(g_pIncrementRetryCounterStatement);
            status = changed < 1 ? kStoreNoSuchRow : kStoreSuccess;
        } else {
            ClientLogPrintf(kClientLogStoreMask,
                            "IncrementRetryCounterForQDCARequest step unexpected db error %d and message '%s'", sqlRc,
                            StoreErrorMessage());
            DropCached(g_pIncrementRetryCounterStatement);
            status = kStoreFailure;
        }
    }
    ClientLogPrintf(kClientLogStoreMask, "IncrementRetryCounterForQDCARequest, lRequestId=%d, returning %d", requestId,
                    status);
    return status;
}

ETINT32 DeleteQDCARequest(ETINT32 requestId) {
    csLock lock(&DbCriticalSection(), "DeleteQDCARequest");
    ClientLogPrintf(kClientLogStoreMask, "DeleteQDCARequest, lRequestId=%d", requestId);
    ETINT32 rc = openAndPrepare(g_pDeleteQDCARequestStatement, "DELETE FROM qdcarequests WHERE QDCARequestId = ?",
                                "DeleteQDCARequest - OpenDb error.", "DeleteQDCARequest - sqlite3_prepare_v2 error.");
    if (rc != SQLITE_OK)
        return rc;
    rc = SqlBindInt(g_pDeleteQDCARequestStatement, 1, requestId);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pDeleteQDCARequestStatement - SqlBindText error.", rc);
        sqlite3_reset(g_pDeleteQDCARequestStatement);
        return rc;
    }
    ETINT32 status = kStoreSuccess;
    const int sqlRc = sqlite3_step(g_pDeleteQDCARequestStatement);
    if (sqlRc == SQLITE_DONE) {
        sqlite3_reset(g_pDeleteQDCARequestStatement);
    } else {
        ClientLogPrintf(kClientLogStoreMask, "DeleteQDCARequest step unexpected db error %d and message '%s'", sqlRc,
                        StoreErrorMessage());
        DropCached(g_pDeleteQDCARequestStatement);
        status = kStoreFailure;
    }
    ClientLogPrintf(kClientLogStoreMask, "DeleteQDCARequest, returning %d", status);
    return status;
}

namespace {

ETINT32 deleteAllQueueRows(sqlite3_stmt*& slot, const char* sql, const char* name, const char* openText,
                           const char* prepareText, const char* stepText) {
    ClientLogPrintf(kClientLogStoreMask, "%s", name);
    ETINT32 rc = openAndPrepare(slot, sql, openText, prepareText);
    if (rc != SQLITE_OK)
        return rc;
    SQLiteStatementCleaner cleaner(slot);
    const int sqlRc = sqlite3_step(slot);
    if (sqlRc != SQLITE_DONE) {
        LogSqliteError(stepText, sqlRc);
        return sqlRc;
    }
    sqlite3_reset(slot);
    ClientLogPrintf(kClientLogStoreMask, "%s, returning %d", name, 0);
    return kStoreSuccess;
}

}  // namespace

ETINT32 DeleteAllQDCARequests() {
    csLock lock(&DbCriticalSection(), "DeleteAllQDCARequests");
    return deleteAllQueueRows(g_pDeleteAllQDCARequestsStatement, "DELETE FROM qdcarequests\r\n",
                              "DeleteAllQDCARequests", "DeleteAllQDCARequests - OpenDb error.",
                              "DeleteAllQDCARequests - sqlite3_prepare_v2 error.",
                              "DeleteAllQDCARequests - sqlite3_step error.");
}

void FreeQDCARequestRecord(QDCARequestItem* request, int freeMembers) {
    if (!QDAssertFunc(request != NULL))
        return;
    if (freeMembers != 0) {
        std::free(request->pcObjectName);
        request->pcObjectName = nullptr;
        std::free(request->pcMethodName);
        request->pcMethodName = nullptr;
        std::free(request->pcResponse);
        request->pcResponse = nullptr;
        std::free(request->pReqData);
        request->pReqData = nullptr;
    }
    std::free(request);
}

bool IsQDCAResponseInDB(ETINT32 requestId) {
    csLock lock(&DbCriticalSection(), "IsQDCAResponseInDB");
    ClientLogPrintf(kClientLogStoreMask, "IsQDCAResponseInDB, lRequestId=%d", requestId);
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask,
                        "IsQDCAResponseInDB - OpenDb error. Execution return code: %d, expected: %d", rc, 0);
        return false;
    }
    registerClientQueueFinalizer();
    int sqlRc = PrepareCached(g_pIsQDCAResponseInDBStatement,
                              "SELECT ParamCount FROM qdcaresponses WHERE QDCAReqIdForResp = ?");
    if (sqlRc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "IsQDCAResponseInDB - sqlite3_prepare_v2 error. SQLite error: %s (%d).",
                        StoreErrorMessage(), sqlRc);
        return false;
    }
    SQLiteStatementCleaner cleaner(g_pIsQDCAResponseInDBStatement);
    rc = SqlBindInt(g_pIsQDCAResponseInDBStatement, 1, requestId);
    if (rc != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "IsQDCAResponseInDB - SqlBindText error. SQLite error: %s (%d).",
                        StoreErrorMessage(), rc);
        return false;
    }
    sqlRc = sqlite3_step(g_pIsQDCAResponseInDBStatement);
    if (sqlRc != SQLITE_ROW && sqlRc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "IsQDCAResponseInDB - sqlite3_step error. SQLite error: %s (%d).",
                        StoreErrorMessage(), sqlRc);
        return false;
    }
    sqlite3_reset(g_pIsQDCAResponseInDBStatement);
    const bool found = sqlRc == SQLITE_ROW;
    ClientLogPrintf(kClientLogStoreMask, "IsQDCAResponseInDB, returning %d", found ? 1 : 0);
    return found;
}

ETINT32 ReadQDCAResponseParamCountFromDB(ETINT32 requestId, ETINT32* paramCount) {
    csLock lock(&DbCriticalSection(), "ReadQDCAResponseParamCountFromDB");
    ClientLogPrintf(kClientLogStoreMask, "ReadQDCAResponseParamCountFromDB, lRequestId=%d", requestId);
    ETINT32 rc = openAndPrepare(g_pReadQDCAResponseParamCountStatement,
                                "SELECT ParamCount FROM qdcaresponses WHERE QDCAReqIdForResp = ?",
                                "ReadQDCAResponseParamCountFromDB - OpenQDCAResponseDb error.",
                                "ReadQDCAResponseParamCountFromDB - sqlite3_prepare_v2 error.");
    if (rc != SQLITE_OK)
        return rc;
    SQLiteStatementCleaner cleaner(g_pReadQDCAResponseParamCountStatement);
    rc = SqlBindInt(g_pReadQDCAResponseParamCountStatement, 1, requestId);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pReadQDCAResponseStatement - SqlBindText error.", rc);
        return rc;
    }
    const int sqlRc = sqlite3_step(g_pReadQDCAResponseParamCountStatement);
    if (sqlRc == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (sqlRc != SQLITE_ROW) {
        LogSqliteError("g_pReadQDCAResponseStatement - sqlite3_step error.", sqlRc);
        return sqlRc;
    }
    if (paramCount != nullptr)
        *paramCount = sqlite3_column_int(g_pReadQDCAResponseParamCountStatement, 0);
    ClientLogPrintf(kClientLogStoreMask, "ReadQDCAResponseParamCountFromDB, returning %d", 0);
    return kStoreSuccess;
}

ETINT32 ReadQDCAResponseFromDB(ETINT32 requestId, QDCAResponseItem** response) {
    csLock lock(&DbCriticalSection(), "ReadQDCAResponseFromDB");
    ClientLogPrintf(kClientLogStoreMask, "ReadQDCAResponseFromDB, lRequestId=%d", requestId);
    ETINT32 rc = openAndPrepare(g_pReadQDCAResponseStatement, "SELECT * FROM qdcaresponses WHERE QDCAReqIdForResp = ?",
                                "ReadQDCAResponseFromDB - OpenQDCAResponseDb error.",
                                "ReadQDCAResponse - sqlite3_prepare_v2 error.");
    if (rc != SQLITE_OK)
        return rc;
    SQLiteStatementCleaner cleaner(g_pReadQDCAResponseStatement);
    rc = SqlBindInt(g_pReadQDCAResponseStatement, 1, requestId);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pReadQDCAResponseStatement - SqlBindText error.", rc);
        return rc;
    }
    const int sqlRc = sqlite3_step(g_pReadQDCAResponseStatement);
    if (sqlRc == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (sqlRc != SQLITE_ROW) {
        LogSqliteError("g_pReadQDCAResponseStatement - sqlite3_step error.", sqlRc);
        return sqlRc;
    }
    QDCAResponseItem* item = nullptr;
    rc = CopyQDCAResponse(g_pReadQDCAResponseStatement, &item);
    if (item != nullptr) {
        if (response != nullptr)
            *response = item;
        else
            FreeQDCAResponseRecord(item, 1);
    }
    ClientLogPrintf(kClientLogStoreMask, "ReadQDCAResponseFromDB, returning %d", rc);
    return rc;
}

ETINT32 AddQDCAResponseToDB(const QDCAResponseItem* response) {
    if (!QDAssertFunc(response != NULL))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "AddQDCAResponseToDB");
    ClientLogPrintf(kClientLogStoreMask, "AddQDCAResponseToDB, lRequestId=%d", response->lRequestId);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerClientQueueFinalizer();
    int sqlRc = PrepareCached(g_pAddQDCAResponseStatement,
                              "INSERT INTO qdcaresponses(Version, QDCAReqIdForResp, ParamCount, RespData) values(?, "
                              "?, ?, ?)");
    if (sqlRc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "AddQDCAResponseToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'", sqlRc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* statement = g_pAddQDCAResponseStatement;
    ETINT32 status = kStoreSuccess;
    if (!validLength(response->pRespData, response->lRespDataLen)) {
        ClientLogPrintf(kClientLogStoreMask, "AddQDCAResponseToDB: response data length %d is not usable",
                        response->lRespDataLen);
        status = kStoreFailure;
    }
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 1, 1);
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 2, response->lRequestId);
    if (status == kStoreSuccess)
        status = SqlBindInt(statement, 3, response->lParamCount);
    if (status == kStoreSuccess)
        status =
            SqlBindBlob(statement, 4, response->pRespData, response->pRespData != nullptr ? response->lRespDataLen : 0);
    if (status != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "AddQDCAResponseToDB bind unexpected db error %d and message '%s'", status,
                        StoreErrorMessage());
        DropCached(g_pAddQDCAResponseStatement);
        status = kStoreFailure;
    } else {
        sqlRc = sqlite3_step(statement);
        if (sqlRc == SQLITE_DONE) {
            sqlite3_reset(statement);
        } else {
            ClientLogPrintf(kClientLogStoreMask, "AddQDCAResponseToDB step unexpected db error %d and message '%s'",
                            sqlRc, StoreErrorMessage());
            DropCached(g_pAddQDCAResponseStatement);
            status = kStoreFailure;
        }
    }
    ClientLogPrintf(kClientLogStoreMask, "AddQDCAResponseToDB, lRequestId=%d, returning %d", response->lRequestId,
                    status);
    return status;
}

ETINT32 DeleteAllQDCAResponsesFromDB() {
    csLock lock(&DbCriticalSection(), "DeleteAllQDCAResponsesFromDB");
    return deleteAllQueueRows(g_pDeleteAllQDCAResponsesStatement, "DELETE FROM qdcaresponses\r\n",
                              "DeleteAllQDCAResponsesFromDB", "DeleteAllQDCAResponsesFromDB - OpenDb error.",
                              "DeleteAllQDCAResponsesFromDB - sqlite3_prepare_v2 error.",
                              "DeleteAllQDCAResponsesFromDB - sqlite3_step error.");
}

void FreeQDCAResponseRecord(QDCAResponseItem* response, int freeMembers) {
    if (!QDAssertFunc(response != NULL))
        return;
    if (freeMembers != 0) {
        std::free(response->pRespData);
        response->pRespData = nullptr;
    }
    std::free(response);
}

void FinalizeClientQueueStatements() {
    csLock lock(&DbCriticalSection(), "FinalizeClientQueueStatements");
    DropCached(g_pReadNextQDCARequestStatement);
    DropCached(g_pReadQDCARequestCountStatement);
    DropCached(g_pInsertQDCARequestStatement);
    DropCached(g_pIncrementRetryCounterStatement);
    DropCached(g_pDeleteQDCARequestStatement);
    DropCached(g_pDeleteAllQDCARequestsStatement);
    DropCached(g_pIsQDCAResponseInDBStatement);
    DropCached(g_pReadQDCAResponseParamCountStatement);
    DropCached(g_pReadQDCAResponseStatement);
    DropCached(g_pAddQDCAResponseStatement);
    DropCached(g_pDeleteAllQDCAResponsesStatement);
}
