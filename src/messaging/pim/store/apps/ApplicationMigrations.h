// The migrations of the stored applications that an upgrade of the store leaves pending (the user defaults
// "JSMigrationKey" and "FileNameMigrationKey"), run at the end of every successful open of the store.
//
// The migrations themselves belong to the applications' runtime, which installs them here; until it has, pending
// migrations stay pending. A migration clears its own pending mark when it has finished.
#pragma once

#include <functional>

struct ApplicationMigrationRoutines {
    std::function<void()> migrateScripts;    // the stored script files of every application
    std::function<void()> migrateFileNames;  // the stored file names of every installed application
};

// Installs the routines and makes every later open of the store run the pending ones. Any thread.
void SetApplicationMigrationRoutines(ApplicationMigrationRoutines routines);

// With the store lock held and the store open: a pending migration with no application to migrate is marked done;
// otherwise the progress alert is shown (UpgradeSpinner.h) while the installed routine runs.
void RunPendingApplicationMigrations();
