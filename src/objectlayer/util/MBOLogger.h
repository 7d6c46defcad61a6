// MBOLogger: the leveled diagnostic log of the object layer and the application.
//
// Levels, most severe first: 1 "FATAL", 2 "ERROR", 3 "WARN", 4 "INFO", 5 "DEBUG". One process-wide threshold
// decides what is written: a message is written when the threshold is not 0 and its level is at most the
// threshold. The threshold is 4 until changed; the first use of the logger reads the user default "loggingKey"
// (a number, or a text read as a leading integer, so a text that is not a number gives 0).
//
// A message is written, its secrets masked by platform::redact(), as "[LEVEL] [file.cpp:42] text" in one call of
// the system log (standard error here, which adds a time stamp and the process name in front), so concurrent lines
// stay whole.
//
//     MBO_LOG(2, u"fail to getConfigProperty %@: %@ ", name, error);
//
// Threads: any thread may log or change the threshold at any time; the threshold is one atomic word, read without
// ordering guarantees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Format.h"

namespace platform {
class UserDefaults;
}

namespace objectlayer {

// What starts each line of the system log (standard error): the time in UTC as the log writes it, the program's
// name and its process id. Every writer of that log starts its lines so, so that their times compare.
std::string systemLogPrefix();

class MBOLogger {
  public:
    // Writes one line when the level passes the threshold; the format is not evaluated otherwise. The format is
    // the program's own text (platform::format directives); outside text goes in as a "%@" argument.
    template <typename... Args>
    static void withLevel(int32_t level, const char* sourceFile, int32_t lineNumber, std::u16string_view format,
                          const Args&... args) {
        if (!isEnabled(level))
            return;
        write(level, sourceFile, lineNumber, platform::format(format, args...));
    }

    static void setLogLevel(int32_t level);
    static int32_t level();
    // "FATAL" ... "DEBUG" for 1..5, nullopt for any other value.
    static std::optional<std::u16string> levelString(int32_t level);
    // When the user defaults hold a text or a number under "loggingKey", sets the threshold to it read as an
    // integer; otherwise leaves the threshold unchanged. The first form reads UserDefaults::standard().
    static void setLogLeveLFromSettings();
    static void setLogLeveLFromSettings(const platform::UserDefaults& defaults);
    // Runs setLogLeveLFromSettings once per process; every other operation calls it before its first use.
    static void load();

    // Whether a message of the level would be written now.
    static bool isEnabled(int32_t level);

    // Replaces the system log with a sink that receives each line (without the system log's prefix); an empty
    // function restores the system log. For tests.
    static void setSinkForTesting(std::function<void(const std::u16string& line)> sink);

  private:
    static void write(int32_t level, const char* sourceFile, int32_t lineNumber, const std::u16string& message);
};

}  // namespace objectlayer

// Logs with the caller's source file and line.
#define MBO_LOG(level, format, ...) \
    ::objectlayer::MBOLogger::withLevel((level), __FILE__, __LINE__, (format)__VA_OPT__(, ) __VA_ARGS__)
