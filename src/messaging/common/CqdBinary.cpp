/*
 * Keeps one binary value as memory bytes, an owned stream or a server cookie, and moves it between
 * these forms when a caller needs the data. GetData and Read call Materialize for a cookie, which
 * copies the server's data into a local file and turns the value into a stream over it. GetData
 * then gathers a stream into memory, while Read takes it piece by piece. ReleaseCookie ends the
 * cookie's life on the server and on disk. The fetch and release functions are shared by the whole
 * process and must be installed before a cookie is fetched.
 */
#include "messaging/common/CqdBinary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "messaging/common/LastError.h"
#include "messaging/common/Paths.h"
#include "messaging/common/StreamWrapper.h"

namespace {

using qd::kErrInvalidParamList;
using qd::kErrStreamTruncated;
using qd::kErrStreamWrite;

std::mutex g_cookieMutex;  // guards g_cookieFunctions
CookieStreamFunctions g_cookieFunctions;

// Hands out a copy, so the server calls made through it run without g_cookieMutex held.
CookieStreamFunctions cookieFunctions() {
    std::lock_guard<std::mutex> lock(g_cookieMutex);
    return g_cookieFunctions;
}

// Writes all of `bytes`; false on any failure.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        // A write may take fewer bytes than offered, so the loop goes on from the first byte not
        // yet written.
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void SetCookieStreamFunctions(CookieStreamFunctions functions) {
    std::lock_guard<std::mutex> lock(g_cookieMutex);
    g_cookieFunctions = functions;
}

I32 CqdBinary::Materialize() {
    // A value without a cookie, which includes one already fetched, needs no work.
    if (!cookie_)
        return ERR_Success;
    const CookieStreamFunctions functions = cookieFunctions();
    if (functions.fetch == nullptr || cookieConnection_ == nullptr) {
        QD_SET_LAST_ERR(kErrInvalidParamList, "the value is still held by the server", 0, nullptr);
        return kErrInvalidParamList;
    }
    const UI32 cookie = *cookie_;
    const std::string path = CookieFilePath(cookie);
    // Owner-only, and never through a link planted under the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        QD_SET_LAST_ERR(kErrStreamWrite, path.c_str(), 0, nullptr);
        return kErrStreamWrite;
    }
    I32 rc = ERR_Success;
    UI32 offset = 0;
    std::vector<uint8_t> window;
    while (rc == ERR_Success && offset < cookieSize_) {
        window.clear();
        // The last window shrinks to what is left: 150000 bytes are asked for as 65536, 65536 and
        // 18928. A cookie of size 0 fetches nothing and leaves an empty file.
        const UI32 wanted = std::min(kCookieFetchWindow, cookieSize_ - offset);
        rc = functions.fetch(cookieConnection_, cookie, offset, wanted, window);
        if (rc != ERR_Success)
            break;
        // An empty window would keep offset where it is and the loop running forever; one larger
        // than asked for would push the file past the announced size.
        if (window.empty() || window.size() > wanted) {
            rc = kErrStreamTruncated;
            QD_SET_LAST_ERR(rc, "the server's data do not match the cookie's size", 0, nullptr);
            break;
        }
        if (!writeAll(fd, window)) {
            rc = kErrStreamWrite;
            QD_SET_LAST_ERR(rc, path.c_str(), 0, nullptr);
            break;
        }
        offset += static_cast<UI32>(window.size());
    }
    // Closing can report a write error that came late, so it counts as a failure, unless an
    // earlier error is already set.
    if (::close(fd) != 0 && rc == ERR_Success) {
        rc = kErrStreamWrite;
        QD_SET_LAST_ERR(rc, path.c_str(), 0, nullptr);
    }
    auto file = std::make_unique<ECFile>();
    if (rc == ERR_Success && file->Open(path.c_str(), "rb") != 0) {
        rc = kErrStreamWrite;
        QD_SET_LAST_ERR(rc, path.c_str(), 0, nullptr);
    }
    // cookie_ is still set here, so a later call can fetch again from offset 0.
    if (rc != ERR_Success) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return rc;
    }
    stream_ = std::move(file);
    // The cookie moves from cookie_ to fetchedCookie_: the value now counts as materialised, yet
    // ReleaseCookie still knows what to drop and which file to delete.
    fetchedCookie_ = cookie;
    cookie_.reset();
    position_ = 0;
    streamRead_ = false;
    return ERR_Success;
}

void CqdBinary::ReleaseCookie() {
    const std::optional<UI32> cookie = cookie_ ? cookie_ : fetchedCookie_;
    if (!cookie)
        return;
    const CookieStreamFunctions functions = cookieFunctions();
    if (functions.release != nullptr && cookieConnection_ != nullptr)
        functions.release(cookieConnection_, *cookie);
    // Only a fetched cookie has a local file. This also holds after GetData has moved the content
    // into memory and closed the stream, because fetchedCookie_ stays set.
    if (fetchedCookie_) {
        stream_.reset();  // closes the file before it goes
        std::error_code ignored;
        std::filesystem::remove(CookieFilePath(*fetchedCookie_), ignored);
        fetchedCookie_.reset();
    }
}

void CqdBinary::SetData(const void* bytes, UI32 size, bool, bool) {
    stream_.reset();
    cookie_.reset();
    const auto* begin = static_cast<const uint8_t*>(bytes);
    bytes_.assign(begin, begin + (bytes ? size : 0));
    position_ = 0;
}

void CqdBinary::SetCookie(UI32 cookie, UI32 size) {
    stream_.reset();
    bytes_.clear();
    cookie_ = cookie;
    cookieSize_ = size;
    position_ = 0;
}

UI32 CqdBinary::GetSize() {
    // The announced size answers without fetching the data.
    if (cookie_)
        return cookieSize_;
    if (stream_) {
        ETINT32 length = stream_->GetLength();
        return length < 0 ? 0 : static_cast<UI32>(length);
    }
    return static_cast<UI32>(bytes_.size());
}

const uint8_t* CqdBinary::GetData() {
    if (cookie_ && Materialize() != ERR_Success)
        return nullptr;
    if (stream_) {
        std::vector<uint8_t> all;
        if (stream_->Seek(0) != 0)
            stream_->Open(nullptr, nullptr);  // a spilled memory stream rereads from its start on the first Read
        uint8_t chunk[16384];
        for (ETINT32 r; (r = stream_->Read(chunk, sizeof chunk)) > 0;)
            all.insert(all.end(), chunk, chunk + r);
        // The stream is dropped once its content is in bytes_, so later calls return the same
        // memory without reading again.
        stream_.reset();
        bytes_ = std::move(all);
        position_ = 0;
    }
    return bytes_.empty() ? nullptr : bytes_.data();
}

void CqdBinary::Rewind() {
    position_ = 0;
    if (stream_ && streamRead_)
        (void)stream_->Seek(0);
    streamRead_ = false;
}

I32 CqdBinary::Read(void* buffer, UI32* size) {
    if (size == nullptr || (buffer == nullptr && *size > 0))
        return ERR_Failure;
    if (cookie_ && Materialize() != ERR_Success) {
        *size = 0;
        return ERR_Failure;
    }
    if (stream_) {
        ETINT32 r = stream_->Read(buffer, static_cast<ETINT32>(std::min<UI32>(*size, 0x7FFFFFFF)));
        streamRead_ = true;
        *size = r > 0 ? static_cast<UI32>(r) : 0;
        return ERR_Success;
    }
    // With 10 bytes held and the position at 8, a request for 5 delivers 2 and the next one 0. The
    // inner minimum keeps the subtraction from wrapping.
    UI32 left = static_cast<UI32>(bytes_.size()) - std::min<UI32>(position_, static_cast<UI32>(bytes_.size()));
    UI32 count = std::min(*size, left);
    if (count > 0)
        std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    *size = count;
    return ERR_Success;
}

ECMemoryFile* CqdBinary::CreateMemoryStream() {
    bytes_.clear();
    cookie_.reset();
    auto stream = std::make_unique<ECMemoryFile>();
    // The value keeps ownership; the returned pointer is good only until the stream is replaced,
    // detached or read into memory by GetData.
    ECMemoryFile* raw = stream.get();
    stream_ = std::move(stream);
    return raw;
}

I32 CqdBinary::Write(const void* bytes, I32 size) {
    return stream_ ? stream_->Write(bytes, size) : ERR_Failure;
}

std::unique_ptr<ECStream> CqdBinary::DetachStream() {
    return std::move(stream_);
}

std::string CqdBinary::CookieFilePath(UI32 cookie) {
    ECString caches;
    (void)GetCachesDirectory(caches);
    char name[64];
    // Cookie 0x1A2B gives "/QDCookie_00001A2B.dat". CleanOldFiles finds the files by the same
    // prefix.
    std::snprintf(name, sizeof name, "/%s%08X.dat", kCookieFilePrefix, static_cast<unsigned>(cookie));
    return caches.str() + name;
}

int CqdBinary::CleanOldFiles() {
    namespace fs = std::filesystem;
    ECString caches;
    (void)GetCachesDirectory(caches);
    std::error_code ec;
    fs::directory_iterator it(caches.str(), ec);
    // A folder that cannot be listed counts as nothing to delete.
    if (ec)
        return 0;
    const std::string_view prefix(kCookieFilePrefix);
    int deleted = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(ec) || ec)
            continue;  // a folder or link of that name is not ours to remove
        if (fs::remove(it->path(), ec) && !ec)
            ++deleted;
    }
    return deleted;
}
