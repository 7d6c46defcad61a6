// AppLog: the process-wide application log store, numbered entries (type, code, message, time) in the SQLite
// (SQLCipher) database "appdb.sqlite3" of the application's documents folder, table applogs:
//
//     CREATE TABLE applogs (LogId INTEGER PRIMARY KEY AUTOINCREMENT, LogType INTEGER, LogCode INTEGER,
//                           LogMsg TEXT, LogTime DOUBLE)
//
// LogTime is seconds since 1970 (UTC). Entry numbers are never reused, also after deleteAllLogs(). Reads return
// entries newest first. Every stored entry is announced with the notification "App_Log_Notification", whose object
// is the entry's dictionary (AppLogItem::toDictionary), delivered on the main thread when its queue is idle.
//
// Failures are reported only through the console log (MBOLogger, level 2) and the result: false, nullptr or -1;
// nothing is thrown. A closed store answers every call with its error. An existing file is checked before use:
// a database without the applogs table, or with other columns, is refused ("AppLog database has an unexpected
// schema") and left as it is, so nothing of it is lost; an empty file gets the table.
//
// Threads: any thread. getInstance() and releaseInstance() share the class's lock; every instance operation runs
// under the store's re-entrant lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "objectlayer/trace/AppLogItem.h"
#include "objectlayer/util/ZYRArrayList.h"

struct sqlite3;
struct sqlite3_stmt;

namespace objectlayer {

class AppLog {
  public:
    static constexpr char16_t kNotificationName[] = u"App_Log_Notification";
    static constexpr char kFileName[] = "appdb.sqlite3";

    // The store, made and opened on the first call (returned also when opening failed).
    static std::shared_ptr<AppLog> getInstance();
    // Closes and drops the store; the next getInstance() makes a new one.
    static void releaseInstance();

    AppLog();
    ~AppLog();
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    // Opens the database (creating file and table when the file is missing); true when it is open.
    bool open();
    // Finalizes the kept statements and closes the database; open() may be called again.
    void close();
    bool isOpen() const;

    // Stores an entry (nullopt: SQL NULL, read back as the empty text) and announces it; true when stored. The
    // message is kept and announced with its secrets masked (platform::redact()).
    bool logMessage(const std::optional<std::u16string>& message, int32_t code, int32_t type);
    // The entry with the number, or nullptr.
    std::shared_ptr<AppLogItem> getLog(int32_t logId);
    // AppLogItem objects, newest first; nullptr when there are none or on failure.
    std::shared_ptr<ZYRArrayList> getAllLogItems();
    // Their dictionaries, newest first; an empty list when getAllLogItems() gives nullptr.
    std::shared_ptr<ZYRArrayList> getAllLogItemsAsDictionaries();
    // The entry numbers (Int32 boxes), newest first; nullptr when there are none or on failure.
    std::shared_ptr<ZYRArrayList> populateLogs();
    // The number of entries; -1 on failure.
    int32_t getLogCount();
    // Deletes the entries older than now minus the days (computed in 64 bits); entries exactly at the cut-off stay.
    // 0 deletes everything older than now; negative days reach into the future. True when the purge ran.
    bool purgeLogs(int32_t days);
    // Deletes every entry; numbering goes on. True when it ran.
    bool deleteAllLogs();

    // Tests: the clock that stamps entries and sets the purge cut-off (an empty function restores the system
    // clock).
    static void setClockForTesting(std::function<platform::Date()> clock);

  private:
    // A prepared statement kept between calls; absent until first use and after a failure.
    struct KeptStatement {
        sqlite3_stmt* statement = nullptr;
        void finalize();
    };

    bool checkOpen() const;
    bool prepareKept(KeptStatement& kept, const char* sql, int* resultCode);
    bool hasExpectedSchema(bool* emptyDatabase);
    std::shared_ptr<AppLogItem> readItem(sqlite3_stmt* statement) const;
    std::shared_ptr<ZYRArrayList> readAll(KeptStatement& kept, const char* sql, bool idsOnly, const char* prepareError,
                                          const char* stepError);

    mutable std::recursive_mutex monitor_;
    sqlite3* db_ = nullptr;  // guarded by monitor_
    KeptStatement idList_;   // guarded by monitor_ (the five below too)
    KeptStatement single_;
    KeptStatement all_;
    KeptStatement insert_;
    KeptStatement count_;
};

}  // namespace objectlayer
