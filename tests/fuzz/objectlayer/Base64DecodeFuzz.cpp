// Base64 text from outside (JSON binaries, credential headers): decoding either succeeds or throws the codec's own
// exception, and what it decodes re-encodes to text that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objectlayer/util/ZYRBase64Encoding.h"
#include "platform/text/Utf.h"

namespace {

void check(const std::u16string& text) {
    using objectlayer::ZYRBase64Encoding;
    try {
        const std::vector<uint8_t> bytes = ZYRBase64Encoding::decode(text);
        if (bytes.size() > text.size() / 4 * 3)
            std::abort();
        const std::u16string again = ZYRBase64Encoding::encode(bytes);
        if (ZYRBase64Encoding::decode(again) != bytes)
            std::abort();
    } catch (const objectlayer::ZYRBase64EncodingException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input as UTF-8 text, and its bytes taken pairwise as raw UTF-16 code units.
    check(platform::u16(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    check(units);
    return 0;
}
