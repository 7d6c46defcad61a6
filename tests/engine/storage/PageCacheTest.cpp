// Records and whole pages through the cache: sizes, freeing, damaged pages and exhausted frames.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/storage/CVStoreCheck.h"
#include "engine/core/storage/CVStoreInternal.h"
#include "engine/storage/StorageFixture.h"
#include "support/faultfile/FaultDbFile.h"

namespace {

class PageCacheTest : public StorageTest {
  protected:
    // Physical file offset of a logical page of the main file.
    uint64_t offsetOf(CVStore* store, uint32_t logical) {
        return cvPhysicalOffset(store->maps[kCVMainFile]->Entry(logical) & kCVMapPhysMask, store->pageSize);
    }

    void patchFile(const std::string& file, uint64_t offset, uint8_t value) {
        int fd = ::open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(1, pwrite(fd, &value, 1, static_cast<off_t>(offset)));
        ::close(fd);
    }

    uint32_t pageOf(CVStore* store, uint32_t recordId) { return recordId >> (store->log2 - 1); }
    // count new pages, page i holding i at byte 100.
    void newNumberedPages(CVStore* store, uint32_t count, std::vector<uint32_t>* pages) {
        for (uint32_t i = 0; i < count; ++i) {
            CVPageHandle h;
            const uint32_t page = cvPageNew(store, 0, 0x2000, &h);
            ASSERT_NE(kCVNoPage, page) << errorText();
            cvPut32(h.data + 100, i);
            cvPagePut(store, &h);
            pages->push_back(page);
        }
    }
    // count records of 1 to 140 bytes, record i filled with byte i, over more pages than there are record slots.
    void allocateVaried(CVStore* store, int count, std::vector<uint32_t>* ids, std::vector<uint16_t>* lengths) {
        for (int i = 0; i < count; ++i) {
            CVRecordHandle record;
            const uint16_t length = static_cast<uint16_t>(1 + (i * 53) % 140);
            const uint32_t id = cvPageAllocate(store, 0x10001, length, &record);
            ASSERT_NE(0u, id) << errorText();
            std::memset(record.data, i, record.length);
            cvPageRelease(store, &record);
            ids->push_back(id);
            lengths->push_back(length);
        }
        ASSERT_GT(pageOf(store, ids->back()), pageOf(store, ids->front()) + kCVRecordSlots);
    }
};

TEST_F(PageCacheTest, RecordSizeLimit) {
    CVStoreParams p = params("size.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 1024 - 20, &record);
    ASSERT_NE(0u, id);
    EXPECT_EQ(1004, record.length);
    std::memset(record.data, 0x5A, record.length);
    cvPageRelease(store.get(), &record);
    EXPECT_EQ(0u, cvPageAllocate(store.get(), 0x10001, 1024 - 19, &record));
    EXPECT_EQ(kCVErrRecordTooLarge, sqlcode());
    resetRequest();
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, RecordsSurviveReopenAndFreeingTheLastOneFreesThePage) {
    auto store = create(params("rec.db", true));
    std::vector<uint32_t> ids;
    for (int i = 0; i < 50; ++i) {
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), 0x10001, 30 + i, &record);
        ASSERT_NE(0u, id);
        std::memset(record.data, i, record.length);
        cvPageRelease(store.get(), &record);
        ids.push_back(id);
    }
    EXPECT_EQ(50u, cvStoreProperty(store.get(), CVStoreProperty::kRecordCount));
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);

    store = open(params("rec.db", false));
    ASSERT_TRUE(store) << errorText();
    for (int i = 0; i < 50; ++i) {
        CVRecordHandle record;
        ASSERT_TRUE(cvPagePinRead(store.get(), ids[i], &record)) << i << errorText();
        EXPECT_EQ(30 + i, record.length);
        EXPECT_EQ(i, record.data[record.length - 1]);
        cvPageRelease(store.get(), &record);
    }
    // Free every record but one in the middle, then check the survivor moved intact.
    for (int i = 0; i < 50; ++i) {
        if (i != 25) {
            cvPageFree(store.get(), ids[i]);
        }
    }
    CVRecordHandle survivor;
    ASSERT_TRUE(cvPagePinRead(store.get(), ids[25], &survivor));
    EXPECT_EQ(55, survivor.length);
    EXPECT_EQ(std::vector<uint8_t>(55, 25), std::vector<uint8_t>(survivor.data, survivor.data + 55));
    cvPageRelease(store.get(), &survivor);
    const uint64_t pagesBefore = cvStoreProperty(store.get(), CVStoreProperty::kPagesInUse);
    cvPageFree(store.get(), ids[25]);
    cvStoreReleaseRecordSlots(store.get());
    EXPECT_EQ(pagesBefore - 1, cvStoreProperty(store.get(), CVStoreProperty::kPagesInUse));
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kRecordCount));
    cvStoreClose(std::move(store), false);
}

// A table filling page after page searches the map for room once and remembers that none was found; space freed
// afterwards on a page that has left the cache must still be found before a new page is taken.
TEST_F(PageCacheTest, SpaceFreedAfterAFruitlessSearchIsFoundThroughTheMap) {
    CVStoreParams p = params("room.db", true);
    p.pageSize = 1024;
    p.cacheMaxSize = 256 * 1024;
    auto store = create(p);
    constexpr uint32_t kKind = 0x10001;
    constexpr uint32_t kLength = 300;  // three to a page
    std::vector<uint32_t> ids;
    for (int i = 0; i < 1200; ++i) {  // about 400 pages, more than the cache holds
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), kKind, kLength, &record);
        ASSERT_NE(0u, id) << errorText();
        cvPageRelease(store.get(), &record);
        ids.push_back(id);
    }
    cvPageFree(store.get(), ids[1]);
    cvStoreReleaseRecordSlots(store.get());
    // Reading the later records pushes the freed page out of the cache, its new tag into the map.
    for (size_t i = 3; i < ids.size(); ++i) {
        CVRecordHandle record;
        ASSERT_TRUE(cvPagePinRead(store.get(), ids[i], &record)) << errorText();
        cvPageRelease(store.get(), &record);
    }
    const uint64_t pages = cvStoreProperty(store.get(), CVStoreProperty::kPagesInUse);
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), kKind, kLength, &record);
    ASSERT_NE(0u, id) << errorText();
    cvPageRelease(store.get(), &record);
    EXPECT_EQ(pageOf(store.get(), ids[1]), pageOf(store.get(), id));
    EXPECT_EQ(pages, cvStoreProperty(store.get(), CVStoreProperty::kPagesInUse));

    // The same for a page still in the cache.
    const uint32_t recent = ids[ids.size() - 4];
    cvPageFree(store.get(), recent);
    cvStoreReleaseRecordSlots(store.get());
    const uint32_t again = cvPageAllocate(store.get(), kKind, kLength, &record);
    ASSERT_NE(0u, again) << errorText();
    cvPageRelease(store.get(), &record);
    EXPECT_EQ(pageOf(store.get(), recent), pageOf(store.get(), again));
    EXPECT_EQ(pages, cvStoreProperty(store.get(), CVStoreProperty::kPagesInUse));
    EXPECT_TRUE(cvStoreCheckPages(store.get()));
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, PinGuardsHoldOnePinAndGiveItBackOnEveryWayOut) {
    auto store = create(params("guards.db", true));
    CVPageHandle fresh;
    const uint32_t page = cvPageNew(store.get(), cvKindId(CVKind::kStructure, 1), 0, &fresh);
    ASSERT_NE(kCVNoPage, page);
    cvPagePut(store.get(), &fresh);
    CVRecordHandle made;
    const uint32_t record = cvPageAllocate(store.get(), cvKindId(CVKind::kRows, 1), 40, &made);
    ASSERT_NE(0u, record);
    cvPageRelease(store.get(), &made);
    const uint64_t pins = cvStoreProperty(store.get(), CVStoreProperty::kOutstandingPins);
    auto pinsNow = [&] { return cvStoreProperty(store.get(), CVStoreProperty::kOutstandingPins); };
    {
        CVPagePin pin(store.get());
        ASSERT_TRUE(pin.Get(page));
        ASSERT_TRUE(pin.GetForWrite(page));  // the first pin is given back before the second is taken
        EXPECT_EQ(pins + 1, pinsNow());
        pin.Release();
        pin.Release();
        EXPECT_EQ(pins, pinsNow());
        ASSERT_TRUE(pin.Get(page));
    }
    EXPECT_EQ(pins, pinsNow());
    {
        CVRecordPin first(store.get());
        CVRecordPin second(store.get());
        ASSERT_TRUE(first.Read(record));
        ASSERT_TRUE(second.Write(record));
        EXPECT_EQ(40u, second.length());
    }
    // Both record pins are gone: the record can move again, which needs its slot's only pin.
    CVRecordPin again(store.get());
    ASSERT_TRUE(again.Write(record));
    EXPECT_TRUE(cvStoreRecordShrink(store.get(), again.handle(), 20));
    again.Release();
    EXPECT_EQ(pins, pinsNow());
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, GrowAndShrinkInPlaceOnlyUnderASinglePin) {
    auto store = create(params("grow.db", true));
    CVRecordHandle a;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 10, &a);
    std::memcpy(a.data, "0123456789", 10);
    ASSERT_TRUE(cvStoreRecordGrow(store.get(), &a, 20));
    EXPECT_EQ(0, std::memcmp(a.data, "0123456789", 10));
    CVRecordHandle b;
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &b));
    EXPECT_FALSE(cvStoreRecordGrow(store.get(), &a, 30));
    cvPageRelease(store.get(), &b);
    ASSERT_TRUE(cvStoreRecordShrink(store.get(), &a, 4));
    EXPECT_EQ(0, std::memcmp(a.data, "0123", 4));
    cvPageRelease(store.get(), &a);
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, ChecksumFailureIsRepairedFromTheMirror) {
    CVStoreParams p = params("m.db", true);
    p.checksumLevel = 2;
    p.mirrorPath = path("m.mirror");
    auto store = create(p);
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 64, &record);
    std::memset(record.data, 0x42, 64);
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint64_t offset = offsetOf(store.get(), pageOf(store.get(), id));
    cvStoreClose(std::move(store), false);
    patchFile(path("m.db"), offset + 4096 - 10, 0x43);

    CVStoreParams again = params("m.db", false);
    again.mirrorPath = path("m.mirror");
    store = open(again);
    ASSERT_TRUE(store) << errorText();
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record));
    EXPECT_EQ(kCVWarnPageFromMirror, sqlcode());
    EXPECT_EQ(0x42, record.data[63]);
    cvPageRelease(store.get(), &record);
    EXPECT_GE(cvStoreProperty(store.get(), CVStoreProperty::kDirtyFrames), 1u);  // the good copy waits to be written back
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);

    // Without the mirror the main file now reads cleanly.
    resetRequest();
    store = open(params("m.db", false));
    ASSERT_TRUE(store);
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record)) << errorText();
    EXPECT_EQ(0, sqlcode());
    cvPageRelease(store.get(), &record);
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, DamagedPagesAreErrorsNotCrashes) {
    CVStoreParams p = params("d.db", true);
    p.checksumLevel = 2;
    auto store = create(p);
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 64, &record);
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint64_t offset = offsetOf(store.get(), pageOf(store.get(), id));
    cvStoreClose(std::move(store), false);

    patchFile(path("d.db"), offset + 2000, 0x99);
    store = open(params("d.db", false));
    ASSERT_TRUE(store);
    EXPECT_FALSE(cvPagePinRead(store.get(), id, &record));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    EXPECT_TRUE(cvStoreFailed(store.get()));
    EXPECT_EQ(0u, cvPageAllocate(store.get(), 0x10001, 10, &record));  // a failed database does nothing
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, DamagedRecordDirectoryIsAnError) {
    auto store = create(params("dir.db", true));  // checksum level 0: nothing catches the damage but the checks
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 64, &record);
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint64_t offset = offsetOf(store.get(), pageOf(store.get(), id));
    cvStoreClose(std::move(store), false);
    patchFile(path("dir.db"), offset + 19, 0x3F);  // slot 0 now starts far outside the page
    patchFile(path("dir.db"), offset + 18, 0xFF);
    store = open(params("dir.db", false));
    ASSERT_TRUE(store);
    EXPECT_FALSE(cvPagePinRead(store.get(), id, &record));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    CVError block;
    block.CopyFromContext(&ctx_);
    char reason[16];
    cvErrorGetParameter(&block, 1, reason, sizeof reason);
    EXPECT_STREQ("200013", reason);
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, DamagedMapPageIsAnErrorAtOpen) {
    auto store = create(params("map.db", true));
    CVRecordHandle record;
    ASSERT_NE(0u, cvPageAllocate(store.get(), 0x10001, 64, &record));
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);
    const uint8_t copy = readFile(path("map.db"))[kCVHdrMapCopy];
    patchFile(path("map.db"), (copy + 1) * 4096 + 100, 0x77);
    EXPECT_FALSE(open(params("map.db", false)));
    EXPECT_EQ(kCVErrStorage, sqlcode());
}

TEST_F(PageCacheTest, NoFreeFrameIsAnError) {
    CVStoreParams p = params("frames.db", true);
    p.pageSize = 16384;
    p.cacheMaxSize = 256 * 1024;  // 4 chunks of 4 frames
    p.cacheMinSize = 256 * 1024;
    auto store = create(p);
    const uint64_t frames = cvStoreProperty(store.get(), CVStoreProperty::kCacheMaxFrames);
    std::vector<CVPageHandle> handles(frames + 1);
    uint64_t pinned = 0;
    for (; pinned <= frames; ++pinned) {
        if (cvPageNew(store.get(), 0, 0x2000, &handles[pinned]) == kCVNoPage) {
            break;
        }
    }
    EXPECT_EQ(frames, pinned);
    EXPECT_EQ(kCVErrResourceLimit, sqlcode());
    for (uint64_t i = 0; i < pinned; ++i) {
        cvPagePut(store.get(), &handles[i]);
    }
    resetRequest();
    CVPageHandle one;
    EXPECT_NE(kCVNoPage, cvPageNew(store.get(), 0, 0x2000, &one));
    cvPagePut(store.get(), &one);
    cvStoreClose(std::move(store), false);
}

// The age word counts three pins; more (open cursors standing on one page) are counted beside it, and the
// frame stays pinned until the last one goes.
TEST_F(PageCacheTest, ManyPinsOfAFrameHoldItUntilTheLast) {
    auto store = create(params("pins.db", true));
    constexpr int kPins = 6;
    CVPageHandle h[kPins];
    const uint32_t page = cvPageNew(store.get(), 0, 0x2000, &h[0]);
    ASSERT_NE(kCVNoPage, page);
    for (int i = 1; i < kPins; ++i)
        ASSERT_TRUE(cvPageGet(store.get(), page, &h[i])) << i;
    for (int i = 1; i < kPins; ++i)
        EXPECT_EQ(h[i].data, h[0].data);
    const uint32_t frame = h[0].frame;
    constexpr uint32_t kPinBits = 0x60000000u;
    for (int i = kPins - 1; i >= 1; --i) {
        cvPagePut(store.get(), &h[i]);
        EXPECT_NE(store->cache.age[frame] & kPinBits, 0u) << i;
    }
    cvPagePut(store.get(), &h[0]);
    EXPECT_EQ(store->cache.age[frame] & kPinBits, 0u);
    EXPECT_EQ(store->cache.extraPins[frame], 0u);
    resetRequest();
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, ManyPagesThroughASmallCache) {
    CVStoreParams p = params("many.db", true);
    p.pageSize = 1024;
    p.cacheMaxSize = 256 * 1024;
    auto store = create(p);
    std::vector<uint32_t> pages;
    for (uint32_t i = 0; i < 600; ++i) {  // more than one map group (E = 128) and than the cache holds
        CVPageHandle h;
        const uint32_t page = cvPageNew(store.get(), 0, 0x2000, &h);
        ASSERT_NE(kCVNoPage, page) << errorText();
        cvPut32(h.data + 100, i);
        cvPagePut(store.get(), &h);
        pages.push_back(page);
    }
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);
    store = open(params("many.db", false));
    ASSERT_TRUE(store) << errorText();
    for (uint32_t i = 0; i < pages.size(); ++i) {
        CVPageHandle h;
        ASSERT_TRUE(cvPageGet(store.get(), pages[i], &h)) << errorText();
        EXPECT_EQ(i, cvGet32(h.data + 100));
        cvPagePut(store.get(), &h);
    }
    EXPECT_TRUE(cvStoreCheckPages(store.get()));
    cvStoreClose(std::move(store), false);
}

// Pages read ahead in runs are what their pins then find, without a read of their own; a damaged page among them
// is left to its pin, which reports it as ever.
TEST_F(PageCacheTest, PagesReadAheadAreFoundByTheirPinsAndADamagedOneIsStillReported) {
    CVStoreParams p = params("ahead.db", true);
    p.pageSize = 1024;
    p.checksumLevel = 2;
    auto store = create(p);
    std::vector<uint32_t> pages;
    newNumberedPages(store.get(), 200, &pages);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint64_t damaged = offsetOf(store.get(), pages[50]);
    cvStoreClose(std::move(store), false);
    patchFile(path("ahead.db"), damaged + 500, 0x99);
    CVStoreParams again = params("ahead.db", false);
    again.cacheMaxSize = 256 * 1024;  // frames for an eighth of them ahead: more than the run
    store = open(again);
    ASSERT_TRUE(store) << errorText();
    (void)cvStoreProperty(store.get(), CVStoreProperty::kPageReads);
    ASSERT_TRUE(cvStoreReadAhead(store.get(), pages.data() + 40, 20)) << errorText();
    EXPECT_EQ(20u, cvStoreProperty(store.get(), CVStoreProperty::kPageReads));
    for (uint32_t i = 40; i < 60; ++i) {
        if (i == 50) {
            continue;
        }
        CVPageHandle h;
        ASSERT_TRUE(cvPageGet(store.get(), pages[i], &h)) << errorText();
        EXPECT_EQ(i, cvGet32(h.data + 100));
        cvPagePut(store.get(), &h);
    }
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kPageReads));
    CVPageHandle h;
    EXPECT_FALSE(cvPageGet(store.get(), pages[50], &h));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    cvStoreClose(std::move(store), false);
}

// A handle kept across pins whose last frame has since been given to another page (or to a scratch page
// under the same id) still lands on its own page's contents, with writes made through other handles between.
TEST_F(PageCacheTest, AKeptHandleFindsItsPageAfterTheFrameIsReused) {
    CVStoreParams p = params("hint.db", true);
    p.pageSize = 1024;
    p.cacheMaxSize = 256 * 1024;
    auto store = create(p);
    std::vector<uint32_t> pages;
    ASSERT_NO_FATAL_FAILURE(newNumberedPages(store.get(), 600, &pages));  // more than the cache holds
    CVPageHandle kept;
    ASSERT_TRUE(cvPageGet(store.get(), pages[0], &kept));
    const uint16_t first = kept.frame;
    cvPagePut(store.get(), &kept);
    // Every other page goes through the cache, so the frame of page 0 is given to another page.
    for (uint32_t i = 1; i < pages.size(); ++i) {
        CVPageHandle h;
        ASSERT_TRUE(cvPageGetForWrite(store.get(), pages[i], &h)) << errorText();
        cvPut32(h.data + 104, i + 1000);
        cvPagePut(store.get(), &h);
    }
    EXPECT_NE(0u, store->cache.frameWord[first] & kCVFrameValid);
    EXPECT_NE(pages[0], store->cache.frameWord[first] & kCVNoPage);
    for (const uint32_t i : {0u, 599u, 1u, 0u}) {  // back to its own page, then pages a stale frame may hold
        ASSERT_TRUE(cvPageGet(store.get(), pages[i], &kept)) << i;
        EXPECT_EQ(i, cvGet32(kept.data + 100)) << i;
        EXPECT_EQ(i == 0 ? 0u : i + 1000, cvGet32(kept.data + 104)) << i;
        EXPECT_EQ(pages[i], store->cache.frameWord[kept.frame] & kCVNoPage);
        cvPagePut(store.get(), &kept);
    }

    // A scratch page under page 5's id takes a frame but is never found by a pin of page 5.
    CVPageHandle scratch;
    ASSERT_TRUE(cvCachePin(store.get(), kCVMainFile, pages[5], kCVPinScratch, &scratch));
    EXPECT_EQ(0u, cvGet32(scratch.data + 100));
    cvCacheUnpin(store.get(), &scratch);
    for (int round = 0; round < 2; ++round) {  // a read from the file, then the cached page
        CVPageHandle h;
        h.frame = scratch.frame;  // a handle last used on the scratch frame
        ASSERT_TRUE(cvPageGet(store.get(), pages[5], &h));
        EXPECT_NE(scratch.frame, h.frame);
        EXPECT_EQ(5u, cvGet32(h.data + 100));
        cvPagePut(store.get(), &h);
    }
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kOutstandingPins));
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);
    store = open(params("hint.db", false));
    ASSERT_TRUE(store) << errorText();
    for (uint32_t i = 0; i < pages.size(); ++i) {
        CVPageHandle h;
        ASSERT_TRUE(cvPageGet(store.get(), pages[i], &h)) << errorText();
        ASSERT_EQ(i == 0 ? 0u : i + 1000, cvGet32(h.data + 104)) << i;
        cvPagePut(store.get(), &h);
    }
    cvStoreClose(std::move(store), false);
}

// A read without a pin through a frame hint: the hinted frame is used only while it holds the page; a frame
// that went to another page, to a scratch page under the same id, or was dropped is a miss, never another
// page's bytes. Each read counts as a pin and leaves none outstanding.
TEST_F(PageCacheTest, APeekUsesItsHintOnlyWhileTheFrameHoldsThePage) {
    CVStoreParams p = params("peek.db", true);
    p.pageSize = 1024;
    p.cacheMaxSize = 256 * 1024;
    auto store = create(p);
    std::vector<uint32_t> pages;
    ASSERT_NO_FATAL_FAILURE(newNumberedPages(store.get(), 600, &pages));  // more than the cache holds
    const auto pinnedFrame = [&](uint32_t page) {
        CVPageHandle h;
        EXPECT_TRUE(cvPageGet(store.get(), page, &h)) << errorText();
        const uint16_t frame = h.frame;
        cvPagePut(store.get(), &h);
        return frame;
    };
    const uint32_t last = pages.back();
    const uint16_t lastFrame = pinnedFrame(last);
    (void)cvStoreProperty(store.get(), CVStoreProperty::kPagePins);
    // Any start value; a hint at another page's frame is put right.
    for (const uint16_t start : {uint16_t{0xFFFF}, lastFrame}) {
        uint16_t hint = start;
        const uint32_t page = pages[598];
        const uint8_t* data = cvPagePeek(store.get(), page, &hint);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(598u, cvGet32(data + 100));
        EXPECT_EQ(pinnedFrame(page), hint);
    }
    uint16_t hint = lastFrame;
    for (int round = 0; round < 2; ++round) {
        const uint8_t* data = cvPagePeek(store.get(), last, &hint);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(599u, cvGet32(data + 100));
        EXPECT_EQ(lastFrame, hint);
    }
    EXPECT_EQ(6u, cvStoreProperty(store.get(), CVStoreProperty::kPagePins));  // four peeks, two pins
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kOutstandingPins));

    // Every other page goes through the cache: the frame goes to another page, and the page is not cached.
    for (uint32_t i = 0; i + 1 < pages.size(); ++i) {
        (void)pinnedFrame(pages[i]);
    }
    ASSERT_NE(last, store->cache.frameWord[lastFrame] & kCVNoPage);
    const uint8_t* data = cvPagePeek(store.get(), last, &hint);
    EXPECT_TRUE(data == nullptr || cvGet32(data + 100) == 599u);
    const uint16_t back = pinnedFrame(last);
    data = cvPagePeek(store.get(), last, &hint);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(599u, cvGet32(data + 100));
    EXPECT_EQ(back, hint);

    // A scratch page under the page's id in the hinted frame is not the page.
    cvCacheForget(store.get(), kCVMainFile, last);
    EXPECT_EQ(nullptr, cvPagePeek(store.get(), last, &hint));  // dropped
    CVPageHandle scratch;
    ASSERT_TRUE(cvCachePin(store.get(), kCVMainFile, last, kCVPinScratch, &scratch));
    cvCacheUnpin(store.get(), &scratch);
    hint = scratch.frame;
    EXPECT_EQ(nullptr, cvPagePeek(store.get(), last, &hint));
    data = cvPagePeek(store.get(), pages[598], &hint);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(598u, cvGet32(data + 100));
    EXPECT_NE(scratch.frame, hint);
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kOutstandingPins));
    cvStoreClose(std::move(store), false);
}

// Record pins through pages that take turns in the record-page slots: records come back as written, before
// and after their neighbours are freed.
TEST_F(PageCacheTest, RecordPinsAcrossPagesTakingTurnsInTheSlots) {
    CVStoreParams p = params("turns.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    constexpr int kRecords = 120;  // about 12 pages: more than the record-page slots
    std::vector<uint32_t> ids;
    for (int i = 0; i < kRecords; ++i) {
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), 0x10001, 90, &record);
        ASSERT_NE(0u, id) << errorText();
        std::memset(record.data, i, record.length);
        cvPageRelease(store.get(), &record);
        ids.push_back(id);
    }
    ASSERT_GT(pageOf(store.get(), ids.back()), pageOf(store.get(), ids.front()) + kCVRecordSlots);
    for (int pass = 0; pass < 3; ++pass) {
        for (int k = 0; k < kRecords; ++k) {
            const int i = (k * 37 + pass) % kRecords;  // jumps between pages, some steps stay on one
            CVRecordHandle record;
            const uint8_t* data = cvPagePinRead(store.get(), ids[i], &record);
            ASSERT_TRUE(data) << i << errorText();
            ASSERT_EQ(90, record.length);
            EXPECT_EQ(static_cast<uint8_t>(i), data[0]);
            EXPECT_EQ(static_cast<uint8_t>(i), data[89]);
            cvPageRelease(store.get(), &record);
        }
    }
    for (int i = 0; i < kRecords; i += 2) {
        cvPageFree(store.get(), ids[i]);
    }
    for (int i = 1; i < kRecords; i += 2) {
        CVRecordHandle record;
        const uint8_t* data = cvPagePinRead(store.get(), ids[i], &record);
        ASSERT_TRUE(data) << i << errorText();
        EXPECT_EQ(static_cast<uint8_t>(i), data[45]);
        cvPageRelease(store.get(), &record);
    }
    CVRecordHandle freed;
    EXPECT_FALSE(cvPagePinRead(store.get(), ids[0], &freed));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
    cvStoreClose(std::move(store), false);
}

// The record-page slots as they stand: which page each holds and its pin state.
std::vector<std::pair<uint32_t, uint16_t>> slotsOf(const CVStore* store) {
    std::vector<std::pair<uint32_t, uint16_t>> slots;
    for (const CVRecordSlot& s : store->recordSlots) {
        slots.emplace_back(s.page, s.pinState);
    }
    return slots;
}

// A record read in its page's frame without a pin: the bytes and length a pin gives, no slot taken or moved,
// no pin left; a hint whose frame went to another page is a miss or the right page, never another page's
// bytes; a page not cached is left to the pin.
TEST_F(PageCacheTest, ARecordPeekReadsWhatAPinReadsAndTakesNoSlot) {
    CVStoreParams p = params("rpeek.db", true);
    p.pageSize = 1024;
    p.cacheMaxSize = 256 * 1024;
    auto store = create(p);
    constexpr int kRecords = 150;
    std::vector<uint32_t> ids;
    std::vector<uint16_t> lengths;
    ASSERT_NO_FATAL_FAILURE(allocateVaried(store.get(), kRecords, &ids, &lengths));
    const auto slots = slotsOf(store.get());
    uint16_t hint = 0xFFFF;
    for (int k = 0; k < kRecords; ++k) {
        const int i = (k * 41) % kRecords;  // pages taking turns
        CVRecordView view;
        ASSERT_EQ(CVRecordPeek::kRead, cvPagePeekRecord(store.get(), ids[i], &hint, &view)) << i << errorText();
        ASSERT_EQ(lengths[i], view.length) << i;
        EXPECT_EQ(static_cast<uint8_t>(i), view.data[0]);
        EXPECT_EQ(static_cast<uint8_t>(i), view.data[view.length - 1]);
    }
    EXPECT_EQ(slots, slotsOf(store.get()));
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kPinsOutsideRecordSlots));

    // The hinted frame goes to other pages: the record is then not cached or read right, never wrong.
    const uint32_t id = ids.back();
    CVRecordView view;
    ASSERT_EQ(CVRecordPeek::kRead, cvPagePeekRecord(store.get(), id, &hint, &view));
    const uint16_t hinted = hint;
    cvStoreReleaseRecordSlots(store.get());
    for (int i = 0; i < 400; ++i) {
        CVPageHandle h;
        ASSERT_NE(kCVNoPage, cvPageNew(store.get(), 0, 0x2000, &h)) << errorText();
        std::memset(h.data + 100, 0xEE, 800);
        cvPagePut(store.get(), &h);
    }
    ASSERT_NE(pageOf(store.get(), id), store->cache.frameWord[hinted] & kCVNoPage);
    const CVRecordPeek gone = cvPagePeekRecord(store.get(), id, &hint, &view);
    ASSERT_NE(CVRecordPeek::kFailed, gone) << errorText();
    if (gone == CVRecordPeek::kRead) {
        EXPECT_EQ(static_cast<uint8_t>(kRecords - 1), view.data[0]);
    }
    CVRecordHandle record;
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record)) << errorText();  // back in the cache
    cvPageRelease(store.get(), &record);
    ASSERT_EQ(CVRecordPeek::kRead, cvPagePeekRecord(store.get(), id, &hint, &view));
    EXPECT_EQ(lengths.back(), view.length);
    EXPECT_EQ(static_cast<uint8_t>(kRecords - 1), view.data[view.length - 1]);
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kPinsOutsideRecordSlots));
    cvStoreClose(std::move(store), false);
}

// A record pinned for write is read as it stands in its frame, and the writer's pin is left as it was.
TEST_F(PageCacheTest, ARecordPeekWhileTheRecordIsPinnedForWrite) {
    auto store = create(params("wpeek.db", true));
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 64, &record);
    ASSERT_NE(0u, id) << errorText();
    std::memset(record.data, 1, record.length);
    cvPageRelease(store.get(), &record);

    uint8_t* data = cvPagePinWrite(store.get(), id, &record);
    ASSERT_TRUE(data) << errorText();
    std::memset(data, 7, 10);
    uint16_t hint = 0;
    CVRecordView view;
    ASSERT_EQ(CVRecordPeek::kRead, cvPagePeekRecord(store.get(), id, &hint, &view)) << errorText();
    EXPECT_EQ(record.data, view.data);
    EXPECT_EQ(64u, view.length);
    EXPECT_EQ(7, view.data[9]);
    EXPECT_EQ(1, view.data[10]);
    // Still the only pin of its slot: the writer may resize in place.
    EXPECT_TRUE(cvStoreRecordShrink(store.get(), &record, 32));
    cvPageRelease(store.get(), &record);
    ASSERT_EQ(CVRecordPeek::kRead, cvPagePeekRecord(store.get(), id, &hint, &view));
    EXPECT_EQ(32u, view.length);
    EXPECT_EQ(7, view.data[0]);
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kPinsOutsideRecordSlots));
    cvStoreClose(std::move(store), false);
}

// Damage is reported by a peek as by a pin: a slot past the page's count, a freed slot, a directory from the
// file that does not hold, a page that is not a record page.
TEST_F(PageCacheTest, ARecordPeekReportsDamageAsAPinDoes) {
    auto store = create(params("dpeek.db", true));  // checksum level 0: only the checks catch the damage
    CVRecordHandle record;
    uint32_t ids[2] = {};
    for (uint32_t& id : ids) {
        id = cvPageAllocate(store.get(), 0x10001, 64, &record);
        ASSERT_NE(0u, id) << errorText();
        cvPageRelease(store.get(), &record);
    }
    ASSERT_EQ(pageOf(store.get(), ids[0]), pageOf(store.get(), ids[1]));
    uint16_t hint = 0;
    CVRecordView view;
    EXPECT_EQ(CVRecordPeek::kFailed, cvPagePeekRecord(store.get(), ids[1] + 1, &hint, &view));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
    cvPageFree(store.get(), ids[0]);
    EXPECT_EQ(CVRecordPeek::kFailed, cvPagePeekRecord(store.get(), ids[0], &hint, &view));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
    ASSERT_EQ(CVRecordPeek::kRead, cvPagePeekRecord(store.get(), ids[1], &hint, &view)) << errorText();

    // A whole page that is not a record page, read as one.
    CVPageHandle h;
    const uint32_t other = cvPageNew(store.get(), 0, 0x2000, &h);
    ASSERT_NE(kCVNoPage, other) << errorText();
    cvPagePut(store.get(), &h);
    EXPECT_EQ(CVRecordPeek::kFailed, cvPagePeekRecord(store.get(), other << (store->log2 - 1), &hint, &view));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();

    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint64_t offset = offsetOf(store.get(), pageOf(store.get(), ids[1]));
    cvStoreClose(std::move(store), false);
    patchFile(path("dpeek.db"), offset + 19, 0x3F);  // slot 0 now starts far outside the page
    patchFile(path("dpeek.db"), offset + 18, 0xFF);
    store = open(params("dpeek.db", false));
    ASSERT_TRUE(store);
    EXPECT_EQ(CVRecordPeek::kNotCached, cvPagePeekRecord(store.get(), ids[1], &hint, &view));
    CVPageHandle whole;  // read into the cache as a whole page: its directory is not checked yet
    ASSERT_TRUE(cvPageGet(store.get(), pageOf(store.get(), ids[1]), &whole)) << errorText();
    cvPagePut(store.get(), &whole);
    EXPECT_EQ(CVRecordPeek::kFailed, cvPagePeekRecord(store.get(), ids[1], &hint, &view));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    CVError block;
    block.CopyFromContext(&ctx_);
    char reason[16];
    cvErrorGetParameter(&block, 1, reason, sizeof reason);
    EXPECT_STREQ("200013", reason);
    resetRequest();
    EXPECT_FALSE(cvPagePinRead(store.get(), ids[1], &record));  // and a pin still says so
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kPinsOutsideRecordSlots));
    cvStoreClose(std::move(store), false);
}

// Freeing records in runs (one pin per page, as a temporary table is emptied) leaves what freeing them one by
// one leaves: the same survivors, record count and pages, whole pages freed, and a freed record in the list is
// damage.
TEST_F(PageCacheTest, FreeingRecordsInRunsLeavesWhatFreeingThemOneByOneLeaves) {
    struct Case {
        const char* name;
        uint32_t kind;
        bool withTemp;
    };
    const Case cases[] = {{"main", 0x10001, false}, {"temporary", 0x18001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CVStore> stores[2];
        std::vector<uint32_t> ids[2];
        constexpr int kRecords = 150;  // about 15 pages of 1 KiB
        for (int s = 0; s < 2; ++s) {
            CVStoreParams p = params(std::string(c.name) + (s == 0 ? "-one.db" : "-runs.db"), true);
            p.pageSize = 1024;
            p.withTempFile = c.withTemp;
            stores[s] = create(p);
            ASSERT_TRUE(stores[s]);
            for (int i = 0; i < kRecords; ++i) {
                CVRecordHandle record;
                const uint32_t id = cvPageAllocate(stores[s].get(), c.kind, 40 + i % 50, &record);
                ASSERT_NE(0u, id) << errorText();
                std::memset(record.data, i, record.length);
                cvPageRelease(stores[s].get(), &record);
                ids[s].push_back(id);
            }
        }
        ASSERT_EQ(ids[0], ids[1]);
        // Whole pages from the last record down, every third record of the rest, and one in ascending order.
        std::vector<uint32_t> victims;
        std::vector<bool> freed(kRecords, false);
        for (int i = kRecords; i-- > 0;) {
            if (i >= 100 || (i < 60 && i % 3 == 0)) {
                victims.push_back(ids[0][i]);
                freed[i] = true;
            }
        }
        for (int i = 70; i < 80; ++i) {
            victims.push_back(ids[0][i]);
            freed[i] = true;
        }
        // A survivor pinned by a reader stays where it is while records of its page go.
        CVRecordHandle reader[2];
        const uint8_t* readerData[2] = {};
        for (int s = 0; s < 2; ++s) {
            readerData[s] = cvPagePinRead(stores[s].get(), ids[s][65], &reader[s]);
            ASSERT_TRUE(readerData[s]) << errorText();
        }
        for (uint32_t id : victims) {
            cvPageFree(stores[0].get(), id);
        }
        cvPageFreeRecords(stores[1].get(), victims.data(), victims.size());
        ASSERT_EQ(0, sqlcode()) << errorText();
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(std::vector<uint8_t>(reader[s].length, 65),
                      std::vector<uint8_t>(readerData[s], readerData[s] + reader[s].length));
            cvPageRelease(stores[s].get(), &reader[s]);
            cvStoreReleaseRecordSlots(stores[s].get());
        }
        const int file = c.withTemp ? kCVTempFile : kCVMainFile;
        EXPECT_EQ(cvGet32(stores[0]->header[file] + kCVHdrRecordCount),
                  cvGet32(stores[1]->header[file] + kCVHdrRecordCount));
        EXPECT_EQ(uint32_t(kRecords - victims.size()), cvGet32(stores[1]->header[file] + kCVHdrRecordCount));
        auto pagesInUse = [file](CVStore* store) {
            uint32_t n = 0;
            for (uint32_t p = cvPageMapNextInUse(store->maps[file].get(), 1, nullptr); p != kCVNoPage;
                 p = cvPageMapNextInUse(store->maps[file].get(), p + 1, nullptr)) {
                ++n;
            }
            return n;
        };
        EXPECT_EQ(pagesInUse(stores[0].get()), pagesInUse(stores[1].get()));
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < kRecords; ++i) {
                CVRecordHandle record;
                const uint8_t* data = cvPagePinRead(stores[s].get(), ids[s][i], &record);
                if (freed[i]) {
                    EXPECT_FALSE(data) << i;
                    resetRequest();
                    continue;
                }
                ASSERT_TRUE(data) << s << " " << i << errorText();
                EXPECT_EQ(std::vector<uint8_t>(40 + i % 50, static_cast<uint8_t>(i)),
                          std::vector<uint8_t>(data, data + record.length));
                cvPageRelease(stores[s].get(), &record);
            }
        }
        // Freed again: damage, which fails the store as a single free of it does.
        const uint32_t again[] = {ids[1][0], ids[1][1]};
        cvPageFreeRecords(stores[1].get(), again, 2);
        EXPECT_EQ(kCVErrStorage, sqlcode());
        EXPECT_TRUE(cvStoreFailed(stores[1].get()));
        resetRequest();
        for (int s = 0; s < 2; ++s) {
            cvStoreClose(std::move(stores[s]), false);
        }
    }
}

// Records of many lengths on many pages read in turns through the slots: each one's bounds come from its own
// directory entry and its neighbour's (the first record of a page ends at the page's end), and a slot past a
// page's count is damage, whether or not the page sits in a slot.
// A record on a page no slot holds takes the slot released longest ago, never a pinned one, and a page a slot
// holds is found in it wherever it sits.
TEST_F(PageCacheTest, ARecordPageTakesTheSlotReleasedLongestAgo) {
    CVStoreParams p = params("lru.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    std::vector<uint32_t> ids;  // one record per page: records of 600 bytes
    for (int i = 0; i < kCVRecordSlots + 2; ++i) {
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), 0x10001, 600, &record);
        ASSERT_NE(0u, id) << errorText();
        record.data[0] = static_cast<uint8_t>(i);
        cvPageRelease(store.get(), &record);
        ids.push_back(id);
    }
    const auto slotOf = [&](uint32_t id) {
        CVRecordHandle record;
        EXPECT_TRUE(cvPagePinRead(store.get(), id, &record)) << errorText();
        const uint16_t slot = record.recordSlot;
        cvPageRelease(store.get(), &record);
        return slot;
    };
    cvStoreReleaseRecordSlots(store.get());
    std::vector<uint16_t> slots;
    for (int i = 0; i < kCVRecordSlots; ++i) {
        slots.push_back(slotOf(ids[i]));
    }
    for (int i = kCVRecordSlots - 1; i >= 0; --i) {  // found again in their slots, from the last one back
        EXPECT_EQ(slots[i], slotOf(ids[i])) << i;
    }
    // Page 7 was released longest ago now, but a pin holds it: page 8 takes the slot of page 6.
    CVRecordHandle held;
    ASSERT_TRUE(cvPagePinRead(store.get(), ids[7], &held));
    EXPECT_EQ(slots[6], slotOf(ids[8]));
    EXPECT_EQ(static_cast<uint8_t>(6), [&] {
        CVRecordHandle record;
        const uint8_t* data = cvPagePinRead(store.get(), ids[6], &record);
        const uint8_t v = data ? data[0] : 0xFF;
        cvPageRelease(store.get(), &record);
        return v;
    }());
    cvPageRelease(store.get(), &held);
    // Page 7's slot was released just now; page 4's slot is the oldest one left.
    EXPECT_EQ(slots[4], slotOf(ids[9]));
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kPinsOutsideRecordSlots));
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, RecordBoundsThroughTheSlotsAndASlotPastTheCountIsDamage) {
    CVStoreParams p = params("bounds.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    constexpr int kRecords = 150;
    std::vector<uint32_t> ids;
    std::vector<uint16_t> lengths;
    ASSERT_NO_FATAL_FAILURE(allocateVaried(store.get(), kRecords, &ids, &lengths));
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kRecords; ++k) {
            const int i = pass == 0 ? (k * 41) % kRecords : k;  // pages taking turns, then page by page
            CVRecordHandle record;
            const uint8_t* data = cvPagePinRead(store.get(), ids[i], &record);
            ASSERT_TRUE(data) << i << errorText();
            ASSERT_EQ(lengths[i], record.length) << i;
            EXPECT_EQ(static_cast<uint8_t>(i), data[0]);
            EXPECT_EQ(static_cast<uint8_t>(i), data[record.length - 1]);
            cvPageRelease(store.get(), &record);
        }
    }
    for (int inSlot = 0; inSlot < 2; ++inSlot) {
        if (inSlot == 0) {
            cvStoreReleaseRecordSlots(store.get());
        } else {
            CVRecordHandle record;
            ASSERT_TRUE(cvPagePinRead(store.get(), ids.back(), &record)) << errorText();
            cvPageRelease(store.get(), &record);
        }
        CVRecordHandle past;
        EXPECT_FALSE(cvPagePinRead(store.get(), ids.back() + 1, &past)) << inSlot;
        EXPECT_EQ(kCVErrStorage, sqlcode()) << inSlot;
        resetRequest();
    }
    cvStoreClose(std::move(store), false);
}

// Whether any record page of the file and key has bytes free: the cached pages by their frames' tags, the
// others by their page-map tags (what a search of every frame and then of the whole map would find).
// Whether a record page with `free` bytes free takes a record of `bytes`: one the next commit writes anyway (a
// changed page, or a page of the temporary file) when the record fits; any other only with room for four such
// records or an eighth of the page, whichever is less (adding to it makes it one more page to write).
bool takes(const CVStore* store, int file, bool dirty, uint32_t free, uint32_t bytes) {
    if (free < bytes) {
        return false;
    }
    if (dirty || file == kCVTempFile) {
        return true;
    }
    return free >= std::min<uint32_t>(4 * bytes, store->pageSize / 8u);
}

bool anyPageWithRoom(CVStore* store, int file, uint16_t key, uint32_t bytes) {
    const CVPageCache& cache = store->cache;
    const uint32_t want = cvRecordPageTag(key, 0);
    const uint32_t fileBit = file == kCVTempFile ? kCVFrameFile : 0;
    std::vector<bool> cached(store->maps[file]->logicalHigh + 1, false);
    for (uint32_t f = 0; f < cache.frames; ++f) {
        const uint32_t word = cache.frameWord[f];
        if (!(word & kCVFrameValid) || (word & kCVFrameFile) != fileBit || !(cache.tag[f] & kCVTagRecordPage)) {
            continue;
        }
        cached[word & kCVNoPage] = true;
        if ((cache.tag[f] & kCVTagKindMask) == want &&
            takes(store, file, (word & kCVFrameDirty) != 0, cache.tag[f] & kCVTagFreeMask, bytes)) {
            return true;
        }
    }
    uint32_t tag = 0;
    for (uint32_t logical = cvPageMapNextInUse(store->maps[file].get(), 1, &tag); logical != kCVNoPage;
         logical = cvPageMapNextInUse(store->maps[file].get(), logical + 1, &tag)) {
        if (!cached[logical] && (tag & kCVTagKindMask) == want &&
            takes(store, file, false, tag & kCVTagFreeMask, bytes)) {
            return true;
        }
    }
    return false;
}

// The page a scan of every frame in order from the cursor finds that takes bytes, or 0x7FFFFF.
uint32_t firstCachedWithRoom(CVStore* store, int file, uint16_t key, uint16_t cursor, uint32_t bytes) {
    const CVPageCache& cache = store->cache;
    const uint32_t want = cvRecordPageTag(key, 0);
    const uint32_t fileBit = file == kCVTempFile ? kCVFrameFile : 0;
    for (uint32_t n = 0; n < cache.frames; ++n) {
        const uint32_t f = (cursor + n) % cache.frames;
        const uint32_t word = cache.frameWord[f];
        if ((word & kCVFrameValid) && (word & kCVFrameFile) == fileBit && (cache.tag[f] & kCVTagKindMask) == want &&
            takes(store, file, (word & kCVFrameDirty) != 0, cache.tag[f] & kCVTagFreeMask, bytes)) {
            return word & kCVNoPage;
        }
    }
    return kCVNoPage;
}

// Records of three page keys in both files, allocated and freed at random through a cache smaller than the
// data, with pages leaving and re-entering the cache, turning dirty by a write in place and clean by a commit:
// whatever the searches remember, a new page is taken only when no page of the file and key takes the record,
// and every record keeps its bytes.
TEST_F(PageCacheTest, ANewPageOnlyWhenNoPageOfTheKeyHasRoom) {
    CVStoreParams p = params("keys.db", true);
    p.pageSize = 1024;
    p.cacheMaxSize = 128 * 1024;
    p.withTempFile = true;
    p.dbFlags = kCVDbFlagSeparateLong;  // rows, long values and objects on pages of their own keys
    auto store = create(p);
    ASSERT_TRUE(store);
    const CVKind kinds[] = {CVKind::kRows, CVKind::kLongValues, CVKind::kObject};
    struct Kept {
        uint32_t id;
        uint8_t fill;
        uint16_t length;
    };
    std::vector<Kept> kept;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    int newPages = 0;
    for (int step = 0; step < 6000; ++step) {
        const uint32_t choice = next(100);
        if (choice < 60 || kept.empty()) {
            const bool temp = next(2) == 1;
            const uint32_t kindId = cvKindId(kinds[next(3)], static_cast<uint16_t>(temp ? kCVTempObjectBit | 3 : 3));
            const int file = temp ? kCVTempFile : kCVMainFile;
            const uint16_t key = cvPageKeyFor(store.get(), kindId);
            const auto length = static_cast<uint16_t>(20 + next(380));
            const bool room = anyPageWithRoom(store.get(), file, key, length);
            // The search of the cached frames finds what a scan of every frame would (it is a real search: what
            // it remembers holds for the allocation that follows).
            const uint32_t hintKey = key | static_cast<uint32_t>(file) << kCVHintFileShift;
            for (const CVHintEntry& hint : store->hints) {
                if (hint.key == hintKey) {
                    CVHintEntry copy = hint;
                    ASSERT_EQ(firstCachedWithRoom(store.get(), file, key, hint.frameCursor, length),
                              cvCacheFindWithRoom(store.get(), &copy, file, key, length))
                        << "step " << step;
                }
            }
            const uint32_t pagesBefore = store->maps[file]->inUse;
            CVRecordHandle record;
            const uint32_t id = cvPageAllocate(store.get(), kindId, length, &record);
            ASSERT_NE(0u, id) << errorText();
            const auto fill = static_cast<uint8_t>(step);
            std::memset(record.data, fill, record.length);
            cvPageRelease(store.get(), &record);
            if (store->maps[file]->inUse > pagesBefore) {
                ++newPages;
                ASSERT_FALSE(room) << "step " << step << ": a new page while one had room";
            }
            kept.push_back({id, fill, length});
        } else if (choice < 86) {
            const size_t i = next(static_cast<uint32_t>(kept.size()));
            cvPageFree(store.get(), kept[i].id);
            kept[i] = kept.back();
            kept.pop_back();
        } else if (choice < 89) {
            cvStoreReleaseRecordSlots(store.get());
        } else if (choice < 95) {
            // A record written again in place: its page turns dirty (taking any record that fits) without a
            // change of its room.
            const Kept& k = kept[next(static_cast<uint32_t>(kept.size()))];
            CVRecordHandle record;
            uint8_t* data = cvPagePinWrite(store.get(), k.id, &record);
            ASSERT_TRUE(data) << errorText();
            std::memset(data, k.fill, record.length);
            cvPageRelease(store.get(), &record);
        } else if (choice < 98) {
            // A commit writes every changed page: each is clean again and asks for more room.
            cvStoreReleaseRecordSlots(store.get());
            ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
        } else {
            // Reading every record moves pages through the cache.
            for (const Kept& k : kept) {
                CVRecordHandle record;
                const uint8_t* data = cvPagePinRead(store.get(), k.id, &record);
                ASSERT_TRUE(data) << errorText();
                ASSERT_EQ(k.length, record.length);
                ASSERT_EQ(k.fill, data[0]);
                ASSERT_EQ(k.fill, data[k.length - 1]);
                cvPageRelease(store.get(), &record);
            }
        }
    }
    EXPECT_GT(newPages, 100);
    EXPECT_TRUE(cvStoreCheckPages(store.get()));
    cvStoreClose(std::move(store), false);
}

// A page that gains room after a fruitless search is found, whether it is the page the search left behind, a
// second page freed beside it, or a page read back into the cache.
// The page map's search for room remembers a fruitless search and the few pages that gained room since: every
// search still finds what a scan of the whole map from the cursor finds, through gains beyond what it remembers,
// pages that lose their room again, freed pages, searches for less room, searches of two kinds in turn and
// pages that change kind.
TEST_F(PageCacheTest, TheMapsSearchForRoomFindsWhatAScanFromTheCursorFinds) {
    auto store = create(params("maproom.db", true));
    CVPageMap* map = store->maps[kCVMainFile].get();
    constexpr uint16_t kKey = 3;
    constexpr uint16_t kOtherKey = 4;
    constexpr uint32_t kFull = 10;
    std::vector<uint32_t> pages;
    for (int i = 0; i < 40; ++i) {
        const uint32_t logical = cvPageMapAllocate(map);
        ASSERT_NE(kCVNoPage, logical) << errorText();
        cvPageMapSetTag(map, logical, cvRecordPageTag(kKey, kFull));
        pages.push_back(logical);
    }
    const auto scan = [&](uint16_t key, uint32_t cursor, uint32_t bytes) {
        const uint32_t want = cvRecordPageTag(key, 0);
        const uint32_t high = map->logicalHigh;
        for (uint32_t n = 0; n < high; ++n) {
            const uint32_t logical = (cursor + n) % high;
            uint32_t tag = 0;
            if (cvPageMapNextInUse(map, logical, &tag) == logical && (tag & kCVTagKindMask) == want &&
                (tag & kCVTagFreeMask) >= bytes) {
                return logical;
            }
        }
        return kCVNoPage;
    };
    enum Action { kTag, kOtherKind, kFree, kNothing };
    struct Step {
        Action action;
        int page;        // index into pages
        uint32_t free;   // the tag's free bytes (kTag, kOtherKind)
        int cursorPage;  // the search starts at this page
        uint32_t bytes;  // the search's size
    };
    const Step steps[] = {
        {kNothing, 0, 0, 0, 200},     // fruitless: remembered
        {kTag, 30, 500, 0, 200},      // one page gains room
        {kTag, 5, 300, 10, 200},      // a second: the one after the cursor
        {kNothing, 0, 0, 35, 200},    // the cursor past both: the scan wraps round
        {kTag, 30, kFull, 0, 200},    // the first loses its room again
        {kFree, 5, 0, 0, 200},        // the second is freed
        {kTag, 12, 150, 0, 200},      // too little for this search
        {kNothing, 0, 0, 0, 120},     // enough for a smaller one
        {kOtherKind, 20, 900, 0, 120},
        {kTag, 1, 400, 3, 120},  {kTag, 2, 400, 3, 120},  {kTag, 3, 400, 3, 120}, {kTag, 4, 400, 3, 120},
        {kTag, 6, 400, 3, 120},  {kTag, 7, 400, 3, 120},  {kTag, 8, 400, 3, 120}, {kTag, 9, 400, 3, 120},
        {kTag, 10, 400, 39, 120},  // more pages gained room than are remembered
        {kTag, 1, kFull, 0, 120}, {kTag, 2, kFull, 0, 120}, {kTag, 3, kFull, 0, 120},
        {kNothing, 0, 0, 25, 120},
        // pages that change kind: the other kind's memo gains them, this kind's loses them
        {kNothing, 0, 0, 0, 300},     {kOtherKind, 21, 400, 0, 300}, {kOtherKind, 22, 350, 30, 300},
        {kTag, 21, 500, 0, 300},      {kOtherKind, 20, 100, 0, 300}, {kTag, 22, kFull, 0, 300},
        {kOtherKind, 23, 900, 0, 300},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        const uint32_t logical = pages[step.page];
        if (step.action == kTag) {
            cvPageMapSetTag(map, logical, cvRecordPageTag(kKey, step.free));
        } else if (step.action == kOtherKind) {
            cvPageMapSetTag(map, logical, cvRecordPageTag(kOtherKey, step.free));
        } else if (step.action == kFree) {
            cvPageMapFree(map, logical);
        }
        // Each step searches for both kinds in turn (two tables filled together), each with its memo.
        for (const uint16_t key : {kKey, kOtherKey}) {
            const uint32_t expected = scan(key, pages[step.cursorPage], step.bytes);
            uint32_t cursor = pages[step.cursorPage];
            EXPECT_EQ(expected, cvPageMapFindWithRoom(map, key, &cursor, step.bytes)) << key;
            if (expected != kCVNoPage) {
                EXPECT_EQ(expected, cursor) << key;
            }
        }
    }
    cvStoreClose(std::move(store), false);
}

TEST_F(PageCacheTest, RoomGainedAfterAFruitlessSearchIsUsed) {
    CVStoreParams p = params("gain.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    constexpr uint32_t kKind = 0x10001;
    constexpr uint32_t kLength = 300;  // three to a page
    std::vector<uint32_t> ids;
    for (int i = 0; i < 30; ++i) {  // ten full pages; the last allocation's search for room was fruitless
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), kKind, kLength, &record);
        ASSERT_NE(0u, id) << errorText();
        cvPageRelease(store.get(), &record);
        ids.push_back(id);
    }
    const uint32_t pages = store->maps[kCVMainFile]->inUse;
    // Two pages gain room one after the other: both are used before a new page is taken.
    cvPageFree(store.get(), ids[4]);
    cvPageFree(store.get(), ids[13]);
    cvStoreReleaseRecordSlots(store.get());
    std::vector<uint32_t> again;
    for (int i = 0; i < 2; ++i) {
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), kKind, kLength, &record);
        ASSERT_NE(0u, id) << errorText();
        cvPageRelease(store.get(), &record);
        again.push_back(pageOf(store.get(), id));
    }
    std::sort(again.begin(), again.end());
    EXPECT_EQ((std::vector<uint32_t>{pageOf(store.get(), ids[4]), pageOf(store.get(), ids[13])}), again);
    EXPECT_EQ(pages, store->maps[kCVMainFile]->inUse);
    // A page written back, dropped from the cache and read again brings its room with it.
    cvPageFree(store.get(), ids[20]);
    cvStoreReleaseRecordSlots(store.get());
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint32_t page = pageOf(store.get(), ids[20]);
    cvCacheForget(store.get(), kCVMainFile, page);
    CVRecordHandle record;
    ASSERT_TRUE(cvPagePinRead(store.get(), ids[21], &record)) << errorText();
    cvPageRelease(store.get(), &record);
    const uint32_t id = cvPageAllocate(store.get(), kKind, kLength, &record);
    ASSERT_NE(0u, id) << errorText();
    cvPageRelease(store.get(), &record);
    EXPECT_EQ(page, pageOf(store.get(), id));
    EXPECT_EQ(pages, store->maps[kCVMainFile]->inUse);
    EXPECT_TRUE(cvStoreCheckPages(store.get()));
    cvStoreClose(std::move(store), false);
}

// The bytes free of a cached page of the main file, as its frame's tag tells them (0 when not cached).
uint32_t cachedPageFree(const CVStore* store, uint32_t page) {
    const CVPageCache& cache = store->cache;
    for (uint32_t f = 0; f < cache.frames; ++f) {
        const uint32_t word = cache.frameWord[f];
        if ((word & kCVFrameValid) && !(word & kCVFrameFile) && (word & kCVNoPage) == page) {
            return cache.tag[f] & kCVTagFreeMask;
        }
    }
    return 0;
}

// After a fruitless search, a clean page made dirty by a write in place takes a record that fits it but is
// too small for a clean page to take: the search remembers no more than what still holds.
TEST_F(PageCacheTest, APageMadeDirtyAfterAFruitlessSearchTakesWhatFits) {
    CVStoreParams p = params("dirtied.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    constexpr uint32_t kKind = 0x10001;
    auto allocate = [&](uint32_t length) {
        CVRecordHandle record;
        const uint32_t id = cvPageAllocate(store.get(), kKind, length, &record);
        EXPECT_NE(0u, id) << errorText();
        if (id != 0) {
            cvPageRelease(store.get(), &record);
        }
        return id;
    };
    std::vector<uint32_t> ids;
    for (int i = 0; i < 6; ++i) {  // two full pages
        ids.push_back(allocate(300));
    }
    const uint32_t first = pageOf(store.get(), ids[0]);
    ASSERT_EQ(pageOf(store.get(), ids[3]), first + 1);
    cvStoreReleaseRecordSlots(store.get());
    ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    // Both clean now; neither takes 300: the search is fruitless and a third page is taken, then filled.
    const uint32_t third = pageOf(store.get(), allocate(300));
    ASSERT_NE(third, first);
    ASSERT_NE(third, first + 1);
    allocate(300);
    allocate(300);
    const uint32_t left = cachedPageFree(store.get(), third);
    ASSERT_GT(left, 40u);
    EXPECT_EQ(third, pageOf(store.get(), allocate(left - 40)));
    cvStoreReleaseRecordSlots(store.get());
    // A record of half what the first page has free fits it, but a clean page takes it only with 128 free.
    const uint32_t free = cachedPageFree(store.get(), first);
    ASSERT_LT(free, 128u);
    const uint32_t length = free / 2;
    ASSERT_LT(cachedPageFree(store.get(), third), length);
    CVRecordHandle record;
    uint8_t* data = cvPagePinWrite(store.get(), ids[1], &record);
    ASSERT_TRUE(data) << errorText();
    data[0] ^= 1;
    cvPageRelease(store.get(), &record);
    cvStoreReleaseRecordSlots(store.get());
    const uint32_t pages = store->maps[kCVMainFile]->inUse;
    EXPECT_EQ(first, pageOf(store.get(), allocate(length)));
    EXPECT_EQ(pages, store->maps[kCVMainFile]->inUse);
    EXPECT_TRUE(cvStoreCheckPages(store.get()));
    cvStoreClose(std::move(store), false);
}

}  // namespace

namespace {

class StoreLifecycleTest : public StorageTest {};

TEST_F(StoreLifecycleTest, AFileLeftInStateZeroIsRecoveredNotRecreated) {
    auto store = create(params("s.db", true));
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 40, &record);
    std::memset(record.data, 0x33, 40);
    cvPageRelease(store.get(), &record);
    cvStoreSetState(store.get(), kCVStateCreated);  // as a writer that crashed during creation leaves it
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);
    uint8_t state = 0xFF;
    store = open(params("s.db", false), &state);
    ASSERT_TRUE(store);
    EXPECT_EQ(kCVStateOpen, state);  // "not closed cleanly": recovery, never a second initialisation
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record));
    EXPECT_EQ(0x33, record.data[39]);
    cvPageRelease(store.get(), &record);
    cvStoreClose(std::move(store), false);
}

TEST_F(StoreLifecycleTest, UnfinishedCreationLeavesNoFile) {
    CVStoreParams p = params("u.db", true);
    uint8_t state = 0;
    auto store = cvStoreOpen(p, &state);
    ASSERT_TRUE(store);
    EXPECT_EQ(kCVStateCreated, state);
    EXPECT_FALSE(std::filesystem::exists(path("u.db")));  // made under a name of its own
    cvStoreClose(std::move(store), false);
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(StoreLifecycleTest, TemporaryFileHoldsItsOwnRecordsAndGoesAway) {
    CVStoreParams p = params("t.cdb", true);
    p.withTempFile = true;
    auto store = create(p);
    ASSERT_TRUE(store);
    EXPECT_TRUE(std::filesystem::exists(path("t.~db")));
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x18001, 50, &record);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(id & kCVTempRecordBit);
    std::memset(record.data, 9, 50);
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record));
    EXPECT_EQ(9, record.data[49]);
    cvPageRelease(store.get(), &record);
    EXPECT_EQ(0u, cvStoreProperty(store.get(), CVStoreProperty::kRecordCount));  // counted in the temporary file's header
    cvStoreClose(std::move(store), false);
    EXPECT_FALSE(std::filesystem::exists(path("t.~db")));
    EXPECT_TRUE(std::filesystem::exists(path("t.cdb")));
}

TEST_F(StoreLifecycleTest, TemporaryFileNeverReplacesAnUnrelatedFile) {
    writeFile(path("x.~db"), {'m', 'i', 'n', 'e'});
    CVStoreParams p = params("x.cdb", true);
    p.withTempFile = true;
    auto store = create(p);
    ASSERT_TRUE(store);
    EXPECT_NE(path("x.~db"), store->paths[kCVTempFile]);
    cvStoreClose(std::move(store), false);
    EXPECT_EQ((std::vector<uint8_t>{'m', 'i', 'n', 'e'}), readFile(path("x.~db")));

    // A stale temporary file of a database (left by a crash) is replaced.
    std::filesystem::copy_file(path("x.cdb"), path("x.~db"), std::filesystem::copy_options::overwrite_existing);
    p.create = false;
    store = open(p);
    ASSERT_TRUE(store) << errorText();
    EXPECT_EQ(path("x.~db"), store->paths[kCVTempFile]);
    cvStoreClose(std::move(store), false);
    EXPECT_FALSE(std::filesystem::exists(path("x.~db")));
}

TEST_F(StoreLifecycleTest, ShrinkingTheBudgetWritesBackDirtyFrames) {
    CVStoreParams p = params("b.db", true);
    p.pageSize = 4096;
    p.cacheSize = 1024 * 1024;
    p.cacheMaxSize = 2 * 1024 * 1024;
    auto store = create(p);
    const uint64_t frames = cvStoreProperty(store.get(), CVStoreProperty::kCacheFrames);
    ASSERT_GE(frames, 32u);
    std::vector<uint32_t> pages;
    for (uint32_t i = 0; i < frames; ++i) {
        CVPageHandle h;
        pages.push_back(cvPageNew(store.get(), 0, 0x2000, &h));
        cvPut32(h.data + 64, i + 1000);
        cvPagePut(store.get(), &h);
    }
    cvCacheBudgetSetTarget(&store->budget, store->budget.minimum);
    const uint64_t shrunk = cvStoreProperty(store.get(), CVStoreProperty::kCacheFrames);
    EXPECT_LT(shrunk, frames);
    cvCacheBudgetSetTarget(&store->budget, store->budget.maximum);
    EXPECT_GT(cvStoreProperty(store.get(), CVStoreProperty::kCacheFrames), shrunk);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    cvStoreClose(std::move(store), false);
    store = open(params("b.db", false));
    ASSERT_TRUE(store);
    for (uint32_t i = 0; i < pages.size(); ++i) {
        CVPageHandle h;
        ASSERT_TRUE(cvPageGet(store.get(), pages[i], &h));
        EXPECT_EQ(i + 1000, cvGet32(h.data + 64));
        cvPagePut(store.get(), &h);
    }
    cvStoreClose(std::move(store), false);
}

// With the disk full, a shrinking budget takes no frame whose changed page cannot be written: every change still
// reads back.
TEST_F(StoreLifecycleTest, ShrinkingTheBudgetOnAFullDiskLosesNoChangedPage) {
    const auto fill = [&](CVStore* store, std::vector<uint32_t>* pages) {
        const uint64_t frames = cvStoreProperty(store, CVStoreProperty::kCacheFrames);
        for (uint32_t i = 0; i < frames; ++i) {
            CVPageHandle h;
            pages->push_back(cvPageNew(store, 0, 0x2000, &h));
            cvPut32(h.data + 64, i + 1000);
            cvPagePut(store, &h);
        }
    };
    const auto storeParams = [&](FaultPlan plan, std::shared_ptr<FaultCounters> counters) {
        CVStoreParams p = params("full.db", true);
        p.pageSize = 4096;
        p.cacheSize = 1024 * 1024;
        p.cacheMaxSize = 2 * 1024 * 1024;
        p.wrapFile = faultWrapper(plan, std::move(counters));
        return p;
    };
    // The file steps up to the shrink, from a run without a fault; then the same run with every later step
    // failing for want of room.
    uint64_t before = 0;
    {
        auto counters = std::make_shared<FaultCounters>();
        auto store = create(storeParams(FaultPlan{}, counters));
        ASSERT_TRUE(store);
        std::vector<uint32_t> pages;
        fill(store.get(), &pages);
        before = counters->steps;
        cvStoreClose(std::move(store), false);
    }
    std::filesystem::remove(path("full.db"));
    auto counters = std::make_shared<FaultCounters>();
    auto store = create(storeParams(FaultPlan{FaultKind::FailEnospc, before + 1, true}, counters));
    ASSERT_TRUE(store);
    std::vector<uint32_t> pages;
    fill(store.get(), &pages);
    ASSERT_EQ(before, counters->steps);
    cvCacheBudgetSetTarget(&store->budget, store->budget.minimum);
    ASSERT_TRUE(counters->fired);
    resetRequest();
    for (uint32_t i = 0; i < pages.size(); ++i) {
        CVPageHandle h;
        ASSERT_TRUE(cvPageGet(store.get(), pages[i], &h)) << "page " << i << ": " << errorText();
        EXPECT_EQ(i + 1000, cvGet32(h.data + 64)) << "page " << i;
        cvPagePut(store.get(), &h);
    }
    cvStoreClose(std::move(store), false);
}

}  // namespace

namespace {

class StoreCheckTest : public PageCacheTest {
  protected:
    static int record(const CVCheckStatus& status, void* context) {
        auto* self = static_cast<StoreCheckTest*>(context);
        self->phases_.push_back(status.phase);
        return self->stopAt_ == status.phase ? 1 : 0;
    }
    std::vector<uint16_t> phases_;
    uint16_t stopAt_ = 0;
};

TEST_F(StoreCheckTest, GoodStoreProgressAndADamagedPage) {
    CVStoreParams p = params("chk.db", true);
    p.pageSize = 1024;
    p.checksumLevel = 2;
    auto store = create(p);
    uint32_t last = 0;
    for (int i = 0; i < 300; ++i) {
        CVRecordHandle r;
        last = cvPageAllocate(store.get(), 0x10001, 600, &r);
        cvPageRelease(store.get(), &r);
    }
    ASSERT_TRUE(cvStoreCommit(store.get()));
    EXPECT_TRUE(cvStoreCheck(store.get(), kCVCheckPages, &StoreCheckTest::record, this)) << errorText();
    EXPECT_EQ(kCVCheckStart, phases_.front());
    EXPECT_EQ(kCVCheckFinished, phases_.back());
    EXPECT_EQ(2, std::count(phases_.begin(), phases_.end(), kCVCheckProgress));  // 300 pages, every 128

    stopAt_ = kCVCheckProgress;
    phases_.clear();
    EXPECT_FALSE(cvStoreCheck(store.get(), kCVCheckPages, &StoreCheckTest::record, this));
    EXPECT_EQ(kCVErrInterrupted, sqlcode());
    EXPECT_NE(phases_.end(), std::find(phases_.begin(), phases_.end(), kCVCheckStopped));
    resetRequest();

    const uint64_t offset = offsetOf(store.get(), pageOf(store.get(), last));
    cvStoreClose(std::move(store), false);
    patchFile(path("chk.db"), offset + 500, 0x01);
    store = open(params("chk.db", false));
    ASSERT_TRUE(store);
    stopAt_ = 0;
    phases_.clear();
    EXPECT_FALSE(cvStoreCheck(store.get(), kCVCheckPages, &StoreCheckTest::record, this));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    EXPECT_NE(phases_.end(), std::find(phases_.begin(), phases_.end(), kCVCheckPage));
    cvStoreClose(std::move(store), false);
}

}  // namespace
