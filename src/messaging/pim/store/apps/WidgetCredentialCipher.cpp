#include "messaging/pim/store/apps/WidgetCredentialCipher.h"

#include <openssl/crypto.h>

#include "messaging/common/Assert.h"
#include "platform/crypto/AesGcm.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainKey.h"

namespace {

// Wipes the key when it goes away.
struct SealingKey {
    std::vector<uint8_t> bytes;
    SealingKey() = default;
    SealingKey(const SealingKey&) = delete;
    SealingKey& operator=(const SealingKey&) = delete;
    ~SealingKey() {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

platform::KeychainQuery keyQuery() {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::Key;
    query.attributes.applicationTag =
        std::vector<uint8_t>(kWidgetCredentialKeyTag.begin(), kWidgetCredentialKeyTag.end());
    return query;
}

bool loadKey(SealingKey& key, bool create) {
    platform::Keychain keychain = platform::Keychain::standard();
    const platform::KeychainStatus status =
        platform::loadOrCreateKey(keychain, keyQuery(), platform::crypto::kAesGcmKeySize, create, key.bytes);
    if (status == platform::KeychainStatus::Success)
        return true;
    if (status != platform::KeychainStatus::ItemNotFound)
        ClientLogPrintf(kClientLogStoreMask, "Widget credentials key not available, status %d", static_cast<int>(status));
    return false;
}

std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<std::vector<uint8_t>> SealWidgetPassword(std::span<const uint8_t> password,
                                                       std::string_view credentialsKey) {
    SealingKey key;
    if (!loadKey(key, true))
        return std::nullopt;
    return platform::crypto::aesGcmSeal(key.bytes, password, bytesOf(credentialsKey));
}

std::optional<std::vector<uint8_t>> OpenWidgetPassword(std::span<const uint8_t> sealed,
                                                       std::string_view credentialsKey) {
    SealingKey key;
    if (!loadKey(key, false))
        return std::nullopt;
    return platform::crypto::aesGcmOpen(key.bytes, sealed, bytesOf(credentialsKey));
}
