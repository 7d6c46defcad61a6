/*
 * Checks the logger's line format, its threshold, its level names and how the threshold is read
 * from the user defaults. Sink and threshold belong to the whole process, so the fixture puts a
 * recording sink in place, remembers the level and restores both afterwards. Tests set a
 * threshold, log through withLevel or the macro and look at the recorded lines. One test removes
 * the sink to see what reaches standard error.
 */
#include "objectlayer/util/MBOLogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/defaults/UserDefaults.h"

namespace objectlayer {
namespace {

// The process id in the name keeps test processes running at the same time out of each other's
// folders. Without the environment variable the system's temporary folder is used.
std::filesystem::path testFolder(const std::string& name) {
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    auto dir = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("mbologger-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

class MBOLoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MBOLogger::load();  // the process's own "loggingKey" read happens first, not in the middle of a test
        // The threshold is read after load(), so the value restored later is the process's real
        // one and not the initial default.
        saved_ = MBOLogger::level();
        MBOLogger::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    // The sink goes first because it points into this fixture. In tests that make no folder dir_
    // is an empty path, and there is nothing to remove.
    void TearDown() override {
        MBOLogger::setSinkForTesting(nullptr);
        MBOLogger::setLogLevel(saved_);
        std::filesystem::remove_all(dir_);
    }
    std::vector<std::u16string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::filesystem::path dir_;

  private:
    int32_t saved_ = 4;
    std::mutex mutex_;
    std::vector<std::u16string> lines_;
};

// Only the part after the last slash is printed, and a path without a slash is printed whole. The
// macro fills in its own file and line, so that line is compared up to the colon and not by its
// number.
TEST_F(MBOLoggerTest, LineFormAndFileName) {
    MBOLogger::setLogLevel(4);
    MBOLogger::withLevel(4, "/src/app/shell/Start.cpp", 42, u"started %@ with %d items", u"shell", 3);
    MBOLogger::withLevel(2, "NoSlash.cpp", 7, u"plain");
    MBO_LOG(2, u"macro %s", "works");
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], u"[INFO] [Start.cpp:42] started shell with 3 items");
    EXPECT_EQ(got[1], u"[ERROR] [NoSlash.cpp:7] plain");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(got[2].rfind(u"[ERROR] [MBOLoggerTest.cpp:", 0), 0u);
    EXPECT_NE(got[2].find(u"] macro works"), std::u16string::npos);
}

// The text before the level is not fixed, so the check begins at the bracket that closes it. It
// also shows that the line is written as UTF-8, with U+00E9 becoming the bytes c3 a9, and ends in
// a newline.
TEST_F(MBOLoggerTest, WithoutASinkTheLineGoesToStandardErrorWhole) {
    MBOLogger::setSinkForTesting(nullptr);
    MBOLogger::setLogLevel(3);
    ::testing::internal::CaptureStderr();
    MBOLogger::withLevel(3, "dir/x.cpp", 3, u"caf\u00e9 %d", 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("] [WARN] [x.cpp:3] caf\xc3\xa9 1\n"), std::string::npos) << err;
}

// A line is written when its level is at or below the threshold, so 4 passes at 4 and 5 does not.
// Level 0 is the exception: it stays silent even at threshold 0.
TEST_F(MBOLoggerTest, ThresholdDecidesWhatIsWritten) {
    struct Case {
        int32_t threshold;
        int32_t level;
        bool written;
    };
    const Case cases[] = {
        {4, 5, false}, {4, 4, true}, {4, 1, true}, {5, 5, true}, {0, 1, false}, {0, 0, false}, {1, 2, false},
    };
    for (const auto& c : cases) {
        MBOLogger::setLogLevel(c.threshold);
        // Lines pile up over the cases, so each case compares the count before and after its own
        // call.
        const std::size_t before = lines().size();
        MBOLogger::withLevel(c.level, "f.cpp", 1, u"m");
        EXPECT_EQ(lines().size() - before, c.written ? 1u : 0u) << c.threshold << "/" << c.level;
    }
}

// Formatting an object calls its description, so the count shows whether formatting took place:
// level 5 at threshold 2 leaves it at 0, and level 2 raises it to 1.
TEST_F(MBOLoggerTest, ArgumentsAreNotEvaluatedBelowTheThreshold) {
    struct Counting : platform::Object {
        // Mutable because description() is const and still has to count.
        mutable int calls = 0;
        std::u16string description() const override {
            ++calls;
            return u"x";
        }
    };
    Counting counting;
    MBOLogger::setLogLevel(2);
    MBOLogger::withLevel(5, "f.cpp", 1, u"%@", counting);
    EXPECT_EQ(counting.calls, 0);
    MBOLogger::withLevel(2, "f.cpp", 1, u"%@", counting);
    EXPECT_EQ(counting.calls, 1);
}

// Levels outside 1 to 5 have no name and give an empty optional, not an empty string.
TEST_F(MBOLoggerTest, LevelNames) {
    const std::pair<int32_t, std::optional<std::u16string>> cases[] = {
        {1, u"FATAL"}, {2, u"ERROR"}, {3, u"WARN"}, {4, u"INFO"}, {5, u"DEBUG"}, {0, std::nullopt}, {6, std::nullopt},
    };
    for (const auto& [level, name] : cases)
        EXPECT_EQ(MBOLogger::levelString(level), name);
}

// The cases share one store and run in order, each starting from the level the previous one left.
// That is why the removed key expects 2, the result of " 2x", whose leading blank is skipped and
// whose reading stops at the letter. A stored true counts as 1.
TEST_F(MBOLoggerTest, ThresholdFromTheLoggingKeyUserDefault) {
    dir_ = testFolder("defaults");
    platform::UserDefaults defaults(dir_ / "defaults.json");
    struct Case {
        std::function<void()> store;
        int32_t expected;
    };
    const Case cases[] = {
        {[&] { defaults.setString(u"5", u"loggingKey"); }, 5},
        {[&] { defaults.setString(u"verbose", u"loggingKey"); }, 0},  // not a number: 0, nothing is written
        {[&] { defaults.setInteger(3, u"loggingKey"); }, 3},
        {[&] { defaults.setString(u" 2x", u"loggingKey"); }, 2},
        {[&] { defaults.removeObjectForKey(u"loggingKey"); }, 2},  // unset: unchanged
        {[&] { defaults.setBool(true, u"loggingKey"); }, 1},
    };
    // Starting at 1 makes the first case show a real change, to 5.
    MBOLogger::setLogLevel(1);
    for (const auto& c : cases) {
        c.store();
        MBOLogger::setLogLeveLFromSettings(defaults);
        EXPECT_EQ(MBOLogger::level(), c.expected);
    }
    // Text that is not a number sets the threshold to 0, which silences even level 1.
    defaults.setString(u"verbose", u"loggingKey");
    MBOLogger::setLogLeveLFromSettings(defaults);
    MBOLogger::withLevel(1, "f.cpp", 1, u"fatal");
    EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace objectlayer
