// qd::CqdcaAsyncResponse: the receiver of the answers to queued asynchronous requests. The client queue keeps the
// registered handlers by name and calls Response on its own thread, one call at a time, with a null error after
// success or the queue thread's last error after a failure; after a failure the handler may ask for the request
// to be sent again by setting a retry delay (-1: do not; 0 or any other value: after that many seconds, at most
// kMaxRetryRequestDelay). The queue does not own the handler, which must outlive its registration.
#pragma once

#include <atomic>

#include "messaging/common/CqdParamList.h"
#include "messaging/common/CqdString.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

inline constexpr long kNoRetry = -1;
inline constexpr long kMaxRetryRequestDelay = 3600;  // seconds

class CqdcaAsyncResponse {
  public:
    explicit CqdcaAsyncResponse(const char* name) : name_(name != nullptr ? name : "") {}
    virtual ~CqdcaAsyncResponse() = default;
    CqdcaAsyncResponse(const CqdcaAsyncResponse&) = delete;
    CqdcaAsyncResponse& operator=(const CqdcaAsyncResponse&) = delete;

    const CqdString& getName() const { return name_; }
    // Values above kMaxRetryRequestDelay are stored as that; every other value as given.
    void setRetryRequestDelay(long seconds) {
        retryDelay_.store(seconds > kMaxRetryRequestDelay ? kMaxRetryRequestDelay : seconds);
    }
    long getRetryRequestDelay() const { return retryDelay_.load(); }

    // `error` is null after success; `results` belongs to the queue and is emptied after the call.
    virtual void Response(I32 requestId, CqdError* error, const TCHAR* methodName, CqdParamList* results) = 0;

  private:
    CqdString name_;
    std::atomic<long> retryDelay_{0};
};

}  // namespace qd
