#include "messaging/common/DeviceIdKeychain.h"

#include <openssl/crypto.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/Paths.h"
#include "platform/crypto/Random.h"
#include "platform/files/FileSystem.h"
#include "platform/keychain/Keychain.h"

namespace {

using platform::Keychain;
using platform::KeychainClass;
using platform::KeychainItem;
using platform::KeychainQuery;
using platform::KeychainStatus;

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

KeychainQuery devIdQuery() {
    KeychainQuery query;
    query.itemClass = KeychainClass::Key;
    query.attributes.applicationTag = bytesOf(kDevIdKeychainTag);
    return query;
}

KeychainQuery dbKeyQuery() {
    KeychainQuery query;
    query.itemClass = KeychainClass::GenericPassword;
    query.attributes.generic = bytesOf(kDbKeyKeychainGeneric);
    return query;
}

}  // namespace

std::string GetDevIdFilePath() {
    ECString documents;
    (void)GetDocumentsDirectory(documents);
    return std::string(documents.GetString()) + "/" + kDevIdFileName;
}

void RemoveDevIdFromFile() {
    ClientLogPrintf(kClientLogStoreMask, "RemoveDevIdFromFile");
    std::error_code ec;
    std::filesystem::remove(GetDevIdFilePath(), ec);
}

void SetDevIdIntoFile(const ECString& identifier) {
    ClientLogPrintf(kClientLogStoreMask, "SetDevIdIntoFile");
    RemoveDevIdFromFile();
    const std::filesystem::path path = GetDevIdFilePath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    (void)platform::FileSystem::real().writeAtomically(path, identifier.str(), {});
}

ETINT32 GetDevIdFromFile(ECString& out) {
    ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromFile");
    std::string bytes;
    if (platform::FileSystem::real().read(GetDevIdFilePath(), bytes) || bytes.empty())
        return -1;
    out = ECString(std::string_view(bytes));
    ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromKeyChain, file found, no need to check keychain");
    return 0;
}

ETINT32 SetDevIdIntoKeyChain(const ECString& identifier) {
    ClientLogPrintf(kClientLogStoreMask, "SetDevIdIntoKeyChain, remove first");
    (void)RemoveDevIdFromKeyChain();
    KeychainItem item;
    item.itemClass = KeychainClass::Key;
    item.attributes.applicationTag = bytesOf(kDevIdKeychainTag);
    item.attributes.accessible = std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly);
    item.data = bytesOf(identifier.str());
    return Keychain::standard().add(item) == KeychainStatus::Success ? 0 : -1;
}

ETINT32 RemoveDevIdFromKeyChain() {
    KeychainStatus status = Keychain::standard().remove(devIdQuery());
    if (status == KeychainStatus::ItemNotFound) {
        ClientLogPrintf(kClientLogStoreMask, "RemoveDevIdFromKeyChain error errSecItemNotFound");
        return 0;
    }
    if (status != KeychainStatus::Success) {
        ClientLogPrintf(kClientLogStoreMask, "RemoveDevIdFromKeyChain err other err");
        return -1;
    }
    return 0;
}

ETINT32 GetDevIdFromKeyChain(ECString& out) {
    ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromKeyChain, going to keychain");
    KeychainItem item;
    KeychainStatus status = Keychain::standard().find(devIdQuery(), item);
    if (status == KeychainStatus::ItemNotFound) {
        ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromKeyChain, key not found");
        return -3;
    }
    if (status != KeychainStatus::Success) {
        ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromKeyChain get unexpected error");
        return -1;
    }
    out = ECString(std::string_view(reinterpret_cast<const char*>(item.data.data()), item.data.size()));
    if (item.attributes.accessible) {
        const std::string& accessible = *item.attributes.accessible;
        ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromKeyChain, dev ID = %s, accessibility = %s", out.GetString(),
                        accessible.c_str());
        if (accessible == platform::keychain_accessible::kWhenUnlocked) {
            ClientLogPrintf(kClientLogStoreMask, "GetDevIdFromKeyChain setting dev ID with proper accessibility");
            (void)SetDevIdIntoKeyChain(out);
        }
    }
    return 0;
}

ETINT32 GenerateDbEncryptionKey() {
    std::array<unsigned char, kDbEncryptionKeyLength> key{};
    (void)platform::crypto::fillRandom(key);
    ComplementBytes(key.data(), kDbEncryptionKeyLength);
    ETINT32 result = SetDbEncryptionKeyIntoKeyChain(key.data(), kDbEncryptionKeyLength);
    OPENSSL_cleanse(key.data(), key.size());
    return result;
}

ETINT32 SetDbEncryptionKeyIntoKeyChain(const unsigned char* key, I32 length) {
    ClientLogPrintf(kClientLogStoreMask, "SetDbEncryptionKeyIntoKeyChain, if device remove first");
    (void)RemoveDbEncryptionKeyFromKeyChain();
    if (key == nullptr || length < 0)
        return -1;
    KeychainItem item;
    item.itemClass = KeychainClass::GenericPassword;
    item.attributes.generic = bytesOf(kDbKeyKeychainGeneric);
    item.data.assign(key, key + length);
    ETINT32 result = Keychain::standard().add(item) == KeychainStatus::Success ? 0 : -1;
    OPENSSL_cleanse(item.data.data(), item.data.size());
    return result;
}

ETINT32 RemoveDbEncryptionKeyFromKeyChain() {
    KeychainStatus status = Keychain::standard().remove(dbKeyQuery());
    ETINT32 result = 0;
    if (status == KeychainStatus::ItemNotFound) {
        ClientLogPrintf(kClientLogStoreMask, "RemoveDbEncryptionKeyFromKeyChain error errSecItemNotFound");
    } else if (status != KeychainStatus::Success) {
        ClientLogPrintf(kClientLogStoreMask, "RemoveDbEncryptionKeyFromKeyChain err other err");
        result = -1;
    }
    ClientLogPrintf(kClientLogStoreMask, "SetReadFromKeyChain = %d", 0);
    return result;
}

void ComplementBytes(unsigned char* buffer, I32 length) {
    if (buffer == nullptr)
        return;
    for (I32 i = 0; i < length; ++i)
        buffer[i] = static_cast<unsigned char>(~buffer[i]);
}
