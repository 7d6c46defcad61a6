// End-to-end trace time stamps as passports and stored trace documents carry them ("dd.MM.yyyy
// HH:mm:ss.SSS ZZZZ"): any text must be read or refused, never end the process; a time stamp that reads
// must write back to a text that reads to the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "objectlayer/trace/e2e/ZYRE2ETraceSupport.h"
#include "platform/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = platform::u16(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto date = objectlayer::ZYRE2ETimestamp::datefromString(text);
    if (!date)
        return 0;
    const std::u16string written = objectlayer::ZYRE2ETimestamp::stringTimestampFromDate(*date);
    const auto again = objectlayer::ZYRE2ETimestamp::datefromString(written);
    // Milliseconds are what the text keeps.
    if (!again || objectlayer::ZYRE2ETimestamp::stringTimestampFromDate(*again) != written)
        std::abort();
    return 0;
}
