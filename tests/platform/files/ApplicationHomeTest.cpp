// The application home's folders: made on first use, the owner's only whatever the umask, and a home that names
// a file reported instead of used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/ApplicationHome.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ApplicationHomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
               ("application-home-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previousMask_ = ::umask(0);  // the loosest umask: nothing of the home may follow it
    }
    void TearDown() override {
        ::umask(previousMask_);
        ::unsetenv("KOLVAET_HOME");
        ApplicationHome::reset();
        fs::remove_all(dir_);
    }
    static void useHome(const fs::path& home) {
        ::setenv("KOLVAET_HOME", home.c_str(), 1);
        ApplicationHome::reset();
    }
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(0, ::stat(p.c_str(), &st)) << p;
        return st.st_mode & 0777;
    }

    fs::path dir_;
    mode_t previousMask_ = 022;
};

TEST_F(ApplicationHomeTest, TheHomeAndEveryFolderOfItAreTheOwnersOnly) {
    // A new home, and one whose folders were made earlier with open modes.
    const fs::path fresh = dir_ / "fresh";
    const fs::path earlier = dir_ / "earlier";
    for (const char* sub : {"", "Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"}) {
        fs::create_directories(earlier / sub);
        fs::permissions(earlier / sub, fs::perms::all);
    }
    for (const fs::path& home : {fresh, earlier}) {
        SCOPED_TRACE(home.string());
        useHome(home);
        ASSERT_FALSE(ApplicationHome::ensureCreated());
        for (const char* sub : {"", "Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"})
            EXPECT_EQ(mode(home / sub), 0700u) << sub;
    }
}

TEST_F(ApplicationHomeTest, AHomeThatNamesAFileIsReported) {
    const fs::path file = dir_ / "a-file";
    std::ofstream(file) << "not a folder";
    useHome(file);
    EXPECT_TRUE(ApplicationHome::ensureCreated());
}

}  // namespace
}  // namespace platform
