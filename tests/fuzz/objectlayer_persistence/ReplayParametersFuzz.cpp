// Replay parameters as the server returns them: any text either gives the replayed entity's plain members (no
// object or array among them) or is refused with a coded exception of the object layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace objectlayer;
    const std::u16string text = platform::u16(std::string_view(reinterpret_cast<const char*>(data), size));
    std::shared_ptr<ZYRJsonObject> values;
    try {
        values = ZYREntityDelegate::replayValues(text);
    } catch (const ZYRBaseException&) {
        return 0;
    }
    if (!values)
        std::abort();
    for (const auto& [name, value] : values->members()) {
        if (std::dynamic_pointer_cast<ZYRJsonObject>(value) || std::dynamic_pointer_cast<ZYRJsonArray>(value))
            std::abort();
    }
    return 0;
}
