#include "objectlayer/util/ZYRLocaleAdapter.h"

#include <unicode/uloc.h>

#include <algorithm>

#include "platform/text/Utf.h"

namespace objectlayer::detail {

bool isAvailableLocaleIdentifier(std::u16string_view localeId) {
    if (localeId.empty())
        return false;
    std::string id = platform::u8(localeId);
    std::replace(id.begin(), id.end(), '-', '_');
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        if (id == uloc_getAvailable(i))
            return true;
    }
    return false;
}

std::string currentLocaleIdentifier() {
    const char* id = uloc_getDefault();
    return id ? std::string(id) : std::string();
}

}  // namespace objectlayer::detail
