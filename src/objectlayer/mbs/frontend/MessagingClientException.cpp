/*
 * Builds the exception with its code and message stored a second time in a dictionary, from which
 * the code can be read back.
 */
#include "objectlayer/mbs/frontend/MessagingClientException.h"

#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

MessagingClientException::MessagingClientException(int32_t errorCode, const std::u16string& message)
    : ZYRBaseException(u"MessagingClientException", errorCode, message, std::nullopt, nullptr) {
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(u"ErrorCode", platform::NumberBox::fromInt32(errorCode));
    info->set(u"ErrorMessage", std::make_shared<platform::StringBox>(message));
    setUserInfo(std::move(info));
}

int32_t MessagingClientException::userInfoErrorCode() const {
    // Missing user information, a missing entry or one that is not a number gives 0 instead of
    // another exception.
    if (!userInfo())
        return 0;
    auto number = std::dynamic_pointer_cast<platform::NumberBox>(userInfo()->get(u"ErrorCode"));
    return number ? number->int32Value() : 0;
}

}  // namespace objectlayer
