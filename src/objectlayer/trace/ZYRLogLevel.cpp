#include "objectlayer/trace/ZYRLogLevel.h"

#include <array>
#include <string_view>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/TextOps.h"

namespace objectlayer {

namespace {

constexpr std::array<std::u16string_view, 6> kNames = {u"trace", u"debug", u"info", u"warn", u"error", u"fatal"};

[[noreturn]] void assertionFailed() {
    throw ZYRAssertionFailedException::assertionFailedExceptionWithErrorCode(21999);
}

}  // namespace

int32_t ZYRLogLevel::fromString(const std::optional<std::u16string>& name) {
    if (name) {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (platform::equalsIgnoringCase(*name, kNames[i]))
                return static_cast<int32_t>(i + 1);
        }
    }
    assertionFailed();
}

std::u16string ZYRLogLevel::toString(int32_t level) {
    if (level < TRACE() || level > FATAL())
        assertionFailed();
    return std::u16string(kNames[static_cast<std::size_t>(level - 1)]);
}

}  // namespace objectlayer
