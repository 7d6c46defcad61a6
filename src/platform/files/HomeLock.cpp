#include "platform/files/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// The process id the holder wrote into the file, 0 when there is none.
long readHolder(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return 0;
    long pid = 0;
    for (ssize_t i = 0; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
        pid = pid * 10 + (buffer[i] - '0');
    return pid;
}

}  // namespace

std::filesystem::path HomeLock::fileIn(const std::filesystem::path& home) {
    return home / "Library" / "kolvaet-app.lock";
}

HomeLock::Result HomeLock::take(const std::filesystem::path& home) {
    Result result;
    const std::filesystem::path file = fileIn(home);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return result;
    }
    int status = 0;
    do {
        status = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            result.heldElsewhere = true;
            result.holderPid = readHolder(fd);
        } else {
            result.error = "cannot lock " + file.string() + ": " + std::strerror(error);
        }
        ::close(fd);
        return result;
    }
    // Who holds it, for the message another start gives; a failed write only loses that detail.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    result.lock = HomeLock(fd);
    return result;
}

HomeLock::HomeLock(HomeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HomeLock::~HomeLock() {
    // Closing the last descriptor releases the lock; the file stays, so that the next holder reuses it.
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace platform
