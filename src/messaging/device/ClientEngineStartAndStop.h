// The device client's entry points for the messaging engine thread of the front end: start, wake-up, clean-up,
// the data-folder wipe that the stop runs, and the PIM change notification.
//
// Threads: StartClientEngine, NotifyDeviceWokeUp and CleanupClientEngine run on the engine thread; CheckForWipe
// and CloseMessageStoreUnlessKeptOpen on the thread that stops the engine, after the engine thread has ended.
#pragma once

#include "messaging/common/MessagingTypes.h"

// File patterns of the data folder that a wipe removes, and the queue folder it removes with its contents.
inline constexpr const char* kWipeFilePatterns[] = {"QDCAReq*", "QDCAResp*", "qddo*", "wlset*"};
inline constexpr const char* kDataFolderName = "/WLData";
inline constexpr const char* kQueueFolderName = "/QdcaQ";
// The mail datastore, whose changes reach the change-event callback.
inline constexpr I32 kMailDatastoreType = 4;

// Runs the messaging layer's one-time set-up and initialises and starts the device client: 0, or -1 when the
// device client could not be initialised.
I32 StartClientEngine();
// Tells the device client that the device woke up. 0.
I32 NotifyDeviceWokeUp();
// Uninitialises the device client. 0.
I32 CleanupClientEngine();
// When the message store marks a wipe as pending: removes the request, response, data-object and settings files
// of the data folder and its queue folder, then marks the wipe done. Without a Documents folder nothing is wiped
// and the mark stays.
void CheckForWipe();
// The close that belongs to an engine stop: closes the message store when the device client's close flag is set;
// when the flag is clear (a restart asked by the settings exchange), sets it and leaves the store open.
void CloseMessageStoreUnlessKeptOpen();

// A change of mail row `row` goes to the change-event callback as (2, kind, -1, -1, row); other datastores report
// nothing. 0.
I32 NotifyPimChange(I32 datastoreType, I32 row, UI32 kind);

using ChangeEventCallback = void (*)(UI32, UI32, I32, I32, I32);
// The process-wide change-event slot (empty at start; nothing in this system fills it).
void SetChangeEventCallback(ChangeEventCallback callback);
void CallChangeEventCallback(UI32 a, UI32 b, I32 c, I32 d, I32 e);
