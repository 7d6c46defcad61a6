// Storing an application version's files in the message store's widgetfiles table: one file pushed by the server,
// or a whole file-set stream (AppFileSet.h) with its resume position saved after every stored file.
//
// File names come from the server; the store refuses a name that could leave the application's folder (absolute,
// or with a ".." part), which ends a file set with a store failure. Results as in AppFileSet.h.
//
// Threads: any; each store operation takes the store lock, a file set is not one transaction.
#pragma once

#include <string>

#include "messaging/client/provisioning/AppFileSet.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/MessagingTypes.h"

class ProvisioningHost;

// Stores one file: the content from the binary's stream (read from its position in pieces) or its bytes; a
// runtime script the application carries has its references rewritten first. The store's result.
I32 SaveAppFile(const std::string& fileName, CqdBinary& content, I32 moduleId, I32 moduleVersion);

// Reads one record and stores it; on success *consumed is the record's span in the stream (0 otherwise).
I32 ReceiveAppFile(AppFileSetReader& reader, I32 moduleId, I32 moduleVersion, UI32* consumed);

// Stores every record of the result parameter's stream, which starts `startIndex` bytes into the whole file set.
// After each stored file the version's FileStreamIndex becomes the end of that record. At a clean end the version
// becomes "Installed" (unless it is marked for deletion), its index goes back to 0, a default version becomes
// the default, and the module-installed change event goes to the host. A binary held by cookie is released in
// every case, fetched or not (the server drops its data, the local copy goes). 0, or what ended the stream (the
// index then keeps the end of the last stored record).
I32 ProcessAppFileSet(qd::CqdParam* result, I32 moduleId, I32 moduleVersion, I32 startIndex, ProvisioningHost& host);
