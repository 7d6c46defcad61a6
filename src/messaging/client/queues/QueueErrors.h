// Internal to the queues library: the test of the calling thread's last error that the queues share.
#pragma once

#include "messaging/common/LastError.h"

namespace qd::queue_detail {

// Whether the calling thread's last error holds a code.
inline bool lastErrorSet() {
    return GetLastErr()->ErrorCode() != 0;
}

}  // namespace qd::queue_detail
