/*
 * Creates uniquely named folders that vanish with their TempDir object, and reads and writes whole
 * files for the test servers and their keys. Write failures that are detected throw, while
 * readFile() does not report a file it cannot open.
 */
#include "support/httpserver/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir(const std::string& tag) {
    const char* root = std::getenv("KOLVAET_TEST_TMP");
    std::filesystem::path base =
        root != nullptr && *root != '\0' ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    static std::atomic<int> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Process id and counter keep parallel processes and objects apart: tag "pki" in process
        // 4711 gives pki-4711-0, then pki-4711-1.
        auto candidate = base / (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // False means the folder already exists, perhaps left by an earlier process with the same
        // id, so the next number is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw for a file it cannot remove, which in a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writeOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    // The mode given to open is only used for a new file, and the umask may have taken from it.
    bool written = ::fchmod(fd, 0600) == 0;
    for (size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += written ? static_cast<size_t>(n) : 0;
    }
    // close stands first so that it also runs after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    // Through the buffer at once: a character at a time costs a call per byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that could not be opened adds nothing here, so the result is an empty string.
    out << in.rdbuf();
    return std::move(out).str();
}

}  // namespace testsupport
