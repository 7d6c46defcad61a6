// C-style helpers over the configuration store and the device identity (0 success, -1 failure): the network
// protocol, the three stored server keys, the device id with its suffix, the messaging log's trace settings, and
// the file utilities of library start and wipe. Any thread; no locks beyond the store's.
#pragma once

#include "messaging/common/CqdString.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

// Fallbacks of the trace getters when nothing is stored.
inline constexpr I32 kQdcaTraceSizeFallbackKB = 2048;
inline constexpr I32 kQdcaTraceLevelFallback = 5;
// The test folder's name part.
inline constexpr const TCHAR* kTestFolderName = "iTest";

// Runs the messaging library's one-time start (InitQdClientLibrary); the connection's initialisation calls it.
void InitQdClientLibraryOnce();
// The counterpart the connection's destructor calls; nothing to release.
void ReleaseQdClientLibrary();

// Deletes every file of `szDirectory` whose name matches the shell pattern (as glob would: a leading "." must be
// matched explicitly). The directory is scanned; the working directory is never changed. A pattern with "/" has
// its folder part taken relative to the directory. Entries that cannot be removed (directories) are left.
void DeleteFilesMatching(const char* szDirectory, const char* szPattern);
ECString& AppendTestFolderName(ECString& text);

// 2 (HTTPS) unless property 20 is "0"; 1 (plain HTTP) only when so configured.
int GetConfiguredProtocolType();

// Getters: 0 and the stored key (an empty stored key counts), or -1 with the text untouched. Setters: -1 for a
// null text; otherwise the key is stored and the result is 0. The context is ignored.
int GetServerPublicKeyProperty(ECString& strKey, void* context);
int SetServerPublicKeyProperty(const char* szKey, void* context);
int GetServerAuthKeyProperty(ECString& strKey, void* context);
int SetServerAuthKeyProperty(const char* szKey, void* context);
int GetServerVerificationKeyProperty(ECString& strKey, void* context);
int SetServerVerificationKeyProperty(const char* szKey, void* context);

// The device-id suffix (the application id); empty until the front end sets it.
qd::CqdString& DeviceIdSuffix();
// Appends the platform device id, then "__" and the suffix when there is one.
void GetDeviceId(qd::CqdString& strDeviceId);
int EGetDeviceId(ECString& out);

// 0 and the stored value, or -1 with the fallback.
int GetQdcaTraceSize(I32* size);
int GetQdcaTraceLevel(I32* level);
