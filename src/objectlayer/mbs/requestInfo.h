// requestInfo: the request record of the HTTP communication manager, one per manager and reused for each of its
// requests, handed to every RequestListenerDelegate event.
//
// requestByteCount and responseByteCount are the bytes of the current request's body written so far and of its
// response received so far; the manager sets both to 0 just before a request is sent and adds to them as bytes go
// out and come in.
//
// Threads: the counts are atomic: the manager's thread writes them while listeners on other threads read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

class requestInfo : public platform::Object {
  public:
    int32_t requestByteCount() const { return requestByteCount_.load(std::memory_order_relaxed); }
    void setRequestByteCount(int32_t count) { requestByteCount_.store(count, std::memory_order_relaxed); }
    int32_t responseByteCount() const { return responseByteCount_.load(std::memory_order_relaxed); }
    void setResponseByteCount(int32_t count) { responseByteCount_.store(count, std::memory_order_relaxed); }

  private:
    std::atomic<int32_t> requestByteCount_{0};
    std::atomic<int32_t> responseByteCount_{0};
};

}  // namespace objectlayer
