// DataVaultException: what the data vault raises. Its user information holds "ErrorCode" (an integer, one of
// DataVaultErrorCode) and "ErrorMessage" (the code's text); errorCode() is the same integer.
#pragma once

#include <cstdint>
#include <string>

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

// The vault's error codes; the callers test 3 and 5.
enum class DataVaultErrorCode : int32_t {
    Failed = 1,                   // "Failed": a failure without a code of its own
    AlreadyExists = 2,            // "Already Exists": createVault for a name in use
    DoesNotExist = 3,             // "Does Not Exist"
    Locked = 4,                   // "Locked": the vault must be unlocked first
    InvalidPassword = 5,          // "Invalid Password"
    PasswordPolicyViolation = 6,  // "Password Policy Violation"
    RetryLimitExceeded = 7,       // "Retry Limit Exceeded": too many wrong passwords; the values were wiped
    InvalidArgument = 9,          // "Invalid Argument": an empty name, a negative setting
    Corrupted = 10,               // "Corrupted": the vault's stored record does not read
    KeychainReadFailed = 15,      // "Keychain Read Failed"
    KeychainWriteFailed = 16,     // "Keychain Write Failed"
};

// The code's text, as "ErrorMessage" carries it.
std::u16string dataVaultErrorText(DataVaultErrorCode code);

class DataVaultException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(DataVaultException, ZYRBaseException, dataVaultException, std::u16string())

  public:
    // The exception for `code`, with its user information filled; `detail` (no secrets) is added to the reason.
    static DataVaultException withCode(DataVaultErrorCode code, std::u16string detail = {});

    DataVaultErrorCode code() const { return static_cast<DataVaultErrorCode>(errorCode()); }
};

}  // namespace objectlayer
