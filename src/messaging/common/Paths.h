// The platform glue of the messaging layer's paths and files, over the application home (platform/files).
#pragma once

#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

// The home's Documents / Library/Caches folder. 0.
ETINT32 GetDocumentsDirectory(ECString& out);
ETINT32 GetCachesDirectory(ECString& out);
// The home followed by "/tmp" (created on demand by the callers that write there). 0.
ETINT32 GetTempDirectory(ECString& out);
bool EFileExists(const char* path);
// 0 with the size (low 32 bits), or -1 when the file cannot be opened or examined.
ETINT32 EGetFileSize(const TCHAR* path, UI32* size);
// True when deleting failed.
bool EDeleteFile(const TCHAR* path);
// Every path is local on this platform.
inline bool EIsLocalPath(const TCHAR*) {
    return true;
}
// A new, unique, empty file (owner-only) in `directory` (the temporary directory when empty) whose name starts with
// `prefix` ("ESI" when empty); its path in `out`. False when no file could be made.
bool MakeTempFileName(const TCHAR* directory, const TCHAR* prefix, ECString& out);
