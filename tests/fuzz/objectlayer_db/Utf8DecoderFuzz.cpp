// The large-string stream's UTF-8 decoder over arbitrary stored bytes: it never reads past the input, and text it
// accepts whole (without surrogate codes) is what the platform's conversion makes of the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objectlayer/db/zyr_qk_db_Utf8Decoder.h"
#include "platform/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace d = objectlayer::utf8_decoder;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : d::kEndMarker; };
    std::u16string text;
    bool whole = true;
    bool surrogate = false;
    while (at < size) {
        const size_t before = at;
        const int32_t code = d::decode(next);
        if (at <= before || at > size + 1)
            std::abort();  // every call takes at least one byte and stops at the end marker
        if (code < 0) {
            whole = false;
            break;
        }
        if (code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF)
            std::abort();
        if (code >= 0xD800 && code <= 0xDFFF)
            surrogate = true;
        d::appendUtf16(text, code);
    }
    if (whole && !surrogate && at == size) {
        const auto converted =
            platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!converted || *converted != text)
            std::abort();
    }
    return 0;
}
