// Device-log requests against the loopback server: the files in their order with their descriptions, the skips
// (missing and empty files, channels without a package name), the unknown method, SQL traces that reach the
// server without the values bound to secret columns, and a request that reports a failed connection as a failure.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "FrontEndFixture.h"
#include "messaging/common/Paths.h"
#include "messaging/common/CqdParamList.h"
#include "objectlayer/mbs/frontend/ZYRDeviceLogRequests.h"
#include "objectlayer/mbs/frontend/ZYRE2ETraceUploadHandler.h"

namespace objectlayer {
namespace {

using testsupport::RmiRequest;

// Turns a lookup with an out parameter into a returned path. EXPECT is used because ASSERT returns
// without a value and so does not compile in a function that returns one.
std::string folder(ETINT32 (*lookup)(ECString&)) {
    ECString path;
    EXPECT_EQ(lookup(path), RETCODE_Success);
    return path.GetString();
}

// The temporary stream is destroyed at the end of the statement, so the content is flushed and the
// file closed when this returns. An existing file is replaced, and the folder must already exist.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Adds the two folders that device logs are collected from, and readers for the recorded uploads.
// The WLData folder is created here because writeFile makes no directories.
class DeviceLogRequestTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        documents_ = folder(&GetDocumentsDirectory);
        caches_ = folder(&GetCachesDirectory);
        ::mkdir((documents_ + "/WLData").c_str(), 0700);
    }
    void TearDown() override {
        // The channel source is set through a static function and would otherwise carry over into
        // the next test.
        ZYRDeviceLogRequests::setChannelSource({});
        FrontEndTest::TearDown();
    }
    // Goes through server_, so it must not be called once a test has reset the server.
    std::vector<RmiRequest> uploads() const { return server_->callsOf(kZyrMessageChannelMethod); }
    // The parameters are taken by position, 2 for the JSON description and 3 for the file content,
    // without a bounds check. The upload test first asserts that there are four.
    static std::string headersOf(const RmiRequest& r) { return std::string(r.params[2].bytes.begin(), r.params[2].bytes.end()); }
    static std::string dataOf(const RmiRequest& r) { return std::string(r.params[3].bytes.begin(), r.params[3].bytes.end()); }

    std::string documents_;
    std::string caches_;
};

// Lists without touching the disk: none of these files is created, yet all nine are expected. They
// are one perf log, three entries for each of the two named channels, and two qdca logs.
TEST_F(DeviceLogRequestTest, TheFilesOfARequestInOrder) {
    // A channel is a package name and an optional trace path. Without a path the trace is named
    // after the package in the caches folder, as for p1; with one, as for p2, that path is used.
    // The message log is named after the package in both cases. The entry without a name is
    // dropped together with its path.
    const auto files = ZYRDeviceLogRequests::deviceLogFiles(
        {{u"p1", std::nullopt}, {std::nullopt, u"/x/skipped.txt"}, {u"p2", u"/t/p2trace.txt"}});
    const std::u16string d = platform::u16(documents_), c = platform::u16(caches_) + u"/";
    // Each backup stands directly before its current file, so the server receives the older part
    // first.
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"perf", d + u"/PerfLog.txt"},
        {u"sqlTrace", c + u"p1_log.txt.bak"},
        {u"sqlTrace", c + u"p1_log.txt"},
        {u"sqlTrace", c + u"p1Message_log.txt"},
        {u"sqlTrace", u"/t/p2trace.txt.bak"},
        {u"sqlTrace", u"/t/p2trace.txt"},
        {u"sqlTrace", c + u"p2Message_log.txt"},
        {u"qdcaLog", d + u"/WLData/qdcaLog.txt.bak"},
        {u"qdcaLog", d + u"/WLData/qdcaLog.txt"},
    };
    // Ends the test on a wrong count, since the loop indexes both lists by the same number.
    ASSERT_EQ(files.size(), expected.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].logType, expected[i].first) << i;
        EXPECT_EQ(files[i].path, expected[i].second) << i;
    }
    EXPECT_EQ(files[1].packageName, u"p1");
    EXPECT_EQ(files[0].packageName, u"");
    // The length is whatever the caller passes, here 12 for a file that does not exist. The perf
    // entry below has an empty package name, and its key is then left out instead of being sent
    // empty.
    EXPECT_EQ(ZYRDeviceLogRequests::describe(files[1], u"kolvaet", 12),
              u"{\"packageName\":\"p1\",\"applicationId\":\"kolvaet\",\"logType\":\"sqlTrace\","
              u"\"fileName\":\"p1_log.txt.bak\",\"fileLength\":12}");
    EXPECT_EQ(ZYRDeviceLogRequests::describe(files[0], u"kolvaet", 3),
              u"{\"applicationId\":\"kolvaet\",\"logType\":\"perf\",\"fileName\":\"PerfLog.txt\",\"fileLength\":3}");
}

TEST_F(DeviceLogRequestTest, AnInvokeUploadsTheFilesThatHoldSomethingWithoutSecretBindValues) {
    writeFile(documents_ + "/PerfLog.txt", "perf");
    writeFile(caches_ + "/p1_log.txt.bak", "old trace");
    writeFile(caches_ + "/p1_log.txt", "");  // empty: skipped
    // Two ways a password gets into a trace: as the value bound to a secret column, where ?1
    // belongs to password and ?2 to id, and written out in the text. The statement itself has to
    // survive.
    writeFile(caches_ + "/p1Message_log.txt",
              "[10:00:00.000][SQL TRACE][DEBUG] UPDATE users SET password = ? WHERE id = ? ?1 = s3cret ?2 = 7\n"
              "[10:00:00.001][SQL TRACE][DEBUG] login password=s3cret\n");
    writeFile(documents_ + "/WLData/qdcaLog.txt.bak", "qdca backup");
    ZYRDeviceLogRequests::setChannelSource([] {
        return std::vector<DeviceLogChannel>{{std::nullopt, std::nullopt}, {u"p1", std::nullopt}};
    });
    CGetDeviceLogsQdcaObject object;
    qd::CqdParamList params;
    // A method name other than "Invoke" must send nothing, which is checked before the real call
    // so that its uploads cannot hide a stray one.
    object.Run("Other", params);
    EXPECT_TRUE(uploads().empty());
    object.Run("Invoke", params);

    const auto calls = uploads();
    std::vector<std::string> names;
    for (const RmiRequest& r : calls) {
        ASSERT_EQ(r.params.size(), 4u);
        EXPECT_EQ(r.objectName, kZyrMessageChannelObject);
        EXPECT_EQ(r.params[0].text, "ClientLogs");
        EXPECT_EQ(r.params[1].text, "");
        EXPECT_EQ(r.params[3].dataType, 25);
        EXPECT_EQ(r.params[3].passType, 0);
        const std::string headers = headersOf(r);
        // The file name and length are the last two fields, so cutting from the name to the end
        // gives a short text to compare, such as "fileName":"PerfLog.txt","fileLength":4}.
        names.push_back(headers.substr(headers.find("\"fileName\"")));
        // The announced length must match the bytes actually sent. For the message log that is the
        // text after the secrets were taken out, not the size on disk.
        EXPECT_NE(headers.find("\"fileLength\":" + std::to_string(r.params[3].bytes.size())), std::string::npos);
    }
    // The checks below index the first four calls: perf log, p1 backup, p1 message log and qdca
    // backup. The empty p1_log.txt has no call between the second and the third.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(names[0], "\"fileName\":\"PerfLog.txt\",\"fileLength\":4}");
    EXPECT_EQ(dataOf(calls[0]), "perf");
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(headersOf(calls[1]).rfind("{\"packageName\":\"p1\",", 0), 0u);
    EXPECT_EQ(dataOf(calls[1]), "old trace");
    EXPECT_NE(headersOf(calls[2]).find("p1Message_log.txt"), std::string::npos);
    const std::string trace = dataOf(calls[2]);
    EXPECT_EQ(trace.find("s3cret"), std::string::npos) << trace;
    EXPECT_NE(trace.find("UPDATE users SET password"), std::string::npos);
    EXPECT_NE(headersOf(calls[3]).find("qdcaLog.txt.bak"), std::string::npos);
    // The current messaging log follows when it holds anything; nothing else.
    EXPECT_LE(calls.size(), 5u);
}

// The request says whether the logs went: not when the connection could not be made, though files wait to go.
TEST_F(DeviceLogRequestTest, TheRequestReportsWhetherTheLogsWent) {
    writeFile(documents_ + "/PerfLog.txt", "perf");
    EXPECT_TRUE(ZYRDeviceLogRequests::handleGetDeviceLogsRequest());
    ASSERT_FALSE(uploads().empty());
    EXPECT_NE(headersOf(uploads()[0]).find("PerfLog.txt"), std::string::npos);

    // Read before the reset, because server_ is null afterwards and the failure message still
    // needs the number.
    const uint16_t port = server_->port();
    server_.reset();  // nothing listens on the configured port any more
    EXPECT_FALSE(ZYRDeviceLogRequests::handleGetDeviceLogsRequest()) << "port " << port;
}

}  // namespace
}  // namespace objectlayer
