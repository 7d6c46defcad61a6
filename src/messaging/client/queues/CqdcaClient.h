// qd::CqdcaClient: the device side of the messaging client-agent layer. It owns the server queue ("S2D": polls the
// server and runs its requests on registered objects) and the client queue ("D2S": sends the queued asynchronous
// requests), and passes connection-status changes and connection errors to a subclass.
//
// The first client built while none is registered becomes the process-wide default client, which asynchronous
// calls without a client in their options use. A second live client sets 5625 but works.
//
// Threads: built, started, stopped and destroyed by the owner's threads; SetConnectStatus and the virtual
// callbacks run on the thread that reports (the constructing thread or a queue thread).
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "messaging/common/CqdParamList.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

class CqdcaObject;
class CqdcaAsyncResponse;
class CqdcaProcessServerQueue;
class CqdcaProcessClientQueue;

enum eConnectionStatus : I32 {
    Connected = 1,
    Disconnected = 2,
    DeviceInFlightMode = 3,
    DeviceOutOfNetworkCoverage = 4,
    WaitingToConnect = 5,
    DeviceRoaming = 6,
    DeviceLowStorage = 7,
    DeviceWaitForNotification = 8,
};

inline constexpr I32 kQdcaErrSecondInstance = 5625;
inline constexpr const char* kServerQueueName = "S2D";
inline constexpr const char* kClientQueueName = "D2S";

class CqdcaClient {
  public:
    CqdcaClient(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* userName,
                const TCHAR* serverQueueName, const TCHAR* clientQueueName, const TCHAR* activationCode);
    virtual ~CqdcaClient();
    CqdcaClient(const CqdcaClient&) = delete;
    CqdcaClient& operator=(const CqdcaClient&) = delete;

    // Starts the server queue, then the client queue.
    void Start();
    // Signals both queues, then waits for both (their threads are joined).
    virtual void Stop();
    void StopOutstandingRequests();
    bool IsStopped() const;

    void RegisterObject(CqdcaObject* object);
    void RegisterAsyncResponse(CqdcaAsyncResponse* handler);
    // The new request id, or 0 (last error set). Empties `params` once stored.
    long QueueAsyncInvoke(const TCHAR* objectName, const TCHAR* methodName, UI16 timeout, CqdParamList* params,
                          const TCHAR* handlerName);
    long GetQueuedRequestCount(const TCHAR* objectName, const TCHAR* methodName);
    void SetAllowRoaming(bool allow);
    bool IsQDCAThread(std::thread::id id) const;

    void SetConnectStatus(eConnectionStatus status, long value, long errorCode, const char* text);
    eConnectionStatus GetConnectStatus() const { return status_.load(); }

    virtual void OnError(CqdError*) {}
    virtual void OnConnectStatus(eConnectionStatus, UI32, I32, const TCHAR*) {}
    virtual void OnThreadStart() {}
    virtual void OnThreadExit() { FreeLastErr(); }

    CqdcaProcessServerQueue* ServerQueue() const { return serverQueue_.get(); }
    CqdcaProcessClientQueue* ClientQueue() const { return clientQueue_.get(); }

    // The default client, or null.
    static CqdcaClient* DefaultClient();
    static int InstanceCount();

  private:
    std::unique_ptr<CqdcaProcessClientQueue> clientQueue_;
    std::unique_ptr<CqdcaProcessServerQueue> serverQueue_;
    std::atomic<eConnectionStatus> status_{Disconnected};
};

}  // namespace qd
