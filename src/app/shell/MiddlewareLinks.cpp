#include "app/shell/MiddlewareLinks.h"

#include "app/shell/AppContext.h"
#include "messaging/common/DataVaultBridge.h"
#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/vault/DataVault.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/crypto/Random.h"
#include "platform/keychain/Keychain.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

constexpr const char* kVaultService = "kolvaet.messaging";
constexpr const char* kVaultAccount = "vault";

platform::KeychainQuery vaultQuery() {
    platform::KeychainQuery q;
    q.itemClass = platform::KeychainClass::GenericPassword;
    q.attributes.service = kVaultService;
    q.attributes.account = kVaultAccount;
    return q;
}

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

class RealMiddleware final : public MiddlewareLink {
  public:
    bool messagingDatabaseExists() override { return objectlayer::MessagingClientFrontEnd::isMessagingDBExist(); }
    std::optional<bool> hasQueuedMessages() override {
        return objectlayer::MessagingClientFrontEnd::hasQueuedRequests();
    }

    void openMessagingVault(bool create) override {
        const auto secrets = messagingVaultSecrets();
        const std::u16string name = platform::u16(dataVaultMessagingVaultName());
        std::shared_ptr<objectlayer::DataVault> vault;
        if (!create) {
            try {
                vault = objectlayer::DataVault::getVault(name);
            } catch (const std::exception&) {
                vault.reset();
            }
        }
        if (!vault) {
            if (objectlayer::DataVault::vaultExists(name))
                objectlayer::DataVault::deleteVault(name);
            vault = objectlayer::DataVault::createVault(name, secrets.password, secrets.salt);
        }
        vault->unlock(secrets.password, secrets.salt);
    }

    bool hasApplicationIdentifier() override { return app()->applicationIdentifier().has_value(); }
    void setApplicationIdentifier(const std::u16string& id) override { app()->setApplicationIdentifier(id); }

    void setConnectionProperties(const std::optional<std::u16string>& server, int port,
                                 const std::optional<std::u16string>& farm,
                                 const std::optional<std::u16string>& activationUser,
                                 const std::optional<std::u16string>& activationCode) override {
        auto properties = objectlayer::ZYRConnectionProperties::getInstance();
        properties->setServerName(server);
        properties->setPortNumber(port);
        properties->setFarmId(farm);
        properties->setLoginCredentials(std::make_shared<objectlayer::ZYRLoginCredentials>(activationUser, std::nullopt));
        properties->setActivationCode(activationCode);
        if (!app()->isRegistered()) {
            try {
                properties->setSecurityConfiguration(std::u16string(u"balmorid"));
            } catch (const std::exception&) {
            }
        }
        app()->setConnectionProperties(properties);
    }
    void installCallback(const std::shared_ptr<CallBackHandler>& handler) override {
        app()->setApplicationCallback(handler);
    }
    bool isRegistered() override { return app()->isRegistered(); }
    void registerApplication(int seconds) override { app()->registerApplication(seconds); }
    void startConnection(int seconds) override { app()->startConnection(seconds); }
    void stopConnection(int seconds) override { app()->stopConnection(seconds); }
    int connectionStatus() override { return app()->connectionStatus(); }
    std::optional<std::u16string> custom3() override {
        const auto settings = app()->applicationSettings();
        return settings ? settings->getStringFromSettings(u"Custom3") : std::nullopt;
    }

  private:
    static std::shared_ptr<objectlayer::ZYRApplicationImpl> app() { return objectlayer::ZYRApplicationImpl::getInstance(); }
};

}  // namespace

VaultSecrets messagingVaultSecrets() {
    platform::Keychain keychain(AppContext::current().keychainPath());
    platform::KeychainItem item;
    std::string text;
    if (keychain.find(vaultQuery(), item) == platform::KeychainStatus::Success) {
        text.assign(item.data.begin(), item.data.end());
    } else {
        text = randomHex(16) + "\n" + randomHex(8);
        platform::KeychainItem made;
        made.itemClass = platform::KeychainClass::GenericPassword;
        made.attributes.service = kVaultService;
        made.attributes.account = kVaultAccount;
        made.attributes.accessible = std::string(platform::keychain_accessible::kWhenUnlocked);
        made.data.assign(text.begin(), text.end());
        if (keychain.add(made) != platform::KeychainStatus::Success)
            throw std::runtime_error("the messaging vault's secret cannot be stored in the keychain");
    }
    const auto cut = text.find('\n');
    if (cut == std::string::npos)
        throw std::runtime_error("the messaging vault's secret in the keychain is damaged");
    VaultSecrets s{platform::u16(text.substr(0, cut)), platform::u16(text.substr(cut + 1))};
    setDataVaultMessagingSecrets(text.substr(0, cut), text.substr(cut + 1));
    return s;
}

std::unique_ptr<MiddlewareLink> makeRealMiddlewareLink() { return std::make_unique<RealMiddleware>(); }

}  // namespace app
