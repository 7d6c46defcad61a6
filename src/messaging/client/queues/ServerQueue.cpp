// The server queue's construction, stop signal, connection loop and condition callback.
#include "messaging/client/queues/ServerQueue.h"

#include <string>

#include "messaging/client/InternalCalls.h"
#include "messaging/client/queues/CqdcaClient.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"

namespace qd {
namespace {

constexpr I32 kErrSendRequest = 516;
constexpr I32 kErrReadTimeout = 530;
constexpr I32 kErrClientTimeout = 571;
constexpr I32 kErrCancelled = 6600;
constexpr I32 kNativeSocketTimeout = -207;
constexpr I32 kErrFlightMode = 2961;
constexpr I32 kErrNoCoverage = 2962;
constexpr I32 kErrRoaming = 2963;
constexpr I32 kWaitingReportDelay = 10;  // seconds: waits this long or longer are reported as WaitingToConnect

I32 lastCode() {
    return GetLastErr()->ErrorCode();
}

std::string displayString() {
    CqdString text("");
    GetLastErr()->GetDisplayString(text);
    return text.value();
}

void logRequestLine(const char* text) {
    CqdError* err = GetLastErr();
    if (CqdCALog* log = CqdCALog::global())
        (void)log->WriteRequest(err->ErrorCode(), err->NativeErrorCode(), text, CqdCALog::eLevel1);
}

}  // namespace

CqdcaProcessServerQueue::CqdcaProcessServerQueue(CqdcaClient* client, const TCHAR* server, UI16 port,
                                                 const TCHAR* companyId, const TCHAR* userName,
                                                 const TCHAR* queueName, const TCHAR* activationCode)
    : CqdcaProcessQueue(client, server, port, companyId, userName, queueName, activationCode),
      queueName_(queueName != nullptr ? queueName : "") {
    GetLastErr()->Clear();
    conditions_ = std::make_unique<CqdConnectionConditions>(&ConnectionConditionChange, this);
    internalObject_ = std::make_unique<CqdcaInternalObject>(kInternalObjectName);
    RegisterObject(internalObject_.get());
}

CqdcaProcessServerQueue::~CqdcaProcessServerQueue() {
    SignalStop();
    Stop();
    {
        CqdLock lock(&objectsLock_);
        objects_.clear();
    }
    internalObject_.reset();
    conditions_.reset();
}

void CqdcaProcessServerQueue::SignalStop() {
    if (IsStopped())
        return;
    QdLogf(CqdCALog::eLevel1, "Stopping (CqdcaProcessServerQueue)");
    RequestStop();
    StopOutstandingRequest();
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        workersStop_ = true;
    }
    workReady_.notify_all();
    handOffTaken_.notify_all();
}

void CqdcaProcessServerQueue::ReconnectNow() {
    if (!conditions_)
        return;
    conditions_->ResetRetryConnectionDelay();
    WakeSleepingThread();
}

bool CqdcaProcessServerQueue::IsLowStorage() {
    return conditions_ && conditions_->IsLowStorage();
}

void CqdcaProcessServerQueue::ConnectionConditionChange(I32 condition, void* context) {
    auto* queue = static_cast<CqdcaProcessServerQueue*>(context);
    if (queue == nullptr) {
        QdLogf(CqdCALog::eLevel1,
               "ConnectionConditionChange: pQdcaProcessServerQueue is NULL. Event is ignored for connection "
               "status: %d",
               static_cast<int>(condition));
        return;
    }
    const bool connected = queue->GetQdcaClient()->GetConnectStatus() == Connected;
    bool act = true;
    switch (condition) {
        case CC_READY_TO_CONNECT:
            if (connected) {
                QdLogf(CqdCALog::eLevel1, "ConnectionConditionChange(): CC_READY_TO_CONNECT-already connected-do nothing");
                act = false;
            } else {
                QdLogf(CqdCALog::eLevel1, "ConnectionConditionChange(): CC_READY_TO_CONNECT");
            }
            break;
        case CC_CANNOT_CONNECT: QdLogf(CqdCALog::eLevel1, "ConnectionConditionChange(): CC_CANNOT_CONNECT"); break;
        case CC_RECONNECT: QdLogf(CqdCALog::eLevel1, "ConnectionConditionChange(): CC_RECONNECT"); break;
        case CC_CONNECTION_MGR_DROPPED_CONN:
            if (connected) {
                QdLogf(CqdCALog::eLevel1,
                       "ConnectionConditionChange(): CC_CONNECTION_MGR_DROPPED_CONN and was currently connected. "
                       "reconnect");
            } else {
                QdLogf(CqdCALog::eLevel1,
                       "ConnectionConditionChange(): CC_CONNECTION_MGR_DROPPED_CONN and was not connected. do "
                       "nothing.");
                act = false;
            }
            break;
        default: break;
    }
    if (!act)
        return;
    queue->StopOutstandingRequest();
    if (queue->conditions_)
        queue->conditions_->ResetRetryConnectionDelay();
    queue->WakeSleepingThread();
}

void CqdcaProcessServerQueue::ProcessTillStopped() {
    conditions_->ResetRetryConnectionDelay();
    {
        CqdLock lock(&resultsLock_);
        inProgressIds_.clear();
    }
    StartWorkerThreads();
    while (!StopRequested()) {
        (void)conditions_->IsLowStorage();  // a change of state notifies the queue itself
        if (!GetConnection()->IsConnected() && !waitAndConnect())
            break;
        if (GetConnection()->IsConnected() && !serve())
            break;
    }
}

void CqdcaProcessServerQueue::reportConditionError(I32 delay) {
    const I32 code = lastCode();
    GetLastErr()->Clear();
    eConnectionStatus status = Disconnected;
    switch (code) {
        case kErrNoCoverage: status = DeviceOutOfNetworkCoverage; break;
        case kErrFlightMode: status = DeviceInFlightMode; break;
        case kErrRoaming: status = DeviceRoaming; break;
        case kErrLowStorage: status = DeviceLowStorage; break;
        default: return;
    }
    GetQdcaClient()->SetConnectStatus(status, delay, 0, nullptr);
}

// Steps 4 to 14 of a pass: wait the retry delay, then connect and echo. False when the stop flag is seen.
bool CqdcaProcessServerQueue::waitAndConnect() {
    ConnectedEvent().Reset();
    GetLastErr()->Clear();
    const I32 delay = conditions_->GetRetryConnectionDelay();
    if (lastCode() == 0) {
        if (delay >= kWaitingReportDelay)
            GetQdcaClient()->SetConnectStatus(WaitingToConnect, delay, 0, nullptr);
    } else {
        reportConditionError(delay);
    }
    QdLogf(CqdCALog::eLevel1, "ProcessTillStopped:: About to wait for %d seconds", static_cast<int>(delay));
    if (SleepEvent().Wait(static_cast<long>(delay) * 1000) == CqdEvent::eSignalled && !StopRequested())
        SleepEvent().Reset();
    if (StopRequested())
        return false;
    if (!conditions_->CanConnect())
        return true;
    GetLastErr()->Clear();
    (void)GetConnection()->Connect();
    if (lastCode() == 0) {
        CqdInternalCalls echo(GetConnection());
        echo.Echo();
        if (lastCode() == 0) {
            // The event goes up before the status is published, so whoever sees Connected can rely on it.
            ConnectedEvent().Set();
            GetQdcaClient()->SetConnectStatus(Connected, 0, 0, nullptr);
            conditions_->ResetRetryConnectionDelay();
            QdLogf(CqdCALog::eLevel1, "Connected.");
            QdLogf(CqdCALog::eLevel1, "Successfully connected to server.");
        }
    }
    if (lastCode() == 0)
        return true;
    ConnectedEvent().Reset();
    QdLogf(CqdCALog::eLevel1, "Error connecting to server.");
    logRequestLine("Connect failed.");
    GetQdcaClient()->OnError(GetLastErr());
    conditions_->OnConnectFailed();
    GetConnection()->Disconnect();
    const I32 code = lastCode();
    const std::string display = displayString();
    if (StopRequested() && (code == kErrSendRequest || code == kErrCancelled)) {
        QdLogf(CqdCALog::eLevel1, "Previous 516 or 6600 error has been ignored due to stopping");
        GetQdcaClient()->SetConnectStatus(Disconnected, 0, 0, nullptr);
    } else {
        GetQdcaClient()->SetConnectStatus(Disconnected, 0, code, display.c_str());
    }
    return true;
}

// Steps 15 to 23: one server request. False when the stop flag is seen.
bool CqdcaProcessServerQueue::serve() {
    if (StopRequested())
        return false;
    ProcessServerRequest();
    if (lastCode() == 0)
        return true;
    ConnectedEvent().Reset();
    if (StopRequested())
        return false;
    const I32 code = lastCode();
    if (code != kErrCancelled && code != kErrClientTimeout)
        GetQdcaClient()->OnError(GetLastErr());
    if (code == kErrClientTimeout && GetLastErr()->NativeErrorCode() == kNativeSocketTimeout) {
        constexpr const char* kDetail = "Socket timed out. This is usually normal and the client will reconnect.";
        GetLastErr()->SetDetail(kDetail);
        QdLogf(CqdCALog::eLevel1, "ProcessTillStopped::%d %s", static_cast<int>(code), kDetail);
    } else {
        logRequestLine("Connection lost.");
    }
    GetConnection()->Disconnect();
    if (code != kErrReadTimeout) {
        const std::string display = displayString();
        GetQdcaClient()->SetConnectStatus(Disconnected, 0, code, display.c_str());
    }
    return true;
}

}  // namespace qd
