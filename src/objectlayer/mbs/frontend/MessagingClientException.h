// MessagingClientException: the one failure type of the messaging client front end. Its user information holds
// the code under "ErrorCode" (an integer number) and the message under "ErrorMessage"; the reason is the message.
#pragma once

#include <cstdint>
#include <string>

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

class MessagingClientException : public ZYRBaseException {
  public:
    // initWithErrorAndMessage:message:
    MessagingClientException(int32_t errorCode, const std::u16string& message);

    // The code read back from "ErrorCode" (0 when absent).
    int32_t userInfoErrorCode() const;
};

// Front-end error codes.
inline constexpr int32_t kMclErrAppIdImmutable = 14801;   // also: no application id yet
inline constexpr int32_t kMclErrSettingsIncomplete = 14802;
inline constexpr int32_t kMclErrAppIdEmpty = 14803;       // recorded as last error only
inline constexpr int32_t kMclErrClientState = 14810;

}  // namespace objectlayer
