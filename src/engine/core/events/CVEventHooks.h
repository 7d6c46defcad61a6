// Wires the event notifications into the database core: row changes fire "TableModified", commits fire
// "Commit", closing a connection drops its queues, dropping a table forgets its registrations and releasing a
// database drops its whole event state.
#pragma once

// Fills the event slots of cvDbHooks(). Idempotent; call at start-up before any engine work runs, or with the
// engine mutex held.
void cvInstallEventHooks();
