/*
 * Turns page writes and growth away with ENOSPC before they reach the wrapped file, so a refused
 * call leaves that file as it was. One kind of file asks only a shared flag. The other asks
 * whether the sizes of the files registered in a SmallDisk, with its own replaced by the wanted
 * end, still fit the limit.
 */
#include "support/faultfile/FillingDiskFile.h"

#include <cerrno>

#include "engine/core/CVError.h"
#include "engine/core/storage/CVDbFormat.h"

namespace {

// Reports the error for the refused range and returns false, so a caller can refuse in one
// expression.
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

uint64_t SmallDisk::used() const {
    uint64_t bytes = 0;
    for (const CVDbFile* f : files) {
        bytes += f->Size();
    }
    return bytes;
}

SmallDiskFile::SmallDiskFile(std::unique_ptr<CVDbFile> inner, SmallDisk& disk)
    : CVForwardingDbFile(std::move(inner)), disk_(disk) {
    // Registered once the base holds the inner file, and erased in the destructor's body while it
    // still does, so used() can ask each listed file for its size.
    disk_.files.insert(this);
}

SmallDiskFile::~SmallDiskFile() {
    disk_.files.erase(this);
}

bool SmallDiskFile::fits(uint64_t end) const {
    // A write inside the present length passes even when the limit has dropped below the bytes in
    // use. With files of 40 and 30 KB and a limit of 80, the first may end at 48 (70 - 40 + 48 =
    // 78) but not at 56 (86).
    return end <= Size() || disk_.used() - Size() + end <= disk_.limit;
}

bool SmallDiskFile::WritePage(uint32_t physical, const uint8_t* buffer) {
    const uint64_t offset = cvPhysicalOffset(physical, PageSize());
    return fits(offset + PageSize()) ? inner()->WritePage(physical, buffer) : noRoom(offset, PageSize());
}

bool SmallDiskFile::WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) {
    const uint64_t offset = cvPhysicalOffset(first, PageSize());
    const uint64_t length = uint64_t{count} * PageSize();
    return fits(offset + length) ? inner()->WritePages(first, buffers, count) : noRoom(offset, length);
}

bool SmallDiskFile::Extend(uint32_t pages) {
    // The file rounds an extension up (to 8 or 16 pages): what the limit refuses is the growth it asks for.
    return fits(uint64_t{pages} * PageSize()) ? inner()->Extend(pages) : noRoom(inner()->Size(), 1);
}

CVDbFileWrapper smallDiskWrapper(SmallDisk& disk) {
    return [&disk](std::unique_ptr<CVDbFile> file) { return std::make_unique<SmallDiskFile>(std::move(file), disk); };
}
