/*
 * Looks up the key item and, when asked, makes one. A new key reaches the caller only after add()
 * has stored it, so nothing gets sealed with a key that is then lost.
 */
#include "platform/keychain/KeychainKey.h"

#include <string>

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Random.h"

namespace platform {

KeychainStatus loadOrCreateKey(Keychain& keychain, const KeychainQuery& query, std::size_t size, bool create,
                               std::vector<uint8_t>& key) {
    // The vector may still hold an earlier key, and clear() alone would leave its bytes in memory.
    crypto::secureWipe(key);
    key.clear();
    KeychainItem found;
    KeychainStatus status = keychain.find(query, found);
    if (status == KeychainStatus::Success) {
        if (found.data.size() != size) {
            crypto::secureWipe(found.data);
            return KeychainStatus::Corrupted;
        }
        key = std::move(found.data);
        return status;
    }
    // Only a missing item leads to a new key. After Corrupted or a read failure the old key may
    // still exist, and a new one could not open what the old one sealed.
    if (status != KeychainStatus::ItemNotFound || !create)
        return status;
    auto fresh = crypto::randomBytes(size);
    if (!fresh)
        return KeychainStatus::CryptoFailure;
    KeychainItem item;
    item.itemClass = query.itemClass;
    item.attributes = query.attributes;
    item.attributes.accessible = std::string(keychain_accessible::kAlwaysThisDeviceOnly);
    // A copy, because `fresh` is still needed for the caller once add() has succeeded.
    item.data = *fresh;
    status = keychain.add(item);
    crypto::secureWipe(item.data);
    if (status == KeychainStatus::DuplicateItem) {
        // Another thread stored one first: that one seals.
        crypto::secureWipe(*fresh);
        // With `create` false the second call cannot add again, so the recursion is one level deep
        // at most.
        return loadOrCreateKey(keychain, query, size, false, key);
    }
    if (status == KeychainStatus::Success)
        key = std::move(*fresh);
    else
        crypto::secureWipe(*fresh);
    return status;
}

}  // namespace platform
