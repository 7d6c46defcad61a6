// ZYRE2ETraceSettings: the process's end-to-end trace settings: the step and request counters that number the
// document's steps and requests, the passport trace level (1 low, 2 medium, 3 high, 4 none) for new requests, the
// current transaction's root context id and the two trace-flag bytes.
//
// Threads: every field is read and written atomically on its own; incrementing and reading a counter are separate
// operations, so steps and requests are numbered uniquely only when one thread creates them at a time (the
// controller serialises its creations).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRE2ETraceSettings {
  public:
    using Bytes = std::vector<uint8_t>;

    // The process's settings, created on first use.
    static ZYRE2ETraceSettings& sharedManager();

    void incrementStep() { stepCount_.fetch_add(1); }
    void incrementRequest() { requestCount_.fetch_add(1); }
    void resetStep() { stepCount_.store(0); }
    void resetRequest() { requestCount_.store(0); }
    uint32_t StepCount() const { return stepCount_.load(); }
    uint32_t RequestCount() const { return requestCount_.load(); }

    int32_t TraceLevel() const { return traceLevel_.load(); }
    void setTraceLevel(int32_t level) { traceLevel_.store(level); }

    std::optional<Bytes> RootContext() const;
    void setRootContext(std::optional<Bytes> rootContext);
    // Never set in this system.
    std::optional<Bytes> TerminalId() const;

    // Writes the trace-flags buffer (high byte first); the next TraceFlags() overwrites it.
    void setTraceFlags(uint8_t high, uint8_t low);
    // The two trace-flag bytes of the current trace level, high byte first (low 00 00, medium 0A 89, high 0D 9F,
    // none 08 00, any other level 0A 89); also stored in the trace-flags buffer.
    std::array<uint8_t, 2> TraceFlags();
    // The lower-case hex form of TraceFlags() ("0a89").
    std::u16string TraceFlagsAsString();

  private:
    ZYRE2ETraceSettings() = default;

    std::atomic<uint32_t> stepCount_{0};
    std::atomic<uint32_t> requestCount_{0};
    std::atomic<int32_t> traceLevel_{0};
    mutable platform::Mutex mutex_;
    std::optional<Bytes> rootContext_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<Bytes> terminalId_ KOLVAET_GUARDED_BY(mutex_);
    std::array<uint8_t, 2> traceFlags_ KOLVAET_GUARDED_BY(mutex_) = {0, 0};
};

}  // namespace objectlayer
