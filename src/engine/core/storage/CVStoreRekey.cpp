// Changing the encryption key of an open store.
//
// Every page in use is read with the old key and written with the new one through the page map, so it moves
// to a page the last checkpoint does not use; the final checkpoint then writes the map and a header with
// the new key-check block. Until that header is durable the file still holds the old database under the
// old key, so a crash at any point leaves a file that opens with one key or the other, never neither.
#include <cassert>
#include <cstring>
#include <utility>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"
#include "engine/core/storage/CVStoreInternal.h"

namespace {

void swapCipher(CVCipherState& a, CVCipherState& b) {
    std::swap(a.kind, b.kind);
    std::swap(a.context, b.context);
    std::swap(a.key, b.key);
    std::swap(a.encrypt, b.encrypt);
    std::swap(a.decrypt, b.decrypt);
    std::swap(a.simpleState, b.simpleState);
    std::swap(a.iterations, b.iterations);
    uint8_t uuid[16];
    std::memcpy(uuid, a.uuid, 16);
    std::memcpy(a.uuid, b.uuid, 16);
    std::memcpy(b.uuid, uuid, 16);
}

bool reencryptFile(CVStore* store, int file, CVCipherState* fresh) {
    CVPageMap* map = store->maps[file].get();
    std::vector<uint8_t> page(store->pageSize);
    for (uint32_t logical = cvPageMapNextInUse(map, 1, nullptr); logical != kCVNoPage;
         logical = cvPageMapNextInUse(map, logical + 1, nullptr)) {
        uint32_t tag = 0;
        if (cvPageMapRead(map, logical, page.data(), &tag, false, false) != kCVPageReadOk) {
            return false;
        }
        if (!cvPageCrypt(&store->cipher, 0, page.data(), store->pageSize) ||
            cvPageVerify(page.data(), store->pageSize, logical) != 0) {
            cvErrorFlushPending();
            cvReportStorageError(kCVStorageRekeyPage);
            return false;
        }
        cvPageBeforeWrite(fresh, page.data(), store->pageSize);
        if (!cvPageCrypt(fresh, 1, page.data(), store->pageSize) || !cvPageMapWrite(map, logical, page.data(), tag)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool cvStoreChangeKey(CVStore* store, const char* newKey) {
    assert(store->recordPins == 0);  // no record may be pinned while every page is rewritten
    if (cvStoreFailed(store)) {
        return false;
    }
    if (!newKey || !cvParmValueIsPlain(newKey, -1)) {
        cvSetError(kCVErrNotPlain);
        return false;
    }
    if (store->cipher.kind == kCVCipherSimple) {
        cvSetError(kCVErrKeyCannotChange);
        return false;
    }
    cvStoreReleaseRecordSlots(store);
    if (store->cache.outstanding != 0) {
        cvSetErrorText(kCVErrInvalidArgument, "pages pinned");
        return false;
    }
    if (!cvStoreFlushAll(store)) {
        return false;
    }
    uint8_t* header = store->header[kCVMainFile];
    CVCipherState fresh;
    if (!cvCipherSetup(&fresh, header, newKey)) {
        cvErrorFlushPending();
        cvReportStorageError(kCVStorageRekeyCipher);
        return false;
    }
    for (int file = 0; file < 2; ++file) {
        if (store->maps[file] && !reencryptFile(store, file, &fresh)) {
            return false;
        }
    }
    // The frames hold clear pages whose write counters are now behind: read them afresh.
    for (uint32_t f = 0; f < store->cache.frames; ++f) {
        const uint32_t word = store->cache.frameWord[f];
        if (word & kCVFrameValid) {
            cvCacheForget(store, (word & kCVFrameFile) ? kCVTempFile : kCVMainFile, word & kCVNoPage);
        }
    }
    uint8_t check[32];
    if (!cvKeyCheckWrite(&fresh, check)) {
        return false;
    }
    uint8_t oldCheck[32];
    std::memcpy(oldCheck, header + kCVHdrKeyCheck, 32);
    std::memcpy(header + kCVHdrKeyCheck, check, 32);
    swapCipher(store->cipher, fresh);
    if (!cvStoreCheckpoint(store, kCVMainFile, true)) {
        // Not durable: the file still holds the old key's database; so does this store from now on.
        swapCipher(store->cipher, fresh);
        std::memcpy(header + kCVHdrKeyCheck, oldCheck, 32);
        return false;
    }
    if (store->files[kCVTempFile] && !cvStoreCheckpoint(store, kCVTempFile, true)) {
        return false;
    }
    return true;
}
