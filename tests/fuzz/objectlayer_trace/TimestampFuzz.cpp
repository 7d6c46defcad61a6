// End-to-end trace time stamps as passports and stored trace documents carry them ("dd.MM.yyyy
// HH:mm:ss.SSS ZZZZ"): any text must be read or refused, never end the process; a time stamp from 1900 on
// that reads must write back to a text that reads to the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "objectlayer/trace/e2e/ZYRE2ETraceSupport.h"
#include "platform/text/Utf.h"

namespace {

constexpr double kFrom1900 = -3187296000.0;     // 1900-01-01 00:00:00 GMT in seconds since 2001-01-01
constexpr double kBefore10000 = 252423993600.0;  // 10000-01-01 00:00:00 GMT: "yyyy" holds four digits

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = platform::u16(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto date = objectlayer::ZYRE2ETimestamp::datefromString(text);
    // Before standard time, zones were offset by seconds the text's "GMT+hh:mm" cannot show, and "yyyy" holds
    // four digits, so only time stamps from 1900 to 9999 must round-trip.
    if (!date || date->timeIntervalSinceReferenceDate() < kFrom1900 ||
        date->timeIntervalSinceReferenceDate() >= kBefore10000)
        return 0;
    const std::u16string written = objectlayer::ZYRE2ETimestamp::stringTimestampFromDate(*date);
    const auto again = objectlayer::ZYRE2ETimestamp::datefromString(written);
    // Milliseconds are what the text keeps.
    if (!again || objectlayer::ZYRE2ETimestamp::stringTimestampFromDate(*again) != written)
        std::abort();
    return 0;
}
