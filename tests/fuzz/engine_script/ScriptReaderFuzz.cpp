// Splits arbitrary bytes as a script. The first byte sets how many bytes each read hands over, so that
// lines, "go" separators and comments fall across the buffer's growth at every position. Each statement
// must be a NUL-terminated text inside the buffer; the reader must end with null and stay there.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/script/CVScriptReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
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

    size_t chunk = data[0] % 17;
    const char* text = reinterpret_cast<const char*>(data + 1);
    cvEngineEnter(&ctx);
    CVScriptTextInput input(text, size - 1, chunk);
    CVScriptReader reader(&input);
    size_t total = 0;
    while (const char* statement = reader.NextStatement()) {
        size_t length = std::strlen(statement);
        if (length != reader.StatementLength() || length > reader.BufferSize()) {
            std::abort();
        }
        total += length;
        if (total > size * 2 + 16) {
            std::abort();  // statements come from the input, never from nowhere
        }
    }
    if (reader.NextStatement() != nullptr) {
        std::abort();
    }
    if (ctx.sqlcode != 0 && ctx.sqlcode != kCVErrScriptWithoutGo) {
        std::abort();
    }
    cvEngineLeave();
    return 0;
}
