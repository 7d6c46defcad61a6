// The migrations of the stored files of server-delivered applications that an upgrade of the store leaves pending
// (ApplicationMigrations.h runs them), and the module-list questions that decide whether they run.
//
// Scripts: the runtime's own scripts that older applications carried (DeprecatedScripts.h) get their references
// to the runtime rewritten. Each rewrite replaces the file's row in one transaction, so a failure keeps the file
// as it was.
//
// File names: a version's HTML, script and style-sheet files are named relative to the folder of its base HTML
// file (the HTML file nearest the top of the application's folder, the first stored of those equally near), with
// "/" as the separator and no "." or empty parts. A name that would clash with another stored file, or would leave
// the application's folder, keeps its old name. Migrating an already migrated version changes nothing.
//
// All of these take the store lock themselves and may run inside a caller's (the store-opened path holds it).
#pragma once

#include "messaging/common/MessagingTypes.h"

// Whether GetAllModules, respectively GetInstalledModules, lists at least one module (false when the store
// cannot answer).
bool HasAnyModules();
bool HasInstalledModules();

// Rewrites the deprecated scripts of every module's stored version (GetAllModules). When every rewrite succeeded,
// the script migration is marked done ("JSMigrationKey" false); after a store failure it stays pending and is
// tried again at the next open. 0, or the first failing store code.
int migrateJSInDB();

// Renames the files of one version to the current naming. *renamed (optional) counts the names changed. 0, or the
// first failing store code.
int migrateFileNamesInDB(I32 moduleId, I32 moduleVersion, I32* renamed = nullptr);
// Migrates every installed version whose own mark still asks for it (IsModuleFileNameMigrationNeeded) and marks
// each done; when all succeeded the file-name migration is marked done ("FileNameMigrationKey" false). 0, or the
// first failing store code.
int migrateFileNamesInDB();

// Installs the two migrations above as the routines that every later open of the store runs when pending.
void InstallApplicationFileMigrations();
