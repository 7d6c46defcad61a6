// Entry texts read back from the application log's key store: a split either fails or gives parts that format
// back to the same head.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messaging/device/AppLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entry = CAppLog::SplitEntry(text);
    if (!entry)
        return 0;
    const std::string again = CAppLog::FormatEntry(entry->kind, entry->time, entry->code, nullptr);
    if (text.compare(0, 3, again, 0, 3) != 0)
        std::abort();
    return 0;
}
