// qd::CqdcaProcessQueue: the common base of the QDCA client's two process queues. A process queue is a remote call
// object with a connection of its own and a thread of its own that runs the subclass's ProcessTillStopped loop.
//
// States:
//
//     stopped (1) --Start--> running (0) --thread ends (RunQueueThread)--> stopped (1)
//
// Invariants:
//   1. At most one queue thread per queue exists; Start on a running queue sets 5621 and starts nothing.
//   2. The stop is cooperative: SignalStop (per subclass) sets the stop flag and wakes or cancels whatever the
//      thread waits on; Stop only waits for the thread's end (at most kStopWaitMs), then joins the thread.
//   3. The queue thread is joined by Stop, by the next Start or by the destructor: no thread outlives its queue.
//   4. g_ConnectedEvent is set exactly while the server queue serves, and by every Stop (so waiters wake).
//
// Threads: Start, Stop, SignalStop and the registration calls may come from any thread; the loop runs on the
// queue thread. The stop flag, the state and the in-callback flag are atomics shared by the two. Start and Stop
// take turns (two starts from two threads would both see a stopped queue and start two threads).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "messaging/client/CqdEvent.h"
#include "messaging/client/CqdObject.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

class CqdcaClient;
class CqdcaObject;
class CqdcaAsyncResponse;

inline constexpr I32 kQdcaErrAlreadyStarted = 5621;
inline constexpr I32 kQdcaErrNotStarted = 5622;
inline constexpr I32 kQdcaErrDatabase = 3952;  // a store operation failed; the native code is the store's
inline constexpr UI16 kQueueClientTimeout = 600;  // seconds: the poll's client time-out
inline constexpr long kStopWaitMs = 70000;  // how long Stop waits for the queue thread's end

// Set while the server queue is connected; every queue's stop sets it so that waiters see their stop flag.
CqdEvent& ConnectedEvent();

class CqdcaProcessQueue : public CqdObject {
  public:
    CqdcaProcessQueue(CqdcaClient* client, const TCHAR* server, UI16 port, const TCHAR* companyId,
                      const TCHAR* userName, const TCHAR* queueName, const TCHAR* activationCode);
    ~CqdcaProcessQueue() override;

    virtual void Start();
    virtual void RegisterAsyncResponse(CqdcaAsyncResponse*) {}
    virtual void RegisterObject(CqdcaObject*) {}
    virtual long QueueAsyncInvoke(const TCHAR*, const TCHAR*, UI16, CqdParamList*, const TCHAR*) { return -1; }
    virtual void SetWorkerThreadCount(long) {}
    virtual void ReconnectNow() {}
    virtual void SignalStop() = 0;
    // Waits for the queue thread to end (see invariant 2); 5622 when the queue was not running.
    virtual void Stop();
    virtual void StopOutstandingRequest();
    virtual bool IsLowStorage() { return false; }
    virtual long GetQueuedRequestCount(const TCHAR*, const TCHAR*) { return 0; }

    CqdcaClient* GetQdcaClient() const { return client_; }
    void WakeSleepingThread() { sleepEvent_.Set(); }
    bool isQDCAThreadID(std::thread::id id) const;
    void SignalAndStop();
    bool IsStopped() const { return state_.load() == kStateStopped; }
    bool StopRequested() const { return stopFlag_.load(); }

  protected:
    static constexpr int kStateRunning = 0;
    static constexpr int kStateStopped = 1;

    // The queue's own loop; returns once the stop flag is set.
    virtual void ProcessTillStopped() = 0;
    // Name used in the log lines of this class.
    virtual const char* KindName() const = 0;
    void RequestStop() { stopFlag_.store(true); }
    CqdRequestOptions& Options() { return *options_; }
    CqdEvent& SleepEvent() { return sleepEvent_; }
    std::recursive_mutex& LifecycleMutex() { return lifecycleMutex_; }

  private:
    std::unique_ptr<CqdRequestOptions> options_;
    void RunQueueThread();
    void JoinFinishedThread();

    CqdcaClient* client_ = nullptr;
    CqdEvent sleepEvent_{true, false};
    std::atomic<int> state_{kStateStopped};
    CqdEvent stoppedEvent_{true, true};  // set while state_ is stopped: Stop wakes at the thread's end
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> inStatusCallback_{false};
    std::recursive_mutex lifecycleMutex_;  // held by Start and Stop (and a subclass's Stop around its own)
    std::mutex threadMutex_;  // guards thread_ and threadId_
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
};

}  // namespace qd
