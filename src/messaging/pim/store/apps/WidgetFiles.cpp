#include "messaging/pim/store/apps/WidgetFiles.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/WidgetStatements.h"

namespace {

// Column numbers of "SELECT * FROM widgetfiles".
enum FileColumn : int { kFileColModuleId = 0, kFileColModuleVersion = 1, kFileColName = 2, kFileColData = 3 };

// A statement run for one operation that deletes the rows of one version from one table.
struct VersionDelete {
    const char* name = nullptr;         // the operation, for its lines
    WidgetSql sql = WidgetSql::Count;   // binds module id, module version
    const char* bindContext = nullptr;  // execution line of a bind failure
    // SQLite line of a step failure (the code is returned); null: the unexpected-error line, the statement
    // dropped, -1.
    const char* stepContext = nullptr;
};

int runVersionDelete(const VersionDelete& d, I32 moduleId, I32 moduleVersion) {
    const std::string prefix(d.name);
    int rc = OpenWidgetDb((prefix + " - OpenDb error.").c_str());
    if (rc != kStoreSuccess)
        return rc;
    int result = kStoreSuccess;
    {
        WidgetStatement statement(d.sql);
        if (!WidgetPrepared(statement, (prefix + " - sqlite3_prepare_v2 error.").c_str()))
            return statement.prepareCode();
        rc = WidgetBinder(statement.get()).integer(moduleId).integer(moduleVersion).rc;
        if (rc != 0) {
            LogWidgetExecution(d.bindContext, rc);
            return rc;
        }
        const int step = sqlite3_step(statement.get());
        if (step != SQLITE_DONE) {
            if (d.stepContext != nullptr) {
                LogWidgetSqlite(d.stepContext, step);
                result = step;
            } else {
                ClientLogPrintf(kWidgetLog, "%s step unexpected db error %d and message '%s'", d.name, step,
                                WidgetDbMessage());
                statement.drop();
                result = kStoreFailure;
            }
        }
    }
    ClientLogPrintf(kWidgetLog, "%s, returning %d", d.name, result);
    return result;
}

}  // namespace

bool IsSafeWidgetFileName(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0' || *fileName == '/' || *fileName == '\\')
        return false;
    std::string_view rest(fileName);
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("/\\");
        if (rest.substr(0, end) == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return true;
}

int InsertWidgetFileToDB(const WidgetFileItem* item) {
    if (!QDAssertFunc(item != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "InsertWidgetFileToDB");
    ClientLogPrintf(kWidgetLog, "InsertWidgetFileToDB, file=%s, lModuleId=%d, lModuleVersion=%d",
                    item->FileName != nullptr ? item->FileName : "(null)", item->ModuleId, item->ModuleVersion);
    if (!IsSafeWidgetFileName(item->FileName)) {
        ClientLogPrintf(kWidgetLog,
                        "InsertWidgetFileToDB: refused, the file name would leave the application's folder");
        MLogCString("InsertWidgetFileToDB: refused a file name that would leave the application's folder");
        return kStoreFailure;
    }
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::InsertWidgetFile);
        if (!statement.ok()) {
            MLogWidgetPrintf("InsertWidgetFileToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                             statement.prepareCode(), WidgetDbMessage());
            ClientLogPrintf(kWidgetLog,
                            "InsertWidgetFileToDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        WidgetBinder bind(statement.get());
        bind.integer(item->ModuleId)
            .integer(item->ModuleVersion)
            .text(item->FileName)
            .blob(item->FileData, item->FileDataLength);
        if (RunWidgetWrite(statement, bind, "InsertWidgetFileToDB")) {
            result = kStoreSuccess;
        }
    }
    ClientLogPrintf(kWidgetLog, "InsertWidgetFileToDB, returning %d", result);
    return result;
}

int UpdateWidgetFileNameInDB(I32 moduleId, I32 moduleVersion, const char* currentName, const char* newName,
                             I32* changed) {
    if (!QDAssertFunc(changed != nullptr))
        return kStoreFailure;
    *changed = 0;
    csLock lock(&DbCriticalSection(), "UpdateWidgetFileNameInDB");
    ClientLogPrintf(kWidgetLog,
                    "UpdateWidgetFileNameInDB, updating file %s for mod id=%d, mod version=%d, new name = %s",
                    currentName != nullptr ? currentName : "(null)", moduleId, moduleVersion,
                    newName != nullptr ? newName : "(null)");
    if (!IsSafeWidgetFileName(newName)) {
        ClientLogPrintf(kWidgetLog,
                        "UpdateWidgetFileNameInDB: refused, the new name would leave the application's folder");
        return kStoreFailure;
    }
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreFailure;
    {
        WidgetStatement statement(WidgetSql::UpdateWidgetFileName);
        if (!statement.ok()) {
            MLogWidgetPrintf("UpdateWidgetFileNameInDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                             statement.prepareCode(), WidgetDbMessage());
            ClientLogPrintf(kWidgetLog,
                            "UpdateWidgetFileNameInDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        WidgetBinder bind(statement.get());
        bind.text(newName).integer(moduleId).integer(moduleVersion).text(currentName);
        if (RunWidgetWrite(statement, bind, "UpdateWidgetFileNameInDB")) {
            *changed = sqlite3_changes(MsgDb());
            ClientLogPrintf(kWidgetLog, "File name migration changed %d records", *changed);
            result = kStoreSuccess;
        }
    }
    ClientLogPrintf(kWidgetLog, "UpdateWidgetFileNameInDB, returning %d", result);
    return result;
}

int CopyWidgetFile(sqlite3_stmt* statement, WidgetFileItem** item) {
    QDAssertFunc(statement != nullptr);
    if (!QDAssertFunc(item != nullptr))
        return kStoreFailure;
    *item = nullptr;
    void* raw = std::malloc(sizeof(WidgetFileItem));
    if (raw == nullptr) {
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    WidgetFileItem* file = std::construct_at(static_cast<WidgetFileItem*>(raw));
    file->ModuleId = sqlite3_column_int(statement, kFileColModuleId);
    file->ModuleVersion = sqlite3_column_int(statement, kFileColModuleVersion);
    file->FileName = CopyColumnText(statement, kFileColName, 0);
    file->FileData = static_cast<UI8*>(CopyColumnBlob(statement, kFileColData, &file->FileDataLength));
    if (file->FileName == nullptr || (file->FileData == nullptr && file->FileDataLength > 0)) {
        FreeWidgetFile(file, 1);
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    *item = file;
    return kStoreSuccess;
}

void FreeWidgetFile(WidgetFileItem* item, int freeContents) {
    if (!QDAssertFunc(item != nullptr))
        return;
    if (freeContents != 0) {
        std::free(item->FileData);
        std::free(item->FileName);
    }
    std::destroy_at(item);
    std::free(item);
}

int ReadWidgetFileFromDb(WidgetFileItem** item, I32 moduleId, I32 moduleVersion, const char* fileName) {
    if (!QDAssertFunc(item != nullptr))
        return kStoreFailure;
    *item = nullptr;
    csLock lock(&DbCriticalSection(), "ReadWidgetFileFromDb");
    ClientLogPrintf(kWidgetLog, "ReadWidgetFileFromDb");
    int rc = OpenWidgetDb("ReadWidgetFileFromDb - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    WidgetStatement statement(WidgetSql::ReadWidgetFile);
    if (!WidgetPrepared(statement, "ReadWidgetFileFromDb - sqlite3_prepare_v2 error."))
        return statement.prepareCode();
    WidgetBinder bind(statement.get());
    bind.integer(moduleId).integer(moduleVersion).text(fileName);
    if (bind.rc != 0) {
        LogWidgetExecution(bind.failedIndex == 3 ? "g_pReadWidgetFileStatement - SqlBindText error."
                                                 : "g_pReadWidgetFileStatement - SqlBindInt error.",
                           bind.rc);
        return bind.rc;
    }
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE)
        return kStoreNoSuchRow;
    if (step != SQLITE_ROW) {
        LogWidgetSqlite("g_pReadWidgetFileStatement - sqlite3_step error.", step);
        return step;
    }
    rc = CopyWidgetFile(statement.get(), item);
    ClientLogPrintf(kWidgetLog, "ReadWidgetFileFromDb, returning %d", rc);
    return rc;
}

int ReadWidgetFileNamesFromDb(char*** names, I32* count, I32 moduleId, I32 moduleVersion) {
    if (!QDAssertFunc(names != nullptr && count != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "ReadWidgetFileNamesFromDb");
    ClientLogPrintf(kWidgetLog, "ReadWidgetFileNamesFromDb");
    int rc = OpenWidgetDb("ReadWidgetFileNamesFromDb - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    int result = kStoreSuccess;
    {
        WidgetStatement statement(WidgetSql::ReadWidgetFileNames);
        if (!WidgetPrepared(statement, "ReadWidgetFileNamesFromDb - sqlite3_prepare_v2 error."))
            return statement.prepareCode();
        rc = WidgetBinder(statement.get()).integer(moduleId).integer(moduleVersion).rc;
        if (rc != 0) {
            LogWidgetExecution("g_pReadWidgetFileNamesStatement - SqlBindInt error.", rc);
            return rc;
        }
        *count = 0;
        // The copies, freed here unless they are handed out.
        struct Names {
            std::vector<char*> list;
            ~Names() {
                for (char* name : list)
                    std::free(name);
            }
        } collected;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
            char* name = CopyColumnText(statement.get(), 0, 0);
            if (name == nullptr)
                return kStoreNoMemory;
            collected.list.push_back(name);
        }
        if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "ReadWidgetFileNamesFromDb step unexpected db error %d with message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
            return kStoreFailure;
        }
        if (!collected.list.empty()) {
            auto** array = static_cast<char**>(std::malloc(collected.list.size() * sizeof(char*)));
            if (array == nullptr) {
                result = kStoreNoMemory;
            } else {
                std::memcpy(static_cast<void*>(array), collected.list.data(), collected.list.size() * sizeof(char*));
                *names = array;
                *count = static_cast<I32>(collected.list.size());
                collected.list.clear();
            }
        }
    }
    ClientLogPrintf(kWidgetLog, "ReadWidgetFileNamesFromDb, returning %d", result);
    return result;
}

int DeleteFileForWidget(I32 moduleId, I32 moduleVersion, const char* fileName) {
    csLock lock(&DbCriticalSection(), "DeleteFileForWidget");
    ClientLogPrintf(kWidgetLog, "DeleteFileForWidget, lModuleId=%d, lModuleVersion=%d, file=%s", moduleId,
                    moduleVersion, fileName != nullptr ? fileName : "(null)");
    int rc = OpenWidgetDb("DeleteFileForWidget - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    int result = kStoreSuccess;
    {
        WidgetStatement statement(WidgetSql::DeleteWidgetFile);
        if (!WidgetPrepared(statement, "DeleteFileForWidget - sqlite3_prepare_v2 error."))
            return statement.prepareCode();
        WidgetBinder bind(statement.get());
        bind.integer(moduleId).integer(moduleVersion).text(fileName);
        if (bind.rc != 0) {
            LogWidgetExecution(bind.failedIndex == 3 ? "g_pDeleteWidgetFileStatement - SqlBindText error."
                                                     : "g_pDeleteWidgetFileStatement - SqlBindInt error.",
                               bind.rc);
            return bind.rc;
        }
        const int step = sqlite3_step(statement.get());
        if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "DeleteFileForWidget step unexpected db error %d and message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
            result = kStoreFailure;
        }
    }
    ClientLogPrintf(kWidgetLog, "DeleteFileForWidget, returning %d", result);
    return result;
}

int DeleteAllFilesForWidget(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "DeleteAllFilesForWidget");
    ClientLogPrintf(kWidgetLog, "DeleteAllFilesForWidget, lModuleId=%d, lModuleVersion=%d", moduleId, moduleVersion);
    static constexpr VersionDelete kDelete{"DeleteAllFilesForWidget", WidgetSql::DeleteAllFilesForWidget,
                                           "g_pDeleteAllFilesForWidgetStatement - SqlBindInt error.", nullptr};
    return runVersionDelete(kDelete, moduleId, moduleVersion);
}

int DeleteAllWidgetFiles(I32 keepModuleId, I32 keepModuleVersion) {
    csLock lock(&DbCriticalSection(), "DeleteAllWidgetFiles");
    ClientLogPrintf(kWidgetLog, "DeleteAllWidgetFiles");
    static constexpr VersionDelete kDelete{"DeleteAllWidgetFiles", WidgetSql::DeleteAllWidgetFiles,
                                           "g_pDeleteAllWidgetFilesStatement - SqlBindInt error.",
                                           "DeleteAllWidgetFiles - sqlite3_step error."};
    return runVersionDelete(kDelete, keepModuleId, keepModuleVersion);
}

int RemoveAllRMICacheForWorkflow(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "RemoveAllRMICacheForWorkflow");
    ClientLogPrintf(kWidgetLog, "RemoveAllRMICacheForWorkflow");
    static constexpr VersionDelete kDelete{"RemoveAllRMICacheForWorkflow", WidgetSql::RemoveAllRMICache,
                                           "g_pRemoveAllRMICacheStatement - SqlBindInt error.", nullptr};
    return runVersionDelete(kDelete, moduleId, moduleVersion);
}

int ClearLocalPersistenceItems(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "ClearLocalPersistenceItems");
    ClientLogPrintf(kWidgetLog, "ClearLocalPersistenceItems, lModuleId=%d, lModuleVersion=%d", moduleId, moduleVersion);
    static constexpr VersionDelete kDelete{"ClearLocalPersistenceItems", WidgetSql::ClearLocalPersistence,
                                           "g_pClearLocalPersistenceItemsStatement - SqlBindInt error.",
                                           "g_pClearLocalPersistenceItemsStatement - sqlite3_step error."};
    return runVersionDelete(kDelete, moduleId, moduleVersion);
}

int DeleteMediaCacheInfo(I32 moduleId, I32 moduleVersion) {
    csLock lock(&DbCriticalSection(), "DeleteMediaCacheInfo");
    ClientLogPrintf(kWidgetLog, "DeleteMediaCacheInfo, lModuleId=%d, lModuleVersion=%d", moduleId, moduleVersion);
    static constexpr VersionDelete kDelete{"DeleteMediaCacheInfo", WidgetSql::DeleteMediaCacheInfo,
                                           "g_pDeleteMediaCacheInfoStatement - SqlBindInt error.", nullptr};
    return runVersionDelete(kDelete, moduleId, moduleVersion);
}

int SetAppFileStreamIndex(I32 moduleId, I32 moduleVersion, I32 fileStreamIndex) {
    csLock lock(&DbCriticalSection(), "SetAppFileStreamIndex");
    ClientLogPrintf(kWidgetLog, "SetAppFileStreamIndex, lModuleId=%d, lModuleVersion=%d, lFileStreamIndex = %d",
                    moduleId, moduleVersion, fileStreamIndex);
    int rc = OpenWidgetDb("SetAppFileStreamIndex - OpenDb error.");
    if (rc != kStoreSuccess)
        return rc;
    int result = kStoreSuccess;
    {
        WidgetStatement statement(WidgetSql::SetFileStreamIndex);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "SetAppFileStreamIndex sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        rc = WidgetBinder(statement.get()).integer(fileStreamIndex).integer(moduleId).integer(moduleVersion).rc;
        if (rc != 0) {
            LogWidgetExecution("SetAppFileStreamIndex - SqlBind error.", rc);
            return rc;
        }
        const int step = sqlite3_step(statement.get());
        if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "SetAppFileStreamIndex step unexpected db error %d and message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
            result = kStoreFailure;
        }
    }
    ClientLogPrintf(kWidgetLog, "SetAppFileStreamIndex, returning %d", result);
    return result;
}

int GetAppFileStreamIndex(I32 moduleId, I32 moduleVersion, I32* fileStreamIndex) {
    if (!QDAssertFunc(fileStreamIndex != nullptr))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "GetAppFileStreamIndex");
    ClientLogPrintf(kWidgetLog, "GetAppFileStreamIndex, lModuleId=%d, lModuleVersion=%d", moduleId, moduleVersion);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    int result = kStoreNoSuchRow;
    {
        WidgetStatement statement(WidgetSql::GetFileStreamIndex);
        if (!statement.ok()) {
            ClientLogPrintf(kWidgetLog,
                            "GetAppFileStreamIndex sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                            statement.prepareCode(), WidgetDbMessage());
            return kStoreFailure;
        }
        const int rc = WidgetBinder(statement.get()).integer(moduleId).integer(moduleVersion).rc;
        if (rc != 0) {
            LogWidgetExecution("g_pGetAppFileStreamIndexStatement - SqlBindInt error.", rc);
            return rc;
        }
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_ROW) {
            *fileStreamIndex = sqlite3_column_int(statement.get(), 0);
            result = kStoreSuccess;
        } else if (step != SQLITE_DONE) {
            ClientLogPrintf(kWidgetLog, "GetAppFileStreamIndex step unexpected db error %d with message '%s'", step,
                            WidgetDbMessage());
            statement.drop();
            return kStoreFailure;
        }
    }
    ClientLogPrintf(kWidgetLog, "GetAppFileStreamIndex, returning %d, file stream index = %d", result,
                    result == kStoreSuccess ? *fileStreamIndex : 0);
    return result;
}
