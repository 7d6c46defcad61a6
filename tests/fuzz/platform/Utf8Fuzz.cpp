// Properties of the UTF-8 reader on arbitrary bytes:
//  - valid input round-trips byte for byte, and isValidUtf8 agrees with utf8ToUtf16;
//  - decoding into a buffer of exactly the input's length agrees with decoding into a string;
//  - validity and the lossy replacement agree with ICU's own converter;
//  - the same bytes read as UTF-16 code units round-trip through UTF-8 whenever they hold no unpaired surrogate.
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/Utf.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::u16string icuLossy(std::string_view bytes, bool& valid) {
    valid = false;
    if (bytes.size() > 1u << 20)
        return {};
    std::u16string out(bytes.size() + 1, u'\0');
    int32_t length = 0, substitutions = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, &substitutions, &status);
    check(U_SUCCESS(status));
    out.resize(static_cast<std::size_t>(length));
    valid = substitutions == 0;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    auto wide = platform::utf8ToUtf16(bytes);
    check(wide.has_value() == platform::isValidUtf8(bytes));
    if (wide) {
        auto back = platform::utf16ToUtf8(*wide);
        check(back.has_value() && *back == bytes);
    }
    // Exactly the room the contract asks for, so that a write past it is caught.
    auto buffer = std::make_unique<char16_t[]>(size);
    auto written = platform::utf8ToUtf16(bytes, buffer.get());
    check(written.has_value() == wide.has_value());
    if (written)
        check(std::u16string_view(buffer.get(), *written) == *wide);
    bool icuValid;
    std::u16string icu = icuLossy(bytes, icuValid);
    check(icuValid == wide.has_value());
    check(icu == platform::u16(bytes));

    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    auto narrow = platform::utf16ToUtf8(units);
    if (narrow) {
        auto again = platform::utf8ToUtf16(*narrow);
        check(again.has_value() && *again == units);
    }
    auto lossy = platform::utf8ToUtf16(platform::u8(units));
    check(lossy.has_value());  // the lossy encoder always produces valid UTF-8
    return 0;
}
