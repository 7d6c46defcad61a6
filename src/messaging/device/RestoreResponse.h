// The device client's asynchronous-response handlers that need no request of their own: "RestoreResponse", the
// server's answer to a restore, which marks the data folder for a wipe and restarts the messaging engine (the
// stop of that restart performs the wipe); and the do-nothing handler that consumes responses nobody waits for.
//
// Threads: the client queue calls Response on its own thread, one call at a time; the restart it asks for runs on
// a thread of its own.
#pragma once

#include "messaging/client/queues/CqdcaAsyncResponse.h"

class CClientApp;

// Client error logged when the restore handler receives a response of another method.
inline constexpr ETUINT32 kClientErrorUnexpectedRestoreMethod = 20005;
inline constexpr const char* kRestoreResponseName = "RestoreResponse";

class CQdcaRestore final : public qd::CqdcaAsyncResponse {
  public:
    CQdcaRestore(const TCHAR* name, CClientApp* app) : qd::CqdcaAsyncResponse(name), app_(app) {}

    // Whatever the method, error and results: marks the store for a wipe and requests an engine restart. A
    // method other than "Restore" (any case) is logged as client error 20005 first.
    void Response(I32 requestId, CqdError* error, const TCHAR* methodName, qd::CqdParamList* results) override;

  private:
    CClientApp* app_;  // not owned; outlives the handler
};

class CDummyAsyncResponse final : public qd::CqdcaAsyncResponse {
  public:
    using qd::CqdcaAsyncResponse::CqdcaAsyncResponse;
    void Response(I32, CqdError*, const TCHAR*, qd::CqdParamList*) override {}
};
