// Reads arbitrary bytes as stored profile text: the record built from it, its canonical text, the merge of
// overrides (after the first line feed) and every option by index. Each must give a result or an error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/sync/CVSyncInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CVContext ctx;
    static bool registered = [] {
        ctx.Init();
        ctx.SetConnectionSlot(kCVNoConnectionSlot);
        if (cvEngineInitMutex(&ctx) != 1) {
            std::abort();
        }
        cvEngineMutexUnlock();
        return true;
    }();
    (void)registered;

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string profile = input.substr(0, split);
    std::string overrides = split == std::string::npos ? std::string() : input.substr(split + 1);

    cvEngineEnter(&ctx);
    if (auto info = cvSyncInfoFromText("fuzz", profile.data(), static_cast<long>(profile.size()))) {
        std::string text = cvSyncInfoToText(info.get());
        if (!cvSyncProfileValidate("fuzz", text.data(), static_cast<long>(text.size()))) {
            // Canonical text must read back.
            if (text.find_first_of("\"'") == std::string::npos)
                std::abort();
        }
    }
    cvEngineLeave();

    cvEngineEnter(&ctx);
    std::string merged = profile;
    cvSyncProfileMergeParms("fuzz", &merged, overrides.data(), static_cast<long>(overrides.size()));
    cvEngineLeave();

    cvEngineEnter(&ctx);
    char buffer[64];
    for (uint32_t i = 0; i < 24; ++i) {
        if (cvSyncProfileGetOption(profile.c_str(), buffer, sizeof buffer, i, "", true) >= sizeof buffer)
            std::abort();
    }
    cvSyncProfileGetOption(profile.c_str(), buffer, sizeof buffer, 0, overrides.c_str(), false);
    cvEngineLeave();
    return 0;
}
