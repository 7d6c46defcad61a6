// Single-field operations on an application version's `widgets` row, the activation-key lookup, the expiry mark
// of an application's credentials, and the guarded deletion of a credentials row and of a shared-storage store.
//
// Each field operation reads the row by module id and version, changes one field and writes the row back, holding
// the store lock throughout so that two changes of one row never interleave. Results: 0 success, -1 failure, -3
// no such row; the read's or the update's code is passed on. Texts returned are malloc'd copies the caller frees.
//
// A credentials row or a shared-storage store is deleted only when no `widgets` row refers to it any more; unlink
// first (ClearWidgetCredentialId, ClearWidgetSharedStorageKey), then delete.
#pragma once

#include "messaging/common/MessagingTypes.h"

// IconIndex; -1 when the row cannot be read.
I32 GetAmpComponentIconIndex(I32 moduleId, I32 moduleVersion);
// A copy of XMLWidget; null when the row cannot be read.
[[nodiscard]] char* GetAmpComponentXMLWidget(I32 moduleId, I32 moduleVersion);
// WidgetCredentialId (0 for none); the read's code (-3 for a missing row) when the read fails.
I32 GetWidgetCredentialId(I32 moduleId, I32 moduleVersion);
// A copy of shared_storage_key when support_shared_storage is set; null otherwise or when the row cannot be read.
[[nodiscard]] char* GetWidgetSharedStorageKey(I32 moduleId, I32 moduleVersion);
// A copy of Status; null when the row cannot be read.
[[nodiscard]] char* GetAmpComponentStatus(I32 moduleId, I32 moduleVersion);

int SetAmpComponentStatus(I32 moduleId, I32 moduleVersion, const char* status);
int SetAmpComponentClientVariables(I32 moduleId, I32 moduleVersion, const char* clientVariables);
int SetAmpComponentIconIndex(I32 moduleId, I32 moduleVersion, I32 iconIndex);
int SetAmpComponentDisplayName(I32 moduleId, I32 moduleVersion, const char* displayName);
// Marks the version "Queued" for the download of `requestHandle`, inserting its row when it has none.
int QueueAmpComponent(I32 moduleId, I32 moduleVersion, I32 requestHandle);
int ClearWidgetCredentialId(I32 moduleId, I32 moduleVersion);
// shared_storage_key becomes NULL; support_shared_storage is left as it is.
int ClearWidgetSharedStorageKey(I32 moduleId, I32 moduleVersion);

// True when a row with the key is activated and not marked for deletion. False for a null or empty key.
bool IsActivationKeyActivated(const char* activationKey);
// Marks the version's credentials row expired: 0 (also without credentials), -3 when the linked row is missing.
int SetCredentialsExpired(I32 moduleId, I32 moduleVersion);
// -1 (nothing deleted) while a `widgets` row still names the id; 0 otherwise, also when no row matched.
int DeleteWidgetCredentialsFromDB(I32 credentialId);
// Deletes every sharedstorage row of the store; refused (-1) while a `widgets` row still names it.
int DeleteWidgetSharedStorageFromDB(const char* storeKey);
