/*
 * Connects the messaging layer's callbacks to the front end and the application log. Most
 * receivers look up the front end without creating it, turn the raw text or value into the object
 * layer's types and post the event; token errors go straight to the delegates on the calling
 * thread. Installing and uninstalling cover the same set of receivers and must be kept in step.
 */
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"

#include <exception>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ConfigChange.h"
#include "messaging/client/Connection.h"
#include "messaging/client/provisioning/CQdAMP.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/QDIPAssertionHandler.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "objectlayer/trace/AppLog.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

std::u16string textOf(const TCHAR* text) {
    return text != nullptr ? platform::u16(text) : std::u16string();
}

// The store delivers text, and the property's type decides the box: "1" becomes a boolean for a
// boolean property, an integer for an integer property and stays a string for a string property.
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
    SetTokenErrorReceiver(&onTokenError);
    SetAppLogReceiver(&onAppLogMessage);
    SetApplicationIdSource(&applicationIdText);
    installAssertionHandler();
}

void uninstallMessagingCallbacks() {
    // An empty function replaces each receiver, so later events no longer reach the functions
    // here.
    SetConnectionStateReceiver({});
    SetClientInitializeReceiver({});
    SetEngineRestartReceiver({});
    SetConfigurationChangeListener({});
    SetTokenErrorReceiver({});
    SetAppLogReceiver({});
    SetApplicationIdSource({});
    uninstallAssertionHandler();
}

void onConnectionStateChanged(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage) {
    // The shared pointer keeps the front end alive during the post even if it is dropped at the
    // same moment.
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
    // A null value is still posted, so listeners must expect it and can go by the property id.
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postConfigurationChange(propertyId, propertyValue(propertyId, value));
}

void onTokenError(I32 errorCode, const qd::CqdString& errorMessage) {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    // Both delegates run before this returns, so a slow one holds up the messaging layer's thread.
    try {
        const std::u16string text = platform::u16(errorMessage.value());
        frontEnd->hybridAppTokenError(errorCode, text);
        frontEnd->workflowTokenError(errorCode, text);
    } catch (const std::exception&) {
        // A delegate's failure ends the forwarding here; the messaging layer is not told.
    }
}

void onAppLogMessage(const char* text, I32 code, I32 type) {
    try {
        // Needs no front end, so entries are recorded before initInstance too.
        if (auto log = AppLog::getInstance())
            (void)log->logMessage(textOf(text), code, type);
    } catch (const std::exception&) {
        // The application log is a record for the user; its failure does not concern the messaging layer.
    }
}

std::string applicationIdText() {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return {};
    // The id is optional and may be gone again by now; that also gives an empty string.
    const std::optional<std::u16string> id = frontEnd->getAppID();
    return id ? platform::u8(*id) : std::string();
}

I32 mclCreateConnectionFromConfig(std::unique_ptr<qd::CqdConnection>& out) {
    return CQdAMP::CreateAmpConnection(out);
}

}  // namespace objectlayer
