// The messaging layer's platform glue over the user defaults and the backup mark.
#pragma once

#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

// Keeps the file out of device backups; true on success.
bool ExcludeFromBackup(ECString& path);

// True means the stored script files of the server-delivered applications are still to be migrated; false when
// the user default "JSMigrationKey" has no value.
bool IsJSMigrationPending();
// Stores the value under "JSMigrationKey" and writes the defaults.
void SetJSMigrationDone(bool value);
// True means the applications' file names are still to be migrated ("FileNameMigrationKey"; false when unset).
bool IsFileNameMigrationPending();
// true is stored only when the key has no value yet; false only when the stored value is true. The defaults are
// written when something was stored.
void SetFileNameMigrationDone(bool value);
// Stores the value (as a number) under "PerModuleFileNameMigrationKey_<id>_<version>" and writes the defaults.
void SetModuleFileNameMigrationDone(I32 moduleId, I32 moduleVersion, bool value);
// The boolean under that key: true means the version's stored file names still want migrating; so does no value.
bool IsModuleFileNameMigrationNeeded(I32 moduleId, I32 moduleVersion);
