/*
 * Finds the application's folders and does small file operations with POSIX and standard library
 * calls. MakeTempFileName builds on GetTempDirectory when no folder is given. Results differ in
 * sense between the functions: some return an error code, some true for success, and EDeleteFile
 * true for failure.
 */
#include "messaging/common/Paths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/ApplicationHome.h"

ETINT32 GetDocumentsDirectory(ECString& out) {
    out = platform::ApplicationHome::documents().string().c_str();
    return ERR_Success;
}

ETINT32 GetCachesDirectory(ECString& out) {
    out = platform::ApplicationHome::caches().string().c_str();
    return ERR_Success;
}

ETINT32 GetTempDirectory(ECString& out) {
    out = (platform::ApplicationHome::root() / "tmp").string().c_str();
    return ERR_Success;
}

// Directories count as existing too. A path that cannot be examined gives false, just like an
// absent one.
bool EFileExists(const char* path) {
    if (path == nullptr)
        return false;
    struct stat status {};
    return ::stat(path, &status) == 0;
}

// The size is set to 0 first, so it is defined on failure too. A 5 GiB file reports 1073741824,
// its size modulo 4 GiB.
ETINT32 EGetFileSize(const TCHAR* path, UI32* size) {
    if (size != nullptr)
        *size = 0;
    if (path == nullptr || size == nullptr)
        return ERR_Failure;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ERR_Failure;
    struct stat status {};
    int rc = ::fstat(fd, &status);
    ::close(fd);
    if (rc != 0)
        return ERR_Failure;
    *size = static_cast<UI32>(static_cast<uint64_t>(status.st_size) & 0xFFFFFFFFu);
    return ERR_Success;
}

// A null path and a file that is not there both count as failures.
bool EDeleteFile(const TCHAR* path) {
    return path == nullptr || std::remove(path) != 0;
}

bool MakeTempFileName(const TCHAR* directory, const TCHAR* prefix, ECString& out) {
    std::string folder = directory && *directory ? std::string(directory) : std::string();
    if (folder.empty()) {
        ECString temp;
        GetTempDirectory(temp);
        folder = temp.str();
    }
    std::error_code ignored;
    // The error is ignored because mkstemp fails by itself when the folder is not usable.
    std::filesystem::create_directories(folder, ignored);
    std::string pattern = folder + "/" + (prefix && *prefix ? prefix : "ESI") + "XXXXXX";
    // mkstemp replaces the six X characters in place, so it needs a writable, terminated copy of
    // the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());  // exclusive create, mode 0600
    if (fd < 0)
        return false;
    ::close(fd);
    out = name.data();
    return true;
}
