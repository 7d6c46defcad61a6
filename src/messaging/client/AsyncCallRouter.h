// Where asynchronous calls (command 135) go. The remote call object knows only this entry; the QDCA client's
// library installs it when its first client is built, so the call object never depends on the queues.
#pragma once

#include "messaging/common/CqdParamList.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

class CqdcaClient;

// Queues the call on `client` (null: the process-wide default client) and empties `params`. The new request id,
// or 0 with the thread's last error set (5637 when there is no client).
using AsyncCallRouter = long (*)(CqdcaClient* client, const TCHAR* objectName, const TCHAR* methodName,
                                 UI16 clientTimeout, CqdParamList* params, const TCHAR* handlerName);

// Any thread; the router stays installed for the life of the process.
void SetAsyncCallRouter(AsyncCallRouter router);
AsyncCallRouter GetAsyncCallRouter();

}  // namespace qd
