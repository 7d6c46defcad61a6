#include "objectlayer/trace/ZYRSystemLog.h"

#include <cstdio>
#include <mutex>

#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"
#include "objectlayer/util/MBOLogger.h"

namespace objectlayer {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::u16string&)>& sink() {
    static std::function<void(const std::u16string&)> current;
    return current;
}

}  // namespace

void ZYRSystemLog::write(std::u16string_view line) {
    std::function<void(const std::u16string&)> testSink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        testSink = sink();
    }
    const std::u16string redacted = platform::redact(line);
    if (testSink) {
        testSink(redacted);
        return;
    }
    // The application log's own stamp: the device's zone would put these lines an hour or more away from its.
    std::string text = systemLogPrefix();
    text += platform::u8(redacted);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ZYRSystemLog::setSinkForTesting(std::function<void(const std::u16string& line)> newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(newSink);
}

}  // namespace objectlayer
