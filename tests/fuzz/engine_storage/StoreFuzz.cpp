// Opens a mutated database file and reads everything in it: the header copies, the page map, every page in
// use, every record of every record page and the long-value chains the records might start. Damage must
// come back as errors, never as a crash or a read out of bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/storage/CVStore.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

std::string scratchPath() {
    return (testsupport::fuzzScratchFolder() / ("engine_storage_fuzz." + std::to_string(getpid()) + ".db")).string();
}

void readEverything(CVStore* store) {
    CVPageMap* map = store->maps[kCVMainFile].get();
    for (uint32_t logical = cvPageMapNextInUse(map, 1, nullptr); logical != kCVNoPage && !cvStoreFailed(store);
         logical = cvPageMapNextInUse(map, logical + 1, nullptr)) {
        CVPageHandle handle;
        const uint8_t* page = cvPageGet(store, logical, &handle);
        if (!page) {
            break;
        }
        const bool records = (cvGet16(page + kCVPgFlags) & kCVPageTypeMask) == kCVPageTypeRecord;
        const uint32_t slots = records ? cvRecordSlotCount(page) : 0;
        cvPagePut(store, &handle);
        for (uint32_t slot = 0; slot < slots && slot <= store->slotMask; ++slot) {
            const uint32_t id = slot | (logical << (store->log2 - 1));
            CVRecordHandle record;
            const uint8_t* data = cvPagePinRead(store, id, &record);
            if (!data) {
                cvErrorFlushPending();
                continue;
            }
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < record.length; ++i) {
                sink = sink + data[i];
            }
            cvPageRelease(store, &record);
            // Treat the record as the first record of a long value.
            uint8_t reference[8];
            cvPut32(reference, id);
            cvPut32(reference + 4, 1u << 20);
            CVLongValueStream stream(store, reference, 5);
            if (stream.OpenForRead(nullptr)) {
                uint8_t buffer[512];
                for (int n = 0; n < 64 && stream.Read(buffer, sizeof buffer) == sizeof buffer; ++n) {
                }
            }
            stream.Close();
            cvErrorFlushPending();
        }
    }
    (void)cvStoreCheckPages(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratchPath();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return 0;
    }
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) {
        unlink(path.c_str());
        return 0;
    }
    CVContext ctx;
    ctx.Init();
    ctx.SetConnectionSlot(kCVNoConnectionSlot);
    if (cvEngineInitMutex(&ctx) != 1) {
        return 0;
    }
    cvEngineMutexUnlock();
    cvEngineEnter(&ctx);
    CVDbState db;
    cvCurrent().database = &db;
    CVStoreParams params;
    params.path = path;
    params.database = &db;
    params.flushToStorage = false;
    params.cacheMaxSize = 1 << 20;
    uint8_t state = 0;
    if (auto store = cvStoreOpen(params, &state)) {
        readEverything(store.get());
        cvStoreClose(std::move(store), false);
    }
    cvCurrent().database = nullptr;
    cvUnregisterContext();
    unlink(path.c_str());
    return 0;
}
