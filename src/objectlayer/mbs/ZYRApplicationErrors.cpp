#include "objectlayer/mbs/ZYRApplicationErrors.h"

namespace objectlayer {

namespace {

struct CodeName {
    int32_t code;
    const char16_t* name;
};

constexpr CodeName kRegistrationErrorNames[] = {
    {516, u"ZYRApplicationError_REGISTRATION_Resetting Communications"},
    {552, u"ZYRApplicationError_START_SESSION_FAILURE"},
    {558, u"ZYRApplicationError_REGISTRATION_CANNOT_CONNECT_TO_SERVER"},
    {563, u"ZYRApplicationError_REGISTRATION_BAD_CREDENTIALS"},
    {571, u"ZYRApplicationError_REGISTRATION_SERVER_TIMEOUT"},
    {578, u"ZYRApplicationError_REGISTRATION_WRONG_DEVICE_USER"},
    {579, u"ZYRApplicationError_REGISTRATION_WRONG_DEVICE"},
    {580, u"ZYRApplicationError_REGISTRATION_INVALID_ACTIVATION_CODE"},
    {581, u"ZYRApplicationError_REGISTRATION_ACTIVATION_CODE_CHECK_FAILURE"},
    {6400, u"ZYRApplicationError_REGISTRATION_COMMUNICATION_ERROR"},
    {6600, u"ZYRApplicationError_REGISTRATION_COMMUNICATION_CANCELLED"},
    {14801, u"ZYRApplicationError_APPLICATION_IDENTIFIER_MISSING"},
    {14802, u"ZYRApplicationError_CONNECTION_PROPERTY_MISSING"},
    {14803, u"ZYRApplicationError_CLIENT_INITIALIZATION_FAILURE"},
    {14804, u"ZYRApplicationError_SET_CONFIG_PROPERTY_FAILED"},
    {14805, u"ZYRApplicationError_NULL_PROPERTY_VALUE"},
    {14806, u"ZYRApplicationError_CONNECTION_START_FAILURE"},
    {14807, u"ZYRApplicationError_CONNECTION_STOP_FAILURE"},
    {14809, u"ZYRApplicationError_OBJECT_CREATION_FAILURE"},
    {14810, u"ZYRApplicationError_OPERATION_INVALID_FOR_STATE"},
    {14811, u"ZYRApplicationError_OBJECT_REGISTRATION_FAILURE"},
    {14812, u"ZYRApplicationError_INVALID_PARAMETER_TYPE"},
    {14813, u"ZYRApplicationError_SERVER_COMMUNICATION_FAILURE"},
    {14814, u"ZYRApplicationError_SERVER_AUTHENTICATION_FAILURE"},
    {14815, u"ZYRApplicationError_DATA_READ_FAILURE"},
    {14816, u"ZYRApplicationError_DATA_WRITE_FAILURE"},
    {14817, u"ZYRApplicationError_NOT_FOUND"},
    {14818, u"ZYRApplicationError_NOT_SUPPORTED"},
    {14850, u"ZYRApplicationError_REGISTRATION_TEMPLATE_NOT_FOUND"},
    {14851, u"ZYRApplicationError_REGISTRATION_NOT_ENABLED"},
    {14852, u"ZYRApplicationError_REGISTRATION_NOT_FOUND"},
    {14853, u"ZYRApplicationError_REGISTRATION_WRONG_USER_FOR_DEVICE"},
    {14854, u"ZYRApplicationError_REGISTRATION_USER_NAME_TOO_LONG"},
    {14855, u"ZYRApplicationError_REGISTRATION_DEVICE_ALREADY_REGISTERED"},
    {14856, u"ZYRApplicationError_INVALID_USER_NAME"},
};

struct StateRow {
    int32_t state;
    const char16_t* name;
    int32_t status;
};

constexpr StateRow kConnectionStates[] = {
    {1, u"Connected", kConnectionConnected},
    {2, u"Disconnected", kConnectionDisconnected},
    {3, u"DeviceInFlightMode", kConnectionFlightMode},
    {4, u"DeviceOutOfNetworkCoverage", kConnectionOutOfCoverage},
    {5, u"WaitingToConnect", kConnectionWaiting},
    {6, u"DeviceRoaming", 6},
    {7, u"DeviceLowStorage", kConnectionLowStorage},
    {8, u"DeviceWaitForNotification", 8},
};

constexpr CodeName kPropertyNames[] = {
    {1, u"ServerName"},
    {2, u"ServerPort"},
    {3, u"FarmID"},
    {7, u"DomainName"},
    {8, u"SyncServerHost"},
    {9, u"SyncServerPort"},
    {10, u"SyncServerProtocol"},
    {11, u"SyncServerUrlSuffix"},
    {12, u"SyncServerStreamParams"},
    {1305, u"URLPrefix"},
    {2300, u"Custom1"},
    {2301, u"Custom2"},
    {2302, u"Custom3"},
    {2303, u"Custom4"},
    {3100, u"PasswordPolicy_enabled"},
    {3101, u"PasswordPolicy_default_password_allowed"},
    {3102, u"PasswordPolicy_min_length"},
    {3103, u"PasswordPolicy_has_digits"},
    {3104, u"PasswordPolicy_has_upper"},
    {3105, u"PasswordPolicy_has_lower"},
    {3106, u"PasswordPolicy_has_special"},
    {3107, u"PasswordPolicy_expiration_days"},
    {3108, u"PasswordPolicy_min_unique_chars"},
    {3109, u"PasswordPolicy_lock_timeout"},
    {3110, u"PasswordPolicy_retry_limit"},
    {10001, u"Username"},
    {10002, u"ActivationCode"},
};

template <size_t N>
const char16_t* nameIn(const CodeName (&table)[N], int32_t code, const char16_t* otherwise) {
    for (const CodeName& row : table)
        if (row.code == code)
            return row.name;
    return otherwise;
}

}  // namespace

ZYRApplicationRuntimeException ZYRApplicationRuntimeException::withMessage(std::optional<std::u16string> message) {
    return ZYRApplicationRuntimeException(0, std::move(message));
}

ZYRApplicationRuntimeException ZYRApplicationRuntimeException::withCause(std::exception_ptr cause) {
    auto message = reasonOf(cause);
    return ZYRApplicationRuntimeException(0, std::move(message), std::nullopt, std::move(cause));
}

ZYRApplicationRuntimeException ZYRApplicationRuntimeException::withCauseAndMessage(
    std::exception_ptr cause, std::optional<std::u16string> message) {
    return ZYRApplicationRuntimeException(0, std::move(message), std::nullopt, std::move(cause));
}

ZYRApplicationTimeoutException ZYRApplicationTimeoutException::getInstance() {
    return ZYRApplicationTimeoutException(
        0, std::u16string(u"call to either startConnection, stopConnection, registerApplication or "
                          u"unregisterApplication has timed out"));
}

ZYRApplicationTimeoutException ZYRApplicationTimeoutException::withMessage(std::optional<std::u16string> message) {
    return ZYRApplicationTimeoutException(0, std::move(message));
}

std::u16string registrationErrorName(int32_t code) {
    return nameIn(kRegistrationErrorNames, code, u"ZYRApplicationError_UNKNOWN");
}

std::u16string connectionStateName(int32_t state) {
    for (const StateRow& row : kConnectionStates)
        if (row.state == state)
            return row.name;
    return u"Unknown";
}

int32_t connectionStatusOfState(int32_t state) {
    for (const StateRow& row : kConnectionStates)
        if (row.state == state)
            return row.status;
    return state;
}

std::u16string connectionTypeName(int32_t type) {
    return type == 1 ? u"Always_ON" : u"";
}

std::u16string configurationPropertyName(int32_t id) {
    return nameIn(kPropertyNames, id, u"Default");
}

}  // namespace objectlayer
