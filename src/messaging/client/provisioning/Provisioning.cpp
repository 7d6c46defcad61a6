#include "messaging/client/provisioning/Provisioning.h"

#include "messaging/client/ClientConfig.h"
#include "messaging/client/queues/CqdcaClient.h"

ProvisioningObjects::~ProvisioningObjects() = default;

ProvisioningObjects StartProvisioning(qd::CqdcaClient& client, qd::CqdConnection* connection, ProvisioningHost& host) {
    ProvisioningObjects objects;
    objects.amp = std::make_unique<CQdAMP>(connection, host);
    objects.async = std::make_unique<CQdcaAMPAsync>(*objects.amp);
    objects.agent = std::make_unique<CQdcaAMPAgent>(*objects.amp, host);
    client.RegisterAsyncResponse(objects.async.get());
    client.RegisterObject(objects.agent.get());
    if (CClientConfig::GetInstance()->GetPropInt(PROP_APP_SUPPORT_HWA) == 1) {
        objects.logSender = std::make_unique<CAMPSendDeviceLogsQdObject>(connection, host);
        objects.logRequests = std::make_unique<CAMPGetDeviceLogsQdcaObject>(*objects.logSender);
        client.RegisterObject(objects.logRequests.get());
    }
    return objects;
}
