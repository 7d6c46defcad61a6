// ZYRSystemLog: the stand-in for the device's system log (the console), used by the performance agent and the
// end-to-end trace for their diagnostic lines. Lines go to standard error, one write per line, with a time stamp.
// Every line is redacted first (platform::redact()), so no secret reaches the console, whoever writes it.
//
// Threads: any thread may write at any time; lines stay whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Format.h"

namespace objectlayer {

class ZYRSystemLog {
  public:
    // Writes one line, redacted (a line feed is added).
    static void write(std::u16string_view line);

    // The format is the program's own text; outside text goes in as a "%@" argument.
    template <typename... Args>
    static void log(std::u16string_view format, const Args&... args) {
        write(platform::format(format, args...));
    }

    // Replaces standard error with a sink that receives each redacted line; an empty function restores it. For tests.
    static void setSinkForTesting(std::function<void(const std::u16string& line)> sink);
};

}  // namespace objectlayer
