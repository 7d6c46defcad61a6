#include "messaging/common/DeprecatedScripts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "messaging/common/MessagingLog.h"

namespace {

constexpr UI32 kLogLevelState = 1;  // the messaging log's level for state changes
constexpr std::string_view kReference = "\"/zyr.amp";

constexpr const char* kDeprecatedScripts[] = {
    "api.js",   "camera.js", "certificate.js", "custom.js", "externalresource.js", "zyrstorage.js", "timezone.js",
    "utils.js", "zyr0.js",   "zyr1.js",        "zyr2.js",
};

struct BaseSlot {
    std::mutex mutex;
    std::string base = kDefaultLoopbackWebServerBase;  // under mutex
};

BaseSlot& baseSlot() {
    static BaseSlot slot;
    return slot;
}

void logLine(const char* format, auto... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    (void)QdLog(line, kLogLevelState);
}

}  // namespace

void SetLoopbackWebServerBase(const char* base) {
    std::lock_guard<std::mutex> guard(baseSlot().mutex);
    baseSlot().base = base != nullptr && *base != '\0' ? base : kDefaultLoopbackWebServerBase;
}

std::string LoopbackWebServerBase() {
    std::lock_guard<std::mutex> guard(baseSlot().mutex);
    return baseSlot().base;
}

bool isDeprecatedJSFile(const char* name) {
    if (name == nullptr)
        return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".js") == std::string::npos)
        return false;
    for (const char* script : kDeprecatedScripts) {
        if (lower == script) {
            logLine("isDeprecatedJSFile: matched %s", lower.c_str());
            return true;
        }
    }
    return false;
}

bool isDeprecatedJSFile(const qd::CqdString& name) {
    return isDeprecatedJSFile(name.c_str());
}

bool replaceDeprecatedJS(const char* data, UI32* length, std::vector<char>& result) {
    if (data == nullptr || length == nullptr)
        return false;
    const std::string_view text(data, *length);
    const std::string base = LoopbackWebServerBase();
    size_t matches = 0;
    for (size_t at = text.find(kReference); at != std::string_view::npos; at = text.find(kReference, at + 1))
        ++matches;
    if (matches == 0)
        return false;
    const size_t newLength = text.size() + matches * base.size();
    if (newLength > UINT32_MAX)
        return false;
    std::vector<char> out;
    try {
        out.reserve(newLength + 1);
    } catch (const std::bad_alloc&) {
        (void)QdLog("replaceDeprecatedJS: malloc failed", kLogLevelState);
        return false;
    }
    size_t from = 0;
    for (size_t at = text.find(kReference); at != std::string_view::npos; at = text.find(kReference, at + 1)) {
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                   text.begin() + static_cast<std::ptrdiff_t>(at) + 1);  // up to and with the quote
        out.insert(out.end(), base.begin(), base.end());
        from = at + 1;
    }
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
    out.push_back('\0');
    logLine("replaceDeprecatedJS: %d replacements; length before: %u, after: %u", static_cast<int>(matches),
            static_cast<unsigned>(*length), static_cast<unsigned>(newLength));
    result = std::move(out);
    *length = static_cast<UI32>(newLength);
    return true;
}
