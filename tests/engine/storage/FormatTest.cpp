// The bytes of the file header and where pages lie; which headers are refused.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/CVDigest.h"
#include "support/faultfile/FaultDbFile.h"
#include "engine/storage/StorageFixture.h"

namespace {

class FormatTest : public StorageTest {
  protected:
    // A closed 4 KiB database with one record, and its bytes.
    std::vector<uint8_t> makeDatabase(const std::string& name) {
        auto store = create(params(name, true));
        CVRecordHandle record;
        EXPECT_NE(cvPageAllocate(store.get(), 0x10001, 40, &record), 0u);
        cvPageRelease(store.get(), &record);
        cvStoreClose(std::move(store), false);
        return readFile(path(name));
    }

    void fixCrc(std::vector<uint8_t>& bytes, size_t at) { cvHeaderSetCrc(bytes.data() + at); }

    // A new file of 4 KiB pages, not flushed to storage, and its header; null when it could not be made.
    std::unique_ptr<CVPosixDbFile> newFile(const std::string& name, uint8_t (&header)[kCVHeaderSize]) {
        CVHeaderParams hp;
        if (!cvHeaderBuild(header, hp))
            return nullptr;
        CVDbFileDescription description;
        description.path = path(name);
        description.flushToStorage = false;
        std::unique_ptr<CVPosixDbFile> file;
        EXPECT_TRUE(cvDbFileCreate(description, header, false, &file)) << errorText();
        return file;
    }

    // A new file that reaches `pages` pages past what its mapping may make resident.
    std::unique_ptr<CVPosixDbFile> newFilePastMappingBound(const std::string& name, uint32_t pages) {
        uint8_t header[kCVHeaderSize];
        std::unique_ptr<CVPosixDbFile> file = newFile(name, header);
        if (file && !file->Extend(static_cast<uint32_t>(kCVMappedReadBytes / 4096) + pages)) {
            file.reset();
        }
        return file;
    }

    int32_t openCode(const std::string& name) {
        resetRequest();
        auto store = open(params(name, false));
        const int32_t code = store ? 0 : sqlcode();
        if (store) {
            cvStoreClose(std::move(store), false);
        }
        return code;
    }

    // Without the second header copy and check words: a file as the format's other writers make it.
    void makeLegacy(std::vector<uint8_t>& bytes) { std::memset(bytes.data() + kCVHeaderSize, 0, 4096 - kCVHeaderSize); }
};

TEST_F(FormatTest, HeaderBytes) {
    const std::vector<uint8_t> bytes = makeDatabase("h.db");
    ASSERT_GE(bytes.size(), 4096u * 3);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "Corvalden Persistent Storage\n\x1A", 30));
    EXPECT_EQ(13, cvGet16(&bytes[32]));
    EXPECT_EQ(4096, cvGet16(&bytes[52]));
    EXPECT_EQ(12, bytes[54]);
    EXPECT_EQ(~cvCrc32(0xFFFFFFFFu, bytes.data(), 124), cvGet32(&bytes[124]));
    EXPECT_EQ(kCVStateOpen, bytes[69]);  // creation finished, never set to closed by a database layer
    EXPECT_EQ(0, bytes[70]);             // closed
    EXPECT_EQ(0x10000827u, cvGet32(&bytes[296]));
    EXPECT_EQ(5u, cvGet32(&bytes[300]));
    EXPECT_EQ(bytes.size(), cvGet32(&bytes[84]));
    // The second copy sits in the unused part of the header area; a closed file holds the same header in both,
    // minor version 0, each with the plain check word and no proof, as every reader of the format takes it.
    EXPECT_EQ(0, cvGet16(&bytes[34]));
    EXPECT_EQ(0, std::memcmp(bytes.data(), bytes.data() + 512, 512));
    EXPECT_EQ(cvHeaderCopyCheck(bytes.data()), cvGet32(&bytes[316]));
    EXPECT_TRUE(std::all_of(bytes.begin() + 320, bytes.begin() + 512, [](uint8_t b) { return b == 0; }));
}

TEST_F(FormatTest, RefusedHeaders) {
    const std::vector<uint8_t> good = makeDatabase("good.db");
    struct Case {
        const char* name;
        void (*change)(std::vector<uint8_t>&);
        bool bothCopies;
        bool legacy;
        int32_t code;
    };
    const Case cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(315); }, false, false, kCVErrNotDatabaseFile},
        {"magic", [](std::vector<uint8_t>& b) { b[29] ^= 1; }, true, false, kCVErrNotDatabaseFile},
        {"version", [](std::vector<uint8_t>& b) { b[32] = 12; }, true, false, kCVErrFormatVersion},
        {"minor", [](std::vector<uint8_t>& b) { b[34] = 2; }, true, false, kCVErrNewerFormat},
        {"page size", [](std::vector<uint8_t>& b) { cvPut16(&b[52], 3000); }, true, false, kCVErrHeaderDamaged},
        {"zero size",
         [](std::vector<uint8_t>& b) {
             cvPut16(&b[52], 0);
             b[54] = 0;
         },
         true, false, kCVErrHeaderDamaged},
        {"log2", [](std::vector<uint8_t>& b) { b[54] = 11; }, true, false, kCVErrHeaderDamaged},
        {"recorded size", [](std::vector<uint8_t>& b) { cvPut32(&b[84], 4097); }, true, false, kCVErrHeaderDamaged},
        {"multi-step", [](std::vector<uint8_t>& b) { b[44] |= 1; }, true, false, kCVErrHeaderDamaged},
        {"bigger recorded size", [](std::vector<uint8_t>& b) { cvPut32(&b[84], cvGet32(&b[84]) + 4096); }, true, false,
         kCVErrHeaderDamaged},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        if (bytes.size() > 1024) {
            std::string why = c.name;
            if (why != "magic") {
                fixCrc(bytes, 0);
            }
            if (c.bothCopies) {
                std::memcpy(&bytes[512], bytes.data(), 316);
                cvPut32(&bytes[316], cvHeaderCopyCheck(bytes.data()));
                cvPut32(&bytes[828], cvHeaderCopyCheck(&bytes[512]));
            }
        }
        writeFile(path("bad.db"), bytes);
        EXPECT_EQ(c.code, openCode("bad.db")) << c.name;
    }
}

TEST_F(FormatTest, ChangedCoveredByteRefusedUnlessTheCopyIsGood) {
    std::vector<uint8_t> bytes = makeDatabase("c.db");
    bytes[40] ^= 0x10;  // a reserved byte inside 0-123, CRC not fixed

    std::vector<uint8_t> legacy = bytes;
    makeLegacy(legacy);
    writeFile(path("legacy.db"), legacy);
    EXPECT_EQ(kCVErrHeaderDamaged, openCode("legacy.db"));
    char name[80];
    CVError block;
    block.CopyFromContext(&ctx_);
    cvErrorGetParameter(&block, 1, name, sizeof name);
    EXPECT_EQ(0u, path("legacy.db").rfind(name, 0));  // the file name, cut to the parameter area

    std::vector<uint8_t> both = bytes;
    both[512 + 40] ^= 0x10;
    writeFile(path("both.db"), both);
    EXPECT_EQ(kCVErrHeaderDamaged, openCode("both.db"));

    // Only the first copy damaged (a torn header write): the second copy is used and the first repaired.
    writeFile(path("torn.db"), bytes);
    EXPECT_EQ(0, openCode("torn.db"));
    const std::vector<uint8_t> repaired = readFile(path("torn.db"));
    EXPECT_EQ(0, std::memcmp(repaired.data(), repaired.data() + 512, 316));
    EXPECT_EQ(0, cvHeaderCheck(repaired.data(), repaired.size()));
}

// Files written before the header copies alternated hold the newest header in copy 0 and the one before (or
// the same) in copy 1, without proofs: they open at copy 0, and take commits as before.
TEST_F(FormatTest, FileWithTheNewestHeaderInCopyZeroOpensAtIt) {
    CVStoreParams p = params("old.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    ASSERT_TRUE(store);
    auto commit = [&](uint32_t records) {
        for (uint32_t i = 0; i < records; ++i) {
            CVRecordHandle record;
            ASSERT_NE(cvPageAllocate(store.get(), 0x10001, 200, &record), 0u);
            cvPageRelease(store.get(), &record);
        }
        ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    };
    // The newest header of the file as it stands (the copy with more checkpoints).
    auto newest = [&]() {
        const std::vector<uint8_t> bytes = readFile(path("old.db"));
        const uint8_t* copy = cvGet32(&bytes[512 + kCVHdrCheckpoints]) > cvGet32(&bytes[kCVHdrCheckpoints])
                                  ? &bytes[512]
                                  : &bytes[0];
        return std::vector<uint8_t>(copy, copy + kCVHeaderSize);
    };
    commit(3);
    const std::vector<uint8_t> before = newest();
    commit(4);
    const std::vector<uint8_t> last = newest();
    ASSERT_EQ(cvGet32(&before[kCVHdrCheckpoints]) + 1, cvGet32(&last[kCVHdrCheckpoints]));
    store.reset();  // no close: the file keeps the last commit's pages and headers

    for (const bool sameInBoth : {false, true}) {
        std::vector<uint8_t> bytes = readFile(path("old.db"));
        ASSERT_TRUE(cvHeaderSectorFill(&bytes[0], last.data(), nullptr));
        ASSERT_TRUE(cvHeaderSectorFill(&bytes[512], sameInBoth ? last.data() : before.data(), nullptr));
        writeFile(path("old.db"), bytes);
        resetRequest();
        auto reopened = open(params("old.db", false));
        ASSERT_TRUE(reopened) << errorText();
        EXPECT_EQ(cvGet32(&last[kCVHdrCheckpoints]), cvStoreProperty(reopened.get(), CVStoreProperty::kCheckpoints));
        EXPECT_EQ(7u, cvStoreProperty(reopened.get(), CVStoreProperty::kRecordCount));
        EXPECT_TRUE(cvStoreCheckPages(reopened.get())) << errorText();
        reopened.reset();
    }
    store = open(params("old.db", false));
    ASSERT_TRUE(store) << errorText();
    commit(1);
    cvStoreClose(std::move(store), false);
    store = open(params("old.db", false));
    ASSERT_TRUE(store) << errorText();
    EXPECT_EQ(8u, cvStoreProperty(store.get(), CVStoreProperty::kRecordCount));
    cvStoreClose(std::move(store), false);
}

// A header copy with a proof is taken only when every page the proof names reads back as written; else the
// other copy, and -1006 when that one fails too.
TEST_F(FormatTest, HeaderWithAProofIsTakenOnlyWhenItsPagesArrived) {
    CVStoreParams p = params("proof.db", true);
    p.pageSize = 1024;
    auto store = create(p);
    ASSERT_TRUE(store);
    CVRecordHandle record;
    ASSERT_NE(cvPageAllocate(store.get(), 0x10001, 200, &record), 0u);
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    const uint32_t checkpoints = static_cast<uint32_t>(cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints));
    store.reset();
    const std::vector<uint8_t> good = readFile(path("proof.db"));
    const size_t at = checkpoints % 2 == 0 ? 0 : 512;  // the copy the commit wrote
    ASSERT_EQ(checkpoints, cvGet32(&good[at + kCVHdrCheckpoints]));
    const uint8_t* proof = &good[at + kCVHeaderProofOffset];
    ASSERT_GE(cvGet16(proof + 4), 1u);
    const uint32_t firstPage = cvGet32(proof + kCVProofRunsOffset) & 0xFFFFFF;

    auto checkpointsOpened = [&](const std::vector<uint8_t>& bytes) -> int64_t {
        writeFile(path("proof.db"), bytes);
        resetRequest();
        auto reopened = open(params("proof.db", false));
        if (!reopened) {
            return sqlcode();
        }
        const int64_t n = static_cast<int64_t>(cvStoreProperty(reopened.get(), CVStoreProperty::kCheckpoints));
        reopened.reset();
        return n;
    };
    EXPECT_EQ(checkpoints, checkpointsOpened(good));
    std::vector<uint8_t> bytes = good;
    bytes[cvPhysicalOffset(firstPage, 1024) + 500] ^= 0x01;  // a page of its run did not arrive whole
    EXPECT_EQ(checkpoints - 1, checkpointsOpened(bytes));
    bytes = good;
    bytes[at + kCVHeaderProofOffset + kCVProofRunsOffset] ^= 0x01;  // the proof torn
    EXPECT_EQ(checkpoints - 1, checkpointsOpened(bytes));
    bytes = good;
    std::memset(&bytes[512 - at], 0x5A, 512);  // the other copy garbled: the good proof still holds
    EXPECT_EQ(checkpoints, checkpointsOpened(bytes));
    bytes[cvPhysicalOffset(firstPage, 1024) + 500] ^= 0x01;  // and a page of the run lost as well
    EXPECT_EQ(kCVErrHeaderDamaged, checkpointsOpened(bytes));
}

TEST_F(FormatTest, UuidAndRemoteIdAreNotCovered) {
    std::vector<uint8_t> bytes = makeDatabase("u.db");
    makeLegacy(bytes);
    bytes[280] ^= 0xFF;
    bytes[130] ^= 0xFF;
    writeFile(path("u2.db"), bytes);
    EXPECT_EQ(0, openCode("u2.db"));
}

TEST_F(FormatTest, LongerFileIsCutBack) {
    std::vector<uint8_t> bytes = makeDatabase("l.db");
    const size_t recorded = cvGet32(&bytes[84]);
    bytes.resize(recorded + 3 * 4096 + 17, 0x55);
    writeFile(path("l.db"), bytes);
    EXPECT_EQ(0, openCode("l.db"));
    EXPECT_EQ(recorded, std::filesystem::file_size(path("l.db")));
}

TEST_F(FormatTest, PagePlacementWith4KiBPages) {
    uint8_t header[kCVHeaderSize];
    auto file = newFile("map.db", header);
    ASSERT_TRUE(file);
    auto map = cvPageMapCreate(file.get(), header);
    ASSERT_TRUE(map);
    EXPECT_EQ(1u, cvPageMapAllocate(map.get()));
    EXPECT_EQ(2u, map->Entry(1) & kCVMapPhysMask);
    EXPECT_EQ(12288u, cvPhysicalOffset(2, 4096));
    for (uint32_t logical = 2; logical < 512; ++logical) {
        ASSERT_EQ(logical, cvPageMapAllocate(map.get()));
    }
    EXPECT_EQ(513u, cvPageMapAllocate(map.get()));  // 512 is a map slot, never a page
    EXPECT_EQ(515u, map->Entry(513) & kCVMapPhysMask);
    EXPECT_GE(file->Size(), 517u * 4096);

    // Map copies A and B of group 0 are physical pages 0 and 1.
    std::vector<uint8_t> page(4096, 0);
    cvPut32(&page[4], 1);
    ASSERT_TRUE(cvPageMapWrite(map.get(), 1, page.data(), 0));
    ASSERT_TRUE(cvPageMapCheckpoint(map.get(), header));
    std::vector<uint8_t> bytes = readFile(path("map.db"));
    const uint8_t* copyB = &bytes[8192];
    EXPECT_EQ(cvPageCrc(copyB, 4096), cvGet32(copyB));
    EXPECT_EQ(kCVMapInUse | 2u, cvGet32(copyB + 4));
    EXPECT_EQ(1u, cvGet32(&bytes[12288 + 4]));
}

TEST_F(FormatTest, APageFreedSinceTheLastCheckpointIsNotReusedBeforeTheNext) {
    // A page the last checkpoint holds stays as it is until the next checkpoint is durable: freed, neither its
    // entry nor its physical page serves a new page or a moved one before then (a crash would bring back a
    // file that still names it); after it, the next new page takes it. A page made since is free at once.
    uint8_t header[kCVHeaderSize];
    auto file = newFile("reuse.db", header);
    ASSERT_TRUE(file);
    auto map = cvPageMapCreate(file.get(), header);
    ASSERT_TRUE(map);
    std::vector<uint8_t> page(4096, 0);
    for (uint32_t logical = 1; logical <= 4; ++logical) {
        ASSERT_EQ(logical, cvPageMapAllocate(map.get()));
        ASSERT_TRUE(cvPageMapWrite(map.get(), logical, page.data(), 0));
    }
    ASSERT_TRUE(cvPageMapCheckpoint(map.get(), header));
    cvPageMapSwitchCopy(map.get());
    const uint32_t freedPhysical = map->Entry(2) & kCVMapPhysMask;
    cvPageMapFree(map.get(), 2);
    EXPECT_EQ(1u, map->pending);
    std::vector<uint32_t> taken;
    for (int i = 0; i < 3; ++i) {
        const uint32_t logical = cvPageMapAllocate(map.get());
        ASSERT_NE(2u, logical) << "new page " << i;
        ASSERT_TRUE(cvPageMapWrite(map.get(), logical, page.data(), 0));
        taken.push_back(logical);
    }
    // Pages of the checkpoint written again move to pages of their own, never onto the freed one.
    for (uint32_t logical : {1u, 3u, 4u}) {
        ASSERT_TRUE(cvPageMapWrite(map.get(), logical, page.data(), 0));
    }
    for (uint32_t logical : {1u, 3u, 4u, taken[0], taken[1], taken[2]}) {
        EXPECT_NE(freedPhysical, map->Entry(logical) & kCVMapPhysMask) << "logical page " << logical;
    }
    // A page made since the checkpoint is free at once: the next new page is that one.
    cvPageMapFree(map.get(), taken[2]);
    EXPECT_EQ(taken[2], cvPageMapAllocate(map.get()));
    EXPECT_EQ(0, cvPageMapCheck(map.get()));

    ASSERT_TRUE(cvPageMapCheckpoint(map.get(), header));
    cvPageMapSwitchCopy(map.get());
    EXPECT_EQ(0u, map->pending);
    EXPECT_EQ(2u, cvPageMapAllocate(map.get()));
    EXPECT_EQ(0, cvPageMapCheck(map.get()));
}

TEST_F(FormatTest, TenPageFileNeedingPage20GrowsTo32) {
    CVHeaderParams hp;
    hp.pageSize = 1024;
    uint8_t header[kCVHeaderSize];
    ASSERT_TRUE(cvHeaderBuild(header, hp));
    CVDbFileDescription description;
    description.path = path("grow.db");
    std::unique_ptr<CVPosixDbFile> file;
    ASSERT_TRUE(cvDbFileCreate(description, header, false, &file));
    ASSERT_EQ(0, ftruncate(file->fd(), 10 * 1024));
    cvPut32(header + kCVHdrFileSize, 10 * 1024);
    cvHeaderSetCrc(header);
    ASSERT_TRUE(file->WriteHeader(0, header));
    ASSERT_TRUE(file->WriteHeader(1, header));
    file.reset();
    ASSERT_TRUE(cvDbFileOpen(description, header, &file)) << errorText();
    EXPECT_EQ(10u * 1024, file->Size());
    ASSERT_TRUE(file->Extend(20 + 2));  // physical page 20 plus the header area
    EXPECT_EQ(32u * 1024, file->Size());
    EXPECT_EQ(32u * 1024, std::filesystem::file_size(description.path));
}

// The main file's pages are read from a mapping of it made at the first read: a page read back after it was
// written again, or after the file grew past the size it had when it was mapped, holds what was written last;
// a page past the file's end is a reported read failure.
TEST_F(FormatTest, ReadPagesHoldTheLastWriteAsTheFileGrows) {
    uint8_t header[kCVHeaderSize];
    std::unique_ptr<CVPosixDbFile> file = newFile("mapped.db", header);
    ASSERT_TRUE(file);
    std::vector<uint8_t> page(4096), read(4096);
    const auto write = [&](uint32_t physical, char fill) {
        std::memset(page.data(), fill, page.size());
        return file->WritePage(physical, page.data());
    };
    const auto holds = [&](uint32_t physical, char fill) {
        std::memset(read.data(), 0, read.size());
        return file->ReadPage(physical, read.data(), false) &&
               std::all_of(read.begin(), read.end(), [&](uint8_t b) { return b == static_cast<uint8_t>(fill); });
    };
    ASSERT_TRUE(write(2, 'a'));
    EXPECT_TRUE(holds(2, 'a'));
    ASSERT_TRUE(write(2, 'b'));
    EXPECT_TRUE(holds(2, 'b'));
    ASSERT_TRUE(file->Extend(40));
    ASSERT_EQ(48u * 4096, file->Size());
    ASSERT_TRUE(write(46, 'c'));
    EXPECT_TRUE(holds(46, 'c'));
    EXPECT_TRUE(holds(2, 'b'));
    resetRequest();
    EXPECT_FALSE(file->ReadPage(47, read.data(), false));  // at offset Size()
    EXPECT_EQ(-305, sqlcode());
}

// Reads beyond what the mapping may make resident go through the descriptor: every page read before, at and
// after that switch, also one written again after it, holds what was written last. The file is larger than
// that bound (a smaller one is read through its mapping throughout).
TEST_F(FormatTest, ReadsPastTheMappingsBoundHoldTheLastWrite) {
    constexpr uint32_t kPages = 64;
    std::unique_ptr<CVPosixDbFile> file = newFilePastMappingBound("bound.db", kPages);
    ASSERT_TRUE(file);
    std::vector<uint8_t> page(4096), read(4096);
    const auto fillOf = [](uint32_t physical, int round) { return static_cast<uint8_t>(physical * 3 + round); };
    const auto write = [&](uint32_t physical, int round) {
        std::memset(page.data(), fillOf(physical, round), page.size());
        return file->WritePage(physical, page.data());
    };
    for (uint32_t p = 2; p < kPages; ++p) {
        ASSERT_TRUE(write(p, 0));
    }
    // Enough reads to pass the bound several times over, whatever a read counts for.
    const uint32_t reads = static_cast<uint32_t>(4 * kCVMappedReadBytes / 4096);
    for (uint32_t n = 0; n < reads; ++n) {
        const uint32_t p = 2 + n % (kPages - 2);
        const int round = n < reads / 2 ? 0 : 1;
        if (n == reads / 2) {
            for (uint32_t q = 2; q < kPages; q += 2) {
                ASSERT_TRUE(write(q, 1));
            }
        }
        const uint8_t want = fillOf(p, p % 2 == 0 ? round : 0);
        ASSERT_TRUE(file->ReadPage(p, read.data(), false)) << "read " << n;
        ASSERT_TRUE(std::all_of(read.begin(), read.end(), [&](uint8_t b) { return b == want; }))
            << "page " << p << ", read " << n;
    }
}

// Pages read in one call hold what each holds read alone: through the mapping, and through the descriptor once
// reads have passed the mapping's bound (a run longer than one vectored call of the system among them). A run
// that reaches the file's end is a reported read failure.
TEST_F(FormatTest, ARunOfPagesReadAtOnceHoldsWhatEachPageHolds) {
    constexpr uint32_t kPages = 160;
    std::unique_ptr<CVPosixDbFile> file = newFilePastMappingBound("runs.db", kPages);
    ASSERT_TRUE(file);
    const auto fillOf = [](uint32_t physical) { return static_cast<uint8_t>(physical * 3 + 1); };
    std::vector<uint8_t> page(4096);
    for (uint32_t p = 2; p < kPages; ++p) {
        std::memset(page.data(), fillOf(p), page.size());
        ASSERT_TRUE(file->WritePage(p, page.data()));
    }
    const auto readRun = [&](uint32_t first, uint32_t count) {
        std::vector<std::vector<uint8_t>> pages(count, std::vector<uint8_t>(4096, 0));
        std::vector<uint8_t*> buffers;
        for (auto& b : pages) {
            buffers.push_back(b.data());
        }
        if (!file->ReadPages(first, buffers.data(), count)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t want = fillOf(first + i);
            if (!std::all_of(pages[i].begin(), pages[i].end(), [&](uint8_t b) { return b == want; })) {
                ADD_FAILURE() << "page " << first + i;
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(readRun(2, kPages - 2));
    std::vector<uint8_t> read(4096);
    for (uint32_t n = 0; n < 4 * kCVMappedReadBytes / 4096; ++n) {
        ASSERT_TRUE(file->ReadPage(2 + n % (kPages - 2), read.data(), false));
    }
    EXPECT_TRUE(readRun(2, kPages - 2));
    EXPECT_TRUE(readRun(7, 1));
    resetRequest();
    const uint32_t pastEnd = static_cast<uint32_t>(file->Size() / 4096) - 1;  // the page at offset Size()
    EXPECT_FALSE(readRun(pastEnd - 3, 4));
    EXPECT_EQ(-305, sqlcode());
}

TEST_F(FormatTest, ChangedMapPageReachesBothCopiesOverTwoCheckpoints) {
    auto counters = std::make_shared<FaultCounters>();
    CVStoreParams p = params("two.db", true);
    p.wrapFile = faultWrapper({}, counters);
    auto store = create(p);
    ASSERT_TRUE(store);
    CVRecordHandle record;
    ASSERT_NE(cvPageAllocate(store.get(), 0x10001, 100, &record), 0u);
    std::memset(record.data, 7, 100);
    cvPageRelease(store.get(), &record);
    auto mapWrites = [&] {
        std::vector<uint32_t> maps;
        for (uint32_t p : counters->writtenPages) {
            if (p < 2) {
                maps.push_back(p);
            }
        }
        counters->writtenPages.clear();
        return maps;
    };
    mapWrites();
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const std::vector<uint32_t> first = mapWrites();
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const std::vector<uint32_t> second = mapWrites();
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const std::vector<uint32_t> third = mapWrites();
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    EXPECT_NE(first[0], second[0]);
    EXPECT_TRUE(third.empty());
    cvStoreClose(std::move(store), false);
    const std::vector<uint8_t> bytes = readFile(path("two.db"));
    EXPECT_EQ(0, std::memcmp(&bytes[4096 + 4], &bytes[8192 + 4], 4 * 511));
}

TEST_F(FormatTest, RecordDirectoryFreeSpace) {
    std::vector<uint8_t> page(4096, 0);
    cvPut16(&page[16], 3);
    cvPut16(&page[18], 4000 - 1);
    cvPut16(&page[20], 2000 - 1);
    cvPut16(&page[22], 100 - 1);
    EXPECT_EQ(0, cvRecordDirCheck(page.data(), 4096));
    EXPECT_EQ(74u, cvRecordFreeSpace(page.data(), 4096));
    EXPECT_EQ(1900u, cvRecordSlot(page.data(), 4096, 2).length);
    cvPut16(&page[22], 10);  // starts inside the directory
    EXPECT_EQ(15, cvRecordDirCheck(page.data(), 4096));
    cvPut16(&page[22], 2500);  // out of order
    EXPECT_EQ(14, cvRecordDirCheck(page.data(), 4096));
    cvPut16(&page[16], 3000);
    EXPECT_EQ(12, cvRecordDirCheck(page.data(), 4096));
}

TEST_F(FormatTest, TemporaryFileNames) {
    EXPECT_EQ("/d/data.~vl", cvTempFileName("/d/data.cvl", ""));
    EXPECT_EQ("db~", cvTempFileName("db", ""));
    EXPECT_EQ("/t/x.~db", cvTempFileName("/d/x.cdb", "/t"));
}

TEST_F(FormatTest, CreatingOverAnExistingFileFails) {
    writeFile(path("exists.db"), {1, 2, 3});
    uint8_t state = 0;
    EXPECT_FALSE(cvStoreOpen(params("exists.db", true), &state));
    EXPECT_EQ(kCVErrCannotCreate, sqlcode());
    EXPECT_EQ(3u, std::filesystem::file_size(path("exists.db")));
}

TEST_F(FormatTest, MissingFileAndLockedFile) {
    EXPECT_FALSE(open(params("none.db", false)));
    EXPECT_EQ(kCVErrDatabaseNotFound, sqlcode());
    resetRequest();
    auto store = create(params("lock.db", true));
    auto second = open(params("lock.db", false));
    EXPECT_FALSE(second);
    EXPECT_EQ(kCVErrFileLocked, sqlcode());
    cvStoreClose(std::move(store), false);
}

}  // namespace

namespace {

class PageMapRecoveryTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        hp_.pageSize = 1024;
        ASSERT_TRUE(cvHeaderBuild(header_, hp_));
        description_.path = path("groups.db");
        description_.flushToStorage = false;
        std::unique_ptr<CVPosixDbFile> file;
        ASSERT_TRUE(cvDbFileCreate(description_, header_, false, &file));
        file_ = std::move(file);
        map_ = cvPageMapCreate(file_.get(), header_);
        ASSERT_TRUE(map_);
    }

    void writePage(uint32_t logical, uint32_t value) {
        std::vector<uint8_t> page(1024, 0);
        cvPut32(&page[4], logical);
        cvPut32(&page[100], value);
        ASSERT_TRUE(cvPageMapWrite(map_.get(), logical, page.data(), 0));
    }

    uint32_t readPage(uint32_t logical) {
        std::vector<uint8_t> page(1024, 0);
        EXPECT_EQ(kCVPageReadOk, cvPageMapRead(map_.get(), logical, page.data(), nullptr, false, false));
        return cvGet32(&page[100]);
    }

    // A checkpoint, with or without its header (a crash before the header write).
    void checkpoint(bool withHeader) {
        ASSERT_TRUE(cvPageMapCheckpoint(map_.get(), header_));
        if (withHeader) {
            cvPut32(header_ + kCVHdrFileSize, static_cast<uint32_t>(file_->Size()));
            cvHeaderSetCrc(header_);
            ASSERT_TRUE(file_->WriteHeader(0, header_) && file_->WriteHeader(1, header_));
            durable_.assign(header_, header_ + kCVHeaderSize);
        }
        cvPageMapSwitchCopy(map_.get());
    }

    void reopen() {
        map_.reset();
        file_.reset();
        std::unique_ptr<CVPosixDbFile> file;
        ASSERT_TRUE(cvDbFileOpen(description_, header_, &file)) << errorText();
        ASSERT_EQ(0, std::memcmp(header_, durable_.data(), kCVHeaderSize));
        file_ = std::move(file);
        map_ = cvPageMapCreate(file_.get(), header_);
        ASSERT_TRUE(map_) << errorText();
    }

    CVHeaderParams hp_;
    uint8_t header_[kCVHeaderSize];
    std::vector<uint8_t> durable_;
    CVDbFileDescription description_;
    std::unique_ptr<CVDbFile> file_;
    std::unique_ptr<CVPageMap> map_;
};

// A map page that an unfinished checkpoint wrote into the spare copy must be written again before a later
// header names that copy, even when it does not change after the restart.
TEST_F(PageMapRecoveryTest, SpareCopyIsRewrittenAfterAnUnfinishedCheckpoint) {
    const uint32_t e = 128;
    for (uint32_t i = 1; i < e + 10; ++i) {
        if (i % e != 0) {
            ASSERT_EQ(i, cvPageMapAllocate(map_.get()));
            writePage(i, i);
        }
    }
    cvPageMapFree(map_.get(), 5);  // a free entry in group 0: the donor of the moves below
    checkpoint(true);
    checkpoint(true);       // both map pages now agree in both copies (generation 2)
    writePage(e + 3, 777);  // moves: group 1 changes
    checkpoint(false);      // group 1 reaches the spare copy, the header never follows
    reopen();
    EXPECT_EQ(e + 3, readPage(e + 3));
    writePage(1, 555);  // group 0 changes; group 1 does not
    checkpoint(true);
    reopen();
    EXPECT_EQ(555u, readPage(1));
    EXPECT_EQ(e + 3, readPage(e + 3));
    for (uint32_t i = 2; i < e + 10; ++i) {
        if (i % e != 0 && i != 5) {
            EXPECT_EQ(i, readPage(i)) << i;
        }
    }
    EXPECT_EQ(0, cvPageMapCheck(map_.get()));
}

}  // namespace
