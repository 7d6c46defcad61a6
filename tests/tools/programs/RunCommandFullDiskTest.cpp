// The run command on an application home whose disk is full: the settings import fails, and both the application
// and the run command say that the disk is full (not only that the keychain could not be written or that the
// settings could not be imported). The home lies on a small file system of its own (a tmpfs the test mounts, so
// root only): a first run fills in the back end's folder with room, then the file system is filled and the command
// run again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellProcess.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Fills the file system of `folder` to its last block.
void fill(const fs::path& folder) {
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

TEST(RunCommandFullDisk, TheImportOnAFullDiskSaysTheDiskIsFull) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the home's small file system is a tmpfs mounted by the test: root only";
    const fs::path dir = freshFolder("run-full-disk");
    const fs::path mountPoint = dir / "disk";
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    const fs::path home = mountPoint / "home";
    // The programs of this build: the application lies at src/app/main/kolvaet-app/ under the build's folder.
    fs::path build = testpaths::appProgram;
    for (int up = 0; up < 5; ++up)
        build = build.parent_path();
    const std::vector<std::string> environment{"KOLVAET_HOME=" + home.string(), "KOLVAET_BUILD_DIR=" + build.string(),
                                               "QT_QPA_PLATFORM=offscreen"};
    const ShellRun first = runProgram(testpaths::runScript, {"--quit-after", "1"}, "", environment);
    EXPECT_EQ(first.status, 0) << first.err;

    fill(mountPoint);
    struct statvfs room {};
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &room), 0);
    EXPECT_EQ(room.f_bavail, 0u);
    const ShellRun full = runProgram(testpaths::runScript, {"--quit-after", "1"}, "", environment);
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_THAT(full.err, HasSubstr("kolvaet-app: ")) << full.err;
    EXPECT_THAT(full.err, HasSubstr("keychain: the disk is full")) << full.err;
    EXPECT_THAT(full.err, HasSubstr("run.sh: the settings could not be imported: the disk of the application home " +
                                    home.string() + " is full"))
        << full.err;
    (void)::umount2(mountPoint.c_str(), MNT_DETACH);
    fs::remove_all(dir);
}

}  // namespace
