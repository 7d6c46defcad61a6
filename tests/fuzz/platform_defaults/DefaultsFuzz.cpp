// Reads arbitrary bytes as a stored defaults file. Whatever was readable must survive a write and a second read
// unchanged: the reader keeps every value it accepted and the writer stores exactly those.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/defaults/DefaultsCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace codec = platform::defaults_codec;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    platform::DictionaryBox first;
    codec::decodeDocument(text, first);

    const std::string written = codec::encodeDocument(first);
    platform::DictionaryBox second;
    if (!codec::decodeDocument(written, second).empty() || !first.isEqual(second)) {
        std::abort();
    }

    // The settings bundle is written by people in plain JSON: any parsable document must read without a fault.
    auto plain = codec::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!plain.is_discarded()) {
        codec::decodePlain(plain);
    }
    return 0;
}
