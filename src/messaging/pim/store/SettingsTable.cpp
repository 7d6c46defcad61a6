#include "messaging/pim/store/SettingsTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/StoreReport.h"

namespace {

// Property ids whose values are never traced.
constexpr std::array<int32_t, 7> kSecretPropertyIds = {
    10002,  // ActivationCode
    10004,  // ServerVerificationKey
    1705,   // IMAPPassword
    1804,   // SMTPPassword
    2001,   // ServerPublicKey
    11008,  // ServerPublicKey (client side)
    11009,  // ServerAuthKey
};
constexpr const char* kHiddenValue = "(secret, not shown)";

enum SettingsColumn { kPropIdPathColumn = 2, kValueColumn = 3, kDisplayModeColumn = 4 };

sqlite3_stmt* g_pReadSettingStatement = nullptr;
sqlite3_stmt* g_pDeleteAllSettingsStatement = nullptr;
sqlite3_stmt* g_pModSettingExistsStatement = nullptr;
sqlite3_stmt* g_pPopulateModSettingsStatement = nullptr;
sqlite3_stmt* g_pReadModSettingStatement = nullptr;
sqlite3_stmt* g_pDeleteAllModSettingsStatement = nullptr;

void registerSettingFinalizer() {
    RegisterStoreStatementFinalizerOnce<&FinalizeSettingStatements>();
}

// The value as a trace line may show it.
const char* traceValue(const char* propIdPath, const char* value) {
    return IsSecretSettingPath(propIdPath) ? kHiddenValue : LogText(value);
}

// Runs a cached delete of a whole table (SQLite-error reporting).
ETINT32 deleteAllSettings(sqlite3_stmt*& slot, const char* sql, const char* name, const char* openText,
                          const char* prepareText, const char* stepText) {
    ClientLogPrintf(kClientLogStoreMask, "%s", name);
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode(openText, rc);
        return rc;
    }
    registerSettingFinalizer();
    int sqlRc = PrepareCached(slot, sql);
    if (sqlRc != SQLITE_OK) {
        LogSqliteError(prepareText, sqlRc);
        return sqlRc;
    }
    SQLiteStatementCleaner cleaner(slot);
    sqlRc = sqlite3_step(slot);
    if (sqlRc != SQLITE_DONE) {
        LogSqliteError(stepText, sqlRc);
        return sqlRc;
    }
    sqlite3_reset(slot);
    ClientLogPrintf(kClientLogStoreMask, "%s, returning %d", name, 0);
    return kStoreSuccess;
}

// The texts of one update-else-insert operation.
struct UpsertTexts {
    const char* name;           // also the start of the bind and step lines
    const char* insertPrepare;  // start of the prepare line of the insert
    const char* updatePrepare;  // and of the update
};

// One parameter of a write: an integer, or a text (a secret one is bound and reported without its value).
struct Bind {
    int32_t number = 0;
    const char* text = nullptr;
    bool isText = false;
    bool secret = false;
};
Bind integer(int32_t value) {
    return Bind{value, nullptr, false, false};
}
Bind text(const char* value, bool secret = false) {
    return Bind{0, value, true, secret};
}

// Prepares, binds in order and steps one write; the statement is finalized on the way out (unexpected-error
// reporting). nullopt when the statement could not be prepared, else the status.
std::optional<ETINT32> runWrite(const UpsertTexts& texts, bool update, const char* sql,
                                std::initializer_list<Bind> binds) {
    sqlite3_stmt* raw = nullptr;
    int sqlRc = sqlite3_prepare_v2(MsgDb(), sql, -1, &raw, nullptr);
    StatementHandle statement(raw);
    if (sqlRc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                        update ? texts.updatePrepare : texts.insertPrepare, sqlRc, StoreErrorMessage());
        return std::nullopt;
    }
    int index = 1;
    for (const Bind& bind : binds) {
        ETINT32 rc = !bind.isText  ? SqlBindInt(statement.get(), index, bind.number)
                     : bind.secret ? SqlBindSecretText(statement.get(), index, bind.text)
                                   : SqlBindText(statement.get(), index, bind.text);
        if (rc != kStoreSuccess) {
            ClientLogPrintf(kClientLogStoreMask, "%s bind unexpected db error %d and message '%s'", texts.name, rc,
                            StoreErrorMessage());
            return kStoreFailure;
        }
        ++index;
    }
    sqlRc = sqlite3_step(statement.get());
    if (sqlRc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "%s step unexpected db error %d and message '%s'", texts.name, sqlRc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    if (update && sqlite3_changes(MsgDb()) < 1)
        return kStoreNoSuchRow;
    return kStoreSuccess;
}

}  // namespace

bool IsSecretSettingPath(const char* propIdPath) {
    if (propIdPath == nullptr)
        return false;
    const char* end = propIdPath + std::strlen(propIdPath);
    const char* colon = std::find(propIdPath, end, ':');
    int32_t id = 0;
    auto [ptr, ec] = std::from_chars(propIdPath, colon, id);
    return ec == std::errc() && ptr == colon && IsSecretSettingId(id);
}

bool IsSecretSettingId(int32_t id) {
    return std::find(kSecretPropertyIds.begin(), kSecretPropertyIds.end(), id) != kSecretPropertyIds.end();
}

std::vector<int32_t> SecretSettingIds() {
    return {kSecretPropertyIds.begin(), kSecretPropertyIds.end()};
}

bool IsSettingInDB(const char* propIdPath) {
    bool exists = false;
    if (QDAssertFunc(propIdPath != NULL)) {
        char* value = nullptr;
        if (ReadSettingValue(propIdPath, &value) == kStoreSuccess && value != nullptr)
            exists = true;
        std::free(value);
        ClientLogPrintf(kClientLogStoreMask, "IsSettingInDB , PropIdPath=%s, exists=%d", propIdPath, exists ? 1 : 0);
    }
    return exists;
}

namespace {

// The shared read of one settings row: SQLITE_ROW leaves the statement on the row (the caller's cleaner resets).
int stepReadSetting(const char* propIdPath, const char* openText, const char* prepareText, ETINT32* failure) {
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode(openText, rc);
        *failure = rc;
        return -1;
    }
    registerSettingFinalizer();
    int sqlRc = PrepareCached(g_pReadSettingStatement, "SELECT * FROM settings WHERE PropIdPath = ?");
    if (sqlRc != SQLITE_OK) {
        LogSqliteError(prepareText, sqlRc);
        *failure = sqlRc;
        return -1;
    }
    rc = SqlBindText(g_pReadSettingStatement, 1, propIdPath);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pReadSettingStatement - SqlBindText error.", rc);
        sqlite3_reset(g_pReadSettingStatement);
        *failure = rc;
        return -1;
    }
    sqlRc = sqlite3_step(g_pReadSettingStatement);
    if (sqlRc != SQLITE_ROW && sqlRc != SQLITE_DONE) {
        LogSqliteError("g_pReadSettingStatement - sqlite3_step error.", sqlRc);
        sqlite3_reset(g_pReadSettingStatement);
        *failure = sqlRc;
        return -1;
    }
    return sqlRc;
}

}  // namespace

ETINT32 ReadSettingValue(const char* propIdPath, char** value) {
    csLock lock(&DbCriticalSection(), "ReadSettingValue");
    ETINT32 failure = kStoreFailure;
    const int step = stepReadSetting(propIdPath, "ReadSettingValue - OpenSettingDb error.",
                                     "ReadSettingValue - sqlite3_prepare_v2 error.", &failure);
    if (step < 0)
        return failure;
    SQLiteStatementCleaner cleaner(g_pReadSettingStatement);
    if (step == SQLITE_DONE)
        return kStoreNoSuchRow;
    char* copy = CopyColumnText(g_pReadSettingStatement, kValueColumn, 0);
    if (copy == nullptr)
        return kStoreNoMemory;
    if (value != nullptr)
        *value = copy;
    else
        std::free(copy);
    return kStoreSuccess;
}

ETINT32 ReadSettingDisplayMode(const char* propIdPath, ETINT32* mode) {
    csLock lock(&DbCriticalSection(), "ReadSettingDisplayMode");
    ClientLogPrintf(kClientLogStoreMask, "ReadSettingDisplayMode, pcPropIdPath=%s", LogText(propIdPath));
    ETINT32 failure = kStoreFailure;
    const int step = stepReadSetting(propIdPath, "ReadSettingDisplayMode - OpenSettingDb error.",
                                     "ReadSettingDisplayMode - sqlite3_prepare_v2 error.", &failure);
    if (step < 0)
        return failure;
    SQLiteStatementCleaner cleaner(g_pReadSettingStatement);
    if (step == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (mode != nullptr)
        *mode = sqlite3_column_int(g_pReadSettingStatement, kDisplayModeColumn);
    ClientLogPrintf(kClientLogStoreMask, "ReadSettingDisplayMode, returning %d", 0);
    return kStoreSuccess;
}

ETINT32 UpdateSetting(const char* propIdPath, const char* value, ETINT32 displayMode) {
    csLock lock(&DbCriticalSection(), "UpdateSetting");
    ClientLogPrintf(kClientLogStoreMask, "UpdateSetting, pcPropIdPath=%s , pcValue=%s , lDispMode=%d",
                    LogText(propIdPath), traceValue(propIdPath, value), displayMode);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    if (!QDAssertFunc(propIdPath != NULL))
        return kStoreFailure;
    const bool exists = IsSettingInDB(propIdPath);
    static constexpr UpsertTexts kTexts{"UpdateSetting", "UpdateSetting (new setting)",
                                        "UpdateSetting (existing setting)"};
    const bool secret = IsSecretSettingPath(propIdPath);
    const bool withMode = displayMode != kNoDisplayMode;
    std::optional<ETINT32> status;
    if (!exists && !withMode)
        status = runWrite(kTexts, false, "INSERT INTO settings(Version, PropIdPath, Value) values(?, ?, ?)",
                          {integer(1), text(propIdPath), text(value, secret)});
    else if (!exists)
        status =
            runWrite(kTexts, false, "INSERT INTO settings(Version, PropIdPath, Value, DisplayMode) values(?, ?, ?, ?)",
                     {integer(1), text(propIdPath), text(value, secret), integer(displayMode)});
    else if (!withMode)
        status = runWrite(kTexts, true, "UPDATE settings SET Version=(Version + 1), Value = ? WHERE PropIdPath = ?",
                          {text(value, secret), text(propIdPath)});
    else
        status = runWrite(kTexts, true,
                          "UPDATE settings SET Version=(Version + 1), Value = ?, DisplayMode = ? WHERE PropIdPath = ?",
                          {text(value, secret), integer(displayMode), text(propIdPath)});
    if (!status)
        return kStoreFailure;
    ClientLogPrintf(kClientLogStoreMask, "UpdateSetting, pcPropIdPath=%s, returning %d", propIdPath, *status);
    return *status;
}

ETINT32 DeleteAllSettings() {
    csLock lock(&DbCriticalSection(), "DeleteAllSettings");
    return deleteAllSettings(g_pDeleteAllSettingsStatement, "DELETE FROM settings\r\n", "DeleteAllSettings",
                             "DeleteAllSettings - OpenDb error.", "DeleteAllSettings - sqlite3_prepare_v2 error.",
                             "DeleteAllSettings - sqlite3_step error.");
}

bool IsModSettingInDB(const char* propIdPath) {
    if (!QDAssertFunc(propIdPath != NULL))
        return false;
    csLock lock(&DbCriticalSection(), "IsModSettingInDB");
    ClientLogPrintf(kClientLogStoreMask, "IsModSettingInDB, pcPropIdPath=%s", propIdPath);
    // A check that fails answers true: the caller then updates, which reports a missing row as -3.
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode("IsModSettingInDB - OpenSettingDb error.", rc);
        return true;
    }
    registerSettingFinalizer();
    int sqlRc = PrepareCached(g_pModSettingExistsStatement, "SELECT * FROM modsettings WHERE ModPropIdPath = ?");
    if (sqlRc != SQLITE_OK) {
        LogSqliteError("IsModSettingInDB - sqlite3_prepare_v2 error.", sqlRc);
        return true;
    }
    SQLiteStatementCleaner cleaner(g_pModSettingExistsStatement);
    rc = SqlBindText(g_pModSettingExistsStatement, 1, propIdPath);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pModSettingExistsStatement - SqlBindText error.", rc);
        return true;
    }
    sqlRc = sqlite3_step(g_pModSettingExistsStatement);
    if (sqlRc != SQLITE_ROW && sqlRc != SQLITE_DONE) {
        LogSqliteError("g_pModSettingExistsStatement - sqlite3_step error.", sqlRc);
        return true;
    }
    const bool exists = sqlRc == SQLITE_ROW;
    sqlite3_reset(g_pModSettingExistsStatement);
    ClientLogPrintf(kClientLogStoreMask, "IsModSettingInDB, returning %d", exists ? 1 : 0);
    return exists;
}

ETINT32 UpdateModSetting(const char* propIdPath, const char* value) {
    csLock lock(&DbCriticalSection(), "UpdateModSetting");
    ClientLogPrintf(kClientLogStoreMask, "UpdateModSetting, pcPropIdPath=%s , pcValue=%s", LogText(propIdPath),
                    traceValue(propIdPath, value));
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    if (!QDAssertFunc(propIdPath != NULL))
        return kStoreFailure;
    const bool exists = IsModSettingInDB(propIdPath);
    static constexpr UpsertTexts kTexts{"UpdateModSetting", "UpdateModSetting (new setting)",
                                        "UpdateModSetting (existing setting)"};
    const bool secret = IsSecretSettingPath(propIdPath);
    const std::optional<ETINT32> status =
        exists ? runWrite(kTexts, true,
                          "UPDATE modsettings SET Version=(Version + 1), ModValue = ? WHERE ModPropIdPath = ?",
                          {text(value, secret), text(propIdPath)})
               : runWrite(kTexts, false, "INSERT INTO modsettings(Version, ModPropIdPath, ModValue) values(?, ?, ?)",
                          {integer(1), text(propIdPath), text(value, secret)});
    if (!status)
        return kStoreFailure;
    ClientLogPrintf(kClientLogStoreMask, "UpdateModSetting, pcPropIdPath=%s, returning %d", propIdPath, *status);
    return *status;
}

ETINT32 PopulateModifiedSettings(ETINT32** ids, ETINT32* count) {
    csLock lock(&DbCriticalSection(), "PopulateModifiedSettings");
    ClientLogPrintf(kClientLogStoreMask, "PopulateModifiedSettings");
    if (!QDAssertFunc(ids != NULL && count != NULL))
        return kStoreFailure;
    *count = 0;
    *ids = nullptr;
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerSettingFinalizer();
    int sqlRc = PrepareCached(g_pPopulateModSettingsStatement, "SELECT ModSettingId FROM modsettings\r\n");
    if (sqlRc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "PopulateModifiedSettings sqlite3_prepare_v2 unexpected db error %d with message '%s'", sqlRc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    std::vector<ETINT32> found;
    while ((sqlRc = sqlite3_step(g_pPopulateModSettingsStatement)) == SQLITE_ROW)
        found.push_back(sqlite3_column_int(g_pPopulateModSettingsStatement, 0));
    ETINT32 status = kStoreSuccess;
    if (sqlRc == SQLITE_DONE) {
        sqlite3_reset(g_pPopulateModSettingsStatement);
        if (!found.empty()) {
            auto* array = static_cast<ETINT32*>(std::calloc(found.size(), sizeof(ETINT32)));
            if (array == nullptr) {
                status = kStoreNoMemory;
            } else {
                std::copy(found.begin(), found.end(), array);
                *ids = array;
                *count = static_cast<ETINT32>(found.size());
            }
        }
    } else {
        ClientLogPrintf(kClientLogStoreMask, "PopulateModifiedSettings step unexpected db error %d with message '%s'",
                        sqlRc, StoreErrorMessage());
        DropCached(g_pPopulateModSettingsStatement);
        status = kStoreFailure;
    }
    ClientLogPrintf(kClientLogStoreMask, "PopulateModifiedSettings, returning %d, count=%d", status, *count);
    return status;
}

ETINT32 ReadModSetting(ETINT32 settingId, char** propIdPath, char** value) {
    csLock lock(&DbCriticalSection(), "ReadModSetting");
    ClientLogPrintf(kClientLogStoreMask, "ReadModSetting, lSettingId=%d", settingId);
    ETINT32 rc = OpenDb();
    if (rc != kStoreSuccess) {
        LogExecutionCode("ReadModSetting - OpenSettingDb error.", rc);
        return rc;
    }
    registerSettingFinalizer();
    int sqlRc = PrepareCached(g_pReadModSettingStatement, "SELECT * FROM modsettings WHERE ModSettingId = ?");
    if (sqlRc != SQLITE_OK) {
        LogSqliteError("ReadModSetting - sqlite3_prepare_v2 error.", sqlRc);
        return sqlRc;
    }
    SQLiteStatementCleaner cleaner(g_pReadModSettingStatement);
    rc = SqlBindInt(g_pReadModSettingStatement, 1, settingId);
    if (rc != kStoreSuccess) {
        LogExecutionCode("g_pReadModSettingStatement - SqlBindInt error.", rc);
        return rc;
    }
    sqlRc = sqlite3_step(g_pReadModSettingStatement);
    if (sqlRc == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (sqlRc != SQLITE_ROW) {
        LogSqliteError("g_pReadModSettingStatement - sqlite3_step error.", sqlRc);
        return sqlRc;
    }
    char* path = CopyColumnText(g_pReadModSettingStatement, kPropIdPathColumn, 0);
    char* text = CopyColumnText(g_pReadModSettingStatement, kValueColumn, 0);
    if (path == nullptr || text == nullptr) {
        std::free(path);
        std::free(text);
        return kStoreNoMemory;
    }
    if (propIdPath != nullptr)
        *propIdPath = path;
    else
        std::free(path);
    if (value != nullptr)
        *value = text;
    else
        std::free(text);
    ClientLogPrintf(kClientLogStoreMask, "ReadModSetting, returning %d", 0);
    return kStoreSuccess;
}

ETINT32 DeleteAllModSettings() {
    csLock lock(&DbCriticalSection(), "DeleteAllModSettings");
    return deleteAllSettings(g_pDeleteAllModSettingsStatement, "DELETE FROM modsettings\r\n", "DeleteAllModSettings",
                             "DeleteAllModSettings - OpenDb error.", "DeleteAllModSettings - sqlite3_prepare_v2 error.",
                             "DeleteAllModSettings - sqlite3_step error.");
}

void FinalizeSettingStatements() {
    csLock lock(&DbCriticalSection(), "FinalizeSettingStatements");
    DropCached(g_pReadSettingStatement);
    DropCached(g_pDeleteAllSettingsStatement);
    DropCached(g_pModSettingExistsStatement);
    DropCached(g_pPopulateModSettingsStatement);
    DropCached(g_pReadModSettingStatement);
    DropCached(g_pDeleteAllModSettingsStatement);
}
