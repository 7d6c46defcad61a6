/*
 * Keeps the process-wide values from which transactions and steps take their ids and flags. The
 * trace level is the source of the flag bytes: they are worked out again at each TraceFlags call,
 * and the buffer just receives a copy.
 */
#include "objectlayer/trace/e2e/ZYRE2ETraceSettings.h"

#include "platform/core/Format.h"

namespace objectlayer {

ZYRE2ETraceSettings& ZYRE2ETraceSettings::sharedManager() {
    static ZYRE2ETraceSettings settings;
    return settings;
}

// Returns a copy, so the caller can read the bytes after the lock is released.
std::optional<ZYRE2ETraceSettings::Bytes> ZYRE2ETraceSettings::RootContext() const {
    platform::MutexLock lock(mutex_);
    return rootContext_;
}

void ZYRE2ETraceSettings::setRootContext(std::optional<Bytes> rootContext) {
    platform::MutexLock lock(mutex_);
    rootContext_ = std::move(rootContext);
}

std::optional<ZYRE2ETraceSettings::Bytes> ZYRE2ETraceSettings::TerminalId() const {
    platform::MutexLock lock(mutex_);
    return terminalId_;
}

void ZYRE2ETraceSettings::setTraceFlags(uint8_t high, uint8_t low) {
    platform::MutexLock lock(mutex_);
    traceFlags_ = {high, low};
}

std::array<uint8_t, 2> ZYRE2ETraceSettings::TraceFlags() {
    std::array<uint8_t, 2> flags;
    switch (TraceLevel()) {
        case 1:
            flags = {0x00, 0x00};
            break;
        case 3:
            flags = {0x0D, 0x9F};
            break;
        case 4:
            flags = {0x08, 0x00};
            break;
        default:  // 2 (medium) and anything unknown
            flags = {0x0A, 0x89};
    }
    // Locked just for the store; the level is an atomic and was read once, above.
    platform::MutexLock lock(mutex_);
    traceFlags_ = flags;
    return flags;
}

std::u16string ZYRE2ETraceSettings::TraceFlagsAsString() {
    auto flags = TraceFlags();
    // Two digits per byte keep leading zeros: level 3 gives "0d9f" and level 1 gives "0000".
    return platform::format(u"%02x%02x", flags[0], flags[1]);
}

}  // namespace objectlayer
