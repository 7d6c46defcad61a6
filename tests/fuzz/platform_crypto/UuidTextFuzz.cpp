// UUID texts, as rows, servers and stored settings give them, through both readers: the platform's and the
// engine's uniqueidentifier conversion. Whatever one reads, both must read alike and must write back to
// the 36-character form that reads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVUuid.h"
#include "platform/crypto/Uuid.h"

namespace {

constexpr size_t kMaxText = 200;

struct Engine {
    CVContext ctx{};
    Engine() {
        ctx.Init();
        ctx.SetConnectionSlot(kCVNoConnectionSlot);
        if (!cvEngineInitMutex(&ctx))
            std::abort();
        cvEngineMutexUnlock();
    }
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxText)
        return 0;
    static Engine engine;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto platformUuid = platform::crypto::uuidFromString(text);
    if (platformUuid) {
        const std::string written = platform::crypto::uuidToString(*platformUuid);
        check(written.size() == 36);
        check(platform::crypto::uuidFromString(written) == platformUuid);
    }

    uint8_t counted[2 + kMaxText] = {};
    counted[0] = static_cast<uint8_t>(size & 0xFF);
    counted[1] = static_cast<uint8_t>(size >> 8);
    if (size > 0)
        std::memcpy(counted + 2, data, size);
    uint8_t value[2 + 16] = {};
    cvEngineEnter(&engine.ctx);
    const bool engineRead = cvUuidFromText(sizeof value - 2, value, counted) == 0;
    if (engineRead) {
        uint8_t back[2 + 40] = {};
        check(cvUuidToText(sizeof back - 2, back, value) == 0);
        uint8_t again[2 + 16] = {};
        check(cvUuidFromText(sizeof again - 2, again, back) == 0 && std::memcmp(again, value, sizeof value) == 0);
        if (platformUuid)
            check(std::memcmp(value + 2, platformUuid->data(), 16) == 0);
    }
    cvErrorFlushPending();
    cvEngineLeave();
    return 0;
}
