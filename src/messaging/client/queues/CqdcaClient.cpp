#include "messaging/client/queues/CqdcaClient.h"

#include <mutex>

#include "messaging/client/AsyncCallRouter.h"
#include "messaging/client/CqdObject.h"
#include "messaging/client/queues/ClientQueue.h"
#include "messaging/client/queues/ServerQueue.h"
#include "messaging/common/Assert.h"
#include "messaging/common/MessagingLog.h"

namespace qd {
namespace {

std::mutex g_clientMutex;  // the layer's global lock: guards g_defaultClient
CqdcaClient* g_defaultClient = nullptr;
std::atomic<int> g_instances{0};

long routeAsyncCall(CqdcaClient* client, const TCHAR* objectName, const TCHAR* methodName, UI16 timeout,
                    CqdParamList* params, const TCHAR* handlerName) {
    std::unique_lock<std::mutex> lock(g_clientMutex, std::defer_lock);
    if (client == nullptr) {
        lock.lock();  // the default client cannot go away while its queue takes the call
        client = g_defaultClient;
    }
    if (client == nullptr) {
        QD_SET_LAST_ERR(kRmiErrNoQdcaClient, nullptr, 0, nullptr);
        return 0;
    }
    return client->QueueAsyncInvoke(objectName, methodName, timeout, params, handlerName);
}

}  // namespace

CqdcaClient::CqdcaClient(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* userName,
                         const TCHAR* serverQueueName, const TCHAR* clientQueueName, const TCHAR* activationCode) {
    std::lock_guard<std::mutex> lock(g_clientMutex);
    SetAsyncCallRouter(&routeAsyncCall);
    SetConnectStatus(Disconnected, 0, 0, nullptr);
    serverQueue_ = std::make_unique<CqdcaProcessServerQueue>(this, server, port, companyId, userName,
                                                             serverQueueName, activationCode);
    clientQueue_ = std::make_unique<CqdcaProcessClientQueue>(this, server, port, companyId, userName,
                                                             clientQueueName, activationCode);
    if (g_instances.fetch_add(1) + 1 > 1)
        QD_SET_LAST_ERR(kQdcaErrSecondInstance, nullptr, 0, nullptr);
    if (g_defaultClient == nullptr)
        g_defaultClient = this;
}

CqdcaClient::~CqdcaClient() {
    QdLogf(CqdCALog::eLevel1, "~CqdcaClient--start");
    {
        std::lock_guard<std::mutex> lock(g_clientMutex);
        if (g_defaultClient == this)
            g_defaultClient = nullptr;
    }
    serverQueue_.reset();
    clientQueue_.reset();
    g_instances.fetch_sub(1);
    QdLogf(CqdCALog::eLevel1, "~CqdcaClient--done");
}

CqdcaClient* CqdcaClient::DefaultClient() {
    std::lock_guard<std::mutex> lock(g_clientMutex);
    return g_defaultClient;
}

int CqdcaClient::InstanceCount() {
    return g_instances.load();
}

void CqdcaClient::Start() {
    serverQueue_->Start();
    clientQueue_->Start();
    QdLogf(CqdCALog::eLevel1, "CqdcaClient Started");
}

void CqdcaClient::Stop() {
    clientQueue_->SignalStop();
    serverQueue_->SignalStop();
    clientQueue_->Stop();
    serverQueue_->Stop();
    // A stop of queues that were not running is no failure of the client.
    if (GetLastErr()->ErrorCode() == kQdcaErrNotStarted)
        GetLastErr()->Clear();
    QdLogf(CqdCALog::eLevel1, "CqdcaClient Stopped");
}

void CqdcaClient::StopOutstandingRequests() {
    if (serverQueue_)
        serverQueue_->StopOutstandingRequest();
    if (clientQueue_)
        clientQueue_->StopOutstandingRequest();
}

bool CqdcaClient::IsStopped() const {
    return serverQueue_->IsStopped();
}

void CqdcaClient::RegisterObject(CqdcaObject* object) {
    serverQueue_->RegisterObject(object);
}

void CqdcaClient::RegisterAsyncResponse(CqdcaAsyncResponse* handler) {
    clientQueue_->RegisterAsyncResponse(handler);
}

long CqdcaClient::QueueAsyncInvoke(const TCHAR* objectName, const TCHAR* methodName, UI16 timeout,
                                   CqdParamList* params, const TCHAR* handlerName) {
    return clientQueue_->QueueAsyncInvoke(objectName, methodName, timeout, params, handlerName);
}

long CqdcaClient::GetQueuedRequestCount(const TCHAR* objectName, const TCHAR* methodName) {
    return clientQueue_->GetQueuedRequestCount(objectName, methodName);
}

void CqdcaClient::SetAllowRoaming(bool allow) {
    CqdConnectionConditions* conditions = serverQueue_->GetConnectionConditionsObject();
    QDAssertFunc(conditions != nullptr);
    if (conditions != nullptr)
        conditions->SetAllowRoaming(allow);
}

bool CqdcaClient::IsQDCAThread(std::thread::id id) const {
    return clientQueue_->isQDCAThreadID(id) || serverQueue_->isQDCAThreadID(id);
}

void CqdcaClient::SetConnectStatus(eConnectionStatus status, long value, long errorCode, const char* text) {
    status_.store(status);
    OnConnectStatus(status, static_cast<UI32>(value), static_cast<I32>(errorCode), text);
}

}  // namespace qd
