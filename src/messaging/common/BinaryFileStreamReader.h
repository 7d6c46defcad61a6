// CQdBinaryFileStreamReader: the device-to-server source of a streamed binary (data type 25) that was written
// into a file earlier, re-read from that file when the request is sent again.
//
// The file holds the binary as a chunk segment: u32 count C, C bytes, ... ended by a count of 0 (big-endian, the
// form ParamWireFormat.h gives type 25). The reader is told where the segment starts (the offset of its first
// count) and how many bytes it spans, counts and end mark included, and delivers only the payload bytes.
//
// The file is opened on the first Read and stays open until the reader is destroyed. One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "messaging/common/CqdBinary.h"
#include "messaging/common/Stream.h"
#include "messaging/common/StreamWrapper.h"

// Code of a queued item file that cannot be opened.
inline constexpr I32 kErrQueuedItemFileOpen = 1309;

class CQdBinaryFileStreamReader : public QdBinaryStreamReader {
  public:
    // No file access yet.
    CQdBinaryFileStreamReader(std::string path, I32 startOffset, I32 length)
        : path_(std::move(path)), startOffset_(startOffset), length_(length) {}
    ~CQdBinaryFileStreamReader() override;
    CQdBinaryFileStreamReader(const CQdBinaryFileStreamReader&) = delete;
    CQdBinaryFileStreamReader& operator=(const CQdBinaryFileStreamReader&) = delete;

    // Up to count payload bytes into buffer: the number placed, 0 once the segment is used up, or -1 when the file
    // cannot be opened (last error 1309, the path as message; the next Read tries again), when a count or payload
    // cannot be read (the stream wrapper's error), or when a count runs past the segment (1727).
    I32 Read(void* buffer, I32 count) override;

    const std::string& path() const { return path_; }
    I32 startOffset() const { return startOffset_; }
    I32 length() const { return length_; }

  private:
    // The stream over the open file, opening it (and seeking to the segment) when needed; null on failure.
    qd::CqdStreamWrapper* stream();

    std::string path_;
    I32 startOffset_ = 0;
    I32 length_ = 0;
    ECFile file_;
    std::unique_ptr<qd::CqdStreamWrapper> stream_;  // over file_; null until the file is open
    UI32 chunkLeft_ = 0;                            // payload bytes of the current chunk not yet delivered
    I32 totalLeft_ = 0;                             // bytes of the segment not yet consumed, counts included
};
