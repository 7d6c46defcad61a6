#include "messaging/common/MessagingLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TestHome.h"

namespace {

class MessagingLogTest : public TestHome {
  protected:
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
    log->SetLogLevel(CqdCALog::eLevel2);
    EXPECT_TRUE(QdLog("first", 1));
    EXPECT_FALSE(QdLog("too detailed", 4));
    EXPECT_FALSE(log->Write("", CqdCALog::eLevel1));
    EXPECT_TRUE(log->WriteRequest(516, -3, "Connect failed.", CqdCALog::eLevel1));
    EXPECT_TRUE(log->WriteRequest(0, 0, "", CqdCALog::eLevel2));
    std::string text = contents(log->path());
    std::regex line(R"(\d\d:\d\d:\d\d\.\d{6}, T\d+, )");
    EXPECT_TRUE(std::regex_search(text, line));
    EXPECT_NE(std::string::npos, text.find(", first\n"));
    EXPECT_EQ(std::string::npos, text.find("too detailed"));
    EXPECT_NE(std::string::npos, text.find(", 516, -3 Connect failed.\n"));
    EXPECT_NE(std::string::npos, text.find(", 0, 0\n"));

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
    EXPECT_NE(std::string::npos, contents(log->path()).find("Unable to open file: missing.txt"));
}

}  // namespace
