// FileManager: the file operations of FileSystem::real() as static functions, for code that has no reason to be
// given another file system. Each does what the FileSystem operation of the same name says (FileSystem.h);
// every function may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/FileSystem.h"

namespace platform {

class FileManager {
  public:
    static bool exists(const std::filesystem::path& path) { return FileSystem::real().exists(path); }
    static bool isDirectory(const std::filesystem::path& path) { return FileSystem::real().isDirectory(path); }
    static std::error_code size(const std::filesystem::path& path, std::uintmax_t& out) {
        return FileSystem::real().size(path, out);
    }
    static std::error_code remove(const std::filesystem::path& path) { return FileSystem::real().remove(path); }
    static std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) {
        return FileSystem::real().rename(from, to);
    }

    static std::error_code append(const std::filesystem::path& path, std::string_view bytes) {
        return FileSystem::real().append(path, bytes);
    }
    static std::error_code append(const std::filesystem::path& path, const void* data, std::size_t length) {
        return append(path, std::string_view(static_cast<const char*>(data), length));
    }

    static std::error_code read(const std::filesystem::path& path, std::string& out) {
        return FileSystem::real().read(path, out);
    }
    static std::error_code read(const std::filesystem::path& path, std::vector<std::uint8_t>& out);

    static std::error_code writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                           const AtomicWriteOptions& options = {}) {
        return FileSystem::real().writeAtomically(path, bytes, options);
    }
    static std::error_code writeAtomically(const std::filesystem::path& path, const void* data, std::size_t length,
                                           const AtomicWriteOptions& options = {}) {
        return writeAtomically(path, std::string_view(static_cast<const char*>(data), length), options);
    }

    static std::error_code createDirectory(const std::filesystem::path& path, bool ownerOnly = false) {
        return FileSystem::real().createDirectory(path, ownerOnly);
    }
    static std::error_code setOwnerOnly(const std::filesystem::path& path) {
        return FileSystem::real().setOwnerOnly(path);
    }
    static std::error_code list(const std::filesystem::path& folder, std::vector<std::string>& names) {
        return FileSystem::real().list(folder, names);
    }

    static std::error_code setExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                                const std::vector<std::uint8_t>& value) {
        return FileSystem::real().setExtendedAttribute(path, name, value);
    }
    static std::error_code getExtendedAttribute(const std::filesystem::path& path, const std::string& name,
                                                std::vector<std::uint8_t>& out) {
        return FileSystem::real().getExtendedAttribute(path, name, out);
    }
    static std::error_code removeExtendedAttribute(const std::filesystem::path& path, const std::string& name) {
        return FileSystem::real().removeExtendedAttribute(path, name);
    }
};

// Joins a file name that came from outside (a message, a server, a user) below `parent`.
// The name must be relative and made of ordinary components: empty names, absolute names, NUL characters and
// "." or ".." components (and empty ones, as in "a//b" or "a/") are rejected with invalid_argument and `out` is
// left as it was. "a/b" is allowed and stays below `parent`. Symbolic links already inside `parent` are not
// examined.
std::error_code joinChildPath(const std::filesystem::path& parent, std::string_view name, std::filesystem::path& out);

}  // namespace platform
