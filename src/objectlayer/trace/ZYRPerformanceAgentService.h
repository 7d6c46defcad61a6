// The interfaces around the performance service.
//
// ZYRPerformanceAgentService: what an application calls around one user interaction; measurement is on between
// startInteraction() and stopInteraction().
// ZYRPerfAgentServiceListener: told when an interaction starts and stops (on the thread that starts or stops it).
#pragma once

#include <optional>
#include <string>

#include "objectlayer/util/ZYRBaseException.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRPerformanceAgentService {
  public:
    virtual ~ZYRPerformanceAgentService() = default;
    virtual void startInteraction(const std::optional<std::u16string>& name) = 0;
    virtual void stopInteraction() = 0;
};

class ZYRPerfAgentServiceListener {
  public:
    virtual ~ZYRPerfAgentServiceListener() = default;
    virtual void onStartInteraction() {}
    virtual void onStopInteraction() {}
};

// The exception the performance service raises for an interval started twice or stopped without a start; error
// code 0, its reason the message.
class ZYRPerferenceAgentServiceException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRPerferenceAgentServiceException, ZYRBaseException, perferenceAgentServiceException,
                                std::nullopt)
};

}  // namespace objectlayer
