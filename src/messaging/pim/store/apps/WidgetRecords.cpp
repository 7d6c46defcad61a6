#include "messaging/pim/store/apps/WidgetRecords.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SQLiteTransaction.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/WidgetCredentialCipher.h"
#include "messaging/pim/store/apps/WidgetStatements.h"

namespace {

// Records live in malloc'd memory (their texts are malloc'd too, as the store's column copies are).
template <class T>
T* allocRecord() {
    void* raw = std::malloc(sizeof(T));
    return raw != nullptr ? std::construct_at(static_cast<T*>(raw)) : nullptr;
}

template <class T>
void freeRecord(T* record) {
    std::destroy_at(record);
    std::free(record);
}

char* columnText(sqlite3_stmt* statement, int column, bool& ok) {
    char* text = CopyColumnText(statement, column, 0);
    if (text == nullptr)
        ok = false;
    return text;
}

// Binds the widget's own columns, ModuleName through clientvariables, in table order: the run that inserting and
// updating a widget share.
WidgetBinder& bindWidgetColumns(WidgetBinder& bind, const WidgetItem& w) {
    return bind.text(w.ModuleName)
        .integer(w.IconIndex)
        .text(w.Status)
        .integer(w.AppType)
        .text(w.XMLWidget)
        .text(w.DisplayName)
        .integer(w.RequestHandle)
        .integer(w.ExpiryDate)
        .flag(w.UserInvocable)
        .flag(w.DelMsgAfterProcessing)
        .flag(w.MarkMsgAsProcessed)
        .flag(w.SaveResponseInSentItems)
        .text(w.AlreadyProcessedForm)
        .flag(w.SupportCredentialsCache)
        .text(w.CredentialsKey)
        .text(w.CredentialsScreen)
        .integer(w.WidgetCredentialId)
        .flag(w.RequiresActivation)
        .flag(w.Activated)
        .text(w.ActivationForm)
        .text(w.ActivationKey)
        .flag(w.support_shared_storage)
        .text(w.shared_storage_key)
        .text(w.custom_icon)
        .flag(w.IsDefault)
        .flag(w.IsPackaged)
        .text(w.PrepackagedPath)
        .text(w.clientvariables);
}

// Column numbers of "SELECT * FROM widgets".
enum WidgetColumn : int {
    kColWidgetId = 0,
    kColModuleId = 2,
    kColModuleVersion = 3,
    kColModuleName = 4,
    kColIconIndex = 5,
    kColStatus = 6,
    kColAppType = 7,
    kColXMLWidget = 8,
    kColDisplayName = 9,
    kColRequestHandle = 10,
    kColExpiryDate = 11,
    kColUserInvocable = 12,
    kColDelMsgAfterProcessing = 13,
    kColMarkMsgAsProcessed = 14,
    kColSaveResponseInSentItems = 15,
    kColAlreadyProcessedForm = 16,
    kColSupportCredentialsCache = 17,
    kColCredentialsKey = 18,
    kColCredentialsScreen = 19,
    kColWidgetCredentialId = 20,
    kColRequiresActivation = 21,
    kColActivated = 22,
    kColActivationForm = 23,
    kColActivationKey = 24,
    kColSupportSharedStorage = 25,
    kColSharedStorageKey = 26,
    kColCustomIcon = 27,
    kColIsDefault = 28,
    kColIsPackaged = 29,
    kColPrepackagedPath = 30,
    kColClientVariables = 32,
};

// Column numbers of "SELECT * FROM widgetcredentials".
enum CredentialColumn : int {
    kColCredId = 0,
    kColCredKey = 2,
    kColCredExpired = 3,
    kColCredUsername = 4,
    kColCredPassword = 5,
};

// One module list: the first row of each module id (its highest version, by the query's order); id 0 skipped.
int collectModules(WidgetStatement& statement, const char* name, I32** moduleIds, I32** moduleVersions, int* count) {
    std::vector<I32> ids;
    std::vector<I32> versions;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const I32 id = sqlite3_column_int(statement.get(), 0);
        if (id == 0 || (!ids.empty() && ids.back() == id))
            continue;
        ids.push_back(id);
        versions.push_back(sqlite3_column_int(statement.get(), 1));
    }
    if (step != SQLITE_DONE) {
        ClientLogPrintf(kWidgetLog, "%s step unexpected db error %d with message '%s'", name, step, WidgetDbMessage());
        statement.drop();
        return kStoreFailure;
    }
    if (ids.empty())
        return kStoreSuccess;
    auto* outIds = static_cast<I32*>(std::calloc(ids.size(), sizeof(I32)));
    auto* outVersions = static_cast<I32*>(std::calloc(versions.size(), sizeof(I32)));
    if (outIds == nullptr || outVersions == nullptr) {
        std::free(outIds);
        std::free(outVersions);
        return kStoreNoMemory;
    }
    std::memcpy(outIds, ids.data(), ids.size() * sizeof(I32));
    std::memcpy(outVersions, versions.data(), versions.size() * sizeof(I32));
    *moduleIds = outIds;
    *moduleVersions = outVersions;
    *count = static_cast<int>(ids.size());
    return kStoreSuccess;
}

}  // namespace

WidgetItem* NewWidgetItem() {
    return allocRecord<WidgetItem>();
}

bool SetWidgetText(char*& field, const char* text) {
    char* copy = nullptr;
    if (text != nullptr) {
        copy = strdup(text);
        if (copy == nullptr)
            return false;
    }
    std::free(field);
    field = copy;
    return true;
}

void FreeWidgetItemRecord(WidgetItem* item, int freeTexts) {
    if (!QDAssertFunc(item != nullptr))
        return;
    if (freeTexts != 0) {
        for (char* text :
             {item->ModuleName, item->Status, item->XMLWidget, item->DisplayName, item->AlreadyProcessedForm,
              item->CredentialsKey, item->CredentialsScreen, item->shared_storage_key, item->ActivationForm,
              item->ActivationKey, item->custom_icon, item->clientvariables, item->PrepackagedPath})
            std::free(text);
    }
    freeRecord(item);
}

WidgetCredentialItem* NewWidgetCredentialItem() {
    return allocRecord<WidgetCredentialItem>();
}

void FreeWidgetCredentialItem(WidgetCredentialItem* item) {
    if (item == nullptr)
        return;
    std::free(item->CredentialsKey);
    std::free(item->Username);
    if (item->Password != nullptr && item->PasswordLength > 0)
        OPENSSL_cleanse(item->Password, static_cast<size_t>(item->PasswordLength));
    std::free(item->Password);
    freeRecord(item);
}

int CopyWidget(sqlite3_stmt* statement, WidgetItem** item) {
    QDAssertFunc(statement != nullptr);
    WidgetItem* w = NewWidgetItem();
    if (w == nullptr) {
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    auto flag = [statement](int column) { return sqlite3_column_int(statement, column) != 0; };
    bool ok = true;
    w->WidgetId = sqlite3_column_int(statement, kColWidgetId);
    w->ModuleId = sqlite3_column_int(statement, kColModuleId);
    w->ModuleVersion = sqlite3_column_int(statement, kColModuleVersion);
    w->ModuleName = columnText(statement, kColModuleName, ok);
    w->IconIndex = sqlite3_column_int(statement, kColIconIndex);
    w->Status = columnText(statement, kColStatus, ok);
    w->AppType = sqlite3_column_int(statement, kColAppType);
    w->XMLWidget = columnText(statement, kColXMLWidget, ok);
    w->custom_icon = columnText(statement, kColCustomIcon, ok);
    w->DisplayName = columnText(statement, kColDisplayName, ok);
    w->RequestHandle = sqlite3_column_int(statement, kColRequestHandle);
    w->ExpiryDate = sqlite3_column_int(statement, kColExpiryDate);
    w->UserInvocable = flag(kColUserInvocable);
    w->DelMsgAfterProcessing = flag(kColDelMsgAfterProcessing);
    w->MarkMsgAsProcessed = flag(kColMarkMsgAsProcessed);
    w->SaveResponseInSentItems = flag(kColSaveResponseInSentItems);
    w->AlreadyProcessedForm = columnText(statement, kColAlreadyProcessedForm, ok);
    w->SupportCredentialsCache = flag(kColSupportCredentialsCache);
    w->support_shared_storage = flag(kColSupportSharedStorage);
    w->CredentialsKey = columnText(statement, kColCredentialsKey, ok);
    w->shared_storage_key = columnText(statement, kColSharedStorageKey, ok);
    w->CredentialsScreen = columnText(statement, kColCredentialsScreen, ok);
    w->WidgetCredentialId = sqlite3_column_int(statement, kColWidgetCredentialId);
    w->RequiresActivation = flag(kColRequiresActivation);
    w->Activated = flag(kColActivated);
    w->ActivationForm = columnText(statement, kColActivationForm, ok);
    w->ActivationKey = columnText(statement, kColActivationKey, ok);
    w->IsDefault = flag(kColIsDefault);
    w->IsPackaged = flag(kColIsPackaged);
    w->PrepackagedPath = columnText(statement, kColPrepackagedPath, ok);
    w->clientvariables = columnText(statement, kColClientVariables, ok);
    if (!ok) {
        FreeWidgetItemRecord(w, 1);
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    *item = w;
    return kStoreSuccess;
}

bool ComponentExists(I32 moduleId, I32 moduleVersion, I32 iconIndex, const char* moduleName, bool userInvocable) {
    if (!QDAssertFunc(moduleName != nullptr))
        return false;
    // Held across the read and the insert, so that two threads announcing one new version make one placeholder.
    csLock lock(&DbCriticalSection(), "ComponentExists");
    bool exists = false;
    WidgetItem* found = nullptr;
    if (ReadWidgetRecordFromDB(moduleId, moduleVersion, &found) == kStoreSuccess && found != nullptr) {
        exists = true;
        FreeWidgetItemRecord(found, 1);
    } else {
        WidgetItem placeholder;
        placeholder.ModuleId = moduleId;
        placeholder.ModuleVersion = moduleVersion;
        placeholder.ModuleName = const_cast<char*>(moduleName);  // only read by the insert
        placeholder.IconIndex = iconIndex;
        placeholder.UserInvocable = userInvocable;
        I32 rowId = -1;
        (void)InsertWidgetRecordToDB(&placeholder, &rowId);
    }
    ClientLogPrintf(kWidgetLog,
                    "Widget ComponentExists, ModuleId=%d , ModuleVersion=%d, IconIndex-%d, ModuleName=%s, "
                    "UserInvocable=%d, exists=%d",
                    moduleId, moduleVersion, iconIndex, moduleName, userInvocable ? 1 : 0, exists ? 1 : 0);
    return exists;
}

int ReadWidgetRecordFromDB(I32 moduleId, I32 moduleVersion, WidgetItem** item) {
    if (!QDAssertFunc(item != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "ReadWidgetRecordFromDB");
    ClientLogPrintf(kWidgetLog, "ReadWidgetRecordFromDB, ModuleId=%d , ModuleVersion=%d", moduleId, moduleVersion);
    int rc = OpenWidgetDb("ReadWidgetRecordFromDB - OpenWidgetDb error.");
    if (rc != kStoreSuccess)
        return rc;
    WidgetStatement statement(WidgetSql::ReadWidget);
    if (!WidgetPrepared(statement, "ReadWidgetRecordFromDB - sqlite3_prepare_v2 error."))
        return statement.prepareCode();
    rc = WidgetBinder(statement.get()).integer(moduleId).integer(moduleVersion).rc;
    if (rc != 0) {
        LogWidgetExecution("g_pReadWidgetStatement - SqlBindInt error.", rc);
        return rc;
    }
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) {
        LogWidgetNotFound("ReadWidgetRecordFromDB - Widget record not found.");
        return kStoreNoSuchRow;
    }
    if (step != SQLITE_ROW) {
        LogWidgetSqlite("ReadWidgetRecordFromDB - sqlite3_step error.", step);
        return step;
    }
    rc = CopyWidget(statement.get(), item);
    ClientLogPrintf(kWidgetLog, "ReadWidgetRecordFromDB, returning %d", rc);
    return rc;
}

int InsertWidgetRecordToDB(WidgetItem* item, I32* rowId) {
    if (!QDAssertFunc(rowId != nullptr))
        return kStoreFailure;
    *rowId = -1;
    if (!QDAssertFunc(item != nullptr))
        return kStoreFailure;
    MLogWidgetPrintf("Inserting Widget %d version %d, status = %s", item->ModuleId, item->ModuleVersion,
                     item->Status != nullptr ? item->Status : "(null)");
    csLock lock(&DbCriticalSection(), "InsertWidgetRecordToDB");
    ClientLogPrintf(kWidgetLog, "InsertWidgetRecordToDB");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::InsertWidget);
        if (!statement.ok()) {
            MLogWidgetPrintf("InsertWidgetRecordToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                             statement.prepareCode(), WidgetDbMessage());
            ClientLogPrintf(kWidgetLog,
                            "InsertWidgetRecordToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const WidgetItem& w = *item;
        WidgetBinder bind(statement.get());
        bind.integer(1).integer(w.ModuleId).integer(w.ModuleVersion);
        bindWidgetColumns(bind, w);
        if (RunWidgetWrite(statement, bind, "InsertWidgetRecordToDB")) {
            *rowId = static_cast<I32>(sqlite3_last_insert_rowid(MsgDb()));
            result = kStoreSuccess;
        }
    }
    ClientLogPrintf(kWidgetLog, "InsertWidgetRecordToDB, returning %d, row=%d", result, *rowId);
    return result;
}

int UpdateWidgetRecordToDB(I32 moduleId, I32 moduleVersion, WidgetItem* item) {
    csLock lock(&DbCriticalSection(), "UpdateWidgetRecordToDB");
    ClientLogPrintf(kWidgetLog, "UpdateWidgetRecordToDB, ModuleId=%d , ModuleVersion=%d", moduleId, moduleVersion);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    if (!QDAssertFunc(item != nullptr))
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::UpdateWidget);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "UpdateWidgetRecordToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const WidgetItem& w = *item;
        WidgetBinder bind(statement.get());
        bindWidgetColumns(bind, w).integer(moduleId).integer(moduleVersion);
        if (RunWidgetWrite(statement, bind, "UpdateWidgetRecordToDB")) {
            result = sqlite3_changes(MsgDb()) < 1 ? kStoreNoSuchRow : kStoreSuccess;
        }
    }
    ClientLogPrintf(kWidgetLog, "UpdateWidgetRecordToDB, ModuleId=%d, Version=%d returning %d", moduleId, moduleVersion,
                    result);
    return result;
}

int InstallWidget(I32 moduleId, I32 moduleVersion, I32 appType, const char* displayName, const char* xmlWidget,
                  bool delMsgAfterProcessing, bool markMsgAsProcessed, bool saveResponseInSentItems,
                  const char* alreadyProcessedForm, bool supportCredentialsCache, const char* credentialsScreen,
                  const char* credentialsKey, bool requiresActivation, bool activated, const char* activationForm,
                  bool userInvocable, const char* activationKey, bool supportSharedStorage,
                  const char* sharedStorageKey, const char* customIcon, bool isDefault, const char* clientVariables) {
    MLogWidgetPrintf("Installing Widget %d version %d, %s", moduleId, moduleVersion,
                     displayName != nullptr ? displayName : "(null)");
    // Held from the credentials lookup through the update: one credentials row per key, whoever installs.
    csLock lock(&DbCriticalSection(), "InstallWidget");
    I32 credentialId = 0;
    if (supportCredentialsCache) {
        bool exists = false;
        I32 existing = 0;
        if (GetWidgetCredentialInfoForKey(credentialsKey, &exists, &existing) == kStoreSuccess) {
            if (exists) {
                credentialId = existing;
            } else {
                WidgetCredentialItem fresh;
                fresh.CredentialsKey = const_cast<char*>(credentialsKey);  // only read by the insert
                fresh.Expired = true;
                I32 rowId = 0;
                (void)InsertWidgetCredentialsToDB(&fresh, &rowId);
                credentialId = rowId;
            }
        }
    }
    ClientLogPrintf(kWidgetLog, "InstallWidget, ModuleId=%d , ModuleVersion=%d", moduleId, moduleVersion);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::InstallWidget);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog, "InstallWidget sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const char* status = kWidgetStatusInstalled;
        if (appType == kWidgetAppTypeNoStatus) {
            status = "";
            SetModuleFileNameMigrationDone(moduleId, moduleVersion, false);
        }
        WidgetBinder bind(statement.get());
        bind.text(status)
            .integer(appType)
            .text(xmlWidget)
            .text(displayName)
            .integer(0)
            .integer(0)
            .flag(delMsgAfterProcessing)
            .flag(markMsgAsProcessed)
            .flag(saveResponseInSentItems)
            .text(alreadyProcessedForm)
            .flag(supportCredentialsCache)
            .text(credentialsKey)
            .text(credentialsScreen)
            .integer(credentialId)
            .flag(requiresActivation)
            .flag(activated)
            .text(activationForm)
            .flag(userInvocable)
            .text(activationKey)
            .flag(supportSharedStorage)
            .text(sharedStorageKey)
            .text(customIcon)
            .flag(isDefault)
            .text(clientVariables)
            .integer(moduleId)
            .integer(moduleVersion);
        if (RunWidgetWrite(statement, bind, "InstallWidget")) {
            result = sqlite3_changes(MsgDb()) < 1 ? kStoreNoSuchRow : kStoreSuccess;
        }
    }
    ClientLogPrintf(kWidgetLog, "InstallWidget, ModuleId=%d, ModuleVersion=%d returning %d", moduleId, moduleVersion,
                    result);
    return result;
}

int DeleteWidgetRecordFromDB(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "DeleteWidgetRecordFromDB");
    ClientLogPrintf(kWidgetLog, "DeleteWidgetRecordFromDB, ModuleId=%d , ModuleVersion=%d", moduleId, moduleVersion);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::DeleteWidget);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "DeleteWidgetRecordFromDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const int bound = WidgetBinder(statement.get()).integer(moduleId).integer(moduleVersion).rc;
        if (bound != 0) {
            LogWidgetExecution("g_pDeleteWidgetStatement - SqlBindInt error.", bound);
            return bound;
        }
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_DONE) {
            result = kStoreSuccess;
        } else {
            ClientLogPrintf(kWidgetLog, "DeleteWidgetRecordFromDB step unexpected db error %d and message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
        }
    }
    ClientLogPrintf(kWidgetLog, "DeleteWidgetRecordFromDB,  ModuleId=%d , ModuleVersion=%d , returning %d", moduleId,
                    moduleVersion, result);
    return result;
}

int DeleteAllWidgetsFromDB() {
    csLock lock(&DbCriticalSection(), "DeleteAllWidgetsFromDB");
    ClientLogPrintf(kWidgetLog, "DeleteAllWidgetsFromDB");
    int rc = OpenWidgetDb("DeleteAllWidgetsFromDB - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    constexpr const char* kPrepareLabel = "DeleteAllWidgetsFromDB - sqlite3_prepare_v2 error.";
    WidgetStatement widgets(WidgetSql::DeleteAllWidgets);
    if (!WidgetPrepared(widgets, kPrepareLabel))
        return widgets.prepareCode();
    WidgetStatement credentials(WidgetSql::DeleteAllCredentials);
    if (!WidgetPrepared(credentials, kPrepareLabel))
        return credentials.prepareCode();
    WidgetStatement shared(WidgetSql::DeleteAllSharedStorage);
    if (!WidgetPrepared(shared, kPrepareLabel))
        return shared.prepareCode();
    WidgetStatement media(WidgetSql::DeleteAllMediaCache);
    if (!WidgetPrepared(media, kPrepareLabel))
        return media.prepareCode();
    // Declared after the statements: an uncommitted transaction rolls back before they are reset.
    SQLiteTransaction transaction;
    rc = transaction.Begin();
    if (rc != 0) {
        LogWidgetExecution("DeleteAllWidgetsFromDB - begin transaction error.", rc);
        return rc;
    }
    for (WidgetStatement* statement : {&widgets, &credentials, &shared, &media}) {
        const int step = sqlite3_step(statement->get());
        if (step != SQLITE_DONE) {
            LogWidgetSqlite("DeleteAllWidgetsFromDB - sqlite3_step error.", step);
            return step;
        }
    }
    rc = transaction.Commit();
    if (rc != 0) {
        LogWidgetExecution("DeleteAllWidgetsFromDB - commit transaction error.", rc);
        return rc;
    }
    ClientLogPrintf(kWidgetLog, "DeleteAllWidgetsFromDB, returning %d", kStoreSuccess);
    return kStoreSuccess;
}

int GetAllModules(I32** moduleIds, I32** moduleVersions, int* count) {
    if (!QDAssertFunc(moduleIds != nullptr && moduleVersions != nullptr && count != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetAllModules");
    ClientLogPrintf(kWidgetLog, "GetAllModules");
    *count = 0;
    *moduleIds = nullptr;
    *moduleVersions = nullptr;
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::AllModules);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog, "GetAllModules sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        result = collectModules(statement, "GetAllModules", moduleIds, moduleVersions, count);
    }
    ClientLogPrintf(kWidgetLog, "GetAllModules, returning %d, count=%d", result, *count);
    return result;
}

int GetInstalledModulesPrivate(I32** moduleIds, I32** moduleVersions, int* count, bool invocableOnly) {
    if (!QDAssertFunc(moduleIds != nullptr && moduleVersions != nullptr && count != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetInstalledModulesPrivate");
    ClientLogPrintf(kWidgetLog, "GetInstalledModulesPrivate");
    *count = 0;
    *moduleIds = nullptr;
    *moduleVersions = nullptr;
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(invocableOnly ? WidgetSql::InvokableModules : WidgetSql::InstalledModules);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "GetInstalledModulesPrivate sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const int bound = WidgetBinder(statement.get()).text(kWidgetStatusInstalled).rc;
        if (bound != 0) {
            ClientLogPrintf(kWidgetLog, "GetInstalledModulesPrivate bind unexpected db error %d with message '%s'",
                            bound, WidgetDbMessage());
            statement.drop();
        } else {
            result = collectModules(statement, "GetInstalledModulesPrivate", moduleIds, moduleVersions, count);
        }
    }
    ClientLogPrintf(kWidgetLog, "GetInstalledModulesPrivate, returning %d, count=%d", result, *count);
    return result;
}

int GetInstalledModules(I32** moduleIds, I32** moduleVersions, int* count) {
    return GetInstalledModulesPrivate(moduleIds, moduleVersions, count, false);
}

int GetInvokableInstalledModules(I32** moduleIds, I32** moduleVersions, int* count) {
    return GetInstalledModulesPrivate(moduleIds, moduleVersions, count, true);
}

int GetComponentByRequestHandle(I32 requestHandle, I32* moduleId, I32* moduleVersion) {
    if (!QDAssertFunc(moduleId != nullptr && moduleVersion != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetComponentByRequestHandle");
    ClientLogPrintf(kWidgetLog, "GetComponentByRequestHandle, RequestHandle=%d", requestHandle);
    int rc = OpenWidgetDb("GetComponentByRequestHandle - OpenWidgetDb error.");
    if (rc != kStoreSuccess)
        return rc;
    WidgetStatement statement(WidgetSql::ComponentByRequestHandle);
    if (!WidgetPrepared(statement, "GetComponentByRequestHandle - sqlite3_prepare_v2 error."))
        return statement.prepareCode();
    rc = WidgetBinder(statement.get()).integer(requestHandle).rc;
    if (rc != 0) {
        LogWidgetExecution("g_pGetComponentByRequestHandleStatement - SqlBindInt error.", rc);
        return rc;
    }
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) {
        LogWidgetNotFound("GetComponentByRequestHandle - Widget record not found.");
        return kStoreNoSuchRow;
    }
    if (step != SQLITE_ROW) {
        LogWidgetSqlite("GetComponentByRequestHandle - sqlite3_step error.", step);
        return step;
    }
    *moduleId = sqlite3_column_int(statement.get(), 0);
    *moduleVersion = sqlite3_column_int(statement.get(), 1);
    ClientLogPrintf(kWidgetLog, "GetComponentByRequestHandle,  ModuleId=%d , ModuleVersion=%d, returning %d", *moduleId,
                    *moduleVersion, kStoreSuccess);
    return kStoreSuccess;
}

int GetModuleIdByNameAndVersion(const char* moduleName, I32 moduleVersion, I32* moduleId) {
    if (!QDAssertFunc(moduleId != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetModuleIdByNameAndVersion");
    ClientLogPrintf(kWidgetLog, "GetModuleIdByNameAndVersion, ModuleName=%s, ModuleVersion=%d",
                    moduleName != nullptr ? moduleName : "(null)", moduleVersion);
    int rc = OpenWidgetDb("GetModuleIdByNameAndVersion - OpenWidgetDb error.");
    if (rc != kStoreSuccess)
        return rc;
    WidgetStatement statement(WidgetSql::ModuleIdByNameAndVersion);
    if (!WidgetPrepared(statement, "GetModuleIdByNameAndVersion - sqlite3_prepare_v2 error."))
        return statement.prepareCode();
    WidgetBinder bind(statement.get());
    bind.text(moduleName).integer(moduleVersion).text(kWidgetStatusInstalled);
    if (bind.rc != 0) {
        static constexpr const char* kLabels[] = {"g_pGetModuleIdByNameAndVersion - SqlBindText 1 error.",
                                                  "g_pGetModuleIdByNameAndVersion - SqlBindInt 2 error.",
                                                  "g_pGetModuleIdByNameAndVersion - SqlBindText 3 error."};
        LogWidgetExecution(kLabels[bind.failedIndex - 1], bind.rc);
        return bind.rc;
    }
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) {
        LogWidgetNotFound("GetModuleIdByNameAndVersion - Widget record not found.");
        return kStoreNoSuchRow;
    }
    if (step != SQLITE_ROW) {
        LogWidgetSqlite("GetModuleIdByNameAndVersion - sqlite3_step error.", step);
        return step;
    }
    *moduleId = sqlite3_column_int(statement.get(), 0);
    ClientLogPrintf(kWidgetLog, "GetModuleIdByNameAndVersion,  ModuleId=%d , returning %d", *moduleId, kStoreSuccess);
    return kStoreSuccess;
}

int GetWidgetCredentialInfoForKey(const char* credentialsKey, bool* exists, I32* credentialId) {
    if (!QDAssertFunc(exists != nullptr && credentialId != nullptr))
        return kStoreFailure;
    ClientLogPrintf(kWidgetLog, "GetWidgetCredentialInfoForKey, CredentialsKey=%s",
                    credentialsKey != nullptr ? credentialsKey : "(null)");
    csLock lock(&DbCriticalSection(), "GetWidgetCredentialInfoForKey");
    *credentialId = 0;
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    WidgetStatement statement(WidgetSql::CredentialsForKey);
    if (!statement.ok()) {
        ClientLogPrintf(kWidgetLog,
                        "GetWidgetCredentialInfoForKey sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                        statement.prepareCode(), WidgetDbMessage());
        return kStoreFailure;
    }
    int step = WidgetBinder(statement.get()).text(credentialsKey).rc;
    if (step == 0)
        step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE || step == SQLITE_ROW) {
        *exists = step == SQLITE_ROW;
        if (*exists)
            *credentialId = sqlite3_column_int(statement.get(), kColCredId);
        ClientLogPrintf(kWidgetLog, "GetWidgetCredentialInfoForKey, returning Exists=%d , WidgetCredentialId=%d",
                        *exists ? 1 : 0, *credentialId);
        return kStoreSuccess;
    }
    ClientLogPrintf(kWidgetLog, "GetWidgetCredentialInfoForKey step unexpected db error %d with message '%s'", step,
                    WidgetDbMessage());
    MLogWidgetPrintf("GetWidgetCredentialInfoForKey step unexpected db error %d with message '%s'", step,
                     WidgetDbMessage());
    statement.drop();
    return kStoreFailure;
}

int InsertWidgetCredentialsToDB(WidgetCredentialItem* item, I32* rowId) {
    ClientLogPrintf(kWidgetLog, "InsertWidgetCredentialsToDB");
    if (!QDAssertFunc(item != nullptr) || !QDAssertFunc(rowId != nullptr))
        return kStoreFailure;
    // Sealed before the lock is taken: the keychain is a file of its own.
    std::vector<uint8_t> sealed;
    if (item->Password != nullptr) {
        const auto length = static_cast<size_t>(item->PasswordLength > 0 ? item->PasswordLength : 0);
        auto result =
            SealWidgetPassword({item->Password, length}, item->CredentialsKey != nullptr ? item->CredentialsKey : "");
        if (!result) {
            ClientLogPrintf(kWidgetLog, "InsertWidgetCredentialsToDB: the password could not be sealed");
            return kStoreFailure;
        }
        sealed = std::move(*result);
    }
    csLock lock(&DbCriticalSection(), "InsertWidgetCredentialsToDB");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::InsertCredentials);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "InsertWidgetCredentialsToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        WidgetBinder bind(statement.get());
        bind.integer(1)
            .text(item->CredentialsKey)
            .flag(item->Expired)
            .secretText(item->Username)
            .blob(item->Password != nullptr ? sealed.data() : nullptr, static_cast<int32_t>(sealed.size()));
        if (RunWidgetWrite(statement, bind, "InsertWidgetCredentialsToDB")) {
            *rowId = static_cast<I32>(sqlite3_last_insert_rowid(MsgDb()));
            result = kStoreSuccess;
        }
    }
    ClientLogPrintf(kWidgetLog, "InsertWidgetCredentialsToDB, returning %d, row=%d", result, result == 0 ? *rowId : 0);
    return result;
}

int GetWidgetCredentialsForKey(const char* credentialsKey, WidgetCredentialItem** item) {
    if (!QDAssertFunc(credentialsKey != nullptr && item != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetWidgetCredentialsForKey");
    ClientLogPrintf(kWidgetLog, "GetWidgetCredentialsForKey, CredentialsKey=%s", credentialsKey);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    WidgetStatement statement(WidgetSql::CredentialsForKey);
    if (!statement.ok()) {
        LogWidgetSqlite("GetWidgetCredentialsForKey - sqlite3_prepare_v2 error.", statement.prepareCode());
        return kStoreFailure;
    }
    if (WidgetBinder(statement.get()).text(credentialsKey).rc != 0)
        return kStoreFailure;
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) {
        LogWidgetNotFound("GetWidgetCredentialsForKey - credentials not found.");
        return kStoreNoSuchRow;
    }
    if (step != SQLITE_ROW) {
        LogWidgetSqlite("GetWidgetCredentialsForKey - sqlite3_step error.", step);
        statement.drop();
        return kStoreFailure;
    }
    std::unique_ptr<WidgetCredentialItem, void (*)(WidgetCredentialItem*)> record(NewWidgetCredentialItem(),
                                                                                  &FreeWidgetCredentialItem);
    if (record == nullptr)
        return kStoreNoMemory;
    sqlite3_stmt* row = statement.get();
    bool ok = true;
    record->WidgetCredentialId = sqlite3_column_int(row, kColCredId);
    record->CredentialsKey = columnText(row, kColCredKey, ok);
    record->Expired = sqlite3_column_int(row, kColCredExpired) != 0;
    record->Username = columnText(row, kColCredUsername, ok);
    if (!ok)
        return kStoreNoMemory;
    if (sqlite3_column_type(row, kColCredPassword) != SQLITE_NULL) {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(row, kColCredPassword));
        const auto length = static_cast<size_t>(sqlite3_column_bytes(row, kColCredPassword));
        auto password = OpenWidgetPassword({bytes, length}, credentialsKey);
        if (!password) {
            ClientLogPrintf(kWidgetLog, "GetWidgetCredentialsForKey: the stored password does not open");
            return kStoreFailure;
        }
        // malloc'd for the record; at least one byte so that an empty password is not a missing one.
        record->Password = static_cast<UI8*>(std::malloc(password->empty() ? 1 : password->size()));
        if (record->Password == nullptr) {
            OPENSSL_cleanse(password->data(), password->size());
            return kStoreNoMemory;
        }
        if (!password->empty())
            std::memcpy(record->Password, password->data(), password->size());
        record->PasswordLength = static_cast<I32>(password->size());
        OPENSSL_cleanse(password->data(), password->size());
    }
    *item = record.release();
    ClientLogPrintf(kWidgetLog, "GetWidgetCredentialsForKey, returning %d", kStoreSuccess);
    return kStoreSuccess;
}
