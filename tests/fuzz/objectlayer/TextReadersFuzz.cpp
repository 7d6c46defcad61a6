// Texts read back from storage and servers: the number, date and base-16 readers and the pattern match must never
// crash, and every date they accept is written and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objectlayer/util/ZYRBinaryUtil.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/text/Utf.h"

namespace {

using namespace objectlayer;

template <typename Util>
void roundTrip(const std::optional<platform::Date>& read,
               std::optional<platform::Date> (*reader)(const std::optional<std::u16string>&)) {
    if (!read)
        return;
    const std::u16string text = Util::toString(*read);
    const auto again = reader(text);
    if (!again || Util::toString(*again) != text)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = platform::u16(std::string_view(reinterpret_cast<const char*>(data), size));

    ZYRNumberUtil::getInt_s(text);
    ZYRNumberUtil::getLong_s(text);
    ZYRNumberUtil::getByte_s(text);
    ZYRNumberUtil::getNullableInt_s(text);
    ZYRNumberUtil::getFloat_s(text);
    ZYRNumberUtil::getDouble_s(text);
    if (auto d = ZYRNumberUtil::getDecimal_s(text))
        ZYRStringUtil::toString_decimal(*d);
    ZYRBooleanUtil::getNullableBoolean_s(text);
    ZYRBinaryUtil::fromStringBase16(text);
    ZYRStringUtil::getNullableChar_s(text);

    roundTrip<ZYRDateUtil>(ZYRDateUtil::getDate_s(text), &ZYRDateUtil::getDate_s);
    roundTrip<ZYRTimeUtil>(ZYRTimeUtil::getTime_s(text), &ZYRTimeUtil::getTime_s);
    roundTrip<ZYRDateTimeUtil>(ZYRDateTimeUtil::getDateTime_s(text), &ZYRDateTimeUtil::getDateTime_s);

    // The first line is a LIKE pattern for the rest.
    const std::size_t newline = text.find(u'\n');
    if (newline != std::u16string::npos) {
        ZYRStringUtil::like(std::u16string_view(text).substr(newline + 1),
                            std::u16string_view(text).substr(0, newline));
    }
    return 0;
}
