// The cached prepared statements of the application tables (widgets, widgetcredentials, widgetfiles, the caches)
// and the failure lines every operation on them writes.
//
// Each statement has one slot, prepared on first use and kept until FinalizeWidgetStatements (which the store's
// CloseDb runs) or until an operation drops it after an unexpected bind or step failure. Slots belong to the
// connection they were prepared on: when the store's connection changed, every slot is finalized first.
// Everything here is used with the store lock held.
#pragma once

#include <cstddef>

#include "messaging/common/Assert.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

enum class WidgetSql : size_t {
    ReadWidget,
    InsertWidget,
    UpdateWidget,
    InstallWidget,
    DeleteWidget,
    DeleteAllWidgets,
    DeleteAllCredentials,
    DeleteAllSharedStorage,
    DeleteAllMediaCache,
    AllModules,
    InstalledModules,
    InvokableModules,
    ComponentByRequestHandle,
    ModuleIdByNameAndVersion,
    CredentialsForKey,
    InsertCredentials,
    IsActivationKeyActivated,
    SetCredentialsExpired,
    CheckWidgetForCredential,
    DeleteCredential,
    CheckWidgetForSharedStorage,
    DeleteSharedStorage,
    InsertWidgetFile,
    UpdateWidgetFileName,
    ReadWidgetFile,
    ReadWidgetFileNames,
    DeleteWidgetFile,
    DeleteAllFilesForWidget,
    DeleteAllWidgetFiles,
    RemoveAllRMICache,
    ClearLocalPersistence,
    DeleteMediaCacheInfo,
    SetFileStreamIndex,
    GetFileStreamIndex,
    ClearDefaultWorkflow,
    SetDefaultWorkflow,
    GetDefaultWorkflow,
    PrepackagedWorkflow,
    MigrateWidgets,
    MigrateEmailItems,
    MigrateWidgetFiles,
    MigrateRmiCache,
    MigrateWorkflowStorage,
    Count,  // number of slots
};

// The trace mask of the application tables' log lines.
inline constexpr UI32 kWidgetLog = kClientLogStoreMask;

// The SQL text of a slot.
const char* WidgetSqlText(WidgetSql which);

// The statement of one slot for one operation: the cached one, or newly prepared into the slot. On leaving the
// scope it is reset (unless dropped). ok() is false when preparing failed; prepareCode() is then the engine's code.
class WidgetStatement {
  public:
    explicit WidgetStatement(WidgetSql which);
    ~WidgetStatement();
    WidgetStatement(const WidgetStatement&) = delete;
    WidgetStatement& operator=(const WidgetStatement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    int prepareCode() const { return prepareCode_; }
    sqlite3_stmt* get() const { return statement_; }
    // Finalizes the statement and empties its slot, so that the next use prepares it again.
    void drop();

  private:
    WidgetSql which_ = WidgetSql::Count;
    sqlite3_stmt* statement_ = nullptr;
    int prepareCode_ = 0;
};

// Finalizes every filled slot and empties it.
void FinalizeWidgetStatements();
// Whether a slot holds a statement (tests).
bool WidgetStatementCached(WidgetSql which);

// The store connection's latest error message (an empty text without a connection).
const char* WidgetDbMessage();
// "%s Execution return code: %d, expected: %d" with the context, the code and 0.
void LogWidgetExecution(const char* context, int code);
// "%s SQLite error: %s (%d)." with the context, the connection's message and the code.
void LogWidgetSqlite(const char* context, int code);
// "%s Checked result code: %d. Return with code: %d" with the context, 101 and -3.
void LogWidgetNotFound(const char* context);
// Opens the store for an operation: OpenDb's code, after the execution line with the label when it is not 0.
[[nodiscard]] int OpenWidgetDb(const char* failureLabel);
// Whether the statement was prepared; false after the SQLite line with the label and the prepare code.
[[nodiscard]] bool WidgetPrepared(const WidgetStatement& statement, const char* failureLabel);
// Writes the formatted line to the application log, cut to the 255 bytes of its buffer.
void MLogWidgetPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Binds parameters 1, 2, ... in call order and stops binding at the first failure; rc is 0 or that failure's code
// (the store's bind helpers: -1). Each value must live until the statement has run.
struct WidgetBinder {
    explicit WidgetBinder(sqlite3_stmt* statement) : statement_(statement) {}
    WidgetBinder& integer(int32_t value);
    WidgetBinder& flag(bool value) { return integer(value ? 1 : 0); }
    WidgetBinder& text(const char* value);  // null binds NULL
    // A text that must not reach a log line, not even when binding fails.
    WidgetBinder& secretText(const char* value);
    WidgetBinder& blob(const void* data, int32_t length);  // null binds NULL

    int rc = 0;
    int failedIndex = 0;  // the parameter that failed; 0 when none did

  private:
    WidgetBinder& record(int code);
    sqlite3_stmt* statement_ = nullptr;
    int index_ = 1;
};

// Steps a bound write of the operation: true when it ran to its end. After a failed bind or step it writes the
// operation's "bind" or "step unexpected db error" line, drops the statement and gives false.
[[nodiscard]] bool RunWidgetWrite(WidgetStatement& statement, const WidgetBinder& bind, const char* operation);
