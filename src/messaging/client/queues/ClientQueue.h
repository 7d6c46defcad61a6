// qd::CqdcaProcessClientQueue ("D2S"): sends the device's queued asynchronous requests. QueueAsyncInvoke stores a
// call in the store's qdcarequests table at once and returns its id; the queue thread sends the stored requests
// one at a time, oldest first, over its own connection once the server queue is connected, and hands each answer
// to the response handler registered under the request's stored handler name.
//
// Loop (ClientQueue.cpp), one request per pass:
//
//     wait for a request (and a pending retry delay) -> wait for the server queue's connection -> connect
//        -> send -> retryable failure? keep the row (backing off) : call the handler -> delete, or keep for a retry
//
// Invariants:
//   1. A request is deleted only after its handler ran (or none is registered); it is never sent unless it was
//      read from the store, and the head request is never overtaken.
//   2. A pending retry delay holds the head of the queue; a newly stored request wakes the thread but does not
//      shorten the delay.
//   3. A retryable failure with no delay pending backs off: 1 second doubling up to kMaxRetryBackoff, reset
//      after a success; a failing store read backs off the same way.
//
// Threads: QueueAsyncInvoke, RegisterAsyncResponse and GetQueuedRequestCount from any thread; the loop and every
// handler call on the queue thread.
#pragma once

#include <map>
#include <string>

#include "messaging/client/queues/CqdcaAsyncResponse.h"
#include "messaging/client/queues/ProcessQueue.h"
#include "messaging/common/CriticalSection.h"

namespace qd {

inline constexpr I32 kQdcaErrNoQueuedRequest = 3919;
inline constexpr I32 kQdcaErrNoAsyncHandler = 5627;
inline constexpr UI16 kDefaultAsyncTimeout = 3600;  // seconds, for a request stored with time-out 0
inline constexpr long kConnectFailPauseMs = 2000;
inline constexpr long kMaxRetryBackoff = 60;  // seconds
inline constexpr const char* kRetryCounterParam = "MIF^MRC";

class CqdcaProcessClientQueue final : public CqdcaProcessQueue {
  public:
    CqdcaProcessClientQueue(CqdcaClient* client, const TCHAR* server, UI16 port, const TCHAR* companyId,
                            const TCHAR* userName, const TCHAR* queueName, const TCHAR* activationCode);
    ~CqdcaProcessClientQueue() override;

    void RegisterAsyncResponse(CqdcaAsyncResponse* handler) override;
    long QueueAsyncInvoke(const TCHAR* objectName, const TCHAR* methodName, UI16 timeout, CqdParamList* params,
                          const TCHAR* handlerName) override;
    void SignalStop() override;
    long GetQueuedRequestCount(const TCHAR* objectName, const TCHAR* methodName) override;

    // Test hook: the longest back-off after a retryable failure (seconds).
    void SetMaxRetryBackoffForTesting(long seconds) { maxBackoff_ = seconds; }

  protected:
    void ProcessTillStopped() override;
    const char* KindName() const override { return "CqdcaProcessClientQueue"; }

  private:
    struct Queued {
        long id = -1;
        std::string objectName;
        std::string methodName;
        std::string handlerName;
        UI16 timeout = 0;
    };
    bool WaitForQueuedRequest(Queued& request, long delay);
    void GetQueuedRequest(Queued& request);
    void SendQueuedRequest(const Queued& request);
    bool ShouldRetryRequest();
    void CallResponseHandler(const Queued& request, long& delay);
    void DeleteQueuedRequest(long id);
    void RetryQueuedRequest(long id);

    CqdCriticalSection handlersLock_;  // guards handlers_
    std::map<std::string, CqdcaAsyncResponse*> handlers_;
    std::string queueName_;
    CqdEvent requestEvent_{true, false};
    bool queueEmpty_ = false;  // queue thread only
    std::atomic<long> maxBackoff_{kMaxRetryBackoff};
};

}  // namespace qd
