#include "engine/core/events/CVEventHooks.h"

#include <mutex>

#include "engine/core/db/CVDbHooks.h"
#include "engine/core/events/CVEvents.h"

void cvInstallEventHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        CVDbHooks& hooks = cvDbHooks();
        hooks.tableModified = cvFireTableModified;
        hooks.committed = cvFireCommit;
        hooks.connectionClosed = cvDropConnectionQueues;
        hooks.databaseReleased = cvDropAllEventState;
        hooks.tableDropped = cvEventTableDropped;
    });
}
