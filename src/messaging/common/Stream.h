// The messaging layer's byte streams.
//
//   ECStream      the interface: Read and Write return the bytes moved, or a negative result code; the other
//                 members have defaults that a stream overrides when it supports them.
//   ECFile        a stream over a buffered file.
//   ECMemoryFile  a stream in memory that moves itself into a temporary file when a write would bring it to
//                 kMemoryFileSpillSize bytes or more. A spilled stream is written first and read afterwards: the
//                 first Read reopens the file from its start; Open starts an empty file again; Truncate and the
//                 destructor delete the file.
//
// Streams are not locked; one thread uses a stream at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "messaging/common/ECArray.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

// The abstract root of every stream: what any byte stream must do. ECStream takes these over.
class ECBaseStream {
  public:
    virtual ~ECBaseStream() = default;
    virtual ETINT32 Open(const TCHAR* name, const TCHAR* mode) = 0;
    virtual ETINT32 Close() = 0;
    virtual ETINT32 Read(void* buffer, ETINT32 n) = 0;
    virtual ETINT32 Write(const void* buffer, ETINT32 n) = 0;
};

// Not an ECBaseStream to its users: every stream is used as an ECStream.
class ECStream : private ECBaseStream {
  public:
    ~ECStream() override { (void)ECStream::Close(); }
    // Asserts and returns 0: a stream that can be opened overrides it.
    ETINT32 Open(const TCHAR* name, const TCHAR* mode) override;
    ETINT32 Close() override { return ERR_Success; }
    ETINT32 Read(void* buffer, ETINT32 n) override = 0;
    ETINT32 Write(const void* buffer, ETINT32 n) override = 0;
    // Hands buffered bytes on; the streams here have none to hand. 0.
    virtual ETINT32 Flush() { return ERR_Success; }
    // Asserts and returns -2: a stream that can be truncated overrides it.
    virtual ETINT32 Truncate();
    // Up to n bytes as a text: out owns a buffer of n + 2 bytes with two zero bytes after the r bytes read (a
    // terminator for 8-bit and for 16-bit text). The Read result r; when it is negative, out holds the empty text.
    // -500 (nothing read, out empty) when the buffer cannot be had.
    virtual ETINT32 Read(ETINT32 n, ECString& out);
    // Up to n bytes; out's length becomes the count read (0 on an error), which is returned.
    virtual ETINT32 Read(ETINT32 n, ECArray<unsigned char>& out);
    // The text's bytes without terminator.
    virtual ETINT32 Write(const TCHAR* text);
    // The length in bytes, -1 when the stream has none.
    virtual ETINT32 GetLength() { return -1; }
    // The size as GetLength gives it.
    virtual ETINT32 GetSize() { return GetLength(); }
    // The current position; -1: the streams here do not report one.
    virtual ETINT32 GetPosition() { return -1; }
    // To a position from the start: 0, or -1 (also for a stream that cannot seek).
    virtual ETINT32 Seek(ETINT32) { return -1; }
};

class ECFile : public ECStream {
  public:
    ECFile() = default;
    ~ECFile() override;
    ECFile(const ECFile&) = delete;
    ECFile& operator=(const ECFile&) = delete;

    // Closes a file still open, then opens: 0, or -4 when it cannot be opened.
    ETINT32 Open(const TCHAR* path, const TCHAR* mode) override;
    // 0 (also with nothing open), or -4 when closing fails.
    ETINT32 Close() override;
    ETINT32 Read(void* buffer, ETINT32 n) override;
    ETINT32 Write(const void* buffer, ETINT32 n) override;
    using ECStream::Read;
    using ECStream::Write;
    // The size, the position kept; -1 with nothing open.
    ETINT32 GetLength() override;
    // From the start: 0, or -1.
    ETINT32 Seek(ETINT32 position) override;
    // The position from the start; -1 with nothing open (or past what 32 bits hold).
    ETINT32 GetPosition() override;
    bool IsOpen() const { return file_ != nullptr; }
    // The path of the open file; empty with nothing open.
    const std::string& GetFileName() const { return path_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

// Bytes at which a memory stream moves to a file.
inline constexpr ETINT32 kMemoryFileSpillSize = 75000;

class ECMemoryFile : public ECStream {
  public:
    ECMemoryFile() = default;
    ~ECMemoryFile() override;
    ECMemoryFile(const ECMemoryFile&) = delete;
    ECMemoryFile& operator=(const ECMemoryFile&) = delete;

    // Starts over for writing: a spilled stream empties its file; in memory the content is kept. 0.
    ETINT32 Open(const TCHAR* name = nullptr, const TCHAR* mode = nullptr) override;
    ETINT32 Close() override;
    // A null buffer returns the length without reading.
    ETINT32 Read(void* buffer, ETINT32 n) override;
    // n, or the spill file's error (the data then stays in memory).
    ETINT32 Write(const void* buffer, ETINT32 n) override;
    using ECStream::Read;
    using ECStream::Write;
    // Back to an empty stream in memory (the spill file deleted). 0.
    ETINT32 Truncate() override;
    ETINT32 GetLength() override;
    // In memory: 0 when position is in 0..length-1, else -1 and the position is kept.
    ETINT32 Seek(ETINT32 position) override;

    bool IsSpilled() const { return spill_ != nullptr; }
    const ECString& SpillPath() const { return spillPath_; }
    // The bytes while in memory.
    const ECArray<unsigned char>& Data() const { return data_; }

  private:
    void dropSpill();

    ECArray<unsigned char> data_;
    ETINT32 position_ = 0;  // in memory the read position; spilled, whether the file was reopened for reading
    std::unique_ptr<ECFile> spill_;
    ECString spillPath_;
};
