// ZYROnlineLoginStatus: the result of a package database's last online login.
//
// Threads: no lock; written by the package database when an answer arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYROnlineLoginStatus : public platform::Object {
  public:
    enum Status : int32_t {
        ONLINE_LOGIN_SUCCESS = 0,
        ONLINE_LOGIN_FAILURE = 1,
        ONLINE_LOGIN_PENDING = 2,  // no answer yet
    };

    static std::shared_ptr<ZYROnlineLoginStatus> getInstance() { return std::make_shared<ZYROnlineLoginStatus>(); }

    int32_t status() const { return status_; }
    void setStatus(int32_t status) { status_ = status; }
    int32_t code() const { return code_; }
    void setCode(int32_t code) { code_ = code; }
    const std::optional<std::u16string>& message() const { return message_; }
    void setMessage(std::optional<std::u16string> message) { message_ = std::move(message); }

  private:
    int32_t status_ = ONLINE_LOGIN_PENDING;
    int32_t code_ = 0;
    std::optional<std::u16string> message_;
};

}  // namespace objectlayer
