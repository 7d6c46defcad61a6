// Server messages and stored entity JSON: the reader must either build a tree or throw ZYRJsonException, and every
// tree it builds writes a text that reads back to the same text. The first byte picks how the rest is taken: as
// UTF-8 (the messaging boundary) or as raw UTF-16 code units (lone surrogates and C1 controls included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonReader.h"

namespace {

using namespace objectlayer;

platform::ObjectPtr readOrNull(std::u16string_view text, bool& ok) {
    try {
        ok = true;
        return ZYRJsonReader::read(text);
    } catch (const ZYRJsonException&) {
        ok = false;
        return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u16string text;
    if (data[0] & 1) {
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(rest[i]) | (static_cast<uint8_t>(rest[i + 1]) << 8));
    } else {
        try {
            ZYRJsonReader::readUtf8(rest);
        } catch (const ZYRJsonException&) {
        }
        text.assign(data + 1, data + size);  // bytes as Latin-1 code units
    }

    bool ok = false;
    const platform::ObjectPtr value = readOrNull(text, ok);
    if (!ok)
        return 0;
    const std::u16string written = ZYRJsonWriter::write(value);
    bool again = false;
    const platform::ObjectPtr reread = readOrNull(written, again);
    if (!again || ZYRJsonWriter::write(reread) != written)
        std::abort();
    return 0;
}
