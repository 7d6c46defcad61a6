// Known secrets go into every trace, log and store of the object layer; afterwards no file under the application
// home and no line handed to the system log, the leveled logger or the messaging client's log holds any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/trace/AppLog.h"
#include "objectlayer/trace/PerformanceAgent.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testing::FakeTraceProfile;
using testing::InstalledClient;
using testing::TempHome;

// Each secret is a text that appears nowhere else, so finding it anywhere is a leak.
const std::vector<std::u16string> kSecrets = {
    u"Zq1BasicCredential", u"Zq2PragmaKey", u"Zq3RekeyValue", u"Zq4PasswordValue", u"Zq5ApiKeyValue",
    u"Zq6TokenValue",      u"Zq7CookieValue", u"Zq8BoundValue", u"Zq9MarkedColumn", u"Zq10BearerToken",
};

// Binary mode keeps the bytes as they are, which matters because the database file is searched
// too. A file that can't be opened reads as empty.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects the lines of one sink. The lock lets a sink be called from another thread while the
// test reads, and all() hands out a copy so that the caller can loop without holding it.
class Lines {
  public:
    void add(const std::u16string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(platform::u8(line));
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Works in three steps: send each secret through the sinks, wait until the writes are finished and
// detach the sinks, then search everything that was written.
TEST(SeededSecrets, NoTraceLogOrStoreKeepsThem) {
    TempHome home;
    InstalledClient installed;
    platform::MainQueue::setMainThread();
    Lines systemLog;
    Lines leveledLog;
    ZYRSystemLog::setSinkForTesting([&](const std::u16string& line) { systemLog.add(line); });
    MBOLogger::setSinkForTesting([&](const std::u16string& line) { leveledLog.add(line); });
    // Marks a column name whose wording alone does not suggest a secret, so that the values
    // belonging to it are masked as well.
    platform::markSecretName(u"CODIGO_ACCESO");

    const std::filesystem::path caches = home.path() / "Library" / "Caches";
    std::filesystem::create_directories(caches);
    auto profile = std::make_shared<FakeTraceProfile>();
    profile->set(u"enableTrace", u"true");
    profile->set(u"withPayload", u"true");
    profile->set(u"traceFile", platform::u16((caches / "kolva_log.txt").string()));
    profile->set(u"maxTraceFileSize", u"400");  // small: the workload rolls the file over into its backup
    // This profile holds no values of its own; the trace settings can be reached only through its
    // sync profile.
    auto connection = std::make_shared<FakeTraceProfile>();
    connection->sync = profile;

    // The SQL and message trace.
    ZYRSqlTrace::log(profile, u"{thread:%p,dbConn:%p}:%@", nullptr, nullptr,
                     std::u16string(u"PRAGMA key='Zq2PragmaKey'"));
    ZYRSqlTrace::log(profile, u"%@", std::u16string(u"PRAGMA rekey = \"Zq3RekeyValue\""));
    ZYRSqlTrace::logWithDetail(profile, u"{thread:%p,dbConn:%p}:%@ = %@", nullptr, nullptr,
                               std::u16string(u"password"), std::u16string(u"Zq4PasswordValue"));
    ZYRSqlTrace::log(profile, u"%@", std::u16string(u"UPDATE t SET name = ?, CODIGO_ACCESO = ? WHERE id = ?"));
    // Placeholder 2 of the UPDATE above belongs to CODIGO_ACCESO, and its value arrives in a
    // separate call from the statement.
    ZYRSqlTrace::logWithDetail(profile, u"%@", std::u16string(u"?2='Zq8BoundValue'"));
    ZYRSqlTrace::error(profile, true, u"open failed: apiKey=Zq5ApiKeyValue");
    auto headers = ZYRJsonObject::getInstance();
    headers->setString(u"Authorization", u"Basic Zq1BasicCredential");
    headers->setString(u"Cookie", u"JSESSIONID=Zq7CookieValue; lang=es");
    headers->setString(u"x-auth-token", u"Zq6TokenValue");
    // The name upa contains no telltale word, yet its value has to be masked like the others.
    headers->setString(u"upa", u"Zq4PasswordValue");
    ZYRSqlTrace::mbsLogJsonHeader(connection, headers, u"the message headers sent");
    ZYRSqlTrace::mbsLogJsonStreamedContent(connection, u"{\"pwd\":\"Zq4PasswordValue\",\"name\":\"bob\"}",
                                           u"the message content sent");
    ZYRSqlTrace::mbsLog(connection, u"%@", std::u16string(u"Set-Cookie: MRS=Zq7CookieValue; Path=/"));

    // The call trace, into the messaging client's log.
    ZYRCFSCTrace::log(ZYRCFSCTraceDetailRequest::initWithParams(
        u"PDV", u"findByCode", u"7", u"SyncGrpPdvData", platform::Date::now(), platform::Date::now(), 1, {}, false,
        false, false, false, false, u"select * from t where CODIGO_ACCESO = ? and name = ?",
        u"Zq9MarkedColumn;bob;skip=0;take=1"));
    // This is the second of the two call-trace entries, the count that the wait further down
    // relies on.
    ZYRCFSCTrace::logError(u"login failed: Authorization: Bearer Zq10BearerToken");

    // The leveled logger and the system log.
    MBO_LOG(2, u"registration failed, token=%@", std::u16string(u"Zq6TokenValue"));
    ZYRSystemLog::log(u"%@", std::u16string(u"PRAGMA key = 'Zq2PragmaKey'"));

    // The application log store and the performance log.
    auto store = AppLog::getInstance();
    ASSERT_TRUE(store->logMessage(u"sync failed password=Zq4PasswordValue", 1, 1));
    PerformanceAgent::create()->saveEntryToFile(u"step login secret=Zq5ApiKeyValue\n");

    // The client's lines may arrive on another thread, so the test waits for both before it reads
    // them; it fails if they don't come within the time limit.
    ASSERT_TRUE(installed.client->waitForLines(2));
    platform::MainQueue::runUntilIdle();
    // The store is let go before its database file is read below.
    AppLog::releaseInstance();
    // Both sinks refer to local objects of this test, so they must be detached before those go out
    // of scope.
    ZYRSystemLog::setSinkForTesting(nullptr);
    MBOLogger::setSinkForTesting(nullptr);
    // Marked names outlive the objects of this test, so they are cleared to keep them out of other
    // tests in the same process.
    platform::clearMarkedSecretNamesForTesting();

    // Everything that was written, file by file and line by line.
    std::vector<std::pair<std::string, std::string>> written;
    // Walks the whole home folder instead of a list of known files, so backups and any side files
    // are searched too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file())
            written.emplace_back(entry.path().string(), readAll(entry.path()));
    }
    for (const auto& line : systemLog.all())
        written.emplace_back("system log", line);
    for (const auto& line : leveledLog.all())
        written.emplace_back("leveled log", line);
    for (const auto& line : installed.client->loggedLines())
        written.emplace_back("messaging client log", platform::u8(line));

    // The workload did reach every sink (a silent sink would find nothing too).
    std::string everything;
    for (const auto& [where, text] : written)
        everything += text;
    // Each text shows a mask next to the part that must stay readable. In the PARAMETER text the
    // first value belongs to CODIGO_ACCESO and becomes ***, while bob, the value for name, is
    // kept.
    for (const char* trace : {"PRAGMA key='***'", "password = ***", "\"Authorization\":\"Basic ***\"",
                              "Authorization: Bearer ***", "CODIGO_ACCESO = ?", "PARAMETER:***;bob;skip=0;take=1",
                              "token=***", "sync failed password=***", "secret=***", "?2='***'"})
        EXPECT_NE(everything.find(trace), std::string::npos) << trace;
    // The backup exists only if the 400 limit was passed, so this proves that the rolled-over part
    // was among the files searched.
    EXPECT_TRUE(std::filesystem::exists(caches / "kolva_log.txt.bak"));
    EXPECT_TRUE(std::filesystem::exists(platform::ApplicationHome::documents() / "appdb.sqlite3"));
    EXPECT_TRUE(std::filesystem::exists(PerformanceAgent::logFilePath()));

    for (const auto& secret : kSecrets) {
        // What was collected is UTF-8, so the secret has to be converted before the search.
        const std::string needle = platform::u8(secret);
        // No early exit: each place that holds a secret is reported with its name, which leads
        // straight to the sink at fault.
        for (const auto& [where, text] : written)
            EXPECT_EQ(text.find(needle), std::string::npos) << needle << " found in " << where;
    }
}

}  // namespace
}  // namespace objectlayer
