// CqdBinary: a large binary value of a request parameter. Its content is one of
//   - bytes in memory,
//   - a stream that the value owns (a memory stream that spills to a file, or a file stream),
//   - a server cookie: the data stay with the server until fetched (not materialised),
// and it may carry a device-to-server stream source instead (sent as data type 25). One thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/common/MessagingTypes.h"
#include "messaging/common/Stream.h"

// What a type-25 parameter reads its content from: Read returns the bytes delivered, 0 or less at the end.
class CqdD2sStreamSource {
  public:
    virtual ~CqdD2sStreamSource() = default;
    virtual I32 Read(void* buffer, I32 length) = 0;
};
using QdBinaryStreamReader = CqdD2sStreamSource;

// The name start of a cookie binary's local file.
inline constexpr const char* kCookieFilePrefix = "QDCookie_";
// A cookie binary's data are fetched from the server in windows of this many bytes.
inline constexpr UI32 kCookieFetchWindow = 65536;

namespace qd {
class CqdConnection;
}

// How a cookie binary reaches the server that holds its data; the messaging client library installs them when it
// starts (this library cannot call the connection itself). Any thread.
struct CookieStreamFunctions {
    // Up to `count` bytes at `offset` into `out` (fewer only at the end): 0, or the call's error (in the last
    // error).
    I32 (*fetch)(qd::CqdConnection* connection, UI32 cookie, UI32 offset, UI32 count,
                 std::vector<uint8_t>& out) = nullptr;
    // Tells the server to drop the cookie's data.
    void (*release)(qd::CqdConnection* connection, UI32 cookie) = nullptr;
};
void SetCookieStreamFunctions(CookieStreamFunctions functions);

class CqdBinary {
  public:
    CqdBinary() = default;
    // Takes the stream.
    explicit CqdBinary(std::unique_ptr<ECStream> stream) : stream_(std::move(stream)) {}
    // Makes the source the value's device-to-server stream.
    explicit CqdBinary(std::unique_ptr<CqdD2sStreamSource> source) : source_(std::move(source)) {}

    // Replaces the content by a copy of the bytes (this library never takes a caller's buffer over).
    void SetData(const void* bytes, UI32 size, bool owned = false, bool flag = false);
    void SetCookie(UI32 cookie, UI32 size);

    UI32 GetSize();
    // The bytes in memory (a stream's content is read into memory first). Null when empty or not materialised.
    const uint8_t* GetData();
    bool IsStream() const { return stream_ != nullptr; }
    bool IsMaterialized() const { return !cookie_.has_value(); }
    std::optional<UI32> cookie() const { return cookie_; }
    // Back to the start for Read.
    void Rewind();
    // Up to *size bytes at the position, advancing it; the count read in *size (0 at the end). 0, or -1.
    I32 Read(void* buffer, UI32* size);

    // A new empty memory stream to Write into; it replaces the content.
    ECMemoryFile* CreateMemoryStream();
    // Appends to the stream made by CreateMemoryStream: the bytes written, or -1 without one.
    I32 Write(const void* bytes, I32 size);
    std::unique_ptr<ECStream> DetachStream();
    std::unique_ptr<CqdD2sStreamSource> DetachStreamSource() { return std::move(source_); }
    bool HasStreamSource() const { return source_ != nullptr; }

    // The local file that holds the data of a cookie binary once fetched from the server: in the Caches folder,
    // named kCookieFilePrefix, the cookie in eight hexadecimal digits and ".dat".
    static std::string CookieFilePath(UI32 cookie);

    // The connection a cookie value's data are fetched over (not owned; set by the parameter that held it).
    void SetCookieConnection(qd::CqdConnection* connection) { cookieConnection_ = connection; }
    // Fetches a cookie value's data into its local file (CookieFilePath) window by window; the value then reads
    // from that file. 0 (also for a value that is no cookie), or the error code, in the last error too: 1724
    // without a connection, 6400 when the server delivers less than the cookie's size. On failure the value stays
    // a cookie and no partial file is left.
    I32 Materialize();
    // Tells the server to drop the data of the value's cookie (fetched or not) and removes the local file.
    void ReleaseCookie();
    // Deletes the cookie files a previous run left behind (nothing else of the folder); at library start, before
    // any binary is fetched. The number deleted.
    static int CleanOldFiles();

  private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<ECStream> stream_;
    std::unique_ptr<CqdD2sStreamSource> source_;
    std::optional<UI32> cookie_;
    UI32 cookieSize_ = 0;
    qd::CqdConnection* cookieConnection_ = nullptr;
    std::optional<UI32> fetchedCookie_;  // the cookie whose data the local file holds
    UI32 position_ = 0;        // read position in bytes_
    bool streamRead_ = false;  // Read has started on the stream
};
