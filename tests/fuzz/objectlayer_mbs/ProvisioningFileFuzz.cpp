// The provisioning file's text: entry cutting, key matching, UTF-8 checks, and the verification key's letter form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "objectlayer/mbs/frontend/ZYRProvisioningData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using objectlayer::ZYRProvisioningData;
    const auto length = static_cast<int32_t>(size);
    (void)ZYRProvisioningData::hasUTF8BOM(data, length);
    (void)ZYRProvisioningData::hasOtherUTFBOM(data, length);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : ZYRProvisioningData::parseText(text))
        if (value && key == "serververificationkey=")
            (void)ZYRProvisioningData::verificationKeyLetters(*value);
    return 0;
}
