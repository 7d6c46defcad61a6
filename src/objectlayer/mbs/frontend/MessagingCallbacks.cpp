#include "objectlayer/mbs/frontend/MessagingCallbacks.h"

#include <exception>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ConfigChange.h"
#include "messaging/client/Connection.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/QDIPAssertionHandler.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

std::u16string textOf(const TCHAR* text) {
    return text != nullptr ? platform::u16(text) : std::u16string();
}

platform::ObjectPtr propertyValue(int propertyId, const qd::CqdString& value) {
    int type = -1;
    if (CClientConfig::GetInstance()->GetPropType(propertyId, &type) != CFGERR_VELKO_SUCCESS)
        return nullptr;
    switch (type) {
        case PROP_TYPE_BOOL: return platform::NumberBox::fromBool(value.ToBool());
        case PROP_TYPE_INT: return platform::NumberBox::fromInt32(value.ToInt());
        case PROP_TYPE_STRING: return std::make_shared<platform::StringBox>(platform::u16(value.value()));
        default: return nullptr;
    }
}

}  // namespace

void installMessagingCallbacks() {
    SetConnectionStateReceiver(&onConnectionStateChanged);
    SetClientInitializeReceiver(&onClientInitialize);
    SetEngineRestartReceiver(&mclRequestEngineRestartNow);
    SetConfigurationChangeListener(&onConfigurationChange);
    installAssertionHandler();
}

void uninstallMessagingCallbacks() {
    SetConnectionStateReceiver({});
    SetClientInitializeReceiver({});
    SetEngineRestartReceiver({});
    SetConfigurationChangeListener({});
    uninstallAssertionHandler();
}

void onConnectionStateChanged(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage) {
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postConnectionStateChanged(status, connectionType, errorCode, textOf(errorMessage));
}

void onHttpsError(I32 errorCode, const TCHAR* errorMessage) {
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postHttpsError(errorCode, textOf(errorMessage));
}

void onClientInitialize() {
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postClientInitialize();
}

void onConfigurationChange(int propertyId, const qd::CqdString& value) {
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postConfigurationChange(propertyId, propertyValue(propertyId, value));
}

void onTokenError(I32 errorCode, const qd::CqdString& errorMessage) {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    try {
        const std::u16string text = platform::u16(errorMessage.value());
        frontEnd->hybridAppTokenError(errorCode, text);
        frontEnd->workflowTokenError(errorCode, text);
    } catch (const std::exception&) {
        // A delegate's failure ends the forwarding here; the messaging layer is not told.
    }
}

I32 mclCreateConnectionFromConfig(std::unique_ptr<qd::CqdConnection>& out) {
    CClientConfig* config = CClientConfig::GetInstance();
    const qd::CqdString server = config->GetPropString(PROP_SERVER_NAME);
    const int port = config->GetPropInt(PROP_SERVER_PORT);
    const qd::CqdString farm = config->GetPropString(PROP_COMPANY_ID);
    const qd::CqdString user = config->GetPropString(PROP_USER_NAME);
    const qd::CqdString activationCode = config->GetPropString(PROP_ACTIVATION_CODE);
    GetLastErr()->Clear();
    out = std::make_unique<qd::CqdConnection>(server.c_str(), static_cast<UI16>(port), farm.c_str(), "name",
                                              activationCode.c_str(), user.c_str(), "", false, false, false);
    return GetLastErr()->ErrorCode();
}

}  // namespace objectlayer
