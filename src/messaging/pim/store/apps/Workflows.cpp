/*
 * Keeps the single default workflow, finds the packaged application and moves rows between module
 * ids, running the statements that WidgetSql names. The four operations that run SQL here take the
 * store lock, open the database and only then prepare a statement; IsDefaultWorkflow reads the
 * version's record instead. Updates go through runIntegerUpdate, while the two queries step their
 * statement themselves and tell a row from a plain end. Setting the default is one transaction; a
 * migration is a series of separate updates that can stop halfway.
 */
#include "messaging/pim/store/apps/Workflows.h"

#include <array>
#include <cstdlib>
#include <string>

#include "messaging/common/Assert.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SQLiteTransaction.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/WidgetRecords.h"
#include "messaging/pim/store/apps/WidgetStatements.h"

namespace {

// Steps an update that binds only integers; 0 or the failing code, with the lines of `context`.
int runIntegerUpdate(WidgetSql sql, const char* context, std::initializer_list<I32> values) {
    const std::string prefix(context);
    WidgetStatement statement(sql);
    if (!WidgetPrepared(statement, (prefix + " - sqlite3_prepare_v2 error.").c_str()))
        return statement.prepareCode();
    // Values are bound in list order, so the caller lists them as the statement's parameters
    // stand. An empty list binds nothing and the statement is simply stepped.
    WidgetBinder bind(statement.get());
    for (I32 value : values)
        bind.integer(value);
    if (bind.rc != 0) {
        LogWidgetExecution((prefix + " - SqlBindInt error.").c_str(), bind.rc);
        return bind.rc;
    }
    // An UPDATE returns no rows, so SQLITE_DONE is its only success. It is also the result when no
    // row matched: 0 from here does not prove that a row changed.
    const int step = sqlite3_step(statement.get());
    if (step != SQLITE_DONE) {
        LogWidgetSqlite((prefix + " - sqlite3_step error.").c_str(), step);
        return step;
    }
    return kStoreSuccess;
}

}  // namespace

int SetDefaultWorkflow(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "SetDefaultWorkflow");
    ClientLogPrintf(kWidgetLog, "SetDefaultWorkflow, lModuleId=%d, lModuleVersion=%d", moduleId, moduleVersion);
    int rc = OpenWidgetDb("SetDefaultWorkflow - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    // Clearing and setting commit together: a failure keeps the default there was, never leaves none.
    SQLiteTransaction transaction;
    // Declared after the lock, the transaction is destroyed before the lock is released, so every
    // early return below ends it while other users of the lock are still kept out.
    rc = transaction.Begin();
    if (rc != 0) {
        LogWidgetExecution("SetDefaultWorkflow - begin transaction error.", rc);
        return rc;
    }
    rc = runIntegerUpdate(WidgetSql::ClearDefaultWorkflow, "g_pClearDefaultWorkflowStatement", {});
    if (rc != 0)
        return rc;
    // Both must be non-zero for the flag to be set: (0, 3) commits with no default at all, whereas
    // the packaged id -1 with version 2 passes the test.
    if (moduleId != 0 && moduleVersion != 0) {
        rc = runIntegerUpdate(WidgetSql::SetDefaultWorkflow, "g_pSetDefaultWorkflowStatement",
                              {moduleId, moduleVersion});
        if (rc != 0)
            return rc;
    }
    rc = transaction.Commit();
    if (rc != 0) {
        LogWidgetExecution("SetDefaultWorkflow - commit transaction error.", rc);
        return rc;
    }
    ClientLogPrintf(kWidgetLog, "SetDefaultWorkflow, returning %d", kStoreSuccess);
    return kStoreSuccess;
}

// A failed open, prepare or step comes back as -1, the SQLite code going at most to the log; a
// bind error is passed on unchanged.
int GetDefaultWorkflow(I32* moduleId, I32* moduleVersion) {
    if (!QDAssertFunc(moduleId != nullptr && moduleVersion != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetDefaultWorkflow");
    ClientLogPrintf(kWidgetLog, "GetDefaultWorkflow");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    // Stays -3 unless a row turns up, so a query that ends at once with SQLITE_DONE reports "no
    // default" rather than an error.
    int result = kStoreNoSuchRow;
    {
        WidgetStatement statement(WidgetSql::GetDefaultWorkflow);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "GetDefaultWorkflow sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        // This parameter limits the query to installed versions. A flagged version in another
        // status, such as "Queued", is not found here although IsDefaultWorkflow returns true for
        // it.
        const int rc = WidgetBinder(statement.get()).text(kWidgetStatusInstalled).rc;
        if (rc != 0) {
            LogWidgetExecution("g_pGetDefaultWorkflowStatement - SqlBindText error.", rc);
            return rc;
        }
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_ROW) {
            *moduleId = sqlite3_column_int(statement.get(), 0);
            *moduleVersion = sqlite3_column_int(statement.get(), 1);
            result = kStoreSuccess;
        } else if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "GetDefaultWorkflow step unexpected db error %d with message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
            return kStoreFailure;
        }
    }
    // The out values are read only on success: otherwise nothing has been written to them and the
    // caller may have left them uninitialised.
    ClientLogPrintf(kWidgetLog, "GetDefaultWorkflow, returning %d, module id = %d, module version = %d", result,
                    result == kStoreSuccess ? *moduleId : 0, result == kStoreSuccess ? *moduleVersion : 0);
    return result;
}

bool IsDefaultWorkflow(I32 moduleId, I32 moduleVersion) {
    WidgetItem* item = nullptr;
    if (ReadWidgetRecordFromDB(moduleId, moduleVersion, &item) != kStoreSuccess || item == nullptr)
        return false;
    // Copied out first, because the record is gone before the return.
    const bool isDefault = item->IsDefault;
    FreeWidgetItemRecord(item, 1);
    return isDefault;
}

// The flag and the ids are cleared before the database is opened, so a failed open already leaves
// them false and 0. *path is written only for a found row; a caller that frees it regardless has
// to set it to null beforehand.
int GetPrepackagedWorkflowInfo(bool* isPrepackaged, I32* moduleId, I32* moduleVersion, char** path) {
    if (!QDAssertFunc(isPrepackaged != nullptr && moduleId != nullptr && moduleVersion != nullptr && path != nullptr))
        return kStoreFailure;
    *isPrepackaged = false;
    csLock lock(&DbCriticalSection(), "GetPrepackagedWorkflowInfo");
    ClientLogPrintf(kWidgetLog, "GetPrepackagedWorkflowInfo");
    *moduleId = 0;
    *moduleVersion = 0;
    int rc = OpenWidgetDb("GetPrepackagedWorkflowInfo - OpenWidgetDb error.");
    if (rc != kStoreSuccess)
        return rc;
    int result = kStoreSuccess;
    {
        WidgetStatement statement(WidgetSql::PrepackagedWorkflow);
        if (!WidgetPrepared(statement, "g_pIsPrepackagedWorkflowStatement - sqlite3_prepare_v2 error."))
            return statement.prepareCode();
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_ROW) {
            // The copy comes before any output is set: when it fails, the caller gets the
            // no-memory code with the flag still false and the ids 0. Column text belongs to the
            // statement and does not outlive it, hence a copy.
            char* copy = CopyColumnText(statement.get(), 2, 0);
            if (copy == nullptr) {
                result = kStoreNoMemory;
            } else {
                *moduleId = sqlite3_column_int(statement.get(), 0);
                *moduleVersion = sqlite3_column_int(statement.get(), 1);
                *path = copy;
                *isPrepackaged = true;
            }
        } else if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "GetPrepackagedWorkflowInfo step unexpected db error %d with message '%s'",
                            step, WidgetDbMessage());
            result = kStoreFailure;
        }
    }
    ClientLogPrintf(kWidgetLog,
                    "g_pIsPrepackagedWorkflowStatement, pbIsPrepackaged=%d, moduleId=%d, moduleVer=%d returning %d",
                    *isPrepackaged ? 1 : 0, *moduleId, *moduleVersion, result);
    return result;
}

// No transaction surrounds the updates. If the third fails, widgets and emailitems carry the new
// id while the other three tables keep the old one. A second call matches nothing in the first
// two, which counts as success, and goes on from the third.
int MigrateModuleId(I32 fromModuleId, I32 toModuleId) {
    csLock lock(&DbCriticalSection(), "MigrateModuleId");
    ClientLogPrintf(kWidgetLog, "MigrateModuleId, lFromModuleId=%d, lToModuleId=%d", fromModuleId, toModuleId);
    int rc = OpenWidgetDb("MigrateModuleId - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    struct Step {
        WidgetSql sql = WidgetSql::Count;
        const char* context = nullptr;
    };
    static constexpr std::array<Step, 5> kSteps{{
        {WidgetSql::MigrateWidgets, "g_pMigrateModuleIdStatement1"},
        {WidgetSql::MigrateEmailItems, "g_pMigrateModuleIdStatement2"},
        {WidgetSql::MigrateWidgetFiles, "g_pMigrateModuleIdStatement3"},
        {WidgetSql::MigrateRmiCache, "g_pMigrateModuleIdStatement4"},
        {WidgetSql::MigrateWorkflowStorage, "g_pMigrateModuleIdStatement5"},
    }};
    for (const Step& step : kSteps) {
        // The new id comes first, the old one second: giving the packaged application the id 57
        // binds {57, -1}.
        rc = runIntegerUpdate(step.sql, step.context, {toModuleId, fromModuleId});
        if (rc != 0)
            return rc;
    }
    ClientLogPrintf(kWidgetLog, "MigrateModuleId, returning %d", kStoreSuccess);
    return kStoreSuccess;
}
