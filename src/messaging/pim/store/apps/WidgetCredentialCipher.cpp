#include "messaging/pim/store/apps/WidgetCredentialCipher.h"

#include <openssl/crypto.h>

#include "messaging/common/Assert.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/Random.h"
#include "platform/keychain/Keychain.h"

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
    platform::KeychainItem found;
    platform::KeychainStatus status = keychain.find(keyQuery(), found);
    if (status == platform::KeychainStatus::Success && found.data.size() == platform::crypto::kAesGcmKeySize) {
        key.bytes = std::move(found.data);
        return true;
    }
    if (!found.data.empty())
        OPENSSL_cleanse(found.data.data(), found.data.size());
    if (status != platform::KeychainStatus::ItemNotFound || !create) {
        if (status != platform::KeychainStatus::ItemNotFound)
            ClientLogPrintf(kClientLogStoreMask, "Widget credentials key not readable, status %d",
                            static_cast<int>(status));
        return false;
    }
    auto fresh = platform::crypto::randomBytes(platform::crypto::kAesGcmKeySize);
    if (!fresh)
        return false;
    platform::KeychainItem item;
    item.itemClass = platform::KeychainClass::Key;
    item.attributes = keyQuery().attributes;
    item.attributes.accessible = std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly);
    item.data = *fresh;
    key.bytes = std::move(*fresh);
    status = keychain.add(item);
    OPENSSL_cleanse(item.data.data(), item.data.size());
    if (status == platform::KeychainStatus::DuplicateItem) {
        // Another thread made the key first: use that one.
        OPENSSL_cleanse(key.bytes.data(), key.bytes.size());
        key.bytes.clear();
        return loadKey(key, false);
    }
    if (status != platform::KeychainStatus::Success) {
        ClientLogPrintf(kClientLogStoreMask, "Widget credentials key not stored, status %d", static_cast<int>(status));
        return false;
    }
    return true;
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
