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
#include "objectlayer/db/sync/ZYRSyncStreamParameters.h"
#include "platform/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = platform::u16(bytes);

    auto profile = objectlayer::ZYRConnectionProfile::getInstance();
    profile->setNetworkStreamParams(text);
    profile->appendStreamParams(text, u"trusted_certificates");
    (void)profile->getNetworkStreamParams();
    // The synchronisation's text built from it, and its masked trace form.
    objectlayer::sync_stream::StreamParameterInputs inputs;
    inputs.serverName = text;
    inputs.port = 1;
    const auto built = objectlayer::sync_stream::buildStreamParameters(*profile, inputs);
    (void)objectlayer::sync_stream::maskedStreamParameters(built.text);
    (void)objectlayer::sync_stream::maskedStreamParameters(text);

    if (size <= 256) {
        const std::string utf8 = platform::u8(text);
        const std::regex pattern("k=(\"?)([^=]*)\\1;", std::regex::ECMAScript | std::regex::icase);
        const auto match = objectlayer::stream_params::findItem(text, u"k");
        std::smatch first;
        const bool found = std::regex_search(utf8, first, pattern);
        if (found != match.found || (found && platform::u16(first[2].str()) != match.value) ||
            platform::u16(std::regex_replace(utf8, pattern, "")) != match.remainder)
            std::abort();
        // Every item of the name, in order, as the pattern's matches give them.
        const auto all = objectlayer::stream_params::findAllItems(text, u"k");
        size_t n = 0;
        for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), pattern); it != std::sregex_iterator(); ++it, ++n) {
            if (n >= all.values.size() || platform::u16((*it)[2].str()) != all.values[n])
                std::abort();
        }
        if (n != all.values.size() || all.remainder != match.remainder)
            std::abort();
    }
    return 0;
}
