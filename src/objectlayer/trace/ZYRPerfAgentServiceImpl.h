// ZYRPerfAgentServiceImpl: the process-wide performance service, the object layer's entry to performance
// measurement.
//
// Measurement is on between startInteraction() and stopInteraction(). While it is on, the object layer's operations
// report named intervals with a type ("PersistenceRead", "PersistenceWrite", "SubmitPending", "CancelPending",
// "Transaction", "HttpRequest"), each measured by the service's own PerformanceAgent under the composed name
// "<name>_<type>". When the interaction stops, the figures "sentBytes", "receivedBytes", "roundTrips" and
// "networkTime" of all its intervals are added up on the interaction's own interval "EndToEnd" (with "totalBytes" =
// sent + received) and the agent appends the step's line to "PerfLog.txt".
//
//     if (ZYRPerfAgentServiceImpl::isEnabled()) {          // one atomic read while measurement is off
//         auto service = ZYRPerfAgentServiceImpl::getInstance();
//         service->startInterval(u"[transaction commit]", u"Transaction");
//         ...
//         service->stopInterval(u"[transaction commit]");
//     }
//
// startInterval() of a name already started and stopInterval() of a name not started throw
// ZYRPerferenceAgentServiceException while measurement is on; both do nothing while it is off. Interval names are
// shared by all threads: two threads measuring the same name at once collide.
//
// Threads: every operation may be called from any thread. The interval map, the list of composed names and the
// listener are guarded by the service's mutex, held across the agent calls (which call nothing back) but never
// while the listener runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/trace/PerformanceAgent.h"
#include "objectlayer/trace/ZYRPerformanceAgentService.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRPerfAgentServiceImpl : public platform::Object, public ZYRPerformanceAgentService {
  public:
    static constexpr int32_t kDefaultLogFileSizeKilobytes = 512;

    // The process-wide service, made on the first call with a 512 KB log file limit.
    static std::shared_ptr<ZYRPerfAgentServiceImpl> getInstance();
    // init: a new agent with console output off and file output on with the limit (kilobytes).
    explicit ZYRPerfAgentServiceImpl(int32_t logFileSizeKilobytes);

    // The switch; reads one atomic word and does not create the service.
    static bool isEnabled();

    // Tells the listener, switches measurement on, names the agent's step and starts "EndToEnd".
    void startInteraction(const std::optional<std::u16string>& name) override;
    // Tells the listener, adds up the figures on "EndToEnd", stops it, ends the agent's step (a line is queued for
    // the log file) and switches measurement off. Runs also when measurement is off.
    void stopInteraction() override;

    // "%@_%@" of name and type.
    static std::u16string intervalNameWithType(const std::u16string& name, const std::u16string& type);
    void startInterval(const std::u16string& name, const std::u16string& type);
    void stopInterval(const std::u16string& name);

    // Adds up the figures of the interaction's intervals on "EndToEnd" and empties the list of composed names.
    void addCounterValues();
    // The sum of the figure over the interaction's intervals (each removed from its interval's counter), stored on
    // the counter; or the counter's own value when it already holds one other than "" and "0".
    int32_t setEnd2EndCounterVaule(const std::shared_ptr<PerformanceCounter>& counter, const std::u16string& name);
    // The same, storing the given value instead of the sum.
    int32_t setEnd2EndCounterVaule(const std::shared_ptr<PerformanceCounter>& counter, const std::u16string& name,
                                   int32_t value);

    // file output on with the limit in kilobytes.
    void resetLogFileSize(int32_t kilobytes);

    std::shared_ptr<PerformanceAgent> delegate() const;
    void setDelegate(std::shared_ptr<PerformanceAgent> agent);
    std::shared_ptr<ZYRPerfAgentServiceListener> listener() const;
    void setListener(std::shared_ptr<ZYRPerfAgentServiceListener> listener);
    std::vector<std::u16string> intervals() const;
    void setIntervals(std::vector<std::u16string> intervals);
    // The type under which the name was started, or nullopt.
    std::optional<std::u16string> startedType(const std::u16string& name) const;

    // Clears the switch, the started intervals and the listener and gives the service a new agent (file output
    // on, default limit). For tests.
    void resetForTesting();

  private:
    int32_t storeSumLocked(const std::shared_ptr<PerformanceCounter>& counter, const std::u16string& name,
                           std::optional<int32_t> value) KOLVAET_REQUIRES(mutex_);

    static std::atomic<bool> enabled_;

    mutable platform::Mutex mutex_;
    std::shared_ptr<PerformanceAgent> delegate_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<ZYRPerfAgentServiceListener> listener_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::u16string> intervals_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::pair<std::u16string, std::u16string>> started_ KOLVAET_GUARDED_BY(mutex_);
};

}  // namespace objectlayer
