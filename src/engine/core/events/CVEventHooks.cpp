/*
 * Points five slots of the database core's hook table at event functions; running it again stores
 * the same values.
 */
#include "engine/core/events/CVEventHooks.h"

#include "engine/core/db/CVDbHooks.h"
#include "engine/core/events/CVEvents.h"

void cvInstallEventHooks() {
    CVDbHooks& hooks = cvDbHooks();
    hooks.tableModified = cvFireTableModified;
    hooks.committed = cvFireCommit;
    hooks.connectionClosed = cvDropConnectionQueues;
    hooks.databaseReleased = cvDropAllEventState;
    hooks.tableDropped = cvEventTableDropped;
}
