// The claim of one program on a home: a second claim is refused while the first is held and names its holder,
// the claim comes free when its holder lets go or ends, and a home whose lock file cannot be made says why.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/HomeLock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class HomeLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        home_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                ("home-lock-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_ / "Library");
    }
    void TearDown() override { fs::remove_all(home_); }
    fs::path home_;
};

TEST_F(HomeLockTest, ASecondClaimIsRefusedWhileTheFirstIsHeld) {
    auto first = HomeLock::take(home_);
    ASSERT_TRUE(first.lock) << first.error;
    EXPECT_EQ(fs::status(HomeLock::fileIn(home_)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const auto second = HomeLock::take(home_);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.heldElsewhere);
    EXPECT_EQ(second.holderPid, static_cast<long>(::getpid()));

    first.lock.reset();
    EXPECT_TRUE(HomeLock::take(home_).lock);
}

TEST_F(HomeLockTest, TheClaimOfAProcessThatEndedIsFree) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto claim = HomeLock::take(home_);
        ::_exit(claim.lock ? 0 : 1);  // ends without letting go: the system releases it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto claim = HomeLock::take(home_);
    EXPECT_TRUE(claim.lock) << claim.error;
}

TEST_F(HomeLockTest, AHomeWithoutItsLibraryFolderSaysWhy) {
    fs::remove_all(home_ / "Library");
    const auto claim = HomeLock::take(home_);
    EXPECT_FALSE(claim.lock);
    EXPECT_FALSE(claim.heldElsewhere);
    EXPECT_NE(claim.error.find(HomeLock::fileIn(home_).string()), std::string::npos) << claim.error;
}

}  // namespace
}  // namespace platform
