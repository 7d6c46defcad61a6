#include "messaging/client/queues/ClientQueue.h"

#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "messaging/client/queues/QueueErrors.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/pim/store/ClientQueueTable.h"

namespace qd {
namespace {

using Clock = std::chrono::steady_clock;
using wire::QdPassType;

constexpr ETINT32 kStoreNoRow = -3;
constexpr long kNoDelay = -1;

using queue_detail::lastErrorSet;

void logError(I32 code, I32 native, const std::string& text) {
    if (CqdCALog* log = CqdCALog::global())
        (void)log->WriteRequest(code, native, text.c_str(), CqdCALog::eLevel1);
}

void logLastError(const std::string& text) {
    logError(GetLastErr()->ErrorCode(), GetLastErr()->NativeErrorCode(), text);
}

std::string detail() {
    const char* d = GetLastErr()->Detail();
    return d != nullptr ? d : "";
}

std::string message() {
    const char* m = GetLastErr()->Message();
    return m != nullptr ? m : "";
}

// A store failure: 3952 with the store's code, the failure line and the request line.
void storeFailure(ETINT32 rc, const char* text) {
    QD_SET_LAST_ERR(kQdcaErrDatabase, nullptr, rc, nullptr);
    QdLogf(CqdCALog::eLevel1, "%s", text);
    logError(rc, 0, text);
}

bool retryable(I32 code) {
    return (code >= 500 && code <= 598) || code == 1600 || code == 1603 || code == 5643 || code == 6000 ||
           code == 6400 || code == 6401 || code == 6600;
}

}  // namespace

CqdcaProcessClientQueue::CqdcaProcessClientQueue(CqdcaClient* client, const TCHAR* server, UI16 port,
                                                 const TCHAR* companyId, const TCHAR* userName,
                                                 const TCHAR* queueName, const TCHAR* activationCode)
    : CqdcaProcessQueue(client, server, port, companyId, userName, queueName, activationCode),
      queueName_(queueName != nullptr ? queueName : "") {}

CqdcaProcessClientQueue::~CqdcaProcessClientQueue() {
    SignalAndStop();
}

void CqdcaProcessClientQueue::RegisterAsyncResponse(CqdcaAsyncResponse* handler) {
    if (handler == nullptr)
        return;
    CqdLock lock(&handlersLock_);
    handlers_[handler->getName().value()] = handler;
}

long CqdcaProcessClientQueue::QueueAsyncInvoke(const TCHAR* objectName, const TCHAR* methodName, UI16 timeout,
                                               CqdParamList* params, const TCHAR* handlerName) {
    GetLastErr()->Clear();
    CqdBinary bytes;
    if (params->WriteToByteArray(bytes, 0) != 0) {
        QdLogf(CqdCALog::eLevel1, "QueueAsyncInvoke failure.");
        logLastError(detail());
        return 0;
    }
    std::vector<uint8_t> content(bytes.GetSize());
    UI32 size = static_cast<UI32>(content.size());
    bytes.Rewind();
    if (size != 0 && bytes.Read(content.data(), &size) != 0) {
        QdLogf(CqdCALog::eLevel1, "QueueAsyncInvoke failure.");
        logLastError(detail());
        return 0;
    }
    std::string object = objectName != nullptr ? objectName : "";
    std::string method = methodName != nullptr ? methodName : "";
    std::string handler = handlerName != nullptr ? handlerName : "";
    QDCARequestItem item;
    item.lTimeout = timeout;
    item.pcObjectName = object.data();
    item.pcMethodName = method.data();
    item.lParamCount = static_cast<ETINT32>(params->GetParamCount());
    item.pcResponse = handler.data();
    item.pReqData = content.empty() ? nullptr : content.data();
    item.lReqDataLen = static_cast<ETINT32>(size);
    ETINT32 id = 0;
    const ETINT32 rc = InsertQDCARequest(&item, &id);
    params->Clear();
    if (rc != 0) {
        storeFailure(rc, "QueueAsyncInvoke failure.");
        return 0;
    }
    requestEvent_.Set();
    return id;
}

void CqdcaProcessClientQueue::SignalStop() {
    RequestStop();
    StopOutstandingRequest();
    requestEvent_.Set();
}

long CqdcaProcessClientQueue::GetQueuedRequestCount(const TCHAR* objectName, const TCHAR* methodName) {
    ETINT32 count = 0;
    const ETINT32 rc = ReadQueuedRequestCount(&count, objectName != nullptr ? objectName : "",
                                              methodName != nullptr ? methodName : "");
    if (rc == 0)
        return count > 0 ? count : 0;
    if (rc == kStoreNoRow) {
        QD_SET_LAST_ERR(kQdcaErrNoQueuedRequest, nullptr, 0, nullptr);
        return 0;
    }
    storeFailure(rc, "GetQueuedRequest failure.");
    return 0;
}

void CqdcaProcessClientQueue::ProcessTillStopped() {
    long delay = kNoDelay;
    long backoff = 1;
    bool backingOff = false;  // the pending delay is a back-off, not a handler's retry delay
    // The next back-off for a failure that left no retry delay: 1, 2, 4... seconds up to the maximum.
    const auto backOff = [&] {
        const long next = backoff;
        backoff = std::min(backoff * 2, std::max(1L, maxBackoff_.load()));
        return std::min(next, std::max(0L, maxBackoff_.load()));
    };
    while (!StopRequested()) {
        GetLastErr()->Clear();
        if (delay != kNoDelay)
            GetConnection()->Disconnect();
        Queued request;
        const bool fetched = WaitForQueuedRequest(request, delay);
        if (StopRequested())
            break;
        if (!fetched) {
            // A store that cannot be read is tried again after a back-off, never in a tight loop.
            if (lastErrorSet()) {
                delay = backOff();
                backingOff = true;
            }
            GetConnection()->Disconnect();
            continue;
        }
        ConnectedEvent().Wait();
        if (StopRequested())
            break;
        if (!GetConnection()->IsConnected()) {
            (void)GetConnection()->Connect();
            if (lastErrorSet()) {
                if (ConnectedEvent().Wait(0) == CqdEvent::eSignalled) {
                    QdLogf(CqdCALog::eLevel1, "ClientQueue - failed to connect.");
                    logLastError(detail());
                }
                GetConnection()->Disconnect();
                (void)SleepEvent().Wait(kConnectFailPauseMs);
                continue;
            }
        }
        SendQueuedRequest(request);
        QdLogf(CqdCALog::eLevel1, "Got Results from server for ReqID: %ld", request.id);
        if (ShouldRetryRequest()) {
            if (delay == kNoDelay || backingOff) {
                delay = backOff();
                backingOff = true;
            }
        } else {
            backoff = 1;
            backingOff = false;
            CallResponseHandler(request, delay);
            if (lastErrorSet())
                logLastError(detail());
            if (delay == kNoDelay) {
                DeleteQueuedRequest(request.id);
                if (lastErrorSet()) {
                    QdLogf(CqdCALog::eLevel1, "ClientQueue - failed to delete queued request.");
                    logLastError(detail());
                    QDAssertFunc(false);
                }
            } else {
                QdLogf(CqdCALog::eLevel1, "ClientQueue - going to retry request in %ld seconds.", delay);
                RetryQueuedRequest(request.id);
            }
            ClearParams();
        }
        QdLogf(CqdCALog::eLevel1, "Client side processing finished for ReqID: %ld", request.id);
    }
}

bool CqdcaProcessClientQueue::WaitForQueuedRequest(Queued& request, long delay) {
    Clock::time_point deadline = Clock::now();
    if (delay != kNoDelay) {
        deadline += std::chrono::seconds(delay > 0 ? delay : 0);
        QdLogf(CqdCALog::eLevel1, "WaitForQueuedRequest will honor RetryRequestDelay of %ld seconds", delay);
    }
    for (;;) {
        if (!queueEmpty_ && deadline <= Clock::now()) {
            GetQueuedRequest(request);
            if (GetLastErr()->ErrorCode() == kQdcaErrNoQueuedRequest) {
                queueEmpty_ = true;
                GetLastErr()->Clear();
                return false;
            }
            if (request.id == -1)
                return false;  // the store could not be read: the error stays for the caller
            QdLogf(CqdCALog::eLevel1, "Processing Queued request.  ReqID: %ld  Obj: %s  Meth: %s", request.id,
                   request.objectName.c_str(), request.methodName.c_str());
            return true;
        }
        if (queueEmpty_) {
            (void)requestEvent_.Wait();
        } else {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            (void)requestEvent_.Wait(remaining.count() > 0 ? static_cast<long>(remaining.count()) : 0);
        }
        requestEvent_.Reset();
        queueEmpty_ = false;
        if (StopRequested())
            return false;
    }
}

void CqdcaProcessClientQueue::GetQueuedRequest(Queued& request) {
    request = Queued{};
    ClearParams();
    GetLastErr()->Clear();
    QDCARequestItem* item = nullptr;
    const ETINT32 rc = ReadNextQDCARequest(&item);
    if (rc == kStoreNoRow) {
        QD_SET_LAST_ERR(kQdcaErrNoQueuedRequest, nullptr, 0, nullptr);
        return;
    }
    if (rc != 0) {
        storeFailure(rc, "GetQueuedRequest failure.");
        return;
    }
    request.id = item->lRequestId;
    request.timeout = static_cast<UI16>(item->lTimeout);
    request.objectName = item->pcObjectName;
    request.methodName = item->pcMethodName;
    request.handlerName = item->pcResponse;
    const ETINT32 retries = item->lRetryCounter;
    CqdParamList& list = *GetParamList();
    if (item->pReqData != nullptr && item->lReqDataLen > 0)
        (void)list.ReadFromByteArray(item->pReqData, item->lReqDataLen, static_cast<UI32>(item->lParamCount),
                                     kResponseStoredResults);
    FreeQDCARequestRecord(item, 1);
    if (lastErrorSet()) {
        QdLogf(CqdCALog::eLevel1, "GetQueuedRequest failure.");
        logLastError(detail());
        return;
    }
    CqdParam* idParam = list.getRequestIDParam();
    if (idParam == nullptr) {
        idParam = list.AddNew();
        idParam->setPassType(static_cast<QD_PASSTYPE>(QdPassType::RequestId));
    }
    (void)idParam->SetLong(static_cast<I32>(request.id));
    list.setRequestIDParam(idParam);
    if (retries > 0) {
        CqdParam* counter = list.AddNew();
        (void)counter->SetLong(retries);
        counter->setName(kRetryCounterParam);
        counter->setPassType(static_cast<QD_PASSTYPE>(QdPassType::In));
    }
}

void CqdcaProcessClientQueue::SendQueuedRequest(const Queued& request) {
    GetLastErr()->Clear();
    Options().setCommand(QD_CMD_SYNC_CALL);
    Options().setClientTimeout(request.timeout != 0 ? request.timeout : kDefaultAsyncTimeout);
    ExecuteLimited(&Options(), request.objectName.c_str(), request.methodName.c_str());
}

bool CqdcaProcessClientQueue::ShouldRetryRequest() {
    const I32 code = GetLastErr()->ErrorCode();
    if (code == 0)
        return false;
    logLastError("ClientQueue error - " + detail() + "  " + message() + "  ");
    if (retryable(code))
        return true;
    QdLogf(CqdCALog::eLevel1, "ClientQueue - Not going to retry.");
    return false;
}

void CqdcaProcessClientQueue::CallResponseHandler(const Queued& request, long& delay) {
    if (lastErrorSet())
        logLastError(detail() + "  " + message());
    CqdcaAsyncResponse* handler = nullptr;
    {
        CqdLock lock(&handlersLock_);
        auto it = handlers_.find(request.handlerName);
        if (it != handlers_.end())
            handler = it->second;
    }
    if (handler == nullptr) {
        // Deleted, not retried: without a handler nothing could ever end the request.
        delay = kNoDelay;
        const std::string text = std::string(GetDefaultDetail(kQdcaErrNoAsyncHandler)) + "  Object Name: '" +
                                 request.handlerName + "' ";
        QD_SET_LAST_ERR(kQdcaErrNoAsyncHandler, text.c_str(), 0, "");
        return;
    }
    const bool failed = lastErrorSet();
    delay = kNoDelay;
    handler->setRetryRequestDelay(kNoDelay);
    try {
        handler->Response(static_cast<I32>(request.id), failed ? GetLastErr() : nullptr, request.methodName.c_str(),
                          GetParamList());
    } catch (...) {
        QdLogf(CqdCALog::eLevel1, "Caught unhandled exception in response callback");
        return;
    }
    if (failed)
        delay = handler->getRetryRequestDelay();
}

void CqdcaProcessClientQueue::DeleteQueuedRequest(long id) {
    GetLastErr()->Clear();
    if (const ETINT32 rc = DeleteQDCARequest(static_cast<ETINT32>(id)); rc != 0)
        storeFailure(rc, "DeleteQueuedRequest failure.");
}

void CqdcaProcessClientQueue::RetryQueuedRequest(long id) {
    GetLastErr()->Clear();
    if (const ETINT32 rc = IncrementRetryCounterForQDCARequest(static_cast<ETINT32>(id)); rc != 0)
        storeFailure(rc, "RetryQueuedRequest failure.");
}

}  // namespace qd
