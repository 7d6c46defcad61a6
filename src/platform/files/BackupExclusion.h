// The mark that keeps a file or folder out of device backups, kept as the extended attribute
// "user.kolvaet.exclude_from_backup" (value "1"). Best effort: file systems without extended attributes report
// operation_not_supported, and callers that only want the mark may ignore the result. Any thread may call.
#pragma once

#include <filesystem>
#include <system_error>

#include "platform/files/FileSystem.h"

namespace platform {

inline constexpr const char* kBackupExclusionAttribute = "user.kolvaet.exclude_from_backup";

// Sets (excluded) or removes (not excluded) the mark. Removing a mark that is not there is success.
std::error_code setExcludedFromBackup(const std::filesystem::path& path, bool excluded,
                                      FileSystem& fileSystem = FileSystem::real());
// Whether the mark is set; false also when it cannot be read.
bool isExcludedFromBackup(const std::filesystem::path& path, FileSystem& fileSystem = FileSystem::real());

}  // namespace platform
