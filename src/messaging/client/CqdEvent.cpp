#include "messaging/client/CqdEvent.h"

#include "messaging/common/Assert.h"

namespace qd {

CqdEvent::CqdEvent(bool manualReset, bool initiallySignalled)
    : manualReset_(manualReset),
      event_(manualReset ? platform::EventReset::Manual : platform::EventReset::AutoPulse,
             manualReset && initiallySignalled) {}

CqdEvent::eWaitResults CqdEvent::Wait(long milliseconds) {
    if (milliseconds == kInfinite) {
        event_.wait();
        return eSignalled;
    }
    constexpr double kMillisPerSecond = 1000.0;
    return event_.waitFor(platform::Interval(static_cast<double>(milliseconds) / kMillisPerSecond)) ? eSignalled
                                                                                                      : eTimedOut;
}

void CqdEvent::Set() {
    event_.set();
}

void CqdEvent::Reset() {
    if (!manualReset_) {
        QDAssertFunc(false);
        return;
    }
    event_.reset();
}

}  // namespace qd
