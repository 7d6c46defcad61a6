// The folder a fuzz run keeps its files in: the test's own folder when KOLVAET_TEST_TMP names one (CTest names one
// under the tests' scratch, KOLVAET_TEST_SCRATCH, which scripts/test.sh keeps in memory), else the system's
// temporary folder (TMPDIR, else /tmp). On a disk, the engine's flushes of a run's files stalled with the disk, and
// inputs of a few milliseconds ran past libFuzzer's time-out.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testsupport {

// Made when missing; a folder that cannot be made shows as the first write's own failure.
inline std::filesystem::path fuzzScratchFolder() {
    std::error_code ec;
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    std::filesystem::path folder =
        base != nullptr && *base != '\0' ? std::filesystem::path(base) : std::filesystem::temp_directory_path(ec);
    if (folder.empty())
        folder = "/tmp";
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace testsupport
