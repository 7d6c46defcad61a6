#include "messaging/client/provisioning/ProvisioningHost.h"

#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/Connection.h"

std::string ProvisioningHost::applicationId() {
    return DeviceIdSuffix().value();
}

std::string ProvisioningHost::deviceId() {
    qd::CqdConnection* connection = clientConnection();
    if (connection == nullptr)
        return {};
    const TCHAR* id = connection->GetDeviceId();
    return id != nullptr ? id : "";
}

std::string ProvisioningHost::userName() {
    qd::CqdConnection* connection = clientConnection();
    if (connection == nullptr)
        return {};
    const TCHAR* name = connection->GetUserName();
    return name != nullptr ? name : "";
}
