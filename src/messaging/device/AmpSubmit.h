// The synchronous submit of a hybrid application: the request goes through the messaging client's queued requests
// ("ProcessSyncRequestPlainBinary", answered to the handler "SubmitSyncAmpResponse") and the caller waits until
// the answer reaches its waiting handler, which is found by the request id in a process-wide table.
//
//   SubmitSync: [table lock] queue the request, enter (request id -> waiter) [unlock]
//               -> wait for the answer or the time limit -> remove the entry
//   Response (client-queue thread): [table lock] look the id up [unlock] -> hand the answer to the waiter
//
// The table lock is held while the request is queued, so an answer can never arrive before its entry exists, and
// while an answer is handed to the entry's handler, so an entry removed under the lock is never called again. An
// answer with an error leaves the entry (the queue might send the request again); a successful or malformed one
// removes it; the submit removes its own entry when it stops waiting, so none is left behind.
//
// Threads: SubmitSync on the caller's thread (one submit at a time per processor; a second caller waits for the
// first), Response on the client-queue thread, IsBusy from any thread. The caller's handler of SubmitSync runs on
// the submitting thread; a handler entered in the table directly runs on the client-queue thread under the table
// lock and must not use the table itself.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "messaging/client/CqdObject.h"
#include "messaging/client/queues/CqdcaAsyncResponse.h"

class CClientApp;

inline constexpr const TCHAR* kSubmitSyncAmpResponseName = "SubmitSyncAmpResponse";
inline constexpr const TCHAR* kSyncSubmitMethod = "ProcessSyncRequestPlainBinary";
// Where a submit goes unless the caller names another object: the server's hybrid-application deployer.
inline constexpr const TCHAR* kAmpSubmitServerObject = "quelm:DeviceManagement.dll:Drumvelt.Quarnet.AMP.Deployer";
// Error codes the answer texts are chosen by.
inline constexpr I32 kSubmitErrTransport = 1053;
inline constexpr I32 kSubmitNativeResponseTooLarge = 110;
inline constexpr I32 kSubmitNativeCodeMask = 0x5FFFFFFF;
inline constexpr I32 kSubmitErrCannotConnect = 514;
inline constexpr I32 kSubmitErrCannotConnectOther = 552;
inline constexpr I32 kSubmitErrResponseTimeout = 571;
inline constexpr I32 kSubmitErrBadResponse = 1;

// The application's object that waits for a submit's answer.
class ISyncAmpResponseHandler {
  public:
    virtual ~ISyncAmpResponseHandler() = default;
    // The server's answer text.
    virtual void processResp(const char* response) = 0;
    // A failure: its text and code.
    virtual void processException(const char* message, I32 code) = 0;
};

// The process-wide table from request id to waiting handler (handlers not owned).
void AddSyncAmpWaiter(I32 requestId, ISyncAmpResponseHandler* handler);
void RemoveSyncAmpWaiter(I32 requestId);
ISyncAmpResponseHandler* FindSyncAmpWaiter(I32 requestId);

// The text and code a failed submit reaches its handler with (the table of error texts).
struct SubmitFailure {
    std::string text;
    I32 code = 0;
};
SubmitFailure SubmitFailureOf(I32 errorCode, I32 nativeCode, const char* message);

class CQdAmpSubmitProcessor final : public qd::CqdObject {
  public:
    // Bound to `connection` (not owned); `app` is not owned.
    CQdAmpSubmitProcessor(qd::CqdConnection* connection, CClientApp* app);
    ~CQdAmpSubmitProcessor() override;

    bool IsBusy() const { return busy_.load(); }

    // Sends one submit of module `moduleId` / `moduleVersion` with the request bytes and waits up to `wait` for
    // the answer, which goes to `handler` (processResp, or processException; a wait that ends without answer gives
    // "Server response time out" with 571). The request carries "DeviceName", "ModuleId", "ModuleVersion" and
    // "RequestData"; the answer's return value is the response text. True when an answer came in time; false otherwise,
    // the handler having had the failure (a request that could not be queued gives the queue's error).
    bool SubmitSync(ETINT32 moduleId, ETINT32 moduleVersion, const std::vector<uint8_t>& requestData,
                    ISyncAmpResponseHandler& handler, std::chrono::milliseconds wait,
                    const TCHAR* serverObject = kAmpSubmitServerObject);

  private:
    CClientApp* app_;
    std::atomic<bool> busy_{false};
    std::mutex submitMutex_;  // one submit at a time
};

class CQdcaSubmitSyncAmpResponse final : public qd::CqdcaAsyncResponse {
  public:
    CQdcaSubmitSyncAmpResponse(const TCHAR* name, CClientApp* app) : qd::CqdcaAsyncResponse(name), app_(app) {}

    // Hands the answer of request `requestId` to its waiting handler (see the file comment); nothing when the
    // table has none.
    void Response(I32 requestId, CqdError* error, const TCHAR* methodName, qd::CqdParamList* results) override;

  private:
    CClientApp* app_;  // not owned
};
