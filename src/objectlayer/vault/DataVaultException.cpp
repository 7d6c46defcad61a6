#include "objectlayer/vault/DataVaultException.h"

#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

std::u16string dataVaultErrorText(DataVaultErrorCode code) {
    switch (code) {
        case DataVaultErrorCode::Failed:
            return u"Failed";
        case DataVaultErrorCode::AlreadyExists:
            return u"Already Exists";
        case DataVaultErrorCode::DoesNotExist:
            return u"Does Not Exist";
        case DataVaultErrorCode::Locked:
            return u"Locked";
        case DataVaultErrorCode::InvalidPassword:
            return u"Invalid Password";
        case DataVaultErrorCode::PasswordPolicyViolation:
            return u"Password Policy Violation";
        case DataVaultErrorCode::RetryLimitExceeded:
            return u"Retry Limit Exceeded";
        case DataVaultErrorCode::InvalidArgument:
            return u"Invalid Argument";
        case DataVaultErrorCode::Corrupted:
            return u"Corrupted";
        case DataVaultErrorCode::KeychainReadFailed:
            return u"Keychain Read Failed";
        case DataVaultErrorCode::KeychainWriteFailed:
            return u"Keychain Write Failed";
    }
    return u"Failed";
}

DataVaultException DataVaultException::withCode(DataVaultErrorCode code, std::u16string detail) {
    const std::u16string text = dataVaultErrorText(code);
    DataVaultException exception(static_cast<int32_t>(code), detail.empty() ? text : text + u": " + detail);
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(u"ErrorCode", platform::NumberBox::fromInt32(static_cast<int32_t>(code)));
    info->set(u"ErrorMessage", platform::box(text));
    exception.setUserInfo(std::move(info));
    return exception;
}

}  // namespace objectlayer
