#include "messaging/device/ClientEngineStartAndStop.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/Connection.h"
#include "messaging/common/Assert.h"
#include "messaging/common/Paths.h"
#include "messaging/device/ClientApp.h"
#include "messaging/pim/store/MessageStore.h"

namespace {

std::atomic<ChangeEventCallback> g_changeEventCallback{nullptr};

}  // namespace

I32 StartClientEngine() {
    I32 result = -1;
    InitQdClientLibrary();
    CClientApp* app = GetClientApp();
    if (app->Initialize()) {
        result = 0;
        app->Start();
    }
    return result;
}

I32 NotifyDeviceWokeUp() {
    (void)GetClientApp()->OnDeviceWokeUp();
    return 0;
}

I32 CleanupClientEngine() {
    (void)GetClientApp()->Uninitialize();
    return 0;
}

void CheckForWipe() {
    if (DoesNeedDirectoryWipe() == 0)
        return;
    MLogCString("Wiping WLDATA directory");
    ECString documents;
    const ETINT32 rc = GetDocumentsDirectory(documents);
    if (!qdipAssert(rc == RETCODE_Success, "iRet == RETCODE_Success", "void CheckForWipe()", __FILE__, __LINE__))
        return;
    const std::string dataFolder = std::string(documents.GetString()) + kDataFolderName;
    for (const char* pattern : kWipeFilePatterns)
        DeleteFilesMatching(dataFolder.c_str(), pattern);
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder + kQueueFolderName, ignored);
    MarkDirectoryWiped();
}

void CloseMessageStoreUnlessKeptOpen() {
    CClientApp* app = GetClientApp();
    if (GetMessagingCloseFlag(app))
        CloseDb();
    else
        SetMessagingCloseFlag(app, true);
}

I32 NotifyPimChange(I32 datastoreType, I32 row, UI32 kind) {
    if (datastoreType == kMailDatastoreType)
        CallChangeEventCallback(2, kind, -1, -1, row);
    return 0;
}

void SetChangeEventCallback(ChangeEventCallback callback) {
    g_changeEventCallback.store(callback);
}

void CallChangeEventCallback(UI32 a, UI32 b, I32 c, I32 d, I32 e) {
    if (ChangeEventCallback callback = g_changeEventCallback.load())
        callback(a, b, c, d, e);
}
