/*
 * Carries out the file operations with POSIX calls and std::filesystem, reporting failures as
 * error codes. One object without data members serves all callers, and descriptors are held by an
 * owner that closes them on every return. Reads and listings are gathered in locals and handed
 * over at the end, so a failed call leaves the caller's output alone. Replacing a file follows a
 * fixed order (temporary file, write, sync, close, rename, folder sync), because each step relies
 * on the one before.
 */
#include "platform/files/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Must run straight after the failed call, since a later call may overwrite errno. In a return
// statement the value is built before local descriptors are closed, so their close cannot change
// it.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result (a failed close can mean lost data on some file systems).
    std::error_code close() {
        if (fd_ < 0) {
            return {};
        }
        int rc = ::close(fd_);
        // Forgotten even when close fails: Linux has released the number by then, and closing it
        // again could hit a file another thread has just opened. It also turns the destructor's
        // call into a no-op after an explicit close.
        fd_ = -1;
        return rc == 0 ? std::error_code{} : lastError();
    }

  private:
    int fd_;
};

// One write may take only part of the data, so the loop goes on from where it stopped: of 10 bytes
// with 4 taken, p moves by 4 and 6 remain. A signal before any byte was written (EINTR) just
// repeats the call.
std::error_code writeAll(int fd, const void* data, std::size_t length) {
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code readAll(const fs::path& path, std::string& out) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return lastError();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return lastError();
    }
    // Opening a folder read-only succeeds on Linux, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    std::string buffer;
    // The size is only a hint for the allocation; the loop below reads until end of file, so a
    // file that grows, or reports size 0 as those in /proc do, is still read to its end. The max
    // keeps a negative size from becoming a huge unsigned one.
    buffer.reserve(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        if (n == 0) {
            break;
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
    out = std::move(buffer);
    return {};
}

// Linux keeps attributes in namespaces; callers name theirs plainly ("kolvaet.backup") and get "user.".
std::string attributeName(const std::string& name) {
    for (std::string_view ns : {"user.", "trusted.", "security.", "system."}) {
        if (name.starts_with(ns)) {
            return name;
        }
    }
    return "user." + name;
}

// A missing attribute (ENODATA) passes through as a generic code that compares equal to
// errc::no_message_available, which setExcludedFromBackup relies on.
std::error_code xattrError() {
    int e = errno;
    // ENOTSUP and EOPNOTSUPP are the same value on Linux, but keep both spellings apart for other systems.
    if (e == ENOTSUP || e == EOPNOTSUPP) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    return {e, std::generic_category()};
}

std::error_code syncFolder(const fs::path& folder) {
    // The parent of a bare file name such as "notes.txt" is an empty path, which stands for the
    // current folder but cannot be opened as such.
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return lastError();
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {  // some file systems cannot sync folders
        return lastError();
    }
    return {};
}

class PosixFileSystem final : public FileSystem {
  public:
    bool exists(const fs::path& path) override;
    bool isDirectory(const fs::path& path) override;
    std::error_code size(const fs::path& path, std::uintmax_t& out) override;
    std::error_code remove(const fs::path& path) override;
    std::error_code rename(const fs::path& from, const fs::path& to) override;
    std::error_code append(const fs::path& path, std::string_view bytes) override;
    std::error_code read(const fs::path& path, std::string& out) override;
    std::error_code writeAtomically(const fs::path& path, std::string_view bytes,
                                    const AtomicWriteOptions& options) override;
    std::error_code createDirectory(const fs::path& path, bool ownerOnly) override;
    std::error_code setOwnerOnly(const fs::path& path) override;
    std::error_code list(const fs::path& folder, std::vector<std::string>& names) override;
    std::error_code setExtendedAttribute(const fs::path& path, const std::string& name,
                                         const std::vector<std::uint8_t>& value) override;
    std::error_code getExtendedAttribute(const fs::path& path, const std::string& name,
                                         std::vector<std::uint8_t>& out) override;
    std::error_code removeExtendedAttribute(const fs::path& path, const std::string& name) override;
};

}  // namespace

FileSystem& FileSystem::real() {
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static PosixFileSystem posix;
    return posix;
}

bool PosixFileSystem::exists(const fs::path& path) {
    std::error_code ec;
    // The overload with an error code gives false when the path cannot be examined, for instance
    // below a folder without search permission, instead of throwing.
    return fs::exists(path, ec);
}

bool PosixFileSystem::isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::error_code PosixFileSystem::size(const fs::path& path, std::uintmax_t& out) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    if (!ec) {
        out = n;
    }
    return ec;
}

std::error_code PosixFileSystem::remove(const fs::path& path) {
    std::error_code ec;
    // The status of the link itself is taken, so a dangling link can be removed too. The check is
    // needed because remove_all treats a missing path as success.
    auto status = fs::symlink_status(path, ec);
    if (ec) {
        return ec;
    }
    if (!fs::exists(status)) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    fs::remove_all(path, ec);
    return ec;
}

std::error_code PosixFileSystem::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
}

std::error_code PosixFileSystem::append(const fs::path& path, std::string_view bytes) {
    // With O_APPEND each write goes to the current end of the file, even if another process has
    // extended it meanwhile.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return lastError();
    }
    if (auto ec = writeAll(fd.get(), bytes.data(), bytes.size())) {
        return ec;
    }
    // Closed explicitly because the destructor would drop the error.
    return fd.close();
}

std::error_code PosixFileSystem::read(const fs::path& path, std::string& out) {
    return readAll(path, out);
}

std::error_code PosixFileSystem::writeAtomically(const fs::path& path, std::string_view bytes,
                                                 const AtomicWriteOptions& options) {
    auto fault = [&](AtomicWriteStep step) -> std::error_code {
        return options.faultHook ? options.faultHook(step) : std::error_code{};
    };
    static std::atomic<unsigned> counter{0};
    const fs::path folder = path.parent_path();
    fs::path temporary = path;
    // The name stays in the target's folder, since rename cannot cross file systems. Process id
    // and counter keep concurrent writers apart: process 4242 writing "notes.txt" first uses
    // "notes.txt.tmp.4242.0", then "notes.txt.tmp.4242.1" for its next write.
    temporary += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));

    if (auto ec = fault(AtomicWriteStep::CreateTemporary)) {
        return ec;
    }
    // O_EXCL refuses a name that already exists rather than writing into that file. The mode is
    // given at creation, so owner-only content is at no moment open to others, not even under the
    // temporary name.
    FileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.ownerOnly ? 0600 : 0644));
    if (!fd.valid()) {
        return lastError();
    }
    // The error arrives by value, taken before close and unlink can change errno. Closing twice
    // does no harm, so steps after the explicit close can use this as well.
    auto failed = [&](std::error_code ec) {
        fd.close();
        ::unlink(temporary.c_str());
        return ec;
    };
    if (auto ec = fault(AtomicWriteStep::Write)) {
        return failed(ec);
    }
    if (auto ec = writeAll(fd.get(), bytes.data(), bytes.size())) {
        return failed(ec);
    }
    if (auto ec = fault(AtomicWriteStep::Sync)) {
        return failed(ec);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target
    // name pointing at incomplete content.
    if (::fsync(fd.get()) != 0) {
        return failed(lastError());
    }
    if (auto ec = fd.close()) {
        return failed(ec);
    }
    if (auto ec = fault(AtomicWriteStep::Rename)) {
        return failed(ec);
    }
    // The rename swaps the directory entry, so the target takes the temporary file's mode, and a
    // symbolic link at the path is itself replaced, not followed. From here on the temporary name
    // is gone, so later errors return without the cleanup.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return failed(lastError());
    }
    // The new content is in place; a failed folder sync only weakens durability, but the caller should know.
    if (auto ec = fault(AtomicWriteStep::SyncFolder)) {
        return ec;
    }
    return syncFolder(folder);
}

std::error_code PosixFileSystem::createDirectory(const fs::path& path, bool ownerOnly) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        return ec;
    }
    // Catches a path that names something other than a folder; ec is preferred when the check
    // itself failed.
    if (!fs::is_directory(path, ec)) {
        return ec ? ec : std::make_error_code(std::errc::not_a_directory);
    }
    return ownerOnly ? setOwnerOnly(path) : std::error_code{};
}

std::error_code PosixFileSystem::setOwnerOnly(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return lastError();
    }
    // A folder needs the execute bit to be entered, hence 0700 rather than 0600.
    mode_t mode = S_ISDIR(st.st_mode) ? 0700 : 0600;
    if (::chmod(path.c_str(), mode) != 0) {
        return lastError();
    }
    return {};
}

std::error_code PosixFileSystem::list(const fs::path& folder, std::vector<std::string>& names) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return ec;
    }
    std::vector<std::string> result;
    // Incremented by hand because a range-based for would throw on a read error. A failed
    // increment sets ec and turns the iterator into the end, so the loop stops and the check below
    // reports it.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        result.push_back(it->path().filename().string());
    }
    if (ec) {
        return ec;
    }
    // Directory iteration has no defined order.
    std::sort(result.begin(), result.end());
    names = std::move(result);
    return {};
}

std::error_code PosixFileSystem::setExtendedAttribute(const fs::path& path, const std::string& name,
                                                      const std::vector<std::uint8_t>& value) {
    // Flag 0 creates the attribute or replaces an existing value.
    if (::setxattr(path.c_str(), attributeName(name).c_str(), value.data(), value.size(), 0) != 0) {
        return xattrError();
    }
    return {};
}

std::error_code PosixFileSystem::getExtendedAttribute(const fs::path& path, const std::string& name,
                                                      std::vector<std::uint8_t>& out) {
    const std::string full = attributeName(name);
    // The value may change between the size query and the read; retry until both agree.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t n = ::getxattr(path.c_str(), full.c_str(), nullptr, 0);
        if (n < 0) {
            return xattrError();
        }
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n));
        ssize_t got = ::getxattr(path.c_str(), full.c_str(), buffer.data(), buffer.size());
        // A value that shrank from 3 bytes to 1 between the calls is cut to the length actually
        // read. One that grew from 1 to 3 fails with ERANGE, and the next round asks for the size
        // again.
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            out = std::move(buffer);
            return {};
        }
        if (errno != ERANGE) {
            return xattrError();
        }
    }
    // Reached when the value outgrew the buffer in all 8 rounds; the caller may try again later.
    return std::make_error_code(std::errc::resource_unavailable_try_again);
}

std::error_code PosixFileSystem::removeExtendedAttribute(const fs::path& path, const std::string& name) {
    if (::removexattr(path.c_str(), attributeName(name).c_str()) != 0) {
        return xattrError();
    }
    return {};
}

}  // namespace platform
