// ZYRErrorTraceService: where the utilities send the texts of errors they catch, so that those texts reach the
// call trace without the utilities linking it.
//
// The call trace registers its implementation with the service registry when it is first used; until then, and
// in programs without the call trace, the texts go to the leveled logger at level 2.
//
// Threads: implementations are called from any thread.
#pragma once

#include <string>

namespace objectlayer {

class ZYRErrorTraceService {
  public:
    virtual ~ZYRErrorTraceService() = default;
    // Records the text of a caught error. Must not throw.
    virtual void logError(const std::u16string& text) = 0;

    // Hands the text to the registered service, or to the leveled logger when none is registered. Never throws.
    static void report(const std::u16string& text);
};

}  // namespace objectlayer
