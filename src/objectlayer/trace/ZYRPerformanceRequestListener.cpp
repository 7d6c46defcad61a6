/*
 * Turns the messaging client's request events into measured intervals. A begin event makes a
 * numbered name, keeps an entry in entries_ and starts the interval at the service. The end or the
 * interruption finds that entry by its request, stops the interval and stores bytes, round trips
 * and time on the interval's counter. Figures already on a counter of the same name are read
 * before the start and added at the end. PerformanceListener connects all this when an interaction
 * starts, using a registration flag shared by the whole process.
 */
#include "objectlayer/trace/ZYRPerformanceRequestListener.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/requestInfo.h"
#include "objectlayer/trace/PerformanceAgent.h"
#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr const char16_t* kHttpRequestKind = u"HttpRequest";
constexpr const char* kApplicationSource = "codegen/afx/src/oc/framework/mbs/ZYRApplication";

// Logs at level 2 under a fixed source path, with the given number as the line, and then to the
// messaging client's log if there is a client.
void reportError(int32_t line, const std::u16string& message) {
    MBOLogger::withLevel(2, kApplicationSource, line, u"%@", message);
    if (auto client = MessagingClientLib::getInstance())
        client->log(platform::redact(message), 1);  // the client's log is uploaded
}

struct RegistrationState {
    std::mutex mutex;
    bool registered = false;  // guarded by mutex
};

// A function-local static is made on first use, and its construction is thread-safe, so no
// start-up order has to be kept.
RegistrationState& registrationState() {
    static RegistrationState state;
    return state;
}

}  // namespace

// The date accessors copy the whole optional under the lock, so a reader gets either the old or
// the new value and not a half-written one.
std::optional<platform::Date> RequestKpiData::beginRequestTime() const {
    platform::MutexLock lock(mutex_);
    return beginRequestTime_;
}
void RequestKpiData::setBeginRequestTime(std::optional<platform::Date> date) {
    platform::MutexLock lock(mutex_);
    beginRequestTime_ = date;
}
std::optional<platform::Date> RequestKpiData::endRequestTime() const {
    platform::MutexLock lock(mutex_);
    return endRequestTime_;
}
void RequestKpiData::setEndRequestTime(std::optional<platform::Date> date) {
    platform::MutexLock lock(mutex_);
    endRequestTime_ = date;
}
std::optional<platform::Date> RequestKpiData::beginResponseTime() const {
    platform::MutexLock lock(mutex_);
    return beginResponseTime_;
}
void RequestKpiData::setBeginResponseTime(std::optional<platform::Date> date) {
    platform::MutexLock lock(mutex_);
    beginResponseTime_ = date;
}
std::optional<platform::Date> RequestKpiData::endResponseTime() const {
    platform::MutexLock lock(mutex_);
    return endResponseTime_;
}
void RequestKpiData::setEndResponseTime(std::optional<platform::Date> date) {
    platform::MutexLock lock(mutex_);
    endResponseTime_ = date;
}

// A null service selects the process-wide one, so service_ is then the instance whose switch
// isEnabled() reports on.
ZYRPerformanceRequestListener::ZYRPerformanceRequestListener(std::shared_ptr<ZYRPerfAgentServiceImpl> service)
    : service_(service ? std::move(service) : ZYRPerfAgentServiceImpl::getInstance()) {}

// Makes a new listener on each call, with its own entries and with numbering from 0. Two listeners
// over one service would therefore both use the name "Qdca Callback 0"; onStartInteraction() keeps
// the process to a single registration.
std::shared_ptr<ZYRPerformanceRequestListener> ZYRPerformanceRequestListener::getInstance() {
    return std::make_shared<ZYRPerformanceRequestListener>();
}

void ZYRPerformanceRequestListener::onBeginRequest(const std::shared_ptr<requestInfo>& request) {
    try {
        startRequestInterval(request);
    } catch (...) {
        // A listener's failure is logged and ends here, at the messaging client's callback: the request goes on
        // unmeasured.
        auto [name, reason] = platform::describeCurrentException();
        MBO_LOG(2, u"PerformanceRequestListener: onBeginRequest Exception: %@:%@", name, reason);
    }
}

void ZYRPerformanceRequestListener::onEndResponse(const std::shared_ptr<requestInfo>& request) {
    try {
        stopRequestInterval(request);
    } catch (...) {
        // A listener's failure is logged and ends here, at the messaging client's callback: the response goes on
        // unmeasured.
        auto [name, reason] = platform::describeCurrentException();
        MBO_LOG(2, u"PerformanceRequestListener: onEndResponse Exception: %@:%@", name, reason);
    }
}

// A failed request is closed like an answered one, with its figures stored and the error code left
// out. If both events arrive for one request, the second finds no entry and does nothing.
void ZYRPerformanceRequestListener::onInterrupted(const std::shared_ptr<requestInfo>& request, int32_t errorCode) {
    (void)errorCode;
    try {
        stopRequestInterval(request);
    } catch (...) {
        // A listener's failure is logged and ends here, at the messaging client's callback.
        auto [name, reason] = platform::describeCurrentException();
        MBO_LOG(2, u"PerformanceRequestListener: onInterrupted Exception: %@:%@", name, reason);
    }
}

int32_t ZYRPerformanceRequestListener::getNewReqNum() {
    platform::MutexLock lock(mutex_);
    // Read and increment happen under one lock, so two requests beginning at once get different
    // numbers and thus different interval names.
    return iReqNum_++;
}

platform::Date ZYRPerformanceRequestListener::now() const {
    // The clock is copied under the lock and called after its release, so a test clock may itself
    // call this listener without a deadlock.
    std::function<platform::Date()> clock;
    {
        platform::MutexLock lock(mutex_);
        clock = clock_;
    }
    return clock ? clock() : platform::Date::now();
}

void ZYRPerformanceRequestListener::setClockForTesting(std::function<platform::Date()> clock) {
    platform::MutexLock lock(mutex_);
    clock_ = std::move(clock);
}

size_t ZYRPerformanceRequestListener::pendingRequests() const {
    platform::MutexLock lock(mutex_);
    return entries_.size();
}

// Gives the request a name, keeps its entry and starts its interval. The entry is stored before
// the start, so it must be taken back when the start throws.
void ZYRPerformanceRequestListener::startRequestInterval(const std::shared_ptr<requestInfo>& request) {
    std::u16string name = platform::format(u"%@%d", kIntervalPrefix, getNewReqNum());
    auto record = std::make_shared<RequestKpiData>();
    record->setBeginRequestTime(now());
    // Must come before startInterval(): the record is to hold what an earlier counter of this name
    // had, to be added in stopRequestInterval(). Without such a counter the record keeps its
    // zeros.
    getLastCounterValuesSet(name, kHttpRequestKind, *record);
    {
        platform::MutexLock lock(mutex_);
        entries_.push_back(Entry{name, request, record});
    }
    try {
        service_->startInterval(name, kHttpRequestKind);
    } catch (...) {
        // Not measured: forget it so that its end changes nothing.
        platform::MutexLock lock(mutex_);
        // Erases by name, which is unique within this listener until the number wraps; the request
        // pointer may stand in several entries.
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }),
                       entries_.end());
        throw;
    }
}

// Ends the first entry whose request is the same object; contents are not compared. A request
// begun twice is ended oldest entry first, and one without an entry is ignored.
void ZYRPerformanceRequestListener::stopRequestInterval(const std::shared_ptr<requestInfo>& request) {
    Entry entry;
    {
        platform::MutexLock lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.request == request; });
        if (it == entries_.end())
            return;
        entry = std::move(*it);
        // Cleaned first, so that a failing stop leaves no entry behind.
        entries_.erase(it);
    }
    // If this throws, the figures below are not stored, and the event method that called logs the
    // exception.
    service_->stopInterval(entry.name);
    entry.record->setEndResponseTime(now());

    // The counter is found under the composed name, for example "Qdca Callback 0_HttpRequest".
    auto counter =
        service_->delegate()->getInterval(ZYRPerfAgentServiceImpl::intervalNameWithType(entry.name, kHttpRequestKind));
    if (!counter)
        return;
    // Adds through unsigned numbers because signed overflow is undefined in C++. INT32_MAX + 1
    // gives INT32_MIN here.
    auto add = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    int32_t requestBytes = request ? request->requestByteCount() : 0;
    int32_t responseBytes = request ? request->responseByteCount() : 0;
    // Earlier figure plus this request's: with 300 bytes on the record and 200 in the request,
    // "sentBytes" becomes 500. A null request adds 0.
    counter->setCounterValue(u"sentBytes", platform::format(u"%lu", add(requestBytes, entry.record->lastSentBytes())));
    counter->setCounterValue(u"receivedBytes",
                             platform::format(u"%lu", add(responseBytes, entry.record->lastReceivedBytes())));
    // Each ended request counts as one round trip on top of the earlier ones, so 2 becomes 3.
    entry.record->setLastRoundTrips(add(entry.record->lastRoundTrips(), 1));
    counter->setCounterValue(u"roundTrips", platform::format(u"%lu", entry.record->lastRoundTrips()));
    auto begin = entry.record->beginRequestTime();
    auto end = entry.record->endResponseTime();
    if (begin && end) {
        counter->setCounterValue(u"networkTime", platform::format(u"%lu", add(networkMilliseconds(*begin, *end),
                                                                              entry.record->lastNetworkDuration())));
    }
}

// Works on the composed name of name and type. A figure the counter does not have leaves the
// record's field as it was, which is 0 for a new record.
void ZYRPerformanceRequestListener::getLastCounterValuesSet(const std::u16string& name, const std::u16string& type,
                                                            RequestKpiData& record) {
    auto counter = service_->delegate()->getInterval(ZYRPerfAgentServiceImpl::intervalNameWithType(name, type));
    if (!counter)
        return;
    if (auto v = counter->getCounterValue(u"sentBytes"))
        record.setLastSentBytes(ZYRNumberUtil::getInt_s(v));
    if (auto v = counter->getCounterValue(u"receivedBytes"))
        record.setLastReceivedBytes(ZYRNumberUtil::getInt_s(v));
    if (auto v = counter->getCounterValue(u"roundTrips"))
        record.setLastRoundTrips(ZYRNumberUtil::getInt_s(v));
    if (auto v = counter->getCounterValue(u"networkTime"))
        record.setLastNetworkDuration(ZYRNumberUtil::getInt_s(v));
}

// The difference is taken in seconds: 1.2345 s gives 1234.
int32_t ZYRPerformanceRequestListener::networkMilliseconds(platform::Date begin, platform::Date end) {
    double ms = std::trunc((end - begin) * 1000.0);
    // Only NaN differs from itself. It has to be caught first, since it fails both range tests
    // below and its cast to an integer would be undefined.
    if (!(ms == ms))
        return 0;
    // Clamps before the cast, which is undefined for values out of range. The upper limit is
    // reached after about 24.8 days.
    if (ms >= 2147483647.0)
        return INT32_MAX;
    if (ms <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(ms);
}

void PerformanceListener::addLogFile() {
    if (logfileAdded_)
        return;
    try {
        auto client = MessagingClientLib::getInstance();
        if (!client)
            return;
        int32_t level =
            ZYRNumberUtil::getInt_n(client->getConfigProperty(MessagingClientLib::kServerTraceLevelProperty));
        if (level >= 3) {
            client->addTraceFileForUpload(platform::u16(platform::ApplicationHome::documents().string()),
                                          std::u16string(PerformanceAgent::kLogFileName));
            // Set only after the file was added. With no client, a level below 3 or an exception,
            // the next interaction start tries again.
            logfileAdded_ = true;
        }
    } catch (...) {
        // Measurement is optional: a log file that cannot be offered for upload is reported, and the work goes on.
        auto [name, reason] = platform::describeCurrentException();
        reportError(799, platform::format(u"PerformanceAgentServiceImpl: addLogfile Exception: %@", reason));
    }
}

void PerformanceListener::onStartInteraction() {
    addLogFile();
    auto& state = registrationState();
    // Held across the check, the registration and the setting of the flag, so that two
    // interactions starting at once cannot both register. The mutex is not recursive: nothing
    // reached from addRequestListener() on this thread may call requestListenerRegistered().
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.registered)
        return;
    try {
        auto client = MessagingClientLib::getInstance();
        if (!client)
            return;
        client->addRequestListener(ZYRPerformanceRequestListener::getInstance());
        // Reached only when the registration did not throw; otherwise the flag stays false and the
        // next start tries again.
        state.registered = true;
    } catch (...) {
        // Measurement is optional: a listener that cannot be registered is reported, and the work goes on.
        auto [name, reason] = platform::describeCurrentException();
        reportError(816,
                    platform::format(u"PerformanceAgentServiceImpl: startInteraction Exception: %@:%@", name, reason));
    }
}

bool PerformanceListener::requestListenerRegistered() {
    auto& state = registrationState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.registered;
}

// Clears the flag only; no listener is removed from the messaging client.
void PerformanceListener::resetRequestListenerForTesting() {
    auto& state = registrationState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.registered = false;
}

}  // namespace objectlayer
