/*
 * Decides whether a message is written and sends the finished line to standard error or to a
 * replacement sink. The threshold, the once flag, the sink and its mutex are function-local
 * statics created on first use, so logging does not depend on the order in which other static
 * objects are initialized. Level queries and changes pass through load() first, and write()
 * receives only messages that have already passed the threshold.
 */
#include "objectlayer/util/MBOLogger.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/Date.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/NumberParse.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

std::atomic<int32_t>& threshold() {
    static std::atomic<int32_t> value{4};
    return value;
}

std::once_flag& loadOnce() {
    static std::once_flag flag;
    return flag;
}

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const std::u16string&)>& sink() {
    static std::function<void(const std::u16string&)> s;
    return s;
}

// The system log of this platform: standard error, one write per line, with a time stamp and the process name.
void writeSystemLog(const std::u16string& line) {
    // The line is assembled before the single fwrite() because stdio locks the stream per call;
    // separate writes could interleave with those of other threads.
    const std::string text = systemLogPrefix() + platform::u8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string systemLogPrefix() {
    return platform::u8(platform::Date::now().description()) + " " + program_invocation_short_name + "[" +
           std::to_string(::getpid()) + "] ";
}

void MBOLogger::load() {
    // The callback must not reach load() again, as a nested call_once on the same flag would
    // deadlock. This is why the settings readers store into the threshold directly instead of
    // calling setLogLevel().
    std::call_once(loadOnce(), [] { setLogLeveLFromSettings(); });
}

void MBOLogger::setLogLevel(int32_t level) {
    // Loading has to come first: otherwise the next query would trigger the load and overwrite the
    // level set here with the user default.
    load();
    threshold().store(level, std::memory_order_relaxed);
}

int32_t MBOLogger::level() {
    load();
    return threshold().load(std::memory_order_relaxed);
}

bool MBOLogger::isEnabled(int32_t level) {
    const int32_t t = MBOLogger::level();
    // Threshold 3 lets levels 1 to 3 through. Zero needs its own test, since the comparison alone
    // would still pass a level of 0 or below.
    return t != 0 && level <= t;
}

std::optional<std::u16string> MBOLogger::levelString(int32_t level) {
    switch (level) {
        case 1:
            return u"FATAL";
        case 2:
            return u"ERROR";
        case 3:
            return u"WARN";
        case 4:
            return u"INFO";
        case 5:
            return u"DEBUG";
        default:
            return std::nullopt;
    }
}

void MBOLogger::setLogLeveLFromSettings() {
    setLogLeveLFromSettings(platform::UserDefaults::standard());
}

void MBOLogger::setLogLeveLFromSettings(const platform::UserDefaults& defaults) {
    const platform::ObjectPtr value = defaults.objectForKey(u"loggingKey");
    // dynamic_cast of a null pointer gives null, so a missing key fails both tests and the
    // threshold keeps its value.
    if (const auto* text = dynamic_cast<const platform::StringBox*>(value.get())) {
        threshold().store(platform::readInt32(text->value()), std::memory_order_relaxed);
    } else if (const auto* number = dynamic_cast<const platform::NumberBox*>(value.get())) {
        threshold().store(number->int32Value(), std::memory_order_relaxed);
    }
}

void MBOLogger::setSinkForTesting(std::function<void(const std::u16string& line)> newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(newSink);
}

void MBOLogger::write(int32_t level, const char* sourceFile, int32_t lineNumber, const std::u16string& message) {
    const char* path = sourceFile ? sourceFile : "";
    // The last slash ends the directory part: "src/util/a.cpp" gives "a.cpp", and a path without a
    // slash is used whole.
    const char* slash = std::strrchr(path, '/');
    const char* fileName = slash ? slash + 1 : path;
    const std::u16string line =
        platform::format(u"[%@] [%s:%d] %@", levelString(level), fileName, lineNumber, platform::redact(message));
    std::function<void(const std::u16string&)> testSink;
    {
        // The sink is copied under the lock and called outside it, so a sink that logs or replaces
        // itself does not deadlock. A call already under way may therefore still reach the
        // previous sink after a replacement.
        std::lock_guard<std::mutex> lock(sinkMutex());
        testSink = sink();
    }
    if (testSink) {
        testSink(line);
    } else {
        writeSystemLog(line);
    }
}

}  // namespace objectlayer
