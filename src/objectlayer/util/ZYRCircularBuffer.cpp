/*
 * Passes bytes from writers to readers through a fixed ring, blocking readers while it is empty
 * and writers while it is full. One mutex guards the positions, the closed flags and the waiting
 * counts; two conditions signal new data and new space. Closing the write side lets readers drain
 * what is left, while closing the read side ends both directions at once. clear() empties the ring
 * and reopens both sides.
 */
#include "objectlayer/util/ZYRCircularBuffer.h"

#include <algorithm>
#include <cstring>

namespace objectlayer {

namespace {

constexpr int32_t kInternalError = 21999;

// One slot always stays free, so a ring of size 1 could hold nothing. The check runs before the
// storage is allocated.
int32_t checkedSize(int32_t size) {
    if (size < 2)
        ZYRCircularBuffer::throwExceptionWithMessage(u"size must be at least 2");
    return size;
}

}  // namespace

void ZYRCircularBuffer::throwExceptionWithMessage(std::u16string_view message) {
    std::u16string text = u"ZYRCircularBuffer error : ";
    text += message;
    throw ZYRCircularBufferException::circularBufferExceptionWithErrorCode(kInternalError, std::move(text));
}

ZYRCircularBuffer::ZYRCircularBuffer(int32_t size)
    : size_(checkedSize(size)), buffer_(static_cast<std::size_t>(size_)) {}

// Equal positions mean empty. With size 8, rp_ 6 and wp_ 2, 8 - 4 = 4 bytes are held and 6 - 2 - 1
// = 3 are free, together size_ - 1. The caller must hold the mutex.
int32_t ZYRCircularBuffer::privateAvailable() const {
    return wp_ >= rp_ ? wp_ - rp_ : size_ - (rp_ - wp_);
}

int32_t ZYRCircularBuffer::privateSpaceLeft() const {
    return wp_ >= rp_ ? (size_ - 1) - (wp_ - rp_) : rp_ - wp_ - 1;
}

int32_t ZYRCircularBuffer::available() const {
    platform::MutexLock hold(mutex_);
    if (closedForRead_)
        throwExceptionWithMessage(u"stream not ready for read");
    return privateAvailable();
}

int32_t ZYRCircularBuffer::spaceLeft() const {
    platform::MutexLock hold(mutex_);
    if (closedForWrite_)
        throwExceptionWithMessage(u"stream not ready for write");
    return privateSpaceLeft();
}

// Returns as soon as some bytes are held, so the result may be less than count; it does not wait
// to fill the destination.
int32_t ZYRCircularBuffer::readBytes(uint8_t* destination, int32_t count) {
    count = std::max(count, 0);
    platform::MutexLock hold(mutex_);
    for (;;) {
        if (closedForRead_)
            throwExceptionWithMessage(u"stream not ready for read");
        const int32_t held = privateAvailable();
        if (held > 0) {
            const int32_t n = std::min(count, held);
            if (n == 0)
                return 0;
            const int32_t first = std::min(n, size_ - rp_);  // up to the end of the storage, then from its start
            std::memcpy(destination, buffer_.data() + rp_, static_cast<std::size_t>(first));
            if (n > first)
                std::memcpy(destination + first, buffer_.data(), static_cast<std::size_t>(n - first));
            // With size 8, rp_ 6 and n 4, two bytes come from the end and two from the start, and
            // rp_ becomes 10 % 8 = 2.
            rp_ = (rp_ + n) % size_;
            writable_.notifyOne();
            return n;
        }
        // Tested only once the ring is empty, so bytes written before the close are still
        // delivered ahead of the -1.
        if (closedForWrite_)
            return -1;
        ++waitingReaders_;
        // The loop tests everything again after waking, since another reader may have taken the
        // data or a side may have closed.
        readable_.wait(mutex_);
        --waitingReaders_;
    }
}

// Returns after all bytes are stored, in pieces if count exceeds the free space. Waiting gives up
// the mutex, so pieces of concurrent writers can interleave. If the read side closes, the rest is
// dropped silently; if the write side closes midway, this throws with part already stored.
void ZYRCircularBuffer::writeBytes(const uint8_t* source, int32_t count) {
    if (count <= 0)
        return;
    int32_t written = 0;
    platform::MutexLock hold(mutex_);
    while (count > 0) {
        // The read side is tested first: a consumer that has gone is not the producer's error.
        if (closedForRead_)
            return;
        if (closedForWrite_)
            throwExceptionWithMessage(u"stream not ready for write");
        const int32_t n = std::min(count, privateSpaceLeft());
        if (n == 0) {
            ++waitingWriters_;
            writable_.wait(mutex_);
            --waitingWriters_;
            continue;
        }
        const int32_t first = std::min(n, size_ - wp_);
        std::memcpy(buffer_.data() + wp_, source + written, static_cast<std::size_t>(first));
        if (n > first)
            std::memcpy(buffer_.data(), source + written + first, static_cast<std::size_t>(n - first));
        wp_ = (wp_ + n) % size_;
        written += n;
        count -= n;
        readable_.notifyOne();
    }
}

void ZYRCircularBuffer::closeForWrite() {
    platform::MutexLock hold(mutex_);
    closedForWrite_ = true;
    // Both groups must wake: readers to return -1 on an empty ring, blocked writers to throw.
    readable_.notifyAll();
    writable_.notifyAll();
}

void ZYRCircularBuffer::closeForRead() {
    platform::MutexLock hold(mutex_);
    closedForRead_ = true;
    // Woken readers throw, while woken writers return quietly.
    readable_.notifyAll();
    writable_.notifyAll();
}

bool ZYRCircularBuffer::isOpenForRead() const {
    platform::MutexLock hold(mutex_);
    return !closedForRead_;
}

bool ZYRCircularBuffer::isOpenForWrite() const {
    platform::MutexLock hold(mutex_);
    return !closedForWrite_;
}

void ZYRCircularBuffer::clear() {
    platform::MutexLock hold(mutex_);
    rp_ = 0;
    wp_ = 0;
    closedForRead_ = false;
    closedForWrite_ = false;
    // Only writers gain from the emptied ring; a waiting reader still has nothing to read.
    writable_.notifyAll();
}

int32_t ZYRCircularBuffer::waitingReaderCount() const {
    platform::MutexLock hold(mutex_);
    return waitingReaders_;
}

int32_t ZYRCircularBuffer::waitingWriterCount() const {
    platform::MutexLock hold(mutex_);
    return waitingWriters_;
}

}  // namespace objectlayer
