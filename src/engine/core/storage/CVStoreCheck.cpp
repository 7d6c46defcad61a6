#include "engine/core/storage/CVStoreCheck.h"

#include "engine/core/CVErrorPost.h"

namespace {

struct Checker {
    CVCheckCallback callback;
    void* context;
    CVCheckStatus status;
    uint16_t failedActivity = 0;

    // Reports a phase; false when the check must stop.
    bool Report(uint16_t phase, uint32_t page) {
        status.phase = phase;
        status.page = page;
        const bool failure = phase >= kCVCheckFailed && phase < 200;
        if (!callback) {
            return !failure;
        }
        if (callback(status, context) != 0) {
            status.phase = kCVCheckStopped;
            status.stop = 1;
            callback(status, context);
            cvSetError(kCVErrInterrupted);
            return false;
        }
        return !failure;
    }

    void Finding(uint16_t activity, int reason) {
        cvReportStorageError(reason);
        if (!failedActivity) {
            failedActivity = activity;
        }
        CVCheckFinding finding;
        finding.code = reason + kCVStorageReasonBase;
        status.findings.push_back(finding);
    }
};

}  // namespace

bool cvStoreCheck(CVStore* store, uint32_t flags, CVCheckCallback callback, void* context) {
    const uint8_t errors = cvCurrent().errorCount;
    Checker checker{callback, context, {}, 0};
    bool go = checker.Report(kCVCheckStart, 0);
    if (go && (cvStoreFailed(store) || !cvStoreFlushAll(store))) {
        go = checker.Report(kCVCheckFailed, 0);
    }
    std::vector<uint8_t> page(store->pageSize);
    for (int file = 0; go && file < 2 && (flags & kCVCheckPages); ++file) {
        CVPageMap* map = store->maps[file].get();
        if (!map) {
            continue;
        }
        if (const int reason = cvPageMapCheck(map)) {
            checker.Finding(kCVCheckMap, reason);
            go = checker.Report(kCVCheckMap, 0);
        }
        uint32_t seen = 0;
        for (uint32_t logical = cvPageMapNextInUse(map, 1, nullptr); go && logical != kCVNoPage;
             logical = cvPageMapNextInUse(map, logical + 1, nullptr)) {
            if (cvPageMapRead(map, logical, page.data(), nullptr, false, false) != kCVPageReadOk) {
                checker.failedActivity = kCVCheckPage;
            } else if (!cvPageCrypt(&store->cipher, 0, page.data(), store->pageSize)) {
                cvErrorFlushPending();
                checker.Finding(kCVCheckPage, kCVStoragePageCrc);
            } else if (const int reason = cvPageVerify(page.data(), store->pageSize, logical)) {
                checker.Finding(kCVCheckPage, reason == kCVStoragePageNumber ? kCVStoragePageCheckWord : reason);
            } else if (!(flags & kCVCheckSkipDirectories) &&
                       (cvGet16(page.data() + kCVPgFlags) & kCVPageTypeMask) == kCVPageTypeRecord) {
                if (const int reason = cvRecordDirCheck(page.data(), store->pageSize)) {
                    checker.Finding(kCVCheckDirectory, reason);
                }
            }
            if (++seen % 128 == 0 || checker.failedActivity) {
                go = checker.Report(
                    checker.failedActivity ? checker.failedActivity : static_cast<uint16_t>(kCVCheckProgress), logical);
            }
        }
    }
    CVCheckFinding result;
    result.code = cvCurrent().context ? cvCurrent().context->sqlcode : 0;
    checker.status.findings.push_back(result);
    checker.Report(kCVCheckFinished, 0);
    return cvCurrent().errorCount == errors;
}
