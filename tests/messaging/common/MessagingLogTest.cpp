/*
 * Checks the global log: its file under the test home, the level filter, the form of a line, the
 * move to a .bak file, reading back, and shutdown during writing. InitGlobalLog makes the log that
 * global() returns and QdLog writes to, and after ShutdownGlobalLog global() returns null until
 * the next InitGlobalLog.
 */
#include "messaging/common/MessagingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "TestHome.h"

namespace {

class MessagingLogTest : public TestHome {
  protected:
    // The log's file lies under home_, so the log is shut down before the base fixture takes its
    // turn.
    void TearDown() override {
        CqdCALog::ShutdownGlobalLog();
        TestHome::TearDown();
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

TEST_F(MessagingLogTest, LinesLevelsAndRotation) {
    EXPECT_FALSE(QdLog("before the log exists", 1));
    CqdCALog::InitGlobalLog();
    CqdCALog* log = CqdCALog::global();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ((home_ / "Documents" / "WLData" / "qdcaLog.txt").string(), log->path());
    // At level 2, texts of levels 1 and 2 are written and level 4 is dropped with false. An empty
    // text is refused at any rate, even at level 1.
    log->SetLogLevel(CqdCALog::eLevel2);
    EXPECT_TRUE(QdLog("first", 1));
    EXPECT_FALSE(QdLog("too detailed", 4));
    EXPECT_FALSE(log->Write("", CqdCALog::eLevel1));
    EXPECT_TRUE(log->WriteRequest(516, -3, "Connect failed.", CqdCALog::eLevel1));
    // With an empty text the line ends right after the second number, without a trailing space, as
    // the search for ", 0, 0\n" shows.
    EXPECT_TRUE(log->WriteRequest(0, 0, "", CqdCALog::eLevel2));
    std::string text = contents(log->path());
    std::regex line(R"(\d\d:\d\d:\d\d\.\d{6}, T\d+, )");
    EXPECT_TRUE(std::regex_search(text, line));
    EXPECT_NE(std::string::npos, text.find(", first\n"));
    EXPECT_EQ(std::string::npos, text.find("too detailed"));
    EXPECT_NE(std::string::npos, text.find(", 516, -3 Connect failed.\n"));
    EXPECT_NE(std::string::npos, text.find(", 0, 0\n"));

    // Forty texts of 47 characters make 1880 bytes even without their prefixes, so the 1 KB limit
    // is passed and the file must rotate.
    log->SetMaxSizeKB(1);
    for (int i = 0; i < 40; ++i)
        log->Write("a line long enough to fill one kilobyte quickly", CqdCALog::eLevel1);
    EXPECT_TRUE(std::filesystem::exists(log->path() + ".bak"));
    EXPECT_LT(std::filesystem::file_size(log->path()), 1024u + 200u);

    CqdBinary binary;
    ASSERT_TRUE(log->Read(binary, false, "qdcaLog.txt"));
    EXPECT_EQ(std::filesystem::file_size(log->path()), binary.GetSize());
    CqdBinary none;
    EXPECT_FALSE(log->Read(none, true, "missing.txt"));
    EXPECT_FALSE(log->Read(none, true, "../qdcaLog.txt"));
    // The failed read of missing.txt leaves its own line in the log, so the sizes were compared
    // before it.
    EXPECT_NE(std::string::npos, contents(log->path()).find("Unable to open file: missing.txt"));
}

}  // namespace

// A writer on another thread may hold the log it took from global() while the log is shut down (the object
// layer's trace thread at the end of a test): it writes nothing more, into no freed memory.
TEST_F(MessagingLogTest, AWriterHoldingTheLogWhileItIsShutDownWritesNothingMore) {
    CqdCALog::InitGlobalLog();
    CqdCALog* log = CqdCALog::global();
    ASSERT_NE(nullptr, log);
    const std::string path = log->path();
    EXPECT_TRUE(log->Write("before", CqdCALog::eLevel1));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load())
            log->Write("from the writer", CqdCALog::eLevel1);
    });
    CqdCALog::ShutdownGlobalLog();
    EXPECT_EQ(nullptr, CqdCALog::global());
    // The size is taken after the shutdown but before the writer is told to stop. A write let
    // through in between would make the file grow and fail the comparison below.
    const auto size = std::filesystem::file_size(path);
    stop.store(true);
    writer.join();
    // The old pointer may still be used after the shutdown: Write answers false.
    EXPECT_FALSE(log->Write("after", CqdCALog::eLevel1));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    CqdCALog::InitGlobalLog();
    ASSERT_NE(nullptr, CqdCALog::global());
    EXPECT_TRUE(QdLog("a new log after the shutdown", 1));
}
