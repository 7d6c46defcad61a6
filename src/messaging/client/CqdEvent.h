// qd::CqdEvent: the messaging layer's wait-and-wake event over the platform's event. A manual-reset event stays
// signalled until Reset; an auto-reset event wakes one thread waiting at the moment of Set, and a Set with nobody
// waiting is lost (callers re-check their own state after every wake-up).
#pragma once

#include "platform/dispatch/Event.h"

namespace qd {

class CqdEvent {
  public:
    enum eWaitResults { eSignalled = 0, eTimedOut = 1 };
    static constexpr long kInfinite = -3;  // Wait without a time limit

    CqdEvent(bool manualReset, bool initiallySignalled);
    virtual ~CqdEvent() = default;
    CqdEvent(const CqdEvent&) = delete;
    CqdEvent& operator=(const CqdEvent&) = delete;

    // `milliseconds`, or kInfinite; any other negative limit only tests.
    virtual eWaitResults Wait(long milliseconds);
    virtual eWaitResults Wait() { return Wait(kInfinite); }
    virtual void Set();
    // Manual reset only; on an auto-reset event it is a programming error and changes nothing.
    virtual void Reset();

  private:
    bool manualReset_ = false;
    platform::Event event_;
};

}  // namespace qd
