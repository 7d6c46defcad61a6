// CAppLog: the device client's status and error history. Each entry is mirrored as one "App Log - <text>" line of
// the messaging log; the ring's key store keeps nothing on this platform, so the entries live only there. The
// log also remembers the engine status last given with a status entry (1 connected, 2 not connected, 3 disabled).
//
// Threads: any thread may log; one lock serialises the entries.
#pragma once

#include <mutex>

#include "messaging/common/MessagingTypes.h"

// Called with the position, the entry kind (1 status, 2 error), the code and the time of a new entry.
using AppLogNotifyFunc = void (*)(ETUINT32 position, int kind, ETUINT32 code, long long secondsSince1970);

class CAppLog {
  public:
    enum EntryKind : int { kStatus = 1, kError = 2 };

    // A size of 0 fails; an initialised log stays as it is and answers true.
    bool Init(ETUINT32 size, AppLogNotifyFunc notify);
    void Uninit();
    // Stores a non-zero engine status that differs from the stored one, then writes an "S: " entry. False when
    // the log is not initialised.
    bool LogStatus(ETUINT32 code, const TCHAR* text, ETUINT32 engineStatus);
    // Writes an "E: " entry. False when the log is not initialised.
    bool LogError(ETUINT32 code, const TCHAR* text);

    ETUINT32 EngineStatus() const;
    ETUINT32 Size() const;
    bool IsInitialized() const;

  private:
    bool writeEntry(EntryKind kind, ETUINT32 code, const TCHAR* text);

    mutable std::mutex mutex_;
    bool initialized_ = false;              // guarded by mutex_
    AppLogNotifyFunc notify_ = nullptr;     // guarded by mutex_
    ETUINT32 size_ = 0;                     // guarded by mutex_
    ETUINT32 engineStatus_ = 0;             // guarded by mutex_
};
