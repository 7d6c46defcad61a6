#include "messaging/pim/store/apps/WidgetStatus.h"

#include <cstdlib>
#include <cstring>

#include "messaging/common/Assert.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/apps/WidgetRecords.h"
#include "messaging/pim/store/apps/WidgetStatements.h"

namespace {

// The row read for one field operation, released with its texts on every way out.
class RowRead {
  public:
    RowRead(I32 moduleId, I32 moduleVersion) { rc_ = ReadWidgetRecordFromDB(moduleId, moduleVersion, &item_); }
    ~RowRead() {
        if (item_ != nullptr)
            FreeWidgetItemRecord(item_, 1);
    }
    RowRead(const RowRead&) = delete;
    RowRead& operator=(const RowRead&) = delete;

    int rc() const { return rc_; }
    WidgetItem* item() const { return item_; }

  private:
    WidgetItem* item_ = nullptr;
    int rc_ = kStoreFailure;
};

char* copyText(const char* text) {
    return text != nullptr ? strdup(text) : nullptr;
}

// Reads the row, lets `change` alter the record, writes it back. The read's code, -1 without a record or when the
// change fails, else the update's code.
template <class Change>
int changeRow(const char* owner, I32 moduleId, I32 moduleVersion, Change change) {
    csLock lock(&DbCriticalSection(), owner);
    RowRead row(moduleId, moduleVersion);
    if (row.rc() != kStoreSuccess)
        return row.rc();
    if (row.item() == nullptr)
        return kStoreFailure;
    if (!change(*row.item()))
        return kStoreFailure;
    return UpdateWidgetRecordToDB(moduleId, moduleVersion, row.item());
}

// The guarded deletion shared by credentials and shared storage.
struct GuardedDelete {
    const char* name = nullptr;
    WidgetSql check = WidgetSql::Count;
    WidgetSql remove = WidgetSql::Count;
    const char* refusalLine = nullptr;
    const char* checkBindContext = nullptr;
    const char* deleteBindContext = nullptr;
};

template <class Bind>
int guardedDelete(const GuardedDelete& d, Bind bind) {
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    {
        WidgetStatement check(d.check);
        if (!check.ok()) {
            ClientLogPrintf(kWidgetLog, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'", d.name,
                            check.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        int rc = bind(check.get());
        if (rc != 0) {
            LogWidgetExecution(d.checkBindContext, rc);
            return rc;
        }
        const int step = sqlite3_step(check.get());
        if (step == SQLITE_ROW) {
            ClientLogPrintf(kWidgetLog, "%s", d.refusalLine);
            return kStoreFailure;
        }
        // A check that could not run proves nothing: refuse rather than delete what may still be in use.
        if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "%s check step unexpected db error %d and message '%s'", d.name, step,
                            WidgetDbMessage());
            check.drop();
            return kStoreFailure;
        }
    }
    WidgetStatement remove(d.remove);
    if (!remove.ok()) {
        ClientLogPrintf(kWidgetLog, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'", d.name,
                        remove.prepareCode(), WidgetDbMessage());
        return kStoreFailure;
    }
    int rc = bind(remove.get());
    if (rc != 0) {
        LogWidgetExecution(d.deleteBindContext, rc);
        return rc;
    }
    const int step = sqlite3_step(remove.get());
    if (step == SQLITE_DONE)
        return kStoreSuccess;
    ClientLogPrintf(kWidgetLog, "%s step unexpected db error %d and message '%s'", d.name, step, WidgetDbMessage());
    remove.drop();
    return kStoreFailure;
}

}  // namespace

I32 GetAmpComponentIconIndex(I32 moduleId, I32 moduleVersion) {
    RowRead row(moduleId, moduleVersion);
    return row.rc() == kStoreSuccess && row.item() != nullptr ? row.item()->IconIndex : kStoreFailure;
}

char* GetAmpComponentXMLWidget(I32 moduleId, I32 moduleVersion) {
    RowRead row(moduleId, moduleVersion);
    return row.rc() == kStoreSuccess && row.item() != nullptr ? copyText(row.item()->XMLWidget) : nullptr;
}

I32 GetWidgetCredentialId(I32 moduleId, I32 moduleVersion) {
    RowRead row(moduleId, moduleVersion);
    if (row.rc() != kStoreSuccess)
        return row.rc();
    return row.item() != nullptr ? row.item()->WidgetCredentialId : kStoreFailure;
}

char* GetWidgetSharedStorageKey(I32 moduleId, I32 moduleVersion) {
    RowRead row(moduleId, moduleVersion);
    if (row.rc() != kStoreSuccess || row.item() == nullptr || !row.item()->support_shared_storage)
        return nullptr;
    return copyText(row.item()->shared_storage_key);
}

char* GetAmpComponentStatus(I32 moduleId, I32 moduleVersion) {
    RowRead row(moduleId, moduleVersion);
    return row.rc() == kStoreSuccess && row.item() != nullptr ? copyText(row.item()->Status) : nullptr;
}

int SetAmpComponentStatus(I32 moduleId, I32 moduleVersion, const char* status) {
    if (!QDAssertFunc(status != nullptr))
        return kStoreFailure;
    const int result = changeRow("SetAmpComponentStatus", moduleId, moduleVersion,
                                 [status](WidgetItem& w) { return SetWidgetText(w.Status, status); });
    ClientLogPrintf(kWidgetLog, "SetAmpComponentStatus, ModuleId=%d, ModuleVersion=%d, Status=%s, returning %d",
                    moduleId, moduleVersion, status, result);
    return result;
}

int SetAmpComponentClientVariables(I32 moduleId, I32 moduleVersion, const char* clientVariables) {
    if (!QDAssertFunc(clientVariables != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "SetAmpComponentClientVariables");
    RowRead row(moduleId, moduleVersion);
    if (row.rc() != kStoreSuccess)
        return row.rc();
    if (row.item() == nullptr) {
        ClientLogPrintf(kWidgetLog,
                        "SetAmpComponentClientVariables failed to load workflow, ModuleId=%d, ModuleVersion=%d",
                        moduleId, moduleVersion);
        return kStoreFailure;
    }
    if (!SetWidgetText(row.item()->clientvariables, clientVariables))
        return kStoreFailure;
    const int result = UpdateWidgetRecordToDB(moduleId, moduleVersion, row.item());
    if (result != kStoreSuccess)
        ClientLogPrintf(kWidgetLog,
                        "SetAmpComponentClientVariables failed, ModuleId=%d, ModuleVersion=%d, pcClientVariables=%s, "
                        "returning %d",
                        moduleId, moduleVersion, clientVariables, result);
    return result;
}

int SetAmpComponentIconIndex(I32 moduleId, I32 moduleVersion, I32 iconIndex) {
    return changeRow("SetAmpComponentIconIndex", moduleId, moduleVersion, [iconIndex](WidgetItem& w) {
        w.IconIndex = iconIndex;
        return true;
    });
}

int SetAmpComponentDisplayName(I32 moduleId, I32 moduleVersion, const char* displayName) {
    if (!QDAssertFunc(displayName != nullptr))
        return kStoreFailure;
    return changeRow("SetAmpComponentDisplayName", moduleId, moduleVersion,
                     [displayName](WidgetItem& w) { return SetWidgetText(w.DisplayName, displayName); });
}

int QueueAmpComponent(I32 moduleId, I32 moduleVersion, I32 requestHandle) {
    csLock lock(&DbCriticalSection(), "QueueAmpComponent");
    RowRead row(moduleId, moduleVersion);
    if (row.rc() == kStoreNoSuchRow) {
        WidgetItem fresh;
        fresh.ModuleId = moduleId;
        fresh.ModuleVersion = moduleVersion;
        fresh.RequestHandle = requestHandle;
        fresh.Status = const_cast<char*>(kWidgetStatusQueued);  // only read by the insert
        I32 rowId = -1;
        return InsertWidgetRecordToDB(&fresh, &rowId);
    }
    if (row.rc() != kStoreSuccess)
        return row.rc();
    if (row.item() == nullptr)
        return kStoreFailure;
    row.item()->RequestHandle = requestHandle;
    if (!SetWidgetText(row.item()->Status, kWidgetStatusQueued))
        return kStoreFailure;
    return UpdateWidgetRecordToDB(moduleId, moduleVersion, row.item());
}

int ClearWidgetCredentialId(I32 moduleId, I32 moduleVersion) {
    return changeRow("ClearWidgetCredentialId", moduleId, moduleVersion, [](WidgetItem& w) {
        w.WidgetCredentialId = 0;
        return true;
    });
}

int ClearWidgetSharedStorageKey(I32 moduleId, I32 moduleVersion) {
    return changeRow("ClearWidgetSharedStorageKey", moduleId, moduleVersion,
                     [](WidgetItem& w) { return SetWidgetText(w.shared_storage_key, nullptr); });
}

bool IsActivationKeyActivated(const char* activationKey) {
    csLock lock(&DbCriticalSection(), "IsActivationKeyActivated");
    if (!QDAssertFunc(activationKey != nullptr))
        return false;
    ClientLogPrintf(kWidgetLog, "IsActivationKeyActivated, pcActivationKey=%s", activationKey);
    bool activated = false;
    if (*activationKey != '\0') {
        if (OpenWidgetDb("IsActivationKeyActivated - OpenWidgetDb error.") != kStoreSuccess)
            return false;
        WidgetStatement statement(WidgetSql::IsActivationKeyActivated);
        if (!WidgetPrepared(statement, "g_pIsActivationKeyActivatedStatement - sqlite3_prepare_v2 error."))
            return false;
        const int bound = WidgetBinder(statement.get()).text(activationKey).rc;
        if (bound != 0) {
            LogWidgetExecution("g_pIsActivationKeyActivatedStatement - SqlBindText error.", bound);
            return false;
        }
        int step = SQLITE_ROW;
        while (!activated && (step = sqlite3_step(statement.get())) == SQLITE_ROW) {
            const auto* status = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
            const bool marked = status != nullptr && std::strcmp(status, kWidgetStatusMarkedForDelete) == 0;
            activated = !marked && sqlite3_column_int(statement.get(), 0) != 0;
        }
        if (!activated && step != SQLITE_DONE)
            LogWidgetSqlite("g_pIsActivationKeyActivatedStatement - sqlite3_step error.", step);
    }
    ClientLogPrintf(kWidgetLog, "g_pIsActivationKeyActivatedStatement, pcActivationKey=%s, returning %d", activationKey,
                    activated ? 1 : 0);
    return activated;
}

int SetCredentialsExpired(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "SetCredentialsExpired");
    ClientLogPrintf(kWidgetLog, "SetCredentialsExpired, ModuleId=%d , ModuleVersion=%d", moduleId, moduleVersion);
    I32 credentialId = 0;
    {
        RowRead row(moduleId, moduleVersion);
        if (row.rc() != kStoreSuccess)
            return row.rc();
        if (row.item() == nullptr)
            return kStoreFailure;
        credentialId = row.item()->WidgetCredentialId;
    }
    if (credentialId == 0)
        return kStoreSuccess;
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::SetCredentialsExpired);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "SetCredentialsExpired sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const int bound = WidgetBinder(statement.get()).integer(1).integer(credentialId).rc;
        if (bound != 0) {
            ClientLogPrintf(kWidgetLog, "SetCredentialsExpired bind unexpected db error %d and message '%s'", bound,
                            WidgetDbMessage());
            statement.drop();
            return kStoreFailure;
        }
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_DONE) {
            result = sqlite3_changes(MsgDb()) < 1 ? kStoreNoSuchRow : kStoreSuccess;
        } else {
            ClientLogPrintf(kWidgetLog, "SetCredentialsExpired step unexpected db error %d and message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
        }
    }
    ClientLogPrintf(kWidgetLog, "SetCredentialsExpired, ModuleId=%d ModuleVersion=%d returning %d", moduleId,
                    moduleVersion, result);
    return result;
}

int DeleteWidgetCredentialsFromDB(I32 credentialId) {
    csLock lock(&DbCriticalSection(), "DeleteWidgetCredentialsFromDB");
    ClientLogPrintf(kWidgetLog, "DeleteWidgetCredentialsFromDB, WidgetCredentialId=%d", credentialId);
    static constexpr GuardedDelete kCredentials{
        "DeleteWidgetCredentialsFromDB",
        WidgetSql::CheckWidgetForCredential,
        WidgetSql::DeleteCredential,
        "DeleteWidgetCredentialsFromDB step returned atleast one widget using the credential. Unlink all widget "
        "before deleting the crredential",
        "g_pCheckWidgetForCredentialStatement - SqlBindInt error.",
        "g_pDeleteWidgetCredentialStatement - SqlBindInt error.",
    };
    const int result = guardedDelete(kCredentials, [credentialId](sqlite3_stmt* statement) {
        return WidgetBinder(statement).integer(credentialId).rc;
    });
    ClientLogPrintf(kWidgetLog, "DeleteWidgetCredentialsFromDB,  WidgetCredentialId=%d returning %d", credentialId,
                    result);
    return result;
}

int DeleteWidgetSharedStorageFromDB(const char* storeKey) {
    csLock lock(&DbCriticalSection(), "DeleteWidgetSharedStorageFromDB");
    if (!QDAssertFunc(storeKey != nullptr))
        return kStoreFailure;
    ClientLogPrintf(kWidgetLog, "DeleteWidgetSharedStorageFromDB, WidgetSharedStorageKey=%s", storeKey);
    static constexpr GuardedDelete kSharedStorage{
        "DeleteWidgetSharedStorageFromDB",
        WidgetSql::CheckWidgetForSharedStorage,
        WidgetSql::DeleteSharedStorage,
        "DeleteWidgetSharedStorageFromDB step returned atleast one widget using the shared storage. Unlink all "
        "widget before deleting the shared storage",
        "g_pCheckWidgetForSharedStorageStatement - SqlBindText error.",
        "g_pDeleteWidgetSharedStorageStatement - SqlBindText error.",
    };
    const int result = guardedDelete(
        kSharedStorage, [storeKey](sqlite3_stmt* statement) { return WidgetBinder(statement).text(storeKey).rc; });
    ClientLogPrintf(kWidgetLog, "DeleteWidgetSharedStorageFromDB,  WidgetSharedStorageKey=%s returning %d", storeKey,
                    result);
    return result;
}
