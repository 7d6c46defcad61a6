#include "messaging/client/provisioning/CQdAMP.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ServerVersionInfo.h"
#include "messaging/client/provisioning/AppFileReception.h"
#include "messaging/client/provisioning/ModuleRows.h"
#include "messaging/client/provisioning/ParamTypes.h"
#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

namespace {

std::atomic<CQdAMP::NewModuleHook> g_newModuleHook{nullptr};
std::atomic<CQdAMP::DesignerTooNewHook> g_designerTooNewHook{nullptr};

// The output parameters of the component requests: the immediate call's name, the Deployer's name, the data type
// and the oldest Deployer variant that carries it.
struct ComponentParam {
    const char* immediate;
    const char* queued;
    qd::QD_DATATYPE type;
    int since;
};
constexpr ComponentParam kComponentParams[] = {
    {"ApplicationType", "iApplicationType", provisioning_types::kLong, 3},
    {"BinaryFile", "abBinaryFile", provisioning_types::kBinary, 3},
    {"sAssemblyClassName", "sAssemblyClassName", provisioning_types::kString, 3},
    {"ModuleDisplayName", "sModuleDisplayName", provisioning_types::kString, 3},
    {"MarkMessageAsProcessed", "bMarkMessageAsProcessed", provisioning_types::kBool, 3},
    {"DeleteMessageAfterProcessing", "bDeleteMessageAfterProcessing", provisioning_types::kBool, 3},
    {"SaveResponseInSentItems", "bSaveResponseInSentItems", provisioning_types::kBool, 3},
    {"SupportCredentialsCache", "bSupportCredentialsCache", provisioning_types::kBool, 3},
    {"RequiresActivation", "bRequiresActivation", provisioning_types::kBool, 3},
    {"InvokeOnClient", "bInvokeOnClient", provisioning_types::kBool, 3},
    {"SupportSharedStorage", "bSupportSharedStorage", provisioning_types::kBool, 5},
    {"CredentialsForm", "sCredentialsForm", provisioning_types::kString, 3},
    {"AlreadyProcessedForm", "sAlreadyProcessedForm", provisioning_types::kString, 3},
    {"CredentialsKey", "sCredentialsKey", provisioning_types::kString, 3},
    {"ActivationForm", "sActivationForm", provisioning_types::kString, 3},
    {"ActivationKey", "sActivationKey", provisioning_types::kString, 4},
    {"SharedStorageKey", "sSharedStorageKey", provisioning_types::kString, 5},
    {"JsonParam", "sJsonParam", provisioning_types::kString, 6},
};

}  // namespace

// Binds the object to a provisioning connection for one immediate call. The connection stays alive until close()
// (or the end of the scope), so that binaries of the answer held by cookie can still be fetched through it.
class CQdAMP::ImmediateConnection {
  public:
    ImmediateConnection(CQdAMP& amp, const char* failureLine) : amp_(amp) {
        code_ = CreateAmpConnection(connection_);
        if (code_ != 0) {
            QdLog(failureLine, CqdCALog::eLevel1);
            connection_.reset();
            return;
        }
        previous_ = amp_.GetConnection();
        amp_.SetConnection(connection_.get());
        (void)connection_->Connect();  // a failure shows in the call
    }
    ~ImmediateConnection() { close(); }
    ImmediateConnection(const ImmediateConnection&) = delete;
    ImmediateConnection& operator=(const ImmediateConnection&) = delete;

    bool ok() const { return connection_ != nullptr; }
    I32 code() const { return code_; }
    // The object's own connection again; the provisioning connection stays open.
    void rebind() { amp_.SetConnection(previous_); }
    void close() {
        if (connection_ == nullptr)
            return;
        connection_->Disconnect();
        amp_.SetConnection(previous_);
        connection_.reset();
    }

  private:
    CQdAMP& amp_;
    std::unique_ptr<qd::CqdConnection> connection_;
    qd::CqdConnection* previous_ = nullptr;
    I32 code_ = 0;
};

CQdAMP::CQdAMP(qd::CqdConnection* connection, ProvisioningHost& host) : qd::CqdObject(connection), host_(host) {}

qd::CqdRequestOptions CQdAMP::queuedOptions(const char* asyncName) {
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_ASYNC_CALL);
    options.setClientTimeout(kAmpQueuedTimeout);
    options.setAsyncObjectName(asyncName);
    return options;
}

qd::CqdRequestOptions CQdAMP::immediateOptions() {
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_SYNC_CALL);
    options.setClientTimeout(kAmpImmediateTimeout);
    return options;
}

bool CQdAMP::ServerReaches(const char* version) {
    std::string server;
    qd::ServerVersionInfo::GetInstance().GetServerVersion(server);
    return !server.empty() && qd::ServerVersionInfo::IsVersionAtLeast(server.c_str(), version);
}

I32 CQdAMP::CreateAmpConnection(std::unique_ptr<qd::CqdConnection>& out) {
    CClientConfig* config = CClientConfig::GetInstance();
    const qd::CqdString server = config->GetPropString(PROP_SERVER_NAME);
    const UI16 port = static_cast<UI16>(config->GetPropInt(PROP_SERVER_PORT));
    const qd::CqdString farm = config->GetPropString(PROP_COMPANY_ID);
    const qd::CqdString user = config->GetPropString(PROP_USER_NAME);
    const qd::CqdString activationCode = config->GetPropString(PROP_ACTIVATION_CODE);
    GetLastErr()->Clear();
    out = std::make_unique<qd::CqdConnection>(server.c_str(), port, farm.c_str(), "amp", activationCode.c_str(),
                                              user.c_str(), "", false, false, false);
    return GetLastErr()->ErrorCode();
}

void CQdAMP::startRequest(I32 moduleId, I32 moduleVersion, const TCHAR* deviceId) {
    GetLastErr()->Clear();
    ClearParams();
    if (deviceId != nullptr)
        (void)AddParam("sDeviceName", provisioning_types::kString, false, deviceId);
    (void)AddParam("ModuleId", provisioning_types::kLong, true, &moduleId);
    (void)AddParam("ModuleVersion", provisioning_types::kLong, true, &moduleVersion);
}

void CQdAMP::execute(qd::CqdRequestOptions* options, const char* object, const char* method) {
    if (GetLastErr()->ErrorCode() == 0)
        ExecuteLimited(options, object, method);
}

void CQdAMP::GetClientComponents(I32 moduleId, I32 moduleVersion, qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    startRequest(moduleId, moduleVersion, nullptr);
    for (const ComponentParam& p : kComponentParams)
        (void)AddParam(p.immediate, p.type, true, nullptr);
    execute(options, kAmpDeploymentService, "GetClientComponents");
}

void CQdAMP::GetClientComponentsVariant(int variant, const TCHAR* deviceId, I32 moduleId, I32 moduleVersion,
                                        qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    startRequest(moduleId, moduleVersion, deviceId != nullptr ? deviceId : "");
    for (const ComponentParam& p : kComponentParams)
        if (variant >= p.since)
            (void)AddParam(p.queued, p.type, true, nullptr);
    const std::string method = "GetClientComponents" + std::to_string(variant);
    execute(options, kAmpDeployer, method.c_str());
}

void CQdAMP::GetMoreFiles(const TCHAR* deviceId, I32 moduleId, I32 moduleVersion, qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    startRequest(moduleId, moduleVersion, deviceId != nullptr ? deviceId : "");
    execute(options, kAmpDeployer, "GetMoreFiles");
}

void CQdAMP::ReportInstalledClientModules(qd::CqdRecordset* moduleList, qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    GetLastErr()->Clear();
    ClearParams();
    (void)AddParam("ModuleList", provisioning_types::kRecordset, false, moduleList);
    execute(options, kAmpDeploymentService, "ReportInstalledClientModules");
}

void CQdAMP::ReportInstalledClientModulesToDeployer(const TCHAR* deviceId, qd::CqdRecordset* moduleList,
                                                    qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    GetLastErr()->Clear();
    ClearParams();
    (void)AddParam("sDeviceName", provisioning_types::kString, false, deviceId != nullptr ? deviceId : "");
    (void)AddParam("oModuleList", provisioning_types::kRecordset, false, moduleList);
    execute(options, kAmpDeployer, "ReportInstalledClientModules");
}

void CQdAMP::ClientRequestMetadata(I32 moduleId, I32 moduleVersion, I32 metadataVersion,
                                   qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    startRequest(moduleId, moduleVersion, nullptr);
    (void)AddParam("iCurrentMetadataVersion", provisioning_types::kLong, true, &metadataVersion);
    execute(options, kAmpDeviceManagement, "ClientRequestMetadata");
}

void CQdAMP::UpdateHttpHeaders(qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    GetLastErr()->Clear();
    ClearParams();
    ExecuteLimited(options, kAmpResponseProcessor, "UpdateHttpHeaders");
}

void CQdAMP::SubmitGetClientComponents(const TCHAR* deviceId, I32 moduleId, I32 moduleVersion) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!ServerReaches(kAmpImmediateVersion)) {
        qd::CqdRequestOptions options = queuedOptions(kAmpAsyncComponents);
        GetClientComponents6(deviceId, moduleId, moduleVersion, &options);
        (void)QueueAmpComponent(moduleId, moduleVersion, static_cast<I32>(options.getRequestHandle()));
        return;
    }
    qd::CqdRequestOptions options = immediateOptions();
    ImmediateConnection connection(*this, "SubmitGetClientComponents failed. Could not create qd connection");
    if (!connection.ok())
        return;
    GetClientComponents(moduleId, moduleVersion, &options);
    // The answer is processed from a list of its own: the follow-up requests refill the object's list.
    std::unique_ptr<qd::CqdParamList> results = SwapParamList(std::make_unique<qd::CqdParamList>(4));
    CqdError error;
    const CqdError* last = GetLastErr();
    const bool failed = last->ErrorCode() != 0;
    if (failed) {
        error.SetErrorCode(last->ErrorCode());
        error.SetNativeErrorCode(last->NativeErrorCode());
        error.SetMessage(last->Message());
        error.SetDetail(last->Detail());
    }
    connection.rebind();
    ProcessClientComponents(moduleId, moduleVersion, failed ? &error : nullptr, results.get());
}

void CQdAMP::SubmitReportInstalledClientModules(const TCHAR* deviceId, qd::CqdRecordset* moduleList) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!ServerReaches(kAmpImmediateVersion)) {
        qd::CqdRequestOptions options = queuedOptions(kAmpAsyncComponents);
        ReportInstalledClientModulesToDeployer(deviceId, moduleList, &options);
        return;
    }
    qd::CqdRequestOptions options = immediateOptions();
    ImmediateConnection connection(*this, "SubmitReportInstalledClientModules failed. Could not create qd connection");
    if (connection.ok())
        ReportInstalledClientModules(moduleList, &options);
}

I32 CQdAMP::GetAppFileSet(I32 moduleId, I32 moduleVersion) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    I32 startIndex = 0;
    (void)GetAppFileStreamIndex(moduleId, moduleVersion, &startIndex);
    qd::CqdRequestOptions options = immediateOptions();
    ImmediateConnection connection(*this, "GetAppFileSet failed. Could not create qd connection");
    if (!connection.ok())
        return connection.code();
    startRequest(moduleId, moduleVersion, nullptr);
    (void)AddParam("StartIdx", provisioning_types::kLong, true, &startIndex);
    try {
        ExecuteLimited(&options, kAmpDeploymentService, "GetAppFileSet");
    } catch (const std::exception& e) {
        QdLogf(CqdCALog::eLevel1, "GetAppFileSet failed. Reason: %s", e.what());
    }
    I32 result = 0;
    if (GetLastErr()->ErrorCode() != 0) {
        qd::CqdString display("");
        GetLastErr()->GetDisplayString(display);
        QdLogf(CqdCALog::eLevel1, "GetAppFileSet failed with error: %s", display.c_str());
        result = GetLastErr()->ErrorCode();
        QdLogf(CqdCALog::eLevel1, "GetAppFileSet failed with sync error: %d", static_cast<int>(result));
    } else if (qd::CqdParam* returned = GetReturnParam(); returned == nullptr) {
        result = qd::kErrParamNotFound;
    } else {
        result = ProcessAppFileSet(returned, moduleId, moduleVersion, startIndex, host_);
    }
    connection.close();
    return result;
}

void CQdAMP::RemoveModule(I32 moduleId, I32 moduleVersion) {
    const PackagedModule packaged = ReadPackagedModule();
    const bool isPackaged = packaged.module.is(moduleId, moduleVersion);
    if (!isPackaged)
        (void)DeleteAllFilesForWidget(moduleId, moduleVersion);
    if (const I32 credentialId = GetWidgetCredentialId(moduleId, moduleVersion); credentialId > 0) {
        (void)ClearWidgetCredentialId(moduleId, moduleVersion);
        (void)DeleteWidgetCredentialsFromDB(credentialId);
    }
    if (char* key = GetWidgetSharedStorageKey(moduleId, moduleVersion); key != nullptr) {
        if (*key != '\0') {
            (void)ClearWidgetSharedStorageKey(moduleId, moduleVersion);
            (void)DeleteWidgetSharedStorageFromDB(key);
        }
        std::free(key);
    }
    (void)DeleteWidgetRecordFromDB(moduleId, moduleVersion);
    ECList<ETINT32> deleted;
    (void)DeleteWorkflowMessages(moduleId, moduleVersion, &deleted);
    (void)RemoveAllRMICacheForWorkflow(moduleId, moduleVersion);
    (void)ClearLocalPersistenceItems(moduleId, moduleVersion);
    (void)DeleteMediaCacheInfo(moduleId, moduleVersion);
    if (isPackaged && packaged.exists && packaged.module.id != kPrepackagedModuleId)
        (void)MigrateModuleId(packaged.module.id, kPrepackagedModuleId);
}

void CQdAMP::SetNotifyHooks(NewModuleHook newModule, DesignerTooNewHook designerTooNew) {
    g_newModuleHook.store(newModule);
    g_designerTooNewHook.store(designerTooNew);
}

void CQdAMP::NotifyNewModule(const char* displayName, I32 moduleId, I32 moduleVersion) {
    if (NewModuleHook hook = g_newModuleHook.load())
        hook(displayName, moduleId, moduleVersion);
}

void CQdAMP::NotifyDesignerVersionTooNew(const char* displayName, I32 moduleId, I32 moduleVersion,
                                         const char* designerVersion) {
    if (DesignerTooNewHook hook = g_designerTooNewHook.load())
        hook(displayName, moduleId, moduleVersion, designerVersion);
}
