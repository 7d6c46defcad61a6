// Stream-parameter texts as the server pushes them: splitting off the URL suffix and appending a parameter must
// take any text, and the item finder must agree with the pattern it stands for on texts short enough for the
// reference matcher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRStreamParamItems.h"
#include "platform/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = platform::u16(bytes);

    auto profile = objectlayer::ZYRConnectionProfile::getInstance();
    profile->setNetworkStreamParams(text);
    profile->appendStreamParams(text, u"trusted_certificates");
    (void)profile->getNetworkStreamParams();

    if (size <= 256) {
        const std::string utf8 = platform::u8(text);
        const std::regex pattern("k=(\"?)([^=]*)\\1;", std::regex::ECMAScript | std::regex::icase);
        const auto match = objectlayer::stream_params::findItem(text, u"k");
        std::smatch first;
        const bool found = std::regex_search(utf8, first, pattern);
        if (found != match.found || (found && platform::u16(first[2].str()) != match.value) ||
            platform::u16(std::regex_replace(utf8, pattern, "")) != match.remainder)
            std::abort();
    }
    return 0;
}
