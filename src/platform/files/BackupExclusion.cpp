/*
 * Stores the mark as a one-byte extended attribute through the given FileSystem, and reads it back
 * by comparing the whole value.
 */
#include "platform/files/BackupExclusion.h"

#include <cstdint>
#include <vector>

namespace platform {

namespace {
const std::vector<std::uint8_t> kMarkValue{'1'};
}

std::error_code setExcludedFromBackup(const std::filesystem::path& path, bool excluded, FileSystem& fileSystem) {
    if (excluded) {
        return fileSystem.setExtendedAttribute(path, kBackupExclusionAttribute, kMarkValue);
    }
    std::error_code error = fileSystem.removeExtendedAttribute(path, kBackupExclusionAttribute);
    if (error == std::errc::no_message_available)
        return {};  // no mark to remove
    return error;
}

bool isExcludedFromBackup(const std::filesystem::path& path, FileSystem& fileSystem) {
    std::vector<std::uint8_t> value;
    // An error code tests true when set, so the negation means the read succeeded; an attribute
    // holding any other value counts as not marked.
    return !fileSystem.getExtendedAttribute(path, kBackupExclusionAttribute, value) && value == kMarkValue;
}

}  // namespace platform
