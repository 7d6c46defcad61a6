#include "messaging/pim/store/apps/WidgetStatements.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "messaging/common/Assert.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"

namespace {

constexpr size_t kSlotCount = static_cast<size_t>(WidgetSql::Count);
constexpr size_t kAppLogLineBytes = 255;  // the application log lines of these operations are cut to this

// clang-format off
constexpr std::array<const char*, kSlotCount> kSql{
    "SELECT * FROM widgets WHERE ModuleId = ? AND ModuleVersion = ?",
    "INSERT INTO widgets(Version, ModuleId, ModuleVersion, ModuleName, IconIndex, Status, AppType, XMLWidget, DisplayName, RequestHandle, ExpiryDate, UserInvocable, DelMsgAfterProcessing, MarkMsgAsProcessed, SaveResponseInSentItems, AlreadyProcessedForm, SupportCredentialsCache, CredentialsKey, CredentialsScreen, WidgetCredentialId, RequiresActivation, Activated, ActivationForm, ActivationKey, support_shared_storage, shared_storage_key, custom_icon, IsDefault, IsPackaged, PrepackagedPath, clientvariables ) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "UPDATE widgets SET Version=(Version + 1), ModuleName = ?, IconIndex = ?, Status = ?, AppType = ?, XMLWidget = ?, DisplayName = ?, RequestHandle = ?, ExpiryDate = ?, UserInvocable = ?, DelMsgAfterProcessing = ?, MarkMsgAsProcessed = ?, SaveResponseInSentItems = ?, AlreadyProcessedForm = ?, SupportCredentialsCache = ?, CredentialsKey = ? , CredentialsScreen = ? , WidgetCredentialId = ? , RequiresActivation = ? , Activated = ? , ActivationForm = ? , ActivationKey = ?, support_shared_storage = ?, shared_storage_key = ?, custom_icon = ?, IsDefault = ?, IsPackaged = ?, PrepackagedPath = ?, clientvariables = ? WHERE ModuleId = ? AND ModuleVersion = ?",
    "UPDATE widgets SET Version=(Version + 1), Status = ?, AppType = ?, XMLWidget = ?, DisplayName = ?, RequestHandle = ?, ExpiryDate = ?, DelMsgAfterProcessing = ?, MarkMsgAsProcessed = ?, SaveResponseInSentItems = ?, AlreadyProcessedForm = ?, SupportCredentialsCache = ?, CredentialsKey = ? , CredentialsScreen = ? , WidgetCredentialId = ? , RequiresActivation = ? , Activated = ? , ActivationForm = ? , UserInvocable = ? , ActivationKey = ? , support_shared_storage = ?, shared_storage_key= ?, custom_icon= ?, IsDefault = ?, clientvariables=? WHERE ModuleId = ? AND ModuleVersion = ?",
    "DELETE FROM widgets WHERE ModuleId = ? AND ModuleVersion = ?",
    "DELETE FROM widgets\r\n",
    "DELETE FROM widgetcredentials\r\n",
    "DELETE FROM sharedstorage\r\n",
    "DELETE FROM mediacache\r\n",
    "SELECT ModuleId, ModuleVersion FROM widgets ORDER BY ModuleId, ModuleVersion DESC",
    "SELECT ModuleId,ModuleVersion FROM widgets WHERE Status = ? ORDER BY ModuleId, ModuleVersion DESC",
    "SELECT ModuleId,ModuleVersion FROM widgets WHERE Status = ? AND (UserInvocable = 1 OR (RequiresActivation = 1 AND Activated = 0)) ORDER BY ModuleId, ModuleVersion DESC",
    "SELECT ModuleId, ModuleVersion FROM widgets WHERE RequestHandle = ?",
    "SELECT ModuleId FROM widgets WHERE ModuleName = ? AND ModuleVersion = ? AND Status = ?",
    "SELECT * FROM widgetcredentials WHERE CredentialsKey = ?",
    "INSERT INTO widgetcredentials(Version, CredentialsKey, Expired, Username, Password) values(?, ?, ?, ?, ?)",
    "SELECT Activated, Status FROM widgets WHERE ActivationKey = ?",
    "UPDATE widgetcredentials SET Version=(Version + 1), Expired = ? WHERE WidgetCredentialId = ?",
    "SELECT WidgetId FROM widgets WHERE WidgetCredentialId = ?",
    "DELETE FROM widgetcredentials WHERE WidgetCredentialId = ?",
    "SELECT WidgetId FROM widgets WHERE shared_storage_key = ?",
    "DELETE FROM sharedstorage WHERE Store = ?",
    "INSERT INTO widgetfiles(ModuleId, ModuleVersion, FileName, FileData) values(?, ?, ?, ?)",
    "UPDATE widgetfiles SET FileName = ? WHERE ModuleId = ? AND ModuleVersion = ? AND FileName = ?",
    "SELECT * FROM widgetfiles WHERE ModuleId=? AND ModuleVersion=? AND FileName=?",
    "SELECT FileName FROM widgetfiles WHERE ModuleId=? AND ModuleVersion=?",
    "DELETE FROM widgetfiles WHERE ModuleId = ? AND ModuleVersion = ? AND FileName = ?",
    "DELETE FROM widgetfiles WHERE ModuleId = ? AND ModuleVersion = ?",
    // Keeps the files of exactly the one version given (the packaged application's), and no others.
    "DELETE FROM widgetfiles WHERE NOT (ModuleId = ? AND ModuleVersion = ?)",
    "DELETE FROM rmicache WHERE ModuleId = ? AND ModuleVersion = ?",
    "DELETE FROM workflowstorage WHERE ModuleId = ? AND ModuleVersion = ?",
    "DELETE FROM mediacache WHERE ModuleId = ? AND ModuleVersion = ?",
    "UPDATE widgets SET FileStreamIndex = ? WHERE ModuleId = ? AND ModuleVersion = ?",
    "SELECT FileStreamIndex FROM widgets WHERE ModuleId = ? AND ModuleVersion = ?",
    "UPDATE widgets SET IsDefault = 0",
    "UPDATE widgets SET IsDefault = 1 WHERE ModuleId = ? AND ModuleVersion = ?",
    "SELECT ModuleId, ModuleVersion FROM widgets WHERE IsDefault = 1 AND Status = ?",
    "SELECT ModuleId, ModuleVersion, PrepackagedPath FROM widgets WHERE IsPackaged = 1",
    "UPDATE widgets SET ModuleId = ? WHERE ModuleId = ?",
    "UPDATE emailitems SET ModuleId = ? WHERE ModuleId = ?",
    "UPDATE widgetfiles SET ModuleId = ? WHERE ModuleId = ?",
    "UPDATE rmicache SET ModuleId = ? WHERE ModuleId = ?",
    "UPDATE workflowstorage SET ModuleId = ? WHERE ModuleId = ?",
};
// clang-format on

struct Slots {
    std::array<sqlite3_stmt*, kSlotCount> statements{};
    sqlite3* connection = nullptr;  // the connection the filled slots were prepared on
};

Slots& slots() {
    static Slots s;
    return s;
}

void finalizeAll() {
    Slots& s = slots();
    for (sqlite3_stmt*& statement : s.statements) {
        if (statement != nullptr)
            sqlite3_finalize(statement);
        statement = nullptr;
    }
    s.connection = nullptr;
}

}  // namespace

const char* WidgetSqlText(WidgetSql which) {
    return kSql[static_cast<size_t>(which)];
}

WidgetStatement::WidgetStatement(WidgetSql which) : which_(which) {
    QDAssertFunc(DbCriticalSection().lockCount() > 0);
    Slots& s = slots();
    sqlite3* db = MsgDb();
    if (s.connection != db)
        finalizeAll();
    sqlite3_stmt*& slot = s.statements[static_cast<size_t>(which)];
    if (slot == nullptr) {
        RegisterStoreStatementFinalizer(&FinalizeWidgetStatements);
        prepareCode_ = sqlite3_prepare_v2(db, WidgetSqlText(which), -1, &slot, nullptr);
        if (prepareCode_ != SQLITE_OK) {
            sqlite3_finalize(slot);
            slot = nullptr;
            return;
        }
        s.connection = db;
    }
    statement_ = slot;
}

WidgetStatement::~WidgetStatement() {
    if (statement_ != nullptr)
        sqlite3_reset(statement_);
}

void WidgetStatement::drop() {
    if (statement_ == nullptr)
        return;
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    slots().statements[static_cast<size_t>(which_)] = nullptr;
}

void FinalizeWidgetStatements() {
    finalizeAll();
}

bool WidgetStatementCached(WidgetSql which) {
    return slots().statements[static_cast<size_t>(which)] != nullptr;
}

const char* WidgetDbMessage() {
    sqlite3* db = MsgDb();
    return db != nullptr ? sqlite3_errmsg(db) : "";
}

int OpenWidgetDb(const char* failureLabel) {
    const int rc = OpenDb();
    if (rc != kStoreSuccess)
        LogWidgetExecution(failureLabel, rc);
    return rc;
}

bool WidgetPrepared(const WidgetStatement& statement, const char* failureLabel) {
    if (statement.ok())
        return true;
    LogWidgetSqlite(failureLabel, statement.prepareCode());
    return false;
}

bool RunWidgetWrite(WidgetStatement& statement, const WidgetBinder& bind, const char* operation) {
    if (bind.rc != 0) {
        ClientLogPrintf(kClientLogStoreMask, "%s bind unexpected db error %d and message '%s'", operation, bind.rc,
                        WidgetDbMessage());
        statement.drop();
        return false;
    }
    const int step = sqlite3_step(statement.get());
    if (step != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "%s step unexpected db error %d and message '%s'", operation, step,
                        WidgetDbMessage());
        statement.drop();
        return false;
    }
    return true;
}

void LogWidgetExecution(const char* context, int code) {
    ClientLogPrintf(kClientLogStoreMask, "%s Execution return code: %d, expected: %d", context, code, 0);
}

void LogWidgetSqlite(const char* context, int code) {
    ClientLogPrintf(kClientLogStoreMask, "%s SQLite error: %s (%d).", context, WidgetDbMessage(), code);
}

void LogWidgetNotFound(const char* context) {
    ClientLogPrintf(kClientLogStoreMask, "%s Checked result code: %d. Return with code: %d", context, SQLITE_DONE,
                    kStoreNoSuchRow);
}

void MLogWidgetPrintf(const char* format, ...) {
    char line[kAppLogLineBytes] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MLogCString(line);
}

WidgetBinder& WidgetBinder::record(int code) {
    if (code != 0) {
        rc = code;
        failedIndex = index_;
    }
    ++index_;
    return *this;
}

WidgetBinder& WidgetBinder::integer(int32_t value) {
    if (rc != 0)
        return *this;
    return record(SqlBindInt(statement_, index_, value));
}

WidgetBinder& WidgetBinder::text(const char* value) {
    if (rc != 0)
        return *this;
    return record(SqlBindText(statement_, index_, value));
}

WidgetBinder& WidgetBinder::secretText(const char* value) {
    if (rc != 0)
        return *this;
    const int code = sqlite3_bind_text(statement_, index_, value, -1, SQLITE_STATIC);
    if (code != SQLITE_OK)
        ClientLogPrintf(kClientLogStoreMask, "sqlite3_bind_text bind unexpected db error %d, iColumnIndex = %d", code,
                        index_);
    return record(code == SQLITE_OK ? 0 : -1);
}

WidgetBinder& WidgetBinder::blob(const void* data, int32_t length) {
    if (rc != 0)
        return *this;
    if (data == nullptr)
        return record(sqlite3_bind_null(statement_, index_) == SQLITE_OK ? 0 : -1);
    return record(SqlBindBlob(statement_, index_, data, length));
}
