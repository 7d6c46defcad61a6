// ZYRCircularBuffer: a fixed-size byte ring that carries a stream from one producer thread to one consumer thread,
// and ZYRCircularBufferException, which reports use of a closed side.
//
// The ring holds at most size() - 1 bytes (one byte stays free so that full differs from empty); the default size
// is 131,072 bytes. readBytes() blocks while the ring is empty and writeBytes() while it is full; a blocked side is
// woken by the other side's progress and by either close. Each side closes on its own, finally until clear():
//   closeForWrite  the reader drains what is held, then every read returns -1 (end of stream); writing throws
//   closeForRead   reading throws, even with bytes still held; writing returns at once, dropping the rest quietly,
//                  so that a producer can finish after its consumer has gone
//
// Errors: ZYRCircularBufferException, code 21999, message "ZYRCircularBuffer error : stream not ready for read"
// (reading or available() with the read side closed) or "... stream not ready for write" (writing or spaceLeft()
// with the write side closed and the read side open).
//
// Threads: every operation but clear() may be called from any thread at any time; the design has one producer and
// one consumer. clear() only while no other thread uses the buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "objectlayer/util/ZYRBaseException.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRCircularBufferException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRCircularBufferException, ZYRBaseException, circularBufferException, std::nullopt)
};

class ZYRCircularBuffer {
  public:
    static constexpr int32_t kDefaultSize = 0x20000;

    // A ring of `size` bytes, open on both sides. A size below 2 (which could hold nothing) throws
    // ZYRCircularBufferException "ZYRCircularBuffer error : size must be at least 2".
    explicit ZYRCircularBuffer(int32_t size = kDefaultSize);
    static std::shared_ptr<ZYRCircularBuffer> getInstance(int32_t size = kDefaultSize) {
        return std::make_shared<ZYRCircularBuffer>(size);
    }
    ZYRCircularBuffer(const ZYRCircularBuffer&) = delete;
    ZYRCircularBuffer& operator=(const ZYRCircularBuffer&) = delete;

    int32_t size() const { return size_; }
    // Bytes that can be read now; throws when the read side is closed.
    int32_t available() const;
    // Bytes that can be written now; throws when the write side is closed.
    int32_t spaceLeft() const;

    // Copies up to count bytes into destination and returns how many: waits until at least one byte is held (a
    // count of 0 returns 0 then). Returns -1 when the write side is closed and nothing is left. Throws when the read
    // side is closed. A negative count counts as 0.
    int32_t readBytes(uint8_t* destination, int32_t count);
    // Copies all count bytes into the ring, waiting for room as needed; returns early, without error, once the read
    // side is closed. Throws when the write side is closed (and the read side open). A count of 0 or less returns at
    // once.
    void writeBytes(const uint8_t* source, int32_t count);

    void closeForWrite();
    void closeForRead();
    bool isOpenForRead() const;
    bool isOpenForWrite() const;
    // Empties the ring and opens both sides again.
    void clear();

    // Diagnostics and tests: threads blocked in readBytes() / writeBytes() now.
    int32_t waitingReaderCount() const;
    int32_t waitingWriterCount() const;

    // Throws ZYRCircularBufferException with code 21999 and "ZYRCircularBuffer error : " + message.
    [[noreturn]] static void throwExceptionWithMessage(std::u16string_view message);

  private:
    int32_t privateAvailable() const KOLVAET_REQUIRES(mutex_);
    int32_t privateSpaceLeft() const KOLVAET_REQUIRES(mutex_);

    const int32_t size_;
    std::vector<uint8_t> buffer_;
    mutable platform::Mutex mutex_;
    // Signalled when bytes arrive or a side closes / when room is made or a side closes.
    platform::ConditionVariable readable_;
    platform::ConditionVariable writable_;
    int32_t rp_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int32_t wp_ KOLVAET_GUARDED_BY(mutex_) = 0;
    bool closedForRead_ KOLVAET_GUARDED_BY(mutex_) = false;
    bool closedForWrite_ KOLVAET_GUARDED_BY(mutex_) = false;
    int32_t waitingReaders_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int32_t waitingWriters_ KOLVAET_GUARDED_BY(mutex_) = 0;
};

}  // namespace objectlayer
