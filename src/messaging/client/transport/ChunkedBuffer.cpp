#include "messaging/client/transport/ChunkedBuffer.h"

#include <algorithm>
#include <cstring>

void ChunkedBuffer::appendData(std::vector<uint8_t> piece) {
    platform::MutexLock lock(mutex_);
    pieces_.push_back(std::move(piece));
}

size_t ChunkedBuffer::readData(uint8_t* destination, size_t length) {
    platform::MutexLock lock(mutex_);
    size_t copied = 0;
    while (!pieces_.empty()) {
        const std::vector<uint8_t>& first = pieces_.front();
        const size_t n = std::min(first.size() - readPos_, length - copied);
        if (n > 0)
            std::memcpy(destination + copied, first.data() + readPos_, n);
        copied += n;
        if (readPos_ + n == first.size()) {
            pieces_.pop_front();
            readPos_ = 0;
        } else {
            readPos_ += n;
        }
        if (copied == length)
            break;
    }
    return copied;
}

size_t ChunkedBuffer::length() {
    platform::MutexLock lock(mutex_);
    size_t total = 0;
    for (const auto& p : pieces_)
        total += p.size();
    return total - readPos_;
}

bool ChunkedBuffer::isDataAvailable() {
    platform::MutexLock lock(mutex_);
    return !pieces_.empty();
}

void ChunkedBuffer::removeAllData() {
    platform::MutexLock lock(mutex_);
    pieces_.clear();
    readPos_ = 0;
}
