#include "messaging/pim/store/StoreReport.h"

#include "messaging/common/Assert.h"
#include "messaging/pim/store/MessageStore.h"

int PrepareCached(sqlite3_stmt*& slot, const char* sql) {
    if (slot != nullptr)
        return SQLITE_OK;
    int rc = sqlite3_prepare_v2(MsgDb(), sql, -1, &slot, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(slot);
        slot = nullptr;
    }
    return rc;
}

void DropCached(sqlite3_stmt*& slot) {
    if (slot != nullptr)
        sqlite3_finalize(slot);
    slot = nullptr;
}

void LogExecutionCode(const char* text, ETINT32 code) {
    ClientLogPrintf(kClientLogStoreMask, "%s Execution return code: %d, expected: %d", text, code, 0);
}

void LogSqliteError(const char* text, int code) {
    ClientLogPrintf(kClientLogStoreMask, "%s SQLite error: %s (%d).", text, StoreErrorMessage(), code);
}

const char* StoreErrorMessage() {
    sqlite3* db = MsgDb();
    return db != nullptr ? sqlite3_errmsg(db) : "";
}

ETINT32 SqlBindSecretText(sqlite3_stmt* statement, int index, const char* text) {
    int rc = sqlite3_bind_text(statement, index, text, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK)
        return 0;
    ClientLogPrintf(kClientLogStoreMask,
                    "sqlite3_bind_text bind unexpected db error %d, iColumnIndex = %d, pcValue = (secret, not shown)",
                    rc, index);
    return -1;
}
