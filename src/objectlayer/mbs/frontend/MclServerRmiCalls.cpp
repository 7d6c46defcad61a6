/*
 * Registers and unregisters the device with the server through a remote call on a short-lived
 * connection, then writes the outcome into the stored settings. The static methods own the
 * connection and the options; the call object fills in the parameters, runs the call and turns a
 * server error in the reply into an exception. Messaging failures travel as the thread's last
 * error instead, so the static methods check it after connecting and after the call, and raise it
 * themselves. A MessagingClientException thrown inside their try blocks is logged and rethrown
 * once the connection is released.
 */
#include "objectlayer/mbs/frontend/MclServerRmiCalls.h"

#include <cstdio>
#include <memory>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/Connection.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/client/transport/HttpComm.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/common/MessagingLog.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr qd::QD_DATATYPE kTypeText = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String);
constexpr qd::QD_DATATYPE kTypeBool = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Bool);
constexpr qd::QD_DATATYPE kTypeLong = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Long);
constexpr QD_COMMAND kCommandExecute = QD_CMD_SYNC_CALL;
constexpr size_t kFailureLineLimit = 256;

struct ServerCodeRow {
    int32_t server;
    int32_t onAdd;
    int32_t onDelete;
};
// A code without a row, such as 106, maps to 14899. Some rows have a code of their own in one
// direction only: 104 gives 14852 when deleting but 14899 when adding, and 105 gives 14853 when
// adding but 14899 when deleting.
constexpr ServerCodeRow kServerCodes[] = {
    {100, 14814, 14814}, {101, 14813, 14813}, {102, 14850, 14850}, {103, 14851, 14851},
    {104, 14899, 14852}, {105, 14853, 14899}, {107, 14854, 14899}, {108, 14856, 14899},
};

[[noreturn]] void raise(int32_t code, const std::string& message) {
    throw MessagingClientException(code, platform::u16(message));
}

// Code and text are copied into the exception, so messaging calls that change the thread's last
// error afterwards do not alter what the caller sees. A null message becomes an empty one.
[[noreturn]] void raiseLastError() {
    CqdError* error = GetLastErr();
    const char* message = error->Message();
    raise(error->ErrorCode(), message != nullptr ? message : "");
}

void logFailure(const char* operation, const MessagingClientException& e) {
    const auto reason = e.reason();
    // snprintf cuts the line at 255 characters plus the terminator, so a long server text loses
    // its end in the log while the exception keeps it whole.
    char line[kFailureLineLimit] = {};
    std::snprintf(line, sizeof line, "MclServerRmiCalls: %s failed.  Error: %ld, Message: %s", operation,
                  static_cast<long>(e.userInfoErrorCode()), reason ? platform::u8(*reason).c_str() : "<none>");
    (void)QdLog(line, CqdCALog::eLevel1);
}

std::string storedText(int id) {
    return CClientConfig::GetInstance()->GetPropString(id).value();
}

// Stores the connection settings again with the given activation code (the front end's whole-settings write).
void storeConnectionProperties(const std::string& activationCode) {
    // Server, port, farm and user are read back and passed on unchanged, so on a configured client
    // the activation code is the value that can differ and trigger the front end's reset and
    // restart. Needs an earlier initInstance, because getInstance throws without one.
    CClientConfig* config = CClientConfig::GetInstance();
    const std::string farm = storedText(PROP_COMPANY_ID);
    MessagingClientFrontEnd::getInstance()->setConnectionProperties(
        platform::u16(storedText(PROP_SERVER_NAME)), config->GetPropInt(PROP_SERVER_PORT), platform::u16(farm),
        platform::u16(storedText(PROP_USER_NAME)), platform::u16(activationCode));
}

}  // namespace

int32_t registrationErrorCode(int32_t serverCode, bool adding) {
    for (const ServerCodeRow& row : kServerCodes)
        if (row.server == serverCode)
            return adding ? row.onAdd : row.onDelete;
    return kMclErrUnknownServerError;
}

qd::CqdString CMclServerRmiCalls::addDeviceRegistration(const qd::CqdString& server, int32_t port,
                                                        const qd::CqdString& farm, const qd::CqdString& user,
                                                        const qd::CqdString& password,
                                                        qd::CqdRequestOptions* options) {
    qd::CqdString result("");
    // AddParam and the call report through the last error, so one left over from earlier work on
    // this thread would be taken for a failure of this call.
    GetLastErr()->Clear();
    ClearParams();
    // Port and flag are passed by address and so need variables of their own. The three parameters
    // added with true are the ones looked up again after the call.
    const I32 portValue = port;
    const bool workflowClient = false;
    (void)AddParam("sServerName", kTypeText, false, server.c_str());
    (void)AddParam("iPort", kTypeLong, false, &portValue);
    (void)AddParam("sFarmId", kTypeText, false, farm.c_str());
    (void)AddParam("sUserName", kTypeText, false, user.c_str());
    (void)AddParam("sZYRPassword", kTypeText, false, password.c_str());
    (void)AddParam("bIsWorkflowclient", kTypeBool, false, &workflowClient);
    (void)AddParam("sActivationCode", kTypeText, true, "");
    (void)AddParam("iErrorCode", kTypeLong, true, nullptr);
    (void)AddParam("sErrorMessage", kTypeText, true, "");
    // The results of the AddParam calls are dropped; this one check covers them before anything is
    // sent.
    if (GetLastErr()->ErrorCode() != 0)
        return result;
    ExecuteLimited(options, kDeviceManagementObject, "AddDeviceRegistration");
    // The reply is read only after a synchronous call that left no error. Null options or another
    // command give an empty code, and the server's error parameters are not looked at.
    if (GetLastErr()->ErrorCode() != 0 || options == nullptr || options->getCommand() != kCommandExecute)
        return result;
    if (qd::CqdParam* code = GetParam("sActivationCode"); code != nullptr && code->getDataType() == kTypeText)
        (void)code->GetString(result);
    // A server error throws here, so a code already read from the reply is discarded with it.
    raiseServerError(true);
    return result;
}

void CMclServerRmiCalls::deleteDeviceRegistration(qd::CqdRequestOptions* options) {
    GetLastErr()->Clear();
    ClearParams();
    (void)AddParam("iErrorCode", kTypeLong, true, nullptr);
    (void)AddParam("sErrorMessage", kTypeText, true, "");
    if (GetLastErr()->ErrorCode() != 0)
        return;
    ExecuteLimited(options, kDeviceManagementObject, "DeleteDeviceRegistration");
    if (GetLastErr()->ErrorCode() != 0 || options == nullptr || options->getCommand() != kCommandExecute)
        return;
    raiseServerError(false);
}

void CMclServerRmiCalls::raiseServerError(bool adding) {
    I32 serverCode = 0;
    // A missing parameter or one of another type leaves 0, which counts as success, as does a
    // negative code.
    if (qd::CqdParam* code = GetParam("iErrorCode"); code != nullptr && code->getDataType() == kTypeLong)
        serverCode = code->GetLong();
    if (serverCode <= 0)
        return;
    qd::CqdString text("");
    if (qd::CqdParam* message = GetParam("sErrorMessage"); message != nullptr && message->getDataType() == kTypeText)
        (void)message->GetString(text);
    // For example, server code 101 raises 14813 with the server's text; without a text the
    // exception's message is empty.
    raise(registrationErrorCode(serverCode, adding), text.value());
}

void MclServerRmiCalls::addDeviceRegistration(const std::u16string& password, int32_t timeoutSeconds) {
    // Comes first, so a registered device makes no connection and its stored code is not replaced.
    if (!storedText(PROP_ACTIVATION_CODE).empty())
        raise(kMclErrAlreadyRegistered, "addDeviceRegistration: do not call when this device is already registered.");
    // Declared outside the try so that the catch block can release it before logging.
    std::unique_ptr<qd::CqdConnection> connection;
    try {
        (void)QdLog("MclServerRmiCalls: addDeviceRegistration called", CqdCALog::eLevel1);
        // Tested before the connection is made, so the password does not get as far as a call
        // parameter.
        if (mclNoEncryption())
            raise(kMclErrPasswordWithoutEncryption,
                  "addDeviceRegistration: the password is not sent while payload encryption is turned off "
                  "(MCL_NO_ENCRYPTION)");
        const I32 created = mclCreateConnectionFromConfig(connection);
        if (created != 0)
            raise(created, "addDeviceRegistration: failed creating connection");
        CMclServerRmiCalls calls(connection.get());
        qd::CqdRequestOptions options;
        options.setCommand(kCommandExecute);
        // The option takes an unsigned short, so a time-out arrives unchanged only between 0 and
        // 65535 seconds.
        options.setClientTimeout(static_cast<unsigned short>(timeoutSeconds));
        options.setNoAuthRequest(true);
        (void)connection->Connect();
        if (GetLastErr()->ErrorCode() != 0)
            raiseLastError();
        const qd::CqdString activationCode =
            calls.addDeviceRegistration(qd::CqdString(storedText(PROP_SERVER_NAME).c_str()),
                                        CClientConfig::GetInstance()->GetPropInt(PROP_SERVER_PORT),
                                        qd::CqdString(storedText(PROP_COMPANY_ID).c_str()),
                                        qd::CqdString(storedText(PROP_USER_NAME).c_str()),
                                        qd::CqdString(platform::u8(password).c_str()), &options);
        connection.reset();
        if (GetLastErr()->ErrorCode() != 0)
            raiseLastError();
        // Reached only when neither the messaging layer nor the server reported an error. A new
        // code counts as a changed setting, so this also clears the queued messages and restarts
        // the client if it is running.
        storeConnectionProperties(activationCode.value());
    } catch (const MessagingClientException& e) {
        connection.reset();
        logFailure("addDeviceRegistration", e);
        throw;
    }
}

// Follows the same steps as the registration, but does not look at the stored activation code
// first and leaves the no-authentication option unset.
void MclServerRmiCalls::deleteDeviceRegistration(int32_t timeoutSeconds) {
    std::unique_ptr<qd::CqdConnection> connection;
    try {
        (void)QdLog("MclServerRmiCalls: deleteDeviceRegistration called", CqdCALog::eLevel1);
        const I32 created = mclCreateConnectionFromConfig(connection);
        if (created != 0)
            raise(created, "deleteDeviceRegistration: failed creating connection");
        CMclServerRmiCalls calls(connection.get());
        qd::CqdRequestOptions options;
        options.setCommand(kCommandExecute);
        options.setClientTimeout(static_cast<unsigned short>(timeoutSeconds));
        (void)connection->Connect();
        if (GetLastErr()->ErrorCode() != 0)
            raiseLastError();
        calls.deleteDeviceRegistration(&options);
        connection.reset();
        if (GetLastErr()->ErrorCode() != 0)
            raiseLastError();
        // The inner try keeps a failed settings write from ending the method: the verification key
        // is still cleared and the caller sees success.
        try {
            storeConnectionProperties("");
        } catch (const std::exception&) {
            // The registration is gone on the server either way.
        }
        (void)SetServerVerificationKeyProperty("", nullptr);
    } catch (const MessagingClientException& e) {
        connection.reset();
        logFailure("deleteDeviceRegistration", e);
        throw;
    }
}

}  // namespace objectlayer
