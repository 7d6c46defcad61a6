// The front end's side of the messaging layer's callbacks: connection-state changes and client re-initialisations
// of the device client, configuration changes of the property store, HTTPS and token errors, application-log
// entries and engine restart requests of the messaging layer; the application id it asks for, and the connection
// made from the stored configuration.
//
// Each event goes to the front end's listeners of its kind, on the main queue (see MessagingClientFrontEnd.h);
// before the front end exists an event goes nowhere. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {
class CqdConnection;
}

namespace objectlayer {

// Installs the receivers of the messaging layer (initInstance does so) / removes them.
void installMessagingCallbacks();
void uninstallMessagingCallbacks();

void onConnectionStateChanged(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage);
void onHttpsError(I32 errorCode, const TCHAR* errorMessage);
void onClientInitialize();
// The value goes to the listeners as a boolean number, an integer number or a string by the property's type
// (nullptr for an unknown property or another type).
void onConfigurationChange(int propertyId, const qd::CqdString& value);
// To the hybrid-application delegate, then the workflow delegate; an exception of the first skips the second and
// goes no further.
void onTokenError(I32 errorCode, const qd::CqdString& errorMessage);
// Into the application log store (a failure of the store is dropped).
void onAppLogMessage(const char* text, I32 code, I32 type);
// The front end's application id in UTF-8; empty before the front end exists.
std::string applicationIdText();

// A new, unconnected connection from the stored server name, port, farm, user name and activation code, put in
// `out` also on failure (the caller owns it). The calling thread's last error code: 0 on success. The same
// connection as provisioning's (CQdAMP::CreateAmpConnection).
I32 mclCreateConnectionFromConfig(std::unique_ptr<qd::CqdConnection>& out);

}  // namespace objectlayer
