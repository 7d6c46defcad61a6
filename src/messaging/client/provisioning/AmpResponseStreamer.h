// CQdAmpResponseStreamer: the device-to-server source of a streamed binary (data type 25) over bytes held in
// memory, used to send a file's contents as a streamed parameter. It does not own the bytes: the caller keeps them
// alive, unchanged, while the streamer is read. One thread at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "messaging/common/CqdBinary.h"

class CQdAmpResponseStreamer final : public QdBinaryStreamReader {
  public:
    // Serves the text up to its terminator (a null text serves nothing).
    explicit CQdAmpResponseStreamer(const char* text);
    // Serves exactly these bytes, zero bytes included.
    explicit CQdAmpResponseStreamer(std::string_view bytes) : bytes_(bytes) {}

    // Copies up to `count` of the bytes not yet served into the buffer and returns how many; 0 at the end and for
    // a count of 0 or less.
    I32 Read(void* buffer, I32 count) override;

  private:
    std::string_view bytes_;
    size_t position_ = 0;  // next byte to serve
};
