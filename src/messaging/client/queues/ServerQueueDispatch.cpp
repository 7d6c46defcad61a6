// The server queue's request dispatch: getting requests out of a poll's answer, running them on the registered
// objects (on the queue thread or on workers), storing their results and carrying them in the next poll.
#include <chrono>
#include <iterator>
#include <utility>

#include "messaging/client/queues/QueueErrors.h"
#include "messaging/client/queues/ServerQueue.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/pim/store/ClientQueueTable.h"

namespace qd {
namespace {

using wire::QdDataType;
using wire::QdPassType;

constexpr const char* kInvalidRequest = "The QDCA request delivered to the client was invalid.";
constexpr I32 kStoredResultsFlag = 1;

using queue_detail::lastErrorSet;

void logDispatchLine(I32 code, I32 native, const char* text) {
    if (CqdCALog* log = CqdCALog::global())
        (void)log->WriteRequest(code, native, text, CqdCALog::eLevel1);
}

void logDispatchFailure(const char* failure) {
    QdLogf(CqdCALog::eLevel1, "%s", failure);
    CqdError* err = GetLastErr();
    logDispatchLine(err->ErrorCode(), err->NativeErrorCode(), err->Detail() != nullptr ? err->Detail() : "");
}

void invalidRequest(I32 code) {
    QD_SET_LAST_ERR(code, kInvalidRequest, 0, nullptr);
    logDispatchLine(code, 0, kInvalidRequest);
}

std::string paramText(CqdParam* p) {
    CqdString value("");
    (void)p->GetString(value);
    return value.value();
}

// EC, NEC, MSG, DET, SRC and the request id.
constexpr UI32 kErrorResultParams = 6;

CqdParam* addLong(CqdParamList& list, const char* name, I32 value, QdPassType pass) {
    CqdParam* p = list.AddNew();
    p->setName(name);
    (void)p->SetLong(value);
    p->setPassType(static_cast<QD_PASSTYPE>(pass));
    return p;
}

void addText(CqdParamList& list, const char* name, const char* value) {
    CqdParam* p = list.AddNew();
    p->setName(name);
    (void)p->SetString(value != nullptr ? value : "");
    p->setPassType(static_cast<QD_PASSTYPE>(QdPassType::Out));
}

}  // namespace

void CqdcaProcessServerQueue::RegisterObject(CqdcaObject* object) {
    if (object == nullptr)
        return;
    CqdLock lock(&objectsLock_);
    objects_[object->getName().value()] = object;
}

void CqdcaProcessServerQueue::SetWorkerThreadCount(long count) {
    if (!IsStopped()) {
        QD_SET_LAST_ERR(kQdcaErrWorkerCountWhileRunning, nullptr, 0, nullptr);
        return;
    }
    workerCount_ = count > 0 ? count : 0;
}

void CqdcaProcessServerQueue::ProcessServerRequest() {
    Request request;
    GetServerRequest(request);
    if (lastErrorSet() || request.id == 0)
        return;  // a failed poll, or a poll the server ended without a request
    QdLogf(CqdCALog::eLevel1, "Got request from server - RequestID = %ld", request.id);
    CqdLock lock(&resultsLock_);
    if (inProgressIds_.count(request.id) != 0) {
        QdLogf(CqdCALog::eLevel1, "Client was already processing request on worker thread - RequestID = %ld",
               request.id);
    } else if (IsResponseStored(request.id)) {
        QdLogf(CqdCALog::eLevel1, "Found results from previous QDCA request for RequestID = %ld", request.id);
    } else {
        inProgressIds_.insert(request.id);
        lock.Unlock();
        HandOffRequest(request);
    }
    GetLastErr()->Clear();  // a failure inside the request's own run does not end the connection
}

void CqdcaProcessServerQueue::catchUpWithWorkers() {
    std::unique_lock<std::mutex> lock(workMutex_);
    while (busyWorkers_ != 0 && !workersStop_) {
        const int finished = receivedCount_ - busyWorkers_;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - lastPoll_).count();
        if (finished <= 0 ? elapsed > 5 : ((elapsed > 1 && finished > 10) || elapsed > 2))
            break;
        requestDone_.wait_for(lock, std::chrono::milliseconds(2000));
    }
}

void CqdcaProcessServerQueue::GetServerRequest(Request& request) {
    GetLastErr()->Clear();
    if (HasMoreResponseParams()) {
        ++receivedCount_;
        ParseStreamedResponse(&Options(), nullptr);
    } else {
        catchUpWithWorkers();
        CqdLock lock(&resultsLock_);
        receivedCount_ = 0;
        // What a failed poll left in the list is not part of this one (its header would not count it).
        ClearParams();
        SetBatchedParamCount(CountBatchedParameters());
        if (BatchedParamCount() != 0)
            (void)LoadNextParamSet();
        GetLastErr()->Clear();
        ExecuteLimited(&Options(), "", "");
        pollIds_.clear();
        if (lastErrorSet())
            return;
        // batchIds_ now holds only the sets that did not fit into this poll.
        lastPoll_ = std::chrono::steady_clock::now();
        receivedCount_ = 1;
        if (GetParamCount() == 0)
            return;  // the server ended its hold without a request: poll again
        CqdParam* idParam = GetParamList()->getRequestIDParam();
        if (idParam == nullptr) {
            invalidRequest(kQdcaErrNoRequestId);
            return;
        }
        // The server has moved on to a request not answered yet, so it holds every result sent so far; results
        // that did not fit into the poll still wait.
        if (!IsResponseStored(idParam->GetLong()) && batchIds_.empty())
            DeleteAllQDCAResponses();
    }
    if (lastErrorSet())
        return;
    CqdParamList& list = *GetParamList();
    if (list.getObjectNameParam() == nullptr)
        return invalidRequest(kQdcaErrNoObjectName);
    request.objectName = paramText(list.getObjectNameParam());
    if (list.getMethodNameParam() == nullptr)
        return invalidRequest(kQdcaErrNoMethodName);
    request.methodName = paramText(list.getMethodNameParam());
    if (list.getRequestIDParam() == nullptr)
        return invalidRequest(kQdcaErrNoRequestId);
    request.id = list.getRequestIDParam()->GetLong();
    CqdLock lock(&resultsLock_);
    batchIds_.insert(request.id);
}

void CqdcaProcessServerQueue::HandOffRequest(const Request& request) {
    if (workerCount_ == 0) {
        InvokeObject(request, GetParamList());
        return;
    }
    QdLogf(CqdCALog::eLevel1, "Handing off request to worker thread - RequestID = %ld", request.id);
    std::unique_lock<std::mutex> lock(workMutex_);
    handOff_ = request;
    handOffList_ = SwapParamList(std::make_unique<CqdParamList>());
    handOffPending_ = true;
    workReady_.notify_one();
    // A hand-off made while every worker is busy stays pending until the next free worker takes it.
    handOffTaken_.wait(lock, [this] { return !handOffPending_ || workersStop_; });
}

void CqdcaProcessServerQueue::InvokeObject(const Request& request, CqdParamList* list) {
    QdLogf(CqdCALog::eLevel1, "Invoking ReqID: %ld  Obj: %s  Meth:%s", request.id, request.objectName.c_str(),
           request.methodName.c_str());
    CqdcaObject* object = nullptr;
    {
        CqdLock lock(&objectsLock_);
        auto it = objects_.find(request.objectName);
        if (it != objects_.end())
            object = it->second;
    }
    if (object == nullptr) {
        const std::string message = "Object Name: '" + request.objectName + "'";
        QD_SET_LAST_ERR(kQdcaErrObjectNotRegistered, nullptr, 0, message.c_str());
        const std::string line = std::string(GetLastErr()->Detail()) + "  " + message +
                                 ". This may not be an error since all clients do not register all objects";
        logDispatchLine(kQdcaErrObjectNotRegistered, 0, line.c_str());
        SetErrorParams(list);
    } else {
        GetLastErr()->Clear();
        object->Run(request.methodName.c_str(), *list);
        if (lastErrorSet())
            SetErrorParams(list);
        QdLogf(CqdCALog::eLevel1, "After running Obj: %s  Meth:%s", request.objectName.c_str(),
               request.methodName.c_str());
    }
    SetRequestIdParam(request.id, list);
    CqdLock lock(&resultsLock_);
    inProgressIds_.erase(request.id);
    StoreQDCAResponse(request.id, list);
    QdLogf(CqdCALog::eLevel1, "Done processing and storing results for RequestID = %ld", request.id);
}

void CqdcaProcessServerQueue::SetRequestIdParam(long id, CqdParamList* list) {
    if (CqdParam* old = list->getRequestIDParam()) {
        for (UI32 i = 0; i < list->GetParamCount(); ++i)
            if (list->GetParamByIndex(i) == old) {
                list->RemoveAt(static_cast<I32>(i));
                break;
            }
        list->setRequestIDParam(nullptr);
        GetLastErr()->Clear();
    }
    CqdParam* p = addLong(*list, "", static_cast<I32>(id), QdPassType::RequestId);
    list->setRequestIDParam(p);
}

void CqdcaProcessServerQueue::SetErrorParams(CqdParamList* list) {
    CqdError* err = GetLastErr();
    list->Clear();
    (void)addLong(*list, "EC", err->ErrorCode(), QdPassType::Out);
    (void)addLong(*list, "NEC", err->NativeErrorCode(), QdPassType::Out);
    addText(*list, "MSG", err->Message());
    addText(*list, "DET", err->Detail());
    addText(*list, "SRC", err->Source());
}

bool CqdcaProcessServerQueue::IsResponseStored(long id) {
    CqdLock lock(&resultsLock_);
    return IsQDCAResponseInDB(static_cast<ETINT32>(id));
}

void CqdcaProcessServerQueue::StoreQDCAResponse(long id, CqdParamList* list) {
    GetLastErr()->Clear();
    CqdLock lock(&resultsLock_);
    // Only what the poll sends is stored, so that the stored count is the count the poll's header announces.
    for (UI32 i = list->GetParamCount(); i-- > 0;) {
        CqdParam* p = list->GetParamByIndex(i);
        const auto pass = static_cast<QdPassType>(p->getPassType());
        if (pass == QdPassType::In || pass == QdPassType::ObjectName || pass == QdPassType::MethodName)
            list->RemoveAt(static_cast<I32>(i));
    }
    CqdBinary bytes;
    if (list->WriteToByteArray(bytes, kStoredResultsFlag) != 0) {
        logDispatchFailure("StoreQDCAResponse failure.");
        return;
    }
    std::vector<uint8_t> content(bytes.GetSize());
    bytes.Rewind();
    UI32 size = static_cast<UI32>(content.size());
    if (size != 0 && bytes.Read(content.data(), &size) != 0) {
        logDispatchFailure("StoreQDCAResponse failure.");
        return;
    }
    QDCAResponseItem item;
    item.lRequestId = static_cast<ETINT32>(id);
    item.lParamCount = static_cast<ETINT32>(list->GetParamCount());
    item.pRespData = content.empty() ? nullptr : content.data();
    item.lRespDataLen = static_cast<ETINT32>(size);
    if (const ETINT32 rc = AddQDCAResponseToDB(&item); rc != 0) {
        QD_SET_LAST_ERR(kQdcaErrDatabase, nullptr, rc, nullptr);
        QdLogf(CqdCALog::eLevel1, "StoreQDCAResponse failure.");
        logDispatchLine(rc, 0, "StoreQDCAResponse failure.");
    }
}

void CqdcaProcessServerQueue::GetQDCAResponse(long id) {
    GetLastErr()->Clear();
    CqdLock lock(&resultsLock_);
    QDCAResponseItem* item = nullptr;
    if (const ETINT32 rc = ReadQDCAResponseFromDB(static_cast<ETINT32>(id), &item); rc != 0) {
        QD_SET_LAST_ERR(kQdcaErrStoredResultsMissing, nullptr, 0, nullptr);
        QdLogf(CqdCALog::eLevel1, "GetQDCAResponse failure.");
        logDispatchLine(kQdcaErrStoredResultsMissing, rc, "GetQDCAResponse failure.");
        return;
    }
    CqdParamList& list = *GetParamList();
    list.Clear();
    if (item->pRespData != nullptr && item->lRespDataLen > 0)
        (void)list.ReadFromByteArray(item->pRespData, item->lRespDataLen, static_cast<UI32>(item->lParamCount),
                                     kResponseStoredResults);
    FreeQDCAResponseRecord(item, 1);
    if (lastErrorSet() && GetLastErr()->ErrorCode() != kQdcaErrStoredResultsMissing)
        logDispatchFailure("GetQDCAResponse failure.");
}

void CqdcaProcessServerQueue::DeleteAllQDCAResponses() {
    GetLastErr()->Clear();
    CqdLock lock(&resultsLock_);
    if (const ETINT32 rc = DeleteAllQDCAResponsesFromDB(); rc != 0) {
        QD_SET_LAST_ERR(kQdcaErrDatabase, nullptr, rc, nullptr);
        QdLogf(CqdCALog::eLevel1, "DeleteAllQDCAResponses failure.");
        logDispatchLine(rc, 0, "DeleteAllQDCAResponses failure.");
    }
}

UI32 CqdcaProcessServerQueue::CountBatchedParameters() {
    GetLastErr()->Clear();
    CqdLock lock(&resultsLock_);
    UI32 total = 0;
    pollIds_.clear();
    oversizedIds_.clear();
    for (long id : batchIds_) {
        UI32 count = 2;
        if (inProgressIds_.count(id) == 0) {
            ETINT32 stored = 0;
            if (ReadQDCAResponseParamCountFromDB(static_cast<ETINT32>(id), &stored) != 0) {
                QD_SET_LAST_ERR(kQdcaErrReadStoredResults, nullptr, 0, nullptr);
                break;
            }
            count = static_cast<UI32>(stored);
            // Not even a poll of its own could count these: the error result goes in their place.
            if (count > kMaxPollParams) {
                QdLogf(CqdCALog::eLevel1,
                       "Results of RequestID = %ld hold %u parameters, more than a poll carries (%u): sending error "
                       "%d in their place",
                       id, static_cast<unsigned>(count), static_cast<unsigned>(kMaxPollParams),
                       static_cast<int>(kQdcaErrResultsTooLarge));
                oversizedIds_.insert(id);
                count = kErrorResultParams;
            }
        }
        // The header counts in one byte: sets that do not fit go with a later poll.
        if (total + count > kMaxPollParams)
            break;
        total += count;
        pollIds_.push_back(id);
    }
    if (lastErrorSet())
        logDispatchFailure("CountBatchedParameters failure.");
    return total;
}

bool CqdcaProcessServerQueue::LoadNextParamSet() {
    CqdLock lock(&resultsLock_);
    if (pollIds_.empty())
        return false;
    const long id = pollIds_.front();
    pollIds_.erase(pollIds_.begin());
    batchIds_.erase(id);
    if (oversizedIds_.erase(id) != 0) {
        // Written here rather than through the thread's last error: the poll that pulls this set is running.
        CqdParamList& list = *GetParamList();
        list.Clear();
        (void)addLong(list, "EC", kQdcaErrResultsTooLarge, QdPassType::Out);
        (void)addLong(list, "NEC", 0, QdPassType::Out);
        addText(list, "MSG", "The results of the request hold more parameters than one answer can carry.");
        addText(list, "DET", GetDefaultDetail(kQdcaErrResultsTooLarge));
        addText(list, "SRC", "CqdcaProcessServerQueue");
        SetRequestIdParam(id, &list);
        return true;
    }
    if (IsQDCAResponseInDB(static_cast<ETINT32>(id))) {
        GetQDCAResponse(id);
        return true;
    }
    if (inProgressIds_.count(id) != 0) {
        CqdParamList& list = *GetParamList();
        list.Clear();
        (void)addLong(list, kQdcaInProgressName, kQdcaInProgressMarker, QdPassType::Out);
        SetRequestIdParam(id, &list);
        return true;
    }
    return false;
}

void CqdcaProcessServerQueue::StartWorkerThreads() {
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        workersStop_ = false;
        handOffPending_ = false;
        busyWorkers_ = 0;
    }
    for (long i = 0; i < workerCount_; ++i)
        workers_.emplace_back([this] { WorkerThreadProc(); });
}

void CqdcaProcessServerQueue::WorkerThreadProc() {
    for (;;) {
        Request request;
        std::unique_ptr<CqdParamList> list;
        {
            std::unique_lock<std::mutex> lock(workMutex_);
            workReady_.wait(lock, [this] { return handOffPending_ || workersStop_; });
            if (workersStop_)
                break;
            QdLogf(CqdCALog::eLevel1, "Worker thread woke");
            ++busyWorkers_;
            request = std::move(handOff_);
            list = std::move(handOffList_);
            handOffPending_ = false;
            QdLogf(CqdCALog::eLevel1, "Worker Thread - Handoff complete for RequestID = %ld", request.id);
        }
        handOffTaken_.notify_all();
        InvokeObject(request, list.get());
        {
            std::lock_guard<std::mutex> lock(workMutex_);
            --busyWorkers_;
        }
        requestDone_.notify_all();
    }
    handOffTaken_.notify_all();
    FreeLastErr();
}

void CqdcaProcessServerQueue::StopWorkerThreads() {
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        workersStop_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void CqdcaProcessServerQueue::Stop() {
    // The workers end once the loop has ended (it may still hand off a request until then); a start from another
    // thread waits until they have (its loop starts workers of its own).
    std::lock_guard<std::recursive_mutex> lifecycle(LifecycleMutex());
    CqdcaProcessQueue::Stop();
    if (GetLastErr()->ErrorCode() == kQdcaErrNotStarted)
        GetLastErr()->Clear();
    StopWorkerThreads();
    QdLogf(CqdCALog::eLevel1, "CqdcaProcessServerQueue::Stop -- all worker threads stopped");
}

}  // namespace qd
