// The table "appids": which application an item of a device data store belongs to, one row per item keyed by the
// data store's type and the item's row id (no uniqueness: the same pair inserted twice gives two rows).
//
// Results: 0, or the code of OpenDb, of a bind helper or of SQLite. Any thread; each call takes the store lock.
#pragma once

#include "messaging/common/MessagingTypes.h"

// Records the item's application id; a null id stores nothing (and opens nothing) and gives 0.
[[nodiscard]] ETINT32 InsertAppId(ETINT32 dsType, ETINT32 dsRecId, const char* appId);
// Deletes every row of the data store type; 0 also when there was none.
ETINT32 DeleteAllAppIdsForDatastore(ETINT32 dsType);
// Finalizes this table's cached statements (CloseDb runs it).
void FinalizeAppIdStatements();
