/*
 * Exercises the application log store on a real SQLite file: the table it creates, entry order,
 * purging, deletion, redaction, and what it answers when closed or when the file cannot be used. A
 * fixture gives each store test a private home folder, a clock the test can move and a list that
 * captures the logger's lines. Tests write through the store's shared instance, then check either
 * what it reads back or the raw rows, using separate SQLite connections. Teardown releases the
 * instance so that the next test opens its own file. The last two tests need no store and cover
 * the item-to-dictionary conversion and the key-value bridge.
 */
#include "objectlayer/trace/AppLog.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <fstream>
#include <sstream>

#include "objectlayer/trace/AppLogPersist.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/time/DateFormatter.h"

namespace objectlayer {
namespace {

using testing::TempHome;

// The half second is exact in binary, so a stored time can be compared precisely, and it shows
// where a reader cuts the fraction: 1766000000.5 becomes 1766000000.
constexpr double kNow = 1766000000.5;  // seconds since 1970

// The sink and the clock are lambdas that hold a pointer to this fixture, so both must be removed
// before it is destroyed.
class AppLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The current thread is declared the main one, which the delivery test relies on when it
        // checks isMainThread() in its observer.
        platform::MainQueue::setMainThread();
        clock = kNow;
        // The lambda reads the member at each call, so a test moves time simply by assigning to
        // clock.
        AppLog::setClockForTesting([this] { return platform::Date::fromTimeIntervalSince1970(clock); });
        MBOLogger::setSinkForTesting([this](const std::u16string& line) { logged.push_back(platform::u8(line)); });
        dbPath = platform::ApplicationHome::documents() / "appdb.sqlite3";
    }
    void TearDown() override {
        // The store goes first, while the fixture's clock and sink are still in place. Work left
        // on the main queue is then run here, so it can't spill into the next test.
        AppLog::releaseInstance();
        platform::MainQueue::runUntilIdle();
        AppLog::setClockForTesting(nullptr);
        MBOLogger::setSinkForTesting(nullptr);
    }

    // True when the text occurs inside at least one captured line; the match is on a part of the
    // line, so prefixes and suffixes don't matter.
    bool loggedContains(const std::string& text) const {
        for (const auto& line : logged) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // Runs SQL on the store's file through a connection of its own.
    void execute(const std::string& sql) {
        sqlite3* db = nullptr;
        // ASSERT_EQ only leaves this helper, not the calling test; the test goes on after a failed
        // open.
        ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // SQLite fills the error text only on failure, hence the null check before it is streamed.
        // sqlite3_free accepts the null that success leaves behind.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    // Returns the first column of the first row. A failed statement, an empty result and an SQL
    // NULL all give an empty string, so use queryInt to tell NULL rows apart by counting them.
    std::string queryText(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(dbPath.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }
    int64_t queryInt(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(dbPath.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        // The start value -1 marks a failed query or one without rows, so it can't be mistaken for
        // a count of 0.
        int64_t value = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    // Declared first, so the folder exists before the other members are built and is removed only
    // after they are gone.
    TempHome home;
    double clock = kNow;
    std::vector<std::string> logged;
    std::filesystem::path dbPath;
};

TEST_F(AppLogTest, AFreshStoreIsEmpty) {
    auto store = AppLog::getInstance();
    EXPECT_TRUE(store->isOpen());
    EXPECT_TRUE(std::filesystem::exists(dbPath));
    EXPECT_EQ(store->getLogCount(), 0);
    // The two list getters answer null when there are no entries, while the dictionary variant
    // answers an empty array; callers must handle both.
    EXPECT_EQ(store->getAllLogItems(), nullptr);
    EXPECT_EQ(store->populateLogs(), nullptr);
    auto dictionaries = store->getAllLogItemsAsDictionaries();
    ASSERT_TRUE(dictionaries);
    EXPECT_EQ(dictionaries->size(), 0);
    EXPECT_EQ(AppLog::getInstance(), store);
    // sqlite_master keeps the text of the CREATE statement, so this pins column names, types and
    // order, down to the spacing between the columns.
    EXPECT_EQ(queryText("SELECT sql FROM sqlite_master WHERE name='applogs'"),
              "CREATE TABLE applogs (LogId INTEGER PRIMARY KEY AUTOINCREMENT, LogType INTEGER, LogCode INTEGER, "
              "LogMsg TEXT, LogTime DOUBLE)");
}

TEST_F(AppLogTest, AnEntryIsStoredAndAnnouncedOnTheMainQueue) {
    std::vector<platform::Notification> received;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto token =
        center.addObserver(std::u16string(AppLog::kNotificationName), nullptr, [&](const platform::Notification& n) {
            EXPECT_TRUE(platform::MainQueue::isMainThread());
            received.push_back(n);
        });
    auto store = AppLog::getInstance();
    // The write happens on a second thread and is joined before the check, so an empty list
    // afterwards proves that delivery waits for the queue, not that the write is still under way.
    std::thread writer([&] { EXPECT_TRUE(store->logMessage(u"a", 7, 2)); });
    writer.join();
    EXPECT_TRUE(received.empty());  // delivered by the main queue, not the writing thread
    platform::MainQueue::runUntilIdle();
    // The observer refers to the local vector, so it must be removed before the test ends.
    center.removeObserver(token);

    ASSERT_EQ(received.size(), 1u);
    auto dictionary = std::dynamic_pointer_cast<platform::DictionaryBox>(received[0].object);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(received[0].userInfo, nullptr);
    EXPECT_EQ(dictionary->keys(), (std::vector<std::u16string>{u"statusCode", u"message", u"date"}));
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(dictionary->get(u"statusCode"))->int32Value(), 7);
    EXPECT_EQ(platform::describe(dictionary->get(u"message")), u"a");
    // The announcement carries whole seconds, 1766000000, whereas the entry read from the store
    // below keeps the fraction.
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(dictionary->get(u"date"))->int64Value(), 1766000000);

    EXPECT_EQ(store->getLogCount(), 1);
    auto item = store->getLog(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->logId(), 1);
    EXPECT_EQ(item->logType(), 2);
    EXPECT_EQ(item->logCode(), 7);
    EXPECT_EQ(item->logMsg(), u"a");
    EXPECT_DOUBLE_EQ(item->logTime().timeIntervalSince1970(), kNow);

    // An id without a row is an ordinary answer, not an error: null comes back and nothing is
    // logged.
    logged.clear();
    EXPECT_EQ(store->getLog(99), nullptr);
    EXPECT_TRUE(logged.empty());
}

// Ids 1, 2 and 3 get the times +0, +1 and +0.5 s. Newest first is therefore 2, 3, 1, which neither
// ascending nor descending id order would give.
TEST_F(AppLogTest, EntriesComeBackNewestFirstAndAbsentMessagesAsEmptyText) {
    auto store = AppLog::getInstance();
    clock = kNow;
    store->logMessage(u"older", 1, 0);
    clock = kNow + 1;
    store->logMessage(std::nullopt, 2, 0);
    clock = kNow + 0.5;
    store->logMessage(u"Año €", 3, 0);

    auto items = store->getAllLogItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3);
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < items->size(); ++i)
        codes.push_back(std::static_pointer_cast<AppLogItem>(items->objectAtIndex(i))->logCode());
    EXPECT_EQ(codes, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(std::static_pointer_cast<AppLogItem>(items->objectAtIndex(0))->logMsg(), u"");
    EXPECT_EQ(std::static_pointer_cast<AppLogItem>(items->objectAtIndex(1))->logMsg(), u"Año €");
    // The missing message is stored as NULL; it turns into empty text only when the item is read.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM applogs WHERE LogMsg IS NULL"), 1);

    auto ids = store->populateLogs();
    ASSERT_TRUE(ids);
    std::vector<int32_t> idValues;
    for (int32_t i = 0; i < ids->size(); ++i)
        idValues.push_back(std::static_pointer_cast<platform::NumberBox>(ids->objectAtIndex(i))->int32Value());
    EXPECT_EQ(idValues, (std::vector<int32_t>{2, 3, 1}));

    // The third reader must use the same order, so its first dictionary is the entry with code 2.
    auto dictionaries = store->getAllLogItemsAsDictionaries();
    ASSERT_EQ(dictionaries->size(), 3);
    auto first = std::static_pointer_cast<platform::DictionaryBox>(dictionaries->objectAtIndex(0));
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(first->get(u"statusCode"))->int32Value(), 2);
}

TEST_F(AppLogTest, PurgeCutOffIsStrictAndDaysAreCountedIn64Bits) {
    auto store = AppLog::getInstance();
    // With a cut-off at kNow - 86400, entry 1 lies exactly on it and stays, while entry 2 is a
    // millisecond older and goes.
    clock = kNow - 86400;  // exactly one day before "now"
    store->logMessage(u"at the cut-off", 1, 0);
    clock = kNow - 86400 - 0.001;
    store->logMessage(u"just older", 2, 0);
    clock = kNow;
    store->logMessage(u"now", 3, 0);

    EXPECT_TRUE(store->purgeLogs(1));
    EXPECT_EQ(store->getLogCount(), 2);
    EXPECT_EQ(store->getLog(2), nullptr);

    // 30,000 days overflow 32 bits (2,592,000,000 s); the cut-off must lie in the past, not the future.
    EXPECT_TRUE(store->purgeLogs(30000));
    // 2,592,000,000 wrapped to a signed 32-bit number is -1,702,967,296. Subtracting that would
    // put the cut-off in the future and delete both entries, so the unchanged count of 2 rules it
    // out.
    EXPECT_EQ(store->getLogCount(), 2);

    // Zero days puts the cut-off at the current clock. Without the ten-second step the entry
    // written at kNow would lie on it and survive the strict comparison.
    clock = kNow + 10;
    EXPECT_TRUE(store->purgeLogs(0));
    EXPECT_EQ(store->getLogCount(), 0);
}

// AUTOINCREMENT remembers the highest id ever used, so after ids 1 and 2 are deleted the next
// entry gets 3 rather than 1 and an old id never points to a new entry.
TEST_F(AppLogTest, DeleteAllKeepsNumbering) {
    auto store = AppLog::getInstance();
    store->logMessage(u"1", 0, 0);
    store->logMessage(u"2", 0, 0);
    EXPECT_TRUE(store->deleteAllLogs());
    EXPECT_EQ(store->getLogCount(), 0);
    store->logMessage(u"3", 0, 0);
    auto ids = store->populateLogs();
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 1);
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(ids->objectAtIndex(0))->int32Value(), 3);
}

TEST_F(AppLogTest, AClosedStoreReportsErrors) {
    auto store = AppLog::getInstance();
    store->logMessage(u"kept", 0, 0);
    // Closing keeps the object alive, so the calls below reach a store without a database
    // connection.
    store->close();
    logged.clear();
    EXPECT_FALSE(store->logMessage(u"x", 0, 0));
    // 21 is SQLITE_MISUSE, the code SQLite returns when a statement is prepared without a usable
    // connection.
    EXPECT_TRUE(loggedContains("Error in inserting log status into applogs table - sqlite3_prepare_v2 error: 21"));
    // -1 separates a store that can't be read from an empty one, which answers 0.
    EXPECT_EQ(store->getLogCount(), -1);
    EXPECT_EQ(store->getLog(1), nullptr);
    EXPECT_EQ(store->getAllLogItems(), nullptr);
    EXPECT_EQ(store->populateLogs(), nullptr);
    EXPECT_FALSE(store->purgeLogs(1));
    EXPECT_FALSE(store->deleteAllLogs());
    EXPECT_TRUE(loggedContains("AppLog database not opened"));

    // Reopening finds the stored entry again.
    EXPECT_TRUE(store->open());
    EXPECT_EQ(store->getLogCount(), 1);
    // Dropping the instance makes the next getInstance() build a new store, so this count comes
    // from the file and not from memory.
    AppLog::releaseInstance();
    EXPECT_EQ(AppLog::getInstance()->getLogCount(), 1);
}

TEST_F(AppLogTest, AStoreThatCannotBeCreatedStillAnswers) {
    // SQLite can't open a folder as a database, which forces the open to fail without depending on
    // file permissions.
    std::filesystem::create_directories(dbPath);  // a folder where the file should be
    auto store = AppLog::getInstance();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isOpen());
    EXPECT_TRUE(loggedContains("AppLog"));
    EXPECT_FALSE(store->logMessage(u"x", 0, 0));
    EXPECT_EQ(store->getLogCount(), -1);
    EXPECT_FALSE(store->deleteAllLogs());
    // The failed open must not delete or replace what stands at the path.
    EXPECT_TRUE(std::filesystem::is_directory(dbPath));
}

TEST_F(AppLogTest, AForeignDatabaseIsRefusedAndLeftIntact) {
    // The file is a valid database with a table of its own, so opening works and only the schema
    // check can refuse it.
    execute("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');");
    auto store = AppLog::getInstance();
    EXPECT_FALSE(store->isOpen());
    EXPECT_TRUE(loggedContains("AppLog database has an unexpected schema"));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM notes"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name='applogs'"), 0);
    // The refused store is still the shared instance; without releasing it, the next getInstance()
    // would return it and never look at the second file.
    AppLog::releaseInstance();

    // A table of that name with other columns is foreign too.
    std::filesystem::remove(dbPath);
    execute("CREATE TABLE applogs (id INTEGER, text TEXT); INSERT INTO applogs VALUES (1, 'x');");
    EXPECT_FALSE(AppLog::getInstance()->isOpen());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM applogs"), 1);
}

TEST_F(AppLogTest, AFileThatIsNotADatabaseIsLeftAsItIs) {
    const std::string garbage(4096, '\x7f');
    // The temporary stream closes at the end of this statement, so all 4096 bytes are on disk
    // before the store opens the file.
    std::ofstream(dbPath, std::ios::binary) << garbage;
    EXPECT_FALSE(AppLog::getInstance()->isOpen());
    std::ifstream in(dbPath, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Comparing the whole content shows that no header was written and the file was neither cut
    // nor recreated.
    EXPECT_EQ(content.str(), garbage);
}

// To SQLite a file of zero bytes is a valid database without tables, so it is set up like a new
// one instead of being refused as foreign.
TEST_F(AppLogTest, AnEmptyFileGetsTheTable) {
    std::ofstream(dbPath, std::ios::binary).flush();
    auto store = AppLog::getInstance();
    EXPECT_TRUE(store->isOpen());
    EXPECT_TRUE(store->logMessage(u"x", 1, 1));
    EXPECT_EQ(store->getLogCount(), 1);
}

TEST_F(AppLogTest, DatesAfter2038KeepTheirValue) {
    // This is above 2,147,483,647, the largest signed 32-bit value, so a narrowing step anywhere
    // on the way would change the result.
    constexpr int64_t k2040 = 2208988800;  // 2040-01-01 00:00:00 UTC
    clock = static_cast<double>(k2040);
    auto store = AppLog::getInstance();
    ASSERT_TRUE(store->logMessage(u"late", 3, 1));
    // The column is a double: it holds the date as it is, no schema change needed.
    EXPECT_EQ(queryInt("SELECT CAST(LogTime AS INTEGER) FROM applogs"), k2040);

    auto item = store->getLog(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(platform::formatGmt(item->logTime(), u"yyyy-MM-dd HH:mm:ss"), u"2040-01-01 00:00:00");
    auto dictionaries = store->getAllLogItemsAsDictionaries();
    ASSERT_TRUE(dictionaries);
    ASSERT_EQ(dictionaries->size(), 1);
    auto dictionary = std::dynamic_pointer_cast<platform::DictionaryBox>(dictionaries->objectAtIndex(0));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(dictionary->get(u"date"))->int64Value(), k2040);
}

TEST_F(AppLogTest, StoredMessagesHoldNoSecrets) {
    auto store = AppLog::getInstance();
    ASSERT_TRUE(store->logMessage(u"login failed for bob password=Hunter2x", 401, 1));
    auto item = store->getLog(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->logMsg(), u"login failed for bob password=***");
    // Reading the column directly shows that the mask is applied before the row is written, not
    // when the item is read.
    EXPECT_EQ(queryText("SELECT LogMsg FROM applogs"), "login failed for bob password=***");
}

TEST(AppLogItem, DictionaryCutsTheTimeTowardZero) {
    // A null message becomes empty text when the item is built, so the dictionary below has a
    // message entry too.
    auto item = AppLogItem::initAppLogItemWithContent(5, 1, 9, nullptr, 1234.9);
    EXPECT_EQ(item->logMsg(), u"");
    auto dictionary = item->toDictionary();
    EXPECT_EQ(dictionary->size(), 3u);
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(dictionary->get(u"date"))->int32Value(), 1234);
    EXPECT_EQ(platform::describe(dictionary->get(u"message")), u"");
    // Toward zero before 1970 too, and far beyond the 32-bit range.
    auto early = AppLogItem::initAppLogItemWithContent(1, 1, 1, "", -1.5)->toDictionary();
    // Cutting toward zero gives -1 here, while rounding down would give -2.
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(early->get(u"date"))->int64Value(), -1);
    auto late = AppLogItem::initAppLogItemWithContent(1, 1, 1, "", 4102444800.75)->toDictionary();  // 2100-01-01
    EXPECT_EQ(std::static_pointer_cast<platform::NumberBox>(late->get(u"date"))->int64Value(), 4102444800);
}

// The bridge takes calls but stores nothing: reads leave the output alone or answer 0, writes and
// registrations answer false, and clearing answers true because nothing remains.
TEST(AppLogPersistBridge, TheKeyStoreKeepsNothing) {
    std::string out = "unchanged";
    EXPECT_FALSE(AppLogPersistGetString("CurPos", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(AppLogPersistSetString("CurPos", "3"));
    EXPECT_EQ(AppLogPersistGetInt("CurPos"), 0);
    EXPECT_FALSE(AppLogPersistSetInt("CurPos", 3));
    EXPECT_TRUE(AppLogPersistClear());
    // The two registrations pass differently typed nulls and arguments, so both ways of calling
    // are covered.
    EXPECT_FALSE(AppLogPersistRegisterCallback("CurPos", AppLogPersistCallback::Function{nullptr}, 1, nullptr));
    EXPECT_FALSE(AppLogPersistRegisterCallback("CurPos", static_cast<void*>(nullptr), 1u, 2u));
    // Names that are not UTF-8 (or absent) answer the failure value.
    EXPECT_FALSE(AppLogPersistGetString(nullptr, out));
    // The bytes 0xff and 0xfe never occur in UTF-8, and 0xc3 below opens a two-byte sequence that
    // is not completed.
    EXPECT_EQ(AppLogPersistGetInt("\xff\xfe"), 0);
    EXPECT_FALSE(AppLogPersistSetString("ok", "\xc3"));
    EXPECT_FALSE(AppLogPersist::keyExistsNamed(u"CurPos"));
    EXPECT_TRUE(AppLogPersist::defaultsUpdate(platform::Notification{}));
    // No callback is ever set, so a change notification calls nothing.
    EXPECT_FALSE(AppLogPersistCallback::sharedInstance()->defaultsUpdate(platform::Notification{}));
    EXPECT_EQ(AppLogPersistCallback::sharedInstance(), AppLogPersistCallback::sharedInstance());
}

}  // namespace
}  // namespace objectlayer
