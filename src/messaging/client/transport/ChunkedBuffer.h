// The received pieces of an HTTP answer body, in arrival order, from which the reader takes bytes: each piece is
// kept as it came and copied once, into the reader's destination. Any thread may call; one lock guards the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/dispatch/Mutex.h"

class ChunkedBuffer {
  public:
    void appendData(std::vector<uint8_t> piece);
    // Copies up to length bytes; returns the count (0 to length). A piece is dropped once read to its end.
    size_t readData(uint8_t* destination, size_t length);
    // Bytes not yet read.
    size_t length();
    bool isDataAvailable();
    void removeAllData();

  private:
    platform::Mutex mutex_;
    std::deque<std::vector<uint8_t>> pieces_ KOLVAET_GUARDED_BY(mutex_);
    size_t readPos_ KOLVAET_GUARDED_BY(mutex_) = 0;  // bytes of the first piece already read
};
