// FreeSpaceSource: how many bytes the file system holding a path still has for this user (statfs: available
// blocks times block size). Tests replace the process's source to reach the low-storage paths without filling a
// disk (ScopedFreeSpaceSource).
//
// current() may be called from any thread; replacing the source is for tests, while nothing else measures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace platform {

class FreeSpaceSource {
  public:
    // The statfs source; lives as long as the process.
    static FreeSpaceSource& system();
    // The source in use: the system's unless a test replaced it.
    static FreeSpaceSource& current();

    virtual ~FreeSpaceSource() = default;

    // Free bytes for unprivileged users on the file system of `path`; on failure the errno as error code and
    // `out` unchanged.
    virtual std::error_code freeBytes(const std::filesystem::path& path, std::uint64_t& out) = 0;
};

// Makes `source` the current one for its lifetime, then restores the previous one. Not nestable across threads.
class ScopedFreeSpaceSource {
  public:
    explicit ScopedFreeSpaceSource(FreeSpaceSource& source);
    ~ScopedFreeSpaceSource();
    ScopedFreeSpaceSource(const ScopedFreeSpaceSource&) = delete;
    ScopedFreeSpaceSource& operator=(const ScopedFreeSpaceSource&) = delete;

  private:
    FreeSpaceSource* previous_ = nullptr;
};

}  // namespace platform
