// Deploy files as a program unpacks them into a new database. The first byte chooses the form of the rest:
// 0 a deploy file as it stands (header, encryption, compressed body), 1 a database image packed here as a
// plain deploy file, 2 an image packed with the seeds' password and unpacked with it. Every unpack must make
// the target or fail with its error, and a failed one leaves neither the target nor a temporary file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVDeploy.h"
#include "engine/storage/DeployPacker.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

constexpr const char* kSeedPassword = "fuzz-deploy";
// The first input byte: the input as it stands, packed in the clear (any other value), or packed with the
// seed password.
constexpr uint8_t kRaw = 0, kPackEncrypted = 2;

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = testsupport::fuzzScratchFolder() / ("engine_deploy_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (mode != kRaw) {
        DeployOptions options;
        options.password = mode == kPackEncrypted ? kSeedPassword : nullptr;
        bytes = packDeploy(bytes, options);
    }
    const std::filesystem::path deploy = folder() / "input.deploy";
    const std::filesystem::path target = folder() / "target.db";
    {
        std::ofstream out(deploy, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::remove(target);
    CVContext ctx;
    ctx.Init();
    ctx.SetConnectionSlot(kCVNoConnectionSlot);
    if (cvEngineInitMutex(&ctx) != 1)
        std::abort();
    cvEngineMutexUnlock();
    cvEngineEnter(&ctx);
    const bool made = cvDeployUnpack(target.c_str(), mode == kPackEncrypted ? kSeedPassword : nullptr, deploy.c_str());
    cvErrorFlushPending();
    cvEngineLeave();
    cvUnregisterContext();
    // Nothing but the input and, when it was made, the target may be left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        if (entry.path() != deploy && !(made && entry.path() == target))
            std::abort();
    }
    std::filesystem::remove(target);
    return 0;
}
