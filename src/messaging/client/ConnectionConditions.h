// qd::CqdConnectionConditions: whether and when the server queue may connect. It computes the delay before the
// next attempt from the failures so far, refuses connections while free storage is low (watching it from a
// checker thread until it recovers), and passes network-status changes on through one process-wide callback.
//
// Low storage: entered below kLowStorageBytes, left at kReleaseBytes or more (a small gap so that a value hovering
// at the threshold does not flap). The state is process-wide. At most one checker thread runs; it measures every
// kCheckIntervalMs and ends when storage suffices or its stop event is set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "messaging/client/CqdEvent.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

enum ConnectionCondition : I32 {
    CC_READY_TO_CONNECT = 1,
    CC_CANNOT_CONNECT = 2,
    CC_RECONNECT = 3,
    CC_CONNECTION_MGR_DROPPED_CONN = 4,
};
using ConnectionConditionCallback = void (*)(I32 condition, void* context);

inline constexpr I32 kErrLowStorage = 2964;
inline constexpr I32 kLowStorageDelay = 3600;      // seconds, while storage is low
inline constexpr I32 kMaxReportedDelay = 10;       // seconds: what GetRetryConnectionDelay hands out at most
inline constexpr I32 kMaxStoredDelay = 1800;       // seconds: the doubling stops here
inline constexpr I32 kFirstBackoffDelay = 10;      // seconds, after the third failure
inline constexpr int64_t kLowStorageBytes = 0x400000;
inline constexpr int64_t kReleaseBytes = kLowStorageBytes + 256;
inline constexpr int64_t kMaxComparedBytes = 0x1FFFFFFF;  // larger free space is compared as this
inline constexpr long kCheckIntervalMs = 30000;

class CqdConnectionConditions {
  public:
    CqdConnectionConditions(ConnectionConditionCallback callback, void* context);
    ~CqdConnectionConditions();
    CqdConnectionConditions(const CqdConnectionConditions&) = delete;
    CqdConnectionConditions& operator=(const CqdConnectionConditions&) = delete;

    void ResetRetryConnectionDelay();
    void OnConnectFailed();
    // Seconds before the next attempt; 3600 with error 2964 while storage is low.
    I32 GetRetryConnectionDelay();
    bool IsLowStorage();
    bool CanConnect() { return !IsLowStorage(); }
    void SetAllowRoaming(bool allow) { allowRoaming_ = allow; }
    bool AllowRoaming() const { return allowRoaming_; }

    static void OnChangeConnectionStatus(I32 status);
    // The process-wide low-storage state (for tests: a state left by an earlier test is cleared).
    static bool LowStorageState();
    static void ResetLowStorageStateForTesting();
    // Whether a checker thread is running.
    bool CheckerRunning() const;

    I32 StoredRetryDelay() const { return retryDelay_; }

  private:
    void checkerLoop();

    std::mutex checkerMutex_;  // guards stopEvent_ and checker_
    std::unique_ptr<CqdEvent> stopEvent_;
    std::thread checker_;
    std::atomic<bool> checkerRunning_{false};
    I32 retryDelay_ = 0;
    I32 failureCount_ = 0;
    bool allowRoaming_ = true;
};

}  // namespace qd
