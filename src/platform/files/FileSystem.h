// FileSystem: the file operations of the platform as one interface, so that code which writes files can be given
// a wrapper in tests that fails or records chosen calls (override one method of FileSystemWrapper).
//
// Every operation reports failure through its returned std::error_code (empty on success, the operating
// system's errno otherwise) and never throws, except std::bad_alloc. Outputs are written only on success.
// FileSystem::real() may be used from any thread; wrappers made by tests must be thread safe where the code
// under test calls them from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The steps of writeAtomically, in order; a fault hook sees each one before it runs.
enum class AtomicWriteStep { CreateTemporary, Write, Sync, Rename, SyncFolder };

struct AtomicWriteOptions {
    // Give the file mode 0600 (secrets). Otherwise the file is created with 0644 less the umask.
    bool ownerOnly = false;
    // Test hook: called before each step; a non-empty error code makes the step fail with that error.
    std::function<std::error_code(AtomicWriteStep)> faultHook;
};

class FileSystem {
  public:
    // The operating system's file system; lives as long as the process.
    static FileSystem& real();

    virtual ~FileSystem() = default;

    // Whether anything (file, folder, other) exists at the path. Follows symbolic links.
    virtual bool exists(const std::filesystem::path& path) = 0;
    virtual bool isDirectory(const std::filesystem::path& path) = 0;

    // Size in bytes of a regular file.
    virtual std::error_code size(const std::filesystem::path& path, std::uintmax_t& out) = 0;

    // Removes a file, or a folder with everything in it. A missing path is an error (no_such_file_or_directory).
    virtual std::error_code remove(const std::filesystem::path& path) = 0;

    // Renames (moves) within one file system. An existing file at `to` is replaced; an existing non-empty
    // folder at `to` is an error.
    virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

    // Appends the bytes at the end of the file, creating it when missing.
    virtual std::error_code append(const std::filesystem::path& path, std::string_view bytes) = 0;

    // Reads the whole file.
    virtual std::error_code read(const std::filesystem::path& path, std::string& out) = 0;

    // Replaces the file's content so that a crash or failure leaves either the old or the new content, never a
    // mix: writes a temporary file in the same folder, syncs it, renames it over the target and syncs the folder.
    // On failure the temporary file is removed and the old file (if any) is untouched (a failure to sync the
    // folder is reported after the new content is in place).
    virtual std::error_code writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                            const AtomicWriteOptions& options) = 0;

    // Creates the folder and any missing parents; an existing folder is success. With `ownerOnly` the folder
    // (not its parents) gets mode 0700.
    virtual std::error_code createDirectory(const std::filesystem::path& path, bool ownerOnly) = 0;

    // Restricts the path to its owner: 0700 for a folder, 0600 for anything else.
    virtual std::error_code setOwnerOnly(const std::filesystem::path& path) = 0;

    // Names (not paths) of the folder's entries, without "." and "..", sorted bytewise.
    virtual std::error_code list(const std::filesystem::path& folder, std::vector<std::string>& names) = 0;

    // Extended attributes ("user." is prefixed to names that do not start with "user.", "trusted.", "security."
    // or "system."). A file system without extended attribute support reports operation_not_supported; a missing
    // attribute reports no_message_available (ENODATA).
    virtual std::error_code setExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                                 const std::vector<std::uint8_t>& value) = 0;
    virtual std::error_code getExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                                 std::vector<std::uint8_t>& out) = 0;
    virtual std::error_code removeExtendedAttribute(const std::filesystem::path& path, const std::string& name) = 0;
};

// Forwards every call to a target file system; derive from it and override what a test needs to change.
// The target must outlive the wrapper.
class FileSystemWrapper : public FileSystem {
  public:
    explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
    FileSystem& target() { return target_; }

    bool exists(const std::filesystem::path& path) override { return target_.exists(path); }
    bool isDirectory(const std::filesystem::path& path) override { return target_.isDirectory(path); }
    std::error_code size(const std::filesystem::path& path, std::uintmax_t& out) override {
        return target_.size(path, out);
    }
    std::error_code remove(const std::filesystem::path& path) override { return target_.remove(path); }
    std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return target_.rename(from, to);
    }
    std::error_code append(const std::filesystem::path& path, std::string_view bytes) override {
        return target_.append(path, bytes);
    }
    std::error_code read(const std::filesystem::path& path, std::string& out) override {
        return target_.read(path, out);
    }
    std::error_code writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    const AtomicWriteOptions& options) override {
        return target_.writeAtomically(path, bytes, options);
    }
    std::error_code createDirectory(const std::filesystem::path& path, bool ownerOnly) override {
        return target_.createDirectory(path, ownerOnly);
    }
    std::error_code setOwnerOnly(const std::filesystem::path& path) override { return target_.setOwnerOnly(path); }
    std::error_code list(const std::filesystem::path& folder, std::vector<std::string>& names) override {
        return target_.list(folder, names);
    }
    std::error_code setExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                         const std::vector<std::uint8_t>& value) override {
        return target_.setExtendedAttribute(path, name, value);
    }
    std::error_code getExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                         std::vector<std::uint8_t>& out) override {
        return target_.getExtendedAttribute(path, name, out);
    }
    std::error_code removeExtendedAttribute(const std::filesystem::path& path, const std::string& name) override {
        return target_.removeExtendedAttribute(path, name);
    }

  private:
    FileSystem& target_;
};

}  // namespace platform
