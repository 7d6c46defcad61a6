// The public header of hybrid-application provisioning and the log uploads: the request object (CQdAMP), its
// answer handler, the "AMPAgent" object, the application file reception, the server-requested device logs and
// the messaging-log uploader. The device client's synchronisation-agent manager starts it all with
// StartProvisioning and keeps the returned objects until the client stops.
#pragma once

#include <memory>

#include "messaging/client/provisioning/AmpResponseStreamer.h"
#include "messaging/client/provisioning/AppFileReception.h"
#include "messaging/client/provisioning/AppFileSet.h"
#include "messaging/client/provisioning/CQdAMP.h"
#include "messaging/client/provisioning/CQdcaAMPAgent.h"
#include "messaging/client/provisioning/CQdcaAMPAsync.h"
#include "messaging/client/provisioning/DeviceLogs.h"
#include "messaging/client/provisioning/LogUploader.h"
#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/client/provisioning/UploadSecrets.h"

namespace qd {
class CqdcaClient;
}

// The provisioning objects of one running client, in the order they are made; destroyed in reverse.
struct ProvisioningObjects {
    std::unique_ptr<CQdAMP> amp;
    std::unique_ptr<CQdcaAMPAsync> async;
    std::unique_ptr<CQdcaAMPAgent> agent;
    std::unique_ptr<CAMPSendDeviceLogsQdObject> logSender;     // only with AppSupportHWA
    std::unique_ptr<CAMPGetDeviceLogsQdcaObject> logRequests;  // likewise

    ProvisioningObjects() = default;
    ProvisioningObjects(ProvisioningObjects&&) = default;
    ProvisioningObjects& operator=(ProvisioningObjects&&) = default;
    ~ProvisioningObjects();
};

// Makes the request object on the connection (not owned), registers its answer handler "GetClientComponents" and
// the agent "AMPAgent" with the client, and, when property 3300 AppSupportHWA is 1, the "GetDeviceLogs" object
// with its upload object. The client and the host must outlive the result; stop the client's queues before the
// result is destroyed. Call before the client starts.
ProvisioningObjects StartProvisioning(qd::CqdcaClient& client, qd::CqdConnection* connection, ProvisioningHost& host);
