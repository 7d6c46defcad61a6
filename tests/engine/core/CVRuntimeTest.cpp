/*
 * Checks the engine's runtime layer against exact return values, byte counts and chunk counts, so
 * that a change in rounding, cutting or ownership shows. The memory, text and UTF tests work on
 * local buffers, while the event and mutex tests start threads and keep unguarded counters that
 * come out right if the lock excludes. An engine test sets up a context, initialises the engine
 * mutex, unlocks it and enters before it reads cvCurrent(). The cache tests run inside a request
 * and replace the device's memory figures with two globals. There, FakeCache objects act as the
 * page and row caches: chunks reach them as a slice from an acquire or through take, and leave
 * through giveBack.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/CVCacheBudget.h"
#include "engine/core/CVLocks.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVParmList.h"
#include "engine/core/CVSystem.h"
#include "engine/core/CVTextBuilder.h"
#include "engine/core/CVUtf.h"

namespace {

TEST(CVMemoryTest, SizedBlocksAreZeroedAndCarryTheirSize) {
    auto* block = static_cast<uint8_t*>(cvAlloc(21, kCVAllocZero | kCVAllocSized));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(block[i], 0);
    }
    // The size lies 16 bytes before the address handed out and includes those 16 bytes: 21 + 16 is
    // 37, recorded as 40.
    size_t recorded;
    std::memcpy(&recorded, block - 16, sizeof recorded);
    EXPECT_EQ(recorded, 40u);  // 21 + 16 rounded up to a multiple of 4
    std::memcpy(block, "secret", 6);
    cvFree(block, kCVAllocZero | kCVAllocSized);
    // The wipe is checked on a separate array, since a block may not be read once it is freed.
    uint8_t wiped[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    cvWipe(wiped, sizeof wiped);
    for (uint8_t b : wiped) {
        EXPECT_EQ(b, 0);
    }
}

TEST(CVMemoryTest, AlignedPoolAndOverlappingMove) {
    alignas(16) uint8_t pool[64];
    // Starting one byte off forces padding: 7 bytes are skipped to reach pool + 8, then 16 are
    // taken, so 63 - 7 - 16 leaves 40. The next request, for 41, is one byte too many and gives
    // null.
    uint8_t* cursor = pool + 1;
    size_t remaining = 63;
    void* a = cvAllocAligned(8, 16, &cursor, &remaining);
    EXPECT_EQ(a, pool + 8);
    EXPECT_EQ(remaining, 40u);
    EXPECT_EQ(cvAllocAligned(8, 41, &cursor, &remaining), nullptr);

    std::vector<uint8_t> up(5000), down(5000);
    for (size_t i = 0; i < up.size(); ++i) {
        up[i] = down[i] = static_cast<uint8_t>(i * 7);
    }
    // Source and target overlap by 4700 bytes in both directions. Moving up has to copy from the
    // end and moving down from the start, or bytes are overwritten before they are read. The fill
    // repeats every 256 bytes, so a shift of 100 cannot go unnoticed.
    std::vector<uint8_t> expectUp = up, expectDown = down;
    std::memmove(expectUp.data() + 100, expectUp.data(), 4800);
    std::memmove(expectDown.data(), expectDown.data() + 100, 4800);
    cvMemMove(up.data() + 100, up.data(), 4800);
    cvMemMove(down.data(), down.data() + 100, 4800);
    EXPECT_EQ(up, expectUp);
    EXPECT_EQ(down, expectDown);
}

TEST(CVTextBuilderTest, CutsSilentlyAndCountsEverything) {
    // A buffer of one byte has room for the terminator alone, yet total still counts what was
    // asked for: 5 for "hello" and 3 for "-12".
    char one[1] = {'x'};
    CVTextBuilder b;
    b.Init(one, 1);
    b.AppendText("hello");
    b.AppendInt(-12);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(b.total, 8u);
    char buffer[32];
    b.Init(buffer, sizeof buffer);
    // The unknown conversion %q writes nothing, and the bar after it is still copied.
    b.AppendFormat("%d|%u|%x|%s|%%|%q|", -5, 7u, 255u, "t");
    EXPECT_STREQ(buffer, "-5|7|ff|t|%||");
    char digits[65];
    // A negative number gets a minus sign in base 10, but in base 16 it is written as its 32-bit
    // pattern.
    EXPECT_STREQ(cvIntToText(-1, digits, 16), "ffffffff");
    EXPECT_STREQ(cvIntToText(-42, digits, 10), "-42");
    EXPECT_STREQ(cvUintToText(5, digits, 2), "101");
    char copy[8];
    // The limit of 4 includes the terminator, so three characters are copied. The result points at
    // the terminator, where a further copy could go on.
    EXPECT_EQ(cvStrCopyN(copy, "abcdefghij", 4), copy + 3);
    EXPECT_STREQ(copy, "abc");
    EXPECT_EQ(cvStrCopy(copy, "xy"), copy + 2);
    EXPECT_STREQ(cvStrRChr("a/b/c", '/'), "/c");
    EXPECT_EQ(cvHexDigitValue('F'), 15u);
    EXPECT_EQ(cvHexDigitValue('g'), 0u);
}

TEST(CVUtfTest, Utf8ToUtf16Lenient) {
    const uint8_t text[] = {'a', 0xC3, 0xA9, 0x80, 0xF0, 0x9F, 0x98, 0x80, 0};
    uint16_t out[16];
    // A null target with size 0 only measures. Sizes on the UTF-16 side are in bytes, not units:
    // six units with the terminator make 12.
    size_t needed = cvUtf8ToUtf16(nullptr, text, 0, kCVNulTerminated);
    EXPECT_EQ(needed, 12u);  // a, é, ?, surrogate pair, NUL
    EXPECT_EQ(cvUtf8ToUtf16(out, text, sizeof out, kCVNulTerminated), 12u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 0xE9);
    EXPECT_EQ(out[2], '?');
    EXPECT_EQ(out[3], 0xD83D);
    EXPECT_EQ(out[4], 0xDE00);
    EXPECT_EQ(out[5], 0);
    // No room for the pair: stops before it.
    EXPECT_EQ(cvUtf8ToUtf16(out, text, 8, 8), 6u);
    // A sequence cut off by the end of the input is dropped, unlike the stray 0x80 above, which
    // becomes a question mark. Only the 'a' remains, 2 bytes.
    const uint8_t cut[] = {'a', 0xE2, 0x82};
    EXPECT_EQ(cvUtf8ToUtf16(out, cut, sizeof out, 3), 2u);

    uint8_t back[16];
    const uint16_t wide[] = {'a', 0xE9, 0xD83D, 0xDE00, 0x20AC, 0};
    // 1 + 2 + 4 + 3 bytes for the four characters and 1 for the terminator make 11.
    EXPECT_EQ(cvUtf16ToUtf8(nullptr, wide, 0, kCVNulTerminated), 11u);
    EXPECT_EQ(cvUtf16ToUtf8(back, wide, sizeof back, kCVNulTerminated), 11u);
    EXPECT_STREQ(reinterpret_cast<char*>(back), "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC");
    // Counts units without the terminator, so the surrogate pair counts as two.
    EXPECT_EQ(cvUtf16Length(wide), 5u);
    EXPECT_EQ(cvUtf8SequenceLength(0xE2), 3u);
    EXPECT_TRUE(cvUtf8SequenceValid(text + 1, 2));
    // The length given must be the one the lead byte calls for: 0xC3 starts two bytes, so three
    // are refused.
    EXPECT_FALSE(cvUtf8SequenceValid(text + 1, 3));
}

TEST(CVEventTest, AutoResetAndPolling) {
    std::unique_ptr<CVEvent> event;
    int32_t error = 0;
    ASSERT_TRUE(cvEventCreate(event, &error));
    // A timeout of 0 polls: 0 means not signalled, 1 means signalled, and the successful wait
    // takes the signal with it.
    EXPECT_EQ(cvEventWaitFor(event.get(), 0), 0);
    cvEventSignal(event.get());
    EXPECT_EQ(cvEventWaitFor(event.get(), 0), 1);
    EXPECT_EQ(cvEventWaitFor(event.get(), 0), 0);  // consumed
    // The signal may come before or after the wait starts. Both orders end in 1, because a signal
    // stays until a wait consumes it.
    std::thread signaller([&] { cvEventSignal(event.get()); });
    EXPECT_EQ(cvEventWait(event, kCVWaitForever), 1);
    // The thread uses the event, so it is joined before the event is destroyed.
    signaller.join();
    cvEventDestroy(event);
    EXPECT_EQ(event, nullptr);
}

// The engine's recursive mutex: a nested lock counts, only the last unlock lets another thread in, and threads
// that find it held sleep until then (many at once, so that the waited-on state and its wake-up are used).
TEST(CVRecursiveMutexTest, NestsAndExcludesUnderContention) {
    CVRecursiveMutex mutex;
    std::atomic<bool> tried{false};
    std::atomic<bool> otherIn{false};
    // A plain bool is enough because it is read only after the join. It starts as true, so the
    // check fails unless the other thread's attempt was really refused.
    bool triedFree = true;
    mutex.lock();
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());  // the holder's own try nests too
    mutex.unlock();
    std::thread other([&] {
        triedFree = mutex.try_lock();
        if (triedFree) {
            mutex.unlock();
        }
        // Set before the blocking lock, so the main thread knows that the try is over while it
        // still holds the mutex.
        tried = true;
        mutex.lock();
        otherIn = true;
        mutex.unlock();
    });
    // Two locks and the nested try made three holds; one was given back above, and this leaves
    // one.
    mutex.unlock();  // still held once
    while (!tried) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time for the other thread to get in wrongly
    EXPECT_FALSE(otherIn.load());
    mutex.unlock();
    other.join();
    EXPECT_FALSE(triedFree);
    EXPECT_TRUE(otherIn.load());

    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    // These are deliberately not atomic: the mutex alone orders access to them, so a failure to
    // exclude can show as a lost increment or as a second thread inside.
    int counter = 0;
    int inside = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                mutex.lock();
                mutex.lock();
                overlapped = overlapped || ++inside != 1;
                ++counter;
                if (i % 500 == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the others go to sleep
                }
                --inside;
                mutex.unlock();
                mutex.unlock();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_FALSE(overlapped);
}

TEST(CVEngineMutexTest, EngineWorkIsSerialised) {
    // The engine mutex is unlocked after its initialisation and before the threads start, since
    // each of them has to obtain it in cvEngineEnter.
    CVContext ctx;
    ctx.Init();
    ctx.SetConnectionSlot(kCVNoConnectionSlot);
    ASSERT_EQ(cvEngineInitMutex(&ctx), 1);
    cvEngineMutexUnlock();
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            CVContext mine;
            mine.Init();
            mine.SetConnectionSlot(kCVNoConnectionSlot);
            for (int i = 0; i < 1000; ++i) {
                cvEngineEnter(&mine);
                cvEngineEnter(&mine);  // nested entries only count
                EXPECT_EQ(cvCurrent().context, &mine);
                ++counter;
                // Each enter needs its own leave. After the first one the thread is still inside.
                cvEngineLeave();
                cvEngineLeave();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 4000);
    // Entered once more so that ctx is the current context when it is unregistered; no
    // cvEngineLeave follows.
    cvEngineEnter(&ctx);
    cvUnregisterContext();
}

TEST(CVEngineMutexTest, SuspendAndResumeCarryTheRequest) {
    CVContext ctx;
    ctx.Init();
    ctx.SetConnectionSlot(kCVNoConnectionSlot);
    ASSERT_EQ(cvEngineInitMutex(&ctx), 1);
    cvEngineMutexUnlock();
    cvEngineEnter(&ctx);
    cvCurrent().workCounter = 250;
    cvCurrent().errorCount = 9;
    CVEngineSaveArea save;
    // Suspending lets the other thread enter. If the engine stayed held, that thread would block
    // and the join below would never return.
    cvEngineSuspend(&save, true, nullptr);
    std::thread other([] {
        CVContext mine;
        mine.Init();
        mine.SetConnectionSlot(kCVNoConnectionSlot);
        cvEngineEnter(&mine);
        cvCurrent().errorCount = 1;
        cvEngineLeave();
    });
    other.join();
    cvEngineResume(&save, nullptr);
    EXPECT_EQ(cvCurrent().context, &ctx);
    // The work counter restarts at 0 instead of coming back as 250, while the error count returns
    // as 9 despite the other thread's 1, and the nesting depth as 1.
    EXPECT_EQ(cvCurrent().workCounter, 0u);
    EXPECT_EQ(cvCurrent().errorCount, 9);
    EXPECT_EQ(cvCurrent().nestingCount, 1);
    cvUnregisterContext();
}

TEST(CVClockTest, InjectedClock) {
    cvSetClock([]() -> uint32_t { return 1234; });
    EXPECT_EQ(cvClockMillis(), 1234u);
    // Null takes the injected clock out again; later tests in the same process would otherwise
    // keep reading 1234.
    cvSetClock(nullptr);
    EXPECT_NE(cvClockMillis(), 1234u);
}

// ---- cache budget ----

uint64_t gPhysical = 0;
uint64_t gFree = 0;
// The hook has no parameter for an object, so the figures live in globals. They keep their values
// between tests, so a test must set those it relies on.
void fakeMemory(uint64_t* physical, uint64_t* freeBytes) {
    *physical = gPhysical;
    *freeBytes = gFree;
}

// A cache client that keeps its chunks on a stack and gives back the most recent one.
struct FakeCache {
    std::vector<void*> chunks;
    // Null tells the budget that this client has nothing left to give.
    static void* giveBack(void* self) {
        auto* cache = static_cast<FakeCache*>(self);
        if (cache->chunks.empty())
            return nullptr;
        void* chunk = cache->chunks.back();
        cache->chunks.pop_back();
        return chunk;
    }
    // Receives a chunk when the budget itself hands one out, as cvCacheBudgetSetTarget does.
    // Chunks from an acquire come back as a slice, which the test stores with add.
    static void take(void* chunk, void* self) { static_cast<FakeCache*>(self)->chunks.push_back(chunk); }
    void add(void** slice, uint32_t n) { chunks.insert(chunks.end(), slice, slice + n); }
};

class CVCacheBudgetTest : public EngineRequestTest {
  protected:
    void SetUp() override {
        EngineRequestTest::SetUp();
        cvSetMemoryFigures(fakeMemory);
    }
    // A test's FakeCache objects are already destroyed here, so freeing the budget cannot rely on
    // the client pointers. The base class ends the request last.
    void TearDown() override {
        cvCacheBudgetFree(&budget_);
        cvSetMemoryFigures(nullptr);
        EngineRequestTest::TearDown();
    }
    CVCacheBudget budget_;
};

TEST_F(CVCacheBudgetTest, BoundsFromParametersAndDevice) {
    CVMemoryInfo memory;
    memory.physical = 1ull << 30;
    // Bounds are counted in chunks of 64 KiB, so 1 MiB is 16 and 8 MiB is 128. An absent value
    // takes the default.
    struct Case {
        std::optional<uint64_t> minBytes, maxBytes;
        uint32_t minimum, maximum;
    } cases[] = {
        {std::nullopt, std::nullopt, 4, 320},
        {100000, 100000, 4, 4},                // min raised to 256 KiB, max below 256 KiB
        {1ull << 30, 1ull << 30, 4096, 4096},  // both capped at 256 MiB
        {1u << 20, 8u << 20, 16, 128},
    };
    for (const Case& c : cases) {
        CVCacheBounds b = cvCacheBudgetBounds(c.minBytes, c.maxBytes, memory);
        EXPECT_EQ(b.minimum, c.minimum);
        EXPECT_EQ(b.maximum, c.maximum);
    }
    memory.physical = 16ull << 20;  // (16 - 5) MiB is 176 chunks, 22/32 of them
    EXPECT_EQ(cvCacheBudgetBounds(std::nullopt, std::nullopt, memory).maximum, 121u);
    // Less memory than the 5 MiB set aside gives a maximum of 0; the subtraction must not wrap
    // round.
    memory.physical = 4ull << 20;
    EXPECT_EQ(cvCacheBudgetBounds(std::nullopt, std::nullopt, memory).maximum, 0u);
}

TEST_F(CVCacheBudgetTest, InitReadsConnectionParameters) {
    gPhysical = 1ull << 30;
    // In 64 KiB chunks, 2M is 32 and 512K is 8. The second initialisation has no list and returns
    // to the defaults, 4 and 320.
    auto list = cvParseParmCString("cache_max_size=2M;cache_min_size=512K");
    ASSERT_TRUE(cvCacheBudgetInit(&budget_, list.get()));
    EXPECT_EQ(budget_.maximum, 32u);
    EXPECT_EQ(budget_.minimum, 8u);
    ASSERT_TRUE(cvCacheBudgetInit(&budget_, nullptr));
    EXPECT_EQ(budget_.maximum, 320u);
    EXPECT_EQ(budget_.minimum, 4u);
}

TEST_F(CVCacheBudgetTest, WithoutFreeMemoryThePageCacheTakesFromTheRowCache) {
    gPhysical = 1ull << 30;
    gFree = 1ull << 30;
    ASSERT_TRUE(cvCacheBudgetInitBounds(&budget_, {4, 320}));
    FakeCache page, row;
    cvCacheBudgetRegister(&budget_, kCVPageCacheClient, 1, FakeCache::giveBack, FakeCache::take, 320, &page);
    cvCacheBudgetRegister(&budget_, kCVRowCacheClient, 2, FakeCache::giveBack, FakeCache::take, 320, &row);
    // The count goes in as the number wanted and comes back as the number granted.
    uint32_t count = 40;
    void** slice = cvCacheBudgetAcquire(&budget_, kCVRowCacheClient, &count);
    ASSERT_EQ(count, 40u);
    row.add(slice, count);

    // With no free memory the total stays at 40, and the 10 chunks granted of the 20 wanted move
    // over from the row cache, 40 to 30.
    gFree = 0;
    count = 20;
    slice = cvCacheBudgetAcquire(&budget_, kCVPageCacheClient, &count);
    ASSERT_EQ(count, 10u);
    page.add(slice, count);
    EXPECT_EQ(budget_.clients[kCVPageCacheClient].held, 10u);
    EXPECT_EQ(budget_.clients[kCVRowCacheClient].held, 30u);
    EXPECT_EQ(row.chunks.size(), 30u);
    EXPECT_EQ(budget_.chunkCount, 40u);
    // The row cache gives back its most recent chunks, so slots 30 to 39 change owner and the
    // first 30 stay.
    for (uint32_t i = 0; i < budget_.chunkCount; ++i) {
        EXPECT_EQ(budget_.owners[i], i < 30 ? kCVRowCacheClient : kCVPageCacheClient);
    }
    // The row cache never takes from the page cache.
    count = 5;
    EXPECT_EQ(cvCacheBudgetAcquire(&budget_, kCVRowCacheClient, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(CVCacheBudgetTest, AllowanceKeepsTheReserve) {
    gFree = 0;
    ASSERT_TRUE(cvCacheBudgetInitBounds(&budget_, {4, 10}));
    // Even that first grant stops at the maximum: 20 wanted, 10 allowed.
    EXPECT_EQ(cvCacheBudgetAllowance(&budget_, 20), 10u);  // an empty budget always gets its first chunks
    FakeCache page;
    cvCacheBudgetRegister(&budget_, kCVPageCacheClient, 1, FakeCache::giveBack, FakeCache::take, 10, &page);
    uint32_t count = 2;
    page.add(cvCacheBudgetAcquire(&budget_, kCVPageCacheClient, &count), count);
    gFree = kCVMemoryReserve + kCVChunkSize;
    EXPECT_EQ(cvCacheBudgetAllowance(&budget_, 5), 0u);
    // Only whole chunks above the reserve count: the extra 100 bytes add nothing, so 3 of the 5
    // are allowed.
    gFree = kCVMemoryReserve + 3 * kCVChunkSize + 100;
    EXPECT_EQ(cvCacheBudgetAllowance(&budget_, 5), 3u);
}

TEST_F(CVCacheBudgetTest, SetTargetGrowsAndShrinks) {
    gFree = 1ull << 30;
    ASSERT_TRUE(cvCacheBudgetInitBounds(&budget_, {4, 64}));
    FakeCache page, row;
    cvCacheBudgetRegister(&budget_, kCVPageCacheClient, 1, FakeCache::giveBack, FakeCache::take, 10, &page);
    cvCacheBudgetRegister(&budget_, kCVRowCacheClient, 2, FakeCache::giveBack, FakeCache::take, 8, &row);
    // No client asks here; the budget grows by itself and passes the new chunks on through take.
    cvCacheBudgetSetTarget(&budget_, 16);
    EXPECT_EQ(budget_.chunkCount, 16u);
    EXPECT_EQ(page.chunks.size() + row.chunks.size(), 16u);
    cvCacheBudgetSetTarget(&budget_, 40);  // both limits reached at 18
    EXPECT_EQ(budget_.chunkCount, 18u);
    EXPECT_EQ(page.chunks.size(), 10u);
    EXPECT_EQ(row.chunks.size(), 8u);
    // Going from 18 to 5 removes 13: all 8 of the row cache, then 5 of the page cache's 10.
    cvCacheBudgetSetTarget(&budget_, 5);  // the row cache gives way first
    EXPECT_EQ(budget_.chunkCount, 5u);
    EXPECT_EQ(row.chunks.size(), 0u);
    EXPECT_EQ(page.chunks.size(), 5u);
}

}  // namespace
