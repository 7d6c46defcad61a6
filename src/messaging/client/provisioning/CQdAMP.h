// CQdAMP: the messaging client's proxy for the server's hybrid-application provisioning. It asks for a module
// version's component definition, reports the installed modules, asks for more files, for the application file
// set and for metadata, renews the server's HTTP headers, and removes a module version with everything the store
// keeps for it. Definitions that come back are installed by ProcessClientComponents (ProvisioningResponses.cpp).
//
// Two server generations: from "2.3.3.0" on the calls go at once to the deployment service over a connection of
// their own (made from the client configuration for the one call); before it they are queued in the client queue
// for the Deployer and answered through CQdcaAMPAsync. A version text that is empty or not numeric is older.
//
// Outcomes go to the calling thread's last error; nothing is thrown. Threads: any; the operations of one object
// are serialised by its own lock (a component request may nest another through a failed file-set request).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "messaging/client/CqdObject.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/common/CqdRecordset.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingTypes.h"

class ProvisioningHost;

// Server object addresses.
inline constexpr const char* kAmpDeploymentService = "jqd:com.tarvik.zyr.jqd.services.JqdHybridAppDeployment";
inline constexpr const char* kAmpDeployer = "quelm:DeviceManagement.dll:Drumvelt.Quarnet.AMP.Deployer";
inline constexpr const char* kAmpDeviceManagement = "quelm:DeviceManagement.dll:DeviceManagement";
inline constexpr const char* kAmpResponseProcessor =
    "quelm:DeviceManagement.dll:Drumvelt.Quarnet.AMP.AMPResponseProcessor";
// Server versions that change the form of the calls.
inline constexpr const char* kAmpImmediateVersion = "2.3.3.0";
inline constexpr const char* kAmpFileSetVersion = "2.2.2.0";
// The newest designer version of applications this client runs.
inline constexpr const char* kAmpClientDesignerVersion = "2.3.5.7810";
// Client time-outs of the two call forms, in seconds.
inline constexpr unsigned short kAmpImmediateTimeout = 60;
inline constexpr unsigned short kAmpQueuedTimeout = 900;
// Names of the asynchronous answers.
inline constexpr const char* kAmpAsyncComponents = "GetClientComponents";
inline constexpr const char* kAmpAsyncMoreFiles = "GetMoreFiles";
inline constexpr const char* kAmpAsyncMetadata = "ClientRequestMetadata";
// How many times one component request may be renewed in turn after its file-set request failed.
inline constexpr int kAmpMaxComponentRenewals = 3;

class CQdAMP : public qd::CqdObject {
  public:
    // Bound to the device client's connection (not owned); the host must outlive the object.
    CQdAMP(qd::CqdConnection* connection, ProvisioningHost& host);
    ~CQdAMP() override = default;

    ProvisioningHost& host() const { return host_; }

    void SubmitGetClientComponents(const TCHAR* deviceId, I32 moduleId, I32 moduleVersion);
    void SubmitReportInstalledClientModules(const TCHAR* deviceId, qd::CqdRecordset* moduleList);
    // The application file set of the version, stored as it arrives (Part of the file reception): 0, or the
    // error code of the connection, of the call, 1304 (no result), or of storing the files.
    I32 GetAppFileSet(I32 moduleId, I32 moduleVersion);

    // The single requests; each clears the last error and the parameters and calls only when no error is pending.
    void GetClientComponents(I32 moduleId, I32 moduleVersion, qd::CqdRequestOptions* options);
    // variant 3 to 6: "GetClientComponents3" .. "GetClientComponents6" of the Deployer.
    void GetClientComponentsVariant(int variant, const TCHAR* deviceId, I32 moduleId, I32 moduleVersion,
                                    qd::CqdRequestOptions* options);
    void GetClientComponents6(const TCHAR* d, I32 id, I32 v, qd::CqdRequestOptions* o) {
        GetClientComponentsVariant(6, d, id, v, o);
    }
    void GetMoreFiles(const TCHAR* deviceId, I32 moduleId, I32 moduleVersion, qd::CqdRequestOptions* options);
    void ReportInstalledClientModules(qd::CqdRecordset* moduleList, qd::CqdRequestOptions* options);
    void ReportInstalledClientModulesToDeployer(const TCHAR* deviceId, qd::CqdRecordset* moduleList,
                                                qd::CqdRequestOptions* options);
    void ClientRequestMetadata(I32 moduleId, I32 moduleVersion, I32 metadataVersion, qd::CqdRequestOptions* options);
    void UpdateHttpHeaders(qd::CqdRequestOptions* options);

    // Installs a definition returned by the immediate call, or falls back to the queued call (errors 1101, 1053,
    // 516), or logs the failed update. `results` is read, not kept.
    void ProcessClientComponents(I32 moduleId, I32 moduleVersion, CqdError* error, qd::CqdParamList* results);
    // Installs a definition that answered the queued call `variant` (3 to 6).
    void InstallQueuedResult(I32 moduleId, I32 moduleVersion, int variant, qd::CqdParamList* results);
    // Queues the component request `variant` for the module found by the request handle; logs the failed update
    // when none is found.
    void QueueComponentVariant(int variant, I32 requestHandle);

    // Removes the version and everything stored for it; the packaged application keeps its files under module
    // id -1. Needs no object.
    static void RemoveModule(I32 moduleId, I32 moduleVersion);
    // A new, unconnected connection from the configuration (server, port, farm, user name, activation code),
    // stored in `out` also on failure: the calling thread's last error code, 0 when usable.
    static I32 CreateAmpConnection(std::unique_ptr<qd::CqdConnection>& out);
    // Whether the server's version reaches `version`.
    static bool ServerReaches(const char* version);

    // Hooks a module's first installation and a too-new designer version may call; nothing sets them here.
    using NewModuleHook = void (*)(const char* displayName, I32 moduleId, I32 moduleVersion);
    using DesignerTooNewHook = void (*)(const char* displayName, I32 moduleId, I32 moduleVersion,
                                        const char* designerVersion);
    static void SetNotifyHooks(NewModuleHook newModule, DesignerTooNewHook designerTooNew);
    static void NotifyNewModule(const char* displayName, I32 moduleId, I32 moduleVersion);
    static void NotifyDesignerVersionTooNew(const char* displayName, I32 moduleId, I32 moduleVersion,
                                            const char* designerVersion);

  private:
    // Binds the object to a provisioning connection for one immediate call and back again afterwards.
    class ImmediateConnection;
    struct Definition;

    static qd::CqdRequestOptions queuedOptions(const char* asyncName);
    static qd::CqdRequestOptions immediateOptions();
    // Clears the last error and the parameters, then adds "sDeviceName" (when given), "ModuleId", "ModuleVersion".
    void startRequest(I32 moduleId, I32 moduleVersion, const TCHAR* deviceId);
    void execute(qd::CqdRequestOptions* options, const char* object, const char* method);
    void install(I32 moduleId, I32 moduleVersion, int variant, qd::CqdParamList& results);
    void reportInstalledModules();
    void renewComponents(I32 moduleId, I32 moduleVersion);

    ProvisioningHost& host_;
    std::recursive_mutex lock_;  // serialises the operations; recursive for the nested renewals
    // Component requests renewed in turn per module version after failed file-set requests; guarded by lock_.
    std::map<std::pair<I32, I32>, int> renewals_;
};
