// CqdCALog: the messaging log, one text file ("qdcaLog.txt" in the client's data folder) of time-stamped lines,
// moved to "<name>.bak" (replacing an older one) when it grows past its size limit. The process-wide log is made
// once by InitGlobalLog; until then, and after ShutdownGlobalLog, the writers write nothing.
//
// A line is written when the log is enabled, the text is not empty and its level is not above the configured one
// (1 is the most important and is always at or below it). Any thread may call; one lock guards the file.
#pragma once

#include <cstdio>
#include <string>

#include "messaging/common/CqdBinary.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"
#include "platform/dispatch/Mutex.h"

// The messaging client's data folder: the Documents folder followed by "/WLData". 0.
ETINT32 GetQdDataDirectory(ECString& out);

class CqdCALog {
  public:
    enum eQDCALogLevel : UI32 { eLevel1 = 1, eLevel2 = 2, eLevel3 = 3, eLevel4 = 4, eLevel5 = 5 };
    static constexpr const TCHAR* kFileName = "qdcaLog.txt";
    static constexpr UI32 kDefaultMaxSizeKB = 512;  // before the file moves to its backup
    static constexpr size_t kReadChunk = 10240;     // bytes per read of Read

    // The log on `path` (its folder is made when missing).
    explicit CqdCALog(std::string path);
    ~CqdCALog();
    CqdCALog(const CqdCALog&) = delete;
    CqdCALog& operator=(const CqdCALog&) = delete;

    // Makes the process-wide log on kFileName in the data folder, once.
    static void InitGlobalLog();
    // The process-wide log, or null. A log once returned stays a valid object until the process ends: another
    // thread may still be writing through it when ShutdownGlobalLog runs.
    static CqdCALog* global();
    // Closes and forgets the process-wide log (the end of the library, and tests): it writes nothing more, and a
    // later InitGlobalLog makes a new one.
    static void ShutdownGlobalLog();

    // "HH:MM:SS.uuuuuu, T<thread>, <text>". Whether a line was written.
    bool Write(const TCHAR* text, eQDCALogLevel level);
    // "HH:MM:SS.uuuuuu, T<thread>, <code>, <native> <text>" (without the text when it is empty).
    bool WriteRequest(long code, long nativeCode, const TCHAR* text, eQDCALogLevel level);
    void SetLogLevel(eQDCALogLevel level);
    void SetMaxSizeKB(UI32 kilobytes);
    void SetEnabled(bool enabled);
    // Appends the bytes of the file `name` of the data folder to a new memory stream of `out`. False (and a log
    // line) when it cannot be opened. The flag does not change the file read.
    bool Read(CqdBinary& out, bool backup, const TCHAR* name);
    const std::string& path() const { return path_; }

  private:
    bool writeLine(const std::string& body, eQDCALogLevel level);
    void rotateIfFullLocked() KOLVAET_REQUIRES(mutex_);

    const std::string path_;
    platform::Mutex mutex_;
    std::FILE* file_ KOLVAET_GUARDED_BY(mutex_) = nullptr;
    UI32 level_ KOLVAET_GUARDED_BY(mutex_) = eLevel1;
    UI32 maxSizeKB_ KOLVAET_GUARDED_BY(mutex_) = kDefaultMaxSizeKB;
    bool enabled_ KOLVAET_GUARDED_BY(mutex_) = true;
};

// One line of the messaging log through the process-wide log; false when it does not exist or the line is not
// written. Never throws.
bool QdLog(const TCHAR* text, UI32 level);
// The same with a printf-style text of at most 1023 bytes (longer lines are cut); nothing is formatted when the
// process-wide log does not exist.
bool QdLogf(UI32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
