// Wires the event notifications into the database core: row changes fire "TableModified", commits fire
// "Commit", closing a connection drops its queues, dropping a table forgets its registrations and releasing a
// database drops its whole event state.
#pragma once

// Fills the event slots of cvDbHooks(). Idempotent; call before the first connection (any thread).
void cvInstallEventHooks();
