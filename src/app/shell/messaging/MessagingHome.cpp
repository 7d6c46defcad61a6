/*
 * Prepares the messaging vault and the connection settings. Opening the vault first fetches its
 * password and salt from the keychain, or makes and stores them, and passes the same pair to the
 * messaging layer. The vault is then opened or built anew with that pair and unlocked. The
 * connection settings are filled in separately and handed to the application object at the end.
 */
#include "app/shell/messaging/MessagingHome.h"

#include <memory>
#include <stdexcept>

#include "messaging/common/DataVaultBridge.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/vault/DataVault.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/crypto/Random.h"
#include "platform/keychain/Keychain.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

constexpr const char* kVaultService = "kolvaet.messaging";
constexpr const char* kVaultAccount = "vault";

// Service and account must match those of the item stored below, or the next start would not find
// the secret and would make another.
platform::KeychainQuery vaultQuery() {
    platform::KeychainQuery q;
    q.itemClass = platform::KeychainClass::GenericPassword;
    q.attributes.service = kVaultService;
    q.attributes.account = kVaultAccount;
    return q;
}

// Writes two hex digits for a byte, high half first: 0xAF becomes "af". The text is therefore
// twice as long as the byte count.
std::string randomHex(std::size_t bytes) {
    const auto random = platform::crypto::randomBytes(bytes);
    if (!random)
        throw std::runtime_error("no random bytes for the messaging vault");
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : *random) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

VaultSecrets messagingVaultSecrets(const std::filesystem::path& keychainPath) {
    platform::Keychain keychain(keychainPath);
    platform::KeychainItem item;
    std::string text;
    if (keychain.find(vaultQuery(), item) == platform::KeychainStatus::Success) {
        text.assign(item.data.begin(), item.data.end());
    } else {
        // The stored text is 32 hex digits, a newline and 16 hex digits. Hex digits contain no
        // newline, so the first one found below is the cut between password and salt.
        text = randomHex(16) + "\n" + randomHex(8);
        platform::KeychainItem made;
        made.itemClass = platform::KeychainClass::GenericPassword;
        made.attributes.service = kVaultService;
        made.attributes.account = kVaultAccount;
        made.attributes.accessible = std::string(platform::keychain_accessible::kWhenUnlocked);
        made.data.assign(text.begin(), text.end());
        // A secret that was not stored must not be used: the vault made with it could not be
        // unlocked at the next start.
        if (keychain.add(made) != platform::KeychainStatus::Success)
            throw std::runtime_error("the messaging vault's secret cannot be stored in the keychain");
    }
    const auto cut = text.find('\n');
    if (cut == std::string::npos)
        throw std::runtime_error("the messaging vault's secret in the keychain is damaged");
    VaultSecrets s{platform::u16(text.substr(0, cut)), platform::u16(text.substr(cut + 1))};
    // The messaging layer opens the same vault, so it must get the same two values before it does.
    setDataVaultMessagingSecrets(text.substr(0, cut), text.substr(cut + 1));
    return s;
}

void openMessagingVault(bool create, const std::filesystem::path& keychain) {
    const auto secrets = messagingVaultSecrets(keychain);
    const std::u16string name = platform::u16(dataVaultMessagingVaultName());
    std::shared_ptr<objectlayer::DataVault> vault;
    if (!create) {
        try {
            // A vault that cannot be fetched is handled like a missing one and is built anew
            // below.
            vault = objectlayer::DataVault::getVault(name);
        } catch (const std::exception&) {
            vault.reset();
        }
    }
    if (!vault) {
        // An existing vault of that name is deleted before the new one is made, so its contents
        // are lost. This also happens when the caller passes create for a vault that is in order.
        if (objectlayer::DataVault::vaultExists(name))
            objectlayer::DataVault::deleteVault(name);
        vault = objectlayer::DataVault::createVault(name, secrets.password, secrets.salt);
    }
    // Runs for a fetched vault as well as a new one; an exception here goes to the caller.
    vault->unlock(secrets.password, secrets.salt);
}

void setMessagingConnection(const MessagingConnection& connection) {
    auto properties = objectlayer::ZYRConnectionProperties::getInstance();
    properties->setServerName(connection.server);
    properties->setPortNumber(connection.port);
    properties->setFarmId(connection.farm);
    properties->setLoginCredentials(
        std::make_shared<objectlayer::ZYRLoginCredentials>(connection.user, connection.password));
    properties->setActivationCode(connection.activationCode);
    const auto application = objectlayer::ZYRApplicationImpl::getInstance();
    // An already registered device skips this setting, and an exception from it does not keep the
    // other properties from being applied.
    if (connection.securityConfiguration && !application->isRegistered()) {
        try {
            properties->setSecurityConfiguration(*connection.securityConfiguration);
        } catch (const std::exception&) {
        }
    }
    application->setConnectionProperties(properties);
}

}  // namespace app
