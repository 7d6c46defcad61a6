/*
 * Exercises the SQL and message trace against real files in a temporary directory: line forms, on
 * and off switches, roll-over to a backup, masking of secrets and concurrent writing. A fake
 * profile holds the settings as text, and each trace call reads it to decide whether and where to
 * write. The fixture replaces the two process-wide log sinks, so console entries and reports of
 * trace failures land in separate lists. Message trace calls take a connection profile and follow
 * its sync profile to reach the same settings.
 */
#include "objectlayer/trace/ZYRSqlTrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"
#include "platform/time/TimeZone.h"

namespace objectlayer {
namespace {

using testing::FakeTraceProfile;
using testing::TempHome;

// Reads the whole file as raw bytes, so sizes and newlines can be compared exactly. A file that
// cannot be opened gives an empty string, which is why absence is tested with exists instead.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A final newline does not produce an extra empty entry: "a\nb\n" gives two lines, so the result
// size equals the number of trace entries.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        out.push_back(line);
    return out;
}

// Gives each test a fresh directory and a profile with tracing on and a limit of 51200 bytes.
// Payload output is not enabled, so tests that need it set withPayload themselves.
class SqlTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile = std::make_shared<FakeTraceProfile>();
        file = home.path() / "KOLVA_log.txt";
        backup = home.path() / "KOLVA_log.txt.bak";
        profile->set(u"traceFile", platform::u16(file.string()));
        profile->set(u"enableTrace", u"true");
        profile->set(u"maxTraceFileSize", u"51200");
        // The sink can be called from several tracing threads at once, as in the concurrency test,
        // so the list is guarded by the mutex.
        ZYRSystemLog::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            console.push_back(platform::u8(line));
        });
        // Receives the trace's own failure reports, for example a failed rename; an empty list
        // means the trace had nothing to complain about.
        MBOLogger::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            logger.push_back(platform::u8(line));
        });
    }
    // The hooks are process-wide while the lambdas point into this fixture, so leaving them set
    // would make a later test call into a destroyed object. The same goes for a file system object
    // local to a test.
    void TearDown() override {
        ZYRSystemLog::setSinkForTesting(nullptr);
        ZYRSqlTrace::setFileSystemForTesting(nullptr);
        MBOLogger::setSinkForTesting(nullptr);
    }

    TempHome home;
    std::shared_ptr<FakeTraceProfile> profile;
    std::filesystem::path file;
    std::filesystem::path backup;
    std::mutex mutex;
    std::vector<std::string> console;
    std::vector<std::string> logger;
};

TEST_F(SqlTraceTest, LineFormAndConsoleEntry) {
    ZYRSqlTrace::log(profile, u"select %d from %@", 1, std::u16string(u"t"));
    const auto lines = linesOf(readFile(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\]\[SQL TRACE\]\[DEBUG\] select 1 from t)")))
        << lines[0];
    ASSERT_EQ(console.size(), 1u);
    // The console entry has no time of its own, unlike the line in the file.
    EXPECT_EQ(console[0], "[SQL TRACE][DEBUG] select 1 from t");
    EXPECT_GE(profile->initCalls.load(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps the permission bits; the trace file must be readable and writable by its
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

// In the application's log (standard error), the trace's console line carries the time as the log's own lines do:
// UTC, whatever zone the device's clock shows (here one hour ahead of UTC), and the same stamp's form.
TEST_F(SqlTraceTest, TheConsoleLineTakesTheLogsClock) {
    // With both sinks removed, the trace and the log write to standard error, where the capture
    // below picks them up.
    ZYRSystemLog::setSinkForTesting(nullptr);
    MBOLogger::setSinkForTesting(nullptr);
    // The zone is process-wide, so the old one is kept and put back before the first assertion
    // that could leave the test early.
    const platform::TimeZone before = platform::TimeZone::current();
    platform::TimeZone::setCurrent(*platform::TimeZone::named("GMT+01:00"));
    const std::time_t at = std::time(nullptr);
    ::testing::internal::CaptureStderr();
    ZYRSqlTrace::log(profile, u"select 1 from t");
    MBOLogger::withLevel(1, "test", 1, u"the log's own line");
    const std::string err = ::testing::internal::GetCapturedStderr();
    platform::TimeZone::setCurrent(before);
    // Groups 1 to 6 are the date and time, and group 7 is the text after the process name and
    // number. The zone is fixed as +0000 in the pattern, so a local offset does not match.
    const std::regex stamp(R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d) \+0000 \S+\[\d+\] (.*))");
    std::vector<std::string> texts;
    for (const auto& line : linesOf(err)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stamp)) << line;
        std::tm utc{};
        // The tm structure counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
        utc.tm_year = std::stoi(m[1]) - 1900;
        utc.tm_mon = std::stoi(m[2]) - 1;
        utc.tm_mday = std::stoi(m[3]);
        utc.tm_hour = std::stoi(m[4]);
        utc.tm_min = std::stoi(m[5]);
        utc.tm_sec = std::stoi(m[6]);
        // timegm reads the fields as UTC. A stamp in the device's zone would be 3600 seconds off
        // and fail, while the 600 second margin leaves room for a slow run.
        EXPECT_LT(std::abs(static_cast<long>(::timegm(&utc) - at)), 600L) << line;
        texts.push_back(m[7]);
    }
    ASSERT_EQ(texts.size(), 2u) << err;
    EXPECT_EQ(texts[0], "[SQL TRACE][DEBUG] select 1 from t");
}

TEST_F(SqlTraceTest, NothingIsWrittenWhileOff) {
    profile->set(u"enableTrace", u"false");
    ZYRSqlTrace::log(profile, u"a");
    ZYRSqlTrace::logWithDetail(profile, u"b");
    // Error entries obey the switch too: turning the trace off silences them along with the
    // ordinary lines.
    ZYRSqlTrace::error(profile, true, u"c");
    ZYRSqlTrace::throwableError(profile, u"d");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(console.empty());
    // A null profile counts as switched off.
    EXPECT_FALSE(ZYRSqlTrace::getEnabled(nullptr));
    ZYRSqlTrace::log(nullptr, u"a");  // no profile: nothing, no crash
}

TEST_F(SqlTraceTest, PayloadNeedsWithPayload) {
    // Tracing is on, yet a detail line needs withPayload as well, so not even the file is created.
    ZYRSqlTrace::logWithDetail(profile, u"value = %@", std::u16string(u"1"));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The upper-case value shows that the switch is read without regard to case.
    profile->set(u"withPayload", u"TRUE");
    ZYRSqlTrace::logWithDetail(profile, u"value = %@", std::u16string(u"1"));
    EXPECT_EQ(linesOf(readFile(file)).size(), 1u);
}

TEST_F(SqlTraceTest, RollOverAtTheLimit) {
    // 51,199 bytes: the line is appended.
    std::ofstream(file, std::ios::binary) << std::string(51199, 'x');
    // The size is compared before the line is added, so a file one byte short of the limit still
    // takes it and ends up larger than 51200 bytes.
    ZYRSqlTrace::log(profile, u"appended");
    std::string content = readFile(file);
    EXPECT_EQ(content.substr(0, 51199), std::string(51199, 'x'));
    EXPECT_NE(content.find("appended\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(backup));

    // 51,200 bytes: the file becomes the backup, replacing the old backup, and the line starts a new file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(51200, 'y');
    std::ofstream(backup, std::ios::binary) << "old backup";
    // Roll-over happens when the size equals the limit, not just when it exceeds it.
    ZYRSqlTrace::log(profile, u"fresh");
    EXPECT_EQ(readFile(backup), std::string(51200, 'y'));
    const auto lines = linesOf(readFile(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("fresh"), std::string::npos);
}

TEST_F(SqlTraceTest, LimitZeroStillWritesWithoutAFileAndKeepsOnlyTheNewestLine) {
    profile->set(u"maxTraceFileSize", u"0");
    // With a limit of 0 even a missing file has reached the limit, but there is nothing to rename.
    // The line must be written all the same, and the empty logger list at the end shows that no
    // failed roll-over was reported.
    ZYRSqlTrace::log(profile, u"first");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(readFile(file).find("first"), std::string::npos);
    // Now a file exists, so it moves to the backup and the second line starts a new one. From here
    // on each call leaves one line in the file and the one before it in the backup.
    ZYRSqlTrace::log(profile, u"second");
    EXPECT_NE(readFile(backup).find("first"), std::string::npos);
    const auto lines = linesOf(readFile(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("second"), std::string::npos);
    EXPECT_TRUE(logger.empty());
}

// Makes roll-over fail while the wrapper keeps working on the real file system. Only rename is
// replaced.
class FailingRename : public platform::FileSystemWrapper {
  public:
    FailingRename() : FileSystemWrapper(platform::FileSystem::real()) {}
    std::error_code rename(const std::filesystem::path&, const std::filesystem::path&) override {
        // The failure is returned as an error code and not thrown, so the trace has to look at the
        // result to notice it.
        return std::make_error_code(std::errc::permission_denied);
    }
};

TEST_F(SqlTraceTest, AFailedRollOverIsLoggedAndTheCallerContinues) {
    FailingRename fs;
    ZYRSqlTrace::setFileSystemForTesting(&fs);
    // The file of 20 bytes is over the limit of 10, so the next line forces a roll-over.
    profile->set(u"maxTraceFileSize", u"10");
    std::ofstream(file, std::ios::binary) << std::string(20, 'z');
    EXPECT_NO_THROW(ZYRSqlTrace::log(profile, u"lost"));
    // When the rename fails, the new line is given up and the old content stays as it was, neither
    // truncated nor extended.
    EXPECT_EQ(readFile(file), std::string(20, 'z'));
    ASSERT_EQ(logger.size(), 1u);
    EXPECT_NE(logger[0].find("write trace file failed. fail to rename the tracefile"), std::string::npos) << logger[0];
}

// Tracing is on but no file is named. Both the public log call and the direct write must keep the
// error away from the caller and report it to the logger.
TEST_F(SqlTraceTest, MissingTraceFileIsReportedNotThrown) {
    auto bare = std::make_shared<FakeTraceProfile>();
    bare->set(u"enableTrace", u"true");
    EXPECT_NO_THROW(ZYRSqlTrace::log(bare, u"x"));
    EXPECT_NO_THROW(ZYRSqlTrace::writeTrace(bare, u"x"));
    ASSERT_FALSE(logger.empty());
    EXPECT_NE(logger[0].find("Missing required connection profile property: traceFile"), std::string::npos);
}

TEST_F(SqlTraceTest, ErrorLinesWithAndWithoutTheCallStack) {
    // The flag decides about the call stack: with false the entry is a single line, whereas
    // throwableError adds the stack frames.
    ZYRSqlTrace::error(profile, false, u"broken");
    auto lines = linesOf(readFile(file));
    ASSERT_EQ(lines.size(), 1u);
    // The time takes exactly 12 characters, as in 12:34:56.789: eight for the clock, one for the
    // point and three for the milliseconds.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[[0-9:.]{12}\]\[SQL TRACE\]\[ERROR\] broken)"))) << lines[0];

    ZYRSqlTrace::throwableError(profile, u"%@: There is an exception %@", std::u16string(u"execute"),
                                std::u16string(u"no table"));
    lines = linesOf(readFile(file));
    ASSERT_GT(lines.size(), 2u);  // the entry and its frames
    // Index 0 still holds the earlier "broken" line, since the file is appended to; the new entry
    // is at 1 and its frames follow.
    EXPECT_NE(lines[1].find("[SQL TRACE][ERROR] execute: There is an exception no table"), std::string::npos);
}

TEST_F(SqlTraceTest, TraceErrorAndRethrowRaisesTheSameException) {
    try {
        try {
            throw ZYRPersistenceException(3200, u"executeQuery exception");
        } catch (...) {
            // current_exception has to be taken inside the catch block, where the exception is
            // still being handled. The call writes the entry first and then raises that exception
            // again, so the outer handler sees the same type and code 3200.
            ZYRSqlTraceErrorAndThrow(profile, std::current_exception(), u"exception is in createCore: %@",
                                     std::u16string(u"executeQuery exception"));
        }
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3200);
    }
    EXPECT_NE(readFile(file).find("[ERROR] exception is in createCore: executeQuery exception"), std::string::npos);
}

TEST_F(SqlTraceTest, OutsideTextIsNeverAFormat) {
    // Text passed as an argument is inserted as it stands; its percent signs are not interpreted a
    // second time, even where they look like conversions that would need further arguments.
    ZYRSqlTrace::log(profile, u"%@", std::u16string(u"100%d %s %n %@"));
    EXPECT_NE(readFile(file).find("] 100%d %s %n %@\n"), std::string::npos);
}

TEST(ZYRSqlTraceMask, SecretValuesBecomeStars) {
    // Each pair is an input and its expected form. A value ends at its separator, such as a
    // semicolon, an ampersand or a space, or at the closing quote, where an escaped quote does not
    // count as the end. The quotes themselves stay. The later rows must come through unchanged:
    // PRIMARY KEY, words that merely contain "key", a surrogate_key column, and a name with no
    // value.
    const std::vector<std::pair<std::u16string, std::u16string>> table = {
        {u"user=bob;password=s3cret;port=80", u"user=bob;password=***;port=80"},
        {u"{thread:0x1,dbConn:0x2}:http_password = hunter2", u"{thread:0x1,dbConn:0x2}:http_password = ***"},
        {u"{\"user\":\"bob\",\"pwd\":\"a\\\"b\",\"x\":1}", u"{\"user\":\"bob\",\"pwd\":\"***\",\"x\":1}"},
        {u"PRAGMA key = 'abc'", u"PRAGMA key = '***'"},
        {u"ALTER DATABASE SET ENCRYPTION KEY 'abc'", u"ALTER DATABASE SET ENCRYPTION KEY '***'"},
        {u"DBKEY=0a1b;UID=dba", u"DBKEY=***;UID=dba"},
        {u"encryptionKey: 1234 next", u"encryptionKey: *** next"},
        {u"identity_password=p&x=1", u"identity_password=***&x=1"},
        {u"CREATE TABLE t (id INT PRIMARY KEY (id))", u"CREATE TABLE t (id INT PRIMARY KEY (id))"},
        {u"keyboard=1 monkey=2 surrogate_key=3", u"keyboard=1 monkey=2 surrogate_key=3"},
        {u"select * from t where a = ?", u"select * from t where a = ?"},
        {u"password", u"password"},
    };
    for (const auto& [in, out] : table)
        EXPECT_EQ(platform::u8(platform::redact(in)), platform::u8(out)) << platform::u8(in);
}

TEST_F(SqlTraceTest, BoundSecretsAreMaskedInTheFile) {
    profile->set(u"withPayload", u"true");
    // Name and value come as two separate arguments, so they form a recognisable pair only in the
    // finished text. That is what has to be masked, for the file and the console alike.
    ZYRSqlTrace::logWithDetail(profile, u"{thread:%p,dbConn:%p}:%@ = %@", nullptr, nullptr, std::u16string(u"password"),
                               std::u16string(u"topsecret"));
    const std::string content = readFile(file);
    EXPECT_EQ(content.find("topsecret"), std::string::npos);
    EXPECT_NE(content.find("password = ***"), std::string::npos);
    EXPECT_EQ(console.back().find("topsecret"), std::string::npos);
}

// Adds a connection profile whose sync profile is the one set up by the base fixture. The
// connection itself has no trace settings, so whatever the message calls write is governed by the
// sync profile.
class MessageTraceTest : public SqlTraceTest {
  protected:
    void SetUp() override {
        // Must run first, because it creates the profile that is linked below.
        SqlTraceTest::SetUp();
        connection = std::make_shared<FakeTraceProfile>();
        connection->sync = profile;
    }
    std::shared_ptr<FakeTraceProfile> connection;
};

TEST_F(MessageTraceTest, HeadersLeaveOutUpaAndPpmWithOrWithoutPayload) {
    auto headers = ZYRJsonObject::getInstance();
    headers->setString(u"method", u"tcn");
    headers->setString(u"upa", u"Ym9iOnNlY3JldA==");
    headers->setString(u"ppm", u"e30=");
    headers->setString(u"password", u"p");
    // The payload switch is off here, so headers are traced without it. Of the four entries, upa
    // and ppm are left out entirely, while password keeps its name and loses its value.
    ZYRSqlTrace::mbsLogJsonHeader(connection, headers, u"the message header sent");
    const auto lines = linesOf(readFile(file));
    // The title and the JSON text are written as two separate entries, each with its own time and
    // tag.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[[MBS TRACE HEADER]][DEBUG] the message header sent"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] {\"method\":\"tcn\",\"password\":\"***\"}"), std::string::npos) << lines[1];
    EXPECT_EQ(headers->size(), 4);  // the caller's headers are untouched
}

TEST_F(MessageTraceTest, ContentNeedsPayloadAndMbsLogGoesToTheFileOnly) {
    ZYRSqlTrace::mbsLogJsonStreamedContent(connection, u"{\"a\":1}", u"the message content sent");
    // Both content forms, text and boxed object, stay silent without withPayload, although tracing
    // is on.
    ZYRSqlTrace::mbsLogJsonContent(connection, std::make_shared<platform::StringBox>(u"x"), u"title");
    EXPECT_FALSE(std::filesystem::exists(file));

    // The plain message form needs no payload switch. Its line has no level tag, and no console
    // entry is made.
    ZYRSqlTrace::mbsLog(connection, u"sent %d bytes", 12);
    auto lines = linesOf(readFile(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[[0-9:.]{12}\]\[MBS TRACE\] sent 12 bytes)"))) << lines[0];
    EXPECT_TRUE(console.empty());

    profile->set(u"withPayload", u"true");
    ZYRSqlTrace::mbsLogJsonStreamedContent(connection, u"{\"a\":1}", u"the message content sent");
    lines = linesOf(readFile(file));
    // One line from mbsLog plus the title and the content make three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("[[MBS TRACE DATA]][DEBUG] the message content sent"), std::string::npos);
    EXPECT_NE(lines[2].find("[[MBS TRACE DATA]][DEBUG] {\"a\":1}"), std::string::npos);

    // The connection profile's own switch does not govern the message forms.
    auto off = std::make_shared<FakeTraceProfile>();
    off->set(u"enableTrace", u"false");
    // Names the same file, so a line written by mistake would raise the count from 3 to 4 instead
    // of going unnoticed elsewhere.
    off->set(u"traceFile", platform::u16(file.string()));
    connection->sync = off;
    ZYRSqlTrace::mbsLog(connection, u"dropped");
    EXPECT_EQ(linesOf(readFile(file)).size(), 3u);
}

TEST_F(SqlTraceTest, ConcurrentWritersNeverLoseOrSplitALine) {
    // The limit is far above what 600 short lines need, so no roll-over can move lines out of the
    // file that is counted.
    profile->set(u"maxTraceFileSize", u"100000000");
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                ZYRSqlTrace::log(profile, u"thread %d line %d end", t, i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto lines = linesOf(readFile(file));
    // A lost line would make the count fall short of 4 * 150 = 600.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
    for (const auto& line : lines)
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"(\[[0-9:.]{12}\]\[SQL TRACE\]\[DEBUG\] thread \d line \d+ end)")))
            << line;
}

TEST(ZYRSqlTraceNames, LevelStrings) {
    // These numbers run opposite to those of ZYRLogLevel: here 1 is the most severe, while there 1
    // is trace and 6 is fatal. The two must not be mixed.
    EXPECT_EQ(ZYRSqlTrace::levelString(1), u"FATAL");
    EXPECT_EQ(ZYRSqlTrace::levelString(5), u"DEBUG");
    // A number past the last level gives an empty optional and not an exception.
    EXPECT_FALSE(ZYRSqlTrace::levelString(6));
}

}  // namespace
}  // namespace objectlayer
