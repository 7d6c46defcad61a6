/*
 * Keeps log entries in one SQLite table and hands them back as items, dictionaries or numbers. The
 * public operations on the table take the store's lock, stop if there is no connection, run a
 * statement and turn its result code into their answer. Statements for inserting and reading stay
 * prepared between calls: a finished run resets them, a failed one finalizes them so that the next
 * call prepares afresh. Purging and clearing use statements that live for one call. The one shared
 * store sits behind a separate class-wide lock, taken before the store's own when getInstance()
 * opens it.
 */
#include "objectlayer/trace/AppLog.h"

#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <set>
#include <string_view>

#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// AUTOINCREMENT makes SQLite remember the highest number given out in a table of its own, which
// deleting rows from applogs does not touch. After entries 1, 2 and 3 are deleted, the next one is
// 4. readItem() relies on this column order.
constexpr char kCreateSql[] =
    "CREATE TABLE applogs (LogId INTEGER PRIMARY KEY AUTOINCREMENT, LogType INTEGER, LogCode INTEGER, LogMsg TEXT, "
    "LogTime DOUBLE)";
constexpr char kInsertSql[] = "INSERT INTO applogs (LogType, LogCode, LogMsg, LogTime)\tVALUES(?, ?, ?, ?)";
constexpr char kSingleSql[] = "SELECT * FROM applogs WHERE LogId = ?";
// Entries with an equal LogTime come in no defined order, since nothing else is sorted on.
constexpr char kAllSql[] = "SELECT * FROM applogs ORDER BY LogTime DESC";
constexpr char kIdListSql[] = "SELECT LogId FROM applogs ORDER BY LogTime DESC";
constexpr char kCountSql[] = "SELECT COUNT(1) FROM applogs\r\n";
constexpr char kPurgeSql[] = "DELETE FROM applogs WHERE LogTime<?";
constexpr char kDeleteAllSql[] = "DELETE FROM applogs\r\n";

constexpr int64_t kSecondsPerDay = 86400;

// The console log of the store.
template <typename... Args>
void consoleLog(std::u16string_view format, const Args&... args) {
    // The text is formatted first and passed on as an argument, so a percent sign in it, for
    // instance from a path, is not taken as a format specifier again.
    MBO_LOG(2, u"%@", platform::format(format, args...));
}

// Two locks, because the clock is read while a store's own lock is held and has nothing to do with
// the lifetime of the instance.
struct ClassState {
    std::mutex monitor;
    std::shared_ptr<AppLog> instance;  // guarded by monitor
    std::mutex clockMutex;
    std::function<platform::Date()> clock;  // guarded by clockMutex
};

// A function-local static is built on first use, under the language's own guard, so callers do not
// depend on the initialisation order of globals.
ClassState& classState() {
    static ClassState state;
    return state;
}

// The clock is copied under the lock and called after it is released; a clock that itself calls
// setClockForTesting() would otherwise block on this non-recursive mutex.
platform::Date now() {
    std::function<platform::Date()> clock;
    {
        std::lock_guard<std::mutex> lock(classState().clockMutex);
        clock = classState().clock;
    }
    return clock ? clock() : platform::Date::now();
}

// A statement prepared for one call only.
class OneShot {
  public:
    // Finalizing a null statement does nothing, so a failed prepare needs no separate path.
    ~OneShot() { sqlite3_finalize(statement_); }
    sqlite3_stmt** out() { return &statement_; }
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// Clearing the pointer is what makes prepareKept() prepare again, and what lets close() run more
// than once.
void AppLog::KeptStatement::finalize() {
    if (statement) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

// open() runs under the class lock, so no other caller receives the store before its first opening
// attempt has ended. The result is not kept: after a failure the same closed instance is returned
// until someone calls open() on it or releases it.
std::shared_ptr<AppLog> AppLog::getInstance() {
    auto& state = classState();
    std::lock_guard<std::mutex> lock(state.monitor);
    if (!state.instance) {
        state.instance = std::make_shared<AppLog>();
        state.instance->open();
    }
    return state.instance;
}

// The instance is taken out under the class lock but closed outside it, so waiting for a running
// store operation does not block getInstance(). Callers that still hold the old pointer keep a
// valid object, but its calls then fail as on a closed store.
void AppLog::releaseInstance() {
    std::shared_ptr<AppLog> released;
    {
        auto& state = classState();
        std::lock_guard<std::mutex> lock(state.monitor);
        released.swap(state.instance);
    }
    if (released)
        released->close();
}

void AppLog::setClockForTesting(std::function<platform::Date()> clock) {
    std::lock_guard<std::mutex> lock(classState().clockMutex);
    classState().clock = std::move(clock);
}

AppLog::AppLog() = default;

AppLog::~AppLog() {
    close();
}

bool AppLog::isOpen() const {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    return db_ != nullptr;
}

// Called by open() on a file that was already there. True means the table has exactly the five
// expected column names; their types and order are not compared. emptyDatabase becomes true only
// when the schema was read to its end and listed nothing, so an unreadable file is never reported
// as empty.
bool AppLog::hasExpectedSchema(bool* emptyDatabase) {
    *emptyDatabase = false;
    // Both statements here end with the function, before open() may close the connection;
    // sqlite3_close() refuses while statements remain.
    OneShot tables;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master", -1, tables.out(), nullptr) != SQLITE_OK)
        return false;
    bool anyTable = false;
    bool hasAppLogs = false;
    int rc;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
        // sqlite_master also lists indexes, views and triggers, so a file holding any of these
        // counts as not empty.
        anyTable = true;
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0));
        if (name && std::string_view(name) == "applogs")
            hasAppLogs = true;
    }
    if (rc != SQLITE_DONE)
        return false;  // not a database, or unreadable
    if (!hasAppLogs) {
        *emptyDatabase = !anyTable;
        return false;
    }

    OneShot columns;
    if (sqlite3_prepare_v2(db_, "PRAGMA table_info(applogs)", -1, columns.out(), nullptr) != SQLITE_OK)
        return false;
    std::set<std::string> found;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        // Column 1 of a table_info row is the column's name; column 0 is its position.
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
        if (name)
            found.insert(name);
    }
    const std::set<std::string> expected = {"LogId", "LogType", "LogCode", "LogMsg", "LogTime"};
    return rc == SQLITE_DONE && found == expected;
}

// Calling it on an open store changes nothing and answers true. On each failure path db_ goes back
// to null, which is the sign of a closed store for all other methods.
bool AppLog::open() {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    if (db_)
        return true;

    const std::filesystem::path path = platform::ApplicationHome::documents() / kFileName;
    std::error_code ignored;
    // Asked before the connection is opened, because opening may create the file and the answer
    // would then always be yes.
    const bool existed = std::filesystem::exists(path, ignored);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        consoleLog(u"Failed to open AppLog database");
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // too.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }

    bool needsTable = !existed;
    if (existed) {
        // An existing file is used only when it holds our table, or nothing at all yet; anything else is someone
        // else's data and stays untouched.
        bool emptyDatabase = false;
        if (!hasExpectedSchema(&emptyDatabase)) {
            if (!emptyDatabase) {
                consoleLog(u"AppLog database has an unexpected schema: %s", path.c_str());
                sqlite3_close(db_);
                db_ = nullptr;
                return false;
            }
            needsTable = true;
        }
    }
    if (needsTable && sqlite3_exec(db_, kCreateSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        consoleLog(u"Unable to create applogs table in AppLog database");
        sqlite3_close(db_);
        db_ = nullptr;
        // Only a file that was missing before this call is removed, so the next attempt again
        // starts without one. A file that was already there stays.
        if (!existed)
            std::filesystem::remove(path, ignored);
        return false;
    }
    return true;
}

// The kept statements go first: with one of them left, sqlite3_close() would answer busy and leave
// the connection open while db_ is cleared.
void AppLog::close() {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    idList_.finalize();
    single_.finalize();
    all_.finalize();
    insert_.finalize();
    count_.finalize();
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool AppLog::checkOpen() const {
    if (db_)
        return true;
    consoleLog(u"AppLog database not opened");
    return false;
}

// The caller must hold the lock and have checked db_. A statement that is already there is reused
// as it stands, so each user has to reset it after a finished run or finalize it after an error.
bool AppLog::prepareKept(KeptStatement& kept, const char* sql, int* resultCode) {
    *resultCode = SQLITE_OK;
    if (kept.statement)
        return true;
    *resultCode = sqlite3_prepare_v2(db_, sql, -1, &kept.statement, nullptr);
    if (*resultCode != SQLITE_OK) {
        kept.finalize();
        return false;
    }
    return true;
}

// The steps share one result code: each bind runs only if the one before gave SQLITE_OK, and only
// a completed step gives SQLITE_DONE. The single test against SQLITE_DONE therefore catches a
// failed bind as well as a failed step.
bool AppLog::logMessage(const std::optional<std::u16string>& message, int32_t code, int32_t type) {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    int rc = SQLITE_MISUSE;
    // A closed store fails here, as a failed prepare, instead of handing SQLite a closed connection.
    if (!db_ || !prepareKept(insert_, kInsertSql, &rc)) {
        consoleLog(u"Error in inserting log status into applogs table - sqlite3_prepare_v2 error: %d", rc);
        return false;
    }

    // Read once, so that the stored row and the announced item carry the same time.
    const platform::Date time = now();
    // The store is a log: what it keeps, and announces, is the message with its secrets masked.
    const std::optional<std::u16string> redacted =
        message ? std::optional<std::u16string>(platform::redact(*message)) : std::nullopt;
    const std::string utf8 = redacted ? platform::u8(*redacted) : std::string();
    sqlite3_stmt* statement = insert_.statement;
    rc = sqlite3_bind_int(statement, 1, type);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_int(statement, 2, code);
    if (rc == SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the kept statement
        // outlives the local string.
        rc = redacted ? sqlite3_bind_text(statement, 3, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
                      : sqlite3_bind_null(statement, 3);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_double(statement, 4, time.timeIntervalSince1970());
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            sqlite3_reset(statement);
    }
    if (rc != SQLITE_DONE) {
        consoleLog(u"Error in inserting log item into applogs table - sqlite3_step error: %d", rc);
        insert_.finalize();
        return false;
    }

    // The row id is the LogId, as that column is the INTEGER PRIMARY KEY. It belongs to the
    // connection's latest insert, so it must be read before the lock is released.
    const int32_t logId = static_cast<int32_t>(sqlite3_last_insert_rowid(db_));
    auto item = std::make_shared<AppLogItem>(logId, type, code, redacted.value_or(u""), time);
    platform::NotificationCenter::defaultCenter().enqueueWhenIdle(
        platform::Notification{std::u16string(kNotificationName), item->toDictionary(), nullptr});
    return true;
}

std::shared_ptr<AppLogItem> AppLog::readItem(sqlite3_stmt* statement) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
    return AppLogItem::initAppLogItemWithContent(sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1),
                                                 sqlite3_column_int(statement, 2), text,
                                                 sqlite3_column_double(statement, 4));
}

std::shared_ptr<AppLogItem> AppLog::getLog(int32_t logId) {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    if (!checkOpen())
        return nullptr;
    int rc;
    if (!prepareKept(single_, kSingleSql, &rc)) {
        consoleLog(u"Error in getting log from applogs table for LogId: %ld , sqlite3_prepare_v2 error: %d",
                   static_cast<long>(logId), rc);
        return nullptr;
    }
    rc = sqlite3_bind_int64(single_.statement, 1, logId);
    if (rc != SQLITE_OK) {
        consoleLog(u"Error in getting log from applogs table for LogId: %ld , sqlite3_bind_int error: %d",
                   static_cast<long>(logId), rc);
        single_.finalize();
        return nullptr;
    }
    rc = sqlite3_step(single_.statement);
    if (rc == SQLITE_ROW) {
        // The item is built before the reset, which ends the life of the column text that
        // readItem() points to.
        auto item = readItem(single_.statement);
        sqlite3_reset(single_.statement);
        return item;
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(single_.statement);
        return nullptr;
    }
    consoleLog(u"Error in getting log from applogs table - sqlite3_step error: %d", rc);
    single_.finalize();
    return nullptr;
}

// Shared by the item list and the number list; the caller chooses the kept statement, its SQL and
// the error texts, each with one %d for the result code.
std::shared_ptr<ZYRArrayList> AppLog::readAll(KeptStatement& kept, const char* sql, bool idsOnly,
                                              const char* prepareError, const char* stepError) {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    if (!checkOpen())
        return nullptr;
    int rc;
    if (!prepareKept(kept, sql, &rc)) {
        consoleLog(platform::u16(prepareError), rc);
        return nullptr;
    }
    // Takes the re-entrant lock a second time. Both 0 for an empty table and -1 for a failed count
    // end in nullptr; otherwise the count sets the list's starting capacity.
    const int32_t count = getLogCount();
    if (count <= 0)
        return nullptr;
    auto list = ZYRArrayList::listWithCapacity(count);
    while ((rc = sqlite3_step(kept.statement)) == SQLITE_ROW) {
        if (idsOnly)
            list->addObject(platform::NumberBox::fromInt32(sqlite3_column_int(kept.statement, 0)));
        else
            list->addObject(readItem(kept.statement));
    }
    if (rc != SQLITE_DONE) {
        consoleLog(platform::u16(stepError), rc);
        // Rows read before the error are dropped with the list, so a caller gets the full result
        // or nothing.
        kept.finalize();
        return nullptr;
    }
    sqlite3_reset(kept.statement);
    return list;
}

std::shared_ptr<ZYRArrayList> AppLog::getAllLogItems() {
    return readAll(all_, kAllSql, false, "Error in gettings all logs from applogs table - sqlite3_prepare_v2 error: %d",
                   "Error in gettings all logs from applogs table - sqlite3_step error: %d");
}

std::shared_ptr<ZYRArrayList> AppLog::populateLogs() {
    return readAll(idList_, kIdListSql, true,
                   "Unable to populate logs from applogs table - sqlite3_prepare_v2 error: %d",
                   "Unable to populate logs from applogs table - sqlite3_step error: %d");
}

std::shared_ptr<ZYRArrayList> AppLog::getAllLogItemsAsDictionaries() {
    auto out = ZYRArrayList::getInstance();
    if (auto items = getAllLogItems()) {
        for (int32_t i = 0; i < items->size(); ++i)
            out->addObject(std::static_pointer_cast<AppLogItem>(items->objectAtIndex(i))->toDictionary());
    }
    return out;
}

int32_t AppLog::getLogCount() {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    if (!checkOpen())
        return -1;
    int rc;
    if (!prepareKept(count_, kCountSql, &rc)) {
        consoleLog(u"Unable to get log count from applogs table - sqlite3_prepare_v2 error: %d", rc);
        return -1;
    }
    rc = sqlite3_step(count_.statement);
    if (rc == SQLITE_ROW) {
        // COUNT yields one row even for an empty table, so zero entries normally arrive here as
        // the value 0.
        const int32_t count = sqlite3_column_int(count_.statement, 0);
        sqlite3_reset(count_.statement);
        return count;
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(count_.statement);
        return 0;
    }
    consoleLog(u"Unable to get log count from applogs table - sqlite3_step error: %d", rc);
    count_.finalize();
    return -1;
}

bool AppLog::purgeLogs(int32_t days) {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    if (!checkOpen())
        return false;
    OneShot purge;
    int rc = sqlite3_prepare_v2(db_, kPurgeSql, -1, purge.out(), nullptr);
    if (rc != SQLITE_OK) {
        consoleLog(u"Unable to purge logs items in applogs table - sqlite3_prepare_v2 error: %d", rc);
        return false;
    }
    // In 64 bits: days * 86,400 leaves the 32-bit range beyond 24,855 days.
    const double cutoff =
        now().timeIntervalSince1970() - static_cast<double>(static_cast<int64_t>(days) * kSecondsPerDay);
    // With 7 days, 604,800 seconds are taken off: if now is 1,000,000, the cut-off is 395,200. An
    // entry at 395,199.5 goes and one at 395,200 stays, since the SQL compares with a strict
    // less-than.
    rc = sqlite3_bind_double(purge.get(), 1, cutoff);
    if (rc != SQLITE_OK) {
        consoleLog(u"Unable to purge logs items in applogs table - sqlite3_bind_int error: %d", rc);
        return false;
    }
    rc = sqlite3_step(purge.get());
    if (rc != SQLITE_DONE) {
        consoleLog(u"Unable to purge log items in applogs table - sqlite3_step: %d", rc);
        return false;
    }
    return true;
}

// Removes the rows but keeps the table, so the kept statements remain usable afterwards.
bool AppLog::deleteAllLogs() {
    std::lock_guard<std::recursive_mutex> lock(monitor_);
    if (!checkOpen())
        return false;
    OneShot deleteAll;
    int rc = sqlite3_prepare_v2(db_, kDeleteAllSql, -1, deleteAll.out(), nullptr);
    if (rc != SQLITE_OK) {
        consoleLog(u"Unable to delete  all log items in applogs table - sqlite3_prepare_v2 error: %d", rc);
        return false;
    }
    rc = sqlite3_step(deleteAll.get());
    if (rc != SQLITE_DONE) {
        consoleLog(u"Unable to delete  all log items in applogs table - sqlite3_step error: %d", rc);
        return false;
    }
    return true;
}

}  // namespace objectlayer
