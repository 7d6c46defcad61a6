// Reads arbitrary bytes as the decrypted item list of a keychain file (sealed here under a fixed key, so that the
// input reaches the list reader past the cipher). A list that reads must survive an add: every item is still found
// with the same data, and the new one too. A list that does not read must give Corrupted and leave the file alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/crypto/AesGcm.h"
#include "platform/keychain/Keychain.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

// These are the hex digits of bytes 0x00 to 0x1f. They must stay equal to the byte vector built in
// the entry function: the keychain takes its key from the environment while the harness seals with
// the bytes, so a mismatch would stop inputs at the cipher.
constexpr char kKeyHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::vector<uint8_t> kHeader{'K', 'V', 'K', 'C', 1, 0, 0, 0};  // the file header of format version 1

// The process id keeps parallel fuzz processes out of each other's files. The static initialiser
// creates the folder and registers its removal once per process. The exit handler rebuilds the
// path because std::atexit takes a plain function, so its lambda can't capture p.
std::filesystem::path folder() {
    static const std::filesystem::path path = [] {
        auto p = testsupport::fuzzScratchFolder() / ("keychain-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                testsupport::fuzzScratchFolder() / ("keychain-fuzz-" + std::to_string(::getpid())), ignored);
        });
        return p;
    }();
    return path;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ::setenv(platform::Keychain::kMasterKeyVariable, kKeyHex, 1);
    std::vector<uint8_t> key;
    for (int i = 0; i < 32; ++i)
        key.push_back(static_cast<uint8_t>(i));
    // The header goes into the seal as well as in front of the sealed bytes in the file, so both
    // uses must take the same kHeader.
    auto sealed = platform::crypto::aesGcmSeal(key, std::span<const uint8_t>(data, size), kHeader);
    if (!sealed)
        std::abort();

    const auto path = folder() / "keychain.kc";
    {
        // The inner block closes the stream, so all bytes are on file before readAll and the
        // keychain open it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(kHeader.data()), static_cast<std::streamsize>(kHeader.size()));
        out.write(reinterpret_cast<const char*>(sealed->data()), static_cast<std::streamsize>(sealed->size()));
    }
    const std::string before = readAll(path);

    platform::Keychain keychain(path);
    std::vector<std::vector<platform::KeychainItem>> found(4);
    bool readable = true;
    for (int c = 1; c <= 4; ++c) {
        platform::KeychainQuery query;
        query.itemClass = static_cast<platform::KeychainClass>(c);
        const auto status = keychain.findAll(query, found[c - 1]);
        if (status == platform::KeychainStatus::Corrupted) {
            readable = false;
            break;
        }
        // ItemNotFound is a normal answer for a class without items; its slot in found then stays
        // empty.
        if (status != platform::KeychainStatus::Success && status != platform::KeychainStatus::ItemNotFound) {
            std::abort();
        }
    }
    if (!readable) {
        platform::KeychainItem item;
        if (keychain.add(item) != platform::KeychainStatus::Corrupted || readAll(path) != before)
            std::abort();
        return 0;
    }

    platform::KeychainItem extra;
    extra.itemClass = platform::KeychainClass::Identity;
    extra.attributes.label = "fuzz-extra-item-label";
    extra.attributes.account = "fuzz-extra";
    const auto added = keychain.add(extra);
    if (added != platform::KeychainStatus::Success && added != platform::KeychainStatus::DuplicateItem)
        std::abort();
    for (int c = 1; c <= 4; ++c) {
        platform::KeychainQuery query;
        query.itemClass = static_cast<platform::KeychainClass>(c);
        std::vector<platform::KeychainItem> again;
        (void)keychain.findAll(query, again);
        // The extra item counts only for class 4 and only if it was stored. With two identities
        // read before, three are expected after Success, but still two after DuplicateItem, when
        // the input already held a matching item.
        const std::size_t expected = found[c - 1].size() + (c == 4 && added == platform::KeychainStatus::Success);
        if (again.size() != expected)
            std::abort();
        // Items are compared by position, so an add must also keep their order and put the new
        // item last.
        for (std::size_t i = 0; i < found[c - 1].size(); ++i) {
            if (again[i].data != found[c - 1][i].data || !(again[i].attributes == found[c - 1][i].attributes)) {
                std::abort();
            }
        }
    }
    return 0;
}
