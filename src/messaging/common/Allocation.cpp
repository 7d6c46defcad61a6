#include "messaging/common/Allocation.h"

namespace {

thread_local ETINT32 t_successesLeft = kNeverFail;

}  // namespace

void FailAllocationsAfter(ETINT32 successes) {
    t_successesLeft = successes < 0 ? kNeverFail : successes;
}

bool AllocationShouldFail() {
    if (t_successesLeft == kNeverFail)
        return false;
    if (t_successesLeft == 0)
        return true;
    --t_successesLeft;
    return false;
}
