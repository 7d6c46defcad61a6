// CAppLog: the device client's short history of status events and errors, a ring of text entries in the
// application log key store (AppLogKeyStore.h), each also mirrored as one "App Log - <text>" line of the
// messaging log. The log remembers the engine status last given with a status entry (1 connected, 2 not
// connected, 3 disabled) and can report new entries to a notify function.
//
// Keys: "Size" the ring size; "CurPos" the newest entry's position (1..Size, 0 when empty); "EngStat" the last
// engine status; "1".."Size" the entries. All rings of the process share the keys of the one store; each log
// object keeps its own size.
//
// Entry text: "S: " (status) or "E: " (error), the local time as "yyyymmddThhmmss", ",", the code as signed
// decimal, ",", the text (left out when empty): "E: 20240131T080910,20003,Can't open Datastore:9".
//
// Threads: any thread may log; the log's lock is held from reading "CurPos" to writing it back, so two writers get
// distinct positions. A notify function runs on the writing thread while that lock is held: it must not write to
// the same log.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "messaging/common/MessagingTypes.h"
#include "messaging/device/AppLogKeyStore.h"

// Called with the position, the entry kind (1 status, 2 error), the code and the time of a new entry.
using AppLogNotifyFunc = void (*)(ETUINT32 position, int kind, ETUINT32 code, long long secondsSince1970);

inline constexpr const char* kAppLogKeySize = "Size";
inline constexpr const char* kAppLogKeyCurPos = "CurPos";
inline constexpr const char* kAppLogKeyEngStat = "EngStat";

class CAppLog {
  public:
    enum EntryKind : int { kStatus = 1, kError = 2 };

    // An entry split back into its parts.
    struct Entry {
        EntryKind kind = kStatus;
        std::tm time{};  // local time, as written
        ETUINT32 code = 0;
    };

    // store: where the ring lives; null for the process's store (AppLogKeyStore::shared()) at Init.
    explicit CAppLog(std::shared_ptr<AppLogKeyStore> store = nullptr);
    ~CAppLog();
    CAppLog(const CAppLog&) = delete;
    CAppLog& operator=(const CAppLog&) = delete;

    // A size of 0 fails; an initialised log stays as it is and answers true. A stored "Size" that differs is
    // rewritten; a smaller new size empties the store first. With a notify function, changes of "CurPos" are
    // registered with the store; false (the log staying uninitialised) when the store cannot report them.
    bool Init(ETUINT32 size, AppLogNotifyFunc notify);
    // Forgets the notify function (no further reports) and clears the initialised flag.
    void Uninit();
    // Stores a non-zero engine status that differs from the log's (and writes it to "EngStat"), then writes an
    // "S: " entry. False when the log is not initialised or the entry could not be kept.
    bool LogStatus(ETUINT32 code, const TCHAR* text, ETUINT32 engineStatus);
    // Writes an "E: " entry. False when the log is not initialised or the entry could not be kept.
    bool LogError(ETUINT32 code, const TCHAR* text);

    // The position after `position` in a ring of `size`: 0 gives 1, the last wraps to 1.
    static ETUINT32 GetNextPos(ETUINT32 position, ETUINT32 size);
    // Reports the entries up to the new newest position (at most three per call) to the notify function.
    void Notify(ETUINT32 position);

    // The entry text for the given parts.
    static std::string FormatEntry(EntryKind kind, const std::tm& localTime, ETUINT32 code, const TCHAR* text);
    // The parts of an entry text; nullopt for any other shape.
    static std::optional<Entry> SplitEntry(const std::string& text);

    ETUINT32 EngineStatus() const;
    ETUINT32 Size() const;
    bool IsInitialized() const;

  private:
    bool writeEntry(EntryKind kind, ETUINT32 code, const TCHAR* text);
    void reset();
    AppLogKeyStore& store();

    mutable std::mutex mutex_;
    std::shared_ptr<AppLogKeyStore> store_;        // guarded by mutex_
    bool initialized_ = false;                     // guarded by mutex_
    AppLogNotifyFunc notify_ = nullptr;            // guarded by mutex_ and notifyMutex_ (both to write)
    ETUINT32 size_ = 0;                            // guarded by mutex_
    ETUINT32 engineStatus_ = 0;                    // guarded by mutex_
    std::mutex notifyMutex_;                       // taken after mutex_ when both are held
    ETUINT32 nextNotify_ = 0;                      // guarded by notifyMutex_; 0: none reported yet
    std::shared_ptr<AppLogKeyStore> notifyStore_;  // guarded by notifyMutex_: the store and size Notify reads
    ETUINT32 notifySize_ = 0;                      // guarded by notifyMutex_
};
