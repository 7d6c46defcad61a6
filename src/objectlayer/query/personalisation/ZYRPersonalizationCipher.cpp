/*
 * Seals and opens single personalization values with a key that is asked from the keychain on each
 * call. seal() and open() mirror each other: both build the same keychain query and the same
 * associated data from the package and the key name, so a change to either helper makes values
 * already stored unreadable. A missing key, a failed seal and a text that does not open all come
 * back as nullopt, just like a null value.
 */
#include "objectlayer/query/personalisation/ZYRPersonalizationCipher.h"

#include <cstdint>
#include <vector>

#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainKey.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using Bytes = std::vector<uint8_t>;

// Wipes the bytes it holds when the scope ends.
struct Secret {
    Bytes bytes;
    ~Secret() { platform::crypto::secureWipe(bytes); }
};

platform::KeychainQuery keyQuery(std::u16string_view package) {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::Key;
    query.attributes.service = std::string(ZYRPersonalizationCipher::kKeychainService);
    query.attributes.account = platform::u8(package);
    return query;
}

// The package's key from the keychain, made and stored on first use; false when none can be had.
bool packageKey(std::u16string_view package, bool create, Secret& key) {
    auto keychain = platform::Keychain::standard();
    const platform::KeychainStatus status = platform::loadOrCreateKey(
        keychain, keyQuery(package), platform::crypto::kAesGcmKeySize, create, key.bytes);
    if (status == platform::KeychainStatus::Success)
        return true;
    // A key that is not found is a normal answer when open() asks before any value was sealed, so
    // only the other states are logged.
    if (status != platform::KeychainStatus::ItemNotFound)
        MBO_LOG(2, u"personalization key: keychain unavailable (%@)", platform::u16(platform::keychainStatusText(status)));
    return false;
}

Bytes associatedData(std::u16string_view package, std::u16string_view keyName) {
    // The line break keeps the two parts apart: without it, package "ab" with key "c" and package
    // "a" with key "bc" would both give "abc".
    const std::string text = platform::u8(package) + '\n' + platform::u8(keyName);
    return Bytes(text.begin(), text.end());
}

}  // namespace

std::optional<std::u16string> ZYRPersonalizationCipher::seal(const std::optional<std::u16string>& value,
                                                             std::u16string_view package, std::u16string_view keyName) {
    if (!value)
        return std::nullopt;
    Secret key;
    if (!packageKey(package, true, key))
        return std::nullopt;
    Secret plain;
    const std::string utf8 = platform::u8(*value);
    plain.bytes.assign(utf8.begin(), utf8.end());
    const auto sealed = platform::crypto::aesGcmSeal(key.bytes, plain.bytes, associatedData(package, keyName));
    if (!sealed)
        return std::nullopt;
    return std::u16string(kPrefix) + ZYRBase64Encoding::encode(*sealed);
}

std::optional<std::u16string> ZYRPersonalizationCipher::open(const std::optional<std::u16string>& stored,
                                                             std::u16string_view package, std::u16string_view keyName) {
    if (!stored || !stored->starts_with(kPrefix))
        return std::nullopt;
    Bytes sealed;
    try {
        // Only the text after the five characters of the prefix is Base64. Text that cannot be
        // decoded counts as not opening, so the exception ends here.
        sealed = ZYRBase64Encoding::decode(stored->substr(kPrefix.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Secret key;
    // No key is made here: a new random key could not open a value sealed under an earlier one.
    if (!packageKey(package, false, key))
        return std::nullopt;
    auto opened = platform::crypto::aesGcmOpen(key.bytes, sealed, associatedData(package, keyName));
    if (!opened)
        return std::nullopt;
    Secret plain{std::move(*opened)};
    return platform::u16(std::string(plain.bytes.begin(), plain.bytes.end()));
}

}  // namespace objectlayer
