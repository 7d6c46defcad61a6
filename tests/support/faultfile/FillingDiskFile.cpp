#include "support/faultfile/FillingDiskFile.h"

#include <cerrno>

#include "engine/core/CVError.h"
#include "engine/core/storage/CVDbFormat.h"

namespace {

bool noRoom(uint64_t offset, uint64_t length) {
    cvReportFileError(kCVStorageWrite, ENOSPC, offset, length);
    return false;
}

}  // namespace

bool FillingDiskFile::WritePage(uint32_t physical, const uint8_t* buffer) {
    return full_ ? noRoom(cvPhysicalOffset(physical, PageSize()), PageSize()) : inner()->WritePage(physical, buffer);
}

bool FillingDiskFile::WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) {
    return full_ ? noRoom(cvPhysicalOffset(first, PageSize()), uint64_t{count} * PageSize())
                 : inner()->WritePages(first, buffers, count);
}

bool FillingDiskFile::Extend(uint32_t pages) {
    return full_ ? noRoom(inner()->Size(), 1) : inner()->Extend(pages);
}

CVDbFileWrapper fillingDiskWrapper(const std::atomic<bool>& full) {
    return [&full](std::unique_ptr<CVDbFile> file) { return std::make_unique<FillingDiskFile>(std::move(file), full); };
}
