// The default workflow, the application packaged with the client, and the move of an application's rows from one
// module id to another.
//
// Results as in WidgetFiles.h. Every operation takes the store lock itself.
#pragma once

#include "messaging/common/MessagingTypes.h"

// The module id of the packaged application while the server has not given it one.
inline constexpr I32 kPrepackagedModuleId = -1;

// Makes the version the only default: the flag is cleared everywhere and set on the version, in one transaction,
// so that a failure leaves the previous default in place. A module id or version of 0 only clears the flag.
int SetDefaultWorkflow(I32 moduleId, I32 moduleVersion);
// 0 with the installed version that carries the flag; -3 when there is none (out values untouched).
[[nodiscard]] int GetDefaultWorkflow(I32* moduleId, I32* moduleVersion);
// The version's IsDefault flag; false when its row cannot be read.
bool IsDefaultWorkflow(I32 moduleId, I32 moduleVersion);
// *isPrepackaged, and with it the first packaged row's module id, version and a malloc'd copy of its path (the
// caller frees it). 0 also when there is none (flag false, ids 0, path untouched).
[[nodiscard]] int GetPrepackagedWorkflowInfo(bool* isPrepackaged, I32* moduleId, I32* moduleVersion, char** path);
// Moves every row of the module id, whatever its version, to the new id in widgets, emailitems, widgetfiles,
// rmicache and workflowstorage, in that order. A failure stops there with the earlier tables moved; calling again
// with the same arguments completes the move.
int MigrateModuleId(I32 fromModuleId, I32 toModuleId);
