// The application object's shared vocabulary: connection and registration status codes, the exceptions it
// raises, the names that stand in for a missing registration error message, and the names of the messaging
// client's connection states and configuration properties as events carry them.
#pragma once

#include <cstdint>
#include <string>

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

// Connection status (connectionStatus, onConnectionStatusChanged).
enum ZYRConnectionStatus : int32_t {
    kConnectionFailed = 101,
    kConnectionWaiting = 102,
    kConnectionConnected = 103,
    kConnectionDisconnecting = 104,
    kConnectionDisconnected = 105,
    kConnectionFlightMode = 14861,
    kConnectionOutOfCoverage = 14864,
    kConnectionLowStorage = 303,
};

// Registration status (registrationStatus, onRegistrationStatusChanged).
enum ZYRRegistrationStatus : int32_t {
    kRegistrationFailed = 201,
    kRegistrationRegistering = 202,
    kRegistrationRegistered = 203,
    kRegistrationUnregistering = 204,  // reported, never stored
    kRegistrationNotRegistered = 205,
};

class ZYRApplicationRuntimeException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRApplicationRuntimeException, ZYRBaseException, applicationRuntimeException,
                                std::u16string())

    // No code; reason = the message.
    static ZYRApplicationRuntimeException withMessage(std::optional<std::u16string> message);
    // No code; reason taken from the cause.
    static ZYRApplicationRuntimeException withCause(std::exception_ptr cause);
    static ZYRApplicationRuntimeException withCauseAndMessage(std::exception_ptr cause,
                                                             std::optional<std::u16string> message);
};

// ZYRConnectionPropertyException (missing or invalid connection properties) is declared with the properties in
// ZYRConnectionProperties.h.

class ZYRApplicationTimeoutException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRApplicationTimeoutException, ZYRBaseException, applicationTimeoutException,
                                std::nullopt)

    // Reason "call to either startConnection, stopConnection, registerApplication or unregisterApplication has
    // timed out".
    static ZYRApplicationTimeoutException getInstance();
    static ZYRApplicationTimeoutException withMessage(std::optional<std::u16string> message);
};

// The message of a failed registration whose messaging error came without one: the name of its code
// ("ZYRApplicationError_UNKNOWN" for a code without a name).
std::u16string registrationErrorName(int32_t code);

// The messaging client's connection state names ("Connected" ... "DeviceWaitForNotification", "Unknown"), and the
// connection status each stands for (the state number itself where it has none of its own).
std::u16string connectionStateName(int32_t state);
int32_t connectionStatusOfState(int32_t state);
// "Always_ON" for type 1; otherwise none (empty).
std::u16string connectionTypeName(int32_t type);
// The name of a configuration property id as configuration-change events carry it ("Default" without one).
std::u16string configurationPropertyName(int32_t id);

}  // namespace objectlayer
