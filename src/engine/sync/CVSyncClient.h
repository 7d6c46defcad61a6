#pragma once
// The synchronisation client: one synchronisation of a database with the server, driven from a CVSyncInfo (or a
// stored profile merged with option text), with its progress reported through an observer.
//
// cvInstallSyncClient() puts the client's entries into the engine globals (the SYNCHRONIZE entry, the server
// notification query, the shutdown and database-release hooks) and creates the stream registry. The globals are
// cleared when the last context unregisters, so install after registering a context (installing again is harmless).
//
// Every entry takes the engine mutex itself, posts its failures into the caller's context (first error wins) and
// returns whether no error is set. Threads: any thread; one synchronisation per database at a time (-1110).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/core/sync/CVSyncInfo.h"

enum CVSyncStateCode : uint32_t {
    kCVSyncStarting = 0,
    kCVSyncConnecting = 1,
    kCVSyncSendingHeader = 2,
    kCVSyncSendingTable = 3,
    kCVSyncSendingData = 4,
    kCVSyncFinishingUpload = 5,
    kCVSyncReceivingUploadAck = 6,
    kCVSyncReceivingTable = 7,
    kCVSyncReceivingData = 8,
    kCVSyncCommittingDownload = 9,
    kCVSyncRollingBackDownload = 10,
    kCVSyncSendingDownloadAck = 11,
    kCVSyncDisconnecting = 12,
    kCVSyncDone = 13,
    kCVSyncError = 14,
};

// What the observer is given (the `status` argument of CVSyncObserverFn). The observer may set stop to 1.
struct CVSyncStatus {
    uint32_t sentBytes = 0;
    uint32_t sentInserts = 0;
    uint32_t sentUpdates = 0;
    uint32_t sentDeletes = 0;
    uint32_t receivedBytes = 0;
    uint32_t receivedInserts = 0;
    uint32_t receivedUpdates = 0;
    uint32_t receivedUnchanged = 0;
    uint32_t receivedDeletes = 0;
    uint32_t receivedMissingDeletes = 0;
    uint32_t receivedTruncated = 0;
    const CVSyncInfo* info = nullptr;
    uint16_t tableCount = 0;
    uint16_t tableIndex = 0;  // states 3 and 7: catalog number + 1
    char tableName[136] = {};
    uint16_t syncTableCount = 0;
    uint16_t syncTableIndex = 0;
    uint32_t state = kCVSyncStarting;
    uint8_t stop = 0;
    uint16_t waiting = 0;  // 1 when called from a network wait
};

// The result fields of one synchronisation (also recorded as the database's last synchronisation result).
struct CVSyncOutcome {
    uint32_t streamErrorCode = 0;
    uint32_t systemErrorCode = 0;
    char streamErrorText[80] = {};
    uint8_t uploadOk = 0;
    uint8_t serverUploadFlag = 0;
    uint16_t authStatus = 0;
    int32_t authValue = 0;
    uint8_t partialDownloadRetained = 0;
    CVSyncStatus status;  // the counters as the synchronisation ended
};

// Installs the client's entries in the engine globals (mutex taken; a context must be registered).
void cvInstallSyncClient();

// The capabilities the client requires of the server and those it can offer (both 1: the protocol has one). Read
// as each synchronisation starts; any thread. A wider offer is a test setting: it reaches the restart of an
// exchange that follows a server without one of the offered capabilities.
void cvSetSyncCapabilities(uint64_t required, uint64_t offerable);

// One synchronisation on ctx's connection described by info; observer and data may be null (then the default
// observer of ctx, if any). outcome (may be null) receives the result fields.
bool cvSynchronize(CVContext* ctx, CVSyncInfo* info, CVSyncObserverFn observer = nullptr, void* observerData = nullptr,
                   CVSyncOutcome* outcome = nullptr);
// The stored profile (or none) merged with the option text, checked (-1224 names the profile and the parameter),
// then synchronised.
bool cvSynchronizeByProfileName(CVContext* ctx, const char* profileName, const char* options,
                                CVSyncObserverFn observer = nullptr, void* observerData = nullptr,
                                CVSyncOutcome* outcome = nullptr);
// The server's whole error text ("[code] text") of the last synchronisation run on ctx, or "" when the server
// sent none. The -857 error's parameter holds only what fits the error area; this is the rest of it. Copies it
// into buffer (may be null when size is 0), cut to size and NUL-terminated; returns the size the whole text
// needs (length + 1). Any thread.
size_t cvSyncServerMessage(CVContext* ctx, char* buffer, size_t size);
// Keeps the server's whole error text for the current request's context (engine mutex held).
void cvSyncKeepServerMessage(const std::string& text);

// The default observer of ctx (null clears it).
void cvSetSynchronizationObserver(CVContext* ctx, CVSyncObserverFn observer, void* observerData);
// Creates or replaces a stored profile from a checked record (null info: deletes it), then commits.
bool cvSetSyncProfile(CVContext* ctx, const char* profileName, const CVSyncInfo* info);

// The server notification query: parameter text (profile text such as "stream=tcpip{host=...}"), the
// notification name, the remote id (null: the database's). True when a notification came; *length then holds
// the length of the text written to result (at most the given *length). Mutex held, on the current database.
bool cvSyncServerNotification(const char* parameterText, const char* name, const char* remoteId, char* result,
                              uint32_t* length);
