// A random symmetric key kept as one keychain item: the key that seals a kind of stored secret (credentials of
// widgets, encrypted personalisation values), made on first use.
//
// Threads: any thread. Two threads that make the key at once both end with the one that was stored first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/keychain/Keychain.h"

namespace platform {

// The key of `size` bytes in the item that `query` names (its class and attributes). When there is none and
// `create` is set, `size` random bytes are stored as a new item with those attributes, accessible on this device
// only. Success with the key in `key`; ItemNotFound when there is none and `create` is not set; Corrupted when the
// item holds a value of another size; CryptoFailure when no random bytes could be had; else the keychain's status.
// On any failure `key` is left empty; the caller wipes it after use (crypto::secureWipe).
[[nodiscard]] KeychainStatus loadOrCreateKey(Keychain& keychain, const KeychainQuery& query, std::size_t size,
                                             bool create, std::vector<uint8_t>& key);

}  // namespace platform
