#include "objectlayer/vault/MCLCredentials.h"

#include <mutex>

#include "platform/crypto/CryptoError.h"

namespace objectlayer {

namespace {

using platform::KeychainClass;
using platform::KeychainStatus;

constexpr std::size_t kLengthSize = 4;  // the u32 password length of an identity item

std::vector<uint8_t> encodeIdentity(std::span<const uint8_t> pkcs12, std::string_view password) {
    std::vector<uint8_t> out;
    const auto length = static_cast<uint32_t>(password.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), password.begin(), password.end());
    out.insert(out.end(), pkcs12.begin(), pkcs12.end());
    return out;
}

std::shared_ptr<platform::ClientIdentity> decodeIdentity(const std::vector<uint8_t>& data) {
    if (data.size() < kLengthSize)
        return nullptr;
    uint32_t length = 0;
    for (std::size_t i = 0; i < kLengthSize; ++i)
        length |= static_cast<uint32_t>(data[i]) << (8 * i);
    if (data.size() - kLengthSize < length)
        return nullptr;
    std::string password(data.begin() + kLengthSize, data.begin() + static_cast<std::ptrdiff_t>(kLengthSize + length));
    std::vector<uint8_t> pkcs12(data.begin() + static_cast<std::ptrdiff_t>(kLengthSize + length), data.end());
    platform::NetError error;
    auto identity = platform::ClientIdentity::fromPkcs12(pkcs12, password, error);
    platform::crypto::secureWipe(password);
    return identity;
}

}  // namespace

std::shared_ptr<MCLCredentials> MCLCredentials::sharedCredentials() {
    static std::once_flag once;
    static std::shared_ptr<MCLCredentials> shared;
    std::call_once(once, [] {
        shared = std::make_shared<MCLCredentials>();
        (void)shared->refresh();  // a keychain that does not read leaves the lists empty
    });
    return shared;
}

KeychainStatus MCLCredentials::addCertificate(platform::Keychain& keychain, std::span<const uint8_t> der,
                                              std::string label) {
    if (!platform::Certificate::fromDer(der.data(), der.size()))
        return KeychainStatus::InvalidArgument;
    platform::KeychainItem item;
    item.itemClass = KeychainClass::Certificate;
    item.attributes.label = std::move(label);
    item.data.assign(der.begin(), der.end());
    return keychain.add(item);
}

KeychainStatus MCLCredentials::addIdentity(platform::Keychain& keychain, std::span<const uint8_t> pkcs12,
                                           std::string_view password, std::string label) {
    platform::KeychainItem item;
    item.itemClass = KeychainClass::Identity;
    item.attributes.label = std::move(label);
    item.data = encodeIdentity(pkcs12, password);
    if (!decodeIdentity(item.data)) {
        platform::crypto::secureWipe(item.data);
        return KeychainStatus::InvalidArgument;
    }
    const KeychainStatus status = keychain.add(item);
    platform::crypto::secureWipe(item.data);
    return status;
}

MCLCredentials::MCLCredentials(std::optional<std::filesystem::path> keychainPath)
    : keychainPath_(std::move(keychainPath)) {}

platform::Keychain MCLCredentials::keychain() const {
    return keychainPath_ ? platform::Keychain(*keychainPath_) : platform::Keychain::standard();
}

KeychainStatus MCLCredentials::refresh() {
    platform::Keychain store = keychain();
    std::vector<platform::KeychainItem> items;
    std::vector<std::shared_ptr<platform::Certificate>> certificates;
    std::vector<std::shared_ptr<platform::ClientIdentity>> identities;
    int32_t skipped = 0;

    platform::KeychainQuery query;
    query.itemClass = KeychainClass::Certificate;
    KeychainStatus status = store.findAll(query, items);
    if (status != KeychainStatus::Success && status != KeychainStatus::ItemNotFound)
        return status;
    for (const auto& item : items) {
        if (auto certificate = platform::Certificate::fromDer(item.data.data(), item.data.size())) {
            certificates.push_back(std::move(certificate));
        } else {
            ++skipped;
        }
    }

    query.itemClass = KeychainClass::Identity;
    status = store.findAll(query, items);
    if (status != KeychainStatus::Success && status != KeychainStatus::ItemNotFound)
        return status;
    for (auto& item : items) {
        if (auto identity = decodeIdentity(item.data)) {
            identities.push_back(std::move(identity));
        } else {
            ++skipped;
        }
        platform::crypto::secureWipe(item.data);
    }

    platform::MutexLock lock(mutex_);
    certificates_ = std::move(certificates);
    identities_ = std::move(identities);
    skipped_ = skipped;
    return KeychainStatus::Success;
}

std::vector<std::shared_ptr<platform::Certificate>> MCLCredentials::certificates() {
    platform::MutexLock lock(mutex_);
    return certificates_;
}

std::vector<std::shared_ptr<platform::ClientIdentity>> MCLCredentials::identities() {
    platform::MutexLock lock(mutex_);
    return identities_;
}

int32_t MCLCredentials::skipped() {
    platform::MutexLock lock(mutex_);
    return skipped_;
}

}  // namespace objectlayer
