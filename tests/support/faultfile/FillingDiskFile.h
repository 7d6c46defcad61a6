// A database file on a disk that fills from a moment on: while the flag it watches is set, every page write and
// growth fails with ENOSPC (the engine's no-room error); reads go on. Unlike a fault at a counted step, the test
// chooses when the disk is full and when there is room again.
#pragma once

#include <atomic>
#include <memory>
#include <set>

#include "engine/core/storage/CVDbFile.h"

class FillingDiskFile final : public CVForwardingDbFile {
  public:
    FillingDiskFile(std::unique_ptr<CVDbFile> inner, const std::atomic<bool>& full)
        : CVForwardingDbFile(std::move(inner)), full_(full) {}

    bool WritePage(uint32_t physical, const uint8_t* buffer) override;
    bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override;
    bool Extend(uint32_t pages) override;

  private:
    const std::atomic<bool>& full_;
};

// A small file system that every database file started on it shares (the main file, its temporary file):
// together they cannot grow past `limit` bytes (an extension or a write beyond fails with ENOSPC), while the
// bytes they hold take their writes. The test moves the limit: to the bytes in use for a file system that is
// full now, to UINT64_MAX for room again. One thread at a time, as the engine's files are used.
struct SmallDisk {
    std::atomic<uint64_t> limit{UINT64_MAX};
    std::set<const CVDbFile*> files;
    // The bytes the files hold.
    uint64_t used() const;
};

class SmallDiskFile final : public CVForwardingDbFile {
  public:
    SmallDiskFile(std::unique_ptr<CVDbFile> inner, SmallDisk& disk);
    ~SmallDiskFile() override;

    bool WritePage(uint32_t physical, const uint8_t* buffer) override;
    bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override;
    bool Extend(uint32_t pages) override;

  private:
    // Whether the file may end at `end` bytes.
    bool fits(uint64_t end) const;

    SmallDisk& disk_;
};

// The wrapper (for cvDbSetTestFileWrapper) that puts every database file started afterwards on a disk that is full
// while `full` is set; the flag must outlive those files.
CVDbFileWrapper fillingDiskWrapper(const std::atomic<bool>& full);
// The wrapper that puts every database file started afterwards on the small file system, which must outlive them.
CVDbFileWrapper smallDiskWrapper(SmallDisk& disk);
