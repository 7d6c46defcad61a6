/*
 * Measures free space through statfs, with one process-wide atomic pointer that can put another
 * source in its place. A null pointer stands for the statfs source, so current() never needs a
 * registration step first. Each scoped replacement remembers the pointer it displaced and writes
 * it back when destroyed.
 */
#include "platform/files/FreeSpace.h"

#include <atomic>
#include <cerrno>

#include <sys/statfs.h>

namespace platform {

namespace {

class StatfsFreeSpace final : public FreeSpaceSource {
  public:
    std::error_code freeBytes(const std::filesystem::path& path, std::uint64_t& out) override {
        struct statfs info {};
        if (::statfs(path.c_str(), &info) != 0) {
            return {errno, std::generic_category()};
        }
        // Computed in 64 bits: block counts times block sizes pass 4 GiB on ordinary disks.
        out = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_bsize);
        return {};
    }
};

std::atomic<FreeSpaceSource*>& replacement() {
    static std::atomic<FreeSpaceSource*> source{nullptr};
    return source;
}

}  // namespace

FreeSpaceSource& FreeSpaceSource::system() {
    static StatfsFreeSpace source;
    return source;
}

FreeSpaceSource& FreeSpaceSource::current() {
    FreeSpaceSource* source = replacement().load(std::memory_order_acquire);
    return source ? *source : system();
}

ScopedFreeSpaceSource::ScopedFreeSpaceSource(FreeSpaceSource& source)
    : previous_(replacement().exchange(&source, std::memory_order_acq_rel)) {}

// Nested replacements must end in reverse order, because each puts back exactly the pointer it
// found, null included.
ScopedFreeSpaceSource::~ScopedFreeSpaceSource() {
    replacement().store(previous_, std::memory_order_release);
}

}  // namespace platform
