// The messaging client's side of performance measurement.
//
// ZYRPerformanceRequestListener measures every HTTP request of the messaging client as an interval of type
// "HttpRequest" named "Qdca Callback <n>" and stores on the interval's counter the figures "sentBytes",
// "receivedBytes", "roundTrips" and "networkTime" (milliseconds from the request's begin to its response's end or
// its failure). RequestKpiData is its record of one request. The listener catches the service's exceptions (an
// interval name already started, a request that began while measurement was off): a request event never throws
// into the messaging client.
//
// PerformanceListener, the service's listener, registers "PerfLog.txt" for upload when the server's trace level
// (configuration property 1302) is 3 or more, and registers one ZYRPerformanceRequestListener with the messaging
// client for the whole process (not one per interaction, which would measure every request twice).
//
// Threads: the request events may come from any thread; the listener's maps are guarded by its mutex, which is not
// held while the service runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/mbs/RequestListenerDelegate.h"
#include "objectlayer/trace/ZYRPerformanceAgentService.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRPerfAgentServiceImpl;

class RequestKpiData : public platform::Object {
  public:
    int32_t lastSentBytes() const { return lastSentBytes_; }
    void setLastSentBytes(int32_t v) { lastSentBytes_ = v; }
    int32_t lastReceivedBytes() const { return lastReceivedBytes_; }
    void setLastReceivedBytes(int32_t v) { lastReceivedBytes_ = v; }
    int32_t lastRoundTrips() const { return lastRoundTrips_; }
    void setLastRoundTrips(int32_t v) { lastRoundTrips_ = v; }
    int32_t lastNetworkDuration() const { return lastNetworkDuration_; }
    void setLastNetworkDuration(int32_t v) { lastNetworkDuration_ = v; }

    std::optional<platform::Date> beginRequestTime() const;
    void setBeginRequestTime(std::optional<platform::Date> date);
    std::optional<platform::Date> endRequestTime() const;
    void setEndRequestTime(std::optional<platform::Date> date);
    std::optional<platform::Date> beginResponseTime() const;
    void setBeginResponseTime(std::optional<platform::Date> date);
    std::optional<platform::Date> endResponseTime() const;
    void setEndResponseTime(std::optional<platform::Date> date);

  private:
    std::atomic<int32_t> lastSentBytes_{0};
    std::atomic<int32_t> lastReceivedBytes_{0};
    std::atomic<int32_t> lastRoundTrips_{0};
    std::atomic<int32_t> lastNetworkDuration_{0};
    mutable platform::Mutex mutex_;
    std::optional<platform::Date> beginRequestTime_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<platform::Date> endRequestTime_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<platform::Date> beginResponseTime_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<platform::Date> endResponseTime_ KOLVAET_GUARDED_BY(mutex_);
};

class ZYRPerformanceRequestListener : public platform::Object, public RequestListenerDelegate {
  public:
    static constexpr const char16_t* kIntervalPrefix = u"Qdca Callback ";

    // A new listener over the given service (the process-wide one by default).
    explicit ZYRPerformanceRequestListener(std::shared_ptr<ZYRPerfAgentServiceImpl> service = nullptr);
    static std::shared_ptr<ZYRPerformanceRequestListener> getInstance();

    void onBeginRequest(const std::shared_ptr<requestInfo>& request) override;
    void onEndResponse(const std::shared_ptr<requestInfo>& request) override;
    void onInterrupted(const std::shared_ptr<requestInfo>& request, int32_t errorCode) override;

    // The next request number (0, 1, 2 ...).
    int32_t getNewReqNum();
    void startRequestInterval(const std::shared_ptr<requestInfo>& request);
    void stopRequestInterval(const std::shared_ptr<requestInfo>& request);
    // Copies the figures of an earlier counter of the same composed name into the record.
    void getLastCounterValuesSet(const std::u16string& name, const std::u16string& type, RequestKpiData& record);

    // Milliseconds between the two dates, truncated toward zero to 32 bits.
    static int32_t networkMilliseconds(platform::Date begin, platform::Date end);
    // Replaces the clock of the request times. For tests.
    void setClockForTesting(std::function<platform::Date()> clock);
    // The number of requests being measured.
    size_t pendingRequests() const;

  private:
    struct Entry {
        std::u16string name;
        std::shared_ptr<requestInfo> request;
        std::shared_ptr<RequestKpiData> record;
    };
    platform::Date now() const;

    std::shared_ptr<ZYRPerfAgentServiceImpl> service_;
    mutable platform::Mutex mutex_;
    std::vector<Entry> entries_ KOLVAET_GUARDED_BY(mutex_);  // intervalsMap and kpiDataMap, always filled together
    int32_t iReqNum_ KOLVAET_GUARDED_BY(mutex_) = 0;
    std::function<platform::Date()> clock_ KOLVAET_GUARDED_BY(mutex_);
};

class PerformanceListener : public platform::Object, public ZYRPerfAgentServiceListener {
  public:
    static std::shared_ptr<PerformanceListener> getInstance() { return std::make_shared<PerformanceListener>(); }

    // Registers "PerfLog.txt" of the documents folder for upload once, when the server's trace level is 3 or more.
    void addLogFile();
    // addLogFile(), then registers the process's request listener with the messaging client unless done already.
    void onStartInteraction() override;
    void onStopInteraction() override {}

    bool logfileAdded() const { return logfileAdded_; }
    void setLogfileAdded(bool added) { logfileAdded_ = added; }

    // Whether the process's request listener has been registered; forgetting it lets a test register again.
    static bool requestListenerRegistered();
    static void resetRequestListenerForTesting();

  private:
    std::atomic<bool> logfileAdded_{false};
};

}  // namespace objectlayer
