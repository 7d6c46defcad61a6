// The message store: one SQLCipher database "qd_messaging.sql" in the Documents folder, keyed with the messaging
// data vault's item "DbKey" (or, without that vault, the default key vault's key), brought to the schema of
// StoreSchema.h by OpenDb.
//
// Invariants:
//   1. Every use of the connection, of the statement slots of every store file and of the flags below happens
//      while DbCriticalSection() is held; the internal functions assert it.
//   2. MsgDb() is null (closed) or an open, keyed connection whose schema is at kRequiredDbVersion or above.
//   3. "db.lock" exists only while an upgrade runs, after a crash during one, or after opening gave up; a store
//      found with it is re-created, after the old file has been copied aside.
//   4. Each schema version's steps run in one transaction together with the version they reach, so a file is
//      always at a whole version.
//
//   Closed --OpenDb ok--> Open --CloseDb--> Closed
//   Closed --OpenDb, 4 failed upgrades--> Failed (every OpenDb fails until the process ends)
//
// Results: 0 success, -1 failure, -100 no database key, -500 no memory (text binding).
#pragma once

#include <cstdint>
#include <string>

#include "messaging/common/CriticalSection.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

inline constexpr ETINT32 kStoreSuccess = 0;
inline constexpr ETINT32 kStoreFailure = -1;
inline constexpr ETINT32 kStoreNoSuchRow = -3;
inline constexpr ETINT32 kStoreNoKey = -100;
inline constexpr ETINT32 kStoreNoMemory = -500;

inline constexpr const char* kMessageStoreFileName = "qd_messaging.sql";
inline constexpr const char* kUpdateLockFileName = "db.lock";
inline constexpr const char* kDbKeyItemName = "DbKey";
inline constexpr int kMaxOpenAttempts = 4;   // upgrades tried (re-creating in between) before giving up
inline constexpr size_t kNewDbKeyLength = 16;  // bytes of a database key made by the store

// The recursive critical section "DBLOCK" that serialises all store work (made on first use).
CriticalSection& DbCriticalSection();
// The open connection or null. Only under the lock.
sqlite3* MsgDb();

// Opens, keys and upgrades the store unless it is open. The caller holds the lock. 0, -1 or -100.
[[nodiscard]] ETINT32 OpenDb();
// Takes the lock and opens the store. The result of OpenDb.
ETINT32 PrepareMsgDbToStartEngine();
// Takes the lock, runs every registered statement finalizer and closes the connection.
void CloseDb();

// A store file's function that finalizes its cached statements and empties their slots; CloseDb runs every one,
// in the order of registration. Registering one function twice keeps one entry.
using StoreStatementFinalizer = void (*)();
void RegisterStoreStatementFinalizer(StoreStatementFinalizer finalizer);
// Registers Finalizer once for the life of the process, however often it is called.
template <void (*Finalizer)()>
void RegisterStoreStatementFinalizerOnce() {
    static const bool registered = (RegisterStoreStatementFinalizer(Finalizer), true);
    (void)registered;
}

// The version stored in the file; 1 when "systemsetup" cannot be queried, -1 when it has no row or fails.
ETINT32 GetDbVersion();
// Writes kRequiredDbVersion. 0 or -1.
ETINT32 SetDbVersion();
// Takes the lock, opens the store and writes PinCode. 0 or -1.
ETINT32 SetPinCode(const char* pinCode);
// Writes NeedsRefresh on the open connection. 0 or -1.
ETINT32 MarkDatabaseForRefresh(bool mark);
ETINT32 ThreadSafeMarkDatabaseForRefresh(bool mark);
void SetDirectoryFlag(bool needsWipe);
void MarkDirectoryForWipe();
void MarkDirectoryWiped();
// NeedsWipe, 0 on any failure.
ETINT32 DoesNeedDirectoryWipe();

// The update-lock file. LockUpdate creates it (false when it exists or cannot be made).
bool LockUpdate();
bool IsLockUpdateFileFound();
ETINT32 UnlockUpdate();

// Brings the open connection's schema to kRequiredDbVersion and decides the refresh mark. True when usable.
// On false, *reason (when given) says why, for the re-creation line.
bool UpgradeDb(bool fileExisted, std::string* reason = nullptr);
// Moves a store left in the Caches folder (and its "WLData" folder) to the Documents folder. 0 or the failing
// rename's result.
ETINT32 UpgradeCachesDirToDocumentsDir();
// Clears the PIN code, closes the store and deletes its file; ends the process with status 0 when asked.
void WipeMessagingDatabase(bool clearMailDatastores, bool exitProcess);

// The path of the store file (Documents folder + "/" + kMessageStoreFileName).
std::string MessageStorePath();

// Flags of the open path, for diagnostics and tests.
bool MessageStoreOpenFailed();
// Forgets the failed state and the flags (tests; a new process starts so).
void ResetMessageStoreStateForTesting();
// Tests: with false, stores opened afterwards do not wait for the disk at each commit (SQLite's synchronous = OFF).
// What the process, or a killed child of it, reads back is the same; only a machine's crash could lose commits.
void SetMessageStoreSyncForTesting(bool sync);
