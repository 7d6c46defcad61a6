#include "messaging/pim/store/SQLiteTransaction.h"

#include <array>

#include "messaging/common/Assert.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"

namespace {

enum Slot : size_t { kBegin = 0, kCommit = 1, kRollback = 2, kSlotCount = 3 };

constexpr std::array<const char*, kSlotCount> kSql{"BEGIN TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION"};

std::array<sqlite3_stmt*, kSlotCount>& slots() {
    static std::array<sqlite3_stmt*, kSlotCount> s{};
    return s;
}

void logError(const char* context, int code) {
    ClientLogPrintf(kClientLogStoreMask, "%s SQLite error: %s (%d).", context, sqlite3_errmsg(MsgDb()), code);
}

}  // namespace

SQLiteTransaction::SQLiteTransaction() {
    (void)InitTransactionStatements();
}

SQLiteTransaction::~SQLiteTransaction() {
    if (open_)
        (void)Rollback();
    for (sqlite3_stmt*& statement : slots()) {
        if (statement != nullptr)
            sqlite3_finalize(statement);
        statement = nullptr;
    }
}

ETINT32 SQLiteTransaction::InitTransactionStatements() {
    auto& s = slots();
    for (size_t i = 0; i < kSlotCount; ++i) {
        if (s[i] != nullptr)
            continue;
        int rc = sqlite3_prepare_v2(MsgDb(), kSql[i], -1, &s[i], nullptr);
        if (rc != SQLITE_OK) {
            s[i] = nullptr;
            logError("SQLiteTransaction::InitTransactionStatements - sqlite3_prepare_v2 error.", rc);
            return rc;
        }
    }
    return 0;
}

ETINT32 SQLiteTransaction::stepShared(sqlite3_stmt* statement, const char* context) {
    SQLiteStatementCleaner cleaner(statement);
    // An unprepared statement steps as SQLITE_MISUSE, which is what the caller then sees.
    int rc = statement != nullptr ? sqlite3_step(statement) : SQLITE_MISUSE;
    if (rc == SQLITE_DONE)
        return 0;
    logError(context, rc);
    return rc;
}

ETINT32 SQLiteTransaction::Begin() {
    ETINT32 rc = stepShared(slots()[kBegin], "SQLiteTransaction::Begin - sqlite3_step error.");
    if (rc == 0)
        open_ = true;
    return rc;
}

ETINT32 SQLiteTransaction::Commit() {
    ETINT32 rc = stepShared(slots()[kCommit], "SQLiteTransaction::Commit - sqlite3_step error.");
    if (rc == 0)
        open_ = false;
    return rc;
}

ETINT32 SQLiteTransaction::Rollback() {
    ETINT32 rc = stepShared(slots()[kRollback], "SQLiteTransaction::Rollback - sqlite3_step error.");
    if (rc == 0)
        open_ = false;
    return rc;
}

bool SQLiteTransaction::statementsPrepared() {
    for (sqlite3_stmt* statement : slots())
        if (statement == nullptr)
            return false;
    return true;
}

bool SQLiteTransaction::statementsEmpty() {
    for (sqlite3_stmt* statement : slots())
        if (statement != nullptr)
            return false;
    return true;
}
