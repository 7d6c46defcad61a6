/*
 * Tracks whether the device may connect, from free storage and network status, and works out how
 * long to wait before the next connection attempt. The callback, the low-storage flag and the
 * network flag are process-wide, while the retry count, the delay and the checker thread belong to
 * each object. Asking for the retry delay also measures storage; a low result raises the flag,
 * notifies the callback and starts a thread that measures again at intervals until space returns
 * or the object is destroyed.
 */
#include "messaging/client/ConnectionConditions.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/Paths.h"
#include "platform/files/FreeSpace.h"

namespace qd {
namespace {

constexpr I32 kNetworkDown = 2;

// The process-wide callback slot and states.
std::mutex g_callbackMutex;
ConnectionConditionCallback g_callback = nullptr;
void* g_context = nullptr;
std::atomic<bool> g_bLowStorage{false};
std::atomic<bool> g_bNetworkAvailable{true};

// Calls the registered callback (outside the slot's lock); `needContext` skips it when no context is set.
void notify(I32 condition, bool needContext) {
    ConnectionConditionCallback callback = nullptr;
    void* context = nullptr;
    {
        // The slot is copied under the lock and called after it, because a callback that
        // registered or cleared a slot while the mutex was held would deadlock.
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        callback = g_callback;
        context = g_context;
    }
    if (callback != nullptr && (!needContext || context != nullptr))
        callback(condition, context);
}

}  // namespace

CqdConnectionConditions::CqdConnectionConditions(ConnectionConditionCallback callback, void* context) {
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    g_callback = callback;
    g_context = context;
}

CqdConnectionConditions::~CqdConnectionConditions() {
    {
        std::lock_guard<std::mutex> lock(checkerMutex_);
        if (stopEvent_)
            stopEvent_->Set();
    }
    // Joined without checkerMutex_, which the checker itself takes; holding it here could block
    // both threads for good. The callback is cleared only afterwards, so the checker has ended by
    // then.
    if (checker_.joinable())
        checker_.join();
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    if (g_callback != nullptr) {
        g_callback = nullptr;
        g_context = nullptr;
    }
}

void CqdConnectionConditions::ResetRetryConnectionDelay() {
    retryDelay_ = 0;
    failureCount_ = 0;
}

// Failures 1 and 2 retry at once, failure 3 waits kFirstBackoffDelay, failure 4 twice that,
// failure 5 four times, up to kMaxStoredDelay.
void CqdConnectionConditions::OnConnectFailed() {
    ++failureCount_;
    if (failureCount_ == 1 || failureCount_ == 2)
        retryDelay_ = 0;
    else if (failureCount_ == 3)
        retryDelay_ = kFirstBackoffDelay;
    else if (retryDelay_ < kMaxStoredDelay)
        retryDelay_ = std::min(retryDelay_ * 2, kMaxStoredDelay);
}

I32 CqdConnectionConditions::GetRetryConnectionDelay() {
    // Low storage overrides the backoff but leaves it unchanged, so the earlier delay applies
    // again once space returns.
    if (IsLowStorage()) {
        QdLogf(CqdCALog::eLevel1, "GetRetryConnectionDelay(): low storage");
        QD_SET_LAST_ERR(kErrLowStorage, nullptr, 0, nullptr);
        return kLowStorageDelay;
    }
    // The capped value is stored back, so the next failure doubles from it.
    retryDelay_ = std::min(retryDelay_, kMaxReportedDelay);
    return retryDelay_;
}

bool CqdConnectionConditions::IsLowStorage() {
    ECString documents;
    (void)GetDocumentsDirectory(documents);
    std::uint64_t freeBytes = 0;
    if (std::error_code ec = platform::FreeSpaceSource::current().freeBytes(documents.GetString(), freeBytes)) {
        // Unknown free space is not taken as low: a failing query must not cut the device off.
        QdLogf(CqdCALog::eLevel1, "CqdConnectionConditions::IsLowStorage - statfs failed   errno = %ld",
                      static_cast<long>(ec.value()));
        // The last known state stands: a device already marked low stays low and its checker keeps
        // polling.
        return g_bLowStorage.load();
    }
    const int64_t compared = static_cast<int64_t>(std::min<std::uint64_t>(freeBytes, kMaxComparedBytes));
    QdLogf(CqdCALog::eLevel1, "CqdConnectionConditions::IsLowStorage -- Storage from statfs was %lld bytes -- translated to %ld",
                  static_cast<long long>(freeBytes), static_cast<long>(compared));
    // Once low, the state holds until free space reaches kReleaseBytes, without notifying again on
    // each measurement.
    if (g_bLowStorage && compared < kReleaseBytes) {
        QdLogf(CqdCALog::eLevel1, "CqdConnectionConditions::IsLowStorage -- Storage insufficient at %ld bytes",
                      static_cast<long>(compared));
        return true;
    }
    if (compared < kLowStorageBytes) {
        g_bLowStorage = true;
        QdLogf(CqdCALog::eLevel1, "CqdConnectionConditions::IsLowStorage -- Low Storage at %ld bytes", static_cast<long>(compared));
        notify(CC_CANNOT_CONNECT, false);
        std::lock_guard<std::mutex> lock(checkerMutex_);
        if (!checkerRunning_) {
            // A finished thread stays joinable, and assigning over a joinable std::thread ends the
            // process. The join also comes before the event that thread waited on is replaced.
            if (checker_.joinable())
                checker_.join();  // an earlier checker that has ended
            stopEvent_ = std::make_unique<CqdEvent>(true, false);
            checkerRunning_ = true;
            checker_ = std::thread([this] { checkerLoop(); });
        }
        return true;
    }
    if (g_bLowStorage) {
        QdLogf(CqdCALog::eLevel1, "CqdConnectionConditions::IsLowStorage -- Memory sufficient at %ld bytes",
                      static_cast<long>(compared));
        // Cleared before the notification, so a callback that asks for the state already sees
        // storage as sufficient.
        g_bLowStorage = false;
        {
            std::lock_guard<std::mutex> lock(checkerMutex_);
            // Wakes the checker early when another caller noticed the recovery first.
            if (stopEvent_)
                stopEvent_->Set();
        }
        QdLogf(CqdCALog::eLevel1, "CqdConnectionConditions::LowStorageChecker: Sufficient memory exists");
        notify(CC_READY_TO_CONNECT, true);
    }
    return false;
}

void CqdConnectionConditions::checkerLoop() {
    CqdEvent* stop = nullptr;
    {
        std::lock_guard<std::mutex> lock(checkerMutex_);
        stop = stopEvent_.get();
    }
    // A wait that ends unsignalled means the interval passed, so storage is measured again.
    while (stop->Wait(kCheckIntervalMs) != CqdEvent::eSignalled) {
        if (!IsLowStorage())
            break;
    }
    checkerRunning_ = false;
}

bool CqdConnectionConditions::CheckerRunning() const {
    return checkerRunning_.load();
}

bool CqdConnectionConditions::LowStorageState() {
    return g_bLowStorage.load();
}

void CqdConnectionConditions::ResetLowStorageStateForTesting() {
    g_bLowStorage = false;
}

// Any status other than kNetworkDown counts as available, and the status is passed on even when no
// context is set.
void CqdConnectionConditions::OnChangeConnectionStatus(I32 status) {
    const bool down = status == kNetworkDown;
    g_bNetworkAvailable = !down;
    QdLogf(CqdCALog::eLevel1, "OnChangeConnectionStatus, status = %d%s", static_cast<int>(status),
                  down ? "--no network" : "--network available");
    notify(status, false);
}

}  // namespace qd
