#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The steps of FileManager::writeAtomically, in order; a fault hook sees each one before it runs.
enum class AtomicWriteStep { CreateTemporary, Write, Sync, Rename, SyncFolder };

struct AtomicWriteOptions {
    // Give the file mode 0600 (secrets). Otherwise the file is created with 0644 less the umask.
    bool ownerOnly = false;
    // Test hook: called before each step; a non-empty error code makes the step fail with that error.
    std::function<std::error_code(AtomicWriteStep)> faultHook;
};

// File manager operations. Every operation reports failure through its returned std::error_code (empty on
// success, the operating system's errno otherwise) and never throws, except std::bad_alloc. Outputs are written
// only on success. All functions may be called from any thread; they hold no state.
class FileManager {
  public:
    // Whether anything (file, folder, other) exists at the path. Follows symbolic links.
    static bool exists(const std::filesystem::path& path);
    static bool isDirectory(const std::filesystem::path& path);

    // Size in bytes of a regular file.
    static std::error_code size(const std::filesystem::path& path, std::uintmax_t& out);

    // Removes a file, or a folder with everything in it. A missing path is an error (no_such_file_or_directory).
    static std::error_code remove(const std::filesystem::path& path);

    // Renames (moves) within one file system. An existing file at `to` is replaced; an existing non-empty
    // folder at `to` is an error.
    static std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);

    // Appends bytes at the end of the file, creating it when missing.
    static std::error_code append(const std::filesystem::path& path, const void* data, std::size_t length);
    static std::error_code append(const std::filesystem::path& path, std::string_view text);

    // Reads the whole file.
    static std::error_code read(const std::filesystem::path& path, std::vector<std::uint8_t>& out);
    static std::error_code read(const std::filesystem::path& path, std::string& out);

    // Replaces the file's content so that a crash or failure leaves either the old or the new content, never a
    // mix: writes a temporary file in the same folder, syncs it, renames it over the target and syncs the folder.
    // On failure the temporary file is removed and the old file (if any) is untouched.
    static std::error_code writeAtomically(const std::filesystem::path& path, const void* data, std::size_t length,
                                           const AtomicWriteOptions& options = {});
    static std::error_code writeAtomically(const std::filesystem::path& path, std::string_view text,
                                           const AtomicWriteOptions& options = {});

    // Creates the folder and any missing parents; an existing folder is success. With `ownerOnly` the folder
    // (not its parents) gets mode 0700.
    static std::error_code createDirectory(const std::filesystem::path& path, bool ownerOnly = false);

    // Restricts the path to its owner: 0700 for a folder, 0600 for anything else.
    static std::error_code setOwnerOnly(const std::filesystem::path& path);

    // Names (not paths) of the folder's entries, without "." and "..", sorted bytewise.
    static std::error_code list(const std::filesystem::path& folder, std::vector<std::string>& names);

    // Extended attributes ("user." is prefixed to names that do not start with "user.", "trusted.", "security."
    // or "system."). A file system without extended
    // attribute support reports operation_not_supported; a missing attribute reports no_message_available
    // (ENODATA).
    static std::error_code setExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                                const std::vector<std::uint8_t>& value);
    static std::error_code getExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                                std::vector<std::uint8_t>& out);
    static std::error_code removeExtendedAttribute(const std::filesystem::path& path, const std::string& name);
};

// Joins a file name that came from outside (a message, a server, a user) below `parent`.
// The name must be relative and made of ordinary components: empty names, absolute names, NUL characters and
// "." or ".." components are rejected with invalid_argument and `out` is left as it was. "a/b" is allowed and
// stays below `parent`. Symbolic links already inside `parent` are not examined.
std::error_code joinChildPath(const std::filesystem::path& parent, std::string_view name, std::filesystem::path& out);

}  // namespace platform
