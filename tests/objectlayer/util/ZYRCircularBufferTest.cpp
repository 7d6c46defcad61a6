/*
 * Tests a blocking byte ring shared by one reader and one writer: what it holds, when each side
 * waits, and what closing either side does to the other. A reader waits while the ring is empty
 * and a writer while it is full. Closing the write side lets the reader drain what is left and
 * then see -1; closing the read side makes reads throw and writes return quietly. Blocking tests
 * run one side in a task, wait until the ring counts it as waiting, and only then act from the
 * test thread.
 */
#include "objectlayer/util/ZYRCircularBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

namespace objectlayer {
namespace {

using namespace std::chrono_literals;

// Upper limit for each timed wait. Passing runs finish far sooner, so it can be generous for slow
// machines.
constexpr auto kBound = 10s;

// Returns a copy of the exception so that the caller can check its code and message. If nothing
// was thrown, the failure is recorded and a default exception keeps the caller running.
template <class F>
ZYRCircularBufferException catchBufferError(F f) {
    try {
        f();
    } catch (const ZYRCircularBufferException& e) {
        return e;
    }
    ADD_FAILURE() << "no ZYRCircularBufferException";
    return ZYRCircularBufferException();
}

// Consecutive values starting at first, so a lost, repeated or swapped byte shows in a comparison.
std::vector<uint8_t> bytes(int n, uint8_t first = 0) {
    std::vector<uint8_t> out(static_cast<std::size_t>(n));
    std::iota(out.begin(), out.end(), first);
    return out;
}

// Ready means that the task has returned or thrown, so a get() after success does not block.
template <class T>
bool finishes(std::future<T>& f) {
    return f.wait_for(kBound) == std::future_status::ready;
}

// Waits, bounded, until a thread is blocked in the ring on the given side.
template <class Count>
bool blocked(Count count) {
    // The count has to be polled. Once it is not zero the other thread is really waiting, so the
    // next write or close tests the wake-up and not the path that never blocks. The steady clock
    // is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (count() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(ZYRCircularBufferTest, HoldsOneByteLessThanItsSize) {
    ZYRCircularBuffer ring(8);
    const auto data = bytes(7);
    ring.writeBytes(data.data(), 7);  // returns: room for size - 1 bytes
    EXPECT_EQ(ring.available(), 7);
    EXPECT_EQ(ring.spaceLeft(), 0);

    ZYRCircularBuffer defaults;
    // The default size is 131072 and the same rule applies, so 131071 bytes fit without a reader.
    EXPECT_EQ(defaults.size(), 131072);
    std::vector<uint8_t> big(131071, 0x5a);
    defaults.writeBytes(big.data(), static_cast<int32_t>(big.size()));
    EXPECT_EQ(defaults.available(), 131071);
    EXPECT_EQ(defaults.spaceLeft(), 0);
}

TEST(ZYRCircularBufferTest, WriteIntoAFullRingWaitsForTheReader) {
    ZYRCircularBuffer ring(8);
    const auto data = bytes(10);
    auto writer = std::async(std::launch::async, [&] { ring.writeBytes(data.data(), 10); });
    // The writer can place 7 bytes and must then wait: take them and it goes on with the rest.
    ASSERT_TRUE(blocked([&] { return ring.waitingWriterCount(); }));
    // Ten bytes were offered: seven are in the ring and three are still with the writer.
    EXPECT_EQ(ring.available(), 7);
    std::vector<uint8_t> out(10);
    int32_t got = 0;
    // One read may return fewer bytes than asked for, since the writer refills the ring in steps,
    // so the loop collects until ten have arrived.
    while (got < 10) {
        const int32_t n = ring.readBytes(out.data() + got, 10 - got);
        // Stops the loop on -1 or 0, which would otherwise never bring got up to ten.
        ASSERT_GT(n, 0);
        got += n;
    }
    ASSERT_TRUE(finishes(writer));
    EXPECT_EQ(out, data);
}

TEST(ZYRCircularBufferTest, BlockedReaderWakesOnWrite) {
    ZYRCircularBuffer ring(16);
    uint8_t out[4] = {};
    auto reader = std::async(std::launch::async, [&] { return ring.readBytes(out, 4); });
    // Without this wait the write could come first, and the reader would find data and never
    // block.
    ASSERT_TRUE(blocked([&] { return ring.waitingReaderCount(); }));
    const uint8_t two[2] = {7, 9};
    ring.writeBytes(two, 2);
    ASSERT_TRUE(finishes(reader));
    EXPECT_EQ(reader.get(), 2);  // returns what is there, does not wait for the rest
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 9);
}

TEST(ZYRCircularBufferTest, BlockedSidesWakeOnClose) {
    {
        ZYRCircularBuffer ring(16);
        uint8_t out[4];
        auto reader = std::async(std::launch::async, [&] { return ring.readBytes(out, 4); });
        ASSERT_TRUE(blocked([&] { return ring.waitingReaderCount(); }));
        ring.closeForWrite();
        ASSERT_TRUE(finishes(reader));
        // The ring was empty when the write side closed, so the waiting read reports the end of
        // the data.
        EXPECT_EQ(reader.get(), -1);
    }
    {
        ZYRCircularBuffer ring(16);
        uint8_t out[4];
        auto reader = std::async(std::launch::async, [&] { return ring.readBytes(out, 4); });
        ASSERT_TRUE(blocked([&] { return ring.waitingReaderCount(); }));
        ring.closeForRead();
        ASSERT_TRUE(finishes(reader));
        // An exception thrown inside the task is stored in the future, and get() rethrows it here.
        EXPECT_THROW(reader.get(), ZYRCircularBufferException);
    }
    {
        // A size of 4 takes three of the ten bytes, which leaves the writer waiting with seven.
        ZYRCircularBuffer ring(4);
        const auto data = bytes(10);
        auto writer = std::async(std::launch::async, [&] { ring.writeBytes(data.data(), 10); });
        ASSERT_TRUE(blocked([&] { return ring.waitingWriterCount(); }));
        ring.closeForRead();
        ASSERT_TRUE(finishes(writer));
        EXPECT_NO_THROW(writer.get());  // the rest is dropped quietly
    }
}

TEST(ZYRCircularBufferTest, ClosedReadSideRaisesOnReadEvenWithDataAndWriteReturnsSilently) {
    ZYRCircularBuffer ring(16);
    const auto data = bytes(5);
    ring.writeBytes(data.data(), 5);
    ring.closeForRead();
    uint8_t out[8];
    // Five unread bytes are still in the ring, yet closing the read side takes precedence over
    // them.
    const ZYRCircularBufferException e = catchBufferError([&] { ring.readBytes(out, 8); });
    EXPECT_EQ(e.errorCode(), 21999);
    EXPECT_EQ(e.message(), u"ZYRCircularBuffer error : stream not ready for read");
    // available() belongs to the read side and throws once that is closed, just as spaceLeft()
    // does for the write side.
    EXPECT_THROW(ring.available(), ZYRCircularBufferException);
    EXPECT_NO_THROW(ring.writeBytes(data.data(), 5));
    EXPECT_NO_THROW(ring.spaceLeft());  // the write side is still open
    EXPECT_FALSE(ring.isOpenForRead());

    ring.closeForWrite();  // both closed: the read side is tested first, so writing stays quiet
    EXPECT_NO_THROW(ring.writeBytes(data.data(), 5));
}

TEST(ZYRCircularBufferTest, ClosedWriteSideDrainsThenEnds) {
    ZYRCircularBuffer ring(16);
    const auto data = bytes(6, 1);
    // The data must go in before the close, because a later write throws.
    ring.writeBytes(data.data(), 6);
    ring.closeForWrite();
    const ZYRCircularBufferException e = catchBufferError([&] { ring.writeBytes(data.data(), 1); });
    EXPECT_EQ(e.message(), u"ZYRCircularBuffer error : stream not ready for write");
    EXPECT_THROW(ring.spaceLeft(), ZYRCircularBufferException);

    uint8_t out[4];
    EXPECT_EQ(ring.readBytes(out, 4), 4);
    // Of the six bytes two remain, so the read is short. They are 5 and 6 and overwrite only the
    // first half of out, which is why out[1] is 6.
    EXPECT_EQ(ring.readBytes(out, 4), 2);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(ring.readBytes(out, 4), -1);
    // At the end of the data even a request for no bytes gives -1 and not 0, and repeated reads
    // keep giving -1.
    EXPECT_EQ(ring.readBytes(out, 0), -1);
    EXPECT_EQ(ring.readBytes(out, 4), -1);
}

TEST(ZYRCircularBufferTest, ZeroCounts) {
    ZYRCircularBuffer ring(8);
    ring.closeForWrite();
    ring.writeBytes(nullptr, 0);  // returns before looking at the state
    ring.writeBytes(nullptr, -3);

    ZYRCircularBuffer open(8);
    // A read of zero bytes on an open, empty ring still waits for data. It then returns 0 and
    // takes nothing, so the written byte is still available afterwards.
    auto reader = std::async(std::launch::async, [&] { return open.readBytes(nullptr, 0); });
    ASSERT_TRUE(blocked([&] { return open.waitingReaderCount(); }));
    const uint8_t one = 1;
    open.writeBytes(&one, 1);
    ASSERT_TRUE(finishes(reader));
    EXPECT_EQ(reader.get(), 0);
    EXPECT_EQ(open.available(), 1);
}

TEST(ZYRCircularBufferTest, WrappedDataComesOutInOrder) {
    // Chunks of 5 do not line up with a size of 7, so over the rounds the data meets the end of
    // the ring at different places. Each chunk is read back before the next is written, so this
    // single thread never blocks.
    ZYRCircularBuffer ring(7);
    std::vector<uint8_t> seen;
    uint8_t value = 0;
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> chunk;
        for (int i = 0; i < 5; ++i)
            chunk.push_back(value++);
        ring.writeBytes(chunk.data(), 5);
        uint8_t out[5];
        ASSERT_EQ(ring.readBytes(out, 5), 5);
        seen.insert(seen.end(), out, out + 5);
    }
    // Twenty rounds of five bytes are the values 0 to 99.
    EXPECT_EQ(seen, bytes(100));
}

TEST(ZYRCircularBufferTest, StreamBetweenTwoThreads) {
    ZYRCircularBuffer ring(1000);
    std::vector<uint8_t> sent(300000);
    // The shifted term changes the pattern from one block of 256 bytes to the next, so losing or
    // repeating a whole block would be noticed too.
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    std::thread producer([&] {
        // Writes of 777 and reads of 613 match neither each other nor the ring size of 1000, which
        // produces short reads and waits at varying positions. The last write is only the
        // remaining 78 bytes.
        for (std::size_t at = 0; at < sent.size(); at += 777) {
            const auto n = std::min<std::size_t>(777, sent.size() - at);
            ring.writeBytes(sent.data() + at, static_cast<int32_t>(n));
        }
        // Gives the reader its -1. Without it the loop below would wait forever after the last
        // byte.
        ring.closeForWrite();
    });
    std::vector<uint8_t> received;
    uint8_t out[613];
    for (;;) {
        const int32_t n = ring.readBytes(out, sizeof out);
        if (n < 0)
            break;
        received.insert(received.end(), out, out + n);
    }
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    producer.join();
    EXPECT_EQ(received, sent);
}

TEST(ZYRCircularBufferTest, ClearReopensAndEmpties) {
    ZYRCircularBuffer ring(8);
    const auto data = bytes(3);
    ring.writeBytes(data.data(), 3);
    ring.closeForRead();
    ring.closeForWrite();
    // Drops the three unread bytes and opens both sides again, so the full room of 7 is back.
    ring.clear();
    EXPECT_TRUE(ring.isOpenForRead());
    EXPECT_TRUE(ring.isOpenForWrite());
    EXPECT_EQ(ring.available(), 0);
    EXPECT_EQ(ring.spaceLeft(), 7);
}

TEST(ZYRCircularBufferTest, SizeBelowTwoIsRefused) {
    for (int32_t size : {-1, 0, 1}) {
        const ZYRCircularBufferException e = catchBufferError([&] { ZYRCircularBuffer ring(size); });
        EXPECT_EQ(e.message(), u"ZYRCircularBuffer error : size must be at least 2");
    }
    // The smallest size allowed: one less than 2 still leaves room for one byte.
    EXPECT_EQ(ZYRCircularBuffer(2).spaceLeft(), 1);
}

}  // namespace
}  // namespace objectlayer
