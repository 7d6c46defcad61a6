// qd::CqdcaProcessServerQueue ("S2D"): keeps the device reachable for the server. Its thread connects, proves the
// connection with an echo, then polls the server (command 134) for requests and runs each on the object
// registered under the request's object name; the results wait in the store's qdcaresponses table and go to the
// server inside the next poll. After a failure it disconnects, waits the retry delay of the connection conditions
// and connects again.
//
// Loop states (ServerQueue.cpp), one pass at a time:
//
//     waiting --delay over, may connect--> connecting --echo ok--> serving --poll or request error--> waiting
//        ^                                      |                     |
//        +------------connect failed------------+        stop flag at any state: ended
//
// Request ids (ServerQueueDispatch.cpp), all under resultsLock_:
//   received (batchIds_) -> accepted (inProgressIds_) -> run -> results stored -> results sent in the next poll.
//   A request delivered again while accepted or after its results were stored is not run again.
//   A poll carries at most kMaxPollParams parameters (the header's one-byte count); result sets that do not fit
//   stay in batchIds_ for the next poll, and stored results are deleted only when none of them waits to be sent.
//   Stored results of more than kMaxPollParams parameters fit no poll: the server is sent an error result
//   (kQdcaErrResultsTooLarge) in their place, so that they do not hold back the results behind them.
//
// Worker threads (0 unless SetWorkerThreadCount was called while stopped) run requests handed over one at a time;
// they are joined by Stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "messaging/client/ConnectionConditions.h"
#include "messaging/client/CqdcaObject.h"
#include "messaging/client/queues/ProcessQueue.h"
#include "messaging/common/CriticalSection.h"

namespace qd {

inline constexpr I32 kQdcaErrObjectNotRegistered = 5616;
inline constexpr I32 kQdcaErrStoredResultsMissing = 5618;
inline constexpr I32 kQdcaErrReadStoredResults = 5628;
inline constexpr I32 kQdcaErrWorkerCountWhileRunning = 5645;
inline constexpr I32 kQdcaErrNoObjectName = 5651;
inline constexpr I32 kQdcaErrNoMethodName = 5652;
inline constexpr I32 kQdcaErrNoRequestId = 5653;
inline constexpr I32 kQdcaInProgressMarker = 87876;  // value of "QDCA^PROC"
inline constexpr const char* kQdcaInProgressName = "QDCA^PROC";
inline constexpr UI32 kMaxPollParams = 255;  // the request header's one-byte parameter count
inline constexpr I32 kQdcaErrResultsTooLarge = 1300;  // "Param data size exceeds maximum."

class CqdcaProcessServerQueue final : public CqdcaProcessQueue {
  public:
    CqdcaProcessServerQueue(CqdcaClient* client, const TCHAR* server, UI16 port, const TCHAR* companyId,
                            const TCHAR* userName, const TCHAR* queueName, const TCHAR* activationCode);
    ~CqdcaProcessServerQueue() override;

    void RegisterObject(CqdcaObject* object) override;
    void SetWorkerThreadCount(long count) override;
    void ReconnectNow() override;
    void SignalStop() override;
    void Stop() override;
    bool IsLowStorage() override;
    bool LoadNextParamSet() override;

    CqdConnection* GetConnectionObject() const { return GetConnection(); }
    CqdConnectionConditions* GetConnectionConditionsObject() const { return conditions_.get(); }
    static void ConnectionConditionChange(I32 condition, void* context);

    // The dispatch, public for the tests that drive it over a connected queue.
    void ProcessServerRequest();
    bool IsResponseStored(long id);
    void StoreQDCAResponse(long id, CqdParamList* list);
    void GetQDCAResponse(long id);
    void DeleteAllQDCAResponses();
    UI32 CountBatchedParameters();
    static void SetRequestIdParam(long id, CqdParamList* list);
    static void SetErrorParams(CqdParamList* list);
    long WorkerThreadCount() const { return workerCount_; }

  protected:
    void ProcessTillStopped() override;
    const char* KindName() const override { return "CqdcaProcessServerQueue"; }

  private:
    struct Request {
        long id = 0;
        std::string objectName;
        std::string methodName;
    };
    // One pass of the loop: false when the stop flag ends the loop.
    bool waitAndConnect();
    bool serve();
    void reportConditionError(I32 delay);
    void GetServerRequest(Request& request);
    void HandOffRequest(const Request& request);
    void InvokeObject(const Request& request, CqdParamList* list);
    void catchUpWithWorkers();
    void StartWorkerThreads();
    void WorkerThreadProc();
    void StopWorkerThreads();

    CqdCriticalSection objectsLock_;  // guards objects_
    std::map<std::string, CqdcaObject*> objects_;
    CqdCriticalSection resultsLock_;  // guards the id sets, the stored results and the poll
    std::set<long> batchIds_;
    std::set<long> inProgressIds_;
    std::vector<long> pollIds_;  // the batch ids whose result sets fit into the poll being built, in order
    std::set<long> oversizedIds_;  // of pollIds_: stored results no poll can carry, sent as an error result
    std::string queueName_;
    std::unique_ptr<CqdConnectionConditions> conditions_;
    std::unique_ptr<CqdcaInternalObject> internalObject_;
    long workerCount_ = 0;
    int receivedCount_ = 0;
    std::chrono::steady_clock::time_point lastPoll_{};

    // Worker hand-off: a request waits in handOff_ until exactly one worker takes it.
    std::mutex workMutex_;
    std::condition_variable workReady_;  // a hand-off is waiting, or the workers are to stop
    std::condition_variable handOffTaken_;
    std::condition_variable requestDone_;
    bool handOffPending_ = false;           // under workMutex_
    Request handOff_;                       // under workMutex_
    std::unique_ptr<CqdParamList> handOffList_;  // under workMutex_
    bool workersStop_ = false;              // under workMutex_
    int busyWorkers_ = 0;                   // under workMutex_
    std::vector<std::thread> workers_;
};

}  // namespace qd
