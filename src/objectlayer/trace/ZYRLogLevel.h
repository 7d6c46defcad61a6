// ZYRLogLevel: the levels of the package log records, least severe first, with their names.
//
//   TRACE 1 "trace", Debug 2 "debug", INFO 3 "info", WARN 4 "warn", ERROR 5 "error", FATAL 6 "fatal"
//
// This scale runs the other way from MBOLogger's console levels (1 is FATAL there).
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace objectlayer {

class ZYRLogLevel {
  public:
    static constexpr int32_t TRACE() { return 1; }
    static constexpr int32_t Debug() { return 2; }
    static constexpr int32_t INFO() { return 3; }
    static constexpr int32_t WARN() { return 4; }
    static constexpr int32_t ERROR() { return 5; }
    static constexpr int32_t FATAL() { return 6; }

    // The level whose name equals the text ignoring case. Any other text, and an absent one, throws
    // ZYRAssertionFailedException with code 21999 and no message.
    static int32_t fromString(const std::optional<std::u16string>& name);
    // The name of 1..6; any other value throws ZYRAssertionFailedException with code 21999.
    static std::u16string toString(int32_t level);
    // 0 when a == b, 1 when a > b, -1 when a < b.
    static int32_t compareLevels(int32_t a, int32_t b) { return a == b ? 0 : (a > b ? 1 : -1); }
};

}  // namespace objectlayer
