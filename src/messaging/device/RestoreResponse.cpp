#include "messaging/device/RestoreResponse.h"

#include <strings.h>

#include "messaging/common/Assert.h"
#include "messaging/device/ClientApp.h"
#include "messaging/pim/store/MessageStore.h"

namespace {
constexpr UI32 kRestoreDebugMask = 8;
}

void CQdcaRestore::Response(I32, CqdError*, const TCHAR* methodName, qd::CqdParamList*) {
    const char* method = methodName != nullptr ? methodName : "";
    if (strcasecmp(method, "Restore") == 0)
        ClientLogPrintf(kRestoreDebugMask, "CQdcaRestore::Response - Response received.\n");
    else if (app_ != nullptr)
        app_->LogClientError(kClientErrorUnexpectedRestoreMethod, method);
    MLogCString("GOT RESTORE RESPONSE");
    MarkDirectoryForWipe();
    MLogCString("Marked WLDATA for wipe");
    if (app_ != nullptr)
        (void)app_->RequestEngineRestart();
}
