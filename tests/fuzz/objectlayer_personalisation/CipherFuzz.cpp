// Reads arbitrary text as the stored form of an encrypted personalisation key (a value read back from a package
// database). Text that is not a sealed value of this key must read as no value; nothing may crash. The first byte
// chooses the form: 0 the bytes as the stored text itself, otherwise "gcm1:" and the Base64 of the bytes (so the
// input reaches the cipher). A value sealed here must open again, and only under its own key name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "objectlayer/query/personalisation/ZYRPersonalizationCipher.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "platform/files/ApplicationHome.h"
#include "platform/keychain/Keychain.h"
#include "platform/text/Utf.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

constexpr char kKeyHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::u16string_view kPackage = u"FUZZ:1.0";
constexpr std::u16string_view kKey = u"PK_TOKEN";

void setUpHome() {
    static const bool done = [] {
        static const auto home =
            testsupport::fuzzScratchFolder() / ("personalisation-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        ::setenv("KOLVAET_HOME", home.c_str(), 1);
        ::setenv(platform::Keychain::kMasterKeyVariable, kKeyHex, 1);
        platform::ApplicationHome::reset();
        platform::ApplicationHome::ensureCreated();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpHome();
    if (size == 0)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    std::u16string stored;
    if (data[0] == 0)
        stored = platform::u16(std::string(bytes.begin(), bytes.end()));
    else
        stored = std::u16string(objectlayer::ZYRPersonalizationCipher::kPrefix) +
                 objectlayer::ZYRBase64Encoding::encode(bytes);
    (void)objectlayer::ZYRPersonalizationCipher::open(stored, kPackage, kKey);

    // The bytes as a value: sealed, it opens to itself under its key only.
    const std::u16string value = platform::u16(std::string(bytes.begin(), bytes.end()));
    const auto sealed = objectlayer::ZYRPersonalizationCipher::seal(value, kPackage, kKey);
    if (!sealed || objectlayer::ZYRPersonalizationCipher::open(sealed, kPackage, kKey) != value ||
        objectlayer::ZYRPersonalizationCipher::open(sealed, kPackage, u"PK_OTHER"))
        std::abort();
    return 0;
}
