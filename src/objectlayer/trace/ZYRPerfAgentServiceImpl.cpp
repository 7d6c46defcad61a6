#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"

#include <algorithm>

#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr const char16_t* kEndToEndService = u"EndToEnd";

}  // namespace

std::atomic<bool> ZYRPerfAgentServiceImpl::enabled_{false};

std::shared_ptr<ZYRPerfAgentServiceImpl> ZYRPerfAgentServiceImpl::getInstance() {
    static std::shared_ptr<ZYRPerfAgentServiceImpl> service =
        std::make_shared<ZYRPerfAgentServiceImpl>(kDefaultLogFileSizeKilobytes);
    return service;
}

ZYRPerfAgentServiceImpl::ZYRPerfAgentServiceImpl(int32_t logFileSizeKilobytes) {
    auto agent = PerformanceAgent::create();
    agent->writeToConsole(false);
    agent->writeToFile(true, logFileSizeKilobytes);
    platform::MutexLock lock(mutex_);
    delegate_ = std::move(agent);
}

bool ZYRPerfAgentServiceImpl::isEnabled() {
    return enabled_.load(std::memory_order_relaxed);
}

void ZYRPerfAgentServiceImpl::startInteraction(const std::optional<std::u16string>& name) {
    if (auto current = listener())
        current->onStartInteraction();
    enabled_.store(true, std::memory_order_relaxed);
    auto agent = delegate();
    agent->startInteractionStep(name);
    agent->startInterval(kEndToEndService);
}

void ZYRPerfAgentServiceImpl::stopInteraction() {
    if (auto current = listener())
        current->onStopInteraction();
    addCounterValues();
    auto agent = delegate();
    agent->stopInterval(kEndToEndService);
    agent->stopInteractionStep();
    enabled_.store(false, std::memory_order_relaxed);
}

std::u16string ZYRPerfAgentServiceImpl::intervalNameWithType(const std::u16string& name, const std::u16string& type) {
    return platform::format(u"%@_%@", name, type);
}

void ZYRPerfAgentServiceImpl::startInterval(const std::u16string& name, const std::u16string& type) {
    if (!isEnabled())
        return;
    platform::MutexLock lock(mutex_);
    bool started = std::any_of(started_.begin(), started_.end(), [&](const auto& e) { return e.first == name; });
    if (started) {
        throw ZYRPerferenceAgentServiceException(
            0, platform::format(u"Failed to start interval for %@.  An interval with the same is started.  Please "
                                u"stop that interval before starting this interval.",
                                name));
    }
    std::u16string composed = intervalNameWithType(name, type);
    started_.emplace_back(name, type);
    intervals_.push_back(composed);
    delegate_->startInterval(composed);
}

void ZYRPerfAgentServiceImpl::stopInterval(const std::u16string& name) {
    if (!isEnabled())
        return;
    platform::MutexLock lock(mutex_);
    auto it = std::find_if(started_.begin(), started_.end(), [&](const auto& e) { return e.first == name; });
    if (it == started_.end()) {
        throw ZYRPerferenceAgentServiceException(
            0, platform::format(u"Failed to stop interval for %@.  The interval is not started.", name));
    }
    delegate_->stopInterval(intervalNameWithType(name, it->second));
    started_.erase(it);
}

void ZYRPerfAgentServiceImpl::addCounterValues() {
    platform::MutexLock lock(mutex_);
    if (intervals_.empty())
        return;
    if (auto counter = delegate_->getInterval(kEndToEndService)) {
        int32_t sent = storeSumLocked(counter, u"sentBytes", std::nullopt);
        int32_t received = storeSumLocked(counter, u"receivedBytes", std::nullopt);
        storeSumLocked(counter, u"totalBytes",
                       static_cast<int32_t>(static_cast<uint32_t>(sent) + static_cast<uint32_t>(received)));
        storeSumLocked(counter, u"roundTrips", std::nullopt);
        storeSumLocked(counter, u"networkTime", std::nullopt);
    }
    intervals_.clear();
}

int32_t ZYRPerfAgentServiceImpl::setEnd2EndCounterVaule(const std::shared_ptr<PerformanceCounter>& counter,
                                                        const std::u16string& name) {
    platform::MutexLock lock(mutex_);
    return storeSumLocked(counter, name, std::nullopt);
}

int32_t ZYRPerfAgentServiceImpl::setEnd2EndCounterVaule(const std::shared_ptr<PerformanceCounter>& counter,
                                                        const std::u16string& name, int32_t value) {
    platform::MutexLock lock(mutex_);
    return storeSumLocked(counter, name, value);
}

int32_t ZYRPerfAgentServiceImpl::storeSumLocked(const std::shared_ptr<PerformanceCounter>& counter,
                                                const std::u16string& name, std::optional<int32_t> value) {
    if (!counter)
        return 0;
    auto own = counter->getCounterValue(name);
    if (own && !own->empty() && *own != u"0")
        return ZYRNumberUtil::getInt_s(own);
    // Sums wrap in 32 bits, as the figures are 32-bit counts.
    uint32_t sum = 0;
    for (const auto& composed : intervals_) {
        auto interval = delegate_->getInterval(composed);
        if (!interval)
            continue;
        if (!value)
            sum += static_cast<uint32_t>(ZYRNumberUtil::getInt_s(interval->getCounterValue(name)));
        // Removed once added, so a composed name listed twice counts its counter once.
        interval->removeCounterValue(name);
    }
    int32_t result = value ? *value : static_cast<int32_t>(sum);
    counter->setCounterValue(name, platform::format(u"%lu", result));
    return result;
}

void ZYRPerfAgentServiceImpl::resetLogFileSize(int32_t kilobytes) {
    delegate()->writeToFile(true, kilobytes);
}

std::shared_ptr<PerformanceAgent> ZYRPerfAgentServiceImpl::delegate() const {
    platform::MutexLock lock(mutex_);
    return delegate_;
}

void ZYRPerfAgentServiceImpl::setDelegate(std::shared_ptr<PerformanceAgent> agent) {
    platform::MutexLock lock(mutex_);
    if (agent)
        delegate_ = std::move(agent);
}

std::shared_ptr<ZYRPerfAgentServiceListener> ZYRPerfAgentServiceImpl::listener() const {
    platform::MutexLock lock(mutex_);
    return listener_;
}

void ZYRPerfAgentServiceImpl::setListener(std::shared_ptr<ZYRPerfAgentServiceListener> listener) {
    platform::MutexLock lock(mutex_);
    listener_ = std::move(listener);
}

std::vector<std::u16string> ZYRPerfAgentServiceImpl::intervals() const {
    platform::MutexLock lock(mutex_);
    return intervals_;
}

void ZYRPerfAgentServiceImpl::setIntervals(std::vector<std::u16string> intervals) {
    platform::MutexLock lock(mutex_);
    intervals_ = std::move(intervals);
}

std::optional<std::u16string> ZYRPerfAgentServiceImpl::startedType(const std::u16string& name) const {
    platform::MutexLock lock(mutex_);
    for (const auto& [key, type] : started_) {
        if (key == name)
            return type;
    }
    return std::nullopt;
}

void ZYRPerfAgentServiceImpl::resetForTesting() {
    enabled_.store(false, std::memory_order_relaxed);
    auto agent = PerformanceAgent::create();
    agent->writeToFile(true, kDefaultLogFileSizeKilobytes);
    platform::MutexLock lock(mutex_);
    delegate_ = std::move(agent);
    listener_.reset();
    intervals_.clear();
    started_.clear();
}

}  // namespace objectlayer
