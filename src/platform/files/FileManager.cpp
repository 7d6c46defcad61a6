/*
 * Reads a file into a byte vector, and checks a name part by part before joining it to a folder.
 */
#include "platform/files/FileManager.h"

namespace platform {
namespace fs = std::filesystem;

std::error_code FileManager::read(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::string bytes;
    if (auto ec = FileSystem::real().read(path, bytes)) {
        return ec;
    }
    out.assign(bytes.begin(), bytes.end());
    return {};
}

std::error_code joinChildPath(const fs::path& parent, std::string_view name, fs::path& out) {
    const auto invalid = std::make_error_code(std::errc::invalid_argument);
    // C calls would end the name at a NUL.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
        return invalid;
    }
    std::size_t start = 0;
    // The bound includes name.size() so that a trailing slash yields one more part: for "a/" start
    // becomes 2, the part is empty and the name is rejected.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return invalid;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    out = parent / fs::path(std::string(name));
    return {};
}

}  // namespace platform
