// The device client's way into the hybrid-application provisioning of the messaging client, which lives in a
// library the device client does not link: the provisioning side installs a factory at start-up, and the
// synchronisation agent's object manager asks it for the provisioning objects each time it starts. Without a
// factory, provisioning is not available: the manager creates no provisioning object and a component request is
// only logged.
//
// Also the client-initialise hook that a reinitialisation of the client calls with the prepackaged workflow's path.
//
// Threads: the factory runs on the thread that starts the synchronisation agent; the objects' operations on the
// threads named at each. Installing or replacing a hook is safe while others call it (a call uses the hook it found).
#pragma once

#include <functional>
#include <memory>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {
class CqdConnection;
class CqdcaObject;
class CqdcaAsyncResponse;
}  // namespace qd

inline constexpr const TCHAR* kAmpComponentsResponseName = "GetClientComponents";
inline constexpr const TCHAR* kAmpAgentObjectName = "AMPAgent";
inline constexpr const TCHAR* kDeviceLogsObjectName = "GetDeviceLogs";

// The provisioning objects of one start of the object manager: the requester, its response handler
// "GetClientComponents", the server-callable "AMPAgent" and, with hybrid-application support, the device-log
// object "GetDeviceLogs". The manager registers the handlers it is given with the messaging client and deletes
// the whole set when it stops; the set must not unregister anything itself.
class IAmpProvisioningObjects {
  public:
    virtual ~IAmpProvisioningObjects() = default;
    // Asks the server for the components of a module that is not installed (queued request). Called on the
    // server-request worker threads, one call at a time.
    virtual void SubmitGetClientComponents(const qd::CqdString& deviceId, ETINT32 moduleId, ETINT32 moduleVersion) = 0;
    // Each may be null when the set has no such object; they live as long as the set.
    virtual qd::CqdcaAsyncResponse* ComponentsResponseHandler() = 0;
    virtual qd::CqdcaObject* AgentObject() = 0;
    virtual qd::CqdcaObject* DeviceLogsObject() = 0;
};

// Makes the set on the device client's connection (not owned; it outlives the set). `hwaSupport` is property 3300
// AppSupportHWA == 1: without it the set has no device-log object. Null when the objects could not be made.
using AmpProvisioningFactory =
    std::function<std::unique_ptr<IAmpProvisioningObjects>(qd::CqdConnection* connection, bool hwaSupport)>;
// An empty function removes the factory (provisioning then is not available).
void SetAmpProvisioningFactory(AmpProvisioningFactory factory);
bool IsAmpProvisioningAvailable();
// The set made by the installed factory, or null when none is installed or it made none.
std::unique_ptr<IAmpProvisioningObjects> CreateAmpProvisioningObjects(qd::CqdConnection* connection, bool hwaSupport);

// The client-initialise hook: receives the prepackaged workflow's path (null when it has none) and answers whether
// it handled it. Empty removes it; CallClientInitHook answers false without one.
using ClientInitHook = std::function<bool(const char* workflowPath)>;
void SetClientInitHook(ClientInitHook hook);
bool CallClientInitHook(const char* workflowPath);
