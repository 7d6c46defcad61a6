/*
 * Adapts the start-up's middleware interface to the messaging client and the application
 * singleton. The link keeps no state: each call fetches the application instance anew, and vault
 * operations take the keychain path from the current context. That context must therefore be
 * installed, with its keychain path set, before the vault is opened.
 */
#include "app/shell/MiddlewareLinks.h"

#include "app/shell/AppContext.h"
#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/util/MBOLogger.h"

namespace app {
namespace {

class RealMiddleware final : public MiddlewareLink {
  public:
    bool messagingDatabaseExists() override { return objectlayer::MessagingClientFrontEnd::isMessagingDBExist(); }
    std::optional<bool> hasQueuedMessages() override {
        return objectlayer::MessagingClientFrontEnd::hasQueuedRequests();
    }

    void openMessagingVault(bool create) override {
        // The namespace qualifier is needed: unqualified, the name would find this one-argument
        // method and hide the free function that also takes the path.
        app::openMessagingVault(create, AppContext::current().keychainPath());
    }

    // Tests presence only, so an identifier that is set but empty still counts as having one.
    bool hasApplicationIdentifier() override { return app()->applicationIdentifier().has_value(); }
    void setApplicationIdentifier(const std::u16string& id) override { app()->setApplicationIdentifier(id); }

    void setConnectionProperties(const std::optional<std::u16string>& server, int port,
                                 const std::optional<std::u16string>& farm,
                                 const std::optional<std::u16string>& activationUser,
                                 const std::optional<std::u16string>& activationCode) override {
        // The values are matched by position, so their order must follow the structure's fields.
        // The slot between the activation user and the activation code is deliberately left unset,
        // and the last one is a fixed text.
        setMessagingConnection(
            {server, port, farm, activationUser, std::nullopt, activationCode, std::u16string(u"balmorid")});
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
        // Settings may be absent; the answer is then nullopt, just as for a missing value, and
        // callers cannot tell the two apart.
        const auto settings = app()->applicationSettings();
        return settings ? settings->getStringFromSettings(u"Custom3") : std::nullopt;
    }

  private:
    static std::shared_ptr<objectlayer::ZYRApplicationImpl> app() { return objectlayer::ZYRApplicationImpl::getInstance(); }
};

}  // namespace

// Uses the same keychain path as openMessagingVault() above, so both work with the same stored
// secrets.
VaultSecrets messagingVaultSecrets() { return messagingVaultSecrets(AppContext::current().keychainPath()); }

std::unique_ptr<MiddlewareLink> makeRealMiddlewareLink() { return std::make_unique<RealMiddleware>(); }

}  // namespace app
