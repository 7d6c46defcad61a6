/*
 * Checks the free space source and the mark that excludes a file from backup, both on real
 * folders. Code asks FreeSpaceSource::current() for the space, and a ScopedFreeSpaceSource puts
 * another source in its place for as long as it lives, so that a test can pretend the disk is
 * nearly full. There is no fixture: each test makes its folder with testFolder and removes it
 * itself.
 */
#include "platform/files/FreeSpace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/BackupExclusion.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Creates the folder if needed but does not empty it; the process id in the name separates runs at
// the same time. The caller removes it.
fs::path testFolder(const std::string& tag) {
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    fs::path root = base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
    fs::path dir = root / (tag + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Reports the same number for whatever path it is given and does not fail.
class FixedFreeSpace final : public FreeSpaceSource {
  public:
    explicit FixedFreeSpace(std::uint64_t bytes) : bytes_(bytes) {}
    std::error_code freeBytes(const fs::path&, std::uint64_t& out) override {
        out = bytes_;
        return {};
    }

  private:
    std::uint64_t bytes_ = 0;
};

TEST(FreeSpace, SystemSourceMeasuresAndTestsReplaceIt) {
    const fs::path dir = testFolder("freespace");
    std::uint64_t free = 0;
    EXPECT_FALSE(FreeSpaceSource::current().freeBytes(dir, free));
    EXPECT_GT(free, 0u);

    // A failed measurement must not write its output, so that a caller cannot take a stale or zero
    // value for a result.
    std::uint64_t untouched = 42;
    const std::error_code missing = FreeSpaceSource::system().freeBytes(dir / "no" / "such", untouched);
    EXPECT_EQ(missing, std::errc::no_such_file_or_directory);
    EXPECT_EQ(untouched, 42u);

    FixedFreeSpace low(4194303);
    {
        ScopedFreeSpaceSource replaced(low);
        // Declared before the scope that uses it, so it outlives the replacement that refers to
        // it.
        FixedFreeSpace lower(1);
        {
            ScopedFreeSpaceSource nested(lower);
            EXPECT_FALSE(FreeSpaceSource::current().freeBytes(dir, free));
            EXPECT_EQ(free, 1u);
        }
        // Leaving the inner scope brings back the source that was current before it, not the
        // system one: first 1, then 4194303 again.
        EXPECT_FALSE(FreeSpaceSource::current().freeBytes(dir, free));
        EXPECT_EQ(free, 4194303u);
    }
    // Compares addresses, since two measurements of a real disk could differ.
    EXPECT_EQ(&FreeSpaceSource::current(), &FreeSpaceSource::system());
    fs::remove_all(dir);
}

TEST(BackupExclusion, MarkIsSetReadAndRemoved) {
    const fs::path dir = testFolder("backupmark");
    const fs::path file = dir / "store.sql";
    {
        // An extended attribute needs an existing file, but the file may be empty.
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }

    EXPECT_FALSE(isExcludedFromBackup(file));
    const std::error_code set = setExcludedFromBackup(file, true);
    if (set == std::errc::operation_not_supported) {
        // GTEST_SKIP returns from the test, so the folder has to go first.
        fs::remove_all(dir);
        GTEST_SKIP() << "no extended attributes on this file system";
    }
    ASSERT_FALSE(set) << set.message();
    EXPECT_TRUE(isExcludedFromBackup(file));
    EXPECT_FALSE(setExcludedFromBackup(file, false));
    EXPECT_FALSE(isExcludedFromBackup(file));
    EXPECT_FALSE(setExcludedFromBackup(file, false)) << "removing an absent mark is success";
    // Unlike taking away an absent mark, marking a missing file is an error.
    EXPECT_TRUE(setExcludedFromBackup(dir / "missing", true));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
