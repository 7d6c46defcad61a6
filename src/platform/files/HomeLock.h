#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The claim of one program on an application home: while it is held, no other process can take it, so that two
// programs never work on one home's databases and defaults at once. It is an advisory lock (flock) on a file in
// the home's Library folder, which the system releases when the holder ends in any way (a kill included), so
// there is never a stale claim to clear by hand.
//
// Threads: take and release it on one thread; the object is not shared.
class HomeLock {
  public:
    // The outcome of a claim: the lock when taken, otherwise why not.
    struct Result;

    // Takes the home's lock without waiting. Fails when another process holds it (`heldElsewhere`, with that
    // process's id when it wrote one) or when the lock file cannot be opened (`error`). Creates the file (0600)
    // when missing; writes nothing else into the home.
    static Result take(const std::filesystem::path& home);

    HomeLock(HomeLock&& other) noexcept;
    HomeLock& operator=(HomeLock&& other) noexcept;
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;
    ~HomeLock();

    // The lock file's path, within the home.
    static std::filesystem::path fileIn(const std::filesystem::path& home);

  private:
    explicit HomeLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

struct HomeLock::Result {
    std::optional<HomeLock> lock;
    bool heldElsewhere = false;
    long holderPid = 0;  // 0: not known
    std::string error;   // why the lock file could not be used, when neither taken nor held elsewhere
};

}  // namespace platform
