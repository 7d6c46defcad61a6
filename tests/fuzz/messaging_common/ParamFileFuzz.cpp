// Reads parameters from a file holding arbitrary bytes, as a queued item is read back: a streamed binary stays in
// the file behind a reader, which is then drained. Any input must end in a result code, and a reader never
// delivers more bytes than the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"
#include "messaging/common/Stream.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

constexpr int kMaxParams = 64;  // parameters read from one input

std::string scratchPath() {
    return (testsupport::fuzzScratchFolder() / ("param-file-fuzz-" + std::to_string(::getpid()))).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24))
        return 0;
    static const std::string path = scratchPath();
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            return 0;
        const bool whole = size == 0 || std::fwrite(data, 1, size, out) == size;
        if (std::fclose(out) != 0 || !whole)
            std::abort();
    }
    ECFile file;
    if (file.Open(path.c_str(), "rb") != 0)
        std::abort();
    qd::CqdStreamWrapper in(&file);
    std::vector<char> buffer(131072);
    for (int i = 0; i < kMaxParams; ++i) {
        qd::CqdParam param;
        const int32_t rc = param.ReadFromStream(in);
        if (rc != 0) {
            if (GetLastErr()->ErrorCode() != rc)
                std::abort();  // every failure is recorded
            break;
        }
        auto source = param.DetachD2sStream();
        if (!source)
            continue;
        size_t delivered = 0;
        for (int32_t r; (r = source->Read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;) {
            delivered += static_cast<size_t>(r);
            if (delivered > size)
                std::abort();
        }
    }
    FreeLastErr();
    std::remove(path.c_str());
    return 0;
}
