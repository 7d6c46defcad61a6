// Device registration with the middleware server: the remote calls "AddDeviceRegistration" and
// "DeleteDeviceRegistration" on "quelm:DeviceManagement.dll:DeviceManagement", each over a connection of its own
// made from the stored configuration. A stored activation code (property 10002) marks the device as registered: a
// registration stores the code the server returns, an unregistration clears it.
//
// The registration sends the password in the call's payload, so it is refused while payload encryption is turned
// off ("MCL_NO_ENCRYPTION").
//
// Threads: the calling thread, blocked for the call (bounded by the time-out); no lock of their own.
#pragma once

#include <cstdint>
#include <string>

#include "messaging/client/CqdObject.h"
#include "messaging/common/CqdString.h"

namespace qd {
class CqdConnection;
class CqdRequestOptions;
}  // namespace qd

namespace objectlayer {

inline constexpr const char* kDeviceManagementObject = "quelm:DeviceManagement.dll:DeviceManagement";
inline constexpr int32_t kRegistrationDefaultTimeout = 60;  // seconds
inline constexpr int32_t kMclErrAlreadyRegistered = 14855;
inline constexpr int32_t kMclErrUnknownServerError = 14899;
// The registration would send the password without payload encryption.
inline constexpr int32_t kMclErrPasswordWithoutEncryption = 14818;

// The exception code that replaces a server error code above 0 of "AddDeviceRegistration" (adding true) or
// "DeleteDeviceRegistration".
int32_t registrationErrorCode(int32_t serverCode, bool adding);

class CMclServerRmiCalls : public qd::CqdObject {
  public:
    explicit CMclServerRmiCalls(qd::CqdConnection* connection) : CqdObject(connection) {}

    // The activation code of the reply (empty after a failure in the messaging layer, which stays the thread's
    // last error). Raises MessagingClientException with the mapped code and the server's text when the server
    // reports an error.
    qd::CqdString addDeviceRegistration(const qd::CqdString& server, int32_t port, const qd::CqdString& farm,
                                        const qd::CqdString& user, const qd::CqdString& password,
                                        qd::CqdRequestOptions* options);
    void deleteDeviceRegistration(qd::CqdRequestOptions* options);

  private:
    // After the call: raises the server's error, mapped, when the reply carries one above 0.
    void raiseServerError(bool adding);
};

class MclServerRmiCalls {
  public:
    // Registers the device; 14855 (before any contact) when an activation code is stored. Raises
    // MessagingClientException on every failure, logged first.
    static void addDeviceRegistration(const std::u16string& password, int32_t timeoutSeconds = kRegistrationDefaultTimeout);
    // Removes the registration, then clears the stored activation code and the server verification key.
    static void deleteDeviceRegistration(int32_t timeoutSeconds = kRegistrationDefaultTimeout);
};

}  // namespace objectlayer
