// A database file on a disk that fills from a moment on: while the flag it watches is set, every page write and
// growth fails with ENOSPC (the engine's no-room error); reads go on. Unlike a fault at a counted step, the test
// chooses when the disk is full and when there is room again.
#pragma once

#include <atomic>
#include <memory>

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

// The wrapper (for cvDbSetTestFileWrapper) that puts every database file started afterwards on a disk that is full
// while `full` is set; the flag must outlive those files.
CVDbFileWrapper fillingDiskWrapper(const std::atomic<bool>& full);
