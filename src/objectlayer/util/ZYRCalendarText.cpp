/*
 * Keeps one GMT formatter per date pattern and tries patterns in turn to read a text. The cache
 * lives for the whole process and never drops an entry, so patterns should come from a small fixed
 * set.
 */
#include "objectlayer/util/ZYRCalendarText.h"

#include <map>
#include <mutex>

#include "platform/core/Exception.h"

namespace objectlayer::detail {

const platform::DateFormatter& gmtFormatter(std::u16string_view pattern) {
    static std::mutex mutex;
    // The transparent comparator lets find() take the string_view without building a string.
    static std::map<std::u16string, platform::DateFormatter, std::less<>> formatters;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = formatters.find(pattern);
    if (it == formatters.end()) {
        // Creation happens under the lock, so a pattern is not built twice; a rejected pattern
        // throws before anything is cached.
        auto made = platform::DateFormatter::create(pattern, platform::TimeZone::gmt());
        if (!made)
            platform::throwInvalidArgument(u"invalid date pattern " + std::u16string(pattern));
        it = formatters.emplace(std::u16string(pattern), std::move(*made)).first;
    }
    // Map nodes are stable: the reference stays valid after the lock is released.
    return it->second;
}

std::optional<platform::Date> readWithPatterns(std::u16string_view text,
                                               std::initializer_list<std::u16string_view> patterns) {
    // Order matters when several patterns could read the same text, as the first success ends the
    // search. An invalid pattern throws instead of being skipped.
    for (std::u16string_view pattern : patterns) {
        if (auto date = gmtFormatter(pattern).parse(text))
            return date;
    }
    return std::nullopt;
}

void throwNullArgument(std::u16string_view reason) {
    platform::throwNullArgument(std::u16string(reason));
}

}  // namespace objectlayer::detail
