#include "messaging/client/queues/ProcessQueue.h"

#include "messaging/client/queues/CqdcaClient.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"

namespace qd {

CqdEvent& ConnectedEvent() {
    static CqdEvent event(true, false);
    return event;
}

CqdcaProcessQueue::CqdcaProcessQueue(CqdcaClient* client, const TCHAR* server, UI16 port, const TCHAR* companyId,
                                     const TCHAR* userName, const TCHAR* queueName, const TCHAR* activationCode)
    : CqdObject(server, port, companyId, activationCode, userName), client_(client) {
    GetConnection()->SetConnectionName(queueName);
    GetLastErr()->Clear();
    options_ = std::make_unique<CqdRequestOptions>();
    options_->setCommand(QD_CMD_SERVER_QUEUE_POLL);
    options_->setClientTimeout(kQueueClientTimeout);
    ConnectedEvent().Reset();
}

CqdcaProcessQueue::~CqdcaProcessQueue() {
    // A subclass has stopped the thread already; this only collects it.
    JoinFinishedThread();
    if (GetLastErr()->ErrorCode() == kQdcaErrNotStarted)
        GetLastErr()->Clear();
}

void CqdcaProcessQueue::JoinFinishedThread() {
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    else if (thread_.joinable())
        thread_.detach();  // asked from the queue thread itself (inside a callback): it is ending already
    threadId_.store(std::thread::id{});
}

void CqdcaProcessQueue::Start() {
    std::lock_guard<std::recursive_mutex> lifecycle(lifecycleMutex_);
    if (state_.load() != kStateStopped) {
        QD_SET_LAST_ERR(kQdcaErrAlreadyStarted, nullptr, 0, nullptr);
        return;
    }
    JoinFinishedThread();  // the thread of an earlier run has ended
    state_.store(kStateRunning);
    stoppedEvent_.Reset();
    sleepEvent_.Reset();
    stopFlag_.store(false);
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        thread_ = std::thread([this] {
            client_->OnThreadStart();
            RunQueueThread();
            client_->OnThreadExit();
        });
        threadId_.store(thread_.get_id());
    }
    QdLogf(CqdCALog::eLevel1, "CqdcaProcessQueue( %s ) Started", KindName());
}

void CqdcaProcessQueue::RunQueueThread() {
    ClearParams();
    const TCHAR* name = GetConnection()->GetConnectionName();
    QdLogf(CqdCALog::eLevel1, "ProcessTillStopped started.  Connection ID: %s   User: %s", name != nullptr ? name : "",
           GetConnection()->GetUserName());
    ProcessTillStopped();
    QdLogf(CqdCALog::eLevel1, "ProcessTillStopped stopped");
    if (GetConnection()->IsConnected()) {
        ConnectedEvent().Reset();
        GetConnection()->Disconnect();
    }
    inStatusCallback_.store(true);
    client_->SetConnectStatus(Disconnected, 0, 0, nullptr);
    inStatusCallback_.store(false);
    state_.store(kStateStopped);
    stoppedEvent_.Set();
}

void CqdcaProcessQueue::Stop() {
    std::lock_guard<std::recursive_mutex> lifecycle(lifecycleMutex_);
    if (state_.load() != kStateRunning) {
        JoinFinishedThread();  // a thread that has just left its loop may still be in its last callback
        QD_SET_LAST_ERR(kQdcaErrNotStarted, nullptr, 0, nullptr);
        return;
    }
    QdLogf(CqdCALog::eLevel1, "Stopping (CqdcaProcessQueue)");
    sleepEvent_.Set();
    ConnectedEvent().Set();
    (void)stoppedEvent_.Wait(kStopWaitMs);
    if (state_.load() == kStateStopped) {
        JoinFinishedThread();
        QdLogf(CqdCALog::eLevel1, "CqdcaProcessQueue( %s ) Stopped", KindName());
        return;
    }
    QdLogf(CqdCALog::eLevel1, "Failed to stop CqdcaProcessQueue");
    if (inStatusCallback_.load()) {
        QdLogf(CqdCALog::eLevel1,
               "WaitForStop timed out inside application OnConnectionStatus callback.  This indicates a problem "
               "with the application connection state listener code.");
        state_.store(kStateStopped);  // the destructor still joins the thread
        stoppedEvent_.Set();
    }
}

void CqdcaProcessQueue::StopOutstandingRequest() {
    if (CqdConnection* connection = GetConnection())
        connection->StopOutstandingRequest();
}

bool CqdcaProcessQueue::isQDCAThreadID(std::thread::id id) const {
    return id != std::thread::id{} && threadId_.load() == id;
}

void CqdcaProcessQueue::SignalAndStop() {
    SignalStop();
    Stop();
}

}  // namespace qd
